// The Win32 platform tested from inside the process, as Wine's own tests of user32 and
// comctl32 are written: the forms are made through the registry, sent messages, and
// read back, where a test from outside sees only what Wine's controls make of them.
// Each check that fails is named on standard error, with what was found and what was
// expected; the exit status is the number of them. The win32 scenario in_process runs
// it.

#include "descriptions/Twips.h"
#include "platform/win32/formwindows/FormWindow.h"
#include "platform/win32/formwindows/Win32Platform.h"
#include "platform/win32/keyboard/AccessKeys.h"
#include "platform/win32/support/Dpi.h"
#include "platform/win32/textbox/TextBox.h"
#include "program/Program.h"
#include "tests/support/Commands.h"
#include "tests/support/DrawnSteps.h"
#include "tests/support/KeyboardWalks.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace controls;
using namespace controls::win32;

int failures = 0;

void fail(const std::string& what) {
    ++failures;
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

std::string shown(std::wstring_view text) {
    std::string out = "\"";
    for (const wchar_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += char(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", unsigned(unit));
            out += escape;
        }
    }
    return out + "\"";
}

std::string shown(std::optional<WPARAM> change) {
    if (!change)
        return "nothing";
    char text[32];
    std::snprintf(text, sizeof text, "%u,0x%X", unsigned(LOWORD(*change)),
                  unsigned(HIWORD(*change)));
    return text;
}

// The window of a form, made through the registry as a command makes it.
HWND windowOf(FormRegistry& forms, FormId form) {
    return static_cast<Win32FormInstance&>(forms.ensureInstance(form)).window().handle();
}

// A control of a form's window by its name in the description.
HWND controlNamed(HWND window, const FormDescription& description, std::string_view name) {
    for (std::size_t index = 0; index < description.controls.size(); ++index)
        if (description.controls[index].name == name)
            return GetDlgItem(window, int(index) + 1);
    return nullptr;
}

std::wstring textOf(HWND window) {
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Lets the messages that a show or a hide posts be handled.
void handlePending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The access keys stay underlined whatever is asked of the window's UI state: each
// change as the window passes it on to the system.
void uiStateChanges() {
    struct Case {
        const char* what;
        WPARAM change;
        std::optional<WPARAM> taken;
    };
    const Case cases[] = {
        {"the system's first state", MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEACCEL | UISF_HIDEFOCUS),
         MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL)},
        {"access keys hidden", MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), std::nullopt},
        {"access keys and focus hidden", MAKEWPARAM(UIS_SET, UISF_HIDEACCEL | UISF_HIDEFOCUS),
         MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS)},
        {"focus hidden", MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS)},
        {"access keys shown", MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL),
         MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL)},
        {"focus shown", MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS),
         MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS)},
    };
    for (const Case& each : cases) {
        const std::optional<WPARAM> taken = keepingAccessKeysShown(each.change);
        if (taken != each.taken)
            fail(std::string("UI state, ") + each.what + ": passed on " + shown(taken) +
                 ", expected " + shown(each.taken));
    }
}

// The changes of the UI state that reach a control of the window.
std::vector<WPARAM> updatesReceived;
WNDPROC buttonProcedure = nullptr;

LRESULT CALLBACK recordingUpdates(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_UPDATEUISTATE)
        updatesReceived.push_back(wParam);
    return CallWindowProcW(buttonProcedure, window, message, wParam, lParam);
}

