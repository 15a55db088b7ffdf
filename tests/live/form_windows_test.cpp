// The live windows on Qt's offscreen platform, driven by keys and mouse clicks.

#include "CommandRows.h"
#include "Driving.h"
#include "KeyboardWalks.h"
#include "LiveWindows.h"
#include "platform/qt/formwindows/FormWindow.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "program/Program.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace controls;

namespace {

// One line per menu item, indented by depth: what the user sees of it.
void describeMenu(std::span<const MenuDescription> items, int depth, QStringList& lines) {
    // For each described item, one line of name, caption, enabled state and Alt key, then its
    // sub-items one level deeper at two more spaces, so a title sits at column 0 and its items at
    // column 2. The live menu is described by the overload below in the same format, so the two
    // lists can be compared as text.
    for (const MenuDescription& item : items) {
        // The access key is upper-cased so that it reads the way QKeySequence::mnemonic renders
        // the live side's key, as in "Alt+G" for a caption "&Go".
        const QString key = QStringLiteral("Alt+") + QChar(accessKey(item.caption)).toUpper();
        lines << QString(depth * 2, ' ') + text(item.name) + " \"" + text(item.caption) + "\" " +
                     (item.enabled ? "enabled" : "disabled") + " " + key;
        describeMenu(item.subItems, depth + 1, lines);
    }
}

// The live counterpart walks the actions of a menu bar or menu in their order and recurses into
// each action's menu. A separator, a checkable action, a shortcut or a hidden action adds a flag
// that no described line carries, so such an action makes the comparison fail and names the
// action.
void describeMenu(const QWidget* menu, int depth, QStringList& lines) {
    for (const QAction* action : menu->actions()) {
        QString flags;
        if (action->isSeparator() || action->isCheckable() || !action->shortcut().isEmpty() ||
            !action->isVisible())
            flags = " unexpected separator, check mark, shortcut or hidden item";
        lines << QString(depth * 2, ' ') + action->objectName() + " \"" + action->text() + "\" " +
                     (action->isEnabled() ? "enabled" : "disabled") + " " +
                     QKeySequence::mnemonic(action->text()).toString() + flags;
        // An action has a menu for a title or a sub-menu; its items get the next depth, as the
        // described subItems do.
        if (action->menu())
            describeMenu(action->menu(), depth + 1, lines);
    }
}

// The role by which a screen reader names each kind of control.
QAccessible::Role roleOf(ControlKind kind) {
    // A fixed table searched in order; a kind with no row gets NoRole, which no live control's
    // role is expected to match.
    constexpr std::pair<ControlKind, QAccessible::Role> roles[] = {
        {ControlKind::CommandButton, QAccessible::Button},
        {ControlKind::CheckBox, QAccessible::CheckBox},
        {ControlKind::OptionButton, QAccessible::RadioButton},
        {ControlKind::TextBox, QAccessible::EditableText},
        {ControlKind::Label, QAccessible::StaticText},
    };
    for (const auto& [candidate, role] : roles)
        if (candidate == kind)
            return role;
    return QAccessible::NoRole;
}

// The role as the accessibility layer reports it; a widget that has no accessible interface gets
// NoRole.
QAccessible::Role roleOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->role() : QAccessible::NoRole;
}

// The name a screen reader would read; it is empty when no interface is found, and a label's buddy
// supplies it for a text box.
QString accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A form whose controls are listed out of tab order, with one label before a text box
// and one that is not.
// clang-format off
constexpr ControlDescription shuffledControls[] = {
    // name       kind                       caption        left  top   width height tab
    {"Command1", ControlKind::CommandButton, "OK",          3000, 2760, 1575, 375,   4},
    {"Text2",    ControlKind::TextBox,       std::nullopt,   600, 2040, 3135, 285,   2},
    {"Label1",   ControlKind::Label,         "Your name?",   600,  360, 1815, 375,   0},
    {"Text1",    ControlKind::TextBox,       std::nullopt,   600,  840, 3015, 285,   1},
    {"Label2",   ControlKind::Label,         "Not a name",   600, 1680, 2895, 255,   3},
};
// clang-format on
constexpr FormDescription shuffledDescription{
    .name = "shuffled",
    .caption = "Shuffled",
    .clientWidth = 4680,
    .clientHeight = 3240,
    .startUpPosition = StartUpPosition::WindowManager,
    .controls = shuffledControls,
    .menuTree = {},
};
// Sorted by tab index, the controls run Label1 (0), Text1 (1), Text2 (2), Label2 (3), Command1
// (4). Label1 comes directly before a text box, while Label2 comes directly before the push
// button. Text2 has Text1, not a label, just before it. focusChainFollowsTheTabIndexes depends on
// exactly this order.
CONTROLS_CHECK_DESCRIPTION(shuffledDescription);

