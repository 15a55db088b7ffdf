// A second Windows program that reads and drives the program's windows from outside,
// as any program of the session can: the tests run it under the same wineserver. It
// reads one command a line from standard input and answers each with one line of JSON.
//
// Windows are named by their titles ("+" for a space), controls by their identifiers (a control's
// place in its form's description plus one). Texts are given and returned as UTF-16 units in
// hexadecimal, four digits each, so that halves of characters and NULs show as they are.

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr UINT timeoutMs = 5000;

// MinGW's import library gives IID_IAccessible as a thunk that the program cannot
// take the address of; its value, from oleacc.h's documentation.
constexpr GUID accessibleInterface = {
    0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string hexOf(const std::wstring& text) {
    std::string hex;
    char unit[8];
    for (wchar_t c : text) {
        std::snprintf(unit, sizeof unit, "%04X", unsigned(c) & 0xFFFF);
        hex += unit;
    }
    return hex;
}

std::wstring fromHex(const std::string& hex) {
    std::wstring text;
    for (std::size_t at = 0; at + 4 <= hex.size(); at += 4)
        text += wchar_t(std::strtoul(hex.substr(at, 4).c_str(), nullptr, 16));
    return text;
}

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size() * 2 + 1, L'\0');
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), int(wide.size()));
    wide.resize(size > 0 ? std::size_t(size - 1) : 0);
    return wide;
}

std::string quoted(const std::wstring& text) {
    std::string out(1, '"');
    out += hexOf(text);
    out += '"';
    return out;
}

// The program's form window of a title, visible or not.
HWND formWindow(const std::string& title) {
    return FindWindowW(L"ControlsDemoForm", widen(title).c_str());
}

std::wstring textOf(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &length))
        return L"";
    std::wstring text(length + 1, L'\0');
    DWORD_PTR read = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), LPARAM(text.data()), SMTO_ABORTIFHUNG,
                        timeoutMs, &read);
    text.resize(read);
    return text;
}

std::string rectJson(const RECT& r) {
    std::ostringstream out;
    out << "[" << r.left << "," << r.top << "," << r.right - r.left << "," << r.bottom - r.top
        << "]";
    return out.str();
}

std::string windowJson(HWND window) {
    RECT client{}, frame{};
    GetClientRect(window, &client);
    GetWindowRect(window, &frame);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    HMENU menu = GetMenu(window);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::ostringstream out;
    out << "{\"title\":" << quoted(title)
        << ",\"handle\":" << reinterpret_cast<std::uintptr_t>(window)
        << ",\"visible\":" << (IsWindowVisible(window) ? 1 : 0)
        << ",\"client\":" << rectJson(client) << ",\"frame\":" << rectJson(frame) << ",\"origin\":["
        << origin.x << "," << origin.y << "]"
        << ",\"dpi\":" << GetDpiForWindow(window) << ",\"menu\":" << (menu ? 1 : 0)
        << ",\"owner\":" << (GetWindow(window, GW_OWNER) ? 1 : 0)
        << ",\"iconic\":" << (IsIconic(window) ? 1 : 0) << "}";
    return out.str();
}

BOOL CALLBACK countPopups(HWND window, LPARAM count) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, L"#32768") == 0 && IsWindowVisible(window))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// The owner, title and text of a message box of the program.
std::string messageBox(const std::wstring& title) {
    HWND box = FindWindowW(L"#32770", title.c_str());
    if (!box)
        return "{\"found\":0}";
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        if (_wcsicmp(className, L"Static") == 0)
            text += textOf(child);
    }
    std::ostringstream out;
    out << "{\"found\":1,\"visible\":" << (IsWindowVisible(box) ? 1 : 0)
        << ",\"owner\":" << (GetWindow(box, GW_OWNER) ? 1 : 0) << ",\"text\":" << quoted(text)
        << "}";
    return out.str();
}

BOOL CALLBACK collectForm(HWND window, LPARAM list) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (std::wcscmp(name, L"ControlsDemoForm") == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

std::string windows() {
    std::vector<HWND> found;
    EnumWindows(collectForm, LPARAM(&found));
    std::string out = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i)
            out += ',';
        out += windowJson(found[i]);
    }
    return out + "]";
}

