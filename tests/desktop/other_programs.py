"""Other programs of the session at the program's doors, as no kind program knocks: X
clients that own the selections and drop onto the windows, and drag messages that name
the program's own windows; the program answers each at once and goes on working."""

import os
import random
import select
import subprocess
import sys
import time

from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, extents, wait_until  # noqa: E402
from driving import baseline_of, by_keys, expect, menu_by_keys, open_popups, press, text_of, type_each  # noqa: E402
import busfuzz  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, MENU, NAMED, TITLE, alt  # noqa: E402


XPEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "xpeer.py")
# How long a paste may keep the program from answering when the selection's owner does
# not answer: Qt waits for an owner up to five seconds at each step of a transfer.
OWNER_WAIT_S = 12


def doors(program, output_dir):
    """Other programs of the session, not kind ones, at the desktop's other doors: a
    selection's owner that serves text that is not UTF-8, only odd targets, targets that
    are no atoms, data of the wrong type, no answer, or that dies in the middle of a
    megabyte; drags from another program with odd types, a megabyte, or a source that
    dies; client messages and key events of every kind sent to every window; the
    program's names on the session bus called with edge arguments. Nothing hangs or
    crashes, what was typed stays, the boxes keep their limit and whole characters, and
    afterwards the windows still open and close by their keys."""
    typed = "Arthur"
    with Desktop(program).start() as desktop:
        by_keys(desktop, TITLE["quest"])
        box = desktop.find(desktop.wait_for_frame(TITLE["quest"]), "text", NAMED["quest"]["Text1"])
        type_each(desktop, box, typed)
        bus = busfuzz.Bus()
        bus_name = bus.application(os.path.basename(program))

        def answers_within(seconds, what):
            started = time.monotonic()
            while not bus.answers(bus_name):
                if desktop.app.poll() is not None:
                    raise Failure(f"the program ended with status {desktop.app.returncode} after {what}")
                if time.monotonic() - started > seconds:
                    raise Failure(f"the program did not answer for {seconds} s after {what}")
            return time.monotonic() - started

        def held(what):
            text = text_of(box)
            units = len(text.encode("utf-16-le", "surrogatepass")) // 2
            if units > 32767 or any(0xD800 <= ord(c) <= 0xDFFF for c in text) or "\x00" in text:
                raise Failure(f"after {what} the box holds {units} units, half a character or a NUL")
            return text

        def peer(*arguments):
            return desktop.spawn([sys.executable, XPEER] + list(arguments), stdout=subprocess.PIPE,
                                 text=True)

        def retype():
            desktop.keys(TITLE["quest"], "ctrl+a", "BackSpace")
            wait_until(lambda: text_of(box) == "", "the box to be emptied")
            type_each(desktop, box, typed)

        # What each owner's paste leaves in the box that holds the typed text: None where
        # only whole characters within the limit are asked for.
        pasted = {"not-utf8": None, "odd": typed, "bogus": typed, "lying": None, "mute": typed,
                  "dies": typed}
        for selection in ("clipboard", "primary"):
            for kind, expected in pasted.items():
                owner = peer("own", selection.upper(), kind)
                expect(owner.stdout.readline().strip(), "owned", f"the {kind} owner of {selection}")
                desktop.activate(TITLE["quest"])
                what = f"a paste from the {kind} owner of {selection}"
                if selection == "clipboard":
                    desktop.press("ctrl+v")
                else:
                    x, y, width, height = extents(box)
                    desktop.click_at(x + width // 2, y + height // 2, button=2)
                # Once the owner is asked, the program waits for it, if it waits at all.
                ready, _, _ = select.select([owner.stdout], [], [], 10)
                if not ready or owner.stdout.readline().strip() != "asked":
                    raise Failure(f"the program did not ask the {kind} owner of {selection} for its text")
                took = answers_within(OWNER_WAIT_S, what)
                after = held(what)
                print(f"{what}: the program answered again after {took:.1f} s; the box holds "
                      f"{after[:30]!r}, {len(after)} characters")
                if expected is not None:
                    expect(after, expected, f"the box after {what}")
                elif not after.startswith(typed):
                    raise Failure(f"{what} took away what was typed: {after!r}")
                owner.kill()
                owner.wait()
                if after != typed:
                    retype()

        # Drops from another program onto the box.
        window = desktop.x_window(TITLE["quest"])
        dropped = "dropped \U0001F600 text"
        for kind in ("text", "odd", "bogus-types", "megabyte", "dies"):
            x, y, width, height = extents(box)
            dragger = peer("drop", window, str(x + width // 2), str(y + height // 2), kind)
            what = f"a drop of {kind}"
            # The dragger ends once the drop is over, or dies when its data is asked for.
            try:
                said = dragger.communicate(timeout=20)[0].strip().replace("\n", ", ")
            except subprocess.TimeoutExpired:
                dragger.kill()
                said = "the dragger waited in vain"
            took = answers_within(OWNER_WAIT_S, what)
            after = held(what)
            print(f"{what} ({said}): the program answered again after {took:.1f} s; the box holds "
                  f"{after[:30]!r}, {len(after)} characters")
            if kind == "text":
                expect(after.replace(dropped, "", 1), typed, f"the box after {what}, without the drop")
            elif kind == "megabyte":
                if not after.startswith(typed[:1]):
                    raise Failure(f"{what} took away what was typed: {after[:40]!r}")
            else:
                expect(after, typed, f"the box after {what}")
            if after != typed:
                retype()

        # Client messages and key events of every kind, sent to every window.
        for title in [TITLE["Form1"]] + [title for title, _, _ in COMMANDS]:
            if title not in desktop.frames():
                by_keys(desktop, title)
                desktop.wait_for_frame(title)
            sender = peer("events", desktop.x_window(title), "1")
            said = sender.communicate(timeout=120)[0].strip()
            if not said.startswith("sent"):
                raise Failure(f"the events could not be sent to {title}")
            took = answers_within(OWNER_WAIT_S, f"events sent to {title}")
            print(f"events sent to {title} ({said}): the program answered again after {took:.1f} s")
        held("the events")

        # A drag message that names a window of the program itself as the drag's source
        # (Qt alone would make that window deaf to keys and focus for good).
        for title in [TITLE["Form1"]] + [title for title, _, _ in COMMANDS]:
            if title not in desktop.frames():
                by_keys(desktop, title)
                desktop.wait_for_frame(title)
            window = desktop.x_window(title)
            expect(peer("enter", window, window).communicate(timeout=30)[0].strip(), "entered",
                   f"the drag message sent to {title}")
        answers_within(1, "the drag messages")

        # The program's connections to the session bus, called as the bus's fuzzer calls
        # the accessibility bus.
        session = busfuzz.Bus(session=True)
        names = busfuzz.connections_of(session, desktop.app.pid)
        findings = busfuzz.Findings(session, bus_name)
        rng = random.Random(1)
        for name in names:
            for path in busfuzz.exported_objects(session, name):
                try:
                    busfuzz.fuzz_object(session, name, path, rng, findings)
                except (GLib.Error, busfuzz.Unanswered) as error:
                    findings.wrong_answer("session", f"{name} {path}: {error}")
        print(f"the session bus: {session.calls} calls to {names}; " + findings.summary())
        if findings.unanswered or findings.wrong:
            raise Failure("the session bus's calls were not all answered:\n" + findings.summary())
        answers_within(1, "the session bus's calls")

        # Still doing its job: each window shows by its command's keys and closes by its
        # push button.
        for title, _, _ in COMMANDS:
            if title in desktop.frames():
                press(desktop, title)
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            press(desktop, title)
        by_keys(desktop, TITLE["quest"])
        desktop.wait_for_frame(TITLE["quest"])
        held("the windows shown and hidden again")


def qt_deafened_by_a_drag_message(program, output_dir):
    """Whether Qt still makes a window deaf when another program sends it a drag message
    that names the window as the drag's source (see platform/qt/x11/DragMessageGuard.h): the
    same windows written in Qt alone are sent one, and Form1's menus no longer open by
    its access keys. Passes while Qt has the fault; fails, naming the repair that may
    go, once it does not."""
    baseline = baseline_of(program)
    with Desktop(baseline).start() as desktop:
        menu_by_keys(desktop, [alt("Choices")], [MENU["Choices"]])
        wait_until(lambda: MENU["Choices"] in open_popups(desktop), 'the menu of "Choices" before the message')
        desktop.press("Escape")
        wait_until(lambda: not open_popups(desktop), "the menu to close")
        window = desktop.x_window(TITLE["Form1"])
        sender = desktop.spawn([sys.executable, XPEER, "enter", window, window], stdout=subprocess.PIPE,
                               text=True)
        expect(sender.communicate(timeout=30)[0].strip(), "entered", "the drag message")
        desktop.run(["xdotool", "windowactivate", window], check=False)
        desktop.press(alt("Choices"))
        try:
            wait_until(lambda: MENU["Choices"] in open_popups(desktop), 'the menu of "Choices"', timeout=5)
        except Failure:
            print("Qt still makes a window deaf by a drag message that names it as the source")
            return
        raise Failure("Qt no longer makes a window deaf by a drag message that names it as the drag's "
                      "source: the repair in platform/qt/x11/DragMessageGuard can go")
