// The colony program run whole, headless, against the local game server that
// keeps the kingdom: the set-up dialog, three buildings placed through the
// menus on cells worked out here from the seed and the camera, a building
// picked, stopped, run and repaired, the letom mine's completion message, a
// region explored, a development point bought, the minimap's coverage and the
// end button; then a run that loads the server's file and one that only looks.
#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomMsg.h"
#include "client/colony/KingdomScene.h"
#include "client/colony/Objects.h"
#include "client/colony/Picking.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "client/res/FileSource.h"
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "platform/Text.h"
#include "tests/colony/KingdomFixture.h"
#include "tests/net/ChildProcess.h"
#include "tests/ui/ShotFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using childproc::Child;
using childproc::Exists;
using Bytes = std::vector<uint8_t>;

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kSetupEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/colony-setup.events";

// A seed whose start region holds a geyser, no nature and room for a home and
// a school beside the letom mine.
constexpr unsigned kSeed = 8;
constexpr int kLetom1 = 27, kHome1 = 1, kSchool = 8;

struct Point {
    int x, y;
};
struct Cell {
    int x, y;
    bool operator==(const Cell&) const = default;
};

// ---- The kingdom screen's places (the menu bar at the origin, the sample's picture sizes) ----
constexpr Point kMenuButton{693, 17};      // (663, 5), 60 x 24
constexpr Point kMessageButton{620, 17};   // (590, 5), 60 x 24
constexpr Point kEndButton{784, 17};       // (770, 5), 28 x 24
constexpr Point kExploreButton{742, 422};  // (730, 410), 24 x 24
constexpr Point kMinimapButton{772, 422};  // (760, 410), 24 x 24
constexpr Point kRunButton{85, 209};       // (70, 194), 30 x 30
constexpr Point kRepairButton{50, 209};    // (35, 194), 30 x 30
// The main menu's item i (1-7) once it has slid down: (663, 30 + 26 i), 64 x 24.
Point MainMenuItem(int i) { return {695, 42 + 26 * i}; }
// The building panel's lists (by family, 100 pixels apart from x 20) and their rows of 30 from y 90.
Point BuildRow(int list, int row) { return {69 + 100 * list, 105 + 30 * row}; }
constexpr int kHomeList = 0, kEducationList = 1, kResourceList = 4;
// The side menu (600, 60), rows of 30: item 2 the development window, whose row 0 buys at (553, 200).
constexpr Point kDevelopmentItem{628, 105};
constexpr Point kBuyDevelopment{565, 212};
// The minimap mode list (700, 300), rows of 30: row 3 the coverage.
constexpr Point kCoverageRow{715, 405};
// The message list (190, 100): line 0 at (200, 120).
constexpr Point kFirstMessageLine{200, 120};
// The info panel names the selected building at (60, 57).
constexpr Point kSelectionName{60, 57};

// Where a click on the world lands on no control: not the top bar, the info
// panel with its building buttons, the main menu's column, the minimap with
// its buttons, the chat line or an edge that pans.
bool OnOpenWorld(Point p)
{
    const auto in = [&](int x0, int y0, int x1, int y1) { return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1; };
    return p.x > 5 && p.x < 794 && p.y > 40 && p.y < 570 && !in(25, 50, 275, 240) && !in(650, 25, 740, 240) &&
           !in(640, 400, 800, 600);
}

// ---- Shots ----
struct Shot {
    std::vector<uint8_t> rgb;  // 800 x 600 x 3, empty when none was written
    bool Ok() const { return rgb.size() == 800u * 600 * 3; }
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * 800 + x) * 3]; }
    bool Is(int x, int y, int r, int g, int b, int tolerance = 8) const
    {
        const uint8_t* p = At(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
    // Pixels of a colour inside a rectangle.
    int Count(int x, int y, int w, int h, int r, int g, int b, int tolerance = 8) const
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += Is(i, j, r, g, b, tolerance);
        return n;
    }
};

Shot ReadShot(const std::string& path)
{
    Shot shot;
    int w = 0, h = 0;
    if (!shotfile::ReadRgb(path, &w, &h, &shot.rgb) || w != 800 || h != 600)
        shot.rgb.clear();
    return shot;
}

// The minimap's colours as the shot shows them, under the half see-through
// view outline or the territory's shade: which channel leads.
bool Greenish(const uint8_t* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 50; }
bool Reddish(const uint8_t* p) { return p[0] > p[1] + 60 && p[0] > p[2] + 60; }
bool Whitish(const uint8_t* p)
{
    return p[0] > 150 && p[1] > 150 && p[2] > 150 && std::abs(p[0] - p[2]) < 30 && std::abs(p[1] - p[2]) < 30;
}

// Pixels that differ between two shots inside a rectangle.
int Differing(const Shot& a, const Shot& b, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = std::max(y, 0); j < std::min(y + h, 600); ++j)
        for (int i = std::max(x, 0); i < std::min(x + w, 800); ++i)
            n += std::memcmp(a.At(i, j), b.At(i, j), 3) != 0;
    return n;
}

// ---- What the run should do, worked out in this process ----
struct Plan {
    int regionX = 0, regionY = 0;    // the start region
    int exploreX = 0, exploreY = 0;  // the region taken beside it
    Cell geysers[8];
    Cell letom, home, school, spare;  // spare: where a fourth home would fit
    Point letomAt, homeAt, schoolAt, spareAt;
    // Points that pick the mine and the home while the two of them stand.
    Point letomPick, homePick;
    // Screen boxes the three buildings stand in (x, y, w, h).
    int boxes[3][4] = {};
    // The white pixels of the completion message at the message list's first
    // line, and of the two names where the info panel shows the selection's.
    std::vector<Point> messageMask, letomNameMask, homeNameMask;
    std::string letomName, homeName;
};

class PlanWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Test", "plan", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

// The pixel of a world point on the screen, as the picker projects it.
bool Project(float x, float y, float z, Point* out)
{
    D3DVECTOR v;
    if (FAILED(TransformPoint(&v, D3DVECTOR{x, y, z}, g_KingdomViewProj)))
        return false;
    out->x = static_cast<int>(std::lround(400 + v.x * 400));
    out->y = static_cast<int>(std::lround(300 - v.y * 300));
    return out->x >= 0 && out->x < 800 && out->y >= 0 && out->y < 600;
}

// The point over a cell's centre whose ground cell is that cell, on open world.
bool CellPoint(Cell c, Point* out)
{
    if (!Project(c.x * 100.0f + 50, c.y * 100.0f + 50, 0, out) || !OnOpenWorld(*out))
        return false;
    float wx = 0, wy = 0;
    return ScreenToGround(static_cast<float>(out->x), static_cast<float>(out->y), &wx, &wy) &&
           FloorToInt(wx / 100) == c.x && FloorToInt(wy / 100) == c.y;
}

class Planner {
public:
    Planner(CKingdomScene& scene, Plan& plan) : m_scene(scene), m_kingdom(scene.GetKingdom()), m_plan(plan) {}

    // Empty when the seed serves, else why not.
    std::string Make(unsigned seed)
    {
        {
            kingdomtest::SeedScope scope(seed);
            m_kingdom.GenerateMap(2, 2, 2, 2);
        }
        // As the scene draws them after generating: the row first.
        m_plan.regionX = std::rand() % kRegions;
        m_plan.regionY = std::rand() % kRegions;
        m_kingdom.SetRegionOwned(m_plan.regionX, m_plan.regionY, true);
        m_scene.CentreOnOwnedRegion();
        m_scene.Render();
        for (int s = 0; s < kNatureSlots; ++s)
            if (const CNatureObject* n = m_kingdom.GetNatureObject(s);
                n && n->GetX() / 16 == m_plan.regionX && n->GetY() / 16 == m_plan.regionY)
                return "nature in the start region";
        const CColonyObjectTable& table = m_kingdom.GetObjectTable();
        bool found = false;
        for (int h = 1; h <= kGeyserHandles; ++h) {
            const CColonyObject* g = table.Get(h);
            if (!g)
                return "a geyser is missing";
            m_plan.geysers[h - 1] = {g->m_nX, g->m_nY};
            if (!found && g->m_nX / 16 == m_plan.regionX && g->m_nY / 16 == m_plan.regionY) {
                m_plan.letom = {g->m_nX, g->m_nY};
                found = true;
            }
        }
        if (!found)
            return "no geyser in the start region";
        if (!Place(kLetom1, m_plan.letom, &m_plan.letomAt))
            return "the letom mine does not go on the geyser";
        if (!PlaceFirstFit(kHome1, &m_plan.home, &m_plan.homeAt))
            return "no room for the home";
        m_kingdom.EndPlacement();
        if (!PickPoint(kFirstBuildingHandle, &m_plan.letomPick))
            return "the letom mine cannot be picked";
        if (!PickPoint(kFirstBuildingHandle + 1, &m_plan.homePick))
            return "the home cannot be picked";
        m_plan.letomName = table.Get(kFirstBuildingHandle)->GetName();
        m_plan.homeName = table.Get(kFirstBuildingHandle + 1)->GetName();
        if (!PlaceFirstFit(kSchool, &m_plan.school, &m_plan.schoolAt))
            return "no room for the school";
        // In sight, not behind the mine: its cursor shows.
        if (!FindFit(kHome1, &m_plan.spare, &m_plan.spareAt, true))
            return "no room for a fourth home";
        m_kingdom.EndPlacement();
        const int neighbours[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& n : neighbours) {
            const int rx = m_plan.regionX + n[0], ry = m_plan.regionY + n[1];
            if (rx >= 0 && rx < kRegions && ry >= 0 && ry < kRegions) {
                m_plan.exploreX = rx;
                m_plan.exploreY = ry;
                break;
            }
        }
        for (int b = 0; b < 3; ++b)
            Box(table.Get(kFirstBuildingHandle + b), m_plan.boxes[b]);
        return {};
    }

private:
    bool Place(int type, Cell c, Point* at)
    {
        m_kingdom.StartPlacement(type);
        if (!CellPoint(c, at))
            return false;
        // The frame moves the cursor to the mouse's cell, the next click places.
        m_scene.SetMouse(at->x, at->y);
        m_scene.Render();
        int x = -1, y = -1;
        m_kingdom.GetGridView().GetCursorCell(&x, &y);
        if (Cell{x, y} != c)
            return false;
        SetClickPending(true);
        const bool placed = m_kingdom.PlaceBuilding() == 1;
        ConsumeClick(true);
        return placed;
    }
    // The first place in the start region, scanning rows (from the last, nearest
    // the camera, when nearest), whose cells suit the type.
    bool FindFit(int type, Cell* cell, Point* at, bool nearest = false)
    {
        const CColonyObject* proto = m_kingdom.GetPrototype(type);
        if (!proto)
            return false;
        const int x0 = m_plan.regionX * 16, y0 = m_plan.regionY * 16;
        for (int row = 0; row + proto->m_nH <= 16; ++row)
            for (int x = x0; x + proto->m_nW <= x0 + 16; ++x) {
                const int y = nearest ? y0 + 16 - proto->m_nH - row : y0 + row;
                m_kingdom.StartPlacement(type);
                m_kingdom.GetGridView().SetCursorCell(x, y);
                if (m_kingdom.GetGridView().CellsSuit() && CellPoint({x, y}, at)) {
                    *cell = {x, y};
                    return true;
                }
            }
        return false;
    }
    bool PlaceFirstFit(int type, Cell* cell, Point* at) { return FindFit(type, cell, at) && Place(type, *cell, at); }
    // A point over the building's middle that picks it and nothing nearer.
    bool PickPoint(int handle, Point* out)
    {
        const CColonyObject* o = m_kingdom.GetObjectTable().Get(handle);
        if (!o ||
            !Project(o->m_nX * 100.0f + o->m_nW * 50, o->m_nY * 100.0f + o->m_nH * 50, o->m_nLevels * 50.0f, out) ||
            !OnOpenWorld(*out))
            return false;
        m_scene.SetMouse(out->x, out->y);
        m_scene.Render();
        m_kingdom.PickObject();
        const bool picked = m_kingdom.IsSelected() && m_kingdom.GetSelectedHandle() == handle;
        m_kingdom.EndPlacement();
        return picked;
    }
    // The screen box of a footprint up to its top.
    static void Box(const CColonyObject* o, int box[4])
    {
        int x0 = 800, y0 = 600, x1 = 0, y1 = 0;
        for (int corner = 0; corner < 8; ++corner) {
            Point p;
            const float x = (o->m_nX + (corner & 1 ? o->m_nW : 0)) * 100.0f;
            const float y = (o->m_nY + (corner & 2 ? o->m_nH : 0)) * 100.0f;
            const float z = corner & 4 ? o->m_nLevels * 100.0f : 0;
            if (Project(x, y, z, &p)) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
        }
        box[0] = x0, box[1] = y0, box[2] = std::max(0, x1 - x0), box[3] = std::max(0, y1 - y0);
    }