std::string controls(HWND form) {
    std::string out = "[";
    bool first = true;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64] = {};
        GetClassNameW(child, className, 64);
        RECT r{};
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
        DWORD_PTR checked = 0;
        if (std::wcscmp(className, L"Button") == 0 || std::wcscmp(className, L"BUTTON") == 0)
            SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &checked);
        std::ostringstream item;
        item << (first ? "" : ",") << "{\"id\":" << GetDlgCtrlID(child)
             << ",\"class\":" << quoted(className) << ",\"text\":" << quoted(textOf(child))
             << ",\"rect\":" << rectJson(r) << ",\"checked\":" << checked
             << ",\"style\":" << GetWindowLongW(child, GWL_STYLE) << "}";
        out += item.str();
        first = false;
    }
    return out + "]";
}

std::string focus(HWND form) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info))
        return "{\"error\":\"GetGUIThreadInfo\"}";
    wchar_t title[256] = {};
    GetWindowTextW(info.hwndActive, title, 256);
    // The control with the focus, by its identifier: 0 when the active window itself
    // has it, -1 when it is outside the active window. Right after an activation Wine
    // can report the new active window with the focus still on the one before it, and
    // GetDlgCtrlID of a top-level window gives its menu's handle, not an identifier.
    int control = 0;
    if (info.hwndFocus && info.hwndFocus != info.hwndActive)
        control = IsChild(info.hwndActive, info.hwndFocus) ? GetDlgCtrlID(info.hwndFocus) : -1;
    std::ostringstream out;
    out << "{\"active\":" << quoted(title) << ",\"control\":" << control
        << ",\"menu\":" << ((info.flags & GUI_INMENUMODE) ? 1 : 0) << "}";
    return out.str();
}

// What MSAA says of a window's client object: its name, role, state and value.
std::string accessible(HWND window) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), accessibleInterface,
                                          reinterpret_cast<void**>(&object))) ||
        !object)
        return "{\"error\":\"AccessibleObjectFromWindow\"}";
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr, value = nullptr;
    VARIANT role{}, state{};
    object->get_accName(self, &name);
    object->get_accValue(self, &value);
    object->get_accRole(self, &role);
    object->get_accState(self, &state);
    std::ostringstream out;
    out << "{\"name\":" << quoted(name ? name : L"") << ",\"value\":" << quoted(value ? value : L"")
        << ",\"role\":" << (role.vt == VT_I4 ? role.lVal : -1)
        << ",\"state\":" << (state.vt == VT_I4 ? state.lVal : -1) << "}";
    SysFreeString(name);
    SysFreeString(value);
    object->Release();
    return out.str();
}

std::string sent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    const LRESULT ok =
        SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, timeoutMs, &result);
    std::ostringstream out;
    out << "{\"answered\":" << (ok ? 1 : 0) << ",\"result\":" << LONG_PTR(result) << "}";
    return out.str();
}

bool setClipboard(UINT format, const void* data, std::size_t bytes) {
    if (!OpenClipboard(nullptr))
        return false;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes ? bytes : 1);
    if (memory) {
        if (void* at = GlobalLock(memory)) {
            if (bytes)
                std::memcpy(at, data, bytes);
            GlobalUnlock(memory);
        }
        if (!SetClipboardData(format, memory))
            GlobalFree(memory);
    }
    CloseClipboard();
    return memory != nullptr;
}

