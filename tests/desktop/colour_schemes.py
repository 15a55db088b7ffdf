"""The desktop's choice of colours as the screen shows the program's windows: GNOME's
dark style and high contrast, Plasma's colour schemes, set while the program runs as
the desktops' settings panels set them. Judged by the pixels: WCAG's contrast ratios of
text, of greyed text (the Exit title of Form1's menu bar, which is disabled) and of the
labels on their backgrounds, in pictures of the screen."""

import collections
import os
import re
import sys
import tempfile
import time

from gi.repository import Gio, GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop, Failure, extents, role_of, wait_until  # noqa: E402
from driving import baseline_of, by_keys, close_form1, expect, press  # noqa: E402
from pictures import background_on_gnome_shell, corner, luminance, text_contrast, wait_painted  # noqa: E402
import kde  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from form_facts import CLIENT, CONTROLS, MENU, TITLE  # noqa: E402


def menu_titles(desktop):
    """The place on the screen of each title of Form1's menu bar, by its text."""
    bar = desktop.frame(TITLE["Form1"]).getChildAtIndex(1)
    expect(role_of(bar), "menu bar", "the role of Form1's second child")
    return {bar.getChildAtIndex(i).name: extents(bar.getChildAtIndex(i)) for i in range(bar.childCount)}


def labels(title):
    """The places of a window's labels in its client area."""
    return [place for role, _, place in CONTROLS[title] if role == "label"]


class Look:
    """What the screen shows of the program under one setting: Form1's background, the
    contrast of an enabled title of its menu bar and of the greyed Exit, and of the
    first label of a secondary window shown all along."""

    def __init__(self, desktop, shown):
        # Each window is looked at on top: a window manager may place one over another.
        desktop.activate(TITLE["Form1"])
        self.background = corner(desktop, TITLE["Form1"])
        titles = menu_titles(desktop)
        self.text = text_contrast(desktop, titles[MENU["Choices"]])
        self.greyed = text_contrast(desktop, titles[MENU["Exit"]])
        desktop.activate(shown)
        x, y, _, _ = desktop.x_geometry(shown)
        left, top, width, height = labels(shown)[0]
        self.label = text_contrast(desktop, (x + left, y + top, width, height))
        # The top edge of the last text box, which has no focus, with the window above.
        left, top, width, _ = [place for role, _, place in CONTROLS[shown] if role == "text"][-1]
        self.box = text_contrast(desktop, (x + left + 4, y + top - 3, width - 8, 5))

    def __str__(self):
        return (f"background {self.background}, menu titles {self.text[0]:.2f}:1, greyed Exit "
                f"{self.greyed[0]:.2f}:1 ({self.greyed[2]} on {self.greyed[1]}), labels {self.label[0]:.2f}:1, "
                f"a text box's frame {self.box[0]:.2f}:1")

    def expect_readable(self, what, text, greyed, frame=None):
        """Fails unless text shows at a contrast of text:1 at least, greyed text at
        greyed:1, and a text box's frame at frame:1 where that is given (WCAG asks 3:1
        of a control's bounds)."""
        for name, (ratio, background, colour), least in (("a menu title", self.text, text),
                                                          ("the greyed Exit", self.greyed, greyed),
                                                          ("a label", self.label, text),
                                                          ("a text box's frame", self.box, frame or 1)):
            if ratio < least:
                raise Failure(f"{what}: {name} at {ratio:.2f}:1 ({colour} on {background}), "
                              f"not at least {least}:1")


def dark(colour):
    return luminance(colour) < 0.1


def light(colour):
    return luminance(colour) > 0.7


# How long a change of the setting may take to reach the screen. The program changes
# every window within a second of the setting (colours_test holds that inside the
# process); here a picture of the screen is taken between the looks, on a machine that
# runs other tests beside.
SHOWN_WITHIN = 3


