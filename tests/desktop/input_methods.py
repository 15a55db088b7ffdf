"""Keyboard layouts and input methods: access keys in layouts of other scripts than
Latin, on X11 and on the Wayland desktops, and text composed through IBus and Fcitx 5,
kept whatever happens while it is composing."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, extents, wait_until  # noqa: E402
from driving import (baseline_of, by_keys, close_form1, expect, focused_name, menu_by_keys,  # noqa: E402
                     menu_item, open_popups, press, qt_version, text_of)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import COMMANDS, CONTROLS, MENU, NAMED, PUSH_BUTTON, TITLE, alt  # noqa: E402

import pyatspi  # noqa: E402


# Physical keys on X11, by their key codes (the evdev code + 8): the keys marked C, O, D
# and I on a US keyboard. GNOME Shell's keys are physical keys already.
X_KEY_CODES = {"c": 54, "o": 32, "d": 40, "i": 31}


# The keys that a Dvorak layout marks C, O, D and I, by the key codes of the US keys
# that carry them: C on the US I key, O on S, D on H, I on G.
DVORAK_KEY_CODES = {"c": 31, "o": 39, "d": 43, "i": 42}


# Keyboard layouts as a person sets them, the letter that the active layout (the first)
# types with the key marked C in the keymap's first Latin layout, and where that Latin
# layout marks the letters. Only X11 shares the keymap's own Latin layout (Dvorak here)
# with the program; on Wayland the US layout's keys are taken (see the README).
LAYOUTS = [("ru,us", "\u0441", X_KEY_CODES), ("ru", "\u0441", X_KEY_CODES), ("gr,us", "\u03c8", X_KEY_CODES),
           ("il,us", "\u05d1", X_KEY_CODES), ("ara,us", "\u0624", X_KEY_CODES), ("de", "c", X_KEY_CODES),
           ("fr", "c", X_KEY_CODES), ("ru,us(dvorak)", "\u0448", DVORAK_KEY_CODES)]


def layouts(program, output_dir, on="openbox"):
    """In every keyboard layout a person uses, the physical keys marked with a command's
    access keys open it, as in a Latin layout: where the active layout types letters
    of another script, the key's letter in a Latin layout is taken. Typing in a text
    box keeps the active layout's letters."""
    with Desktop(program, display=on).start() as desktop:
        for layout, typed, key_codes in LAYOUTS:
            if on != "openbox" and key_codes is not X_KEY_CODES:
                continue

            def physical(key, key_codes=key_codes):
                if on != "openbox":
                    return key
                return "+".join(part if part == "alt" else str(key_codes[part]) for part in key.split("+"))

            desktop.set_layouts(layout.split(","))
            for title, keys, path in COMMANDS:
                desktop.activate(TITLE["Form1"])
                desktop.press(physical(keys[0]))
                wait_until(lambda: path[0] in open_popups(desktop), f'the menu of "{path[0]}" in {layout}')
                desktop.press(physical(keys[1]))
                wait_until(lambda: desktop.is_active(title), f'"{title}" shown by its access keys in {layout}')
                frame = desktop.frame(title)
                if title == TITLE["quest"]:
                    box = desktop.find(frame, "text", NAMED["quest"]["Text1"])
                    box.queryEditableText().setTextContents("")
                    wait_until(lambda: focused_name(desktop, title) == box.name, "the focus in the name box")
                    desktop.press(physical("c"))
                    wait_until(lambda: text_of(box) == typed,
                               f'"{typed}" typed by the key marked C in {layout}: {text_of(box)!r}')
                desktop.find(frame, "push button", PUSH_BUTTON[title]).queryAction().doAction(0)
                desktop.wait_for_no_frame(title)
            # Alt pressed and let go first, then the letters alone, as some people do;
            # not on Plasma, whose own style for Qt 6 programs (Breeze, with Plasma 6)
            # puts no menu bar in its keyboard mode by Alt alone, in any program.
            if on != "kde":
                desktop.activate(TITLE["Form1"])
                desktop.press("alt")
                command_by_letters(desktop, physical, "co", MENU["Choices"], TITLE["foo"], f"after Alt in {layout}")
            if on == "openbox" and typed != "c":
                open_from_the_extension(desktop, physical, layout)
        close_form1(desktop)


