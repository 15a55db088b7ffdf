"""The program with the Orca screen reader: all four windows walked by the keyboard, on
X11 and on GNOME Shell on Wayland, each step judged by what Orca says."""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, wait_until  # noqa: E402
from driving import text_of, type_each  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import ACCESS_KEY, MENU, NAMED, TITLE, alt  # noqa: E402


# Words that Orca's versions say differently: that a menu item cannot be chosen, and
# the role of a push button (the accessibility bus renamed it).
UNAVAILABLE = ("grayed", "dimmed", "unavailable")


PUSH_BUTTON_ROLE = ("push button", " button")


def screen_reader(program, output_dir, on="openbox"):
    """Walks all four windows with the keyboard, as a person who cannot see the screen
    does, and checks what Orca says at each step: each window's title as it becomes
    active, each menu item as the keys reach it, each control's name, role and state as
    it takes the focus, and the words of a name. On X11, or on GNOME Shell on Wayland
    (on="gnome"), where the program runs natively and Orca has the shell's
    Xwayland."""
    if not os.path.exists("/usr/bin/orca"):
        print("skipped: orca is not installed")
        return "skipped"
    with Desktop(program, display=on, screen_reader=True).start() as desktop:
        orca = desktop.screen_reader
        try:
            walk_with_a_screen_reader(desktop, orca)
        except Failure:
            shutil.copy(orca.log, os.path.join(output_dir, "orca-debug.log"))
            raise


def walk_with_a_screen_reader(desktop, orca):
    def step(keys, *parts, absent=(), what=None):
        orca.wait_until_quiet()
        if keys and desktop.shell:
            desktop.press(*keys.split())
        elif keys:
            # An Alt or Ctrl chord as a person makes it: the modifier held down, the key,
            # then the modifier up. Orca, on a loaded machine, takes a Ctrl+Right whose
            # keys come at once for a Right, and reads a character, not a word.
            modifier, _, key = keys.partition("+")
            if modifier in ("alt", "ctrl") and key and " " not in keys:
                command = ["keydown", modifier, "sleep", "0.1", "key", key, "sleep", "0.1", "keyup", modifier]
            else:
                command = ["key", "--delay", "80"] + keys.split()
            desktop.run(["xdotool"] + command)
        said = orca.wait_to_hear(*parts, what=what or keys)
        for part in absent:
            if part in said:
                raise Failure(f"Orca said {part!r} for {what or keys}: {said!r}")
        return said

    step(None, f"{TITLE['Form1']} frame", what="the start")
    # The menus, item by item.
    step(alt("Choices"), MENU["Options"])
    step("Down", MENU["CheckBoxes"])
    step("Down", MENU["Menus"])
    step("Right", MENU["InputBoxes"])
    step("Down", MENU["MsgBoxes"])
    step("Right", MENU["ForOutputs"])
    step("Down", MENU["ForInputs"])
    step("Right", MENU["Exit"], UNAVAILABLE, what='the disabled title "Exit"')
    step("Right", MENU["Options"])

    # The option window: each option with its state, the push button by Enter.
    step("Return", f"{TITLE['foo']} frame", NAMED["foo"]["Option1"], "radio button", "not selected")
    step("space", "selected", absent=("not selected",), what="Space on Sane")
    step("Tab", NAMED["foo"]["Command1"], PUSH_BUTTON_ROLE)
    step("shift+Tab", NAMED["foo"]["Option1"], "radio button", "selected", absent=("not selected",))
    step("Down", NAMED["foo"]["Option2"], "radio button", "selected", absent=("not selected",))
    step("Tab", NAMED["foo"]["Command1"], PUSH_BUTTON_ROLE)
    step("Return", f"{TITLE['Form1']} frame", what="Enter on OK")

    # The check-box window, with Shift+Tab going back through it.
    step(alt("Choices"), MENU["Options"])
    step(ACCESS_KEY["CheckBoxes"], f"{TITLE['check']} frame", NAMED["check"]["Check1"], "check box", "not checked")
    step("space", "checked", absent=("not checked",), what="Space on Beer")
    step("Tab", NAMED["check"]["Check2"], "check box", "not checked")
    step("Tab", NAMED["check"]["Command1"], PUSH_BUTTON_ROLE)
    step("shift+Tab", NAMED["check"]["Check2"], "check box", "not checked")
    step("shift+Tab", NAMED["check"]["Check1"], "check box", "checked", absent=("not checked",))
    step("shift+Tab", NAMED["check"]["Command1"], PUSH_BUTTON_ROLE)
    # (The keypad's Enter is Orca's own "where am I" key, so a person with Orca
    # uses Return.)
    step("Return", f"{TITLE['Form1']} frame", what="Enter on Yum!")

    # The input window: each box by its question, forwards and back.
    step(alt("DialogueBoxes"), MENU["InputBoxes"])
    step(ACCESS_KEY["InputBoxes"], f"{TITLE['quest']} frame", NAMED["quest"]["Text1"], "text")
    orca.wait_until_quiet()
    # A text with an emoji and an ideograph beyond the first 65536 code points, read
    # character by character backwards from its end: each is said whole.
    name = desktop.find(desktop.frame(TITLE["quest"]), "text", NAMED["quest"]["Text1"])
    if desktop.shell:
        # GNOME Shell's keyboard types no emoji: the text goes in through the bus, as
        # an input method's would, and the caret to its end.
        name.queryEditableText().setTextContents("Arthur \U0001F600\U00020BB7")
        wait_until(lambda: text_of(name) == "Arthur \U0001F600\U00020BB7", "the name through the bus")
        desktop.press("End")
    else:
        type_each(desktop, name, "Arthur \U0001F600\U00020BB7")
    orca.wait_until_quiet()
    for character in ["\U00020BB7", "\U0001F600"]:
        step("Left", character, what=f"Left onto {character}")
    # Backspace after the emoji: what it took away is said, whole.
    step("Right", "\U00020BB7", what="Right past \U0001F600")
    step("BackSpace", "\U0001F600", what="Backspace on \U0001F600")
    # Words, by Ctrl+Left and Ctrl+Right through a name: going back, each word that the
    # caret reaches is said, the last one from the text's end too; going on, each word
    # that the caret passes, up to the text's end.
    desktop.press("ctrl+a", "BackSpace")
    wait_until(lambda: text_of(name) == "", "the name box to be emptied")
    type_each(desktop, name, "Arthur Pendragon")
    orca.wait_until_quiet()
    step("ctrl+Left", "Pendragon")
    step("ctrl+Left", "Arthur")
    step("ctrl+Right", "Arthur")
    step("ctrl+Right", "Pendragon")
    step("Tab", NAMED["quest"]["Text2"], "text")
    # Shift+Tab back into the filled box selects its text, and all of it is said.
    step("shift+Tab", NAMED["quest"]["Text1"], "Arthur Pendragon", "selected")
    step("Tab", NAMED["quest"]["Text2"], "text")
    step("Tab", NAMED["quest"]["Command1"], PUSH_BUTTON_ROLE)
    step("shift+Tab", NAMED["quest"]["Text2"], "text")
    step("shift+Tab", NAMED["quest"]["Text1"], "text")
    step("shift+Tab", NAMED["quest"]["Command1"], PUSH_BUTTON_ROLE)
    step("space", f"{TITLE['Form1']} frame", what="Space on Onward!")
