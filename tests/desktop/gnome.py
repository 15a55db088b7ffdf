"""GNOME Shell as the desktop of a test: headless, on Wayland, with no X server. It
runs on the test's own session bus and on a system bus of its own; keys are pressed
through the shell's remote-desktop interface, as a physical keyboard presses them,
and screenshots are taken by the shell itself. The shell runs in its unsafe mode,
which lets the test, like the shell's own tools, read its windows, take pictures
and activate a window as a click would."""

import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import threading
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from keyboard import press_chords  # noqa: E402
from waiting import Failure, wait_until  # noqa: E402

# A system bus that lets its one user do anything: the shell asks it for services
# (logins, accounts, networks) that a test's desktop has none of, and carries on.
SYSTEM_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
"""

SHELL = "org.gnome.Shell"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"
DISPLAY_CONFIG = "org.gnome.Mutter.DisplayConfig"


# How long the shell may take to answer its first call from its main loop: it takes
# under a second, some seconds under load, and some more when a stuck child of it
# has to be ended first.
STALLED_AFTER = 60


class Stalled(Exception):
    """The shell answers on the bus but its main loop does not."""


def stall_report(pid, log_path):
    """What a stalled shell was doing: each thread's state and the place in the kernel
    it waits at, every thread's stack if gdb is installed, the same of each process
    of its session, and the end of its log."""
    lines = []
    for process in [pid] + sorted(session_processes(pid)):
        lines += _threads(process)
    try:
        with open(log_path, errors="replace") as log:
            lines.append("The end of its log:\n" + "".join(log.readlines()[-60:]))
    except OSError as unreadable:
        lines.append(f"(its log could not be read: {unreadable})")
    return "\n".join(lines)


def session_processes(pid):
    """The processes of the session that a process leads, but for itself: all that it
    has started, and what they started, that have not left the session."""
    members = set()
    for process in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{process}/stat") as stat:
                # The session's id is the fourth field after the name in parentheses.
                session = int(stat.read().rsplit(")", 1)[1].split()[3])
        except (OSError, IndexError, ValueError):
            continue
        if session == pid and int(process) != pid:
            members.add(int(process))
    return members


def end_stuck_children(pid, suspects):
    """GNOME Shell 43 starts the input-method daemon through GLib with a setup function
    in JavaScript, which runs in the forked child before the daemon's program. If
    another of the shell's threads held GObject's type lock at the fork, the child
    waits for it for ever, and the shell's main loop waits for the child. The
    processes of the shell's session that are still copies of the shell are suspects;
    those that were already suspects a second before are ended, which lets the shell
    go on as it does when the daemon is not installed. Returns the suspects."""
    try:
        shell = os.readlink(f"/proc/{pid}/exe")
    except OSError:
        return set()
    copies = set()
    for process in session_processes(pid):
        try:
            if os.readlink(f"/proc/{process}/exe") == shell:
                copies.add(process)
        except OSError:
            continue
    for copy in copies & suspects:
        print(f"GNOME Shell's child {copy} was stuck before starting its program; it is ended",
              file=sys.stderr)
        try:
            os.kill(copy, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return copies - suspects


def _threads(pid):
    """A process's threads: their states and kernel waits, and their stacks by gdb."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            command = cmdline.read().replace(b"\0", b" ").decode(errors="replace").strip()
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return [f"Process {pid} has ended."]
    lines = [f"Process {pid}: {command}"]
    for task in sorted(tasks, key=int):
        try:
            with open(f"/proc/{pid}/task/{task}/stat") as stat:
                fields = stat.read()
            # The thread's name stands in parentheses, its state after them.
            name = fields[fields.index("(") + 1:fields.rindex(")")]
            state = fields[fields.rindex(")") + 1:].split()[0]
            with open(f"/proc/{pid}/task/{task}/wchan") as wchan:
                waits = wchan.read()
        except OSError:
            continue
        lines.append(f"  thread {task} ({name}): state {state}, waiting in {waits or '-'}")
    if shutil.which("gdb"):
        try:
            stacks = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "thread apply all bt 30"],
                                    capture_output=True, text=True, timeout=120)
            lines.append(stacks.stdout if "Thread" in stacks.stdout else stacks.stderr)
        except subprocess.TimeoutExpired:
            lines.append("(gdb did not read the stacks in 120 s)")
    return lines


