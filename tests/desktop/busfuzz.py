"""Calls every method of every accessible object of the program on the accessibility
bus, with the arguments at the edges of what each takes, as any program of the session
may: each call must be answered (a reply or an error) within a bound, and what the
text interface answers must agree with itself and with the text. The calls go straight
onto the bus with GIO, not through a screen reader's library, so that no call is
mended or refused before it reaches the program."""

import collections
import itertools
import json
import math
import os
import random
import time
import xml.etree.ElementTree as ElementTree

from gi.repository import Gio, GLib

# How long one call may take to be answered, in milliseconds. An answer takes well
# under a millisecond; the bound leaves room for a loaded machine.
ANSWER_BOUND_MS = 3000

INT_MIN = -2**31
INT_MAX = 2**31 - 1
UINT_MAX = 2**32 - 1

TEXT = "org.a11y.atspi.Text"
EDITABLE = "org.a11y.atspi.EditableText"
ACCESSIBLE = "org.a11y.atspi.Accessible"
ROOT = "/org/a11y/atspi/accessible/root"

# Boundary types on the bus: a character, a word's start and end, a sentence's start
# and end, a line's start and end.
BOUNDARIES = range(7)


class Unanswered(Exception):
    def __init__(self, member, what):
        super().__init__(what)
        self.member = member


class Skipped(Exception):
    """A call of a method that this run leaves out."""


class Hung(Exception):
    """The program no longer answers at all."""


def code_points(text):
    return len(text)


class Bus:
    """The accessibility bus (or the session bus), as another program of the session
    sees it."""

    def __init__(self, skip=(), session=False):
        # Methods left out, by name: a survey of a program that hangs on one of them
        # goes on to the others. "wrong-arguments" leaves out the calls with arguments of
        # the wrong number or types.
        self.skip = set(skip)
        self.calls = 0
        self.errors = 0
        self.slowest = (0.0, None)
        if session:
            self.connection = Gio.DBusConnection.new_for_address_sync(
                Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            return
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress",
                                    None, GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 5000,
                                    None).unpack()[0]
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)

    def answers(self, bus_name):
        """Whether the program still answers a plain question."""
        try:
            self.call(bus_name, ROOT, ACCESSIBLE, "GetRoleName")
            return True
        except (GLib.Error, Unanswered):
            return False

    def application(self, name, window=None):
        """The bus name of the application of that name (with a window of that title, if
        one is given: Qt alone on Wayland can put an application on the bus twice, once
        without its windows)."""
        for bus_name, _ in self.call("org.a11y.atspi.Registry", ROOT, ACCESSIBLE, "GetChildren")[0]:
            try:
                found = self.call(bus_name, ROOT, "org.freedesktop.DBus.Properties", "Get",
                                  "ss", (ACCESSIBLE, "Name"))[0]
                if found == name and (window is None or window in self.windows(bus_name)):
                    return bus_name
            except GLib.Error:
                continue
        return None

    def windows(self, bus_name):
        """The paths of an application's windows, by title."""
        paths = {}
        for _, path in self.call(bus_name, ROOT, ACCESSIBLE, "GetChildren")[0]:
            paths[self.call(bus_name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                            (ACCESSIBLE, "Name"))[0]] = path
        return paths

    def call(self, bus_name, path, interface, member, signature="", arguments=()):
        """Calls a method; returns its answer, raises GLib.Error for an error answered
        and Unanswered for a call that got no answer within the bound."""
        if member in self.skip:
            raise Skipped(member)
        parameters = GLib.Variant(f"({signature})", tuple(arguments)) if signature else None
        what = f"{interface}.{member}{tuple(arguments)!r:.200} on {path}"
        self.calls += 1
        started = time.monotonic()
        try:
            reply = self.connection.call_sync(bus_name, path, interface, member, parameters, None,
                                              Gio.DBusCallFlags.NO_AUTO_START, ANSWER_BOUND_MS, None)
        except GLib.Error as error:
            if error.matches(Gio.io_error_quark(), Gio.IOErrorEnum.TIMED_OUT):
                raise Unanswered(member, f"no answer within {ANSWER_BOUND_MS} ms: {what}")
            self.errors += 1
            if "ServiceUnknown" in str(error) or "NoReply" in str(error):
                raise Unanswered(member, f"the program is gone after {what}: {error.message}")
            raise
        finally:
            took = time.monotonic() - started
            if took > self.slowest[0]:
                self.slowest = (took, what)
        return reply.unpack() if reply is not None else ()


