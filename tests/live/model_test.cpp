// Random sequences of what a user can do (tests/support/UserModel.h), applied from a
// seed to the real program on Qt's offscreen platform and to the reference model of
// everything the user can observe. After every step the two must agree; when they do
// not, the test prints the seed and a shortened list of steps that still shows the
// difference.
//
// MODEL_STEPS sets how many steps to run (a soak), MODEL_SEED the first seed.

#include "Commands.h"
#include "Driving.h"
#include "LiveWindows.h"
#include "UserModel.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "platform/qt/textbox/TextBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTextBoundaryFinder>

#include <array>
#include <optional>
#include <random>

using namespace controls;

namespace {

static_assert(textBoxLimit == model::textBoxLimit, "the text box holds what the model says");

using model::Action;
using model::Entry;
using model::Step;

// The Qt key and modifiers of each key of the model's steps, in its order.
constexpr std::pair<Qt::Key, Qt::KeyboardModifiers> qtKeys[model::keyCount] = {
    {Qt::Key_Tab, {}},    {Qt::Key_Backtab, Qt::ShiftModifier},
    {Qt::Key_Return, {}}, {Qt::Key_Enter, Qt::KeypadModifier},
    {Qt::Key_Escape, {}}, {Qt::Key_Left, {}},
    {Qt::Key_Right, {}},  {Qt::Key_Up, {}},
    {Qt::Key_Down, {}},   {Qt::Key_Space, {}},
    {Qt::Key_Home, {}},   {Qt::Key_A, Qt::ControlModifier},
};

// Where a text box's characters end, as Qt reads them: the model's measure of what
// fits, independent of the program's own.
std::size_t qtWholeCharactersWithin(std::u16string_view entered, std::size_t room) {
    const QString text = QString::fromUtf16(entered.data(), qsizetype(entered.size()));
    qsizetype fitting = 0;
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype end = characters.toNextBoundary(); end != -1 && end <= qsizetype(room);
         end = characters.toNextBoundary())
        fitting = end;
    return std::size_t(fitting);
}

model::TextBoxView viewOf(const QLineEdit* box) {
    return {box->cursorPosition(), box->hasSelectedText() ? box->selectionStart() : 0,
            int(box->selectedText().size())};
}

