"""Pictures of the screen and what the desktop scenarios read in them: how many
colours an area shows, the colours of a row or column of pixels, where a window's
client area begins in a picture of GNOME Shell's screen, and the contrast of text on
its background as WCAG measures it."""

import collections
import math
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Failure, extents, wait_until  # noqa: E402


def wait_painted(desktop, title):
    """Waits until a secondary window is painted on the X screen: its client area's
    corners on the left, empty in every such window, show one and the same colour. A
    compositing window manager (mutter, KWin) shows a new window a frame or two after
    it is mapped and active."""
    x, y, _, height = desktop.x_geometry(title)

    def corner(top):
        return desktop.run(["import", "-silent", "-window", "root", "-crop", f"4x4+{x + 2}+{top}", "+repage",
                            "-format", "%k %[pixel:p{0,0}]", "info:"])

    wait_until(lambda: corner(y + 2) == corner(y + height - 6) and corner(y + 2).startswith("1 "),
               f'"{title}" to be painted')


def pixels_inside(area, scale):
    """The screen pixels (x, y, width, height) wholly inside an area given in logical
    pixels, where a logical pixel is scale screen pixels; of a column or row one
    logical pixel wide, the last of them."""
    left, top, width, height = area
    x0, x1 = math.ceil(left * scale), math.floor((left + width) * scale)
    y0, y1 = math.ceil(top * scale), math.floor((top + height) * scale)
    if width == 1:
        x0 = x1 - 1
    if height == 1:
        y0 = y1 - 1
    return x0, y0, x1 - x0, y1 - y0


def colours_on_screen(desktop, title, scale=1):
    """Counts colours of areas of a window's client area on the X screen, where a
    logical pixel is scale X pixels."""
    x, y, _, _ = desktop.x_geometry(title)

    def colours(area):
        x0, y0, width, height = pixels_inside(area, scale)
        return desktop.colours((x + x0, y + y0, width, height))
    return colours


