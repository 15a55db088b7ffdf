/*
 * Ties the check window's push-button Click to checkCommand1Click; the static assertion checks the
 * binding against the description when compiling.
 */
#pragma once

#include "descriptions/check.h"
#include "shell/EventBinding.h"

namespace controls {

void checkCommand1Click(FormRegistry& forms, FormInstance& raisedOn);

inline constexpr EventBinding checkBindings[] = {
    {controlNamed(checkDescription, "Command1"), Event::Click, &checkCommand1Click},
};
static_assert(bindingsHold(checkDescription, checkBindings));

} // namespace controls
