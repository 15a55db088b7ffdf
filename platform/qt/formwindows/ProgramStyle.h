#pragma once

#include "platform/qt/appearance/Palettes.h"
#include "platform/qt/keyboard/AccessKeys.h"
#include "platform/qt/startup/DeferredIcon.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

namespace controls {

// The program's style: the desktop's own, with what the other parts of the platform ask
// of it. Access keys and the menu bar's keys have the hints that they need (see
// accesskeys::styleGrants), and an icon that the program gives later rather than at
// start is not made at start (see DeferredIcon.h). In high contrast a text box's frame
// is drawn in the text's colour, twice as thick with the focus: Fusion draws it from
// the window's colour darkened (Qt 6.4 and 6.8), 2:1 on white.
class ProgramStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_FrameLineEdit || !appearance::isHighContrast(option->palette)) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal width = option->state & State_HasFocus ? 2 : 1;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(option->palette.color(QPalette::Text), width));
        painter->setBrush(Qt::NoBrush);
        const qreal inset = width / 2;
        painter->drawRoundedRect(QRectF(option->rect).adjusted(inset, inset, -inset, -inset), 2, 2);
        painter->restore();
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