def qt_access_keys_in_other_layouts(program, output_dir):
    """Whether Qt alone still takes a menu's letters by the letter that a key types, so
    that in a layout of another script the key marked O does not choose "Options" in
    the open menu, and with no Latin layout in the keymap Alt and the key marked C open
    nothing (see platform/qt/keyboard/AccessKeys.h). Qt's shortcuts already take the
    letter of the keymap's Latin layout for Alt and a key, so there Qt alone opens the
    menu. Passes while Qt has the faults; fails, naming the repair that may go, once it
    does not. X11, where the test chooses the keymap."""
    mended = []
    with Desktop(baseline_of(program)).start() as desktop:
        for layout in ("ru,us", "ru"):
            desktop.set_layouts(layout.split(","))
            desktop.activate(TITLE["Form1"])
            desktop.press(f"alt+{X_KEY_CODES['c']}")
            try:
                wait_until(lambda: MENU["Choices"] in open_popups(desktop), 'the menu of "Choices"', timeout=3)
            except Failure:
                if layout != "ru":
                    raise Failure(f"Qt alone no longer opens a menu by Alt and a key in {layout}")
                continue
            if layout == "ru":
                mended.append("Alt and the key marked C open the menu with no Latin layout in the keymap")
            desktop.press(str(X_KEY_CODES["o"]))
            try:
                wait_until(lambda: desktop.is_active(TITLE["foo"]), '"foo" shown', timeout=3)
                mended.append(f"the key marked O chooses the open menu's item in {layout}")
                press(desktop, TITLE["foo"])
            except Failure:
                desktop.press("Escape")
                wait_until(lambda: not open_popups(desktop), "the menu to close")
    if mended:
        raise Failure("Qt alone now takes menus' letters in other layouts: the repair in "
                      "platform/qt/keyboard/AccessKeys may go where:\n" + "\n".join(mended))
    print("Qt still takes menus' letters only as the active layout types them")


def command_by_letters(desktop, physical, letters, menu, title, where):
    """With the menu bar or a menu waiting for letters: the physical key of the first
    letter opens the menu, the second's shows the window, whose push button then hides
    it again."""
    desktop.press(physical(letters[0]))
    wait_until(lambda: menu in open_popups(desktop), f'the menu of "{menu}" {where}')
    desktop.press(physical(letters[1]))
    wait_until(lambda: desktop.is_active(title), f'"{title}" shown {where}')
    desktop.find(desktop.frame(title), "push button", PUSH_BUTTON[title]).queryAction().doAction(0)
    desktop.wait_for_no_frame(title)


