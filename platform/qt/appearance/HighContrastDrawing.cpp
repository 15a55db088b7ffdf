#include "platform/qt/appearance/HighContrastDrawing.h"

#include "platform/qt/appearance/Palettes.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace controls::appearance {

namespace {

// A painter's state kept for one drawing, antialiased, with a pen of the text's colour.
class TextColourPen {
public:
    TextColourPen(QPainter* painter, const QStyleOption* option, qreal width) : m_painter(painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(option->palette.color(QPalette::Text), width));
    }
    ~TextColourPen() { m_painter->restore(); }
    TextColourPen(const TextColourPen&) = delete;
    TextColourPen& operator=(const TextColourPen&) = delete;

private:
    QPainter* m_painter;
};

// A rectangle's outline drawn inside it with a pen of this width.
QRectF inside(const QRect& rect, qreal width) {
    const qreal inset = width / 2;
    return QRectF(rect).adjusted(inset, inset, -inset, -inset);
}

// A frame in the text's colour around a control, twice as thick with the focus, filled
// with a colour or with nothing.
void drawFrame(const QStyleOption* option, QPainter* painter, const QBrush& fill) {
    const qreal width = option->state & QStyle::State_HasFocus ? 2 : 1;
    const TextColourPen pen(painter, option, width);
    painter->setBrush(fill);
    painter->drawRoundedRect(inside(option->rect, width), 2, 2);
}

// The square indicator's box, or the option button's circle, of the side that the style
// gives, on the base's colour, with its mark where it is on.
void drawIndicator(const QStyleOption* option, QPainter* painter, bool round) {
    const qreal side = std::min(option->rect.width(), option->rect.height());
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(option->rect).center());
    const TextColourPen pen(painter, option, 1);
    painter->setBrush(option->palette.color(QPalette::Base));
    const QRectF outline = box.adjusted(0.5, 0.5, -0.5, -0.5);
    if (round)
        painter->drawEllipse(outline);
    else
        painter->drawRect(outline);
    if (!(option->state & (QStyle::State_On | QStyle::State_NoChange)))
        return;
    const QColor mark = option->palette.color(QPalette::Text);
    if (round) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        painter->drawEllipse(box.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28));
        return;
    }
    painter->setPen(
        QPen(mark, std::max<qreal>(1.5, side / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (option->state & QStyle::State_NoChange) {
        painter->drawLine(QPointF(box.left() + side * 0.25, box.center().y()),
                          QPointF(box.right() - side * 0.25, box.center().y()));
        return;
    }
    QPainterPath tick;
    tick.moveTo(box.left() + side * 0.22, box.top() + side * 0.52);
    tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.72);
    tick.lineTo(box.left() + side * 0.78, box.top() + side * 0.30);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(tick);
}

} // namespace

bool drawInHighContrast(QStyle::PrimitiveElement element, const QStyleOption* option,
                        QPainter* painter) {
    if (!isHighContrast(option->palette))
        return false;
    switch (element) {
    case QStyle::PE_FrameLineEdit:
        drawFrame(option, painter, Qt::NoBrush);
        return true;
    case QStyle::PE_PanelButtonCommand:
        // Pressed, the button's face takes the second shade of the background.
        drawFrame(option, painter,
                  option->palette.color(option->state & (QStyle::State_Sunken | QStyle::State_On)
                                            ? QPalette::AlternateBase
                                            : QPalette::Button));
        return true;
    case QStyle::PE_IndicatorRadioButton:
        drawIndicator(option, painter, true);
        return true;
    case QStyle::PE_IndicatorCheckBox:
        drawIndicator(option, painter, false);
        return true;
    default:
        return false;
    }
}

} // namespace controls::appearance
