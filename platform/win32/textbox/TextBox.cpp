#include "platform/win32/textbox/TextBox.h"

#include "platform/characters/WholeCharacters.h"
#include "platform/win32/support/CommonControls.h"

#include <imm.h>

#include <cwchar>
#include <vector>

namespace controls::win32 {

namespace {

constexpr UINT_PTR textBoxSubclass = 1;

// What a text box keeps between two messages: the first half of a character that is
// typed as two WM_CHAR messages, one surrogate each.
struct TextBoxState {
    characters::SurrogatePairing pairing;
};

int textLength(HWND box) {
    return int(defaultSubclassProc(box, WM_GETTEXTLENGTH, 0, 0));
}

// The room left for text that replaces the selection.
std::size_t roomForReplacement(HWND box) {
    DWORD start = 0;
    DWORD end = 0;
    defaultSubclassProc(box, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    const int selected = end > start ? int(end - start) : 0;
    const int room = textBoxLimit - (textLength(box) - selected);
    return room > 0 ? std::size_t(room) : 0;
}

// Replaces the selection with what fits of the text, as one step that undo takes back.
void replaceSelection(HWND box, std::wstring_view text) {
    const std::wstring fitted = fittingText(text, roomForReplacement(box));
    if (!fitted.empty())
        defaultSubclassProc(box, EM_REPLACESEL, TRUE, LPARAM(fitted.c_str()));
}

// The length of a string that another program or the clipboard hands over, read no
// further than its end, a NUL, or the units that can matter.
std::size_t boundedLength(const wchar_t* text, std::size_t most) {
    if (!text)
        return 0;
    std::size_t length = 0;
    while (length < most && text[length] != L'\0')
        ++length;
    return length;
}

// A text long enough to fill the box whatever it holds, and to find a line break or a
// pair of surrogates just beyond: no more of a longer one is read.
constexpr std::size_t mostUnitsRead = std::size_t(textBoxLimit) + 2;

// Takes one UTF-16 unit typed into the box. Characters that print go to the control,
// which keeps them within its limit; a character made of two surrogates goes in whole
// or not at all; NUL, line breaks, Tab, Escape and lone surrogates go nowhere. The
// control characters that the control takes as commands (select all, copy, paste,
// cut, undo, Backspace) go to it.
LRESULT typeUnit(HWND box, TextBoxState& state, UINT message, wchar_t unit, LPARAM lParam) {
    const characters::Typed typed = characters::takeTypedUnit(state.pairing, char16_t(unit));
    if (typed.count == 0)
        return 0;
    if (typed.count == 2) {
        const wchar_t pair[] = {wchar_t(typed.units[0]), wchar_t(typed.units[1])};
        replaceSelection(box, std::wstring_view(pair, 2));
        return 0;
    }
    switch (unit) {
    case 0x01: // Ctrl+A
    case 0x03: // Ctrl+C
    case 0x08: // Backspace
    case 0x16: // Ctrl+V
    case 0x18: // Ctrl+X
    case 0x1A: // Ctrl+Z
        return defaultSubclassProc(box, message == WM_IME_CHAR ? WM_CHAR : message, unit, lParam);
    default:
        break;
    }
    if (unit < 0x20 || unit == 0x7F)
        return 0;
    return defaultSubclassProc(box, WM_CHAR, unit, lParam);
}

// A character given whole as its code point, as WM_UNICHAR gives it.
void typeCodePoint(HWND box, WPARAM codePoint) {
    if (codePoint < 0x20 || codePoint == 0x7F || codePoint > 0x10FFFF ||
        (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return;
    if (codePoint < 0x10000) {
        const wchar_t unit = wchar_t(codePoint);
        replaceSelection(box, std::wstring_view(&unit, 1));
        return;
    }
    const WPARAM offset = codePoint - 0x10000;
    const wchar_t pair[] = {wchar_t(0xD800 + (offset >> 10)), wchar_t(0xDC00 + (offset & 0x3FF))};
    replaceSelection(box, std::wstring_view(pair, 2));
}

// Pastes what fits of the clipboard's text. The clipboard's data comes from any
// program: its size is read from the memory that holds it, never from the text alone.
void paste(HWND box) {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(box))
        return;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        const SIZE_T bytes = GlobalSize(data);
        if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
            const std::size_t units = std::min<std::size_t>(bytes / sizeof(wchar_t), mostUnitsRead);
            replaceSelection(box, std::wstring_view(text, boundedLength(text, units)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
}

// The text box that had the focus last. The thread's windows share one input context,
// and an input method may commit after the focus has left the box: under Wine, IBus
// and Fcitx 5 commit what they were composing once the focus is elsewhere (a click on
// a push button that hides the window), and the commit reaches the window that has
// the focus then, which takes no text.
HWND lastTextBox = nullptr;

// Whether the box that the focus left had its composition committed then, at its
// asking (completeComposition): an input method that commits the same text a moment
// later, once the focus is elsewhere (IBus under Wine 10, for the Alt of Alt+F4), would
// put it in twice. That later commit is dropped; a new focus in a box ends the wait.
bool completedOnLeaving = false;

// How many commits the text boxes have taken, to tell whether a request for one came
// back with it.
unsigned commitsTaken = 0;

// Takes the text that an input method has composed, as a paste would be taken. What
// the result holds is read in the size that the input method gives for it.
void commitComposition(HWND box) {
    HIMC context = ImmGetContext(box);
    if (!context)
        return;
    const LONG bytes = ImmGetCompositionStringW(context, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        std::vector<wchar_t> result(std::size_t(bytes) / sizeof(wchar_t) + 1, L'\0');
        const LONG read = ImmGetCompositionStringW(context, GCS_RESULTSTR, result.data(),
                                                   DWORD(result.size() * sizeof(wchar_t)));
        if (read > 0) {
            ++commitsTaken;
            const std::size_t units = std::min(std::size_t(read) / sizeof(wchar_t), result.size());
            replaceSelection(box, std::wstring_view(result.data(), units));
        }
    }
    ImmReleaseContext(box, context);
}

// Asks the input method to commit what the box shows it composing, as the focus leaves
// the box: some input methods drop it then (IBus's Hangul under Wine 10), and what was
// shown composing is the user's text as much as what was committed. The commit comes
// back to the box as the input method's result.
void completeComposition(HWND box) {
    HIMC context = ImmGetContext(box);
    if (!context)
        return;
    if (ImmGetCompositionStringW(context, GCS_COMPSTR, nullptr, 0) > 0) {
        const unsigned before = commitsTaken;
        ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_COMPLETE, 0);
        completedOnLeaving = commitsTaken != before;
    }
    ImmReleaseContext(box, context);
}

// Removes halves of characters that the control's own commands may leave, such as a
// paste from its context menu cut at the limit: they go as if never typed.
void removeHalfCharacters(HWND box) {
    const int length = textLength(box);
    std::wstring text(std::size_t(length) + 1, L'\0');
    const int read = int(defaultSubclassProc(box, WM_GETTEXT, text.size(), LPARAM(text.data())));
    text.resize(std::size_t(read > 0 ? read : 0));
    const std::wstring whole = fittingText(text, std::size_t(textBoxLimit));
    if (whole.size() == text.size())
        return;
    DWORD start = 0;
    defaultSubclassProc(box, EM_GETSEL, WPARAM(&start), 0);
    defaultSubclassProc(box, WM_SETTEXT, 0, LPARAM(whole.c_str()));
    const DWORD caret = std::min<DWORD>(start, DWORD(whole.size()));
    defaultSubclassProc(box, EM_SETSEL, caret, caret);
}

LRESULT CALLBACK textBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR data) {
    auto& state = *reinterpret_cast<TextBoxState*>(data);
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
        return typeUnit(box, state, message, wchar_t(wParam), lParam);
    case WM_UNICHAR:
        // TRUE to UNICODE_NOCHAR says that the box takes code points this way.
        if (wParam == UNICODE_NOCHAR)
            return TRUE;
        typeCodePoint(box, wParam);
        return FALSE;
    case WM_KEYDOWN:
        // Shift+Insert pastes; the control would paste without asking its window.
        if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
            paste(box);
            return 0;
        }
        break;
    case WM_PASTE:
        paste(box);
        return 0;
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        const std::wstring fitted = fittingText(
            std::wstring_view(text, boundedLength(text, mostUnitsRead)), roomForReplacement(box));
        return defaultSubclassProc(box, EM_REPLACESEL, wParam, LPARAM(fitted.c_str()));
    }
    case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        const std::wstring fitted =
            fittingText(std::wstring_view(text, boundedLength(text, mostUnitsRead)), textBoxLimit);
        return defaultSubclassProc(box, WM_SETTEXT, 0, LPARAM(fitted.c_str()));
    }
    case EM_SETLIMITTEXT:
        // The box keeps its own limit, whoever asks for another.
        return 0;
    case WM_SETFOCUS:
        lastTextBox = box;
        completedOnLeaving = false;
        break;
    case WM_KILLFOCUS:
        completeComposition(box);
        break;
    case WM_IME_COMPOSITION:
        if (lParam & GCS_RESULTSTR) {
            commitComposition(box);
            lParam &= ~LPARAM(GCS_RESULTSTR | GCS_RESULTCLAUSE | GCS_RESULTREADSTR |
                              GCS_RESULTREADCLAUSE);
            if (!(lParam & (GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS)))
                return 0;
        }
        break;
    case WM_CONTEXTMENU: {
        const LRESULT result = defaultSubclassProc(box, message, wParam, lParam);
        removeHalfCharacters(box);
        return result;
    }
    case WM_NCDESTROY:
        if (lastTextBox == box)
            lastTextBox = nullptr;
        removeSubclass(box, textBoxProc, textBoxSubclass);
        delete &state;
        break;
    default:
        break;
    }
    return defaultSubclassProc(box, message, wParam, lParam);
}

} // namespace

bool takeCommitElsewhere(UINT message, LPARAM lParam) {
    // The input method sends its messages from the thread itself; the same message sent
    // by another program would put the last commit in the box again.
    if (message != WM_IME_COMPOSITION || !(lParam & GCS_RESULTSTR) || !lastTextBox ||
        !IsWindow(lastTextBox) || InSendMessage())
        return false;
    if (completedOnLeaving)
        completedOnLeaving = false;
    else
        commitComposition(lastTextBox);
    return true;
}

std::wstring fittingText(std::wstring_view text, std::size_t room) {
    // A single-line EDIT takes a text's first line, as a C string ends at its NUL.
    const std::wstring_view line =
        text.substr(0, text.find_first_of(std::wstring_view(L"\r\n\0", 3)));
    return characters::fittingCharacters(line, room);
}

bool makeTextBox(HWND edit) {
    SendMessageW(edit, EM_SETLIMITTEXT, textBoxLimit, 0);
    auto* state = new TextBoxState;
    if (!subclassWindow(edit, textBoxProc, textBoxSubclass, DWORD_PTR(state))) {
        delete state;
        return false;
    }
    return true;
}

} // namespace controls::win32