class Shell:
    """A running GNOME Shell's keyboard and screenshots, seen from the test."""

    def __init__(self, pid):
        self.pid = pid
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.session = None

    def _call(self, name, path, interface, method, arguments=None, reply=None, timeout=10):
        return self.bus.call_sync(name, path, interface, method, arguments,
                                  GLib.VariantType(reply) if reply else None,
                                  Gio.DBusCallFlags.NONE, timeout * 1000, None)

    def ready(self):
        """Whether the shell has started: it answers on its remote desktop's name and on
        its own."""
        try:
            self._call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                       "org.freedesktop.DBus.Peer", "Ping")
            self._call(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Peer", "Ping")
        except GLib.Error:
            return False
        return True

    def plug_in_keyboard(self):
        """Starts a remote-desktop session, which gives the seat a keyboard, for the
        whole run: a program started without one would take the keyboard that comes
        later as a new device and see its windows' focus only from then on. The shell
        answers it from its main loop; while it does not, a child stuck before starting
        its program is ended (see end_stuck_children). Raises Stalled if the shell has
        not answered in STALLED_AFTER seconds."""
        asked = time.monotonic()
        answer = {}

        def ask():
            try:
                answer["session"] = self._call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop",
                                               REMOTE_DESKTOP, "CreateSession", reply="(o)",
                                               timeout=STALLED_AFTER).unpack()[0]
            except GLib.Error as error:
                answer["error"] = error

        caller = threading.Thread(target=ask, daemon=True)
        caller.start()
        suspects = set()
        while caller.is_alive():
            caller.join(1)
            if caller.is_alive() and time.monotonic() - asked > 5:
                suspects = end_stuck_children(self.pid, suspects)
        error = answer.get("error")
        if error and error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
            raise Stalled(f"GNOME Shell did not open a remote-desktop session in {STALLED_AFTER} s")
        if error:
            raise error
        self.session = answer["session"]
        waited = time.monotonic() - asked
        if waited > 10:
            print(f"GNOME Shell opened its remote-desktop session after {waited:.0f} s")
        self._call(REMOTE_DESKTOP, self.session, REMOTE_DESKTOP + ".Session", "Start")

    def _key(self, code, pressed):
        self._call(REMOTE_DESKTOP, self.session, REMOTE_DESKTOP + ".Session",
                   "NotifyKeyboardKeycode", GLib.Variant("(ub)", (code, pressed)))

    def press(self, *chords, delay=0.06):
        press_chords(self._key, chords, delay)

    def activate(self, title):
        """Makes the window with this title active, as a click on it does."""
        script = ("global.get_window_actors().map(actor => actor.meta_window)"
                  f".find(window => window.title === {json.dumps(title)})"
                  ".activate(global.get_current_time())")
        self._eval(script)

    def _eval(self, script, timeout=30):
        """What a script run in the shell gives, as JSON; raises where it fails. The
        shell runs it on its main loop, which a loaded machine can hold up for seconds
        (once for over 10 s, with a second shell and Orca running beside it, on Debian
        12): a shell that has not run it in timeout seconds fails the test, naming it."""
        try:
            done, result = self._call(SHELL, "/org/gnome/Shell", SHELL, "Eval", GLib.Variant("(s)", (script,)),
                                      "(bs)", timeout=timeout).unpack()
        except GLib.Error as error:
            if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                raise Failure(f"GNOME Shell did not run a script in {timeout} s: {script[:100]!r}") from None
            raise
        if not done:
            raise RuntimeError(f"GNOME Shell could not run {script!r}: {result}")
        return result

    def input_sources(self):
        """The shell's keyboard layouts as it has taken them from its settings, as
        "us" or "us+dvorak", the one in use first. The shell hands a layout's keymap to
        its clients as it takes it."""
        script = ("const manager = Main.panel.statusArea.keyboard._inputSourceManager;"
                  "JSON.stringify([manager.currentSource ? manager.currentSource.id : null]"
                  ".concat(Object.values(manager.inputSources).map(source => source.id)))")
        current, *sources = json.loads(json.loads(self._eval(script)))
        return [current] + [source for source in sources if source != current]

    def takes_pictures(self):
        """The shell always offers pictures, on a GPU or not."""
        return True

    def set_scale(self, scale):
        """Sets the monitor's scale, as the display settings do; true if the monitor's
        current mode offers it."""
        serial, monitors, _, _ = self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig",
                                            DISPLAY_CONFIG, "GetCurrentState").unpack()
        (connector, *_), modes, _ = monitors[0]
        mode = next(mode for mode in modes if mode[6].get("is-current"))
        if not any(abs(offered - scale) < 0.01 for offered in mode[5]):
            return False
        offered = min(mode[5], key=lambda offered: abs(offered - scale))
        logical = [(0, 0, offered, 0, True, [(connector, mode[0], {})])]
        self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                   "ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})",
                                                       (serial, 1, logical, {})))
        return True

    def scale(self):
        """The scale of the shell's monitor."""
        _, _, logical, _ = self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                                      "GetCurrentState").unpack()
        return logical[0][2]

    def logical_layout(self):
        """Whether the shell lays its windows out in logical pixels, as it does where
        it offers fractional scales; else in the monitor's pixels."""
        _, _, _, properties = self._call(DISPLAY_CONFIG, "/org/gnome/Mutter/DisplayConfig", DISPLAY_CONFIG,
                                         "GetCurrentState").unpack()
        return properties.get("layout-mode") == 1

    def windows(self):
        """The shell's windows by title: whether each has the focus, and its size."""
        windows = self._call(SHELL + ".Introspect", "/org/gnome/Shell/Introspect", SHELL + ".Introspect",
                             "GetWindows", reply="(a{ta{sv}})").unpack()[0]
        return {window.get("title"): window for window in windows.values()}

    def overview_active(self):
        return self._call(SHELL, "/org/gnome/Shell", "org.freedesktop.DBus.Properties", "Get",
                          GLib.Variant("(ss)", (SHELL, "OverviewActive")), "(v)").unpack()[0]

    def leave_overview(self):
        """The shell can start in its overview, where keys go to its search; a person
        leaves it with Escape, as the test does. Once the shell has started: its startup
        animation, which can end in the overview, holds back every key, and begins only
        when the shell's main loop is idle, so the shell is asked a few times a second
        at most. The first keys of a new session can be lost while the seat takes it in,
        so then Super is pressed until the overview opens by it (where the shell is not
        in it), and Escape until it has gone; from then on keys reach the seat."""
        def starting_up():
            try:
                return self._eval("Main.layoutManager._startingUp") != "false"
            except GLib.Error:
                # The shell takes its name on the bus a moment before it puts its object
                # there (seen once with GNOME Shell 48): not started yet.
                return True

        def overview_is(active):
            return lambda: self.overview_active() == active

        def press_until(key, active):
            for _ in range(20):
                if self.overview_active() == active:
                    return True
                self.press(key)
                try:
                    return wait_until(overview_is(active), f"the overview {'open' if active else 'closed'}",
                                      timeout=1, interval=0.25)
                except Failure:
                    pass
            return self.overview_active() == active

        try:
            wait_until(lambda: not starting_up(), "GNOME Shell's start", timeout=60, interval=0.25)
        except Failure:
            return False
        return press_until("super", True) and press_until("Escape", False)

    def focus_frame(self):
        """The place and size (x, y, width, height) of the window that has the focus,
        in the shell's layout, with the frame that Qt draws and without its shadow."""
        script = ("const r = global.display.focus_window.get_frame_rect();"
                  "JSON.stringify([r.x, r.y, r.width, r.height])")
        return tuple(json.loads(json.loads(self._eval(script))))

    def screenshot(self, path, window=False):
        """Saves the screen, or the window that has the focus without the shell's
        shadow, as a PNG; returns its size in pixels, or None if none was taken."""
        if window:
            method, arguments = "ScreenshotWindow", GLib.Variant("(bbbs)", (True, False, False, path))
        else:
            method, arguments = "Screenshot", GLib.Variant("(bbs)", (False, False, path))
        done, written = self._call(SHELL + ".Screenshot", "/org/gnome/Shell/Screenshot",
                                   SHELL + ".Screenshot", method, arguments, "(bs)").unpack()
        if not done or not os.path.exists(written):
            return None
        with open(written, "rb") as picture:
            header = picture.read(24)  # A PNG's size stands in its first chunk.
        return struct.unpack(">II", header[16:24])
