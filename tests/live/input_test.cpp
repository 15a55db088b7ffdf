// Hostile and unusual input: a megabyte pasted into a text box, right-to-left and
// combining text, and commands in rapid succession.

#include "Commands.h"
#include "Driving.h"
#include "LiveWindows.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "platform/qt/textbox/TextBox.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QTextCharFormat>

#include <limits>
#include <map>
#include <random>
#include <tuple>

using namespace controls;

namespace {

// The Qt platform, counting the instances it creates.
class CountingPlatform final : public QtPlatform {
public:
    using QtPlatform::QtPlatform;
    std::map<FormId, int> creations;

    std::unique_ptr<FormInstance> createInstance(const FormClass& formClass) override {
        ++creations[formClass.id];
        return QtPlatform::createInstance(formClass);
    }
};

QString repeated(QChar c, qsizetype count) {
    return QString(count, c);
}

QAction* actionNamed(QMainWindow* form1, const char* name) {
    for (QAction* action : form1->menuBar()->findChildren<QAction*>())
        if (action->objectName() == QLatin1String(name))
            return action;
    qFatal("no menu command %s", name);
}

// One row for each way that text goes into a box, for enterBy.
void addWaysIn() {
    QTest::addColumn<QString>("way");
    for (const char* way : {"typing", "input method", "Ctrl+V", "Shift+Insert", "context menu",
                            "drop", "accessibility bus"})
        QTest::newRow(way) << QString::fromLatin1(way);
}

// Sends text into a box by one way that a user has. The accessibility bus puts it
// at the end. Returns whether the box accepted it: only a drop can be refused.
bool enterBy(const QString& way, QLineEdit* box, const QString& arriving) {
    QWindow* window = box->window()->windowHandle();
    if (way == "typing") {
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, arriving, Qt::NoModifier);
    } else if (way == "input method") {
        commitText(box, arriving);
    } else if (way == "Ctrl+V" || way == "Shift+Insert" || way == "context menu") {
        QApplication::clipboard()->setText(arriving);
        if (way == "Ctrl+V") {
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            const QPoint at(4, box->height() / 2);
            QContextMenuEvent request(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
            QApplication::sendEvent(box, &request);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                qFatal("the text box's menu did not open");
            const QList<QAction*> actions = menu->actions();
            const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
                return action->text().startsWith(QLineEdit::tr("&Paste"));
            });
            if (paste == actions.end() || !(*paste)->isEnabled())
                qFatal("the text box's menu has no Paste that can be chosen");
            (*paste)->trigger();
            menu->close();
        }
    } else if (way == "drop") {
        QMimeData data;
        data.setText(arriving);
        const QPointF at(box->width() - 4, box->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              {});
        QApplication::sendEvent(box, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(box, &drop);
        return drop.isAccepted();
    } else if (way == "accessibility bus") {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        if (!accessible || !accessible->editableTextInterface())
            qFatal("the text box has no editable text on the accessibility bus");
        accessible->editableTextInterface()->insertText(
            accessible->textInterface()->characterCount(), arriving);
    } else {
        qFatal("no way into a text box called %s", qPrintable(way));
    }
    return true;
}

} // namespace

class InputTest : public QObject {
    Q_OBJECT

    LiveWindows<CountingPlatform> m_live;

    QLineEdit* showTextBox(const char* name) {
        // A window that does not become active takes no keys: every check after would
        // fail for that, and say something else.
        QWidget* quest = m_live.show(FormId::quest);
        if (!quest)
            qFatal("quest did not become active");
        auto* box = static_cast<QLineEdit*>(control(quest, name));
        box->setFocus();
        return box;
    }

private slots:
    void initTestCase() { quietPlatformNotes(); }

    void init() { QVERIFY2(m_live.start(), "Form1 did not become active"); }

    void cleanup() { m_live.stop(); }

