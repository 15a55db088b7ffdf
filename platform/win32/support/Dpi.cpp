// The functions of later Windows are declared by Windows' own headers only for those
// versions; this unit alone is compiled against Windows 10's, to take their types from
// the headers. It calls none of them directly: each is found at run time, and the
// rest of the platform is compiled against Windows 7's, where a direct call does not
// compile.
#undef WINVER
#undef _WIN32_WINNT
#define WINVER 0x0A00
#define _WIN32_WINNT 0x0A00

#include "platform/win32/support/Dpi.h"

#include "platform/win32/support/SystemFunction.h"

#include <shellscalingapi.h>

#include <initializer_list>

namespace controls::win32 {

namespace {

// The functions, found once; each is null on a Windows that lacks it.
struct LaterFunctions {
    // Windows 10, version 1607.
    decltype(&GetDpiForWindow) dpiForWindow =
        systemFunction<decltype(&GetDpiForWindow)>(L"user32.dll", "GetDpiForWindow");
    decltype(&AdjustWindowRectExForDpi) adjustWindowRectForDpi =
        systemFunction<decltype(&AdjustWindowRectExForDpi)>(L"user32.dll",
                                                            "AdjustWindowRectExForDpi");
    decltype(&GetSystemMetricsForDpi) systemMetricsForDpi =
        systemFunction<decltype(&GetSystemMetricsForDpi)>(L"user32.dll", "GetSystemMetricsForDpi");
    decltype(&SystemParametersInfoForDpi) parametersForDpi =
        systemFunction<decltype(&SystemParametersInfoForDpi)>(L"user32.dll",
                                                              "SystemParametersInfoForDpi");
    // Windows 8.1, wanted only where the window's own DPI is not to be had: a later
    // Windows need not load shcore for it.
    decltype(&GetDpiForMonitor) dpiForMonitor =
        dpiForWindow
            ? nullptr
            : systemFunction<decltype(&GetDpiForMonitor)>(L"shcore.dll", "GetDpiForMonitor");
};

const LaterFunctions& later() {
    static const LaterFunctions functions;
    return functions;
}

int fromSystemDpi(int length, int dpi) {
    return MulDiv(length, dpi, systemDpi());
}

} // namespace

int systemDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int found = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
        if (screen)
            ReleaseDC(nullptr, screen);
        return found > 0 ? found : USER_DEFAULT_SCREEN_DPI;
    }();
    return dpi;
}

int dpiOf(HWND window) {
    const LaterFunctions& functions = later();
    if (functions.dpiForWindow) {
        if (const UINT dpi = functions.dpiForWindow(window))
            return int(dpi);
    }
    if (functions.dpiForMonitor) {
        UINT x = 0;
        UINT y = 0;
        if (SUCCEEDED(functions.dpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST),
                                              MDT_EFFECTIVE_DPI, &x, &y)) &&
            y > 0)
            return int(y);
    }
    return systemDpi();
}

bool adjustFrameForDpi(RECT& rect, DWORD style, bool hasMenu, DWORD exStyle, int dpi) {
    if (const auto adjust = later().adjustWindowRectForDpi)
        return adjust(&rect, style, hasMenu, exStyle, UINT(dpi));
    // Before Windows 10 the frame is drawn at the system DPI, whatever the window's.
    return AdjustWindowRectEx(&rect, style, hasMenu, exStyle);
}

int systemMetricForDpi(int index, int dpi) {
    if (const auto metric = later().systemMetricsForDpi)
        return metric(index, UINT(dpi));
    return fromSystemDpi(GetSystemMetrics(index), dpi);
}

bool nonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, int dpi) {
    if (const auto parameters = later().parametersForDpi)
        return parameters(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0, UINT(dpi));
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0))
        return false;
    // The fonts come at the system DPI; their heights are in pixels.
    for (LOGFONTW* font : {&metrics.lfCaptionFont, &metrics.lfSmCaptionFont, &metrics.lfMenuFont,
                           &metrics.lfStatusFont, &metrics.lfMessageFont})
        font->lfHeight = fromSystemDpi(font->lfHeight, dpi);
    return true;
}

} // namespace controls::win32
