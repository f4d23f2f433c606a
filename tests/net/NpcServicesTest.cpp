// The test game's ranking pages (sub-codes 0-3, 101 for what is not ranked), its
// quality trainer (byte 1 read as the price column, the experience re-checked) and
// its blacksmith (ownership, durability, money and material re-checked).
#include "InProcessGame.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/NpcServices.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::TestGame;
namespace gp = gameproto;
namespace rec = gameproto::rec;

// A page is 2 + 5 x 15 = 77 bytes: command and start, then five records of a 12-byte zero-padded
// name, a rank byte and a 16-bit number, low byte first (0x60, 0xEA is 60000). The 32 bytes
// compared are the header and the first two records.
TEST(RankingAnswerTest, TheTopPageByteForByte)
{
    const Bytes page = gp::RankingAnswer({0, 0, {}});
    ASSERT_EQ(page.size(), 77u);
    const Bytes head = {27, 0, 'r', 'a', 'n', 'k', 'e', 'r', '0', '0', '1', 0, 0, 0, 1, 0x60, 0xEA,
                        'r', 'a', 'n', 'k', 'e', 'r', '0', '0', '2', 0, 0, 0, 2, 0x3A, 0xE8};
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 32), head);
}

struct PageCase {
    const char* name;
    Bytes request;
    int start;  // -1: not ranked
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of a dump of
// the struct's bytes.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class RankingPages : public ::testing::TestWithParam<PageCase> {};

// Decodes the raw request and answers it in the same two steps for each case, then compares with
// the page built directly from the expected start, so only the choice of start is under test here.
TEST_P(RankingPages, AnswerThePage)
{
    gp::RankingRequest q;
    ASSERT_TRUE(gp::DecodeRanking(GetParam().request, &q));
    const Bytes answer = gp::RankingAnswer(q);
    if (GetParam().start < 0) {
        EXPECT_EQ(answer, (Bytes{27, 101}));
        return;
    }
    ASSERT_EQ(answer.size(), 77u);
    EXPECT_EQ(answer[1], GetParam().start);
    EXPECT_EQ(answer, gp::RankingPage(unsigned(GetParam().start)));
}

Bytes ByName(const std::string& name) { return gp::Writer().U8(27).U8(1).Text(name, 12).Take(); }

// Starts count from 0 and ranks from 1. Sub-code 2 takes its start as given (37), but one that
// would run past rank 100 falls back to 95. A rank or a known name gives the block of five that
// holds it: rank 57 is in 56-60, so start (57 - 1) / 5 * 5 = 55, and ranker042 gives 40.
INSTANTIATE_TEST_SUITE_P(
    Requests, RankingPages,
    ::testing::Values(PageCase{"top", {27, 0}, 0}, PageCase{"from_37", {27, 2, 37}, 37},
                      PageCase{"from_95", {27, 2, 95}, 95}, PageCase{"from_250", {27, 2, 250}, 95},
                      PageCase{"rank_57", {27, 3, 57}, 55}, PageCase{"rank_100", {27, 3, 100}, 95},
                      PageCase{"rank_0", {27, 3, 0}, -1}, PageCase{"rank_101", {27, 3, 101}, -1},
                      PageCase{"known_name", ByName("ranker042"), 40}, PageCase{"unknown_name", ByName("nobody"), -1}),
    [](const auto& info) { return std::string(info.param.name); });

// From start 98 just two ranks remain, 99 and 100. The page keeps its full length, and the records
// left over carry rank 255.
TEST(RankingAnswerTest, RecordsPastTheTableAreEmpty)
{
    const Bytes page = gp::RankingPage(98);
    ASSERT_EQ(page.size(), 77u);
    // After the command and start bytes, record k's rank is at 15 k + 12.
    EXPECT_EQ(page[2 + 12], 99);
    EXPECT_EQ(page[2 + 15 + 12], 100);
    EXPECT_EQ(page[2 + 15 * 2 + 12], 255);
    EXPECT_EQ(page[2 + 15 * 4 + 12], 255);
}

// In order: no sub-code, a byte too many for sub-code 0, no start, a byte too many for sub-code 3,
// a name shorter than its 12 bytes, an unknown sub-code, and another command.
TEST(RankingAnswerTest, MalformedRequestsAreNotDecoded)
{
    gp::RankingRequest q;
    for (const Bytes& m : {Bytes{27}, Bytes{27, 0, 0}, Bytes{27, 2}, Bytes{27, 3, 1, 1}, Bytes{27, 1, 'a'},
                           Bytes{27, 4, 0}, Bytes{28, 0}})
        EXPECT_FALSE(gp::DecodeRanking(m, &q));
}

// QualityCost takes the present value and a column from 1. The column 1 prices used in these tests
// fit 100 + 20 x (value + 1) squared: 120 at 0, 1080 at 6, 1380 at 7. Value 99 is the last with a
// price; a value or column out of range gives -1.
TEST(QualityCostTest, SampleTableRowsAndColumns)
{
    EXPECT_EQ(gp::QualityCost(0, 1), 120);
    EXPECT_EQ(gp::QualityCost(6, 1), 1080);
    EXPECT_EQ(gp::QualityCost(6, 2), 1345);
    EXPECT_EQ(gp::QualityCost(99, 3), 150 + 30 * 10000);
    EXPECT_EQ(gp::QualityCost(100, 1), -1);
    EXPECT_EQ(gp::QualityCost(-1, 1), -1);
    EXPECT_EQ(gp::QualityCost(5, 0), -1);
    // The arguments are the quality, counted from 1, and then the class code. Quality 7 does not
    // exist, so it gets column 0, for which QualityCost has no price.
    EXPECT_EQ(gp::QualityColumnFor(4, 0), 2u);  // a warrior's sinew
    EXPECT_EQ(gp::QualityColumnFor(3, 2), 1u);  // wisdom, class codes 2-3
    EXPECT_EQ(gp::QualityColumnFor(7, 0), 0u);
}

class NpcGame : public nettest::InProcessGame<> {
protected:
    void SetUp() override
    {
        game.SetMonsters(0, true);
        game.AddAccount("tester", "test1234");
        game.AddCharacter("tester", 1, "Aldric", 0, true);
        EnterWorld(1, "tester", "test1234", "Aldric");
        // Drops the log-in, join and map-entry answers, so that each test's first Take sees only
        // replies to its own requests.
        got.clear();
    }
    // Stores the value low byte first. The cast to unsigned keeps the shifts well defined for
    // negative values: -3 becomes FD FF FF FF.
    void Patch32(size_t at, int32_t v)
    {
        Bytes b(4);
        for (int i = 0; i < 4; ++i) b[size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
        ASSERT_TRUE(game.PatchRecord("Aldric", at, b));
    }
    // A slot is four bytes, the id and then the count, both 16-bit and low byte first. For gear
    // the count is the durability, and a negative one keeps its two's complement form: -500 is
    // stored as 0C FE.
    void PatchSlot(size_t table, int slot, int id, int count)
    {
        ASSERT_TRUE(game.PatchRecord("Aldric", table + 4 * size_t(slot),
                                     {uint8_t(id), uint8_t(id >> 8), uint8_t(count), uint8_t(count >> 8)}));
    }
    // Place 1 means the equipment table and place 2 the inventory. The slot is 16 bits wide here,
    // but a single byte in the upgrade requests below.
    static Bytes Repair(unsigned place, unsigned item, unsigned durability, unsigned slot)
    {
        return gp::Writer().U8(40).U8(2).U8(place).U16(item).U16(durability).U16(slot).U32(0).U8(0).Take();
    }
    Bytes Record() { return game.RecordOf("Aldric"); }

};

TEST_F(NpcGame, RankingIsAnswered)
{
    game.OnRequest(1, {27, 2, 10});
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RankingPage(10)}));
    game.OnRequest(1, ByName("Aldric"));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{{27, 101}}));
}

