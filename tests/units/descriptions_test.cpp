// The rules that every description obeys, shown to catch descriptions that break them
// and to name the control or menu item that breaks each.

#include "descriptions/Invariants.h"

#include <gtest/gtest.h>

#include <ostream>

namespace controls {

// Each enumerator of Rule maps to its own text. The switch has no default, so only a value outside
// the listed enumerators reaches the return after it.
const char* nameOf(Rule rule) {
    switch (rule) {
    case Rule::None:
        return "no rule";
    case Rule::Names:
        return "Rule::Names";
    case Rule::TabIndexes:
        return "Rule::TabIndexes";
    case Rule::InsideClientArea:
        return "Rule::InsideClientArea";
    case Rule::NoOverlap:
        return "Rule::NoOverlap";
    case Rule::CaptionsByKind:
        return "Rule::CaptionsByKind";
    case Rule::AccessKeyMarkers:
        return "Rule::AccessKeyMarkers";
    case Rule::DistinctAccessKeys:
        return "Rule::DistinctAccessKeys";
    }
    return "an unknown rule";
}

// Google Test finds PrintTo through the argument's namespace, so declaring it inside controls
// makes a failed EXPECT_EQ on two Breach values print the rule and both names. An empty other
// prints as "".
void PrintTo(const Breach& breach, std::ostream* out) {
    *out << nameOf(breach.rule) << " at \"" << breach.name << "\" and \"" << breach.other << "\"";
}

} // namespace controls

using namespace controls;

namespace {

// The fixed width 4680 and height 3240 are the client area the InsideClientArea cases measure
// against. For example, sane's Command1 ends at 3240 + 1335 = 4575 across and 2760 + 375 = 3135
// down, both inside. The name "form" is what the title-marker case expects the breach to name.
constexpr FormDescription form(std::span<const ControlDescription> controls,
                               std::span<const MenuDescription> menu = {},
                               std::string_view caption = "Form") {
    return {"form", caption, 4680, 3240, StartUpPosition::WindowManager, controls, menu};
}

// clang-format off
constexpr ControlDescription sane[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 0},
    {"Command1", ControlKind::CommandButton, "OK",   3240, 2760, 1335, 375, 1},
};
// The second control reuses "Option1", so the Names breach names the shared name and leaves other
// empty.
constexpr ControlDescription sameName[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 0},
    {"Option1",  ControlKind::CommandButton, "OK",   3240, 2760, 1335, 375, 1},
};
// A menu item with a control's name also breaks Names, so names are unique across controls and
// menu items together.
constexpr MenuDescription nameOfAControl[] = {{"Option1", "&Sane"}};
// Index 1 is held twice and 0 by none. The expected breach names the later holder, Command1, and
// then the earlier one, Option1.
constexpr ControlDescription tabIndexTwice[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 1},
    {"Command1", ControlKind::CommandButton, "OK",   3240, 2760, 1335, 375, 1},
};
// The indexes 0 and 2 leave 1 unused, and the breach names the control after the gap.
constexpr ControlDescription tabIndexGap[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 0},
    {"Command1", ControlKind::CommandButton, "OK",   3240, 2760, 1335, 375, 2},
};
// The right edge is 3360 + 1335 = 4695, which is 15 past the width of 4680.
constexpr ControlDescription pastRightEdge[] = {
    {"Command1", ControlKind::CommandButton, "OK",   3360, 2760, 1335, 375, 0},
};
// The bottom edge is 2880 + 375 = 3255, which is 15 past the height of 3240.
constexpr ControlDescription pastBottomEdge[] = {
    {"Command1", ControlKind::CommandButton, "OK",   3240, 2880, 1335, 375, 0},
};
// A left of -15 starts outside the client area even though the right edge, 1320, is inside.
constexpr ControlDescription leftOfClientArea[] = {
    {"Command1", ControlKind::CommandButton, "OK",    -15, 2760, 1335, 375, 0},
};
// A control of zero height counts as outside the client area, not as a size of its own.
constexpr ControlDescription zeroHeight[] = {
    {"Command1", ControlKind::CommandButton, "OK",   3240, 2760, 1335,   0, 0},
};
// Option1 spans 960 to 1335 down, and Option2 starts at 1320, so the two share 15 of height at the
// same left and width.
constexpr ControlDescription overlapping[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 0},
    {"Option2",  ControlKind::OptionButton,  "Mad",  1440, 1320, 2055, 375, 1},
};
// Option2 starts at 1335, exactly where Option1 ends; the expected result of no breach shows that
// a shared edge is not an overlap.
constexpr ControlDescription touching[] = {
    {"Option1",  ControlKind::OptionButton,  "Sane", 1440,  960, 2055, 375, 0},
    {"Option2",  ControlKind::OptionButton,  "Mad",  1440, 1335, 2055, 375, 1},
};
// Captions depend on the kind: a text box must have none, and a label must have one.
constexpr ControlDescription textBoxWithCaption[] = {
    {"Text1",    ControlKind::TextBox,       "name",  600,  840, 3015, 285, 0},
};
constexpr ControlDescription labelWithoutCaption[] = {
    {"Label1",   ControlKind::Label,         std::nullopt, 600, 360, 1815, 375, 0},
};
// An access-key marker in a push button's caption breaks AccessKeyMarkers, as one in the form's
// title does.
constexpr ControlDescription markerOnAControl[] = {
    {"Command1", ControlKind::CommandButton, "&OK",  3240, 2760, 1335, 375, 0},
};
// A menu caption needs exactly one marker that is followed by a character. These four rows each
// break that: no marker, two markers, a doubled one, and one at the end.
constexpr MenuDescription noMarker[] = {{"Choices", "Choices"}};
constexpr MenuDescription twoMarkers[] = {{"Choices", "&Cho&ices"}};
constexpr MenuDescription doubledMarker[] = {{"Choices", "&&Choices"}};
constexpr MenuDescription markerLast[] = {{"Choices", "Choices&"}};
constexpr MenuDescription deepNoMarker[] = {{"ForOutputs", "For Outputs"}};
// The parent's own caption is sound, so the breach names the child, which shows that nested levels
// are checked too.
constexpr MenuDescription deepParent[] = {{"MsgBoxes", "&MsgBoxes", deepNoMarker}};
// '&O' and '&o' are one key when case is ignored. Nested under Choices, the breach names the later
// item, Other, then Options.
constexpr MenuDescription sameKeyOnOneLevel[] = {{"Options", "&Options"}, {"Other", "&other"}};
constexpr MenuDescription sameKeyDeep[] = {{"Choices", "&Choices", sameKeyOnOneLevel}};
constexpr MenuDescription sameKeyOnTwoLevels[] = {{"Options", "&Options"}};
// Outer and its child Options share the key O on different levels, which is allowed because keys
// are compared within a level.
constexpr MenuDescription keysOnTwoLevels[] = {{"Outer", "&Outer", sameKeyOnTwoLevels}};
// Choices' child reuses nameOfAControl, so "Option1" appears both nested and at the top. With no
// controls at all, this is still a Names breach.
constexpr MenuDescription sameNameDeep[] = {{"Choices", "&Choices", nameOfAControl}, {"Option1", "&Option"}};
// clang-format on

