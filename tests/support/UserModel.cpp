#include "UserModel.h"

#include <algorithm>
#include <vector>

namespace controls::model {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

std::u16string randomText(std::mt19937& rng, int length) {
    static const std::u16string_view samples[] = {
        u"Arthur",        u"the Holy Grail",
        u"déjà vu",       u"Ærøskøbing",
        u"Привет",        u"漢字かな",
        u"مرحبا",         u"שלום",
        u"e\u0301\u0323", u"😀🏰",
        u"a\tb",          u"\x01\x07\x1b",
        u"\u200f\u202e",  u" ",
        u"1234567890",
    };
    std::u16string result;
    std::uniform_int_distribution<int> pick(0, int(std::size(samples)) - 1);
    while (int(result.size()) < length)
        result += samples[pick(rng)];
    result.resize(std::size_t(length));
    if (!result.empty() && isHighSurrogate(result.back()))
        result.pop_back();
    return result;
}

// Code points of UTF-16 text, a lone surrogate as U+FFFD.
std::vector<char32_t> codePoints(std::u16string_view text) {
    std::vector<char32_t> points;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
            points.push_back(0x10000 + ((char32_t(unit) - 0xD800) << 10) +
                             (char32_t(text[at + 1]) - 0xDC00));
            ++at;
        } else {
            points.push_back(isSurrogate(unit) ? U'\uFFFD' : char32_t(unit));
        }
    }
    return points;
}

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

// Whether a report writes a code point as an escape: a control character, or a mark
// that turns the direction of the text around it or cannot be seen.
bool escaped(char32_t point) {
    return point < 0x20 || (point >= 0x7F && point <= 0x9F) ||
           (point >= 0x200B && point <= 0x200F) || (point >= 0x202A && point <= 0x202E) ||
           (point >= 0x2066 && point <= 0x2069) || point == 0xFEFF;
}

// At most 40 units of a text, quoted, with escapes for what does not show.
std::string shortText(std::u16string_view text) {
    std::string shown = "\"";
    for (char32_t point : codePoints(text.substr(0, 40))) {
        if (escaped(point)) {
            // As C++ and Python write it: \u and four hexadecimal digits.
            static constexpr char digits[] = "0123456789abcdef";
            shown += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                shown += digits[(point >> shift) & 0xF];
        } else {
            appendUtf8(shown, point);
        }
    }
    if (text.size() > 40)
        return shown + "...\" (" + std::to_string(text.size()) + " characters)";
    return shown + "\"";
}

} // namespace

std::string_view keyName(Key key) {
    static constexpr std::string_view names[keyCount] = {
        "Tab",   "Shift+Tab", "Return", "Enter (keypad)", "Esc",  "Left",
        "Right", "Up",        "Down",   "Space",          "Home", "Ctrl+A",
    };
    return names[int(key)];
}

Step randomStep(std::mt19937& rng) {
    auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    Step step;
    step.action = Action(below(int(lastAction) + 1));
    step.form = below(int(secondaryForms.size()));
    const int controls = int(descriptionOf(secondaryForms[step.form]).controls.size());
    step.control = below(controls);
    switch (step.action) {
    case Action::CommandByKeys:
    case Action::CommandByMouse:
        step.control = below(int(secondaryForms.size())); // Which command.
        break;
    case Action::ItemWithoutHandlerByKeys:
    case Action::ItemWithoutHandlerByMouse:
        step.control = below(int(itemsWithoutHandlers.second)); // Which item.
        break;
    case Action::Key:
        step.key = Key(below(keyCount));
        break;
    case Action::Type:
    case Action::Commit:
        step.text = randomText(rng, 1 + below(12));
        break;
    case Action::Paste: {
        const int length = below(100) == 0 ? 1024 * 1024 : 1 + below(200);
        step.text = randomText(rng, length);
        break;
    }
    case Action::Resize: {
        // The height is drawn first: the stream has always drawn them so (its first
        // build passed both to one call, whose arguments GCC reads from the last).
        const int height = 60 + below(500);
        step.size = {80 + below(700), height};
        break;
    }
    default:
        break;
    }
    return step;
}

