// The test game's world, driven in process on its own clock: the area and its
// ground items, the mark, monsters that wander, fight back, die and come back,
// the battle, items and money, the server-owned record, the bot, chat by kind
// and the chat commands.
#include "InProcessGame.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::TestGame;
namespace gp = gameproto;
namespace rec = gameproto::rec;

// The mark's cell is given relative to the start cell 250,250, so the tests follow if the
// constants change.
constexpr unsigned kMarkX = 250 + TestGame::kMarkDx, kMarkY = 250 + TestGame::kMarkDy;

// Requests go straight into game.OnRequest under a client number, and Take collects what that
// client was sent. Time moves only through Advance, in ticks of a tenth of a second, so timers can
// be checked to the tick and whole message lists compared exactly.
class WorldGame : public nettest::InProcessGame<> {
protected:
    void SetUp() override
    {
        game.AddAccount("tester", "test1234");
        game.AddAccount("second", "pw");
        game.AddAccount("third", "pw");
        // The number after the account is the slot and the one after the name the class code. The
        // three classes differ, which the group entries in the chat test make use of.
        game.AddCharacter("tester", 1, "Aldric", 0, true);
        game.AddCharacter("second", 1, "Bob", 5, true);
        game.AddCharacter("third", 1, "Cid", 2, true);
    }

    // Logs in, joins and enters the map at the cell; gives the object id.
    unsigned Enter(int client, const char* account, const char* password, const char* name, unsigned x = 250,
                   unsigned y = 250)
    {
        return EnterWorld(client, account, password, name, 1, x, y);
    }
    // The last byte is the gait, 0 for walking. Tests use this to jump to far cells too, since the
    // server takes the cell as given.
    void Step(int client, unsigned x, unsigned y) { game.OnRequest(client, gp::Writer().U8(10).U16(x).U16(y).U8(0).Take()); }
    void Attack(int client, unsigned own, unsigned target, unsigned subKind, unsigned battle = 0)
    {
        // Sub-kind 1 is the player hitting the target, 2 the client's report that the target hit
        // the player. Battle 0 is a fight on the map; in an arena the number from the battle start
        // goes here.
        game.OnRequest(client, gp::Writer().U8(30).U8(1).U16(battle).U8(0).U8(subKind).U16(own).U16(target).Take());
    }
    // Returns a copy. One taken before a request does not show what the request changed, so tests
    // call this again afterwards.
    Bytes Record(const char* name) { return game.RecordOf(name); }
    // The monsters of an area refresh: id -> cell.
    static std::map<unsigned, std::pair<unsigned, unsigned>> Monsters(const Bytes& refresh)
    {
        std::map<unsigned, std::pair<unsigned, unsigned>> found;
        gp::Reader r(refresh);
        for (unsigned i = 0; i < r.U16(5); ++i) {
            // Entries are 11 bytes from offset 7, each beginning with id, x and y: entry 1 starts
            // at 18.
            size_t at = 7 + 11 * i;
            // Monster ids start at 4000. Players have low ids and the bot has 3999, so neither is
            // picked up here.
            if (r.U16(at) >= 4000)
                found[r.U16(at)] = {r.U16(at + 2), r.U16(at + 4)};
        }
        return found;
    }

};

TEST_F(WorldGame, EntryRefreshesTheWindowWithItsItemsAndTheMark)
{
    unsigned id = Enter(1, "tester", "test1234", "Aldric");
    std::vector<Bytes> all = Take(1);
    ASSERT_GE(all.size(), 4u);
    size_t at = 0;
    // Skips whatever came before the entry reply. The refresh and the ground items must follow it
    // directly, which is why fixed offsets from at are used below.
    while (all[at][0] != 3)
        ++at;
    EXPECT_EQ(all[at], gp::EnterMapReply(250, 250));
    ASSERT_EQ(all[at + 1][0], 10);
    std::map<unsigned, std::pair<unsigned, unsigned>> monsters = Monsters(all[at + 1]);
    EXPECT_EQ(monsters.size(), 4u) << "four monsters near the start";
    EXPECT_EQ(monsters.count(4000), 1u) << "ids from 4000";
    // The refresh counts four entries, the same number as the monsters found, so there is no room
    // for a player in it.
    EXPECT_EQ(gp::Reader(all[at + 1]).U16(5), 4u) << "the own character is not listed";
    ASSERT_EQ(all[at + 2][0], 43);
    EXPECT_EQ(all[at + 2][1], 4) << "two potions and two money piles";
    EXPECT_EQ(Of(all, 20, 3), (std::vector<Bytes>{gp::BattleMark({TestGame::kMarkNumber, kMarkX, kMarkY})}));
    EXPECT_NE(id, 0u);

    // The mark again only once it has left the range and come back.
    Step(1, 251, 250);
    EXPECT_TRUE(Of(Take(1), 20, 3).empty());
    // The range is 13 cells: at 14 the mark is left behind without a message, and at 13 it counts
    // as newly seen. The step to 251 before that stayed within range, so nothing was repeated.
    Step(1, kMarkX + 14, 240);
    EXPECT_TRUE(Of(Take(1), 20, 3).empty());
    Step(1, kMarkX + 13, 240);
    EXPECT_EQ(Of(Take(1), 20, 3).size(), 1u);
}

TEST_F(WorldGame, MonstersWanderNearHomeAndOnlyTheNearSeeThem)
{
    Enter(1, "tester", "test1234", "Aldric");
    // Taken before the clock moves, while the monsters still stand on their home cells.
    std::map<unsigned, std::pair<unsigned, unsigned>> homes = Monsters(Of(Take(1), 10).front());
    Enter(2, "second", "pw", "Bob", 100, 100);
    Take(2);
    // 300 ticks are 30 s. At one step every 3 s, four monsters would make 4 * 10 = 40 steps, and
    // the bound asks for half of that.
    game.Advance(300);
    std::vector<Bytes> steps = Of(Take(1), 12);
    EXPECT_GE(steps.size(), 20u) << "a cell every 1-3 s for 30 s, four monsters";
    for (const Bytes& m : steps) {
        gp::Reader r(m);
        auto home = homes.find(r.U16(1));
        // Stops the test before the iterator is used if a step came from an id that was not in the
        // refresh.
        ASSERT_NE(home, homes.end());
        // The cells are unsigned, so both are converted first: 249 - 250 would otherwise wrap to a
        // huge number instead of giving -1.
        EXPECT_LE(std::abs(int(r.U16(3)) - int(home->second.first)), 2);
        EXPECT_LE(std::abs(int(r.U16(5)) - int(home->second.second)), 2);
        EXPECT_EQ(r.U8(11), 0) << "walking";
    }
    EXPECT_TRUE(Of(Take(2), 12).empty()) << "more than 13 cells away";
}

