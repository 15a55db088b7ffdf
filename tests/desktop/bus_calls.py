"""The accessibility bus from the side of the programs that call it: every method of
every object called with edge values, the windows announced active as a screen reader
hears them, and Qt alone on the bus for the faults of its bridge that the program
repairs."""

import os
import subprocess
import sys
import time

from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, extents, role_of, wait_until  # noqa: E402
from driving import baseline_of, by_keys, expect, press  # noqa: E402
import busfuzz  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, NAMED, TITLE  # noqa: E402


def bus_fuzz(program, output_dir):
    """Every method of every accessible object of the four windows called through the
    accessibility bus with edge arguments and with wrong ones, and the text boxes
    filled through the bus with texts of every kind: each call is answered at once, the
    text's answers agree with the text, the boxes keep their limit and whole
    characters, and afterwards the windows still open and close by their keys.
    FUZZ_SEED picks the sample of arguments (the same one unless told); FUZZ_SKIP
    leaves out the methods it names, separated by commas, so that a survey of a program
    that hangs on one goes on to the others."""
    seed = int(os.environ.get("FUZZ_SEED", "1"))
    skip = [member for member in os.environ.get("FUZZ_SKIP", "").split(",") if member]
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
        bus = busfuzz.Bus(skip)
        bus_name = bus.application(os.path.basename(program))
        if bus_name is None:
            raise Failure("the program is not on the accessibility bus")
        boxes = {}
        for path in busfuzz.objects(bus, bus_name):
            role = bus.call(bus_name, path, busfuzz.ACCESSIBLE, "GetRoleName")[0]
            if role == "text":
                name = bus.call(bus_name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                                (busfuzz.ACCESSIBLE, "Name"))[0]
                boxes[name] = path
        expect(sorted(boxes), sorted([NAMED["quest"]["Text1"], NAMED["quest"]["Text2"]]), "the text boxes on the bus")
        started = time.monotonic()
        findings = busfuzz.fuzz(bus, bus_name, boxes, seed)
        slowest, what = bus.slowest
        print(f"seed {seed}: {bus.calls} calls ({bus.errors} answered with an error) in "
              f"{time.monotonic() - started:.0f} s; the slowest answer took {slowest * 1000:.0f} ms: {what}")
        print(findings.summary())
        if findings.unanswered or findings.wrong or findings.hung:
            raise Failure("the bus's calls were not all answered rightly:\n" + findings.summary())
        if desktop.app.poll() is not None:
            raise Failure(f"the program ended with status {desktop.app.returncode}")
        # Still doing its job: each window shows by its command's keys and closes by its
        # push button.
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            press(desktop, title)


# A listener on the accessibility bus for the windows that programs announce active, as
# a screen reader listens: it registers the event with the bus's registry (programs send
# only the events that someone listens to) and writes each announcement's sender and
# path, one a line, after a line "listening". Told "mark NAME" on its input, it asks
# that program a question and writes "mark NAME" once answered: the bus keeps a
# program's messages to a listener in order, so every announcement that the program
# made before it answered is written above the mark.
LISTEN_TO_ACTIVATIONS = """
import sys
from gi.repository import Gio, GLib
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                            GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000, None).unpack()[0]
bus = Gio.DBusConnection.new_for_address_sync(address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                                              Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
bus.signal_subscribe(None, "org.a11y.atspi.Event.Window", "Activate", None, None, Gio.DBusSignalFlags.NONE,
                     lambda _, sender, path, *rest: print(sender, path, flush=True))
bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
              "RegisterEvent", GLib.Variant("(s)", ("window:activate",)), None, Gio.DBusCallFlags.NONE,
              5000, None)
print("listening", flush=True)

def told(channel, condition):
    line = sys.stdin.readline().split()
    if len(line) != 2:
        return False
    bus.call_sync(line[1], "/org/a11y/atspi/accessible/root", "org.a11y.atspi.Accessible", "GetRoleName",
                  None, None, Gio.DBusCallFlags.NONE, 5000, None)
    print(*line, flush=True)
    return True

GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT, GLib.IO_IN, told)
GLib.MainLoop().run()
"""