def interfaces_of(bus, bus_name, path):
    """An object's interfaces as it describes them: for each, its methods with their
    arguments' types."""
    description = bus.call(bus_name, path, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
    root = ElementTree.fromstring(f"<node>{description}</node>") if not description.lstrip().startswith("<!") \
        else ElementTree.fromstring(description[description.index("<node"):])
    interfaces = {}
    for interface in root.iter("interface"):
        methods = {}
        for method in interface.iter("method"):
            methods[method.get("name")] = [arg.get("type") for arg in method.iter("arg")
                                           if arg.get("direction", "in") == "in"]
        interfaces[interface.get("name")] = methods
    return interfaces


def objects(bus, bus_name):
    """Every accessible object of the application, from its root down."""
    found, waiting = [], [ROOT]
    while waiting:
        path = waiting.pop()
        if path in found:
            continue
        found.append(path)
        try:
            children = bus.call(bus_name, path, ACCESSIBLE, "GetChildren")[0]
        except GLib.Error:
            continue
        waiting.extend(child for name, child in children if name == bus_name and
                       child != "/org/a11y/atspi/null")
    return found


def exported_objects(bus, bus_name, path="/"):
    """Every object that a connection exports, found by introspection from the root."""
    try:
        description = bus.call(bus_name, path, "org.freedesktop.DBus.Introspectable", "Introspect")[0]
    except GLib.Error:
        return []
    found = [path]
    for node in ElementTree.fromstring(description[description.index("<node"):]).findall("node"):
        child = path.rstrip("/") + "/" + node.get("name")
        found += exported_objects(bus, bus_name, child)
    return found


def connections_of(bus, pid):
    """The unique names on the bus of the connections of a process."""
    names = []
    for name in bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "ListNames")[0]:
        if not name.startswith(":"):
            continue
        try:
            owner = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                             "GetConnectionUnixProcessID", "s", (name,))[0]
        except GLib.Error:
            continue
        if owner == pid:
            names.append(name)
    return names


# The values at the edges of what each type of argument takes, for the calls of the bus
# from outside and from inside the program (tests/bus) alike: numbers, and names for
# the ends of the types' ranges and for places about the end of a text.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "bus_edges.json")) as file:
    EDGES = json.load(file)


def edge_values(kind, count):
    """The values at the edges of what an argument of a type takes, for a text of count
    characters; None for a type that the table does not give. A number's names in the
    table stand for the ends of the types and for places about the text's end."""
    if kind not in EDGES:
        return None
    if kind == "s":
        return list(EDGES[kind])
    names = {"INT_MIN": INT_MIN, "INT_MAX": INT_MAX, "UINT_MAX": UINT_MAX, "nan": float("nan"),
             "count-1": count - 1, "count": count, "count+1": count + 1}
    values = [names[value] if isinstance(value, str) else value for value in EDGES[kind]]
    # Near the text's end the places can meet those about its start.
    return sorted(set(values)) if kind == "i" else values