// What the window's controls are told when someone asks the window to change its UI
// state: the system tells every control of the window what the window passes on.
//
// Wine's DefWindowProc tells the controls nothing of it (Wine 8 on Debian 12), so that
// what the window passes on cannot be seen there: the first case, which the window
// passes on unchanged, tells whether the system tells the controls. Where it does not,
// a line says that this is Wine's limit and the other cases wait for a Wine that tells
// them; uiStateChanges checks the window's rule itself.
void uiStateReachingControls(HWND window, HWND control) {
    buttonProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(control, GWLP_WNDPROC, LONG_PTR(recordingUpdates)));
    struct Case {
        const char* what;
        WPARAM change;
        std::vector<WPARAM> told;
    };
    const Case cases[] = {
        {"focus hidden",
         MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS),
         {MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS)}},
        {"access keys hidden", MAKEWPARAM(UIS_SET, UISF_HIDEACCEL), {}},
        {"access keys and focus hidden",
         MAKEWPARAM(UIS_SET, UISF_HIDEACCEL | UISF_HIDEFOCUS),
         {MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS)}},
    };
    for (const Case& each : cases) {
        SendMessageW(window, WM_UPDATEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        updatesReceived.clear();
        SendMessageW(window, WM_UPDATEUISTATE, each.change, 0);
        if (&each == cases && updatesReceived.empty()) {
            std::fprintf(stderr, "WINE'S LIMIT: the system tells a window's controls nothing of a "
                                 "change of its UI state; what the window passes on is not seen\n");
            break;
        }
        if (updatesReceived != each.told) {
            std::string told;
            for (const WPARAM update : updatesReceived)
                told += " " + shown(update);
            fail(std::string("UI state, ") + each.what + ": a control was told" +
                 (told.empty() ? " nothing" : told) + ", expected " +
                 (each.told.empty() ? "nothing" : shown(each.told.front())));
        }
    }
    SetWindowLongPtrW(control, GWLP_WNDPROC, LONG_PTR(buttonProcedure));
}

// What reaches a control below everything that the platform puts above it.
struct Received {
    std::vector<wchar_t> typedUnits;      // WM_CHAR and WM_IME_CHAR.
    std::vector<std::wstring> givenTexts; // EM_REPLACESEL and WM_SETTEXT.
};
Received received;
WNDPROC editProcedure = nullptr;

LRESULT CALLBACK recordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR || message == WM_IME_CHAR)
        received.typedUnits.push_back(wchar_t(wParam));
    if ((message == EM_REPLACESEL || message == WM_SETTEXT) && lParam)
        received.givenTexts.emplace_back(reinterpret_cast<const wchar_t*>(lParam));
    return CallWindowProcW(editProcedure, window, message, wParam, lParam);
}

// The sizes that Form1's frame is given, from its making on.
std::vector<SIZE> form1Sizes;
WNDPROC formProcedure = nullptr;

LRESULT CALLBACK recordingSizes(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_WINDOWPOSCHANGING) {
        const auto* place = reinterpret_cast<const WINDOWPOS*>(lParam);
        const bool known = std::any_of(form1Sizes.begin(), form1Sizes.end(), [&](SIZE size) {
            return size.cx == place->cx && size.cy == place->cy;
        });
        if (!(place->flags & SWP_NOSIZE) && !known)
            form1Sizes.push_back({place->cx, place->cy});
    }
    return CallWindowProcW(formProcedure, window, message, wParam, lParam);
}

// Puts the recording procedure below every text box as it is made, before the
// platform puts its own above it, and one that records the sizes above Form1's.
LRESULT CALLBACK recordMaking(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND) {
        HWND window = reinterpret_cast<HWND>(wParam);
        const CREATESTRUCTW* creation = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (lstrcmpiW(name, L"Edit") == 0) {
            editProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(recordingProcedure)));
        } else if (!(creation->style & WS_CHILD) && !IS_INTRESOURCE(creation->lpszName) &&
                   creation->lpszName && std::wstring_view(creation->lpszName) == L"Form1") {
            formProcedure = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(recordingSizes)));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Form1's frame takes its size once, at the window's DPI, with the room of its menu