QString fromModel(std::u16string_view text) {
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A run applies steps to the program and to the model, and compares the two after
// each step.

struct Divergence {
    int step;
    QString message;
};

class Run {
public:
    Run() {
        if (!m_live.start())
            qFatal("Form1 did not become active");
    }
    ~Run() { m_live.stop(); }

    std::optional<Divergence> apply(const std::vector<Step>& steps) {
        for (int index = 0; index < int(steps.size()); ++index) {
            QString problem = apply(steps[index]);
            if (problem.isEmpty())
                problem = compare();
            if (!problem.isEmpty())
                return Divergence{index, problem};
        }
        return std::nullopt;
    }

private:
    LiveWindows<> m_live;
    model::Model m_model{qtWholeCharactersWithin};

    QMainWindow* window(int form) const { return m_live.window(secondaryForms[form]); }

    bool shown(int form) const { return window(form) && window(form)->isVisible(); }

    // The control that keys reach in a window made active for them.
    QWidget* focusFor(int form) {
        window(form)->activateWindow();
        // A window that does not become active takes no keys: the model would then
        // disagree with it over something else.
        if (!QTest::qWaitForWindowActive(window(form)))
            qFatal("%s did not become active", qPrintable(window(form)->objectName()));
        return window(form)->focusWidget();
    }

    QString apply(const Step& step) {
        m_model.beginStep();
        const int form = step.form;
        switch (step.action) {
        case Action::CommandByKeys:
        case Action::CommandByMouse: {
            const auto path = model::commandPath(step.control);
            const QString problem = step.action == Action::CommandByKeys
                                        ? chooseByKeys(m_live.form1(), path)
                                        : chooseByMouse(m_live.form1(), path);
            m_model.show(step.control);
            return problem;
        }
        case Action::ItemWithoutHandlerByKeys:
            return chooseByKeys(m_live.form1(), model::idlePath(step.control));
        case Action::ItemWithoutHandlerByMouse:
            return chooseByMouse(m_live.form1(), model::idlePath(step.control));
        case Action::AltE:
            m_live.form1()->activateWindow();
            QTest::keyClick(m_live.form1()->windowHandle(), Qt::Key_E, Qt::AltModifier);
            return {};
        case Action::PushButton:
        case Action::FrameClose:
            if (!shown(form))
                return {};
            if (step.action == Action::PushButton)
                click(control(window(form), "Command1"));
            else
                window(form)->close();
            m_model.forms[form].shown = false;
            return {};
        case Action::Click:
            return clickControl(form, descriptionOf(secondaryForms[form]).controls[step.control]);
        case Action::Key:
            return pressKey(form, step);
        case Action::Type:
        case Action::Commit:
        case Action::Paste:
            return enterText(form, step);
        case Action::Resize:
            if (shown(form))
                window(form)->resize(step.size.width, step.size.height);
            return {};
        case Action::Undo:
        case Action::Redo:
            return undoOrRedo(form, step.action);
        }
        return {};
    }

    void enter(int form, const QLineEdit* box, std::u16string_view entered, Entry entry) {
        m_model.enter(form, box->objectName().toStdString(), viewOf(box), entered, entry);
    }

    QString undoOrRedo(int form, Action action) {
        if (!shown(form))
            return {};
        auto* box = qobject_cast<QLineEdit*>(focusFor(form));
        QTest::keySequence(window(form)->windowHandle(),
                           action == Action::Undo ? QKeySequence::Undo : QKeySequence::Redo);
        if (!box)
            return {}; // Nothing else keeps an undo history.
        const std::string name = box->objectName().toStdString();
        const bool undo = action == Action::Undo;
        if (m_model.undoOrRedo(form, name, undo))
            return {};
        // A step that the model does not know: it takes what the box shows, which must
        // still be text that the box can hold.
        const std::u16string shown = box->text().toStdU16String();
        m_model.takeUnknown(form, name, shown);
        return QString::fromStdString(model::heldWrongly(name, shown, undo));
    }

    QString clickControl(int form, const ControlDescription& description) {
        if (!shown(form))
            return {};
        QWidget* target = control(window(form), description.name);
        QWidget* focusBefore = focusFor(form);
        click(target);
        m_model.clicked(form, description);
        const QString name = text(description.name);
        if (description.kind == ControlKind::CommandButton)
            return {};
        if (description.kind == ControlKind::Label) {
            // A click on a label moves no focus.
            if (window(form)->focusWidget() != focusBefore)
                return "a click on " + name + " moved the focus";
            return {};
        }
        if (window(form)->focusWidget() != target)
            return "a click on " + name + " did not give it the focus";
        return {};
    }

    // What the control with the focus is, for the model.
    static std::optional<model::Focused> focusedFor(QWidget* focus) {
        if (!focus)
            return std::nullopt;
        model::Focused focused{ControlKind::Label, focus->objectName().toStdString(), false, {}};
        if (auto* box = qobject_cast<QLineEdit*>(focus)) {
            focused.kind = ControlKind::TextBox;
            focused.box = viewOf(box);
        } else if (auto* button = qobject_cast<QAbstractButton*>(focus)) {
            focused.kind = button->autoExclusive() ? ControlKind::OptionButton
                           : button->isCheckable() ? ControlKind::CheckBox
                                                   : ControlKind::CommandButton;
            focused.checked = button->isChecked();
        }
        return focused;
    }

    QString pressKey(int form, const Step& step) {
        if (!shown(form))
            return {};
        QWidget* focus = focusFor(form);
        m_model.keyPressed(form, focusedFor(focus), step.key);
        const auto [key, modifiers] = qtKeys[int(step.key)];
        QTest::keyClick(window(form)->windowHandle(), key, modifiers);
        if (m_model.forms[form].shown) {
            QWidget* now = window(form)->focusWidget();
            if (qobject_cast<QLabel*>(now))
                return "the focus went to the label " + now->objectName();
            if (now && now->window() != window(form))
                return "the focus left its window";
        }
        return {};
    }

    QString enterText(int form, const Step& step) {
        if (!shown(form))
            return {};
        QWidget* focus = focusFor(form);
        auto* box = qobject_cast<QLineEdit*>(focus);
        const QString text = fromModel(step.text);
        if (step.action == Action::Commit) {
            if (!box)
                return {}; // Only a text box takes input-method text.
            // A commit of nothing enters nothing and leaves a selection as it is.
            if (!step.text.empty())
                enter(form, box, step.text, Entry::Typed);
            commitText(box, text);
        } else if (step.action == Action::Paste) {
            QApplication::clipboard()->setText(text);
            if (box)
                enter(form, box, step.text, Entry::Pasted);
            QTest::keySequence(window(form)->windowHandle(), QKeySequence::Paste);
        } else {
            // Typed text arrives a character at a time; a character that does not
            // print, such as a control character, enters nothing.
            const std::u16string_view typed = step.text;
            for (std::size_t i = 0; i < typed.size(); ++i) {
                const std::u16string_view unit =
                    typed.substr(i, QChar::isHighSurrogate(typed[i]) ? 2 : 1);
                i += unit.size() - 1;
                if (box && model::typable(unit))
                    enter(form, box, unit, Entry::Typed);
                QTest::sendKeyEvent(QTest::Click, window(form)->windowHandle(), Qt::Key_unknown,
                                    fromModel(unit), Qt::NoModifier);
            }
        }
        return {};
    }

    QString compare() const {
        if (QWidget* popup = QApplication::activePopupWidget())
            return "a menu is still open: " + popup->objectName();
        if (!m_live.form1()->isVisible())
            return "Form1 is no longer shown";
        const int windows = formWindowCount();
        int created = 1;
        for (int form = 0; form < int(secondaryForms.size()); ++form) {
            const model::ModelForm& expected = m_model.forms[form];
            const QString name = text(descriptionOf(secondaryForms[form]).name);
            QMainWindow* real = window(form);
            created += real ? 1 : 0;
            if (bool(real) != expected.created)
                return name + (expected.created ? " was not created" : " was created");
            if (!real)
                continue;
            if (real->isVisible() != expected.shown)
                return name + (expected.shown ? " is hidden" : " is shown");
            if (const QString state = stateOf(real), wanted = fromModel(expected.state());
                state != wanted)
                return name + " holds " + state.left(300) + ", expected " + wanted.left(300);
            for (const ControlDescription& c : descriptionOf(secondaryForms[form]).controls) {
                const QRect place(c.left / 15, c.top / 15, c.width / 15, c.height / 15);
                if (control(real, c.name)->geometry() != place)
                    return text(c.name) + " on " + name + " moved";
            }
            if (expected.firstShow) {
                const std::string_view first =
                    firstFocusedControl(descriptionOf(secondaryForms[form]));
                if (real->focusWidget() != control(real, first))
                    return name + " was first shown with the focus elsewhere";
            }
        }
        if (windows != created)
            return QString("%1 windows for %2 forms").arg(windows).arg(created);
        return {};
    }
};

// Removes steps while the divergence remains, to leave a short list that shows it.
std::vector<Step> shorten(std::vector<Step> steps) {
    for (std::size_t chunk = steps.size() / 2; chunk >= 1; chunk /= 2) {
        for (std::size_t start = 0; start < steps.size();) {
            std::vector<Step> candidate = steps;
            candidate.erase(candidate.begin() + start,
                            candidate.begin() + std::min(steps.size(), start + chunk));
            std::optional<Divergence> divergence = Run().apply(candidate);
            if (divergence && divergence->step == int(candidate.size()) - 1)
                steps = candidate;
            else
                start += chunk;
        }
    }
    return steps;
}

} // namespace

