"""What the desktop scenarios share: checks, the menus and windows driven by keys and
by the mouse as a person drives them, the desktops' files, and the program beside its
baseline in Qt alone."""

import json
import os
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, extents, role_of, wait_until  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, CONTROLS, NAMED, PUSH_BUTTON, TITLE  # noqa: E402

# How a user changes each window, by its form's name: the options and boxes clicked and
# the text typed into each box, by the controls' names. The tests of the windows read
# the same table.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "changes.json")) as table:
    USERS_CHANGES = json.load(table)


def expect(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}:\n  expected {expected!r}\n  actual   {actual!r}")


def menu_by_keys(desktop, keys, path):
    """Presses a menu's access keys one by one, as a person does: each key once the
    menu that it acts on is open."""
    desktop.activate(TITLE["Form1"])
    for index, key in enumerate(keys):
        desktop.press(key)
        if index + 1 < len(keys):
            wait_until(lambda: path[index] in open_popups(desktop), f'the menu of "{path[index]}"')


def by_keys(desktop, title):
    keys, path = next((keys, path) for shown, keys, path in COMMANDS if shown == title)
    menu_by_keys(desktop, keys, path)


def menu_item(desktop, name):
    return desktop.find(desktop.frame(TITLE["Form1"]), "menu item", name)


def choose_by_mouse(desktop, *path):
    desktop.activate(TITLE["Form1"])
    for name in path:
        item = wait_until(lambda: showing(menu_item(desktop, name)) and menu_item(desktop, name),
                          f'the menu item "{name}" on the screen')
        desktop.click(item)


def by_mouse(desktop, title):
    path = next(path for shown, _, path in COMMANDS if shown == title)
    choose_by_mouse(desktop, *path)


def showing(node):
    states = node.getState()
    try:
        x, y, width, height = extents(node)
    except NotImplementedError:
        return False  # Qt's bridge gives an object with no place no extents at all.
    return states.contains(pyatspi.STATE_SHOWING) and width > 0 and height > 0


def popup_of(desktop, name):
    return menu_item(desktop, name).getChildAtIndex(0)


def open_popups(desktop):
    """The names of the menu items whose sub-menus are on the screen."""
    names = []

    def search(node):
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            if role_of(child) == "popup menu" and showing(child):
                names.append(node.name)
            search(child)

    search(desktop.frame(TITLE["Form1"]))
    return names


def press(desktop, title):
    desktop.click(desktop.find(desktop.frame(title), "push button", PUSH_BUTTON[title]))
    desktop.wait_for_no_frame(title)


def baseline_of(program):
    """The same windows written in Qt alone, built beside the program (bench/)."""
    return os.path.join(os.path.dirname(program), "bench", "controls-baseline")


def qt_version(desktop):
    """The version of Qt that the program runs on, as it tells the accessibility bus.
    (Qt alone on GNOME has GTK's bridge register a second application of its name.)"""
    name = os.path.basename(desktop.program)
    registry = pyatspi.Registry.getDesktop(0)
    for i in range(registry.childCount):
        application = registry.getChildAtIndex(i)
        if application.name == name and application.get_toolkit_name() == "Qt":
            return tuple(int(part) for part in application.get_toolkit_version().split(".")[:2])
    raise Failure(f"{name} is not on the accessibility bus")


def close_form1(desktop):
    """Closes Form1 by its frame: the run ends with status 0, having made no socket of
    its own and written nothing to standard error."""
    desktop.close_frame(TITLE["Form1"])
    try:
        status = desktop.app.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise Failure("the program still runs 10 s after Form1 was closed")
    expect(status, 0, "the exit status after Form1 was closed")
    expect([name for name in os.listdir(desktop.env["XDG_RUNTIME_DIR"])
            if name == f"at-spi2-socket-{desktop.app.pid}"], [], "the program's accessibility socket")
    with open(desktop.stderr_path) as stderr:
        expect(stderr.read(), "", "what the program wrote to standard error")


FORM_NAME = {title: name for name, title in TITLE.items()}


