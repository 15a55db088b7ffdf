// Whether Qt still has the faults that the platform repairs. Each check runs Qt alone,
// without the platform (no factory of its own is installed here), where the fault
// shows on Qt's offscreen platform. While Qt has the fault the check passes; on a Qt
// that has mended it, the check fails and names the repair that may go. Checked on
// Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13). The desktop scenarios check the faults
// that show only on a desktop (qt_deafened_by_a_drag_message, qt_faults_on_the_bus,
// start_announced).

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QProxyStyle>
#include <QPushButton>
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
        QVERIFY2(window.focusWidget() == second,
                 "Qt keeps a hidden window's focus where it was: the focus kept in "
                 "platform/qt/formwindows/FormWindow.cpp (m_focusWhenHidden) may go");
    }

    // Qt's face of a line edit counts its text in UTF-16 units, and its bridge hands
    // the counts to the bus, which counts characters: an emoji is two there.
    void lineEditCountsTextInUtf16Units() {
        QLineEdit box(QString::fromUtf8("a😀b"));
        QAccessibleTextInterface* text = textOf(box);
        QVERIFY(text);
        QVERIFY2(text->characterCount() == 4,
                 "Qt counts a line edit's text in characters: the repair in "
                 "platform/qt/textbox/TextBoxAccessible may go");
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
        QVERIFY2(!returned, "Qt answers the word at the end of a text: the answers of "
                            "platform/qt/textbox/TextBoundaries may go, once the others are right");
    }

    // The word before the first word's second letter: Qt gives the range (-1, 0),
    // neither nothing nor a range in the text.
    void wordBeforeTheSecondLetterIsOutsideTheText() {
        QLineEdit box(QStringLiteral("Arthur Pendragon"));
        int start = 0;
        int end = 0;
        textOf(box)->textBeforeOffset(1, QAccessible::WordBoundary, &start, &end);
        QVERIFY2(start < 0 && end == 0,
                 qPrintable(QStringLiteral("Qt gives (%1, %2) for the word before offset 1: "
                                           "the answers of platform/qt/textbox/TextBoundaries "
                                           "may go, once the others are right")
                                .arg(start)
                                .arg(end)));
    }

    // A line edit takes NUL characters, which end a text for the programs that read it
    // through the bus.
    void lineEditTakesNulCharacters() {
        QLineEdit box;
        box.insert(QStringView(u"a\0b", 3).toString());
        QVERIFY2(box.text().size() == 3 && box.text()[1] == QChar(u'\0'),
                 "Qt keeps NUL characters out of a line edit: that part of fittingText in "
                 "platform/qt/textbox/TextBox may go");
    }

    // At its limit a line edit cuts a character in two: half an emoji goes in.
    void lineEditCutsACharacterAtItsLimit() {
        QLineEdit box;
        box.setMaxLength(3);
        box.insert(QString::fromUtf8("ab😀"));
        QVERIFY2(box.text().size() == 3 && box.text().back().isHighSurrogate(),
                 "Qt keeps whole characters at a line edit's limit: that part of fittingText "
                 "in platform/qt/textbox/TextBox may go");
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
        QVERIFY2(!title->state().invisible,
                 "Qt reports a title off the bar as not showing: the repair in "
                 "platform/qt/bus/MenuTitleAccessible may go");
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
        QVERIFY2(!places.painted.intersects(title),
                 "Qt paints a disabled menu title that the keys reach: the repaint in "
                 "FormWindow::moveThroughMenuBar (platform/qt/formwindows/FormWindow) may go");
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
        QVERIFY2(pressed == 1, // Space only.
                 "Qt presses a focused push button by Enter outside a dialog: Enter's handling "
                 "in FormWindow::eventFilter (platform/qt/formwindows/FormWindow) may go, if Qt "
                 "presses it "
                 "when the key is let go");
    }

    // Qt's Wayland text input (from Qt 6.8) warns, in its category
    // qt.qpa.wayland.textinput, each time the compositor says that the keyboard has left
    // a surface that is already gone (QWaylandTextInputv3, qwaylandtextinputv3.cpp),
    // which happens at every closed menu. The message shows only on a Wayland desktop;
    // here the check looks for its text in Qt's Wayland library.
    void waylandTextInputWarnsOfGoneSurfaces() {
        QFile library(QLibraryInfo::path(QLibraryInfo::LibrariesPath) +
                      QStringLiteral("/libQt6WaylandClient.so.6"));
        if (!library.open(QIODevice::ReadOnly))
            QSKIP("Qt's Wayland library is not installed");
        const QByteArray code = library.readAll();
        if (!code.contains("qt.qpa.wayland.textinput")) {
            QVERIFY2(QLibraryInfo::version() < QVersionNumber(6, 8),
                     "Qt's Wayland text input has no category of its own: the filter of its "
                     "message in platform/qt/formwindows/StartProgram.cpp may go");
            QSKIP("Qt's Wayland text input has no category of its own before Qt 6.8");
        }
        QVERIFY2(code.contains("Got leave event for surface"),
                 "Qt's Wayland text input no longer warns of gone surfaces: the filter of its "
                 "message in platform/qt/formwindows/StartProgram.cpp may go");
    }
};

QTEST_MAIN(QtFaultsTest)
#include "qt_faults_test.moc"
