#pragma once

namespace controls {

// Converts a length in twips (1/1440 inch) to pixels at the given logical density,
// rounded to the nearest pixel, halves away from zero. At 96 dots per inch, 15 twips
// make exactly one pixel. Integer arithmetic: a description's lengths times any
// density stay far inside an int.
constexpr int twipsToPixels(int twips, int logicalDpi) {
    const int scaled = twips * logicalDpi;
    return (scaled + (scaled < 0 ? -720 : 720)) / 1440;
}

static_assert(twipsToPixels(15, 96) == 1 && twipsToPixels(4680, 96) == 312);
static_assert(twipsToPixels(375, 144) == 38 && twipsToPixels(-15, 144) == -2);

} // namespace controls
