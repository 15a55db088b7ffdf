"""A private desktop for one test: Xvfb on a free display with openbox (or weston,
or GNOME Shell on Wayland), a D-Bus session bus with the accessibility bus, and the
program. It presses real keys and clicks real pixels with xdotool (on GNOME, keys
through the shell's remote desktop), reads the program through the accessibility bus
(the interface screen readers use) and the display server, and stops every process
it started, by its own id."""

import ctypes
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

import pyatspi

from desktops import desktop_kind, expect_installed

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import TITLE  # noqa: E402
from waiting import Failure, wait_until  # noqa: E402,F401 (the scenarios take both from here)

TIMEOUT = 10.0


def start_buses(spawn, env, path, accessibility):
    """A session bus at a path and the accessibility bus, as a desktop has them, with
    spawn(command) starting each; env gets the session bus's address. With
    accessibility, the desktop asks programs to use it, as a screen reader's start
    does; without, programs only find it there."""
    spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + path])
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + path
    wait_until(lambda: os.path.exists(path), "the D-Bus session bus")
    spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    ask = (["org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
            "variant:boolean:true"] if accessibility else ["org.a11y.Bus.GetAddress"])
    wait_until(lambda: subprocess.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply",
                                       "/org/a11y/bus"] + ask, env=env, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL).returncode == 0,
               "the accessibility bus")


# A process that owns the bus name given as its argument, and does nothing else.
OWN_NAME = """
import sys
from gi.repository import Gio, GLib
Gio.bus_own_name(Gio.BusType.SESSION, sys.argv[1], Gio.BusNameOwnerFlags.NONE, None, None, None)
GLib.MainLoop().run()
"""


