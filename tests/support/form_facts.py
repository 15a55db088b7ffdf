"""What the tests that drive the program from outside know of its windows: the
desktop scenarios and the Win32 tests alike."""

# Every control as the accessibility bus names it, at its place in pixels at 96 dpi
# relative to the client area. A text box is named by the question above it.
CONTROLS = {
    "foo": [
        ("radio button", "Sane", (96, 64, 137, 25)),
        ("radio button", "Insane", (96, 96, 145, 25)),
        ("push button", "OK", (216, 184, 89, 25)),
    ],
    "Check this out": [
        ("check box", "Beer", (56, 48, 65, 25)),
        ("check box", "Crisps", (56, 80, 85, 25)),
        ("push button", "Yum!", (208, 184, 97, 25)),
    ],
    "Form2": [
        ("label", "What is your name?", (40, 24, 121, 25)),
        ("text", "What is your name?", (40, 56, 201, 19)),
        ("label", "What is your quest?", (40, 112, 193, 17)),
        ("text", "What is your quest?", (40, 136, 209, 19)),
        ("push button", "Onward!", (200, 184, 105, 25)),
    ],
}
PUSH_BUTTON = {title: controls[-1][1] for title, controls in CONTROLS.items()}

# Each command: the window it shows, its access keys, and its path by mouse.
COMMANDS = [
    ("foo", ("alt+c", "o"), ("Choices", "Options")),
    ("Check this out", ("alt+c", "c"), ("Choices", "Check Boxes")),
    ("Form2", ("alt+d", "i"), ("Dialogue Boxes", "Input Boxes")),
]
# Every window's title, the main window's first.
FORM_TITLES = ["Form1"] + [title for title, _, _ in COMMANDS]
