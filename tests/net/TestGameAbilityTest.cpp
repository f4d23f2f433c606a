// The test game's ability answers, driven in process on its own clock: the kit of
// learned abilities and skill keys, the start to others in view and the result
// after the hit frame with every fourth strike a miss, kills, the monster's answer
// with ability 30, the self and targeted answers with their heals and refusals,
// and the end messages of command 32.
#include "InProcessGame.h"

#include "tools/protocol/AbilityMessages.h"
#include "tools/protocol/CharRecord.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::TestGame;
namespace gp = gameproto;
namespace rec = gameproto::rec;

// The first monster, "still", two cells from the start (250, 250) at (244, 252).
constexpr unsigned kSlug = 4000;

// Requests go straight into the game and its clock moves only when a test advances it. Take hands
// over what a client was sent and empties that client's list, so a check covers what came since
// the last Take.
class AbilityGame : public nettest::InProcessGame<> {
protected:
    void SetUp() override
    {
        game.SetLog([this](const std::string& line) { log.push_back(line); });
        game.SetMonsters(1, true);
        game.SetAbilityKit({});
        game.AddAccount("tester", "test1234");
        game.AddAccount("second", "pw");
        game.AddCharacter("tester", 1, "Aldric", 0, true);  // warrior
        game.AddCharacter("tester", 2, "Seren", 4, true);   // priest
        game.AddCharacter("tester", 3, "Mira", 2, true);    // esper
        // A separate account, so that a second client can stand in view while the first plays one
        // of the three characters above.
        game.AddCharacter("second", 1, "Bob", 5, true);
    }

    // Enters the world and throws away the messages of the entry, so that a test sees only what
    // its own requests cause. The default cell is two cells from the monster.
    unsigned Enter(int client, const char* account, const char* password, const char* name, unsigned slot,
                   unsigned x = 246, unsigned y = 252)
    {
        unsigned id = EnterWorld(client, account, password, name, slot, x, y);
        Take(client);
        return id;
    }
    // The battle commands (30) of that kind among the messages.
    static std::vector<Bytes> Kind(const std::vector<Bytes>& all, unsigned kind) { return Of(all, 30, static_cast<int>(kind)); }
    // The byte 1 after the zeros marks a use on a target. The request is 1 + 1 + 2 + 1 + 1 + 2 + 2
    // = 10 bytes, the length the game's log reports.
    void OnTarget(int client, unsigned ability, unsigned own, unsigned target)
    {
        game.OnRequest(client, gp::Writer().U8(30).U8(ability).U16(0).U8(0).U8(1).U16(own).U16(target).Take());
    }
    // The same layout as OnTarget, with 2 in place of 1: the struck player's client reports that
    // the caster's ability has hit it.
    void HitBy(int client, unsigned ability, unsigned own, unsigned caster)
    {
        game.OnRequest(client, gp::Writer().U8(30).U8(ability).U16(0).U8(0).U8(2).U16(own).U16(caster).Take());
    }
    // The request ends after the caster's id, at 7 bytes; there is no form byte and no target.
    void NoTarget(int client, unsigned ability, unsigned own)
    {
        game.OnRequest(client, gp::Writer().U8(30).U8(ability).U16(0).U8(0).U16(own).Take());
    }
    // Like NoTarget with a target id added, 9 bytes in all. What goes in the last field is an id,
    // not a cell, and 0 stands for the caster.
    void AtPos(int client, unsigned ability, unsigned own, unsigned target)
    {
        game.OnRequest(client, gp::Writer().U8(30).U8(ability).U16(0).U8(0).U16(own).U16(target).Take());
    }
    // The experience values are totals, not gains, and a skill of -1 means that there is no skill
    // value to report.
    static gp::AbilityResultBody Strike(unsigned ability, unsigned target, unsigned caster, int hp, int damage,
                                        int32_t exp, int32_t next, bool killed, int skill)
    {
        return {ability, target, caster, hp, damage, exp, next, killed, skill};
    }
    // Returns a copy, so a record taken before a request can be compared with one taken after it.
    Bytes Record(const char* name) { return game.RecordOf(name); }