TEST_F(NpcGame, QualityRaiseReadsThePriceColumnAndChecksTheExperience)
{
    // A warrior (class 0) with 1234 experience and every quality at 6.
    game.OnRequest(1, {14, 2, 1});
    EXPECT_TRUE(Take(1).empty()) << "strength is a warrior's column 1";
    game.OnRequest(1, {14, 1, 1});
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::QualityRaised(1, 1, 7, 12)}));
    EXPECT_EQ(rec::Get32(Record(), rec::kExp), 1234 - 1080);
    // 1234 - 1080 leaves 154 experience, too little for the second raise.
    game.OnRequest(1, {14, 1, 1});
    EXPECT_TRUE(Take(1).empty()) << "the next point costs 1380";
    Patch32(rec::kQualities, 100);
    // Ample experience, so that the two refusals that follow can come only from the quality's
    // value.
    Patch32(rec::kExp, 1 << 30);
    game.OnRequest(1, {14, 1, 1});
    EXPECT_TRUE(Take(1).empty()) << "at 100";
    Patch32(rec::kQualities, -3);
    game.OnRequest(1, {14, 1, 1});
    EXPECT_TRUE(Take(1).empty()) << "below 0";
}

// The costs here fit nine tenths of the price, scaled by the missing share of the maximum: 100 x
// 60 / 100 x 0.9 = 54 at durability 40, and 90 at 0. The last argument of RepairResult is 1 for a
// repair done and 2 for a refusal.
TEST_F(NpcGame, RepairChecksOwnershipDurabilityAndMoney)
{
    // Item 61: price 100, maximum 100; at 40 the repair costs 54.
    PatchSlot(rec::kInventory, 2, 61, 40);
    game.OnRequest(1, Repair(2, 61, 40, 2));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RepairResult(2, 61, 100, 2, 1000 - 54, 1)}));
    EXPECT_EQ(rec::GetSlot(Record(), rec::kInventory, 2).count, 100);
    // Not the item the slot holds, or a slot off the table: refused or ignored.
    game.OnRequest(1, Repair(2, 22, 40, 2));
    // The refusal names the item asked for, but carries the slot's present durability, 100 rather
    // than the 40 requested, and the unchanged money.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RepairResult(2, 22, 100, 2, 946, 2)}));
    game.OnRequest(1, Repair(1, 61, 40, 11));
    game.OnRequest(1, Repair(3, 61, 40, 0));
    EXPECT_TRUE(Take(1).empty());
    // Too dear.
    PatchSlot(rec::kEquipment, 6, 61, 0);
    // One short of the 90 that a repair from 0 costs.
    Patch32(rec::kMoney, 89);
    game.OnRequest(1, Repair(1, 61, 0, 6));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RepairResult(1, 61, 0, 6, 89, 2)}));
    EXPECT_EQ(rec::GetSlot(Record(), rec::kEquipment, 6).count, 0);
    // A hostile negative durability is repaired from 0.
    PatchSlot(rec::kEquipment, 6, 61, -500);
    // Exactly the price from 0. Counting 600 missing points from -500 would cost 540 and be
    // refused.
    Patch32(rec::kMoney, 90);
    game.OnRequest(1, Repair(1, 61, 0, 6));
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::RepairResult(1, 61, 100, 6, 0, 1)}));
}