class WindowActivations:
    """The windows that programs announce active on the accessibility bus, in order,
    as a screen reader hears them."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.log = os.path.join(desktop.dir, "activations.log")
        self.listener = None

    def start(self):
        self.listener = self.desktop.spawn([sys.executable, "-c", LISTEN_TO_ACTIVATIONS],
                                           stdout=open(self.log, "w"), stdin=subprocess.PIPE, text=True)
        wait_until(lambda: "listening" in self.lines(), "the listener on the accessibility bus")

    def lines(self):
        return open(self.log).read().splitlines()

    def until_now(self, bus_name):
        """The paths of the objects that a program has announced active so far, in
        order."""
        mark = ["mark", bus_name]
        self.listener.stdin.write(" ".join(mark) + "\n")
        self.listener.stdin.flush()
        wait_until(lambda: mark in (line.split() for line in self.lines()), "the listener's mark")
        return [line[1] for line in (line.split() for line in self.lines()) if line[0] == bus_name]


# The door to the accessibility bus on a session bus: it owns the name org.a11y.Bus,
# says that accessibility is on and gives the address of the accessibility bus (its
# argument), as a desktop's own door does once a screen reader asks for it.
ACCESSIBILITY_DOOR = """
import sys
from gi.repository import Gio, GLib
INTERFACES = (
    "<node><interface name='org.a11y.Bus'><method name='GetAddress'><arg direction='out' type='s'/>"
    "</method></interface><interface name='org.a11y.Status'>"
    "<property name='IsEnabled' type='b' access='read'/>"
    "<property name='ScreenReaderEnabled' type='b' access='read'/></interface></node>")
session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
for interface in Gio.DBusNodeInfo.new_for_xml(INTERFACES).interfaces:
    session.register_object("/org/a11y/bus", interface,
                            lambda *call: call[-1].return_value(GLib.Variant("(s)", (sys.argv[1],))),
                            lambda *get: GLib.Variant("b", True), None)
