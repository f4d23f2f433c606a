// The account screens end to end, headless: mksample's game folder, the local
// game server whose "tester" holds one character (slot 1), and the client
// driven by tools/events/account-run.events through a sign-up, a wrong and a
// right log-in, a character typed through the Korean composer, a refused and an
// accepted password change, a reset and the entry into the world. Every window
// is drawn three quarters over what lies below, frame after frame, so the pixel
// at a window's accent probe follows from the stack of windows open there.
#include "client/gfx/BlitImpl.h"
#include "tests/net/ChildProcess.h"
#include "tests/ui/ShotFile.h"
#include "tools/mksample/AccountSample.h"
#include "tools/mksample/WorldSample.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using childproc::Child;
using childproc::Exists;
using shotfile::Lines;
using shotfile::ReadShot;
using shotfile::Shot;

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/account-run.events";

// Full-screen windows open at (0, 0), the small ones at (270, 93).
constexpr int kSmallX = 270, kSmallY = 93;
constexpr int kFullProbeX = sample::kAccentProbeX, kFullProbeY = sample::kAccentProbeY;
constexpr int kSmallProbeX = kSmallX + sample::kAccentProbeX, kSmallProbeY = kSmallY + sample::kAccentProbeY;
// The log-in window's password box (offset 59, 141; 160 x 25).
constexpr int kPasswordX0 = kSmallX + 59, kPasswordY0 = kSmallY + 141;
constexpr int kPasswordX1 = kPasswordX0 + 160, kPasswordY1 = kPasswordY0 + 25;

uint16_t Accent(const std::string& member)
{
    for (const auto& art : sample::AccountWindowArts())
        if (member == art.member)
            return art.accent;
    ADD_FAILURE() << "no window picture " << member;
    return 0;
}

// A full-screen window's plain face where the small windows show their accent.
uint16_t FaceUnderSmall(const std::string& member)
{
    return writers::WindowPicture(800, 600, Accent(member)).At(kSmallProbeX, kSmallProbeY);
}

using Values = std::set<uint16_t>;

Values AnyPixel()
{
    Values all;
    for (int v = 0; v <= 0xFFFF; ++v)
        all.insert(static_cast<uint16_t>(v));
    return all;
}

// The pixels `from` becomes after `frames` frames of drawing `stack` (bottom first).
Values Drawn(const Values& from, const std::vector<uint16_t>& stack, int frames)
{
    Values out;
    for (uint16_t v : from) {
        for (int f = 0; f < frames; ++f)
            for (uint16_t colour : stack)
                v = blit::Half(colour, blit::Half(colour, v));
        out.insert(v);
    }
    return out;
}

// What a stack settles on, whatever the pixel held before: a few frames suffice.
Values Settled(const std::vector<uint16_t>& stack) { return Drawn(AnyPixel(), stack, 12); }

struct ScreenCase {
    const char* shot;
    // The full-screen window at the top left, and the small windows (bottom first) over it.
    const char* full;
    std::vector<const char*> small;
};

const std::vector<ScreenCase>& Screens()
{
    static const std::vector<ScreenCase> kScreens = {
        {"01-title", "initwin.slr", {}},
        {"02-sign-up", "newidwin.slr", {}},
        {"03-signed-up", "initwin.slr", {"errormessagewin.slr"}},
        {"04-log-in-wrong", "initwin.slr", {"loginwin.slr"}},
        {"05-wrong-password", "initwin.slr", {"loginwin.slr", "errormessagewin.slr"}},
        {"06-log-in", "initwin.slr", {"loginwin.slr"}},
        {"07-selection", "charselectwin.slr", {}},
        {"08-new-character", "newcharwin.slr", {}},
        {"09-created", "charselectwin.slr", {}},
        {"10-password-wrong", "charselectwin.slr", {"passwordchangewin.slr"}},
        {"11-not-changed", "charselectwin.slr", {"passwordchangewin.slr", "errormessagewin.slr"}},
        {"12-password", "charselectwin.slr", {"passwordchangewin.slr"}},
        {"13-changed", "charselectwin.slr", {"errormessagewin.slr"}},
        {"14-reset", "charselectwin.slr", {"chardelwin.slr"}},
        {"15-reset-done", "charselectwin.slr", {"errormessagewin.slr"}},
        {"16-selection", "charselectwin.slr", {}},
    };
    return kScreens;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return Lines(text.str());
}

class AccountRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-account");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }
    // The server, then the client with the events; false when the server gave no port.
    bool RunClient()
    {
        Child server = childproc::Spawn({kBin + "/gameserver", "--port", "0", "--log", m_dir + "/server.log",
                                         "--character", "tester:1:Aldric:0:held"},
                                        {}, "");
        const std::string port = childproc::ReadLine(server.out, 10000);
        if (server.pid > 0 && !port.empty()) {
            Child client = childproc::Spawn({m_dir + "/Zarn.exe"},
                                            {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                             "BRAMWOLD_EVENTS=" + kEvents, "BRAMWOLD_SOUND_LOG=" + m_dir + "/sound.log",
                                             "ZARN_SERVER=127.0.0.1:" + port},
                                            m_dir);
            m_clientStatus = childproc::Finish(client, nullptr, &m_clientErr, 180000);
        }
        if (server.pid > 0) {
            kill(server.pid, SIGTERM);
            childproc::Finish(server, nullptr, nullptr, 10000);
        }
        return !port.empty();
    }
    Shot Load(const std::string& name) const
    {
        Shot s;
        if (!ReadShot(m_dir + "/" + name + ".png", &s) || s.width != 800 || s.height != 600) {
            ADD_FAILURE() << "no 800 x 600 shot " << name;
            s = Shot{};
        }
        return s;
    }

    std::string m_dir;
    int m_clientStatus = -1;
    std::string m_clientErr;
};