def painted_corner(desktop, title):
    """The colour of a window's empty corner once the window manager shows what the
    program drew there: a compositing one (KWin, mutter) shows a new window black for a
    frame or two, at its corners too. Qt alone never draws black there."""
    return wait_until(lambda: (lambda colour: colour != (0, 0, 0) and colour)(corner(desktop, title)),
                      f'"{title}" painted')


def background(desktop, title, output_dir):
    """The colour of a window's empty corner: on the X screen, or on Wayland in a
    picture of GNOME Shell's screen."""
    if desktop.x11:
        return corner(desktop, title)
    return background_on_gnome_shell(desktop, title, os.path.join(output_dir, "colours-screen.png"))


def follows(desktop, output_dir, name, change, expected, shown, hidden):
    """Changes a setting while the program runs, waits until Form1's background shows
    what the setting asks for (expected(colour) is true), then shows a window that was
    hidden meanwhile: it shows the same. Returns the look on X11, with pictures of the
    three windows, and Form1's background on Wayland."""
    desktop.activate(TITLE["Form1"])
    change()
    changed = time.monotonic()
    seen = wait_until(lambda: (lambda colour: expected(colour) and colour)(background(desktop, TITLE["Form1"],
                                                                                      output_dir)),
                      f"Form1's background to follow {name}", timeout=SHOWN_WITHIN)
    print(f"{name}: shown in {time.monotonic() - changed:.2f} s")
    look = seen
    if desktop.x11:
        look = Look(desktop, shown)
        print(f"{name}: {look}")
        for title in (TITLE["Form1"], shown):
            desktop.activate(title)
            desktop.screenshot(os.path.join(output_dir, f"colours-{name}-{title.replace(' ', '-')}.png"),
                               desktop.x_geometry(title))
    by_keys(desktop, hidden)
    desktop.wait_for_frame(hidden)
    wait_until(lambda: background(desktop, hidden, output_dir) == seen,
               f'"{hidden}", hidden while the colours changed, to show them as Form1 does')
    if desktop.x11:
        desktop.screenshot(os.path.join(output_dir, f"colours-{name}-{hidden.replace(' ', '-')}.png"),
                           desktop.x_geometry(hidden))
    hide(desktop, hidden)
    return look


def hide(desktop, title):
    """Hides a window: on X11 by its push button, the pointer then moved off every
    window, to the far corner of the screen, where it would light up a title of the
    menu bar; on Wayland by the shell's key for closing the active window, which the
    registry keeps (mutter 48 on X11 does not close a window that wmctrl asks it to)."""
    if desktop.x11:
        # On top, where the window manager may have placed another window over it.
        desktop.activate(title)
        press(desktop, title)
        desktop.run(["xdotool", "mousemove", "1279", "1023"])
    else:
        desktop.close_frame(title)
        desktop.wait_for_no_frame(title)


def start_with_two_windows(desktop):
    """Shows the window that stays shown and hides the other after showing it once:
    the registry keeps it, hidden, while the colours change."""
    shown, hidden = TITLE["quest"], TITLE["foo"]
    for title in (shown, hidden):
        by_keys(desktop, title)
        desktop.wait_for_frame(title)
    hide(desktop, hidden)
    return shown, hidden


