// Writes what the program's descriptions say of its windows as JSON, for the tests
// that drive the program from outside (the desktop scenarios and the Windows tests),
// so that none of them restates a title, a caption, a place or a menu item.
//
// For each form in registry order: its name and title, its client area, its controls
// in tab order (each with its place in the description, "index") and its menu tree.
// Places are given in twips and in pixels at 96 dots per inch. A menu command that the
// form binds names the form that it shows, found by running its handler on a platform
// without windows. Then the keyboard walks of the behaviour table, by form name, each
// step's key by its name in the table.
//
// Usage: form_facts FILE

#include "FakePlatform.h"
#include "KeyboardWalks.h"
#include "descriptions/Twips.h"
#include "program/Program.h"
#include "resources/Version.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace controls {
namespace {

std::string quoted(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

// What a caption shows: its "&" marks the access key and is not shown.
std::string shownText(std::string_view caption) {
    std::string shown(caption);
    if (const std::size_t marker = shown.find('&'); marker != std::string::npos)
        shown.erase(marker, 1);
    return shown;
}

// A JSON array of lengths, as they stand in twips or in pixels at 96 dots per inch.
std::string lengths(std::initializer_list<int> twips, bool inPixels) {
    std::string json = "[";
    for (const int length : twips) {
        json += json.size() > 1 ? ", " : "";
        json += std::to_string(inPixels ? twipsToPixels(length, 96) : length);
    }
    return json + "]";
}

// The twips and the pixels of the same lengths, as two members of an object.
std::string inTwipsAndPixels(std::initializer_list<int> twips) {
    return "\"twips\": " + lengths(twips, false) + ", \"pixels\": " + lengths(twips, true);
}

// The title of the form that a menu command shows, or null when it shows none.
std::string shownBy(const FormClass& form, std::size_t itemIndex) {
    for (const EventBinding& binding : form.bindings) {
        if (binding.source.kind != EventSource::Kind::MenuItem || binding.source.index != itemIndex)
            continue;
        FakePlatform platform;
        platform.run(binding.handler, form.id);
        for (const FormClass& other : programForms)
            if (other.id != form.id && platform.shown(other.id))
                return quoted(other.description.caption);
    }
    return "null";
}

void writeMenu(std::string& json, const FormClass& form, std::span<const MenuDescription> items,
               std::size_t first, int depth) {
    const std::string indent(std::size_t(depth) * 4, ' ');
    json += "[";
    forEachItemOfLevel(items, first, [&](const MenuDescription& item, std::size_t own) {
        const char key[2] = {accessKey(item.caption), '\0'};
        json += &item != items.data() ? ",\n" : "\n";
        json += indent + "    {\"name\": " + quoted(item.name) +
                ", \"caption\": " + quoted(item.caption) +
                ", \"text\": " + quoted(shownText(item.caption)) +
                ", \"accessKey\": " + quoted(key) +
                ", \"enabled\": " + (item.enabled ? "true" : "false");
        if (item.subItems.empty()) {
            json += ", \"shows\": " + shownBy(form, own) + "}";
        } else {
            json += ", \"items\": ";
            writeMenu(json, form, item.subItems, own + 1, depth + 1);
            json += "}";
        }
    });
    json += items.empty() ? "]" : "\n" + indent + "]";
}

std::string_view walkKeyName(WalkKey key) {
    switch (key) {
    case WalkKey::Tab:
        return "Tab";
    case WalkKey::ShiftTab:
        return "ShiftTab";
    case WalkKey::Space:
        return "Space";
    case WalkKey::Enter:
        return "Enter";
    case WalkKey::KeypadEnter:
        return "KeypadEnter";
    case WalkKey::EnterDown:
        return "EnterDown";
    case WalkKey::EnterUp:
        return "EnterUp";
    case WalkKey::Escape:
        return "Escape";
    case WalkKey::Up:
        return "Up";
    case WalkKey::Down:
        return "Down";
    case WalkKey::Left:
        return "Left";
    case WalkKey::Right:
        return "Right";
    case WalkKey::Type:
        return "Type";
    case WalkKey::Select:
        return "Select";
    case WalkKey::FrameClose:
        return "FrameClose";
    case WalkKey::ShowAgain:
        return "ShowAgain";
    }
    return "unknown";
}

std::string_view platformsName(OnPlatforms on) {
    switch (on) {
    case OnPlatforms::Both:
        return "both";
    case OnPlatforms::Qt:
        return "qt";
    case OnPlatforms::Win32:
        return "win32";
    }
    return "unknown";
}

std::string walks() {
    std::string json = " \"keyboardWalks\": {";
    for (const KeyboardWalk& walk : keyboardWalks) {
        json += &walk == keyboardWalks ? "\n" : ",\n";
        json += "    " + quoted(programForms[indexOf(walk.form)].description.name) + ": [";
        for (const WalkStep& step : walk.steps) {
            json += &step == walk.steps.data() ? "\n" : ",\n";
            json += "        {\"key\": " + quoted(walkKeyName(step.key)) +
                    ", \"focus\": " + quoted(step.focus) + ", \"holds\": " + quoted(step.holds) +
                    ", \"text\": " + quoted(step.text) +
                    ", \"on\": " + quoted(platformsName(step.on)) + "}";
        }
        json += "\n    ]";
    }
    return json + "\n }";
}

std::string facts() {
    std::string json = "{\"version\": {\"file\": " + quoted(version::fileVersionText) +
                       ", \"product\": " + quoted(version::productVersionText) + "},\n";
    json += " \"forms\": [";
    for (const FormClass& form : programForms) {
        const FormDescription& description = form.description;
        json += &form == programForms ? "\n" : ",\n";
        json += "    {\"name\": " + quoted(description.name) +
                ", \"title\": " + quoted(description.caption) + ",\n";
        json += "     \"client\": {" +
                inTwipsAndPixels({description.clientWidth, description.clientHeight}) + "},\n";
        std::vector<const ControlDescription*> inTabOrder;
        for (const ControlDescription& control : description.controls)
            inTabOrder.push_back(&control);
        std::ranges::sort(inTabOrder, {}, &ControlDescription::tabIndex);
        json += "     \"controls\": [";
        for (const ControlDescription* control : inTabOrder) {
            json += control == inTabOrder.front() ? "\n" : ",\n";
            json += "        {\"name\": " + quoted(control->name) +
                    ", \"kind\": " + quoted(factsOf(control->kind).name) +
                    ", \"caption\": " + (control->caption ? quoted(*control->caption) : "null") +
                    ", \"text\": " + quoted(shownText(control->caption.value_or(""))) +
                    ", \"tabIndex\": " + std::to_string(control->tabIndex) +
                    ", \"index\": " + std::to_string(control - description.controls.data()) + ",\n";
            json +=
                "         " +
                inTwipsAndPixels({control->left, control->top, control->width, control->height}) +
                "}";
        }
        json += inTabOrder.empty() ? "],\n" : "\n     ],\n";
        json += "     \"menu\": ";
        writeMenu(json, form, description.menuTree, 0, 1);
        json += "}";
    }
    return json + "\n],\n" + walks() + "}\n";
}

} // namespace
} // namespace controls

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    // Written beside and then renamed, so that a reader never finds half a file.
    const std::string part = std::string(argv[1]) + ".part";
    std::ofstream file(part, std::ios::binary);
    file << controls::facts();
    file.close();
    if (!file || std::rename(part.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "form_facts: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
