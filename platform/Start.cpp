// The start entry: opens the display, shows the start form and runs the event loop.

#include "platform/QtPlatform.h"
#include "platform/StartUp.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace controls {

namespace {

// Messages that Qt prints while it connects to the display are held back: if no
// display can be opened they would only bury the one line that says so.
std::vector<std::pair<QtMsgType, std::string>> heldMessages;

void holdMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs("controls-demo: cannot open a window: no display is available "
                   "(an X11 or Wayland desktop session is needed)\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    heldMessages.emplace_back(type, message.toStdString());
}

// Where the program's messages go once the display is open: Qt's own handler, which
// writes them to standard error or the journal.
QtMessageHandler standardHandler = nullptr;

// Qt's Wayland text input (Qt 6.8) warns each time the compositor says that the
// keyboard has left a surface that is already gone, a closed menu or a hidden window.
// That is how Wayland reports it, and Qt handles it as it should: nothing is wrong,
// and a line on standard error at each menu in ordinary use would bury any that
// matters. Only that message is dropped.
bool isWaylandFocusNoise(const QMessageLogContext& context, const QString& message) {
    return context.category != nullptr &&
           std::strcmp(context.category, "qt.qpa.wayland.textinput") == 0 &&
           message.contains(QLatin1String("Got leave event for surface 0x0"));
}

void passMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!isWaylandFocusNoise(context, message))
        standardHandler(type, context, message);
}

} // namespace

void startProgram(const ProgramDescription& program) {
    int exitStatus = EXIT_FAILURE;
    {
        // The program takes no command line: Qt gets only the program's name.
        char name[] = "controls-demo";
        char* arguments[] = {name, nullptr};
        int argumentCount = 1;

        // On GNOME, Qt's platform theme starts GTK, and GTK's own accessibility bridge
        // would register a second, empty application of this name on the accessibility
        // bus and make a socket file for it. Qt's bridge is the program's one voice
        // there, so GTK is told to keep its own out, as it reads before it starts.
        qputenv("NO_AT_BRIDGE", "1");
        startup::loadFontConfiguration();
        standardHandler = qInstallMessageHandler(holdMessage);
        QApplication application(argumentCount, arguments);
        qInstallMessageHandler(passMessage);
        for (const auto& [type, message] : heldMessages)
            standardHandler(type, QMessageLogContext(), QString::fromStdString(message));
        heldMessages.clear();

        QtPlatform platform(program);
        try {
            platform.registry().show(startForm);
            exitStatus = QApplication::exec();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "controls-demo: cannot show the main window: %s\n", error.what());
        }
    }
    std::exit(exitStatus);
}

} // namespace controls