def gnome_colours(program, output_dir, on="gnome-x11"):
    """GNOME on X11 (mutter, its settings daemon, Qt's GTK theme), or with on="gnome"
    on Wayland (GNOME Shell), its settings changed while the program runs as
    GNOME's Settings change them: Appearance's Dark gives every window a dark style,
    with text at 7:1 and the greyed Exit at least at GTK's 2.7:1; Accessibility's High
    Contrast gives text at 7:1 and greyed text at 4.5:1; the defaults again give back
    what the program showed at start. On Wayland, where the accessibility bus gives no
    places on the screen, the colours that show are compared, and the contrast is
    left to X11: the palette and the style are the same on both."""
    with Desktop(program, display=on).start() as desktop:
        shown, hidden = start_with_two_windows(desktop)

        def gsettings(schema, key, value):
            return lambda: desktop.run(["gsettings", "set", schema, key, value])
        interface, accessibility = "org.gnome.desktop.interface", "org.gnome.desktop.a11y.interface"
        if desktop.x11:
            at_start = Look(desktop, shown)
            print(f"GNOME's defaults: {at_start}")
            start_background = at_start.background
        else:
            start_background = background(desktop, TITLE["Form1"], output_dir)
        expect(light(start_background), True, f"Form1's background {start_background} light at start")

        look = follows(desktop, output_dir, "dark", gsettings(interface, "color-scheme", "prefer-dark"), dark,
                       shown, hidden)
        if desktop.x11:
            look.expect_readable("Dark", text=7, greyed=2.7)

        follows(desktop, output_dir, "light", gsettings(interface, "color-scheme", "default"),
                lambda colour: colour == start_background, shown, hidden)

        look = follows(desktop, output_dir, "high-contrast", gsettings(accessibility, "high-contrast", "true"),
                       lambda colour: colour != start_background, shown, hidden)
        if desktop.x11:
            look.expect_readable("High Contrast", text=7, greyed=4.5, frame=3)

        look = follows(desktop, output_dir, "high-contrast-off", gsettings(accessibility, "high-contrast", "false"),
                       lambda colour: colour == start_background, shown, hidden)

        look = follows(desktop, output_dir, "dark-theme", gsettings(interface, "gtk-theme", "Adwaita-dark"), dark,
                       shown, hidden)
        if desktop.x11:
            look.expect_readable("the dark theme", text=7, greyed=2.7)
        look = follows(desktop, output_dir, "default-theme", gsettings(interface, "gtk-theme", "Adwaita"),
                       lambda colour: colour == start_background, shown, hidden)
        if desktop.x11:
            expect((look.text[1], look.greyed[2]), (at_start.text[1], at_start.greyed[2]),
                   "the menu bar's background and greyed text with GNOME's defaults again")


def loaded_qt_version(pid):
    """The version of Qt that a process has loaded, from its library's file name."""
    with open(f"/proc/{pid}/maps") as maps:
        found = re.search(r"libQt6Core\.so\.6\.(\d+)", maps.read())
    if not found:
        raise Failure(f"process {pid} has loaded no Qt 6")
    return (6, int(found.group(1)))


def last_title(desktop):
    """The place on the screen of the last title of Form1's menu bar, found in the
    pixels alone: of the columns of the bar that show anything but its background, the
    last run without a gap of 8 pixels. The bar stands above the client area."""
    x, y, width, height = desktop.x_geometry(TITLE["Form1"])
    bar = (x, y + 2, width, height - CLIENT[TITLE["Form1"]][1] - 6)  # Above the line under it.
    levels = desktop.grey_levels(bar)
    background = collections.Counter(level for row in levels for level in row).most_common(1)[0][0]
    columns = [column for column in range(width) if any(abs(row[column] - background) > 16 for row in levels)]
    if not columns:
        raise Failure(f"no title in Form1's menu bar at {bar}")
    start = columns[0]
    for before, column in zip(columns, columns[1:]):
        if column - before > 8:
            start = column
    return (x + start - 1, bar[1], columns[-1] - start + 3, bar[3])


def xfconf(desktop, value):
    """Sets Xfce's style (Appearance's: the XSETTINGS channel's theme name) as Xfce's
    settings set it, or with value None gives it back its default."""
    command = ["xfconf-query", "-c", "xsettings", "-p", "/Net/ThemeName"]
    desktop.run(command + (["-n", "-t", "string", "-s", value] if value else ["-r"]))