TEST_F(WorldGame, AMonsterFightsBackDiesGivesExperienceAndComesBack)
{
    // One monster, and with true it stands still, so the cell read from the refresh holds for the
    // rest of the test.
    game.SetMonsters(1, true);
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    auto monsters = Monsters(Of(Take(1), 10).front());
    ASSERT_EQ(monsters.size(), 1u);
    auto [mx, my] = monsters.begin()->second;
    Step(1, mx + 1, my);
    Take(1);
    const int exp = rec::Get32(Record("Aldric"), rec::kExp);

    Attack(1, own, 4000, 1);
    std::vector<Bytes> first = Take(1);
    ASSERT_EQ(Of(first, 30).size(), 1u);
    // The order is target, attacker, HP left, damage, experience twice, fatal. A hit takes 10 and
    // leaves 20, so the monster began with 30 and dies at the third hit.
    EXPECT_EQ(Of(first, 30)[0], gp::HitResultCommand({4000, own, 20, 10, exp, exp, false}));
    // 19 ticks bring nothing and the 20th brings the counter-attack, so the delay is exactly 2 s.
    game.Advance(19);
    EXPECT_TRUE(Of(Take(1), 30).empty());
    game.Advance(1);
    EXPECT_EQ(Of(Take(1), 30), (std::vector<Bytes>{gp::AttackCommand(4000, own)})) << "2 s after it was attacked";

    // The hit-by report: the monster's damage off the server's HP.
    const int hp = rec::Get32(Record("Aldric"), rec::kHp);
    Attack(1, own, 4000, 2);
    // Now the player is the target and the monster the attacker. The damage is the server's 5, as
    // the request carries no amount.
    EXPECT_EQ(Of(Take(1), 30), (std::vector<Bytes>{gp::HitResultCommand({own, 4000, unsigned(hp - 5), 5, 0, 0, false})}));
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kHp), hp - 5);

    // The second and third hits: 20 to 10, then 10 to 0. Only the last is marked fatal.
    Attack(1, own, 4000, 1);
    Attack(1, own, 4000, 1);
    std::vector<Bytes> death = Take(1);
    ASSERT_EQ(Of(death, 30).size(), 2u);
    EXPECT_EQ(Of(death, 30)[1], gp::HitResultCommand({4000, own, 0, 10, exp, exp, true}));
    EXPECT_EQ(Of(death, 26, 1), (std::vector<Bytes>{gp::CharDies(4000, own)}));
    gp::Death d{4000, own};
    // The hit result still shows the old experience. The gain arrives in the death message, and
    // the record is raised by the same amount.
    d.experience = TestGame::kMonsterExperience;
    EXPECT_EQ(Of(death, 31), (std::vector<Bytes>{gp::DeathMessage(d)}));
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kExp), exp + 10);
    Attack(1, own, 4000, 1);
    EXPECT_TRUE(Take(1).empty()) << "a dead monster takes no hits";

    // No tick has passed since the death, so the counts start there: 29 + 1 = 30 ticks for the
    // removal, and 70 more make the 100 ticks, or 10 s, of the return.
    game.Advance(29);
    EXPECT_TRUE(Of(Take(1), 6).empty());
    game.Advance(1);
    EXPECT_EQ(Of(Take(1), 6), (std::vector<Bytes>{gp::CharGone(4000)})) << "3 s after its death";
    game.Advance(70);
    std::vector<Bytes> back = Of(Take(1), 4);
    ASSERT_EQ(back.size(), 1u) << "10 s after its death";
    // It comes back in the column it was first seen in.
    EXPECT_EQ(gp::Reader(back[0]).U16(4), mx);
}

TEST_F(WorldGame, AKilledPlayerOutsideBattleIsToldNothingWasLost)
{
    game.SetMonsters(1, true);
    // Far above the 203 HP maximum, so a single reported hit is fatal.
    game.SetMonsterDamage(1000);
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    auto [mx, my] = Monsters(Of(Take(1), 10).front()).begin()->second;
    // Bob stands two cells from the monster, near enough to be sent the death message as well.
    unsigned other = Enter(2, "second", "pw", "Bob", mx, my + 2);
    Step(1, mx + 1, my);
    Take(1), Take(2);
    Attack(1, own, 4000, 2);
    std::vector<Bytes> hit = Of(Take(1), 30);
    ASSERT_EQ(hit.size(), 1u);
    EXPECT_EQ(hit[0].back(), 1) << "fatal";
    // The hit alone does not announce the death. The client reports it with its own id and the
    // killer's, and the server then tells those in range.
    game.OnRequest(1, gp::Writer().U8(31).U16(own).U16(4000).Take());
    // Victim and killer only. The other fields keep their defaults, which is what "nothing was
    // lost" means in the message.
    gp::Death none{own, 4000};
    EXPECT_EQ(Of(Take(1), 31), (std::vector<Bytes>{gp::DeathMessage(none)}));
    EXPECT_EQ(Of(Take(2), 31), (std::vector<Bytes>{gp::DeathMessage(none)})) << "to all in range";
    EXPECT_NE(other, 0u);
    // Back in town with full HP.
    game.OnRequest(1, {5, 1, 0});
    game.OnRequest(1, gp::Writer().U8(3).U8(1).U16(250).U16(250).Take());
    std::vector<Bytes> entry = Take(1);
    ASSERT_FALSE(Of(entry, 51).empty());
    EXPECT_EQ(Of(entry, 51)[0], gp::CharField(own, 7, gp::Writer().U32(203).Take()));
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kHp), 203);
}