class Desktop:
    def __init__(self, program, display="openbox", environment=None, screen_reader=False, services=(),
                 scale=1, text_scale=1):
        """display: the name of one of the desktops of desktops.py, "openbox" (Xvfb and
        openbox) unless told, its monitor at the scale given where it sets one.
        text_scale is GNOME's text scaling factor (Large Text is 1.25)."""
        self.program = program
        self.kind = desktop_kind(display)
        self.x11 = self.kind.x11
        self.scale = scale
        self.text_scale = text_scale
        self.services = services  # Names owned on the session bus before the program starts.
        self.extra_environment = dict(self.kind.program_environment, **(environment or {}))
        self.screen_reader = ScreenReader(self) if screen_reader else None
        self.processes = []  # Every process started, in order; each leads its own session.
        self.dir = tempfile.mkdtemp(prefix="desktop-test.")
        self.app = None
        self.shell = None  # GNOME Shell or KWin, as the test drives it.
        self.mapped = set()  # Characters put onto spare keys of the X keymap.
        self.xwayland_display = None  # The X display that GNOME Shell gives the screen reader.

    # Starting and stopping the desktop and the program.

    def start(self, program_wrapper=(), with_program=True):
        """Starts the desktop and the program (or the desktop alone); if any of it fails,
        stops what it started."""
        try:
            return self._start(program_wrapper, with_program)
        except BaseException as error:
            self.__exit__(type(error), error, None)
            raise

    def _start(self, program_wrapper, with_program):
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        self.env = {
            # Debian's own (root's, with the administrator's folders): programs that
            # the session starts find the system's interpreters (IBus's Anthy engine
            # runs the system's python3), whatever the test's shell has put first.
            "PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
            "HOME": self.dir,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
        }
        self.stderr_path = os.path.join(self.dir, "program.stderr")
        expect_installed(self.kind.needs)
        self.kind.prepare(self)

        start_buses(self.spawn, self.env, os.path.join(self.dir, "bus"), accessibility=True)
        os.environ.update(self.env)  # This process reads the same buses.

        for name in self.services:
            self.spawn([sys.executable, "-c", OWN_NAME, name])
            wait_until(lambda: "true" in self.run(["dbus-send", "--session", "--print-reply",
                                                   "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                   "org.freedesktop.DBus.NameHasOwner", "string:" + name]),
                       f"{name} on the session bus")

        self.kind.start(self)

        if self.screen_reader:
            # Like a person who needs it, the screen reader runs before the program starts.
            self.screen_reader.start()

        if with_program:
            self.start_program(program_wrapper)
        return self

    def _compose_at_start(self, engine):
        """Has an IBus engine start in its composing mode: Hangul and Anthy start in
        their Latin modes otherwise."""
        if engine == "hangul":
            self.run(["gsettings", "set", "org.freedesktop.ibus.engine.hangul", "initial-input-mode", "hangul"])
        elif engine == "anthy":
            self.run(["gsettings", "set", "org.freedesktop.ibus.engine.anthy.common", "input-mode", "0"])

    def start_ibus(self, engines):
        """Starts IBus in the desktop's session with its engines, the first in use, each
        in its composing mode, as a person who writes with them has them; the program
        reaches it with QT_IM_MODULE=ibus."""
        self.run(["gsettings", "set", "org.freedesktop.ibus.general", "preload-engines", repr(list(engines))])
        for engine in engines:
            self._compose_at_start(engine)
        log = open(os.path.join(self.dir, "ibus.log"), "w")
        self.spawn(["ibus-daemon", "--panel=disable", "--verbose"], stdout=log, stderr=subprocess.STDOUT)
        self.use_engine("ibus", engines[0])

    def use_engine(self, family, engine):
        """Switches the input method to another of its engines, as its hot key does."""
        self.kind.use_engine(self, family, engine)

    def take_input_source(self, engine):
        """Gives GNOME Shell one input source, an IBus engine in its composing mode, as a
        person who writes with it sets it; the shell starts IBus itself and hands it the
        engine, and a Qt program before 6.7 reaches IBus only with QT_IM_MODULE=ibus."""
        self._compose_at_start(engine)
        self.run(["gsettings", "set", "org.gnome.desktop.input-sources", "sources", f"[('ibus', '{engine}')]"])
        # Where the test ended the shell's start of IBus, stuck in its child (see
        # gnome.end_stuck_children), IBus is started as the shell starts it, and the
        # shell takes it once it is on the bus.
        deadline = time.monotonic() + 10
        while not self._quiet(["ibus", "engine"]) and time.monotonic() < deadline:
            time.sleep(0.2)
        if not self._quiet(["ibus", "engine"]):
            print("IBus was not running 10 s after GNOME Shell started; the test starts it")
            self.spawn(["ibus-daemon", "--panel", "disable"])
        wait_until(lambda: self.shell.input_sources() == [engine], f"GNOME Shell to take the input source {engine}",
                   timeout=60)
        wait_until(lambda: self.run(["ibus", "engine"], check=False).strip() == engine,
                   f"IBus to take its engine {engine} from GNOME Shell", timeout=30)

    def write_fcitx_profile(self, engines):
        """Gives Fcitx 5 the keyboard and its engines, the first the default, as a
        person who writes with them sets them up. Fcitx keeps the engine off in each
        window until it is turned on there (turn_on_fcitx)."""
        items = "".join(f"[Groups/0/Items/{number}]\nName={name}\nLayout=\n\n"
                        for number, name in enumerate(["keyboard-us"] + list(engines)))
        self.write_setting("fcitx5/profile", f"[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM={engines[0]}\n\n"
                           f"{items}[GroupOrder]\n0=Default\n")

    def start_fcitx(self, engines):
        """Starts Fcitx 5 in the desktop's session with its keyboard and engines; the
        program reaches it with QT_IM_MODULE=fcitx."""
        self.write_fcitx_profile(engines)
        log = open(os.path.join(self.dir, "fcitx5.log"), "w")
        self.spawn(["fcitx5"], stdout=log, stderr=subprocess.STDOUT)
        self.wait_for_fcitx()

    def wait_for_fcitx(self):
        wait_until(lambda: self._quiet(["fcitx5-remote"]), "Fcitx 5 on the session bus", timeout=30)

    def turn_on_fcitx(self):
        """Turns Fcitx 5's engine on in the active window, as its hot key does."""
        self.run(["fcitx5-remote", "-o"])
        self.wait_for_fcitx_engine_on()

    def wait_for_fcitx_engine_on(self, timeout=10):
        """Waits until Fcitx 5 has a context for the window with the focus and its
        engine is on there (Fcitx's state is that of the context that last had the
        focus, and a context goes with its window). KWin gives a window shown again a
        new context; a key typed before Fcitx has it arrived uncomposed, one typed
        after it was composed, in every run here."""
        wait_until(lambda: self.run(["fcitx5-remote"], check=False).strip() == "2", "Fcitx 5's engine to be on",
                   timeout=timeout)

    def start_program(self, program_wrapper=(), on_bus=True):
        """Starts the program, on the desktop started already, and waits for Form1: on
        the accessibility bus, or with on_bus false on the X screen alone."""
        env = dict(self.env, **self.extra_environment)
        self.app = self.spawn(list(program_wrapper) + [self.program], env=env, cwd=self.dir,
                              stderr=open(self.stderr_path, "w"),
                              preexec_fn=allow_core_dumps)
        if on_bus:
            self.wait_for_frame(TITLE["Form1"])
        if self.x11:
            # Under load the window manager can take a while to map a new window.
            self.x_window(TITLE["Form1"], timeout=30)

    def write_setting(self, name, text):
        """Writes a file of the user's settings folder (~/.config), as a person's
        settings leave it."""
        path = os.path.join(self.dir, ".config", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(text)

    def log(self, name):
        """A log of the desktop's, kept in its folder, for a process to write."""
        return open(os.path.join(self.dir, name + ".log"), "w")

    def screen_pixels(self):
        """The size of the monitor of a Wayland desktop in its own pixels: 1024 x 768
        logical pixels at every scale."""
        width, height = 1024 * self.scale, 768 * self.scale
        if width != int(width) or height != int(height):
            raise ValueError(f"no monitor of whole pixels holds 1024 x 768 logical pixels at {self.scale}")
        return int(width), int(height)

    def expect_scale(self):
        """Fails unless the compositor's monitor has the scale asked for: one that
        ignored it would leave a scaled test checking nothing scaled."""
        scale = self.shell.scale()
        if scale is None or abs(scale - self.scale) > 0.001:
            raise Failure(f"the compositor's monitor is at scale {scale}, not {self.scale}")

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            # Whatever the process itself started dies with its session.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        subprocess.run(["rm", "-rf", self.dir])

    def __enter__(self):
        return self

    def __exit__(self, kind, error, trace):
        if isinstance(error, Failure) and self.app is not None:
            try:
                print("The screen held:\n" + self.describe_screen(), file=sys.stderr)
                with open(self.stderr_path) as stderr:
                    print("The program wrote:\n" + stderr.read(), file=sys.stderr)
            except Exception as unreadable:
                print(f"(the screen could not be read: {unreadable})", file=sys.stderr)
        if isinstance(error, Failure):
            self._print_log_ends()
        self.stop()

    def _print_log_ends(self, lines=25):
        """The last lines of every log that the desktop's processes wrote (the shell's,
        the compositor's, the input method's, the screen reader's), for a failure that
        shows only now and then."""
        logs = sorted(glob.glob(os.path.join(self.dir, "*.log")) +
                      glob.glob(os.path.join(self.dir, "orca", "*")))
        for path in logs:
            try:
                with open(path, errors="replace") as log:
                    end = log.readlines()[-lines:]
            except OSError:
                continue
            if end:
                print(f"{os.path.relpath(path, self.dir)} ended:\n" + "".join(end), file=sys.stderr)

    def spawn(self, command, env=None, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=env or self.env, start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def _quiet(self, command):
        return subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0

    def run(self, command, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise Failure(f"{' '.join(command)} failed: {result.stderr.strip()}")
        return result.stdout

    # The program as the accessibility bus shows it.

    def application(self):
        """The program on the accessibility bus: of the applications of its name, the
        one with windows (Qt alone on Wayland can put itself on the bus twice, once
        without its windows)."""
        desktop = pyatspi.Registry.getDesktop(0)
        found = None
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == os.path.basename(self.program):
                app.clear_cache()
                if app.childCount:
                    return app
                found = found or app
        return found

    def frames(self):
        """The program's windows that are shown, by title."""
        app = self.application()
        if app is None:
            return {}
        shown = {}
        for index in range(app.childCount):
            frame = app.getChildAtIndex(index)
            if frame is not None and frame.getState().contains(pyatspi.STATE_SHOWING):
                shown[frame.name] = frame
        return shown

    def frame(self, title):
        frame = self.frames().get(title)
        if frame is None:
            raise Failure(f'no window "{title}" is shown')
        return frame

    def wait_for_frame(self, title):
        return wait_until(lambda: self.frames().get(title), f'the window "{title}"')

    def wait_for_no_frame(self, title):
        wait_until(lambda: title not in self.frames(), f'the window "{title}" to go')

    def find(self, root, role, name):
        """The first accessible below root with this role name and name."""
        def search(node):
            if node is None:
                return None
            if role_of(node) == role and node.name == name:
                return node
            for index in range(node.childCount):
                found = search(node.getChildAtIndex(index))
                if found is not None:
                    return found
            return None
        found = search(root)
        if found is None:
            raise Failure(f'no {role} "{name}" in "{root.name}"')
        return found

    def controls(self, title):
        """(role, name) of every control of a window, with its extents."""
        frame = self.frame(title)
        client = frame.getChildAtIndex(0)
        found = []
        for index in range(client.childCount):
            node = client.getChildAtIndex(index)
            found.append((role_of(node), node.name, extents(node)))
        return found

    def state(self, title):
        """What the user can change in a window, as text: checks and typed text."""
        parts = []
        for role, name, _ in sorted(self.controls(title)):
            node = self.find(self.frame(title), role, name)
            if role in ("check box", "radio button"):
                checked = node.getState().contains(pyatspi.STATE_CHECKED)
                parts.append(f"{name} {'set' if checked else 'clear'}")
            elif role == "text":
                text = node.queryText()
                parts.append(f'{name} "{text.getText(0, text.characterCount)}"')
        return ", ".join(parts)

    # Real input, through the X server, as a person gives it.

    def x_window(self, title, timeout=TIMEOUT):
        """The program's own X window with this title; not a frame that the window
        manager draws around it under the same title (mutter 44 and later)."""
        return wait_until(lambda: self.x_windows(title, visible=True),
                          f'the X window "{title}" to be on the screen', timeout)[0]

    def x_windows(self, title, visible=False):
        """The program's own X windows with this title."""
        found = self.run(["xdotool", "search"] + (["--onlyvisible"] if visible else []) +
                         ["--name", f"^{re.escape(title)}$"], check=False).split()
        return [window for window in found
                if f'"{os.path.basename(self.program)}"' in self.run(["xprop", "-id", window, "WM_CLASS"], check=False)]

    def activate(self, title):
        """Makes a window active, as a click on its frame does."""
        self.kind.activate(self, title)
        wait_until(lambda: self.is_active(title), f'"{title}" to become active')

    def is_active(self, title):
        frame = self.frames().get(title)
        return frame is not None and frame.getState().contains(pyatspi.STATE_ACTIVE)

    def press(self, *keys):
        """Presses keys, written as xdotool writes them ("alt+c"), on whatever window
        has the keyboard."""
        self.kind.press(self, keys)

    def keys(self, title, *keys):
        self.activate(title)
        self.press(*keys)

    def type(self, text):
        self.kind.type(self, text)

    def map_characters(self, characters):
        """Puts characters that the keymap lacks, such as emoji, onto spare keys of the
        X server's keymap for the rest of the run, so that xdotool types them as it
        types a letter. Otherwise it maps each onto a spare key for the moment of its
        press only, and a program that reads the new keymap a moment late, as one under
        load does, finds the key unmapped by then and types nothing."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 2
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XFree.argtypes = [ctypes.c_void_p]
        characters = [character for character in dict.fromkeys(characters) if character not in self.mapped]
        if not characters:
            return
        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        if not display:
            raise Failure("could not open the X display to map characters")
        try:
            low, high, per_key = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
            count = high.value - low.value + 1
            symbols = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per_key))
            spare = [low.value + key for key in range(count)
                     if not any(symbols[key * per_key.value + level] for level in range(per_key.value))]
            x11.XFree(symbols)
            if len(spare) < len(characters):
                raise Failure(f"the keymap has {len(spare)} spare keys for {len(characters)} characters")
            for character, key in zip(characters, spare):
                # A character's key symbol is its code point above 0x1000000.
                symbol = ctypes.c_ulong(0x1000000 + ord(character))
                x11.XChangeKeyboardMapping(display, key, 1, ctypes.byref(symbol), 1)
            x11.XSync(display, 0)
            self.mapped.update(characters)
        finally:
            x11.XCloseDisplay(display)

    def set_layouts(self, layouts):
        """Sets the keyboard's layouts, as a person does in the desktop's settings; the
        first is the active one."""
        self.kind.set_layouts(self, layouts)

    def click(self, node):
        x, y, width, height = extents(node)
        if width <= 0 or height <= 0:
            raise Failure(f'"{node.name}" is not on the screen to be clicked')
        # Aim at the caption's start, where a person clicks an option or a box.
        self.click_at(x + min(10, width // 2), y + height // 2)

    def click_at(self, x, y, button=1):
        """Clicks a button of the mouse at a point of the screen, once the pointer is
        there. xdotool's mousemove --sync waits until the pointer has moved, and where
        it is at the point already it waits about 15 s for a motion that never comes
        (xdotool 3.20160805, Debian 12 and 13); so the pointer is moved only where it is
        elsewhere."""
        here = dict(line.split("=", 1) for line in self.run(["xdotool", "getmouselocation", "--shell"]).split())
        if (int(here["X"]), int(here["Y"])) != (x, y):
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])
        self.run(["xdotool", "click", str(button)])

    def own_clipboard(self, text, selection="clipboard"):
        """Puts text on the X clipboard (or on the primary selection, which the middle
        button pastes), held by an xclip of this desktop's own until another owner
        takes it or the desktop stops."""
        path = os.path.join(self.dir, selection)
        with open(path, "w", encoding="utf-8") as file:
            file.write(text)
        with open(path, "rb") as source:
            owner = self.spawn(["xclip", "-quiet", "-selection", selection, "-i"], stdin=source)
        wait_until(lambda: owner.poll() is None and "UTF8_STRING" in self.run(
            ["xclip", "-o", "-selection", selection, "-t", "TARGETS"], check=False),
            f"xclip to own the {selection} selection")

    def close_frame(self, title):
        """Closes a window through the window manager, as its close box does."""
        self.kind.close_frame(self, title)

    def xft_dpi(self):
        """The resolution that the desktop gives X11 programs for their text (Xft.dpi),
        or None where it gives none."""
        found = re.search(r"Xft\.dpi:\\t([0-9.]+)", self.run(["xprop", "-root", "RESOURCE_MANAGER"], check=False))
        return float(found.group(1)) if found else None

    def x_geometry(self, title):
        info = self.run(["xwininfo", "-id", self.x_window(title)])
        values = dict(re.findall(r"^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+)",
                                 info, re.M))
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def screenshot(self, path, area=None):
        """Saves the screen, or an area (x, y, width, height) of it, as a PNG. It reads
        each window on its own, so menus of another depth than the root come out too."""
        command = ["import", "-silent", "-window", "root"]
        if area:
            x, y, width, height = area
            command += ["-crop", f"{width}x{height}+{x}+{y}", "+repage"]
        self.run(command + [path])

    def colours(self, area):
        """How many colours an area (x, y, width, height) of the screen shows."""
        x, y, width, height = area
        return int(self.run(["import", "-silent", "-window", "root", "-crop",
                             f"{width}x{height}+{x}+{y}", "+repage", "-format", "%k", "info:"]))

    def grey_levels(self, area):
        """The grey level (0 black to 255 white) of each pixel of an area (x, y, width,
        height) of the screen, row by row."""
        x, y, width, height = area
        result = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                                 "+repage", "-depth", "8", "gray:-"], env=self.env, capture_output=True, timeout=30)
        if result.returncode != 0 or len(result.stdout) != width * height:
            raise Failure(f"no picture of the screen at {area}: {result.stderr.decode(errors='replace')}")
        return [list(result.stdout[row * width:(row + 1) * width]) for row in range(height)]

    def describe_screen(self):
        lines = [f"  {os.path.basename(p.args[0])}: {'running' if p.poll() is None else f'ended with {p.returncode}'}"
                 for p in self.processes]
        if self.x11:
            for window in self.run(["xdotool", "search", "--name", "."], check=False).split():
                info = self.run(["xwininfo", "-id", window], check=False)
                state = re.search(r"Map State: (\w+)", info)
                name = self.run(["xdotool", "getwindowname", window], check=False).strip()
                lines.append(f'  X window "{name}": {state.group(1) if state else "?"}')
        for title, frame in self.frames().items():
            state = self.state(title) if title != TITLE["Form1"] else ""
            if len(state) > 300:
                state = f"{state[:300]}... ({len(state)} characters)"
            lines.append(f'  "{title}" at {extents(frame)}: {state}')
        return "\n".join(lines)


# Starts Orca with its debug log written a line at a time, so that a test can read
# what Orca says while it runs. Arguments: the log's path, then Orca's own.
ORCA_LAUNCHER = """
import builtins, runpy, sys
log = sys.argv[1]
standard_open = builtins.open
def open_line_buffered(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        return standard_open(file, mode, 1)
    return standard_open(file, mode, *args, **kwargs)
builtins.open = open_line_buffered
sys.argv = ["orca"] + sys.argv[2:]
runpy.run_path("/usr/bin/orca", run_name="__main__")
"""


class ScreenReader:
    """Orca on the desktop's own buses, with speech and braille off; what it would
    say is read from its debug log. It runs in a PID namespace of its own, where it
    can see and end no other Orca on the machine, and it is stopped with the desktop."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.log = None
        self.heard = 0  # How many utterances the test has taken in.

    def start(self):
        prefs = os.path.join(self.desktop.dir, "orca")
        os.mkdir(prefs)
        self.log = os.path.join(prefs, "debug.log")
        output = open(os.path.join(prefs, "output"), "w")
        self.desktop.spawn(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                             "/usr/bin/python3", "-c", ORCA_LAUNCHER, self.log,
                             "--user-prefs", prefs, "--disable", "speech", "--disable", "braille",
                             "--debug-file", self.log],
                            stdout=output, stderr=subprocess.STDOUT, env=self.environment())
        # Orca listens once its event manager and its scripts are both active: the
        # scripts register the listeners. Orca 43 (Debian 12) activates its scripts
        # first; Orca 48 (Debian 13) its event manager first, and a second or two can
        # pass before the scripts follow. A window that a program activates in between
        # is never heard of, so Orca says nothing until the focus moves.
        started = ("EVENT MANAGER: Activated", "SCRIPT MANAGER: Activated")
        try:
            wait_until(lambda: all(line in self._read() for line in started), "Orca to start", timeout=60)
        except Failure:
            with open(os.path.join(prefs, "output"), errors="replace") as said:
                raise Failure(f"Orca did not start; it wrote: {said.read()[-2000:]}") from None

    def environment(self):
        """The desktop's, with the X display that Orca needs on Wayland: only Orca is
        given it, so that the program still runs natively on Wayland."""
        if not self.desktop.xwayland_display:
            return self.desktop.env
        # Xwayland lets in the clients that know the key that the shell wrote for it.
        keys = glob.glob(os.path.join(self.desktop.env["XDG_RUNTIME_DIR"], ".mutter-Xwaylandauth.*"))
        return dict(self.desktop.env, DISPLAY=self.desktop.xwayland_display,
                    **({"XAUTHORITY": keys[0]} if keys else {}))

    def _read(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""

    def wait_until_quiet(self, quiet=0.4):
        """Waits until Orca has dealt with everything so far: its log has not grown for
        a while. A person, too, lets the screen reader finish before the next key; one
        that falls behind presents a late event about one control as if it were about
        the control that has the focus by then."""
        state = {"size": -1, "since": time.monotonic()}

        def settled():
            size = os.path.getsize(self.log)
            now = time.monotonic()
            if size != state["size"]:
                state["size"], state["since"] = size, now
            return now - state["since"] >= quiet

        wait_until(settled, "Orca to catch up", timeout=30)

    def utterances(self):
        """Everything Orca has said, in order."""
        return re.findall(r"SPEECH OUTPUT: '(.*?)' ?\{", self._read())

    def wait_to_hear(self, *parts, what):
        """Waits until Orca has said each part in what followed the last wait, and
        returns what it said; fails with what it said instead. A part may be a tuple
        of words of which Orca says one, as its words differ between versions."""
        def says(said, part):
            return any(word in said for word in part) if isinstance(part, tuple) else part in said

        def heard():
            said = " | ".join(self.utterances()[self.heard:])
            return said if all(says(said, part) for part in parts) else None
        try:
            said = wait_until(heard, f"Orca to say {parts!r} for {what}", timeout=15)
        except Failure as failure:
            said = " | ".join(self.utterances()[self.heard:])
            raise Failure(f"{failure}; it said: {said!r}")
        self.heard = len(self.utterances())
        return said


def allow_core_dumps():
    """Lets a crash leave a core file, so that a test can see that none was left."""
    import resource
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def role_of(node):
    """The name of a node's role as these tests write it. The accessibility bus has
    renamed some roles over the years (a push button is "push button" in
    at-spi2-core 2.46 and "button" in 2.56), so a role is known by its number and
    only the others are taken by their name."""
    return ROLE_NAMES.get(node.getRole()) or node.getRoleName()


ROLE_NAMES = {
    pyatspi.ROLE_PUSH_BUTTON: "push button",
    pyatspi.ROLE_CHECK_BOX: "check box",
    pyatspi.ROLE_RADIO_BUTTON: "radio button",
    pyatspi.ROLE_TEXT: "text",
    pyatspi.ROLE_LABEL: "label",
    pyatspi.ROLE_FRAME: "frame",
    pyatspi.ROLE_MENU_BAR: "menu bar",
    pyatspi.ROLE_MENU: "menu",
    pyatspi.ROLE_POPUP_MENU: "popup menu",
    pyatspi.ROLE_MENU_ITEM: "menu item",
}


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)
