#pragma once

#include "descriptions/Records.h"

#include <span>

class QWidget;

namespace controls {

// A control with its kind, which says where its text stands.
struct FittedControl {
    QWidget* widget = nullptr;
    ControlKind kind = ControlKind::Label;
};

// Gives the controls of a window the desktop's font, or, where their text would not
// show whole in the boxes that the description gives them, the largest smaller size
// of it at which all of it does: one size for the whole window, so that its texts
// still look alike. The boxes keep their described size, and a user who needs larger
// text gets it by the desktop's scale, which enlarges the boxes too. The fit holds for
// the device-pixel ratio that the window has now; fitted again, it starts afresh.
void fitFont(QWidget* client, std::span<const FittedControl> controls);

} // namespace controls
