// The inventory windows, whole and headless: mksample's game folder, the local game
// server with one held character (a male warrior or a female esper, 45000 in money)
// and the real client logging in through the account screens and playing
// tools/events/inventory-run.events: I opens window 200 or 201 by sex, the hover
// boxes in pointer modes 0 and 1, an unfit drop that goes back, a worn weapon
// (move 1), a drunk potion (49), and the money window showing 45000 as 30000 with
// OK putting the money on the cursor. The checks read the request log and the shots.
#include "tests/ingame/RunTestUtil.h"
#include "tools/mksample/GameUiSample.h"
#include "tools/writers/ObrWriters.h"
#include "tools/writers/SampleWriters.h"

#include <ostream>
#include <string>
#include <vector>

namespace {

using runtest::Shot;

// The window's saved place; its grid's cells, 60 pixels from (220, 90); the right
// hand's slot; the money window.
constexpr int kWinX = 200, kWinY = 100;
constexpr int kCellX = 220, kCellY = 90, kCell = 60;
constexpr int kRightX = 492, kRightY = 227;
constexpr int kJunoX = 350, kJunoY = 300;

struct Sex {
    const char* name;
    const char* character;  // --character of the server
    const char* picture;    // the window's picture
    int weapon;             // the class's practice weapon in slot 2
};
void PrintTo(const Sex& s, std::ostream* os) { *os << s.name; }

const Sex kSexes[] = {
    {"Male", "tester:1:Aldric:0:held", "InventoryMan.slr", 61},
    {"Female", "tester:1:Seren:3:held", "InventoryWoman.slr", 80},
};

class InventoryRun : public runtest::RunFixture, public ::testing::WithParamInterface<Sex> {
protected:
    const char* FolderName() const override { return "bramwold-inventory"; }
};

// An item icon of the sample (one colour per item type) in the box.
int Icon(const Shot& s, int x0, int y0, int x1, int y1, int id)
{
    const uint16_t c = writers::SampleItemGroundColour(id);
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += s.At(x, y) == c;
    return n;
}
int CellIcon(const Shot& s, int slot, int id)
{
    const int x = kCellX + kCell * (slot % 4), y = kCellY + kCell * (slot / 4);
    return Icon(s, x, y, x + kCell, y + kCell, id);
}
int Cyan(const Shot& s, int x0, int y0, int x1, int y1) { return s.CountRgb(x0, y0, x1, y1, 0, 1, 61, 63, 30, 31); }
int White(const Shot& s, int x0, int y0, int x1, int y1) { return s.CountRgb(x0, y0, x1, y1, 30, 31, 61, 63, 30, 31); }

// The title bar, drawn half over the world: nearer the window's own accent than the
// other sex's window's.
bool NearerOwnAccent(const Shot& s, const char* picture)
{
    const bool female = std::string(picture) == "InventoryWoman.slr";
    const uint16_t own = sample::GameUiWindowAccent(picture);
    const uint16_t other = sample::GameUiWindowAccent(female ? "InventoryMan.slr" : "InventoryWoman.slr");
    auto distance = [](uint16_t a, uint16_t b) {
        const int dr = (a >> 11) - (b >> 11), dg = ((a >> 5) & 63) / 2 - ((b >> 5) & 63) / 2, db = (a & 31) - (b & 31);
        return dr * dr + dg * dg + db * db;
    };
    int nearer = 0;
    for (int x = kWinX + 270; x < kWinX + 470; ++x) nearer += distance(s.At(x, kWinY + 4), own) < distance(s.At(x, kWinY + 4), other);
    return nearer > 150;
}

TEST_P(InventoryRun, HoverDropsUseAndMoney)
{
    const Sex& sex = GetParam();
    std::vector<runtest::ClientRun> clients = {{"inventory", "login-tester.events", "inventory-run.events"}};
    ASSERT_NO_FATAL_FAILURE(
        RunAll({"--monsters", "off", "--character", sex.character, "--money", "45000"}, &clients));
    const std::vector<std::string> log = runtest::ReadLines(LogPath());
    auto count = [&log](std::initializer_list<std::string> parts) { return runtest::CountLog(log, parts); };
    EXPECT_EQ(count({"recv 45/"}), 1) << "only the fitting drop asks";
    EXPECT_EQ(count({"recv 45/1 ", "slot=2"}), 1) << "move 1 of slot 2's weapon";
    EXPECT_EQ(count({"recv 49/1 ", "slot=0"}), 1) << "the red potion drunk from slot 0";

    // Mode 0: the window's own picture at its saved place, the potion's icon, the
    // short box with the name in cyan and the durability in white.
    const Shot hover0 = ShotOf("inv-hover0.png");
    ASSERT_TRUE(hover0.Valid());
    EXPECT_TRUE(NearerOwnAccent(hover0, sex.picture)) << "window " << sex.picture;
    EXPECT_GT(CellIcon(hover0, 1, 22), 50) << "the blue potion";
    EXPECT_GT(CellIcon(hover0, 2, sex.weapon), 50) << "the weapon";
    EXPECT_GT(Cyan(hover0, kWinX + 8, kWinY + 28, kWinX + 110, kWinY + 43), 10) << "the name";
    EXPECT_GT(White(hover0, kWinX + 8, kWinY + 43, kWinX + 110, kWinY + 58), 10) << "the durability";
    EXPECT_EQ(White(hover0, kWinX + 8, kWinY + 60, kWinX + 110, kWinY + 140), 0) << "two lines only";

    // Mode 1 on the weapon (cell 2, left edge 320): the long box from x 290, the name
    // in cyan, then requirement, durability, weight and effect lines in white.
    const Shot hover1 = ShotOf("inv-hover1.png");
    ASSERT_TRUE(hover1.Valid());
    EXPECT_GT(Cyan(hover1, 293, kWinY + 28, 400, kWinY + 43), 10) << "the name";
    EXPECT_GT(White(hover1, 293, kWinY + 48, 420, kWinY + 125), 60) << "the lower lines";

    // The unfit potion went back to slot 0, the hand stays empty.
    const Shot unfit = ShotOf("inv-unfit.png");
    ASSERT_TRUE(unfit.Valid());
    EXPECT_GT(CellIcon(unfit, 0, 1), 50) << "the potion back in slot 0";
    EXPECT_EQ(Icon(unfit, kRightX, kRightY, kRightX + 40, kRightY + 44, 1), 0);
    // Worn: the weapon in the right hand's slot, its cell empty.
    const Shot worn = ShotOf("inv-worn.png");
    ASSERT_TRUE(worn.Valid());
    EXPECT_GT(Icon(worn, kRightX, kRightY, kRightX + 40, kRightY + 44, sex.weapon), 50);
    EXPECT_EQ(CellIcon(worn, 2, sex.weapon), 0);

    // The money window: OK in its normal look (blue, drawn three quarters over what
    // lies behind), the amount shown as 30000 in white.
    auto okBlue = [](const Shot& s) {
        return s.CountIf(kJunoX + 74, kJunoY + 60, kJunoX + 98, kJunoY + 76,
                         [](int r, int g, int b) { return b > 150 && r < 120 && g > 70 && g < 150; });
    };
    const Shot juno = ShotOf("inv-juno.png");
    ASSERT_TRUE(juno.Valid());
    EXPECT_GT(okBlue(juno), 200) << "OK";
    EXPECT_GT(White(juno, kJunoX + 40, kJunoY + 31, kJunoX + 90, kJunoY + 51), 20) << "the amount";
    // OK: the money window closed (and the inventory with it), the coin at the mouse.
    const Shot money = ShotOf("inv-money.png");
    ASSERT_TRUE(money.Valid());
    EXPECT_EQ(okBlue(money), 0) << "the window closed";
    EXPECT_GT(Icon(money, 570, 440, 640, 510, 100), 10) << "coins at the cursor";
}

INSTANTIATE_TEST_SUITE_P(Sexes, InventoryRun, ::testing::ValuesIn(kSexes),
                         [](const ::testing::TestParamInfo<Sex>& info) { return std::string(info.param.name); });

}  // namespace
