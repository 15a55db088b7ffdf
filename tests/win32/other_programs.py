"""Other programs at the Windows build's doors: what they send the windows, and what
MSAA tells them, as a screen reader asks it."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import BY_TITLE, CLIENT, FORM_TITLES, NAMED, TITLE  # noqa: E402
from wine import Failure, hex_of, text_of, units, wait_until  # noqa: E402
from driving import (BM_CLICK, CF_HDROP, CF_TEXT, CF_UNICODETEXT, EM_SETLIMITTEXT, EM_SETSEL, SC_CLOSE,  # noqa: E402
                     SC_KEYMENU, SC_MINIMIZE, SC_RESTORE, STATE_CHECKED, STATE_FOCUSED, TEXT_BOX_LIMIT, UISF_HIDEACCEL,
                     WINE_ROLES, WM_CHANGEUISTATE, WM_CHAR, WM_COMMAND, WM_IME_CHAR, WM_PASTE, WM_QUERYUISTATE,
                     WM_SYSCOMMAND, WM_UNICHAR, WM_UPDATEUISTATE, control_id, controls_of, expect, menu_id,
                     push_button_id, show_by_keys)


# How another program does each step of a row of scenario_other_programs to a text
# box of Form2: the probe's command for it.
STEPS = {
    "settext": lambda box, text: f"settext {TITLE['quest']} {box} {hex_of(text)}",
    "replacesel": lambda box, text: f"replacesel {TITLE['quest']} {box} {hex_of(text)}",
    "char": lambda box, unit: f"send {TITLE['quest']} {box} {WM_CHAR:x} {unit:x} 1",
    "imechar": lambda box, unit: f"send {TITLE['quest']} {box} {WM_IME_CHAR:x} {unit:x} 1",
    "unichar": lambda box, code_point: f"send {TITLE['quest']} {box} {WM_UNICHAR:x} {code_point:x} 1",
    "limit": lambda box, limit: f"send {TITLE['quest']} {box} {EM_SETLIMITTEXT:x} {limit:x} 0",
    "end": lambda box: f"send {TITLE['quest']} {box} {EM_SETSEL:x} 7fffffff 7fffffff",
    "clipboard": lambda box, format_, data: f"clipboard {TITLE['quest']} 0 {format_} {data.hex()}",
    "paste": lambda box: f"send {TITLE['quest']} {box} {WM_PASTE:x} 0 0",
}


def scenario_other_programs(run, output):
    """Messages that any program of the session can send, with any arguments: nothing
    hangs or crashes, no text box passes its limit or holds half a character or a NUL,
    and no disabled menu item is carried out."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    # The commands of the menu as another program sends them: the disabled ones do
    # nothing, an enabled one is chosen.
    for name in ("Yes", "Exit", "Choices", "MsgBoxes"):
        run.ask(f"send {TITLE['Form1']} 0 {WM_COMMAND:x} {menu_id(name):x} 0")
    run.ask(f"send {TITLE['Form1']} 0 {WM_COMMAND:x} {0x10000 | menu_id('Options'):x} 0")  # as an accelerator
    run.ask(f"send {TITLE['Form1']} 0 {WM_COMMAND:x} fffff 0")
    expect(run.shown(), [TITLE["Form1"]], "windows shown after commands of disabled items and odd identifiers")
    run.ask(f"send {TITLE['Form1']} 0 {WM_COMMAND:x} {menu_id('InputBoxes'):x} 0")
    wait_until(lambda: TITLE["quest"] in run.shown(), "Form2 shown by a command from another program")

    # A button's notification that does not come from the button does not press it.
    button = push_button_id(TITLE["quest"])
    run.ask(f"send {TITLE['quest']} 0 {WM_COMMAND:x} {button:x} 0")
    run.ask(f"send {TITLE['quest']} 0 {WM_COMMAND:x} {button:x} 1234")
    expect(TITLE["quest"] in run.shown(), True, "Form2 after notifications that its button did not send")

    text1, text2 = control_id(TITLE["quest"], "Text1"), control_id(TITLE["quest"], "Text2")
    emoji = "\U0001F600"
    # Each row: how the text box is set up, what is sent, and what it holds then.
    rows = [
        ("a text longer than the limit", [("settext", "a" * (TEXT_BOX_LIMIT + 10))], "a" * TEXT_BOX_LIMIT),
        ("a pair at the limit", [("settext", "a" * (TEXT_BOX_LIMIT - 1) + emoji)], "a" * (TEXT_BOX_LIMIT - 1)),
        ("a pair that fits", [("settext", "a" * (TEXT_BOX_LIMIT - 2) + emoji)], "a" * (TEXT_BOX_LIMIT - 2) + emoji),
        ("lone surrogates", [("settext", "a\ud800b\udc00c" + "\ud83d")], "abc"),
        ("a second line", [("settext", "first\r\nsecond")], "first"),
        ("a NUL", [("settext", "x"), ("char", 0)], "x"),
        ("a pair in two messages", [("settext", ""), ("char", 0xD83D), ("char", 0xDE00)], emoji),
        ("a pair through the input method's messages", [("settext", ""), ("imechar", 0xD83D), ("imechar", 0xDE00)], emoji),
        ("a lone low surrogate", [("settext", "y"), ("char", 0xDE00)], "y"),
        ("a high surrogate and a letter", [("settext", ""), ("char", 0xD83D), ("char", ord("z"))], "z"),
        ("a pair typed with one unit of room",
         [("settext", "a" * (TEXT_BOX_LIMIT - 1)), ("end",), ("char", 0xD83D), ("char", 0xDE00)], "a" * (TEXT_BOX_LIMIT - 1)),
        ("a code point", [("settext", ""), ("unichar", 0x1F600), ("unichar", 0xD800), ("unichar", 0x110000)], emoji),
        ("a replacement at the limit",
         [("settext", "a" * (TEXT_BOX_LIMIT - 1)), ("end",), ("replacesel", emoji), ("replacesel", "bc")],
         "a" * (TEXT_BOX_LIMIT - 1) + "b"),
        ("a limit from another program", [("limit", 3), ("settext", "abcdef")], "abcdef"),
        # Wine ends clipboard text that comes without its terminating NUL by putting a NUL
        # in place of its last unit, as the sender sets it (marshal_data in Wine's
        # dlls/user32/clipboard.c; Wine 8 and Wine's source of 2026 alike). Windows
        # keeps the text whole, and the box takes "pasted" there. Should Wine keep it
        # whole too, this row fails and its text is "pasted" everywhere.
        ("a paste without a terminating NUL",
         [("settext", ""), ("clipboard", CF_UNICODETEXT, "pasted".encode("utf-16-le")), ("paste",)], "paste"),
        ("a paste of an odd number of bytes",
         [("settext", ""), ("clipboard", CF_UNICODETEXT, "odd".encode("utf-16-le") + b"\x41"), ("paste",)], "odd"),
        ("a paste of half a pair",
         [("settext", ""), ("clipboard", CF_UNICODETEXT, "h\ud83d".encode("utf-16-le", "surrogatepass") + b"\0\0"), ("paste",)], "h"),
        ("a paste of two lines", [("settext", ""), ("clipboard", CF_UNICODETEXT, "one\r\ntwo\0".encode("utf-16-le")), ("paste",)], "one"),
        ("a paste over the limit",
         [("settext", "a" * (TEXT_BOX_LIMIT - 3)), ("end",),
          ("clipboard", CF_UNICODETEXT, (emoji * 100000 + "\0").encode("utf-16-le", "surrogatepass")), ("paste",)],
         "a" * (TEXT_BOX_LIMIT - 3) + emoji),
        ("a paste of 8-bit text", [("settext", ""), ("clipboard", CF_TEXT, b"ascii\0"), ("paste",)], "ascii"),
        ("a paste of files that are not there", [("settext", "kept"), ("end",), ("clipboard", CF_HDROP, b"\xff" * 40), ("paste",)], "kept"),
    ]
    for what, steps, expected in rows:
        for target in (text1, text2):
            for kind, *arguments in steps:
                command = STEPS[kind](target, *arguments)
                if kind == "clipboard":
                    expect(run.ask(command).get("set"), 1, f"the clipboard set for {what}")
                else:
                    run.ask(command)
            actual = run.text(TITLE["quest"], target)
            if actual != expected:
                raise Failure(f"{what}: the text box holds {units(actual)} units ending {actual[-8:]!r}, "
                              f"expected {units(expected)} ending {expected[-8:]!r}")

    # Messages of every other kind, with odd arguments: each is answered at once.
    for title, target, message, wparam, lparam in [
        (TITLE["Form1"], 0, WM_SYSCOMMAND, SC_KEYMENU, ord("e")),
        (TITLE["Form1"], 0, WM_SYSCOMMAND, 0xFFFF, 0xFFFFFFFF),
        (TITLE["quest"], 0, WM_SYSCOMMAND, SC_CLOSE, 0),
        (TITLE["Form1"], 0, 0x02E0, 0x00C000C0, 0x1234),      # WM_DPICHANGED with a rectangle that is nobody's
        (TITLE["quest"], 0, 0x02E0, 0x00600060, 0),
        (TITLE["Form1"], 0, 0x0233, 0xDEADBEEF, 0),           # WM_DROPFILES with a handle that is nobody's
        (TITLE["quest"], text1, 0x0233, 0x12345678, 0),
        # Asked to hide the access keys: UIS_SET and UIS_INITIALIZE with UISF_HIDEACCEL.
        (TITLE["Form1"], 0, WM_UPDATEUISTATE, 0x00020001, 0),
        (TITLE["Form1"], 0, WM_CHANGEUISTATE, 0x00020001, 0),
        (TITLE["quest"], 0, WM_CHANGEUISTATE, 0x00020003, 0),
    ]:
        answer = run.ask(f"send {title} {target} {message:x} {wparam:x} {lparam:x}")
        expect(answer["answered"], 1, f"an answer to message {message:#x}")
    # The access keys stay underlined, whoever asked to hide them.
    for title in (TITLE["Form1"], TITLE["quest"]):
        expect(run.ask(f"send {title} 0 {WM_QUERYUISTATE:x} 0 0")["result"] & UISF_HIDEACCEL, 0,
               f"whether {title} hides its access keys after being asked to")
    for size, kind in ((0, 0), (100000, 0xFFFFFFFF)):
        expect(run.ask(f"copydata Form1 0 {size} {kind}")["answered"], 1, "an answer to WM_COPYDATA")
    expect(run.alive(), True, "the program after the messages of other programs")
    # Minimized and restored by another program. Each step is waited for on both
    # sides: Wine counts the window iconic as soon as it has asked the window manager,
    # which carries the step out later. A restore sent before the window manager has
    # unmapped the window would find it still mapped, and the window manager would then
    # leave it minimized while Wine counts it restored.
    run.ask(f"send {TITLE['Form1']} 0 {WM_SYSCOMMAND:x} {SC_MINIMIZE:x} 0")
    wait_until(lambda: run.windows()[TITLE["Form1"]]["iconic"] and not run.mapped(TITLE["Form1"]),
               "Form1 minimized by another program")
    run.ask(f"send {TITLE['Form1']} 0 {WM_SYSCOMMAND:x} {SC_RESTORE:x} 0")
    wait_until(lambda: not run.windows()[TITLE["Form1"]]["iconic"] and run.mapped(TITLE["Form1"])
               and run.windows()[TITLE["Form1"]]["client"][2:] == list(CLIENT[TITLE["Form1"]]),
               "Form1 restored by another program to its client area")
    expect(TITLE["quest"] in run.shown(), False, "Form2 after SC_CLOSE")
    # A push button clicked by another program is pressed, as by the user.
    show_by_keys(run, TITLE["foo"])
    run.ask(f"send {TITLE['foo']} {push_button_id(TITLE['foo'])} {BM_CLICK:x} 0 0")
    wait_until(lambda: TITLE["foo"] not in run.shown(), "foo hidden by a click from another program")
    expect(run.ask(f"settext {TITLE['Form1']} 0 {hex_of('Form1')}")["answered"], 1, "an answer to WM_SETTEXT of the title")
    expect(run.alive(), True, "the program at the end")