def picture_of_client(desktop, title, path, window, scale):
    """Saves the active window as the desktop shows it, and returns a function that
    counts the colours of an area of its client area (x, y, width, height, in logical
    pixels) in that picture, with the size of the client area in the picture if the
    picture shows that. KWin leaves the frame out of the picture. GNOME Shell keeps
    the frame that Qt draws, and Qt's shadow around it: window is the window's size on
    GNOME Shell with its frame and without the shadow, which is as wide on every side;
    the frame is as wide on the left as on the right, and below it as on either side.
    scale is the picture's pixels to a logical pixel of the program, as is window's size."""
    size = desktop.shell.screenshot(path, window=True)
    if not size:
        raise Failure(f'the desktop took no picture of "{title}"')
    left, top = 0, 0
    if window:
        _, _, width, height = (round(value * scale) for value in extents(desktop.frame(title)))
        shadow = ((size[0] - window[0]) // 2, (size[1] - window[1]) // 2)
        side = (window[0] - width) // 2
        left, top = shadow[0] + side, shadow[1] + window[1] - height - side
        size = None

    return size, colour_counter(desktop, path, left, top, scale)


def colour_counter(desktop, path, left, top, scale):
    """A function that counts the colours of an area of a client area (x, y, width,
    height, in logical pixels) in a picture where the client area begins at the
    picture's pixel (left, top), at scale picture pixels to a logical pixel."""
    def colours(area):
        x0, y0, width, height = pixels_inside(area, scale)
        return int(desktop.run(["convert", path, "-crop", f"{width}x{height}+{left + x0}+{top + y0}",
                                "+repage", "-format", "%k", "info:"]))
    return colours


def colours_in(path, x, y, width, height):
    """The colours of the pixels of an area of a picture from (x, y), row by row, as
    ImageMagick writes them."""
    out = subprocess.run(["convert", path, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "txt:-"],
                         check=True, capture_output=True, text=True).stdout.splitlines()[1:]
    return [line.split()[-1] for line in out]


def colours_in_row(path, x, y, width):
    """The colours of a row of pixels of a picture, from (x, y)."""
    return colours_in(path, x, y, width, 1)


def colours_in_column(path, x, y, height):
    """The colours of a column of pixels of a picture, from (x, y) down."""
    return colours_in(path, x, y, 1, height)


def client_on_screen(desktop, title, path):
    """The screen pixel (x, y) at which the active window's client area begins in a
    picture of GNOME Shell's screen. The shell gives the window's frame in logical
    pixels, and Qt's frame is as wide on the left as on the right and below the client
    area as on either side; at a fractional scale the client area begins within a pixel
    or two of there, where the client's background begins (every window is empty at
    its top left corner)."""
    x, y, width, height = desktop.shell.focus_frame()
    _, _, client_width, client_height = extents(desktop.frame(title))
    side = (width - client_width * desktop.text_scale) / 2
    left = round((x + side) * desktop.scale)
    top = round((y + height - side - client_height * desktop.text_scale) * desktop.scale)
    background = colours_in_row(path, left + 6, top + 6, 1)[0]
    row = colours_in_row(path, left - 3, top + 6, 10)
    column = colours_in_column(path, left + 6, top - 3, 10)
    if background not in row or background not in column:
        raise Failure(f'the client area of "{title}" is not near ({left}, {top}) in {path}')
    return left - 3 + row.index(background), top - 3 + column.index(background)


def picture_of_client_on_screen(desktop, title, path):
    """Saves the screen of GNOME Shell at its own pixels, and returns a function that
    counts the colours of an area of the active window's client area (x, y, width,
    height, in logical pixels) there."""
    if not desktop.shell.screenshot(path):
        raise Failure("GNOME Shell took no picture of the screen")
    left, top = client_on_screen(desktop, title, path)
    return colour_counter(desktop, path, left, top, desktop.scale * desktop.text_scale)


def luminance(colour):
    """WCAG's relative luminance of an (r, g, b) colour of 0 to 255 each."""
    def linear(channel):
        value = channel / 255
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(channel) for channel in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(one, other):
    """WCAG's contrast ratio of two colours: 1 for the same, 21 for black on white."""
    light, dark = sorted((luminance(one), luminance(other)), reverse=True)
    return (light + 0.05) / (dark + 0.05)


def pixels(desktop, area, path=None):
    """How many pixels of each colour an area (x, y, width, height) of the X screen
    shows, or of a picture saved at path."""
    x, y, width, height = area
    source = ["convert", path] if path else ["import", "-silent", "-window", "root"]
    out = desktop.run(source + ["-crop", f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "-format", "%c",
                                "histogram:info:-"])
    counts = collections.Counter()
    for count, colour in re.findall(r"^\s*(\d+):\s*\(\s*(\d+,\s*\d+,\s*\d+)", out, re.M):
        counts[tuple(int(channel) for channel in colour.split(","))] += int(count)
    if not counts:
        raise Failure(f"no picture of {path or 'the screen'} at {area}: {out!r}")
    return counts


def text_contrast(desktop, area):
    """The contrast of the text in an area of the screen: of its background, the colour
    that most of its pixels show, and the colour farthest from it, the cores of the
    letters' strokes. Returns the ratio and the two colours."""
    counts = pixels(desktop, area)
    background = counts.most_common(1)[0][0]
    text = max(counts, key=lambda colour: contrast(colour, background))
    return contrast(text, background), background, text


def corner(desktop, title):
    """The colour of a window's client area at its bottom left corner, empty in every
    window."""
    x, y, _, height = desktop.x_geometry(title)
    return pixels(desktop, (x + 2, y + height - 6, 4, 4)).most_common(1)[0][0]


def background_on_gnome_shell(desktop, title, path):
    """The colour of a window's client area at its top left corner, empty in every
    window, in a picture of GNOME Shell's screen saved at path; the window is made
    active for it."""
    desktop.activate(title)
    if not desktop.shell.screenshot(path):
        raise Failure("GNOME Shell took no picture of the screen")
    left, top = client_on_screen(desktop, title, path)
    return pixels(desktop, (left + 1, top + 1, 3, 3), path).most_common(1)[0][0]
