// World play, whole and headless: mksample's game folder, the local game server
// (seeded) and the real client logging in through the account screens with
// tools/events/login-tester.events, then playing the events of one
// tools/events/world-*.events file. The checks read the server's request log,
// the client's sound log and the shots. Cell (dx, dy) from the own character
// lies at ((dx - dy) * 32, (dx + dy) * 16) from its foot point (400, 251).
#include "tests/world/RunHarness.h"
#include "tools/mksample/WorldSample.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using childproc::Exists;
using namespace runharness;

constexpr int kFootX = 400, kFootY = 251;

struct Cell {
    int x = 0, y = 0;
    bool operator==(const Cell&) const = default;
    bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};
std::ostream& operator<<(std::ostream& os, const Cell& c) { return os << "(" << c.x << ", " << c.y << ")"; }

// The own character's step reports (command 10 from connection 1), in order.
struct Step {
    Cell cell;
    int gait = -1;  // -1 when the log does not say
};
std::vector<Step> StepsOf(const std::vector<std::string>& log)
{
    std::vector<Step> steps;
    for (const std::string& line : log) {
        Step s;
        int used = 0;
        if (std::sscanf(line.c_str(), "recv 10 1 cell=%d,%d%n", &s.cell.x, &s.cell.y, &used) != 2)
            continue;
        std::sscanf(line.c_str() + used, " gait=%d", &s.gait);
        steps.push_back(s);
    }
    return steps;
}

// The steps up to and including the first one onto `goal`, taken off the front.
std::vector<Step> TakeLeg(std::vector<Step>& steps, Cell goal)
{
    std::vector<Step> leg;
    size_t i = 0;
    while (i < steps.size()) {
        leg.push_back(steps[i]);
        if (steps[i++].cell == goal)
            break;
    }
    steps.erase(steps.begin(), steps.begin() + static_cast<long>(i));
    return leg;
}

// The cells of the sample town a character cannot stand on: the ponds and every
// occupied cell of the map objects.
const std::set<Cell>& BlockedCells()
{
    static const std::set<Cell> blocked = [] {
        std::set<Cell> b;
        const writers::MapTerrain t = writers::SampleStageTerrain();
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                if (t.flags[t.Index(x, y)] & 0x02)
                    b.insert({x, y});
        for (const writers::StagePlacement& p : writers::SampleStagePlacements()) {
            const int w = p.size.columns, h = p.size.rows;
            const writers::Bytes mask = writers::BuildingCellMask(w, h);
            for (int r = 0; r < h; ++r)
                for (int c = 0; c < w; ++c)
                    if (mask[static_cast<size_t>(r * w + c)])
                        b.insert({p.x - w / 2 + c, p.y - h / 2 + r});
        }
        return b;
    }();
    return blocked;
}

class WorldPlayRun : public SampleRun<WorldPlayRun> {
public:
    static constexpr const char* kFolder = "bramwold-play";

protected:
    // The server (seeded, with `serverArgs`), then the client logging in and
    // playing `events` (a file of tools/events).
    RunResult Run(const std::string& name, const std::string& events, const std::vector<std::string>& serverArgs)
    {
        std::vector<std::string> lines = LoginEvents();
        for (const std::string& line : ReadLines(kEvents + events))
            lines.push_back(line);
        return PlayRun(s_dir, name, serverArgs, lines, 120000);
    }
};

bool PlayedInOrder(const std::vector<std::string>& soundLog, const std::vector<std::string>& wanted)
{
    return InOrder(Played(soundLog), wanted);
}

// The foot point of cell `c` when the own character stands on `me`.
void FootOf(Cell me, Cell c, int* x, int* y)
{
    const int dx = c.x - me.x, dy = c.y - me.y;
    *x = kFootX + (dx - dy) * 32;
    *y = kFootY + (dx + dy) * 16;
}

// The model of the default character (class 0) stands at the view's centre.
bool ShowsOwnModel(const Shot& s)
{
    return s.Valid() && Count(s, {kFootX - 24, kFootY - 62, kFootX + 24, kFootY}, sample::SampleBodyColour(0)) > 100;
}

