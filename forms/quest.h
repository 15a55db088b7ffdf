/*
 * Binds the quest window's Command1 Click to its handler; bindingsHold checks the binding against
 * the description when the program compiles.
 */
#pragma once

#include "descriptions/quest.h"
#include "shell/EventBinding.h"

namespace controls {

void questCommand1Click(FormRegistry& forms, FormInstance& raisedOn);

inline constexpr EventBinding questBindings[] = {
    {controlNamed(questDescription, "Command1"), Event::Click, &questCommand1Click},
};
static_assert(bindingsHold(questDescription, questBindings));

} // namespace controls
