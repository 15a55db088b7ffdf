// The start entry: opens the display, shows the start form and runs the event loop.

#include "platform/qt/appearance/DesktopColours.h"
#include "platform/qt/formwindows/GnomeTextScaling.h"
#include "platform/qt/formwindows/QtPlatform.h"
#include "platform/qt/startup/FontConfiguration.h"

#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QVersionNumber>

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

// Qt's Wayland text input (Qt 6.8; QWaylandTextInputv3, qwaylandtextinputv3.cpp of
// qtwayland) warns each time the compositor says that the keyboard has left a surface
// that is already gone, a closed menu or a hidden window. That is how Wayland reports
// it, and Qt handles it as it should: nothing is wrong, and a line on standard error at
// each menu in ordinary use would bury any that matters. Only that message is dropped.
// Qt 6.4 has no such message; the desktop scenario qt_alone_on_gnome_wayland fails
// once Qt alone no longer prints it when a menu closes.
bool isWaylandFocusNoise(const QMessageLogContext& context, const QString& message) {
    return context.category != nullptr &&
           std::strcmp(context.category, "qt.qpa.wayland.textinput") == 0 &&
           message.contains(QLatin1String("Got leave event for surface 0x0"));
}

// Qt's Wayland plugin (Qt 6.8; QWaylandWindow::setScale, qwaylandwindow.cpp of
// qtwayland) takes a window's new fractional scale at once but tells the window of it
// through the queue of window-system events, and asks for the window to be drawn again
// in the same breath. When the drawing comes first, Qt's fail-safe
// (QPlatformWindow::deliverUpdateRequest, qplatformwindow.cpp; the like at an expose,
// qguiapplication.cpp) takes the new ratio before drawing and warns that it was stale,
// asking for a bug report. Windows shown and hidden on KWin at 1.5 print it now and
// then, Qt alone or not, more often on a busy machine. The window is drawn at the
// right ratio all the same, so that message is dropped, on Wayland and with Qt before
// 6.9: the plugin's later source tells the window synchronously. Checked with Qt 6.8.2
// (Debian 13); Qt 6.4 draws no fractional scale and has no such message. On a later
// Qt the message is let through again, and the desktop scenarios at fractional scales,
// which expect nothing on standard error, tell whether Qt still prints it.
bool isStaleRatioNoise(const QMessageLogContext& context, const QString& message) {
    if (QLibraryInfo::version() >= QVersionNumber(6, 9) ||
        !QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return false;
    return (context.category == nullptr || std::strcmp(context.category, "default") == 0) &&
           message.startsWith(
               QLatin1String("The cached device pixel ratio value was stale on window "));
}

void passMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!isWaylandFocusNoise(context, message) && !isStaleRatioNoise(context, message))
        standardHandler(type, context, message);
}

// Whether Qt will draw on a Wayland compositor: the platform asked for, or else a
// Wayland session with Qt's Wayland plugin installed, which Qt then prefers.
bool drawsOnWayland() {
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (!asked.isEmpty())
        return asked.startsWith("wayland");
    return qgetenv("XDG_SESSION_TYPE") == "wayland" &&
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY") &&
           QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                             QLatin1String("/platforms/libqwayland-generic.so"));
}

// GNOME's Large Text reaches Qt programs on X11 as Xft.dpi, from which Qt enlarges
// every window evenly, boxes and text alike. On Wayland nothing of it reaches Qt (its
// Wayland plugin takes the screens' scale from the compositor alone, and its GTK theme
// only the font), so there the program reads the factor itself and asks Qt for the
// same enlargement, unless the user has given Qt a scale factor already. Checked on
// Qt 6.4 (Debian 12) and Qt 6.8 (Debian 13); the desktop scenario
// qt_large_text_on_gnome_wayland fails, naming this, once Qt alone enlarges its windows.
void followTextScaling() {
    // The cheap tests first: away from GNOME this costs two looks at the environment.
    if (!qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("GNOME") ||
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") || !drawsOnWayland())
        return;
    const double factor = gnomeTextScaling();
    // GNOME offers factors from 0.5 to 3; anything else is not a setting of its own.
    if (factor >= 0.5 && factor <= 3 && factor != 1)
        qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
}

// GNOME on Wayland gives its programs their input method through the compositor's
// text-input protocol, version 3 only, which Qt's Wayland plugin speaks from Qt 6.7 on.
// GNOME leaves QT_IM_MODULE unset there (Debian 12's im-config leaves a GNOME session's
// input method to GNOME), so Qt 6.4, finding no text-input that it knows, gives its
// windows no input method at all: "gksrmf" typed with GNOME's Korean input source
// arrives as those letters, and Chinese or Japanese cannot be typed. GNOME's input
// method is IBus, which the shell starts with the session, so there the program asks
// for Qt's own IBus module, as QT_IM_MODULE=ibus does, unless the user has chosen a
// module (an empty one too). Checked on Qt 6.4.2 with GNOME Shell 43 (Debian 12); Qt
// 6.8 (Debian 13) reaches IBus through the compositor and is left alone. The desktop
// scenario qt_alone_on_gnome_wayland fails, naming this, once Qt alone composes
// there before 6.7, or no longer composes from 6.7 on.
void reachGnomeInputMethod() {
    if (QLibraryInfo::version() >= QVersionNumber(6, 7) ||
        qEnvironmentVariableIsSet("QT_IM_MODULE") ||
        !qgetenv("XDG_CURRENT_DESKTOP").split(':').contains("GNOME") || !drawsOnWayland())
        return;
    if (QFileInfo::exists(
            QLibraryInfo::path(QLibraryInfo::PluginsPath) +
            QLatin1String("/platforminputcontexts/libibusplatforminputcontextplugin.so")))
        qputenv("QT_IM_MODULE", "ibus");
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
        followTextScaling();
        reachGnomeInputMethod();
        startup::loadFontConfiguration();
        standardHandler = qInstallMessageHandler(holdMessage);
        QApplication application(argumentCount, arguments);
        qInstallMessageHandler(passMessage);
        for (const auto& [type, message] : heldMessages)
            standardHandler(type, QMessageLogContext(), QString::fromStdString(message));
        heldMessages.clear();

        appearance::followDesktopColours();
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
