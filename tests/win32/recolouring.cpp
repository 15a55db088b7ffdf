// The program with a window of the test's own beside it that changes the system's
// colours from inside the process when the probe asks (WM_APP: a high-contrast scheme,
// WM_APP + 1: the colours as they were). Under Wine a change of the system's colours
// made by another program never reaches the program: Wine keeps the colours in each
// process, as read when the process started (Wine 8, Debian 12: a second program's
// SetSysColors left the program's windows, even one created after it, in the old
// colours, and scenario_colours checks it each run). On Windows the change reaches
// every program. So the change is made from inside the process here.

#include "program/Program.h"

#include <windows.h>

#include <array>
#include <iterator>

namespace {

// The elements that the windows draw with, and a scheme of white on black with
// coloured marks, far from every default colour.
// clang-format off
constexpr std::array<int, 12> elements = {
    COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_MENU, COLOR_MENUBAR,
    COLOR_MENUTEXT, COLOR_GRAYTEXT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHTTEXT, COLOR_3DSHADOW,
    COLOR_3DHILIGHT,
};
constexpr std::array<COLORREF, 12> highContrast = {
    RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0),
    RGB(255, 255, 255), RGB(0, 255, 0), RGB(0, 255, 255), RGB(0, 0, 0), RGB(255, 255, 255),
    RGB(255, 255, 255),
};
// clang-format on
std::array<COLORREF, 12> before{};

LRESULT CALLBACK recolour(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        SetSysColors(int(elements.size()), elements.data(), highContrast.data());
        return 0;
    }
    if (message == WM_APP + 1) {
        SetSysColors(int(elements.size()), elements.data(), before.data());
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main() {
    for (std::size_t index = 0; index < elements.size(); ++index)
        before[index] = GetSysColor(elements[index]);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = recolour;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ControlsRecolouring";
    RegisterClassExW(&windowClass);
    CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                    windowClass.hInstance, nullptr);
    controls::startProgram(controls::program);
}
