"""What the desktop scenarios share: checks, the menus and windows driven by keys and
by the mouse as a person drives them, the desktops' files, and the program beside its
baseline in Qt alone."""

import os
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import MATE_SETTINGS_DAEMON, Failure, extents, role_of, wait_until  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, PUSH_BUTTON, TITLE  # noqa: E402


def expect(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def menu_by_keys(desktop, keys, path):
    """Presses a menu's access keys one by one, as a person does: each key once the
    menu that it acts on is open."""
    desktop.activate(TITLE["Form1"])
    for index, key in enumerate(keys):
        desktop.press(key)
        if index + 1 < len(keys):
            wait_until(lambda: path[index] in open_popups(desktop), f'the menu of "{path[index]}"')


def by_keys(desktop, title):
    keys, path = next((keys, path) for shown, keys, path in COMMANDS if shown == title)
    menu_by_keys(desktop, keys, path)


def menu_item(desktop, name):
    return desktop.find(desktop.frame(TITLE["Form1"]), "menu item", name)


def choose_by_mouse(desktop, *path):
    desktop.activate(TITLE["Form1"])
    for name in path:
        item = wait_until(lambda: showing(menu_item(desktop, name)) and menu_item(desktop, name),
                          f'the menu item "{name}" on the screen')
        desktop.click(item)


def by_mouse(desktop, title):
    path = next(path for shown, _, path in COMMANDS if shown == title)
    choose_by_mouse(desktop, *path)


def showing(node):
    states = node.getState()
    try:
        x, y, width, height = extents(node)
    except NotImplementedError:
        return False  # Qt's bridge gives an object with no place no extents at all.
    return states.contains(pyatspi.STATE_SHOWING) and width > 0 and height > 0


def popup_of(desktop, name):
    return menu_item(desktop, name).getChildAtIndex(0)


def open_popups(desktop):
    """The names of the menu items whose sub-menus are on the screen."""
    names = []

    def search(node):
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if role_of(child) == "popup menu" and showing(child):
                names.append(node.name)
            search(child)

    search(desktop.frame(TITLE["Form1"]))
    return names


def press(desktop, title):
    desktop.click(desktop.find(desktop.frame(title), "push button", PUSH_BUTTON[title]))
    desktop.wait_for_no_frame(title)


def baseline_of(program):
    """The same windows written in Qt alone, built beside the program (bench/)."""
    return os.path.join(os.path.dirname(program), "bench", "controls-baseline")


GTK_THEME = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so"
DESKTOPS = {
    "gnome": (["/usr/bin/gnome-shell", "/usr/bin/mutter", GTK_THEME], "Return"),
    "kde": (["/usr/bin/kwin_wayland", "/usr/bin/kwin_x11"], "space"),
    # Qt takes its GTK theme on Xfce and MATE too, from the desktop's name, and Enter
    # selects and toggles there as on GNOME.
    "xfce": (["/usr/bin/xfwm4", "/usr/bin/xfsettingsd", GTK_THEME], "Return"),
    "mate": (["/usr/bin/marco", MATE_SETTINGS_DAEMON, GTK_THEME], "Return"),
}
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def expect_installed(paths):
    """Fails, naming each file that is missing, unless all of them are installed."""
    missing = [path for path in paths if not os.path.exists(path)]
    if missing:
        raise Failure(f"{', '.join(missing)} not installed (scripts/ensure-packages test installs them)")


def qt_version(desktop):
    """The version of Qt that the program runs on, as it tells the accessibility bus.
    (Qt alone on GNOME has GTK's bridge register a second application of its name.)"""
    name = os.path.basename(desktop.program)
    registry = pyatspi.Registry.getDesktop(0)
    for i in range(registry.childCount):
        application = registry.getChildAtIndex(i)
        if application.name == name and application.get_toolkit_name() == "Qt":
            return tuple(int(part) for part in application.get_toolkit_version().split(".")[:2])
    raise Failure(f"{name} is not on the accessibility bus")


def close_form1(desktop):
    """Closes Form1 by its frame: the run ends with status 0, having made no socket of
    its own and written nothing to standard error."""
    desktop.close_frame(TITLE["Form1"])
    try:
        status = desktop.app.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the program still runs 10 s after Form1 was closed")
    expect(status, 0, "the exit status after Form1 was closed")
    expect([name for name in os.listdir(desktop.env["XDG_RUNTIME_DIR"])
            if name == f"at-spi2-socket-{desktop.app.pid}"], [], "the program's accessibility socket")
    with open(desktop.stderr_path) as stderr:
        expect(stderr.read(), "", "what the program wrote to standard error")
