#pragma once

// What holds of each kind of control on every platform, one row per kind: its name in
// the tests' facts, whether it takes the focus, whether it carries a caption, and
// where its text stands, which is how each platform measures whether the text fits.
// Each platform keeps its own table of kinds (the widget or window class it makes for
// each), checked by oneRowPerKind: a kind missing from a table does not compile.

#include "descriptions/Records.h"

#include <cstddef>
#include <string_view>

namespace controls {

// How many kinds ControlKind has; the tables of kinds list them in its order.
inline constexpr std::size_t controlKindCount = 5;

// Where a control's text stands, as every platform draws it.
enum class TextPlace : std::uint8_t {
    InFrame,   // The caption centred inside a push button's frame.
    AfterMark, // The caption after the mark of a check box or an option, centred on it.
    TypedLine, // No caption: the line typed, inside the box's frame.
    AtTopLeft, // The caption at the top left of the control's box.
};

struct ControlKindFacts {
    ControlKind kind;
    std::string_view name;
    bool takesFocus;
    bool hasCaption;
    TextPlace text;
};

// clang-format off
inline constexpr ControlKindFacts controlKinds[] = {
    // kind                       name              focus  caption  text
    {ControlKind::CommandButton, "command button", true,  true,    TextPlace::InFrame},
    {ControlKind::CheckBox,      "check box",      true,  true,    TextPlace::AfterMark},
    {ControlKind::OptionButton,  "option button",  true,  true,    TextPlace::AfterMark},
    {ControlKind::TextBox,       "text box",       true,  false,   TextPlace::TypedLine},
    {ControlKind::Label,         "label",          false, true,    TextPlace::AtTopLeft},
};
// clang-format on

// Whether a table has one row for each kind, in ControlKind's order, so that a kind's
// row is found by its number.
template <class Row, std::size_t Rows> consteval bool oneRowPerKind(const Row (&rows)[Rows]) {
    if (Rows != controlKindCount)
        return false;
    for (std::size_t at = 0; at < Rows; ++at)
        if (rows[at].kind != ControlKind(at))
            return false;
    return true;
}

static_assert(oneRowPerKind(controlKinds),
              "the facts of the kinds need one row per kind, in order");
// ControlKind's last value closes the count; a kind added after it needs the count.
static_assert(std::size_t(ControlKind::Label) + 1 == controlKindCount,
              "controlKindCount does not count ControlKind's values");

constexpr const ControlKindFacts& factsOf(ControlKind kind) {
    return controlKinds[std::size_t(kind)];
}

} // namespace controls