TEST_F(WorldGame, TheMarksBattleRunsToItsResult)
{
    game.SetMonsters(0, true);  // still ones on the map; the arena's come all the same
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Take(1);
    // A cell beside the mark is enough to start the battle; it need not be stepped on.
    Step(1, kMarkX - 1, kMarkY);
    std::vector<Bytes> start = Of(Take(1), 21);
    ASSERT_EQ(start.size(), 1u);
    gp::Reader b(start[0]);
    unsigned number = b.U16(1);
    // The fighters follow the count as entries of 9 bytes: the player at 8, the monsters at 17 and
    // 26. Within an entry the id is first, the definition at 2 and the side at 7.
    ASSERT_EQ(b.U8(7), 3u) << "the player and two monsters";
    EXPECT_EQ(b.U16(8), own);
    EXPECT_EQ(b.U16(8 + 7), own) << "the player's side is its own id";
    unsigned m1 = b.U16(17), m2 = b.U16(26);
    EXPECT_EQ(b.U16(17 + 7), m1);
    EXPECT_EQ(b.U16(19), 111u);
    EXPECT_EQ(b.U16(28), 191u);

    // Entering: leave map, position, battle step.
    game.OnRequest(1, {5, 1, 0});
    // Places the player in the arena at 200,200 under the battle's number. The monsters' cells are
    // worked out from this one.
    game.OnRequest(1, gp::Writer().U8(20).U8(4).U16(own).U16(number).U16(200).U16(200).Take());
    game.OnRequest(1, gp::Writer().U8(22).U16(own).U16(200).U16(200).U8(0).Take());
    std::vector<Bytes> positions = Of(Take(1), 20, 4);
    // Only the two monsters are reported back: the first two columns to the west, at 198,200, the
    // second two rows to the north, at 200,198.
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(gp::Reader(positions[0]).U16(2), m1);
    EXPECT_EQ(gp::Reader(positions[0]).U16(4), number);
    // Two cells west and two north of the player's cell, whatever it is: one step from its side.
    EXPECT_EQ(gp::Reader(positions[0]).U16(6), 198u);
    EXPECT_EQ(gp::Reader(positions[0]).U16(8), 200u);
    EXPECT_EQ(gp::Reader(positions[1]).U16(6), 200u);
    EXPECT_EQ(gp::Reader(positions[1]).U16(8), 198u);
    // Four seconds give both monsters time to close the last cell and attack. Their moves must use
    // battle step 22 and not the map's step 12.
    game.Advance(40);
    std::vector<Bytes> fight = Take(1);
    EXPECT_FALSE(Of(fight, 22).empty()) << "they come with battle steps";
    EXPECT_FALSE(Of(fight, 30).empty()) << "and fight";
    EXPECT_TRUE(Of(fight, 12).empty());

    const int wins = rec::GetI16(Record("Aldric"), rec::kWins);
    // Three hits of 10 bring each monster from 30 HP to 0. The battle number has to be passed,
    // since these targets are in the arena. The result comes only with the second death.
    for (unsigned m : {m1, m2})
        for (int i = 0; i < 3; ++i)
            Attack(1, own, m, 1, number);
    std::vector<Bytes> end = Take(1);
    EXPECT_EQ(Of(end, 26, 1).size(), 2u);
    std::vector<Bytes> result = Of(end, 26, 2);
    ASSERT_EQ(result.size(), 1u);
    // Result 1 is a win, and the rating goes from 1000 to 1010. The money is read from the record
    // after the battle, so message and record must agree.
    EXPECT_EQ(result[0], gp::BattleResult(1, wins + 1, 1010, rec::Get32(Record("Aldric"), rec::kMoney)));
    EXPECT_TRUE(Of(end, 31).empty()) << "no experience message in a battle";
    game.OnRequest(1, {25, 1, 0});
    // The client asks for cell 0xFFFF,0xFFFF, which is not on the map, and the server answers with
    // the start cell.
    game.OnRequest(1, gp::Writer().U8(3).U8(1).U16(0xFFFF).U16(0xFFFF).Take());
    EXPECT_EQ(Of(Take(1), 3), (std::vector<Bytes>{gp::EnterMapReply(250, 250)})) << "back at the start";
}

TEST_F(WorldGame, ALostBattleAnswersResultTwo)
{
    game.SetMonsters(0, false);
    game.SetMonsterDamage(1000);
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Step(1, kMarkX, kMarkY + 1);
    std::vector<Bytes> start = Of(Take(1), 21);
    ASSERT_EQ(start.size(), 1u);
    unsigned number = gp::Reader(start[0]).U16(1), m1 = gp::Reader(start[0]).U16(17);
    // Taking up a position in the arena is enough here; the hit and the death can be reported
    // right after it.
    game.OnRequest(1, gp::Writer().U8(20).U8(4).U16(own).U16(number).U16(200).U16(200).Take());
    Attack(1, own, m1, 2, number);
    game.OnRequest(1, gp::Writer().U8(31).U16(own).U16(m1).Take());
    std::vector<Bytes> result = Of(Take(1), 26, 2);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0][2], 2);
    // A loss takes the 10 points that a win adds: 1000 becomes 990.
    EXPECT_EQ(rec::GetI16(Record("Aldric"), rec::kRating), 990);
}

