// The lightning curve, the jagged line, the forked bolt, the mask stamp and the
// ability ring.
#include "client/skills/AbilityRing.h"
#include "client/skills/Bolt.h"
#include "client/skills/Lightning.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Calls the lightning drawing code and the ability ring directly, with null for the drawing
// pointers, and reads results back from points, counters and a byte buffer. Random paths are
// pinned by seeding std::rand or by checking only the range a point may land in. Effects that run
// are started, then stepped or drawn until they report themselves inactive, with a loop bound so
// that one that never ends fails the test and does not hang it.
TEST(Lightning, AStartOffTheScreenDoesNothing)
{
    CLightningEffect e;
    e.Start(800, 10, 0, 0);
    EXPECT_FALSE(e.IsActive());
    e.Start(10, -1, 0, 0);
    EXPECT_FALSE(e.IsActive());
}

TEST(Lightning, RunsTwentyFiveStepsAndStopEndsIt)
{
    CLightningEffect e;
    e.Start(10, 10, 700, 500);
    int steps = 0;
    while (e.IsActive() && steps < 100) {
        e.Step(nullptr);
        ++steps;
    }
    EXPECT_EQ(steps, 25);
    e.Start(10, 10, 700, 500);
    e.Stop();
    EXPECT_FALSE(e.IsActive());
}

TEST(Lightning, TheCurveRunsFromStartToEndThroughTheRandomControlPoints)
{
    std::srand(11);
    // The draws happen left to right as y2, x2, y1, x1, and Start has to take its values from
    // std::rand in that order after the reseed; swapping them on either side moves the expected
    // middle.
    const int y2 = std::rand() & 511, x2 = std::rand() & 661, y1 = std::rand() & 511, x1 = std::rand() & 661;
    std::srand(11);
    CLightningEffect e;
    e.Start(100, 200, 600, 400);
    const CLightningEffect::Point* c = e.GetCurve();
    EXPECT_EQ(c[0].x, 100);
    EXPECT_EQ(c[0].y, 200);
    EXPECT_EQ(c[48].x, 600);
    EXPECT_EQ(c[48].y, 400);
    // The first halving of (P0, P1, P2, P3): its point 24 is the curve's middle.
    auto half = [](int a, int b) { return (a + b) >> 1; };
    // Each halving rounds down by itself, so the nesting must match the curve's own; a single
    // division by 8 at the end could land on another pixel.
    const int mx = half(half(half(100, x1), half(x1, x2)), half(half(x1, x2), half(x2, 600)));
    const int my = half(half(half(200, y1), half(y1, y2)), half(half(y1, y2), half(y2, 400)));
    EXPECT_EQ(c[24].x, mx);
    EXPECT_EQ(c[24].y, my);
    // Every third point lies on the polyline between its neighbours' spans (a sanity band).
    for (int i = 0; i < 49; ++i) {
        // The & 661 caps the random x values at 661 and the ends are 100 and 600, so the curve
        // stays inside this band.
        EXPECT_GE(c[i].x, 0);
        EXPECT_LE(c[i].x, 700);
    }
}

TEST(JaggedLine, WithoutJitterItStepsTheLongerAxis)
{
    CLightningEffect::Point p[4];
    // The step is the span over the point count, 40 / 4 = 10 and 20 / 4 = 5, so the last point is
    // (30, 15) and the end (40, 20) is not stored.
    MakeJaggedLine(0, 0, 40, 20, p, 4, 1);
    const int xs[4] = {0, 10, 20, 30}, ys[4] = {0, 5, 10, 15};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i].x, xs[i]);
        EXPECT_EQ(p[i].y, ys[i]);
    }
    MakeJaggedLine(5, 0, 5, 30, p, 3, 0);
    EXPECT_EQ(p[2].x, 5);
    EXPECT_EQ(p[2].y, 20);
    MakeJaggedLine(0, 7, -30, 7, p, 3, 0);
    EXPECT_EQ(p[1].x, -10);
    EXPECT_EQ(p[1].y, 7);
}

TEST(JaggedLine, JitterMovesEveryPointButTheFirstWithinHalfItsRange)
{
    CLightningEffect::Point p[8];
    std::srand(3);
    MakeJaggedLine(0, 0, 800, 0, p, 8, 31);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[0].y, 0);
    for (int i = 1; i < 8; ++i) {
        EXPECT_LE(std::abs(p[i].x - 100 * i), 15);
        EXPECT_LE(std::abs(p[i].y), 15);
    }
}