def open_from_the_extension(desktop, physical, layout):
    """Form1 narrowed until its last titles stand only in the menu of the bar's
    extension button: opened by the mouse, that menu too takes the titles' access keys
    from the physical keys."""
    def title_shows():
        # By its state alone: a screen reader may keep the interfaces that it first read
        # of a title, and Qt's bridge gives a title with no place no extents at all.
        return menu_item(desktop, MENU["DialogueBoxes"]).getState().contains(pyatspi.STATE_SHOWING)

    x, y, width, height = desktop.x_geometry(TITLE["Form1"])
    desktop.run(["xdotool", "windowsize", "--sync", desktop.x_window(TITLE["Form1"]), "110", str(height)])
    wait_until(lambda: not title_shows(),
               '"Dialogue Boxes" to move into the extension')
    bx, by, bw, bh = extents(desktop.frame(TITLE["Form1"]).getChildAtIndex(1))
    desktop.click_at(bx + bw - 6, by + bh // 2)
    wait_until(title_shows, "the extension's menu to open")
    command_by_letters(desktop, physical, "di", MENU["DialogueBoxes"], TITLE["quest"], f"from the extension in {layout}")
    desktop.run(["xdotool", "windowsize", "--sync", desktop.x_window(TITLE["Form1"]), str(width), str(height)])
    wait_until(title_shows, '"Dialogue Boxes" back on the bar')


# The input window's two boxes, as the bus names them.
NAME_BOX, QUEST_BOX = [name for role, name, _ in CONTROLS[TITLE["quest"]] if role == "text"]

# Each input method family tried: Qt's module for it, and its engines, each with the
# keys that compose a word there, the word, the key that commits it and what that key
# adds after it; whether the engine lets Tab go (Pinyin and Anthy take Tab as their own
# key while they compose: Anthy to go on composing, Pinyin to drop what it shows, as
# it does in every program); and whether it asks IBus to clear its composition rather
# than commit it when the focus moves (Pinyin, and Anthy as it comes): Qt 6.4's IBus
# plugin commits it all the same, Qt 6.8's clears it, as the engine asks.
INPUT_METHODS = {
    "ibus": ("ibus", ["hangul", "libpinyin", "anthy"]),
    "fcitx": ("fcitx", ["hangul", "anthy"]),
}


ENGINES = {
    "hangul": ("gksrmf", "한글", "space", " ", True, False),
    "libpinyin": ("nihao", "你好", "space", "", False, True),
    "anthy": ("nihongo", "にほんご", "Return", "", False, True),
}


# Each family's keyboard engine for the US international layout, with its dead keys.
KEYBOARDS = {"ibus": "xkb:us:intl:eng", "fcitx": "keyboard-us-intl"}


# Alt+F4 at once after the last key, with Alt and F4 together as only a program
# presses them: with Fcitx. IBus's Hangul engine then commits in a message that
# arrives, now and then, while no window has the focus, and Qt's plugin drops it; so
# for IBus Alt comes first, as a hand presses it.
CLOSE_AT_ONCE = {"ibus": False, "fcitx": True}


def compose(desktop, keys, *ends):
    """Types the keys that compose a word and then, at once, the keys that end the
    composition, as one quick hand does. On X11 a key with Alt is pressed as a hand
    presses it, Alt first, unless it is written with "at once"; GNOME Shell's and
    KWin's keyboards press every chord so."""
    if desktop.shell:
        desktop.type(keys)
        desktop.press(*(end.split()[0] for end in ends))
        return
    command = f"xdotool type --delay 40 {keys}"
    for end in ends:
        if end.endswith(" at once"):
            command += f"; xdotool key {end.split()[0]}"
        elif end.startswith("alt+"):
            command += f"; xdotool keydown alt; sleep 0.05; xdotool key {end[4:]}; xdotool keyup alt"
        else:
            command += f"; xdotool key {end}"
    desktop.run(["sh", "-c", command])


def fcitx_in_kwin(desktop, engines):
    """Plasma's keyboard settings with Fcitx 5 chosen as the virtual keyboard, as
    Fcitx's own guide for Plasma on Wayland has it: KWin starts Fcitx itself, and
    programs reach it through KWin's text-input. Written before KWin starts."""
    desktop.write_fcitx_profile(engines)
    desktop.write_setting("kwinrc", "[Wayland]\nInputMethod[$e]=/usr/share/applications/org.fcitx.Fcitx5.desktop\n")
    # KWin gives Fcitx a new context each time a window is shown, and Fcitx starts each
    # new one with its engine off unless it shares one state among all, which a person
    # who writes Korean sets (or turns the engine on in each window).
    desktop.write_setting("fcitx5/config", "[Behavior]\nShareInputState=All\n")


def kwin_loses_input_method_on_show(desktop):
    """Whether the desktop's KWin, with Fcitx 5 as its input method, gives a window
    that was closed (Alt+F4) while it showed a composition no input method when it is
    shown again, until another window has been made active and it again: KWin 5.27 with
    Fcitx 5.0.21 (Debian 12) does, Qt alone as well; KWin 6.3 with Fcitx 5.1.12 (Debian
    13) does not."""
    return desktop.env.get("KDE_SESSION_VERSION") == "5"


# How many closes while composing kwin_input_method_after_a_close tries: KWin 5.27
# loses the input method after most of them, not after every one.
KWIN_CLOSES = 4


def kwin_input_method_after_a_close(program, output_dir):
    """Whether KWin still loses its input method for a window shown again after a close
    while composing where kwin_loses_input_method_on_show says it does, and only there,
    with the same windows written in Qt alone; fails, naming the test's step around it
    in input_method, where it is not so. The loss comes after most closes on KWin 5.27,
    not after all, so the test closes the window several times, and KWin counts as
    losing it if any close did."""
    keys, word = ENGINES["hangul"][:2]
    desktop = Desktop(baseline_of(program), display="kde")
    fcitx_in_kwin(desktop, ["hangul"])
    with desktop.start(with_program=False):
        desktop.wait_for_fcitx()
        desktop.start_program()
        by_keys(desktop, TITLE["quest"])
        desktop.activate(TITLE["quest"])
        wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAME_BOX, "the name box to have the focus")
        desktop.turn_on_fcitx()
        box = lambda: text_of(desktop.find(desktop.frame(TITLE["quest"]), "text", NAME_BOX))
        losses = []
        for close in range(KWIN_CLOSES):
            start = box()
            typed = lambda: box()[len(start):] if box().startswith(start) else None
            compose(desktop, keys, "alt+F4")
            desktop.wait_for_no_frame(TITLE["quest"])
            by_keys(desktop, TITLE["quest"])
            wait_until(lambda: word in (typed() or ""), f"{word!r} in the box after Alt+F4 number {close + 1}")
            # Where KWin keeps the input method, the window's new context with Fcitx
            # comes a moment after it is shown; where KWin loses it, none may come, and
            # the keys then show the loss.
            try:
                desktop.wait_for_fcitx_engine_on(timeout=3)
            except Failure:
                pass
            compose(desktop, keys, "space")
            wait_until(lambda: (typed() or "").endswith(" "), "what was typed to arrive")
            print(f"The window shown again after close number {close + 1} while composing took {typed()!r}")
            losses.append(typed().count(word) < 2)
            # Another window made active and this one again gives the window its input
            # method back, as in input_method, for the next close.
            desktop.activate(TITLE["Form1"])
            desktop.activate(TITLE["quest"])
            wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAME_BOX, "the name box to have the focus")
            desktop.wait_for_fcitx_engine_on()
        print(f"KWin lost the input method after {sum(losses)} of {KWIN_CLOSES} closes")
        loses = any(losses)
        if loses != kwin_loses_input_method_on_show(desktop):
            raise Failure(f"KWin {desktop.env.get('KDE_SESSION_VERSION')} "
                          f"{'loses' if loses else 'keeps'} its input method for a window shown again after "
                          f"{sum(losses) if loses else 'none'} of {KWIN_CLOSES} closes while composing: "
                          "kwin_loses_input_method_on_show and the step around it "
                          "in input_method (tests/desktop/scenarios.py) are to be mended")