TEST_F(WorldGame, GroundItemsAndMoneyMoveByTheServersCopy)
{
    game.SetMonsters(0, false);
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    // One cell from Aldric, so that Bob sees the pick-ups and drops.
    unsigned bob = Enter(2, "second", "pw", "Bob", 249, 250);
    Take(1), Take(2);
    // A potion: the first free slot is 3.
    game.OnRequest(1, gp::Writer().U8(41).U8(1).U16(own).U16(1).U16(1).U8(0).U16(247).U16(249).Take());
    // The two clients are told differently: the one picking up gets the inventory slot, and the
    // one looking on gets a notice without it.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::PickUpAnswer(own, 1, 1, 3, 247, 249)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::PickUpNotice(own, 1, 1, 247, 249)}));
    EXPECT_EQ(rec::GetSlot(Record("Aldric"), rec::kInventory, 3).id, 1);
    game.OnRequest(1, gp::Writer().U8(41).U8(1).U16(own).U16(1).U16(1).U8(0).U16(247).U16(249).Take());
    EXPECT_TRUE(Take(1).empty()) << "nothing lies there any more";

    // Drop: a taken cell refuses, a free one is told to all near.
    auto drop = [&](unsigned slot, unsigned item, unsigned x, unsigned y) {
        game.OnRequest(1, gp::Writer().U8(42).U8(1).U16(own).U16(item).U16(1).U8(slot).U16(x).U16(y).Take());
    };
    drop(3, 1, 246, 250);
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DropAnswer(false)})) << "the other potion lies there";
    drop(4, 1, 245, 250);
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DropAnswer(false)})) << "an empty slot";
    // None of the refusals may disturb slot 3, or the drop that succeeds at the end would have
    // nothing left to put down.
    drop(3, 1, 600, 250);
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DropAnswer(false)})) << "off the map";
    drop(40, 1, 245, 250);
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DropAnswer(false)})) << "no such slot";
    drop(3, 1, 245, 250);
    // The dropper gets the answer first and then the same ground item message as everyone near.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DropAnswer(true), gp::GroundItem(1, 1, 245, 250)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::GroundItem(1, 1, 245, 250)}));
    EXPECT_TRUE(rec::GetSlot(Record("Aldric"), rec::kInventory, 3).Empty());

    // Give: accepted into the receiver's first free slot.
    game.OnRequest(1, gp::Writer().U8(44).U8(1).U16(own).U16(bob).U16(22).U16(50).U8(1).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::GiveAnswer(true)}));
    // Bob's slots 0 to 2 hold his starting items, so the stack of 50 lands in his slot 3.
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::ItemReceived(own, 22, 50, 3)}));
    game.OnRequest(1, gp::Writer().U8(44).U8(1).U16(own).U16(4000).U16(22).U16(50).U8(0).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::GiveAnswer(false)})) << "not a player";

    // Money: pick up, drop, hand over.
    const int money = rec::Get32(Record("Aldric"), rec::kMoney);
    game.OnRequest(1, gp::Writer().U8(17).U8(3).U16(own).U16(100).U16(500).U16(249).U16(247).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyPickedUp(own, 500, 249, 247)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::MoneyPickedUp(own, 500, 249, 247)}));
    // The largest signed 16-bit amount is 32767. 40000 would fit the unsigned field of the
    // request, yet it is refused with code 12.
    game.OnRequest(1, gp::Writer().U8(17).U8(2).U16(own).U16(100).U16(40000).U16(240).U16(240).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyRefused(12)})) << "beyond a signed 16-bit amount";
    game.OnRequest(1, gp::Writer().U8(17).U8(2).U16(own).U16(100).U16(300).U16(240).U16(240).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyDropped(own, 100, 300, 240, 240)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::MoneyDropped(own, 100, 300, 240, 240)}));
    game.OnRequest(1, gp::Writer().U8(17).U8(1).U16(own).U16(bob).U32(200).Take());
    // Each side is shown its own new total: Aldric's is worked out here, Bob's is read from his
    // record.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyHandedOver(own, bob, money + 500 - 300 - 200)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::MoneyHandedOver(own, bob, rec::Get32(Record("Bob"), rec::kMoney))}));
    // This amount fits the 32-bit field but is far more than Aldric has, so the same refusal comes
    // back.
    game.OnRequest(1, gp::Writer().U8(17).U8(1).U16(own).U16(bob).U32(1u << 30).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyRefused(12)}));
    EXPECT_EQ(rec::Get32(Record("Aldric"), rec::kMoney), money);
}

// Item moves: each row a request on the default record (inventory 0 {1, 50},
// 1 {22, 50}, 2 {61, 100}, 8-11 taken; quick 0 {1, 5}, 1 {22, 1}; storage 0 {1, 10},
// 1 {61, 100}; money 1000) and its answer.
struct MoveCase {
    const char* name;
    unsigned code, item, count, source, target;
    // Equal to code when the move is made and code + 1 when it is refused: 17 is answered with 17
    // or 18. So the codes requested are odd and the refusals even.
    unsigned answer;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name when a test fails,
// instead of the bytes of the struct.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
// The fixture is built anew for each case, so one move cannot affect the next and each row can
// count on the default record.
class ItemMoves : public WorldGame, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(ItemMoves, AnswerByTheServersCopy)
{
    const MoveCase& c = GetParam();
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Take(1);
    game.OnRequest(1, gp::Writer().U8(45).U8(c.code).U16(own).U16(c.item).U16(c.count).U8(c.source).U8(c.target).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::ItemMoveAnswer(c.answer)}));
}

// The source and target index the tables that the code implies. With code 9, item 1 goes onto
// quick slot 0 because that already holds item 1, while item 22 onto the same slot gets 10.
// Targets such as 28 and sources such as 200 test the edges of the inventory.
const MoveCase kMoves[] = {
    {"WearTheWeapon", 1, 61, 100, 2, 6, 1},
    {"WearFromAnEmptySlot", 1, 61, 100, 7, 6, 2},
    {"SwapInTheInventory", 17, 1, 50, 0, 5, 17},
    {"SwapOffTheDropSlots", 17, 1, 50, 0, 28, 18},
    {"SwapOutsideTheTable", 17, 1, 50, 200, 5, 18},
    {"PotionToTheQuickBar", 9, 1, 50, 0, 0, 9},
    {"OtherItemToATakenQuickSlot", 9, 22, 50, 1, 0, 10},
    {"QuickToInventory", 11, 1, 5, 0, 12, 11},
    {"QuickToATakenInventorySlot", 11, 1, 5, 0, 1, 12},
    {"IntoStorage", 5, 22, 50, 1, 2, 5},
    {"IntoATakenStorageEntry", 5, 22, 50, 1, 0, 6},
    {"FromStorage", 7, 1, 10, 0, 12, 7},
    {"FromAnEmptyStorage", 7, 22, 50, 5, 12, 8},
    {"UnwearAnEmptySlot", 3, 61, 100, 6, 10, 4},
};
// The names become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(WorldGame, ItemMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WorldGame, MovesAndUseChangeTheServersRecordAsTheClientDoes)
{
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Take(1);
    game.OnRequest(1, gp::Writer().U8(45).U8(17).U16(own).U16(1).U16(50).U8(0).U8(5).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::ItemMoveAnswer(17)}));
    Bytes r = Record("Aldric");
    EXPECT_TRUE(rec::GetSlot(r, rec::kInventory, 0).Empty());
    EXPECT_EQ(rec::GetSlot(r, rec::kInventory, 5).id, 1);
    // Quick slot 0's potion: one fewer, HP up by 50 to at most the maximum.
    const int hp = rec::Get32(r, rec::kHp);
    game.OnRequest(1, gp::Writer().U8(49).U8(2).U16(1).U16(5).U8(0).U16(0).U16(0).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::ItemUsed(2, 4, 0, std::min(hp + 50, 203), -1)}));
    // The quick slot began with five. The earlier move of the other potions concerned the
    // inventory only and leaves this count alone.
    EXPECT_EQ(rec::GetSlot(Record("Aldric"), rec::kQuick, 0).count, 4);
    game.OnRequest(1, gp::Writer().U8(49).U8(2).U16(1).U16(5).U8(7).U16(0).U16(0).Take());
    game.OnRequest(1, gp::Writer().U8(49).U8(1).U16(22).U16(5).U8(99).U16(0).U16(0).Take());
    EXPECT_TRUE(Take(1).empty()) << "slots outside the tables";
    // Stat refresh regenerates.
    game.OnRequest(1, {13});
    std::vector<Bytes> stats = Take(1);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0][1], 1);
    // The own quick-bar field is kept.
    game.OnRequest(1, {52, 36, 3, 22, 0, 2, 0});
    EXPECT_EQ(rec::GetSlot(Record("Aldric"), rec::kQuick, 3).id, 22);
    // Slot 200 is far outside the quick bar. Nothing is checked afterwards; the request only has
    // to be taken without breaking the run.
    game.OnRequest(1, {52, 36, 200, 22, 0, 2, 0});
}

