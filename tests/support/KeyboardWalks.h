#pragma once

// What the keyboard does in each secondary window, written once for both platforms:
// walks of keys from a window's first show, each step with the control that has the
// focus after it and what the window holds. The offscreen tests and the in-process
// Windows tests read it here; the desktop scenarios and the Windows scenarios read it
// from the form facts that the build writes. Where a platform follows its own system's
// convention on purpose, a step is written once for each, with the reason.
// Standard library only, so that tests without Qt use it.

#include "program/Program.h"

#include <span>
#include <string_view>

namespace controls {

enum class WalkKey : std::uint8_t {
    Tab,
    ShiftTab,
    Space,
    Enter,       // The main Enter, pressed and let go.
    KeypadEnter, // The keypad's.
    EnterDown,   // The main Enter pressed and held...
    EnterUp,     // ...and let go.
    Escape,
    Up,
    Down,
    Left,
    Right,
    Type,       // The step's text, typed a character at a time.
    Select,     // The option that the step's text names, selected by another program.
    FrameClose, // The frame's close, as Alt+F4 or its button.
    ShowAgain,  // The window's command (or the registry's show) once it is hidden.
};

// The platforms that a step holds on.
enum class OnPlatforms : std::uint8_t { Both, Qt, Win32 };

struct WalkStep {
    WalkKey key;
    // The control that has the focus after the step, by its name; empty once the step
    // has hidden the window.
    std::string_view focus;
    // What the window holds after the step, as the tests write it: each option and
    // box "set" or "clear", each text box's text in quotes, in name order.
    std::string_view holds;
    // The text typed, or the option that another program selects.
    std::string_view text = {};
    OnPlatforms on = OnPlatforms::Both;
    // Why the platforms differ, on a step that holds on one of them.
    std::string_view why = {};
};

struct KeyboardWalk {
    FormId form;
    std::span<const WalkStep> steps;
};

namespace walks {

inline constexpr std::string_view qtArrowOnUnselected =
    "Qt moves the focus only, from an option that is not selected (QAbstractButton)";
inline constexpr std::string_view win32ArrowSelects =
    "Windows' dialogs select the option that an arrow reaches (the dialog manager)";
inline constexpr std::string_view qtArrowStops =
    "Qt's arrows stop at the group's ends (QAbstractButton)";
inline constexpr std::string_view win32ArrowWraps =
    "Windows' dialogs go round the group at its ends (GetNextDlgGroupItem)";
inline constexpr std::string_view qtArrowsAmongButtons =
    "Qt's arrows move the focus from button to button, as Tab does (QAbstractButton)";
inline constexpr std::string_view win32ArrowsInAGroup =
    "Windows' dialogs move by an arrow within a group only, and a check box is a group of "
    "its own";
inline constexpr std::string_view qtEnterOnRelease =
    "on Linux a push button is pressed when Enter is let go, as Space presses it and as "
    "on every desktop; the key's release then reaches the window that had its press";
inline constexpr std::string_view win32EnterOnPress =
    "Windows' dialogs press the focused push button when Enter goes down";

using enum WalkKey;
using enum OnPlatforms;

// clang-format off
inline constexpr WalkStep foo[] = {
    // An option group is one Tab stop: while none is selected, its first option.
    {Tab,       "Command1", "Option1 clear, Option2 clear"},
    {Tab,       "Option1",  "Option1 clear, Option2 clear"},
    {ShiftTab,  "Command1", "Option1 clear, Option2 clear"},
    {ShiftTab,  "Option1",  "Option1 clear, Option2 clear"},
    {Down,      "Option2",  "Option1 clear, Option2 clear", {}, Qt,    qtArrowOnUnselected},
    {Down,      "Option2",  "Option1 clear, Option2 set",   {}, Win32, win32ArrowSelects},
    {Space,     "Option2",  "Option1 clear, Option2 set"},
    // Once an option is selected, the group's Tab stop is that option.
    {Tab,       "Command1", "Option1 clear, Option2 set"},
    {ShiftTab,  "Option2",  "Option1 clear, Option2 set"},
    // An arrow from the selected option selects the one that lies that way.
    {Up,        "Option1",  "Option1 set, Option2 clear"},
    {Tab,       "Command1", "Option1 set, Option2 clear"},
    {ShiftTab,  "Option1",  "Option1 set, Option2 clear"},
    {Left,      "Option1",  "Option1 set, Option2 clear",   {}, Qt,    qtArrowStops},
    {Left,      "Option2",  "Option1 clear, Option2 set",   {}, Win32, win32ArrowWraps},
    {Up,        "Option1",  "Option1 set, Option2 clear",   {}, Win32, win32ArrowWraps},
    // An option selected by another program, such as a screen reader, while the focus
    // is elsewhere, is the group's Tab stop from then on.
    {Tab,       "Command1", "Option1 set, Option2 clear"},
    {Select,    "Command1", "Option1 clear, Option2 set",   "Option2"},
    {ShiftTab,  "Option2",  "Option1 clear, Option2 set"},
    // Enter and Escape press nothing but a focused push button.
    {Enter,     "Option2",  "Option1 clear, Option2 set"},
    {KeypadEnter, "Option2", "Option1 clear, Option2 set"},
    {Escape,    "Option2",  "Option1 clear, Option2 set"},
    {Tab,       "Command1", "Option1 clear, Option2 set"},
    {Escape,    "Command1", "Option1 clear, Option2 set"},
    {EnterDown, "Command1", "Option1 clear, Option2 set",   {}, Qt,    qtEnterOnRelease},
    {EnterDown, "",         "Option1 clear, Option2 set",   {}, Win32, win32EnterOnPress},
    {EnterUp,   "",         "Option1 clear, Option2 set"},
    // Shown again, the window holds what it held, with the focus where it was.
    {ShowAgain, "Command1", "Option1 clear, Option2 set"},
};

inline constexpr WalkStep check[] = {
    {Space,     "Check1",   "Check1 set, Check2 clear"},
    {Enter,     "Check1",   "Check1 set, Check2 clear"},
    {Escape,    "Check1",   "Check1 set, Check2 clear"},
    {Tab,       "Check2",   "Check1 set, Check2 clear"},
    {Space,     "Check2",   "Check1 set, Check2 set"},
    {Space,     "Check2",   "Check1 set, Check2 clear"},
    {Down,      "Command1", "Check1 set, Check2 clear",   {}, Qt,    qtArrowsAmongButtons},
    {Down,      "Check2",   "Check1 set, Check2 clear",   {}, Win32, win32ArrowsInAGroup},
    {Up,        "Check2",   "Check1 set, Check2 clear"},
    {Tab,       "Command1", "Check1 set, Check2 clear"},
    {ShiftTab,  "Check2",   "Check1 set, Check2 clear"},
    {ShiftTab,  "Check1",   "Check1 set, Check2 clear"},
    {ShiftTab,  "Command1", "Check1 set, Check2 clear"},
    {Space,     "",         "Check1 set, Check2 clear"},
    {ShowAgain, "Command1", "Check1 set, Check2 clear"},
};

inline constexpr WalkStep quest[] = {
    {Type,      "Text1",    R"(Text1 "Arthur", Text2 "")", "Arthur"},
    {Enter,     "Text1",    R"(Text1 "Arthur", Text2 "")"},
    {KeypadEnter, "Text1",  R"(Text1 "Arthur", Text2 "")"},
    {Escape,    "Text1",    R"(Text1 "Arthur", Text2 "")"},
    {Tab,       "Text2",    R"(Text1 "Arthur", Text2 "")"},
    {Type,      "Text2",    R"(Text1 "Arthur", Text2 "the Grail")", "the Grail"},
    {ShiftTab,  "Text1",    R"(Text1 "Arthur", Text2 "the Grail")"},
    {ShiftTab,  "Command1", R"(Text1 "Arthur", Text2 "the Grail")"},
    {ShiftTab,  "Text2",    R"(Text1 "Arthur", Text2 "the Grail")"},
    {Tab,       "Command1", R"(Text1 "Arthur", Text2 "the Grail")"},
    {KeypadEnter, "",       R"(Text1 "Arthur", Text2 "the Grail")"},
    {ShowAgain, "Command1", R"(Text1 "Arthur", Text2 "the Grail")"},
    {Tab,       "Text1",    R"(Text1 "Arthur", Text2 "the Grail")"},
    // Closing the frame hides the window, with all it holds.
    {FrameClose, "",        R"(Text1 "Arthur", Text2 "the Grail")"},
    {ShowAgain, "Text1",    R"(Text1 "Arthur", Text2 "the Grail")"},
};
// clang-format on

} // namespace walks

inline constexpr KeyboardWalk keyboardWalks[] = {
    {FormId::foo, walks::foo},
    {FormId::check, walks::check},
    {FormId::quest, walks::quest},
};

// Whether a step holds on a platform.
constexpr bool holdsOn(const WalkStep& step, OnPlatforms platform) {
    return step.on == OnPlatforms::Both || step.on == platform;
}

namespace detail {

constexpr bool hasControl(const FormDescription& form, std::string_view name) {
    for (const ControlDescription& control : form.controls)
        if (control.name == name)
            return true;
    return false;
}

// Each step that holds on one platform only says why, names controls of its form, and
// has a text when, and only when, it types or selects.
consteval bool walksHold() {
    for (const KeyboardWalk& walk : keyboardWalks) {
        const FormDescription& form = programForms[indexOf(walk.form)].description;
        for (const WalkStep& step : walk.steps) {
            if ((step.on == OnPlatforms::Both) != step.why.empty())
                return false;
            if (!step.focus.empty() && !hasControl(form, step.focus))
                return false;
            const bool named = step.key == WalkKey::Type || step.key == WalkKey::Select;
            if (named == step.text.empty() ||
                (step.key == WalkKey::Select && !hasControl(form, step.text)))
                return false;
        }
    }
    return true;
}

} // namespace detail

static_assert(detail::walksHold(), "a keyboard walk names a control its form lacks, types or "
                                   "selects nothing, or holds on one platform without saying why");

} // namespace controls
