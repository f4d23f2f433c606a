// The townspeople's windows, whole and headless: mksample's game folder, the local
// game server putting the own character next to a townsperson (--start) and the real
// client, which logs in through the account screens. "noel" opens the market in buy
// mode, buys and sells, and the market closes as the character walks out of its area;
// "angela" offers two items; "peter" lists the damaged items and repairs one; the
// class masters open the skill training window, which stays open while the character
// stands in the master's area. The checks read the server's request log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
int Count(const Shot& s, const Box& b, const std::function<bool(int, int, int)>& test)
{
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x) {
            const uint16_t p = s.At(x, y);
            n += test(p >> 11, (p >> 5) & 63, p & 31);
        }
    return n;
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

int CountStarting(const std::vector<std::string>& log, const std::string& head)
{
    int n = 0;
    for (const std::string& line : log) n += line.rfind(head, 0) == 0;
    return n;
}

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

class NpcRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-npc"; }
    // The server without monsters and with `serverArgs`, one client logging in and
    // playing `own`; the server's log lines.
    std::vector<std::string> Play(const std::string& own, std::vector<std::string> serverArgs)
    {
        serverArgs.insert(serverArgs.begin(), {"--monsters", "off"});
        std::vector<runtest::ClientRun> clients = {{"npc", "login-tester.events", own}};
        RunAll(serverArgs, &clients);
        return runtest::ReadLines(LogPath());
    }
};

TEST_F(NpcRun, NoelBuysSellsAndClosesOutsideItsArea)
{
    const std::vector<std::string> log = Play("npc-noel.events", {"--start", "240,282"});
    EXPECT_EQ(CountStarting(log, "recv 46 "), 1) << "one buy";
    EXPECT_EQ(CountStarting(log, "send 46 "), 1) << "answered";
    EXPECT_EQ(CountStarting(log, "recv 47 "), 1) << "one sale";
    EXPECT_EQ(CountStarting(log, "send 47 "), 1) << "answered";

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
}

TEST_F(NpcRun, AngelaOffersTwoItems)
{
    Play("npc-angela.events", {"--start", "218,279"});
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
    const std::vector<std::string> log = Play("npc-peter.events", {"--start", "222,265"});
    EXPECT_EQ(CountStarting(log, "recv 40/2 "), 1) << "one repair";
    EXPECT_EQ(CountStarting(log, "send 40/2 "), 1) << "answered";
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
    // The upgrade tab swaps in the upgrade window at the same place.
    EXPECT_LT(Same(list, upgrade, kSmithBand), Area(kSmithBand) * 9 / 10);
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
    Play("npc-trainer.events", args);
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
