// The whole run, headless: mksample's game folder, the local game server with a
// monster that comes for three seconds, and the client logging in through the
// account screens (the events file that enters with slot 1) into the world.
// The shots are checked at places the background layer's transforms give: the
// own model and its shadow at its cell, a house's walls, the monster in the
// shots before it left only, and black only off the map.
#include "client/world/BgLayer.h"
#include "tests/world/RunHarness.h"
#include "tools/mksample/WorldSample.h"
#include "tools/writers/MapWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using childproc::Child;
using childproc::Exists;
using shotfile::InOrder;
using shotfile::Lines;
using shotfile::ReadShot;
using shotfile::Shot;
using runharness::Box;
using runharness::Count;
using runharness::kBin;
using runharness::kViewHeight;
using runharness::kViewWidth;

const std::string kLoginEvents = runharness::kEvents + "login-tester.events";
// Shots every six frames (a quarter second at the game's pace) from the double click
// that enters, 43 of them; Ctrl+Alt half a second after the last.
constexpr int kShots = 43, kShotStepFrames = 6, kQuitFrames = 12;
constexpr int kSlugType = 111;
constexpr int kSlugX = 252, kSlugY = 251;
constexpr int kStartX = 250, kStartY = 250;

// The 50 % shadow of a 5-6-5 pixel.
uint16_t Half(uint16_t c)
{
    return static_cast<uint16_t>((((c >> 11) >> 1) << 11) | ((((c >> 5) & 63) >> 1) << 5) | ((c & 31) >> 1));
}
uint16_t Darker(uint16_t c, int shift)
{
    return static_cast<uint16_t>((((c >> 11) >> shift) << 11) | ((((c >> 5) & 63) >> shift) << 5) |
                                 ((c & 31) >> shift));
}

// The message line's band, where the help hint's outlined text shows in black.
bool InMessageLine(int x, int y) { return x >= 40 && y >= 420 && y < 450; }
// The pointer's 32 x 32 picture, its tip where the log-in's double click left the mouse.
bool UnderPointer(int x, int y) { return x >= 60 && x < 60 + 32 && y >= 200 && y < 200 + 32; }

// The view the client shows around the own cell: the background layer centred on
// the cell's diamond centre, the world in the top 800 x 502 pixels.
struct View {
    std::unique_ptr<CBgLayer> bg = std::make_unique<CBgLayer>(nullptr);
    View(int cellX, int cellY)
    {
        bg->SetViewRect(0, 0, kViewWidth, kViewHeight);
        int wx = 0, wy = 0;
        bg->CellToWorld(cellX, cellY, &wx, &wy);
        bg->CentreOn(wx + 32, wy + 16);
    }
    // The foot point of something standing on the cell.
    void Foot(int cellX, int cellY, int* sx, int* sy) const
    {
        bg->CellToScreen(cellX, cellY, sx, sy);
        *sx += 32;
        *sy += 16;
    }
};

class WorldRun : public runharness::SampleRun<WorldRun> {
public:
    static constexpr const char* kFolder = "bramwold-world";

protected:
    struct RunResult {
        int clientStatus = -1;
        std::string clientErr;
        std::string serverLog;
        std::vector<Shot> shots;  // in time order; empty pictures where none was written
        std::string pointerLog;   // the system pointer's changes (BRAMWOLD_POINTER_LOG)
    };

