/*
 * Binds the Click of Form1's three menu commands, each found by name in its description, to its
 * handler; the window finds a handler by the command's place in the menu tree's order.
 */
#pragma once

#include "descriptions/Form1.h"
#include "shell/EventBinding.h"

namespace controls {

// Each runs when its command's action is triggered, given the registry and the raising instance.
void form1OptionsClick(FormRegistry& forms, FormInstance& raisedOn);
void form1CheckBoxesClick(FormRegistry& forms, FormInstance& raisedOn);
void form1InputBoxesClick(FormRegistry& forms, FormInstance& raisedOn);

// clang-format off
inline constexpr EventBinding form1Bindings[] = {
    {menuCommandNamed(form1Description, "Options"),    Event::Click, &form1OptionsClick},
    {menuCommandNamed(form1Description, "CheckBoxes"), Event::Click, &form1CheckBoxesClick},
    {menuCommandNamed(form1Description, "InputBoxes"), Event::Click, &form1InputBoxesClick},
};
// clang-format on
static_assert(bindingsHold(form1Description, form1Bindings));

} // namespace controls
