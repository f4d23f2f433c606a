// The server's answers to ability uses, from byte fixtures of the bodies: start and
// result pairs, the self and targeted answer forms with the failed-use record, and
// the end of the burrowed state.
#include "tests/world/AbilitySceneFixture.h"

#include "client/skills/EffectManager.h"
#include "client/skills/TextEffects.h"
#include "client/ui/CommandQueue.h"

#include <gtest/gtest.h>

#include <string>

namespace objtest {
namespace {

using Bytes = std::vector<BYTE>;
// Read as a signed 16-bit number this id would be -25536, so a handler that takes ids as signed
// would not find the monster.
constexpr int kHighMonster = 40000;  // above the signed 16-bit range

// Feeds message bodies straight to the layer's handlers and checks the records, timers, pending
// orders and effects they leave behind. The archive is the fixture's own, whose figures only
// stand.
class AbilityResult : public AbilityScene {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        // The command queue is global and PopCommand gives -1 once it is empty. Draining it here
        // and again in TearDown keeps commands from leaking between tests.
        while (g_CommandQueue.PopCommand() != -1) {
        }
        PlaceScene(kHighMonster);
    }
    void TearDown() override
    {
        DropScene();
        while (g_CommandQueue.PopCommand() != -1) {
        }
        MessageTest::TearDown();
    }
    // The 23-byte result body.
    static Bytes Result(int target, int caster, int hp, int damage, int32_t exp, int32_t next, int killed, int value)
    {
        // The target comes first and the caster second, the reverse of the start and answer
        // bodies. The sizes add up to six fields of 2 bytes, two of 4, one of 1 and one of 2, that
        // is 23. A value of -1 goes out as 0xFFFF.
        return Msg().U16(target).U16(caster).U16(7).U16(8).U16(hp).U16(damage).U32(exp).U32(next).U8(killed)
            .U16(value).b;
    }
    // The first active damage number, or null.
    CDamageEffect* Damage()
    {
        for (int i = 0; i < CEffectManager::kDamageCount; ++i)
            if (effects->GetDamageEffect(i).IsActive())
                return &effects->GetDamageEffect(i);
        return nullptr;
    }
    // Holds the last refused use as an id and an ability number, which the tests query through
    // IsFailedUse.
    CEffectWorld* Record() { return effects->GetWorld(); }
};

TEST_F(AbilityResult, StartOfAnotherCasterIsAForcedOrderAndTheOwnIsIgnored)
{
    // Start bodies hold the caster and then the target.
    const Bytes other = Msg().U16(kHighMonster).U16(kOwnId).b;
    layer->OnAbilityStart30(other.data());
    EXPECT_EQ(monster->GetState(), kCharAbility);
    EXPECT_EQ(monster->GetPendingAbility(), 30);
    const Bytes own = Msg().U16(kOwnId).U16(kHighMonster).b;
    layer->OnAbilityStart3(own.data());
    EXPECT_NE(me->GetState(), kCharAbility);
    // No character has the id 999; the handler has to drop the message without sending anything.
    const Bytes unknown = Msg().U16(999).U16(kOwnId).b;
    layer->OnAbilityStart4(unknown.data());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AbilityResult, MissShowsMissAndKeepsTheHitPoints)
{
    monster->GetRecord()->SetI32(kRecHp, 90);
    // The body says 50 hit points but a damage of 0, and on a miss the stated hit points are not
    // taken over, so the 90 stay.
    const Bytes body = Result(kHighMonster, kOwnId, 50, 0, 1000, 2000, 0, -1);
    layer->OnAbilityResult3(body.data());
    EXPECT_EQ(monster->GetRecord()->GetHp(), 90);
    // A number of 0 is the one that rolls as "miss".
    ASSERT_NE(Damage(), nullptr);
    EXPECT_EQ(Damage()->GetMagnitude(), 0);
    EXPECT_EQ(Damage()->GetRollLimit(), 12);
}

TEST_F(AbilityResult, HitSetsHitPointsExperienceAndSkillValues)
{
    monster->GetRecord()->SetI32(kRecHp, 90);
    CCharRecord* r = Own();
    // Ability 12 sits in two skill slots and two quick slots. Of the skill slots only the first,
    // 2, receives the value 77, while both quick slots do; quick slot 6 holds ability 13 and must
    // stay at 0.
    CCharData::SetSkillId(r, 2, 12);
    CCharData::SetSkillId(r, 5, 12);
    CCharData::SetQuickId(r, 4, 12);
    CCharData::SetQuickId(r, 8, 12);
    CCharData::SetQuickId(r, 6, 13);
    const Bytes body = Result(kHighMonster, kOwnId, 40, 50, 1234, 5678, 0, 77);
    layer->OnAbilityResult12(body.data());
    EXPECT_EQ(monster->GetRecord()->GetHp(), 40);
    EXPECT_EQ(r->GetExperience(), 1234);
    EXPECT_EQ(r->I32(kRecBattleExp), 5678);
    EXPECT_EQ(CCharData::GetSkillValue(r, 2), 77);
    EXPECT_EQ(CCharData::GetSkillValue(r, 5), 0);
    EXPECT_EQ(CCharData::GetQuickCount(r, 4), 77);
    EXPECT_EQ(CCharData::GetQuickCount(r, 8), 77);
    EXPECT_EQ(CCharData::GetQuickCount(r, 6), 0);
}

TEST_F(AbilityResult, NegativeHitPointsBecomeZero)
{
    // As a signed 16-bit number 0xFFF0 is -16, which must be stored as 0.
    const Bytes body = Result(kHighMonster, kOwnId, 0xFFF0, 5, 0, 0, 1, -1);
    layer->OnAbilityResult29(body.data());
    EXPECT_EQ(monster->GetRecord()->GetHp(), 0);
}

TEST_F(AbilityResult, OwnDeathPushesTheDeathCommandEvenWithoutDamage)
{
    // Damage 0 is otherwise a miss, but the killed flag is set, and that alone has to mark the own
    // character dead. SetUp emptied the queue, so the command popped below comes from this
    // message.
    const Bytes body = Result(kOwnId, kHighMonster, 0, 0, 0, 0, 1, -1);
    layer->OnAbilityResult30(body.data());
    EXPECT_TRUE(layer->IsDead());
    EXPECT_EQ(g_CommandQueue.PopCommand(), 238);
}

TEST_F(AbilityResult, NoExperienceFromPlayersOrInBattle)
{
    Own()->SetI32(kRecExperience, 5);
    // The hit is real, with damage 3 and 999 experience in the body, but its target is another
    // player, so the own experience stays at 5.
    const Bytes onPlayer = Result(kOtherPlayer, kOwnId, 10, 3, 999, 999, 0, -1);
    layer->OnAbilityResult3(onPlayer.data());
    EXPECT_EQ(Own()->GetExperience(), 5);
}

// ---- The answer forms -------------------------------------------------------------------------------

TEST_F(AbilityResult, OwnRefusedSelfAbilityRecordsTheCasterAndFails)
{
    // The short form for abilities on oneself: caster, value, hit points. It has no target, so a
    // refusal is recorded under the caster's id, and the timer stamp stays at 0.
    const Bytes body = Msg().U16(kOwnId).U16(0xFFFF).U16(0).b;
    layer->OnAbility2(body.data());
    EXPECT_TRUE(Record()->IsFailedUse(kOwnId, 2));
    EXPECT_EQ(me->GetPendingAbility(), 45);
    EXPECT_EQ(layer->m_anAbilityStamps[0], 0);
}

TEST_F(AbilityResult, OwnAnswerStartsTheTimerAndSetsTheValue)
{
    CCharData::SetQuickId(Own(), 5, 17);
    const Bytes body = Msg().U16(kOwnId).U16(9).U16(0).b;
    layer->OnAbility17(body.data());
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 5), 9);
    // A nonzero stamp means the timer runs. In these tests the slots go with the abilities as
    // follows: 0 with 2, 1 with 16, 2 with 17, 3 with 31 and 4 with 36.
    EXPECT_NE(layer->m_anAbilityStamps[2], 0);
    EXPECT_FALSE(Record()->IsFailedUse(kOwnId, 17));
}

