#include "platform/keyboard/AccessKeys.h"

#include "platform/support/LoadedLibrary.h"
#include "platform/support/Text.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>

#include <cstdint>

namespace controls::accesskeys {

namespace {

// The few functions of xkbcommon that the lookup needs, found in the libraries that Qt
// has loaded already (the X11 one with Qt's X11 platform), declared here rather than
// through xkbcommon's headers, which would make them a need of the build.
struct RuleNames {
    const char* rules;
    const char* model;
    const char* layout;
    const char* variant;
    const char* options;
};

struct Xkb {
    void* (*newContext)(int) = nullptr;
    void* (*keymapFromNames)(void*, const RuleNames*, int) = nullptr;
    void (*unrefKeymap)(void*) = nullptr;
    std::uint32_t (*layoutsForKey)(void*, std::uint32_t) = nullptr;
    int (*symbolsByLevel)(void*, std::uint32_t, std::uint32_t, std::uint32_t,
                          const std::uint32_t**) = nullptr;
    std::int32_t (*coreKeyboard)(void*) = nullptr;
    void* (*keymapFromDevice)(void*, void*, std::int32_t, int) = nullptr;
    void* context = nullptr;

    Xkb() {
        if (void* common = loadedLibrary("libxkbcommon.so.0")) {
            findFunction(common, newContext, "xkb_context_new");
            findFunction(common, keymapFromNames, "xkb_keymap_new_from_names");
            findFunction(common, unrefKeymap, "xkb_keymap_unref");
            findFunction(common, layoutsForKey, "xkb_keymap_num_layouts_for_key");
            findFunction(common, symbolsByLevel, "xkb_keymap_key_get_syms_by_level");
        }
        if (void* x11 = loadedLibrary("libxkbcommon-x11.so.0")) {
            findFunction(x11, coreKeyboard, "xkb_x11_get_core_keyboard_device_id");
            findFunction(x11, keymapFromDevice, "xkb_x11_keymap_new_from_device");
        }
        if (newContext && keymapFromNames && unrefKeymap && layoutsForKey && symbolsByLevel)
            context = newContext(0);
    }

    // The letter a to z that the key has in the first of the keymap's layouts that
    // gives it one; a null QChar if none does.
    QChar latinLetter(void* keymap, std::uint32_t keycode) const {
        const std::uint32_t layouts = layoutsForKey(keymap, keycode);
        for (std::uint32_t layout = 0; layout < layouts; ++layout) {
            const std::uint32_t* symbols = nullptr;
            if (symbolsByLevel(keymap, keycode, layout, 0, &symbols) > 0 && symbols[0] >= 'a' &&
                symbols[0] <= 'z')
                return QChar(char16_t(symbols[0]));
        }
        return {};
    }

    // The keymap of the X server's keyboard, read anew each time, as the person may
    // have changed it; nullptr away from X11.
    void* serversKeymap() const {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (!x11 || !coreKeyboard || !keymapFromDevice)
            return nullptr;
        const std::int32_t device = coreKeyboard(x11->connection());
        return device < 0 ? nullptr : keymapFromDevice(context, x11->connection(), device, 0);
    }

    // The US layout, the Latin layout of a keymap that has none of its own.
    void* usKeymap() const {
        static void* const keymap = [this] {
            const RuleNames names{nullptr, nullptr, "us", nullptr, nullptr};
            return keymapFromNames(context, &names, 0);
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
    const Xkb& functions = xkb();
    if (!functions.context || key.nativeScanCode() == 0)
        return {};
    const std::uint32_t keycode = key.nativeScanCode();
    if (void* keymap = functions.serversKeymap()) {
        const QChar letter = functions.latinLetter(keymap, keycode);
        functions.unrefKeymap(keymap);
        if (!letter.isNull())
            return letter;
    }
    void* us = functions.usKeymap();
    return us ? functions.latinLetter(us, keycode) : QChar();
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