def argument_sets(types, count, rng, most=120):
    """Arguments for a method: every combination of edge values where they are few,
    otherwise a sample of them that keeps each value of each argument at least once."""
    values = [edge_values(kind, count) for kind in types]
    if any(value is None for value in values):
        return None
    total = math.prod(len(kind_values) for kind_values in values)
    if total <= most:
        return list(itertools.product(*values))

    def combination(index):
        """The combination at that place in itertools.product's order, the last
        argument's value changing fastest, without making the others."""
        picked = []
        for kind_values in reversed(values):
            index, at = divmod(index, len(kind_values))
            picked.append(kind_values[at])
        return tuple(reversed(picked))

    # A sample of the places picks the same combinations as a sample of the list of
    # them would, which takes seconds to make for a method of many arguments.
    chosen = [combination(index) for index in rng.sample(range(total), most)]
    for position, kind_values in enumerate(values):
        for value in kind_values:
            chosen.append(tuple(value if index == position else rng.choice(values[index])
                                for index in range(len(values))))
    return chosen


# Methods that change what the program shows or holds are called, but not with every
# argument: they are called once with edge arguments, and the objects are walked again.
CHANGING = {("org.a11y.atspi.Action", "DoAction"), ("org.a11y.atspi.Component", "GrabFocus"),
            ("org.a11y.atspi.Component", "SetExtents"), ("org.a11y.atspi.Component", "SetPosition"),
            ("org.a11y.atspi.Component", "SetSize"), ("org.a11y.atspi.Value", "SetCurrentValue")}
# The text's edits are driven by fuzz_edits, with texts chosen for them.
EDITS = {(EDITABLE, member) for member in ("SetTextContents", "InsertText", "DeleteText",
                                           "CutText", "PasteText", "CopyText")}


class Findings:
    def __init__(self, bus, bus_name):
        self.bus = bus
        self.bus_name = bus_name
        self.unanswered = []
        self.wrong = []
        # Calls unanswered and answers wrong, by the method called.
        self.by_method = collections.defaultdict(lambda: [0, 0])
        self.hung = None

    def no_answer(self, missing):
        """Records a call left unanswered; stops the fuzzing if the program answers
        nothing any more."""
        self.unanswered.append(str(missing))
        self.by_method[missing.member][0] += 1
        if "gone" in str(missing) or not self.bus.answers(self.bus_name):
            raise Hung(str(missing))

    def wrong_answer(self, member, what):
        self.by_method[member][1] += 1
        if len(self.wrong) < 200:
            self.wrong.append(what)

    def summary(self):
        lines = [f"{len(self.unanswered)} calls unanswered, {len(self.wrong)} answers wrong"]
        if self.hung:
            lines.append(f"  the program stopped answering after: {self.hung}")
        lines += [f"  {member}: {unanswered} unanswered, {wrong} wrong"
                  for member, (unanswered, wrong) in sorted(self.by_method.items())]
        lines += ["  unanswered: " + what for what in self.unanswered[:40]]
        lines += ["  wrong: " + what for what in self.wrong[:60]]
        return "\n".join(lines)


def fuzz_object(bus, bus_name, path, rng, findings, edits=False):
    """Calls each method of an object with edge arguments, and with arguments of the
    wrong number and types; the text's edits too if asked."""
    interfaces = interfaces_of(bus, bus_name, path)
    count = 0
    if TEXT in interfaces:
        count = bus.call(bus_name, path, "org.freedesktop.DBus.Properties", "Get", "ss",
                         (TEXT, "CharacterCount"))[0]
    for interface, methods in interfaces.items():
        for member, types in methods.items():
            if (interface, member) in EDITS and not edits:
                continue
            signature = "".join(types)
            sets = argument_sets(types, count, rng)
            if sets is None:
                continue
            if (interface, member) in CHANGING:
                sets = sets[:1] + [argument for argument in sets if any(
                    value in (INT_MIN, INT_MAX, UINT_MAX, -1) for value in argument)][:4]
            # The wrong number of arguments, and the wrong types.
            wrong = [] if "wrong-arguments" in bus.skip else [("", ())]
            if signature and wrong:
                wrong += [(signature + "i", sets[0] + (0,)), ("s" * len(types), ("x",) * len(types))]
            calls = wrong + [(signature, arguments) for arguments in sets]
            for call_signature, arguments in calls:
                try:
                    bus.call(bus_name, path, interface, member, call_signature, arguments)
                except (GLib.Error, Skipped):
                    pass
                except Unanswered as missing:
                    findings.no_answer(missing)


