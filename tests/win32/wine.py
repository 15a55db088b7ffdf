"""The program's Windows build under Wine, on a private X server with a window manager.

A session (one per run of the win32 tests) is an X server, openbox, a Wine prefix and
its wineserver, kept running between the tests; each test starts the programs it needs
under it, drives them with a person's keys (xdotool) and reads them with a second
Windows program, controls-probe.exe, that asks the windows as any program of the
session can. Every process that a session or a test starts is stopped by its own id;
Wine's own processes go with their wineserver."""

import json
import os
import shutil
import signal
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from waiting import Failure, wait_until as wait_for  # noqa: E402
from keyboard import press_chords  # noqa: E402


def wait_until(condition, what, timeout=20.0, interval=0.05):
    """The desktops' wait; the Windows tests wait twenty seconds at most by default."""
    return wait_for(condition, what, timeout, interval)


def text_of(hex_units):
    """A text that the probe gives as UTF-16 units in hexadecimal, as a Python string
    (a half of a character stays a lone surrogate)."""
    data = b"".join(int(hex_units[at:at + 4], 16).to_bytes(2, "little") for at in range(0, len(hex_units), 4))
    return data.decode("utf-16-le", "surrogatepass")


def units(text):
    """The length of a text in UTF-16 units."""
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


def hex_of(text):
    """A text as UTF-16 units in hexadecimal; a lone surrogate in it stays one unit."""
    data = text.encode("utf-16-le", "surrogatepass")
    return "".join(f"{int.from_bytes(data[at:at + 2], 'little'):04X}" for at in range(0, len(data), 2))


def stop(process):
    """Stops a process that the tests started, by its id, and waits for it."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """The X server, the window manager and the Wine prefix that the tests share."""

    def __init__(self, state_dir, display, pids):
        self.state_dir = state_dir
        self.display = display
        self.pids = pids
        self.prefix = os.path.join(state_dir, "prefix")

    @property
    def env(self):
        env = dict(os.environ)
        env.update(DISPLAY=self.display, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                   # No offer to install Mono or Gecko, which nothing here needs.
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    @classmethod
    def start(cls, state_dir):
        shutil.rmtree(state_dir, ignore_errors=True)
        os.makedirs(state_dir)
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "2800x1100x24",
                                 "-nolisten", "tcp"], pass_fds=[write], start_new_session=True,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise Failure("Xvfb did not start")
            number += chunk
        os.close(read)
        session = cls(state_dir, ":" + number.decode().strip(), {"xvfb": xvfb.pid})
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=session.env, start_new_session=True,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session.pids["openbox"] = wm.pid
        session.save()
        # One wineserver for all the tests, kept while no program runs.
        os.makedirs(session.prefix)
        # Nothing that outlives this step keeps its output: ctest waits for whatever holds it.
        subprocess.run(["wineserver", "-p"], env=session.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineboot", "-i"], env=session.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Wine finds its own fonts only in the prefix's Fonts folder.
        fonts = os.path.join(session.prefix, "drive_c", "windows", "Fonts")
        os.makedirs(fonts, exist_ok=True)
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        return session

    def save(self):
        with open(os.path.join(self.state_dir, "session.json"), "w") as file:
            json.dump({"display": self.display, "pids": self.pids}, file)

    @classmethod
    def load(cls, state_dir):
        with open(os.path.join(state_dir, "session.json")) as file:
            state = json.load(file)
        return cls(state_dir, state["display"], state["pids"])

    def end(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        for name in ("openbox", "xvfb"):
            try:
                os.kill(self.pids[name], signal.SIGTERM)
            except (KeyError, ProcessLookupError):
                pass
        shutil.rmtree(self.state_dir, ignore_errors=True)

    def restart(self):
        """Starts the wineserver anew, with Wine's desktop process: Wine 10 takes the
        system's DPI and fonts from the registry when its desktop starts, and keeps
        them while it runs (Wine 8 took them at each program's start)."""
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-p"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def set_dpi(self, dpi):
        """The DPI that programs started from now on take as the system's."""
        subprocess.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                        "/t", "REG_DWORD", "/d", str(dpi), "/f"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.restart()

    def set_message_font(self, height, face):
        """The system's message font for programs started from now on: a height in pixels
        at 96 dpi, as a LOGFONT gives it, and a face; None gives Wine's own back."""
        key = r"HKCU\Control Panel\Desktop\WindowMetrics"
        if height is None:
            command = ["wine", "reg", "delete", key, "/v", "MessageFont", "/f"]
        else:
            name = face.encode("utf-16-le").ljust(64, b"\0")
            logfont = struct.pack("<lllll8B", -height, 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0) + name
            command = ["wine", "reg", "add", key, "/v", "MessageFont", "/t", "REG_BINARY", "/d", logfont.hex(), "/f"]
        subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.restart()

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True).stdout

    def press_places(self, *chords):
        """Presses chords by the places of a US keyboard's keys (keyboard.py's names),
        through the XTEST extension, in the layout that is active: xdotool, given a
        key by its code, puts the keymap's first layout in force for it."""
        from Xlib import X
        from Xlib.display import Display
        from Xlib.ext import xtest

        display = Display(self.display)
        try:
            def key(code, pressed):
                xtest.fake_input(display, X.KeyPress if pressed else X.KeyRelease, code + 8)
                display.sync()
            press_chords(key, chords, 0.05)
        finally:
            display.close()

    def screenshot(self, path):
        subprocess.run(["import", "-silent", "-window", "root", path], env=self.env, check=True)


