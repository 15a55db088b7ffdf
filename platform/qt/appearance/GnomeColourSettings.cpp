// This unit includes GIO's header and no Qt header: GLib's headers use names that Qt
// defines as macros (signals).

#include "platform/qt/appearance/GnomeColourSettings.h"

#include "platform/qt/support/LoadedLibrary.h"

#include <gio/gio.h>

namespace controls::appearance {

namespace {

// GnomeColourSettings::open() returns null without this schema; read() takes both "color-scheme"
// and "gtk-theme" from it.
constexpr const char* interfaceSchema = "org.gnome.desktop.interface";
// This schema may be missing; read() then gives highContrast as false.
constexpr const char* accessibilitySchema = "org.gnome.desktop.a11y.interface";

} // namespace

// GIO's functions, found in the library that open() loads: GIO is loaded only on GNOME,
// where Qt's GTK theme has loaded it already; linking it would load it on every desktop.
struct GnomeColourSettings::Handles {
    // open() fills these from GIO and keeps the Handles only when every one was found. The
    // destructor's calls run only on Watched members that open() set after that check.
    decltype(&g_settings_get_string) getString = nullptr;
    decltype(&g_settings_get_boolean) getBoolean = nullptr;
    decltype(&g_settings_schema_has_key) hasKey = nullptr;
    decltype(&g_settings_schema_unref) unrefSchema = nullptr;
    decltype(&g_signal_handler_disconnect) disconnect = nullptr;
    decltype(&g_object_unref) unrefObject = nullptr;
    decltype(&g_free) free = nullptr;

    // One schema's lookup result, its GSettings and the id of its "changed" handler. Each stays
    // null or 0 where its step failed.
    struct Watched {
        GSettingsSchema* schema = nullptr;
        GSettings* settings = nullptr;
        gulong handler = 0;
    };
    Watched interface;
    Watched accessibility;
    // Called by onChanged for a change in either schema.
    std::function<void()> changed;

    // Each handler is disconnected before its GSettings is dropped, so onChanged cannot run on a
    // deleted Handles. The settings are released before the schema they were made from.
    ~Handles() {
        for (Watched* watched : {&interface, &accessibility}) {
            if (watched->handler)
                disconnect(watched->settings, watched->handler);
            if (watched->settings)
                unrefObject(watched->settings);
            if (watched->schema)
                unrefSchema(watched->schema);
        }
    }

    // Empty where the schema or key is missing, as "color-scheme" is on GNOME before 42. Checking
    // hasKey first avoids asking GSettings for a key its schema lacks.
    std::string string(const Watched& watched, const char* key) const {
        if (!watched.settings || !hasKey(watched.schema, key))
            return {};
        // GIO returns a new copy, which is freed with g_free once it is in the std::string.
        gchar* value = getString(watched.settings, key);
        std::string text = value ? value : "";
        free(value);
        return text;
    }

    bool boolean(const Watched& watched, const char* key) const {
        return watched.settings && hasKey(watched.schema, key) && getBoolean(watched.settings, key);
    }
};

namespace {

// Matches GSettings' "changed" signal: the settings, the key, and the data given at connect, which
// is the Handles.
void onChanged(GSettings*, gchar*, gpointer handles) {
    static_cast<GnomeColourSettings::Handles*>(handles)->changed();
}

} // namespace

std::unique_ptr<GnomeColourSettings> GnomeColourSettings::open(std::function<void()> changed) {
    void* gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gio)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->getString = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_get_string);
    handles->getBoolean = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_get_boolean);
    handles->hasKey = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_has_key);
    handles->unrefSchema = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_unref);
    handles->disconnect = CONTROLS_LIBRARY_FUNCTION(gio, g_signal_handler_disconnect);
    handles->unrefObject = CONTROLS_LIBRARY_FUNCTION(gio, g_object_unref);
    handles->free = CONTROLS_LIBRARY_FUNCTION(gio, g_free);
    // These four are needed only while open() runs.
    const auto source = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_source_get_default);
    const auto lookup = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_source_lookup);
    const auto newFull = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_new_full);
    const auto connect = CONTROLS_LIBRARY_FUNCTION(gio, g_signal_connect_data);
    if (!handles->getString || !handles->getBoolean || !handles->hasKey || !handles->unrefSchema ||
        !handles->disconnect || !handles->unrefObject || !handles->free || !source || !lookup ||
        !newFull || !connect)
        return nullptr; // GIO stays loaded: its types cannot be unregistered.
    GSettingsSchemaSource* schemas = source();
    if (!schemas)
        return nullptr;
    handles->changed = std::move(changed);
    for (auto [watched, name] : {std::pair{&handles->interface, interfaceSchema},
                                 std::pair{&handles->accessibility, accessibilitySchema}}) {
        // The last argument searches parent sources as well. The returned reference is released in
        // ~Handles.
        watched->schema = lookup(schemas, name, TRUE);
        if (!watched->schema)
            continue;
        // Without a backend or a path, GSettings uses the default backend and the schema's own
        // path.
        watched->settings = newFull(watched->schema, nullptr, nullptr);
        if (watched->settings)
            watched->handler = connect(watched->settings, "changed", G_CALLBACK(onChanged),
                                       handles.get(), nullptr, GConnectFlags(0));
    }
    // Returning here destroys handles, and its destructor disconnects any handler already
    // connected.
    if (!handles->interface.settings)
        return nullptr;
    std::unique_ptr<GnomeColourSettings> settings(new GnomeColourSettings(std::move(handles)));
    // GSettings tells of a change only to a key that has been read since the handler
    // was connected.
    settings->read();
    return settings;
}

GnomeColourSettings::GnomeColourSettings(std::unique_ptr<Handles> handles)
    : m_handles(std::move(handles)) {}

GnomeColourSettings::~GnomeColourSettings() = default;

// A missing schema or key gives an empty string or false: a GNOME without "color-scheme" reads as
// no colour scheme chosen.
GnomeColours GnomeColourSettings::read() const {
    return {m_handles->string(m_handles->interface, "color-scheme"),
            m_handles->string(m_handles->interface, "gtk-theme"),
            m_handles->boolean(m_handles->accessibility, "high-contrast")};
}

} // namespace controls::appearance
