"""What the tests that drive the program from outside know of its windows: the
desktop scenarios and the Windows tests alike. It is read from the JSON that the
build writes from the forms' descriptions (the form_facts program), found through
CONTROLS_FORM_FACTS, so that no test restates a title, a caption or a place."""

import json
import os


def _load():
    path = os.environ.get("CONTROLS_FORM_FACTS")
    if not path:
        raise SystemExit("form_facts: CONTROLS_FORM_FACTS names no file; "
                         "it is the build's form_facts.json (e.g. build/default/form_facts.json)")
    with open(path, encoding="utf-8") as file:
        return json.load(file)


_FACTS = _load()
# The program's versions as the build gives them: the file's ("1.0.0.0") and the
# product's ("1.00").
VERSION = _FACTS["version"]
# Every form in registry order, the main window's first, as the build wrote it.
FORMS = _FACTS["forms"]
BY_TITLE = {form["title"]: form for form in FORMS}
BY_NAME = {form["name"]: form for form in FORMS}

# The role that the accessibility bus gives each kind of control.
ROLES = {
    "option button": "radio button",
    "check box": "check box",
    "command button": "push button",
    "text box": "text",
    "label": "label",
}


def _bus_name(controls, index):
    """A control's name on the bus: its caption; a text box takes the caption of the
    label just before it in tab order, the question above it."""
    control = controls[index]
    if control["kind"] == "text box":
        before = controls[index - 1] if index > 0 else None
        return before["text"] if before and before["kind"] == "label" else ""
    return control["text"]


# Every control as the accessibility bus names it, in tab order, at its place in
# pixels at 96 dpi relative to the client area.
CONTROLS = {
    form["title"]: [(ROLES[control["kind"]], _bus_name(form["controls"], index),
                     tuple(control["pixels"]))
                    for index, control in enumerate(form["controls"])]
    for form in FORMS[1:]
}
# Each secondary window's one push button, which hides it.
PUSH_BUTTON = {
    title: next(name for role, name, _ in controls if role == "push button")
    for title, controls in CONTROLS.items()
}


def _commands(items, keys, path):
    for item in items:
        here_keys = keys + (f"alt+{item['accessKey']}" if not keys else item["accessKey"],)
        here_path = path + (item["text"],)
        if "items" in item:
            yield from _commands(item["items"], here_keys, here_path)
        elif item["shows"]:
            yield item["shows"], here_keys, here_path


# Each command that shows a window: the window's title, its access keys as pressed,
# and its path by mouse, in the menu's order.
COMMANDS = list(_commands(FORMS[0]["menu"], (), ()))
# Every window's title, the main window's first.
FORM_TITLES = [form["title"] for form in FORMS]

# Lookups by the names that the descriptions give, so that a test that names one
# window, control or menu item follows its description when a caption changes.
# Each window's title, by its form's name.
TITLE = {form["name"]: form["title"] for form in FORMS}
# Each control's name on the accessibility bus, by its form's name and its own.
NAMED = {
    form["name"]: {control["name"]: _bus_name(form["controls"], index)
                   for index, control in enumerate(form["controls"])}
    for form in FORMS
}
# Each window's client area in pixels at 96 dpi, by its title.
CLIENT = {form["title"]: tuple(form["client"]["pixels"]) for form in FORMS}


def _menu_texts(items):
    for item in items:
        yield item["name"], item["text"]
        yield from _menu_texts(item.get("items", []))


# The text of each item of the main window's menu tree, by the item's name.
MENU = dict(_menu_texts(FORMS[0]["menu"]))
# The titles of the main window's menu bar, as they show.
MENU_BAR = [item["text"] for item in FORMS[0]["menu"]]


def _access_keys(items):
    for item in items:
        yield item["name"], item["accessKey"]
        yield from _access_keys(item.get("items", []))


# The access key of each item of the main window's menu tree, by the item's name, as
# xdotool writes it; a title of the bar opens with Alt and its key (alt()).
ACCESS_KEY = dict(_access_keys(FORMS[0]["menu"]))


def alt(name):
    """The chord that opens a title of the menu bar, by the item's name."""
    return f"alt+{ACCESS_KEY[name]}"


# Each control's name in its description, by its form's name and its place there.
CONTROL_NAMES = {form["name"]: {control["index"]: control["name"] for control in form["controls"]}
                 for form in FORMS}

# The keyboard walks of the behaviour table, which the tests inside the processes walk
# too, by form name, each from the window's first show: for each step its key, the
# control that has the focus after it by name (empty once the window is hidden), what
# the window holds, the text that it types or the option that another program selects,
# and the platforms that it holds on ("both", "qt" or "win32").
KEYBOARD_WALKS = _FACTS["keyboardWalks"]
# How the tests from outside press the keys of the walks that are pressed and let go,
# as xdotool names them.
WALK_KEYS = {
    "Tab": "Tab", "ShiftTab": "shift+Tab", "Space": "space", "Enter": "Return", "KeypadEnter": "KP_Enter",
    "Escape": "Escape", "Up": "Up", "Down": "Down", "Left": "Left", "Right": "Right", "FrameClose": "alt+F4",
}


def first_focused(form):
    """The control that has the focus when a window is first shown: the first in tab
    order that can take it, as every control but a label can."""
    return next(control["name"] for control in BY_NAME[form]["controls"] if control["kind"] != "label")


def holdings(checked, texts):
    """What a window holds as the keyboard walks write it, from each option's and box's
    state and each text box's text by the controls' names: each option and box "set"
    or "clear", each text box's text in quotes, in name order."""
    held = [f"{name} {'set' if on else 'clear'}" for name, on in checked.items()]
    held += [f'{name} "{text}"' for name, text in texts.items()]
    return ", ".join(sorted(held))


def cleared(form):
    """What a window holds when first shown: nothing set, nothing typed."""
    controls = BY_NAME[form]["controls"]
    return holdings({c["name"]: False for c in controls if c["kind"] in ("option button", "check box")},
                    {c["name"]: "" for c in controls if c["kind"] == "text box"})