// The key of Qt's that a key of the keyboard walks is, pressed and let go.
std::pair<Qt::Key, Qt::KeyboardModifiers> qtKeyOf(WalkKey key) {
    // Shift+Tab arrives in Qt as Key_Backtab with Shift held, and the keypad's Enter as Key_Enter
    // with KeypadModifier, so it stays distinct from Return. A walk key with no row here ends the
    // run through qFatal.
    constexpr std::tuple<WalkKey, Qt::Key, Qt::KeyboardModifier> keys[] = {
        {WalkKey::Tab, Qt::Key_Tab, Qt::NoModifier},
        {WalkKey::ShiftTab, Qt::Key_Backtab, Qt::ShiftModifier},
        {WalkKey::Space, Qt::Key_Space, Qt::NoModifier},
        {WalkKey::Enter, Qt::Key_Return, Qt::NoModifier},
        {WalkKey::KeypadEnter, Qt::Key_Enter, Qt::KeypadModifier},
        {WalkKey::Escape, Qt::Key_Escape, Qt::NoModifier},
        {WalkKey::Up, Qt::Key_Up, Qt::NoModifier},
        {WalkKey::Down, Qt::Key_Down, Qt::NoModifier},
        {WalkKey::Left, Qt::Key_Left, Qt::NoModifier},
        {WalkKey::Right, Qt::Key_Right, Qt::NoModifier},
    };
    // A linear search; the first row whose walk key matches gives the Qt key and its modifier.
    for (const auto& [walkKey, qtKey, modifier] : keys)
        if (walkKey == key)
            return {qtKey, modifier};
    qFatal("no Qt key for the walks' key %d", int(key));
}

} // namespace

// Every test slot gets a fresh run: init starts the live windows and checks Form1, and cleanup
// stops them, so no window or state carries over from one slot to the next.
class WindowsTest : public QObject {
    Q_OBJECT

    LiveWindows<> m_live;

    // Null while the form has no window yet. Several tests compare it with nullptr to show that no
    // window was opened.
    QWidget* window(FormId form) const { return m_live.window(form); }

