#pragma once

#include "platform/qt/text/TextOffsets.h"

// The character, word, sentence or line before, at or after an offset of a text, as a
// screen reader asks for it through the accessibility bus (GetTextBeforeOffset,
// GetTextAtOffset, GetTextAfterOffset). The answers follow GTK's, whose meaning screen
// readers are written for: _gtk_pango_get_text_before, _gtk_pango_get_text_at and
// _gtk_pango_get_text_after in gtk/gtkpango.c of GTK 3, with which its entries answer,
// and which GTK 4 keeps in gtk/a11y/gtkatspipango.c. A word runs from its start to the
// next word's start (WordStart) or from the previous word's end to its own end
// (WordEnd), and so does a sentence; a text box's line is all of its text. Every answer
// is a range inside the text, empty where there is nothing, and offsets outside the
// text are taken as its nearer end.
//
// Qt's own answers (QAccessibleTextInterface::textAtOffset and its kin,
// src/gui/accessible/qaccessible.cpp) never return for the word or sentence at the end
// of a text, and give ranges outside the text, such as (-1, 0) for the word before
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

// The range of text of the kind asked for, on the side asked for of the offset, in the
// text's offsets as they count it.
TextRange boundaryRange(const TextOffsets& offsets, TextSide side, TextBoundary boundary,
                        int offset);

} // namespace controls