std::string answer(const std::string& line) {
    std::istringstream in(line);
    std::string command, title;
    in >> command;
    if (command == "windows")
        return windows();
    if (command == "popups") {
        int count = 0;
        EnumWindows(countPopups, LPARAM(&count));
        return "{\"popups\":" + std::to_string(count) + "}";
    }
    if (command == "waitshown") {
        // Waits, a millisecond at a time, until a window of the title (of any class) is
        // shown, and says whether it was within the time given.
        std::string title;
        unsigned long most = 0;
        in >> title >> most;
        for (char& c : title)
            if (c == '+')
                c = ' ';
        const std::wstring wide = widen(title);
        const ULONGLONG end = GetTickCount64() + most;
        while (GetTickCount64() < end) {
            HWND window = FindWindowW(nullptr, wide.c_str());
            if (window && IsWindowVisible(window))
                return "{\"shown\":1}";
            Sleep(1);
        }
        return "{\"shown\":0}";
    }
    if (command == "recolour") {
        // Asks the test build's own window to change the system's colours (recolouring.cpp):
        // 0 to a high-contrast scheme, 1 back.
        int step = 0;
        in >> step;
        HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"ControlsRecolouring", nullptr);
        return std::string("{\"posted\":") +
               (window && PostMessageW(window, WM_APP + UINT(step), 0, 0) ? "1" : "0") + "}";
    }
    if (command == "syscolour") {
        // Sets one of the system's colours from this program, as another program of the
        // session does: an element's number and a colour as 0xBBGGRR.
        int element = 0;
        unsigned long colour = 0;
        in >> element >> std::hex >> colour;
        const COLORREF value = COLORREF(colour);
        return std::string("{\"set\":") + (SetSysColors(1, &element, &value) ? "1" : "0") + "}";
    }
    if (command == "messagebox") {
        std::string rest;
        std::getline(in, rest);
        return messageBox(widen(rest.empty() ? rest : rest.substr(1)));
    }
    in >> title;
    // A title's spaces come as "+", so that a title is one word of the command.
    for (char& c : title)
        if (c == '+')
            c = ' ';
    HWND form = formWindow(title);
    if (!form)
        return "{\"error\":\"no window titled " + title + "\"}";
    int id = 0;
    if (command == "controls")
        return controls(form);
    if (command == "focus")
        return focus(form);
    if (command == "alive")
        return sent(form, WM_NULL, 0, 0);
    in >> id;
    HWND target = id ? GetDlgItem(form, id) : form;
    if (!target)
        return "{\"error\":\"no control " + std::to_string(id) + "\"}";
    if (command == "msaa")
        return accessible(target);
    if (command == "text")
        return "{\"text\":" + quoted(textOf(target)) + "}";
    std::string a, b;
    in >> a >> b;
    if (command == "settext") {
        const std::wstring text = fromHex(a);
        return sent(target, WM_SETTEXT, 0, LPARAM(text.c_str()));
    }
    if (command == "replacesel") {
        const std::wstring text = fromHex(a);
        return sent(target, EM_REPLACESEL, TRUE, LPARAM(text.c_str()));
    }
    if (command == "clipboard") {
        // a: the format's number; b: its bytes in hexadecimal, two digits each.
        std::vector<unsigned char> bytes;
        for (std::size_t at = 0; at + 2 <= b.size(); at += 2)
            bytes.push_back(
                static_cast<unsigned char>(std::strtoul(b.substr(at, 2).c_str(), nullptr, 16)));
        const bool ok =
            setClipboard(UINT(std::strtoul(a.c_str(), nullptr, 0)), bytes.data(), bytes.size());
        return std::string("{\"set\":") + (ok ? "1" : "0") + "}";
    }
    if (command == "copydata") {
        std::string payload(std::size_t(std::strtoul(a.c_str(), nullptr, 0)), 'x');
        COPYDATASTRUCT data{ULONG_PTR(std::strtoull(b.c_str(), nullptr, 0)), DWORD(payload.size()),
                            payload.data()};
        return sent(target, WM_COPYDATA, 0, LPARAM(&data));
    }
    if (command == "send") {
        // A message with plain numbers for its arguments.
        std::string message;
        std::istringstream numbers(a + " " + b);
        unsigned long long number = 0, wParam = 0, lParam = 0;
        numbers >> std::hex >> number >> wParam;
        in >> std::hex >> lParam;
        return sent(target, UINT(number), WPARAM(wParam), LPARAM(lParam));
    }
    return "{\"error\":\"unknown command " + command + "\"}";
}

} // namespace

int main() {
    // Sizes and places in the program's own pixels, as a program aware of each
    // screen's DPI sees them, not scaled for a program that is not.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitialize(nullptr);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::cout << answer(line) << std::endl;
    }
    CoUninitialize();
    return 0;
}
