"""A US keyboard's keys as a compositor takes them from a test: by their evdev codes,
pressed chord by chord, a little apart as a person's fingers are. GNOME Shell and KWin
take them alike."""

import time

# Evdev key codes of a US keyboard, by the names that xdotool gives the keys.
KEY_CODES = {
    "Escape": 1, "minus": 12, "equal": 13, "BackSpace": 14, "Tab": 15, "Return": 28,
    "ctrl": 29, "Caps_Lock": 58, "semicolon": 39, "apostrophe": 40, "shift": 42, "comma": 51, "period": 52,
    "slash": 53, "alt": 56, "space": 57, "F4": 62, "KP_Enter": 96, "Home": 102, "Up": 103,
    "Left": 105, "Right": 106, "End": 107, "Down": 108, "super": 125,
}
KEY_CODES.update({letter: code for code, letter in enumerate("1234567890", start=2)})
for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    KEY_CODES.update({letter: code for code, letter in enumerate(row, start=first)})

# The keys that type a character on a US keyboard, beyond its letters and digits.
TYPED = {" ": "space", "-": "minus", "=": "equal", ",": "comma", ".": "period", "/": "slash",
         ";": "semicolon", "'": "apostrophe", "!": "shift+1", "?": "shift+slash", "_": "shift+minus"}


def key_codes(chord):
    """The key codes of a chord written as xdotool writes it ("alt+c", "shift+Tab")."""
    codes = []
    for name in chord.split("+"):
        if len(name) == 1 and name.isupper():
            codes += [KEY_CODES["shift"], KEY_CODES[name.lower()]]
        elif name in KEY_CODES:
            codes.append(KEY_CODES[name])
        else:
            raise KeyError(f'no key code for "{name}" in "{chord}"')
    return codes


def press_chords(key, chords, delay):
    """Presses each chord in turn with key(code, pressed): its keys down in order,
    then up in reverse, a little apart as a person's fingers are (some compositors
    take a key and a modifier that come at the same instant in either order)."""
    for chord in chords:
        codes = key_codes(chord)
        for code in codes:
            key(code, True)
            time.sleep(0.02)
        for code in reversed(codes):
            key(code, False)
            time.sleep(0.02)
        time.sleep(delay)


def chords_typing(text):
    """The chords that type a text on a US keyboard."""
    return [TYPED.get(character, character) for character in text]