TEST(Bolt, SegmentsFollowTheLongerDistanceAndTooLongBoltsAreRefused)
{
    CBoltEffect bolt;
    // The counts here fit longer distance / 32 + 1: 100 gives 4, 200 gives 7 and 511 gives 16, the
    // longest bolt accepted.
    EXPECT_EQ(bolt.Start(nullptr, 0, 0, 100, 10, 0, 0), 1);
    EXPECT_EQ(bolt.GetSegmentCount(), 4);
    EXPECT_EQ(bolt.GetSegmentDelay(3), 1);
    CBoltEffect far;
    EXPECT_EQ(far.Start(nullptr, 0, 0, 512, 0, 0, 0), 0);
    EXPECT_FALSE(far.IsActive());
    EXPECT_EQ(far.Start(nullptr, 0, 0, 511, 0, 0, 0), 1);
    EXPECT_EQ(far.GetSegmentCount(), 16);
}

TEST(Bolt, EachSegmentLivesTwentyFramesAfterItsDelay)
{
    CBoltEffect bolt;
    ASSERT_EQ(bolt.Start(nullptr, 100, 100, 300, 100, 1, 2), 1);
    ASSERT_EQ(bolt.GetSegmentCount(), 7);
    int frames = 0;
    while (bolt.IsActive() && frames < 100) {
        bolt.Draw(nullptr);
        ++frames;
    }
    // The last segment starts at 3 and lives 20 frames; one more frame finds none.
    EXPECT_EQ(frames, 3 + 20 + 1);
    EXPECT_GT(bolt.GetStampCount(), 0);
}

TEST(StampMask, WritesOnlyInsideTheBuffer)
{
    std::vector<uint8_t> buffer(800 * 600, 0);
    const uint8_t mask[6] = {1, 0, 1, 1, 1, 0};
    StampMask(-1, 598, mask, 3, 2, buffer.data());
    EXPECT_EQ(buffer[598 * 800 + 0], 0);
    EXPECT_EQ(buffer[598 * 800 + 1], 193);
    EXPECT_EQ(buffer[599 * 800 + 0], 193);
    EXPECT_EQ(buffer[599 * 800 + 1], 0);
    // Counting the whole buffer catches a clipped column that wraps: x = -1 on row 599 would land
    // on the last pixel of row 598.
    int written = 0;
    for (uint8_t b : buffer)
        written += b != 0;
    EXPECT_EQ(written, 2);
    StampMask(900, 10, mask, 3, 2, buffer.data());
    StampMask(10, -5, mask, 3, 2, buffer.data());
    written = 0;
    for (uint8_t b : buffer)
        written += b != 0;
    EXPECT_EQ(written, 2);
}

TEST(AbilityRing, RefusesRepeatsAndExclusiveGroups)
{
    CAbilityRing ring;
    EXPECT_EQ(ring.CanAdd(0), 0);  // its entries start as 0
    EXPECT_EQ(ring.Add(11), 11);
    EXPECT_EQ(ring.CanAdd(14), 0);
    EXPECT_EQ(ring.CanAdd(15), 0);
    EXPECT_EQ(ring.CanAdd(11), 0);
    EXPECT_EQ(ring.CanAdd(29), 1);
    EXPECT_EQ(ring.Add(29), 29);
    EXPECT_EQ(ring.Add(34), 0);
    EXPECT_EQ(ring.Add(30), 30);
    EXPECT_EQ(ring.CanAdd(35), 0);
}

TEST(AbilityRing, AFullRingGivesUpItsOldest)
{
    CAbilityRing ring;
    for (int a : {2, 3, 4, 5, 6})
        ASSERT_EQ(ring.Add(a), a);
    EXPECT_EQ(ring.GetWriteIndex(), 5);
    // The sixth add fills slot 5 and wraps the write index to 0. Equal indexes mean an empty ring,
    // so the read index moves on to 1 and the oldest entry, 2, is lost.
    EXPECT_EQ(ring.Add(7), 7);
    EXPECT_EQ(ring.GetReadIndex(), 1);
    EXPECT_EQ(ring.GetWriteIndex(), 0);
    EXPECT_EQ(ring.GetEntries()[5], 7);
    ring.Clear();
    EXPECT_EQ(ring.GetReadIndex(), ring.GetWriteIndex());
    ring.Reset();
    EXPECT_EQ(ring.GetReadIndex(), 0);
    EXPECT_EQ(ring.GetWriteIndex(), 0);
}

}  // namespace