def input_method(program, output_dir, family, on="openbox"):
    """What is composed with each engine of an input method family ends up in the box
    it was composed in, however the composition ends: the key that commits it, Tab
    where the engine lets it go, Alt with a letter that no access key takes (which
    types nothing, and the commit key after it), the window's push button clicked (on
    X11, where the test has a mouse), Alt+F4 at once after the last key, again and
    again, and the box's limit one unit away (the first character alone goes in). The
    window comes back with the focus where it was left. On X11 the composition is seen
    drawn in the box, and pictures of it are kept, and dead keys and Compose make their
    characters there; on GNOME a picture of the screen while composing is kept. On X11
    (openbox) the program is told the input method's module, as im-config tells it; on
    Wayland it is told nothing: GNOME Shell runs IBus, and KWin runs Fcitx 5 as its
    input method."""
    module, engines = INPUT_METHODS[family]
    desktop = Desktop(program, display=on, environment={"QT_IM_MODULE": module} if on == "openbox" else {})
    if on == "kde":
        fcitx_in_kwin(desktop, engines)
    with desktop.start(with_program=False):
        if on == "gnome":
            desktop.take_input_source(engines[0])
        elif on == "kde":
            desktop.wait_for_fcitx()
        elif family == "ibus":
            desktop.start_ibus(engines + [KEYBOARDS[family]])
        else:
            desktop.start_fcitx(engines + [KEYBOARDS[family]])
        desktop.start_program()
        by_keys(desktop, TITLE["quest"])
        desktop.activate(TITLE["quest"])
        wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAME_BOX, "the name box to have the focus")
        if family == "fcitx":
            # Fcitx keeps its engine off in a window until it is turned on there.
            desktop.turn_on_fcitx()
        name_box = lambda: desktop.find(desktop.frame(TITLE["quest"]), "text", NAME_BOX)

        def boxes():
            frame = desktop.frame(TITLE["quest"])
            return [text_of(desktop.find(frame, "text", name)) for name in (NAME_BOX, QUEST_BOX)]

        for engine in engines:
            keys, word, commit, added, lets_tab_go, clears = ENGINES[engine]
            # Where the focus moves: the word goes in, or, where the engine asks IBus to
            # clear it, nothing; and never anywhere else.
            may_clear = clears and family == "ibus"
            if engine != engines[0]:
                desktop.use_engine(family, engine)

            def ends_in_name_box(how, *ends, hides=False, expected=None, stray=""):
                before = boxes()
                expect(focused_name(desktop, TITLE["quest"]), NAME_BOX, f"the box with the focus before {how}")
                if on == "kde":
                    # The window's context with Fcitx comes a moment after the focus.
                    desktop.wait_for_fcitx_engine_on()
                compose(desktop, keys, *ends)
                if hides:
                    desktop.wait_for_no_frame(TITLE["quest"])
                    by_keys(desktop, TITLE["quest"])
                    if on == "kde" and kwin_loses_input_method_on_show(desktop):
                        # Another window made active and this one again, as a person
                        # finds to do (kwin_input_method_after_a_close).
                        desktop.activate(TITLE["Form1"])
                        desktop.activate(TITLE["quest"])
                expected = [expected or [before[0] + stray + word + (added if commit in ends else ""), before[1]]]
                if hides and may_clear:
                    expected.append(before)
                wait_until(lambda: boxes() in expected, f"{word!r} from {engine} in the name box after {how}")
                if "Tab" in ends:
                    expect(focused_name(desktop, TITLE["quest"]), QUEST_BOX, "the box with the focus after Tab")
                    desktop.press("shift+Tab", "End")  # Back, and after the text, which Shift+Tab selects.
                # The focus reaches the bus a moment after a window has become active.
                wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAME_BOX,
                           f"the focus back in the name box after {how}")

            ends_in_name_box(commit, commit)
            if lets_tab_go:
                ends_in_name_box("Tab", "Tab")
            # Alt+C, which no access key of Form2 takes: no "c". Where GNOME Shell runs
            # the input method for the program (Qt's text-input, from Qt 6.7), Anthy
            # takes the Alt press while it composes, and the shell then gives the
            # program the C it does not take without Alt: the key comes as a plain "c",
            # before the composition, in every program (GNOME Shell 48.7, IBus 1.5.32,
            # ibus-anthy 1.5.17). The row expects that "c" there, and fails when the
            # shell gives the key with its Alt, so that it can then expect none.
            shell_drops_alt = engine == "anthy" and on == "gnome" and qt_version(desktop) >= (6, 7)
            ends_in_name_box("Alt+C, GNOME Shell dropping Alt" if shell_drops_alt else "Alt+C", "alt+c", commit,
                             stray="c" if shell_drops_alt else "")
            if desktop.x11:
                # Onward! with the mouse: the button takes the focus, and the window hides.
                before = boxes()
                compose(desktop, keys)
                desktop.click(desktop.find(desktop.frame(TITLE["quest"]), "push button", PUSH_BUTTON[TITLE["quest"]]))
                desktop.wait_for_no_frame(TITLE["quest"])
                by_keys(desktop, TITLE["quest"])
                wait_until(lambda: boxes() in ([before[0] + word, before[1]],) + ((before,) if may_clear else ()),
                           f"{word!r} from {engine} in the name box after Onward!")
                expect(focused_name(desktop, TITLE["quest"]), PUSH_BUTTON[TITLE["quest"]],
                       "the control with the focus after Onward!")
                desktop.press("shift+Tab", "shift+Tab", "End")
            # Fifteen times with Hangul, whose commit raced the close; five with the others.
            # On GNOME only with Hangul: GNOME Shell 48 gives Alt+F4 to IBus while
            # Pinyin's candidates show, and the window stays, Qt alone or not (a person
            # chooses first); Anthy, which also holds its composition, is left out with it.
            for attempt in range(0 if on == "gnome" and clears else 15 if engine == "hangul" else 5):
                ends_in_name_box(f"Alt+F4 (try {attempt + 1})",
                                 "alt+F4 at once" if CLOSE_AT_ONCE[family] else "alt+F4", hides=True)
            if on == "gnome":
                # What the person sees, with the shell's candidate window where there is one.
                before = boxes()
                compose(desktop, keys)
                desktop.shell.screenshot(os.path.join(output_dir, f"{on}-{family}-{engine}-composing.png"))
                desktop.press(commit)
                wait_until(lambda: boxes() == [before[0] + word + added, before[1]],
                           f"{word!r} from {engine} in the name box after the picture")
            if desktop.x11:
                # What the person sees: the composition drawn in the box as it is
                # composed, far more ink than the empty box's text cursor.
                name_box().queryEditableText().setTextContents("")
                x, y, width, height = extents(name_box())
                inside = (x + 3, y + 3, width - 6, height - 6)
                ink = lambda: sum(level < 128 for row in desktop.grey_levels(inside) for level in row)
                empty = ink()
                compose(desktop, keys)
                wait_until(lambda: ink() > empty + 40, f"the composition of {word!r} drawn in the name box")
                picture = os.path.join(output_dir, f"{on}-{family}-{engine}")
                desktop.screenshot(picture + "-composing.png", (x, y, width, height))
                desktop.press(commit)
                wait_until(lambda: boxes()[0] == word + added, f"{word!r} from {engine} in the emptied name box")
                desktop.screenshot(picture + "-committed.png", (x, y, width, height))
            # One unit left in the box: the first character of the word goes in, whole.
            name_box().queryEditableText().setTextContents("x" * 32766)
            desktop.press("End")
            ends_in_name_box("a commit at the limit", commit, expected=["x" * 32766 + word[0], boxes()[1]])
            name_box().queryEditableText().setTextContents("")

        if desktop.x11:
            # The US international layout's dead keys and the Compose key (on Menu),
            # through the family's keyboard engine: a dead key with a letter, Compose
            # with two keys and a dead key with a space each make one character.
            desktop.use_engine(family, KEYBOARDS[family])
            desktop.run(["setxkbmap", "-layout", "us", "-variant", "intl", "-option", "compose:menu"])
            desktop.press("dead_acute", "e", "Multi_key", "o", "quotedbl", "dead_grave", "a", "dead_diaeresis",
                          "space")
            wait_until(lambda: boxes()[0] == 'éöà"', "the dead keys' and Compose's characters in the name box")


