#pragma once

// The common controls' subclassing of a window, from COMCTL32 (version 6, which the
// manifest asks for), found when the first control is made rather than imported: the
// program's start, whose Form1 has no control, does not wait for the library to load.
// The system's controls themselves come from it as well, loaded by the system when
// the first one is created (the manifest redirects their classes to it).

#include <windows.h>

#include <commctrl.h>

namespace controls::win32 {

// As SetWindowSubclass, RemoveWindowSubclass and DefSubclassProc; the first two fail,
// and the last calls the window's own procedure, where the library has none of them.
bool subclassWindow(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
bool removeSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT defaultSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace controls::win32
