// The stream of a user's random steps. The model tests of both platforms draw their
// steps from it, and a soak's seeds are worth repeating only while a seed draws the
// steps it drew before: these rows are steps that the stream has always drawn (the
// Linux model test's soaks ran on them), among them a resize, whose two sides are
// drawn in an order of their own, and texts with characters that a report escapes.

#include "UserModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

using namespace controls;

namespace {

struct DrawnStep {
    unsigned seed;
    int step; // The step's place in its seed's episode, from 0.
    std::string_view described;
};

// clang-format off
constexpr DrawnStep drawnSteps[] = {
    {1,    0, "frame close of quest"},
    {1,    1, "undo on foo"},
    {1,    2, "Alt+E"},
    {1,    3, "item without handler 0 by mouse"},
    {1,    4, "push button of check"},
    {1,    6, "resize check to 447x402"},
    {1,    8, "command 2 by keys"},
    {1,   11, "item without handler 2 by keys"},
    {2,    6, "type \"a\\u0009bdéjà\" on check"},
    {2,    7, "click Check2 on check"},
    {2,    9, "resize check to 672x263"},
    {2500, 4, "redo on quest"},
    {2500, 5, "paste \"the Holy Grail\\u200f\\u202eمرحبا1234567890déjà vu😀...\" (156 characters) on quest"},
    {2500, 8, "click Text2 on quest"},
};
// clang-format on

TEST(UserModelStream, SeedsDrawTheStepsTheyAlwaysDrew) {
    for (const DrawnStep& row : drawnSteps) {
        std::mt19937 rng(row.seed);
        model::Step step;
        for (int at = 0; at <= row.step; ++at)
            step = model::randomStep(rng);
        EXPECT_EQ(model::describe(step), row.described)
            << "seed " << row.seed << ", step " << row.step;
    }
}

bool wellFormed(std::u16string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool high = text[at] >= 0xD800 && text[at] <= 0xDBFF;
        const bool low = text[at] >= 0xDC00 && text[at] <= 0xDFFF;
        if (high && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            ++at;
        else if (high || low)
            return false;
    }
    return true;
}

} // namespace

// Every step of an episode is one that a platform can apply: its form, its control
// or menu item, and for text, well-formed UTF-16, with no half of a pair.
TEST(UserModelStream, EveryStepIsOneThatCanBeApplied) {
    for (unsigned seed = 1; seed <= 50; ++seed) {
        std::mt19937 rng(seed);
        for (int at = 0; at < model::stepsPerEpisode; ++at) {
            const model::Step step = model::randomStep(rng);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + model::describe(step));
            ASSERT_LT(step.form, int(secondaryForms.size()));
            switch (step.action) {
            case model::Action::CommandByKeys:
            case model::Action::CommandByMouse:
                EXPECT_FALSE(model::commandPath(step.control).empty());
                break;
            case model::Action::ItemWithoutHandlerByKeys:
            case model::Action::ItemWithoutHandlerByMouse:
                EXPECT_FALSE(model::idlePath(step.control).empty());
                break;
            case model::Action::Click:
                EXPECT_LT(std::size_t(step.control),
                          descriptionOf(secondaryForms[step.form]).controls.size());
                break;
            case model::Action::Type:
            case model::Action::Commit:
            case model::Action::Paste:
                // Empty where a text of one unit lost the half pair that it was cut to:
                // a commit of nothing is a step of its own.
                EXPECT_TRUE(wellFormed(step.text));
                break;
            case model::Action::Resize:
                EXPECT_GE(step.size.width, 80);
                EXPECT_GE(step.size.height, 60);
                break;
            default:
                break;
            }
        }
    }
}
