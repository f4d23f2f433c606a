// An ".e2f" set's frame count: the frames its file holds, each one reachable,
// none past them, none once the frames are freed or the member is missing.
#include "client/gfx/SpritesEx.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using namespace spritetest;

namespace {

// Writes ".e2f" sets with a known number of frames into a temporary archive, loads them and
// compares the reported count with the frames that can be fetched. Each case supplies a frame
// count and says whether an animation is stored too; a separate test covers a name the archive
// lacks.
struct FrameCountCase {
    const char* name;
    int frames;
    bool withAnimation;
};
// GoogleTest finds this by argument lookup and prints the case name instead of raw bytes.
void PrintTo(const FrameCountCase& c, std::ostream* os) { *os << c.name; }

class E2fFrameCount : public ::testing::TestWithParam<FrameCountCase> {};

TEST_P(E2fFrameCount, IsTheNumberOfFramesInTheFile)
{
    const FrameCountCase& c = GetParam();
    const writers::SlrFrame f = writers::RleFrameOf(writers::Picture(2, 2, 3), 0xF81F, {1, 1});
    std::vector<writers::Animation> anims;
    // Having an animation in some cases shows that animations don't add to the frame count.
    if (c.withAnimation)
        anims.push_back({"SWING", 0, {{0, 0, 0, ""}}});
    TempArchive archive({{"trail.e2f", writers::E2fFile("trail", std::vector<writers::SlrFrame>(size_t(c.frames), f), anims)}});
    CE2fSprite set;
    ASSERT_EQ(set.Load("data\\trail.e2f"), 0);
    ASSERT_EQ(set.GetFrameCount(), c.frames);
    for (int i = 0; i < c.frames; ++i)
        EXPECT_NE(set.GetFrame(i), nullptr) << i;
    // Indexes start at 0, so with five frames index 5 is the first invalid one. With no frames the
    // loop is skipped and index 0 must give null.
    EXPECT_EQ(set.GetFrame(c.frames), nullptr);
    set.FreeFrames();
    EXPECT_EQ(set.GetFrameCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, E2fFrameCount,
                         ::testing::Values(FrameCountCase{"NoFrames", 0, false}, FrameCountCase{"OneFrame", 1, true},
                                           FrameCountCase{"ThreeFrames", 3, false},
                                           FrameCountCase{"FiveFramesAndAnAnimation", 5, true}),
                         [](const ::testing::TestParamInfo<FrameCountCase>& info) { return std::string(info.param.name); });

TEST(E2fFrameCountMissing, AMissingMemberLeavesNoFrames)
{
    TempArchive archive({});
    CE2fSprite set;
    EXPECT_EQ(set.Load("data\\nothing.e2f"), -1);
    EXPECT_EQ(set.GetFrameCount(), 0);
}

}  // namespace
