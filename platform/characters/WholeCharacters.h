#pragma once

#include "platform/characters/CharacterClasses.h"

#include <cstddef>
#include <string>
#include <string_view>

// Whole characters of a UTF-16 text, for the text boxes of both platforms, in standard
// C++ alone. What a person takes for one character (a letter with its accents, an
// emoji sequence, a flag, a Hangul syllable, an Indic conjunct) is an extended
// grapheme cluster of Unicode's rules for text boundaries (UAX #29), and a text box
// keeps or leaves out each one whole. The rules are those of the Unicode version that
// CharacterClasses.h follows. Texts are of 16-bit units: char16_t, as Qt keeps them,
// or wchar_t on Windows.

namespace controls::characters {

// Tells, for the code points of a text given one at a time from its start, whether a
// whole character ends before each: before the first it does.
class CharacterEnds {
public:
    bool endsBefore(char32_t codePoint);

private:
    // The class of a code point, found first in the range of the one before: a text
    // mostly stays in one script, whose code points share their class.
    CharacterClass classOf(char32_t codePoint);
    // Whether the character before the next code point goes on through it.
    bool goesOn(CharacterClass next) const;

    // How far the text before the next code point has come in the sequences that a
    // character goes on through.
    enum class Emoji : std::uint8_t { None, Pictographic, Joined };
    enum class Conjunct : std::uint8_t { None, Consonant, Linked };

    bool m_started = false;
    std::size_t m_range = 0; // The class start of the code point before.
    CharacterClass m_previous = CharacterClass::Other;
    bool m_oddIndicators = false; // An odd number of regional indicators ends the text.
    Emoji m_emoji = Emoji::None;
    Conjunct m_conjunct = Conjunct::None;
};

// The code point that starts at a unit of a text, and how many units it takes: a
// surrogate that is not half of a pair is taken as itself, one unit long.
struct CodePoint {
    char32_t value;
    std::size_t units;
};

constexpr bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
constexpr bool isSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

template <typename Unit>
constexpr CodePoint codePointAt(std::basic_string_view<Unit> text, std::size_t at) {
    static_assert(sizeof(Unit) == 2, "a text of UTF-16 units");
    const char32_t first = char32_t(text[at]);
    if (isHighSurrogate(first) && at + 1 < text.size() && isLowSurrogate(char32_t(text[at + 1])))
        return {0x10000 + ((first - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00), 2};
    return {first, 1};
}

// The first units of a text that hold whole characters and no more than a number of
// units. It reads the text up to the code point after that number only, so a megabyte
// costs no more than the part of it that is kept.
template <typename Unit>
std::size_t wholeCharactersWithin(std::basic_string_view<Unit> text, std::size_t units) {
    if (units >= text.size())
        return text.size();
    CharacterEnds ends;
    std::size_t whole = 0;
    for (std::size_t at = 0; at <= units;) {
        const CodePoint point = codePointAt(text, at);
        if (ends.endsBefore(point.value))
            whole = at;
        at += point.units;
    }
    return whole;
}

// A text without NUL characters and without halves of characters: a surrogate that is
// not one of a pair is no character at all.
template <typename Unit> std::basic_string<Unit> wellFormed(std::basic_string_view<Unit> text) {
    std::basic_string<Unit> kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = codePointAt(text, at);
        if (point.value != 0 && !isSurrogate(point.value))
            kept.append(text.substr(at, point.units));
        at += point.units;
    }
    return kept;
}

// What of a text fits in a room of so many units: its well-formed text's whole
// characters that fit. It reads the text no further than the code point after the
// room is full.
template <typename Unit>
std::basic_string<Unit> fittingCharacters(std::basic_string_view<Unit> text, std::size_t room) {
    std::basic_string<Unit> kept;
    CharacterEnds ends;
    std::size_t whole = 0;
    for (std::size_t at = 0; at < text.size();) {
        const CodePoint point = codePointAt(text, at);
        const std::size_t from = at;
        at += point.units;
        if (point.value == 0 || isSurrogate(point.value))
            continue;
        if (ends.endsBefore(point.value))
            whole = kept.size();
        if (kept.size() + point.units > room) {
            kept.resize(whole);
            return kept;
        }
        kept.append(text.substr(from, point.units));
    }
    return kept;
}

// The units of a character typed one UTF-16 unit at a time, as Windows sends a
// character beyond the first 65536 code points in two messages, a surrogate each.
struct Typed {
    char16_t units[2];
    std::size_t count; // 0 while half a pair waits, and for a half without its other.
};
struct SurrogatePairing {
    char16_t pendingHigh = 0;
};
// What a unit typed after the units before it gives: both halves at the second half of
// a pair, the unit alone when it is no surrogate, and nothing otherwise. A high
// surrogate waits for the next unit, which drops it unless it is its low half.
Typed takeTypedUnit(SurrogatePairing& pairing, char16_t unit);

} // namespace controls::characters
