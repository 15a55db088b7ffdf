"""The desktops that the scenarios start, a class each: its display server and window
manager or compositor, its settings daemon and files, the files it needs installed,
what it gives its programs, and how keys are pressed, windows activated and closed and
keyboard layouts set there. A scenario names its desktop by the class's name (in
scenario_table.txt, "on=kde"); a new desktop is a class here, in DESKTOPS, and its
lines in scenario_table.txt.

Each method takes the test's running desktop (desktop.Desktop), which holds the
processes, the environment and the buses that the class starts things in."""

import os
import re
import shutil
import signal
import subprocess
import sys

import gnome
import kde

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import keyboard  # noqa: E402
from waiting import Failure, wait_until  # noqa: E402

# Qt's GTK theme, which it takes on GNOME, Xfce and MATE from the desktop's name.
GTK_THEME = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/libqgtk3.so"
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"
# MATE's settings daemon: Debian 12 installs it in /usr/bin, Debian 13 in /usr/libexec.
MATE_SETTINGS_DAEMON = next((path for path in ("/usr/bin/mate-settings-daemon", "/usr/libexec/mate-settings-daemon")
                             if os.path.exists(path)), "/usr/libexec/mate-settings-daemon")


def expect_installed(paths):
    """Fails, naming each file that is missing, unless all of them are installed."""
    missing = [path for path in paths if not os.path.exists(path)]
    if missing:
        raise Failure(f"{', '.join(missing)} not installed (scripts/ensure-packages test installs them)")


class DesktopKind:
    """What every desktop shares; keys, windows and layouts through the X server's
    own tools (xdotool, wmctrl, setxkbmap)."""

    name = None
    x11 = False  # Whether the program runs on an X server.
    needs = ()  # Files that the desktop runs, beyond an X server and the buses.
    # The key that selects an option button and toggles a check box there, as in every
    # program of the desktop; None where no scenario checks it.
    select_key = None
    program_environment = {}  # What the desktop tells its programs alone.
    own_text_resolution = False  # Whether it may give X11 programs an Xft.dpi of its own.

    def prepare(self, desktop):
        """Starts what the buses need first, and writes the desktop's files."""

    def start(self, desktop):
        """Starts the desktop on its buses: settings, then its compositor or window
        manager."""

    def press(self, desktop, keys):
        desktop.run(["xdotool", "key", "--delay", "60"] + list(keys))

    def type(self, desktop, text):
        desktop.run(["xdotool", "type", "--delay", "20", text])

    def activate(self, desktop, title):
        desktop.run(["xdotool", "windowactivate", "--sync", desktop.x_window(title)])

    def close_frame(self, desktop, title):
        desktop.run(["wmctrl", "-c", title, "-F"])

    def set_layouts(self, desktop, layouts):
        # A layout's variant is written after it, as "us(dvorak)".
        names = [re.match(r"([^(]*)(?:\((.*)\))?$", layout).groups("") for layout in layouts]
        desktop.run(["setxkbmap", "-layout", ",".join(name for name, _ in names),
                     "-variant", ",".join(variant for _, variant in names)])
        desktop.mapped.clear()  # A new keymap has none of the characters put on it.

    def use_engine(self, desktop, family, engine):
        """Switches the input method to another of its engines, as its hot key does."""
        if family == "ibus":
            def taken():
                # "ibus engine" fails for an engine with no keyboard layout of its own
                # (Pinyin, Anthy) when it has set it: whether IBus has it is read back.
                desktop.run(["ibus", "engine", engine], check=False)
                return desktop.run(["ibus", "engine"], check=False).strip() == engine
            wait_until(taken, f"IBus to take its engine {engine}", timeout=30)
        else:
            desktop.run(["fcitx5-remote", "-s", engine])
            wait_until(lambda: desktop.run(["fcitx5-remote", "-n"], check=False).strip() == engine,
                       f"Fcitx 5 to take its engine {engine}")


class OnX11(DesktopKind):
    """Xvfb with a window manager."""

    x11 = True
    window_manager = None  # (its name, its command)

    def prepare(self, desktop):
        read_end, write_end = os.pipe()
        desktop.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                       "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            display = pipe.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        desktop.env["DISPLAY"] = ":" + display

    def start(self, desktop):
        name, command = self.window_manager
        log = desktop.log(name)
        desktop.spawn(command, stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: "window id" in desktop.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                      check=False),
                   name, timeout=30)
        self.start_settings(desktop, log)

    def start_settings(self, desktop, log):
        """Starts the desktop's settings daemon once its window manager runs, and gives
        its programs what the desktop's session gives them."""


