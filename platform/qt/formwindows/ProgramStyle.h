#pragma once

#include "platform/qt/keyboard/AccessKeys.h"
#include "platform/qt/startup/DeferredIcon.h"

#include <QProxyStyle>

namespace controls {

// The program's style: the desktop's own, with what the other parts of the platform ask
// of it. Access keys and the menu bar's keys have the hints that they need (see
// accesskeys::styleGrants), and an icon that the program gives later rather than at
// start is not made at start (see DeferredIcon.h).
class ProgramStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (accesskeys::styleGrants(hint))
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (startup::iconIsDeferred(icon, widget))
            return {};
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace controls
