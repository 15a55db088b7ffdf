// Bindings that must not compile. The build of each case is expected to fail with the
// message of the rule it breaks; case 0 is the sound binding that shows the file
// compiles otherwise.

#include "program/Program.h"

namespace controls {

void handler(FormRegistry&, FormInstance&) {}

#if BROKEN_CASE == 0
constexpr EventBinding bindings[] = {
    {controlNamed(fooDescription, "Command1"), Event::Click, &handler}};
static_assert(bindingsHold(fooDescription, bindings));
#elif BROKEN_CASE == 1
// No control of this name on foo.
constexpr EventBinding binding{controlNamed(fooDescription, "Command2"), Event::Click, &handler};
#elif BROKEN_CASE == 2
// No menu item of this name on Form1.
constexpr EventBinding binding{menuCommandNamed(form1Description, "Quit"), Event::Click, &handler};
#elif BROKEN_CASE == 3
// MsgBoxes opens a sub-menu; it is not a command.
constexpr EventBinding binding{menuCommandNamed(form1Description, "MsgBoxes"), Event::Click,
                               &handler};
#elif BROKEN_CASE == 4
// Bound on the wrong form's table.
constexpr EventBinding bindings[] = {
    {controlNamed(fooDescription, "Command1"), Event::Click, &handler}};
static_assert(bindingsHold(checkDescription, bindings));
#elif BROKEN_CASE == 5
// One event of one control bound twice.
constexpr EventBinding bindings[] = {
    {controlNamed(fooDescription, "Command1"), Event::Click, &handler},
    {controlNamed(fooDescription, "Command1"), Event::Click, &handler}};
static_assert(bindingsHold(fooDescription, bindings));
#endif

} // namespace controls
