"""The program on a real X server with a window manager, driven only from outside,
as a person drives it: the menus, the keys, the windows' sizes and the desktops."""

import math
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, extents, role_of, wait_until  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import (ACCESS_KEY, BY_NAME, CLIENT, COMMANDS, CONTROLS, FORM_TITLES,  # noqa: E402
                        KEYBOARD_WALKS, MENU, MENU_BAR, NAMED, PUSH_BUTTON, ROLES, TITLE, WALK_KEYS, alt, cleared,
                        first_focused, holdings)

from desktops import GTK_THEME, QT_WAYLAND_PLUGIN  # noqa: E402
from driving import (act, baseline_of, by_keys, by_mouse, change_by_keys, change_state,  # noqa: E402
                     choose_by_mouse, close_form1, expect,
                     focused_name, menu_by_keys, menu_item, open_popups, popup_of, press, qt_version, showing,
                     state_text, text_of, type_each)
from pictures import (client_on_screen, colours_in_row, colours_on_screen, picture_of_client,  # noqa: E402
                      picture_of_client_on_screen, wait_painted)

import pyatspi  # noqa: E402
from gi.repository import GLib  # noqa: E402

def road_of_one_event(program, output_dir):
    with Desktop(program).start() as desktop:
        expect(set(desktop.frames()), {TITLE["Form1"]}, "windows right after start")
        choose_by_mouse(desktop, MENU["Choices"], MENU["Options"])
        desktop.wait_for_frame(TITLE["foo"])
        first_window = desktop.x_window(TITLE["foo"])
        expect(desktop.state(TITLE["foo"]), state_text(TITLE["foo"]), "foo when first shown")
        desktop.click(desktop.find(desktop.frame(TITLE["foo"]), "radio button", NAMED["foo"]["Option2"]))
        wait_until(lambda: desktop.state(TITLE["foo"]) == state_text(TITLE["foo"], [NAMED["foo"]["Option2"]]), '"Insane" selected')
        press(desktop, TITLE["foo"])
        by_keys(desktop, TITLE["foo"])
        desktop.wait_for_frame(TITLE["foo"])
        expect(desktop.state(TITLE["foo"]), state_text(TITLE["foo"], [NAMED["foo"]["Option2"]]), "foo shown again")
        expect(desktop.x_window(TITLE["foo"]), first_window, "the X window of foo shown again")


def commands(program, output_dir):
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            press(desktop, title)
            by_mouse(desktop, title)
            desktop.wait_for_frame(title)
            # Chosen again while shown, it opens no second window: it makes the one
            # window active again, and that shows that the command has run.
            by_keys(desktop, title)
            wait_until(lambda: desktop.frame(title).getState().contains(pyatspi.STATE_ACTIVE),
                       f'"{title}" to become active again')
        expect(sorted(desktop.frames()), sorted(FORM_TITLES),
               "all four windows shown at once")
        for title in FORM_TITLES:
            ids = desktop.x_windows(title)
            expect(len(ids), 1, f'X windows titled "{title}"')
            icon = desktop.run(["xprop", "-id", ids[0], "_NET_WM_ICON"])
            expect(re.findall(r"Icon \((\d+) x (\d+)\)", icon), [("16", "16"), ("32", "32")],
                   f'the icon sizes in the frame of "{title}"')
        for title, _, _ in COMMANDS:
            file = os.path.join(output_dir, f"window-{title.replace(' ', '-')}.png")
            desktop.screenshot(file, desktop.x_geometry(title))


def walk_focus(desktop, form):
    """The name in its description of the window's control that has the focus; empty
    once the window is hidden."""
    title = TITLE[form]
    if title not in desktop.frames():
        return ""
    bus_name = focused_name(desktop, title)
    return next((control["name"] for control in BY_NAME[form]["controls"]
                 if control["kind"] != "label" and NAMED[form][control["name"]] == bus_name), bus_name)


def walk_holdings(desktop, form):
    """What a window holds, as the keyboard walks write it, read from the bus."""
    frame = desktop.frame(TITLE[form])
    checked, texts = {}, {}
    for control in BY_NAME[form]["controls"]:
        kind, name = control["kind"], control["name"]
        if kind in ("option button", "check box"):
            node = desktop.find(frame, ROLES[kind], NAMED[form][name])
            checked[name] = node.getState().contains(pyatspi.STATE_CHECKED)
        elif kind == "text box":
            texts[name] = text_of(desktop.find(frame, ROLES[kind], NAMED[form][name]))
    return holdings(checked, texts)


def keys(program, output_dir):
    """The keyboard walks of the behaviour table, which the offscreen tests and the
    Windows tests walk too: from each window's first show, after each step that holds
    on Linux, the control that has the focus and what the window holds."""
    with Desktop(program).start() as desktop:
        for form, steps in KEYBOARD_WALKS.items():
            title = TITLE[form]
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            wait_until(lambda: walk_focus(desktop, form) == first_focused(form), f"{title} first shown")
            expect(walk_holdings(desktop, form), cleared(form), f"{title} first shown")
            for number, step in enumerate(steps, 1):
                if step["on"] not in ("both", "qt"):
                    continue
                key = step["key"]
                if key == "Type":
                    desktop.activate(title)
                    desktop.type(step["text"])
                elif key == "Select":
                    # As a screen reader selects an option: by its action on the bus.
                    act(desktop.find(desktop.frame(title), "radio button", NAMED[form][step["text"]]), "toggle")
                elif key == "ShowAgain":
                    by_keys(desktop, title)
                elif key in ("EnterDown", "EnterUp"):
                    # Held down in one step and let go in the next, on the window that
                    # has the keyboard.
                    desktop.run(["xdotool", "keydown" if key == "EnterDown" else "keyup", "Return"])
                else:
                    desktop.keys(title, WALK_KEYS[key])
                what = f"{title}'s keyboard walk, step {number} ({key})"
                try:
                    wait_until(lambda: walk_focus(desktop, form) == step["focus"] and
                               (not step["focus"] or walk_holdings(desktop, form) == step["holds"]), what)
                except Failure:
                    raise Failure(f"{what}: expected the focus on {step['focus'] or 'no control, hidden'}, "
                                  f"holding {step['holds']}; it is on {walk_focus(desktop, form) or 'no control, hidden'}")
                if step["focus"]:
                    expect(walk_holdings(desktop, form), step["holds"], what)