class Openbox(OnX11):
    """Xvfb with openbox, and no desktop's settings: where most scenarios run."""

    name = "openbox"
    window_manager = ("openbox", ["openbox", "--sm-disable"])


class OpenboxAsGnome(Openbox):
    """openbox, with Qt told that the desktop is GNOME: Qt's GTK theme without
    GNOME's window manager."""

    name = "openbox-as-gnome"
    needs = (GTK_THEME,)
    select_key = "Return"
    program_environment = {"XDG_CURRENT_DESKTOP": "GNOME"}


def prepare_gnome(desktop):
    """The system bus that GNOME's programs ask for services."""
    path = os.path.join(desktop.dir, "system_bus")
    config = os.path.join(desktop.dir, "system-bus.conf")
    with open(config, "w") as file:
        file.write(gnome.SYSTEM_BUS_CONFIG.format(path=path))
    desktop.spawn(["dbus-daemon", "--nofork", "--config-file=" + config])
    wait_until(lambda: os.path.exists(path), "the system bus")
    desktop.env["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=" + path


def gnome_settings(desktop):
    """GNOME's settings that every scenario on it has: windows appear at once, as the
    tests' pictures need (GNOME fades them in); the monitor's fractional scales offered
    as GNOME's display settings offer them once turned on; the text scaling factor."""
    desktop.run(["gsettings", "set", "org.gnome.desktop.interface", "enable-animations", "false"])
    if desktop.scale != int(desktop.scale):
        desktop.run(["gsettings", "set", "org.gnome.mutter", "experimental-features",
                     "['scale-monitor-framebuffer']"])
    desktop.run(["gsettings", "set", "org.gnome.desktop.interface", "text-scaling-factor",
                 str(desktop.text_scale)])


class GnomeOnX11(OnX11):
    """GNOME on X11: mutter, and GNOME's XSETTINGS daemon, which gives X11 programs
    GNOME's fonts and its text scaling factor as Xft.dpi."""

    name = "gnome-x11"
    needs = ("/usr/bin/mutter", "/usr/libexec/gsd-xsettings", GTK_THEME)
    select_key = "Return"
    window_manager = ("mutter", ["mutter", "--x11", "--replace", "--sm-disable"])

    def prepare(self, desktop):
        super().prepare(desktop)
        prepare_gnome(desktop)

    def start(self, desktop):
        gnome_settings(desktop)
        super().start(desktop)

    def start_settings(self, desktop, log):
        desktop.spawn(["/usr/libexec/gsd-xsettings"], stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: "Xft.dpi" in desktop.run(["xprop", "-root", "RESOURCE_MANAGER"], check=False),
                   "GNOME's XSETTINGS daemon")
        desktop.env.update({"XDG_SESSION_TYPE": "x11", "XDG_CURRENT_DESKTOP": "GNOME"})


def prepare_plasma(desktop):
    """Plasma's settings, with its fonts, as its first start writes them; and the
    desktop file that lets the test's executable take pictures, as a screenshot
    tool's does."""
    desktop.write_setting("kdeglobals", kde.KDEGLOBALS)
    applications = os.path.join(desktop.dir, ".local", "share", "applications")
    os.makedirs(applications)
    with open(os.path.join(applications, "desktop-test.desktop"), "w") as file:
        file.write(kde.DESKTOP_FILE.format(executable=os.path.realpath(sys.executable)))


class KdeOnX11(OnX11):
    """KDE Plasma on X11: KWin's X11 window manager, with Plasma's settings."""

    name = "kde-x11"
    needs = ("/usr/bin/kwin_x11",)
    select_key = "space"
    window_manager = ("kwin_x11", ["kwin_x11", "--replace"])

    def prepare(self, desktop):
        super().prepare(desktop)
        prepare_plasma(desktop)

    def start_settings(self, desktop, log):
        desktop.env.update(kde.session_environment(desktop.run(["kwin_x11", "--version"])))
        desktop.env["XDG_SESSION_TYPE"] = "x11"


class XsettingsOnX11(OnX11):
    """An X11 desktop whose settings reach programs through its XSETTINGS daemon, as
    GNOME's do."""

    settings_daemon = None
    desktop_name = None  # XDG_CURRENT_DESKTOP
    # Xfce and MATE may give programs a resolution for text of their own, as MATE
    # does, from the X server's (100 dots per inch on the virtual screen).
    own_text_resolution = True

    def start_settings(self, desktop, log):
        desktop.spawn([self.settings_daemon], stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: "Xft.hintstyle" in desktop.run(["xprop", "-root", "RESOURCE_MANAGER"], check=False),
                   f"{self.desktop_name}'s XSETTINGS daemon")
        desktop.env.update({"XDG_SESSION_TYPE": "x11", "XDG_CURRENT_DESKTOP": self.desktop_name})


class XfceOnX11(XsettingsOnX11):
    name = "xfce-x11"
    needs = ("/usr/bin/xfwm4", "/usr/bin/xfsettingsd", GTK_THEME)
    # Qt takes its GTK theme on Xfce and MATE too, from the desktop's name, and Enter
    # selects and toggles there as on GNOME.
    select_key = "Return"
    window_manager = ("xfwm4", ["xfwm4", "--replace", "--sm-client-disable"])
    settings_daemon = "xfsettingsd"
    desktop_name = "XFCE"


class MateOnX11(XsettingsOnX11):
    name = "mate-x11"
    needs = ("/usr/bin/marco", MATE_SETTINGS_DAEMON, GTK_THEME)
    select_key = "Return"
    window_manager = ("marco", ["marco", "--replace", "--sm-disable"])
    settings_daemon = MATE_SETTINGS_DAEMON
    desktop_name = "MATE"


class Weston(DesktopKind):
    """weston on Wayland, headless, with no X server and no desktop's settings; it has
    no way in for keys, so its scenario drives the program through the bus."""

    name = "weston"

    def prepare(self, desktop):
        socket = "wayland-test"
        log = os.path.join(desktop.dir, "weston.log")
        desktop.spawn(["weston", "--backend=headless-backend.so", "--socket=" + socket,
                       "--idle-time=0", "--no-config", "--log=" + log])
        path = os.path.join(desktop.env["XDG_RUNTIME_DIR"], socket)
        wait_until(lambda: os.path.exists(path), "weston's socket")
        desktop.env["WAYLAND_DISPLAY"] = socket
        desktop.env["QT_QPA_PLATFORM"] = "wayland"


class ShellOnWayland(DesktopKind):
    """A desktop on Wayland with no X server, whose compositor the test drives as the
    desktop's own tools do (desktop.shell): keys, activation and pictures."""

    def start(self, desktop):
        desktop.expect_scale()

    def press(self, desktop, keys):
        desktop.shell.press(*keys)

    def type(self, desktop, text):
        desktop.shell.press(*keyboard.chords_typing(text), delay=0.02)

    def activate(self, desktop, title):
        desktop.shell.activate(title)

    def close_frame(self, desktop, title):
        # Alt+F4, the compositor's key for it, on the active window.
        desktop.keys(title, "alt+F4")


class GnomeOnWayland(ShellOnWayland):
    """GNOME Shell on Wayland (gnome.Shell), headless, with its virtual monitor at the
    desktop's scale."""

    name = "gnome"
    needs = ("/usr/bin/gnome-shell", GTK_THEME, QT_WAYLAND_PLUGIN)
    select_key = "Return"

    def prepare(self, desktop):
        prepare_gnome(desktop)

    def start(self, desktop):
        gnome_settings(desktop)
        socket = "wayland-gnome"
        width, height = desktop.screen_pixels()
        size = f"{width}x{height}"
        # A shell whose main loop is stuck at its start is reported and replaced once:
        # it is the test's desktop that failed, before the program has started.
        for attempt in (1, 2):
            log_path = os.path.join(desktop.dir, f"gnome-shell-{attempt}.log")
            # Orca 43 needs an X display of its own: for it the shell starts Xwayland.
            x11 = [] if desktop.screen_reader else ["--no-x11"]
            shell = desktop.spawn(["gnome-shell", "--headless", "--unsafe-mode", "--wayland"] + x11 +
                                  ["--virtual-monitor", size, "--wayland-display", socket],
                                  stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
            desktop.shell = gnome.Shell(shell.pid)
            wait_until(desktop.shell.ready, "GNOME Shell", timeout=60)
            try:
                # The first call that the shell's main loop answers.
                desktop.shell.plug_in_keyboard()
                break
            except gnome.Stalled as stalled:
                print(f"{stalled}; what it was doing:\n{gnome.stall_report(shell.pid, log_path)}",
                      file=sys.stderr)
                if attempt == 2:
                    raise Failure(str(stalled))
                # Whatever the shell started dies with its session.
                os.killpg(shell.pid, signal.SIGKILL)
                shell.wait()
                desktop.processes.remove(shell)
        if desktop.screen_reader:
            def x_display():
                with open(log_path, errors="replace") as log:
                    found = re.search(r"Using public X11 display (:\d+)", log.read())
                return found and found.group(1)
            desktop.xwayland_display = wait_until(x_display, "GNOME Shell's Xwayland")
        if not desktop.shell.leave_overview():
            raise Failure("GNOME Shell stayed in its overview")
        # The scale once the shell has started, as a person sets it: a monitor changed
        # while the shell starts up can leave it in its overview (seen at 1.25 and 1.5).
        if desktop.scale != 1 and not desktop.shell.set_scale(desktop.scale):
            raise Failure(f"GNOME Shell's monitor of {size} offers no scale {desktop.scale}")
        super().start(desktop)
        # What a GNOME session on Wayland gives its programs.
        desktop.env.update({"WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland",
                            "XDG_CURRENT_DESKTOP": "GNOME"})

    def set_layouts(self, desktop, layouts):
        # The first layout alone, then with the others: the shell keeps the layout in
        # use when others are added, as when a person adds them.
        for count in sorted({1, len(layouts)}):
            sources = "[" + ", ".join(f"('xkb', '{layout}')" for layout in layouts[:count]) + "]"
            desktop.run(["gsettings", "set", "org.gnome.desktop.input-sources", "sources", sources])
            taken = [layout.replace("(", "+").rstrip(")") for layout in layouts[:count]]
            wait_until(lambda: desktop.shell.input_sources() == taken, f"GNOME Shell to take the layouts {taken}")

    def use_engine(self, desktop, family, engine):
        # The shell runs IBus, and an engine is one of its input sources.
        desktop.take_input_source(engine)


class KdeOnWayland(ShellOnWayland):
    """KWin on Wayland (kde.KWin), on its virtual output at the desktop's scale, with
    Plasma's settings."""

    name = "kde"
    needs = ("/usr/bin/kwin_wayland", QT_WAYLAND_PLUGIN)
    select_key = "space"

    def prepare(self, desktop):
        prepare_plasma(desktop)

    def start(self, desktop):
        socket = "wayland-kde"
        # The installed binary carries a file capability that a container may refuse
        # to grant; a copy runs without it.
        kwin = os.path.join(desktop.dir, "kwin_wayland")
        shutil.copy("/usr/bin/kwin_wayland", kwin)
        log = desktop.log("kwin")
        # KWin's virtual output is given in logical pixels. KWin 6 takes its outputs'
        # scales from the settings that its display settings keep, and without them
        # gives a virtual output scale 1 whatever --scale says; KWin 5 keeps no such
        # file and follows --scale.
        desktop.write_setting("kwinoutputconfig.json", kde.output_settings(desktop.scale))
        desktop.spawn([kwin, "--virtual", "--socket", socket, "--width", "1024", "--height", "768",
                       "--scale", str(desktop.scale), "--no-lockscreen"],
                      env=dict(desktop.env, **kde.KWIN_ENVIRONMENT), stdout=log, stderr=subprocess.STDOUT)
        desktop.shell = kde.KWin(desktop.dir)
        wait_until(desktop.shell.ready, "KWin", timeout=60)
        super().start(desktop)
        path = os.path.join(desktop.env["XDG_RUNTIME_DIR"], socket)
        wait_until(lambda: os.path.exists(path), "KWin's socket")
        desktop.shell.plug_in_keyboard(path)
        desktop.env.update(kde.session_environment(desktop.run([kwin, "--version"])))
        desktop.env.update({"WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland"})

    def set_layouts(self, desktop, layouts):
        # Plasma's keyboard settings write them to kxkbrc and tell KWin to read it.
        desktop.write_setting("kxkbrc", f"[Layout]\nLayoutList={','.join(layouts)}\nUse=true\n")
        desktop.run(["dbus-send", "--session", "--type=signal", "/Layouts", "org.kde.keyboard.reloadConfig"])
        # KWin 5 offers its layouts on the bus only while it has more than one: there
        # a single layout has loaded once they are gone. KWin 6 offers it.
        loaded = [layouts] if len(layouts) > 1 else [layouts, []]
        wait_until(lambda: desktop.shell.layouts() in loaded, f"KWin to load the layouts {layouts}")


# Every desktop, by the name that scenarios give it.
DESKTOPS = {kind.name: kind for kind in (Openbox, OpenboxAsGnome, GnomeOnX11, KdeOnX11, XfceOnX11, MateOnX11,
                                         Weston, GnomeOnWayland, KdeOnWayland)}


def desktop_kind(name):
    """The desktop of this name."""
    if name not in DESKTOPS:
        raise ValueError(f"no desktop {name!r}; the desktops are {', '.join(DESKTOPS)}")
    return DESKTOPS[name]()
