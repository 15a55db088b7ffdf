// Starts a program and reports, from outside it, how long it takes from exec to the
// first painted frame of its window titled "Form1", and its peak resident memory
// once it is idle. Usage: first_frame PROGRAM; prints "MILLISECONDS KIBIBYTES".
//
// It waits on the X server's events rather than asking it over and over, so that it
// takes nothing from the server while the program starts: every new top-level window
// is watched for drawing (the DAMAGE extension), and only when one is drawn into does
// it look whether that window is Form1 and shows a painted frame.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

bool named(Display* display, Window window, const char* name) {
    char* windowName = nullptr;
    if (!XFetchName(display, window, &windowName) || !windowName)
        return false;
    const bool match = std::strcmp(windowName, name) == 0;
    XFree(windowName);
    return match;
}

// Errors about windows that are gone before they are looked at are expected.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// Painted: the client area shows the window colour, and the menu bar some dark text.
bool painted(Display* display, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width),
                              unsigned(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long background = XGetPixel(image, attributes.width / 2, attributes.height - 8);
    bool text = false;
    for (int y = 2; y < 16 && !text; ++y)
        for (int x = 0; x < attributes.width && !text; ++x)
            text = (XGetPixel(image, x, y) & 0xFF) < 0x50;
    XDestroyImage(image);
    return (background & 0xFFFFFF) == 0xEFEFEF && text;
}

long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: first_frame PROGRAM\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!display || !XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "first_frame: no display with the DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execl(argv[1], argv[1], static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = start + std::chrono::seconds(20);
    double milliseconds = -1;
    while (milliseconds < 0 && Clock::now() < deadline) {
        if (!XPending(display)) {
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            XDamageCreate(display, event.xcreatewindow.window, XDamageReportRawRectangles);
        } else if (event.type == damageEvent + XDamageNotify) {
            const Window window = reinterpret_cast<XDamageNotifyEvent&>(event).drawable;
            if (named(display, window, "Form1") && painted(display, window))
                milliseconds =
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
    }
    // Let start-up finish, then read the peak of resident memory.
    usleep(500 * 1000);
    const long kib = peakResidentKiB(child);
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    if (milliseconds < 0) {
        std::fprintf(stderr, "first_frame: no painted Form1 within 20 s\n");
        return 1;
    }
    std::printf("%.3f %ld\n", milliseconds, kib);
    return 0;
}
