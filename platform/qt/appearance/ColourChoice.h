#pragma once

#include "platform/qt/appearance/GnomeColourSettings.h"

#include <string_view>

namespace controls::appearance {

// The colours that the program gives all its windows: the desktop's, as Qt's platform
// theme gives them, or one of the program's own palettes for what the desktop has
// asked for and Qt does not follow.
enum class ProgramColours { Desktops, Dark, HighContrast, HighContrastInverse };

// The colours for GNOME's settings. High contrast is asked for by Accessibility's switch
// or by the theme of that name, white on black with the inverse theme or a dark scheme;
// a dark style by the scheme "prefer-dark". Qt does not follow the dark scheme on any
// version checked (6.4.2, 6.8.2). It does not follow high contrast before 6.8, and from
// 6.8 on gives a palette whose greyed text stands at 4:1 on white (the desktop scenario
// qt_colours_alone_on_gnome measures it): the program's own palettes are given for both.
// A dark GTK theme ("Adwaita-dark") Qt follows itself, and is left to it.
constexpr ProgramColours coloursOnGnome(const GnomeColours& settings) {
    const bool inverse = settings.gtkTheme == "HighContrastInverse";
    const bool dark = settings.colourScheme == "prefer-dark";
    if (settings.highContrast || inverse || settings.gtkTheme == "HighContrast")
        return inverse || dark ? ProgramColours::HighContrastInverse : ProgramColours::HighContrast;
    return dark ? ProgramColours::Dark : ProgramColours::Desktops;
}

// The colours for Xfce's theme: its HighContrast themes, which Qt does not follow
// before 6.8 and from 6.8 on follows with greyed text below 4.5:1 (the desktop scenario
// qt_colours_alone_on_xfce measures it). Any other theme, dark ones too, Qt follows
// through its GTK theme.
constexpr ProgramColours coloursOnXfce(std::string_view theme) {
    if (theme == "HighContrast")
        return ProgramColours::HighContrast;
    if (theme == "HighContrastInverse")
        return ProgramColours::HighContrastInverse;
    return ProgramColours::Desktops;
}

} // namespace controls::appearance
