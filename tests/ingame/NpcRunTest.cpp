// The townspeople's windows, whole and headless: mksample's game folder, the local
// game server putting the own character next to a townsperson (--start) and the real
// client, which logs in through the account screens. "noel" opens the market in buy
// mode, buys (the item in the inventory afterwards, the money changed) and sells, and
// the market closes as the character walks out of its area; "angela" offers two
// items; "peter" lists the damaged items, shows a cost the money does not pay in red,
// repairs one and upgrades an item dropped on its work slot; the market's class-50
// townsperson talks without a request; the class masters open the skill training
// window, which stays open while the character stands in the master's area. The
// checks read the server's request log and the shots.
#include "tests/ingame/RunTestUtil.h"
#include "tools/mksample/WorldSample.h"
#include "tools/protocol/TestGame.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using runtest::Shot;

struct Box {
    int x0, y0, x1, y1;
};
int Area(const Box& b) { return (b.x1 - b.x0) * (b.y1 - b.y0); }

// Pixels inside the box whose 565 channels (r 0-31, g 0-63, b 0-31) pass the test.
template <typename Test>
int Count(const Shot& s, const Box& b, Test test)
{
    return s.Count565(b.x0, b.y0, b.x1, b.y1, test);
}
// Pixels of the box that are the same in both shots.
int Same(const Shot& a, const Shot& b, const Box& box)
{
    int n = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) n += a.At(x, y) == b.At(x, y);
    return n;
}
// Whether most of the box is one colour: the sample's item icons are flat squares,
// the world behind a see-through window is not.
bool Flat(const Shot& s, const Box& b)
{
    std::map<uint16_t, int> colours;
    int most = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) most = std::max(most, ++colours[s.At(x, y)]);
    return most * 10 >= Area(b) * 9;
}

using runtest::CountStarting;

// The sample buttons' looks: normal is blue, disabled grey.
bool Blue(int r, int, int b) { return b >= 20 && r <= 14; }
bool Grey(int r, int, int b) { return r >= 8 && r <= 20 && b >= r - 3 && b <= r + 3; }

// The inside of the icon of cell 0-3 (two by two, 113 pixels apart across, 100
// down) of a window whose first icon's top-left is (x, y).
Box Icon(int x, int y, int cell)
{
    const int left = x + 113 * (cell % 2), top = y + 100 * (cell / 2);
    return {left + 2, top + 2, left + 18, top + 18};
}

// The market at (258, 100): its title band, its two tabs, its icons from (318, 195).
constexpr Box kMarketBand = {262, 104, 536, 160};
constexpr Box kBuyTab = {274, 170, 346, 190};
constexpr Box kSellTab = {353, 170, 425, 190};
Box MarketIcon(int cell) { return Icon(318, 195, cell); }
// The blacksmith and skill training windows at (233, 93): their title bands; the
// blacksmith's icons from (293, 193) and its repair button.
constexpr Box kSmithBand = {237, 97, 520, 150};
Box SmithIcon(int cell) { return Icon(293, 193, cell); }
constexpr Box kRepairButton = {388, 395, 490, 427};

// Pixels of the box in the sample icon colour of the item (one per item type).
int ItemIcon(const Shot& s, const Box& b, int id)
{
    return s.CountColour(b.x0, b.y0, b.x1, b.y1, writers::SampleItemGroundColour(id));
}
// The inventory at (200, 100): the box of bag slot n's cell, 60 pixels from (220, 90)
// four across; its money text.
Box BagCell(int slot)
{
    const int x = 220 + 60 * (slot % 4), y = 90 + 60 * (slot / 4);
    return {x, y, x + 60, y + 60};
}
constexpr Box kBagMoney = {550, 437, 650, 455};
// A number following `key=` in a log line; -1 without one.
int LogValue(const std::string& line, const std::string& key)
{
    const size_t at = line.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + key.size() + 2);
}
std::string FirstStarting(const std::vector<std::string>& log, const std::string& head)
{
    for (const std::string& line : log)
        if (line.rfind(head, 0) == 0)
            return line;
    return {};
}
// One request of the command (with its sub-code) in the log, and one answer.
void ExpectOneAnswered(const std::vector<std::string>& log, const std::string& command, const char* what)
{
    EXPECT_EQ(CountStarting(log, "recv " + command + " "), 1) << what;
    EXPECT_EQ(CountStarting(log, "send " + command + " "), 1) << what << ", answered";
}
bool Red(int r, int g, int b) { return r >= 28 && g <= 8 && b <= 4; }
bool White(int r, int g, int b) { return r >= 28 && g >= 56 && b >= 28; }

class NpcRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-npc"; }
};

TEST_F(NpcRun, NoelBuysSellsAndClosesOutsideItsArea)
{
    const std::vector<std::string> log = PlayOne("npc-noel.events", {"--start", "240,282"});
    ExpectOneAnswered(log, "46", "one buy");
    ExpectOneAnswered(log, "47", "one sale");

    const Shot open = ShotOf("npc-noel-open.png");
    const Shot chosen = ShotOf("npc-noel-chosen.png");
    const Shot sold = ShotOf("npc-noel-sold.png");
    const Shot away = ShotOf("npc-noel-away.png");
    ASSERT_TRUE(open.Valid() && chosen.Valid() && sold.Valid() && away.Valid()) << "a market shot is missing";
    // Buy mode: the buy tab disabled, the sell tab pressable; the sell tab swaps them.
    EXPECT_GT(Count(open, kBuyTab, Grey), Area(kBuyTab) / 2);
    EXPECT_GT(Count(open, kSellTab, Blue), Area(kSellTab) / 2);
    EXPECT_GT(Count(sold, kSellTab, Grey), Area(kSellTab) / 2);
    // Noel's page shows four items.
    for (int cell = 0; cell < 4; ++cell) EXPECT_TRUE(Flat(open, MarketIcon(cell))) << "cell " << cell;
    // The window stays while the character stands in the area and is gone once it left.
    EXPECT_GT(Same(open, chosen, kMarketBand), Area(kMarketBand) * 9 / 10);
    EXPECT_GT(Same(open, sold, kMarketBand), Area(kMarketBand) * 9 / 10);
    EXPECT_LT(Same(open, away, kMarketBand), Area(kMarketBand) / 10) << "the market closed";

    // The buy's answer names the item and its first slot: the inventory opened after
    // the market shows it there, where there was nothing before, the sword still in
    // its cell, and the money figure changed.
    const std::string bought = FirstStarting(log, "send 46 ");
    const int item = LogValue(bought, "id"), slot = LogValue(bought, "slot");
    ASSERT_GT(item, 0) << bought;
    ASSERT_GE(slot, 0) << bought;
    ASSERT_LT(slot, 12) << "a slot of the first three rows";
    const Shot before = ShotOf("npc-noel-inv-before.png");
    const Shot after = ShotOf("npc-noel-inv-after.png");
    ASSERT_TRUE(before.Valid() && after.Valid()) << "an inventory shot is missing";
    EXPECT_EQ(ItemIcon(before, BagCell(slot), item), 0) << "slot " << slot << " empty before";
    EXPECT_GT(ItemIcon(after, BagCell(slot), item), 50) << "item " << item << " in slot " << slot;
    EXPECT_GT(ItemIcon(before, BagCell(2), 61), 50) << "the sword in its cell before";
    EXPECT_GT(ItemIcon(after, BagCell(2), 61), 50) << "and after";
    // The window lets the world through: the figure's white text is compared alone.
    int changed = 0;
    for (int y = kBagMoney.y0; y < kBagMoney.y1; ++y)
        for (int x = kBagMoney.x0; x < kBagMoney.x1; ++x) {
            const Box one = {x, y, x + 1, y + 1};
            changed += Count(before, one, White) != Count(after, one, White);
        }
    EXPECT_GT(changed, 10) << "the money figure changed";
}

TEST_F(NpcRun, AngelaOffersTwoItems)
{
    PlayOne("npc-angela.events", {"--start", "218,279"});
    const Shot open = ShotOf("npc-angela-open.png");
    ASSERT_TRUE(open.Valid()) << "no shot of the market";
    EXPECT_GT(Count(open, kBuyTab, Grey), Area(kBuyTab) / 2) << "buy mode";
    EXPECT_TRUE(Flat(open, MarketIcon(0)));
    EXPECT_TRUE(Flat(open, MarketIcon(1)));
    EXPECT_FALSE(Flat(open, MarketIcon(2))) << "nothing in the third cell";
    EXPECT_FALSE(Flat(open, MarketIcon(3))) << "nothing in the fourth cell";
}