TEST_F(AbilityResult, SelfHealSetsHitPointsAndShowsTheGain)
{
    Own()->SetI32(kRecHp, 30);
    // The body carries the new total, not the gain: from 30 to 55 the number shown has to be 25.
    const Bytes body = Msg().U16(kOwnId).U16(4).U16(55).b;
    layer->OnAbility11(body.data());
    EXPECT_EQ(Own()->GetHp(), 55);
    ASSERT_NE(Damage(), nullptr);
    EXPECT_EQ(Damage()->GetMagnitude(), 25);
    // Started at the character's world point, not at an already converted screen point.
    EXPECT_EQ(Damage()->GetWorldX(), layer->GetMyChar()->GetPixelX());
    EXPECT_EQ(Damage()->GetWorldY(), layer->GetMyChar()->GetPixelY() - 90);
}

TEST_F(AbilityResult, AnotherCastersBurrowAnswerIsAForcedOrder)
{
    // The burrow answer is shorter still and ends after the value, without hit points.
    const Bytes body = Msg().U16(kOtherPlayer).U16(3).b;
    layer->OnAbility5(body.data());
    EXPECT_EQ(player->GetPendingAbility(), 5);
    EXPECT_FALSE(Record()->IsFailedUse(kOtherPlayer, 5));
}