    // The server with `serverArgs`, then the client logging in and entering with slot 1.
    RunResult Run(const std::string& name, const std::vector<std::string>& serverArgs)
    {
        RunResult r;
        const std::string logPath = s_dir + "/" + name + "-server.log";
        const std::string pointerPath = s_dir + "/" + name + "-pointer.log";
        std::remove(pointerPath.c_str());
        std::vector<std::string> args = {kBin + "/gameserver", "--port", "0", "--log", logPath};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        Child server = childproc::Spawn(args, {}, "");
        EXPECT_GT(server.pid, 0);
        std::string port = childproc::ReadLine(server.out, 10000);
        EXPECT_FALSE(port.empty()) << "the server tells its port";

        std::vector<std::string> shotPaths;
        std::ofstream events(s_dir + "/" + name + "-events.txt");
        std::ifstream login(kLoginEvents);
        EXPECT_TRUE(login.good()) << kLoginEvents;
        events << login.rdbuf();
        for (int i = 0; i < kShots; ++i) {
            shotPaths.push_back(s_dir + "/" + name + "-" + std::to_string(i) + ".png");
            events << "+" << (i ? kShotStepFrames : 0) << "f shot " << shotPaths.back() << "\n";
        }
        events << "+" << kQuitFrames << "f key down LCtrl\n+0f key down LAlt\n";
        events.close();

        Child client = childproc::Spawn({s_dir + "/Zarn.exe"},
                                        {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                         "BRAMWOLD_EVENTS=" + s_dir + "/" + name + "-events.txt",
                                         "BRAMWOLD_POINTER_LOG=" + pointerPath, "ZARN_SERVER=127.0.0.1:" + port},
                                        s_dir);
        r.clientStatus = childproc::Finish(client, nullptr, &r.clientErr, 90000);
        kill(server.pid, SIGTERM);
        childproc::Finish(server, nullptr, nullptr, 10000);
        std::ifstream log(logPath);
        std::stringstream text;
        text << log.rdbuf();
        r.serverLog = text.str();
        std::ifstream pointer(pointerPath);
        std::stringstream pointerText;
        pointerText << pointer.rdbuf();
        r.pointerLog = pointerText.str();
        for (const std::string& path : shotPaths) {
            Shot s;
            if (!ReadShot(path, &s))
                s = Shot{};
            r.shots.push_back(std::move(s));
        }
        return r;
    }

    // The shots in which the own model stands at the view's centre.
    static std::vector<const Shot*> WorldShots(const RunResult& r)
    {
        std::vector<const Shot*> world;
        const uint16_t body = sample::SampleBodyColour(0);
        for (const Shot& s : r.shots)
            if (s.width == 800 && s.height == 600 && Count(s, {376, 189, 424, 251}, body) > 100)
                world.push_back(&s);
        return world;
    }

};

