#include "platform/qt/formwindows/FontFitting.h"

#include "descriptions/ControlKinds.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>
#include <limits>

namespace controls {

namespace {

// Letters that reach far above and below the line, standing for what a user types.
const QString typedSample = QStringLiteral("\u00C5\u00C9\u00CEgjpqy");

// Where a control lies on its window's device pixels. Text is laid out in logical
// pixels and drawn on device pixels; at a device-pixel ratio other than 1 a box's
// edges fall inside device pixels. offset is the control's place in the window, in
// logical pixels.
struct Pixels {
    qreal ratio;
    QPoint offset;

    qreal x(qreal logical) const { return (offset.x() + logical) * ratio; }
    qreal y(qreal logical) const { return (offset.y() + logical) * ratio; }
    // The last device row and column wholly inside a box whose last logical row is
    // bottom and whose last logical column is right: a caption's ink there looks cut.
    int lastWholeRow(int bottom) const { return int(std::floor(y(bottom + 1))) - 1; }
    int lastWholeColumn(int right) const { return int(std::floor(x(right + 1))) - 1; }
    // The first and last device rows, and the last column, that lie mostly inside a
    // frame's room, whose logical rows reach from top to bottom and whose last logical
    // column is right: ink beyond them is drawn over the frame.
    int firstRowIn(int top) const { return qRound(y(top)); }
    int lastRowIn(int bottom) const { return qRound(y(bottom + 1)) - 1; }
    int lastColumnIn(int right) const { return qRound(x(right + 1)) - 1; }
};

// The device pixels that a text's ink covers when it is drawn in a font from a start
// on a line whose top is given (both logical, in the control): the rows from top to
// bottom, and the last column, in the window's device pixels. The text is drawn as the
// window draws it, on an opaque image of those pixels around it, so that the ink is
// what the raster engine puts there at the window's ratio: where a glyph's edge falls
// inside a pixel, and where the engine puts the baseline, are its own to decide.
struct Ink {
    int top;
    int bottom;
    int right;
};

Ink inkOf(const QFont& font, const QFontMetricsF& metrics, const QString& text, qreal start,
          qreal lineTop, const Pixels& pixels) {
    const QPointF baseline(start, lineTop + metrics.ascent());
    const QRectF around = metrics.boundingRect(text).translated(baseline).adjusted(-4, -4, 4, 4);
    const QRect area(
        QPoint(int(std::floor(pixels.x(around.left()))), int(std::floor(pixels.y(around.top())))),
        QPoint(int(std::ceil(pixels.x(around.right()))),
               int(std::ceil(pixels.y(around.bottom())))));
    QImage image(area.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(pixels.ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(QPointF(pixels.offset) - QPointF(area.topLeft()) / pixels.ratio);
    painter.drawText(baseline, text);
    painter.end();

    Ink ink{std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
            std::numeric_limits<int>::min()};
    const QRgb paper = QColor(Qt::white).rgb();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == paper)
                continue;
            ink.top = std::min(ink.top, area.top() + y);
            ink.bottom = std::max(ink.bottom, area.top() + y);
            ink.right = std::max(ink.right, area.left() + x);
        }
    }
    return ink;
}

// Whether a control's text shows whole in its described box in a font, on the device
// pixels of its window. A caption is drawn where the style puts it, centred between its
// top and bottom; it shows whole when its ink leaves the box's last row and last column
// clear (ink that reaches the edge looks cut), and a push button's stays inside its
// frame. A line typed into a text box shows whole when it stays inside the frame,
// where the line edit puts it.
bool showsWhole(const FittedControl& fitted, const QFont& font, const QFontMetricsF& metrics,
                qreal ratio) {
    const QWidget* control = fitted.widget;
    const QStyle* style = control->style();
    const Pixels pixels{ratio, control->mapTo(control->window(), QPoint(0, 0))};
    const auto captionShows = [&](const QRect& contents, const QString& text) {
        const Ink ink = inkOf(font, metrics, text, contents.left(),
                              contents.top() + (contents.height() - metrics.height()) / 2, pixels);
        return ink.bottom < pixels.lastWholeRow(control->rect().bottom()) &&
               ink.right < pixels.lastWholeColumn(control->rect().right());
    };
    switch (factsOf(fitted.kind).text) {
    case TextPlace::AtTopLeft: {
        const auto* label = static_cast<const QLabel*>(control);
        return captionShows(label->contentsRect(), label->text());
    }
    case TextPlace::TypedLine: {
        const auto* box = static_cast<const QLineEdit*>(control);
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
        frame.state |= QStyle::State_Sunken;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &frame, box);
        // The line's height as the line edit takes it: the font's, or the typed text's
        // where that is taller.
        const int lineHeight = std::max(qRound(metrics.ascent()) + qRound(metrics.descent()),
                                        qRound(metrics.boundingRect(typedSample).height()));
        const Ink ink = inkOf(font, metrics, typedSample, contents.left(),
                              contents.top() + (contents.height() - lineHeight + 1) / 2, pixels);
        return ink.top >= pixels.firstRowIn(contents.top()) &&
               ink.bottom <= pixels.lastRowIn(contents.bottom());
    }
    case TextPlace::InFrame: {
        const auto* button = static_cast<const QAbstractButton*>(control);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect contents =
            style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const qreal advance = metrics.horizontalAdvance(button->text());
        const Ink ink =
            inkOf(font, metrics, button->text(), contents.left() + (contents.width() - advance) / 2,
                  contents.top() + (contents.height() - metrics.height()) / 2, pixels);
        return ink.top >= pixels.firstRowIn(contents.top()) &&
               ink.bottom <= pixels.lastRowIn(contents.bottom()) &&
               ink.right <= pixels.lastColumnIn(contents.right()) && advance <= contents.width();
    }
    case TextPlace::AfterMark: {
        const auto* button = static_cast<const QAbstractButton*>(control);
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QStyle::SubElement contents = fitted.kind == ControlKind::CheckBox
                                                ? QStyle::SE_CheckBoxContents
                                                : QStyle::SE_RadioButtonContents;
        return captionShows(style->subElementRect(contents, &option, button), button->text());
    }
    }
    return true;
}

// The smallest size that a window's controls are given, however little room they have.
constexpr qreal smallestPointSize = 6;

} // namespace

void fitFont(QWidget* client, std::span<const FittedControl> controls) {
    if (controls.empty())
        return;
    // The fit starts again from the desktop's font, as the window has it, which the
    // controls follow again where everything fits in it.
    client->setFont(QFont());
    QFont font = client->font();
    // The ratio of the device pixels that the window is drawn on.
    const qreal ratio = client->devicePixelRatioF();
    const auto allShowWhole = [&] {
        const QFontMetricsF metrics(font, client);
        return std::all_of(controls.begin(), controls.end(), [&](const FittedControl& c) {
            return showsWhole(c, font, metrics, ratio);
        });
    };
    if (allShowWhole())
        return;
    // Half points where the font is given in points, as desktops give it; pixels where
    // it is given in pixels.
    const bool inPoints = font.pointSizeF() > 0;
    for (;;) {
        if (inPoints) {
            if (font.pointSizeF() - 0.5 < smallestPointSize)
                break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        } else {
            if (font.pixelSize() <= 8)
                break;
            font.setPixelSize(font.pixelSize() - 1);
        }
        if (allShowWhole())
            break;
    }
    client->setFont(font);
}

} // namespace controls