def state_text(title, chosen=(), typed=()):
    """A window's state as Desktop.state gives it when the named option buttons and
    check boxes are set, the others clear, and the boxes hold what typed gives them."""
    typed = dict(typed)
    parts = []
    for role, name, _ in sorted(CONTROLS[title]):
        if role in ("check box", "radio button"):
            parts.append(f"{name} {'set' if name in chosen else 'clear'}")
        elif role == "text":
            parts.append(f'{name} "{typed.get(name, "")}"')
    return ", ".join(parts)


def users_change(title):
    """The user's change of a window as the bus names it: the controls clicked, the
    text typed into each box, and the window's state afterwards. Each window starts
    with nothing set, and the user clicks each control once."""
    form = FORM_NAME[title]
    change = USERS_CHANGES[form]
    clicked = [NAMED[form][name] for name in change.get("click", [])]
    typed = [(NAMED[form][name], text) for name, text in change.get("type", [])]
    return clicked, typed, state_text(title, clicked, typed)


def role_of_control(title, name):
    return next(role for role, control, _ in CONTROLS[title] if control == name)


def change_state(desktop, title):
    """Makes the user's change of a window with the mouse and the keyboard; returns the
    window's state afterwards."""
    frame = desktop.frame(title)
    clicked, typed, state = users_change(title)
    for name in clicked:
        desktop.click(desktop.find(frame, role_of_control(title, name), name))
    for name, text in typed:
        desktop.click(desktop.find(frame, "text", name))
        desktop.type(text)
    return state


def focused_name(desktop, title):
    """The name of the control of a window that has the focus, or None."""
    for role, name, _ in desktop.controls(title):
        if desktop.find(desktop.frame(title), role, name).getState().contains(pyatspi.STATE_FOCUSED):
            return name
    return None


def text_of(node):
    return node.queryText().getText(0, -1)


def type_each(desktop, box, text):
    """Types a text at the end of a box a character at a time, each once the one before
    it has arrived, with any character that the keymap lacks put onto a key of its own
    first (see Desktop.map_characters)."""
    if desktop.x11 and not desktop.shell:
        desktop.map_characters([character for character in text if ord(character) > 0xFF])
    start = text_of(box)
    for count in range(1, len(text) + 1):
        desktop.type(text[count - 1])
        try:
            wait_until(lambda: text_of(box) == start + text[:count], f"{text[:count]!r} to be typed")
        except Failure as failure:
            raise Failure(f"{failure}: the box holds {text_of(box)!r}")


def change_by_keys(desktop, title, select):
    """Changes what can be changed on a window with the keys alone, from the focus it
    takes when it is shown; returns the window's state afterwards. select is the key
    that selects an option button or toggles a check box on this desktop besides
    Space; Enter elsewhere does nothing there."""
    first = CONTROLS[title][1 if title == TITLE["quest"] else 0][1]
    wait_until(lambda: focused_name(desktop, title) == first, f'the focus on "{first}" of "{title}"')
    if title == TITLE["foo"]:
        desktop.keys(title, select)
        return state_text(TITLE["foo"], [NAMED["foo"]["Option1"]])
    if title == TITLE["check"]:
        # Where Enter is not the desktop's key, Beer stays set only if it did nothing.
        keys = ["Return", "space"] if select == "space" else ["Return"]
        desktop.keys(title, *keys, "Tab", "space")
        return state_text(TITLE["check"], [NAMED["check"]["Check1"], NAMED["check"]["Check2"]])
    # The focus is on the first box; Tab goes on to the next.
    desktop.activate(title)
    _, typed, state = users_change(title)
    for index, (_, text) in enumerate(typed):
        if index:
            desktop.press("Tab")
        desktop.type(text)
    return state


def act(node, *names):
    """Carries out the first of the named accessibility actions that the node offers,
    as a screen reader or a switch device does."""
    actions = node.queryAction()
    offered = [actions.getName(index).lower() for index in range(actions.nActions)]
    for name in names:
        if name in offered:
            actions.doAction(offered.index(name))
            return
    raise Failure(f'"{node.name}" offers none of {names}, only {offered}')