TEST_F(WorldGame, ShopBankAndSmithAnswer)
{
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Take(1);
    game.OnRequest(1, gp::Writer().U8(46).U8(2).U16(own).U16(22).U16(0).Take());
    // Byte 1 of the request is how many to buy. Two units at 10 each bring the money from 1000 to
    // 980, and they go into the free slots 3 and 4 of the nine the answer has room for.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::Bought(2, 22, 1, {3, 4, 0, 0, 0, 0, 0, 0, 0}, 980)}));
    game.OnRequest(1, gp::Writer().U8(46).U8(10).U16(own).U16(22).U16(0).Take());
    // Ten is one more than the answer's nine slots can hold, and is refused with code 13.
    EXPECT_EQ(Take(1)[0][1], 13);
    // The whole stack the server holds is sold (50 blue potions at 5), whatever count the request names.
    game.OnRequest(1, gp::Writer().U8(47).U16(own).U16(22).U16(1).Take());
    // 980 + 50 * 5 = 1230. The later sums build on this, so the order of the requests in this test
    // cannot be changed.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::Sold(1, 1, 1230)}));
    // The bank holds 5000 to start with.
    game.OnRequest(1, gp::Writer().U8(15).U8(1).U32(500).U32(0).Take());
    // The cash comes first and then the balance: 1230 - 500 = 730 and 5000 + 500 = 5500.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::BankAnswer(730, 5500)}));
    game.OnRequest(1, gp::Writer().U8(15).U8(2).U32(6000).U32(0).Take());
    // A refused withdrawal is answered with the unchanged figures, not with a code.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::BankAnswer(730, 5500)})) << "more than the bank holds";
    // Item 61 in slot 2 is whole on the server's copy, whatever the request says.
    game.OnRequest(1, gp::Writer().U8(40).U8(2).U8(2).U16(61).U16(40).U16(2).U32(0).U8(0).Take());
    // The request claims a durability of 40. The server's copy says 100, so there is nothing to
    // repair and the money stays at 730.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RepairResult(2, 61, 100, 2, 730, 2)}));
    // Byte 1 is the class's price column: a warrior's concentration is column 2.
    game.OnRequest(1, {14, 1, 6});
    EXPECT_TRUE(Take(1).empty());
    game.OnRequest(1, {14, 1, 1});
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::QualityRaised(1, 1, 7, 12)}));
    game.OnRequest(1, {14, 1, 7});
    game.OnRequest(1, {18, 1, 0, 12, 30, 4});
    EXPECT_TRUE(Take(1).empty()) << "quality 7, inventory slot 30";
    // A wearable's count is its durability: selling it pays half its price (100) once.
    game.OnRequest(1, gp::Writer().U8(47).U16(own).U16(61).U16(100).Take());
    // 730 + 50 = 780, where 50 is half the price of one item. Multiplying by the count of 100, as
    // for the potions, would be wrong for a wearable.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::Sold(1, 2, 780)}));
    // The shop asks its own price: nine at 100 are more than 780.
    game.OnRequest(1, gp::Writer().U8(46).U8(9).U16(own).U16(61).U16(0).Take());
    // 9 * 100 = 900 is more than 780, and the refusal for lack of money is code 11.
    EXPECT_EQ(Take(1)[0][1], 11);
}

TEST_F(WorldGame, MapEntryAnswersWaitForTheDelay)
{
    // Given in milliseconds: 1500 are 15 ticks, so 14 must bring nothing and the 15th the entry
    // reply.
    game.SetEnterDelay(1500);
    Enter(1, "tester", "test1234", "Aldric");
    EXPECT_TRUE(Of(Take(1), 3).empty());
    game.Advance(14);
    EXPECT_TRUE(Of(Take(1), 3).empty());
    game.Advance(1);
    EXPECT_EQ(Of(Take(1), 3).size(), 1u);
}

