// The character's action machine: step tables, the order rules, the messages bound
// to animation frames, and the sounds of each class code.
#include "tests/world/ActionFixture.h"

#include "client/ingame/GameUI.h"
#include "client/world/CharData.h"

#include <gtest/gtest.h>

#include <numeric>

namespace objtest {
namespace {

// ---- Step tables ----------------------------------------------------------------------------------

struct StepCase {
    // Both lists have one entry per frame, and their common length is the frame count the test
    // expects.
    int speed;
    std::vector<int> xSteps;  // a over the n frames of one step
    std::vector<int> ySteps;  // b
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << "speed " << c.speed; }

// Checks the pixel offsets of each frame of a step against the list of the row, then the frame
// count for three directions.
class StepTable : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTable, GivesTheFramesOfOneCellStep)
{
    const StepCase& c = GetParam();
    const int n = int(c.xSteps.size());
    std::vector<int> xs, ys;
    for (int i = 0; i < n; ++i) {
        // Neither output can be -1 for a valid frame, so an output left unwritten shows up in the
        // comparison.
        int a = -1, b = -1;
        GetWalkStep(c.speed, i, &a, &b);
        xs.push_back(a);
        ys.push_back(b);
    }
    EXPECT_EQ(xs, c.xSteps);
    EXPECT_EQ(ys, c.ySteps);
    // One cell along the x axis moves the picture 32 pixels across and 16 down. A table row with
    // another sum would leave the character off the centre of its cell after each step.
    EXPECT_EQ(std::accumulate(xs.begin(), xs.end(), 0), 32);
    EXPECT_EQ(std::accumulate(ys.begin(), ys.end(), 0), 16);
    EXPECT_EQ(WalkStepFrames(c.speed, 4), n);
    // The two directions across a whole tile width take twice the frames.
    EXPECT_EQ(WalkStepFrames(c.speed, 3), 2 * n);
    // These directions cover 64 pixels at the same speed. At speed 0 that takes 32 frames instead
    // of 16.
    EXPECT_EQ(WalkStepFrames(c.speed, 7), 2 * n);
}

// The frame count is 16 at speed 0, 15 at speed 1 and 4 at speed 12. 32 does not divide by 15, so
// speed 1 has thirteen steps of 2 and two of 3, and its vertical list has fourteen of 1 and one of
// 2.
INSTANTIATE_TEST_SUITE_P(Speeds, StepTable,
                         ::testing::Values(StepCase{0, std::vector<int>(16, 2), std::vector<int>(16, 1)},
                                           StepCase{1, {2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2},
                                                    {1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1}},
                                           StepCase{12, {8, 8, 8, 8}, {4, 4, 4, 4}}),
                         [](const auto& info) { return "Speed" + std::to_string(info.param.speed); });

TEST(StepTableLimits, SpeedsOutsideTheTableClampAndFramesOutsideGiveNothing)
{
    int a = 0, b = 0;
    // Speeds above 12 use the row of 12, which moves 8 pixels a frame, and negative speeds use row
    // 0, which moves 2.
    GetWalkStep(13, 0, &a, &b);
    EXPECT_EQ(a, 8);
    GetWalkStep(255, 3, &a, &b);
    EXPECT_EQ(a, 8);
    GetWalkStep(-5, 0, &a, &b);
    EXPECT_EQ(a, 2);
    // Speed 12 has only frames 0 to 3. For a frame past them the output is set to 0, so the 2 from
    // the call before does not remain.
    GetWalkStep(12, 8, &a, &b);
    EXPECT_EQ(a, 0);
    GetWalkStep(12, -1, &a, &b);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(WalkStepFrames(99, 4), 4);
    // A delay of 0 counts as 1, so each image is shown for at least one frame.
    EXPECT_EQ(FrameDelayOf(0), 1);
    EXPECT_EQ(FrameDelayOf(5), 5);
}

// ---- Sounds ---------------------------------------------------------------------------------------

struct SoundCase {
    // Codes 0 to 5 are the playable classes, and the higher codes come in monster families that
    // share one set of sounds.
    int classCode;
    const char* attack;
    const char* hit;
    const char* death;
};
void PrintTo(const SoundCase& c, std::ostream* os) { *os << "class " << c.classCode; }

class CharSoundTable : public ::testing::TestWithParam<SoundCase> {};

// The lookup gives a record with three strings for each code in the table. Unknown codes get empty
// strings and not null, which EXPECT_STREQ would tell apart.
TEST_P(CharSoundTable, NamesTheClassCodesSounds)
{
    const CharSounds& s = GetCharSounds(GetParam().classCode);
    EXPECT_STREQ(s.attack, GetParam().attack);
    EXPECT_STREQ(s.hit, GetParam().hit);
    EXPECT_STREQ(s.death, GetParam().death);
}

// 111 and 113 are one family with the same files, while 110 and 114 lie just outside it and have
// none. The playable classes differ in attack and hit but share the death sound.
INSTANTIATE_TEST_SUITE_P(
    Classes, CharSoundTable,
    ::testing::Values(SoundCase{0, "warrior.wav", "whit.wav", "main-die.wav"},
                      SoundCase{1, "warrior-female.wav", "wfhit.wav", "main-die.wav"},
                      SoundCase{3, "esper-man.wav", "efhit.wav", "main-die.wav"},
                      SoundCase{5, "priest-female.wav", "pfhit.wav", "main-die.wav"},
                      SoundCase{111, "slugatt.wav", "slughit.wav", "slugdie.wav"},
                      SoundCase{113, "slugatt.wav", "slughit.wav", "slugdie.wav"},
                      SoundCase{123, "protatt.wav", "prothit.wav", "protdie.wav"},
                      SoundCase{141, "sipaatt.wav", "sipahit.wav", "sipadie.wav"},
                      SoundCase{152, "gonasatt.wav", "gonashit.wav", "gonasdie.wav"},
                      SoundCase{161, "bumpyatt.wav", "bumpyhit.wav", "bumpydie.wav"},
                      SoundCase{173, "hagardatt.wav", "hagardhit.wav", "hagarddie.wav"},
                      SoundCase{191, "scolinatt.wav", "scolinhit.wav", "scolindie.wav"},
                      // Codes between the families and past them have no sounds.
                      SoundCase{6, "", "", ""}, SoundCase{114, "", "", ""}, SoundCase{131, "", "", ""},
                      SoundCase{110, "", "", ""}, SoundCase{-1, "", "", ""}, SoundCase{200, "", "", ""}),
    [](const auto& info) {
        // Test names may not contain a minus sign, so code -1 is listed as 9999.
        return "Class" + std::to_string(info.param.classCode < 0 ? 9999 : info.param.classCode);
    });

// ---- Orders and frames ------------------------------------------------------------------------------

TEST_F(ActionTest, WalkSpeedComesFromRecordByte109AndRunningIsFourFasterUpTo12)
{
    CCharRecord* r = hero->GetRecord();
    // The speed is read from the record on each call, so a change of the byte counts at once. 7
    // gives a run of 11, and 10 would give 14 but is held at 12.
    r->SetU8(kRecByte109, 7);
    EXPECT_EQ(hero->GetWalkSpeed(), 7);
    EXPECT_EQ(hero->GetRunSpeed(), 11);
    r->SetU8(kRecByte109, 10);
    EXPECT_EQ(hero->GetRunSpeed(), 12);
    // The byte is read unsigned, so 200 is a large speed and not a negative one. Walking and
    // running both end at 12.
    r->SetU8(kRecByte109, 200);
    EXPECT_EQ(hero->GetWalkSpeed(), 12);
    EXPECT_EQ(hero->GetRunSpeed(), 12);
}

TEST_F(ActionTest, AWalkOfThreeCellsSendsOneStepPerCellOnTheLine)
{
    CentreOnCell(250, 250);
    // StartWalk only places the order. The ticks take it up and send one request for each cell
    // entered.
    hero->StartWalk(253, 251, 0);
    TickUntilIdle(hero);
    // The straight line passes y = 250.33 and 250.67 on its way. Both are rounded down, so the
    // change of row falls on the last step.
    EXPECT_EQ(SentSteps(), (std::vector<std::pair<int, int>>{{251, 250}, {252, 250}, {253, 251}}));
    for (const auto& r : SentRequests()) {
        // Command 10 is the step request. Its byte 5 is 0 for a walk and 1 for a run.
        if (r[0] == 10) {
            EXPECT_EQ(r[5], 0) << "gait";
        }
    }
    EXPECT_EQ(hero->GetCellX(), 253);
    EXPECT_EQ(hero->GetCellY(), 251);
    // Standing on the centre of the new cell, the old cells free again.
    EXPECT_EQ(hero->GetPixelX(), 32 * 253 - 32 * 251);
    // For cell (253, 251) this gives 8080 down, and the line above gives 64 across. The walk must
    // end exactly there, with no remainder from the frame steps.
    EXPECT_EQ(hero->GetPixelY(), 16 * 253 + 16 * 251 + 16);
    // The grid holds the character in its present cell alone. A cell not freed on the way would
    // stay blocked for others.
    EXPECT_EQ(layer->GetGridObj(253, 251), hero);
    EXPECT_EQ(layer->GetGridObj(250, 250), nullptr);
    EXPECT_EQ(layer->GetGridObj(252, 250), nullptr);
}

TEST_F(ActionTest, ARunSendsGait1AndEachStepTakesTheRunSpeedsFrames)
{
    hero->GetRecord()->SetU8(kRecByte109, 0);  // walk 16 frames a cell, run 12
    hero->StartRun(252, 250, 0);
    hero->Tick();  // takes the order up and steps onto (251, 250)
    ASSERT_EQ(SentSteps().size(), 1u);
    EXPECT_EQ(SentRequests().back()[5], 1);
    // Starts at 1 because the tick that entered the cell has already played the first frame.
    int frames = 1;
    // The cell changes when a step begins and not when it ends, so the loop runs until the second
    // step starts. The limit of 100 ends it if the character never moves on.
    while (hero->GetCellX() == 251 && frames < 100) {
        hero->Tick();
        ++frames;
    }
    EXPECT_EQ(frames, 13);  // 12 frames of the first step, then the second starts
}

TEST_F(ActionTest, AnOrderToACharacterBeingHitWaitsForForce)
{
    CCharObj* beast = Beast(4001, 252, 250);
    CCharObj* other = Beast(4002, 253, 250);
    // The state changes with the order itself, before any tick, so the walk order that follows
    // already meets a character being hit.
    beast->StartDamaged(other, 0, 0, 5);
    beast->StartWalk(255, 250, 0);
    EXPECT_EQ(beast->GetState(), kCharDamaged);
    // The last argument is the force flag. With 1 the order replaces the hit, with 0 it is
    // ignored.
    beast->StartWalk(255, 250, 1);
    EXPECT_EQ(beast->GetState(), kCharWalk);
}

TEST_F(ActionTest, HitsBeforeTheOrderIsTakenUpAddUp)
{
    CCharObj* beast = Beast(4001, 252, 250);
    CCharObj* other = Beast(4002, 253, 250);
    beast->StartDamaged(other, 0, 0, 5);
    // The first hit is still waiting as an order. The second is added to it, 5 + 7 = 12, because
    // overwriting it would lose the first amount.
    beast->StartDamaged(other, 0, 0, 7);
    EXPECT_EQ(beast->m_nOrderDamage, 12);
    // The tick moves the waiting amount into m_nDamageAmount. The next hit therefore starts again
    // at 3 and does not become 15.
    beast->Tick();
    EXPECT_EQ(beast->m_nDamageAmount, 12);
    // A hit after the take-up starts a new amount.
    beast->StartDamaged(other, 0, 0, 3);
    EXPECT_EQ(beast->m_nOrderDamage, 3);
}

TEST_F(ActionTest, AnyCharacterGoingIdleClearsTheOwnRunningFlag)
{
    CCharObj* beast = Beast(4001, 252, 250);
    hero->m_bRunning = 1;
    // SetIdle on the beast changes a field of the own character. Code that reads m_bRunning must
    // expect it to drop when someone else stops.
    beast->SetIdle();
    EXPECT_EQ(hero->m_bRunning, 0);
}

TEST_F(ActionTest, AnyDeathReturnsTheCarriedItemToItsSlot)
{
    CCharObj* beast = Beast(4001, 252, 250);
    g_CursorItem.Pick(22, kPlaceInventory, 5, 3);
    // The item goes back within this call, without a tick, and no killer has to be given.
    beast->StartDie(nullptr);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(CCharData::GetInvenId(hero->GetRecord(), 5), 22);
    EXPECT_EQ(CCharData::GetInvenCount(hero->GetRecord(), 5), 3);
    EXPECT_EQ(beast->GetState(), kCharDie);
    EXPECT_EQ(beast->IsLiving(), 0);
    // The dead take no orders.
    beast->StartWalk(255, 250, 1);
    // Even a forced order is refused here, unlike for a character being hit.
    EXPECT_EQ(beast->GetState(), kCharDie);
}

TEST_F(ActionTest, TheOwnAttackReportsTheHitOnItsThirdFrame)
{
    CCharObj* beast = Beast(4001, 251, 250);
    hero->StartAttack(beast, 0);
    std::vector<int> sentAt;
    for (int tick = 1; tick <= 12; ++tick) {
        // Only requests added by this tick are looked at, so each hit is counted with the tick
        // that sent it. The list would also show a second report.
        const size_t before = SentRequests().size();
        hero->Tick();
        for (size_t i = before; i < SentRequests().size(); ++i)
            if (SentRequests()[i][0] == 30)
                sentAt.push_back(tick);
    }
    EXPECT_EQ(sentAt, std::vector<int>{3});
    const std::vector<BYTE>& hit = SentRequests().back();
    EXPECT_EQ(hit[5], 1);  // sub-kind 1: the attack reached its target
    // The target id is stored low byte first: 161 + 15 * 256 = 4001.
    EXPECT_EQ(hit[8] | hit[9] << 8, 4001);
    // The attack faced the target and, once played, the attacker stands.
    EXPECT_EQ(hero->GetDirection(), 4);
    // Twelve ticks are enough to play the whole attack, after which the character goes back to
    // standing without a new order.
    EXPECT_EQ(hero->GetState(), kCharStand);
}

TEST_F(ActionTest, AMonstersStrikingFrameReportsTheOwnCharacterHitEvenWithDelay0)
{
    // The beast's attack has a frame delay of 0: each image shows one frame.
    CCharObj* beast = Beast(4001, 251, 250);
    // The report is sent from the beast's animation although the own character is the one being
    // hit.
    beast->StartAttack(hero, 0);
    std::vector<int> sentAt;
    for (int tick = 1; tick <= 6; ++tick) {
        const size_t before = SentRequests().size();
        beast->Tick();
        for (size_t i = before; i < SentRequests().size(); ++i)
            if (SentRequests()[i][0] == 30)
                sentAt.push_back(tick);
    }
    // Image 1 (the striking one) shows on the second frame; only the own character's
    // attack sends the attack hit, so the beast sends nothing else.
    EXPECT_EQ(sentAt, std::vector<int>{2});
    const std::vector<BYTE>& hit = SentRequests().back();
    // Sub-kind 2 tells that the own character was hit, and the id in bytes 8 and 9 is then that of
    // the attacker.
    EXPECT_EQ(hit[5], 2);
    EXPECT_EQ(hit[8] | hit[9] << 8, 4001);
    EXPECT_EQ(beast->GetState(), kCharStand);
}

TEST_F(ActionTest, AnAttackOnATargetThatDiedBeforeReachingItEndsStanding)
{
    CCharObj* beast = Beast(4001, 256, 250);
    hero->StartAttack(beast, 0);
    hero->Tick();
    // The target is six cells away, but the state is already attack while the character is still
    // walking up to it.
    EXPECT_EQ(hero->GetState(), kCharAttack);
    beast->StartDie(nullptr);
    TickUntilIdle(hero);
    EXPECT_EQ(hero->GetState(), kCharStand);
    // The approach ends once the target is dead, so the character stops before the cell where the
    // beast lay.
    EXPECT_LT(hero->GetCellX(), 256);
}

TEST_F(ActionTest, TheOwnPickUpIsAskedOnFrame16OfTheTakeItemAnimation)
{
    layer->SetGroundItem(251, 250, 22, 1);
    hero->StartGetItem(251, 250, 0);
    int started = 0, asked = 0;
    for (int tick = 1; tick <= 60; ++tick) {
        const size_t before = SentRequests().size();
        hero->Tick();
        // Keeps the first tick that shows the animation. The item lies one cell away, so the walk
        // there comes first and its length must not enter the count.
        if (!started && hero->GetAnimation() == kAniGetItem)
            started = tick;
        for (size_t i = before; i < SentRequests().size(); ++i)
            if (SentRequests()[i][0] == 41)
                asked = tick;
    }
    // Without the animation, started would stay 0 and the next comparison would measure from the
    // wrong tick.
    ASSERT_GT(started, 0);
    EXPECT_EQ(asked, started + 16);
    EXPECT_EQ(hero->GetState(), kCharStand);
}

TEST_F(ActionTest, AFullInventoryRefusesThePickUpWithoutSending)
{
    for (int n = 0; n < 30; ++n)
        CCharData::SetInvenSlot(hero->GetRecord(), n, 1, 1);
    // The item lies on the character's own cell, so no step is needed and an empty command list
    // means just that no pick-up was asked.
    layer->SetGroundItem(250, 250, 22, 1);
    hero->StartGetItem(250, 250, 0);
    // Forty ticks go well past frame 16, on which the request would have been sent.
    for (int tick = 0; tick < 40; ++tick)
        hero->Tick();
    EXPECT_EQ(SentCommands(), std::vector<int>{});
}

TEST_F(ActionTest, BeingHitSnapsBackToThePreviousCellWhenItIsFree)
{
    CCharObj* beast = Beast(4001, 250, 252);
    beast->StartWalk(250, 254, 0);
    for (int i = 0; i < 4; ++i)
        beast->Tick();  // one step to (250, 253)
    ASSERT_EQ(beast->GetCellY(), 253);
    // The step must be finished here. The character then stands on (250, 253), and (250, 252) is
    // the previous cell it can be put back on.
    ASSERT_FALSE(beast->IsStepUnderway());
    beast->StartDamaged(hero, 0, 0, 4, 0);
    // The order alone does not move the beast. Taking it up sets the cell, the grid and the pixel
    // position back in the same tick.
    beast->Tick();
    EXPECT_EQ(beast->GetCellY(), 252);
    EXPECT_EQ(layer->GetGridObj(250, 252), beast);
    EXPECT_EQ(layer->GetGridObj(250, 253), nullptr);
    // This is 8048, the centre of row 252. The beast is put there at once and does not slide back.
    EXPECT_EQ(beast->GetPixelY(), 16 * 250 + 16 * 252 + 16);
    TickUntilIdle(beast);
    EXPECT_EQ(beast->GetState(), kCharStand);
}

TEST_F(ActionTest, TheOwnFatalHitReportsTheDeathWhenTheHitAnimationEnds)
{
    CCharObj* beast = Beast(4001, 251, 250);
    // The layer must be marked dead before the hit animation ends, since this is what makes the
    // hit a fatal one.
    layer->SetDead(1);
    hero->StartDamaged(beast, 0, 0, 30);
    TickUntilIdle(hero);
    // The list holds nothing but the death, so the hit itself sends no command of its own. Bytes 3
    // and 4 of the request name the attacker.
    EXPECT_EQ(SentCommands(), std::vector<int>{31});
    EXPECT_EQ(SentRequests()[0][3] | SentRequests()[0][4] << 8, 4001);
    layer->SetDead(0);
}

TEST_F(ActionTest, ADyingCharacterLiesOnItsLastImageOnline)
{
    CCharObj* beast = Beast(4001, 252, 250);
    beast->StartDie(hero);
    // Two ticks more than there are images, so the animation would have started over or ended if
    // it did not stay on the last one.
    for (int i = 0; i < kDeadImages + 2; ++i)
        beast->Tick();
    EXPECT_EQ(beast->m_nDeathProgress, 1);
    EXPECT_EQ(beast->IsActive(), 1);
    EXPECT_EQ(beast->GetAnimation(), kAniDie);
}

TEST_F(ActionTest, TheOwnDeathSilencesTheMusicOnFrame8)
{
    OptionsUi options;
    ASSERT_NE(options.Bar(kOptionMusicSlider), nullptr);
    CGameUI::SetMusicVolume(80);
    options.Bar(kOptionMusicSlider)->SetValue(80);
    // Moving the bar may itself change the volume, so it is set again to start from exactly 80.
    CGameUI::SetMusicVolume(80);
    const int atZero = options.ThumbFor(kOptionMusicSlider, 0);
    // If the thumb already stood at the zero position, the last check on it would pass without
    // anything having happened.
    ASSERT_NE(options.Bar(kOptionMusicSlider)->GetThumbOffset().x, atZero);
    hero->StartDie(nullptr);
    // Frames count from 0. Eight ticks play frames 0 to 7 and leave the volume alone, and the
    // ninth plays frame 8.
    for (int i = 0; i < 8; ++i)
        hero->Tick();
    EXPECT_EQ(CGameUI::GetMusicVolume(), 80);
    hero->Tick();
    EXPECT_EQ(CGameUI::GetMusicVolume(), 0);
    // The options window's music bar shows it.
    EXPECT_EQ(options.Bar(kOptionMusicSlider)->GetThumbOffset().x, atZero);
    // The volume is not part of the fixture, so the next test would otherwise find it at 0.
    CGameUI::SetMusicVolume(80);
}

TEST_F(ActionTest, StateBitsClearThemselvesAfterTheirTicks)
{
    // Both bits are set together but run for different times: the action block ends on update 250
    // and the hidden bar by update 300. 249 updates must still leave the block in place.
    hero->SetActionBlock(1);
    hero->SetHpBarHidden(1);
    hero->StartRun(255, 250, 0);
    EXPECT_EQ(hero->GetState(), kCharStand);  // the action block refuses run orders
    for (int i = 0; i < 249; ++i)
        hero->UpdateStateTimers();
    EXPECT_TRUE(hero->HasActionBlock());
    hero->UpdateStateTimers();
    EXPECT_FALSE(hero->HasActionBlock());
    EXPECT_TRUE(hero->HasHpBarHidden());
    // 250 updates have gone by already, so these 50 complete the 300.
    for (int i = 0; i < 50; ++i)
        hero->UpdateStateTimers();
    EXPECT_FALSE(hero->HasHpBarHidden());
}

TEST_F(ActionTest, WalkingBringsABurrowedOwnCharacterUpAndReportsIt)
{
    hero->SetBurrowed(1);
    hero->SetWarriorEffectFlag(1);
    hero->StartWalk(251, 250, 0);
    // One tick takes up the order, enters the cell and plays the first walk frame, so both
    // requests come from this call.
    hero->Tick();
    EXPECT_FALSE(hero->IsBurrowed());
    EXPECT_FALSE(hero->HasWarriorEffectFlag());
    // The step is reported first, then the walk's first frame brings it up.
    ASSERT_EQ(SentRequests().size(), 2u);
    EXPECT_EQ(SentRequests()[0][0], 10);
    // The second and third bytes are the id 0x1234 with the low byte first.
    EXPECT_EQ(SentRequests()[1], (std::vector<BYTE>{32, 0x34, 0x12, 6}));
}

}  // namespace
}  // namespace objtest
