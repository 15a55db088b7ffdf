"""What the Windows scenarios share: the messages and identifiers that other programs
send, the windows read through the probe, checked against the descriptions at a DPI,
and shown by their commands' keys."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import BY_TITLE, CLIENT, COMMANDS, CONTROL_NAMES, FORM_TITLES, MENU, TITLE, holdings  # noqa: E402
from wine import Failure, grey_levels, wait_until  # noqa: E402


# The most UTF-16 units that a text box holds.
TEXT_BOX_LIMIT = 32767

# Window messages and their arguments, as other programs send them.
WM_CLOSE, WM_CHAR, WM_COMMAND, WM_SYSCOMMAND = 0x0010, 0x0102, 0x0111, 0x0112
WM_UNICHAR, WM_PASTE, WM_IME_CHAR = 0x0109, 0x0302, 0x0286
EM_SETSEL, EM_SETLIMITTEXT, BM_SETCHECK, BM_CLICK = 0x00B1, 0x00C5, 0x00F1, 0x00F5
WM_CHANGEUISTATE, WM_UPDATEUISTATE, WM_QUERYUISTATE, UISF_HIDEACCEL = 0x0127, 0x0128, 0x0129, 0x2
SC_CLOSE, SC_KEYMENU, SC_MINIMIZE, SC_RESTORE = 0xF060, 0xF100, 0xF020, 0xF120
CF_TEXT, CF_UNICODETEXT, CF_HDROP = 1, 13, 15
BS_TYPE_MASK, BS_PUSHBUTTON, BS_AUTOCHECKBOX, BS_AUTORADIOBUTTON = 0xF, 0x0, 0x3, 0x9

# The system's control for each kind of control, by its class and its button type,
# by the kinds' names in the form facts.
KIND_CLASSES = {
    "command button": ("Button", BS_PUSHBUTTON),
    "check box": ("Button", BS_AUTOCHECKBOX),
    "option button": ("Button", BS_AUTORADIOBUTTON),
    "text box": ("Edit", None),
    "label": ("Static", None),
}


# The roles that MSAA gives each kind of control on Windows. Wine gives the role of a
# client area to every control but the text box, and no checked state (Wine 8 on
# Debian 12 and Wine 10 on Debian 13 alike: its user32 and comctl32 have no accessible
# object of their own for buttons and static controls, and oleacc's default one for a
# window answers). This test expects what Wine gives; should a Wine give the roles and
# the check that Windows gives, it fails, and WINE_ROLES can go.
ROLES = {"label": 41, "text box": 42, "command button": 43, "check box": 44, "option button": 45}
ROLE_CLIENT, STATE_CHECKED, STATE_FOCUSED = 10, 0x10, 0x4
WINE_ROLES = {kind: role if kind == "text box" else ROLE_CLIENT for kind, role in ROLES.items()}


# A menu command's identifier: its place in the menu tree's order above 0x1000.
MENU_ITEMS = list(MENU)


def menu_id(name):
    return 0x1000 + MENU_ITEMS.index(name)


def expect(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def twips_to_pixels(twips, dpi):
    """As the program rounds: to the nearest pixel, halves away from zero."""
    scaled = twips * dpi
    return (scaled + (720 if scaled >= 0 else -720)) // 1440


def at_dpi(pixels_at_96, dpi):
    return twips_to_pixels(pixels_at_96 * 15, dpi)


def controls_of(title):
    """A window's controls as the form facts give them, in tab order, the order in which
    the platform makes them."""
    return BY_TITLE[title]["controls"]


def control_id(title, name):
    """A control's identifier, by its name in the description: its place there plus one."""
    return next(control["index"] + 1 for control in controls_of(title) if control["name"] == name)


def push_button_id(title):
    return next(control["index"] + 1 for control in controls_of(title) if control["kind"] == "command button")


def show_by_keys(run, title):
    keys = next(keys for shown, keys, _ in COMMANDS if shown == title)
    run.activate(TITLE["Form1"])
    run.press(keys[0])
    wait_until(lambda: run.ask("popups")["popups"] >= 1, f"the menu that {keys[0]} opens")
    run.press(*keys[1:])
    wait_until(lambda: title in run.shown(), f"{title} shown by {' '.join(keys)}")
    wait_until(lambda: run.focus(title)["active"] == title, f"{title} active")


def side_by_side(run, windows):
    """Moves the shown windows side by side for a picture: the window manager stacks
    them."""
    left = 0
    for title in FORM_TITLES:
        if title in windows and windows[title]["visible"]:
            for window in run.session.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split():
                run.session.xdotool("windowmove", "--sync", window, str(left), "40")
            left += windows[title]["frame"][2] + 8


