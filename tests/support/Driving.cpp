/*
 * Drives the program's live Qt windows with QTest events and reads back what they hold. Menu
 * choices follow a path of item names, by access keys taken from Form1's menu description or by
 * mouse matched against each QAction's object name; both stop at the first step that fails and
 * return its reason, or an empty string on success. Controls are found by object name, and a
 * missing control or changes file stops the test with qFatal. quietPlatformNotes passes other
 * messages on to whatever handler it replaced.
 */
#include "Driving.h"

#include "UserModel.h"

#include "platform/qt/formwindows/QtPlatform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>

namespace controls {

QMainWindow* showStartForm(QtPlatform& platform) {
    platform.registry().show(FormId::Form1);
    // A window that is not a QMainWindow gives null here, and the function then returns null
    // without waiting.
    auto* form1 = qobject_cast<QMainWindow*>(platform.window(FormId::Form1));
    return form1 && QTest::qWaitForWindowActive(form1) ? form1 : nullptr;
}

QString text(std::string_view latin1) {
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}

QString stateOf(const QWidget* window) {
    std::map<std::string, bool> checked;
    std::map<std::string, std::u16string> typed;
    // Checkable buttons (options and boxes) go to checked, line edits to typed; each std::map
    // keeps its entries sorted by name.
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (auto* button = qobject_cast<const QAbstractButton*>(widget);
            button && button->isCheckable())
            checked[button->objectName().toStdString()] = button->isChecked();
        else if (auto* box = qobject_cast<const QLineEdit*>(widget))
            typed[box->objectName().toStdString()] = box->text().toStdU16String();
    }
    return QString::fromStdU16String(model::stateText(checked, typed));
}

int formWindowCount() {
    // The list holds hidden top-level widgets too, so forms made but not shown still count.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return int(std::count_if(windows.begin(), windows.end(),
                             [](QWidget* w) { return qobject_cast<QMainWindow*>(w) != nullptr; }));
}

QWidget* control(const QWidget* window, std::string_view name) {
    // findChild searches all descendants, not only direct children.
    auto* widget = window->findChild<QWidget*>(text(name));
    if (!widget)
        qFatal("no control %.*s on %s", int(name.size()), name.data(),
               qPrintable(window->objectName()));
    return widget;
}

void makeUsersChange(QWidget* window) {
    QFile file(QStringLiteral(CONTROLS_USERS_CHANGES));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", CONTROLS_USERS_CHANGES);
    // A file that is not a JSON object, or has no key for this window, yields an empty object,
    // which the next check rejects.
    const QJsonObject change =
        QJsonDocument::fromJson(file.readAll()).object().value(window->objectName()).toObject();
    if (change.isEmpty())
        qFatal("%s holds no change of %s", CONTROLS_USERS_CHANGES,
               qPrintable(window->objectName()));
    // All clicks come before any typing, each in the order the array lists it.
    for (const QJsonValue name : change.value(QLatin1String("click")).toArray())
        click(control(window, name.toString().toStdString()));
    // Each entry is a pair of control name and text; the box is clicked first so that it has the
    // focus the key clicks go to.
    for (const QJsonValue typing : change.value(QLatin1String("type")).toArray()) {
        QWidget* box = control(window, typing[0].toString().toStdString());
        click(box);
        QTest::keyClicks(box, typing[1].toString());
    }
}

void click(QWidget* widget) {
    // Eight pixels in at mid-height lies on the indicator of an option or box and is still inside
    // a push button.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
}

void commitText(QWidget* widget, const QString& text) {
    // Only a commit string is set, so the text goes in at once with no preedit shown.
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(widget, &event);
}

QString chooseByKeys(QMainWindow* form1, std::span<const std::string_view> path) {
    // Alt has to reach Form1's own window, so it is activated and awaited first.
    form1->activateWindow();
    if (!QTest::qWaitForWindowActive(form1))
        return "Form1 did not become active";
    bool first = true;
    for (std::string_view name : path) {
        char accessKeyOfItem = '\0';
        forEachMenuItem(form1Description.menuTree, [&](const MenuDescription& item, auto) {
            if (item.name == name)
                accessKeyOfItem = accessKey(item.caption);
        });
        // A name missing from the whole menu tree leaves the key as '\0'.
        if (!accessKeyOfItem)
            return "Form1 has no menu item " + text(name);
        // Letter keys in Qt::Key equal their upper-case code points, so 'o' becomes Qt::Key_O.
        const auto key = Qt::Key(QChar(accessKeyOfItem).toUpper().unicode());
        // The first key goes with Alt to the window to open the title's menu; later keys go to
        // whichever popup is open.
        if (first)
            QTest::keyClick(form1->windowHandle(), key, Qt::AltModifier);
        else if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, key);
        else
            return "no menu is open to take the key of " + text(name);
        first = false;
    }
    return {};
}

QString chooseByMouse(QMainWindow* form1, std::span<const std::string_view> path) {
    QMenuBar* bar = form1->menuBar();
    // Starts as the bar and becomes the active popup after each choice, or null when none opened.
    QWidget* menu = bar;
    for (std::string_view name : path) {
        if (!menu)
            return "no menu is open to show " + text(name);
        const QList<QAction*> actions = menu->actions();
        const auto found = std::find_if(actions.begin(), actions.end(),
                                        [&](QAction* a) { return a->objectName() == text(name); });
        if (found == actions.end())
            return "the open menu has no item " + text(name);
        // The bar takes a plain click at the title's centre; popups need the moves below.
        if (menu == bar) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(*found).center());
        } else {
            // A person moves the pointer into the open menu and down to the item, then
            // clicks. Qt's menus rely on it: a click without that movement since the
            // menu opened closes the menu instead of choosing the item.
            QWindow* popup = menu->windowHandle();
            const QPoint target = static_cast<QMenu*>(menu)->actionGeometry(*found).center();
            const QPoint start(1, 1);
            constexpr int moves = 12;
            for (int move = 1; move <= moves; ++move)
                QTest::mouseMove(popup, start + (target - start) * move / moves);
            QTest::mouseClick(popup, Qt::LeftButton, {}, target);
        }
        // After the last item this may be null, which is harmless since the loop ends.
        menu = QApplication::activePopupWidget();
    }
    return {};
}

namespace {

QtMessageHandler testHandler = nullptr;

void dropPlatformNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Only messages with this prefix are dropped; all others reach the earlier handler unchanged.
    if (!message.startsWith("This plugin does not support"))
        testHandler(type, context, message);
}

} // namespace

void quietPlatformNotes() {
    testHandler = qInstallMessageHandler(dropPlatformNotes);
}

void closeMenus() {
    // Closing one popup can leave its parent menu active, so this repeats until no popup is left.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace controls