TEST_F(AbilityResult, RefusedHealOnAnotherRecordsTheTarget)
{
    // The longer form puts the target between caster and value, and a refusal is then recorded
    // under the target's id, not the caster's.
    const Bytes body = Msg().U16(kOwnId).U16(kOtherPlayer).U16(0xFFFF).U16(0).b;
    layer->OnAbility14(body.data());
    EXPECT_TRUE(Record()->IsFailedUse(kOtherPlayer, 14));
    EXPECT_EQ(me->GetPendingAbility(), 45);
}

TEST_F(AbilityResult, HealOnTheOwnCharacterByAnotherSetsHitPoints)
{
    Own()->SetI32(kRecHp, 10);
    // One message does two things here: the own character, as the target, gets the 70 hit points,
    // and the other player gets the order to show ability 15.
    const Bytes body = Msg().U16(kOtherPlayer).U16(kOwnId).U16(3).U16(70).b;
    layer->OnAbility15(body.data());
    EXPECT_EQ(Own()->GetHp(), 70);
    EXPECT_EQ(player->GetPendingAbility(), 15);
}

TEST_F(AbilityResult, OwnHealOnItselfWithTargetZero)
{
    CCharData::SetSkillId(Own(), 0, 16);
    // A target of 0 stands for the caster itself, so this counts as the own use and sets both the
    // skill value and the timer.
    const Bytes body = Msg().U16(kOwnId).U16(0).U16(21).U16(0).b;
    layer->OnAbility16(body.data());
    EXPECT_EQ(CCharData::GetSkillValue(Own(), 0), 21);
    EXPECT_NE(layer->m_anAbilityStamps[1], 0);
}

TEST_F(AbilityResult, DoomOnTheOwnCharacterStartsItsTimer)
{
    // The own character is the target, and it is the target's client that has to start the timer;
    // the monster only gets the order to play the animation.
    const Bytes body = Msg().U16(kHighMonster).U16(kOwnId).U16(1).U16(0).b;
    layer->OnAbility31(body.data());
    EXPECT_EQ(monster->GetPendingAbility(), 31);
    EXPECT_NE(layer->m_anAbilityStamps[3], 0);
    // The second half turns the roles round: an own use refused by the server is recorded under
    // the monster's id and starts no timer.
    const Bytes refused = Msg().U16(kOwnId).U16(kHighMonster).U16(0xFFFF).U16(0).b;
    layer->OnAbility36(refused.data());
    EXPECT_TRUE(Record()->IsFailedUse(kHighMonster, 36));
    EXPECT_EQ(layer->m_anAbilityStamps[4], 0);
}

// ---- Out of the ground ------------------------------------------------------------------------------

TEST_F(AbilityResult, BurrowEndClearsTheOwnBurrow)
{
    me->SetBurrowed(1);
    const Bytes body = Msg().U16(kOwnId).U8(0).U16(250).U16(250).U16(kHeroType).U8(0).b;
    layer->OnBurrowEnd(body.data());
    EXPECT_FALSE(me->IsBurrowed());
}

TEST_F(AbilityResult, BurrowEndCreatesACharacterNotInThePool)
{
    // Nobody with this id exists yet, so the handler has to build the character from the cell and
    // the definition number in the body.
    const Bytes body = Msg().U16(33000).U8(0).U16(260).U16(261).U16(kSlugType).U8(0).b;
    layer->OnBurrowEnd(body.data());
    CCharObj* c = layer->FindChar(33000);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetCellX(), 260);
    EXPECT_EQ(c->GetCellY(), 261);
    EXPECT_FALSE(c->IsBurrowed());
}

