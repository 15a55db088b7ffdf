// Whether Qt still has the faults that the platform repairs. Each check runs Qt alone,
// without the platform (no factory of its own is installed here), where the fault
// shows on Qt's offscreen platform, and asserts what Qt should do, marked as a failure
// that is expected while Qt has the fault. On a Qt that has mended it, the check passes
// unexpectedly (XPASS), which fails the test, and its message names the repair that may
// go. Checked on Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13). No report of any of these
// faults in Qt's tracker is known to us; each message says so until one is. The desktop
// scenarios check the faults that show only on a desktop (qt_deafened_by_a_drag_message,
// qt_faults_on_the_bus, start_announced, qt_alone_on_gnome_wayland).

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QAccessibleTextInterface* textOf(QLineEdit& box) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&box);
    return face ? face->textInterface() : nullptr;
}

// Whether a call returns within a time, run in a child process that is ended if it
// does not: a call that never returns would hang the test.
bool returnsWithin(int milliseconds, void (*call)()) {
    const pid_t child = fork();
    if (child == 0) {
        call();
        _exit(0);
    }
    for (int waited = 0; waited < milliseconds; waited += 10) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        QTest::qSleep(10);
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
}

// A style that lets the arrow keys reach disabled menu titles, as the program's does.
class ReachesDisabledTitles final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// The places of a widget that it paints, from the time it is made until it goes.
class PaintedPlaces final : public QObject {
public:
    explicit PaintedPlaces(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

} // namespace

class QtFaultsTest : public QObject {
    Q_OBJECT

private slots:
    // A hidden window that is made active (as the window manager makes a window that it
    // has just closed, on X11) has its focus moved on to its next control
    // (QApplication::setActiveWindow finds the focus control hidden). Shown again, it
    // has the focus there, not where it was left.
    void hiddenWindowMadeActiveMovesItsFocus() {
        QWidget window;
        auto* first = new QLineEdit(&window);
        auto* second = new QLineEdit(&window);
        second->move(0, 40);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        window.hide();
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(&window);
        QT_WARNING_POP
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QEXPECT_FAIL("",
                     "Qt moves a hidden window's focus on when the window is made active (no "
                     "report known); once it keeps it, the focus kept in "
                     "platform/qt/formwindows/FormWindow.cpp (m_focusWhenHidden) may go",
                     Abort);
        QCOMPARE(window.focusWidget(), first);
    }

    // Qt's face of a line edit counts its text in UTF-16 units, and its bridge hands
    // the counts to the bus, which counts characters: an emoji is two there.
    void lineEditCountsTextInUtf16Units() {
        QLineEdit box(QString::fromUtf8("a😀b"));
        QAccessibleTextInterface* text = textOf(box);
        QVERIFY(text);
        QEXPECT_FAIL("",
                     "Qt counts a line edit's text in UTF-16 units (no report known); once it "
                     "counts characters, the repair in platform/qt/textbox/TextBoxAccessible "
                     "may go",
                     Abort);
        QCOMPARE(text->characterCount(), 3);
    }

    // The word at the end of a line edit's text: Qt's search for its end never returns
    // (QAccessibleTextInterface::textAtOffset, qaccessible.cpp: toNextBoundary gives -1
    // at the end, which is always less than the text's length).
    void wordAtTheEndNeverReturns() {
        const bool returned = returnsWithin(2000, [] {
            QLineEdit box(QStringLiteral("Arthr"));
            int start = 0;
            int end = 0;
            textOf(box)->textAtOffset(5, QAccessible::WordBoundary, &start, &end);
        });
        QEXPECT_FAIL("",
                     "Qt's search for the word at the end of a text never returns (no report "
                     "known); once it answers, the answers of platform/qt/text/TextBoundaries "
                     "may go, if the others are right too",
                     Abort);
        QVERIFY(returned);
    }

    // The word before the first word's second letter: Qt gives the range (-1, 0),
    // neither nothing nor a range in the text.
    void wordBeforeTheSecondLetterIsOutsideTheText() {
        QLineEdit box(QStringLiteral("Arthur Pendragon"));
        int start = 0;
        int end = 0;
        textOf(box)->textBeforeOffset(1, QAccessible::WordBoundary, &start, &end);
        // There is no word before it: an empty range, or one inside the text.
        QEXPECT_FAIL("",
                     "Qt gives (-1, 0) for the word before offset 1 (no report known); once it "
                     "gives a range in the text, the answers of "
                     "platform/qt/text/TextBoundaries may go, if the others are right too",
                     Abort);
        QVERIFY2(start >= 0 && start <= end,
                 qPrintable(QStringLiteral("(%1, %2)").arg(start).arg(end)));
    }

    // A line edit takes NUL characters, which end a text for the programs that read it
    // through the bus.
    void lineEditTakesNulCharacters() {
        QLineEdit box;
        box.insert(QStringView(u"a\0b", 3).toString());
        QEXPECT_FAIL("",
                     "Qt's line edit takes NUL characters (no report known); once it keeps them "
                     "out, that part of fittingText in platform/qt/textbox/TextBox may go",
                     Abort);
        QVERIFY(!box.text().contains(QChar(u'\0')));
    }