    void aMegabytePasteIsCutAtTheBoxsLimit() {
        QLineEdit* box = showTextBox("Text1");
        QString megabyte;
        megabyte.reserve(1024 * 1024);
        while (megabyte.size() < 1024 * 1024)
            megabyte += QStringLiteral("To seek the Holy Grail. ");
        megabyte.truncate(1024 * 1024);
        QApplication::clipboard()->setText(megabyte);

        QElapsedTimer timer;
        timer.start();
        QTest::keySequence(box->window()->windowHandle(), QKeySequence::Paste);
        QApplication::processEvents(); // The paint of the long line, too.
        const double pasteMs = double(timer.nsecsElapsed()) / 1e6;
        QCOMPARE(box->text(), megabyte.left(textBoxLimit));

        // The program stays responsive: the next key and the next command take effect.
        timer.restart();
        QTest::keyClick(box->window()->windowHandle(), Qt::Key_Tab);
        QApplication::processEvents();
        const double keyMs = double(timer.nsecsElapsed()) / 1e6;
        QCOMPARE(box->window()->focusWidget(), control(box->window(), "Text2"));
        const QString problem =
            chooseByKeys(m_live.form1(), commandShowing(FormId::foo).path.items());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(m_live.platform().window(FormId::foo)->isVisible());
        qInfo("pasting 1 MiB took %.1f ms; the next key took %.1f ms", pasteMs, keyMs);
    }