    std::vector<std::string> log;
};

TEST_F(AbilityGame, EveryCharacterHasItsFamilyLearnedOnTheKeysAndFullEsp)
{
    const struct {
        const char* name;
        std::vector<int> family;
    } kCases[] = {{"Aldric", {2, 3, 4, 5, 6, 7, 8, 10}}, {"Seren", {11, 12, 13, 14, 15, 16, 17, 18}},
                  {"Mira", {29, 30, 31, 32, 33, 34, 35, 36}}};
    for (const auto& c : kCases) {
        Bytes r = Record(c.name);
        for (size_t i = 0; i < c.family.size(); ++i) {
            // The family fills entries 0 to 7 in its own order, each with skill value 1; entry 8
            // is checked empty below, so nothing follows it.
            EXPECT_EQ(rec::GetSlot(r, rec::kSkills, static_cast<int>(i)).id, c.family[i]) << c.name;
            EXPECT_EQ(rec::GetSlot(r, rec::kSkills, static_cast<int>(i)).count, 1) << c.name;
        }
        EXPECT_TRUE(rec::GetSlot(r, rec::kSkills, 8).Empty()) << c.name;
        // Quick slots 4 to 8 take the first five of the family, and slot 9 repeats the first. For
        // Aldric that is 2, 3, 4, 5, 6 and then 2 again.
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 4 + k).id, c.family[static_cast<size_t>(k)]) << c.name;
        EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 9).id, c.family[0]) << c.name;
        EXPECT_EQ(rec::Get32(r, rec::kEsp), rec::MaxEsp(r)) << c.name;
        EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 0).id, int(TestGame::kPotionId)) << "item quick slots kept";
    }
    // The keys a test names.
    Bytes r = TestGame::NewCharacterRecord("Hero", 2);
    TestGame::GiveAbilityKit(r, 2, {36, 35, 34, 33, 32});
    // The given order is kept: slot 4 holds 36 and slot 8 holds 32.
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 4 + k).id, 36 - k);
    EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 9).id, 36);
}

TEST_F(AbilityGame, AStrikeStartsForOthersAndItsResultComesAfterTheHitFrame)
{
    const unsigned mira = Enter(1, "tester", "test1234", "Mira", 3);
    Enter(2, "second", "pw", "Bob", 1, 247, 252);
    const Bytes before = Record("Mira");
    OnTarget(1, 13, mira, kSlug);  // not Mira's family: still answered, the server does not judge it
    // Both lists are emptied so that the start of 13 does not mix with that of 32. The clock has
    // not moved, so both strikes count from the same moment.
    Take(1);
    Take(2);
    OnTarget(1, 32, mira, kSlug);
    EXPECT_TRUE(Take(1).empty()) << "the caster animates its own use";
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::AbilityStart(32, mira, kSlug)}));
    EXPECT_NE(std::find(log.begin(), log.end(), "ability 32 on-target len=10 own=" + std::to_string(mira) +
                                                    " other=4000"),
              log.end());
    // Frame 20 of 41 ms: 820 ms, nine ticks. Ability 13's frame 22 lands a tick later.
    game.Advance(8);
    // Eight ticks of 100 ms are 800 ms, still short of the 820 the hit frame needs.
    EXPECT_TRUE(Kind(Take(1), 32).empty());
    game.Advance(1);
    const int32_t exp = rec::Get32(before, rec::kExp), next = rec::Get32(before, rec::kBattleExp);
    // The monster is down by one strike only, because 32 lands before 13 although it was asked for
    // later. Nothing died, so both experience values are those from before; the skill value has
    // gone from 1 to 2.
    const Bytes result = gp::AbilityResult(Strike(32, kSlug, mira, TestGame::kMonsterHp - 8, 8, exp, next, false, 2));
    std::vector<Bytes> toMira = Take(1);
    ASSERT_EQ(Kind(toMira, 32), (std::vector<Bytes>{result}));
    EXPECT_EQ(Kind(Take(2), 32), (std::vector<Bytes>{result}));
    // Frame 22 of 41 ms is 902 ms, which takes a tenth tick.
    game.Advance(1);
    EXPECT_EQ(Kind(Take(1), 13).size(), 1u);
    // Mira's family begins at 29, so 32 sits in entry 3.
    EXPECT_EQ(rec::GetSlot(Record("Mira"), rec::kSkills, 3).count, 2) << "the learned entry of 32 went up";
}

