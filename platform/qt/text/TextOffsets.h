#pragma once

#include <QStringView>

#include <vector>

// Offsets into a text, as the accessibility bus counts them and as Qt does. The bus
// counts a text in characters (Unicode code points), Qt counts it in UTF-16 units, and
// a character beyond the first 65536 code points (an emoji, a rarer ideograph) is two
// units, a surrogate pair. Every conversion between the two goes through TextOffsets.

namespace controls {

// Whether a surrogate pair starts at this unit of a text.
bool pairAt(QStringView text, qsizetype unit);

// The unit after the character that starts at this unit: two on for a surrogate pair,
// one for any other unit, a lone surrogate included.
qsizetype nextCharacter(QStringView text, qsizetype unit);

// How a text is counted: in characters, as the bus counts it, or in UTF-16 units, as
// Qt does.
enum class Counting { Characters, Units };

// A range of a text: from its first offset to the offset after its last.
struct TextRange {
    int start = 0;
    int end = 0;
    bool operator==(const TextRange&) const = default;
};

// The index between a text's offsets, as a counting counts them, and its UTF-16
// units. It refers to the text, which must outlive it. Most texts have no surrogate
// pair, and then an offset and a unit are the same and the index holds nothing;
// otherwise it keeps the first unit of every character, so that a conversion costs a
// search and not a walk through the text.
class TextOffsets {
public:
    TextOffsets(QStringView text, Counting counting);

    QStringView text() const { return m_text; }

    // The number of offsets in the text: its length as the counting counts it.
    int count() const { return m_starts.empty() ? int(m_text.size()) : int(m_starts.size()); }

    // The first unit of the character at an offset: the text's start for an offset
    // before the first, its end for one after the last.
    qsizetype unitOf(int offset) const {
        if (offset <= 0)
            return 0;
        if (offset >= count())
            return m_text.size();
        return m_starts.empty() ? offset : m_starts[size_t(offset)];
    }

    // The offset of the character that holds a unit, so that a unit inside a
    // surrogate pair is at its character's offset; the count at the text's end.
    int offsetOf(qsizetype unit) const;

    // The part of the text between two offsets; offsets outside the text are taken as
    // its nearer end.
    QStringView between(int start, int end) const;

private:
    QStringView m_text;
    std::vector<qsizetype> m_starts;
};

// How many characters a text has.
inline int characterCount(QStringView text) {
    return TextOffsets(text, Counting::Characters).count();
}

} // namespace controls
