// The spell effects play through an ".e2f" set's frames: each lasts as many steps
// a frame as it shows a frame for, times the set's frame count.
#include "client/skills/SpellEffects.h"

#include "client/gfx/SpritesEx.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace {

struct LengthCase {
    const char* name;
    // Starts an effect on the set and steps it: the steps until it ended, -1 when it did not.
    std::function<int(CE2fSprite*)> play;
    int stepsPerFrame;
    int extraSteps;  // steps beyond frames x steps a frame (the later parts' starts)
};
void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

template <class T>
int StepsToEnd(T& e)
{
    if (!e.IsActive())
        return -1;
    for (int n = 1; n <= 1000; ++n) {
        e.Process(nullptr);
        if (!e.IsActive())
            return n;
    }
    return -1;
}

class SpellFrameCount : public ::testing::TestWithParam<std::tuple<LengthCase, int>> {};

TEST_P(SpellFrameCount, EffectsLastTheirStepsAFrameTimesTheFrameCount)
{
    const auto& [c, frames] = GetParam();
    const writers::SlrFrame f = writers::RleFrameOf(writers::Picture(2, 2, 3), 0xF81F, {1, 1});
    spritetest::TempArchive archive(
        {{"spell.e2f", writers::E2fFile("spell", std::vector<writers::SlrFrame>(size_t(frames), f), {})}});
    CE2fSprite set;
    ASSERT_EQ(set.Load("data\\spell.e2f"), 0);
    ASSERT_EQ(set.GetFrameCount(), frames);
    EXPECT_EQ(c.play(&set), set.GetFrameCount() * c.stepsPerFrame + c.extraSteps);
}

const LengthCase kCases[] = {
    {"PoseidonWave", [](CE2fSprite* s) { CPoseidonWave e; e.Start(nullptr, 5, 6, s, 0); return StepsToEnd(e); }, 1, 0},
    {"UsedItem", [](CE2fSprite* s) { CUsedItemEffect e; e.Start(nullptr, s, 10, 10); return StepsToEnd(e); }, 3, 0},
    {"UsedItemWave", [](CE2fSprite* s) { CUseItemWaveEffect e; e.Start(nullptr, s, 10, 10); return StepsToEnd(e); }, 3, 0},
    {"UseItem", [](CE2fSprite* s) { CUseItemEffect e; e.Start(nullptr, s, 10, 10, 0, 0); return StepsToEnd(e); }, 3, 0},
    {"FireStorm", [](CE2fSprite* s) { CFireStom e; e.Start(nullptr, 0, 0, s, 0); return StepsToEnd(e); }, 3, 0},
    // The third part starts on step 6 and plays the frames three steps each.
    {"MaximumForce", [](CE2fSprite* s) { CMaximumForce e; e.Start(nullptr, 0, 0, s, 4); return StepsToEnd(e); }, 3, 6},
};

INSTANTIATE_TEST_SUITE_P(Effects, SpellFrameCount, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(2, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<LengthCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "With" +
                                    std::to_string(std::get<1>(info.param)) + "Frames";
                         });

}  // namespace