TEST_F(NpcRun, PeterRepairsADamagedItem)
{
    const std::vector<std::string> log = PlayOne("npc-peter.events", {"--start", "222,265"});
    ExpectOneAnswered(log, "40/2", "one repair");
    ExpectOneAnswered(log, "40/1", "one upgrade");
    const Shot list = ShotOf("npc-peter-list.png");
    const Shot chosen = ShotOf("npc-peter-chosen.png");
    const Shot upgrade = ShotOf("npc-peter-upgrade.png");
    ASSERT_TRUE(list.Valid() && chosen.Valid() && upgrade.Valid()) << "a blacksmith shot is missing";
    EXPECT_GT(Same(list, chosen, kSmithBand), Area(kSmithBand) * 9 / 10) << "the window stays";
    // The worn weapon and the worn earring; nothing else needs the blacksmith.
    EXPECT_TRUE(Flat(list, SmithIcon(0)));
    EXPECT_TRUE(Flat(list, SmithIcon(1)));
    EXPECT_FALSE(Flat(list, SmithIcon(2)));
    EXPECT_FALSE(Flat(list, SmithIcon(3)));
    // The repair button is disabled until a cell is chosen whose cost the money pays.
    EXPECT_GT(Count(list, kRepairButton, Grey), Area(kRepairButton) / 2);
    EXPECT_GT(Count(chosen, kRepairButton, Blue), Area(kRepairButton) / 2);
    // The upgrade tab swaps in the upgrade window at the same place, its button
    // disabled with nothing on the work slot.
    EXPECT_LT(Same(list, upgrade, kSmithBand), Area(kSmithBand) * 9 / 10);
    EXPECT_GT(Count(upgrade, kRepairButton, Grey), Area(kRepairButton) / 2);

    // The practice sword (61, bag slot 2) taken from the inventory and dropped on the
    // work slot: its icon there, the nitrobone's beside it, the costs (200 Juno, 300
    // experience, both paid) in white and the upgrade button enabled. Upgraded: the
    // work slot and the nitrobone gone, sword 67 in slot 2 of the inventory.
    const Box work = {298, 195, 314, 211}, nitrobone = {433, 195, 449, 211};
    const Box juno = {262, 397, 310, 413}, experience = {287, 418, 335, 434};
    const Shot inventory = ShotOf("npc-peter-inventory.png");
    const Shot onSlot = ShotOf("npc-peter-work.png");
    const Shot upgraded = ShotOf("npc-peter-upgraded.png");
    const Shot after = ShotOf("npc-peter-upgraded-inventory.png");
    ASSERT_TRUE(inventory.Valid() && onSlot.Valid() && upgraded.Valid() && after.Valid())
        << "an upgrade shot is missing";
    EXPECT_GT(ItemIcon(inventory, BagCell(2), 61), 50) << "the sword in the inventory";
    EXPECT_GT(ItemIcon(inventory, BagCell(11), 95), 50) << "the nitrobone a new character carries";
    EXPECT_EQ(ItemIcon(onSlot, work, 61), Area(work)) << "the sword on the work slot";
    EXPECT_EQ(ItemIcon(onSlot, nitrobone, 95), Area(nitrobone)) << "the material";
    EXPECT_GT(Count(onSlot, juno, White), 10) << "the Juno cost";
    EXPECT_GT(Count(onSlot, experience, White), 10) << "the experience cost";
    EXPECT_EQ(Count(onSlot, juno, Red) + Count(onSlot, experience, Red), 0) << "both paid";
    EXPECT_GT(Count(onSlot, kRepairButton, Blue), Area(kRepairButton) / 2) << "upgrade enabled";
    EXPECT_EQ(ItemIcon(upgraded, work, 61), 0) << "the work slot emptied";
    EXPECT_EQ(ItemIcon(upgraded, nitrobone, 95), 0) << "the nitrobone spent";
    EXPECT_GT(Count(upgraded, kRepairButton, Grey), Area(kRepairButton) / 2) << "nothing left to upgrade";
    EXPECT_GT(ItemIcon(after, BagCell(2), 67), 50) << "the upgraded sword in slot 2";
    EXPECT_EQ(ItemIcon(after, BagCell(11), 95), 0) << "and no nitrobone in the bag";
}

