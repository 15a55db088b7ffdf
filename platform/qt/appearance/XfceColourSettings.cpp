// This unit includes GIO's header and no Qt header: GLib's headers use names that Qt
// defines as macros (signals).

#include "platform/qt/appearance/XfceColourSettings.h"

#include "platform/qt/support/LoadedLibrary.h"

#include <gio/gio.h>

#include <cstring>

namespace controls::appearance {

namespace {

constexpr const char* xfconf = "org.xfce.Xfconf";
constexpr const char* xfconfPath = "/org/xfce/Xfconf";
constexpr const char* channel = "xsettings";
constexpr const char* themeProperty = "/Net/ThemeName";
// Xfce's daemon answers at once; a daemon that hangs holds the start no longer than this.
constexpr int answerWithin = 200; // milliseconds

} // namespace

// GIO's functions, found in the library that open() loads: on Xfce, Qt's GTK theme has
// loaded it already.
struct XfceColourSettings::Handles {
    decltype(&g_dbus_connection_call_sync) call = nullptr;
    decltype(&g_dbus_connection_signal_unsubscribe) unsubscribe = nullptr;
    decltype(&g_variant_new) newVariant = nullptr;
    decltype(&g_variant_get_type_string) typeOf = nullptr;
    decltype(&g_variant_get_child_value) child = nullptr;
    decltype(&g_variant_get_variant) inner = nullptr;
    decltype(&g_variant_get_string) string = nullptr;
    decltype(&g_variant_unref) unrefVariant = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    decltype(&g_object_unref) unrefObject = nullptr;

    GDBusConnection* bus = nullptr;
    guint subscription = 0;
    std::function<void()> changed;

    ~Handles() {
        if (subscription)
            unsubscribe(bus, subscription);
        if (bus)
            unrefObject(bus);
    }

    // A value as xfconfd gives it, (v) holding s: the string, or empty for anything else.
    std::string text(GVariant* reply) const {
        std::string found;
        if (std::strcmp(typeOf(reply), "(v)") == 0) {
            GVariant* boxed = child(reply, 0);
            GVariant* value = inner(boxed);
            if (std::strcmp(typeOf(value), "s") == 0)
                found = string(value, nullptr);
            unrefVariant(value);
            unrefVariant(boxed);
        }
        return found;
    }
};

namespace {

void onPropertyChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, gpointer handles) {
    static_cast<XfceColourSettings::Handles*>(handles)->changed();
}

} // namespace

std::unique_ptr<XfceColourSettings> XfceColourSettings::open(std::function<void()> changed) {
    void* gio = dlopen("libgio-2.0.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!gio)
        return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->call = CONTROLS_LIBRARY_FUNCTION(gio, g_dbus_connection_call_sync);
    handles->unsubscribe = CONTROLS_LIBRARY_FUNCTION(gio, g_dbus_connection_signal_unsubscribe);
    handles->newVariant = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_new);
    handles->typeOf = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_get_type_string);
    handles->child = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_get_child_value);
    handles->inner = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_get_variant);
    handles->string = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_get_string);
    handles->unrefVariant = CONTROLS_LIBRARY_FUNCTION(gio, g_variant_unref);
    handles->freeError = CONTROLS_LIBRARY_FUNCTION(gio, g_error_free);
    handles->unrefObject = CONTROLS_LIBRARY_FUNCTION(gio, g_object_unref);
    const auto busOf = CONTROLS_LIBRARY_FUNCTION(gio, g_bus_get_sync);
    const auto subscribe = CONTROLS_LIBRARY_FUNCTION(gio, g_dbus_connection_signal_subscribe);
    if (!handles->call || !handles->unsubscribe || !handles->newVariant || !handles->typeOf ||
        !handles->child || !handles->inner || !handles->string || !handles->unrefVariant ||
        !handles->freeError || !handles->unrefObject || !busOf || !subscribe)
        return nullptr; // GIO stays loaded: its types cannot be unregistered.
    GError* error = nullptr;
    handles->bus = busOf(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!handles->bus) {
        if (error)
            handles->freeError(error);
        return nullptr;
    }
    handles->changed = std::move(changed);
    // The signal of xfconfd alone (the bus gives it from the name's owner), of the one
    // channel; a change that it tells of is read back from xfconfd.
    handles->subscription =
        subscribe(handles->bus, xfconf, xfconf, "PropertyChanged", xfconfPath, channel,
                  G_DBUS_SIGNAL_FLAGS_NONE, onPropertyChanged, handles.get(), nullptr);
    return std::unique_ptr<XfceColourSettings>(new XfceColourSettings(std::move(handles)));
}

XfceColourSettings::XfceColourSettings(std::unique_ptr<Handles> handles)
    : m_handles(std::move(handles)) {}

XfceColourSettings::~XfceColourSettings() = default;

std::string XfceColourSettings::themeName() const {
    const Handles& handles = *m_handles;
    GError* error = nullptr;
    // Not started for this: where xfconfd does not run, Xfce is not the desktop.
    GVariant* reply = handles.call(handles.bus, xfconf, xfconfPath, xfconf, "GetProperty",
                                   handles.newVariant("(ss)", channel, themeProperty), nullptr,
                                   G_DBUS_CALL_FLAGS_NO_AUTO_START, answerWithin, nullptr, &error);
    if (!reply) {
        if (error)
            handles.freeError(error);
        return {};
    }
    std::string name = handles.text(reply);
    handles.unrefVariant(reply);
    return name;
}

} // namespace controls::appearance