TEST_F(AbilityGame, EveryFourthStrikeMisses)
{
    // Three hits of 8 take 24, so with 100 HP the monster lives through all four strikes.
    game.SetMonsterHp(100);
    const unsigned mira = Enter(1, "tester", "test1234", "Mira", 3);
    std::vector<int> damages, hps;
    for (int i = 0; i < 4; ++i) {
        OnTarget(1, 29, mira, kSlug);
        game.Advance(7);
        for (const Bytes& m : Kind(Take(1), 29)) {
            gp::Reader r(m);
            // Five bytes lead the message, and the offsets after them count within the body: HP at
            // 9, damage at 11, the killed flag at 21.
            hps.push_back(r.I16(5 + 9));
            damages.push_back(r.I16(5 + 11));
            EXPECT_EQ(r.U8(5 + 21), 0u);
        }
    }
    // A miss still sends a result, with damage 0 and the HP unchanged: 100, 92, 84, 76 and again
    // 76.
    EXPECT_EQ(damages, (std::vector<int>{8, 8, 8, 0}));
    EXPECT_EQ(hps, (std::vector<int>{92, 84, 76, 76}));
}

TEST_F(AbilityGame, AKillSaysSoGivesExperienceAndTheMonsterDies)
{
    // One strike takes 8, so the first one kills.
    game.SetMonsterHp(8);
    const unsigned aldric = Enter(1, "tester", "test1234", "Aldric", 1);
    const int32_t exp = rec::Get32(Record("Aldric"), rec::kExp);
    OnTarget(1, 3, aldric, kSlug);
    game.Advance(7);
    std::vector<Bytes> all = Take(1);
    const std::vector<Bytes> results = Kind(all, 3);
    ASSERT_EQ(results.size(), 1u);
    gp::Reader r(results[0]);
    EXPECT_EQ(r.I16(5 + 8), 0) << "HP";
    EXPECT_EQ(r.U8(5 + 21), 1u) << "killed";
    // The message carries the new total, the experience from before plus what the monster gives.
    EXPECT_EQ(static_cast<int32_t>(r.U32(5 + 13)), exp + TestGame::kMonsterExperience);
    // The death is a message of its own, naming the monster and its killer, beside the strike's
    // result.
    EXPECT_NE(std::find(all.begin(), all.end(), gp::CharDies(kSlug, aldric)), all.end());
    EXPECT_TRUE(Kind(all, 30).empty()) << "a dead monster answers nothing";
    // Struck again, dead: nothing.
    OnTarget(1, 3, aldric, kSlug);
    game.Advance(7);
    EXPECT_TRUE(Kind(Take(1), 3).empty());
}

