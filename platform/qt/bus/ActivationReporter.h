#pragma once

#include <QAccessible>

namespace controls {

// Qt's bridge to the accessibility bus connects while the program starts, and it
// reports a window's activation only from then on: a window that became active a
// moment earlier, as the start form's can, would never be announced to a screen
// reader. So when accessibility becomes active, the window that is active by then is
// reported once more, with its focus, after the bridge has set itself up; and the
// front that checks and answers the bus's calls (BusFront.h) stands in front of the
// bridge then. It acts while it exists.
//
// Where Qt goes wrong: DBusConnection (src/gui/accessible/linux/dbusconnection.cpp)
// makes the bridge active only once it has the bus's address, asked of the session bus
// without waiting where the X screen does not give it (always on Wayland, and on X11
// when a screen reader starts after the program); QSpiAccessibleBridge then reports
// the activations that come later, never the window that is active already. Checked
// on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13); the desktop scenario start_announced
// opens the bus to Qt alone while its window is active, and fails, naming this repair,
// once Qt announces the window itself.
class ActivationReporter final : public QAccessible::ActivationObserver {
public:
    ActivationReporter();
    ~ActivationReporter() override;

    void accessibilityActiveChanged(bool active) override;
};

} // namespace controls
