// Whether Qt still has the faults that the platform repairs. Each check runs Qt alone,
// without the platform (no factory of its own is installed here), where the fault
// shows on Qt's offscreen platform. While Qt has the fault the check passes; on a Qt
// that has mended it, the check fails and names the repair that may go. Checked on
// Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13). The desktop scenarios check the faults
// that show only on a desktop (qt_deafened_by_a_drag_message).

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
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

} // namespace

class QtFaultsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt's face of a line edit counts its text in UTF-16 units, and its bridge hands
    // the counts to the bus, which counts characters: an emoji is two there.
    void lineEditCountsTextInUtf16Units() {
        QLineEdit box(QString::fromUtf8("a😀b"));
        QAccessibleTextInterface* text = textOf(box);
        QVERIFY(text);
        QVERIFY2(text->characterCount() == 4,
                 "Qt counts a line edit's text in characters: the repair in "
                 "platform/textbox/TextBoxAccessible may go");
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
                            "platform/textbox/TextBoundaries may go, once the others are right");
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
                                           "the answers of platform/textbox/TextBoundaries "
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
                 "platform/textbox/TextBox may go");
    }

    // At its limit a line edit cuts a character in two: half an emoji goes in.
    void lineEditCutsACharacterAtItsLimit() {
        QLineEdit box;
        box.setMaxLength(3);
        box.insert(QString::fromUtf8("ab😀"));
        QVERIFY2(box.text().size() == 3 && box.text().back().isHighSurrogate(),
                 "Qt keeps whole characters at a line edit's limit: that part of fittingText "
                 "in platform/textbox/TextBox may go");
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
                 "platform/bus/MenuTitleAccessible may go");
    }
};

QTEST_MAIN(QtFaultsTest)
#include "qt_faults_test.moc"
