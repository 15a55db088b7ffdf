// This unit includes GIO's header and no Qt header: GLib's headers use names that Qt
// defines as macros (signals).

#include "platform/windows/GnomeTextScaling.h"

#include <dlfcn.h>
#include <gio/gio.h>

namespace controls {

namespace {

// Sets function to GIO's function of this name; to nullptr if it has none.
template <typename Function> void findFunction(void* gio, Function& function, const char* name) {
    function = reinterpret_cast<Function>(dlsym(gio, name));
}

} // namespace

// GIO is loaded here, and only on GNOME, where it is asked for: linking it would load
// it at every start, on every desktop. Its functions take their types from its header.
double gnomeTextScaling() {
    void* gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gio)
        return 1;
    decltype(&g_settings_schema_source_get_default) source = nullptr;
    decltype(&g_settings_schema_source_lookup) lookup = nullptr;
    decltype(&g_settings_schema_has_key) hasKey = nullptr;
    decltype(&g_settings_new_full) newFull = nullptr;
    decltype(&g_settings_get_double) getDouble = nullptr;
    decltype(&g_settings_schema_unref) unrefSchema = nullptr;
    decltype(&g_object_unref) unrefObject = nullptr;
    findFunction(gio, source, "g_settings_schema_source_get_default");
    findFunction(gio, lookup, "g_settings_schema_source_lookup");
    findFunction(gio, hasKey, "g_settings_schema_has_key");
    findFunction(gio, newFull, "g_settings_new_full");
    findFunction(gio, getDouble, "g_settings_get_double");
    findFunction(gio, unrefSchema, "g_settings_schema_unref");
    findFunction(gio, unrefObject, "g_object_unref");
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
