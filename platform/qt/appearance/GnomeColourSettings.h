#pragma once

#include <functional>
#include <memory>
#include <string>

namespace controls::appearance {

// GNOME's settings of colour, as its Appearance and Accessibility panels keep them.
struct GnomeColours {
    // "default", "prefer-dark" or "prefer-light"; empty on a GNOME older than 42, which
    // has no such setting.
    std::string colourScheme;
    // The name of the theme of GTK 3 programs: "Adwaita", "Adwaita-dark", "HighContrast",
    // "HighContrastInverse" or one of the user's own.
    std::string gtkTheme;
    // Accessibility's High Contrast.
    bool highContrast = false;
};

// GNOME's colour settings, read through GSettings and watched: `changed` is called on the
// main thread's GLib loop, which Qt's event loop runs, whenever one of them changes.
class GnomeColourSettings {
public:
    // Null where GIO or GNOME's schemas of its settings are missing.
    static std::unique_ptr<GnomeColourSettings> open(std::function<void()> changed);
    ~GnomeColourSettings();
    GnomeColourSettings(const GnomeColourSettings&) = delete;
    GnomeColourSettings& operator=(const GnomeColourSettings&) = delete;

    GnomeColours read() const;

    struct Handles;

private:
    explicit GnomeColourSettings(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> m_handles;
};

} // namespace controls::appearance
