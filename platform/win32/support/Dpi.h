#pragma once

// A window's DPI and the system's lengths at a DPI, on every Windows that the manifest
// names. Windows 10 (from 1607) gives them for each window; the functions that do are
// found at run time (SystemFunction.h), and where they are missing the sound fallback
// stands in:
// - Windows 8.1 has the DPI of each monitor (shcore's GetDpiForMonitor), which a
//   per-monitor aware program takes for its windows; the frame and the system's
//   metrics are still the system DPI's there, as Windows 8.1 draws frames at it.
// - Windows 7 and 8 have the system DPI alone, the same for every window.

#include <windows.h>

namespace controls::win32 {

// The DPI at which a window is laid out.
int dpiOf(HWND window);

// The DPI of the system: that of the primary monitor when the user logged in.
int systemDpi();

// Grows a client rectangle to the window's frame at a DPI, as AdjustWindowRectEx does.
bool adjustFrameForDpi(RECT& rect, DWORD style, bool hasMenu, DWORD exStyle, int dpi);

// A system metric (GetSystemMetrics) at a DPI.
int systemMetricForDpi(int index, int dpi);

// The fonts and sizes of windows' non-client parts, the message font among them, at a
// DPI; false if the system gives none.
bool nonClientMetricsForDpi(NONCLIENTMETRICSW& metrics, int dpi);

} // namespace controls::win32
