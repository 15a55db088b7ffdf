#include "platform/qt/formwindows/QtPlatform.h"

#include "platform/qt/bus/ActivationReporter.h"
#include "platform/qt/bus/MenuTitleAccessible.h"
#include "platform/qt/formwindows/FormWindow.h"
#include "platform/qt/formwindows/ProgramStyle.h"
#include "platform/qt/startup/ProgramIcon.h"
#include "platform/qt/support/Text.h"
#include "platform/qt/textbox/TextBoxAccessible.h"
#include "platform/qt/textbox/TextChangeEvents.h"
#include "platform/qt/x11/DragMessageGuard.h"
#include "resources/Version.h"

#include <QAbstractNativeEventFilter>
#include <QAccessible>
#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace controls {

namespace {

FormWindow& windowOf(FormInstance& instance) {
    return static_cast<QtFormInstance&>(instance).window();
}

} // namespace

QtPlatform::QtPlatform(const ProgramDescription& program)
    : m_registry(*this, program.forms),
      m_activationReporter(std::make_unique<ActivationReporter>()) {
    QApplication::setApplicationName(toQString(version::programName));
    QApplication::setApplicationVersion(toQString(version::fileVersion));
    QGuiApplication::setDesktopFileName(toQString(version::programName));
    // Every window shows the program's icon in its frame.
    QApplication::setWindowIcon(startup::programIcon());
    QApplication::setStyle(new ProgramStyle);
    // The accessibility bus hears of a menu bar's titles where they show.
    QAccessible::installFactory(menuTitleAccessible);
    // It counts the text boxes' text in characters.
    QAccessible::installFactory(textBoxAccessible);
    reportTextChangesInCharacters();
    // No other program can make a window deaf with a drag message (see
    // DragMessageGuard.h).
    m_dragMessageGuard = dragMessageGuard();
    if (m_dragMessageGuard)
        QCoreApplication::instance()->installNativeEventFilter(m_dragMessageGuard.get());
    // The one threading model: every form is built, shown and dispatched on the thread
    // that runs Qt's event loop, and the platform starts no thread of its own.
    switch (program.threading) {
    case ThreadingModel::SingleThreaded:
        break;
    }
    // Secondary windows never keep the program alive; closing the start form ends the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // A menu bar belongs to its window on every desktop: the client area is laid out
    // below it, and the window's own keyboard rules for it (see FormWindow.h) work
    // only there. So no desktop's global menu takes it over, and the program does not
    // ask the session bus for one while it starts.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
}

QtPlatform::~QtPlatform() = default;

QWidget* QtPlatform::window(FormId form) const {
    FormInstance* instance = m_registry.instance(form);
    return instance ? &windowOf(*instance) : nullptr;
}

std::unique_ptr<FormInstance> QtPlatform::createInstance(const FormClass& formClass) {
    return std::make_unique<QtFormInstance>(formClass, *this);
}

Status QtPlatform::show(FormInstance& instance, std::optional<Modality> modal,
                        std::optional<const FormInstance*> owner) {
    if (modal || owner)
        return invalidArgument;
    FormWindow& window = windowOf(instance);
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
    return 0;
}

Status QtPlatform::hide(FormInstance& instance) {
    windowOf(instance).hide();
    return 0;
}

void QtPlatform::reportError(std::string_view message) noexcept {
    std::fprintf(stderr, "controls-demo: run-time error: %.*s\n", int(message.size()),
                 message.data());
    try {
        // The box opens once the event that raised the error is done with, so that a
        // menu closes as it always does before another window takes the focus.
        const QString text = QString::fromUtf8(message.data(), qsizetype(message.size()));
        QMetaObject::invokeMethod(
            qApp,
            [text] {
                auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Run-time error"),
                                            text, QMessageBox::Ok);
                // A message box is modal unless told otherwise; this one blocks no window.
                box->setWindowModality(Qt::NonModal);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->show();
            },
            Qt::QueuedConnection);
    } catch (...) {
        // The line on standard error is the report then.
    }
}

} // namespace controls