def state_survives(program, output_dir):
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            expected = change_state(desktop, title)
            wait_until(lambda: desktop.state(title) == expected, f"the changes on {title}")
            press(desktop, title)
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            expect(desktop.state(title), expected, f"{title} after its push button and the command")
            desktop.close_frame(title)
            desktop.wait_for_no_frame(title)
            expect(desktop.app.poll(), None, f"the program after {title}'s frame was closed")
            by_mouse(desktop, title)
            desktop.wait_for_frame(title)
            expect(desktop.state(title), expected, f"{title} after a frame close and the command")


def after_alt_c(desktop, what):
    """Opens "Choices" with Alt+C, checks that it is the only menu open, and closes it."""
    desktop.keys(TITLE["Form1"], alt("Choices"))
    wait_until(lambda: open_popups(desktop), 'a menu to open on Alt+C')
    expect(open_popups(desktop), [MENU["Choices"]], what)
    desktop.press("Escape")
    wait_until(lambda: open_popups(desktop) == [], "the menu to close on Escape")


def menus(program, output_dir):
    with Desktop(program).start() as desktop:
        exit_item = menu_item(desktop, MENU["Exit"])
        expect(exit_item.getState().contains(pyatspi.STATE_ENABLED), False, '"Exit" enabled')
        # Neither Alt+E nor a click opens "Exit". What comes next shows that each has
        # been handled: Alt+C then opens "Choices", and only that.
        desktop.keys(TITLE["Form1"], alt("Exit"))
        after_alt_c(desktop, "menus open after Alt+E")
        desktop.click(exit_item)
        after_alt_c(desktop, 'menus open after a click on "Exit"')

        menu_by_keys(desktop, (alt("DialogueBoxes"), ACCESS_KEY["MsgBoxes"]), (MENU["DialogueBoxes"], MENU["MsgBoxes"]))
        wait_until(lambda: open_popups(desktop) == [MENU["DialogueBoxes"], MENU["MsgBoxes"]],
                   'the cascade of "MsgBoxes"')
        parent = extents(popup_of(desktop, MENU["DialogueBoxes"]))
        child = extents(popup_of(desktop, MENU["MsgBoxes"]))
        if not (child[0] >= parent[0] + parent[2] - 8 and parent[1] <= child[1] < parent[1] + parent[3]):
            raise Failure(f'"MsgBoxes" at {child} does not cascade beside its menu at {parent}')
        # The menus are on the screen before they are painted.
        wait_until(lambda: desktop.colours(child) > 2, 'the "MsgBoxes" menu to be painted')
        form1 = desktop.x_geometry(TITLE["Form1"])
        right = max(form1[0] + form1[2], child[0] + child[2]) + 4
        bottom = max(form1[1] + form1[3], child[1] + child[3]) + 4
        desktop.screenshot(os.path.join(output_dir, "Form1-menus.png"),
                           (form1[0] - 4, form1[1] - 24, right - form1[0] + 8, bottom - form1[1] + 24))

        # "For Outputs" closes the menus and does nothing else.
        desktop.press("o")
        wait_until(lambda: open_popups(desktop) == [], "the menus to close")
        for name in [MENU["Menus"], MENU["ForInputs"]]:
            path = {MENU["Menus"]: (MENU["Choices"], MENU["Menus"]), MENU["ForInputs"]: (MENU["DialogueBoxes"], MENU["MsgBoxes"], MENU["ForInputs"])}
            choose_by_mouse(desktop, *path[name])
            wait_until(lambda: open_popups(desktop) == [], f'the menus to close after "{name}"')
        # A handler would have run before the menus closed.
        expect(set(desktop.frames()), {TITLE["Form1"]}, "windows after items without handlers")


def geometry(program, output_dir, scale=1, by_dpi=False):
    """Every window's client area and controls at their described sizes and places, as
    many times as large on the X screen as the scale: Qt's own factor, or the X
    resources' Xft.dpi, as a desktop sets it for a screen of high density."""
    environment, wrapper = {}, ()
    if by_dpi:
        resources = f'"$(printf "Xft.dpi:\\t{96 * scale}")"'
        wrapper = ("sh", "-c", f'xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER {resources} && exec "$0"')
    elif scale != 1:
        environment = {"QT_SCALE_FACTOR": str(scale)}
    with Desktop(program, environment=environment).start(wrapper) as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
        for title in FORM_TITLES:
            x, y, width, height = desktop.x_geometry(title)
            expect_on_screen(desktop, title)
            if title == TITLE["Form1"]:
                menu_bar = desktop.frame(title).getChildAtIndex(1)
                height -= extents(menu_bar)[3]
            expect((width, height), tuple(side * scale for side in CLIENT[title]), f'the client area of "{title}" in X pixels')
            if title != TITLE["Form1"]:
                expect_places(desktop, title, scale)
                expect_found_at_their_places(desktop, title)

        # A text's characters, found at their places on the screen, and their places
        # found at the characters.
        box = desktop.find(desktop.frame(TITLE["quest"]), "text", NAMED["quest"]["Text1"])
        desktop.activate(TITLE["quest"])
        type_each(desktop, box, "Wi\U0001F600")
        text = box.queryText()
        bx, by, bw, bh = extents(box)
        right = bx
        for offset in range(3):
            cx, cy, cw, ch = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
            expect(bx <= cx and cx + cw <= bx + bw and by <= cy and cy + ch <= by + bh, True,
                   f"character {offset} at {(cx, cy, cw, ch)} inside its box at {(bx, by, bw, bh)}")
            expect(cx >= right, True, f"character {offset} at {cx}, after the one before it (to {right})")
            right = cx + cw
            expect(text.getOffsetAtPoint(cx + cw // 2, cy + ch // 2, pyatspi.DESKTOP_COORDS), offset,
                   f"the character at the place of character {offset}")

        # What a person sees there: the text's ink lies in the characters' places, and
        # each place holds some of it. (The focus goes on, so that no caret is drawn.)
        desktop.press("Tab")
        wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAMED["quest"]["Text2"], "the focus to go on")
        places = [text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS) for offset in range(3)]
        top = min(place[1] for place in places)
        bottom = max(place[1] + place[3] for place in places)
        inside = 3 * scale  # Past the box's frame.
        area = (bx + inside, top, bw - 2 * inside, bottom - top)
        rows = desktop.grey_levels(area)
        ink = {area[0] + column for row in rows for column, level in enumerate(row) if level < 128}
        outside = sorted(x for x in ink if not any(px <= x < px + pw for px, _, pw, _ in places))
        expect(outside, [], f"columns of ink outside the characters' places {places}")
        for offset, (px, _, pw, _) in enumerate(places):
            expect(any(px <= x < px + pw for x in ink), True, f"ink in the place of character {offset}")