// bar, which fits on one line: a frame first measured without the bar would be given
// a second size once its client area came out short.
void form1Laid(HWND window) {
    if (form1Sizes.size() != 1) {
        std::string sizes;
        for (const SIZE size : form1Sizes)
            sizes += " " + std::to_string(size.cx) + "x" + std::to_string(size.cy);
        fail("Form1's frame was given the sizes" + (sizes.empty() ? std::string(" none") : sizes) +
             ", expected one");
    }
    RECT client{};
    GetClientRect(window, &client);
    const int dpi = dpiOf(window);
    const SIZE expected{twipsToPixels(form1Description.clientWidth, dpi),
                        twipsToPixels(form1Description.clientHeight, dpi)};
    if (client.right != expected.cx || client.bottom != expected.cy)
        fail("Form1's client area is " + std::to_string(client.right) + "x" +
             std::to_string(client.bottom) + ", expected " + std::to_string(expected.cx) + "x" +
             std::to_string(expected.cy));
}

bool isSurrogate(wchar_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isWellFormed(std::wstring_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] >= 0xD800 && text[at] <= 0xDBFF && at + 1 < text.size() &&
            text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            ++at;
        else if (isSurrogate(text[at]))
            return false;
    }
    return true;
}

// Units typed one message at a time, as the keyboard and input methods give them:
// the box takes whole characters, and the control below it is never given a NUL or
// half of a character, typed or as text.
void typedUnits(HWND box) {
    struct Case {
        const char* what;
        std::wstring before;
        UINT message;
        std::vector<wchar_t> units;
        std::wstring after;
    };
    const std::wstring full(std::size_t(textBoxLimit - 1), L'a');
    const Case cases[] = {
        {"a NUL", L"a", WM_CHAR, {0}, L"a"},
        {"a NUL by the input method", L"a", WM_IME_CHAR, {0}, L"a"},
        {"a pair", L"", WM_CHAR, {0xD83D, 0xDE00}, L"\xD83D\xDE00"},
        {"a pair by the input method", L"", WM_IME_CHAR, {0xD83D, 0xDE00}, L"\xD83D\xDE00"},
        {"a high surrogate, then a letter", L"", WM_CHAR, {0xD83D, L'x'}, L"x"},
        {"a low surrogate alone", L"b", WM_CHAR, {0xDE00}, L"b"},
        {"two high surrogates, then a low one",
         L"",
         WM_CHAR,
         {0xD83D, 0xD83D, 0xDE00},
         L"\xD83D\xDE00"},
        {"a pair with one unit of room", full, WM_CHAR, {0xD83D, 0xDE00}, full},
        {"a letter with one unit of room", full, WM_CHAR, {L'z'}, full + L"z"},
    };
    for (const Case& each : cases) {
        SendMessageW(box, WM_SETTEXT, 0, LPARAM(each.before.c_str()));
        SendMessageW(box, EM_SETSEL, each.before.size(), each.before.size());
        received = {};
        for (const wchar_t unit : each.units)
            SendMessageW(box, each.message, unit, 1);
        for (const wchar_t unit : received.typedUnits)
            if (unit == 0 || isSurrogate(unit))
                fail(std::string("typed ") + each.what + ": the control was given the unit " +
                     shown(std::wstring_view(&unit, 1)));
        for (const std::wstring& text : received.givenTexts)
            if (!isWellFormed(text))
                fail(std::string("typed ") + each.what + ": the control was given the text " +
                     shown(text.size() > 8 ? std::wstring_view(text).substr(text.size() - 8)
                                           : text));
        const std::wstring after = textOf(box);
        if (after != each.after)
            fail(std::string("typed ") + each.what + ": the box holds " +
                 std::to_string(after.size()) + " units ending " +
                 shown(std::wstring_view(after).substr(after.size() > 4 ? after.size() - 4 : 0)) +
                 ", expected " + std::to_string(each.after.size()));
    }
}

