"""KWin as the desktop of a test: a virtual Wayland compositor with no X server. Keys
are pressed through KWin's fake-input protocol, which a small Wayland client below
speaks on the compositor's socket; windows are activated by a KWin script, and
pictures are taken by KWin's screenshot interface, all as KWin's own tools do. KWin
runs with its permission checks off, which lets the test use them."""

import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from keyboard import press_chords  # noqa: E402

KWIN = "org.kde.KWin"
# The name of the output of KWin's virtual backend.
VIRTUAL_OUTPUT = "Virtual-0"

# KWin's environment: its Wayland protocols, and in KWin 6 its pictures, open to any
# client.
KWIN_ENVIRONMENT = {"KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1", "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1"}


def session_environment(kwin_version):
    """What a Plasma session gives its programs, by the version that KWin prints
    ("kwin 5.27.5")."""
    major = kwin_version.split()[-1].split(".")[0]
    return {"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true", "KDE_SESSION_VERSION": major}


# Plasma's fonts: Noto Sans 10, and Hack 10 for fixed-width text. Windows appear at
# once, with no animation, as the tests' pictures need.
KDEGLOBALS = """[General]
font=Noto Sans,10,-1,5,50,0,0,0,0,0
menuFont=Noto Sans,10,-1,5,50,0,0,0,0,0
toolBarFont=Noto Sans,10,-1,5,50,0,0,0,0,0
smallestReadableFont=Noto Sans,8,-1,5,50,0,0,0,0,0
fixed=Hack,10,-1,5,50,0,0,0,0,0

[WM]
activeFont=Noto Sans,10,-1,5,50,0,0,0,0,0

[KDE]
AnimationDurationFactor=0
"""

# The desktop file that lets the test's executable take pictures in KWin 5.
DESKTOP_FILE = """[Desktop Entry]
Type=Application
Name=Desktop test
Exec={executable}
X-KDE-DBUS-Restricted-Interfaces=org.kde.kwin.Screenshot,org.kde.KWin.ScreenShot2
"""

# Request numbers of the Wayland interfaces that the client uses.
DISPLAY_SYNC, DISPLAY_GET_REGISTRY = 0, 1
REGISTRY_BIND = 0
FAKE_INPUT_AUTHENTICATE, FAKE_INPUT_KEYBOARD_KEY = 0, 10
FAKE_INPUT = "org_kde_kwin_fake_input"


def wire_string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


class FakeKeyboard:
    """A keyboard plugged into KWin through its fake-input protocol, for the whole
    run: a Wayland client of its own, connected to the compositor's socket."""

    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.next_id = 2
        self.buffer = b""
        registry = self._new_id()
        self._send(1, DISPLAY_GET_REGISTRY, struct.pack("<I", registry))
        globals_ = {}
        for sender, opcode, body in self._round_trip():
            if sender == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
                globals_[interface] = (name, version)
        if FAKE_INPUT not in globals_:
            raise RuntimeError(f"KWin offers no {FAKE_INPUT}")
        name, version = globals_[FAKE_INPUT]
        self.fake_input = self._new_id()
        self._send(registry, REGISTRY_BIND, struct.pack("<I", name) + wire_string(FAKE_INPUT)
                   + struct.pack("<II", min(version, 4), self.fake_input))
        self._send(self.fake_input, FAKE_INPUT_AUTHENTICATE,
                   wire_string("desktop test") + wire_string("presses the keys of a test"))
        self._round_trip()

    def _new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def _send(self, target, opcode, body=b""):
        self.socket.sendall(struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body)

    def _round_trip(self):
        """Waits until the compositor has handled every request so far; returns the
        events that came meanwhile, as (sender, opcode, body)."""
        callback = self._new_id()
        self._send(1, DISPLAY_SYNC, struct.pack("<I", callback))
        events = []
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (struct.unpack_from("<I", self.buffer, 4)[0] >> 16):
                data = self.socket.recv(65536)
                if not data:
                    raise RuntimeError("KWin closed the fake keyboard's connection")
                self.buffer += data
            sender, word = struct.unpack_from("<II", self.buffer)
            size, opcode = word >> 16, word & 0xFFFF
            body, self.buffer = self.buffer[8:size], self.buffer[size:]
            if sender == callback:
                return events
            if sender == 1 and opcode == 0:  # wl_display.error
                raise RuntimeError(f"KWin refused a request of the fake keyboard: {body!r}")
            events.append((sender, opcode, body))

    def key(self, code, pressed):
        self._send(self.fake_input, FAKE_INPUT_KEYBOARD_KEY, struct.pack("<II", code, int(pressed)))
        self._round_trip()


def output_settings(scale):
    """KWin 6's settings of its outputs (kwinoutputconfig.json), as its display
    settings write them, for the one output of its virtual backend at a scale."""
    return json.dumps([
        {"name": "outputs", "data": [{"connectorName": VIRTUAL_OUTPUT, "scale": scale}]},
        {"name": "setups", "data": [{"lidClosed": False, "outputs": [
            {"enabled": True, "outputIndex": 0, "position": {"x": 0, "y": 0}, "priority": 0}]}]},
    ])


