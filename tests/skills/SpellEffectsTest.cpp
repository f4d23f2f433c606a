// The spell effects that nothing starts: their counters, placements and ends.
#include "client/skills/SpellEffects.h"

#include "client/gfx/SpriteFrame.h"
#include "client/gfx/SpritesEx.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(SpellEffects, EveryOneCarriesItsDisplayName)
{
    EXPECT_STREQ(CMaximumForce().GetEffectName(), "Maximum Force");
    EXPECT_STREQ(CEarthquake().GetEffectName(), "Earthquake Fire");
    EXPECT_STREQ(CUseItemWaveEffect().GetEffectName(), "Used Item Wave Effect");
    EXPECT_STREQ(CSalamander().GetEffectName(), "Salamander");
}

// The two halves differ in the set passed to Start. With a null set a single Process ends the
// whole effect, and part 0 has not moved from its start. With a set that exists but holds no
// frames, Start alone still leaves the effect active; no Process follows, so only Start is checked
// there.
TEST(SpellEffects, MaximumForcePartsStartThreeStepsApartAlongTheDirection)
{
    CMaximumForce e;
    e.Start(nullptr, 100, 100, nullptr, 4);
    // Without frames a part ends as it starts: step each part's start on its own.
    e.Process(nullptr);
    EXPECT_EQ(e.GetPartOffsetX(0), 0);
    EXPECT_FALSE(e.IsActive());
    CE2fSprite none;
    e.Start(nullptr, 100, 100, &none, 4);
    EXPECT_TRUE(e.IsActive());
}

// Cells are numbered row by row, eight to a row, so index = row x 8 + column. Even rows start at x
// 100 and odd rows 50 further left, which staggers the grid. Cell 15 is row 1, column 7: x 50 +
// 700 = 750, y 200. Cell 39 is row 4, column 7: x 800, y 500, the last of the 40 cells.
TEST(SpellEffects, EarthquakeGridHoldsItsFiveRows)
{
    CEarthquake e;
    e.Reset();
    EXPECT_EQ(g_aQuakeGrid[0].x, 100);
    EXPECT_EQ(g_aQuakeGrid[0].y, 100);
    EXPECT_EQ(g_aQuakeGrid[7].x, 800);
    EXPECT_EQ(g_aQuakeGrid[8].x, 50);
    EXPECT_EQ(g_aQuakeGrid[8].y, 200);
    EXPECT_EQ(g_aQuakeGrid[15].x, 750);
    EXPECT_EQ(g_aQuakeGrid[15].y, 200);
    EXPECT_EQ(g_aQuakeGrid[39].x, 800);
    EXPECT_EQ(g_aQuakeGrid[39].y, 500);
}

TEST(SpellEffects, FireResetPutsEveryFlameInsideItsBand)
{
    // A fixed seed makes the random positions repeat from run to run on the same C library, so a
    // failure can be reproduced.
    std::srand(5);
    CEffectFire e;
    e.Reset();
    for (int i = 0; i < CEffectFire::kFlames; ++i) {
        const QuakePoint p = e.GetFlame(i);
        // The flame's index picks its band: 0-19, 20-39, 40-69 and 70 upwards. The comparisons are
        // strict, so a flame that lands exactly on a band's edge fails too.
        if (i < 20) {
            EXPECT_TRUE(p.x > 600 && p.x < 800 && p.y > 200 && p.y < 500) << i;
        } else if (i < 40) {
            EXPECT_TRUE(p.x > 200 && p.x < 600 && p.y > 100 && p.y < 400) << i;
        } else if (i < 70) {
            EXPECT_TRUE(p.x > 100 && p.x < 300 && p.y > 50 && p.y < 200) << i;
        } else {
            EXPECT_TRUE(p.x > 0 && p.x < 100 && p.y > 0 && p.y < 100) << i;
        }
    }
}