    // A failure in QVERIFY2 returns only from this wrapper. It is still recorded against the
    // current test, but the calling slot carries on after it.
    void chooseByKeys(std::span<const std::string_view> path) {
        const QString problem = controls::chooseByKeys(m_live.form1(), path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void chooseByMouse(std::span<const std::string_view> path) {
        const QString problem = controls::chooseByMouse(m_live.form1(), path);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // The names of the controls that the focus visits, key by key (Tab, or Shift+Tab),
    // from where it stands.
    QStringList focusOrder(QWidget* window, int presses, Qt::Key key = Qt::Key_Tab) {
        // The focus is recorded before each press, so the first name is where the focus starts and
        // the list holds one name per press. With four presses on quest, the list Text1, Text2,
        // Command1, Text1 shows the focus wrapping back.
        QStringList order;
        // Qt pairs Key_Backtab with the Shift modifier, so Shift is sent only for that key.
        const Qt::KeyboardModifiers modifiers =
            key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        for (int press = 0; press < presses; ++press) {
            QWidget* focus = window->focusWidget();
            order << (focus ? focus->objectName() : QStringLiteral("(none)"));
            // With no focus widget the key goes to the window itself, and "(none)" is recorded, so
            // a window that lost the focus still gets its presses.
            QTest::keyClick(focus ? focus : window, key, modifiers);
        }
        return order;
    }

private slots:
    // Runs once before all slots; the platform's own notes are quietened for the whole run.
    void initTestCase() { quietPlatformNotes(); }

    void init() {
        QVERIFY2(m_live.start(), "Form1 did not become active");
        // The pixel checks below divide description values by 15 and expect whole pixels. They are
        // made at 96 logical dots per inch in both directions.
        QCOMPARE(m_live.form1()->logicalDpiX(), 96);
        QCOMPARE(m_live.form1()->logicalDpiY(), 96);
    }

    void cleanup() { m_live.stop(); }

    // The comparison is over whole joined texts, so a mismatch prints every line of both menus
    // rather than only the first item that differs.
    void menuBarMatchesItsDescription() {
        QStringList expected, actual;
        describeMenu(form1Description.menuTree, 0, expected);
        describeMenu(m_live.form1()->menuBar(), 0, actual);
        QCOMPARE(actual.join('\n'), expected.join('\n'));
    }

    // Every title of the menu bar shows its access key underlined without Alt held:
    // the bar drawn as it is against the bar drawn with the markers taken out of the
    // titles differs in a line under the first letter of each, and nowhere else.
    void accessKeysAreUnderlinedWithoutAlt() {
        // Two renderings of the bar are compared: one as it is, and one with the '&' markers
        // stripped from every title.
        QMenuBar* bar = m_live.form1()->menuBar();
        const QList<QAction*> titles = bar->actions();
        const QImage marked = bar->grab().toImage();
        QStringList texts;
        for (QAction* title : titles) {
            texts << title->text();
            // Stripping '&' must leave each title's width unchanged, or the pixel positions of the
            // two images would not line up; the size check below guards against this.
            title->setText(QString(title->text()).remove('&'));
        }
        const QImage plain = bar->grab().toImage();
        // The original texts go back before any check runs, so a failing check cannot leave the
        // bar with stripped titles.
        for (qsizetype i = 0; i < titles.size(); ++i)
            titles[i]->setText(texts[i]);
        QCOMPARE(marked.size(), plain.size());

        for (QAction* title : titles) {
            const QRect item = bar->actionGeometry(title);
            // The line's rectangle is grown to cover every pixel in this title's area that differs
            // between the two images.
            QRect line;
            for (int y = item.top(); y <= item.bottom(); ++y)
                for (int x = item.left(); x <= item.right(); ++x)
                    if (marked.pixel(x, y) != plain.pixel(x, y))
                        line |= QRect(x, y, 1, 1);
            // The letter that follows the first '&', such as "G" in "&Go"; its advance is the
            // width expected of the underline.
            const QString letter = title->text().mid(title->text().indexOf('&') + 1, 1);
            const int advance = bar->fontMetrics().horizontalAdvance(letter);
            QVERIFY2(!line.isEmpty(), qPrintable(title->text() + " shows no underline"));
            // A line is at most 2 px high and as wide as the letter within −2 to +1 px. An advance
            // of 8 px therefore accepts widths from 6 to 9 px.
            QVERIFY2(line.height() <= 2 && line.width() >= advance - 2 &&
                         line.width() <= advance + 1,
                     qPrintable(QString("%1: the difference is %2 x %3 px, not a line under "
                                        "\"%4\" (%5 px wide)")
                                    .arg(title->text())
                                    .arg(line.width())
                                    .arg(line.height())
                                    .arg(letter)
                                    .arg(advance)));
        }
        // Nothing else differs.
        QRegion items;
        // The union of every title's area; any pixel outside it has to be identical in both
        // images.
        for (QAction* title : titles)
            items += bar->actionGeometry(title);
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x)
                if (!items.contains(QPoint(x, y)))
                    QCOMPARE(marked.pixel(x, y), plain.pixel(x, y));
    }

    // A row for each form, named after it.
    static void everyForm() {
        // Shared by several _data slots: one row per form in allForms, each named after its
        // description.
        QTest::addColumn<FormId>("form");
        for (FormId form : allForms)
            QTest::newRow(descriptionOf(form).name.data()) << form;
    }

    // In a window too narrow for every title, the button that shows the others
    // appears, with its icon.
    void narrowMenuBarShowsItsExtensionWithAnIcon() {
        QMenuBar* bar = m_live.form1()->menuBar();
        // The extension is the bar's QToolButton child. It exists even while hidden, which is why
        // it can be found before the resize.
        auto* extension = bar->findChild<QToolButton*>();
        QVERIFY(extension);
        QVERIFY(!extension->isVisible());
        // At 80 px wide the titles no longer all fit, so the bar has to show the extension. QTRY
        // waits for the layout to catch up.
        m_live.form1()->resize(80, m_live.form1()->height());
        QTRY_VERIFY(extension->isVisible());
        QVERIFY(!extension->icon().isNull());
        // An icon may be set and yet render nothing; a non-null 16 px pixmap proves that an image
        // is actually drawn.
        QVERIFY(!extension->icon().pixmap(16).isNull());
    }

    // The accessibility bus hears of a title as showing only where a person sees it:
    // on the bar, or, when the window is too narrow for it, in the extension's menu
    // while that is open, each time with its place there.
    void titlesAreReportedShowingWhereTheyShow() {
        QMenuBar* bar = m_live.form1()->menuBar();
        auto* extension = bar->findChild<QToolButton*>();
        QVERIFY(extension);
        QAccessibleInterface* barFace = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(barFace);
        // The bar reports three titles, and the loops below index children 0 to 2 on that basis.
        QCOMPARE(barFace->childCount(), 3);
        const QRect barOnScreen(bar->mapToGlobal(QPoint()), bar->size());
        // A title counts as showing when its accessible state lacks the invisible flag.
        const auto showing = [&](QAccessibleInterface* title) { return !title->state().invisible; };

        for (int index = 0; index < 3; ++index) {
            QAccessibleInterface* title = barFace->child(index);
            QVERIFY2(showing(title), qPrintable(title->text(QAccessible::Name)));
            QVERIFY(barOnScreen.contains(title->rect()));
        }

        // Narrow enough to push the last titles into the extension, wide enough to
        // keep the first on the bar.
        m_live.form1()->resize(bar->actionGeometry(bar->actions().first()).right() + 40,
                               m_live.form1()->height());
        QTRY_VERIFY(extension->isVisible());
        // Both rectangles are taken after the resize, since the bar and the extension moved or
        // changed size.
        const QRect narrowBar(bar->mapToGlobal(QPoint()), bar->size());
        const QRect extensionOnScreen(extension->mapToGlobal(QPoint()), extension->size());
        QStringList hidden;
        for (int index = 0; index < 3; ++index) {
            QAccessibleInterface* title = barFace->child(index);
            if (showing(title)) {
                QVERIFY(narrowBar.contains(title->rect()));
                QVERIFY(!title->rect().intersects(extensionOnScreen));
            } else {
                hidden << title->text(QAccessible::Name);
            }
        }
        QStringList allButFirst;
        // The titles after the first, in described order with markers removed, are what should be
        // hidden; both the hidden list and the extension menu must match that order.
        for (const MenuDescription& title : form1Description.menuTree.subspan(1))
            allButFirst << text(title.caption).remove('&');
        QCOMPARE(hidden, allButFirst);
        QStringList inExtension;
        for (QAction* action : extension->menu()->actions())
            inExtension << action->text().remove('&');
        QCOMPARE(hidden, inExtension);

        QMenu* extensionMenu = extension->menu();
        // The menu pops up just below the extension button, where a click would open it.
        extensionMenu->popup(extension->mapToGlobal(QPoint(0, extension->height())));
        QTRY_VERIFY(extensionMenu->isVisible());
        const QRect menuOnScreen(extensionMenu->mapToGlobal(QPoint()), extensionMenu->size());
        for (int index = 0; index < 3; ++index) {
            QAccessibleInterface* title = barFace->child(index);
            QVERIFY2(showing(title), qPrintable(title->text(QAccessible::Name)));
            // Only the titles hidden from the bar have to lie inside the open menu; the first one
            // is still on the bar.
            if (hidden.contains(title->text(QAccessible::Name)))
                QVERIFY(menuOnScreen.contains(title->rect()));
        }
        // After the menu closes, the titles in the extension must report invisible again, and the
        // first must stay showing.
        extensionMenu->hide();
        for (int index = 0; index < 3; ++index) {
            QAccessibleInterface* title = barFace->child(index);
            QCOMPARE(showing(title), !hidden.contains(title->text(QAccessible::Name)));
        }
    }

    void frameMatchesItsDescription_data() { everyForm(); }
    void frameMatchesItsDescription() {
        QFETCH(FormId, form);
        const FormDescription& description = descriptionOf(form);
        // show returns the main window of the form, or null when it fails; the QVERIFY stops the
        // test before any dereference.
        QMainWindow* shown = m_live.show(form);
        QVERIFY(shown);

        QCOMPARE(shown->windowTitle(), text(description.caption));
        // Exactly the two sizes 16 and 32 are offered, and the 32 px image really renders.
        QCOMPARE(shown->windowIcon().availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
        QVERIFY(!shown->windowIcon().pixmap(32).isNull());
        // The client area comes from the description divided by 15, with integer division, so a
        // client of 4680 × 3240 gives 312 × 216 px.
        QCOMPARE(shown->centralWidget()->size(),
                 QSize(description.clientWidth / 15, description.clientHeight / 15));
        // The menu bar lies above the client area, so only Form1's window is taller.
        const int menuHeight = form == FormId::Form1 ? shown->menuBar()->height() : 0;
        QCOMPARE(shown->height(), description.clientHeight / 15 + menuHeight);
        // A menu widget exists exactly when the description has a menu tree.
        QCOMPARE(shown->menuWidget() != nullptr, !description.menuTree.empty());
    }

    void controlsMatchTheirDescriptions_data() { everyForm(); }
    void controlsMatchTheirDescriptions() {
        QFETCH(FormId, form);
        const FormDescription& description = descriptionOf(form);
        QMainWindow* shown = m_live.show(form);
        QVERIFY(shown);

        QStringList expected, actual;
        for (const ControlDescription& c : description.controls)
            expected << QString("%1 role %2 \"%3\" %4,%5 %6x%7")
                            .arg(text(c.name))
                            .arg(roleOf(c.kind))
                            .arg(text(c.caption.value_or("")))
                            .arg(c.left / 15)
                            .arg(c.top / 15)
                            .arg(c.width / 15)
                            .arg(c.height / 15);
        // The actual lines are built in the description's order, so a control that is present but
        // has the wrong role, caption or geometry shows up on its own line.
        for (const ControlDescription& c : description.controls) {
            QWidget* widget = control(shown, c.name.data());
            QString caption;
            // Only buttons and labels have captions here; a text box leaves the caption empty,
            // matching value_or("") on the expected side.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                caption = button->text();
            else if (auto* label = qobject_cast<QLabel*>(widget))
                caption = label->text();
            const QRect g = widget->geometry();
            actual << QString("%1 role %2 \"%3\" %4,%5 %6x%7")
                          .arg(widget->objectName())
                          .arg(roleOf(widget))
                          .arg(caption)
                          .arg(g.x())
                          .arg(g.y())
                          .arg(g.width())
                          .arg(g.height());
            // Every control is a direct child of the central widget, so its geometry is relative
            // to the client area, as the described positions are.
            QCOMPARE(widget->parentWidget(), shown->centralWidget());
        }
        QCOMPARE(actual, expected);
    }

    void newWindowStartsUnset_data() { everyForm(); }
    void newWindowStartsUnset() {
        QFETCH(FormId, form);
        QMainWindow* shown = m_live.show(form);
        QVERIFY(shown);
        // Boxes unchecked, no option selected, texts empty, push buttons plain.
        QVERIFY(!stateOf(shown).contains(" set"));
        for (const QLineEdit* box : shown->findChildren<QLineEdit*>())
            QVERIFY(box->text().isEmpty());
        // No push button is marked default or auto-default in the window.
        for (const QPushButton* button : shown->findChildren<QPushButton*>())
            QVERIFY(!button->isDefault() && !button->autoDefault());
    }

    void tabGoesRoundTheControls_data() {
        QTest::addColumn<FormId>("form");
        QTest::addColumn<QStringList>("expectedFocusOrder");
        // Form1 has no controls, but some widget there holds the focus with an empty object name,
        // so two presses record two empty names.
        QTest::newRow("Form1") << FormId::Form1 << QStringList{"", ""};
        // An option group is one Tab stop.
        QTest::newRow("foo") << FormId::foo << QStringList{"Option1", "Command1", "Option1"};
        QTest::newRow("check") << FormId::check
                               << QStringList{"Check1", "Check2", "Command1", "Check1"};
        QTest::newRow("quest") << FormId::quest
                               << QStringList{"Text1", "Text2", "Command1", "Text1"};
    }
    void tabGoesRoundTheControls() {
        QFETCH(FormId, form);
        QFETCH(QStringList, expectedFocusOrder);
        QMainWindow* shown = m_live.show(form);
        QVERIFY(shown);

        // The number of presses equals the number of expected names; each row ends on its first
        // control again, which proves the focus wraps around.
        QCOMPARE(focusOrder(shown, int(expectedFocusOrder.size())), expectedFocusOrder);
        // Shift+Tab goes the other way round, from the first control.
        if (const std::string_view first = firstFocusedControl(descriptionOf(form));
            !first.empty()) {
            control(shown, first)->setFocus();
            QStringList backwards(expectedFocusOrder.rbegin(), expectedFocusOrder.rend());
            QCOMPARE(focusOrder(shown, int(backwards.size()), Qt::Key_Backtab), backwards);
        }
    }

    // The keyboard walks of the behaviour table that the Windows tests walk too, from
    // each window's first show: after each step that holds here, the control with the
    // focus and what the window holds.
    void keyboardWalksHold_data() {
        QTest::addColumn<int>("walk");
        // One row per walk, indexed into keyboardWalks and named after the walk's form.
        for (int walk = 0; walk < int(std::size(keyboardWalks)); ++walk)
            QTest::addRow("%s", descriptionOf(keyboardWalks[walk].form).name.data()) << walk;
    }
    void keyboardWalksHold() {
        QFETCH(int, walk);
        const KeyboardWalk& keys = keyboardWalks[walk];
        QMainWindow* shown = m_live.show(keys.form);
        QVERIFY(shown);
        // An empty name while the window is hidden, "(none)" when it shows with no focus widget,
        // and otherwise the focused control's name; these match the table's focus column.
        const auto focusName = [shown] {
            return !shown->isVisible()    ? QString()
                   : shown->focusWidget() ? shown->focusWidget()->objectName()
                                          : QStringLiteral("(none)");
        };
        // The starting point is checked before any step runs, so a step that fails cannot be
        // caused by a window that began focused elsewhere or already changed.
        QCOMPARE(focusName(), text(firstFocusedControl(descriptionOf(keys.form))));
        QVERIFY2(!stateOf(shown).contains(" set") && !stateOf(shown).contains("\"\"\""),
                 qPrintable(stateOf(shown)));
        // The step number counts every step, including those that do not hold on Qt, so a
        // message's number matches the step's place in the table.
        int number = 0;
        for (const WalkStep& step : keys.steps) {
            ++number;
            if (!holdsOn(step, OnPlatforms::Qt))
                continue;
            QWindow* handle = shown->windowHandle();
            switch (step.key) {
            // Press and release are sent separately so that a step can check the window between
            // them, with Enter held down.
            case WalkKey::EnterDown:
                QTest::keyPress(handle, Qt::Key_Return);
                break;
            case WalkKey::EnterUp:
                QTest::keyRelease(handle, Qt::Key_Return);
                break;
            case WalkKey::Type:
                // Typed text goes to whichever control has the focus at that moment.
                QTest::keyClicks(shown->focusWidget(), text(step.text));
                break;
            case WalkKey::Select:
                // As a screen reader selects it: by the option's action on the bus.
                QAccessible::queryAccessibleInterface(control(shown, step.text))
                    ->actionInterface()
                    ->doAction(QAccessibleActionInterface::toggleAction());
                // The action clicks the option once its press has shown.
                QTRY_COMPARE(stateOf(shown), text(step.holds));
                break;
            case WalkKey::FrameClose:
                // A close through the frame, as the window manager would ask for it, and not a
                // press of the form's button.
                shown->close();
                break;
            case WalkKey::ShowAgain:
                // Showing again must reuse the same window object, not build a new one.
                QVERIFY(m_live.show(keys.form) == shown);
                break;
            default: {
                const auto [key, modifiers] = qtKeyOf(step.key);
                QTest::keyClick(handle, key, modifiers);
            }
            }
            // The step number is put in front of both sides so that a failed comparison names its
            // step.
            const QString where = QString("step %1: ").arg(number);
            QCOMPARE(where + focusName(), where + text(step.focus));
            QCOMPARE(where + stateOf(shown), where + text(step.holds));
        }
    }

    void focusChainFollowsTheTabIndexes() {
        // A class built around the shuffled description with quest's id. The instance is made
        // directly by the platform, outside the registry, and is owned by the unique_ptr, so its
        // window goes with it when the slot ends.
        const FormClass shuffled{FormId::quest, shuffledDescription, {}, {}};
        const std::unique_ptr<FormInstance> instance = m_live.platform().createInstance(shuffled);
        // The cast relies on the Qt platform's createInstance giving a QtFormInstance.
        QWidget* shown = &static_cast<QtFormInstance&>(*instance).window();
        shown->show();
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // The focus order follows the tab indexes 1, 2, 4 and skips the labels, whatever order the
        // controls were listed in.
        QCOMPARE(focusOrder(shown, 4), (QStringList{"Text1", "Text2", "Command1", "Text1"}));
        control(shown, "Text1")->setFocus();
        // Shift+Tab from Text1 visits 4, 2, 1 the other way round.
        QCOMPARE(focusOrder(shown, 4, Qt::Key_Backtab),
                 (QStringList{"Text1", "Command1", "Text2", "Text1"}));

        // A label names the text box that follows it in tab order, and no other.
        QCOMPARE(accessibleName(control(shown, "Text1")), QStringLiteral("Your name?"));
        // Text2's predecessor in tab order is Text1, not a label, so Text2 gets no name. Label2 is
        // followed by Command1, so it names nothing.
        QCOMPARE(accessibleName(control(shown, "Text2")), QString());
        QCOMPARE(static_cast<QLabel*>(control(shown, "Label2"))->buddy(), nullptr);
    }

    void commandShowsItsWindow_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<bool>("byKeys");
        // Only Show commands get rows, each one driven by keys and by mouse.
        for (const Command& command : commands) {
            if (command.method != Method::Show)
                continue;
            QTest::addRow("%s by keys", command.name) << command << true;
            QTest::addRow("%s by mouse", command.name) << command << false;
        }
    }
    void commandShowsItsWindow() {
        QFETCH(Command, command);
        QFETCH(bool, byKeys);
        const FormId target = command.target;

        // The second pass chooses the command while its window is already shown. Each pass must
        // leave no menu open, the target active and Form1 still showing.
        for (int time = 0; time < 2; ++time) {
            byKeys ? chooseByKeys(command.path.items()) : chooseByMouse(command.path.items());
            QCOMPARE(QApplication::activePopupWidget(), nullptr);
            QVERIFY(window(target));
            QVERIFY(QTest::qWaitForWindowActive(window(target)));
            QVERIFY(m_live.form1()->isVisible());
        }
        // Of the secondary forms, only the target ever got a window.
        for (FormId other : secondaryForms)
            QCOMPARE(window(other) != nullptr, other == target);
        // Choosing it again while shown opened no second window.
        QCOMPARE(formWindowCount(), 2);
    }

    void itemsWithoutHandlersChangeNothing_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("byKeys");
        // itemsWithoutHandlers is a pair of path array and count; each row names the item after
        // the last step of its path.
        const auto& [paths, count] = itemsWithoutHandlers;
        for (std::size_t item = 0; item < count; ++item) {
            const std::string_view name = paths[item].items().back();
            QTest::addRow("%s by keys", std::string(name).c_str()) << int(item) << true;
            QTest::addRow("%s by mouse", std::string(name).c_str()) << int(item) << false;
        }
    }
    void itemsWithoutHandlersChangeNothing() {
        QFETCH(int, item);
        QFETCH(bool, byKeys);
        // check is shown with Check2 clicked, so its state differs from a fresh window's, and any
        // reset by the item would show.
        m_live.platform().registry().show(FormId::check);
        click(control(window(FormId::check), "Check2"));
        const QString before = stateOf(window(FormId::check));

        // The path is fetched by the row's index, in the same order the data slot used.
        const auto path = itemsWithoutHandlers.first[std::size_t(item)].items();
        byKeys ? chooseByKeys(path) : chooseByMouse(path);

        // The menu closed and nothing else happened.
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QCOMPARE(window(FormId::foo), nullptr);
        QCOMPARE(window(FormId::quest), nullptr);
        QVERIFY(window(FormId::check)->isVisible());
        QCOMPARE(stateOf(window(FormId::check)), before);
    }

    void subMenusOpenWithoutRunningHandlers() {
        // Choosing a path that ends on a sub-menu leaves that sub-menu open as the active popup.
        chooseByKeys(menuPathTo(form1Description, "MsgBoxes").items());
        auto* msgBoxes = m_live.form1()->findChild<QMenu*>("MsgBoxes");
        QVERIFY(msgBoxes && msgBoxes->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), msgBoxes);
        // Opening a sub-menu runs no handler, so no secondary window appears.
        for (FormId form : secondaryForms)
            QCOMPARE(window(form), nullptr);
    }