class KWin:
    """A running KWin's keyboard, windows and pictures, seen from the test."""

    def __init__(self, directory):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.directory = directory
        self.keyboard = None
        self.scripts = 0

    def _call(self, path, interface, method, arguments=None, reply=None, fds=None):
        if fds is None:
            return self.bus.call_sync(KWIN, path, interface, method, arguments,
                                      GLib.VariantType(reply) if reply else None,
                                      Gio.DBusCallFlags.NONE, 10000, None)
        result, _ = self.bus.call_with_unix_fd_list_sync(KWIN, path, interface, method, arguments,
                                                        GLib.VariantType(reply) if reply else None,
                                                        Gio.DBusCallFlags.NONE, 10000, fds, None)
        return result

    def ready(self):
        try:
            self._call("/KWin", "org.freedesktop.DBus.Peer", "Ping")
        except GLib.Error:
            return False
        return True

    def scale(self):
        """The scale of KWin's output, as its support information gives it."""
        info = self._call("/KWin", "org.kde.KWin", "supportInformation", reply="(s)").unpack()[0]
        found = re.search(r"^\s*Scale: ([0-9.]+)\s*$", info, re.MULTILINE)
        return float(found.group(1)) if found else None

    def layouts(self):
        """KWin's keyboard layouts as it has loaded them, as "us" or "us(dvorak)". KWin
        hands the keymap to its clients as it loads them."""
        try:
            found = self._call("/Layouts", "org.kde.KeyboardLayouts", "getLayoutsList",
                               reply="(a(sss))").unpack()[0]
        except GLib.Error:
            return []  # KWin 5 has the object only while it has more than one layout.
        return [f"{name}({variant})" if variant else name for name, variant, _ in found]

    def plug_in_keyboard(self, socket_path):
        # KWin has taken the keyboard in once it has answered (FakeKeyboard waits).
        self.keyboard = FakeKeyboard(socket_path)

    def press(self, *chords, delay=0.06):
        press_chords(self.keyboard.key, chords, delay)

    def _run_script(self, source):
        """Runs a KWin script once. KWin runs it after the call returns, so it stays
        loaded, under a name of its own, until KWin stops."""
        self.scripts += 1
        name = f"desktop-test-{self.scripts}"
        path = os.path.join(self.directory, name + ".js")
        with open(path, "w") as file:
            file.write(source)
        number = self._call("/Scripting", "org.kde.kwin.Scripting", "loadScript",
                            GLib.Variant("(ss)", (path, name)), "(i)").unpack()[0]
        if number < 0:
            raise RuntimeError(f"KWin did not load the script {path}")
        # Starts the scripts that are loaded and not yet running: this one.
        self._call("/Scripting", "org.kde.kwin.Scripting", "start")

    def activate(self, title):
        """Makes the window with this title active, as a click on it does."""
        # KWin 5 calls windows clients; KWin 6 calls them windows.
        self._run_script(f"""
const title = {json.dumps(title)};
const windows = workspace.windowList ? workspace.windowList() : workspace.clientList();
const window = windows.find(window => window.caption === title);
if (window) {{
    if (workspace.windowList) workspace.activeWindow = window; else workspace.activeClient = window;
}}
""")

    def takes_pictures(self):
        """Whether KWin offers pictures: KWin 6 does only where it composites with
        OpenGL, which it does not without a GPU's render node."""
        try:
            self._call("/org/kde/KWin/ScreenShot2", "org.freedesktop.DBus.Properties", "Get",
                       GLib.Variant("(ss)", ("org.kde.KWin.ScreenShot2", "Version")), "(v)")
        except GLib.Error:
            return False
        return True

    def screenshot(self, path, window=False):
        """Saves the screen, or the client area of the active window without its frame,
        as a PNG, at the screen's own pixels; returns its size."""
        read_end, write_end = os.pipe()
        fds = Gio.UnixFDList.new()
        fds.append(write_end)  # A copy, closed with the list once the call is made.
        options = {"native-resolution": GLib.Variant("b", True)}
        if window:
            method, arguments = "CaptureActiveWindow", GLib.Variant(
                "(a{sv}h)", (dict(options, **{"include-decoration": GLib.Variant("b", False)}), 0))
        else:
            method, arguments = "CaptureWorkspace", GLib.Variant("(a{sv}h)", (options, 0))
        try:
            result = self._call("/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", method,
                                arguments, "(a{sv})", fds=fds).unpack()[0]
        finally:
            os.close(write_end)
            del fds
        with os.fdopen(read_end, "rb") as pipe:
            data = pipe.read()
        width, height, stride = result["width"], result["height"], result["stride"]
        with tempfile.NamedTemporaryFile(dir=self.directory, suffix=".bgra") as raw:
            for row in range(height):
                raw.write(data[row * stride:row * stride + width * 4])
            raw.flush()
            # QImage's 32-bit formats hold blue, green, red, alpha in memory order.
            subprocess.run(["convert", "-size", f"{width}x{height}", "-depth", "8", f"bgra:{raw.name}",
                            "-alpha", "off", path], check=True)
        return width, height
