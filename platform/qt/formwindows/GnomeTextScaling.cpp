// This unit includes GIO's header and no Qt header: GLib's headers use names that Qt
// defines as macros (signals).

#include "platform/qt/formwindows/GnomeTextScaling.h"

#include "platform/qt/support/LoadedLibrary.h"

#include <gio/gio.h>

namespace controls {

// GIO is loaded here, and only on GNOME, where it is asked for: linking it would load
// it at every start, on every desktop. Its functions take their types from its header.
double gnomeTextScaling() {
    void* gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gio)
        return 1;
    const auto source = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_source_get_default);
    const auto lookup = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_source_lookup);
    const auto hasKey = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_has_key);
    const auto newFull = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_new_full);
    const auto getDouble = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_get_double);
    const auto unrefSchema = CONTROLS_LIBRARY_FUNCTION(gio, g_settings_schema_unref);
    const auto unrefObject = CONTROLS_LIBRARY_FUNCTION(gio, g_object_unref);
    double factor = 1;
    GSettingsSchemaSource* schemas =
        source && lookup && hasKey && newFull && getDouble && unrefSchema && unrefObject ? source()
                                                                                         : nullptr;
    if (GSettingsSchema* schema =
            schemas ? lookup(schemas, "org.gnome.desktop.interface", TRUE) : nullptr) {
        if (hasKey(schema, "text-scaling-factor")) {
            if (GSettings* settings = newFull(schema, nullptr, nullptr)) {
                factor = getDouble(settings, "text-scaling-factor");
                unrefObject(settings);
            }
        }
        unrefSchema(schema);
    }
    return factor; // GIO stays loaded: its types cannot be unregistered.
}

} // namespace controls