    CKingdomScene& m_scene;
    CKingdom& m_kingdom;
    Plan& m_plan;
};

// The pure white pixels of a text drawn alone, as the kingdom screen draws its texts.
std::vector<Point> TextMask(CDisplay& display, Point at, const char* text)
{
    std::vector<Point> mask;
    display.Clear(3);
    display.PrintText(at.x, at.y, text, 255, 255, 255);
    int pitch = 0;
    const uint16_t* p = platform::ddraw::SurfacePixels(display.GetRenderTarget(), &pitch, nullptr, nullptr);
    for (int y = 0; p && y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (p[y * (pitch / 2) + x] == 0xFFFF)
                mask.push_back({x, y});
    return mask;
}

// The mask's pixels inside a rectangle, and the shot's pure white ones there.
void CompareText(const Shot& shot, const std::vector<Point>& mask, int x0, int y0, int x1, int y1)
{
    std::set<std::pair<int, int>> expected, seen;
    for (const Point& p : mask)
        if (p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1)
            expected.insert({p.x, p.y});
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (shot.Is(x, y, 255, 255, 255, 0))
                seen.insert({x, y});
    EXPECT_GT(expected.size(), 20u);
    std::ostringstream missing, extra;
    int nMissing = 0, nExtra = 0;
    for (const auto& [x, y] : expected)
        if (!seen.count({x, y}) && nMissing++ < 12)
            missing << " (" << x << ", " << y << ")";
    for (const auto& [x, y] : seen)
        if (!expected.count({x, y}) && nExtra++ < 12)
            extra << " (" << x << ", " << y << ")";
    EXPECT_EQ(nMissing + nExtra, 0) << nMissing << " missing:" << missing.str() << "; " << nExtra
                                    << " more:" << extra.str();
}

// Works the plan out over the sample's colony files on a display of this
// process, and draws the completion message as the message list does.
std::string MakePlan(const std::string& colonyDir, unsigned seed, Plan* plan)
{
    platform::ResetForTest();
    platform::SetHeadless(true);
    platform::ddraw::ResetMachine();
    kingdomtest::ResetKingdomGlobals();
    std::string error;
    {
        PlanWindow window;
        if (!window.Make())
            return "no window";
        CDisplay display;
        display.Create(window.GetSafeHwnd(), 800, 600, false, nullptr);
        if (!display.IsReady())
            return "no display";
        display.SetFont(12);
        ZFileFolder files(window.GetSafeHwnd(), colonyDir.c_str());
        g_pKingdomDisplay = &display;
        g_pKingdomFileSource = &files;
        {
            CKingdomScene scene(false);
            scene.SetUp();
            error = Planner(scene, *plan).Make(seed);
        }
        plan->messageMask = TextMask(display, kFirstMessageLine, K("레톰1 건물이 완성되었습니다."));
        plan->letomNameMask = TextMask(display, kSelectionName, plan->letomName.c_str());
        plan->homeNameMask = TextMask(display, kSelectionName, plan->homeName.c_str());
        g_pKingdomDisplay = nullptr;
        g_pKingdomFileSource = nullptr;
        window.DestroyWindow();
    }
    kingdomtest::ResetKingdomGlobals();
    return error;
}

// ---- Events ----
class Events {
public:
    // The set-up dialog's events first.
    explicit Events(const std::string& first)
    {
        std::ifstream in(first);
        m_text << std::string(std::istreambuf_iterator<char>(in), {}) << "\n";
    }
    // The mouse there first: the panels read the place a frame has drawn with, then the press.
    void Click(int ms, Point p, bool left = true)
    {
        m_text << ms << " mouse move " << p.x << " " << p.y << "\n";
        m_text << ms + kPressAfterMs << " mouse " << (left ? "ldown " : "rdown ") << p.x << " " << p.y << "\n";
        m_text << ms + kPressAfterMs + 50 << " mouse " << (left ? "lup " : "rup ") << p.x << " " << p.y << "\n";
    }
    void Shot(int ms, const std::string& path) { m_text << ms << " shot " << path << "\n"; }
    bool Write(const std::string& path) const
    {
        std::ofstream out(path);
        out << m_text.str();
        return static_cast<bool>(out);
    }
    static constexpr int kPressAfterMs = 1000;

private:
    std::ostringstream m_text;
};

// ---- The runs ----
struct ServerLine {
    bool state;
    unsigned id, type;
};

struct RunResult {
    int status = -1;
    std::string err;
    std::vector<ServerLine> server;  // the kingdom lines of the server's log, in order
    Bytes kingdom;                   // the server's kingdom file at the end
    std::map<std::string, Shot> shots;
};

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<ServerLine> ReadServerLog(const std::string& path)
{
    std::vector<ServerLine> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        unsigned id = 0, type = 0;
        if (line.rfind("kingdom: state", 0) == 0)
            lines.push_back({true, 0, 0});
        else if (std::sscanf(line.c_str(), "kingdom: record id %u type %u", &id, &type) == 2)
            lines.push_back({false, id, type});
    }
    return lines;
}