    void exitOpensNothing() {
        // The same way in opens an enabled title, so a key that does nothing on Exit
        // has reached the bar and was not lost on the way.
        QTest::keyClick(m_live.form1(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        QCOMPARE(QApplication::activePopupWidget()->objectName(), "Choices");
        // The menu is closed and the test waits until no popup remains, so the next key starts
        // from the bar.
        closeMenus();
        QTRY_COMPARE(QApplication::activePopupWidget(), nullptr);
        QTest::keyClick(m_live.form1(), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);

        QMenuBar* bar = m_live.form1()->menuBar();
        // Exit is the last title on the bar and is disabled.
        QAction* exit = bar->actions().last();
        QCOMPARE(exit->objectName(), "Exit");
        QVERIFY(!exit->isEnabled());
        // A click on the disabled title opens neither a popup nor its menu.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(exit).center());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(!exit->menu()->isVisible());
        for (FormId form : secondaryForms)
            QCOMPARE(window(form), nullptr);
    }

    void stateSurvivesHidingAndShowing_data() {
        QTest::addColumn<FormId>("form");
        QTest::addColumn<bool>("byFrame");
        // Each secondary form is tested twice: hidden by its Command1 button, and closed through
        // its frame.
        for (FormId form : secondaryForms) {
            const QByteArray name = text(descriptionOf(form).name).toLatin1();
            QTest::addRow("%s, hidden by its push button", name.data()) << form << false;
            QTest::addRow("%s, closed through its frame", name.data()) << form << true;
        }
    }
    void stateSurvivesHidingAndShowing() {
        QFETCH(FormId, form);
        QFETCH(bool, byFrame);
        const Command& command = commandShowing(form);
        // The command's handler is dispatched on Form1's instance, as the menu item would run it.
        m_live.platform().dispatchEvent(command.handler,
                                        *m_live.platform().registry().instance(FormId::Form1));
        QWidget* shown = window(form);
        QVERIFY(QTest::qWaitForWindowActive(shown));

        // The user leaves something in every kind of control, and text from an input
        // method in every box.
        const QString untouched = stateOf(shown);
        // The user's changes come first, then text committed by an input method, with accented and
        // CJK characters, into every box.
        makeUsersChange(shown);
        for (QLineEdit* box : shown->findChildren<QLineEdit*>())
            commitText(box, QString::fromUtf8(" ✠ é 聖杯"));
        const QString state = stateOf(shown);
        // The final comparison means something only if the state actually changed from the fresh
        // one.
        QVERIFY2(state != untouched, qPrintable(state));

        // close() must be accepted, and either way the window ends up hidden while Form1 stays
        // visible.
        if (byFrame)
            QVERIFY(shown->close());
        else
            click(control(shown, "Command1"));
        QVERIFY(!shown->isVisible());
        QVERIFY(m_live.form1()->isVisible());

        m_live.platform().dispatchEvent(command.handler,
                                        *m_live.platform().registry().instance(FormId::Form1));
        // Showing again reuses the same window object, which is why the state can survive.
        QCOMPARE(window(form), shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QCOMPARE(stateOf(shown), state);
    }

    // Enter (Return or the keypad's) and Space press the push button that has the focus;
    // Enter on any other control, and Escape anywhere, press nothing.
    void keysPressOnlyAFocusedPushButton_data() {
        QTest::addColumn<FormId>("form");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // Three keys are tried against every non-label control of each secondary form.
        const std::tuple<const char*, Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {"Return", Qt::Key_Return, Qt::NoModifier},
            {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
            {"Escape", Qt::Key_Escape, Qt::NoModifier},
        };
        // Every control of every window that can take the focus.
        for (FormId form : secondaryForms)
            for (const ControlDescription& control : descriptionOf(form).controls)
                if (control.kind != ControlKind::Label)
                    for (const auto& [keyName, key, modifiers] : keys)
                        QTest::addRow("%s on %s of %s", keyName, control.name.data(),
                                      descriptionOf(form).name.data())
                            << form << text(control.name) << int(key) << int(modifiers);
        // Space gets one row, on quest's push button only.
        QTest::addRow("Space on Command1 of quest")
            << FormId::quest << "Command1" << int(Qt::Key_Space) << int(Qt::NoModifier);
    }
    void keysPressOnlyAFocusedPushButton() {
        QFETCH(FormId, form);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        m_live.platform().registry().show(form);
        QWidget* shown = window(form);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // A form with Text1 gets text in it, so its state carries content that a reset would lose.
        if (auto* box = shown->findChild<QLineEdit*>("Text1"))
            box->setText("Lancelot");
        QWidget* target = control(shown, qPrintable(focus));
        target->setFocus();
        const QString before = stateOf(shown);

        // The key goes to the window handle and reaches the focused control the way a real key
        // does.
        QTest::keyClick(shown->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // Only a press on Command1, by any key but Escape, hides the window. In every row the
        // state stays the same, whether the window is hidden or not.
        const bool presses = focus == "Command1" && key != Qt::Key_Escape;
        QCOMPARE(shown->isVisible(), !presses);
        QCOMPARE(stateOf(shown), before);
    }

    // Enter held on a push button, as a key repeats while it is held: the button is down
    // and its window stays until the key is let go, and then it is pressed once. A
    // release of Enter whose press the button never had presses nothing.
    void enterPressesAPushButtonOnceWhenLetGo() {
        m_live.platform().registry().show(FormId::foo);
        QWidget* shown = window(FormId::foo);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        auto* button = static_cast<QPushButton*>(control(shown, "Command1"));
        button->setFocus();
        // The spy counts clicked signals, one per press of the button.
        QSignalSpy presses(button, &QPushButton::clicked);
        // Events are sent straight to the button. The repeated flag marks the release and press
        // pairs that the keyboard's auto-repeat produces.
        const auto key = [button](QEvent::Type type, bool repeated) {
            QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, "\r", repeated);
            QApplication::sendEvent(button, &event);
        };

        // A stray release, whose press the button never had, clicks nothing.
        key(QEvent::KeyRelease, false);
        QCOMPARE(presses.count(), 0);
        key(QEvent::KeyPress, false);
        // Three auto-repeat pairs leave the button down, unclicked and its window still visible.
        for (int i = 0; i < 3; ++i) {
            key(QEvent::KeyRelease, true);
            key(QEvent::KeyPress, true);
        }
        QVERIFY(button->isDown());
        QVERIFY(shown->isVisible());
        QCOMPARE(presses.count(), 0);
        // The final, non-repeated release clicks the button exactly once, and the click hides foo.
        key(QEvent::KeyRelease, false);
        QCOMPARE(presses.count(), 1);
        QVERIFY(!button->isDown());
        QVERIFY(!shown->isVisible());
    }

    // Taking the focus moves no caret in an empty box. Qt reports such a move to the
    // accessibility bus before the focus itself, and a screen reader then takes the
    // box for one it has already announced. (What the screen reader says is checked
    // with Orca on the real desktop.)
    void anEmptyBoxTakesTheFocusWithoutMovingItsCaret() {
        m_live.platform().registry().show(FormId::quest);
        QWidget* quest = window(FormId::quest);
        QVERIFY(QTest::qWaitForWindowActive(quest));
        auto* text2 = static_cast<QLineEdit*>(control(quest, "Text2"));
        // The spy counts every caret move in Text2 from here on.
        QSignalSpy caretMoves(text2, &QLineEdit::cursorPositionChanged);
        // quest starts with the focus on Text1, so one Tab moves it to the empty Text2.
        QTest::keyClick(quest->windowHandle(), Qt::Key_Tab);
        QCOMPARE(quest->focusWidget(), text2);
        QCOMPARE(caretMoves.count(), 0);
    }

    void clicksChangeOnlyWhatTheyShould_data() {
        QTest::addColumn<FormId>("form");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("states");
        // Selecting one option clears the other; a click on the selected one changes nothing.
        QTest::newRow("options") << FormId::foo << QStringList{"Option1", "Option2", "Option2"}
                                 << QStringList{"Option1 set, Option2 clear",
                                                "Option1 clear, Option2 set",
                                                "Option1 clear, Option2 set"};
        // Each box toggles on its own.
        QTest::newRow("check boxes")
            << FormId::check << QStringList{"Check1", "Check2", "Check1"}
            << QStringList{"Check1 set, Check2 clear", "Check1 set, Check2 set",
                           "Check1 clear, Check2 set"};
    }
    void clicksChangeOnlyWhatTheyShould() {
        QFETCH(FormId, form);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, states);
        m_live.platform().registry().show(form);
        QWidget* shown = window(form);
        QVERIFY(QTest::qWaitForWindowActive(shown));
        // The state is checked after each click, so an extra change shows at the step that caused
        // it.
        for (qsizetype step = 0; step < clicks.size(); ++step) {
            click(control(shown, qPrintable(clicks[step])));
            QCOMPARE(stateOf(shown), states[step]);
        }
    }

    void labelsNeverTakeTheFocus() {
        m_live.platform().registry().show(FormId::quest);
        QWidget* quest = window(FormId::quest);
        QVERIFY(QTest::qWaitForWindowActive(quest));
        // Text1 has quest's first focus.
        QCOMPARE(quest->focusWidget(), control(quest, "Text1"));
        control(quest, "Text2")->setFocus();
        for (const char* label : {"Label1", "Label2"}) {
            // The focus is on Text2 before the label clicks, so a label passing the focus to its
            // own box would move it away from Text2.
            click(control(quest, label));
            QCOMPARE(quest->focusWidget(), control(quest, "Text2"));
        }
        // Each box is named by the question above it, without an access key.
        QCOMPARE(static_cast<QLabel*>(control(quest, "Label1"))->buddy(), control(quest, "Text1"));
        QCOMPARE(static_cast<QLabel*>(control(quest, "Label2"))->buddy(), control(quest, "Text2"));
    }

    void resizingMovesNoControl_data() {
        QTest::addColumn<FormId>("form");
        QTest::newRow("foo") << FormId::foo;
        QTest::newRow("check") << FormId::check;
        QTest::newRow("quest") << FormId::quest;
    }
    void resizingMovesNoControl() {
        QFETCH(FormId, form);
        m_live.platform().registry().show(form);
        auto* shown = qobject_cast<QMainWindow*>(window(form));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // Geometries of every descendant of the central widget, in findChildren order, which is
        // the same each time it is called.
        auto geometries = [shown] {
            QList<QRect> rects;
            for (const QWidget* widget : shown->centralWidget()->findChildren<QWidget*>())
                rects << widget->geometry();
            return rects;
        };
        const QList<QRect> before = geometries();
        // The window is grown, then shrunk below the controls' extent, then set to 312 × 216.
        // After each size, every control's geometry must be unchanged.
        for (QSize size : {QSize(700, 500), QSize(120, 90), QSize(312, 216)}) {
            shown->resize(size);
            // The test waits until the window reports the new size before comparing.
            QTRY_COMPARE(shown->size(), size);
            QCOMPARE(geometries(), before);
        }
    }

    void showingAShownWindowRaisesIt() {
        // foo is shown first, then check becomes active on top of it.
        m_live.platform().registry().show(FormId::foo);
        m_live.platform().registry().show(FormId::check);
        QVERIFY(QTest::qWaitForWindowActive(window(FormId::check)));
        // Showing foo again while it is shown makes it active, and check stays visible.
        m_live.platform().registry().show(FormId::foo);
        QVERIFY(QTest::qWaitForWindowActive(window(FormId::foo)));
        QVERIFY(window(FormId::check)->isVisible());
    }

    void onlyOmittedArgumentsAreSupported() {
        // ensureInstance makes foo's window without showing it.
        FormInstance& foo = m_live.platform().registry().ensureInstance(FormId::foo);
        FormInstance& form1 = *m_live.platform().registry().instance(FormId::Form1);
        // A modality, or an owner with the modality omitted, makes show return a negative status.
        QVERIFY(m_live.platform().show(foo, Modality::Modal, omitted) < 0);
        QVERIFY(m_live.platform().show(foo, omitted, &form1) < 0);
        // Neither rejected call showed the window.
        QVERIFY(!window(FormId::foo)->isVisible());
    }

    void closingForm1EndsTheRun() {
        // The other windows are shown so that closing Form1 has to end the run despite them.
        for (FormId form : secondaryForms)
            m_live.platform().registry().show(form);
        // Form1 closes once the event loop is running; the timer's context object drops the call
        // if Form1 is destroyed first.
        QTimer::singleShot(0, m_live.form1(), [this] { m_live.form1()->close(); });
        // If closing Form1 does not end the loop within five seconds, the exit code 99 fails the
        // comparison instead of the test hanging.
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
        for (FormId form : secondaryForms)
            QVERIFY(window(form)->isVisible());
        // An exit code of 0 means the run ended through Form1's close.
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!m_live.form1()->isVisible());
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include supplies the
// meta-object code for the Q_OBJECT class defined in this file.
QTEST_MAIN(WindowsTest)
#include "form_windows_test.moc"
