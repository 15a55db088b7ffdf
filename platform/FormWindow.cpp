#include "platform/FormWindow.h"

#include "platform/QtPlatform.h"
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
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QToolButton>

#include <algorithm>
#include <cmath>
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

// The pixels that a text's ink covers when it is drawn in a font from a start on a line
// whose top is given: the rows from top to bottom, and the last column. The glyphs sit
// on a baseline that the line puts at a whole pixel.
struct Ink {
    int top;
    int bottom;
    int right;
};

Ink inkOf(const QFontMetricsF& metrics, const QString& text, qreal start, qreal lineTop) {
    const QRectF ink = metrics.tightBoundingRect(text);
    const int baseline = qRound(lineTop + metrics.ascent());
    return {baseline + int(std::floor(ink.top())), baseline + int(std::ceil(ink.bottom())) - 1,
            int(std::ceil(start + ink.right())) - 1};
}

// Whether a control's text shows whole in its described box in a font. A caption is
// drawn where the style puts it, centred between its top and bottom; it shows whole
// when its ink leaves the box's last row and last column clear (ink that reaches the
// edge looks cut), and a push button's stays inside its frame. A line typed into a
// text box shows whole when it stays inside the frame, where the line edit puts it.
bool showsWhole(const QWidget* control, const QFontMetricsF& metrics) {
    const QStyle* style = control->style();
    const auto captionShows = [&metrics, control](const QRect& room, const QString& text) {
        const Ink ink =
            inkOf(metrics, text, room.left(), room.top() + (room.height() - metrics.height()) / 2);
        return ink.bottom < control->rect().bottom() && ink.right < control->rect().right();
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
        const Ink ink = inkOf(metrics, typedSample, room.left(),
                              room.top() + (room.height() - lineHeight + 1) / 2);
        return ink.top >= room.top() && ink.bottom <= room.bottom();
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
                inkOf(metrics, button->text(), room.left() + (room.width() - advance) / 2,
                      room.top() + (room.height() - metrics.height()) / 2);
            return ink.top >= room.top() && ink.bottom <= room.bottom() &&
                   ink.right <= room.right() && advance <= room.width();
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
    const auto allShowWhole = [&] {
        const QFontMetricsF metrics(font, client);
        return std::all_of(controls.begin(), controls.end(),
                           [&metrics](const QWidget* c) { return showsWhole(c, metrics); });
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
        // The button that shows the titles that do not fit gets its icon when it first
        // shows, not at start-up (the style gives the bar none).
        if (auto* extension = bar->findChild<QToolButton*>()) {
            extension->installEventFilter(this);
            m_menuExtension = extension;
        }
        std::size_t nextIndex = 0;
        buildMenu(bar, description.menuTree, nextIndex);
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
                        [this, handler] { dispatch(handler); });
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
                connect(action, &QAction::triggered, this, [this, handler] { dispatch(handler); });
        } else {
            auto* subMenu = new QMenu(toQString(item.caption), menu);
            subMenu->setObjectName(toQString(item.name));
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

void FormWindow::dispatch(Handler handler) {
    m_platform.dispatchEvent(handler, m_instance);
}

bool FormWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter presses the push button that has the focus, as Space does and as on
        // every desktop.
        if (auto* button = qobject_cast<QPushButton*>(watched); button && isEnter(key)) {
            if (!key->isAutoRepeat())
                button->click();
            return true;
        }
        if (watched == menuWidget())
            return moveThroughMenuBar(key);
    }
    if (watched == m_menuExtension && event->type() == QEvent::Show &&
        m_menuExtension->icon().isNull())
        m_menuExtension->setIcon(style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton,
                                                       nullptr, m_menuExtension));
    return QMainWindow::eventFilter(watched, event);
}

bool FormWindow::moveThroughMenuBar(QKeyEvent* key) {
    // The arrow keys move through the titles, a disabled one too (the style allows it).
    // Qt highlights a disabled title that the keys reach but neither paints nor reports
    // it, so the window does both, and a screen reader says that it is unavailable.
    QMenuBar* bar = menuBar();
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
