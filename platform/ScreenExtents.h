#pragma once

// Where the accessibility bus is told that things are on the screen. Qt's bridge to
// the bus reports every place in Qt's logical pixels; on X11 at a scale other than 1
// (Xft.dpi 192, or QT_SCALE_FACTOR) the screen's pixels are more, and a magnifier or
// a screen reader's mouse review that follows the bus points beside the control.
// On X11 the places that the bus asks for are therefore answered here in the
// screen's own pixels, and the points that it gives are taken in them; everything
// else goes to Qt's bridge unchanged. On Wayland, where a program knows no place on
// the screen, Qt's answers stand.

namespace controls {

// Puts the answers in screen pixels in front of Qt's bridge, once the bridge is on
// the bus; called whenever accessibility becomes active, and a no-op where there is
// nothing to do.
void reportExtentsInScreenPixels();

} // namespace controls
