#include "platform/qt/appearance/Palettes.h"

namespace controls::appearance {

namespace {

// One role of a palette: its colour where the control is enabled (active or not), and
// where it is greyed.
struct RoleColours {
    QPalette::ColorRole role;
    QRgb enabled;
    QRgb disabled;
};

// clang-format off
// A dark style after GNOME's own (Adwaita's dark colours of GTK 3), with the greyed
// texts a little lighter than GTK's (4.2:1 on a menu, where GTK's give 2.8:1) and the
// selection in GNOME's accent blue, which keeps the focus frame that Fusion draws from it
// visible on the dark background.
constexpr RoleColours darkColours[] = {
    // role                      enabled   disabled
    {QPalette::Window,           0x353535, 0x353535},
    {QPalette::WindowText,       0xeeeeec, 0x919190},
    {QPalette::Base,             0x2d2d2d, 0x323232},
    {QPalette::AlternateBase,    0x353535, 0x353535},
    {QPalette::Text,             0xeeeeec, 0x919190},
    {QPalette::PlaceholderText,  0x919190, 0x919190},
    {QPalette::Button,           0x3a3a3a, 0x353535},
    {QPalette::ButtonText,       0xeeeeec, 0x919190},
    {QPalette::BrightText,       0xffffff, 0xffffff},
    {QPalette::Light,            0x505050, 0x505050},
    {QPalette::Midlight,         0x444444, 0x444444},
    {QPalette::Mid,              0x282828, 0x282828},
    {QPalette::Dark,             0x1e1e1e, 0x1e1e1e},
    {QPalette::Shadow,           0x000000, 0x000000},
    {QPalette::Highlight,        0x3584e4, 0x444444},
    {QPalette::HighlightedText,  0xffffff, 0x919190},
    {QPalette::Link,             0x78aeed, 0x919190},
    {QPalette::LinkVisited,      0xc061cb, 0x919190},
    {QPalette::ToolTipBase,      0x262626, 0x262626},
    {QPalette::ToolTipText,      0xffffff, 0xffffff},
};

// Black on white; greyed texts at 7:1, the selection black, so that the focus frame
// drawn from it is black too.
constexpr RoleColours highContrastColours[] = {
    // role                      enabled   disabled
    {QPalette::Window,           0xffffff, 0xffffff},
    {QPalette::WindowText,       0x000000, 0x595959},
    {QPalette::Base,             0xffffff, 0xffffff},
    {QPalette::AlternateBase,    0xf2f2f2, 0xf2f2f2},
    {QPalette::Text,             0x000000, 0x595959},
    {QPalette::PlaceholderText,  0x595959, 0x595959},
    {QPalette::Button,           0xffffff, 0xffffff},
    {QPalette::ButtonText,       0x000000, 0x595959},
    {QPalette::BrightText,       0x000000, 0x000000},
    {QPalette::Light,            0xffffff, 0xffffff},
    {QPalette::Midlight,         0xffffff, 0xffffff},
    {QPalette::Mid,              0x595959, 0x595959},
    {QPalette::Dark,             0x000000, 0x595959},
    {QPalette::Shadow,           0x000000, 0x000000},
    {QPalette::Highlight,        0x000000, 0x595959},
    {QPalette::HighlightedText,  0xffffff, 0xffffff},
    {QPalette::Link,             0x0000b0, 0x595959},
    {QPalette::LinkVisited,      0x5a0080, 0x595959},
    {QPalette::ToolTipBase,      0xffffff, 0xffffff},
    {QPalette::ToolTipText,      0x000000, 0x000000},
};

// White on black, the same the other way round.
constexpr RoleColours highContrastInverseColours[] = {
    // role                      enabled   disabled
    {QPalette::Window,           0x000000, 0x000000},
    {QPalette::WindowText,       0xffffff, 0xa6a6a6},
    {QPalette::Base,             0x000000, 0x000000},
    {QPalette::AlternateBase,    0x1a1a1a, 0x1a1a1a},
    {QPalette::Text,             0xffffff, 0xa6a6a6},
    {QPalette::PlaceholderText,  0xa6a6a6, 0xa6a6a6},
    {QPalette::Button,           0x000000, 0x000000},
    {QPalette::ButtonText,       0xffffff, 0xa6a6a6},
    {QPalette::BrightText,       0xffffff, 0xffffff},
    {QPalette::Light,            0xa6a6a6, 0xa6a6a6},
    {QPalette::Midlight,         0x595959, 0x595959},
    {QPalette::Mid,              0xa6a6a6, 0xa6a6a6},
    {QPalette::Dark,             0xffffff, 0xa6a6a6},
    {QPalette::Shadow,           0xffffff, 0xffffff},
    {QPalette::Highlight,        0xffffff, 0xa6a6a6},
    {QPalette::HighlightedText,  0x000000, 0x000000},
    {QPalette::Link,             0x8cb4ff, 0xa6a6a6},
    {QPalette::LinkVisited,      0xe0a0ff, 0xa6a6a6},
    {QPalette::ToolTipBase,      0x000000, 0x000000},
    {QPalette::ToolTipText,      0xffffff, 0xffffff},
};

// Plasma's colours that Qt reads, by the palette's role, with Breeze Light's, Plasma's
// default scheme (Plasma 5.27 and 6), for each.
struct PlasmaRole {
    QPalette::ColorRole role;
    const char* group;
    const char* key;
    QRgb breezeLight;
};
constexpr PlasmaRole plasmaRoles[] = {
    // role                     group              key                   Breeze Light
    {QPalette::Button,          "Colors:Button",    "BackgroundNormal",  0xfcfcfc},
    {QPalette::Window,          "Colors:Window",    "BackgroundNormal",  0xeff0f1},
    {QPalette::Text,            "Colors:View",      "ForegroundNormal",  0x232629},
    {QPalette::WindowText,      "Colors:Window",    "ForegroundNormal",  0x232629},
    {QPalette::Base,            "Colors:View",      "BackgroundNormal",  0xffffff},
    {QPalette::Highlight,       "Colors:Selection", "BackgroundNormal",  0x3daee9},
    {QPalette::HighlightedText, "Colors:Selection", "ForegroundNormal",  0xffffff},
    {QPalette::AlternateBase,   "Colors:View",      "BackgroundAlternate", 0xf7f7f7},
    {QPalette::ButtonText,      "Colors:Button",    "ForegroundNormal",  0x232629},
    {QPalette::Link,            "Colors:View",      "ForegroundLink",    0x2980b9},
    {QPalette::LinkVisited,     "Colors:View",      "ForegroundVisited", 0x9b59b6},
    {QPalette::ToolTipBase,     "Colors:Tooltip",   "BackgroundNormal",  0xf7f7f7},
    {QPalette::ToolTipText,     "Colors:Tooltip",   "ForegroundNormal",  0x232629},
};
// clang-format on

template <std::size_t size> QPalette paletteOf(const RoleColours (&roles)[size]) {
    QPalette palette;
    for (const RoleColours& role : roles) {
        palette.setColor(QPalette::Active, role.role, QColor(role.enabled));
        palette.setColor(QPalette::Inactive, role.role, QColor(role.enabled));
        palette.setColor(QPalette::Disabled, role.role, QColor(role.disabled));
    }
    return palette;
}

QColor halfway(const QColor& one, const QColor& other) {
    return QColor((one.red() + other.red()) / 2, (one.green() + other.green()) / 2,
                  (one.blue() + other.blue()) / 2);
}

} // namespace

std::optional<QPalette> programPalette(ProgramColours colours) {
    switch (colours) {
    case ProgramColours::Desktops:
        return std::nullopt;
    case ProgramColours::Dark:
        return paletteOf(darkColours);
    case ProgramColours::HighContrast:
        return paletteOf(highContrastColours);
    case ProgramColours::HighContrastInverse:
        return paletteOf(highContrastInverseColours);
    }
    return std::nullopt;
}

bool isHighContrast(const QPalette& palette) {
    const QRgb window = palette.color(QPalette::Window).rgb() & RGB_MASK;
    const QRgb text = palette.color(QPalette::WindowText).rgb() & RGB_MASK;
    return (window == 0xffffff && text == 0x000000) || (window == 0x000000 && text == 0xffffff);
}

std::optional<QColor> plasmaColour(const QString& text) {
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 3)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool number = false;
        channels[i] = fields[i].trimmed().toInt(&number);
        if (!number || channels[i] < 0 || channels[i] > 255)
            return std::nullopt;
    }
    return QColor(channels[0], channels[1], channels[2]);
}