// Text that another program gives the box, in place of its selection or as all of
// it: the box takes its first line and cuts it between whole characters, so that a
// letter keeps its accent and a flag both its halves, and what it hands the control
// below holds whole characters only.
void givenTexts(HWND box) {
    struct Case {
        const char* what;
        std::size_t held; // Units of 'a' in the box before, the cursor at their end.
        UINT message;
        std::wstring given;
        std::wstring added; // What the box holds after the units it held.
    };
    const std::size_t limit = std::size_t(textBoxLimit);
    const std::wstring accented = L"e\x0301";
    const std::wstring flag = L"\xD83C\xDDEC\xD83C\xDDE7";
    const Case cases[] = {
        {"a letter and its accent with room for both", limit - 2, EM_REPLACESEL, accented,
         accented},
        {"a letter and its accent with room for one", limit - 1, EM_REPLACESEL, accented, L""},
        {"a flag with room for three of its four units", limit - 3, EM_REPLACESEL, flag, L""},
        {"a letter, then a flag with room for three", limit - 4, EM_REPLACESEL, L"b" + flag, L"b"},
        {"two lines", 0, EM_REPLACESEL, L"ab\r\ncd", L"ab"},
        {"a text longer than the box, an accent at its limit", 0, WM_SETTEXT,
         std::wstring(limit - 1, L'a') + accented, std::wstring(limit - 1, L'a')},
    };
    for (const Case& each : cases) {
        const std::wstring before(each.held, L'a');
        SendMessageW(box, WM_SETTEXT, 0, LPARAM(before.c_str()));
        SendMessageW(box, EM_SETSEL, before.size(), before.size());
        received = {};
        SendMessageW(box, each.message, TRUE, LPARAM(each.given.c_str()));
        for (const std::wstring& text : received.givenTexts)
            if (!isWellFormed(text))
                fail(std::string("given ") + each.what + ": the control was given the text " +
                     shown(text.size() > 8 ? std::wstring_view(text).substr(text.size() - 8)
                                           : text));
        const std::wstring expected = (each.message == WM_SETTEXT ? L"" : before) + each.added;
        const std::wstring after = textOf(box);
        if (after != expected)
            fail(std::string("given ") + each.what + ": the box holds " +
                 std::to_string(after.size()) + " units ending " +
                 shown(std::wstring_view(after).substr(after.size() > 4 ? after.size() - 4 : 0)) +
                 ", expected " + std::to_string(expected.size()));
    }
}