TEST_F(WorldPlayRun, ClicksWalkRunAndGoRoundTheWallAndTheHouseTurnsSeeThrough)
{
    RunResult r = Run("walk", "world-walk.events", {"--monsters", "still", "--bot", "Bob"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    EXPECT_EQ(r.clientErr.find("message box:"), std::string::npos) << r.clientErr;
    std::vector<Step> steps = StepsOf(r.serverLog);
    const std::string log = Joined(r.serverLog);

    // Three cells east: one report a cell, on the straight line, walking.
    std::vector<Step> leg = TakeLeg(steps, {253, 250});
    ASSERT_EQ(leg.size(), 3u) << log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(leg[static_cast<size_t>(i)].cell, (Cell{251 + i, 250}));
        EXPECT_EQ(leg[static_cast<size_t>(i)].gait, 0);
    }
    // Eight cells west, once stamina has grown: running.
    leg = TakeLeg(steps, {245, 250});
    ASSERT_EQ(leg.size(), 8u) << log;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(leg[static_cast<size_t>(i)].cell, (Cell{252 - i, 250}));
        EXPECT_EQ(leg[static_cast<size_t>(i)].gait, 1);
    }
    // Round the wall: neighbouring cells, none of them blocked, to the goal.
    for (Cell goal : {Cell{250, 248}, Cell{254, 253}}) {
        Cell from = leg.back().cell;
        leg = TakeLeg(steps, goal);
        ASSERT_FALSE(leg.empty()) << log;
        EXPECT_EQ(leg.back().cell, goal) << log;
        for (const Step& s : leg) {
            EXPECT_EQ(BlockedCells().count(s.cell), 0u) << "a step onto the blocked cell " << s.cell;
            EXPECT_LE(std::abs(s.cell.x - from.x), 1) << s.cell;
            EXPECT_LE(std::abs(s.cell.y - from.y), 1) << s.cell;
            from = s.cell;
        }
    }
    EXPECT_TRUE(steps.empty()) << "steps past the last goal";

    for (const char* name : {"walk-1.png", "walk-2.png", "walk-3.png"})
        EXPECT_TRUE(ShowsOwnModel(r.shots[name])) << name;
    // The bot (class 2) walking its loop north of the square and a monster, each in its colour.
    const Shot& first = r.shots["walk-1.png"];
    ASSERT_TRUE(first.Valid());
    EXPECT_GT(Count(first, {0, 0, kViewWidth, kViewHeight}, sample::SampleBodyColour(2)), 200) << "the bot";
    EXPECT_GT(Count(first, {0, 0, kViewWidth, kViewHeight}, sample::SampleBodyColour(191)), 200) << "a monster";
    // The house south of the square is drawn in its roof colour from outside; with the
    // own character in its open corner it is drawn see-through, its colours blended
    // with the ground, and the model stands in view.
    const Shot& outside = r.shots["walk-3.png"];
    const Shot& under = r.shots["walk-4.png"];
    ASSERT_TRUE(outside.Valid());
    ASSERT_TRUE(under.Valid());
    for (const writers::StagePlacement& p : writers::SampleStagePlacements()) {
        if (p.def != "new-h2-1" || p.x != 253 || p.y != 254)
            continue;
        const uint16_t roof = sample::SampleBuildingColour(p.def);
        auto houseBox = [&](Cell me) {
            int hx = 0, hy = 0;
            FootOf(me, {p.x, p.y}, &hx, &hy);
            return Box{hx - 32 * p.size.columns - 32, hy - 16 * p.size.rows - 60, hx + 32 * p.size.columns + 32,
                       hy + 16 * p.size.rows + 32};
        };
        EXPECT_GT(Count(outside, houseBox({250, 248}), roof), 500) << "the house from outside";
        EXPECT_LT(Count(under, houseBox({254, 253}), roof), 50) << "the house see-through";
    }
    EXPECT_TRUE(ShowsOwnModel(under));
}

