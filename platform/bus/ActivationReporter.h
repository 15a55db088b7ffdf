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
class ActivationReporter final : public QAccessible::ActivationObserver {
public:
    ActivationReporter();
    ~ActivationReporter() override;

    void accessibilityActiveChanged(bool active) override;
};

} // namespace controls