    // At its limit a line edit cuts a character in two: half an emoji goes in.
    void lineEditCutsACharacterAtItsLimit() {
        QLineEdit box;
        box.setMaxLength(3);
        box.insert(QString::fromUtf8("ab😀"));
        QEXPECT_FAIL("",
                     "Qt's line edit cuts a character in two at its limit (no report known); "
                     "once it keeps whole characters, that part of fittingText in "
                     "platform/qt/textbox/TextBox may go",
                     Abort);
        QCOMPARE(box.text(), QStringLiteral("ab"));
    }

    // A menu bar too narrow for its titles shows the last ones only in the menu of its
    // extension button; Qt's face of the bar still reports them as showing, where they
    // are not.
    void menuTitleOffTheBarIsReportedShowing() {
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        for (const char* title : {"&Choices", "&Dialogue Boxes", "E&xit"})
            bar->addMenu(QString::fromLatin1(title));
        window.resize(110, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<QAction*> titles = bar->actions();
        const auto off = std::find_if(titles.begin(), titles.end(), [bar](QAction* title) {
            const QRect place = bar->actionGeometry(title);
            return !place.isValid() || place.right() >= bar->width();
        });
        QVERIFY2(off != titles.end(), "every title fits on a bar 110 pixels wide");
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(face);
        QAccessibleInterface* title = face->child(int(off - titles.begin()));
        QVERIFY(title);
        QEXPECT_FAIL("",
                     "Qt reports a menu title off the bar as showing (no report known); once it "
                     "reports it hidden, the repair in platform/qt/bus/MenuTitleAccessible may go",
                     Abort);
        QVERIFY(title->state().invisible);
    }

    // The arrow keys reach a disabled title (where the style lets them), and the bar
    // highlights it, but asks for no paint of it: it stays as it was on the screen
    // (QMenuBarPrivate::setCurrentAction, qmenubar.cpp, updates an enabled title only).
    void disabledTitleReachedIsNotPainted() {
        ReachesDisabledTitles style;
        QMainWindow window;
        QMenuBar* bar = window.menuBar();
        bar->setStyle(&style);
        bar->addMenu(QStringLiteral("&Choices"))->addAction(QStringLiteral("&Options"));
        QMenu* exit = bar->addMenu(QStringLiteral("E&xit"));
        exit->menuAction()->setEnabled(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bar->setActiveAction(bar->actions().first());
        QMenu* open = bar->actions().first()->menu();
        QTRY_VERIFY(open->isVisible());
        PaintedPlaces places(bar);
        QTest::keyClick(open, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), exit->menuAction());
        QCoreApplication::sendPostedEvents(); // Paints what the bar asked to paint.
        QCoreApplication::processEvents();
        const QRect title = bar->actionGeometry(exit->menuAction());
        QEXPECT_FAIL("",
                     "Qt does not paint a disabled menu title that the keys reach (no report "
                     "known); once it does, the repaint in FormWindow::moveThroughMenuBar "
                     "(platform/qt/formwindows/FormWindow) may go",
                     Abort);
        QVERIFY(places.painted.intersects(title));
    }

    // Enter on a push button that has the focus, in a window that is not a dialog,
    // presses nothing: QPushButton::keyPressEvent (qpushbutton.cpp) takes Enter only for
    // a default button or one of a dialog.
    void enterPressesNoPushButtonOutsideADialog() {
        QMainWindow window;
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        window.setCentralWidget(button);
        int pressed = 0;
        QObject::connect(button, &QPushButton::clicked, [&pressed] { ++pressed; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus();
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter})
            QTest::keyClick(button, key);
        QTest::keyClick(button, Qt::Key_Space);
        // Each key presses it once.
        QEXPECT_FAIL("",
                     "Qt presses a focused push button outside a dialog by Space only, not by "
                     "Enter (as designed in Qt, no report); once Enter presses it, Enter's "
                     "handling in FormWindow::eventFilter (platform/qt/formwindows/FormWindow) "
                     "may go, if Qt presses it when the key is let go",
                     Abort);
        QCOMPARE(pressed, 3);
    }

    void optionSelectedWithoutFocusIsNoTabStop() {
        QWidget window;
        auto* first = new QRadioButton(QStringLiteral("Sane"), &window);
        auto* second = new QRadioButton(QStringLiteral("Insane"), &window);
        auto* button = new QPushButton(QStringLiteral("OK"), &window);
        QWidget::setTabOrder(first, second);
        QWidget::setTabOrder(second, button);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QTest::keyClick(&window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), button);
        // A screen reader selects the second option by its toggle action, which moves
        // no focus; Shift+Tab then goes back into the group.
        QAccessible::queryAccessibleInterface(second)->actionInterface()->doAction(
            QAccessibleActionInterface::toggleAction());
        QVERIFY(second->isChecked());
        QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
        QEXPECT_FAIL("",
                     "Qt keeps an option group's Tab stop on the option that had the focus last, "
                     "not the one selected since (QAbstractButtonPrivate::fixFocusPolicy, no "
                     "report known); once Shift+Tab reaches the selected option, makeGroupsTabStop "
                     "in platform/qt/formwindows/FormWindow may go",
                     Abort);
        QCOMPARE(QApplication::focusWidget(), second);
    }
};

QTEST_MAIN(QtFaultsTest)
#include "qt_faults_test.moc"