def gsettings_reset(desktop, schema, key, value):
    """GNOME's colour settings given back their defaults, then one of them set."""
    for reset in ("org.gnome.desktop.interface", "org.gnome.desktop.a11y.interface"):
        desktop.run(["gsettings", "reset-recursively", reset])
    desktop.run(["gsettings", "set", "org.gnome.desktop.interface", "enable-animations", "false"])
    if schema:
        desktop.run(["gsettings", "set", schema, key, value])


# For each desktop whose colours the program gives where Qt does not, the settings
# looked at: by name, how a person makes it.
QT_ALONE_SETTINGS = {
    "gnome-x11": [
        ("defaults", lambda desktop: gsettings_reset(desktop, None, None, None)),
        ("dark", lambda desktop: gsettings_reset(desktop, "org.gnome.desktop.interface", "color-scheme",
                                                 "prefer-dark")),
        ("high contrast", lambda desktop: gsettings_reset(desktop, "org.gnome.desktop.a11y.interface",
                                                          "high-contrast", "true")),
    ],
    "xfce-x11": [
        ("defaults", lambda desktop: xfconf(desktop, None)),
        ("high contrast", lambda desktop: xfconf(desktop, "HighContrast")),
    ],
}


def qt_colours_alone(program, output_dir, on):
    """Whether Qt alone, on the same windows written in Qt alone, still does not give
    what the program gives for GNOME's dark style and for GNOME's and Xfce's high
    contrast (coloursOnGnome and coloursOnXfce, platform/qt/appearance/ColourChoice.h):
    on Qt 6.4 and 6.8 it keeps its light colours for the dark style, and for high
    contrast it keeps them (6.4) or gives greyed text below 4.5:1 (6.8). Each setting
    is made before Qt starts, as a person's are. On GNOME, a dark GTK theme chosen
    while Qt alone runs is followed from Qt 6.8 on and not before, where the program
    gives its dark palette. Fails, naming the repair, where Qt alone gives a dark
    style, greyed text at 4.5:1 in high contrast, or follows a theme's change
    otherwise."""
    settings = QT_ALONE_SETTINGS[on]
    with Desktop(baseline_of(program), display=on).start(with_program=False) as desktop:
        looks = {}
        for name, setting in settings:
            setting(desktop)
            # Qt alone, with GTK's accessibility bridge beside its own, is found on the
            # screen alone.
            desktop.start_program(on_bus=False)
            version = loaded_qt_version(desktop.app.pid)
            wait_painted(desktop, TITLE["Form1"])
            looks[name] = (painted_corner(desktop, TITLE["Form1"]), text_contrast(desktop, last_title(desktop)))
            print(f"Qt {version} alone, {on}'s {name}: Form1's background {looks[name][0]}, "
                  f"greyed Exit {looks[name][1][0]:.2f}:1")
            desktop.close_frame(TITLE["Form1"])
            wait_until(lambda: desktop.app.poll() is not None, "Qt alone to end")
        if on == "gnome-x11":
            # A dark variant of the GTK theme, chosen while Qt alone runs.
            settings[0][1](desktop)
            desktop.start_program(on_bus=False)
            wait_painted(desktop, TITLE["Form1"])
            desktop.run(["gsettings", "set", "org.gnome.desktop.interface", "gtk-theme", "Adwaita-dark"])
            try:
                wait_until(lambda: dark(corner(desktop, TITLE["Form1"])), "Qt alone to follow", timeout=3)
                followed = True
            except Failure:
                followed = False
            print(f"Qt {version} alone {'follows' if followed else 'does not follow'} a dark GTK theme chosen "
                  "while it runs")
            if followed != (version >= (6, 8)):
                raise Failure(f"Qt {version} alone {'follows' if followed else 'does not follow'} a dark GTK theme "
                              "chosen while it runs: QtFollowsThemeChanges (platform/qt/appearance/ColourChoice.h, "
                              "DesktopColours.cpp) is wrong for this Qt")
    if "dark" in looks and dark(looks["dark"][0]):
        raise Failure(f"Qt {version} alone follows GNOME's dark style: the program's own dark palette "
                      "(coloursOnGnome, platform/qt/appearance/ColourChoice.h) may go")
    if looks["high contrast"][1][0] >= 4.5:
        raise Failure(f"Qt {version} alone gives greyed text at {looks['high contrast'][1][0]:.2f}:1 in {on}'s "
                      "high contrast: the program's own high-contrast palettes (coloursOn..., "
                      "platform/qt/appearance/ColourChoice.h) may go there")