// A paste of clipboard text that has no NUL at its end, as a careless program puts it
// there: the box reads no further than the clipboard's memory, and takes the text
// whole. Wine ends such text itself, putting a NUL in place of its last unit, as it
// hands it over (marshal_data in dlls/user32/clipboard.c, Wine 8 on Debian 12), so
// that the memory's end cannot be tried there: a line says so, and the check waits
// for a Wine that hands the text over as it was given.
void pastedWithoutNul(HWND box) {
    constexpr wchar_t text[] = {L'a', L'b', L'c', L'd', L'e', L'f'};
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof text);
    if (!memory || !OpenClipboard(box)) {
        fail("the clipboard could not be set");
        return;
    }
    std::memcpy(GlobalLock(memory), text, sizeof text);
    GlobalUnlock(memory);
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, memory))
        GlobalFree(memory);
    CloseClipboard();

    bool ended = false;
    if (OpenClipboard(box)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            const SIZE_T size = GlobalSize(data);
            if (const auto* given = static_cast<const wchar_t*>(GlobalLock(data))) {
                ended = size >= sizeof text && given[std::size(text) - 1] == L'\0';
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    if (ended) {
        std::fprintf(stderr, "WINE'S LIMIT: clipboard text without a NUL comes back with one in "
                             "place of its last unit; the paste's bound is not tried\n");
        return;
    }
    SendMessageW(box, WM_SETTEXT, 0, LPARAM(L""));
    SendMessageW(box, WM_PASTE, 0, 0);
    if (textOf(box) != std::wstring_view(text, std::size(text)))
        fail("a paste of text without a NUL gave " + shown(textOf(box)) + ", expected \"abcdef\"");
}

// A window hidden and shown again is the same window, holding what it held.
void hiddenAndShownAgain(FormRegistry& forms) {
    forms.show(FormId::foo);
    HWND foo = windowOf(forms, FormId::foo);
    HWND insane = controlNamed(foo, fooDescription, "Option2");
    SendMessageW(insane, BM_CLICK, 0, 0);
    forms.hide(FormId::foo);
    handlePending();
    if (IsWindowVisible(foo))
        fail("foo is still shown once hidden");
    forms.show(FormId::foo);
    handlePending();
    if (windowOf(forms, FormId::foo) != foo || !IsWindow(foo))
        fail("foo shown again is another window");
    if (SendMessageW(insane, BM_GETCHECK, 0, 0) != BST_CHECKED)
        fail("foo shown again has lost the choice of Insane");

    forms.show(FormId::quest);
    HWND quest = windowOf(forms, FormId::quest);
    HWND name = controlNamed(quest, questDescription, "Text1");
    SendMessageW(name, WM_SETTEXT, 0, LPARAM(L"Arthur"));
    forms.hide(FormId::quest);
    handlePending();
    forms.show(FormId::quest);
    handlePending();
    if (windowOf(forms, FormId::quest) != quest)
        fail("Form2 shown again is another window");
    if (textOf(name) != L"Arthur")
        fail("Form2 shown again holds " + shown(textOf(name)) +
             " in its name box, expected \"Arthur\"");
}

// A window given the focus itself, as a click on its frame or another window's call
// gives it, passes it on to its control that had it last, so that the keys always
// start from a control: the first in tab order that takes the focus, before any other
// has had it.
void focusPassedOn(FormRegistry& forms) {
    struct Case {
        FormId form;
        const FormDescription& description;
        const char* control;
    };
    const Case cases[] = {
        {FormId::check, checkDescription, "Check1"},
        {FormId::quest, questDescription, "Text1"},
    };
    for (const Case& each : cases) {
        forms.show(each.form);
        handlePending();
        HWND window = windowOf(forms, each.form);
        SetFocus(window);
        handlePending();
        if (GetFocus() != controlNamed(window, each.description, each.control))
            fail(std::string(each.description.name) + " given the focus kept it, expected " +
                 each.control + " to take it");
    }
}

// A main window whose menu has a command in each state that a description can give
// it, each bound to a handler that records that it ran: only a command that is enabled
// under enabled items runs, whoever sends it.
namespace commandsMenu {
// clang-format off
inline constexpr MenuDescription openItems[] = {
    {"Enabled",      "&Enabled"},
    {"Greyed",       "&Greyed", {}, false},
};
inline constexpr MenuDescription closedItems[] = {
    {"UnderGreyed",  "&Under greyed"},
    {"GreyedTwice",  "Greyed &twice", {}, false},
};
inline constexpr MenuDescription bar[] = {
    {"Open",   "&Open",   openItems},
    {"Closed", "&Closed", closedItems, false},
};
// clang-format on
} // namespace commandsMenu

inline constexpr FormDescription commandsDescription{
    .name = "Form1",
    .caption = "Form1",
    .clientWidth = 4680,
    .clientHeight = 3240,
    .startUpPosition = StartUpPosition::WindowManager,
    .controls = {},
    .menuTree = commandsMenu::bar,
};
CONTROLS_CHECK_DESCRIPTION(commandsDescription);

std::vector<std::string_view> commandsRun;

template <std::size_t N> struct Literal {
    char text[N];
    constexpr Literal(const char (&given)[N]) {
        for (std::size_t at = 0; at < N; ++at)
            text[at] = given[at];
    }
};

template <Literal name> void recordRun(FormRegistry&, FormInstance&) {
    commandsRun.push_back(name.text);
}

// clang-format off
inline constexpr EventBinding commandsBindings[] = {
    {menuCommandNamed(commandsDescription, "Enabled"),     Event::Click, &recordRun<"Enabled">},
    {menuCommandNamed(commandsDescription, "Greyed"),      Event::Click, &recordRun<"Greyed">},
    {menuCommandNamed(commandsDescription, "UnderGreyed"), Event::Click, &recordRun<"UnderGreyed">},
    {menuCommandNamed(commandsDescription, "GreyedTwice"), Event::Click, &recordRun<"GreyedTwice">},
};
inline constexpr FormClass commandsForms[formCount] = {
    {FormId::Form1, commandsDescription, commandsBindings, programForms[0].interfaceId},
    programForms[1], programForms[2], programForms[3],
};
// clang-format on
static_assert(bindingsHold(commandsDescription, commandsBindings));
inline constexpr ProgramDescription commandsProgram{
    .forms = commandsForms,
    .threading = ThreadingModel::SingleThreaded,
    .threads = 1,
};

// The identifier of the menu item with a caption, found in the window's own menu.
std::optional<UINT> commandCaptioned(HMENU menu, std::wstring_view caption) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (HMENU subMenu = GetSubMenu(menu, position)) {
            if (const std::optional<UINT> found = commandCaptioned(subMenu, caption))
                return found;
            continue;
        }
        wchar_t text[64] = {};
        GetMenuStringW(menu, UINT(position), text, 64, MF_BYPOSITION);
        if (caption == text)
            return GetMenuItemID(menu, position);
    }
    return std::nullopt;
}

