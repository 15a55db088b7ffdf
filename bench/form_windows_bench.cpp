// In-process figures, the program against the hand-written baseline: building a
// window, the first show of a window from its command to its painted frame, showing
// it again after a hide, and the registry's ensure-instance step.

#include "Baseline.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "program/Program.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>

#include <benchmark/benchmark.h>

#include <iterator>
#include <string>

using namespace controls;

namespace {

// Notes the first paint of any widget of a chosen window.
class PaintWatch final : public QObject {
public:
    QWidget* window = nullptr;
    bool painted = false;

    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == window)
            painted = true;
        return false;
    }
};

PaintWatch* watch = nullptr;

// Runs the event loop until the window has painted a frame.
void waitForPaint(QWidget* window) {
    watch->window = window;
    watch->painted = false;
    while (!watch->painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
}

QAction* command(QWidget* form1, const char* name) {
    for (QAction* action : form1->findChildren<QAction*>())
        if (action->objectName() == QLatin1String(name) || action->text() == QLatin1String(name))
            return action;
    qFatal("no command %s", name);
}

void settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The baseline's windows, written by hand, one for each secondary form in the same order.
std::unique_ptr<QMainWindow> (*const makeBaseline[])() = {baseline::makeFoo, baseline::makeCheck,
                                                          baseline::makeQuest};
static_assert(std::size(makeBaseline) == secondaryForms.size(),
              "the baseline writes a window for each secondary form");

void buildProgramWindow(benchmark::State& state, FormId form) {
    QtPlatform platform(program);
    const FormClass& formClass = platform.registry().formClass(form);
    for (auto _ : state) {
        std::unique_ptr<FormInstance> instance = platform.createInstance(formClass);
        benchmark::DoNotOptimize(instance.get());
    }
}

void buildBaselineWindow(benchmark::State& state, std::size_t index) {
    baseline::prepareApplication();
    for (auto _ : state) {
        auto window = makeBaseline[index]();
        benchmark::DoNotOptimize(window.get());
    }
}

void firstShowProgram(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto platform = std::make_unique<QtPlatform>(program);
        platform->registry().show(FormId::Form1);
        waitForPaint(platform->window(FormId::Form1));
        QAction* options = command(platform->window(FormId::Form1), "Options");
        state.ResumeTiming();

        options->trigger();
        waitForPaint(platform->window(FormId::foo));

        state.PauseTiming();
        platform.reset();
        settle();
        state.ResumeTiming();
    }
}

void firstShowBaseline(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        baseline::prepareApplication();
        auto form1 = std::make_unique<baseline::MainWindow>();
        form1->show();
        waitForPaint(form1.get());
        state.ResumeTiming();

        form1->options->trigger();
        waitForPaint(form1->foo.get());

        state.PauseTiming();
        form1.reset();
        settle();
        state.ResumeTiming();
    }
}

void reshowProgram(benchmark::State& state) {
    QtPlatform platform(program);
    platform.registry().show(FormId::Form1);
    waitForPaint(platform.window(FormId::Form1));
    QAction* options = command(platform.window(FormId::Form1), "Options");
    options->trigger();
    waitForPaint(platform.window(FormId::foo));
    for (auto _ : state) {
        state.PauseTiming();
        platform.registry().hide(FormId::foo);
        settle();
        state.ResumeTiming();

        options->trigger();
        waitForPaint(platform.window(FormId::foo));
    }
}

void reshowBaseline(benchmark::State& state) {
    baseline::prepareApplication();
    baseline::MainWindow form1;
    form1.show();
    waitForPaint(&form1);
    form1.options->trigger();
    waitForPaint(form1.foo.get());
    for (auto _ : state) {
        state.PauseTiming();
        form1.foo->hide();
        settle();
        state.ResumeTiming();

        form1.options->trigger();
        waitForPaint(form1.foo.get());
    }
}

void ensureInstance(benchmark::State& state) {
    QtPlatform platform(program);
    platform.registry().ensureInstance(FormId::foo);
    for (auto _ : state)
        benchmark::DoNotOptimize(&platform.registry().ensureInstance(FormId::foo));
}

} // namespace

BENCHMARK(firstShowProgram)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(firstShowBaseline)->Iterations(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(reshowProgram)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(reshowBaseline)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(ensureInstance);

int main(int argc, char** argv) {
    char name[] = "form_windows_bench";
    char* qtArguments[] = {name, nullptr};
    int qtArgumentCount = 1;
    QApplication application(qtArgumentCount, qtArguments);
    PaintWatch paintWatch;
    watch = &paintWatch;
    application.installEventFilter(&paintWatch);

    // Building each secondary form's window, named by the form.
    for (std::size_t index = 0; index < secondaryForms.size(); ++index) {
        const FormId form = secondaryForms[index];
        const std::string name(programForms[indexOf(form)].name());
        benchmark::RegisterBenchmark(("buildProgramWindow/" + name).c_str(), buildProgramWindow,
                                     form)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("buildBaselineWindow/" + name).c_str(), buildBaselineWindow,
                                     index)
            ->Unit(benchmark::kMicrosecond);
    }

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
