// The stream of a user's random steps, which the model tests of both platforms draw
// their steps from: each seed draws the steps that it always drew (DrawnSteps.h), and
// every step is one that a platform can apply.

#include "DrawnSteps.h"
#include "UserModel.h"

#include <gtest/gtest.h>

#include <random>
#include <string_view>

using namespace controls;

namespace {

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

TEST(UserModelStream, SeedsDrawTheStepsTheyAlwaysDrew) {
    for (const model::DrawnStep& row : model::drawnSteps)
        EXPECT_EQ(model::drawn(row), row.described) << "seed " << row.seed << ", step " << row.step;
}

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