TEST_F(AbilityGame, AStruckMonsterAnswersOnceWithAbility30AfterTheHitReportOrTwoSeconds)
{
    const unsigned mira = Enter(1, "tester", "test1234", "Mira", 3);
    const int hp = rec::Get32(Record("Mira"), rec::kHp);
    OnTarget(1, 34, mira, kSlug);
    game.Advance(7);
    std::vector<Bytes> all = Take(1);
    EXPECT_EQ(Kind(all, 30), (std::vector<Bytes>{gp::AbilityStart(30, kSlug, mira)}));
    // Struck again while its answer is pending: no second answer.
    OnTarget(1, 34, mira, kSlug);
    // The second strike lands while the first answer still waits for its hit report, so no other
    // start may appear.
    game.Advance(7);
    EXPECT_TRUE(Kind(Take(1), 30).empty());
    HitBy(1, 30, mira, kSlug);
    // The report brings the result at once, without the clock moving. A monster's strike takes 3
    // HP and carries no experience and no skill value.
    EXPECT_EQ(Kind(Take(1), 30),
              (std::vector<Bytes>{gp::AbilityResult(Strike(30, mira, kSlug, hp - 3, 3, 0, 0, false, -1))}));
    EXPECT_EQ(rec::Get32(Record("Mira"), rec::kHp), hp - 3);
    // Without the report, two seconds at most.
    OnTarget(1, 34, mira, kSlug);
    game.Advance(7);
    EXPECT_EQ(Kind(Take(1), 30).size(), 1u) << "the start";
    // The start came with the seventh tick. Nineteen ticks later only 1900 ms have passed; the
    // next one completes the two seconds.
    game.Advance(19);
    EXPECT_TRUE(Kind(Take(1), 30).empty());
    game.Advance(1);
    EXPECT_EQ(Kind(Take(1), 30).size(), 1u) << "the result";
}

TEST_F(AbilityGame, SelfAbilitiesAnswerTheCasterAndOthersInView)
{
    const unsigned seren = Enter(1, "tester", "test1234", "Seren", 2);
    Enter(2, "second", "pw", "Bob", 1, 247, 252);
    const Bytes r = Record("Seren");
    const int hp = rec::Get32(r, rec::kHp);
    NoTarget(1, 11, seren);
    // Ability 11 heals 20 but never above the maximum, and the answer holds the new HP, not the
    // amount healed. The skill value is already the raised one, 2.
    const Bytes heal = gp::AbilitySelfAnswer(11, seren, 2, std::min(hp + 20, rec::MaxHp(r)));
    EXPECT_EQ(Kind(Take(1), 11), (std::vector<Bytes>{heal}));
    EXPECT_EQ(Kind(Take(2), 11), (std::vector<Bytes>{heal}));
    EXPECT_EQ(rec::Get32(Record("Seren"), rec::kHp), std::min(hp + 20, rec::MaxHp(r)));
    NoTarget(1, 17, seren);
    EXPECT_EQ(Kind(Take(1), 17), (std::vector<Bytes>{gp::AbilitySelfAnswer(17, seren, 2)}));
    // Refused: -1, skill and HP as they were.
    game.SetRefusedAbilities({17, 12});
    NoTarget(1, 17, seren);
    EXPECT_EQ(Kind(Take(1), 17), (std::vector<Bytes>{gp::AbilitySelfAnswer(17, seren, -1)}));
    // Bob's list was not taken after the accepted use, so it holds that answer and the refusal.
    EXPECT_EQ(Kind(Take(2), 17).size(), 2u);
    // Entry 6 is ability 17. It stays at the 2 it got from the accepted use; a refusal trains
    // nothing.
    EXPECT_EQ(rec::GetSlot(Record("Seren"), rec::kSkills, 6).count, 2);
    // A refused strike has no refusal form: it comes to nothing.
    OnTarget(1, 12, seren, kSlug);
    game.Advance(10);
    EXPECT_TRUE(Kind(Take(1), 12).empty());
    EXPECT_TRUE(Kind(Take(2), 12).empty());
    // The log line shows that the strike was refused, not merely late.
    EXPECT_NE(std::find(log.begin(), log.end(), "ability 12 refused"), log.end());
}

