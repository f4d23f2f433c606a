// The ability animations with every pose present: the effect each pose starts on its
// first frame, the hit report on the hit frame, and the dashes (landing one cell short,
// the trail the view follows, a blocked first step, the way out of the ground).
#include "tests/world/AbilitySceneFixture.h"

#include "client/skills/EffectManager.h"
#include "client/skills/TextEffects.h"
#include "client/sound/SoundManager.h"
#include "client/world/AbilityAnim.h"
#include "platform/DSound.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace objtest {
namespace {

// Standing has two images of 6 frames; the attack and both action poses have six
// images of 4 frames (24 frames, past every hit frame).
Bytes PoseFigureSet(const std::string& name, uint16_t colour)
{
    // Both frames the animations alternate between are 8 by 16 pixels in a single colour, so a
    // figure looks the same at every step and its type is told by colour alone.
    std::vector<writers::SlrFrame> frames = {SolidFrame(8, 16, colour), SolidFrame(8, 16, colour),
                                             SolidFrame(16, 4, colour)};
    std::vector<writers::Animation> anims;
    // Builds one animation for one of the eight directions. add("ATTACK", 3, 4, 6) yields
    // "ATTACK_3" with delay 4 and six steps showing frames 0, 1, 0, 1, 0, 1. The delay is narrowed
    // to a byte, so it has to stay below 256.
    auto add = [&anims](const std::string& base, int d, int delay, int images) {
        writers::Animation a;
        a.name = base + "_" + std::to_string(d);
        a.delay = static_cast<uint8_t>(delay);
        for (int i = 0; i < images; ++i)
            a.steps.push_back({i % 2, 0, 0, ""});
        anims.push_back(a);
    };
    for (int d = 0; d < 8; ++d) {
        add("STOP", d, 6, 2);
        add("DEAD", d, 1, 3);
        add("ATTACK", d, 4, 6);
        add("ACTION", d, 4, 6);
        add("ACTION2", d, 4, 6);
    }
    return writers::AnimatedRecord(name, frames, anims);
}

// Six images of delay 4 give 24 frames. Tests that play some frames by hand before PlayToEnd
// expect the rest: 22 after two frames, 23 after one. Change this together with the delays and
// image counts in PoseFigureSet.
constexpr int kPoseFrames = 24;

// Every sound an ability plays or stops.
const char* const kSounds[] = {"kihap.wav",    "kihap_female.wav", "gum-gi.wav",    "qe-gum.wav",     "burrow.wav",
                               "healing.wav",  "fireball.wav",     "iceball.wav",   "healing2.wav",   "recover.wav",
                               "bantan.wav",   "elechand1.wav",    "lighthand1.wav", "doom.wav",      "eleceye1.wav",
                               "elechand2.wav", "lighthand2.wav",  "weaken.wav",    "fail.wav"};
// Id of the character placed on cell (251, 250), directly in the path of a dash from (250, 250) to
// the monster at (253, 250).
constexpr int kBlocker = 4002;

// A template because each pool holds its own effect type; all it needs is iteration and
// IsActive().
template <class Pool>
int ActiveIn(const Pool& pool)
{
    int n = 0;
    for (const auto& e : pool)
        n += e.IsActive() ? 1 : 0;
    return n;
}

// Runs ability animations frame by frame against an archive built in memory, with sound recorded
// instead of judged by ear. Cast puts an order in place and begins it, each AnimateAbility call
// then plays one frame, and the helpers read back what that frame started: pooled effects, trails,
// recorded sounds and sent messages.
class AbilityAnim : public AbilityScene {
protected:
    void SetUp() override
    {
        // Goes straight to MessageTest, because the archive has to be replaced before the own
        // character and the rest of the scene are created below.
        MessageTest::SetUp();
        testarchive::Members members = WorldMembers();
        const std::vector<ChrEntry> defs = {{"hero", "0", kHeroType}, {"slug", "slug", kSlugType},
                                            {"mark", "mark", kMarkType}};
        // Overwrites the contents of the first member and keeps its name, so WorldMembers must go
        // on listing the character file first. The figure sets stand in the same order as the
        // definitions. The mark gets the plain FigureSet, which is what gives the missing pose
        // test a figure without action poses.
        members[0].second = ChrFile(defs, {PoseFigureSet("hero", kHeroColour), PoseFigureSet("slug", kSlugColour),
                                           FigureSet("mark", kSlugColour)});
        // An ability sound missing from kSounds would have no file in this archive, so a new pose
        // case with a new sound needs its name added there too.
        for (const char* name : kSounds)
            members.push_back({name, sounddata::MakeSoundEffectWav(name)});
        // Skill definitions whose cost is the ability number (loaded by the cost tests).
        std::vector<objdefs::Skill> skills(40);
        // Making the cost equal the number lets a test read the expected charge off the ability:
        // number 30 costs 30. Forty entries cover indexes 0 to 39, enough for the cost cases,
        // which go up to 35.
        for (size_t i = 0; i < skills.size(); ++i)
            skills[i].esp = static_cast<int32_t>(i);
        members.push_back({"skill.obr", objdefs::SklFile(skills, {objdefs::Strip(1, 1, 1, 1)})});
        // A fatal failure inside the helper returns from the helper alone; the wrapper makes it
        // end SetUp as well, before anything is built on a half replaced archive.
        ASSERT_NO_FATAL_FAILURE(ReplaceWorldArchive(*layer, members));
        BuildActionTables(*layer);
        // The manager is global and may still be initialised from an earlier test, so it is shut
        // down first and then started again with recording already on.
        g_SoundManager.Shutdown();
        platform::SetSoundRecording(true);
        platform::ClearRecordedSounds();
        ASSERT_EQ(g_SoundManager.InitSound(nullptr), 1);
        g_SoundManager.SetListenerPos(0, 0);
        // Cleared a second time so that nothing recorded during initialisation is left. The tests
        // compare the whole list of played sounds, and one stray entry would fail them.
        platform::ClearRecordedSounds();
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        PlaceScene(kMonster);
    }
    void TearDown() override
    {
        // Undoes SetUp from the end: the scene goes first, then the sound manager, and recording
        // is switched off before the base class cleans up, so later tests do not inherit it.
        DropScene();
        g_SoundManager.Shutdown();
        platform::ClearRecordedSounds();
        platform::SetSoundRecording(false);
        MessageTest::TearDown();
    }
    // A forced order carried out at once: the animation's first frame is next.
    void Cast(CCharObj* caster, int ability, CCharObj* target, int x = 0, int y = 0)
    {
        // The last argument, 1, marks the order as forced, the form the client also uses for other
        // characters' abilities announced by the server.
        caster->StartAbility(ability, target, x, y, 1);
        // A fatal assertion in a helper leaves the helper only. If the order is not taken,
        // CastPendingAbility is skipped but the calling test runs on and reports its own failures
        // too.
        ASSERT_EQ(caster->GetPendingAbility(), ability);
        caster->CastPendingAbility();
    }
    // Frames until the animation ends (at most `limit`), -1 when it did not.
    static int PlayToEnd(CCharObj* c, int limit = 400)
    {
        // The ending frame is counted, so 1 means the animation ended on its first call. The limit
        // keeps an animation that never ends from hanging the test run.
        for (int f = 1; f <= limit; ++f)
            if (c->AnimateAbility())
                return f;
        return -1;
    }
    CEffectManager::Pools& Pools() { return effects->GetPools(); }
    // The names of the sounds played since the last clear, in order.
    static std::vector<std::string> Played()
    {
        // Returns a copy, so a caller can keep the list from one frame and compare it with the
        // list after the next.
        std::vector<std::string> out;
        for (const auto& r : platform::RecordedSounds())
            out.push_back(r.tag);
        return out;
    }
    static bool IsPlaying(const char* name)
    {
        // Looks at what is sounding now, unlike Played, which still lists a sound after it was
        // stopped. Cache slots can be empty, and a slot with the right name counts only while its
        // buffer plays.
        for (int i = 0; i < kSoundCacheSize; ++i)
            if (CSoundBuffer* b = g_SoundManager.GetCacheSlot(i))
                if (std::string(b->GetName()) == name && b->IsPlaying())
                    return true;
        return false;
    }
    CTrailEffect* ActiveTrail()
    {
        // Trails are not part of the pools that AllActive adds up, so dashes look for theirs here.
        // Gives the first active one, or null when there is none.
        for (int i = 0; i < CEffectManager::kTrailCount; ++i)
            if (effects->GetTrail(i).IsActive())
                return &effects->GetTrail(i);
        return nullptr;
    }
};

// ---- The effect of each pose ------------------------------------------------------------------------

using PoolCount = int (*)(const CEffectManager::Pools&);

// One row per ability: what it is aimed at, the sound its first frame plays and the pool its
// effect must come from. The counters are lambdas without captures, which is what lets them
// convert to the plain function pointer type PoolCount.
struct PoseCase {
    // Becomes part of the test name, so it must be unique in the table and use only letters,
    // digits and underscores, as googletest demands.
    const char* name;
    int ability;
    bool onMonster;  // else the ability acts on the caster
    const char* sound;  // "" for none
    PoolCount active;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PoseCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

// A row counts only the pools its ability may use. Ability 5 adds two of them, the hole and the
// sinking figure, which is why the test expects 2 there and 1 everywhere else.
const PoseCase kPoseCases[] = {
    {"Gumgang2", 2, false, "kihap.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.gumgang); }},
    {"BurrowHoleAndSinking5", 5, false, "burrow.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.burrow) + ActiveIn(p.burrowMain); }},
    {"Priest3For11", 11, false, "healing.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest3); }},
    {"Fireball12", 12, true, "fireball.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest1); }},
    {"Iceball13", 13, true, "iceball.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest2); }},
    {"Heal14", 14, true, "healing.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest4); }},
    {"Heal15", 15, true, "healing2.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest5); }},
    {"Recovery16", 16, true, "recover.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest6); }},
    {"Bantan17", 17, false, "bantan.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest7); }},
    {"Priest8For18", 18, false, "",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.priest8); }},
    {"ElectHand29", 29, true, "elechand1.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper2); }},
    {"LightHand30", 30, true, "lighthand1.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper1); }},
    {"Doom31", 31, true, "doom.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper3); }},
    {"ElectricEye32", 32, true, "eleceye1.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper4); }},
    {"Esper5For33", 33, false, "",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper5); }},
    {"ElectHand34", 34, true, "elechand2.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper7); }},
    {"LightHand35", 35, true, "lighthand2.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper6); }},
    {"Weaken36", 36, true, "weaken.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.esper8); }},
    {"Failure45", 45, false, "fail.wav",
     [](const CEffectManager::Pools& p) { return ActiveIn(p.warrior3); }},
};

// Every element of every pool, active or not.
int AllActive(const CEffectManager::Pools& p)
{
    // Adds up the active elements, which lets a test show that no pool other than the expected one
    // was touched. A pool added to CEffectManager::Pools has to be added here as well, or an
    // effect wrongly started in it goes unnoticed.
    return ActiveIn(p.electHand) + ActiveIn(p.gumgang) + ActiveIn(p.burrowMain) + ActiveIn(p.burrow) +
           ActiveIn(p.burrowMain2) + ActiveIn(p.warrior1) + ActiveIn(p.warrior2) + ActiveIn(p.priest1) +
           ActiveIn(p.priest2) + ActiveIn(p.esper1) + ActiveIn(p.priest3) + ActiveIn(p.esper2) +
           ActiveIn(p.priest4) + ActiveIn(p.priest5) + ActiveIn(p.priest6) + ActiveIn(p.esper3) +
           ActiveIn(p.esper4) + ActiveIn(p.esper5) + ActiveIn(p.priest7) + ActiveIn(p.priest8) +
           ActiveIn(p.esper7) + ActiveIn(p.esper6) + ActiveIn(p.esper8) + ActiveIn(p.warrior3);
}

class PoseEffects : public AbilityAnim, public ::testing::WithParamInterface<PoseCase> {};

// Checks three moments: after the cast nothing is active, after the first frame exactly the
// expected effect is, and after the second the counts are unchanged. The effects themselves are
// not processed in between, so none can end and hide a second start.
TEST_P(PoseEffects, StartOnTheFirstFrameOnly)
{
    const PoseCase& c = GetParam();
    CCharObj* target = c.onMonster ? monster : player;
    Cast(player, c.ability, target, monster->GetCellX(), monster->GetCellY());
    EXPECT_EQ(AllActive(Pools()), 0);
    player->AnimateAbility();
    const int started = c.active(Pools());
    EXPECT_EQ(started, c.ability == 5 ? 2 : 1);
    // Equal totals mean that the active elements are all in the pools of this row.
    EXPECT_EQ(AllActive(Pools()), started);
    const std::vector<std::string> played = Played();
    if (*c.sound)
        EXPECT_EQ(played, std::vector<std::string>{c.sound});
    else
        EXPECT_TRUE(played.empty());
    // Later frames start nothing more.
    player->AnimateAbility();
    EXPECT_EQ(AllActive(Pools()), started);
    EXPECT_EQ(Played().size(), played.size());
}

INSTANTIATE_TEST_SUITE_P(Abilities, PoseEffects, ::testing::ValuesIn(kPoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityAnim, MissingPoseStartsNoEffect)
{
    // The mark figure stands only: a fireball has no second action pose there.
    CCharObj* mark = layer->AddChar(4100, 240, 240, kMarkType, 0, 0, 0);
    ASSERT_NE(mark, nullptr);
    // The order itself is accepted, as the assertion inside Cast shows; the missing pose matters
    // only once the animation runs, and then it ends on the first frame.
    Cast(mark, 12, monster);
    EXPECT_EQ(PlayToEnd(mark), 1);
    EXPECT_EQ(AllActive(Pools()), 0);
}

TEST_F(AbilityAnim, SwordStrikesRunTheirPoseWithoutSwordEnergyFrames)
{
    // No sword-energy set is loaded: its frames draw nothing and the strike plays on.
    for (int ability : {3, 4}) {
        // Both strikes use the same player, so the first must have played to its end before the
        // second is ordered.
        Cast(player, ability, monster);
        EXPECT_EQ(PlayToEnd(player), kPoseFrames) << ability;
        EXPECT_EQ(AllActive(Pools()), 0) << ability;
    }
}

TEST_F(AbilityAnim, ShoutSoundFollowsTheClass)
{
    // Indexed by class code; the null entry stands for a class that shouts without a sound.
    const char* const expected[] = {"kihap.wav", "kihap_female.wav", nullptr};
    for (int classCode = 0; classCode < 3; ++classCode) {
        // Without this the second round would still hold "kihap.wav" from the first, and the
        // comparison with a list of one would fail.
        platform::ClearRecordedSounds();
        player->GetRecord()->SetI16(kRecClassCode, classCode);
        Cast(player, 2, nullptr);
        PlayToEnd(player);
        if (expected[classCode])
            EXPECT_EQ(Played(), std::vector<std::string>{expected[classCode]}) << classCode;
        else
            EXPECT_TRUE(Played().empty()) << classCode;
    }
}

// A refused recovery on the monster: the failure stops "recover.wav" and plays "fail.wav".
TEST_F(AbilityAnim, RefusalStopsTheFailedAbilitysSound)
{
    layer->UseAbility(16, monster, 253, 250);
    me->CastPendingAbility();
    me->AnimateAbility();
    ASSERT_TRUE(IsPlaying("recover.wav"));
    // The fields are caster, target, value and hit points. The value 0xFFFF is the refusal, and it
    // makes the handler replace the pending ability 16 with the failure, 45.
    const Bytes refusal = Msg().U16(kOwnId).U16(kMonster).U16(0xFFFF).U16(0).b;
    layer->OnAbility16(refusal.data());
    ASSERT_EQ(me->GetPendingAbility(), 45);
    me->CastPendingAbility();
    // The failure lasts a single frame, so stopping the old sound, playing the new one and
    // starting the warrior3 effect all happen within this call.
    EXPECT_EQ(me->AnimateAbility(), 1);
    EXPECT_FALSE(IsPlaying("recover.wav"));
    EXPECT_EQ(Played().back(), "fail.wav");
    EXPECT_EQ(ActiveIn(Pools().warrior3), 1);
    // The failure is no new use: the record waits for the refused effect, which ends on
    // its next frame and takes the record.
    EXPECT_TRUE(effects->GetWorld()->IsFailedUse(kMonster, 16));
    ASSERT_EQ(ActiveIn(Pools().priest6), 1);
    for (auto& e : Pools().priest6)
        if (e.IsActive())
            e.Process();
    EXPECT_EQ(ActiveIn(Pools().priest6), 0);
    EXPECT_EQ(effects->GetWorld()->GetFailedId(), 0);
}

TEST_F(AbilityAnim, FailureOfAnotherAbilityStopsNothing)
{
    layer->UseAbility(16, monster, 253, 250);
    me->CastPendingAbility();
    me->AnimateAbility();
    // The record names a use this failure is not about.
    effects->GetWorld()->SetFailedUse(kOtherPlayer, 16);
    // The record holds the ability whose sound is playing, but with the other player's id instead
    // of the monster's. A matching ability number alone must not silence it.
    Cast(me, 45, me);
    me->AnimateAbility();
    EXPECT_TRUE(IsPlaying("recover.wav"));
}

// A forced order while walking puts the character back on its cell; only the failure
// keeps the facing.
TEST_F(AbilityAnim, ForcedOrderWhileWalkingPlacesTheCharacterOnItsCell)
{
    for (int ability : {30, 45}) {
        player->StartWalk(player->GetCellX() + 3, player->GetCellY(), 1);
        // Waits up to three ticks for the step to begin. The extra tick after the loop carries the
        // character off its cell centre, so that being put back on it can be seen.
        for (int f = 0; f < 3 && !player->IsStepUnderway(); ++f)
            player->Tick();
        player->Tick();
        ASSERT_TRUE(player->IsStepUnderway()) << ability;
        const int direction = player->GetDirection();
        // A direction of 0 would make the last check worthless, since a reset facing and a kept
        // one would look alike.
        ASSERT_NE(direction, 0);
        // Cast is not used here because the checks belong between the order and its start:
        // position and facing are settled by the order itself.
        player->StartAbility(ability, monster, 0, 0, 1);
        // The diamond grid puts a cell at x = 32 * (cx - cy) and y = 16 * (cx + cy) + 16. Cell
        // (250, 250) lies at (0, 8016) and cell (252, 250) at (64, 8048).
        EXPECT_EQ(player->GetPixelX(), 32 * player->GetCellX() - 32 * player->GetCellY()) << ability;
        EXPECT_EQ(player->GetPixelY(), 16 * player->GetCellX() + 16 * player->GetCellY() + 16) << ability;
        EXPECT_EQ(player->GetDirection(), ability == 45 ? direction : 0) << ability;
        EXPECT_EQ(player->GetPendingAbility(), ability);
        player->CastPendingAbility();
        PlayToEnd(player);
    }
}

// ---- The cost --------------------------------------------------------------------------------------

struct CostCase {
    int ability;
    int atCast;   // ESP charged when the request is sent
    int atFrame0; // and on the first frame of the pose
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.ability; }

class Costs : public AbilityAnim, public ::testing::WithParamInterface<CostCase> {
protected:
    void SetUp() override
    {
        AbilityAnim::SetUp();
        // Loaded here and not in the shared SetUp, so the other tests run without skill costs
        // unless they load the file themselves.
        ASSERT_EQ(layer->LoadObr("data\\skill.obr"), 0);
    }
};

// With 100 ESP, ability 12 leaves 88 right after the cast and stays there, while ability 30 leaves
// 100 after the cast and 70 after the first frame. Reading the value again at the end shows that
// later frames do not charge a second time.
TEST_P(Costs, AreChargedAtTheCastOrOnTheFirstFrame)
{
    const CostCase& c = GetParam();
    Own()->SetI32(kRecEsp, 100);
    layer->UseAbility(c.ability, monster, monster->GetCellX(), monster->GetCellY());
    ASSERT_EQ(me->GetPendingAbility(), c.ability);
    me->CastPendingAbility();
    EXPECT_EQ(Own()->GetEsp(), 100 - c.atCast);
    me->AnimateAbility();
    EXPECT_EQ(Own()->GetEsp(), 100 - c.atCast - c.atFrame0);
    PlayToEnd(me);
    EXPECT_EQ(Own()->GetEsp(), 100 - c.atCast - c.atFrame0);
}

// Ability 8 has a cost of 8 in the file, yet neither the cast nor the first frame takes it, so
// both its columns are 0.
INSTANTIATE_TEST_SUITE_P(Abilities, Costs,
                         ::testing::Values(CostCase{3, 0, 3}, CostCase{30, 0, 30}, CostCase{35, 0, 35},
                                           CostCase{12, 12, 0}, CostCase{32, 32, 0}, CostCase{17, 17, 0},
                                           CostCase{8, 0, 0}),
                         [](const auto& info) { return "Ability" + std::to_string(info.param.ability); });

TEST_F(AbilityAnim, AnotherCastersStrikeChargesNothing)
{
    ASSERT_EQ(layer->LoadObr("data\\skill.obr"), 0);
    Own()->SetI32(kRecEsp, 100);
    // Ability 30 is one that charges the own character on its first frame, so the same frame
    // played by the monster must leave the 100 untouched.
    Cast(monster, 30, me);
    PlayToEnd(monster);
    EXPECT_EQ(Own()->GetEsp(), 100);
}

// ---- The hit frame ----------------------------------------------------------------------------------

struct HitCase {
    int ability;
    // Counted from 0, and below the 24 frames of the pose, or the animation would end before it
    // gets there.
    int hitFrame;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const HitCase& c, std::ostream* os) { *os << c.ability; }

class HitFrames : public AbilityAnim, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitFrames, ReportTheOwnCharacterHitOnce)
{
    const HitCase& c = GetParam();
    Cast(monster, c.ability, me);
    // For a hit frame of 15 this plays frames 0 to 14, all silent; the next call is frame 15 and
    // sends the report.
    for (int f = 0; f < c.hitFrame; ++f)
        monster->AnimateAbility();
    EXPECT_TRUE(Sent().empty());
    monster->AnimateAbility();
    ASSERT_EQ(Sent().size(), 1u);
    PlayToEnd(monster);
    EXPECT_EQ(Sent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Abilities, HitFrames,
                         ::testing::Values(HitCase{3, 15}, HitCase{12, 20}, HitCase{13, 22}, HitCase{30, 15},
                                           HitCase{32, 20}),
                         [](const auto& info) { return "Ability" + std::to_string(info.param.ability); });

TEST_F(AbilityAnim, NoHitReportWhenAnotherIsTheTarget)
{
    Cast(monster, 30, player);
    PlayToEnd(monster);
    EXPECT_TRUE(Sent().empty());
}

// ---- Dashes -----------------------------------------------------------------------------------------

TEST_F(AbilityAnim, DashLandsOneCellShortWithATrailTheViewFollows)
{
    // Taken before the dash, because the trail starts where the character stood and not where it
    // lands.
    const int fromX = me->GetPixelX(), fromY = me->GetPixelY();
    layer->UseAbility(8, monster, 253, 250);
    ASSERT_EQ(me->GetPendingAbility(), 8);
    me->CastPendingAbility();
    // The whole move is made on this first frame; the return value 0 says that the pose goes on
    // from the new cell.
    EXPECT_EQ(me->AnimateAbility(), 0);
    EXPECT_EQ(me->GetCellX(), 252);
    EXPECT_EQ(me->GetCellY(), 250);
    EXPECT_EQ(me->GetPixelX(), 32 * 252 - 32 * 250);
    EXPECT_EQ(me->GetPixelY(), 16 * 252 + 16 * 250 + 16);
    // Cell occupancy has to move along with the character: the old cell is free again and the new
    // one leads back to it.
    EXPECT_FALSE(layer->IsCellOccupied(250, 250));
    EXPECT_TRUE(layer->IsCellOccupied(252, 250));
    EXPECT_EQ(layer->GetGridObj(252, 250), me);

    CTrailEffect* trail = ActiveTrail();
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail->GetHeadX(), fromX);
    EXPECT_EQ(trail->GetHeadY(), fromY);
    // The trail flies on between the dash frames; the view keeps to its newest image.
    for (int i = 0; i < 6; ++i)
        trail->Step(nullptr);
    me->AnimateAbility();
    EXPECT_NE(trail->GetHeadX(), fromX);
    EXPECT_EQ(layer->GetViewCentreX(), trail->GetHeadX());
    EXPECT_EQ(layer->GetViewCentreY(), trail->GetHeadY());
    // Two frames were played above, which leaves 22 of the 24.
    EXPECT_EQ(PlayToEnd(me), kPoseFrames - 2);
}

TEST_F(AbilityAnim, DashBlockedAtTheFirstStepStaysAndEndsAtOnce)
{
    ASSERT_NE(layer->AddChar(kBlocker, 251, 250, kSlugType, 0, 0, 0), nullptr);
    Cast(me, 8, monster);
    // The first cell of the path is taken, so there is no cell to move to. The dash ends on this
    // frame and the grid entry of the start cell is left alone.
    EXPECT_EQ(me->AnimateAbility(), 1);
    EXPECT_EQ(me->GetCellX(), 250);
    EXPECT_EQ(me->GetCellY(), 250);
    EXPECT_EQ(layer->GetGridObj(250, 250), me);
}

TEST_F(AbilityAnim, DashOutOfTheGroundStartsTheWarriorEffectAndComesUp)
{
    me->SetBurrowed(1);
    layer->UseAbility(10, monster, 253, 250);
    ASSERT_EQ(me->GetPendingAbility(), 10);
    me->CastPendingAbility();
    me->AnimateAbility();
    EXPECT_EQ(ActiveIn(Pools().warrior1), 1);
    EXPECT_NE(ActiveTrail(), nullptr);
    // Coming up belongs to the later part of the animation: the character is still in the ground
    // after the first frame and out of it at the end.
    EXPECT_TRUE(me->IsBurrowed());
    EXPECT_EQ(PlayToEnd(me), kPoseFrames - 1);
    EXPECT_FALSE(me->IsBurrowed());
}

TEST_F(AbilityAnim, AnotherCharactersDashMovesItWithoutMovingTheView)
{
    const int viewX = layer->GetViewCentreX(), viewY = layer->GetViewCentreY();
    Cast(player, 8, monster);
    player->AnimateAbility();
    // Advances the trail and plays a second frame, the same steps after which the own character's
    // dash has moved the view.
    ActiveTrail()->Step(nullptr);
    player->AnimateAbility();
    EXPECT_NE(player->GetCellX(), 250);
    EXPECT_EQ(layer->GetViewCentreX(), viewX);
    EXPECT_EQ(layer->GetViewCentreY(), viewY);
}

// ---- The two routines nothing dispatches to -------------------------------------------------------

TEST_F(AbilityAnim, StandLoopShowsOnePictureAndEndsEveryFrame)
{
    // Brings the figure into view, so that it can be expected in the draw list.
    CentreOnCell(250, 250);
    for (int f = 0; f < 20; ++f) {
        // Emptied on each pass, so the count of 1 stands for this frame and not for the sum of all
        // so far.
        layer->ClearDrawList();
        EXPECT_EQ(ability::AnimateStandLoop(*player), 1);
        EXPECT_EQ(layer->GetDrawCount(), 1) << f;
    }
}

TEST_F(AbilityAnim, StandAndLeaveEndsAfter72FramesWithAMapChangeForTheOwnOnly)
{
    // The routine is called directly and not through an order, so its frame counter is set by
    // hand. From 0, the first 71 calls return 0 and the 72nd returns 1.
    player->m_nFrameCounter = 0;
    for (int f = 1; f < 72; ++f)
        ASSERT_EQ(ability::AnimateStandAndLeave(*player), 0) << f;
    EXPECT_EQ(ability::AnimateStandAndLeave(*player), 1);
    EXPECT_EQ(layer->GetMapTransition().GetType(), 0);

    // Set beforehand to show that the own character's last frame clears it, along with asking for
    // the map change.
    layer->SetBattleOver(1);
    me->m_nFrameCounter = 0;
    for (int f = 1; f < 72; ++f)
        ASSERT_EQ(ability::AnimateStandAndLeave(*me), 0) << f;
    EXPECT_EQ(ability::AnimateStandAndLeave(*me), 1);
    EXPECT_EQ(layer->GetMapTransition().GetType(), 2);
    EXPECT_EQ(layer->IsBattleOver(), 0);
}

}  // namespace
}  // namespace objtest
