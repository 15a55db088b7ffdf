#pragma once

// The rules that every form description obeys. Each description asserts them where
// it is defined, so a broken one does not compile, and the error names the rule and
// the control or menu item that breaks it.

#include "descriptions/ControlKinds.h"
#include "descriptions/Records.h"

#include <cstddef>
#include <cstdint>

namespace controls {

// Calls visit(item, siblings) for every item of the tree, parents before their sub-items.
template <class Visit>
constexpr void forEachMenuItem(std::span<const MenuDescription> menu, Visit&& visit) {
    for (const MenuDescription& item : menu) {
        visit(item, menu);
        forEachMenuItem(item.subItems, visit);
    }
}

constexpr std::size_t countMarkers(std::string_view text) {
    std::size_t markers = 0;
    for (char c : text)
        markers += c == '&' ? 1 : 0;
    return markers;
}

constexpr char toLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The access key of a menu caption, lower-cased: the character after its one "&".
constexpr char accessKey(std::string_view caption) {
    const std::size_t marker = caption.find('&');
    return marker + 1 < caption.size() ? toLowerAscii(caption[marker + 1]) : '\0';
}

// The rules that a description can break, each checked below.
enum class Rule : std::uint8_t {
    None,
    Names,              // Every control and menu item has a name, and no other has it.
    TabIndexes,         // On a form with n controls the tab indexes are 0 to n - 1, each once.
    InsideClientArea,   // A control has a size and lies wholly inside the client area.
    NoOverlap,          // No two controls overlap.
    CaptionsByKind,     // A control has a caption where its kind carries one (ControlKinds.h).
    AccessKeyMarkers,   // A menu caption has one "&", not last; no other caption has one.
    DistinctAccessKeys, // No two items of the menu bar or of one sub-menu share a key.
};

// The first rule that a description breaks, with the control or menu item that
// breaks it and, for a rule about two, the other one.
struct Breach {
    Rule rule = Rule::None;
    std::string_view name;
    std::string_view other;

    friend constexpr bool operator==(const Breach&, const Breach&) = default;
};

constexpr Breach namesBreach(const FormDescription& form) {
    Breach breach;
    // The items and controls already seen, each against every later one.
    auto check = [&](std::string_view name) {
        if (breach.rule != Rule::None)
            return;
        std::size_t holders = 0;
        for (const ControlDescription& control : form.controls)
            holders += control.name == name ? 1 : 0;
        forEachMenuItem(form.menuTree, [&](const MenuDescription& item, auto) {
            holders += item.name == name ? 1 : 0;
        });
        if (name.empty() || holders != 1)
            breach = {Rule::Names, name, {}};
    };
    for (const ControlDescription& control : form.controls)
        check(control.name);
    forEachMenuItem(form.menuTree, [&](const MenuDescription& item, auto) { check(item.name); });
    return breach;
}

constexpr Breach tabIndexesBreach(const FormDescription& form) {
    const std::size_t n = form.controls.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ControlDescription& control = form.controls[i];
        if (control.tabIndex < 0 || std::size_t(control.tabIndex) >= n)
            return {Rule::TabIndexes, control.name, {}};
        for (std::size_t j = 0; j < i; ++j)
            if (form.controls[j].tabIndex == control.tabIndex)
                return {Rule::TabIndexes, control.name, form.controls[j].name};
    }
    return {};
}

constexpr Breach insideClientAreaBreach(const FormDescription& form) {
    for (const ControlDescription& c : form.controls)
        if (c.width <= 0 || c.height <= 0 || c.left < 0 || c.top < 0 ||
            c.left + c.width > form.clientWidth || c.top + c.height > form.clientHeight)
            return {Rule::InsideClientArea, c.name, {}};
    return {};
}

constexpr bool overlap(const ControlDescription& a, const ControlDescription& b) {
    return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
           b.top < a.top + a.height;
}