// Each command sent as WM_COMMAND, as another program or a stale menu can send it.
void menuCommands() {
    Win32Platform platform(commandsProgram);
    FormRegistry& forms = platform.registry();
    forms.show(FormId::Form1);
    HWND window = windowOf(forms, FormId::Form1);
    struct Case {
        std::string_view name;
        const wchar_t* caption;
        bool runs;
    };
    const Case cases[] = {
        {"Enabled", L"&Enabled", true},
        {"Greyed", L"&Greyed", false},
        {"UnderGreyed", L"&Under greyed", false},
        {"GreyedTwice", L"Greyed &twice", false},
    };
    for (const Case& each : cases) {
        const std::optional<UINT> id = commandCaptioned(GetMenu(window), each.caption);
        if (!id) {
            fail("the menu has no item " + std::string(each.name));
            continue;
        }
        commandsRun.clear();
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(*id, 0), 0);
        const bool ran = commandsRun.size() == 1 && commandsRun.front() == each.name;
        if (ran != each.runs || commandsRun.size() > 1) {
            std::string handlers;
            for (const std::string_view handler : commandsRun)
                handlers += " " + std::string(handler);
            fail("the command " + std::string(each.name) + " ran" +
                 (handlers.empty() ? " nothing" : " the handler of" + handlers) + ", expected " +
                 (each.runs ? "its own" : "nothing"));
        }
    }
}

// Hands on the messages waiting in the queue as the program's loop does, the form
// windows taking their keys first.
void deliverPending() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        Win32Platform::deliver(message);
}

// How a key of the walks is pressed here: its virtual key, whether it goes down and
// comes up, with Shift held, and whether it is the keypad's (an extended key).
struct KeyPress {
    WalkKey key;
    UINT virtualKey;
    bool down = true;
    bool up = true;
    bool shift = false;
    bool extended = false;
};

// clang-format off
constexpr KeyPress keyPresses[] = {
    {WalkKey::Tab,         VK_TAB},
    {WalkKey::ShiftTab,    VK_TAB,    true,  true,  true},
    {WalkKey::Space,       VK_SPACE},
    {WalkKey::Enter,       VK_RETURN},
    {WalkKey::KeypadEnter, VK_RETURN, true,  true,  false, true},
    {WalkKey::EnterDown,   VK_RETURN, true,  false},
    {WalkKey::EnterUp,     VK_RETURN, false, true},
    {WalkKey::Escape,      VK_ESCAPE},
    {WalkKey::Up,          VK_UP},
    {WalkKey::Down,        VK_DOWN},
    {WalkKey::Left,        VK_LEFT},
    {WalkKey::Right,       VK_RIGHT},
};
// clang-format on

