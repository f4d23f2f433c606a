// In-game windows, whole and headless: mksample's game folder, the local game server
// and the real client, which logs in through the account screens. The quality-up
// window opens with L and raises strength; the ranking window opens from the tower
// and pages forward and back. The checks read the server's request log and the
// shots: button looks, energy bars, the ranking rows.
#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"
#include "tools/protocol/CharRecord.h"
#include "tools/protocol/NpcServices.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using childproc::Child;

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/";

struct Shot {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    bool Valid() const { return width == 800 && height == 600; }
    // Pixels inside the box whose 565 channels (r 0-31, g 0-63, b 0-31) pass the test.
    int Count(int x0, int y0, int x1, int y1, const std::function<bool(int, int, int)>& test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
                n += test(p >> 11, (p >> 5) & 63, p & 31);
            }
        return n;
    }
};

Shot ReadShot(const std::string& path)
{
    Shot s;
    if (!platform::ReadPng565(path, &s.pixels, &s.width, &s.height))
        return Shot{};
    return s;
}

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// The sample buttons' looks: normal is blue, disabled grey; the energy bar is amber.
bool Blue(int r, int g, int b) { return b >= 20 && r <= 14; }
bool Grey(int r, int g, int b) { return r >= 8 && r <= 20 && b >= r - 3 && b <= r + 3; }
bool Amber(int r, int g, int b) { return r >= 6 && 2 * b <= r && g >= r; }

// The window drawn at (256, 100): raise buttons at x 477-503, rows 20, 70, 117, 165,
// 214, 262 below its top; the bars at x 358-471, rows 24, 73, 121, 169, 217, 265.
constexpr int kRowButton[6] = {20, 70, 117, 165, 214, 262};
constexpr int kRowBar[6] = {24, 73, 121, 169, 217, 265};
// The record's quality numbers of the window's rows.
constexpr unsigned kRowQuality[6] = {1, 2, 4, 3, 5, 6};
int ButtonPixels(const Shot& s, int row, bool (*look)(int, int, int))
{
    return s.Count(479, 100 + kRowButton[row] + 2, 501, 100 + kRowButton[row] + 24, look);
}
// Columns of a row's bar band where most of the bar's rows show the bar (text on it
// is white, the trough dark).
int BarPixels(const Shot& s, int row)
{
    int n = 0;
    for (int x = 358; x < 472; ++x)
        n += s.Count(x, 100 + kRowBar[row] + 1, x + 1, 100 + kRowBar[row] + 9, Amber) >= 5;
    return n;
}

// White text pixels (the rows of the ranking page).
bool White(int r, int g, int b) { return r >= 28 && g >= 56 && b >= 28; }