constexpr Breach noOverlapBreach(const FormDescription& form) {
    const auto controls = form.controls;
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (overlap(controls[i], controls[j]))
                return {Rule::NoOverlap, controls[i].name, controls[j].name};
    return {};
}

constexpr Breach captionsByKindBreach(const FormDescription& form) {
    for (const ControlDescription& control : form.controls)
        if (control.caption.has_value() != factsOf(control.kind).hasCaption)
            return {Rule::CaptionsByKind, control.name, {}};
    return {};
}

constexpr Breach accessKeyMarkersBreach(const FormDescription& form) {
    if (countMarkers(form.caption) != 0)
        return {Rule::AccessKeyMarkers, form.name, {}};
    for (const ControlDescription& control : form.controls)
        if (countMarkers(control.caption.value_or("")) != 0)
            return {Rule::AccessKeyMarkers, control.name, {}};
    Breach breach;
    forEachMenuItem(form.menuTree, [&](const MenuDescription& item, auto) {
        const std::size_t marker = item.caption.find('&');
        if (breach.rule == Rule::None &&
            (countMarkers(item.caption) != 1 || marker + 1 >= item.caption.size()))
            breach = {Rule::AccessKeyMarkers, item.name, {}};
    });
    return breach;
}

constexpr Breach distinctAccessKeysBreach(const FormDescription& form) {
    Breach breach;
    forEachMenuItem(form.menuTree, [&](const MenuDescription& item, auto siblings) {
        for (const MenuDescription& other : siblings) {
            if (&other == &item)
                break;
            if (breach.rule == Rule::None && accessKey(other.caption) == accessKey(item.caption))
                breach = {Rule::DistinctAccessKeys, item.name, other.name};
        }
    });
    return breach;
}

constexpr Breach firstBreach(const FormDescription& form) {
    for (Breach (*rule)(const FormDescription&) :
         {namesBreach, tabIndexesBreach, insideClientAreaBreach, noOverlapBreach,
          captionsByKindBreach, accessKeyMarkersBreach, distinctAccessKeysBreach})
        if (const Breach breach = rule(form); breach.rule != Rule::None)
            return breach;
    return {};
}

// A name as a compile-time value, so that a compiler's message can show it.
template <std::size_t N> struct NameText {
    char text[N + 1] = {};
    consteval NameText(std::string_view name) {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = name[i];
    }
};

// Holds for a sound description. For a broken one it does not compile, and the
// compiler's message gives the rule's sentence below, with the name of the control or
// menu item that breaks it and of the other one where there are two.
template <Rule rule, NameText name, NameText other> consteval bool descriptionHolds() {
    switch (rule) {
    case Rule::None:
        return true;
    case Rule::Names:
        throw "a control or menu item has no name, or one that another has";
    case Rule::TabIndexes:
        throw "a tab index is outside 0 to n - 1, or another control has it";
    case Rule::InsideClientArea:
        throw "a control has no size, or does not lie wholly inside the client area";
    case Rule::NoOverlap:
        throw "a control overlaps the other";
    case Rule::CaptionsByKind:
        throw "a text box has a caption, or another kind of control has none";
    case Rule::AccessKeyMarkers:
        throw "a menu caption needs one access-key marker, not last; no other caption has one";
    case Rule::DistinctAccessKeys:
        throw "a menu item has the access key of the other item on its level";
    }
    return false;
}

// Asserts that a description obeys every rule; a broken one does not compile.
#define CONTROLS_CHECK_DESCRIPTION(form)                                                           \
    static_assert(::controls::descriptionHolds<                                                    \
                  ::controls::firstBreach(form).rule,                                              \
                  ::controls::NameText<::controls::firstBreach(form).name.size()>(                 \
                      ::controls::firstBreach(form).name),                                         \
                  ::controls::NameText<::controls::firstBreach(form).other.size()>(                \
                      ::controls::firstBreach(form).other)>())

} // namespace controls
