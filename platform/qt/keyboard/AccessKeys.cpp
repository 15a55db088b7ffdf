#include "platform/qt/keyboard/AccessKeys.h"

#include "platform/qt/support/LoadedLibrary.h"
#include "platform/qt/support/Text.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>

namespace controls::accesskeys {

namespace {

// The keymaps that the lookup reads. xkbcommon comes with Qt's GUI library, and its
// X11 part with Qt's X11 platform only (LoadedLibrary.h); where a function is missing,
// access keys keep Qt's own matching.
struct Xkb {
    decltype(&xkb_context_new) newContext = CONTROLS_LOADED_FUNCTION(xkb_context_new);
    decltype(&xkb_keymap_new_from_names) keymapFromNames =
        CONTROLS_LOADED_FUNCTION(xkb_keymap_new_from_names);
    decltype(&xkb_keymap_unref) unrefKeymap = CONTROLS_LOADED_FUNCTION(xkb_keymap_unref);
    decltype(&xkb_keymap_num_layouts_for_key) layoutsForKey =
        CONTROLS_LOADED_FUNCTION(xkb_keymap_num_layouts_for_key);
    decltype(&xkb_keymap_key_get_syms_by_level) symbolsByLevel =
        CONTROLS_LOADED_FUNCTION(xkb_keymap_key_get_syms_by_level);
    decltype(&xkb_x11_get_core_keyboard_device_id) coreKeyboard = nullptr;
    decltype(&xkb_x11_keymap_new_from_device) keymapFromDevice = nullptr;
    xkb_context* context = nullptr;

    Xkb() {
        if (void* x11 = loadedLibrary("libxkbcommon-x11.so.0")) {
            coreKeyboard = CONTROLS_LIBRARY_FUNCTION(x11, xkb_x11_get_core_keyboard_device_id);
            keymapFromDevice = CONTROLS_LIBRARY_FUNCTION(x11, xkb_x11_keymap_new_from_device);
        }
        if (newContext && keymapFromNames && unrefKeymap && layoutsForKey && symbolsByLevel)
            context = newContext(XKB_CONTEXT_NO_FLAGS);
    }

    // The letter a to z that the key has in the first of the keymap's layouts that
    // gives it one; a null QChar if none does.
    QChar latinLetter(xkb_keymap* keymap, xkb_keycode_t keycode) const {
        const xkb_layout_index_t layouts = layoutsForKey(keymap, keycode);
        for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
            const xkb_keysym_t* symbols = nullptr;
            if (symbolsByLevel(keymap, keycode, layout, 0, &symbols) > 0 && symbols[0] >= 'a' &&
                symbols[0] <= 'z')
                return QChar(char16_t(symbols[0]));
        }
        return {};
    }

    // The keymap of the X server's keyboard, read anew each time, as the person may
    // have changed it; nullptr away from X11.
    xkb_keymap* serversKeymap() const {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !coreKeyboard || !keymapFromDevice)
            return nullptr;
        const std::int32_t device = coreKeyboard(x11->connection());
        return device < 0 ? nullptr
                          : keymapFromDevice(context, x11->connection(), device,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS);
    }

    // The US layout, the Latin layout of a keymap that has none of its own.
    xkb_keymap* usKeymap() const {
        static xkb_keymap* const keymap = [this] {
            const xkb_rule_names names{nullptr, nullptr, "us", nullptr, nullptr};
            return keymapFromNames(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
        }();
        return keymap;
    }
};

const Xkb& xkb() {
    static const Xkb loaded;
    return loaded;
}

// The key's letter in the first Latin layout of the keymap, or of the US layout.
QChar latinLetterOf(const QKeyEvent& key) {
    const Xkb& keymaps = xkb();
    if (!keymaps.context || key.nativeScanCode() == 0)
        return {};
    const xkb_keycode_t keycode = key.nativeScanCode();
    if (xkb_keymap* keymap = keymaps.serversKeymap()) {
        const QChar letter = keymaps.latinLetter(keymap, keycode);
        keymaps.unrefKeymap(keymap);
        if (!letter.isNull())
            return letter;
    }
    xkb_keymap* us = keymaps.usKeymap();
    return us ? keymaps.latinLetter(us, keycode) : QChar();
}

bool anyMarks(const QList<QAction*>& actions, QChar letter) {
    for (const QAction* action : actions) {
        const QString caption = action->text();
        if (const qsizetype marker = markerIndex(caption);
            marker != -1 && caption[marker + 1].toCaseFolded() == letter.toCaseFolded())
            return true;
    }
    return false;
}

} // namespace

bool sendAsLatin(QObject* receiver, const QKeyEvent& key, const QList<QAction*>& inReach) {
    const QString typed = key.text();
    if (typed.size() != 1 || !typed[0].isLetter() || typed[0].script() == QChar::Script_Latin ||
        anyMarks(inReach, typed[0]))
        return false;
    const QChar letter = latinLetterOf(key);
    if (letter.isNull() || !anyMarks(inReach, letter))
        return false;
    QKeyEvent asLatin(key.type(), Qt::Key_A + (letter.unicode() - u'a'), key.modifiers(),
                      key.nativeScanCode(), key.nativeVirtualKey(), key.nativeModifiers(),
                      QString(letter), key.isAutoRepeat(), key.count());
    QCoreApplication::sendEvent(receiver, &asLatin);
    return true;
}

} // namespace controls::accesskeys
