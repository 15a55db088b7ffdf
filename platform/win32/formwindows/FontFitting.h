#pragma once

#include "descriptions/Records.h"
#include "platform/win32/support/Handles.h"

#include <span>

namespace controls::win32 {

// The font of a window's controls: the system's message font at the window's DPI, the
// default font of every kind of control; or, where a caption or a typed line would not
// show whole in the box that the description gives it at that DPI, the largest smaller
// size of the same face, in half points, at which all of them do. One size for the
// whole window, so that its texts still look alike, and never below 6 points.
FontHandle fittedFont(HWND window, std::span<const ControlDescription> controls, int dpi);

} // namespace controls::win32