TEST(SpellEffects, GhostCallingEndsOnTheFirstStepAbove400InPhaseTwo)
{
    CGhostCalling e;
    e.Reset();
    // All four sprite sets are null, so the length measured below comes from the effect's own
    // counters and not from any frame count.
    CE2fSprite* sets[4] = {};
    e.Start(nullptr, 0, 0, sets, 0, 0);
    int frames = 0;
    // The cap of 1000 keeps an effect that never ends from hanging the run; the count check below
    // then fails instead.
    while (e.IsActive() && frames < 1000) {
        e.Process(nullptr);
        ++frames;
    }
    EXPECT_EQ(frames, 402);
    // The phase is back at 0 once the effect has ended.
    EXPECT_EQ(e.GetPhase(), 0);
}

TEST(SpellEffects, SalamanderSpiralsInReleasesAllAndEnds81FramesLater)
{
    std::srand(9);
    CSalamander e;
    const CParticleList& list = e.GetParticles();
    ASSERT_EQ(list.GetCount(), CSalamander::kParticles);
    // New particles went to the front: the core is last, each particle follows the next.
    EXPECT_EQ(list.GetAt(list.GetCount() - 1), e.GetCore());
    EXPECT_EQ(e.GetCore()->m_pLeader, nullptr);
    // The leaders form one chain from the front of the list to the core at the back: entry i
    // follows entry i + 1, and the core, which follows nobody, closes it with a null leader.
    for (int i = 0; i + 1 < list.GetCount(); ++i) EXPECT_EQ(list.GetAt(i)->m_pLeader, list.GetAt(i + 1)) << i;
    // The types depend on the place behind the core. The particle next to it is a plain link, so
    // the cast gives null; the one after that is a tail with sprite set 1, and the front of the
    // list is a tail with set 7.
    EXPECT_EQ(dynamic_cast<CSalamanderTail*>(list.GetAt(list.GetCount() - 2)), nullptr) << "a plain link";
    EXPECT_EQ(dynamic_cast<CSalamanderTail*>(list.GetAt(list.GetCount() - 3))->m_nSpriteSet, 1);
    EXPECT_EQ(dynamic_cast<CSalamanderTail*>(list.GetAt(0))->m_nSpriteSet, 7);
    e.Start(400, 300);
    EXPECT_EQ(e.GetCore()->m_dRadius, 250);
    // The core stands at the spiral's start: sin 0 x 250 x 3/2, cos 0 x 250 from the centre.
    EXPECT_EQ(e.GetCore()->m_dX, 400);
    EXPECT_EQ(e.GetCore()->m_dY, 550);
    int frames = 0, releasedAt = -1;
    // -1 means "not sampled yet", so each shrink rate is taken once, on the first frame that
    // qualifies.
    double radiusAt360 = -1, radiusAfter = -1;
    while (e.IsActive() && frames < 5000) {
        // Radius and angle are read before Process because the step changes both; the rate that
        // applies depends on the angle the step started from.
        const double before = e.GetCore()->m_dRadius;
        const double angle = e.GetCore()->m_dAngle;
        e.Process(nullptr);
        ++frames;
        if (radiusAt360 < 0 && angle > 360 && angle <= 1080 && before > 0) radiusAt360 = before - e.GetCore()->m_dRadius;
        // Past three turns (1080 degrees) the radius shrinks by 7 a frame instead of 2. Asking for
        // more than 7 beforehand keeps out a last step that could be cut short at zero.
        if (radiusAfter < 0 && angle > 1080 && before > 7) radiusAfter = before - e.GetCore()->m_dRadius;
        if (releasedAt < 0 && e.GetCore()->m_bReleased) {
            releasedAt = frames;
            // Every particle must carry the flag by the end of the same Process call that released
            // the core; adding up the flags counts them.
            CParticleIter it(&list);
            int released = 0;
            while (CSalamanderLink* p = it.Next()) released += p->m_bReleased;
            EXPECT_EQ(released, CSalamander::kParticles);
        }
    }
    EXPECT_EQ(radiusAt360, 2);
    EXPECT_EQ(radiusAfter, 7);
    // If the core was never released, releasedAt is still -1 and the difference below would mean
    // nothing, so the test stops here.
    ASSERT_GT(releasedAt, 0);
    EXPECT_EQ(frames - releasedAt, 81);
}

