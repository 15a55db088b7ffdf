// What a user does in a text box, in the program's box and in the baseline's: one key
// typed into texts of three lengths, a key refused at a full box, a megabyte pasted
// over the limit, and select-all and delete at the limit. Each step runs until the box
// has painted what it did.
//
//   text_box_bench step program|baseline SCENARIO   sets the box up and runs the step
//       once inside measuredStep, for callgrind's --toggle-collect=measuredStep
//   text_box_bench time ROUNDS   times every step in both boxes, in alternating order,
//       and prints one line a step: its name, the two medians and the paired median
//       ratio, in milliseconds

#include "Baseline.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "platform/qt/textbox/TextBox.h"
#include "program/Program.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace controls;

namespace {

enum class Action { TypeKey, Paste, SelectAllAndDelete };

struct Scenario {
    const char* name;
    int length; // Units in the box before the step.
    Action action;
};

// clang-format off
constexpr Scenario scenarios[] = {
    {"key-at-0",          0,            Action::TypeKey},
    {"key-at-1000",       1000,         Action::TypeKey},
    {"key-at-32000",      32000,        Action::TypeKey},
    {"refused-key",       textBoxLimit, Action::TypeKey},
    {"paste-1MiB",        0,            Action::Paste},
    {"select-all-delete", textBoxLimit, Action::SelectAllAndDelete},
};
// clang-format on

void press(QLineEdit* box, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(box, &up);
}

void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The box as the step finds it, painted: a paint still pending would be counted in
// the step.
void setUp(QLineEdit* box, const Scenario& scenario) {
    box->setText(QString(scenario.length, QLatin1Char('x')));
    box->setFocus();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// The step itself; callgrind counts what runs inside it.
extern "C" __attribute__((noinline)) void measuredStep(QLineEdit* box, const Scenario* scenario) {
    switch (scenario->action) {
    case Action::TypeKey:
        press(box, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        break;
    case Action::Paste:
        press(box, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        break;
    case Action::SelectAllAndDelete:
        press(box, Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01"));
        press(box, Qt::Key_Delete, Qt::NoModifier, QStringLiteral("\x7f"));
        break;
    }
    settle();
}

int main(int argc, char** argv) {
    char name[] = "text_box_bench";
    char* qtArguments[] = {name, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    baseline::prepareApplication();
    // A blinking cursor would paint the box again while a slow step runs.
    QApplication::setCursorFlashTime(0);
    QApplication::clipboard()->setText(QString(1024 * 1024, QLatin1Char('g')));

    QtPlatform platform(program);
    platform.registry().show(FormId::quest);
    auto* programBox = platform.window(FormId::quest)->findChild<QLineEdit*>("Text1");
    std::unique_ptr<QMainWindow> quest = baseline::makeQuest();
    quest->show();
    auto* baselineBox = quest->findChild<QLineEdit*>("Text1");
    if (!programBox || !baselineBox) {
        std::fputs("text_box_bench: no text box Text1\n", stderr);
        return 1;
    }
    settle();

    if (argc == 4 && std::strcmp(argv[1], "step") == 0) {
        QLineEdit* box = std::strcmp(argv[2], "program") == 0 ? programBox : baselineBox;
        for (const Scenario& scenario : scenarios) {
            if (std::strcmp(scenario.name, argv[3]) == 0) {
                setUp(box, scenario);
                measuredStep(box, &scenario);
                return 0;
            }
        }
        std::fprintf(stderr, "text_box_bench: no step %s\n", argv[3]);
        return 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "time") == 0) {
        const int rounds = std::max(1, std::atoi(argv[2]));
        for (const Scenario& scenario : scenarios) {
            std::vector<double> program, baseline, ratios;
            for (int round = 0; round < rounds; ++round) {
                double took[2] = {};
                for (int turn = 0; turn < 2; ++turn) {
                    const bool first = (round + turn) % 2 == 0;
                    QLineEdit* box = first ? programBox : baselineBox;
                    setUp(box, scenario);
                    QElapsedTimer timer;
                    timer.start();
                    measuredStep(box, &scenario);
                    took[first ? 0 : 1] = double(timer.nsecsElapsed()) / 1e6;
                }
                program.push_back(took[0]);
                baseline.push_back(took[1]);
                ratios.push_back(took[0] / took[1]);
            }
            const auto median = [](std::vector<double> values) {
                std::sort(values.begin(), values.end());
                const std::size_t middle = values.size() / 2;
                return values.size() % 2 ? values[middle]
                                         : (values[middle - 1] + values[middle]) / 2;
            };
            std::printf("%s %.4f %.4f %.4f\n", scenario.name, median(program), median(baseline),
                        median(ratios));
        }
        return 0;
    }
    std::fputs("usage: text_box_bench step program|baseline SCENARIO | time ROUNDS\n", stderr);
    return 2;
}