TEST_F(WorldRun, EntersTheTownAndDrawsItsCharactersAndHouses)
{
    RunResult r = Run("town", {"--npc", "4001:111:252:251:3"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    std::vector<std::string> log = Lines(r.serverLog);
    EXPECT_TRUE(InOrder(log, {"recv 120", "send 120", "recv 1 1", "send 1 1", "recv 2 1", "send 2 1 id=1",
                              "recv 50/1 1", "send 50/1 1", "recv 51 1 id=1 field=70", "recv 51 1 id=1 field=71",
                              "recv 3 1 cell=250,250", "send 3 1 cell=250,250", "send 4 1 id=4001 cell=252,251",
                              "send 6 1 id=4001", "recv 5 1 id=1", "recv 52/5 1", "recv 50/2 1"}))
        << r.serverLog;
    EXPECT_EQ(r.clientErr.find("message box:"), std::string::npos) << r.clientErr;
    // The game draws its own pointer: the system's is hidden before the first frame and stays so.
    EXPECT_EQ(r.pointerLog, "frame 0: system pointer hidden\n");

    std::vector<const Shot*> world = WorldShots(r);
    ASSERT_GE(world.size(), 2u) << "the world was shown";
    const Shot& first = *world.front();
    const Shot& last = *world.back();
    View view(kStartX, kStartY);

    // The own model over its shadow, the foot point at the centre of the view.
    int fx = 0, fy = 0;
    view.Foot(kStartX, kStartY, &fx, &fy);
    EXPECT_EQ(fx, 400);
    EXPECT_EQ(fy, 251);
    const uint16_t body = sample::SampleBodyColour(0);
    for (const Shot* s : {&first, &last}) {
        EXPECT_GT(Count(*s, {fx - 24, fy - 62, fx + 24, fy}, body), 200) << "the model's colour";
        // The shadow lies on the ground around the feet: the ground two cells to the
        // left (the same tile) at half its colour.
        int shadowed = 0;
        for (int y = fy - 22; y < fy + 2; ++y)
            for (int x = fx - 24; x < fx + 24; ++x)
                shadowed += s->At(x, y) == Half(s->At(x - 128, y)) && s->At(x, y) != s->At(x - 128, y);
        EXPECT_GT(shadowed, 40) << "the model's shadow at 50 %";
    }

    // The slug in the shots before it left only, over its own shadow.
    int sx = 0, sy = 0;
    view.Foot(kSlugX, kSlugY, &sx, &sy);
    const Box slugBox = {sx - 24, sy - 62, sx + 24, sy + 2};
    const uint16_t slug = sample::SampleBodyColour(kSlugType);
    // A loaded machine may take the first world shot late in the slug's three seconds:
    // take the first shot that shows it, and once it is gone it stays gone.
    const Shot* withSlug = nullptr;
    bool gone = false;
    for (const Shot* s : world) {
        const bool shown = Count(*s, slugBox, slug) > 200;
        if (shown && withSlug == nullptr)
            withSlug = s;
        EXPECT_FALSE(shown && gone) << "the slug came back after it left";
        gone = gone || (withSlug != nullptr && !shown);
    }
    ASSERT_NE(withSlug, nullptr) << "the slug stands in a shot of the world";
    EXPECT_EQ(Count(last, slugBox, slug), 0) << "and is gone from the last";
    int slugShadow = 0;
    for (int y = sy - 22; y < sy + 2; ++y)
        for (int x = sx - 24; x < sx + 24; ++x)
            slugShadow += withSlug->At(x, y) != last.At(x, y) && withSlug->At(x, y) == Half(last.At(x, y));
    EXPECT_GT(slugShadow, 40) << "the slug's shadow halves the ground it lies on";

    // The house in front of the square: roof, and both walls in their shades.
    for (const writers::StagePlacement& p : writers::SampleStagePlacements()) {
        if (p.def != "new-h2-1")
            continue;
        int hx = 0, hy = 0;
        view.Foot(p.x, p.y, &hx, &hy);
        const Box houseBox = {hx - 32 * p.size.columns - 32, hy - 16 * p.size.rows - 60, hx + 32 * p.size.columns + 32,
                              hy + 16 * p.size.rows + 32};
        const uint16_t roof = sample::SampleBuildingColour(p.def);
        for (const Shot* s : {&first, &last}) {
            EXPECT_GT(Count(*s, houseBox, roof), 500) << "the roof";
            EXPECT_GT(Count(*s, houseBox, Darker(roof, 1)), 500) << "the left wall";
            EXPECT_GT(Count(*s, houseBox, Darker(roof, 2)), 500) << "the right wall";
        }
    }

    // The whole view is drawn: no black pixel in it but the message line's outlined
    // text (the help hint below level 10).
    for (const Shot* s : {&first, &last}) {
        int black = 0;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x)
                black += s->At(x, y) == 0 && !InMessageLine(x, y);
        EXPECT_EQ(black, 0) << "black pixels in the view";
    }
}

TEST_F(WorldRun, NearTheCornerOnlyTheCellsOffTheMapAreBlack)
{
    RunResult r = Run("corner", {"--start", "3,3"});
    EXPECT_EQ(r.clientStatus, 0) << r.clientErr;
    EXPECT_TRUE(InOrder(Lines(r.serverLog), {"recv 3 1 cell=250,250", "send 3 1 cell=3,3"})) << r.serverLog;
    View view(3, 3);
    // The world shots are those with the model at the centre.
    int checked = 0;
    for (const Shot& s : r.shots) {
        if (s.width != 800 || Count(s, {376, 189, 424, 251}, sample::SampleBodyColour(0)) <= 100)
            continue;
        int wrong = 0, offMap = 0;
        for (int y = 0; y < kViewHeight; ++y)
            for (int x = 0; x < kViewWidth; ++x) {
                int cx = 0, cy = 0;
                view.bg->ScreenToCell(x, y, &cx, &cy);
                bool off = !CBgLayer::OnGrid(cx, cy);
                offMap += off;
                wrong += off != (s.At(x, y) == 0) && !InMessageLine(x, y) && !UnderPointer(x, y);
            }
        EXPECT_GT(offMap, 10000) << "the corner shows a good part off the map";
        EXPECT_EQ(wrong, 0) << "pixels black on the map or drawn off it";
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the world was shown";
}

}  // namespace