class WindowsRun : public ::testing::Test {
protected:
    // Runs the client with the log-in events and `own`; the server's log lines.
    std::vector<std::string> RunClient(const std::string& own)
    {
        const std::string logPath = m_dir + "/" + own + ".log";
        Child server = childproc::Spawn(
            {kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log", logPath}, {}, "");
        EXPECT_GT(server.pid, 0);
        const std::string port = childproc::ReadLine(server.out, 10000);
        EXPECT_FALSE(port.empty()) << "the server tells its port";
        const std::string events = m_dir + "/" + own;
        {
            std::ofstream out(events);
            for (const std::string& file : {kEvents + "login-tester.events", kEvents + own})
                for (const std::string& line : ReadLines(file))
                    out << line << "\n";
        }
        Child client = childproc::Spawn({m_dir + "/Zarn.exe"},
                                        {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                         "BRAMWOLD_EVENTS=" + events, "BRAMWOLD_SEED=1",
                                         "ZARN_SERVER=127.0.0.1:" + port},
                                        m_dir);
        std::string clientErr;
        const int status = childproc::Finish(client, nullptr, &clientErr, 120000);
        kill(server.pid, SIGTERM);
        childproc::Finish(server, nullptr, nullptr, 10000);
        EXPECT_EQ(status, 0) << clientErr;
        return ReadLines(logPath);
    }

    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-windows");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }

    std::string m_dir;
};

TEST_F(WindowsRun, QualityUpRaisesOnlyWhatTheExperiencePays)
{
    const std::vector<std::string> log = RunClient("windows-quality.events");
    // What the server's new warrior can pay, row by row, and the bar each price leaves.
    const gameproto::Bytes record = gameproto::TestGame::NewCharacterRecord("Aldric", 0);
    const int experience = gameproto::rec::Get32(record, gameproto::rec::kExp);
    auto price = [&](int row, int bonus) {
        const int value = gameproto::rec::Get32(record, gameproto::rec::kQualities + 4 * (kRowQuality[row] - 1));
        return gameproto::QualityCost(value + bonus, gameproto::QualityColumnFor(kRowQuality[row], 0));
    };
    auto bar = [](int exp, int cost) { return cost <= exp ? 113 : int(int64_t(exp) * 113 / cost); };
    const bool strengthPaid = price(0, 0) >= 0 && price(0, 0) <= experience;

    int raises = 0, raised = 0;
    for (const std::string& line : log) {
        raises += line.rfind("recv 14 ", 0) == 0;
        raised += line.rfind("send 14 ", 0) == 0;
    }
    EXPECT_EQ(raises, strengthPaid ? 1 : 0) << "a press on an enabled button, one request";
    EXPECT_EQ(raised, raises) << "the server pays it from the experience";

    // Affordable rows: the button in the normal look and a full bar; the others
    // disabled with their bars cut to experience / price (text on a bar hides a few columns).
    const Shot open = ReadShot(m_dir + "/windows-quality-open.png");
    ASSERT_TRUE(open.Valid()) << "no shot of the open window";
    for (int row = 0; row < 6; ++row) {
        const bool paid = price(row, 0) >= 0 && price(row, 0) <= experience;
        EXPECT_GT(ButtonPixels(open, row, paid ? Blue : Grey), 300) << "row " << row;
        const int width = bar(experience, price(row, 0));
        EXPECT_LE(BarPixels(open, row), width + 1) << "row " << row;
        EXPECT_GE(BarPixels(open, row), width - 16) << "row " << row;
    }
    if (!strengthPaid)
        return;
    // After the raise: the experience left pays no button; strength's bar shows the next price.
    const Shot after = ReadShot(m_dir + "/windows-quality-raised.png");
    ASSERT_TRUE(after.Valid()) << "no shot after the raise";
    const int left = experience - price(0, 0);
    for (int row = 0; row < 6; ++row) {
        const int cost = price(row, row == 0 ? 1 : 0);
        const bool paid = cost >= 0 && cost <= left;
        EXPECT_GT(ButtonPixels(after, row, paid ? Blue : Grey), 300) << "row " << row;
    }
    const int width = bar(left, price(0, 1));
    EXPECT_LE(BarPixels(after, 0), width + 1);
    EXPECT_GE(BarPixels(after, 0), width - 16);
}

TEST_F(WindowsRun, RankingPagesForwardAndBack)
{
    const std::vector<std::string> log = RunClient("windows-ranking.events");
    std::vector<std::string> ranking;
    for (const std::string& line : log)
        if (line.rfind("recv 27", 0) == 0 || line.rfind("send 27", 0) == 0)
            ranking.push_back(line.substr(0, line.find(' ', 5)));
    // The log gives a request's sub-code and an answer's start index after the command.
    const std::vector<std::string> expected = {"recv 27/0", "send 27/0", "recv 27/2", "send 27/5",
                                               "recv 27/2", "send 27/0"};
    EXPECT_EQ(ranking, expected);

    // The page's rows in white inside the window (drawn at 168, 100); the next page's
    // numbers differ from the top's, and paging back shows the top again.
    const Shot top = ReadShot(m_dir + "/windows-ranking-top.png");
    const Shot next = ReadShot(m_dir + "/windows-ranking-next.png");
    const Shot back = ReadShot(m_dir + "/windows-ranking-back.png");
    ASSERT_TRUE(top.Valid() && next.Valid() && back.Valid()) << "a ranking shot is missing";
    auto rows = [](const Shot& s) { return s.Count(190, 172, 410, 272, White); };
    EXPECT_GT(rows(top), 200);
    EXPECT_GT(rows(next), 200);
    // Compared by their white text only: the world behind the window moves.
    auto whiteAt = [](const Shot& s, int x, int y) {
        const uint16_t p = s.pixels[size_t(y) * 800 + x];
        return White(p >> 11, (p >> 5) & 63, p & 31);
    };
    int differing = 0, backDiffering = 0;
    for (int y = 172; y < 272; ++y)
        for (int x = 190; x < 410; ++x) {
            differing += whiteAt(top, x, y) != whiteAt(next, x, y);
            backDiffering += whiteAt(top, x, y) != whiteAt(back, x, y);
        }
    EXPECT_EQ(backDiffering, 0) << "back on the top page";
    EXPECT_GT(differing, 50) << "the next page shows other entries";
    // Nothing of the page outside the window: left of it the world shows.
    EXPECT_EQ(top.Count(100, 172, 160, 272, White), 0);
}

}  // namespace