TEST_F(WorldPlayRun, AStillMonsterIsFoughtToDeathThenAPotionAndMoneyAreTakenAndThePotionDrunk)
{
    RunResult r = Run("fight", "world-fight.events", {"--monsters", "still", "--start", "246,254"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    const std::string log = Joined(r.serverLog);
    const std::string sounds = Joined(r.soundLog);
    // Next to the slug (id 4000 at (244, 252)), three strikes and its hit back; it dies.
    EXPECT_TRUE(InOrder(r.serverLog, {"recv 10 1 cell=245,253*", "recv 30/1 1 id=4000", "send 26/1 1 id=4000",
                                      "send 31 1 id=4000"}))
        << log;
    // Sub-kind 1, the own strike, goes unsaid in the line; sub-kind 2 is the hit taken.
    EXPECT_GE(CountOf(r.serverLog, "recv 30/1 1 id=4000"), 3) << "three hits";
    EXPECT_GE(CountOf(r.serverLog, "recv 30/1 1 id=4000 sub=2"), 1) << "one hit-by";
    EXPECT_TRUE(InOrder(r.serverLog, {"recv 30/1 1 id=4000", "send 30/1 1 id=4000", "recv 30/1 1 id=4000 sub=2"}))
        << log;
    EXPECT_TRUE(PlayedInOrder(r.soundLog, {"warrior.wav", "slughit.wav"})) << sounds;
    EXPECT_TRUE(PlayedInOrder(r.soundLog, {"whit.wav", "slugdie.wav"})) << sounds;
    // The potion's cell and the money's cell.
    EXPECT_TRUE(InOrder(r.serverLog, {"send 31 1 id=4000", "recv 41* 1 cell=246,250"})) << log;
    EXPECT_TRUE(InOrder(r.serverLog, {"recv 41* 1 cell=246,250", "recv 17/3 1 cell=249,247"})) << log;
    // Key 1, once hurt, drinks the potion of quick slot 0.
    EXPECT_TRUE(InOrder(r.serverLog, {"send 30/1 1 id=1", "recv 49* 1 slot=0"})) << log;
    EXPECT_TRUE(PlayedInOrder(r.soundLog, {"slugdie.wav", "drinking.wav"})) << sounds;

    // Before: the slug in its colour, the potion's ground picture on its cell; after the
    // pick-up no potion picture is left there.
    const Shot& before = r.shots["fight-0.png"];
    const Shot& after = r.shots["fight-2.png"];
    ASSERT_TRUE(before.Valid());
    ASSERT_TRUE(after.Valid());
    int x = 0, y = 0;
    FootOf({246, 254}, {244, 252}, &x, &y);
    EXPECT_GT(Count(before, {x - 24, y - 62, x + 24, y + 2}, sample::SampleBodyColour(111)), 200) << "the slug";
    const uint16_t potion = writers::SampleItemGroundColour(1);
    FootOf({246, 254}, {246, 250}, &x, &y);
    EXPECT_GT(Count(before, {x - 20, y - 20, x + 20, y + 20}, potion), 20) << "the potion on the ground";
    EXPECT_EQ(Count(after, {kFootX - 20, kFootY - 20, kFootX + 20, kFootY + 20}, potion), 0) << "taken";
}

TEST_F(WorldPlayRun, KilledByAMonsterTheClientReportsItAndSpaceGoesBackToTown)
{
    RunResult r = Run("death", "world-death.events",
                      {"--monsters", "still", "--start", "246,254", "--monster-damage", "500"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    // The strike (sub-kind 1), the fatal hit taken (sub-kind 2), the death, then Space:
    // leave the map and ask for map 0 (byte 1: another byte would show) at (250, 250).
    EXPECT_TRUE(InOrder(r.serverLog, {"recv 30/1 1 id=4000", "recv 30/1 1 id=4000 sub=2", "send 30/1 1 id=1",
                                      "recv 31 1 id=4000", "recv 5 1 id=1", "recv 3 1 cell=250,250"}))
        << Joined(r.serverLog);
    EXPECT_TRUE(PlayedInOrder(r.soundLog, {"main-die.wav", "die.wav"})) << Joined(r.soundLog);
}

// The x extent of the pixels of `colour` in a box of the whole 800 x 600 picture.
struct Span {
    int count = 0, x0 = 0, x1 = -1;
};
Span SpanOf(const Shot& s, Box b, uint16_t colour)
{
    Span span;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, s.height); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, s.width); ++x)
            if (s.At(x, y) == colour) {
                span.x0 = span.count++ == 0 ? x : std::min(span.x0, x);
                span.x1 = std::max(span.x1, x);
            }
    return span;
}

// Texts are 6 pixels a byte wide (CP949: two bytes a Hangul syllable).
constexpr int kTextPitch = 6;
constexpr uint16_t kWhite = 0xFFFF;
// "전투가 종료되었습니다. 스페이스바를 누르시면 전투에서 나올 수 있습니다." and
// "전투를 종료하고 있습니다. 오랫동안 화면이 바뀌지 않으면 ESC를 눌러 프로그램을
// 종료할 수 있습니다.", as CP949 bytes.
constexpr int kBattleOverBytes = 71, kLeavingBytes = 97;

// The lines from the first one matching `pattern` on.
std::vector<std::string> From(const std::vector<std::string>& lines, const std::string& pattern)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (Matches(lines[i], pattern))
            return {lines.begin() + static_cast<long>(i), lines.end()};
    return {};
}