class InputMethod:
    """An input method on the session's display with the Hangul engine, composing from
    the start, as a person who writes Korean has it: IBus or Fcitx 5, each on a
    session bus of its own, reached by Wine through XIM. The programs that it serves
    start with its env; it stops every process that it started, by its id."""

    def __init__(self, session, family):
        self.session = session
        self.family = family
        self.dir = os.path.join(session.state_dir, family)
        shutil.rmtree(self.dir, ignore_errors=True)
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.bus_env = dict(session.env, HOME=self.dir, XDG_RUNTIME_DIR=runtime,
                            XDG_CONFIG_HOME=os.path.join(self.dir, "config"),
                            XDG_CACHE_HOME=os.path.join(self.dir, "cache"),
                            DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(runtime, "bus"))
        self.processes = []

    @property
    def env(self):
        return dict(self.session.env, XMODIFIERS=f"@im={self.family}")

    def _spawn(self, command, log=None):
        output = open(os.path.join(self.dir, log), "w") if log else subprocess.DEVNULL
        self.processes.append(subprocess.Popen(command, env=self.bus_env, start_new_session=True,
                                               stdout=output, stderr=subprocess.STDOUT))

    def _run(self, command):
        return subprocess.run(command, env=self.bus_env, capture_output=True, text=True, timeout=30)

    def __enter__(self):
        self._spawn(["dbus-daemon", "--session", "--nofork",
                     "--address=" + self.bus_env["DBUS_SESSION_BUS_ADDRESS"]])
        wait_until(lambda: os.path.exists(self.bus_env["DBUS_SESSION_BUS_ADDRESS"][len("unix:path="):]),
                   "the input method's session bus")
        if self.family == "ibus":
            self._run(["gsettings", "set", "org.freedesktop.ibus.general", "preload-engines", "['hangul']"])
            self._run(["gsettings", "set", "org.freedesktop.ibus.engine.hangul", "initial-input-mode", "hangul"])
            self._spawn(["ibus-daemon", "--xim", "--panel=disable", "--verbose"], "ibus.log")

            def taken():
                self._run(["ibus", "engine", "hangul"])
                return self._run(["ibus", "engine"]).stdout.strip() == "hangul"
            wait_until(taken, "IBus to take its engine hangul", timeout=30)
        else:
            profile = os.path.join(self.bus_env["XDG_CONFIG_HOME"], "fcitx5", "profile")
            os.makedirs(os.path.dirname(profile))
            with open(profile, "w") as file:
                file.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=hangul\n\n"
                           "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                           "[Groups/0/Items/1]\nName=hangul\nLayout=\n\n[GroupOrder]\n0=Default\n")
            self._spawn(["fcitx5"], "fcitx5.log")
            wait_until(lambda: self._run(["fcitx5-remote"]).returncode == 0, "Fcitx 5 on its bus", timeout=30)
        return self

    def turn_on(self):
        """Turns the engine on in the active window where the input method keeps it off
        in each window until then (Fcitx 5), as its hot key does."""
        if self.family == "fcitx":
            self._run(["fcitx5-remote", "-o"])
            wait_until(lambda: self._run(["fcitx5-remote"]).stdout.strip() == "2", "Fcitx 5's engine to be on")

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()


