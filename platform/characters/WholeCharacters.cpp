#include "platform/characters/WholeCharacters.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace controls::characters {

namespace {

// The table's starts ascend from code point 0 and end within Unicode's code points, so
// that every code point has one class and a binary search finds it.
consteval bool startsAscendFromZero() {
    if (std::begin(classStarts)->first() != 0)
        throw std::logic_error("the first class start is not at code point 0");
    for (auto start = std::begin(classStarts) + 1; start != std::end(classStarts); ++start) {
        if (start->first() <= (start - 1)->first())
            throw std::logic_error("the class starts do not ascend");
        if (start->first() > 0x10FFFF)
            throw std::logic_error("a class starts beyond Unicode's code points");
    }
    return true;
}
static_assert(startsAscendFromZero());

using enum CharacterClass;

constexpr bool isLineOrControl(CharacterClass kind) {
    return kind == CR || kind == LF || kind == Control;
}

// Grapheme_Cluster_Break Extend, with or without an Indic_Conjunct_Break.
constexpr bool isExtend(CharacterClass kind) {
    return kind == Extend || kind == ExtendConjunct || kind == ExtendLinker;
}

// What an Indic conjunct goes on through, from its consonant to the consonant that
// joins it: Indic_Conjunct_Break Extend or Linker.
constexpr bool isConjunctExtend(CharacterClass kind) {
    return kind == ExtendConjunct || kind == ExtendLinker || kind == ZeroWidthJoiner;
}

} // namespace

// The rules are numbered as UAX #29 numbers them.
bool CharacterEnds::goesOn(CharacterClass next) const {
    const CharacterClass previous = m_previous;
    if (previous == CR && next == LF) // GB3
        return true;
    if (isLineOrControl(previous) || isLineOrControl(next)) // GB4, GB5
        return false;
    if (previous == HangulL &&
        (next == HangulL || next == HangulV || next == HangulLV || next == HangulLVT)) // GB6
        return true;
    if ((previous == HangulLV || previous == HangulV) &&
        (next == HangulV || next == HangulT)) // GB7
        return true;
    if ((previous == HangulLVT || previous == HangulT) && next == HangulT) // GB8
        return true;
    if (isExtend(next) || next == ZeroWidthJoiner || next == SpacingMark) // GB9, GB9a
        return true;
    if (previous == Prepend) // GB9b
        return true;
    if (next == ConjunctConsonant && m_conjunct == Conjunct::Linked) // GB9c
        return true;
    if (next == Pictographic && m_emoji == Emoji::Joined) // GB11
        return true;
    if (previous == RegionalIndicator && next == RegionalIndicator && m_oddIndicators) // GB12, GB13
        return true;
    return false; // GB999
}

CharacterClass CharacterEnds::classOf(char32_t codePoint) {
    const ClassStart* range = std::begin(classStarts) + m_range;
    if (codePoint < range->first() ||
        (range + 1 != std::end(classStarts) && codePoint >= (range + 1)->first())) {
        range = std::upper_bound(
                    std::begin(classStarts), std::end(classStarts), codePoint,
                    [](char32_t point, const ClassStart& start) { return point < start.first(); }) -
                1;
        m_range = std::size_t(range - std::begin(classStarts));
    }
    return range->characterClass();
}

bool CharacterEnds::endsBefore(char32_t codePoint) {
    const CharacterClass next = classOf(codePoint);
    const bool ends = !m_started || !goesOn(next); // GB1 at the start
    // What the text now ends with.
    m_started = true;
    m_previous = next;
    m_oddIndicators = next == RegionalIndicator && !m_oddIndicators;
    if (next == Pictographic)
        m_emoji = Emoji::Pictographic;
    else if (m_emoji == Emoji::Pictographic && isExtend(next))
        m_emoji = Emoji::Pictographic;
    else if (m_emoji == Emoji::Pictographic && next == ZeroWidthJoiner)
        m_emoji = Emoji::Joined;
    else
        m_emoji = Emoji::None;
    if (next == ConjunctConsonant)
        m_conjunct = Conjunct::Consonant;
    else if (m_conjunct != Conjunct::None && next == ExtendLinker)
        m_conjunct = Conjunct::Linked;
    else if (m_conjunct == Conjunct::None || !isConjunctExtend(next))
        m_conjunct = Conjunct::None;
    return ends;
}

Typed takeTypedUnit(SurrogatePairing& pairing, char16_t unit) {
    const char16_t high = pairing.pendingHigh;
    pairing.pendingHigh = 0;
    if (isHighSurrogate(unit)) {
        pairing.pendingHigh = unit;
        return {{}, 0};
    }
    if (isLowSurrogate(unit))
        return high ? Typed{{high, unit}, 2} : Typed{{}, 0};
    return {{unit}, 1};
}

} // namespace controls::characters
