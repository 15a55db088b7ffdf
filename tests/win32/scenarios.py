#!/usr/bin/python3
"""The program's Windows build under Wine, driven from outside as a person and as
other programs drive it.

Usage: scenarios.py start STATE_DIR      starts the session that the tests share
       scenarios.py end STATE_DIR        ends it
       scenarios.py SCENARIO STATE_DIR WINDOWS_BUILD_DIR OUTPUT_DIR
                                         runs a scenario of scenario_table.txt
       scenarios.py check                checks every line of scenario_table.txt"""

import collections
import inspect
import os
import re
import struct
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import (ACCESS_KEY, BY_NAME, BY_TITLE, CLIENT, COMMANDS, CONTROL_NAMES,  # noqa: E402
                        FORM_TITLES, KEYBOARD_WALKS, MENU, NAMED, TITLE, VERSION, WALK_KEYS, alt, cleared,
                        first_focused, holdings)
from scenario_tables import name_faults, report, table_lines  # noqa: E402
from wine import Failure, InputMethod, Run, Session, colours, grey_levels, hex_of, text_of, units, wait_until  # noqa: E402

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


def scenario_resources(build, output):
    """The program file: 64-bit, the GUI subsystem, no library beyond Windows' own,
    and its icon group, version block and manifest."""
    import pefile

    program = pefile.PE(os.path.join(build, "controls-demo.exe"))
    expect(program.FILE_HEADER.Machine, 0x8664, "the machine (x86-64)")
    expect(program.OPTIONAL_HEADER.Subsystem, 2, "the subsystem (Windows GUI)")
    imported = sorted(entry.dll.decode().lower() for entry in program.DIRECTORY_ENTRY_IMPORT)
    windows_own = {"kernel32.dll", "user32.dll", "gdi32.dll", "comctl32.dll", "imm32.dll", "msvcrt.dll"}
    expect([dll for dll in imported if dll not in windows_own], [], "the libraries beyond Windows' own")
    # A function that Windows 7 lacks, imported, keeps the program from starting there;
    # COMCTL32, imported, would be loaded before Form1 is shown, which needs none of it.
    functions = {imported.name.decode() for entry in program.DIRECTORY_ENTRY_IMPORT
                 for imported in entry.imports if imported.name}
    expect(sorted(functions & set(FOUND_AT_RUN_TIME)), [], "the functions found at run time, imported")
    expect("comctl32.dll" in imported, False, "whether COMCTL32 is imported")
    # The C++ runtime's terminate handler, which writes to a console that the program
    # does not have, gave way to the program's own (TerminateHandler.cpp).
    with open(os.path.join(build, "controls-demo.exe"), "rb") as file:
        expect(b"terminate called after throwing" in file.read(), False, "the C++ runtime's terminate handler in the file")

    resources = {}
    for kind in program.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = program.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                resources.setdefault(kind.id, {})[name.id] = data
    RT_ICON, RT_GROUP_ICON, RT_MANIFEST = 3, 14, 24

    group = resources[RT_GROUP_ICON][1]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    expect((reserved, kind, count), (0, 1, 3), "the icon group's header (three icons)")
    images = []
    for index in range(count):
        width, height, colours, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        expect(len(resources[RT_ICON][icon_id]), size, f"the size of icon {icon_id}")
        images.append((width, height, bits))
    expect(sorted(images), sorted([(32, 32, 1), (32, 32, 4), (16, 16, 4)]), "the icons: size and bits per pixel")

    fixed = program.VS_FIXEDFILEINFO[0]
    parts = [int(part) for part in VERSION["file"].split(".")] + [0, 0, 0]
    most, least = parts[0] << 16 | parts[1], parts[2] << 16 | parts[3]
    expect((fixed.FileVersionMS, fixed.FileVersionLS), (most, least), f"the fixed file version ({VERSION['file']})")
    expect((fixed.ProductVersionMS, fixed.ProductVersionLS), (most, least), "the fixed product version")
    strings = {}
    translations = []
    for info in program.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                expect(table.LangID.lower(), b"040904b0", "the string table's language and code page")
                strings.update({key.decode(): value.decode() for key, value in table.entries.items()})
        if info.Key == b"VarFileInfo":
            translations = [var.entry[b"Translation"] for var in info.Var]
    expect((strings["FileVersion"], strings["ProductVersion"]), (VERSION["product"], VERSION["product"]),
           "the versions' texts")
    expect(translations, ["0x0409 0x04b0"], "the translation (U.S. English, code page 1200)")

    manifest = resources[RT_MANIFEST][1].decode()
    for needed in ("PerMonitorV2", 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"',
                   "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
        if needed not in manifest.replace("\n", " ").replace("  ", " "):
            raise Failure(f"the manifest lacks {needed}")
    print(f"controls-demo.exe: {os.path.getsize(os.path.join(build, 'controls-demo.exe'))} bytes")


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


def holds(run, title):
    """What the controls that hold something hold: option buttons' and check boxes'
    checks and the push button's (always 0), or the text boxes' texts and the button's."""
    controls = run.controls(title)
    if title == TITLE["quest"]:
        return [control["text"] for control in controls if control["class"] == "Edit"] + [""]
    return [control["checked"] for control in controls]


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


def scenario_run_time_error(run, output):
    """A Show that fails raises the run-time error: a message box of no window that
    names the status, the form, its interface and the method; the run goes on."""
    wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
    run.activate(TITLE["Form1"])
    run.press(alt("DialogueBoxes"))
    wait_until(lambda: run.ask("popups")["popups"] == 1, "the menu of Dialogue Boxes")
    run.press(ACCESS_KEY["InputBoxes"])
    box = wait_until(lambda: (answer := run.ask("messagebox Run-time error"))["found"] and answer,
                     "the report of the run-time error")
    run.session.screenshot(os.path.join(output, "win32-run-time-error.png"))
    expect(box["owner"], 0, "the owner of the report")
    text = text_of(box["text"])
    for part in ("Show", "quest", "-2147467259", "{3552E2AD-EE3B-474C-ADEF-0B69155CD33C}"):
        if part not in text:
            raise Failure(f"the report {text!r} does not name {part!r}")
    run.press("Return")
    wait_until(lambda: not run.ask("messagebox Run-time error")["found"], "the report closed by Enter")
    show_by_keys(run, TITLE["foo"])
    expect(run.alive(), True, "the program after the report")


def scenario_terminate(run, output):
    """An exception that nothing may let through ends the run with a message box that
    says so, belonging to no window, and the status that abort gives."""
    box = wait_until(lambda: (answer := run.ask("messagebox controls-demo"))["found"] and answer,
                     "the box of the terminate handler")
    expect(box["owner"], 0, "the owner of the box")
    if "cannot go on" not in text_of(box["text"]):
        raise Failure(f"the box says {text_of(box['text'])!r}")
    run.session.screenshot(os.path.join(output, "win32-terminate.png"))
    run.press("Return")
    wait_until(lambda: run.process.poll() is not None, "the run ended once the box is closed", timeout=10)
    expect(run.process.returncode, 3, "the exit code")


# The colours that recolouring.cpp sets: white on black.
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
COLOR_BTNFACE = 15


def most_common(counts):
    return counts.most_common(1)[0][0]


def screenshot(run, output, name):
    path = os.path.join(output, f"win32-{name}.png")
    run.session.screenshot(path)
    return path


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


def scenario_dpi(session, build, output):
    """At 96, 120, 144 and 192 dpi: the client areas and the controls where the
    descriptions put them at that DPI, Form1's below its menu bar; pictures of each."""
    try:
        for dpi in (96, 120, 144, 192):
            session.set_dpi(dpi)
            with Run(session, os.path.join(build, "controls-demo.exe"), os.path.join(build, "controls-probe.exe")) as run:
                wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
                for title in FORM_TITLES[1:]:
                    show_by_keys(run, title)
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
                with Run(session, program, os.path.join(build, "controls-probe.exe")) as run:
                    wait_until(lambda: TITLE["Form1"] in run.shown(), f"Form1 shown on Windows {version}")
                    for title in FORM_TITLES[1:]:
                        show_by_keys(run, title)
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


def scenario_large_font(session, build, output):
    """With a message font too large for the boxes (Tahoma at 18 points), each window
    takes a smaller size of it at which every caption shows whole, at 96 and 144 dpi."""
    session.set_message_font(24, "Tahoma")
    try:
        for dpi in (96, 144):
            session.set_dpi(dpi)
            with Run(session, os.path.join(build, "controls-demo.exe"), os.path.join(build, "controls-probe.exe")) as run:
                wait_until(lambda: TITLE["Form1"] in run.shown(), "Form1 shown")
                for title in FORM_TITLES[1:]:
                    show_by_keys(run, title)
                check_windows(run, dpi, output, f"large-font-{dpi}dpi")
    finally:
        session.set_message_font(None, None)
        session.set_dpi(96)


# The roles that MSAA gives each kind of control on Windows. Wine gives the role of a
# client area to every control but the text box, and no checked state (Wine 8 on
# Debian 12 and Wine 10 on Debian 13 alike: its user32 and comctl32 have no accessible
# object of their own for buttons and static controls, and oleacc's default one for a
# window answers). This test expects what Wine gives; should a Wine give the roles and
# the check that Windows gives, it fails, and WINE_ROLES can go.
ROLES = {"label": 41, "text box": 42, "command button": 43, "check box": 44, "option button": 45}
ROLE_CLIENT, STATE_CHECKED, STATE_FOCUSED = 10, 0x10, 0x4
WINE_ROLES = {kind: role if kind == "text box" else ROLE_CLIENT for kind, role in ROLES.items()}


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


def scenario_in_process(session, build, output):
    """The platform from inside the process (in_process.cpp): what a test from outside
    cannot see, where Wine's controls hide what the platform gave them."""
    try:
        done = subprocess.run(["wine", os.path.join(build, "controls-in-process.exe")], env=session.env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    except subprocess.TimeoutExpired as timeout:
        raise Failure("the test inside the process did not end within 60 s") from timeout
    lines = done.stderr.decode(errors="replace").splitlines()
    failed = [line for line in lines if line.startswith("FAIL: ")]
    if done.returncode != 0 or failed or not any(line.endswith(" failed") for line in lines):
        raise Failure(f"inside the process, status {done.returncode}:\n  " +
                      "\n  ".join(failed or lines[-5:]))
    for line in lines:
        if line.startswith("WINE'S LIMIT: "):
            print(line)


# The scenarios, one to a line, with the function of this file that runs each.
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenario_table.txt")
# What a scenario runs besides a program of the build, as the table writes it.
RUNS_FILES, RUNS_SESSION = "files", "session"


def scenarios():
    """The scenarios of the table, by name: (line number, function's name, what it
    runs)."""
    return {words[0]: (number, words[1] if len(words) > 1 else "", words[2] if len(words) > 2 else "")
            for number, words in table_lines(TABLE)}


def check_table():
    """Fails, naming the line, unless every scenario of the table is given once, its
    function is one of this file's, taking what its line says it runs, and what it runs
    is files, the session or a program of the build's."""
    lines = table_lines(TABLE)
    faults = name_faults(lines)
    for number, words in lines:
        where = f"scenario_table.txt:{number} ({words[0]})"
        if len(words) != 3:
            faults.append(f"{where}: not NAME FUNCTION RUNS")
            continue
        function = globals().get(words[1])
        if not callable(function):
            faults.append(f"{where}: scenarios.py has no function {words[1]}")
            continue
        takes = {RUNS_FILES: ("build", "output"), RUNS_SESSION: ("session", "build", "output")}.get(
            words[2], ("run", "output"))
        try:
            inspect.signature(function).bind(*takes)
        except TypeError as error:
            faults.append(f"{where}: {words[1]} does not take {', '.join(takes)}: {error}")
        if words[2] not in (RUNS_FILES, RUNS_SESSION) and not words[2].endswith(".exe"):
            faults.append(f"{where}: runs {words[2]!r}, neither files, session nor a program (.exe)")
    return report(faults, lines)


def broken_off(error):
    """Where a scenario stopped on an error other than a failure of its checks (the
    program gone, an answer that is not what the probe gives), and the error."""
    frame = traceback.extract_tb(error.__traceback__)[-1]
    return (f"broke off at {os.path.basename(frame.filename)}:{frame.lineno} ({frame.line}) "
            f"on {type(error).__name__}: {error}")


def main(argv):
    if len(argv) == 3 and argv[1] in ("start", "end"):
        if argv[1] == "start":
            Session.start(argv[2])
        else:
            Session.load(argv[2]).end()
        return 0
    if argv[1:] == ["check"]:
        return check_table()
    known = scenarios()
    if len(argv) != 5 or argv[1] not in known:
        print(__doc__, file=sys.stderr)
        return 2
    name, state, build, output = argv[1:]
    os.makedirs(output, exist_ok=True)
    _, function_name, program = known[name]
    function = globals()[function_name]
    try:
        if program == RUNS_FILES:
            function(build, output)
        elif program == RUNS_SESSION:
            function(Session.load(state), build, output)
        else:
            with Run(Session.load(state), os.path.join(build, program), os.path.join(build, "controls-probe.exe")) as run:
                try:
                    function(run, output)
                except Exception as error:
                    run.session.screenshot(os.path.join(output, f"win32-{name}-failure.png"))
                    if isinstance(error, (Failure, subprocess.CalledProcessError)):
                        raise
                    raise Failure(f"{broken_off(error)}; {run.state()}") from error
    except (Failure, subprocess.CalledProcessError) as failure:
        print(f"FAIL: {name}: {failure}", file=sys.stderr)
        return 1
    except Exception as error:
        print(f"FAIL: {name}: {broken_off(error)}", file=sys.stderr)
        return 1
    print(f"passed: {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