def xfce_colours(program, output_dir):
    """Xfce on X11 (xfwm4, xfsettingsd, Qt's GTK theme), Appearance's style changed
    while the program runs as Xfce's settings change it: HighContrast gives every
    window text at 7:1 and greyed text at 4.5:1; Xfce's default style again gives back
    what the program showed at start."""
    with Desktop(program, display="xfce-x11").start() as desktop:
        shown, hidden = start_with_two_windows(desktop)
        at_start = Look(desktop, shown)
        print(f"Xfce's default style: {at_start}")
        look = follows(desktop, output_dir, "xfce-high-contrast", lambda: xfconf(desktop, "HighContrast"),
                       lambda colour: colour != at_start.background, shown, hidden)
        look.expect_readable("Xfce's HighContrast", text=7, greyed=4.5, frame=3)
        look = follows(desktop, output_dir, "xfce-default", lambda: xfconf(desktop, None),
                       lambda colour: colour == at_start.background, shown, hidden)
        expect((look.text[1], look.greyed[2]), (at_start.text[1], at_start.greyed[2]),
               "the menu bar's background and greyed text with Xfce's default style again")


# Plasma's Breeze Dark colours, as Plasma's colour settings write them into kdeglobals.
BREEZE_DARK = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                "breeze_dark.kdeglobals")).read()
BREEZE_LIGHT_WINDOW, BREEZE_DARK_WINDOW = (239, 240, 241), (42, 46, 50)
# The greyed text's contrast that Breeze Dark gives: where Breeze draws Qt 6 programs
# (Plasma 6), the greyed Exit stands at Plasma's own 2.66:1 on the menu bar, as in
# every Plasma program; elsewhere at the program's (4.3:1).
PLASMAS_GREYED = 2.6


def apply_plasma_colours(desktop, colours):
    """A change of Plasma's colours as its colour settings make it, to be made later:
    kdeglobals written anew with the colours given (none for Breeze Light), and
    Plasma's signals of the change."""
    def change():
        folder = os.path.join(desktop.dir, ".config")
        with tempfile.NamedTemporaryFile("w", dir=folder, delete=False) as file:
            file.write(kde.KDEGLOBALS + colours)
        os.replace(file.name, os.path.join(folder, "kdeglobals"))
        # What Plasma says of the change: KConfig's signal of the groups and
        # keys changed, which Breeze's style reads for the menu bar's
        # colours, and the older signal of a new palette.
        groups = {}
        for group, key in re.findall(r"^\[([^\]]+)\]|^(\w+)=", BREEZE_DARK, re.M):
            if group:
                current = groups.setdefault(group, [])
            else:
                current.append(key.encode())
        bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        bus.emit_signal(None, "/kdeglobals", "org.kde.kconfig.notify", "ConfigChanged",
                        GLib.Variant("(a{saay})", (groups,)))
        bus.flush_sync()
        desktop.run(["dbus-send", "--session", "--type=signal", "/KGlobalSettings",
                     "org.kde.KGlobalSettings.notifyChange", "int32:0", "int32:0"])
    return change


