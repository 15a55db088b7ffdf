#include "platform/qt/textbox/TextBoundaries.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace controls {

namespace {

bool pairAt(QStringView text, qsizetype unit) {
    return unit + 1 < text.size() && text[unit].isHighSurrogate() &&
           text[unit + 1].isLowSurrogate();
}

// The unit at which each place of a text starts, one more for the text's end.
std::vector<qsizetype> unitsOfPlaces(QStringView text, Counting counting) {
    std::vector<qsizetype> units;
    units.reserve(size_t(text.size()) + 1);
    for (qsizetype unit = 0; unit < text.size();
         unit += counting == Counting::CodePoints && pairAt(text, unit) ? 2 : 1)
        units.push_back(unit);
    units.push_back(text.size());
    return units;
}

// What stands at each place of a text, from its start to its end inclusive.
enum Mark : std::uint8_t {
    CharacterStart = 1,
    WordStarts = 2,
    WordEnds = 4,
    SentenceStarts = 8,
    SentenceEnds = 16,
};

class Marks {
public:
    Marks(QStringView text, Counting counting) {
        const std::vector<qsizetype> units = unitsOfPlaces(text, counting);
        m_marks.assign(units.size(), 0);
        // Every boundary that the finder gives is between two code points, so it is at
        // a place however the text is counted.
        const auto placeOf = [&](qsizetype unit) {
            return size_t(std::lower_bound(units.begin(), units.end(), unit) - units.begin());
        };
        const QString whole = text.toString();
        const auto each = [&](QTextBoundaryFinder::BoundaryType type, auto mark) {
            QTextBoundaryFinder finder(type, whole);
            for (qsizetype unit = finder.position(); unit >= 0; unit = finder.toNextBoundary())
                mark(placeOf(unit), unit, finder.boundaryReasons());
        };
        each(QTextBoundaryFinder::Grapheme,
             [&](size_t place, qsizetype, auto) { m_marks[place] |= CharacterStart; });
        each(QTextBoundaryFinder::Word, [&](size_t place, qsizetype, auto reasons) {
            if (reasons & QTextBoundaryFinder::StartOfItem)
                m_marks[place] |= WordStarts;
            if (reasons & QTextBoundaryFinder::EndOfItem)
                m_marks[place] |= WordEnds;
        });
        // A sentence starts at each boundary, and ends before the white space that
        // follows its last word or mark.
        each(QTextBoundaryFinder::Sentence, [&](size_t place, qsizetype unit, auto) {
            if (place + 1 < m_marks.size())
                m_marks[place] |= SentenceStarts;
            if (place == 0)
                return;
            size_t end = place;
            while (end > 0 && unit > 0 && text[unit - 1].isSpace() &&
                   !(m_marks[end - 1] & SentenceStarts)) {
                --end;
                --unit;
            }
            m_marks[end] |= SentenceEnds;
        });
    }

    int last() const { return int(m_marks.size()) - 1; }
    bool has(int place, unsigned marks) const { return m_marks[size_t(place)] & marks; }

    // Moves by count places marked so, forward to the marks ahead and back to those
    // behind, stopping at the text's ends.
    int move(int place, int count, Mark ahead, Mark behind) const {
        for (; count > 0 && place < last(); --count)
            do
                ++place;
            while (place < last() && !has(place, ahead));
        for (; count < 0 && place > 0; ++count)
            do
                --place;
            while (place > 0 && !has(place, behind));
        return place;
    }

    int moveCharacters(int place, int count) const {
        return move(place, count, CharacterStart, CharacterStart);
    }