std::string describe(const Step& step) {
    const std::string form(descriptionOf(secondaryForms[step.form]).name);
    const auto controlName = [&] {
        return std::string(descriptionOf(secondaryForms[step.form]).controls[step.control].name);
    };
    switch (step.action) {
    case Action::CommandByKeys:
        return "command " + std::to_string(step.control) + " by keys";
    case Action::CommandByMouse:
        return "command " + std::to_string(step.control) + " by mouse";
    case Action::ItemWithoutHandlerByKeys:
        return "item without handler " + std::to_string(step.control) + " by keys";
    case Action::ItemWithoutHandlerByMouse:
        return "item without handler " + std::to_string(step.control) + " by mouse";
    case Action::AltE:
        return "Alt+E";
    case Action::PushButton:
        return "push button of " + form;
    case Action::FrameClose:
        return "frame close of " + form;
    case Action::Click:
        return "click " + controlName() + " on " + form;
    case Action::Key:
        return "key " + std::string(keyName(step.key)) + " on " + form;
    case Action::Type:
        return "type " + shortText(step.text) + " on " + form;
    case Action::Commit:
        return "input method commits " + shortText(step.text) + " on " + form;
    case Action::Paste:
        return "paste " + shortText(step.text) + " on " + form;
    case Action::Resize:
        return "resize " + form + " to " + std::to_string(step.size.width) + "x" +
               std::to_string(step.size.height);
    case Action::Undo:
        return "undo on " + form;
    case Action::Redo:
        return "redo on " + form;
    }
    return {};
}

std::span<const std::string_view> commandPath(int form) {
    return commandShowing(secondaryForms[std::size_t(form)]).path.items();
}

std::span<const std::string_view> idlePath(int item) {
    return itemsWithoutHandlers.first[std::size_t(item)].items();
}

std::u16string stateText(const std::map<std::string, bool>& checked,
                         const std::map<std::string, std::u16string>& typed) {
    const auto wide = [](const std::string& name) {
        return std::u16string(name.begin(), name.end());
    };
    std::vector<std::u16string> state;
    for (const auto& [name, set] : checked)
        state.push_back(wide(name) + (set ? u" set" : u" clear"));
    for (const auto& [name, text] : typed)
        state.push_back(wide(name) + u" \"" + text + u"\"");
    std::sort(state.begin(), state.end());
    std::u16string joined;
    for (const std::u16string& part : state)
        joined += (joined.empty() ? u"" : u", ") + part;
    return joined;
}

bool typable(std::u16string_view unit) {
    if (unit.size() == 2)
        return isHighSurrogate(unit[0]) && isLowSurrogate(unit[1]);
    const char16_t c = unit.empty() ? 0 : unit[0];
    return !unit.empty() && !isSurrogate(c) && c >= 0x20 && !(c >= 0x7F && c <= 0x9F);
}

void History::changed(std::optional<std::u16string> before) {
    undoTo = std::move(before);
    redoTo.reset();
    nothingToRedo = true;
}

void Model::beginStep() {
    for (ModelForm& form : forms)
        form.firstShow = false;
}

void Model::show(int form) {
    ModelForm& model = forms[std::size_t(form)];
    model.firstShow = !model.created;
    if (!model.created) {
        for (const ControlDescription& c :
             descriptionOf(secondaryForms[std::size_t(form)]).controls) {
            const std::string name(c.name);
            if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::OptionButton)
                model.checked[name] = false;
            else if (c.kind == ControlKind::TextBox)
                model.text[name] = std::u16string();
        }
    }
    model.created = model.shown = true;
}

void Model::select(int form, std::string_view option) {
    for (const ControlDescription& c : descriptionOf(secondaryForms[std::size_t(form)]).controls)
        if (c.kind == ControlKind::OptionButton)
            forms[std::size_t(form)].checked[std::string(c.name)] = c.name == option;
}