def check_text(bus, bus_name, path, findings, where):
    """The text interface's answers agree with the text that it gives whole: every
    stretch lies inside the text and holds what GetText gives for it, and a run of
    attributes holds its offset."""
    def call(member, signature="", arguments=()):
        return bus.call(bus_name, path, TEXT, member, signature, arguments)

    def get(name):
        return bus.call(bus_name, path, "org.freedesktop.DBus.Properties", "Get", "ss", (TEXT, name))[0]

    try:
        text = call("GetText", "ii", (0, -1))[0]
        count = get("CharacterCount")
    except Unanswered as missing:
        findings.no_answer(missing)
        return
    if code_points(text) != count:
        findings.wrong_answer("CharacterCount", f"{where}: {count} for a text of {code_points(text)} characters")
    if "\x00" in text or "\ufffd" in text:
        findings.wrong_answer("GetText", f"{where}: the text holds a NUL or a replaced half character")
    offsets = sorted({INT_MIN, -5, -2, -1, 0, 1, 2, count // 2, count - 2, count - 1, count,
                      count + 1, INT_MAX})

    def whole_text():
        for start in offsets:
            if 0 <= start <= count and call("GetText", "ii", (start, -1))[0] != text[start:]:
                findings.wrong_answer("GetText", f"{where}: GetText({start}, -1) does not reach the end")

    def stretches(member):
        for offset, boundary in itertools.product(offsets, BOUNDARIES):
            found, start, end = call(member, "iu", (offset, boundary))
            what = f"{where}: {member}({offset}, {boundary}) = ({found!r:.40}, {start}, {end})"
            if (start, end) == (-1, -1):
                if found:
                    findings.wrong_answer(member, what + ": text with no stretch")
            elif not 0 <= start <= end <= count:
                findings.wrong_answer(member, what + ": the stretch is not inside the text")
            elif found != text[start:end]:
                findings.wrong_answer(member, what + ": not the text of its stretch")
            elif member == "GetTextAtOffset" and 0 <= offset < count and boundary == 0 \
                    and not start <= offset < end:
                findings.wrong_answer(member, what + ": the character does not hold its offset")

    def attribute_runs():
        for offset in offsets:
            _, start, end = call("GetAttributeRun", "ib", (offset, False))
            if 0 <= offset < count and not start <= offset < end:
                findings.wrong_answer("GetAttributeRun", f"{where}: ({start}, {end}) for {offset} does not hold it")

    def characters():
        for offset in offsets:
            character = call("GetCharacterAtOffset", "i", (offset,))[0]
            expected = ord(text[offset]) if 0 <= offset < min(count, len(text)) else 0
            if character != expected:
                findings.wrong_answer("GetCharacterAtOffset",
                                      f"{where}: GetCharacterAtOffset({offset}) = {character}, not {expected}")

    def range_extents():
        for start, end in itertools.product(offsets, repeat=2):
            call("GetRangeExtents", "iiu", (start, end, 0))

    def bounded_ranges():
        ranges = call("GetBoundedRanges", "iiiiuuu", (0, 0, INT_MAX, INT_MAX, 0, 0, 0))[0]
        for start, end, found, _ in ranges:
            if not 0 <= start < end <= count or found != text[start:end]:
                findings.wrong_answer("GetBoundedRanges", f"{where}: ({start}, {end}, {found!r:.40})")

    checks = [whole_text, attribute_runs, characters, range_extents, bounded_ranges]
    checks += [lambda member=member: stretches(member)
               for member in ("GetTextBeforeOffset", "GetTextAtOffset", "GetTextAfterOffset")]
    for check in checks:
        try:
            check()
        except Skipped:
            pass
        except Unanswered as missing:
            findings.no_answer(missing)
        except GLib.Error as error:
            findings.wrong_answer("error", f"{where}: an error for a call with the right arguments: {error.message}")