TEST_F(WorldPlayRun, NextToTheMarkTheBattleIsEnteredFoughtToTheEndAndLeft)
{
    RunResult r = Run("battle", "world-battle.events", {"--monsters", "still", "--enter-delay", "1500"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    const std::string log = Joined(r.serverLog);
    EXPECT_TRUE(InOrder(r.serverLog, {"send 21 1*", "recv 5 1 id=1", "recv 20/4 1*", "recv 22 1*"})) << log;
    // Battle mode names the battle, "전투#1", in white at the top left.
    const Shot& battle = r.shots["battle-2.png"];
    ASSERT_TRUE(battle.Valid());
    EXPECT_GT(Count(battle, {18, 2, 90, 20}, kWhite), 30);

    // Both arena monsters struck down (each hitting back), the result, then Space:
    // leave the map, leave the battle, and ask for the map again at the own cell
    // with map byte 1 (a byte other than 1 would show in the line).
    const std::vector<std::string> fight = From(r.serverLog, "send 21 1*");
    EXPECT_GE(CountOf(fight, "recv 30/1 1 id=40*"), 6) << log;
    EXPECT_GE(CountOf(fight, "recv 30/1 1 id=40* sub=2"), 2) << log;
    EXPECT_EQ(CountOf(fight, "send 26/1 1 id=40*"), 2) << log;
    EXPECT_TRUE(InOrder(fight, {"send 26/1 1 id=40*", "send 26/1 1 id=40*", "send 26/2 1", "recv 5 1 id=1",
                                "recv 25 1 id=1", "recv 3 1 cell=*", "send 3 1 cell=*"}))
        << log;
    const std::vector<std::string> back = From(fight, "recv 3 1 cell=*");
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back[0].find(" map="), std::string::npos) << back[0];

    // After both kills the decided battle's notice, newest at (50, 400): its 71 bytes' width.
    const Shot& won = r.shots["battle-3.png"];
    ASSERT_TRUE(won.Valid());
    const Span notice = SpanOf(won, {40, 396, 800, 418}, kWhite);
    EXPECT_GT(notice.count, 200);
    EXPECT_NEAR(notice.x0, 50, 3);
    EXPECT_NEAR(notice.x1, 50 + kTextPitch * kBattleOverBytes, 8);
    // While the server holds the way back, text 13 at x = 780 - 6 x length, y = 560.
    const Shot& leaving = r.shots["battle-4.png"];
    ASSERT_TRUE(leaving.Valid());
    const Span text = SpanOf(leaving, {0, 556, 800, 580}, kWhite);
    EXPECT_GT(text.count, 300);
    EXPECT_NEAR(text.x0, 780 - kTextPitch * kLeavingBytes, 3);
    EXPECT_NEAR(text.x1, 780, 8);
    // Then the map is back, the own character on it, the text gone.
    const Shot& after = r.shots["battle-5.png"];
    EXPECT_TRUE(ShowsOwnModel(after));
    EXPECT_LT(SpanOf(after, {0, 556, 800, 580}, kWhite).count, text.count / 4);
}

TEST_F(WorldPlayRun, PastTheEastGateLineTheFieldMusicPlaysAndTheTownsBack)
{
    RunResult r = Run("zone", "world-zone.events", {"--monsters", "off", "--start", "334,240"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    std::vector<Step> steps = StepsOf(r.serverLog);
    const std::string log = Joined(r.serverLog);
    ASSERT_EQ(TakeLeg(steps, {340, 240}).back().cell, (Cell{340, 240})) << log;
    ASSERT_EQ(TakeLeg(steps, {334, 240}).back().cell, (Cell{334, 240})) << log;

    // The music opened: the town's at the entry, the field's past x = 337, the town's again.
    std::vector<std::string> music;
    for (const std::string& line : r.soundLog)
        if (line.rfind("music ", 0) == 0) {
            const std::string path = line.substr(6);
            const size_t slash = path.find_last_of("/\\");
            music.push_back(slash == std::string::npos ? path : path.substr(slash + 1));
        }
    EXPECT_EQ(music, (std::vector<std::string>{"town.mid", "battlefield1.mid", "town.mid"})) << Joined(r.soundLog);
    EXPECT_TRUE(ShowsOwnModel(r.shots["zone-1.png"]));
    EXPECT_TRUE(ShowsOwnModel(r.shots["zone-2.png"]));
}

}  // namespace