def expect_found_at_their_places(desktop, title):
    """The accessibility bus finds each control of a window at the middle of the place
    that it gives for it, as a screen reader's mouse review asks for it."""
    frame = desktop.frame(title)
    for role, name, (x, y, width, height) in desktop.controls(title):
        found = frame.queryComponent().getAccessibleAtPoint(x + width // 2, y + height // 2,
                                                            pyatspi.DESKTOP_COORDS)
        expect((role_of(found), found.name) if found else None, (role, name),
               f'what the bus finds at the middle of {role} "{name}" on "{title}"')


def expect_places(desktop, title, scale=1):
    """Each control of a window stands at its described place, given in logical pixels,
    as many times as large on the screen as its scale. On X11 the accessibility bus
    measures in the screen's pixels, the window's scale included; on Wayland, where
    no program knows the screen, in logical pixels (scale 1). A place at a fractional
    scale may round a pixel either way."""
    cx, cy, _, _ = extents(desktop.frame(title).getChildAtIndex(0))
    slack = 0 if scale == int(scale) else 1

    def near(actual, expected):
        return abs(actual - expected) <= slack

    # The accessibility bus gives a box or an option the rectangle that takes the
    # click, its indicator and caption; it starts where the control does and lies
    # inside it. Every other control's rectangle is the control's own.
    actual = {(role, name): (x - cx, y - cy, w, h) for role, name, (x, y, w, h) in desktop.controls(title)}
    for role, name, described in CONTROLS[title]:
        place = tuple(round(value * scale) for value in described)
        rect = actual.get((role, name))
        if rect is None:
            raise Failure(f'"{title}" exposes no {role} "{name}"')
        if role in ("check box", "radio button"):
            inside = (near(rect[0], place[0]) and place[1] <= rect[1] + slack
                      and rect[1] + rect[3] <= place[1] + place[3] + slack
                      and rect[0] + rect[2] <= place[0] + place[2] + slack)
            if not inside:
                raise Failure(f'{role} "{name}" of "{title}" at {rect}, expected within {place} from its left edge')
        elif not all(near(a, e) for a, e in zip(rect, place)):
            raise Failure(f'the place of {role} "{name}" on "{title}" at {scale} screen pixels to a logical '
                          f'pixel:\n  expected {place}\n  actual   {rect}')


def expect_on_screen(desktop, title):
    """The accessibility bus places a window where the X server has it: a magnifier or
    a screen reader's mouse review that follows the bus points at the window."""
    expect(extents(desktop.frame(title)), desktop.x_geometry(title),
           f'the place of "{title}" on the bus and on the X screen')


def global_menu(program, output_dir):
    # A desktop that offers to show the programs' menus in a panel of its own: Form1's
    # menu bar stays in its window, where its keys work as everywhere, above the client
    # area.
    with Desktop(program, services=["com.canonical.AppMenu.Registrar"]).start() as desktop:
        menu_bar = desktop.frame(TITLE["Form1"]).getChildAtIndex(1)
        expect(role_of(menu_bar), "menu bar", "the role of Form1's second child")
        wait_until(lambda: showing(menu_bar), "the menu bar to show in Form1")
        x, y, width, height = desktop.x_geometry(TITLE["Form1"])
        expect((width, height - extents(menu_bar)[3]), CLIENT[TITLE["Form1"]], "the client area of Form1 in X pixels")
        by_keys(desktop, TITLE["foo"])
        desktop.wait_for_frame(TITLE["foo"])


def accessibility(program, output_dir):
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
        for title, controls in CONTROLS.items():
            named = sorted((role, name) for role, name, _ in desktop.controls(title))
            expect(named, sorted((role, name) for role, name, _ in controls), f'what "{title}" exposes')
            expect(role_of(desktop.frame(title)), "frame", f'the role of "{title}"')
        for name, enabled in [(MENU["Choices"], True), (MENU["DialogueBoxes"], True), (MENU["Exit"], False), (MENU["Yes"], False)]:
            expect(menu_item(desktop, name).getState().contains(pyatspi.STATE_ENABLED), enabled,
                   f'"{name}" enabled')
        for name, key in [(MENU["Choices"], "Alt+C"), (MENU["DialogueBoxes"], "Alt+D"), (MENU["Exit"], "Alt+E")]:
            expect(menu_item(desktop, name).queryAction().getKeyBinding(0), key, f'the access key of "{name}"')


def closing_form1(program, output_dir):
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
        close_form1(desktop)


SYSCALLS = ("open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,rmdir,mkdir,"
            "mkdirat,link,linkat,symlink,symlinkat,truncate,connect")