def qt_alone_on_gnome_wayland(program, output_dir):
    """Whether Qt alone on GNOME Shell on Wayland still has two faults that the program
    mends there, on the same windows written in Qt alone. Fails, naming the repair,
    where Qt has mended one or where it shows where it was not seen.
    - Told no input method module, as GNOME tells it none, Qt composes nothing before
      Qt 6.7 (see reachGnomeInputMethod in platform/qt/formwindows/StartProgram.cpp),
      and composes from 6.7 on: the keys that compose "한글" with IBus's Hangul engine,
      typed into the first box.
    - From Qt 6.8, Qt's Wayland text input warns on standard error when a menu closes,
      as the keyboard leaves a surface that is gone (see isWaylandFocusNoise there)."""
    engine = "hangul"
    keys, word = ENGINES[engine][:2]
    with Desktop(baseline_of(program), display="gnome").start(with_program=False) as desktop:
        desktop.take_input_source(engine)
        desktop.start_program()
        version = qt_version(desktop)
        by_keys(desktop, TITLE["quest"])
        desktop.activate(TITLE["quest"])
        wait_until(lambda: focused_name(desktop, TITLE["quest"]) == NAME_BOX, "the name box to have the focus")
        desktop.type(keys + " ")
        box = lambda: text_of(desktop.find(desktop.frame(TITLE["quest"]), "text", NAME_BOX))
        wait_until(lambda: box().endswith(" "), "what was typed to arrive")
        typed = box()
        print(f"Qt {'.'.join(map(str, version))} alone typed {typed!r}")
        if version < (6, 7) and word in typed:
            raise Failure(f"Qt {version} alone composes on GNOME on Wayland: the repair in "
                          "platform/qt/formwindows/StartProgram.cpp (reachGnomeInputMethod) may go")
        if version >= (6, 7) and word not in typed:
            raise Failure(f"Qt {version} alone composes nothing on GNOME on Wayland: the repair in "
                          "platform/qt/formwindows/StartProgram.cpp (reachGnomeInputMethod) is needed there too")

        menu_by_keys(desktop, [alt("Choices")], [MENU["Choices"]])
        wait_until(lambda: MENU["Choices"] in open_popups(desktop), f'the menu of "{MENU["Choices"]}"')
        desktop.press("Escape", "Escape")
        wait_until(lambda: not open_popups(desktop), "the menu to close")

        def warned():
            with open(desktop.stderr_path) as stderr:
                return "Got leave event for surface" in stderr.read()
        if version >= (6, 8):
            try:
                wait_until(warned, "the warning of a gone surface", timeout=5)
            except Failure:
                raise Failure(f"Qt {version} alone no longer warns of a gone surface when a menu closes: "
                              "the filter in platform/qt/formwindows/StartProgram.cpp (isWaylandFocusNoise) may go")
        elif warned():
            raise Failure(f"Qt {version} alone warns of a gone surface when a menu closes: the filter in "
                          "platform/qt/formwindows/StartProgram.cpp (isWaylandFocusNoise) is needed there too")