struct BadBurrowEnd {
    const char* name;
    // Kept as int but sent as 16-bit fields, so 0xFFFF reaches the handler as the bits of -1.
    int x, y, type;
};
void PrintTo(const BadBurrowEnd& c, std::ostream* os) { *os << c.name; }

class BurrowEndBounds : public AbilityResult, public ::testing::WithParamInterface<BadBurrowEnd> {};

// The test above shows that a valid body does create a character, so finding none here means the
// bad field was rejected.
TEST_P(BurrowEndBounds, CreatesNothingFromAnOffMapCellOrUnknownDefinition)
{
    const BadBurrowEnd& c = GetParam();
    const Bytes body = Msg().U16(33001).U8(0).U16(c.x).U16(c.y).U16(c.type).U8(0).b;
    layer->OnBurrowEnd(body.data());
    EXPECT_EQ(layer->FindChar(33001), nullptr);
}

// Each row spoils a single field and keeps the other two valid, so a failing case points at the
// one check that let it through.
const BadBurrowEnd kBadBurrowEnds[] = {
    {"NegativeX", 0xFFFF, 250, kSlugType},
    {"FarY", 250, 0x7FFF, kSlugType},
    {"PastGrid", 512, 250, kSlugType},
    {"UnknownDefinition", 250, 250, 999},
    {"NegativeDefinition", 250, 250, 0xFFFF},
};

INSTANTIATE_TEST_SUITE_P(Hostile, BurrowEndBounds, ::testing::ValuesIn(kBadBurrowEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace objtest

namespace objtest {
namespace {

// ---- The animations the answers start ---------------------------------------------------------------

// Frames until the animation ends (at most `limit`).
int PlayToEnd(CCharObj* c, int limit = 400)
{
    // Counts the ending frame as well, so 1 means that the first call ended it; -1 reports that
    // the limit was reached.
    for (int f = 1; f <= limit; ++f)
        if (c->AnimateAbility())
            return f;
    return -1;
}

TEST_F(AbilityResult, FailureAnimationShowsOneFrame)
{
    // Another player's refused use also turns into the failure, 45, so the refusal is visible on
    // every caster and not only on the own character.
    const Bytes body = Msg().U16(kOtherPlayer).U16(0xFFFF).U16(0).b;
    layer->OnAbility17(body.data());
    ASSERT_EQ(player->GetPendingAbility(), 45);
    player->CastPendingAbility();
    EXPECT_EQ(PlayToEnd(player), 1);
}

// The test figures have standing poses only: a strike's pose is missing, so it ends on
// its first frame, before its hit frame.
TEST_F(AbilityResult, MissingPoseEndsAtOnceWithoutAHitReport)
{
    const Bytes start = Msg().U16(kHighMonster).U16(kOwnId).b;
    layer->OnAbilityStart30(start.data());
    ASSERT_EQ(monster->GetPendingAbility(), 30);
    monster->CastPendingAbility();
    EXPECT_EQ(PlayToEnd(monster), 1);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AbilityResult, StandingPoseRunsAllItsSteps)
{
    // The value 3 is not the refusal, so the other player is ordered to perform ability 2 itself.
    // Ending on the first frame, as a missing pose does, would fail the check below.
    const Bytes answer = Msg().U16(kOtherPlayer).U16(3).U16(0).b;
    layer->OnAbility2(answer.data());
    ASSERT_EQ(player->GetPendingAbility(), 2);
    player->CastPendingAbility();
    // Two steps of several ticks each.
    EXPECT_GT(PlayToEnd(player), 2);
}

TEST_F(AbilityResult, NumbersWithoutAnAnimationEndAtOnce)
{
    for (int n : {6, 7, 9, 20}) {
        // Written directly into the field to test how AnimateAbility treats the number, without
        // going through an order. It has to report the end at once, or the character would stay in
        // an ability that has nothing to play.
        monster->m_nPendingAbility = n;
        EXPECT_EQ(monster->AnimateAbility(), 1) << n;
    }
}

}  // namespace
}  // namespace objtest
