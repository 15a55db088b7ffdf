#pragma once

#include "platform/StartUp.h"

#include <QProxyStyle>

namespace controls {

// Access keys are shown underlined at all times, not only while Alt is held, where the
// style asks Qt whether to underline them (Qt's own styles, and Qt's GTK theme). Breeze,
// Plasma 6's style for Qt 6 programs, draws menus by Plasma's own setting for them
// (System Settings, Application Style: by default underlined while Alt is held), as in
// every program there, and the program follows it. The arrow keys reach a disabled menu
// title too, so that a screen reader can tell that it is there and unavailable; it
// still does not open.
class AccessKeyStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_UnderlineShortcut || hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // An icon that the program gives later rather than at start (see StartUp.h).
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (startup::iconIsDeferred(icon, widget))
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace controls
