#pragma once

// Steps that the stream of a user's random steps has always drawn from their seeds:
// the Linux model test's soaks ran on them, and a soak's seeds are worth repeating,
// on either platform, only while each seed draws what it drew. Among them are resizes,
// whose two sides are drawn in an order of their own, and texts with characters that
// a report escapes. The Linux units and the Windows test inside the process both
// check them, each with its own compiler and standard library.

#include "UserModel.h"

#include <random>
#include <string>
#include <string_view>

namespace controls::model {

struct DrawnStep {
    unsigned seed;
    int step; // The step's place in its seed's episode, from 0.
    std::string_view described;
};

// clang-format off
inline constexpr DrawnStep drawnSteps[] = {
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

// What the stream draws at a row's place, as a report tells it.
inline std::string drawn(const DrawnStep& row) {
    std::mt19937 rng(row.seed);
    Step step;
    for (int at = 0; at <= row.step; ++at)
        step = randomStep(rng);
    return describe(step);
}

} // namespace controls::model
