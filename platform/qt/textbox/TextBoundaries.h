#pragma once

#include <QStringView>

// The character, word, sentence or line before, at or after an offset of a text, as a
// screen reader asks for it through the accessibility bus. The answers follow GTK's
// text boxes, whose meaning screen readers are written for: a word runs from its start
// to the next word's start (WordStart) or from the previous word's end to its own end
// (WordEnd), and so does a sentence; a text box's line is all of its text. Every
// answer is a stretch inside the text, empty where there is nothing, and offsets
// outside the text are taken as its nearer end.
//
// Qt's own answers (QAccessibleTextInterface::textAtOffset and its kin,
// src/gui/accessible/qaccessible.cpp) never return for the word or sentence at the end
// of a text, and give stretches outside the text, such as (-1, 0) for the word before
// offset 1. Seen on Qt 6.4 (Debian 12) and 6.8 (Debian 13); qt_faults_test's
// wordAtTheEndNeverReturns and wordBeforeTheSecondLetterIsOutsideTheText tell when Qt
// mends them, and the bus_fuzz scenario counts every wrong answer.

namespace controls {

// The bus's boundary types, by their numbers on the bus.
enum class TextBoundary {
    Character = 0,
    WordStart = 1,
    WordEnd = 2,
    SentenceStart = 3,
    SentenceEnd = 4,
    LineStart = 5,
    LineEnd = 6,
    // Qt's own interface knows one kind of word and of sentence: the item at an offset,
    // a word or the space between two words (a sentence or the space after it). The
    // bus has no numbers for these.
    WordItem = 7,
    SentenceItem = 8,
};
// How many boundary types the bus has.
inline constexpr unsigned textBoundaryCount = 7;

enum class TextSide { Before, At, After };

// A stretch of a text: from its first place to the place after its last.
struct TextStretch {
    int start = 0;
    int end = 0;
    bool operator==(const TextStretch&) const = default;
};

// How a text is counted: in Unicode code points, as the bus counts it, or in UTF-16
// units, as Qt does.
enum class Counting { CodePoints, Units };

// The stretch of text of the kind asked for, on the side asked for of the offset. The
// offset and the stretch are counted as the counting says.
TextStretch textStretch(QStringView text, Counting counting, TextSide side, TextBoundary boundary,
                        int offset);

// The length of a text as the counting counts it.
int countOf(QStringView text, Counting counting);

// The part of a text between two places counted as the counting says; places outside
// the text are taken as its nearer end.
QStringView partOf(QStringView text, Counting counting, int start, int end);

} // namespace controls