def touches_nothing(program, output_dir):
    log = os.path.join(output_dir, "strace.log")
    with Desktop(program) as desktop:
        desktop.start(program_wrapper=["strace", "-f", "-qq", "-o", log, "-e", "trace=" + SYSCALLS])
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            change_state(desktop, title)
            press(desktop, title)
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            desktop.close_frame(title)
            desktop.wait_for_no_frame(title)
        desktop.close_frame(TITLE["Form1"])
        expect(desktop.app.wait(timeout=10), 0, "the exit status")
    violations = []
    with open(log) as calls:
        for line in calls:
            call = line.split(None, 1)[1] if " " in line else line
            if re.search(r"= -1 E[A-Z]+", call):
                continue  # A call that failed changed nothing.
            if call.startswith(("open", "creat")):
                if re.search(r"O_(WRONLY|RDWR|CREAT|TRUNC)|^creat", call):
                    violations.append(call.strip())
            elif call.startswith("connect"):
                if "sa_family=AF_UNIX" not in call:
                    violations.append(call.strip())
            elif not call.startswith(("+++", "---")):
                violations.append(call.strip())
    if violations:
        raise Failure("the program wrote, made, moved or removed files or left this machine:\n  " +
                      "\n  ".join(violations[:20]))


def display_dies(program, output_dir):
    with Desktop(program).start() as desktop:
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
        x_server = desktop.processes[0]
        os.kill(x_server.pid, signal.SIGKILL)
        x_server.wait()
        try:
            status = desktop.app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            raise Failure("the program still runs 10 s after its X server died")
        if status <= 0:
            raise Failure(f"the program ended with {status}, expected a status above 0 "
                          "(a negative one is a signal)")
        with open(desktop.stderr_path) as stderr:
            lines = [line for line in stderr.read().splitlines() if line.strip()]
        if len(lines) != 1 or not re.search(r"X11|display", lines[0]):
            raise Failure(f"the program said {lines!r}, expected one line about the display")
        cores = [name for name in os.listdir(desktop.dir) if name.startswith("core")]
        expect(cores, [], "core files left")