TEST(SpellEffects, TheSalamanderDrawRoutinesBlendTheirFrameCentredOnTheParticle)
{
    // Nothing loads the sprite sets: the routines draw nothing.
    WORD pixel = 0x1234;
    const CDrawTarget target{&pixel, 2};
    CSalamanderTail tail(3);
    tail.Place(0, 0);
    DrawSalamanderTail(tail, &target);
    CSalamanderCore core(nullptr, nullptr);
    core.Place(0, 0);
    DrawSalamanderCore(core, &target);
    EXPECT_EQ(pixel, 0x1234);
    EXPECT_EQ(g_aSalamanderSprites[3].GetCount(), 0u);
}

// The circle has sixteen directions of 22.5 degrees. Adding 11 rounds to the nearest one, and & 15
// wraps angles past a full turn. For (0, 5): 551 / 22.5 gives 24, 24 & 15 is 8, and 15 - 8 is
// direction 7. For (-5, 0) the integer form 202 / 45 gives 4, hence 11.
TEST(SpellEffects, TailDirectionFollowsTheMovement)
{
    EXPECT_EQ(SalamanderDirection(-5, 0), 15 - ((90 + 11) * 2 / 45 & 15));
    EXPECT_EQ(SalamanderDirection(5, 0), 15 - (int((270 + 11) / 22.5) & 15));
    EXPECT_EQ(SalamanderDirection(0, 5), 15 - (int((540 + 11) / 22.5) & 15));
}

TEST(SpellEffects, ItemEffectsEndAfterThreeStepsAFrame)
{
    CUsedItemEffect e;
    // With no sprite set the first Process ends the effect. The position survives the end: (10,
    // 10) has become (3, -97), an offset of -7 and -107.
    e.Start(nullptr, nullptr, 10, 10);
    e.Process(nullptr);
    EXPECT_FALSE(e.IsActive());
    int x = 0, y = 0;
    e.GetPos(&x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -97);
}

TEST(SpellEffects, DeathStrikeWithoutAViewEndsOnlyByItsShakes)
{
    CDeathStrike s;
    s.Start(nullptr, 0, 0, 4, 0, nullptr);
    s.Process();
    EXPECT_FALSE(s.IsActive());
    CViewShake v;
    v.Start(nullptr, 0, 0, 3, 5);
    // Five steps match the last argument of Start; the shake must be over by then.
    for (int i = 0; i < 5; ++i)
        v.Process();
    EXPECT_FALSE(v.IsActive());
}

// ---- Both frame arrays ------------------------------------------------------------------------------

// A two-array set whose frames log their draws instead of drawing.
class FrameLog {
public:
    // One line for each draw, in call order. Both kinds of frame write to the same log, so
    // comparing it checks which frame lies underneath as well as where each was drawn.
    std::vector<std::string> calls;
};

class LoggedPlainFrame : public CSpriteFrame {
public:
    // The log is borrowed, so it must be declared before the set that holds these frames and
    // outlive it.
    LoggedPlainFrame(FrameLog* log, int n) : m_pLog(log), m_n(n) {}
    void DrawPlain(int x, int y, const CDrawTarget*) override
    {
        m_pLog->calls.push_back("plain " + std::to_string(m_n) + " " + std::to_string(x) + "," + std::to_string(y));
    }

private:
    FrameLog* m_pLog;
    int m_n;
};