// The server with a kingdom file, then colony with the events and arguments;
// shots named in `shots` are read back.
RunResult RunColony(const std::string& dir, const std::string& name, const Events& events,
                    const std::vector<std::string>& args, const std::vector<std::string>& shots)
{
    RunResult r;
    const std::string base = dir + "/" + name;
    const std::string kingdomPath = base + "-kingdom.bin", logPath = base + "-server.log";
    // Standard error to a file: a long run logs more than a pipe holds.
    Child server = childproc::Spawn(
        {"/bin/sh", "-c",
         "exec '" + kBin + "/gameserver' --port 0 --kingdom '" + kingdomPath + "' 2>'" + logPath + "'"},
        {}, "");
    const std::string port = childproc::ReadLine(server.out, 10000);
    EXPECT_FALSE(port.empty()) << "the server tells its port";
    EXPECT_TRUE(events.Write(base + ".events"));
    std::vector<std::string> argv = {kBin + "/colony", "--data", dir};
    argv.insert(argv.end(), args.begin(), args.end());
    Child colony = childproc::Spawn(
        argv,
        {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "BRAMWOLD_EVENTS=" + base + ".events",
         "BRAMWOLD_SEED=" + std::to_string(kSeed), "ZARN_SERVER=127.0.0.1:" + port},
        dir);
    r.status = childproc::Finish(colony, nullptr, &r.err, 300000);
    // What the server took is logged before the client's end is seen.
    usleep(300000);
    kill(server.pid, SIGTERM);
    childproc::Finish(server, nullptr, nullptr, 10000);
    r.server = ReadServerLog(logPath);
    r.kingdom = ReadFile(kingdomPath);
    for (const std::string& shot : shots)
        r.shots[shot] = ReadShot(base + "-" + shot + ".png");
    return r;
}

std::string ShotPath(const std::string& dir, const std::string& run, const std::string& shot)
{
    return dir + "/" + run + "-" + shot + ".png";
}