# Texts put into a box through the bus's edits: letters, an emoji and an ideograph
# beyond the first 65536 code points, combining marks, right-to-left marks and text,
# tabs and newlines, 40,000 letters and a megabyte.
EDIT_TEXTS = [
    "Arthur Pendragon. Seeks a\U0001F600b\U00020BB7c the Grail!",
    "",
    "Arthr",
    "e\u0301te\u0301 n\u0303o\u0308\u0327",
    "\u200f\u05e9\u05dc\u05d5\u05dd \u0645\u0631\u062d\u0628\u0627\u200f abc",
    "tab\there\nnew line\r\n",
    "x" * 40000,
    "\U0001F600" * 20000,
    "tail " * (1024 * 1024 // 5),
]
LIMIT = 32767


def units(text):
    return len(text.encode("utf-16-le", "surrogatepass")) // 2


def fuzz_text_box(bus, bus_name, path, rng, findings, where):
    """Each text put into the box through the bus's edits, then every method of the box
    called at the edges of that text, and its answers checked."""
    def edit(member, signature, arguments):
        try:
            return bus.call(bus_name, path, EDITABLE, member, signature, arguments)
        except (GLib.Error, Skipped):
            return None
        except Unanswered as missing:
            findings.no_answer(missing)
            return None

    def text():
        return bus.call(bus_name, path, TEXT, "GetText", "ii", (0, -1))[0]

    for sample in EDIT_TEXTS:
        calls, started = bus.calls, time.monotonic()
        edit("SetTextContents", "s", (sample,))
        held = text()
        if units(held) > LIMIT:
            findings.wrong_answer("SetTextContents", f"{where}: {units(held)} UTF-16 units in the box after SetTextContents")
        if held != sample[:len(held)]:
            findings.wrong_answer("SetTextContents", f"{where}: SetTextContents({sample!r:.40}) gave {held!r:.40}")
        check_text(bus, bus_name, path, findings, f"{where} holding {sample!r:.30}")
        fuzz_object(bus, bus_name, path, rng, findings, edits=sample == EDIT_TEXTS[0])
        edit("SetTextContents", "s", (sample,))
        count = code_points(text())
        for offset in sorted({INT_MIN, -1, 0, count // 2, count, count + 1, INT_MAX}):
            edit("InsertText", "isi", (offset, "\U0001F600e\u0301", INT_MAX))
            edit("InsertText", "isi", (offset, sample[:50], -1))
            edit("DeleteText", "ii", (offset, min(offset + 1, INT_MAX)))
            edit("DeleteText", "ii", (offset, INT_MIN))
        after = text()
        if units(after) > LIMIT:
            findings.wrong_answer("InsertText", f"{where}: {units(after)} UTF-16 units in the box after the edits")
        check_text(bus, bus_name, path, findings, f"{where} edited from {sample!r:.30}")
        print(f"{where} with {sample!r:.30}: {bus.calls - calls} calls in {time.monotonic() - started:.1f} s",
              flush=True)
    edit("SetTextContents", "s", ("",))


def fuzz(bus, bus_name, text_boxes, seed):
    """Fuzzes every object of the application; returns what was found."""
    rng = random.Random(seed)
    findings = Findings(bus, bus_name)
    try:
        for where, path in text_boxes.items():
            fuzz_text_box(bus, bus_name, path, rng, findings, where)
        for path in objects(bus, bus_name):
            try:
                fuzz_object(bus, bus_name, path, rng, findings)
            except GLib.Error:
                continue  # An object gone since the walk (a menu closed by an action).
            except Unanswered as missing:
                findings.no_answer(missing)
    except Hung as hung:
        findings.hung = str(hung)
    return findings
