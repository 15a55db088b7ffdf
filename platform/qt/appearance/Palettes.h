#pragma once

#include "platform/qt/appearance/ColourChoice.h"

#include <QPalette>
#include <QString>

#include <functional>
#include <optional>

namespace controls::appearance {

// The program's own palette for colours that the desktop asked for and Qt does not
// give; nullopt for the desktop's own, which Qt's platform theme gives.
std::optional<QPalette> programPalette(ProgramColours colours);

// Whether a palette is one of high contrast: black text on white, or white on black.
// There the controls' frames are drawn in the text's colour (HighContrastDrawing.h).
bool isHighContrast(const QPalette& palette);

// A colour of Plasma's settings (kdeglobals) by its group and key ("Colors:Window",
// "BackgroundNormal"); nullopt where the settings hold none that is whole.
using PlasmaColourLookup =
    std::function<std::optional<QColor>(const QString& group, const QString& key)>;

// The palette that Plasma's colours give, as Qt's own reading of them makes it
// (QKdeThemePrivate::readKdeSystemPalette, qgenericunixthemes.cpp), but for greyed text,
// which is readable here; with Breeze Light's colour, Plasma's own default, for each
// colour that the settings do not hold, where Qt gives its old grey for them all.
QPalette plasmaPalette(const PlasmaColourLookup& colourOf);

// A colour of kdeglobals as it writes one, "r,g,b" of 0 to 255 each; nullopt for
// anything else.
std::optional<QColor> plasmaColour(const QString& text);

} // namespace controls::appearance