// A building entry of the kingdom file (the record from its byte 4 on).
struct Entry {
    unsigned id, type;
    Cell cell;
    int standing, building, running, repair;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> Entries(const Bytes& file)
{
    std::vector<Entry> entries;
    if (file.size() < kReceivedEntriesAt)
        return entries;
    const size_t n = file[324] | file[325] << 8 | file[326] << 16 | static_cast<size_t>(file[327]) << 24;
    for (size_t i = 0; i < n && kReceivedEntriesAt + (i + 1) * kReceivedEntrySize <= file.size(); ++i) {
        const uint8_t* e = &file[kReceivedEntriesAt + i * kReceivedEntrySize];
        entries.push_back({static_cast<unsigned>(e[0] | e[1] << 8), e[2], {e[12], e[13]}, e[20], e[26], e[27], e[28]});
    }
    return entries;
}
float BodyFloat(const Bytes& file, size_t at)
{
    float f = 0;
    if (file.size() >= at + 4)
        std::memcpy(&f, &file[at], 4);
    return f;
}
// The file's region flags: index rx x 8 + ry from body byte 60.
bool RegionOwned(const Bytes& file, int rx, int ry) { return file.size() > 124 && file[60 + rx * 8 + ry] == 1; }

// ---- The first run's script ----
// Times from the program's start; the set-up dialog is done by 7.5 s. The
// sanitized build draws a frame in 150 to 500 ms, so every press comes a
// second after the mouse got there, and the main menu, which slides for
// eight frames, is clicked four seconds after it started to move.
constexpr int kMenuSlideMs = 4000;

// Opens the main menu, the building panel, and chooses the row; the placing
// click follows at the time returned.
int ChooseBuilding(Events& e, int ms, int list, int row)
{
    e.Click(ms, kMenuButton);
    ms += Events::kPressAfterMs + kMenuSlideMs;
    e.Click(ms, MainMenuItem(1));
    ms += 2 * Events::kPressAfterMs;
    e.Click(ms, BuildRow(list, row));
    return ms + 2 * Events::kPressAfterMs;
}

constexpr int kBlinkShots = 7;
const std::vector<std::string> kFirstShots = {"setup7",  "kingdom",  "scaffolding", "letom",   "home",    "repair",
                                              "stopped", "blink0",   "blink1",      "blink2",  "blink3",  "blink4",
                                              "blink5",  "blink6",   "messages",    "built",   "placing", "cancelled",
                                              "explore", "explored", "development", "coverage"};

Events FirstRunEvents(const std::string& dir, const Plan& plan)
{
    constexpr int kPress = Events::kPressAfterMs;
    Events e(kSetupEvents);
    auto shot = [&](int ms, const std::string& name) { e.Shot(ms, ShotPath(dir, "first", name)); };
    shot(6300, "setup7");
    shot(9000, "kingdom");
    // The letom mine on the geyser's corner (placed at 19.5 s: done by about 45 s), then a home.
    int ms = ChooseBuilding(e, 9500, kResourceList, 0);
    e.Click(ms, plan.letomAt);
    ms = ChooseBuilding(e, ms + kPress + kMenuSlideMs, kHomeList, 0);
    e.Click(ms, plan.homeAt);
    ms += kPress;  // the home placed at 34 s: it builds until 58 s at least
    shot(ms + 1200, "scaffolding");
    // Picking: the mine, then the home; repair on, stop, run again, all while it builds.
    // Each shot comes 850 ms after the release: a loaded machine may take two slow frames to show a toggle.
    e.Click(ms + 1500, plan.letomPick);
    shot(ms + 3400, "letom");
    e.Click(ms + 3500, plan.homePick);
    shot(ms + 5400, "home");
    e.Click(ms + 5500, kRepairButton);
    shot(ms + 7400, "repair");
    e.Click(ms + 7500, kRunButton);
    shot(ms + 9400, "stopped");
    e.Click(ms + 9500, kRunButton);
    // The mine's 24 s of work end by 45 s: the message button blinks every 1.3 s.
    ms += 10500;
    for (int i = 0; i < kBlinkShots; ++i)
        shot(ms + 700 * i, "blink" + std::to_string(i));
    e.Click(ms + 5000, kMessageButton);
    // The list slides in over some frames: on a loaded machine frames come slower than 41 ms.
    shot(ms + 8000, "messages");
    // The school; then a fourth home, cancelled by a right click; the left click after it places nothing.
    ms = ChooseBuilding(e, ms + 8500, kEducationList, 0);
    e.Click(ms, plan.schoolAt);
    shot(ms + 2500, "built");
    ms = ChooseBuilding(e, ms + 5000, kHomeList, 0);
    e.Shot(ms + 900, ShotPath(dir, "first", "placing"));
    e.Click(ms, plan.spareAt, false);
    e.Click(ms + 2500, plan.spareAt);
    shot(ms + 4500, "cancelled");
    // Explore over the minimap: Force - 5, then the region beside the start.
    ms += 5000;
    e.Click(ms, kExploreButton);
    shot(ms + 2200, "explore");
    e.Click(ms + 2500, {kMinimapX + 16 * plan.exploreX + 8, kMinimapY + 16 * plan.exploreY + 8});
    shot(ms + 5000, "explored");
    // One development point: the side menu, its development window, the row's buy button.
    ms += 5500;
    e.Click(ms, kMenuButton);
    ms += kPress + kMenuSlideMs;
    e.Click(ms, MainMenuItem(2));
    e.Click(ms + 2 * kPress, kDevelopmentItem);
    e.Click(ms + 4 * kPress, kBuyDevelopment);
    shot(ms + 6 * kPress, "development");
    e.Click(ms + 6 * kPress + 500, MainMenuItem(7));
    // The minimap's coverage mode, then the end.
    ms += 6 * kPress + 500 + kPress + kMenuSlideMs;
    e.Click(ms, kMinimapButton);
    e.Click(ms + 2 * kPress, kCoverageRow);
    shot(ms + 4 * kPress, "coverage");
    e.Click(ms + 4 * kPress + 500, kEndButton);
    return e;
}

// ---- The fixture: the sample folder, the plan and the first run, made once ----
class ColonyRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!childproc::HasPrograms(kBin, {"colony", "gameserver", "mksample"}))
            return;
        s_dir = childproc::MakeSampleFolder(kBin, "bramwold-colony");
        if (s_dir.empty())
            return;
        s_planError = MakePlan(s_dir + "/colony", kSeed, &s_plan);
        if (!s_planError.empty())
            return;
        s_first = RunColony(s_dir, "first", FirstRunEvents(s_dir, s_plan), {"--share-cap", "10"}, kFirstShots);
    }
    static void TearDownTestSuite() { childproc::RemoveSampleFolder(&s_dir); }
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"colony", "gameserver", "mksample"}))
            GTEST_SKIP() << "colony, gameserver and mksample must be built in " << kBin;
        ASSERT_FALSE(s_dir.empty()) << "mksample wrote no sample folder";
        ASSERT_EQ(s_planError, "") << "seed " << kSeed;
    }

    static std::string s_dir;
    static std::string s_planError;
    static Plan s_plan;
    static RunResult s_first;
};
std::string ColonyRun::s_dir;
std::string ColonyRun::s_planError;
Plan ColonyRun::s_plan;
RunResult ColonyRun::s_first;

std::string Describe(const std::vector<ServerLine>& lines)
{
    std::ostringstream s;
    for (const ServerLine& l : lines)
        s << (l.state ? "S" : std::to_string(l.id)) << " ";
    return s.str();
}

