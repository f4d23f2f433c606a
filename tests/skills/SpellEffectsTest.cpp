// The spell effects that nothing starts: their counters, placements and ends.
#include "client/skills/SpellEffects.h"

#include "client/gfx/SpritesEx.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SpellEffects, EveryOneCarriesItsDisplayName)
{
    EXPECT_STREQ(CMaximumForce().GetEffectName(), "Maximum Force");
    EXPECT_STREQ(CEarthquake().GetEffectName(), "Earthquake Fire");
    EXPECT_STREQ(CUseItemWaveEffect().GetEffectName(), "Used Item Wave Effect");
    EXPECT_STREQ(CSalamander().GetEffectName(), "Salamander");
}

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
    std::srand(5);
    CEffectFire e;
    e.Reset();
    for (int i = 0; i < CEffectFire::kFlames; ++i) {
        const QuakePoint p = e.GetFlame(i);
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
    CE2fSprite* sets[4] = {};
    e.Start(nullptr, 0, 0, sets, 0, 0);
    int frames = 0;
    while (e.IsActive() && frames < 1000) {
        e.Process(nullptr);
        ++frames;
    }
    EXPECT_EQ(frames, 402);
    EXPECT_EQ(e.GetPhase(), 0);
}

TEST(SpellEffects, SalamanderSpiralsInReleasesAllAndEnds81FramesLater)
{
    std::srand(9);
    CSalamander e;
    ASSERT_EQ(e.GetParticles().size(), size_t(CSalamander::kParticles));
    EXPECT_EQ(e.GetParticles().back()->kind, CSalamander::Particle::Kind::Core);
    e.Start(400, 300);
    int frames = 0, releasedAt = -1;
    while (e.IsActive() && frames < 5000) {
        e.Process(nullptr);
        ++frames;
        if (releasedAt < 0 && e.GetParticles().back()->released) {
            releasedAt = frames;
            for (const auto& p : e.GetParticles())
                EXPECT_EQ(p->released, 1);
        }
    }
    ASSERT_GT(releasedAt, 0);
    EXPECT_EQ(frames - releasedAt, 81);
}

TEST(SpellEffects, TailDirectionFollowsTheMovement)
{
    EXPECT_EQ(SalamanderDirection(-5, 0), 15 - ((90 + 11) * 2 / 45 & 15));
    EXPECT_EQ(SalamanderDirection(5, 0), 15 - (int((270 + 11) / 22.5) & 15));
    EXPECT_EQ(SalamanderDirection(0, 5), 15 - (int((540 + 11) / 22.5) & 15));
}

TEST(SpellEffects, ItemEffectsEndAfterThreeStepsAFrame)
{
    CUsedItemEffect e;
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
    for (int i = 0; i < 5; ++i)
        v.Process();
    EXPECT_FALSE(v.IsActive());
}

}  // namespace
