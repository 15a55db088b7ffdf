"""Keyboard layouts and input methods on the Windows build under Wine: access keys in
other layouts, and text composed with IBus and Fcitx 5 through Wine's XIM."""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, TITLE  # noqa: E402
from wine import Failure, InputMethod, Run, hex_of, units, wait_until  # noqa: E402
from driving import (EM_SETSEL, TEXT_BOX_LIMIT, WM_COMMAND, control_id, controls_of, expect, focus_name,  # noqa: E402
                     menu_id, push_button_id)


# Keyboard layouts as a person sets them: the layouts, the one of them that is active,
# how the commands' keys are pressed (by the letters that the layout types, or by the
# places of the keys that a US keyboard marks with them), and the letter that the key
# marked C types. Where the active layout types Latin letters, its own letters are
# the access keys, as the system's menus take them; in the others, the keys' places.
LAYOUTS = [
    ("us,ru", 1, "places", "\u0441"),
    ("il", 0, "places", "\u05d1"),
    ("de", 0, "letters", "c"),
    ("fr", 0, "letters", "c"),
    ("tr", 0, "letters", "c"),
    ("us(dvorak)", 0, "letters", "j"),
]


# Russian alone and Greek alone: Wine 8 (Debian 12) and Wine 10 (Debian 13) take the
# keyboard for one of their own layouts by comparing the keymap's symbols with tables
# of known layouts (detect_keyboard_layout in dlls/winex11.drv/keyboard.c, Wine's
# source of 2026 alike); with these keymaps the letter keys get virtual keys and scan
# codes of no letter (the key marked C: 0x7D and 0x7A with Russian, 0x7F and 0x75 with
# Greek), so that no message names the key's place, and no access key can be found by
# it. On Windows the keys keep their places. These rows expect what Wine does: should a
# Wine give the keys their places, Alt and the key marked C open the menu, the row
# fails, and it belongs in LAYOUTS.
WINE_LAYOUTS = [("ru", "\u0441"), ("gr", "\u03c8")]


def set_layouts(session, layouts, active):
    """Sets the X server's keyboard layouts, with the one at that place active (locked
    by the key that Caps Lock becomes, as a person switches layouts)."""
    names = [re.match(r"([^(]*)(?:\((.*)\))?$", layout).groups("") for layout in layouts.split(",")]
    subprocess.run(["setxkbmap", "-layout", ",".join(name for name, _ in names),
                    "-variant", ",".join(variant for _, variant in names), "-option", "",
                    "-option", "grp:caps_toggle"], env=session.env, check=True)
    session.press_places(*["Caps_Lock"] * active)


def scenario_layouts(session, build, output):
    """In every keyboard layout a person uses, Alt and the keys of a command's access
    keys open it: by the layout's own letters where it types Latin ones, by the keys'
    places in a layout of another script (the menus' WM_MENUCHAR answered); typing
    keeps the layout's letters. Russian alone and Greek alone are Wine's limit."""
    program, probe = os.path.join(build, "controls-demo.exe"), os.path.join(build, "controls-probe.exe")
    name_box = control_id(TITLE["quest"], "Text1")
    try:
        for layouts, active, pressed, typed in LAYOUTS:
            set_layouts(session, layouts, active)
            with Run(session, program, probe) as run:
                wait_until(lambda: TITLE["Form1"] in run.shown(), f"Form1 shown in {layouts}")
                press = run.press if pressed == "letters" else session.press_places
                for title, (first, second), _ in COMMANDS:
                    run.activate(TITLE["Form1"])
                    press(first)
                    wait_until(lambda: run.ask("popups")["popups"] >= 1, f"the menu of {first} in {layouts}")
                    if layouts == "us,ru" and title == TITLE["foo"]:
                        run.session.screenshot(os.path.join(output, "win32-layouts-us-ru-choices.png"))
                    press(second)
                    wait_until(lambda: title in run.shown(), f"{title} shown by {first}, {second} in {layouts}")
                # The key marked C types the layout's letter in a text box, now active.
                wait_until(lambda: run.focus(TITLE["quest"])["active"] == TITLE["quest"], f"{TITLE['quest']} active")
                run.ask(f"settext {TITLE['quest']} {name_box} ")
                session.press_places("c")
                wait_until(lambda: run.text(TITLE["quest"], name_box) == typed,
                           f"{typed!r} typed by the key marked C in {layouts}")
        for layout, typed in WINE_LAYOUTS:
            set_layouts(session, layout, 0)
            with Run(session, program, probe) as run:
                wait_until(lambda: TITLE["Form1"] in run.shown(), f"Form1 shown in {layout}")
                run.activate(TITLE["Form1"])
                session.press_places(COMMANDS[0][1][0])
                try:
                    wait_until(lambda: run.ask("popups")["popups"] >= 1, "a menu", timeout=1.5)
                except Failure:
                    pass
                else:
                    raise Failure(f"Wine now opens the menu by the key's place with {layout} alone: "
                                  "the row belongs in LAYOUTS")
                run.press("Escape")
    finally:
        set_layouts(session, "us", 0)