// The checks, one behaviour each, in the order the runs happened. ctest runs
// every test in a process of its own: one test runs the programs once.
struct ColonyChecks : ColonyRun {
    // Status 0 (the end button) and no message box on standard error.
    static void ExpectEndedByThePlayer(const RunResult& r)
    {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("message box:"), std::string::npos) << r.err;
    }
    // The first run's kingdom file under a name of its own, for a run to load.
    static std::string SaveFirstKingdom(const std::string& name)
    {
        const std::string path = s_dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(s_first.kingdom.data()),
                  static_cast<std::streamsize>(s_first.kingdom.size()));
        return path;
    }

    static void EndsByTheEndButtonWithoutAMessageBox() { ExpectEndedByThePlayer(s_first); }

    static void TheSetUpSendsOneStateAndTheEightGeysers()
    {
        const std::vector<ServerLine>& log = s_first.server;
        ASSERT_GE(log.size(), 9u);
        EXPECT_TRUE(log[0].state);
        for (unsigned i = 1; i <= 8; ++i) {
            EXPECT_FALSE(log[i].state);
            EXPECT_EQ(log[i].id, i);
            EXPECT_EQ(log[i].type, static_cast<unsigned>(kGeyserType));
        }
        // Levels 2, 2, 2 and 1 (a sum of 7): no OK button, the fourth group at level 1.
        const Shot& s = s_first.shots.at("setup7");
        ASSERT_TRUE(s.Ok());
        EXPECT_EQ(s.Count(340, 490, 60, 24, 50, 160, 60), 0) << "OK shows at a sum of 7";
        EXPECT_GT(s.Count(430, 440, 24, 24, 255, 220, 100), 100) << "the forests' level 1 is not chosen";
        EXPECT_GT(s.Count(460, 340, 24, 24, 255, 220, 100), 100) << "the mountains' level 2 is not chosen";
    }

    static void EverySecondAStateAndARecordPerObject()
    {
        // Each state is followed by one record per object in handle order; a
        // building placed between two states adds its own record first.
        std::set<unsigned> known;
        std::vector<unsigned> placedTypes;
        size_t states = 0;
        const std::vector<ServerLine>& log = s_first.server;
        for (size_t i = 0; i < log.size();) {
            ASSERT_TRUE(log[i].state) << Describe(log);
            ++states;
            size_t j = i + 1;
            std::vector<unsigned> ids;
            for (; j < log.size() && !log[j].state; ++j)
                ids.push_back(log[j].id);
            size_t k = 0;
            for (unsigned id : known) {
                ASSERT_LT(k, ids.size()) << "block at " << i << ": " << Describe(log);
                EXPECT_EQ(ids[k++], id) << "block at " << i;
            }
            for (; k < ids.size(); ++k) {
                EXPECT_EQ(known.count(ids[k]), 0u) << "a record twice in the block at " << i;
                if (states > 1)
                    placedTypes.push_back(log[i + 1 + k].type);
                known.insert(ids[k]);
            }
            i = j;
        }
        EXPECT_EQ(placedTypes, (std::vector<unsigned>{kLetom1, kHome1, kSchool}));
        EXPECT_EQ(known, (std::set<unsigned>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
        // About 99 s from the set-up to the end: a state each second or so, and the end's.
        EXPECT_GE(states, 60u);
        EXPECT_LE(states, 115u);
    }

    static void TheKingdomFileHoldsWhatWasBuiltExploredAndBought()
    {
        const Bytes& file = s_first.kingdom;
        ASSERT_EQ(file.size(), kReceivedEntriesAt + 11 * kReceivedEntrySize);
        const std::vector<Entry> entries = Entries(file);
        ASSERT_EQ(entries.size(), 11u);
        for (unsigned i = 0; i < 8; ++i) {
            EXPECT_EQ(entries[i].id, i + 1);
            EXPECT_EQ(entries[i].type, static_cast<unsigned>(kGeyserType));
            EXPECT_EQ(entries[i].cell, s_plan.geysers[i]) << "geyser " << i + 1;
        }
        const struct {
            unsigned type;
            Cell cell;
        } built[3] = {{kLetom1, s_plan.letom}, {kHome1, s_plan.home}, {kSchool, s_plan.school}};
        for (int b = 0; b < 3; ++b) {
            const Entry& e = entries[8 + b];
            EXPECT_EQ(e.id, 9u + b);
            EXPECT_EQ(e.type, built[b].type);
            EXPECT_EQ(e.cell, built[b].cell) << "building " << b;
            EXPECT_EQ(e.standing, 1);
            EXPECT_EQ(e.running, 1) << "building " << b;
        }
        EXPECT_EQ(entries[8].building, 0) << "the letom mine is finished";
        // Levels 2, 2, 2 and 2: two of each nature kind (body 12 + 6i: x, y, kind).
        int kinds[4] = {};
        for (int i = 0; i < kNatureSlots; ++i)
            if (file[16 + 6 * i] < 4)
                ++kinds[file[16 + 6 * i]];
        EXPECT_EQ(kinds[0], 2);
        EXPECT_EQ(kinds[1], 2);
        EXPECT_EQ(kinds[2], 2);
        EXPECT_EQ(kinds[3], 2);
        // The start region and the explored one, nothing else.
        for (int rx = 0; rx < kRegions; ++rx)
            for (int ry = 0; ry < kRegions; ++ry)
                EXPECT_EQ(RegionOwned(file, rx, ry), (rx == s_plan.regionX && ry == s_plan.regionY) ||
                                                         (rx == s_plan.exploreX && ry == s_plan.exploreY))
                    << rx << ", " << ry;
        // The development share (body 224) keeps its point under a cap of 10.
        EXPECT_FLOAT_EQ(BodyFloat(file, 224), 1.0f);
        // Force (body 144): 11120, less 5 for exploring, 1 for the point and 6, 5 and
        // 10 for the buildings, plus 0.2 a second.
        const float force = BodyFloat(file, 144);
        EXPECT_GT(force, 11120 - 6 - 21 + 0.2f * 60);
        EXPECT_LT(force, 11120 - 6 - 21 + 0.2f * 130);
    }

    static void TheShotsShowTheMapAndTheBuildingsGoingUp()
    {
        const Shot& kingdom = s_first.shots.at("kingdom");
        const Shot& scaffolding = s_first.shots.at("scaffolding");
        const Shot& built = s_first.shots.at("built");
        ASSERT_TRUE(kingdom.Ok());
        ASSERT_TRUE(scaffolding.Ok());
        ASSERT_TRUE(built.Ok());
        // The minimap: the geysers in green, one texel a cell.
        for (const Cell& g : s_plan.geysers)
            EXPECT_TRUE(Greenish(kingdom.At(kMinimapX + g.x + 1, kMinimapY + g.y + 1)))
                << "geyser at " << g.x << ", " << g.y;
        // The places of the mine and the home changed once they were placed, the school's later.
        for (int b = 0; b < 3; ++b) {
            const int* box = s_plan.boxes[b];
            if (b < 2) {
                EXPECT_GT(Differing(kingdom, scaffolding, box[0], box[1], box[2], box[3]), box[2] * box[3] / 20)
                    << "building " << b;
            }
            EXPECT_GT(Differing(kingdom, built, box[0], box[1], box[2], box[3]), box[2] * box[3] / 20)
                << "building " << b;
        }
    }

    static void PicksTheMineThenTheHomeAndItsButtonsShowItsState()
    {
        const Shot& letom = s_first.shots.at("letom");
        const Shot& home = s_first.shots.at("home");
        const Shot& repair = s_first.shots.at("repair");
        const Shot& stopped = s_first.shots.at("stopped");
        for (const Shot* s : {&letom, &home, &repair, &stopped})
            ASSERT_TRUE(s->Ok());
        // The info panel names the selection.
        CompareText(letom, s_plan.letomNameMask, 40, 50, 190, 76);
        CompareText(home, s_plan.homeNameMask, 40, 50, 190, 76);
        // Running, repair off; repair on; stopped with repair still on (it builds).
        constexpr int kPlay[3] = {50, 170, 60}, kStop[3] = {170, 150, 40}, kRepairOff[3] = {60, 120, 210},
                      kRepairOn[3] = {120, 180, 255};
        const struct {
            const Shot* shot;
            const int* run;
            const int* repair;
            const char* name;
        } states[3] = {{&home, kPlay, kRepairOff, "home"},
                       {&repair, kPlay, kRepairOn, "repair"},
                       {&stopped, kStop, kRepairOn, "stopped"}};
        // The scene dithers: a button's colour shows as the 5-6-5 levels about it, still far from the other state's.
        constexpr int kDithered = 24;
        for (const auto& st : states) {
            EXPECT_GT(st.shot->Count(70, 194, 30, 30, st.run[0], st.run[1], st.run[2], kDithered), 300) << st.name;
            EXPECT_GT(st.shot->Count(35, 194, 30, 30, st.repair[0], st.repair[1], st.repair[2], kDithered), 300)
                << st.name;
        }
    }

    static void TheLetomMineCompletesWithItsMessageAndTheButtonBlinks()
    {
        int on = 0, off = 0;
        for (int i = 0; i < kBlinkShots; ++i) {
            const Shot& s = s_first.shots.at("blink" + std::to_string(i));
            ASSERT_TRUE(s.Ok());
            on += s.Count(590, 5, 60, 24, 255, 255, 100) > 500;
            off += s.Count(590, 5, 60, 24, 120, 110, 60) > 500;
        }
        EXPECT_GT(on, 0);
        EXPECT_GT(off, 0);
        // The first line of the list is the message, glyph for glyph (left of x 222
        // the info panel's numbers of the selection stand over it, right of 540 the close button).
        const Shot& list = s_first.shots.at("messages");
        ASSERT_TRUE(list.Ok());
        CompareText(list, s_plan.messageMask, 222, kFirstMessageLine.y - 4, 540, kFirstMessageLine.y + 20);
    }

    static void ARightClickCancelsTheFourthPlacement()
    {
        const Shot& placing = s_first.shots.at("placing");
        const Shot& cancelled = s_first.shots.at("cancelled");
        ASSERT_TRUE(placing.Ok());
        ASSERT_TRUE(cancelled.Ok());
        // The cursor showed at the place and went with the right click.
        const Point p = s_plan.spareAt;
        EXPECT_GT(Differing(placing, cancelled, p.x - 30, p.y - 20, 60, 40), 200);
        // Nothing more was placed: eleven objects in the file (checked above) and
        // no fourth record in the log.
        size_t records = 0;
        for (const ServerLine& l : s_first.server)
            records += !l.state && l.type == kHome1 && l.id > 11;
        EXPECT_EQ(records, 0u);
    }

    static void ExploringTintsTheMinimapAndCoverageShowsTheBuildingsRed()
    {
        const Shot& explore = s_first.shots.at("explore");
        const Shot& explored = s_first.shots.at("explored");
        const Shot& coverage = s_first.shots.at("coverage");
        ASSERT_TRUE(explore.Ok());
        ASSERT_TRUE(explored.Ok());
        ASSERT_TRUE(coverage.Ok());
        // The explored region's texels changed under the territory window and after it.
        const int rx = kMinimapX + 16 * s_plan.exploreX, ry = kMinimapY + 16 * s_plan.exploreY;
        EXPECT_GT(Differing(explore, explored, rx, ry, 16, 16), 64);
        // Coverage: nothing covers them, so the home and the school are red (the
        // letom mine's texels are its geyser's green, painted after the buildings).
        const struct {
            Cell cell;
            int w, h;
        } footprints[2] = {{s_plan.home, 4, 4}, {s_plan.school, 6, 6}};
        for (const auto& f : footprints) {
            int red = 0;
            for (int i = 0; i < f.w; ++i)
                for (int j = 0; j < f.h; ++j)
                    red += Reddish(coverage.At(kMinimapX + f.cell.x + i, kMinimapY + f.cell.y + j));
            EXPECT_EQ(red, f.w * f.h) << "building at " << f.cell.x << ", " << f.cell.y;
        }
    }

    static void ALoadedKingdomSendsTheSameObjectsAndShowsThem()
    {
        ASSERT_FALSE(s_first.kingdom.empty());
        const std::string saved = SaveFirstKingdom("saved-kingdom.bin");
        Events load("/dev/null");
        load.Shot(3500, ShotPath(s_dir, "load", "loaded"));
        load.Click(4000, kEndButton);
        const RunResult r = RunColony(s_dir, "load", load, {"--load", saved}, {"loaded"});
        ExpectEndedByThePlayer(r);
        // The first state and its records: every object of the file, in handle order.
        const std::vector<Entry> before = Entries(s_first.kingdom);
        ASSERT_GT(r.server.size(), before.size());
        EXPECT_TRUE(r.server[0].state);
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_FALSE(r.server[1 + i].state);
            EXPECT_EQ(r.server[1 + i].id, before[i].id);
            EXPECT_EQ(r.server[1 + i].type, before[i].type);
        }
        // Cells and flags as they were (a second or two later, all finished, nothing changes).
        EXPECT_EQ(Entries(r.kingdom), before);
        // The minimap shows the home and the school in white, the mine's geyser in green.
        const Shot& s = r.shots.at("loaded");
        ASSERT_TRUE(s.Ok());
        for (const Cell& c : {s_plan.home, s_plan.school})
            EXPECT_TRUE(Whitish(s.At(kMinimapX + c.x + 1, kMinimapY + c.y + 1)))
                << "building at " << c.x << ", " << c.y;
        EXPECT_TRUE(Greenish(s.At(kMinimapX + s_plan.letom.x + 1, kMinimapY + s_plan.letom.y + 1)));
    }

    static void ALoadedKingdomKeepsItsSharesUnderTheGivenCap()
    {
        ASSERT_FALSE(s_first.kingdom.empty());
        // The development share (body 224) saved under a cap above the default 1000.
        Bytes file = s_first.kingdom;
        ASSERT_GE(file.size(), 228u);
        const float share = 3000;
        std::memcpy(&file[224], &share, 4);
        const std::string path = s_dir + "/large-share-kingdom.bin";
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        Events load("/dev/null");
        load.Click(3000, kEndButton);
        const RunResult r = RunColony(s_dir, "share-cap", load, {"--share-cap", "5000", "--load", path}, {});
        ExpectEndedByThePlayer(r);
        EXPECT_FLOAT_EQ(BodyFloat(r.kingdom, 224), 3000.0f);
    }

    static void ViewOnlyPlacesNothingAndSendsNothing()
    {
        ASSERT_FALSE(s_first.kingdom.empty());
        const std::string saved = SaveFirstKingdom("viewed-kingdom.bin");
        Events view("/dev/null");
        int ms = ChooseBuilding(view, 2000, kHomeList, 0);
        view.Click(ms, s_plan.spareAt);
        view.Shot(ms + 1500, ShotPath(s_dir, "view", "refused"));
        view.Click(ms + 2000, kEndButton);
        const RunResult r = RunColony(s_dir, "view", view, {"--view", "--load", saved}, {"refused"});
        ExpectEndedByThePlayer(r);
        EXPECT_TRUE(r.server.empty()) << Describe(r.server);
        EXPECT_TRUE(r.kingdom.empty());
        EXPECT_TRUE(r.shots.at("refused").Ok());
    }
};