TEST_F(WorldGame, TheBotWalksChatsTakesGiftsAndShowsItsProfile)
{
    game.SetMonsters(0, false);
    // The bot is added before any player joins, so a shared id counter would show up as an own id
    // other than 1.
    game.AddBot("Robo");
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    std::vector<Bytes> entry = Take(1);
    EXPECT_EQ(own, 1u) << "the bot takes no client's id";
    std::vector<Bytes> appear = Of(entry, 4);
    ASSERT_EQ(appear.size(), 1u);
    EXPECT_EQ(gp::Reader(appear[0]).U16(1), 3999u);
    // One second brings exactly one step.
    game.Advance(10);
    std::vector<Bytes> step = Of(Take(1), 12);
    ASSERT_EQ(step.size(), 1u);
    EXPECT_EQ(gp::Reader(step[0]).U16(1), 3999u);
    // Together with the 10 ticks before, 200 ticks or 20 s have passed, and the first chat line is
    // due. From here on the clock stands still, so the answers below come without the bot's own
    // messages among them.
    game.Advance(190);
    std::vector<Bytes> chat = Of(Take(1), 7);
    ASSERT_EQ(chat.size(), 1u) << "every 20 s";
    EXPECT_EQ(gp::Reader(chat[0]).Text(3, 12), "Robo");
    game.OnRequest(1, gp::Writer().U8(44).U8(1).U16(own).U16(3999).U16(22).U16(50).U8(1).Take());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::GiveAnswer(true)}));
    game.OnRequest(1, gp::Writer().U8(17).U8(1).U16(own).U16(3999).U32(10).Take());
    // 1000 - 10 = 990. The bot takes gifts and money like a player, where a monster's id is
    // refused.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::MoneyHandedOver(own, 3999, 990)}));
    // 0x9F, 0x0F is 3999 low byte first, the bot's id.
    game.OnRequest(1, {16, 0x9F, 0x0F});
    std::vector<Bytes> profile = Take(1);
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(gp::Reader(profile[0]).Text(6, 12), "Robo");
}

TEST_F(WorldGame, TheRecordShowsTheHud)
{
    Bytes r = TestGame::NewCharacterRecord("Hero", 2);
    EXPECT_EQ(rec::GetI16(r, rec::kLevel), 12);
    EXPECT_GT(rec::Get32(r, rec::kExp), 0);
    EXPECT_LT(rec::Get32(r, rec::kHp), rec::MaxHp(r));
    EXPECT_LT(rec::Get32(r, rec::kEsp), rec::MaxEsp(r));
    EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 0).id, int(TestGame::kPotionId));
    EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 0).count, 5);
    EXPECT_EQ(rec::GetSlot(r, rec::kQuick, 1).count, 1);
    // The ids tested are 7, 18, 29 and so on, in steps of 11 from 7.
    for (int key : {4, 5, 6, 9})
        EXPECT_EQ((rec::GetSlot(r, rec::kQuick, key).id - 7) % 11, 0) << "an esper skill on hot key " << key;
}

// ---- Chat and chat commands ---------------------------------------------------------------------

Bytes ChatRequest(unsigned id, const std::string& name, unsigned kind, const std::string& text)
{
    // The closing zero belongs to the text and is counted in its length: "hi" is sent as 3 bytes.
    std::string t = text + std::string(1, '\0');
    return gp::Writer().U8(7).U16(id).Text(name, 12).U8(kind).U16(unsigned(t.size())).Raw(t.data(), t.size()).Take();
}

TEST_F(WorldGame, ChatGoesByKindWithTheSpeakersOwnIdAndName)
{
    game.SetMonsters(0, false);
    // Set before anyone enters. The group messages are sent when the second member, Cid, comes
    // into the world.
    game.SetGroup({"Aldric", "Cid"});
    unsigned a = Enter(1, "tester", "test1234", "Aldric");
    unsigned b = Enter(2, "second", "pw", "Bob");
    unsigned c = Enter(3, "third", "pw", "Cid");
    // The entries carry class code and level (Aldric 0, Cid 2).
    const unsigned level = rec::Get16(Record("Aldric"), rec::kLevel);
    // The newcomer gets kind 1 with the members already there, and those get kind 2 with the
    // newcomer. Bob is in no group, and his messages are simply cleared.
    EXPECT_EQ(Of(Take(3), 61, 1), (std::vector<Bytes>{gp::GroupJoined(1, a, {{a, 150, 20, "Aldric", 0, level}})}));
    EXPECT_EQ(Of(Take(1), 61, 2), (std::vector<Bytes>{gp::GroupJoined(2, a, {{c, 150, 20, "Cid", 2, level}})}));
    Take(2);
    // The length is given because a string built from the literal alone would stop before the
    // zero.
    const std::string said("hi\0", 3);

    // Bob sends the line under Aldric's id and name. The server puts in the id and name it knows
    // for client 2, so nobody can speak as someone else.
    game.OnRequest(2, ChatRequest(a, "Aldric", 0, "hi"));
    for (int client : {1, 2, 3})
        EXPECT_EQ(Take(client), (std::vector<Bytes>{gp::ChatLine(b, "Bob", 0, said)})) << "never the request's id and name";

    // The first word of a whisper names the receiver and stays in the text that is passed on: "Bob
    // hi" and its zero are 7 bytes.
    game.OnRequest(1, ChatRequest(a, "Aldric", 1, "Bob hi"));
    Bytes whisper = gp::ChatLine(a, "Aldric", 1, std::string("Bob hi\0", 7));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{whisper}));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{whisper})) << "echoed";
    EXPECT_TRUE(Take(3).empty());
    game.OnRequest(1, ChatRequest(a, "Aldric", 1, "Nobody hi"));
    // When nobody of that name is there, the speaker gets kind 101 with id 0, the name that was
    // sought and no text.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::ChatLine(0, "Nobody", 101, {})}));

    game.OnRequest(1, ChatRequest(a, "Aldric", 3, "group"));
    EXPECT_EQ(Take(1).size(), 1u);
    EXPECT_EQ(Take(3).size(), 1u);
    EXPECT_TRUE(Take(2).empty()) << "not in the group";
    game.OnRequest(2, ChatRequest(b, "Bob", 3, "alone"));
    EXPECT_EQ(Take(2).size(), 1u) << "the speaker alone without a group";
    EXPECT_TRUE(Take(1).empty());

    // Aldric leaves the map but stays connected. That separates the shout, which still reaches
    // him, from ordinary chat, which does not.
    game.OnRequest(1, {5, 1, 0});
    game.OnRequest(2, ChatRequest(b, "Bob", 2, "all"));
    EXPECT_EQ(Take(1).size(), 1u) << "a shout reaches who is off the map too";
    // Filtered by command, since Cid was also near enough to be sent Aldric's departure.
    EXPECT_EQ(Of(Take(3), 7).size(), 1u);
    Take(2);
    game.OnRequest(2, ChatRequest(b, "Bob", 0, "near"));
    EXPECT_TRUE(Take(1).empty());
    Take(2), Take(3);
    // An unknown kind is dropped without even an echo to the speaker.
    game.OnRequest(2, ChatRequest(b, "Bob", 9, "odd"));
    EXPECT_TRUE(Take(2).empty());
}