TEST_F(NpcGame, UpgradeWithoutMaterialOrOwnershipIsNotAnswered)
{
    // Without the nitrobone a new character carries in slot 11.
    PatchSlot(rec::kInventory, 11, 0, 0);
    const Bytes before = Record();
    game.OnRequest(1, gp::Writer().U8(40).U8(1).U16(61).U16(100).U8(2).U8(0).Take());
    EXPECT_TRUE(Take(1).empty()) << "no nitrobone is carried";
    // With the material now in the bag, the next two requests can fail only on their slot.
    PatchSlot(rec::kInventory, 6, 95, 1);
    game.OnRequest(1, gp::Writer().U8(40).U8(1).U16(61).U16(100).U8(7).U8(0).Take());
    EXPECT_TRUE(Take(1).empty()) << "slot 7 is empty";
    game.OnRequest(1, gp::Writer().U8(40).U8(1).U16(61).U16(100).U8(200).U8(0).Take());
    EXPECT_TRUE(Take(1).empty()) << "slot off the table";
    // Apart from the nitrobone placed by hand, the record must equal the earlier snapshot: a
    // refused upgrade takes no material, money or experience.
    Bytes expected = before;
    expected[rec::kInventory + 4 * 6] = 95;
    expected[rec::kInventory + 4 * 6 + 2] = 1;
    EXPECT_EQ(Record(), expected);
}

