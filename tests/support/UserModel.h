#pragma once

// Random sequences of what a user can do, drawn from a seed, and a reference model of
// everything the user can observe of the secondary windows. Standard C++ only: each
// platform's model test applies the same steps to its own windows and compares what
// they show with the model after every step.

#include "Commands.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace controls::model {

// The longest text that a text box holds, in UTF-16 units, as the user finds it on
// every platform; each model test checks its platform's limit against it.
inline constexpr int textBoxLimit = 32767;

inline constexpr int stepsPerEpisode = 400;
// The steps of a run unless MODEL_STEPS says otherwise; more make a soak.
inline constexpr int defaultSteps = 2000;

// What a user can do, one step at a time.
enum class Action {
    CommandByKeys,
    CommandByMouse,
    ItemWithoutHandlerByKeys,
    ItemWithoutHandlerByMouse,
    AltE,
    PushButton,
    FrameClose,
    Click,
    Key,
    Type,
    Commit,
    Paste,
    Resize,
    Undo,
    Redo,
};
inline constexpr Action lastAction = Action::Redo;

// The keys that a Key step presses, in the order in which the stream draws them.
enum class Key : std::uint8_t {
    Tab,
    ShiftTab,
    Return,
    KeypadEnter,
    Escape,
    Left,
    Right,
    Up,
    Down,
    Space,
    Home,
    CtrlA,
};
inline constexpr int keyCount = int(Key::CtrlA) + 1;

// A key as a report writes it: "Tab", "Shift+Tab", "Ctrl+A".
std::string_view keyName(Key key);

struct Size {
    int width = 0;
    int height = 0;
};

struct Step {
    Action action = Action::AltE;
    int form = 0;    // Index into secondaryForms.
    int control = 0; // Index into the form's controls, or which menu item.
    Key key = Key::Tab;
    std::u16string text;
    Size size;
};

// The next step of the stream that a seed starts. Both platforms draw the same
// steps from the same seed.
Step randomStep(std::mt19937& rng);

// A step as a report tells it, in UTF-8: "type \"Arthur\" on foo".
std::string describe(const Step& step);

// The menu paths of the commands that show the secondary forms, in their order, and
// of the items without handlers.
std::span<const std::string_view> commandPath(int form);
std::span<const std::string_view> idlePath(int item);

// What the user can change in a window, in name order: "Check1 set, Check2 clear",
// "Text1 \"typed\"", from the state of each option or box (set or clear) and the text
// of each text box, by their names.
std::u16string stateText(const std::map<std::string, bool>& checked,
                         const std::map<std::string, std::u16string>& typed);

// Whether a character typed on the keyboard enters anything: a control character
// does not, nor half of a surrogate pair.
bool typable(std::u16string_view unit);

// Where a text box's cursor and selection stand, in UTF-16 units, as the platform's
// box shows them before a step.
struct TextBoxView {
    int cursor = 0;
    int selectionStart = 0;
    int selectionLength = 0;
};

// How many units of entered text fit in a room of so many units, as whole characters
// (a letter with its marks, an emoji sequence, a flag). Each platform's test gives
// its own reader of character boundaries.
using WholeCharactersWithin = std::size_t (*)(std::u16string_view entered, std::size_t room);

// What the model knows of a text box's undo history. A paste is an undo step of its
// own, so Undo right after it gives back the text before it, and Redo right after that
// the text after it; any other change makes the step before it unknown, and leaves
// nothing to redo.
struct History {
    std::optional<std::u16string> undoTo;
    std::optional<std::u16string> redoTo;
    bool nothingToRedo = true;

    void changed(std::optional<std::u16string> before);
};

struct ModelForm {
    bool created = false;
    bool shown = false;
    bool firstShow = false; // Shown for the first time by the last step.
    std::map<std::string, bool> checked;
    std::map<std::string, std::u16string> text;
    std::map<std::string, History> history;

    std::u16string state() const { return stateText(checked, text); }
};

// How text came into a box: a paste that changes it is an undo step that the model
// knows.
enum class Entry { Typed, Pasted };

// What the control with the focus is, as a key finds it.
struct Focused {
    ControlKind kind;
    std::string name;
    bool checked = false; // An option's or a check box's state before the key.
    TextBoxView box;      // A text box's cursor and selection before the key.
};

struct Model {
    explicit Model(WholeCharactersWithin whole) : wholeCharactersWithin(whole) {}

    WholeCharactersWithin wholeCharactersWithin;
    std::array<ModelForm, secondaryForms.size()> forms;

    // A new step begins: no window has just been shown for the first time.
    void beginStep();
    void show(int form);
    void select(int form, std::string_view option);

    // Text entered into a box: it replaces the selection and goes in at the cursor, as
    // many whole characters of it as fit under the box's limit. Text of which nothing
    // fits is refused and changes nothing, not even the selection.
    void enter(int form, const std::string& box, const TextBoxView& view,
               std::u16string_view entered, Entry entry);

    // A click on a control of a shown window.
    void clicked(int form, const ControlDescription& control);

    // A key pressed on a shown window, on the control that has the focus, or on none.
    void keyPressed(int form, const std::optional<Focused>& focus, Key key);

    // Undo or Redo on a text box: true where the model knows what it gives, and has
    // taken it; false where it does not, and takeUnknown must take what the box shows.
    bool undoOrRedo(int form, const std::string& box, bool undo);
    void takeUnknown(int form, const std::string& box, std::u16string shown);

private:
    bool insert(int form, const std::string& box, const TextBoxView& view,
                std::u16string_view entered);
};

// Whether a box's text, after an undo or a redo that the model did not know, is text
// that the box can hold: within its limit, with no half of a character. Empty when it
// is, or what is wrong.
std::string heldWrongly(const std::string& box, std::u16string_view text, bool undo);

// UTF-8 of UTF-16 text, for reports; a lone surrogate is written as U+FFFD.
std::string utf8(std::u16string_view text);

} // namespace controls::model