def grey_levels(picture, area):
    """The grey level (0 black to 255 white) of each pixel of an area (x, y, width,
    height) of a picture, row by row."""
    x, y, width, height = area
    result = subprocess.run(["convert", picture, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                             "-depth", "8", "gray:-"], capture_output=True, timeout=30)
    if result.returncode != 0 or len(result.stdout) != width * height:
        raise Failure(f"no pixels of {picture} at {area}: {result.stderr.decode(errors='replace')}")
    return [list(result.stdout[row * width:(row + 1) * width]) for row in range(height)]


def colours(picture, area):
    """The colour (red, green, blue) of each pixel of an area (x, y, width, height) of a
    picture, row by row."""
    x, y, width, height = area
    result = subprocess.run(["convert", picture, "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                             "-depth", "8", "rgb:-"], capture_output=True, timeout=30)
    if result.returncode != 0 or len(result.stdout) != 3 * width * height:
        raise Failure(f"no pixels of {picture} at {area}: {result.stderr.decode(errors='replace')}")
    data = result.stdout
    return [[tuple(data[3 * (row * width + column):3 * (row * width + column) + 3]) for column in range(width)]
            for row in range(height)]


class Run:
    """One program under Wine, with the probe that reads and drives it; env, where
    given, is the program's (an input method's)."""

    def __init__(self, session, program, probe, env=None):
        self.session = session
        # The probe first, and answering, before the program starts: with Wine 8, a
        # probe started at the same moment as the program never saw the program's
        # windows (the cause was not traced); started first, it always did.
        self.probe = subprocess.Popen(["wine", probe], env=session.env, start_new_session=True,
                                      stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.ask("windows")
        self.process = subprocess.Popen(["wine", program], env=env or session.env, start_new_session=True,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.end()

    def state(self):
        """Whether the program still runs, or how it ended."""
        status = self.process.poll()
        if status is None:
            return "the program still runs"
        return f"the program ended with status {status} ({status & 0xFFFFFFFF:#x})"

    def end(self):
        stop(self.process)
        if self.probe.poll() is None:
            self.probe.stdin.close()
            try:
                self.probe.wait(5)
            except subprocess.TimeoutExpired:
                stop(self.probe)

    def ask(self, command, title=None):
        """The probe's answer to one command, as JSON. The window's title, where given,
        comes second in the command."""
        if title is not None:
            first, _, rest = command.partition(" ")
            command = f"{first} {title.replace(' ', '+')} {rest}".strip()
        self.probe.stdin.write(command + "\n")
        self.probe.stdin.flush()
        line = self.probe.stdout.readline()
        if not line:
            raise Failure(f"the probe ended on: {command}")
        return json.loads(line)

    def windows(self):
        """The program's form windows by title, with texts decoded."""
        found = {}
        for window in self.ask("windows"):
            window["title"] = text_of(window["title"])
            found[window["title"]] = window
        return found

    def shown(self):
        return sorted(title for title, window in self.windows().items() if window["visible"])

    def controls(self, title):
        controls = self.ask("controls", title)
        for control in controls:
            control["class"] = text_of(control["class"])
            control["text"] = text_of(control["text"])
        return controls

    def text(self, title, control_id):
        return text_of(self.ask(f"text {control_id}", title)["text"])

    def focus(self, title):
        answer = self.ask("focus", title)
        answer["active"] = text_of(answer["active"])
        return answer

    def alive(self, title=None):
        """Whether the program runs and its window answers; Form1's unless told. The
        facts are read here alone, so that the bench, which starts the program without
        them, can use the rest of this module."""
        if title is None:
            from form_facts import TITLE
            title = TITLE["Form1"]
        return self.process.poll() is None and self.ask("alive", title).get("answered") == 1

    def mapped(self, title):
        """The X windows of this title that the window manager shows: none while it is
        minimized or hidden."""
        return self.session.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()

    def activate(self, title):
        """Raises and focuses a window through the window manager, as a click on it does."""
        window = wait_until(lambda: self.mapped(title), f"the X window of {title}")
        self.session.xdotool("windowactivate", "--sync", window[0])
        wait_until(lambda: self.focus(title)["active"] == title, f"{title} to be active")

    def press(self, *keys):
        for key in keys:
            self.session.xdotool("key", "--clearmodifiers", key)

    def hold(self, key):
        """Presses a key and holds it down."""
        self.session.xdotool("keydown", "--clearmodifiers", key)

    def let_go(self, key):
        self.session.xdotool("keyup", key)

    def type(self, text):
        self.session.xdotool("type", "--delay", "30", text)