    // Whether a place is inside a word (or sentence): the nearest start or end at or
    // before it is a start.
    bool inside(int place, Mark starts, Mark ends) const {
        while (place >= 0 && !has(place, starts) && !has(place, ends))
            --place;
        return place >= 0 && has(place, starts);
    }

private:
    std::vector<std::uint8_t> m_marks;
};

// The item at an offset, from the start or end of a word (or sentence) at or before it
// to the next start or end; at the text's end, the last item.
TextStretch item(const Marks& marks, int offset, TextSide side, unsigned edges) {
    const auto at = [&](int place) {
        int start = std::min(place, marks.last() - 1);
        while (start > 0 && !marks.has(start, edges))
            --start;
        int end = start + 1;
        while (end < marks.last() && !marks.has(end, edges))
            ++end;
        return TextStretch{start, end};
    };
    const TextStretch here = at(offset);
    switch (side) {
    case TextSide::Before:
        return here.start > 0 ? at(here.start - 1) : TextStretch{0, 0};
    case TextSide::At:
        return here;
    case TextSide::After:
        return here.end < marks.last() ? at(here.end) : TextStretch{marks.last(), marks.last()};
    }
    return here;
}

// The stretch at an offset, of words or sentences, from starts to starts.
TextStretch startToStart(const Marks& marks, int offset, TextSide side, Mark starts, Mark ends) {
    const auto back = [&](int place) { return marks.move(place, -1, ends, starts); };
    const auto forward = [&](int place) { return marks.move(place, 1, ends, starts); };
    const auto toStart = [&](int place) {
        while (!marks.has(place, starts) && place < marks.last())
            place = marks.moveCharacters(place, 1);
        return place;
    };
    int start = offset;
    int end = offset;
    switch (side) {
    case TextSide::Before:
        if (!marks.has(start, starts))
            start = back(start);
        end = start;
        start = back(start);
        break;
    case TextSide::At:
        if (!marks.has(start, starts))
            start = back(start);
        if (marks.inside(end, starts, ends))
            end = forward(end);
        end = toStart(end);
        break;
    case TextSide::After:
        if (marks.inside(end, starts, ends))
            end = forward(end);
        end = toStart(end);
        start = end;
        if (end < marks.last())
            end = toStart(forward(end));
        break;
    }
    return {start, end};
}

// The stretch at an offset, of words or sentences, from ends to ends.
TextStretch endToEnd(const Marks& marks, int offset, TextSide side, Mark starts, Mark ends) {
    const auto back = [&](int place) { return marks.move(place, -1, ends, starts); };
    const auto forward = [&](int place) { return marks.move(place, 1, ends, starts); };
    const auto toEnd = [&](int place) {
        while (!marks.has(place, ends) && place > 0)
            place = marks.moveCharacters(place, -1);
        return place;
    };
    int start = offset;
    int end = offset;
    switch (side) {
    case TextSide::Before:
        if (marks.inside(start, starts, ends) && !marks.has(start, starts))
            start = back(start);
        start = toEnd(start);
        end = start;
        start = toEnd(back(start));
        break;
    case TextSide::At:
        if (marks.inside(start, starts, ends) && !marks.has(start, starts))
            start = back(start);
        start = toEnd(start);
        end = forward(end);
        break;
    case TextSide::After:
        end = forward(end);
        start = end;
        if (end < marks.last())
            end = forward(end);
        break;
    }
    return {start, end};
}

} // namespace

int countOf(QStringView text, Counting counting) {
    if (counting == Counting::Units)
        return int(text.size());
    int count = 0;
    for (qsizetype unit = 0; unit < text.size(); unit += pairAt(text, unit) ? 2 : 1)
        ++count;
    return count;
}

QStringView partOf(QStringView text, Counting counting, int start, int end) {
    const auto unitOf = [&](int place) -> qsizetype {
        if (place <= 0)
            return 0;
        if (counting == Counting::Units)
            return std::min<qsizetype>(place, text.size());
        qsizetype unit = 0;
        for (; place > 0 && unit < text.size(); --place)
            unit += pairAt(text, unit) ? 2 : 1;
        return unit;
    };
    const qsizetype from = unitOf(start);
    return text.sliced(from, std::max(from, unitOf(end)) - from);
}

TextStretch textStretch(QStringView text, Counting counting, TextSide side, TextBoundary boundary,
                        int offset) {
    const int count = countOf(text, counting);
    offset = std::clamp(offset, 0, count);
    // A text box shows its text as one line.
    if (boundary == TextBoundary::LineStart || boundary == TextBoundary::LineEnd) {
        switch (side) {
        case TextSide::Before:
            return {0, 0};
        case TextSide::At:
            return {0, count};
        case TextSide::After:
            return {count, count};
        }
    }
    if (count == 0)
        return {0, 0};
    const Marks marks(text, counting);
    switch (boundary) {
    case TextBoundary::Character:
        switch (side) {
        case TextSide::Before:
            return {marks.moveCharacters(offset, -1), offset};
        case TextSide::At:
            return {offset, marks.moveCharacters(offset, 1)};
        case TextSide::After: {
            const int start = marks.moveCharacters(offset, 1);
            return {start, marks.moveCharacters(start, 1)};
        }
        }
        break;
    case TextBoundary::WordStart:
        return startToStart(marks, offset, side, WordStarts, WordEnds);
    case TextBoundary::WordEnd:
        return endToEnd(marks, offset, side, WordStarts, WordEnds);
    case TextBoundary::SentenceStart:
        return startToStart(marks, offset, side, SentenceStarts, SentenceEnds);
    case TextBoundary::SentenceEnd:
        return endToEnd(marks, offset, side, SentenceStarts, SentenceEnds);
    case TextBoundary::WordItem:
        return item(marks, offset, side, WordStarts | WordEnds);
    case TextBoundary::SentenceItem:
        return item(marks, offset, side, SentenceStarts | SentenceEnds);
    default:
        break;
    }
    return {offset, offset};
}

} // namespace controls
