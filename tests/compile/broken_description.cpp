// Descriptions that must not compile. The build of each case is expected to fail with
// the rule it breaks and the control or menu item that breaks it; case 0 is the sound
// description that shows the file compiles otherwise.

#include "descriptions/Invariants.h"

namespace controls {

// clang-format off
#if BROKEN_CASE == 0
constexpr ControlDescription controls[] = {
    {"Label2",  ControlKind::Label,         "What is your quest?", 600, 1680, 2895, 255, 0},
    {"Text2",   ControlKind::TextBox,       std::nullopt,          600, 2040, 3135, 285, 1},
};
#elif BROKEN_CASE == 1
// The text box reaches up into its label.
constexpr ControlDescription controls[] = {
    {"Label2",  ControlKind::Label,         "What is your quest?", 600, 1680, 2895, 255, 0},
    {"Text2",   ControlKind::TextBox,       std::nullopt,          600, 1920, 3135, 285, 1},
};
#elif BROKEN_CASE == 2
// Two push buttons of one name.
constexpr ControlDescription controls[] = {
    {"Command", ControlKind::CommandButton, "OK",                 3240, 2760, 1335, 375, 0},
    {"Command", ControlKind::CommandButton, "Cancel",              600, 2760, 1335, 375, 1},
};
#endif
#if BROKEN_CASE == 3
constexpr ControlDescription controls[] = {
    {"Command1", ControlKind::CommandButton, "OK",                3240, 2760, 1335, 375, 0},
};
// A menu caption without its access-key marker.
constexpr MenuDescription menu[] = {{"Cheese", "Cheese"}};
#else
constexpr std::span<const MenuDescription> menu = {};
#endif
// clang-format on

constexpr FormDescription form{"form",   "Form", 4680, 3240, StartUpPosition::WindowManager,
                               controls, menu};
CONTROLS_CHECK_DESCRIPTION(form);

} // namespace controls
