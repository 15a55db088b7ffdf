#pragma once

namespace controls {

// GNOME's text scaling factor (its Large Text is 1.25), read through GSettings; 1 where
// it cannot be read.
double gnomeTextScaling();

} // namespace controls
