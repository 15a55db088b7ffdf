/*
 * Ties the foo window's push-button Click to fooCommand1Click, checked against its description
 * when the program compiles.
 */
#pragma once

#include "descriptions/foo.h"
#include "shell/EventBinding.h"

namespace controls {

void fooCommand1Click(FormRegistry& forms, FormInstance& raisedOn);

inline constexpr EventBinding fooBindings[] = {
    {controlNamed(fooDescription, "Command1"), Event::Click, &fooCommand1Click},
};
static_assert(bindingsHold(fooDescription, fooBindings));

} // namespace controls