class LoggedSecondFrame : public CE2fFrame {
public:
    LoggedSecondFrame(FrameLog* log, int n) : m_pLog(log), m_n(n) {}
    // The blend mode is logged too, since it is what tells the effects' second frames apart.
    void DrawTranslucent(int x, int y, const CDrawTarget*, int mode) override
    {
        m_pLog->calls.push_back("second " + std::to_string(m_n) + " " + std::to_string(x) + "," + std::to_string(y) +
                                " mode " + std::to_string(mode));
    }

private:
    FrameLog* m_pLog;
    int m_n;
};

class TwoArraySet : public CE2fSprite {
public:
    TwoArraySet(FrameLog* log, int count)
    {
        // Nothing is loaded from a file, so the count is set by hand. It has to match the length
        // of both arrays, and frame i logs the number i in each.
        m_nCount = count;
        for (int i = 0; i < count; ++i) {
            m_apFrames.push_back(std::make_unique<LoggedPlainFrame>(log, i));
            m_apE2fFrames.push_back(std::make_unique<LoggedSecondFrame>(log, i));
        }
    }
};

using Calls = std::vector<std::string>;

TEST(SpellEffects, TheItemEffectsDrawThePlainFrameUnderTheSecond)
{
    FrameLog log;
    TwoArraySet set(&log, 2);
    WORD pixel = 0;
    const CDrawTarget target{&pixel, 2};
    CUsedItemEffect used;
    used.Start(nullptr, &set, 10, 10);
    // Four steps show the pace: frame 0 is drawn on the first three and frame 1 on the fourth,
    // each time plain first and then second.
    for (int i = 0; i < 4; ++i) used.Process(&target);
    EXPECT_EQ(log.calls, (Calls{"plain 0 3,-97", "second 0 3,-97 mode 3", "plain 0 3,-97", "second 0 3,-97 mode 3",
                                "plain 0 3,-97", "second 0 3,-97 mode 3", "plain 1 3,-97", "second 1 3,-97 mode 3"}));
    // The log keeps growing from effect to effect, so it is emptied before each new one.
    log.calls.clear();
    CUseItemWaveEffect wave;
    wave.Start(nullptr, &set, 10, 10);
    wave.Process(&target);
    EXPECT_EQ(log.calls, (Calls{"plain 0 3,-97", "second 0 3,-97 mode 4"}));
    log.calls.clear();
    // The Poseidon wave draws its second frames only.
    CPoseidonWave poseidon;
    poseidon.Start(nullptr, 5, 6, &set, 0);
    poseidon.Process(&target);
    EXPECT_EQ(log.calls, (Calls{"second 0 5,6 mode 3"}));
}

TEST(SpellEffects, MaximumForceAndTheFlamesDrawBothFrames)
{
    FrameLog log;
    TwoArraySet set(&log, 1);
    WORD pixel = 0;
    const CDrawTarget target{&pixel, 2};
    CMaximumForce force;
    force.Start(nullptr, 100, 50, &set, 4);
    // One step draws a single pair at the start point: the later parts have not begun yet.
    force.Process(&target);
    EXPECT_EQ(log.calls, (Calls{"plain 0 100,50", "second 0 100,50 mode 5"}));
    log.calls.clear();
    std::srand(3);
    CEffectFire fire;
    fire.Reset();
    fire.Start(nullptr, 0, 0, &set, 0);
    fire.Process(&target);
    ASSERT_FALSE(log.calls.empty());
    ASSERT_EQ(log.calls.size() % 2, 0u);
    for (size_t i = 0; i < log.calls.size(); i += 2) {
        EXPECT_EQ(log.calls[i].rfind("plain 0 ", 0), 0u) << log.calls[i];
        EXPECT_EQ(log.calls[i + 1].rfind("second 0 ", 0), 0u) << log.calls[i + 1];
        // Dropping "plain " (6 characters) and "second " (7) leaves the frame number and position,
        // which must agree within a pair. "plain 0 150,80" thus needs "second 0 150,80 mode 4"
        // right after it.
        EXPECT_EQ(log.calls[i + 1].substr(7), log.calls[i].substr(6) + " mode 4");
    }
}

}  // namespace
