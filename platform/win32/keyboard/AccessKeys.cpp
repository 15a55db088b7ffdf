#include "platform/win32/keyboard/AccessKeys.h"

#include <cwctype>
#include <string_view>

namespace controls::win32 {

namespace {

// The last key pressed on the thread: its virtual key and its scan code, from the
// WM_KEYDOWN or WM_SYSKEYDOWN that comes before the character that it types.
struct Key {
    WPARAM virtualKey = 0;
    unsigned scanCode = 0;
};
Key lastKey;

LRESULT CALLBACK watchMessage(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION) {
        const MSG& message = *reinterpret_cast<const MSG*>(lParam);
        if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN)
            lastKey = {message.wParam, unsigned(message.lParam >> 16) & 0xFF};
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The letters of the US layout by the keys' scan codes (set 1), as a PC keyboard sends
// them: the rows Q to P, A to L and Z to M.
// clang-format off
constexpr struct {
    unsigned first;
    std::string_view letters;
} usLetterRows[] = {
    {0x10, "qwertyuiop"},
    {0x1E, "asdfghjkl"},
    {0x2C, "zxcvbnm"},
};
// clang-format on

wchar_t usLetterOfScanCode(unsigned scanCode) {
    for (const auto& row : usLetterRows) {
        if (scanCode >= row.first && scanCode < row.first + row.letters.size())
            return wchar_t(row.letters[scanCode - row.first]);
    }
    return 0;
}

// The letter that a key types in the US layout, lower-cased: the layouts of other
// scripts give the letter keys the virtual keys A to Z of the US keys at their places;
// where a keyboard's key has another, its scan code tells the place.
wchar_t usLetterOf(const Key& key) {
    if (key.virtualKey >= 'A' && key.virtualKey <= 'Z')
        return wchar_t(key.virtualKey - 'A' + 'a');
    return usLetterOfScanCode(key.scanCode);
}

// Whether a character is a letter of the Latin script: the Latin blocks of the Basic
// Multilingual Plane, and the full-width Latin letters.
bool isLatinLetter(wchar_t character) {
    const unsigned unit = character;
    const bool latinBlock = unit < 0x0250 || (unit >= 0x1E00 && unit < 0x1F00) ||
                            (unit >= 0x2C60 && unit < 0x2C80) ||
                            (unit >= 0xA720 && unit < 0xA800) ||
                            (unit >= 0xAB30 && unit < 0xAB70) || (unit >= 0xFF21 && unit < 0xFF5B);
    return latinBlock && IsCharAlphaW(character);
}

// Whether a menu is the bar or one of the menus below it.
bool isWithin(HMENU menu, HMENU wanted) {
    if (menu == wanted)
        return true;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
        if (HMENU subMenu = GetSubMenu(menu, position); subMenu && isWithin(subMenu, wanted))
            return true;
    return false;
}

// The access key of a menu item's caption, lower-cased: the character after its
// marker ("&&" stands for an ampersand); 0 when it has none.
wchar_t accessKeyOf(HMENU menu, int position) {
    wchar_t caption[256];
    const int length = GetMenuStringW(menu, UINT(position), caption, 256, MF_BYPOSITION);
    for (int at = 0; at + 1 < length; ++at) {
        if (caption[at] != L'&')
            continue;
        if (caption[at + 1] != L'&')
            return wchar_t(std::towlower(std::wint_t(caption[at + 1])));
        ++at;
    }
    return 0;
}

} // namespace

TypedKeys::TypedKeys()
    : m_hook(SetWindowsHookExW(WH_GETMESSAGE, watchMessage, nullptr, GetCurrentThreadId())) {}

TypedKeys::~TypedKeys() {
    if (m_hook)
        UnhookWindowsHookEx(m_hook);
}

std::optional<LRESULT> menuCharAnswer(HWND window, WPARAM wParam, LPARAM lParam) {
    const wchar_t typed = wchar_t(LOWORD(wParam));
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    HMENU bar = GetMenu(window);
    if ((HIWORD(wParam) & MF_SYSMENU) || !bar || !menu || !isWithin(bar, menu) ||
        !IsCharAlphaW(typed) || isLatinLetter(typed))
        return std::nullopt;
    const wchar_t letter = usLetterOf(lastKey);
    if (!letter)
        return std::nullopt;
    const int count = GetMenuItemCount(menu);
    for (int position = 0; position < count; ++position)
        if (accessKeyOf(menu, position) == letter)
            return MAKELRESULT(position, MNC_EXECUTE);
    return std::nullopt;
}

std::optional<WPARAM> keepingAccessKeysShown(WPARAM change) {
    const WORD action = LOWORD(change);
    const WORD flags = HIWORD(change);
    if (action == UIS_INITIALIZE)
        return MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL);
    if (action == UIS_SET && (flags & UISF_HIDEACCEL)) {
        const WORD others = WORD(flags & ~UISF_HIDEACCEL);
        if (!others)
            return std::nullopt;
        return MAKEWPARAM(UIS_SET, others);
    }
    return change;
}

} // namespace controls::win32