def check_windows(run, dpi, output, picture):
    """Every shown window's client area and controls where the descriptions put them
    at this DPI, their captions as described and whole, and a picture of them. The DPI
    shows in the sizes: GetDpiForWindow, asked by the probe of another process's window,
    gave the DPI of an earlier start under Wine 8."""
    windows = run.windows()
    for title in FORM_TITLES:
        if title not in windows or not windows[title]["visible"]:
            continue
        window = windows[title]
        expect(window["client"][2:], [at_dpi(side, dpi) for side in CLIENT[title]], f"the client area of {title} at {dpi} dpi")
        expect(window["owner"], 0, f"the owner of {title}")
        expect(window["menu"], int(title == TITLE["Form1"]), f"whether {title} has a menu bar")
        if title == TITLE["Form1"]:
            continue
        controls = run.controls(title)
        expect(len(controls), len(controls_of(title)), f"the number of controls of {title}")
        for control, fact in zip(controls, controls_of(title)):
            kind, name, rect = fact["kind"], fact["name"], fact["pixels"]
            class_name, button_type = KIND_CLASSES[kind]
            expect(control["class"], class_name, f"the class of {name} on {title}")
            if button_type is not None:
                expect(control["style"] & BS_TYPE_MASK, button_type, f"the button type of {name} on {title}")
            if kind != "text box":
                expect(control["text"], fact["text"], f"the caption of {name} on {title}")
            expect(control["rect"], [at_dpi(value, dpi) for value in rect], f"the place of {name} on {title} at {dpi} dpi")
    side_by_side(run, windows)
    path = os.path.join(output, f"win32-{picture}.png")
    run.session.screenshot(path)
    # A caption shows whole: its ink leaves the last column and the last row of its
    # control clear (ink there has been cut at the edge).
    windows = run.windows()
    for title in FORM_TITLES[1:]:
        if title not in windows or not windows[title]["visible"]:
            continue
        x0, y0 = windows[title]["origin"]
        for control, fact in zip(run.controls(title), controls_of(title)):
            name = fact["name"]
            if fact["kind"] not in ("label", "check box", "option button"):
                continue
            x, y, width, height = control["rect"]
            pixels = grey_levels(path, (x0 + x, y0 + y, width, height))
            edges = [row[-1] for row in pixels] + pixels[-1]
            if min(edges) < 128:
                raise Failure(f"the caption of {name} on {title} reaches the edge of its box at {dpi} dpi ({path})")


# The functions that the platform finds at run time, and the Windows that brought
# each: those of later Windows than 7, and COMCTL32's, which the program loads with its
# first control. The program imports none of them.
FOUND_AT_RUN_TIME = {"GetDpiForWindow": "10", "AdjustWindowRectExForDpi": "10", "GetSystemMetricsForDpi": "10",
                     "SystemParametersInfoForDpi": "10", "GetDpiForMonitor": "8.1",
                     "SetWindowSubclass": "7", "RemoveWindowSubclass": "7", "DefSubclassProc": "7"}


def focus_name(run, title):
    """The name in its description of the window's control that has the focus; None
    when the window itself has it, and "elsewhere" while the focus is still outside
    the window."""
    control = run.focus(title)["control"]
    if not control:
        return None
    if control < 0:
        return "elsewhere"
    # A control's identifier is its place in the description plus one.
    return CONTROL_NAMES[BY_TITLE[title]["name"]][control - 1]


def walk_holdings(run, title):
    """What a window holds, as the keyboard walks write it."""
    form = BY_TITLE[title]
    by_id = {control["id"]: control for control in run.controls(title)}
    checked, texts = {}, {}
    for control in form["controls"]:
        shown = by_id[control["index"] + 1]
        if control["kind"] in ("option button", "check box"):
            checked[control["name"]] = shown["checked"] == 1
        elif control["kind"] == "text box":
            texts[control["name"]] = shown["text"]
    return holdings(checked, texts)


def holds(run, title):
    """What the controls that hold something hold: option buttons' and check boxes'
    checks and the push button's (always 0), or the text boxes' texts and the button's."""
    controls = run.controls(title)
    if title == TITLE["quest"]:
        return [control["text"] for control in controls if control["class"] == "Edit"] + [""]
    return [control["checked"] for control in controls]


def screenshot(run, output, name):
    path = os.path.join(output, f"win32-{name}.png")
    run.session.screenshot(path)
    return path
