#include "platform/qt/formwindows/FormWindow.h"

#include "descriptions/ControlKinds.h"
#include "descriptions/Twips.h"
#include "platform/qt/formwindows/FontFitting.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "platform/qt/keyboard/AccessKeys.h"
#include "platform/qt/startup/DeferredIcon.h"
#include "platform/qt/support/Text.h"
#include "platform/qt/textbox/TextBox.h"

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
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace controls {

namespace {

// Whether a key is Enter, the main one or the keypad's, without a modifier.
bool isEnter(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Makes an option the one Tab stop of its group, the option buttons of its parent.
void makeGroupsTabStop(QRadioButton* stop) {
    for (QRadioButton* option :
         stop->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        const int policy = option->focusPolicy();
        option->setFocusPolicy(
            Qt::FocusPolicy(option == stop ? policy | Qt::TabFocus : policy & ~Qt::TabFocus));
    }
}

QWidget* makePushButton(const QString& caption, QWidget* client, QObject* keys) {
    auto* button = new QPushButton(caption, client);
    // Neither the default nor the cancel button: Escape presses nothing, and Enter
    // presses the button only while it has the focus (the window sees to that).
    button->setAutoDefault(false);
    button->setDefault(false);
    button->installEventFilter(keys);
    return button;
}

QWidget* makeCheckBox(const QString& caption, QWidget* client, QObject*) {
    return new QCheckBox(caption, client);
}

QWidget* makeOptionButton(const QString& caption, QWidget* client, QObject*) {
    // Option buttons that share a parent form one exclusive group, which is one Tab
    // stop: its selected option, however it came to be selected. Qt moves the stop
    // only to an option that takes the focus (QAbstractButtonPrivate::fixFocusPolicy,
    // on focus in; Qt 6.4 and 6.8), so an option that a screen reader selects by its
    // toggle action, which moves no focus, left Tab to land on the one before.
    // qt_faults_test's optionSelectedWithoutFocusIsNoTabStop tells when Qt mends it.
    auto* option = new QRadioButton(caption, client);
    QObject::connect(option, &QAbstractButton::toggled, option, [option](bool selected) {
        if (selected)
            makeGroupsTabStop(option);
    });
    return option;
}

QWidget* makeTextBox(const QString&, QWidget* client, QObject*) {
    return createTextBox(client);
}

QWidget* makeLabel(const QString& caption, QWidget* client, QObject*) {
    auto* label = new QLabel(caption, client);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The widget that each kind of control is, one row per kind; keys is the window, which
// takes a push button's Enter.
struct WidgetOfKind {
    ControlKind kind;
    QWidget* (*make)(const QString& caption, QWidget* client, QObject* keys);
};

constexpr WidgetOfKind widgetsOfKinds[] = {
    {ControlKind::CommandButton, makePushButton},
    {ControlKind::CheckBox, makeCheckBox},
    {ControlKind::OptionButton, makeOptionButton},
    {ControlKind::TextBox, makeTextBox},
    {ControlKind::Label, makeLabel},
};
static_assert(oneRowPerKind(widgetsOfKinds), "each kind of control needs its widget, in order");

QWidget* createControl(const ControlDescription& control, QWidget* client, QObject* keys) {
    return widgetsOfKinds[std::size_t(control.kind)].make(toQString(control.caption.value_or("")),
                                                          client, keys);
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
        buildMenu(bar, description.menuTree, 0);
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
    m_fitted.assign(controls.size(), {});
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
        m_fitted[std::size_t(control.tabIndex)] = {widget, control.kind};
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

    fitFontToScale();
}

void FormWindow::fitFontToScale() {
    // The font is fitted on the device pixels that the window is drawn on. They change
    // with the screen, and on a Wayland desktop at a fractional scale also each time
    // the window is shown, when the compositor tells it its scale; while it is hidden,
    // Qt's Wayland plugin gives it the screen's whole scale, at which it does not show.
    const qreal ratio = devicePixelRatioF();
    if (ratio == m_fittedRatio)
        return;
    m_fittedRatio = ratio;
    fitFont(centralWidget(), m_fitted);
}

bool FormWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        if (isVisible())
            fitFontToScale();
        break;
    case QEvent::Show:
        fitFontToScale(); // For a screen changed while the window was hidden.
        // Qt moves the focus of a hidden window on to its next control when the window
        // is made active while hidden, as it is when the window manager hands a window
        // that it has just closed the focus back after its Alt+F4 (QApplication::
        // setActiveWindow finds the focus control hidden; Qt 6.4 and 6.8 on X11). The
        // window comes back with the focus where the person left it.
        if (m_focusWhenHidden && focusWidget() != m_focusWhenHidden)
            m_focusWhenHidden->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::Hide:
        m_focusWhenHidden = focusWidget();
        break;
    default:
        break;
    }
    return QMainWindow::event(event);
}

void FormWindow::buildMenu(QWidget* menu, std::span<const MenuDescription> items,
                           std::size_t first) {
    forEachItemOfLevel(items, first, [&](const MenuDescription& item, std::size_t index) {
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
            buildMenu(subMenu, item.subItems, index + 1);
            action = subMenu->menuAction();
        }
        action->setObjectName(toQString(item.name));
        action->setEnabled(item.enabled);
        menu->addAction(action);
    });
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
        // it said nothing of it. Qt alone presses no push button by Enter outside a
        // dialog (QPushButton::keyPressEvent, qpushbutton.cpp; Qt 6.4 and 6.8), and in a
        // dialog on the press; qt_faults_test's enterPressesNoPushButtonOutsideADialog
        // tells when that changes.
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
    // it (QMenuBarPrivate::setCurrentAction, qmenubar.cpp, on Qt 6.4 and 6.8), so the
    // window does both, and a screen reader says that it is unavailable.
    // qt_faults_test's disabledTitleReachedIsNotPainted fails once Qt paints it.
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