const KeyPress& keyOf(WalkKey key) {
    for (const KeyPress& press : keyPresses)
        if (press.key == key)
            return press;
    std::fprintf(stderr, "no key press for the walks' key %d\n", int(key));
    std::exit(1);
}

// A key as the keyboard gives it to the control with the focus: posted to it and
// handed on by the program's loop. Shift is held through the press as the system's
// key state shows it.
void pressKey(const KeyPress& press) {
    BYTE state[256] = {};
    GetKeyboardState(state);
    const BYTE shiftBefore = state[VK_SHIFT];
    state[VK_SHIFT] = press.shift ? 0x80 : 0;
    SetKeyboardState(state);
    const UINT scan = MapVirtualKeyW(press.virtualKey, MAPVK_VK_TO_VSC);
    const LPARAM flags = LPARAM(1) | LPARAM(scan) << 16 | (press.extended ? LPARAM(1) << 24 : 0);
    if (press.down && GetFocus())
        PostMessageW(GetFocus(), WM_KEYDOWN, press.virtualKey, flags);
    deliverPending();
    if (press.up && GetFocus())
        PostMessageW(GetFocus(), WM_KEYUP, press.virtualKey, flags | LPARAM(3) << 30);
    deliverPending();
    state[VK_SHIFT] = shiftBefore;
    SetKeyboardState(state);
}

// What a window holds, written as the walks write it: each option and box "set" or
// "clear", each text box's text in quotes, in name order.
std::string holdings(HWND window, const FormDescription& description) {
    std::set<std::string> held;
    for (const ControlDescription& control : description.controls) {
        HWND handle = controlNamed(window, description, control.name);
        const std::string name(control.name);
        if (control.kind == ControlKind::OptionButton || control.kind == ControlKind::CheckBox) {
            const bool set = SendMessageW(handle, BM_GETCHECK, 0, 0) == BST_CHECKED;
            held.insert(name + (set ? " set" : " clear"));
        } else if (control.kind == ControlKind::TextBox) {
            held.insert(name + " " + shown(textOf(handle)));
        }
    }
    std::string text;
    for (const std::string& each : held)
        text += (text.empty() ? "" : ", ") + each;
    return text;
}

// The name of the window's control that has the focus; empty while the window is
// hidden, and "elsewhere" when a shown window's controls have none.
std::string focusIn(HWND window, const FormDescription& description) {
    if (!IsWindowVisible(window))
        return "";
    HWND focus = GetFocus();
    const int id = focus && GetParent(focus) == window ? GetDlgCtrlID(focus) : 0;
    if (id < 1 || id > int(description.controls.size()))
        return "elsewhere";
    return std::string(description.controls[std::size_t(id - 1)].name);
}

