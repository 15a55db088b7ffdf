#pragma once

// Access keys in every keyboard layout, as on the Linux platform: where the active
// layout types a letter of another script (Cyrillic, Greek, Hebrew, Arabic), a menu
// takes the key by its place, as the letter that the key types in the US layout.
// The system's menus match the typed character against the items' access keys, and
// ask the window (WM_MENUCHAR) when none has it; the answer chooses the item by the
// key's place then. A key that is an access key in the active layout itself is
// matched by the system first, as before.

#include <windows.h>

#include <optional>

namespace controls::win32 {

// Keeps the last key pressed on the thread, also in a menu's own message loop, for as
// long as it lives. One on the thread that runs the windows.
class TypedKeys {
public:
    TypedKeys();
    ~TypedKeys();
    TypedKeys(const TypedKeys&) = delete;
    TypedKeys& operator=(const TypedKeys&) = delete;

private:
    HHOOK m_hook;
};

// A change of the window's UI state (the wParam of WM_CHANGEUISTATE or
// WM_UPDATEUISTATE) as the window takes it, so that access keys stay underlined: the
// request without its part that hides them, or nothing where nothing else is left.
std::optional<WPARAM> keepingAccessKeysShown(WPARAM change);

// The answer to a WM_MENUCHAR for a menu of the window's menu bar: the item whose
// access key is the last typed key's letter in the US layout, where the typed
// character is a letter of another script than the Latin one; nothing otherwise, and
// for a menu that is not the window's.
std::optional<LRESULT> menuCharAnswer(HWND window, WPARAM wParam, LPARAM lParam);

} // namespace controls::win32