QPalette plasmaPalette(const PlasmaColourLookup& colourOf) {
    QPalette palette;
    for (const PlasmaRole& role : plasmaRoles) {
        const std::optional<QColor> colour =
            colourOf(QLatin1String(role.group), QLatin1String(role.key));
        palette.setBrush(role.role, colour.value_or(QColor(role.breezeLight)));
    }
    // The shades from the buttons' colour, as Qt derives them from Plasma's; greyed text
    // halfway between the text and its background, as GTK greys its own (Plasma's own
    // effects, which Qt does not read, give much the same): Qt's darkened buttons' colour
    // would be 2.6:1 on Breeze Dark's window.
    const QColor button = palette.color(QPalette::Button);
    const bool light = button.value() > 128;
    const QColor dark = button.darker(light ? 200 : 50);
    const QColor dark150 = button.darker(light ? 150 : 75);
    const QColor light150 = button.lighter(light ? 150 : 75);
    for (auto [text, ground] : {std::pair{QPalette::WindowText, QPalette::Window},
                                std::pair{QPalette::Text, QPalette::Base},
                                std::pair{QPalette::ButtonText, QPalette::Button}})
        palette.setColor(QPalette::Disabled, text,
                         halfway(palette.color(text), palette.color(ground)));
    palette.setBrush(QPalette::Disabled, QPalette::Button, button);
    palette.setBrush(QPalette::Disabled, QPalette::BrightText, QColor(Qt::white));
    palette.setBrush(QPalette::Disabled, QPalette::Base, button);
    palette.setBrush(QPalette::Disabled, QPalette::Window, button);
    palette.setBrush(QPalette::Disabled, QPalette::Highlight, dark150);
    palette.setBrush(QPalette::Disabled, QPalette::HighlightedText, light150);
    palette.setBrush(QPalette::Light, button.lighter(light ? 200 : 50));
    palette.setBrush(QPalette::Midlight, light150);
    palette.setBrush(QPalette::Mid, dark150);
    palette.setBrush(QPalette::Dark, dark);
    return palette;
}

} // namespace controls::appearance