Bytes Command(unsigned sub, const Bytes& payload)
{
    // The header is six bytes: command, sub-command, a two-byte number that is 0 in requests, and
    // the payload's length.
    return gp::Writer().U8(8).U8(sub).U16(0).U16(unsigned(payload.size())).Raw(payload).Take();
}
Bytes Names(std::initializer_list<const char*> names)
{
    Bytes all;
    for (const char* n : names) {
        // One name record is 21 bytes: the name in 12 and 9 zeros. The server splits the payload
        // at this size.
        Bytes r = gp::Writer().Text(n, 12).Zeros(9).Take();
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

TEST_F(WorldGame, ChatCommandsAnswerByTheirTablesAndNeedAnOperator)
{
    game.SetMonsters(0, false);
    // The grade makes Aldric an operator. Bob keeps none, so he can test the refusals.
    ASSERT_TRUE(game.SetGrade("tester", 70));
    Enter(1, "tester", "test1234", "Aldric");
    Enter(2, "second", "pw", "Bob", 240, 241);
    Take(1), Take(2);

    game.OnRequest(1, Command(2, {}));
    // Without names the reply's number is 2, matching the two players in the world. With names it
    // is 0 and one record per name follows, for those not found too.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(2, 2)}));
    game.OnRequest(1, Command(2, Names({"Bob", "Zed"})));
    Bytes who = gp::WhoRecord("Bob", true);
    Bytes zed = gp::WhoRecord("Zed", false);
    who.insert(who.end(), zed.begin(), zed.end());
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(2, 0, who)}));
    game.OnRequest(2, Command(2, {}));
    EXPECT_TRUE(Take(2).empty()) << "who from a player: nothing";

    game.OnRequest(2, Command(3, {}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(3, 1)})) << "the own map, 1-based";
    game.OnRequest(2, Command(3, Names({"Aldric"})));
    // Asking where someone is works without the grade, unlike the other commands Bob tries here.
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(3, 0, gp::WhereRecord("Aldric", 1, 250, 250, 0))}));

    Bytes hello = {' ', 'h', 'i', 0};
    game.OnRequest(2, Command(1, hello));
    // A refusal and a delivered announcement both carry the number 0. Only the payload tells them
    // apart: it is missing from the refusal.
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(1, 0)})) << "refused";
    EXPECT_TRUE(Take(1).empty());
    game.OnRequest(1, Command(1, hello));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(1, 0, hello)}));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(1, 0, hello)}));

    game.OnRequest(2, Command(7, gp::TeleportRecord("Aldric", 1, 10, 10)));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(7, 0)}));
    game.OnRequest(1, Command(7, gp::TeleportRecord("Bob", 1, 240, 240)));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(7, 1)}));
    // The one moved gets 99 with the record, and the operator who asked gets 1. A refusal and a
    // name not found both give 0.
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(7, 99, gp::TeleportRecord("Bob", 1, 240, 240))}));
    game.OnRequest(1, Command(7, gp::TeleportRecord("Zed", 1, 240, 240)));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(7, 0)}));

    game.OnRequest(2, Command(4, Names({"Aldric"})));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(4, 0)}));
    game.OnRequest(1, Command(4, Names({"Bob"})));
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::CommandReply(4, 99)}));
    // Filtered, because Bob's removal also sends Aldric messages about the world.
    EXPECT_EQ(Of(Take(1), 8), (std::vector<Bytes>{gp::CommandReply(4, 1)}));
    game.OnRequest(1, Command(5, Names({"Bob"})));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::CommandReply(5, 0)})) << "gone already";
    // 30 bytes hold one record of 21 and 9 left over. The remainder is not read as a second name,
    // so the reply is the 6-byte header and one record.
    game.OnRequest(1, Command(3, Bytes(30, 'x')));
    std::vector<Bytes> bounded = Take(1);
    ASSERT_EQ(bounded.size(), 1u);
    EXPECT_EQ(bounded[0].size(), 6u + 21u) << "one whole record of the 30 bytes";
}

TEST_F(WorldGame, AWantedDeathNeedsAKillerBesideTheVictim)
{
    game.SetMonsters(0, false);
    unsigned a = Enter(1, "tester", "test1234", "Aldric");
    // Aldric is alone, so there is no player to name as killer and nothing is sent.
    EXPECT_FALSE(game.SendWantedDeath("Aldric")) << "nobody to have killed it";
    unsigned b = Enter(2, "second", "pw", "Bob");
    Take(1);
    ASSERT_TRUE(game.SendWantedDeath("Aldric"));
    // The victim comes first and the killer second. Bob entered on the same default cell and so is
    // the one chosen.
    gp::Death d{a, b};
    d.kind = 255;
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::DeathMessage(d)}));
    EXPECT_FALSE(game.SendWantedDeath("Nobody"));

    // In milliseconds from the character's entry. The clock has not moved since Bob came in, so
    // the message is due at the tenth tick.
    game.SetWantedDeath("Bob", 1000);
    Take(2);
    game.Advance(9);
    EXPECT_TRUE(Take(2).empty());
    game.Advance(1);
    // The roles are reversed: Bob is the victim, and Aldric beside him is named as the killer.
    gp::Death later{b, a};
    later.kind = 255;
    EXPECT_EQ(Take(2), (std::vector<Bytes>{gp::DeathMessage(later)})) << "a second after Bob entered";
    game.Advance(50);
    EXPECT_TRUE(Take(2).empty()) << "once";
}