class ModelTest : public QObject {
    Q_OBJECT

public:
    // A soak runs for minutes. Qt's own watchdog for a hung test function would end it
    // after five: in Qt 6.4 its wait can span several data rows, when a row ends and the
    // next begins before the watchdog wakes. So a soak, and only a soak, gives the
    // watchdog an hour; ctest's timeout for the test still ends a soak that hangs.
    // Qt's test library calls this before anything else.
    static void initMain() {
        if (qEnvironmentVariableIntValue("MODEL_STEPS") > model::defaultSteps &&
            !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
    }

private slots:
    void initTestCase() { quietPlatformNotes(); }

    // The steps in rows of a few episodes each, so that a long soak reports as it goes
    // and no row runs into the test library's time limit for one function.
    void programAgreesWithItsModel_data() {
        QTest::addColumn<unsigned>("firstSeed");
        QTest::addColumn<int>("steps");
        const int steps = qEnvironmentVariableIsSet("MODEL_STEPS")
                              ? qEnvironmentVariableIntValue("MODEL_STEPS")
                              : model::defaultSteps;
        const unsigned firstSeed = qEnvironmentVariableIsSet("MODEL_SEED")
                                       ? unsigned(qEnvironmentVariableIntValue("MODEL_SEED"))
                                       : 1;
        constexpr int stepsPerRow = 25 * model::stepsPerEpisode;
        for (int done = 0; done < steps; done += stepsPerRow) {
            const unsigned seed = firstSeed + unsigned(done / model::stepsPerEpisode);
            const int rowSteps = std::min(stepsPerRow, steps - done);
            const unsigned lastSeed = seed + unsigned((rowSteps - 1) / model::stepsPerEpisode);
            QTest::addRow("seeds %u to %u", seed, lastSeed) << seed << rowSteps;
        }
    }
    void programAgreesWithItsModel() {
        QFETCH(unsigned, firstSeed);
        QFETCH(int, steps);
        QElapsedTimer timer;
        timer.start();
        for (int done = 0, episode = 0; done < steps; done += model::stepsPerEpisode, ++episode) {
            const unsigned seed = firstSeed + unsigned(episode);
            std::mt19937 rng(seed);
            std::vector<Step> sequence;
            for (int i = 0; i < std::min(model::stepsPerEpisode, steps - done); ++i)
                sequence.push_back(model::randomStep(rng));

            std::optional<Divergence> divergence = Run().apply(sequence);
            if (!divergence)
                continue;
            sequence.resize(divergence->step + 1);
            const std::vector<Step> shortest = shorten(sequence);
            const std::optional<Divergence> shown = Run().apply(shortest);
            QString report = QString("seed %1 (MODEL_SEED=%1 MODEL_STEPS=%2): after step %3, %4\n"
                                     "These %5 steps show it:\n")
                                 .arg(seed)
                                 .arg(model::stepsPerEpisode)
                                 .arg(divergence->step + 1)
                                 .arg(divergence->message)
                                 .arg(shortest.size());
            for (const Step& step : shortest)
                report += "  " + QString::fromStdString(model::describe(step)) + "\n";
            if (shown)
                report += "then: " + shown->message;
            QFAIL(qPrintable(report));
        }
        qInfo("%d steps from seed %u agreed with the model in %.1f s", steps, firstSeed,
              double(timer.elapsed()) / 1000);
    }
};

QTEST_MAIN(ModelTest)
#include "model_test.moc"