bool Model::insert(int form, const std::string& box, const TextBoxView& view,
                   std::u16string_view entered) {
    std::u16string value = forms[std::size_t(form)].text[box];
    std::size_t cursor = std::size_t(view.cursor);
    if (view.selectionLength > 0) {
        cursor = std::size_t(view.selectionStart);
        value.erase(cursor, std::size_t(view.selectionLength));
    }
    const std::size_t room = std::size_t(textBoxLimit) - value.size();
    const std::size_t fitting = wholeCharactersWithin(entered, room);
    if (fitting == 0 && (!entered.empty() || view.selectionLength == 0))
        return false;
    value.insert(cursor, entered.substr(0, fitting));
    forms[std::size_t(form)].text[box] = value;
    return true;
}

void Model::enter(int form, const std::string& box, const TextBoxView& view,
                  std::u16string_view entered, Entry entry) {
    const std::u16string before = forms[std::size_t(form)].text[box];
    if (insert(form, box, view, entered))
        forms[std::size_t(form)].history[box].changed(entry == Entry::Pasted ? std::optional(before)
                                                                             : std::nullopt);
}

void Model::clicked(int form, const ControlDescription& control) {
    ModelForm& model = forms[std::size_t(form)];
    const std::string name(control.name);
    switch (control.kind) {
    case ControlKind::CommandButton:
        model.shown = false;
        break;
    case ControlKind::OptionButton:
        select(form, name);
        break;
    case ControlKind::CheckBox:
        model.checked[name] = !model.checked[name];
        break;
    case ControlKind::Label:
    case ControlKind::TextBox:
        break;
    }
}

void Model::keyPressed(int form, const std::optional<Focused>& focus, Key key) {
    ModelForm& model = forms[std::size_t(form)];
    if (!focus)
        return;
    if (key == Key::Space) {
        switch (focus->kind) {
        case ControlKind::TextBox:
            enter(form, focus->name, focus->box, u" ", Entry::Typed);
            break;
        case ControlKind::OptionButton:
            select(form, focus->name);
            break;
        case ControlKind::CheckBox:
            model.checked[focus->name] = !model.checked[focus->name];
            break;
        case ControlKind::CommandButton:
            model.shown = false;
            break;
        case ControlKind::Label:
            break;
        }
    }
    // Enter presses the push button that has the focus, and nothing else.
    if ((key == Key::Return || key == Key::KeypadEnter) &&
        focus->kind == ControlKind::CommandButton)
        model.shown = false;
    // An arrow from the selected option selects the option that lies that way.
    if (focus->kind == ControlKind::OptionButton && focus->checked) {
        const bool forward = key == Key::Right || key == Key::Down;
        const bool backward = key == Key::Left || key == Key::Up;
        if (forward && focus->name == "Option1")
            select(form, "Option2");
        if (backward && focus->name == "Option2")
            select(form, "Option1");
    }
}

bool Model::undoOrRedo(int form, const std::string& box, bool undo) {
    std::u16string& value = forms[std::size_t(form)].text[box];
    History& history = forms[std::size_t(form)].history[box];
    const std::u16string before = value;
    if (undo && history.undoTo) {
        value = *history.undoTo;
        history.undoTo.reset();
        history.redoTo = before;
        history.nothingToRedo = false;
        return true;
    }
    if (!undo && history.redoTo) {
        value = *history.redoTo;
        history.redoTo.reset();
        history.undoTo = before;
        history.nothingToRedo = true;
        return true;
    }
    return !undo && history.nothingToRedo;
}

void Model::takeUnknown(int form, const std::string& box, std::u16string shown) {
    forms[std::size_t(form)].text[box] = std::move(shown);
    History& history = forms[std::size_t(form)].history[box];
    history.undoTo.reset();
    history.redoTo.reset();
    history.nothingToRedo = false;
}

std::string heldWrongly(const std::string& box, std::u16string_view text, bool undo) {
    if (text.size() > std::size_t(textBoxLimit))
        return box + " holds " + std::to_string(text.size()) + " units after " +
               (undo ? "an undo" : "a redo");
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1]))
            ++i;
        else if (isSurrogate(text[i]))
            return box + " holds half a character after an undo or redo";
    }
    return {};
}

std::string utf8(std::u16string_view text) {
    std::string out;
    for (char32_t point : codePoints(text))
        appendUtf8(out, point);
    return out;
}

} // namespace controls::model
