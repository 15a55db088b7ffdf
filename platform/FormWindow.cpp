#include "platform/FormWindow.h"

#include "platform/AccessKeys.h"
#include "platform/QtPlatform.h"
#include "platform/StartUp.h"
#include "platform/Text.h"
#include "platform/TextBox.h"
#include "platform/Twips.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace controls {

namespace {

// Whether a key is Enter, the main one or the keypad's, without a modifier.
bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QWidget* createControl(const ControlDescription& control, QWidget* client, QObject* keys) {
    const QString caption = toQString(control.caption.value_or(""));
    switch (control.kind) {
    case ControlKind::CommandButton: {
        auto* button = new QPushButton(caption, client);
        // Neither the default nor the cancel button: Escape presses nothing, and Enter
        // presses the button only while it has the focus (the window sees to that).
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(keys);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(caption, client);
    case ControlKind::OptionButton:
        // Option buttons that share a parent form one exclusive group.
        return new QRadioButton(caption, client);
    case ControlKind::TextBox:
        return createTextBox(client);
    case ControlKind::Label: {
        auto* label = new QLabel(caption, client);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    }
    return nullptr;
}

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
bool showsWhole(const QWidget* control, const QFont& font, const QFontMetricsF& metrics,
                qreal ratio) {
    const QStyle* style = control->style();
    const Pixels pixels{ratio, control->mapTo(control->window(), QPoint(0, 0))};
    const auto captionShows = [&](const QRect& room, const QString& text) {
        const Ink ink = inkOf(font, metrics, text, room.left(),
                              room.top() + (room.height() - metrics.height()) / 2, pixels);
        return ink.bottom < pixels.lastWholeRow(control->rect().bottom()) &&
               ink.right < pixels.lastWholeColumn(control->rect().right());
    };
    if (auto* label = qobject_cast<const QLabel*>(control))
        return captionShows(label->contentsRect(), label->text());
    if (auto* box = qobject_cast<const QLineEdit*>(control)) {
        QStyleOptionFrame frame;
        frame.initFrom(box);
        frame.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
        frame.state |= QStyle::State_Sunken;
        const QRect room = style->subElementRect(QStyle::SE_LineEditContents, &frame, box);
        // The line's height as the line edit takes it: the font's, or the typed text's
        // where that is taller.
        const int lineHeight = std::max(qRound(metrics.ascent()) + qRound(metrics.descent()),
                                        qRound(metrics.boundingRect(typedSample).height()));
        const Ink ink = inkOf(font, metrics, typedSample, room.left(),
                              room.top() + (room.height() - lineHeight + 1) / 2, pixels);
        return ink.top >= pixels.firstRowIn(room.top()) &&
               ink.bottom <= pixels.lastRowIn(room.bottom());
    }
    if (auto* button = qobject_cast<const QAbstractButton*>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        if (qobject_cast<const QPushButton*>(button)) {
            const QRect room =
                style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            const qreal advance = metrics.horizontalAdvance(button->text());
            const Ink ink =
                inkOf(font, metrics, button->text(), room.left() + (room.width() - advance) / 2,
                      room.top() + (room.height() - metrics.height()) / 2, pixels);
            return ink.top >= pixels.firstRowIn(room.top()) &&
                   ink.bottom <= pixels.lastRowIn(room.bottom()) &&
                   ink.right <= pixels.lastColumnIn(room.right()) && advance <= room.width();
        }
        const QStyle::SubElement contents = qobject_cast<const QCheckBox*>(button)
                                                ? QStyle::SE_CheckBoxContents
                                                : QStyle::SE_RadioButtonContents;
        return captionShows(style->subElementRect(contents, &option, button), button->text());
    }
    return true;
}

// The smallest size that a window's controls are given, however little room they have.
constexpr qreal smallestPointSize = 6;

// Gives the controls of a window the desktop's font, or, where their text would not
// show whole in the boxes that the description gives them, the largest smaller size
// of it at which all of it does: one size for the whole window, so that its texts
// still look alike. The boxes keep their described size, and a user who needs larger
// text gets it by the desktop's scale, which enlarges the boxes too.
void fitFont(QWidget* client, std::span<QWidget* const> controls) {
    if (controls.empty())
        return;
    QFont font = client->font();
    // The ratio of the screen that the window opens on.
    const qreal ratio = client->devicePixelRatioF();
    const auto allShowWhole = [&] {
        const QFontMetricsF metrics(font, client);
        return std::all_of(controls.begin(), controls.end(),
                           [&](const QWidget* c) { return showsWhole(c, font, metrics, ratio); });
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

} // namespace

FormWindow::FormWindow(FormInstance& instance, FrameClose frameClose, QtPlatform& platform)
    : m_instance(instance), m_frameClose(frameClose), m_platform(platform) {
    const FormDescription& description = instance.formClass().description;
    setObjectName(toQString(description.name));
    setWindowTitle(toQString(description.caption));

    // Twips become pixels at the window's logical density, with Qt's own scaling.
    const int dpiX = logicalDpiX();
    const int dpiY = logicalDpiY();
    auto* client = new QWidget(this);
    setCentralWidget(client);
    buildControls(client, dpiX, dpiY);
    // A form takes the focus itself when none of its controls can, as Form1 does.
    if (!focusWidget()) {
        client->setFocusPolicy(Qt::StrongFocus);
        client->setFocus();
    }
    if (!description.menuTree.empty()) {
        QMenuBar* bar = menuBar();
        bar->installEventFilter(this);
        // The button that shows the titles that do not fit gets its icon when it
        // shows, not at start-up (the style gives the bar none).
        if (auto* extension = bar->findChild<QToolButton*>())
            startup::giveIconWhenShown(extension);
        std::size_t nextIndex = 0;
        buildMenu(bar, description.menuTree, nextIndex);
    }

    // Where the window first appears. The window manager places a window that the
    // program gives no position, which is what every description asks for.
    switch (description.startUpPosition) {
    case StartUpPosition::WindowManager:
        break;
    }

    // The description gives the size of the client area; the menu bar lies above it.
    const int menuHeight = description.menuTree.empty() ? 0 : menuBar()->sizeHint().height();
    resize(twipsToPixels(description.clientWidth, dpiX),
           twipsToPixels(description.clientHeight, dpiY) + menuHeight);
}

void FormWindow::buildControls(QWidget* client, int dpiX, int dpiY) {
    const std::span<const ControlDescription> controls =
        m_instance.formClass().description.controls;

    // The controls are made in one pass in the description's order, as Qt's form
    // compiler makes them; no two overlap, so the order in which they stack shows
    // nowhere. Each takes its place in tab order, which the description gives as the
    // indexes 0 to n - 1, each once (the description does not compile otherwise).
    std::vector<QWidget*> inTabOrder(controls.size());
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const ControlDescription& control = controls[index];
        QWidget* widget = createControl(control, client, this);
        widget->setObjectName(toQString(control.name));
        widget->setGeometry(twipsToPixels(control.left, dpiX), twipsToPixels(control.top, dpiY),
                            twipsToPixels(control.width, dpiX),
                            twipsToPixels(control.height, dpiY));
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (Handler handler = clickHandler(EventSource::Kind::Control, index))
                connect(button, &QAbstractButton::clicked, this,
                        [this, handler] { m_platform.dispatchEvent(handler, m_instance); });
        }
        inTabOrder[std::size_t(control.tabIndex)] = widget;
    }

    // Then the focus chain, from the tab indexes. Labels never take the focus, so the
    // chain links the controls that can.
    QWidget* previousFocusable = nullptr;
    for (QWidget* widget : inTabOrder) {
        if (!(widget->focusPolicy() & Qt::TabFocus))
            continue;
        if (previousFocusable)
            QWidget::setTabOrder(previousFocusable, widget);
        else
            widget->setFocus(); // The window's first control in tab order starts with the focus.
        previousFocusable = widget;
    }

    // A rule of this platform that no description states: a label names the text box
    // that follows it in tab order, which is how a screen reader names the box.
    for (std::size_t tab = 1; tab < inTabOrder.size(); ++tab)
        if (auto* label = qobject_cast<QLabel*>(inTabOrder[tab - 1]);
            label && qobject_cast<QLineEdit*>(inTabOrder[tab]))
            label->setBuddy(inTabOrder[tab]);

    fitFont(client, inTabOrder);
}

void FormWindow::buildMenu(QWidget* menu, std::span<const MenuDescription> items,
                           std::size_t& nextIndex) {
    for (const MenuDescription& item : items) {
        // Items are numbered in tree order, each before its sub-items, as bindings name them.
        const std::size_t index = nextIndex++;
        QAction* action = nullptr;
        if (item.subItems.empty()) {
            action = new QAction(toQString(item.caption), menu);
            if (Handler handler = clickHandler(EventSource::Kind::MenuItem, index))
                connect(action, &QAction::triggered, this,
                        [this, handler] { m_platform.dispatchEvent(handler, m_instance); });
        } else {
            auto* subMenu = new QMenu(toQString(item.caption), menu);
            subMenu->setObjectName(toQString(item.name));
            subMenu->installEventFilter(this); // For its access keys in every layout.
            buildMenu(subMenu, item.subItems, nextIndex);
            action = subMenu->menuAction();
        }
        action->setObjectName(toQString(item.name));
        action->setEnabled(item.enabled);
        menu->addAction(action);
    }
}

Handler FormWindow::clickHandler(EventSource::Kind kind, std::size_t index) const {
    const EventSource source{kind, std::uint16_t(index), {}};
    return boundHandler(m_instance.formClass().bindings, source, Event::Click);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    // The menu of the bar's extension button, which holds the titles that do not fit,
    // is made by the bar when it first needs it; it takes the titles' access keys in
    // every layout from its first showing, when it is polished.
    if (event->type() == QEvent::ChildPolished && watched == menuWidget()) {
        if (auto* extension = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
            extension->installEventFilter(this);
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter presses the push button that has the focus, as Space does and as on
        // every desktop: the button is down while the key is held and is pressed once,
        // when the key is let go. So the key's release, too, reaches the window that had
        // its press, before the pressed button hides it. Orca looks for the active window
        // when it hears a key and none is active: a release heard while the next window
        // becomes active made it take that window for one it had announced already, and
        // it said nothing of it.
        if (auto* button = qobject_cast<QPushButton*>(watched); button && isEnter(key)) {
            if (key->isAutoRepeat())
                return true;
            if (event->type() == QEvent::KeyPress) {
                button->setDown(true);
            } else if (button->isDown()) {
                button->setDown(false);
                button->click();
            }
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == menuWidget())
            return moveThroughMenuBar(key);
        if (auto* menu = qobject_cast<QMenu*>(watched))
            return accesskeys::sendAsLatin(menu, *key, menu->actions());
    }
    return QMainWindow::eventFilter(watched, event);
}

void FormWindow::keyPressEvent(QKeyEvent* key) {
    // Alt and a key that no shortcut took: in a layout of another script than Latin,
    // the key's Latin letter opens the title that it marks, as it would in a Latin one.
    if (menuWidget() && key->modifiers().testFlag(Qt::AltModifier) &&
        accesskeys::sendAsLatin(menuBar(), *key, menuBar()->actions()))
        return;
    QMainWindow::keyPressEvent(key);
}

bool FormWindow::moveThroughMenuBar(QKeyEvent* key) {
    // The arrow keys move through the titles, a disabled one too (the style allows it).
    // Qt highlights a disabled title that the keys reach but neither paints nor reports
    // it, so the window does both, and a screen reader says that it is unavailable.
    QMenuBar* bar = menuBar();
    if (accesskeys::sendAsLatin(bar, *key, bar->actions()))
        return true; // The bar has had the key again, as its Latin letter.
    QAction* before = bar->activeAction();
    static_cast<QObject*>(bar)->event(key); // The bar handles the key as it always does.
    QAction* now = bar->activeAction();
    if (now && now != before && !now->isEnabled()) {
        bar->update(bar->actionGeometry(now));
        if (QAccessible::isActive()) {
            QAccessibleEvent focus(bar, QAccessible::Focus);
            focus.setChild(int(bar->actions().indexOf(now)));
            QAccessible::updateAccessibility(&focus);
        }
    }
    return true;
}

void FormWindow::closeEvent(QCloseEvent* event) {
    // Closing through the frame hides the window and keeps everything in it; the
    // start form's window ends the run instead.
    event->accept();
    if (m_frameClose == FrameClose::EndsRun)
        QCoreApplication::quit();
}

} // namespace controls