def kde_colours(program, output_dir):
    """Plasma on X11 (KWin, its settings file): a fresh user's settings, which name no
    colours, give Breeze Light's, Plasma's default; Breeze Dark applied while the
    program runs, as Plasma's colour settings apply it (the file written anew, and
    Plasma's signal of a changed palette), gives its dark colours, with text at 7:1 and
    the greyed Exit at 2.7:1; Breeze Light again gives back the start's."""
    with Desktop(program, display="kde-x11").start() as desktop:
        shown, hidden = start_with_two_windows(desktop)
        at_start = Look(desktop, shown)
        print(f"a fresh user's settings: {at_start}")
        expect(at_start.background, BREEZE_LIGHT_WINDOW, "Form1's background with no colours in kdeglobals")


        look = follows(desktop, output_dir, "breeze-dark", apply_plasma_colours(desktop, BREEZE_DARK),
                       lambda colour: colour == BREEZE_DARK_WINDOW, shown, hidden)
        look.expect_readable("Breeze Dark", text=7, greyed=PLASMAS_GREYED)
        look = follows(desktop, output_dir, "breeze-light", apply_plasma_colours(desktop, ""),
                       lambda colour: colour == BREEZE_LIGHT_WINDOW, shown, hidden)
        expect((look.text[1], look.greyed[2]), (at_start.text[1], at_start.greyed[2]),
               "the menu bar's background and greyed text with Breeze Light again")

        # Breeze Dark chosen before the program starts, as a person's settings are.
        apply_plasma_colours(desktop, BREEZE_DARK)()
        close_form1(desktop)
        desktop.start_program()
        shown, _ = start_with_two_windows(desktop)
        look = Look(desktop, shown)
        print(f"Breeze Dark at start: {look}")
        expect(look.background, BREEZE_DARK_WINDOW, "Form1's background with Breeze Dark at start")
        look.expect_readable("Breeze Dark at start", text=7, greyed=PLASMAS_GREYED)


# KDE's platform theme for Qt 6 programs (Plasma 6, Debian 13).
PLASMA_THEME = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platformthemes/KDEPlasmaPlatformTheme6.so"


def qt_colours_alone_on_kde(program, output_dir):
    """Whether Qt alone, on the same windows written in Qt alone, still does not give
    what the program gives on Plasma where KDE's platform theme for Qt 6 is missing
    (PlasmaColoursFollower, platform/qt/appearance/DesktopColours.cpp): Qt's own
    reading of Plasma's settings gives its old grey (214, 210, 208) where they name no
    colours, and misses a change of them while it runs. Where KDE's theme is installed,
    the program leaves Plasma's colours to it: Qt alone then gives Breeze Light and
    follows Breeze Dark applied while it runs. Fails, naming the repair, where this no
    longer holds."""
    plasma_theme = os.path.exists(PLASMA_THEME)
    with Desktop(baseline_of(program), display="kde-x11").start(with_program=False) as desktop:
        desktop.start_program(on_bus=False)
        version = loaded_qt_version(desktop.app.pid)
        wait_painted(desktop, TITLE["Form1"])
        fresh = painted_corner(desktop, TITLE["Form1"])
        apply_plasma_colours(desktop, BREEZE_DARK)()
        try:
            wait_until(lambda: corner(desktop, TITLE["Form1"]) == BREEZE_DARK_WINDOW, "Breeze Dark", timeout=3)
            followed = True
        except Failure:
            followed = False
    print(f"Qt {version} alone on Plasma, KDE's theme {'installed' if plasma_theme else 'missing'}: "
          f"a fresh user's settings give {fresh}, Breeze Dark while it runs {'is' if followed else 'is not'} followed")
    if plasma_theme and (fresh != BREEZE_LIGHT_WINDOW or not followed):
        raise Failure(f"Qt {version} alone with KDE's platform theme does not give Plasma's colours: the program's "
                      "PlasmaColoursFollower (platform/qt/appearance/DesktopColours.cpp) is needed with it too")
    if not plasma_theme and fresh == BREEZE_LIGHT_WINDOW and followed:
        raise Failure(f"Qt {version} alone gives Plasma's colours without KDE's platform theme: the program's "
                      "PlasmaColoursFollower (platform/qt/appearance/DesktopColours.cpp) may go")
