#pragma once

// Event bindings: which handler an event of a control or menu item runs. A binding
// names its source at compile time; the lookup below fails to compile when the
// name is missing from the form's description, so nothing is looked up at run time.

#include "descriptions/Invariants.h"

#include <cstdint>

namespace controls {

class FormRegistry;
class FormInstance;

enum class Event : std::uint8_t { Click };

// A handler gets the registry through which it reaches forms, and the instance on
// which the event fired.
using Handler = void (*)(FormRegistry& forms, FormInstance& raisedOn);

// The control or the menu item that raises an event, by its place in its form's
// description: a control by its index in the control list, a menu item by its
// index in the tree's order, parents before their sub-items. Sources are plain
// numbers, so they compare the same at compile time in every build.
struct EventSource {
    enum class Kind : std::uint8_t { Control, MenuItem };

    Kind kind;
    std::uint16_t index;
    std::string_view form; // The form's name, so that a binding cannot stray to another form.

    friend constexpr bool operator==(const EventSource&, const EventSource&) = default;
};

struct EventBinding {
    EventSource source;
    Event event;
    Handler handler;
};

// The control of the given name; it does not compile when the form has none.
consteval EventSource controlNamed(const FormDescription& form, std::string_view name) {
    for (std::size_t index = 0; index < form.controls.size(); ++index)
        if (form.controls[index].name == name)
            return {EventSource::Kind::Control, std::uint16_t(index), form.name};
    throw "the form has no control of this name";
}

// Calls visit(item, index) for every item of the tree, in the order that numbers them.
template <class Visit>
constexpr void forEachNumberedMenuItem(std::span<const MenuDescription> menu, Visit&& visit) {
    std::size_t index = 0;
    forEachMenuItem(menu, [&](const MenuDescription& item, auto) { visit(item, index++); });
}

// How many items a menu item holds below it, at every depth.
constexpr std::size_t itemsBelow(const MenuDescription& item) {
    std::size_t count = 0;
    forEachMenuItem(item.subItems, [&](const MenuDescription&, auto) { ++count; });
    return count;
}

// Calls visit(item, index) for the items of one level of a tree, numbered as the
// whole tree numbers them, where the level's first item has the index first. The
// sub-items of an item of index i are the level whose first index is i + 1: a builder
// that makes the tree level by level numbers it as the bindings do.
template <class Visit>
constexpr void forEachItemOfLevel(std::span<const MenuDescription> level, std::size_t first,
                                  Visit&& visit) {
    for (const MenuDescription& item : level) {
        visit(item, first);
        first += 1 + itemsBelow(item);
    }
}

// Whether the item of a menu tree numbered so is a command that can be carried out: an
// item without sub-items, enabled, under parents that are all enabled too. A command
// that cannot be is never run, whoever names it (another program may).
constexpr bool commandRuns(std::span<const MenuDescription> menu, std::size_t number) {
    std::size_t index = 0;
    bool runs = false;
    const auto walk = [&](auto&& self, std::span<const MenuDescription> items,
                          bool parentsEnabled) -> void {
        for (const MenuDescription& item : items) {
            const bool enabled = parentsEnabled && item.enabled;
            if (index++ == number)
                runs = enabled && item.subItems.empty();
            self(self, item.subItems, enabled);
        }
    };
    walk(walk, menu, true);
    return runs;
}

// The menu command of the given name; it does not compile when the form has no such
// item, or when the item opens a sub-menu and so is not a command.
consteval EventSource menuCommandNamed(const FormDescription& form, std::string_view name) {
    std::size_t found = 0;
    bool opensSubMenu = false;
    forEachNumberedMenuItem(form.menuTree, [&](const MenuDescription& item, std::size_t index) {
        if (item.name == name) {
            found = index + 1;
            opensSubMenu = !item.subItems.empty();
        }
    });
    if (found == 0)
        throw "the form has no menu item of this name";
    if (opensSubMenu)
        throw "an item with sub-items opens its sub-menu and takes no handler";
    return {EventSource::Kind::MenuItem, std::uint16_t(found - 1), form.name};
}

constexpr bool belongsTo(const FormDescription& form, const EventSource& source) {
    if (source.form != form.name)
        return false;
    if (source.kind == EventSource::Kind::Control)
        return source.index < form.controls.size();
    bool isCommand = false;
    forEachNumberedMenuItem(form.menuTree, [&](const MenuDescription& item, std::size_t index) {
        isCommand = isCommand || (index == source.index && item.subItems.empty());
    });
    return isCommand;
}

enum class BindingRule : std::uint8_t { None, OnThisForm, BoundOnce };

// The first rule that the bindings break: every binding names a control or a menu
// command of this form, and each event of a source has at most one handler.
constexpr BindingRule bindingsBreach(const FormDescription& form,
                                     std::span<const EventBinding> bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        if (!belongsTo(form, bindings[i].source))
            return BindingRule::OnThisForm;
        for (std::size_t j = i + 1; j < bindings.size(); ++j)
            if (bindings[i].source == bindings[j].source && bindings[i].event == bindings[j].event)
                return BindingRule::BoundOnce;
    }
    return BindingRule::None;
}

constexpr bool bindingsFit(const FormDescription& form, std::span<const EventBinding> bindings) {
    return bindingsBreach(form, bindings) == BindingRule::None;
}

// Holds when the bindings fit the form; otherwise it does not compile, and the
// compiler's message gives the sentence of the rule that is broken.
consteval bool bindingsHold(const FormDescription& form, std::span<const EventBinding> bindings) {
    switch (bindingsBreach(form, bindings)) {
    case BindingRule::None:
        return true;
    case BindingRule::OnThisForm:
        throw "a binding names a control or menu command that is not on this form";
    case BindingRule::BoundOnce:
        throw "one event of a control or menu command is bound twice";
    }
    return false;
}

inline constexpr std::size_t noBinding = std::size_t(-1);

// The place in the table of the binding of an event of a source, or noBinding. The
// bindings are the form's own, checked when they compile, so the source's kind and
// place identify it and no name is compared at run time.
constexpr std::size_t bindingIndex(std::span<const EventBinding> bindings,
                                   const EventSource& source, Event event) {
    for (std::size_t index = 0; index < bindings.size(); ++index)
        if (bindings[index].source.kind == source.kind &&
            bindings[index].source.index == source.index && bindings[index].event == event)
            return index;
    return noBinding;
}

// The handler bound to an event of a source, or none.
constexpr Handler boundHandler(std::span<const EventBinding> bindings, const EventSource& source,
                               Event event) {
    const std::size_t index = bindingIndex(bindings, source, event);
    return index == noBinding ? nullptr : bindings[index].handler;
}

} // namespace controls