TEST_F(NpcRun, PeterShowsATooDearRepairInRedAndDisablesIt)
{
    // 50 Juno: the worn weapon's repair costs 36, the worn earring's 58.
    PlayOne("npc-peter-dear.events", {"--start", "222,265", "--money", "50"});
    const Shot cheap = ShotOf("npc-peter-cheap.png");
    const Shot dear = ShotOf("npc-peter-dear.png");
    ASSERT_TRUE(cheap.Valid() && dear.Valid()) << "a blacksmith shot is missing";
    const Box cost = {280, 396, 328, 412};
    EXPECT_GT(Count(cheap, cost, White), 10) << "the affordable cost in white";
    EXPECT_EQ(Count(cheap, cost, Red), 0);
    EXPECT_GT(Count(cheap, kRepairButton, Blue), Area(kRepairButton) / 2) << "repair enabled";
    EXPECT_GT(Count(dear, cost, Red), 10) << "the dear cost in red";
    EXPECT_EQ(Count(dear, cost, White), 0);
    EXPECT_GT(Count(dear, kRepairButton, Grey), Area(kRepairButton) / 2) << "repair disabled";
}

TEST_F(NpcRun, TheMarketsClassFiftyTownspersonTalksWithoutARequest)
{
    const std::vector<std::string> log =
        PlayOne("npc-merchant.events", {"--start", "240,282", "--market-npcs"});
    // Both stand announced; the click on the first sends nothing: no step towards
    // it, no profile request, nothing the server could refuse.
    for (const auto& npc : gameproto::TestGame::kMarketNpcs)
        EXPECT_EQ(runtest::CountLog(log, {"send 4 ", "id=" + std::to_string(npc.id) + " "}), 1) << npc.id;
    EXPECT_EQ(CountStarting(log, "recv 10 "), 0) << "no walk";
    EXPECT_EQ(CountStarting(log, "recv 16 "), 0) << "no profile";
    const std::string id = "id=" + std::to_string(gameproto::TestGame::kMarketNpcs[0].id) + " ";
    EXPECT_EQ(runtest::CountLog(log, {"recv ", id}), runtest::CountLog(log, {"send 51 ", id}))
        << "what the client asks about it, its name, is answered";
    const Shot before = ShotOf("npc-merchant-before.png");
    const Shot after = ShotOf("npc-merchant-after.png");
    ASSERT_TRUE(before.Valid() && after.Valid()) << "a shot is missing";
    // Their figures three cells east and west of the own one, drawn from their
    // definitions in the battle-mark file, whose figures share its first (type 6)
    // picture; still there after the click, no window in front of them.
    const Box east = {476, 235, 516, 305}, west = {284, 140, 324, 210};
    const uint16_t body = sample::SampleBodyColour(6);
    EXPECT_GT(before.CountColour(east.x0, east.y0, east.x1, east.y1, body), 100);
    EXPECT_GT(before.CountColour(west.x0, west.y0, west.x1, west.y1, body), 100);
    EXPECT_GT(after.CountColour(east.x0, east.y0, east.x1, east.y1, body), 100);
    EXPECT_GT(Same(before, after, {0, 0, 800, 60}), 800 * 60 * 9 / 10) << "nothing opened";
}

struct MasterCase {
    const char* name;
    const char* character;  // the --character of the account's first slot, or none
    const char* start;
};
void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

class NpcMasterRun : public NpcRun, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(NpcMasterRun, OpensSkillTrainingThatStaysOpen)
{
    std::vector<std::string> args = {"--start", GetParam().start};
    if (*GetParam().character)
        args.insert(args.end(), {"--character", GetParam().character});
    PlayOne("npc-trainer.events", args);
    const Shot before = ShotOf("npc-trainer-before.png");
    const Shot open = ShotOf("npc-trainer-open.png");
    const Shot still = ShotOf("npc-trainer-still.png");
    ASSERT_TRUE(before.Valid() && open.Valid() && still.Valid()) << "a training shot is missing";
    EXPECT_LT(Same(before, open, kSmithBand), Area(kSmithBand) / 10) << "the window opened";
    EXPECT_GT(Same(open, still, kSmithBand), Area(kSmithBand) * 9 / 10) << "the window stays open";
}

INSTANTIATE_TEST_SUITE_P(Masters, NpcMasterRun,
                         ::testing::Values(MasterCase{"frederick", "", "233,253"},
                                           MasterCase{"lucy", "tester:1:Luna:3:held", "248,282"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
