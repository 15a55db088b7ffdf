#include "platform/qt/text/TextBoundaries.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace controls {

namespace {

// What stands at each offset of a text, from its start to its end inclusive.
enum Mark : std::uint8_t {
    CharacterStart = 1,
    WordStarts = 2,
    WordEnds = 4,
    SentenceStarts = 8,
    SentenceEnds = 16,
};

class Marks {
public:
    explicit Marks(const TextOffsets& offsets) : m_marks(size_t(offsets.count()) + 1, 0) {
        const QStringView text = offsets.text();
        // Every boundary that the finder gives is between two code points, so it is at
        // an offset however the text is counted.
        const QString whole = text.toString();
        const auto each = [&](QTextBoundaryFinder::BoundaryType type, auto mark) {
            QTextBoundaryFinder finder(type, whole);
            for (qsizetype unit = finder.position(); unit >= 0; unit = finder.toNextBoundary())
                mark(size_t(offsets.offsetOf(unit)), unit, finder.boundaryReasons());
        };
        each(QTextBoundaryFinder::Grapheme,
             [&](size_t offset, qsizetype, auto) { m_marks[offset] |= CharacterStart; });
        each(QTextBoundaryFinder::Word, [&](size_t offset, qsizetype, auto reasons) {
            if (reasons & QTextBoundaryFinder::StartOfItem)
                m_marks[offset] |= WordStarts;
            if (reasons & QTextBoundaryFinder::EndOfItem)
                m_marks[offset] |= WordEnds;
        });
        // A sentence starts at each boundary, and ends before the white space that
        // follows its last word or mark.
        each(QTextBoundaryFinder::Sentence, [&](size_t offset, qsizetype unit, auto) {
            if (offset + 1 < m_marks.size())
                m_marks[offset] |= SentenceStarts;
            if (offset == 0)
                return;
            size_t end = offset;
            while (end > 0 && unit > 0 && text[unit - 1].isSpace() &&
                   !(m_marks[end - 1] & SentenceStarts)) {
                --end;
                --unit;
            }
            m_marks[end] |= SentenceEnds;
        });
    }

    int last() const { return int(m_marks.size()) - 1; }
    bool has(int offset, unsigned marks) const { return m_marks[size_t(offset)] & marks; }

    // Moves by count offsets marked so, forward to the marks ahead and back to those
    // behind, stopping at the text's ends.
    int move(int offset, int count, Mark ahead, Mark behind) const {
        for (; count > 0 && offset < last(); --count)
            do
                ++offset;
            while (offset < last() && !has(offset, ahead));
        for (; count < 0 && offset > 0; ++count)
            do
                --offset;
            while (offset > 0 && !has(offset, behind));
        return offset;
    }

    int moveCharacters(int offset, int count) const {
        return move(offset, count, CharacterStart, CharacterStart);
    }

    // Whether an offset is inside a word (or sentence): the nearest start or end at or
    // before it is a start.
    bool inside(int offset, Mark starts, Mark ends) const {
        while (offset >= 0 && !has(offset, starts) && !has(offset, ends))
            --offset;
        return offset >= 0 && has(offset, starts);
    }

private:
    std::vector<std::uint8_t> m_marks;
};

// The item at an offset, from the start or end of a word (or sentence) at or before it
// to the next start or end; at the text's end, the last item.
TextRange item(const Marks& marks, int offset, TextSide side, unsigned edges) {
    const auto at = [&](int from) {
        int start = std::min(from, marks.last() - 1);
        while (start > 0 && !marks.has(start, edges))
            --start;
        int end = start + 1;
        while (end < marks.last() && !marks.has(end, edges))
            ++end;
        return TextRange{start, end};
    };
    const TextRange here = at(offset);
    switch (side) {
    case TextSide::Before:
        return here.start > 0 ? at(here.start - 1) : TextRange{0, 0};
    case TextSide::At:
        return here;
    case TextSide::After:
        return here.end < marks.last() ? at(here.end) : TextRange{marks.last(), marks.last()};
    }
    return here;
}

// The range at an offset, of words or sentences, from starts to starts.
TextRange startToStart(const Marks& marks, int offset, TextSide side, Mark starts, Mark ends) {
    const auto back = [&](int from) { return marks.move(from, -1, ends, starts); };
    const auto forward = [&](int from) { return marks.move(from, 1, ends, starts); };
    const auto toStart = [&](int from) {
        while (!marks.has(from, starts) && from < marks.last())
            from = marks.moveCharacters(from, 1);
        return from;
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

// The range at an offset, of words or sentences, from ends to ends.
TextRange endToEnd(const Marks& marks, int offset, TextSide side, Mark starts, Mark ends) {
    const auto back = [&](int from) { return marks.move(from, -1, ends, starts); };
    const auto forward = [&](int from) { return marks.move(from, 1, ends, starts); };
    const auto toEnd = [&](int from) {
        while (!marks.has(from, ends) && from > 0)
            from = marks.moveCharacters(from, -1);
        return from;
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

TextRange boundaryRange(const TextOffsets& offsets, TextSide side, TextBoundary boundary,
                        int offset) {
    const int count = offsets.count();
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
    const Marks marks(offsets);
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
