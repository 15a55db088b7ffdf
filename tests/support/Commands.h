#pragma once

// The program's six bound handlers, taken from the forms' binding tables, each with
// the form it shows or hides and, for a menu command, its path through Form1's menus
// as the description gives it. Standard library only, so that tests without Qt use it.

#include "descriptions/ControlKinds.h"
#include "program/Program.h"

#include <array>
#include <climits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace controls {

constexpr const FormDescription& descriptionOf(FormId form) {
    return programForms[indexOf(form)].description;
}

// The name of the control that has the focus when a window is first shown: the first
// in tab order whose kind takes it. Empty when the form has no such control.
constexpr std::string_view firstFocusedControl(const FormDescription& form) {
    const ControlDescription* first = nullptr;
    for (const ControlDescription& c : form.controls)
        if (factsOf(c.kind).takesFocus && (!first || c.tabIndex < first->tabIndex))
            first = &c;
    return first ? first->name : std::string_view();
}

// The names of the menu items from a title of the menu bar down to one item.
struct MenuPath {
    std::array<std::string_view, 3> names{};
    std::size_t depth = 0;

    constexpr std::span<const std::string_view> items() const { return {names.data(), depth}; }
};

namespace detail {

constexpr bool findPath(std::span<const MenuDescription> menu, std::string_view name,
                        MenuPath& path) {
    for (const MenuDescription& item : menu) {
        path.names[path.depth++] = item.name;
        if (item.name == name || findPath(item.subItems, name, path))
            return true;
        --path.depth;
    }
    return false;
}

} // namespace detail

// The path to the menu item of that name; it does not compile when there is none.
constexpr MenuPath menuPathTo(const FormDescription& form, std::string_view name) {
    MenuPath path;
    if (!detail::findPath(form.menuTree, name, path))
        throw "the form has no menu item of this name";
    return path;
}

struct Command {
    const char* name;
    FormId raisedOn;
    Handler handler;
    FormId target;
    Method method;
    MenuPath path; // Empty for a push button.
};

consteval Command menuCommand(const char* name, std::string_view item, FormId target) {
    return {name,
            FormId::Form1,
            boundHandler(form1Bindings, menuCommandNamed(form1Description, item), Event::Click),
            target,
            Method::Show,
            menuPathTo(form1Description, item)};
}

consteval Command pushButton(const char* name, FormId form, const FormDescription& description,
                             std::span<const EventBinding> bindings) {
    return {name,
            form,
            boundHandler(bindings, controlNamed(description, "Command1"), Event::Click),
            form,
            Method::Hide,
            {}};
}

// clang-format off
inline constexpr Command commands[] = {
    menuCommand("Options on Form1",    "Options",    FormId::foo),
    menuCommand("CheckBoxes on Form1", "CheckBoxes", FormId::check),
    menuCommand("InputBoxes on Form1", "InputBoxes", FormId::quest),
    pushButton("Command1 on foo",   FormId::foo,   fooDescription,   fooBindings),
    pushButton("Command1 on check", FormId::check, checkDescription, checkBindings),
    pushButton("Command1 on quest", FormId::quest, questDescription, questBindings),
};
// clang-format on

// The menu command that shows a form. Where none does, it does not compile, or, at run
// time, it throws.
constexpr const Command& commandShowing(FormId form) {
    for (const Command& command : commands)
        if (command.target == form && command.method == Method::Show)
            return command;
    throw std::logic_error("no command shows form " +
                           std::string(programForms[indexOf(form)].name()));
}

// Every enabled menu command of Form1 that no handler is bound to: choosing it
// closes the menus and does nothing else.
inline constexpr auto itemsWithoutHandlers = [] {
    std::array<MenuPath, 8> paths{};
    std::size_t count = 0;
    forEachNumberedMenuItem(
        form1Description.menuTree, [&](const MenuDescription& item, std::size_t index) {
            const EventSource source{EventSource::Kind::MenuItem, std::uint16_t(index), {}};
            if (commandRuns(form1Description.menuTree, index) &&
                bindingIndex(form1Bindings, source, Event::Click) == noBinding)
                paths[count++] = menuPathTo(form1Description, item.name);
        });
    return std::pair{paths, count};
}();

// Statuses that a method may return, with how a report writes them.
struct StatusRow {
    Status status;
    const char* number;
};
inline constexpr StatusRow statusRows[] = {
    {0, "0 (0x00000000)"},
    {1, "1 (0x00000001)"},
    {INT_MAX, "2147483647 (0x7FFFFFFF)"},
    {-1, "-1 (0xFFFFFFFF)"},
    {INT_MIN, "-2147483648 (0x80000000)"},
    {static_cast<Status>(0x80004005), "-2147467259 (0x80004005)"},
};

} // namespace controls