TEST_F(NpcGame, AnUpgradeableItemIsUpgradedWithItsCosts)
{
    const std::vector<writers::ItemSpec> items = writers::SampleItems();
    int id = 0;
    // Stops at the first match. Id 0 is left out because it stands for "none found", and the
    // upgraded id must itself lie within the item table.
    for (size_t i = 1; i < items.size() && !id; ++i)
        if (items[i].upgradeMaterial == 1 && items[i].upgradedId > 0 && size_t(items[i].upgradedId) < items.size())
            id = int(i);
    if (!id)
        GTEST_SKIP() << "the sample items have no upgradeable item of material 1";
    const writers::ItemSpec& item = items[size_t(id)];
    PatchSlot(rec::kInventory, 5, id, 30);
    // The new character has another nitrobone in slot 11, so finding slot 6 empty afterwards shows
    // that the lower slot is used first.
    PatchSlot(rec::kInventory, 6, 95, 1);
    Patch32(rec::kMoney, item.upgradeJuno + 7);
    Patch32(rec::kExp, item.upgradeExp + 3);
    game.OnRequest(1, gp::Writer().U8(40).U8(1).U16(unsigned(id)).U16(30).U8(5).U8(0).Take());
    // The answer still names the old item and its durability; the new id is visible only in the
    // record.
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::UpgradeResult(unsigned(id), 30, 5, 1)}));
    const Bytes after = Record();
    EXPECT_EQ(rec::GetSlot(after, rec::kInventory, 5).id, item.upgradedId);
    EXPECT_TRUE(rec::GetSlot(after, rec::kInventory, 6).Empty());
    EXPECT_EQ(rec::Get32(after, rec::kMoney), 7);
    EXPECT_EQ(rec::Get32(after, rec::kExp), 3);
}

TEST_F(NpcGame, AGivenItemTakesTheFirstFreeSlotAndAnUnknownOneNothing)
{
    // A new character's bag holds slots 0-2 and 8-11.
    EXPECT_TRUE(game.GiveItem(95));
    EXPECT_EQ(rec::GetSlot(Record(), rec::kInventory, 3).id, 95);
    const Bytes before = Record();
    // Neither id names an item: 0 marks an empty slot and 60000 is beyond the table. Both must
    // leave the record untouched.
    EXPECT_FALSE(game.GiveItem(0));
    EXPECT_FALSE(game.GiveItem(60000));
    EXPECT_EQ(Record(), before);
}

TEST_F(NpcGame, AMaterialThreeUpgradeTakesTheCrystalToo)
{
    // The priest's staff (73): a nitrobone and a crystal (201), 400 Juno, 500 experience.
    PatchSlot(rec::kInventory, 5, 73, 100);
    PatchSlot(rec::kInventory, 12, 201, 1);
    Patch32(rec::kExp, 600);
    const Bytes upgrade = gp::Writer().U8(40).U8(1).U16(73).U16(100).U8(5).U8(0).Take();
    // The crystal is removed for the first attempt and put back for the second. The final sums,
    // 1000 - 400 = 600 Juno and 600 - 500 = 100 experience, also show that the refused attempt
    // charged nothing.
    PatchSlot(rec::kInventory, 12, 0, 0);
    game.OnRequest(1, upgrade);
    EXPECT_TRUE(Take(1).empty()) << "no crystal";
    PatchSlot(rec::kInventory, 12, 201, 1);
    game.OnRequest(1, upgrade);
    EXPECT_EQ(Take(1), (std::vector<Bytes>{gp::UpgradeResult(73, 100, 5, 1)}));
    const Bytes after = Record();
    EXPECT_EQ(rec::GetSlot(after, rec::kInventory, 5).id, 79);
    EXPECT_TRUE(rec::GetSlot(after, rec::kInventory, 11).Empty()) << "the nitrobone";
    EXPECT_TRUE(rec::GetSlot(after, rec::kInventory, 12).Empty()) << "the crystal";
    EXPECT_EQ(rec::Get32(after, rec::kMoney), 600);
    EXPECT_EQ(rec::Get32(after, rec::kExp), 100);
}

}  // namespace