TEST_F(WorldGame, HostileRequestsLeaveTheRecordWhole)
{
    game.AddBot("Robo");
    unsigned own = Enter(1, "tester", "test1234", "Aldric");
    Enter(2, "second", "pw", "Bob");
    // Only its size is compared later. Some of these requests are valid and may change the
    // contents.
    const Bytes before = Record("Aldric");
    // Every command the world takes, at every size up to 40, filled with one hostile byte value
    // and carrying the own id where an id goes.
    for (unsigned command : {10u, 13u, 14u, 15u, 16u, 17u, 18u, 20u, 22u, 25u, 30u, 31u, 40u, 41u, 42u, 44u, 45u,
                             46u, 47u, 49u, 7u, 8u, 52u, 3u})
        for (uint8_t fill : {0x00, 0x01, 0x7F, 0xFF})
            for (size_t n = 1; n <= 40; ++n) {
                // 24 commands, 4 fill values and 40 sizes make 3840 requests. The fill also lands
                // in byte 1, so sub-kinds 0, 1, 127 and 255 are tried.
                Bytes m(n, fill);
                m[0] = static_cast<uint8_t>(command);
                // A genuine own id gets the request past a check of the sender and on to the
                // fields behind it. Commands 52 and 3 have other data in these bytes, so they keep
                // the fill.
                if (n > 3 && command != 52 && command != 3) {
                    m[2] = static_cast<uint8_t>(own);
                    m[3] = 0;
                }
                game.OnRequest(1, m);
                // A tick after each request lets the timers run on whatever state it left behind.
                game.Advance(1);
            }
    // An empty message has no command byte at all, so it must be turned away before the first byte
    // is read.
    game.OnRequest(1, {});
    Bytes after = Record("Aldric");
    EXPECT_EQ(after.size(), before.size());
    // Amounts of 0xFFFF or more, or negative when read as signed, must not push the money or a
    // stack below zero.
    EXPECT_GE(rec::Get32(after, rec::kMoney), 0);
    for (int i = 0; i < rec::kInventorySlots; ++i)
        EXPECT_GE(rec::GetSlot(after, rec::kInventory, i).count, 0) << i;
}

TEST(TestGameWorldLog, NewMessagesAreOneLineEach)
{
    struct Row {
        bool sent;
        // The raw bytes as received, or a reply made by the server's own builder. The expected
        // line shows only ids, slots, cells and kinds, so chat text, for example, is left out.
        Bytes message;
        const char* line;
    } rows[] = {
        {false, {22, 1, 0, 10, 0, 11, 0, 0}, "recv 22 3 cell=10,11 gait=0"},
        {false, {10, 10, 0, 11, 0, 1}, "recv 10 3 cell=10,11 gait=1"},
        {false, {30, 1, 0, 0, 0, 1, 1, 0, 0xA0, 0x0F}, "recv 30/1 3 id=4000"},
        {false, {30, 1, 0, 0, 0, 2, 1, 0, 0xA0, 0x0F}, "recv 30/1 3 id=4000 sub=2"},
        {false, {3, 2, 250, 0, 250, 0}, "recv 3 3 cell=250,250 map=2"},
        {false, {31, 1, 0, 0xA0, 0x0F}, "recv 31 3 id=4000"},
        {false, {20, 4, 1, 0, 3, 0, 10, 0, 11, 0}, "recv 20/4 3 cell=10,11"},
        {false, {41, 1, 1, 0, 1, 0, 1, 0, 0, 247, 0, 249, 0}, "recv 41/1 3 cell=247,249"},
        {false, {42, 1, 1, 0, 1, 0, 1, 0, 3, 245, 0, 250, 0}, "recv 42/1 3 slot=3 cell=245,250"},
        {false, {44, 1, 1, 0, 2, 0, 22, 0, 50, 0, 1}, "recv 44/1 3 id=2 slot=1"},
        {false, {17, 3, 1, 0, 100, 0, 50, 0, 10, 0, 11, 0}, "recv 17/3 3 cell=10,11"},
        {false, {45, 17, 1, 0, 1, 0, 50, 0, 0, 5}, "recv 45/17 3 slot=0"},
        {false, {49, 2, 1, 0, 5, 0, 0, 0, 0, 0, 0}, "recv 49/2 3 slot=0"},
        {false, ChatRequest(1, "A", 3, "x"), "recv 7 3 id=1 kind=3"},
        {false, Command(2, {}), "recv 8/2 3"},
        {true, gp::BattleStart(3, 256, 250, {}), "send 21 3 id=3 cell=256,250"},
        {true, gp::BattleMark({1, 256, 250}), "send 20/3 3 id=1 cell=256,250"},
        {true, gp::BattlePosition(4000, 3, 10, 11), "send 20/4 3 id=4000 cell=10,11"},
        {true, gp::BattleStep(4000, 10, 11, 0), "send 22 3 id=4000 cell=10,11"},
        {true, gp::AttackCommand(4000, 1), "send 30/1 3 id=4000"},
        {true, gp::CharDies(4000, 1), "send 26/1 3 id=4000"},
        {true, gp::BattleResult(1, 1, 1010, 5), "send 26/2 3"},
        {true, gp::DeathMessage({1, 4000}), "send 31 3 id=1"},
        {true, gp::PickUpAnswer(1, 1, 1, 3, 247, 249), "send 41/2 3 id=1 slot=3 cell=247,249"},
        {true, gp::GroundItems({{1, 2, 3, 4}}), "send 43 3"},
        {true, gp::ItemReceived(1, 22, 50, 3), "send 44/3 3 id=1 slot=3"},
        {true, gp::MoneyDropped(1, 100, 5, 10, 11), "send 17/2 3 id=1 cell=10,11"},
        {true, gp::ItemMoveAnswer(18), "send 45/18 3"},
        {true, gp::Bought(1, 5, 1, {3}, 990), "send 46 3 id=5 slot=3"},
        {true, gp::ItemUsed(2, 4, 0, 200, -1), "send 49/2 3 slot=0"},
        {true, gp::GroupJoined(1, 2, {}), "send 61/1 3"},
        {true, gp::ChatLine(1, "A", 0, "x"), "send 7 3 id=1 kind=0"},
        {true, gp::CommandReply(4, 99), "send 8/4 3"},
    };
    // The number 3 is passed for each row and follows the command. Defaults are not written: an
    // attack shows sub=2 but not sub-kind 1, and an entry shows map=2, while one to map 1 shows
    // only the cell.
    for (const Row& row : rows)
        EXPECT_EQ(TestGame::FormatLogLine(row.sent, 3, row.message), row.line);
}

}  // namespace
