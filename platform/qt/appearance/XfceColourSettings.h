#pragma once

#include <functional>
#include <memory>
#include <string>

namespace controls::appearance {

// Xfce's choice of theme (Appearance's Style: the XSETTINGS channel's /Net/ThemeName),
// read from Xfce's settings daemon, xfconfd, on the session bus, and watched: `changed`
// is called on the main thread's GLib loop, which Qt's event loop runs, whenever a
// setting of that channel changes.
class XfceColourSettings {
public:
    // Null where GIO or the session bus cannot be had.
    static std::unique_ptr<XfceColourSettings> open(std::function<void()> changed);
    ~XfceColourSettings();
    XfceColourSettings(const XfceColourSettings&) = delete;
    XfceColourSettings& operator=(const XfceColourSettings&) = delete;

    // The theme's name; empty where xfconfd does not run, or answers with no name, or
    // not within a fifth of a second.
    std::string themeName() const;

    struct Handles;

private:
    explicit XfceColourSettings(std::unique_ptr<Handles> handles);
    std::unique_ptr<Handles> m_handles;
};

} // namespace controls::appearance