struct Case {
    const char* what;
    FormDescription description;
    Breach expected; // No rule broken when it is empty.
};

// clang-format off
const Case cases[] = {
    {"a sound form",                      form(sane),                   {}},
    {"two controls of one name",          form(sameName),               {Rule::Names, "Option1", {}}},
    {"a menu item named as a control",    form(sane, nameOfAControl),   {Rule::Names, "Option1", {}}},
    {"one name on two menu levels",       form({}, sameNameDeep),       {Rule::Names, "Option1", {}}},
    {"a tab index used twice",            form(tabIndexTwice),          {Rule::TabIndexes, "Command1", "Option1"}},
    {"a gap in the tab indexes",          form(tabIndexGap),            {Rule::TabIndexes, "Command1", {}}},
    {"past the right edge",               form(pastRightEdge),          {Rule::InsideClientArea, "Command1", {}}},
    {"past the bottom edge",              form(pastBottomEdge),         {Rule::InsideClientArea, "Command1", {}}},
    {"left of the client area",           form(leftOfClientArea),       {Rule::InsideClientArea, "Command1", {}}},
    {"no height",                         form(zeroHeight),             {Rule::InsideClientArea, "Command1", {}}},
    {"two options overlapping",           form(overlapping),            {Rule::NoOverlap, "Option2", "Option1"}},
    {"two options touching",              form(touching),               {}},
    {"a text box with a caption",         form(textBoxWithCaption),     {Rule::CaptionsByKind, "Text1", {}}},
    {"a label without one",               form(labelWithoutCaption),    {Rule::CaptionsByKind, "Label1", {}}},
    {"a marker on a push button",         form(markerOnAControl),       {Rule::AccessKeyMarkers, "Command1", {}}},
    {"a marker in the title",             form(sane, {}, "&Form"),      {Rule::AccessKeyMarkers, "form", {}}},
    {"a menu caption without a marker",   form({}, noMarker),           {Rule::AccessKeyMarkers, "Choices", {}}},
    {"two markers",                       form({}, twoMarkers),         {Rule::AccessKeyMarkers, "Choices", {}}},
    {"a doubled marker",                  form({}, doubledMarker),      {Rule::AccessKeyMarkers, "Choices", {}}},
    {"a marker at the end",               form({}, markerLast),         {Rule::AccessKeyMarkers, "Choices", {}}},
    {"no marker in a sub-sub-menu",       form({}, deepParent),         {Rule::AccessKeyMarkers, "ForOutputs", {}}},
    {"one key twice, in either case",     form({}, sameKeyDeep),        {Rule::DistinctAccessKeys, "Other", "Options"}},
    {"one key on two levels",             form({}, keysOnTwoLevels),    {}},
};
// clang-format on

} // namespace

// firstBreach returns only the first breach found, so each case is built to break a single rule.
// SCOPED_TRACE labels a failure with the case's text.
TEST(Descriptions, EachRuleCatchesWhatBreaksIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstBreach(c.description), c.expected);
    }
}