def scenario_accessibility(run, output):
    """What MSAA gives of the controls under Wine: each control's name (a text box named
    by its label) and role, a text box's value, a check box's check, the focus."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    show_by_keys(run, TITLE["quest"])
    run.type("Robin")
    show_by_keys(run, TITLE["check"])
    run.press("space")
    show_by_keys(run, TITLE["foo"])
    for title in FORM_TITLES[1:]:
        form = BY_TITLE[title]["name"]
        for fact in controls_of(title):
            kind, name = fact["kind"], NAMED[form][fact["name"]]
            answer = run.ask(f"msaa {fact['index'] + 1}", title)
            expect(text_of(answer["name"]), name, f"the accessible name of {kind} {name}")
            expect(answer["role"], WINE_ROLES[kind], f"the accessible role of {kind} {name}")
    check1, option1 = control_id(TITLE["check"], "Check1"), control_id(TITLE["foo"], "Option1")
    expect(run.ask(f"msaa {check1}", TITLE["check"])["state"] & STATE_CHECKED, 0, "whether MSAA reports Beer as checked")
    expect(run.ask(f"msaa {option1}", TITLE["foo"])["state"] & STATE_FOCUSED, STATE_FOCUSED,
           "whether MSAA reports Sane as focused")
    name_box = control_id(TITLE["quest"], "Text1")
    expect(text_of(run.ask(f"msaa {name_box}", TITLE["quest"])["value"]), "Robin", "the accessible value of the first text box")
