#pragma once

#include "platform/qt/appearance/GnomeColourSettings.h"

#include <string_view>

namespace controls::appearance {

// Whether a GTK theme's name is that of a dark variant, as GTK names them: the theme's
// name and "-dark" ("Adwaita-dark"; "Arc-Dark" too).
constexpr bool isDarkVariant(std::string_view theme) {
    constexpr std::string_view suffix = "-dark";
    if (theme.size() <= suffix.size())
        return false;
    const std::string_view end = theme.substr(theme.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if ((end[i] | 0x20) != suffix[i])
            return false;
    return true;
}

// The colours that the program gives all its windows: the desktop's, as Qt's platform
// theme gives them, or one of the program's own palettes for what the desktop has
// asked for and Qt does not follow.
enum class ProgramColours { Desktops, Dark, HighContrast, HighContrastInverse };

// Whether the running Qt's GTK theme follows a change of GTK's theme while it runs: Qt
// 6.8's does (checked on 6.8.2); 6.4's takes the theme at start alone (6.4.2).
enum class QtFollowsThemeChanges { No, Yes };

// The colours for GNOME's settings. High contrast is asked for by Accessibility's switch
// or by the theme of that name, white on black with the inverse theme or a dark scheme;
// a dark style by the scheme "prefer-dark" or by a dark variant of a GTK theme
// ("Adwaita-dark", "Arc-Dark"). Qt does not follow the dark scheme on any version
// checked (6.4.2, 6.8.2). High contrast Qt does not follow before 6.8, and from 6.8 on
// gives a palette whose greyed text stands at 4:1 on white. A dark theme Qt follows
// itself where it follows its changes. The desktop scenario qt_colours_alone_on_gnome
// measures all three.
constexpr ProgramColours coloursOnGnome(const GnomeColours& settings, QtFollowsThemeChanges qt) {
    const bool inverse = settings.gtkTheme == "HighContrastInverse";
    const bool darkTheme = isDarkVariant(settings.gtkTheme);
    const bool dark = settings.colourScheme == "prefer-dark" || darkTheme;
    if (settings.highContrast || inverse || settings.gtkTheme == "HighContrast")
        return inverse || dark ? ProgramColours::HighContrastInverse : ProgramColours::HighContrast;
    if (settings.colourScheme == "prefer-dark" || (darkTheme && qt == QtFollowsThemeChanges::No))
        return ProgramColours::Dark;
    return ProgramColours::Desktops;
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