// One run, the better part of a minute, for all the checks.
TEST_F(AccountRun, SignsUpLogsInCreatesChangesThePasswordResetsAndEnters)
{
    ASSERT_TRUE(RunClient()) << "the server tells its port";
    EXPECT_EQ(m_clientStatus, 0) << m_clientErr;
    EXPECT_EQ(m_clientErr.find("message box:"), std::string::npos) << m_clientErr;

    // Each screen's windows at their accent probes.
    for (const ScreenCase& c : Screens()) {
        SCOPED_TRACE(c.shot);
        Shot s = Load(c.shot);
        if (s.pixels.empty())
            continue;
        EXPECT_TRUE(Settled({Accent(c.full)}).count(s.At(kFullProbeX, kFullProbeY))) << c.full << " at the top left";
        std::vector<uint16_t> stack = {FaceUnderSmall(c.full)};
        for (const char* member : c.small)
            stack.push_back(Accent(member));
        EXPECT_TRUE(Settled(stack).count(s.At(kSmallProbeX, kSmallProbeY)))
            << (c.small.empty() ? std::string("no small window") : c.small.back()) << " at the small windows' place";
    }

    // The selection closes as the progress window opens over what it left; one of
    // the shots of the entry catches it.
    const Values selection = Settled({FaceUnderSmall("charselectwin.slr")});
    Values progress;
    for (int frames = 1; frames <= 12; ++frames)
        for (uint16_t v : Drawn(selection, {Accent("loginprocess.slr")}, frames))
            progress.insert(v);
    int withProgress = 0;
    for (const char* name : {"17-entering-1", "17-entering-2", "17-entering-3", "17-entering-4"}) {
        Shot s = Load(name);
        withProgress += !s.pixels.empty() && progress.count(s.At(kSmallProbeX, kSmallProbeY));
    }
    EXPECT_GT(withProgress, 0) << "the progress window in a shot of the entry";
    Shot world = Load("18-world");
    if (!world.pixels.empty()) {
        // The own model at the centre of the view.
        const uint16_t body = sample::SampleBodyColour(0);
        int count = 0;
        for (int y = 189; y < 251; ++y)
            for (int x = 376; x < 424; ++x)
                count += world.At(x, y) == body;
        EXPECT_GT(count, 100) << "the world with the own character";
    }

    // "wrongpw1" and "test1234", each shot with the focus back on the ID field:
    // the password box shows the same mask. The windows blend over a frame that
    // is never cleared, and the blend rounds down, so what earlier screens left
    // under the box may settle one step apart: the mask's pixels are the same,
    // the rest at most one step of a channel apart.
    Shot wrong = Load("04-log-in-wrong"), right = Load("06-log-in");
    if (!wrong.pixels.empty() && !right.pixels.empty()) {
        auto isLight = [](uint16_t p) { return (p >> 11) >= 24; };
        auto apart = [](uint16_t a, uint16_t b) {
            const int dr = std::abs((a >> 11) - (b >> 11)), dg = std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                      db = std::abs((a & 31) - (b & 31));
            return std::max({dr, dg, db});
        };
        int different = 0, light = 0;
        for (int y = kPasswordY0; y < kPasswordY1; ++y)
            for (int x = kPasswordX0; x < kPasswordX1; ++x) {
                const uint16_t a = wrong.At(x, y), b = right.At(x, y);
                different += isLight(a) != isLight(b) || apart(a, b) > 1;
                light += isLight(a);
            }
        EXPECT_EQ(different, 0) << "pixels of the password box differ";
        EXPECT_GE(light, 8) << "the box shows the mask";
    }

    // Each request once, in order, and the server's answers after them.
    const std::vector<std::string> expected = {
        "recv 121", "send 121",                                  // sign-up
        "recv 120", "send 120", "recv 120", "send 120",          // the wrong password, then the right one
        "recv 125 1", "send 125 1",                              // the new character's name
        "recv 52/61", "send 123 1", "recv 52/61", "send 123 1",  // the refused and the accepted change
        "recv 52/62", "send 124 1",                              // the reset
        "recv 1 1", "send 1 1", "recv 2 1", "send 2 1 id=1", "recv 50/1 1", "send 50/1 1",
        "recv 51 1 id=1 field=70", "send 51 1 id=1 field=70", "recv 51 1 id=1 field=71", "send 51 1 id=1 field=71",
        "recv 3 1 cell=250,250", "send 3 1 cell=250,250"};
    const std::vector<std::string> log = ReadLines(m_dir + "/server.log");
    ASSERT_GE(log.size(), expected.size()) << ::testing::PrintToString(log);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(expected.size())),
              expected);

    // Every left press lands on a button that takes it and plays the click; the
    // second press of the double click that enters arrives as a double click,
    // which plays nothing.
    std::ifstream events(kEvents);
    int presses = 0;
    for (std::string line; std::getline(events, line);)
        presses += line.find(" mouse ldown ") != std::string::npos;
    const std::vector<std::string> sounds = ReadLines(m_dir + "/sound.log");
    int clicks = 0;
    for (const std::string& line : sounds)
        clicks += line.rfind("play introclick.wav ", 0) == 0;
    EXPECT_GT(presses, 1);
    EXPECT_EQ(clicks, presses - 1) << ::testing::PrintToString(sounds);
}

}  // namespace