TEST_F(ColonyRun, SetsUpBuildsExploresAndEndsThenLoadsAndOnlyLooks)
{
    const struct {
        const char* name;
        void (*check)();
    } checks[] = {
        {"EndsByTheEndButtonWithoutAMessageBox", &ColonyChecks::EndsByTheEndButtonWithoutAMessageBox},
        {"TheSetUpSendsOneStateAndTheEightGeysers", &ColonyChecks::TheSetUpSendsOneStateAndTheEightGeysers},
        {"EverySecondAStateAndARecordPerObject", &ColonyChecks::EverySecondAStateAndARecordPerObject},
        {"TheKingdomFileHoldsWhatWasBuiltExploredAndBought",
         &ColonyChecks::TheKingdomFileHoldsWhatWasBuiltExploredAndBought},
        {"TheShotsShowTheMapAndTheBuildingsGoingUp", &ColonyChecks::TheShotsShowTheMapAndTheBuildingsGoingUp},
        {"PicksTheMineThenTheHomeAndItsButtonsShowItsState",
         &ColonyChecks::PicksTheMineThenTheHomeAndItsButtonsShowItsState},
        {"TheLetomMineCompletesWithItsMessageAndTheButtonBlinks",
         &ColonyChecks::TheLetomMineCompletesWithItsMessageAndTheButtonBlinks},
        {"ARightClickCancelsTheFourthPlacement", &ColonyChecks::ARightClickCancelsTheFourthPlacement},
        {"ExploringTintsTheMinimapAndCoverageShowsTheBuildingsRed",
         &ColonyChecks::ExploringTintsTheMinimapAndCoverageShowsTheBuildingsRed},
        {"ALoadedKingdomSendsTheSameObjectsAndShowsThem", &ColonyChecks::ALoadedKingdomSendsTheSameObjectsAndShowsThem},
        {"ViewOnlyPlacesNothingAndSendsNothing", &ColonyChecks::ViewOnlyPlacesNothingAndSendsNothing},
        {"ALoadedKingdomKeepsItsSharesUnderTheGivenCap", &ColonyChecks::ALoadedKingdomKeepsItsSharesUnderTheGivenCap},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

}  // namespace