def paste_megabyte(program, output_dir):
    """A megabyte pasted with Ctrl+V from the X clipboard after text that the box holds:
    the box's limit falls inside an emoji, which stays out whole."""
    held = "مرحبا123"
    limit = 32767
    filler = "x" * (limit - len(held) - 1)
    pasted = filler + "😀" + "tail " * (1024 * 1024 // 5)
    with Desktop(program).start() as desktop:
        by_keys(desktop, TITLE["quest"])
        box = desktop.find(desktop.wait_for_frame(TITLE["quest"]), "text", NAMED["quest"]["Text1"])
        desktop.own_clipboard(held)
        desktop.keys(TITLE["quest"], "ctrl+v")
        wait_until(lambda: text_of(box) == held, "the box to hold the first paste")
        desktop.own_clipboard(pasted)
        desktop.keys(TITLE["quest"], "ctrl+v")
        wait_until(lambda: len(text_of(box)) > len(held), "the megabyte to arrive")
        text = text_of(box)
        units = len(text.encode("utf-16-le", "surrogatepass")) // 2
        expect(units, len(held) + len(filler), "UTF-16 units in the box after the megabyte")
        expect(text, held + filler, "the box after the megabyte")
        expect("\ufffd" in text or any(0xD800 <= ord(c) <= 0xDFFF for c in text), False,
               "half a character in the box")
        # The cut paste is one undo step: Ctrl+Z gives back what the box held before it,
        # and Ctrl+Shift+Z what the paste put in.
        desktop.keys(TITLE["quest"], "ctrl+z")
        wait_until(lambda: text_of(box) == held, "Ctrl+Z to take back the megabyte's paste")
        desktop.keys(TITLE["quest"], "ctrl+shift+z")
        wait_until(lambda: text_of(box) == held + filler, "Ctrl+Shift+Z to paste it again")

        # The middle button pastes the primary selection into the other, empty box: its
        # limit falls inside an emoji too.
        other = desktop.find(desktop.frame(TITLE["quest"]), "text", NAMED["quest"]["Text2"])
        desktop.own_clipboard("y" * (limit - 1) + "\U0001F600" + "tail", selection="primary")
        x, y, width, height = extents(other)
        desktop.click_at(x + width // 2, y + height // 2, button=2)
        wait_until(lambda: text_of(other), "the middle button's paste to arrive")
        expect(text_of(other), "y" * (limit - 1), "the other box after the middle button's paste")
        desktop.keys(TITLE["quest"], "ctrl+z")
        wait_until(lambda: text_of(other) == "", "Ctrl+Z to take back the middle button's paste")
        desktop.keys(TITLE["quest"], "ctrl+shift+z")
        wait_until(lambda: text_of(other) == "y" * (limit - 1), "Ctrl+Shift+Z to paste it again")


def text_in_characters(program, output_dir):
    """A text with an emoji and an ideograph beyond the first 65536 code points, typed
    into a box and read through the accessibility bus as a screen reader reads it: five
    characters, each read whole, with the caret, a selection and the box's changes in
    characters, however the text was typed or edited."""
    sample = "a\U0001F600b\U00020BB7c"
    heard = []

    def listen(event):
        if event.source == box:
            told = event.any_data if event.type.startswith("object:text-changed") else None
            heard.append((event.type, event.detail1, told))

    def hear(what):
        """Pumps the bus's events until the box has told of what happened to it."""
        def told():
            while GLib.MainContext.default().iteration(False):
                pass
            return what in heard
        wait_until(told, f"the bus to hear {what}; it heard {heard}")

    with Desktop(program).start() as desktop:
        by_keys(desktop, TITLE["quest"])
        box = desktop.find(desktop.wait_for_frame(TITLE["quest"]), "text", NAMED["quest"]["Text1"])
        events = ["object:text-changed:insert", "object:text-changed:delete", "object:text-caret-moved"]
        pyatspi.Registry.registerEventListener(listen, *events)
        try:
            type_each(desktop, box, sample)
            text = box.queryText()
            expect(text.characterCount, 5, "the characters that the bus counts")
            expect([text.getText(at, at + 1) for at in range(5)], list(sample), "each character read alone")
            expect([text.getTextAtOffset(at, pyatspi.TEXT_BOUNDARY_CHAR) for at in range(5)],
                   [(character, at, at + 1) for at, character in enumerate(sample)],
                   "each character read where a screen reader reads it")
            expect(text.caretOffset, 5, "the caret after typing")
            for at, character in enumerate(sample):
                hear(("object:text-changed:insert", at, character))
            hear(("object:text-caret-moved", 5, None))

            # The caret and a selection, moved by keys and set by the bus.
            desktop.press("Left", "Left")
            hear(("object:text-caret-moved", 3, None))
            desktop.press("shift+Left", "shift+Left")
            wait_until(lambda: text.getSelection(0) == (1, 3), f"a selection of the emoji and b, not {text.getSelection(0)}")
            text.setSelection(0, 3, 5)
            wait_until(lambda: text.getSelection(0) == (3, 5), "the bus's selection to take")
            desktop.press("ctrl+x")
            wait_until(lambda: text_of(box) == sample[:3], "Ctrl+X to cut the bus's selection")
            hear(("object:text-changed:delete", 3, sample[3:]))

            # Backspace and Delete take an emoji away whole, and say so.
            desktop.press("End", "BackSpace", "Home", "Delete")
            wait_until(lambda: text_of(box) == "\U0001F600", "Backspace and Delete to take b and a")
            desktop.press("Home", "Delete")
            wait_until(lambda: text_of(box) == "", "Delete to take the emoji")
            hear(("object:text-changed:delete", 0, "\U0001F600"))
            halves = [entry for entry in heard if isinstance(entry[2], str) and
                      any(0xD800 <= ord(unit) <= 0xDFFF or unit == "\ufffd" for unit in entry[2])]
            expect(halves, [], "events with half a character")

            # The bus puts text in, in characters, where a person would; the length given
            # with it counts bytes of UTF-8, as GTK's text boxes count it, and one that
            # ends inside a character leaves that character out.
            box.queryEditableText().insertText(0, sample, len(sample.encode("utf-8")))
            wait_until(lambda: text_of(box) == sample, "the bus's text to go in")
            box.queryEditableText().insertText(0, "\U0001F600z", 2)
            box.queryEditableText().insertText(0, "y\U0001F600z", 3)
            wait_until(lambda: text_of(box) == "y" + sample, "the bus's text cut to its length to go in")
            box.queryEditableText().deleteText(0, 1)
            wait_until(lambda: text_of(box) == sample, "the bus to take y")
            box.queryEditableText().deleteText(1, 2)
            wait_until(lambda: text_of(box) == "ab\U00020BB7c", "the bus to take the emoji")
        finally:
            pyatspi.Registry.deregisterEventListener(listen, *events)


def cut_captions(title, colours, names=None):
    """The captions of a window (or those named) whose ink reaches the right or the
    bottom edge of the box that the description gives them, as a person sees them on
    the screen. colours(area) counts the colours of an area (x, y, width, height) of
    the window's client area, in logical pixels."""
    cut = []
    for role, name, (left, top, width, height) in CONTROLS[title]:
        if role not in ("label", "check box", "radio button") or (names is not None and name not in names):
            continue
        right_column = (left + width - 1, top, 1, height)
        bottom_row = (left, top + height - 1, width, 1)
        if colours(right_column) > 1 or colours(bottom_row) > 1:
            cut.append(name)
    return cut


def expect_captions_whole(desktop, title, look):
    """No caption of a window is cut. look() returns a function that counts colours
    in what the screen shows now (see cut_captions). A style may mark the focus with a
    line at the bottom of the control that has it (KDE's Breeze does), so that
    control is looked at again once the focus has moved on to the next."""
    focused = focused_name(desktop, title)
    others = [name for _, name, _ in CONTROLS[title] if name != focused]
    expect(cut_captions(title, look(), others), [], f'captions cut on "{title}"')
    if focused is None:
        return
    desktop.keys(title, "Tab")
    wait_until(lambda: focused_name(desktop, title) != focused, f'the focus to leave "{focused}"')
    # The control is painted again without the mark, at once as a whole.
    try:
        wait_until(lambda: not cut_captions(title, look(), [focused]), f'"{focused}" whole', timeout=3)
    except Failure:
        expect(cut_captions(title, look(), [focused]), [], f'captions cut on "{title}"')
    desktop.keys(title, "shift+Tab")
    wait_until(lambda: focused_name(desktop, title) == focused, f'the focus back on "{focused}"')


def desktop_on_x11(program, output_dir, on, text_scale=1):
    """GNOME, KDE Plasma, Xfce or MATE on X11 (or openbox told that the desktop is
    GNOME), the desktop of desktops.py named by on, with its window manager, platform
    theme and fonts: every caption shows whole and every client area is 312 x 216 pixels, or
    with GNOME's text scaling factor text_scale, that many times as large on the
    screen; the program is one application
    on the accessibility bus and makes no file; the desktop's key selects an option
    button and toggles a check box, as in every program there; a window closed by its
    frame keeps its state; Enter on a push button presses it once; closing Form1 ends
    the run with status 0, and nothing is written to standard error."""
    with Desktop(program, display=on, text_scale=text_scale).start() as desktop:
        # A desktop may give programs a resolution for text of its own: the windows
        # grow with it, as with GNOME's Large Text.
        scale = text_scale
        if desktop.kind.own_text_resolution:
            scale = (desktop.xft_dpi() or 96) / 96
        if GTK_THEME in desktop.kind.needs:
            with open(f"/proc/{desktop.app.pid}/maps") as maps:
                expect("libgtk-3" in maps.read(), True, "GTK loaded with Qt's GTK theme")
        expect_one_application(desktop)
        for title, _, _ in COMMANDS:
            by_keys(desktop, title)
            desktop.wait_for_frame(title)
            wait_until(lambda: desktop.is_active(title), f'"{title}" to become active when shown')
            expect(desktop.x_geometry(title)[2:], tuple(round(side * scale) for side in CLIENT[title]),
                   f'the client area of "{title}" in X pixels')
            expect_on_screen(desktop, title)
            expect_places(desktop, title, scale)
            wait_painted(desktop, title)
            expect_captions_whole(desktop, title, lambda: colours_on_screen(desktop, title, scale))
            desktop.screenshot(os.path.join(output_dir, f"{on}-{title.replace(' ', '-')}.png"),
                               desktop.x_geometry(title))
        # The four windows together, with the desktop's frames around them: the README
        # shows this picture of GNOME's.
        areas = [desktop.x_geometry(title) for title in FORM_TITLES]
        left, top = (max(0, min(area[i] for area in areas) - 40) for i in (0, 1))
        right, bottom = (max(area[i] + area[i + 2] for area in areas) + 40 for i in (0, 1))
        desktop.screenshot(os.path.join(output_dir, f"{on}-all-windows.png"),
                           (left, top, right - left, bottom - top))
        change_close_and_press(desktop, desktop.kind.select_key)
        close_form1(desktop)


# Plasma's setting for showing access keys (System Settings, Application Style,
# Breeze's "Keyboard mnemonics"), as Breeze keeps it in its settings file; Plasma's
# default is the second.
BREEZE_MNEMONICS = [("never", "MN_NEVER"), ("while Alt is held", "MN_AUTO"), ("always", "MN_ALWAYS")]
# Breeze for Qt 6 programs, with Plasma's platform theme for them (Debian 13 on).
BREEZE_FOR_QT6 = ["/usr/lib/x86_64-linux-gnu/qt6/plugins/styles/breeze6.so",
                  "/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/KDEPlasmaPlatformTheme6.so"]


def underlines(before, after, titles):
    """Where two pictures of a menu bar (grey levels, row by row) differ, by title: for
    each title's area (x, y, width, height within the pictures), the rectangle (x, y,
    width, height) around the pixels that differ there, or None. Fails if pixels differ
    outside every title."""
    found = [None] * len(titles)
    for y, (row_before, row_after) in enumerate(zip(before, after)):
        for x, (a, b) in enumerate(zip(row_before, row_after)):
            if a == b:
                continue
            inside = [i for i, (left, top, width, height) in enumerate(titles)
                      if left <= x < left + width and top <= y < top + height]
            if not inside:
                raise Failure(f"the menu bar changed at ({x}, {y}), outside its titles")
            i = inside[0]
            if found[i] is None:
                found[i] = (x, y, x + 1, y + 1)
            else:
                x0, y0, x1, y1 = found[i]
                found[i] = (min(x0, x), min(y0, y), max(x1, x + 1), max(y1, y + 1))
    return [None if box is None else (box[0], box[1], box[2] - box[0], box[3] - box[1]) for box in found]


def kde_access_keys(program, output_dir):
    """Form1's menu bar on Plasma (kwin_x11) as the screen shows it, without Alt and
    with Alt held, under each of Plasma's settings for access keys. Where Breeze
    draws Qt 6 programs (Plasma 6), the program follows the setting as every program
    there does: access keys never underlined; underlined while Alt is held, and then
    by a line under one letter of each title and nothing else (Plasma's default); or
    always, as they show with Alt held. Where Qt 6 programs have no Breeze (Plasma 5),
    Qt's own style underlines them always, whatever the setting."""
    breeze = all(os.path.exists(path) for path in BREEZE_FOR_QT6)
    pictures = {}
    with Desktop(program, display="kde-x11").start() as desktop:
        for setting, mode in BREEZE_MNEMONICS:
            # The program reads the setting as it starts, as every program does.
            desktop.write_setting("breezerc", f"[Style]\nMnemonicsMode={mode}\n")
            close_form1(desktop)
            desktop.start_program()
            desktop.activate(TITLE["Form1"])
            bar = desktop.frame(TITLE["Form1"]).getChildAtIndex(1)
            expect(role_of(bar), "menu bar", "the role of Form1's second child")
            wait_until(lambda: showing(bar), "the menu bar to show in Form1")
            left, top, width, height = extents(bar)
            titles = [extents(bar.getChildAtIndex(i)) for i in range(bar.childCount)]
            titles = [(x - left, y - top, w, h) for x, y, w, h in titles]
            wait_until(lambda: desktop.colours((left, top, width, height)) > 1, "the menu bar to be painted")
            plain = desktop.grey_levels((left, top, width, height))
            desktop.run(["xdotool", "keydown", "alt"])
            try:
                # Whether the bar changes is what is looked for: it is given a moment
                # to do so, and may not.
                try:
                    wait_until(lambda: desktop.grey_levels((left, top, width, height)) != plain,
                               "a change of the menu bar with Alt held", timeout=2)
                except Failure:
                    pass
                desktop.screenshot(os.path.join(output_dir, f"kde-access-keys-{mode}-alt.png"),
                                   (left, top, width, height))
                held = desktop.grey_levels((left, top, width, height))
            finally:
                desktop.run(["xdotool", "keyup", "alt"])
            desktop.press("Escape")
            pictures[setting] = (plain, held)
            lines = underlines(plain, held, titles)
            shown_by_alt = setting == "while Alt is held" and breeze
            if not shown_by_alt:
                expect(lines, [None] * len(titles), f"what Alt changed in the menu bar, access keys shown {setting}")
                continue
            for i, line in enumerate(lines):
                name = bar.getChildAtIndex(i).name
                if line is None or line[3] > 2 or line[2] < 4:
                    raise Failure(f'Alt held, "{name}" changed by {line}, not by a line under a letter')
    never, auto, always = (pictures[setting] for setting, _ in BREEZE_MNEMONICS)
    if breeze:
        expect(auto[0] == never[0], True, "the menu bar without Alt alike when never shown and shown while Alt is held")
        expect(always[0] == auto[1], True, "the menu bar always underlined alike as with Alt held")
        expect(always[0] == never[0], False, "the menu bar always underlined unlike never underlined")
    else:
        expect(never[0] == auto[0] == always[0], True, "the menu bar alike under each of Plasma's settings")


# What each desktop needs installed besides the program, and the key that selects an
# option button or toggles a check box there besides Space.
def client_width_on_screen(desktop, title, path):
    """The width in screen pixels of an empty row across the middle of the active
    window's client area, in a picture of GNOME Shell's screen: from where the client
    area begins to where its background ends."""
    if not desktop.shell.screenshot(path):
        raise Failure("GNOME Shell took no picture of the screen")
    left, top = client_on_screen(desktop, title, path)
    _, _, width, height = extents(desktop.frame(title))
    row = colours_in_row(path, left, top + round(height * desktop.scale / 2), round(width * desktop.scale) + 4)
    return next(i for i, colour in enumerate(row) if colour != row[0])


def qt_client_cut_on_gnome_at_150(program, output_dir):
    """Whether Qt alone still cuts the last column of a window's client area on GNOME
    Shell at 1.5, where the frame that Qt draws has margins of a half pixel (its
    Wayland plugin rounds them on both sides; the README says so): Form1 of the same
    windows written in Qt alone, whose client area is empty, is 467 pixels wide on the
    screen instead of 468. Passes while Qt has the fault; fails, naming what may go,
    once the width is whole. Skipped where Qt draws no fractional scale (before 6.5)."""
    with Desktop(baseline_of(program), display="gnome", scale=1.5).start() as desktop:
        desktop.activate(TITLE["Form1"])
        if qt_version(desktop) < (6, 5):
            print("skipped: Qt draws no fractional scale before 6.5")
            return "skipped"
        width = client_width_on_screen(desktop, TITLE["Form1"], os.path.join(output_dir, "qt-alone-gnome-1.5.png"))
        print(f"Form1 of Qt alone: {width} pixels wide on the screen at 1.5, of 468")
        if width == 468:
            raise Failure("Qt alone now shows the whole client area on GNOME Shell at 1.5: the README's "
                          "note on it and the allowance for it in native_wayland may go")
        expect(width, 467, "the width of Qt's client area at 1.5 with its known fault")


def expect_one_application(desktop):
    registry = pyatspi.Registry.getDesktop(0)
    names = [registry.getChildAtIndex(i).name for i in range(registry.childCount)]
    expect(names.count("controls-demo"), 1, "applications called controls-demo on the bus")


def change_close_and_press(desktop, select):
    """On each window in turn: changes it by keys, closes it by its frame (Alt+F4 on a
    desktop without xdotool), shows it again with the same state, and hides it with
    Enter on its push button."""
    for title, _, _ in COMMANDS:
        by_keys(desktop, title)
        desktop.wait_for_frame(title)
        desktop.activate(title)
        changed = change_by_keys(desktop, title, select)
        wait_until(lambda: desktop.state(title) == changed, f'the changes on "{title}"')
        desktop.close_frame(title)
        desktop.wait_for_no_frame(title)
        expect(desktop.app.poll(), None, f'the program after "{title}" was closed by its frame')
        by_keys(desktop, title)
        desktop.wait_for_frame(title)
        desktop.activate(title)
        expect(desktop.state(title), changed, f'"{title}" after a frame close and the command')
        while focused_name(desktop, title) != PUSH_BUTTON[title]:
            desktop.keys(title, "Tab")
        desktop.keys(title, "Return")
        desktop.wait_for_no_frame(title)
        expect(desktop.app.poll(), None, f'the program after Enter on "{PUSH_BUTTON[title]}"')


def qt_large_text_on_gnome_wayland(program, output_dir):
    """Whether Qt alone on GNOME Shell on Wayland still leaves GNOME's Large Text
    (text scaling factor 1.25) unheeded, so that its windows are no larger than without
    it, where on X11 Qt enlarges them from Xft.dpi (see followTextScaling in
    platform/qt/formwindows/StartProgram.cpp). Passes while Qt has the fault; fails, naming the
    repair that may go, once its windows grow."""
    with Desktop(baseline_of(program), display="gnome", text_scale=1.25).start() as desktop:
        desktop.activate(TITLE["Form1"])
        _, _, width, _ = extents(desktop.frame(TITLE["Form1"]))
        on_screen = desktop.shell.windows()[TITLE["Form1"]]["width"]
        print(f"Form1 is {width} logical pixels wide and {on_screen} pixels on the screen")
        if on_screen >= round(width * 1.25):
            raise Failure("Qt alone enlarges its windows by GNOME's text scaling factor on Wayland: the "
                          "repair in platform/qt/formwindows/StartProgram.cpp (followTextScaling) and "
                          "platform/qt/formwindows/GnomeTextScaling may go")


def native_wayland(program, output_dir, on, scale=1, text_scale=1):
    """A desktop on Wayland, GNOME Shell ("gnome") or KWin ("kde") as on names it, where the program runs natively,
    with no X server, driven by keys alone: each command shows its window, which
    becomes active; client areas are 312 x 216 logical pixels, at the screen's scale
    in pixels, the controls stand at their places and every caption shows whole; the
    desktop's key selects an option button and toggles a check box; a window closed
    with Alt+F4 keeps its state and Enter on its push button hides it; Alt+F4 on
    Form1 ends the run with status 0. The program is one application on the
    accessibility bus, makes no file and writes nothing to standard error. With
    GNOME's text scaling factor text_scale, every window is that many times as large
    on the screen, as on X11, and every caption still shows whole. At a fractional
    scale the captions are looked at where Qt draws at the monitor's scale (Qt 6.5 on),
    not where the compositor shrinks what Qt drew at the next whole one."""
    on_screen = scale * text_scale  # Pixels on the screen to one logical pixel of the program.
    with Desktop(program, display=on, scale=scale, text_scale=text_scale).start() as desktop:
        desktop.activate(TITLE["Form1"])
        expect_one_application(desktop)
        # Qt draws at the monitor's scale from Qt 6.5 on; before, at the next whole
        # scale, and the compositor shrinks the picture to the monitor's scale.
        drawn = scale if qt_version(desktop) >= (6, 5) else math.ceil(scale)
        print(f"Qt {'.'.join(map(str, qt_version(desktop)))} draws at {drawn} on a monitor at {scale}")
        on_buffer = drawn * text_scale  # Pixels that Qt draws to one logical pixel.
        bar = desktop.frame(TITLE["Form1"]).getChildAtIndex(1)
        expect([bar.getChildAtIndex(i).name for i in range(bar.childCount)],
               MENU_BAR, "the titles of Form1's menu bar")

        frames = {}
        for title in [TITLE["Form1"]] + [title for title, _, _ in COMMANDS]:
            if title != TITLE["Form1"]:
                by_keys(desktop, title)
                desktop.wait_for_frame(title)
                wait_until(lambda: desktop.is_active(title), f'"{title}" to become active when shown')
            _, _, width, height = extents(desktop.frame(title))
            menu = extents(bar)[3] if title == TITLE["Form1"] else 0
            client = (width, height - menu)
            if on_screen == int(on_screen):
                expect(client, CLIENT[title], f'the client area of "{title}" in logical pixels')
            else:
                # At a fractional scale Qt's Wayland plugin rounds the frame's margins to
                # logical pixels, and a client area may come out a logical pixel short.
                expect(all(0 <= described - actual <= 1 for actual, described in zip(client, CLIENT[title])),
                       True, f'the client area of "{title}" within a logical pixel of {CLIENT[title]}: {client}')
            window = None
            if on == "gnome":
                shown = desktop.shell.windows()
                expect(sorted(name for name, window in shown.items() if window["has-focus"]), [title],
                       f'the window that GNOME Shell gives the focus once "{title}" is shown')
                window = (shown[title]["width"], shown[title]["height"])
                if desktop.shell.logical_layout():
                    # Sizes in logical pixels, where the shell offers fractional scales;
                    # its pictures of a window are at the scale that Qt draws at.
                    window = tuple(round(value * drawn) for value in window)
                # Qt draws the frame, the same for every window, so that every client
                # area is as large in Qt's pixels as its window's size says.
                frames[title] = (window[0] - round(width * on_buffer), window[1] - round(height * on_buffer))
                expect(min(frames[title]) >= 0, True,
                       f'"{title}" on GNOME Shell ({window}) holding its client area at {on_buffer} '
                       f'pixels to a logical pixel')
            if title != TITLE["Form1"]:
                expect_places(desktop, title)
            if not desktop.shell.takes_pictures():
                continue
            picture = os.path.join(output_dir, f"{on}-wayland-{on_screen}-{title.replace(' ', '-')}.png")
            if on == "gnome" and desktop.shell.logical_layout():
                # GNOME Shell's pictures of a window are at the next whole scale there,
                # so the client area is looked at in a picture of the screen.
                look = lambda: picture_of_client_on_screen(desktop, title, picture)  # noqa: E731
                in_picture = on_screen
            else:
                # KWin's pictures are of the screen's pixels; GNOME Shell's, of the
                # window's.
                in_picture = on_buffer if on == "gnome" else on_screen
                look = lambda: picture_of_client(desktop, title, picture, window, in_picture)[1]  # noqa: E731
                size, _ = picture_of_client(desktop, title, picture, window, in_picture)
            if on == "kde" and size:
                # The compositor rounds a size that falls inside a pixel half up.
                expect(size, (math.floor(CLIENT[title][0] * on_screen + 0.5), math.floor((CLIENT[title][1] + menu) * on_screen + 0.5)),
                       f'"{title}" on the screen in pixels')
            if title == TITLE["Form1"]:
                if on == "gnome" and desktop.shell.logical_layout() and drawn == scale:
                    # Qt alone cuts a pixel at 1.5 (qt_client_cut_on_gnome_at_150).
                    whole = round(CLIENT[title][0] * on_screen)
                    expect(client_width_on_screen(desktop, title, picture) in (whole, whole - (scale == 1.5)), True,
                           f'Form1\'s client area {whole} pixels wide on the screen')
                continue
            if in_picture != on_buffer:
                # The compositor has shrunk what Qt drew, and where the client area
                # falls within a pixel of the screen is its own to choose.
                print(f'the captions of "{title}" were not looked at: the compositor shrinks them')
                continue
            expect_captions_whole(desktop, title, look)
        if frames:
            expect(len(set(frames.values())), 1, f"one size of frame for every window: {frames}")
        if not desktop.shell.takes_pictures():
            print(f"{on} takes no pictures here: the captions were not looked at")

        change_close_and_press(desktop, desktop.kind.select_key)
        close_form1(desktop)


def wayland(program, output_dir):
    missing = [needed for needed in ["/usr/bin/weston", QT_WAYLAND_PLUGIN] if not os.path.exists(needed)]
    if missing:
        print(f"skipped: {', '.join(missing)} not installed")
        return "skipped"
    # With the compositor and Qt's plugin installed, a failure to start is a failure.
    with Desktop(program, display="weston").start() as desktop:
        frame = desktop.frame(TITLE["Form1"])
        bar = frame.getChildAtIndex(1)
        expect(role_of(bar), "menu bar", "the role below Form1's client area")
        titles = [bar.getChildAtIndex(i).name for i in range(bar.childCount)]
        expect(titles, MENU_BAR, "the titles of Form1's menu bar")

        # The road of one event, driven through the accessibility actions, since
        # there is no xdotool on Wayland.
        act(menu_item(desktop, MENU["Options"]), "click", "press", "trigger")
        desktop.wait_for_frame(TITLE["foo"])
        expect(desktop.state(TITLE["foo"]), state_text(TITLE["foo"]), "foo when first shown")
        act(desktop.find(desktop.frame(TITLE["foo"]), "radio button", NAMED["foo"]["Option2"]), "click", "press", "toggle")
        wait_until(lambda: desktop.state(TITLE["foo"]) == state_text(TITLE["foo"], [NAMED["foo"]["Option2"]]), '"Insane" selected')
        act(desktop.find(desktop.frame(TITLE["foo"]), "push button", NAMED["foo"]["Command1"]), "click", "press")
        desktop.wait_for_no_frame(TITLE["foo"])
        act(menu_item(desktop, MENU["Options"]), "click", "press", "trigger")
        desktop.wait_for_frame(TITLE["foo"])
        expect(desktop.state(TITLE["foo"]), state_text(TITLE["foo"], [NAMED["foo"]["Option2"]]), "foo shown again")