# What is typed with the Hangul engine, as keys of a US keyboard: "gks" composes 한,
# "rmf" 글; and what the name box holds after each row of scenario_input_methods.
HAN, GEUL = "gks", "rmf"
# What libX11's XIM client writes when it puts a commit back ahead of a key event.
FABRICATED_KEY = "Tried to fabricate a wrong key event"


def scenario_input_methods(session, build, output):
    """With IBus and with Fcitx 5 (Hangul, through Wine's XIM), composed text arrives
    whole: committed by the engine's key, by Tab, at the text box's limit; and a
    syllable still composing when the window is hidden by its push button or closed
    through its frame is kept in the box, as on Linux. The windows are shown by
    commands sent from the probe: with the engine on, the letters of a menu's access
    keys go to the engine."""
    title = TITLE["quest"]
    name_box = control_id(title, "Text1")
    quest_box = control_id(title, "Text2")
    program, probe = os.path.join(build, "controls-demo.exe"), os.path.join(build, "controls-probe.exe")
    for family in ("ibus", "fcitx"):
        with InputMethod(session, family) as method, Run(session, program, probe, method.env) as run:
            wait_until(lambda: TITLE["Form1"] in run.shown(), f"Form1 shown with {family}")

            def show():
                run.ask(f"send {TITLE['Form1']} 0 {WM_COMMAND:x} {menu_id('InputBoxes'):x} 0")
                run.activate(title)

            def start(text=""):
                """The name box with the focus and the engine on, holding a text, the
                caret at its end."""
                for _ in range(len(controls_of(title))):
                    if focus_name(run, title) == "Text1":
                        break
                    focused = focus_name(run, title)
                    run.press("Tab")
                    wait_until(lambda: focus_name(run, title) != focused, f"the focus moved by Tab with {family}")
                expect(focus_name(run, title), "Text1", f"the focus after Tab with {family}")
                method.turn_on()
                run.ask(f"settext {title} {name_box} {hex_of(text)}")
                run.ask(f"send {title} {name_box} {EM_SETSEL:x} 7fffffff 7fffffff")

            def holds(box, expected, what):
                try:
                    wait_until(lambda: run.text(title, box) == expected, f"{what} with {family}")
                except Failure:
                    actual = run.text(title, box)
                    raise Failure(f"{what} with {family}: the box holds {actual[-8:]!r} "
                                  f"({units(actual)} units), expected {expected[-8:]!r} ({units(expected)} units)")

            def commits(what, texts, key_first):
                """Waits for the boxes to hold texts, or key_first, what they hold when
                the key that committed was taken before the commit; says which."""
                def held():
                    return {box: run.text(title, box) for box in texts}
                try:
                    wait_until(lambda: held() in (texts, key_first), f"{what} with {family}")
                except Failure:
                    for box, text in texts.items():
                        holds(box, text, what)
                return held() == key_first

            show()
            start()
            run.press(*HAN, *GEUL, "space")
            key_came_first = commits("한글 committed by Space", {name_box: "\ud55c\uae00 "},
                                     {name_box: "\ud55c \uae00"})
            start()
            run.press(*HAN, "Tab")
            key_came_first |= commits("한 committed by Tab", {name_box: "\ud55c", quest_box: ""},
                                      {name_box: "", quest_box: "\ud55c"})
            wait_until(lambda: focus_name(run, title) == "Text2", f"the focus moved on by Tab with {family}")
            run.ask(f"settext {title} {quest_box} ")
            # At the limit the commit is by Tab, which types nothing.
            start("a" * (TEXT_BOX_LIMIT - 1))
            run.press(*HAN, "Tab")
            key_came_first |= commits("한 committed at the limit",
                                      {name_box: "a" * (TEXT_BOX_LIMIT - 1) + "\ud55c", quest_box: ""},
                                      {name_box: "a" * (TEXT_BOX_LIMIT - 1), quest_box: "\ud55c"})
            run.ask(f"settext {title} {quest_box} ")
            # A syllable still composing when the window is hidden: by its push button,
            # clicked with the mouse, and by closing its frame.
            for how in ("click", "alt+F4"):
                # A person's pause before the click: the input method shows the syllable
                # composing, which Wine 10 tells the program, a moment after the keys.
                start()
                run.press(*HAN)
                time.sleep(1)
                kept = "" if (family, how) == ("fcitx", "click") else "\ud55c"
                if how == "click":
                    window = run.windows()[title]
                    x, y, width, height = run.controls(title)[push_button_id(title) - 1]["rect"]
                    run.session.xdotool("mousemove", str(window["origin"][0] + x + width // 2),
                                        str(window["origin"][1] + y + height // 2))
                    time.sleep(0.1)
                    run.session.xdotool("click", "1")
                else:
                    run.press(how)
                wait_until(lambda: title not in run.shown(), f"{title} hidden by {how} with {family}")
                show()
                if kept:
                    holds(name_box, kept, f"한, composing when {how} hid the window, kept")
                    continue
                # Fcitx 5 commits nothing when a click takes the focus from a window that
                # composes (Alt, for Alt+F4, has it commit). Wine's XIM tells the program
                # nothing of what is composing, and where Wine resets the input context it
                # throws away the text that the reset returns (X11DRV_ForceXIMReset in
                # dlls/winex11.drv/xim.c): the syllable is lost, and no call of the
                # program's brings it back (Wine 8 with Fcitx 5.0.21). On Linux the
                # program commits what Fcitx showed it. This row expects the loss, and
                # fails once the syllable is kept, to be kept as the others are.
                time.sleep(1)
                if run.text(title, name_box):
                    raise Failure(f"with {family}, {run.text(title, name_box)!r} is now kept when {how} hides "
                                  "the window while composing: the row belongs with the others")
            # The key that commits a syllable, Space or Tab, may be taken before the
            # syllable, by the X library: its XIM client puts the input method's commit,
            # and then the key that the input method hands back, each at the head of the
            # event queue, so that when both arrive in one read the key is taken first:
            # the space stands before the syllable, or Tab has moved the focus and the
            # syllable goes to the next box. It says so on standard error
            # (modules/im/ximcp/imDefLkup.c; libX11 1.8 on Debian 13, with IBus and with
            # Fcitx 5 under Wine 10, about one commit in ten). Windows' input methods
            # commit before they pass the key on. The rows take that order only where
            # the X library said that it made it.
            run.end()
            if key_came_first and FABRICATED_KEY not in run.process.stderr.read().decode(errors="replace"):
                raise Failure(f"with {family}, a key that committed a syllable was taken before the syllable, "
                              "and the X library did not say that it put their events back in that order")