// Waits a little for a window's focus and holdings to come out as expected, handing
// on what comes meanwhile: an activation can come from the X server after a show.
bool settles(HWND window, const FormDescription& description, std::string_view focus,
             std::string_view holds) {
    for (int waited = 0;; waited += 20) {
        deliverPending();
        if (focusIn(window, description) == focus && holdings(window, description) == holds)
            return true;
        if (waited >= 2000)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The keyboard walks of the behaviour table, from each window's first show: after each
// step that holds on Windows, the control with the focus and what the window holds.
void walkTheKeyboard() {
    Win32Platform platform(program);
    FormRegistry& forms = platform.registry();
    forms.show(FormId::Form1);
    for (const KeyboardWalk& walk : keyboardWalks) {
        const FormDescription& description = descriptionOf(walk.form);
        const std::string form(description.name);
        forms.show(walk.form);
        HWND window = windowOf(forms, walk.form);
        // First shown: the focus on the first control in tab order that takes it,
        // nothing set and nothing typed.
        const std::string_view first = firstFocusedControl(description);
        std::set<std::string> clear;
        for (const ControlDescription& control : description.controls) {
            if (control.kind == ControlKind::OptionButton || control.kind == ControlKind::CheckBox)
                clear.insert(std::string(control.name) + " clear");
            else if (control.kind == ControlKind::TextBox)
                clear.insert(std::string(control.name) + " \"\"");
        }
        std::string cleared;
        for (const std::string& each : clear)
            cleared += (cleared.empty() ? "" : ", ") + each;
        if (first.empty() || !settles(window, description, first, cleared)) {
            fail(form + " first shown: the focus on " + focusIn(window, description) +
                 ", holding " + holdings(window, description) + "; expected " +
                 std::string(first.empty() ? "none" : first) + ", holding " + cleared);
            continue;
        }
        int number = 0;
        for (const WalkStep& step : walk.steps) {
            ++number;
            if (!holdsOn(step, OnPlatforms::Win32))
                continue;
            switch (step.key) {
            case WalkKey::Type:
                for (const char unit : step.text)
                    if (GetFocus())
                        PostMessageW(GetFocus(), WM_CHAR, WPARAM(unit), 1);
                break;
            case WalkKey::Select: {
                // As a program selects an option without the focus: checked, and the
                // others of its group cleared (CheckRadioButton's messages).
                for (const ControlDescription& control : description.controls)
                    if (control.kind == ControlKind::OptionButton)
                        SendMessageW(controlNamed(window, description, control.name), BM_SETCHECK,
                                     control.name == step.text ? BST_CHECKED : BST_UNCHECKED, 0);
                break;
            }
            case WalkKey::FrameClose:
                PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case WalkKey::ShowAgain:
                forms.show(walk.form);
                break;
            default:
                pressKey(keyOf(step.key));
            }
            // The walk stops at its first step that fails: the later ones start from
            // somewhere else.
            if (!settles(window, description, step.focus, step.holds)) {
                fail(form + "'s keyboard walk, step " + std::to_string(number) + ": the focus on " +
                     (focusIn(window, description).empty() ? std::string("no control, hidden")
                                                           : focusIn(window, description)) +
                     ", holding " + holdings(window, description) + "; expected " +
                     (step.focus.empty() ? std::string("hidden") : std::string(step.focus)) +
                     ", holding " + std::string(step.holds));
                break;
            }
        }
        forms.hide(walk.form);
        deliverPending();
    }
}

// The stream of a user's random steps draws here, with this compiler and its standard
// library, what it draws on Linux: the model tests of both platforms take their steps
// from it.
void stepsDrawnAsOnLinux() {
    for (const model::DrawnStep& row : model::drawnSteps)
        if (const std::string drawn = model::drawn(row); drawn != row.described)
            fail("seed " + std::to_string(row.seed) + ", step " + std::to_string(row.step) +
                 ": drew " + drawn + "; on Linux " + std::string(row.described));
}

} // namespace

int main() {
    stepsDrawnAsOnLinux();
    uiStateChanges();

    HHOOK hook = SetWindowsHookExW(WH_CBT, recordMaking, nullptr, GetCurrentThreadId());
    Win32Platform platform(program);
    FormRegistry& forms = platform.registry();
    forms.show(FormId::Form1);
    forms.show(FormId::quest);
    UnhookWindowsHookEx(hook);
    handlePending();
    form1Laid(windowOf(forms, FormId::Form1));
    HWND name = controlNamed(windowOf(forms, FormId::quest), questDescription, "Text1");
    if (!editProcedure)
        fail("no text box was made with the recording procedure below it");
    else
        typedUnits(name);
    givenTexts(name);
    pastedWithoutNul(name);

    hiddenAndShownAgain(forms);
    focusPassedOn(forms);
    HWND foo = windowOf(forms, FormId::foo);
    uiStateReachingControls(foo, controlNamed(foo, fooDescription, "Command1"));

    menuCommands();
    walkTheKeyboard();

    std::fprintf(stderr, "%d failed\n", failures);
    return failures;
}
