"""How the Windows build looks: the system's colours changed while it runs, DPIs,
older Windows' functions, a large font; each window checked against its description
and pictured."""

import collections
import contextlib
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import FORM_TITLES, TITLE  # noqa: E402
from wine import Failure, Run, colours, wait_until  # noqa: E402
from driving import (BM_CLICK, FOUND_AT_RUN_TIME, check_windows, controls_of, expect, push_button_id,  # noqa: E402
                     screenshot, show_by_keys, side_by_side)


# The colours that recolouring.cpp sets: white on black.
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
COLOR_BTNFACE = 15


def most_common(counts):
    return counts.most_common(1)[0][0]


def window_parts(run, title, picture):
    """The colours of a window's parts in a picture, by part, each as how many pixels
    it has of each colour: its face (the client area's top-left corner, where no
    control stands), its menu bar's end, and each control but a push button: the whole
    of a label or a text box's inside, the caption of an option or a check box (to the
    right of its mark). Push buttons, and the marks, are drawn by the theme in its own
    colours, which a change of the system's colours leaves alone, on Windows too."""
    window = run.windows()[title]
    x0, y0 = window["origin"]
    width = window["client"][2]

    def counted(area):
        return collections.Counter(colour for row in colours(picture, area) for colour in row)

    parts = {"face": counted((x0, y0, 8, 8))}
    if window["menu"]:
        parts["menu bar"] = counted((x0 + width - 12, y0 - 4, 8, 2))
    for control, fact in zip(run.controls(title), controls_of(title)):
        kind, name = fact["kind"], fact["name"]
        x, y, w, h = control["rect"]
        if kind in ("label", "text box"):
            parts[f"{kind} {name}"] = counted((x0 + x + 3, y0 + y + 3, w - 6, h - 6))
        elif kind in ("check box", "option button"):
            parts[f"{kind} {name}"] = counted((x0 + x + h, y0 + y + 1, w - h - 1, h - 2))
    return parts


def scenario_colours(session, build, output):
    """A change of the system's colours, made while three windows are shown and one is
    hidden, reaches every window at once: each repaints, its controls and menu bar with
    it, in the new colours, and the hidden one is in them when it is shown again; and
    so again when the colours go back. Wine keeps a changed colour for the rest of the
    wineserver's life, for every program that starts after the change: the wineserver
    starts anew at the end, so that no later test sees the colours of this one."""
    try:
        with Run(session, os.path.join(build, "controls-recolouring.exe"),
                 os.path.join(build, "controls-probe.exe")) as run:
            try:
                recolour_all(run, output)
            except Failure:
                run.session.screenshot(os.path.join(output, "win32-colours-failure.png"))
                raise
    finally:
        session.restart()


