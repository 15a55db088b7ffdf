// Tables of the kinds of control that must not compile, as each platform's table of
// the widget or window class it makes for each kind is checked. The build of each
// case is expected to fail with the check's message; case 0 is the sound table that
// shows the file compiles otherwise.

#include "descriptions/ControlKinds.h"

namespace controls {

struct Row {
    ControlKind kind;
    int made;
};

#if BROKEN_CASE == 0
constexpr Row rows[] = {{ControlKind::CommandButton, 1},
                        {ControlKind::CheckBox, 2},
                        {ControlKind::OptionButton, 3},
                        {ControlKind::TextBox, 4},
                        {ControlKind::Label, 5}};
#elif BROKEN_CASE == 1
// A kind without its row.
constexpr Row rows[] = {{ControlKind::CommandButton, 1},
                        {ControlKind::CheckBox, 2},
                        {ControlKind::OptionButton, 3},
                        {ControlKind::TextBox, 4}};
#elif BROKEN_CASE == 2
// Every kind, out of order, so that a row found by its kind's number is another's.
constexpr Row rows[] = {{ControlKind::CommandButton, 1},
                        {ControlKind::OptionButton, 3},
                        {ControlKind::CheckBox, 2},
                        {ControlKind::TextBox, 4},
                        {ControlKind::Label, 5}};
#endif
static_assert(oneRowPerKind(rows), "a table of kinds without one row per kind, in order");

} // namespace controls
