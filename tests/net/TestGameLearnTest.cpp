// The test game's skill learning: a request the sample's skill table and the
// record allow is answered and changes the server's record; one that fails a
// re-check (class, level, the required item in its slot, the required skill, the
// kind's half, a skill already known, one never trained) gets no answer.
#include "InProcessGame.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/SampleSkillTable.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
namespace gp = gameproto;
namespace rec = gameproto::rec;

struct LearnCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* what;
    bool priest;  // else the male warrior
    // The item slot 0xFF means that no item is named. The entry is the place wanted in the skill
    // list: attack skills go below 30, support skills from 30 to 59.
    unsigned skill, itemSlot, entry;
    bool answered;
};
// Makes googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const LearnCase& c, std::ostream* os) { *os << c.what; }

// Runs one learning request per case and compares the server's record before and after. The answer
// arrives within the request itself, so no clock has to move.
class LearnGame : public nettest::InProcessGame<::testing::TestWithParam<LearnCase>> {
protected:
    void SetUp() override
    {
        game.AddAccount("tester", "test1234");
        game.AddAccount("second", "pw");
        game.AddCharacter("tester", 1, "Aldric", 0, true);
        game.AddCharacter("second", 1, "Bob", 5, true);
    }
    // Stores the character's id for Learn, so it has to run first. Clearing the entry's messages
    // leaves the list to the answer alone.
    void Enter(int client, const char* account, const char* password, const char* name)
    {
        own = EnterWorld(client, account, password, name);
        got[client].clear();
    }
    // Sends the character's id, the skill, the item slot and the entry as six bytes with the
    // command, always from client 1.
    void Learn(unsigned skill, unsigned itemSlot, unsigned entry)
    {
        game.OnRequest(1, gp::Writer().U8(18).U16(own).U8(skill).U8(itemSlot).U8(entry).Take());
    }

    unsigned own = 0;
};

TEST_P(LearnGame, AnsweredOnlyWhenEveryCheckHolds)
{
    const LearnCase& c = GetParam();
    const char* name = c.priest ? "Bob" : "Aldric";
    // Either character enters as client 1, so the rest of the test need not know which account is
    // in use.
    Enter(1, c.priest ? "second" : "tester", c.priest ? "pw" : "test1234", name);
    const Bytes before = game.RecordOf(name);
    Learn(c.skill, c.itemSlot, c.entry);
    const Bytes after = game.RecordOf(name);
    if (!c.answered) {
        EXPECT_TRUE(got[1].empty());
        // The whole record is compared, so a refused request may not take money, experience or an
        // item on its way to failing.
        EXPECT_EQ(after, before);
        return;
    }
    ASSERT_EQ(got[1], (std::vector<Bytes>{gp::SkillLearned(c.skill, c.itemSlot, c.entry)}));
    const writers::SkillSpec& def = gp::SampleSkillTable()[c.skill];
    // The costs come from the table, which is indexed by the skill's number, and both are taken
    // from the totals of before.
    EXPECT_EQ(rec::Get32(after, rec::kMoney), rec::Get32(before, rec::kMoney) - def.junoCost);
    EXPECT_EQ(rec::Get32(after, rec::kExp), rec::Get32(before, rec::kExp) - def.expCost);
    EXPECT_EQ(rec::GetSlot(after, rec::kSkills, static_cast<int>(c.entry)).id, static_cast<int>(c.skill));
    // A required item is used up. In the case with skill 22, inventory slot 1 held item 22 and
    // must be empty afterwards.
    if (c.itemSlot != 0xFF) {
        EXPECT_TRUE(rec::GetSlot(after, rec::kInventory, static_cast<int>(c.itemSlot)).Empty());
    }
}

// The male warrior (level 5) knows 1, 12, 23 and 34 in entries 0-3 and carries items 1,
// 22 and 61 in slots 0-2; the female priest knows 4, 15, 26 and 37.
INSTANTIATE_TEST_SUITE_P(
    Requests, LearnGame,
    ::testing::Values(LearnCase{"attack_skill_learned", false, 2, 0xFF, 4, true},
                      LearnCase{"with_its_item", false, 22, 1, 5, true},
                      LearnCase{"support_into_the_second_half", false, 3, 0xFF, 31, true},
                      LearnCase{"item_slot_holds_another_item", false, 22, 0, 5, false},
                      LearnCase{"required_item_not_named", false, 22, 0xFF, 5, false},
                      LearnCase{"item_slot_past_the_inventory", false, 22, 30, 5, false},
                      LearnCase{"required_skill_unknown", false, 24, 0xFF, 5, false},
                      LearnCase{"already_known", false, 12, 0xFF, 5, false},
                      LearnCase{"entry_taken", false, 2, 0xFF, 0, false},
                      LearnCase{"support_into_the_first_half", false, 11, 0xFF, 4, false},
                      LearnCase{"attack_past_its_half", false, 2, 0xFF, 30, false},
                      LearnCase{"above_level_thirty", false, 45, 0xFF, 35, false},
                      LearnCase{"thirty_three_never", false, 33, 0xFF, 35, false},
                      LearnCase{"another_class", false, 29, 0xFF, 35, false},
                      LearnCase{"level_too_low", true, 6, 0xFF, 5, false},
                      LearnCase{"unknown_skill", false, 200, 0xFF, 5, false},
                      LearnCase{"entry_past_sixty", false, 11, 0xFF, 60, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(SampleSkillTableTest, TheTrainingCasesAreInTheTable)
{
    const auto& t = gp::SampleSkillTable();
    ASSERT_GE(t.size(), 44u);
    // The learning cases depend on these rows: the warrior carries item 22, but does not know
    // skill 2, so 22 can be learned and 24 cannot.
    EXPECT_EQ(t[22].requiredItem, 22);
    EXPECT_EQ(t[24].requiredSkill, 2);
    EXPECT_GT(t[45].requiredLevel, 30);
    for (size_t id = 1; id < 44; ++id) EXPECT_GT(t[id].desc.size(), 120u) << id;
}

}  // namespace