    // What is pasted after what was typed fills the box to its limit; the character at
    // the limit does not fit whole, and so none of it goes in.
    void pasteIsCutBetweenCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("at"); // Where the cursor stands for the paste.
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("expected");
        const QString arabic = QString::fromUtf8("مرحبا123");
        const int end = int(arabic.size());
        const qsizetype room = textBoxLimit - arabic.size();
        QTest::newRow("an emoji across the limit")
            << arabic << end << repeated('x', 32758) + QString::fromUtf8("😀tail")
            << arabic + repeated('x', 32758);
        QTest::newRow("a combining mark after the limit")
            << arabic << end << repeated('x', room - 1) + QString::fromUtf8("e\u0301z")
            << arabic + repeated('x', room - 1);
        QTest::newRow("a joined emoji sequence across the limit")
            << arabic << end << repeated('x', room - 3) + QString::fromUtf8("👨\u200D👩\u200D👧")
            << arabic + repeated('x', room - 3);
        QTest::newRow("a flag across the limit")
            << arabic << end << repeated('x', room - 2) + QString::fromUtf8("🇫🇷")
            << arabic + repeated('x', room - 2);
        QTest::newRow("whole characters up to the limit")
            << arabic << end << repeated('x', room - 2) + QString::fromUtf8("😀😀")
            << arabic + repeated('x', room - 2) + QString::fromUtf8("😀");
        QTest::newRow("pasted at the start")
            << arabic << 0 << repeated('x', room - 1) + QString::fromUtf8("😀")
            << repeated('x', room - 1) + arabic;
        QTest::newRow("pasted at the start of text that it starts like")
            << arabic << 0 << arabic.left(3) + repeated('x', room - 4) + QString::fromUtf8("😀")
            << arabic.left(3) + repeated('x', room - 4) + arabic;
    }
    void pasteIsCutBetweenCharacters() {
        QFETCH(QString, typed);
        QFETCH(int, at);
        QFETCH(QString, pasted);
        QFETCH(QString, expected);
        QLineEdit* box = showTextBox("Text1");
        commitText(box, typed);
        box->setCursorPosition(at);
        QApplication::clipboard()->setText(pasted);
        QTest::keySequence(box->window()->windowHandle(), QKeySequence::Paste);
        QCOMPARE(box->text().size(), expected.size());
        QCOMPARE(box->text(), expected);
        // The cursor stands after what went in.
        QCOMPARE(box->cursorPosition(), expected.size() - (typed.size() - at));
    }

    // Every way that text goes into a box: the box holds one unit less than its
    // limit, and an emoji takes two. Nothing of it goes in, and a drop of it is refused,
    // so that a program that it is dragged from keeps it.
    void everyWayInKeepsWholeCharacters_data() { addWaysIn(); }
    void everyWayInKeepsWholeCharacters() {
        QFETCH(QString, way);
        QLineEdit* box = showTextBox("Text2");
        const QString full = repeated('x', textBoxLimit - 1);
        box->setText(full);
        const bool accepted = enterBy(way, box, QString::fromUtf8("😀"));
        QCOMPARE(box->text(), full);
        QCOMPARE(accepted, way != "drop");
    }

    // Text that fits in part goes in up to the last whole character that fits, by every
    // way: at the cursor, where it is dropped, or where the bus puts it.
    void everyWayInCutsWhatDoesNotFit_data() { addWaysIn(); }
    void everyWayInCutsWhatDoesNotFit() {
        QFETCH(QString, way);
        QLineEdit* box = showTextBox("Text1");
        const QString start = QString::fromUtf8("ab") + repeated('x', textBoxLimit - 6) + "cd";
        box->setText(start);
        box->setCursorPosition(1);
        // "é" written as two units fits in the two units left, the emoji does not.
        const QString kept = QString::fromUtf8("e\u0301");
        QVERIFY(enterBy(way, box, kept + QString::fromUtf8("😀")));
        QCOMPARE(box->text().size(), textBoxLimit);
        QCOMPARE(QString(box->text()).remove(kept), start);
        if (way != "drop" && way != "accessibility bus")
            QCOMPARE(box->text(), start.left(1) + kept + start.mid(1));
    }

    // A paste that is cut is an undo step of its own, as one that fits is: Undo takes
    // back the paste alone and Redo brings back what went in; what is typed after it is
    // a step of its own too.
    void undoAndRedoGoThroughACutPaste_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before"); // What is typed before the paste.
        for (const char* way : {"Ctrl+V", "Shift+Insert", "context menu"}) {
            QTest::addRow("%s after typing", way) << QString::fromLatin1(way) << "Arthur";
            QTest::addRow("%s into a box emptied by a delete", way)
                << QString::fromLatin1(way) << "";
        }
    }
    void undoAndRedoGoThroughACutPaste() {
        QFETCH(QString, way);
        QFETCH(QString, before);
        QLineEdit* box = showTextBox("Text1");
        QWindow* window = box->window()->windowHandle();
        QTest::keyClicks(box, "Knights");
        QTest::keySequence(window, QKeySequence::SelectAll);
        QTest::keyClick(window, Qt::Key_Delete);
        QTest::keyClicks(box, before);

        // An emoji across the limit: the paste leaves room for one more unit.
        QString megabyte(1024 * 1024, 'g');
        megabyte[textBoxLimit - before.size() - 1] = QChar(0xD83D);
        megabyte[textBoxLimit - before.size()] = QChar(0xDE00);
        QVERIFY(enterBy(way, box, megabyte));
        const QString pasted = before + megabyte.left(textBoxLimit - before.size() - 1);
        QCOMPARE(box->text(), pasted);
        QTest::keyClicks(box, "!?"); // The "?" is refused: the box is full.
        QCOMPARE(box->text(), pasted + "!");

        QTest::keySequence(window, QKeySequence::Undo);
        QCOMPARE(box->text(), pasted);
        QTest::keySequence(window, QKeySequence::Undo);
        QCOMPARE(box->text(), before);
        QTest::keySequence(window, QKeySequence::Redo);
        QCOMPARE(box->text(), pasted);
        QTest::keySequence(window, QKeySequence::Redo);
        QCOMPARE(box->text(), pasted + "!");
    }

    // Two undos and a redo leave the cursor at the end of the text, where the next paste
    // goes in, and that paste is undone whole.
    void redoLeavesTheCursorInTheText() {
        QLineEdit* box = showTextBox("Text1");
        QWindow* window = box->window()->windowHandle();
        for (const char* pasted : {"abc", "de"}) {
            QApplication::clipboard()->setText(pasted);
            QTest::keySequence(window, QKeySequence::Paste);
        }
        QTest::keySequence(window, QKeySequence::Undo);
        QTest::keySequence(window, QKeySequence::Undo);
        QTest::keySequence(window, QKeySequence::Redo);
        QCOMPARE(box->text(), "abc");
        QCOMPARE(box->cursorPosition(), 3);
        QApplication::clipboard()->setText("x");
        QTest::keySequence(window, QKeySequence::Paste);
        QCOMPARE(box->text(), "abcx");
        QTest::keySequence(window, QKeySequence::Undo);
        QCOMPARE(box->text(), "abc");
    }

    // A key refused at a full box leaves the text, the selection and the undo history
    // as they were.
    void aRefusedKeyChangesNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("selected"); // Units selected at the end.
        QTest::newRow("a letter") << QString("y") << 0;
        QTest::newRow("an emoji over one unit selected") << QString::fromUtf8("😀") << 1;
        QTest::newRow("a letter over nothing, at the start") << QString("y") << -1;
    }
    void aRefusedKeyChangesNothing() {
        QFETCH(QString, key);
        QFETCH(int, selected);
        QLineEdit* box = showTextBox("Text2");
        QWindow* window = box->window()->windowHandle();
        QTest::keyClicks(box, "ab");
        QApplication::clipboard()->setText(repeated('z', textBoxLimit));
        QTest::keySequence(window, QKeySequence::Paste);
        const QString full = box->text();
        QCOMPARE(full.size(), textBoxLimit);
        if (selected > 0)
            box->setSelection(textBoxLimit - selected, selected);
        if (selected < 0)
            box->setCursorPosition(0);
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, key, Qt::NoModifier);
        QCOMPARE(box->text(), full);
        QCOMPARE(box->selectionLength(), std::max(selected, 0));
        QTest::keySequence(window, QKeySequence::Undo);
        QCOMPARE(box->text(), "ab");
    }

    // Alt with a letter that no access key takes types nothing, with or without Shift,
    // and also while something is composed; AltGr's characters (no Alt for Qt) and Ctrl
    // with Alt (AltGr on Windows) type.
    void altWithALetterTypesNothing_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::newRow("Alt+C") << int(Qt::AltModifier) << "c"
                               << "";
        QTest::newRow("Alt+Shift+C") << int(Qt::AltModifier | Qt::ShiftModifier) << "C"
                                     << "";
        QTest::newRow("Alt+digit") << int(Qt::AltModifier) << "7"
                                   << "";
        QTest::newRow("AltGr+L") << int(Qt::NoModifier) << QString::fromUtf8("ł")
                                 << QString::fromUtf8("ł");
        QTest::newRow("Ctrl+Alt+E") << int(Qt::ControlModifier | Qt::AltModifier)
                                    << QString::fromUtf8("€") << QString::fromUtf8("€");
    }
    void altWithALetterTypesNothing() {
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, typed);
        QLineEdit* box = showTextBox("Text1");
        QWindow* window = box->window()->windowHandle();
        QTest::keyClicks(box, "Arthur");
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text,
                            Qt::KeyboardModifiers(modifiers));
        QCOMPARE(box->text(), "Arthur" + typed);
        // While something is composed, the key leaves the composition to the input
        // method and types nothing itself either.
        QInputMethodEvent composing(QString::fromUtf8("글"), {});
        QApplication::sendEvent(box, &composing);
        QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text,
                            Qt::KeyboardModifiers(modifiers));
        commitText(box, QString::fromUtf8("글"));
        QCOMPARE(box->text(), "Arthur" + typed + typed + QString::fromUtf8("글"));
    }

    // The standard keys with Alt keep their meaning in a box: Alt+Backspace undoes,
    // where it is one of Undo's keys.
    void altBackspaceStillUndoes() {
        if (!QKeySequence::keyBindings(QKeySequence::Undo)
                 .contains(QKeySequence(Qt::AltModifier | Qt::Key_Backspace)))
            QSKIP("Alt+Backspace is not one of Undo's keys here");
        QLineEdit* box = showTextBox("Text1");
        QTest::keyClicks(box, "Arthur");
        // With its text, as X11 gives it.
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Backspace, Qt::AltModifier, QString(QChar(0x08)));
        QApplication::sendEvent(box, &undo);
        QCOMPARE(box->text(), "");
    }

    void unusualTextRoundTrips_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("Hebrew, right to left") << QString::fromUtf8("שלום עולם");
        QTest::newRow("Arabic with digits") << QString::fromUtf8("مرحبا 123 بالعالم");
        QTest::newRow("mixed directions") << QString::fromUtf8("Arthur שלום Grail");
        QTest::newRow("explicit direction marks")
            << QString::fromUtf8("\u202Eabc\u202C \u200Fx\u200E");
        QTest::newRow("combining marks") << QString::fromUtf8("e\u0301 a\u0308\u0323 Z\u0336");
        QTest::newRow("decomposed and composed") << QString::fromUtf8("Cafe\u0301 / Café");
        QTest::newRow("emoji with joiners")
            << QString::fromUtf8("👨‍👩‍👧 🏳️‍🌈");
    }
    void unusualTextRoundTrips() {
        QFETCH(QString, text);
        QLineEdit* box = showTextBox("Text1");
        commitText(box, text);
        QCOMPARE(box->text(), text);

        QLineEdit* other = showTextBox("Text2");
        QApplication::clipboard()->setText(text);
        QTest::keySequence(other->window()->windowHandle(), QKeySequence::Paste);
        QCOMPARE(other->text(), text);

        // Hidden and shown again, both are unchanged, not normalized or reordered.
        click(control(box->window(), "Command1"));
        m_live.platform().registry().show(FormId::quest);
        QCOMPARE(box->text(), text);
        QCOMPARE(other->text(), text);
    }

    // What an input method sends may be malformed: a commit that replaces a stretch far
    // outside the text, attributes with places and lengths outside it, half an emoji
    // in the text being composed or committed. The box takes what it can of it, keeps
    // its limit and whole characters, and what was typed before stays.
    void malformedInputMethodEventsKeepTheText_data() {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("replaceFrom");
        QTest::addColumn<int>("replaceLength");
        QTest::addColumn<QString>("preedit");
        QTest::addColumn<int>("attributeStart");
        QTest::addColumn<int>("attributeLength");
        const int most = std::numeric_limits<int>::max();
        const int least = std::numeric_limits<int>::min();
        const QString emoji = QString::fromUtf8("😀");
        const QString half = emoji.left(1);
        QTest::newRow("replacing far after the cursor") << "x" << most << 5 << "" << 0 << 0;
        QTest::newRow("replacing far before the cursor") << "x" << least << most << "" << 0 << 0;
        QTest::newRow("replacing a negative length") << "x" << -2 << -7 << "" << 0 << 0;
        QTest::newRow("attributes outside the text") << "" << 0 << 0 << "ab" << most << most;
        QTest::newRow("attributes before the text") << "" << 0 << 0 << "ab" << least << -3;
        QTest::newRow("half an emoji composed") << "" << 0 << 0 << half << 0 << 0;
        QTest::newRow("half an emoji committed") << half << 0 << 0 << "" << 0 << 0;
        QTest::newRow("a long commit") << QString(100000, 'y') + emoji << 0 << 0 << "" << 0 << 0;
    }
    void malformedInputMethodEventsKeepTheText() {
        QFETCH(QString, commit);
        QFETCH(int, replaceFrom);
        QFETCH(int, replaceLength);
        QFETCH(QString, preedit);
        QFETCH(int, attributeStart);
        QFETCH(int, attributeLength);
        QLineEdit* box = showTextBox("Text1");
        const QString typed("Arthur");
        commitText(box, typed);
        box->setCursorPosition(3);
        using Attribute = QInputMethodEvent::Attribute;
        const QList<Attribute> attributes{
            Attribute(QInputMethodEvent::Cursor, attributeStart, attributeLength),
            Attribute(QInputMethodEvent::Selection, attributeStart, attributeLength),
            Attribute(QInputMethodEvent::TextFormat, attributeStart, attributeLength,
                      QTextCharFormat()),
        };
        QInputMethodEvent composing(preedit, attributes);
        composing.setCommitString(commit, replaceFrom, replaceLength);
        QApplication::sendEvent(box, &composing);
        QInputMethodEvent done;
        QApplication::sendEvent(box, &done);
        const QString text = box->text();
        QVERIFY2(text.size() <= textBoxLimit, qPrintable(QString::number(text.size())));
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (text[at].isHighSurrogate())
                QVERIFY2(at + 1 < text.size() && text[++at].isLowSurrogate(), "half an emoji");
            else
                QVERIFY2(!text[at].isLowSurrogate(), "half an emoji");
        }
        // The typed text stays, unless the commit was to replace part of it.
        if (replaceLength <= 0 || replaceFrom > 0)
            QVERIFY2(QString(text).remove(commit).contains(typed) || commit.size() > textBoxLimit,
                     qPrintable(text.left(40)));
    }

    // Whether Qt's line edit still adds an input method's places unchecked (see
    // TextBox.cpp, inputMethod): a bare line edit loses what was typed to a stretch to
    // replace far after the cursor. Passes while it does; fails, naming the repair
    // that may go, once Qt checks the places itself.
    void qtLineEditStillTakesInputMethodPlacesOnTrust() {
        QLineEdit bare;
        bare.setText("Arthur");
        bare.setCursorPosition(3);
        QInputMethodEvent far;
        far.setCommitString("x", std::numeric_limits<int>::max(), 5);
        QApplication::sendEvent(&bare, &far);
        if (bare.text().contains("Arthur"))
            QFAIL("Qt's line edit no longer loses text to an input method's stretch far from the "
                  "cursor: the well-forming of input-method events in "
                  "platform/qt/textbox/TextBox.cpp "
                  "can go");
        qInfo("Qt's line edit still takes an input method's places on trust: \"Arthur\" became "
              "\"%s\"",
              qPrintable(bare.text()));
    }

    // An input method that ends its composition itself sends the commit in a message of
    // its own (IBus's Hangul engine at Alt, as Alt+F4 closes the window), which arrives
    // wherever the focus is by then: in the window's other box, which Qt gives the focus
    // when the closed window is made active again, or in Form1. Where the composition
    // was only cleared, the commit is taken to the box that composed it; where Qt's
    // plugin committed it already as the window closed, the second commit is dropped.
    // Where the box still showed the composition when the window hid, it committed it
    // itself, and drops the input method's commits of it. Commits that are not that
    // composition's stay where they arrive.
    void aLateCommitReachesTheBoxThatComposedIt_data() {
        QTest::addColumn<QString>("ending");    // How Text1's composition ended, if it did.
        QTest::addColumn<QString>("elsewhere"); // What Text2 composes meanwhile.
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<QString>("commit");
        QTest::addColumn<int>("times"); // Fcitx 5 commits twice: its plugin and its engine.
        QTest::addColumn<QString>("text1");
        QTest::addColumn<QString>("text2");
        const auto row = [](const char* name, const char* ending, const char* elsewhere,
                            const char* receiver, const char* commit, int times, const char* text1,
                            const char* text2) {
            QTest::newRow(name) << QString::fromUtf8(ending) << QString::fromUtf8(elsewhere)
                                << QString::fromUtf8(receiver) << QString::fromUtf8(commit) << times
                                << QString::fromUtf8(text1) << QString::fromUtf8(text2);
        };
        // clang-format off
        // name                                  ending       elsewhere receiver commit times text1 text2
        row("cleared, to the other box",          "cleared",   "",   "Text2", "글", 1, "글", "");
        row("cleared, to Form1",                  "cleared",   "",   "Form1", "글", 1, "글", "");
        row("cleared, to the box itself",         "cleared",   "",   "Text1", "글", 1, "글", "");
        row("cleared, other text",                "cleared",   "",   "Text2", ".",  1, "",   ".");
        row("cleared, composed elsewhere since",  "cleared",   "ㄱ", "Text2", "글", 1, "",   "글");
        row("shown as it hid, to the other box",  "",          "",   "Text2", "글", 2, "글", "");
        row("shown as it hid, to the box itself", "",          "",   "Text1", "글", 2, "글", "");
        row("shown as it hid, to Form1",          "",          "",   "Form1", "글", 2, "글", "");
        row("shown as it hid, nothing comes",     "",          "",   "Text2", "",   0, "글", "");
        row("shown as it hid, other text",        "",          "",   "Text2", ".",  1, "글", ".");
        row("shown as it hid, composed elsewhere since", "",   "ㄱ", "Text2", "글", 1, "글", "글");
        row("committed, to the other box",        "committed", "",   "Text2", "글", 1, "글", "");
        row("committed, to Form1",                "committed", "",   "Form1", "글", 1, "글", "");
        row("committed, other text",              "committed", "",   "Text2", ".",  1, "글", ".");
        row("committed, composed elsewhere since","committed", "ㄱ", "Text2", "글", 1, "글", "글");
        // clang-format on
    }
    void aLateCommitReachesTheBoxThatComposedIt() {
        QFETCH(QString, ending);
        QFETCH(QString, elsewhere);
        QFETCH(QString, receiver);
        QFETCH(QString, commit);
        QFETCH(int, times);
        QFETCH(QString, text1);
        QFETCH(QString, text2);
        QLineEdit* text1Box = showTextBox("Text1");
        auto* text2Box = static_cast<QLineEdit*>(control(text1Box->window(), "Text2"));
        const QString geul = QString::fromUtf8("글");
        QInputMethodEvent composing(geul, {});
        QApplication::sendEvent(text1Box, &composing);
        if (ending == "cleared") {
            QInputMethodEvent clearing;
            QApplication::sendEvent(text1Box, &clearing);
        } else if (ending == "committed") {
            commitText(text1Box, geul);
        }
        text1Box->window()->hide();
        if (!elsewhere.isEmpty()) {
            QInputMethodEvent composingThere(elsewhere, {});
            QApplication::sendEvent(text2Box, &composingThere);
        }
        QWidget* to = receiver == "Form1"   ? m_live.form1()->focusWidget()
                      : receiver == "Text1" ? static_cast<QWidget*>(text1Box)
                                            : text2Box;
        QVERIFY(to);
        for (int time = 0; time < times; ++time)
            commitText(to, commit);
        QCoreApplication::processEvents();
        QCOMPARE(text1Box->text(), text1);
        QCOMPARE(text2Box->text(), text2);
    }

    // A window made active while it is hidden (as the window manager does to a window
    // that it has just closed, handing the focus back after its Alt+F4) has its focus
    // moved on by Qt; shown again, it has the focus where the person left it.
    void aWindowShownAgainHasTheFocusWhereItWasLeft() {
        QLineEdit* text1Box = showTextBox("Text1");
        QWidget* quest = text1Box->window();
        quest->close();
        // What the window manager's focus does on X11 (QXcbWindow::handleFocusInEvent
        // leads there); the offscreen platform makes no hidden window active itself, and
        // Qt offers nothing else public for it (the call is deprecated from Qt 6.5 on).
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(quest);
        QT_WARNING_POP
        QVERIFY2(QApplication::focusWidget() != text1Box, "Qt left the hidden window's focus");
        qInfo("focus %s active %s",
              QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                          : "-",
              QApplication::activeWindow() ? qPrintable(QApplication::activeWindow()->windowTitle())
                                           : "-");
        QVERIFY(m_live.show(FormId::quest));
        QCOMPARE(QApplication::focusWidget(), text1Box);
    }

    // A box that takes no typing takes no paste either, by any of its keys.
    void aReadOnlyBoxTakesNoPaste() {
        QLineEdit* box = showTextBox("Text1");
        box->setText("Arthur");
        box->setReadOnly(true);
        QApplication::clipboard()->setText("Grail");
        QWindow* window = box->window()->windowHandle();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
        box->setReadOnly(false);
        QCOMPARE(box->text(), QString("Arthur"));
        // And once it takes typing again, it takes the paste.
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), QString("ArthurGrail"));
    }

    // NUL characters, which a clipboard, a drop or an input method may carry but no
    // one types, stay out of the box by every way in; the rest goes in. The bus would
    // count them and read the text only up to the first.
    void nulCharactersStayOut_data() { addWaysIn(); }
    void nulCharactersStayOut() {
        QFETCH(QString, way);
        QLineEdit* box = showTextBox("Text1");
        const QChar nul(u'\0');
        QVERIFY(enterBy(way, box, QString("a") + nul + "b" + nul + nul + "c"));
        QCOMPARE(box->text(), QString("abc"));
        QCOMPARE(QAccessible::queryAccessibleInterface(box)->textInterface()->characterCount(), 3);
    }

    // The bus counts a box's text in characters, as it counts all text: an emoji and an
    // ideograph beyond the first 65536 code points are one character each, and every
    // character that the bus reads, every place that it asks for or sets, is whole.
    void theBusReadsWholeCharacters() {
        QLineEdit* box = showTextBox("Text1");
        const QStringList characters{"a", QString::fromUtf8("😀"), "b", QString::fromUtf8("𠮷"),
                                     "c"};
        box->setText(characters.join(QString()));
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(box);
        QAccessibleTextInterface* text = face->textInterface();
        QCOMPARE(text->characterCount(), 5);
        QCOMPARE(text->text(0, 5), box->text());
        QRect before;
        for (int at = 0; at < 5; ++at) {
            QCOMPARE(text->text(at, at + 1), characters[at]);
            int start = -1;
            int end = -1;
            QCOMPARE(text->textAtOffset(at, QAccessible::CharBoundary, &start, &end),
                     characters[at]);
            QCOMPARE(std::make_pair(start, end), std::make_pair(at, at + 1));
            if (at < 4) {
                QCOMPARE(text->textAfterOffset(at, QAccessible::CharBoundary, &start, &end),
                         characters[at + 1]);
                QCOMPARE(std::make_pair(start, end), std::make_pair(at + 1, at + 2));
            }
            QCOMPARE(text->textBeforeOffset(at + 1, QAccessible::CharBoundary, &start, &end),
                     characters[at]);
            QCOMPARE(std::make_pair(start, end), std::make_pair(at, at + 1));
            // Each character's place on the screen follows the one before it, and a point
            // inside it is its offset.
            const QRect place = text->characterRect(at);
            QVERIFY2(place.width() > 0, qPrintable(characters[at]));
            QVERIFY2(before.isNull() || place.left() >= before.right(), qPrintable(characters[at]));
            QVERIFY(box->rect().translated(box->mapToGlobal(QPoint())).contains(place.center()));
            QCOMPARE(text->offsetAtPoint(place.center()), at);
            before = place;
        }
        QVERIFY(text->characterRect(5).isNull());
        // Past the text's end, in the box, there is no character.
        QCOMPARE(text->offsetAtPoint(QPoint(before.right() + 4, before.center().y())), -1);
        QCOMPARE(face->text(QAccessible::Value), box->text());

        // The caret, set by the bus and by the box.
        text->setCursorPosition(4);
        QCOMPARE(box->cursorPosition(), 6);
        box->setCursorPosition(3);
        QCOMPARE(text->cursorPosition(), 2);
        box->setCursorPosition(int(box->text().size()));
        QCOMPARE(text->cursorPosition(), 5);

        // A selection, set by the bus and by the box.
        text->setSelection(0, 1, 4);
        QCOMPARE(box->selectedText(), characters.mid(1, 3).join(QString()));
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(1, 4));
        box->setSelection(6, -3);
        text->selection(0, &start, &end);
        QCOMPARE(std::make_pair(start, end), std::make_pair(2, 4));
        QCOMPARE(text->cursorPosition(), 2);

        // Words, too, are found and given in characters.
        box->setText(QString::fromUtf8("😀 Holy 𠮷 grail"));
        const std::tuple<int, QString, int, int> words[] = {{3, "Holy", 2, 6},
                                                            {11, "grail", 9, 14}};
        for (const auto& [at, word, wordStart, wordEnd] : words) {
            QCOMPARE(text->textAtOffset(at, QAccessible::WordBoundary, &start, &end), word);
            QCOMPARE(std::make_pair(start, end), std::make_pair(wordStart, wordEnd));
        }
        QCOMPARE(text->textAtOffset(-1, QAccessible::LineBoundary, &start, &end), box->text());
        QCOMPARE(std::make_pair(start, end), std::make_pair(0, 14));
    }

    // What the bus edits, it edits in characters, as a person does: the box keeps its
    // limit, and Undo takes the change back.
    void theBusEditsInCharacters() {
        QLineEdit* box = showTextBox("Text1");
        commitText(box, QString::fromUtf8("a😀b𠮷c"));
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(box)->editableTextInterface();
        edit->deleteText(1, 2);
        QCOMPARE(box->text(), QString::fromUtf8("ab𠮷c"));
        edit->insertText(3, QString::fromUtf8("😀"));
        QCOMPARE(box->text(), QString::fromUtf8("ab𠮷😀c"));
        edit->replaceText(2, 4, "-");
        QCOMPARE(box->text(), QString::fromUtf8("ab-c"));
        QTest::keySequence(box->window()->windowHandle(), QKeySequence::Undo);
        QCOMPARE(box->text(), QString::fromUtf8("ab𠮷😀c"));
        box->setReadOnly(true);
        edit->deleteText(0, 4);
        box->setReadOnly(false);
        QCOMPARE(box->text(), QString::fromUtf8("ab𠮷😀c"));
    }

    void rapidCommandsKeepOneInstancePerForm() {
        QAction* commands[] = {actionNamed(m_live.form1(), "Options"),
                               actionNamed(m_live.form1(), "CheckBoxes"),
                               actionNamed(m_live.form1(), "InputBoxes")};
        std::mt19937 rng(7);
        for (int i = 0; i < 10000; ++i) {
            const int which = std::uniform_int_distribution<int>(0, 5)(rng);
            if (which < 3) {
                commands[which]->trigger();
            } else if (QWidget* shown =
                           m_live.platform().window(secondaryForms[std::size_t(which - 3)]);
                       shown && shown->isVisible()) {
                QTest::mouseClick(control(shown, "Command1"), Qt::LeftButton, {}, QPoint(8, 8));
            }
            if (i % 100 == 0)
                QApplication::processEvents();
        }
        QApplication::processEvents();

        QCOMPARE(formWindowCount(), int(allForms.size()));
        std::map<FormId, int> oncePerForm;
        for (FormId form : allForms)
            oncePerForm[form] = 1;
        QCOMPARE(m_live.platform().creations, oncePerForm);
    }
};

QTEST_MAIN(InputTest)
#include "input_test.moc"
