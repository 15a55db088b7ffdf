"""The menus, the keyboard walks and the frame's close on the Windows build under
Wine, driven by real keys."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import (ACCESS_KEY, BY_NAME, COMMANDS, FORM_TITLES, KEYBOARD_WALKS, TITLE, WALK_KEYS, alt,  # noqa: E402
                        cleared, first_focused)
from wine import Failure, wait_until  # noqa: E402
from driving import (BM_CLICK, BM_SETCHECK, UISF_HIDEACCEL, WM_QUERYUISTATE, check_windows, expect,  # noqa: E402
                     focus_name, holds, push_button_id, show_by_keys, walk_holdings)


def scenario_menu(run, output):
    """Form1 alone at start, its menu bar by keys: each command shows its window, keys
    without regard to case; the greyed "&Exit" opens nothing; other items do nothing."""
    wait_until(lambda: run.shown() == [TITLE["Form1"]], "Form1 shown alone")
    expect(sorted(run.windows()), [TITLE["Form1"]], "the windows created at start")
    expect(run.ask(f"send {TITLE['Form1']} 0 {WM_QUERYUISTATE:x} 0 0")["result"] & UISF_HIDEACCEL, 0,
           "whether Form1 hides its access keys")
    check_windows(run, 96, output, "form1")
    run.activate(TITLE["Form1"])

    # "&Exit" is greyed: its key opens no menu, and its item's key then does nothing.
    run.press(alt("Exit"))
    run.press(ACCESS_KEY["Yes"])
    run.press("Escape", "Escape")
    wait_until(lambda: not run.focus(TITLE["Form1"])["menu"], "the menu bar left")
    expect(run.ask("popups")["popups"], 0, "menus open after Alt+E, Y")
    expect(run.shown(), [TITLE["Form1"]], "windows shown after Alt+E, Y")

    # The cascade opens beside its menu, and its items do nothing.
    run.press(alt("DialogueBoxes"))
    wait_until(lambda: run.ask("popups")["popups"] == 1, "the menu of Dialogue Boxes")
    run.press(ACCESS_KEY["MsgBoxes"])
    wait_until(lambda: run.ask("popups")["popups"] == 2, "the cascade of MsgBoxes")
    run.session.screenshot(os.path.join(output, "win32-cascade.png"))
    run.press(ACCESS_KEY["ForOutputs"])
    wait_until(lambda: run.ask("popups")["popups"] == 0, "the menus closed by For Outputs")
    expect(run.shown(), [TITLE["Form1"]], "windows shown after For Outputs")

    # Each command by its keys, the upper-case letters as well as the lower-case ones.
    for title, (first, second), _ in COMMANDS:
        run.activate(TITLE["Form1"])
        run.press(first.replace("alt+", "alt+shift+"))
        wait_until(lambda: run.ask("popups")["popups"] == 1, f"the menu of {first.upper()}")
        run.press(f"shift+{second}")
        wait_until(lambda: title in run.shown(), f"{title} shown by {first.upper()}, {second.upper()}")
    expect(run.shown(), sorted(FORM_TITLES), "the windows shown")
    # Choosing a command again opens no second window, while its window is shown and
    # once it is hidden: the same window shows again.
    foo = run.windows()[TITLE["foo"]]["handle"]
    show_by_keys(run, TITLE["foo"])
    expect(sorted(run.windows()), sorted(FORM_TITLES), "the windows after a second Options")
    run.ask(f"send {TITLE['foo']} {push_button_id(TITLE['foo'])} {BM_CLICK:x} 0 0")
    wait_until(lambda: TITLE["foo"] not in run.shown(), "foo hidden by OK")
    show_by_keys(run, TITLE["foo"])
    expect(sorted(run.windows()), sorted(FORM_TITLES), "the windows after Options once foo was hidden")
    expect(run.windows()[TITLE["foo"]]["handle"], foo, "the window that Options shows once foo was hidden")


def scenario_keyboard(run, output):
    """The keyboard walks of the behaviour table, which the test inside the process and
    the Linux tests walk too: from each window's first show, after each step that holds
    on Windows, the control that has the focus and what the window holds."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    for form, steps in KEYBOARD_WALKS.items():
        title = TITLE[form]
        show_by_keys(run, title)
        wait_until(lambda: focus_name(run, title) == first_focused(form) and
                   walk_holdings(run, title) == cleared(form), f"{title} first shown")
        for number, step in enumerate(steps, 1):
            if step["on"] not in ("both", "win32"):
                continue
            key = step["key"]
            if key == "Type":
                run.type(step["text"])
            elif key == "Select":
                # As another program selects an option without the focus: checked, and
                # the others of its group cleared (CheckRadioButton's messages).
                for control in BY_NAME[form]["controls"]:
                    if control["kind"] == "option button":
                        state = int(control["name"] == step["text"])
                        run.ask(f"send {title} {control['index'] + 1} {BM_SETCHECK:x} {state} 0")
            elif key == "ShowAgain":
                show_by_keys(run, title)
            elif key == "EnterDown":
                run.hold("Return")
            elif key == "EnterUp":
                run.let_go("Return")
            else:
                run.press(WALK_KEYS[key])
            focus = step["focus"] or None
            what = f"{title}'s keyboard walk, step {number} ({key})"

            def arrived():
                if focus is None:
                    return title not in run.shown() and walk_holdings(run, title) == step["holds"]
                return focus_name(run, title) == focus and walk_holdings(run, title) == step["holds"]
            try:
                wait_until(arrived, what)
            except Failure:
                where = focus_name(run, title) if title in run.shown() else "no control, hidden"
                raise Failure(f"{what}: expected the focus on {focus or 'no control, hidden'}, holding "
                              f"{step['holds']}; it is on {where}, holding {walk_holdings(run, title)}")


def scenario_frame_close(run, output):
    """Closing a secondary window through its frame hides it with what it holds;
    closing Form1 ends the run."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    show_by_keys(run, TITLE["quest"])
    run.type("Lancelot")
    run.press("alt+F4")
    wait_until(lambda: TITLE["quest"] not in run.shown(), "Form2 hidden by Alt+F4")
    show_by_keys(run, TITLE["quest"])
    expect(holds(run, TITLE["quest"]), ["Lancelot", "", ""], "Form2 after its frame was closed")
    run.activate(TITLE["Form1"])
    run.press("alt+F4")
    wait_until(lambda: run.process.poll() is not None, "the run ended by closing Form1", timeout=10)
    expect(run.process.returncode, 0, "the program's exit code")
