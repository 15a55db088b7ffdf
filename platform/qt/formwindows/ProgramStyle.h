#pragma once

#include "platform/qt/appearance/HighContrastDrawing.h"
#include "platform/qt/keyboard/AccessKeys.h"
#include "platform/qt/startup/DeferredIcon.h"

#include <QProxyStyle>

namespace controls {

// The program's style: the desktop's own, with what the other parts of the platform ask
// of it. Access keys and the menu bar's keys have the hints that they need (see
// accesskeys::styleGrants), and an icon that the program gives later rather than at
// start is not made at start (see DeferredIcon.h). In high contrast the controls' frames
// are drawn in the text's colour (see HighContrastDrawing.h).
class ProgramStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (!appearance::drawInHighContrast(element, option, painter))
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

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
