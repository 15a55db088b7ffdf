#pragma once

namespace controls {

// GNOME's text scaling factor (its Large Text is 1.25), read through GSettings; 1 where
// it cannot be read. The start asks Qt for it on Wayland, where Qt does not follow it
// (see followTextScaling in StartProgram.cpp, which says when it can go).
double gnomeTextScaling();

} // namespace controls
