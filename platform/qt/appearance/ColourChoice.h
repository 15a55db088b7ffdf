#pragma once

#include "platform/qt/appearance/GnomeColourSettings.h"

namespace controls::appearance {

// The colours that the program gives all its windows: the desktop's, as Qt's platform
// theme gives them, or one of the program's own palettes for what the desktop has
// asked for and Qt does not follow.
enum class ProgramColours { Desktops, Dark, HighContrast, HighContrastInverse };

// Whether the running Qt follows GNOME's high contrast itself: its GTK theme takes the
// colours of GTK's HighContrast themes from Qt 6.8 on (checked on Qt 6.4.2 and 6.8.2).
enum class QtFollowsHighContrast { No, Yes };

// The colours for GNOME's settings. High contrast is asked for by Accessibility's switch
// or by the theme of that name, white on black with the inverse theme or a dark scheme;
// a dark style by the scheme "prefer-dark", which Qt does not follow on any version
// (6.4.2, 6.8.2). A dark GTK theme ("Adwaita-dark") Qt follows itself.
constexpr ProgramColours coloursOnGnome(const GnomeColours& settings, QtFollowsHighContrast qt) {
    const bool inverse = settings.gtkTheme == "HighContrastInverse";
    const bool dark = settings.colourScheme == "prefer-dark";
    if (settings.highContrast || inverse || settings.gtkTheme == "HighContrast") {
        if (qt == QtFollowsHighContrast::Yes)
            return ProgramColours::Desktops;
        return inverse || dark ? ProgramColours::HighContrastInverse : ProgramColours::HighContrast;
    }
    return dark ? ProgramColours::Dark : ProgramColours::Desktops;
}

} // namespace controls::appearance
