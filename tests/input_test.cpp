// Hostile and unusual input: a megabyte pasted into a text box, right-to-left and
// combining text, and commands in rapid succession.

#include "Commands.h"
#include "Driving.h"
#include "platform/QtPlatform.h"
#include "platform/TextBox.h"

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

#include <map>
#include <random>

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

// Whether the text holds a surrogate that is not half of a pair.
bool holdsHalfACharacter(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

QString repeated(QChar c, qsizetype count) {
    return QString(count, c);
}

QAction* menuCommand(QMainWindow* form1, const char* name) {
    for (QAction* action : form1->menuBar()->findChildren<QAction*>())
        if (action->objectName() == QLatin1String(name))
            return action;
    qFatal("no menu command %s", name);
}

} // namespace

class InputTest : public QObject {
    Q_OBJECT

    std::unique_ptr<CountingPlatform> m_platform;
    QMainWindow* m_form1 = nullptr;

    QLineEdit* showTextBox(const char* name) {
        m_platform->registry().show(FormId::quest);
        QWidget* quest = m_platform->window(FormId::quest);
        if (!QTest::qWaitForWindowActive(quest))
            qWarning("quest did not become active");
        auto* box = static_cast<QLineEdit*>(control(quest, name));
        box->setFocus();
        return box;
    }

private slots:
    void initTestCase() { quietPlatformNotes(); }

    void init() {
        m_platform = std::make_unique<CountingPlatform>(program);
        m_form1 = showStartForm(*m_platform);
        QVERIFY(m_form1);
    }

    void cleanup() { m_platform.reset(); }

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
        const QString problem = chooseByKeys(m_form1, commandShowing(FormId::foo).path.items());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(m_platform->window(FormId::foo)->isVisible());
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
    // limit, and an emoji takes two.
    void everyWayInKeepsWholeCharacters_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"typing", "input method", "Ctrl+V", "Shift+Insert", "context menu",
                                "drop", "accessibility bus"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void everyWayInKeepsWholeCharacters() {
        QFETCH(QString, way);
        QLineEdit* box = showTextBox("Text2");
        const QString full = repeated('x', textBoxLimit - 1);
        box->setText(full);
        const QString arriving = QString::fromUtf8("😀");
        QWindow* window = box->window()->windowHandle();
        QApplication::clipboard()->setText(arriving);
        if (way == "typing") {
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, arriving, Qt::NoModifier);
        } else if (way == "input method") {
            commitText(box, arriving);
        } else if (way == "Ctrl+V") {
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        } else if (way == "Shift+Insert") {
            QTest::keyClick(window, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (way == "context menu") {
            std::unique_ptr<QMenu> menu(box->createStandardContextMenu());
            const QList<QAction*> actions = menu->actions();
            const auto paste = std::find_if(actions.begin(), actions.end(), [](QAction* action) {
                return action->text().startsWith(QLineEdit::tr("&Paste"));
            });
            QVERIFY(paste != actions.end() && (*paste)->isEnabled());
            (*paste)->trigger();
        } else if (way == "drop") {
            QMimeData data;
            data.setText(arriving);
            const QPointF at(box->width() - 4, box->height() / 2);
            QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(box, &enter);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QApplication::sendEvent(box, &drop);
            QVERIFY(drop.isAccepted());
        } else if (way == "accessibility bus") {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessible && accessible->editableTextInterface());
            accessible->editableTextInterface()->insertText(int(full.size()), arriving);
        }
        QCOMPARE(box->text().size(), full.size());
        QVERIFY(!holdsHalfACharacter(box->text()));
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
        m_platform->registry().show(FormId::quest);
        QCOMPARE(box->text(), text);
        QCOMPARE(other->text(), text);
    }

    void rapidCommandsKeepOneInstancePerForm() {
        QAction* commands[] = {menuCommand(m_form1, "Options"), menuCommand(m_form1, "CheckBoxes"),
                               menuCommand(m_form1, "InputBoxes")};
        const FormId forms[] = {FormId::foo, FormId::check, FormId::quest};
        std::mt19937 rng(7);
        for (int i = 0; i < 10000; ++i) {
            const int which = std::uniform_int_distribution<int>(0, 5)(rng);
            if (which < 3) {
                commands[which]->trigger();
            } else if (QWidget* shown = m_platform->window(forms[which - 3]);
                       shown && shown->isVisible()) {
                QTest::mouseClick(control(shown, "Command1"), Qt::LeftButton, {}, QPoint(8, 8));
            }
            if (i % 100 == 0)
                QApplication::processEvents();
        }
        QApplication::processEvents();

        int windows = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            windows += qobject_cast<QMainWindow*>(widget) ? 1 : 0;
        QCOMPARE(windows, 4);
        QCOMPARE(
            m_platform->creations,
            (std::map<FormId, int>{
                {FormId::Form1, 1}, {FormId::foo, 1}, {FormId::check, 1}, {FormId::quest, 1}}));
    }
};

QTEST_MAIN(InputTest)
#include "input_test.moc"
