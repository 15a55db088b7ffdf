// Whole characters of UTF-16 texts, as both platforms' text boxes keep them: Unicode's
// own cases of where a character ends, what fits in a room, and the pairing of
// surrogates typed one at a time.

#include "platform/characters/WholeCharacters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace controls::characters;

namespace {

// A text from UTF-16 units, so that a case can hold a lone surrogate or a NUL.
std::u16string units(std::initializer_list<char16_t> list) {
    return std::u16string(list.begin(), list.end());
}

std::u16string utf16(char32_t codePoint) {
    if (codePoint < 0x10000)
        return std::u16string(1, char16_t(codePoint));
    const char32_t offset = codePoint - 0x10000;
    return {char16_t(0xD800 + (offset >> 10)), char16_t(0xDC00 + (offset & 0x3FF))};
}

// One of Unicode's cases: a text, and the units at which its characters end.
struct BreakCase {
    std::string line;
    std::u16string text;
    std::vector<std::size_t> ends; // From 0 to the text's size.
};

// Reads the cases as the file writes them: code points in hexadecimal, with "÷" where
// a character ends and "×" where it goes on.
std::vector<BreakCase> unicodeCases() {
    std::ifstream file(GRAPHEME_BREAKS);
    std::vector<BreakCase> cases;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        BreakCase breakCase{line, {}, {}};
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            if (word == "÷")
                breakCase.ends.push_back(breakCase.text.size());
            else if (word != "×")
                breakCase.text += utf16(char32_t(std::stoul(word, nullptr, 16)));
        }
        cases.push_back(breakCase);
    }
    return cases;
}

} // namespace

// Every case of Unicode's own test of its rules, cut at every number of units: what is
// kept is the text up to the last end of a character within that number.
TEST(WholeCharacters, EndWhereUnicodesCasesEndThem) {
    const std::vector<BreakCase> cases = unicodeCases();
    ASSERT_GT(cases.size(), 1000u) << "the cases were not read from " << GRAPHEME_BREAKS;
    for (const BreakCase& breakCase : cases) {
        SCOPED_TRACE(breakCase.line);
        ASSERT_EQ(breakCase.ends.front(), 0u);
        ASSERT_EQ(breakCase.ends.back(), breakCase.text.size());
        std::size_t end = 0;
        for (std::size_t room = 0; room <= breakCase.text.size(); ++room) {
            while (end + 1 < breakCase.ends.size() && breakCase.ends[end + 1] <= room)
                ++end;
            EXPECT_EQ(wholeCharactersWithin(std::u16string_view(breakCase.text), room),
                      breakCase.ends[end])
                << "within " << room << " units";
        }
    }
}

// The characters that people type, kept whole or left out whole at the limit.
TEST(WholeCharacters, WithinUnits) {
    const std::u16string family = u"👩‍👩‍👧";
    const std::u16string conjunct = u"क्षa"; // KA, VIRAMA, SSA: one character, and a.
    struct Row {
        const char* what;
        std::u16string text;
        std::size_t units;
        std::size_t kept;
    };
    const Row rows[] = {
        {"all of it fits", u"ab", 5, 2},
        {"no units", u"ab", 0, 0},
        {"a letter and its accent", u"xe\u0301", 2, 1},
        {"half an emoji", u"a😀", 2, 1},
        {"an emoji whole", u"a😀b", 3, 3},
        {"half a flag", u"🇬🇧", 3, 0},
        {"a flag and half the next", u"🇬🇧🇫🇷", 6, 4},
        {"part of a family", family + u"z", family.size() - 1, 0},
        {"a family whole", family + u"z", family.size(), family.size()},
        {"a Hangul syllable of three jamo", u"\u1100\u1161\u11A8", 2, 0},
        {"part of an Indic conjunct", conjunct, 2, 0},
        {"an Indic conjunct whole", conjunct, 3, 3},
        {"a line break of two units", u"a\r\n", 2, 1},
        {"a lone surrogate is a unit of its own", units({u'a', 0xD800, u'b'}), 2, 2},
        {"part of a flag of tags",
         u"🏴\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 13, 0},
        {"a character of the last planes and its variation selector",
         u"\U000F0000\U000E0100\U00100000", 3, 0},
        {"a character of the last planes, then a control", u"\U000F0000\U000E0001", 3, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(wholeCharactersWithin(std::u16string_view(row.text), row.units), row.kept);
    }
}

// A well-formed text keeps its pairs and leaves out NULs and lone surrogates.
TEST(WholeCharacters, WellFormed) {
    struct Row {
        const char* what;
        std::u16string text;
        std::u16string wellFormed;
    };
    const Row rows[] = {
        {"NULs", units({u'a', 0, u'b', 0, 0}), u"ab"},
        {"a lone high surrogate", units({0xD800, u'x'}), u"x"},
        {"a pair", u"😀", u"😀"},
        {"a pair the wrong way round", units({0xDE00, 0xD83D}), u""},
        {"a high surrogate at the end", units({u'y', 0xD83D}), u"y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(wellFormed(std::u16string_view(row.text)), row.wellFormed);
    }
}

// What fits in a room is the well-formed text's whole characters that fit: what is
// left out is not counted against the room, and does not part a character.
TEST(WholeCharacters, FittingInARoom) {
    struct Row {
        const char* what;
        std::u16string text;
        std::size_t room;
        std::u16string fitting;
    };
    const Row rows[] = {
        {"all of it", u"abc", 9, u"abc"},
        {"no room", u"abc", 0, u""},
        {"cut between letters", u"abc", 2, u"ab"},
        {"NULs take no room", units({0, u'a', 0, u'b', u'c'}), 2, u"ab"},
        {"a lone surrogate takes no room", units({u'a', 0xDC00, u'b', u'c'}), 2, u"ab"},
        {"an accent stays with its letter", u"ae\u0301", 2, u"a"},
        {"an accent after a NUL still joins its letter", units({u'e', 0, 0x301, u'z'}), 1, u""},
        {"a pair with no room for its second half", u"a😀", 2, u"a"},
        {"a flag whole", u"🇬🇧🇫🇷", 5, u"🇬🇧"},
        {"a whole character at the room's end", u"ab😀", 4, u"ab😀"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(fittingCharacters(std::u16string_view(row.text), row.room), row.fitting);
    }
}

// A character beyond the first 65536 code points typed as two units, one message each:
// the pair goes in whole once its second half arrives, and a half without its other
// goes nowhere; any other unit goes in as it comes.
TEST(WholeCharacters, SurrogatesTypedOneAtATime) {
    struct Row {
        const char* what;
        std::u16string typed;
        std::vector<std::u16string> given; // For each unit typed.
    };
    const Row rows[] = {
        {"a letter", u"a", {u"a"}},
        {"a pair", u"😀", {u"", u"😀"}},
        {"a low half alone", units({0xDE00, u'a'}), {u"", u"a"}},
        {"a high half that no low half follows", units({0xD83D, u'a', 0xDE00}), {u"", u"a", u""}},
        {"two high halves, then a low one", units({0xD83D, 0xD83D, 0xDE00}), {u"", u"", u"😀"}},
        {"a pair after a pair", u"😀😀", {u"", u"😀", u"", u"😀"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SurrogatePairing pairing;
        std::vector<std::u16string> given;
        for (char16_t unit : row.typed) {
            const Typed typed = takeTypedUnit(pairing, unit);
            given.emplace_back(typed.units, typed.count);
        }
        EXPECT_EQ(given, row.given);
    }
}
