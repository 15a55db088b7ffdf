#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace controls::win32 {

// The most UTF-16 units that a text box holds, as on the Qt platform.
inline constexpr int textBoxLimit = 32767;

// What of a text may go into a text box with room for so many UTF-16 units: its first
// line (up to a line break or a NUL), without halves of characters (a surrogate that
// is not one of a pair), cut between two whole characters where it would pass the
// room. Of a text that another program hands over, the box reads no more than fills
// it and finds a line break or a pair just beyond, so a megabyte costs no more.
std::wstring fittingText(std::wstring_view text, std::size_t room);

// Makes an EDIT control a text box of the program: it holds one line of whole
// characters, at most textBoxLimit units, however its text arrives (typed, pasted,
// composed by an input method, or sent by another program), and no NUL. The limit
// that other programs send is ignored. Returns false when the control could not be
// made so.
bool makeTextBox(HWND edit);

// Takes a commit of the input method that reaches a window that takes no text (a form
// window or a control other than a text box) to the text box that had the focus last:
// returns whether it did. A syllable still composing when the focus leaves its box is
// committed there, not lost. The program's other windows ask it first of each message.
bool takeCommitElsewhere(UINT message, LPARAM lParam);

} // namespace controls::win32