Gio.bus_own_name_on_connection(session, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, None, None)
GLib.MainLoop().run()
"""


def announced_when_accessibility_comes(desktop, activations):
    """Starts the program on a session bus of its own with no accessibility bus, makes
    its start window active, then opens the door to the accessibility bus there, as
    when a screen reader starts after the program; counts how many times the program
    announces the active window once it is on the bus; then ends it."""
    session = os.path.join(desktop.dir, "own-session-bus")
    if not os.path.exists(session):
        desktop.spawn(["dbus-daemon", "--session", "--nofork", "--address=unix:path=" + session])
        wait_until(lambda: os.path.exists(session), "the program's own session bus")
    env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS="unix:path=" + session)
    # The desktop's accessibility bus leaves its address on the X screen too, where Qt
    # would find it at once.
    desktop.run(["xprop", "-root", "-remove", "AT_SPI_BUS"])
    desktop.app = desktop.spawn([desktop.program], env=env, cwd=desktop.dir,
                                stderr=open(desktop.stderr_path, "w"))
    desktop.run(["xdotool", "windowactivate", "--sync", desktop.x_window(TITLE["Form1"], timeout=30)])

    address = desktop.run(["dbus-send", "--session", "--dest=org.a11y.Bus", "--print-reply=literal",
                           "/org/a11y/bus", "org.a11y.Bus.GetAddress"]).strip()
    door = desktop.spawn([sys.executable, "-c", ACCESSIBILITY_DOOR, address], env=env)
    bus = busfuzz.Bus()
    name = os.path.basename(desktop.program)
    bus_name = wait_until(lambda: bus.application(name, TITLE["Form1"]), f"{name} on the accessibility bus")
    desktop.wait_for_frame(TITLE["Form1"])
    heard = activations.until_now(bus_name).count(bus.windows(bus_name)[TITLE["Form1"]])
    for process in (desktop.app, door):
        process.kill()
        process.wait()
    return heard


def start_announced(program, output_dir):
    """A window that is active when the program finds the accessibility bus, as when a
    screen reader starts after it, is announced once: Qt's bridge alone announces the
    windows that become active from then on, never that one (see
    platform/qt/bus/ActivationReporter.h); the program announces it once. Should Qt begin
    to announce it itself, the program's announcement would be a second one, and it can
    go. The program, then the same windows in Qt alone, on one desktop (this process
    reads one accessibility bus in its run)."""
    with Desktop(program).start(with_program=False) as desktop:
        activations = WindowActivations(desktop)
        activations.start()
        by_program = announced_when_accessibility_comes(desktop, activations)
        desktop.program = baseline_of(program)
        by_qt = announced_when_accessibility_comes(desktop, activations)
    print(f"the active window announced {by_qt} times by Qt alone, {by_program} times by the program")
    if by_qt:
        raise Failure(f"Qt alone announces the window that is active when it finds the accessibility bus ({by_qt} "
                      f"times; {by_program} times with the program's own announcement): the repair in "
                      "platform/qt/bus/ActivationReporter can go")
    expect(by_program, 1, 'the announcements of "Form1" when the program finds the accessibility bus')


def qt_faults_on_the_bus(program, output_dir):
    """Whether Qt's bridge to the accessibility bus still has the faults that the
    program's front before it repairs (see platform/qt/bus/BusFront.h and ScreenExtents.h):
    the same windows written in Qt alone, at Qt's scale 2 on X11, are asked through the
    bus. Passes while Qt has every fault; fails, naming the repair that may go, for each
    fault that it no longer has. The calls that leave Qt stuck or end it come last."""
    baseline = baseline_of(program)
    mended = []
    with Desktop(baseline, environment={"QT_SCALE_FACTOR": "2"}).start() as desktop:
        by_keys(desktop, TITLE["quest"])
        desktop.wait_for_frame(TITLE["quest"])
        bus = busfuzz.Bus()
        bus_name = bus.application(os.path.basename(baseline), TITLE["Form1"])
        box = next(path for path in busfuzz.objects(bus, bus_name)
                   if bus.call(bus_name, path, busfuzz.ACCESSIBLE, "GetRoleName")[0] == "text")

        # Places in logical pixels, half the screen's at scale 2.
        width = desktop.x_geometry(TITLE["Form1"])[2]
        bar = desktop.frame(TITLE["Form1"]).getChildAtIndex(1)
        expect(role_of(bar), "menu bar", "Form1's second child")
        if extents(bar)[2] * 2 != width:
            mended.append(f"the menu bar is {extents(bar)[2]} pixels wide on the bus, the window {width} "
                          "on the screen at scale 2: the places in platform/qt/bus/ScreenExtents can go on X11")

        # Text put in, its length in bytes of UTF-8 as GTK takes it: Qt takes the length in
        # UTF-16 units, and puts in more than it was given.
        bus.call(bus_name, box, busfuzz.EDITABLE, "InsertText", "isi", (0, "\u00e9a", 2))
        text = bus.call(bus_name, box, busfuzz.TEXT, "GetText", "ii", (0, -1))[0]
        if text == "\u00e9":
            mended.append("InsertText takes its length in bytes: its answer in platform/qt/bus/BusFront can go")

        # The place of a stretch of text from its start to the largest offset: Qt's bridge
        # asks for the place of every offset between, and never answers.
        try:
            bus.call(bus_name, box, busfuzz.TEXT, "GetRangeExtents", "iiu", (0, busfuzz.INT_MAX, 0))
            mended.append("GetRangeExtents is answered: its answer in platform/qt/bus/ScreenExtents can go")
        except busfuzz.Unanswered:
            pass

        # Properties.GetAll, which has one argument: Qt's bridge reads a second one past
        # the end of the arguments, and the program ends, does not answer, or (Qt 6.8, at
        # times) answers that the object has no such interface, which it has.
        desktop.app.kill()
        desktop.app.wait()
        desktop.start_program()
        bus_name = bus.application(os.path.basename(baseline), TITLE["Form1"])
        try:
            bus.call(bus_name, busfuzz.ROOT, "org.freedesktop.DBus.Properties", "GetAll", "s",
                     (busfuzz.ACCESSIBLE,))
            mended.append("Properties.GetAll is answered: its refusal in platform/qt/bus/BusFront can go")
        except busfuzz.Unanswered:
            pass
        except GLib.Error as error:
            if "UnknownInterface" not in error.message:
                mended.append(f"Properties.GetAll is answered with an error ({error.message}): its refusal in "
                              "platform/qt/bus/BusFront can go")
            elif bus.call(bus_name, busfuzz.ROOT, "org.freedesktop.DBus.Properties", "Get", "ss",
                          (busfuzz.ACCESSIBLE, "Name"))[0] != os.path.basename(baseline):
                raise Failure(f"Qt alone does not answer its name after Properties.GetAll: {error.message}")
    if mended:
        raise Failure("Qt no longer has these faults:\n" + "\n".join(mended))
    print("Qt still has every fault of its bridge that the program repairs")