def recolour_all(run, output):
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    # Wine's limit: a colour changed by another program does not reach this one.
    face = most_common(window_parts(run, TITLE["Form1"], screenshot(run, output, "colours-start"))["face"])
    expect(run.ask(f"syscolour {COLOR_BTNFACE} ff")["set"], 1, "a colour set by another program")
    time.sleep(1)
    if most_common(window_parts(run, TITLE["Form1"], screenshot(run, output, "colours-other"))["face"]) != face:
        raise Failure("Wine now passes a change of the system's colours to the other programs: the test "
                      "can make the change from the probe, as on Windows, without recolouring.cpp")
    for title in FORM_TITLES[1:]:
        show_by_keys(run, title)
    windows = run.windows()
    side_by_side(run, windows)
    run.ask(f"send {push_button_id(TITLE['check'])} {BM_CLICK:x} 0 0", TITLE["check"])
    wait_until(lambda: TITLE["check"] not in run.shown(), f"{TITLE['check']} hidden by its button")
    path = os.path.join(output, "win32-colours-before.png")
    run.session.screenshot(path)
    before = {title: {part: most_common(counts) for part, counts in window_parts(run, title, path).items()}
              for title in run.shown()}
    expect(run.ask("recolour 0")["posted"], 1, "the request for the high-contrast colours")

    def wrong_parts(title, picture):
        """The parts that are not in the new colours: black, with white text where a part
        has text."""
        wrong = []
        for part, counts in window_parts(run, title, picture).items():
            has_text = part.startswith(("label", "check box", "option button"))
            if most_common(counts) != BLACK or (has_text and WHITE not in counts):
                wrong.append(f"{part}: {counts.most_common(3)}")
        return wrong

    def every_window(wrong, picture):
        def check():
            run.session.screenshot(picture)
            return not any(wrong(title, picture) for title in run.shown())
        return check

    def waited(what, wrong, picture):
        try:
            wait_until(every_window(wrong, picture), what, timeout=5)
        except Failure:
            raise Failure(f"{what}: " + "; ".join(f"{title}: {wrong(title, picture)}" for title in run.shown())
                          + f" ({picture})")

    path = os.path.join(output, "win32-colours-high-contrast.png")
    waited("every shown window in the new colours", wrong_parts, path)
    show_by_keys(run, TITLE["check"])
    side_by_side(run, run.windows())
    waited(f"{TITLE['check']}, hidden during the change, in the new colours", wrong_parts, path)
    expect(run.ask("recolour 1")["posted"], 1, "the request for the colours as they were")

    def not_as_before(title, picture):
        now = {part: most_common(counts) for part, counts in window_parts(run, title, picture).items()}
        return [f"{part}: {colour} where it was {before[title][part]}"
                for part, colour in now.items() if title in before and colour != before[title][part]]
    waited("every window in its colours again", not_as_before, os.path.join(output, "win32-colours-after.png"))


@contextlib.contextmanager
def all_windows_shown(session, program):
    """A program of the build started in the session, with every window shown by its
    command's keys, Form1's first."""
    with Run(session, program, os.path.join(os.path.dirname(program), "controls-probe.exe")) as run:
        wait_until(lambda: TITLE["Form1"] in run.shown(), f"Form1 shown by {os.path.basename(program)}")
        for title in FORM_TITLES[1:]:
            show_by_keys(run, title)
        yield run


def scenario_dpi(session, build, output):
    """At 96, 120, 144 and 192 dpi: the client areas and the controls where the
    descriptions put them at that DPI, Form1's below its menu bar; pictures of each."""
    try:
        for dpi in (96, 120, 144, 192):
            session.set_dpi(dpi)
            with all_windows_shown(session, os.path.join(build, "controls-demo.exe")) as run:
                check_windows(run, dpi, output, f"{dpi}dpi")
    finally:
        session.set_dpi(96)


def scenario_older_windows(session, build, output):
    """On Windows 7 and 8.1, as test builds that find none of the functions that those
    lack stand for them: the windows have the same sizes at 96 and 144 dpi as where the
    functions are found, and each function was asked for and refused, so the fallbacks
    ran."""
    versions = {"7": {"7"}, "8.1": {"7", "8.1"}}
    try:
        for dpi in (96, 144):
            session.set_dpi(dpi)
            for version, has in versions.items():
                program = os.path.join(build, f"controls-as-windows-{version}.exe")
                with all_windows_shown(session, program) as run:
                    check_windows(run, dpi, output, f"windows-{version}-{dpi}dpi")
                    run.end()
                    asked = {}
                    for line in run.process.stderr.read().decode(errors="replace").splitlines():
                        outcome, _, name = line.partition(": ")
                        if outcome in ("found", "refused", "unknown"):
                            asked[name] = outcome
                expected = {name: "found" if since in has else "refused" for name, since in FOUND_AT_RUN_TIME.items()}
                expect(asked, expected, f"the functions asked for on Windows {version} at {dpi} dpi")
    finally:
        session.set_dpi(96)


def scenario_large_font(session, build, output):
    """With a message font too large for the boxes (Tahoma at 18 points), each window
    takes a smaller size of it at which every caption shows whole, at 96 and 144 dpi."""
    session.set_message_font(24, "Tahoma")
    try:
        for dpi in (96, 144):
            session.set_dpi(dpi)
            with all_windows_shown(session, os.path.join(build, "controls-demo.exe")) as run:
                check_windows(run, dpi, output, f"large-font-{dpi}dpi")
    finally:
        session.set_message_font(None, None)
        session.set_dpi(96)