TEST_F(AbilityGame, TargetedHealsRaiseHpAndAreRefusedOnFullHp)
{
    const unsigned seren = Enter(1, "tester", "test1234", "Seren", 2);
    const unsigned bob = Enter(2, "second", "pw", "Bob", 1, 247, 252);
    Bytes r = Record("Seren");
    const int hp = rec::Get32(r, rec::kHp), max = rec::MaxHp(r);
    // With room for a whole heal of 30, the first answer cannot be cut off at the maximum.
    ASSERT_LT(hp + 30, max);
    AtPos(1, 15, seren, 0);
    const Bytes healed = gp::AbilityTargetedAnswer(15, seren, 0, 2, hp + 30);
    EXPECT_EQ(Kind(Take(1), 15), (std::vector<Bytes>{healed}));
    EXPECT_EQ(Kind(Take(2), 15), (std::vector<Bytes>{healed}));
    EXPECT_EQ(rec::Get32(Record("Seren"), rec::kHp), hp + 30);
    // Two more heals reach the maximum and stop there, which sets up the refusals that follow.
    AtPos(1, 15, seren, 0);
    AtPos(1, 15, seren, 0);
    Take(1);
    EXPECT_EQ(rec::Get32(Record("Seren"), rec::kHp), max);
    AtPos(1, 14, seren, 0);
    // On full HP the answer has -1 for the skill and no HP value.
    EXPECT_EQ(Kind(Take(1), 14), (std::vector<Bytes>{gp::AbilityTargetedAnswer(14, seren, 0, -1)}));
    AtPos(1, 15, seren, 0);
    EXPECT_EQ(Kind(Take(1), 15), (std::vector<Bytes>{gp::AbilityTargetedAnswer(15, seren, 0, -1)}));
    // On another player, and the monster (full HP, refused); doom on the monster.
    AtPos(1, 16, seren, bob);
    // Read from Bob's side: the answer goes to the target's client as well. The earlier heals
    // still in his list are of other kinds and are filtered out.
    EXPECT_EQ(Kind(Take(2), 16), (std::vector<Bytes>{gp::AbilityTargetedAnswer(16, seren, bob, 2)}));
    AtPos(1, 14, seren, kSlug);
    EXPECT_EQ(Kind(Take(1), 14), (std::vector<Bytes>{gp::AbilityTargetedAnswer(14, seren, kSlug, -1)}));
    AtPos(1, 31, seren, kSlug);
    EXPECT_EQ(Kind(Take(1), 31), (std::vector<Bytes>{gp::AbilityTargetedAnswer(31, seren, kSlug, -1)}))
        << "31 is not learned by a priest: no skill value";
    // Unlike a refusal, which is answered with -1, an unknown target gets no answer at all.
    AtPos(1, 14, seren, 999);
    EXPECT_TRUE(Kind(Take(1), 14).empty()) << "an unknown target";
}

TEST_F(AbilityGame, EndMessagesDrainTheBurrowRelayTheWayOutAndAreLogged)
{
    const unsigned aldric = Enter(1, "tester", "test1234", "Aldric", 1);
    Enter(2, "second", "pw", "Bob", 1, 247, 252);
    const int hp = rec::Get32(Record("Aldric"), rec::kHp);
    NoTarget(1, 5, aldric);
    EXPECT_EQ(Kind(Take(2), 5), (std::vector<Bytes>{gp::AbilitySelfAnswer(5, aldric, 2)}));
    Take(1);
    // The id is written as its low byte and a zero, so the test relies on ids below 256. Code 5
    // takes 5 HP from the character under ground.
    game.OnRequest(1, {32, static_cast<uint8_t>(aldric), 0, 5});
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kHp), hp - 5);
    game.OnRequest(1, {32, static_cast<uint8_t>(aldric), 0, 6});
    // The way out carries the cell where Aldric entered the world, since he has not moved.
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::BurrowEnd(aldric, 246, 252, 0, 1)}));
    EXPECT_TRUE(Take(1).empty()) << "the walker's own client knows";
    // Out already: a second 6 tells nobody; a timed end is only logged.
    game.OnRequest(1, {32, static_cast<uint8_t>(aldric), 0, 6});
    game.OnRequest(1, {32, static_cast<uint8_t>(aldric), 0, 2});
    EXPECT_TRUE(Take(2).empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "ability-end 2 1 id=" + std::to_string(aldric)), log.end());
    // Another character's id, or a short message: nothing.
    game.OnRequest(1, {32, 77, 0, 5});
    game.OnRequest(1, {32, static_cast<uint8_t>(aldric), 0});
    // Still one drain of 5 in total: neither the foreign id nor the message without its code byte
    // took HP.
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kHp), hp - 5);
}

}  // namespace
