// The character book and the skill training window, whole and headless: mksample's
// game folder, the local game server and the real client logging in through the
// account screens and playing tools/events/book-run.events (state pages with
// tooltips, the skill page with a double click and a drag onto a hot key, the
// detail page, help topics, scrolling, the back arrow and a search from the index)
// or tools/events/train-run.events (the trainer's window, blue frames, the support
// tab, a description and a learning). The checks read the server's request log and
// the shots.
#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using childproc::Child;

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/";
// The book's place on the screen, its pages 12 right and 32 down.
constexpr int kBookX = 233, kBookY = 93;
constexpr int kPageX = kBookX + 12, kPageY = kBookY + 32;

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    bool Valid() const { return width == 800 && height == 600; }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    int Count(int x0, int y0, int x1, int y1, uint16_t colour) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == colour;
        return n;
    }
    // Pixels whose 565 channels lie each within its range.
    int CountRgb(int x0, int y0, int x1, int y1, int rLo, int rHi, int gLo, int gHi, int bLo, int bHi) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = At(x, y);
                const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                n += r >= rLo && r <= rHi && g >= gLo && g <= gHi && b >= bLo && b <= bHi;
            }
        return n;
    }
    // The help and state pages' text colour (159, 186, 197).
    int ListText(int x0, int y0, int x1, int y1) const { return CountRgb(x0, y0, x1, y1, 18, 20, 45, 47, 23, 25); }
    int White(int x0, int y0, int x1, int y1) const { return CountRgb(x0, y0, x1, y1, 30, 31, 61, 63, 30, 31); }
};

Shot ReadShot(const std::string& path)
{
    Shot s;
    if (!platform::ReadPng565(path, &s.pixels, &s.width, &s.height))
        return Shot{};
    return s;
}

class BookRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-book");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }

    // The server (with `serverArgs`), then the client logging in and playing `events`;
    // the client's status, and the server's log lines in `log`.
    int Play(const std::string& events, const std::vector<std::string>& serverArgs, std::vector<std::string>* log)
    {
        const std::string logPath = m_dir + "/" + events + ".log";
        std::vector<std::string> args = {kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off",
                                         "--log", logPath};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        Child server = childproc::Spawn(args, {}, "");
        EXPECT_GT(server.pid, 0);
        const std::string port = childproc::ReadLine(server.out, 10000);
        EXPECT_FALSE(port.empty()) << "the server tells its port";
        const std::string path = m_dir + "/" + events;
        {
            std::ofstream out(path);
            for (const std::string& file : {kEvents + "login-tester.events", kEvents + events})
                for (const std::string& line : ReadLines(file)) out << line << "\n";
        }
        Child client = childproc::Spawn({m_dir + "/Zarn.exe"},
                                        {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                         "BRAMWOLD_EVENTS=" + path, "BRAMWOLD_SEED=1", "ZARN_SERVER=127.0.0.1:" + port},
                                        m_dir);
        std::string clientErr;
        const int status = childproc::Finish(client, nullptr, &clientErr, 120000);
        kill(server.pid, SIGTERM);
        childproc::Finish(server, nullptr, nullptr, 10000);
        EXPECT_EQ(status, 0) << clientErr;
        *log = ReadLines(logPath);
        return status;
    }
    Shot ShotOf(const char* name) const { return ReadShot(m_dir + "/" + name); }

    std::string m_dir;
};

int CountIn(const std::vector<std::string>& log, const std::string& part)
{
    int n = 0;
    for (const std::string& line : log) n += line.find(part) != std::string::npos;
    return n;
}

// The sample's skill icons: one colour per usable class c - 1 (1 everyone, 2 warriors,
// 3 male warriors), the dim icon at a third of it.
uint16_t SkillIcon(int c, bool dim)
{
    const int r = 60 + 17 * c, g = 200 - 12 * c, b = 120 + 10 * c;
    return dim ? writers::Rgb565(r / 3, g / 3, b / 3) : writers::Rgb565(r, g, b);
}
auto grey = [](const Shot& s, int x, int y) { return s.CountRgb(x, y, x + 4, y + 4, 9, 14, 20, 28, 9, 14); };
auto blue = [](const Shot& s, int x, int y) { return s.CountRgb(x, y, x + 4, y + 4, 3, 8, 18, 26, 16, 22); };

TEST_F(BookRun, StatePagesSkillPagesAndHelp)
{
    std::vector<std::string> log;
    Play("book-run.events", {}, &log);
    auto count = [&log](const std::string& part) { return CountIn(log, part); };
    EXPECT_EQ(count("recv 52/36 1 slot=9"), 1) << "the double click makes skill 3 the right button's";
    EXPECT_EQ(count("recv 52/36 1 slot=5"), 1) << "skill 4 dropped on hot key 5";
    EXPECT_EQ(count("recv 52/36 1 slot=6"), 1) << "and taken off its old key 6";

    // State page 1: the level's tooltip in white at the page's tip point; the first
    // tab in its disabled look (grey), the second in its normal look (blue); buttons are
    // drawn three quarters over the quarter behind them.
    const Shot state1 = ShotOf("book-state1.png");
    ASSERT_TRUE(state1.Valid());
    EXPECT_GT(state1.White(kPageX + 2, kPageY + 218, kPageX + 40, kPageY + 234), 10) << "the tooltip";
    EXPECT_GT(state1.ListText(kPageX + 40, kPageY + 18, kPageX + 110, kPageY + 30), 5) << "the level figure";
    EXPECT_EQ(grey(state1, kBookX + 13, kBookY + 268), 16) << "the current page's tab";
    EXPECT_EQ(blue(state1, kBookX + 48, kBookY + 268), 16) << "another tab";
    const Shot state2 = ShotOf("book-state2.png");
    ASSERT_TRUE(state2.Valid());
    EXPECT_GT(state2.White(kPageX + 2, kPageY + 218, kPageX + 40, kPageY + 234), 10) << "the job's tooltip";
    EXPECT_EQ(grey(state2, kBookX + 48, kBookY + 268), 16);

    // The skill page: the eight learned abilities in the first two rows (the
    // warriors' icon pair), none in the two below; the grade line under the grid.
    const uint16_t warriorIcon = SkillIcon(1, false);
    const Shot skill = ShotOf("book-skill.png");
    ASSERT_TRUE(skill.Valid());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_GT(skill.Count(kPageX + 22 + 42 * c, kPageY + 40 + 42 * r, kPageX + 46 + 42 * c,
                                  kPageY + 62 + 42 * r, warriorIcon),
                      300)
                << "row " << r << " cell " << c;
    EXPECT_EQ(skill.Count(kPageX + 18, kPageY + 122, kPageX + 186, kPageY + 206, warriorIcon), 0);
    EXPECT_GT(skill.CountRgb(kPageX + 30, kPageY + 220, kPageX + 150, kPageY + 234, 23, 26, 47, 52, 23, 26), 10)
        << "the grade line in (200, 200, 200)";
    // After the drag: the red frame on the pressed cell, and the skill on hot key 5.
    const Shot hotkey = ShotOf("book-hotkey.png");
    ASSERT_TRUE(hotkey.Valid());
    EXPECT_GT(hotkey.Count(kPageX + 18 + 84, kPageY + 38, kPageX + 18 + 84 + 32, kPageY + 70, 0xF800), 60);
    EXPECT_GT(hotkey.Count(467, 552, 503, 588, warriorIcon), 100) << "hot key 5";
    EXPECT_EQ(hotkey.Count(504, 552, 540, 588, warriorIcon), 0) << "hot key 6 emptied";
    // The detail page: the pressed skill's icon and its wrapped description.
    const Shot detail = ShotOf("book-detail.png");
    ASSERT_TRUE(detail.Valid());
    EXPECT_GT(detail.Count(kPageX + 35, kPageY + 48, kPageX + 59, kPageY + 72, warriorIcon), 300);
    EXPECT_GT(detail.White(kPageX + 10, kPageY + 100, kPageX + 200, kPageY + 175), 200) << "five description lines";

    // Help: the Move topic fills the twelve rows; one row down, the first line changes;
    // the back arrow shows the index; the search shows the chat topic's eight lines.
    const int textX0 = kBookX + 19, textY0 = kBookY + 72;
    auto row = [&](const Shot& s, int n) { return s.ListText(textX0, textY0 + 14 * n, textX0 + 180, textY0 + 14 * n + 14); };
    const Shot move = ShotOf("book-help-move.png");
    const Shot scroll = ShotOf("book-help-scroll.png");
    const Shot index = ShotOf("book-help-index.png");
    const Shot search = ShotOf("book-help-search.png");
    ASSERT_TRUE(move.Valid() && scroll.Valid() && index.Valid() && search.Valid());
    for (int n = 0; n < 12; ++n) EXPECT_GT(row(move, n), 5) << "row " << n;
    EXPECT_EQ(row(move, 12), 0) << "twelve rows shown";
    EXPECT_NE(row(move, 0), row(scroll, 0)) << "scrolled by one line";
    EXPECT_EQ(row(move, 1), row(scroll, 0));
    EXPECT_EQ(index.ListText(textX0, textY0, textX0 + 180, textY0 + 168), 0) << "no topic text on the index";
    EXPECT_GT(blue(index, kPageX + 22, kPageY + 48), 10) << "the MOVE button";
    for (int n = 0; n < 8; ++n) EXPECT_GT(row(search, n), 5) << "chat row " << n;
    EXPECT_EQ(row(search, 8), 0);
}

TEST_F(BookRun, TrainingWindowFramesLearnsAndSwitchesTabs)
{
    std::vector<std::string> log;
    Play("train-run.events", {"--start", "236,248"}, &log);
    EXPECT_EQ(CountIn(log, "recv 18 1 slot=30"), 1) << "skill 1 into the second half's first entry";
    EXPECT_EQ(CountIn(log, "send 18 1 slot=30"), 1) << "and learned";
    EXPECT_EQ(CountIn(log, "learn refused"), 0);

    // The window at (233, 93); its grid cell c of row r at (287 + 42c, 200 + 42r).
    constexpr int kWx = 233, kWy = 93;
    auto icon = [](const Shot& s, int r, int c, uint16_t colour) {
        return s.Count(kWx + 58 + 42 * c, kWy + 108 + 42 * r, kWx + 82 + 42 * c, kWy + 130 + 42 * r, colour);
    };
    auto frame = [](const Shot& s, int r, int c) {
        return s.Count(kWx + 54 + 42 * c, kWy + 107 + 42 * r, kWx + 86 + 42 * c, kWy + 108 + 42 * r, 0x001F);
    };
    // The attack list: the abilities 2, 4, 6, 8 and 10 (warriors), 22 (everyone) and
    // 24 (male warriors); the learned entries 0-7 hold the warriors' abilities, so no frame.
    const Shot attack = ShotOf("train-attack.png");
    ASSERT_TRUE(attack.Valid());
    for (int c = 0; c < 4; ++c) EXPECT_GT(icon(attack, 0, c, SkillIcon(1, false)), 300) << "cell " << c;
    EXPECT_GT(icon(attack, 1, 0, SkillIcon(1, false)), 300) << "10";
    EXPECT_GT(icon(attack, 1, 1, SkillIcon(0, false)), 300) << "22";
    EXPECT_GT(icon(attack, 1, 2, SkillIcon(2, false)), 300) << "24";
    for (int n = 0; n < 7; ++n) EXPECT_EQ(frame(attack, n / 4, n % 4), 0) << "position " << n;
    EXPECT_EQ(grey(attack, kWx + 39, kWy + 69), 16) << "the attack tab is the one shown";
    // The support list: 1, 3, 5 and 7 framed in blue (the support half is empty); 23
    // above the own level, dim.
    const Shot support = ShotOf("train-support.png");
    ASSERT_TRUE(support.Valid());
    for (int c = 0; c < 4; ++c) EXPECT_EQ(frame(support, 0, c), 32) << "cell " << c;
    EXPECT_GT(icon(support, 1, 0, SkillIcon(1, true)), 300) << "23, dim";
    EXPECT_EQ(frame(support, 1, 0), 0);
    EXPECT_EQ(grey(support, kWx + 96, kWy + 69), 16) << "the support tab";
    EXPECT_EQ(blue(support, kWx + 39, kWy + 69), 16);
    // Skill 1 chosen: the red frame, its description in the list's colour, learn enabled.
    const Shot chosen = ShotOf("train-chosen.png");
    ASSERT_TRUE(chosen.Valid());
    EXPECT_EQ(chosen.Count(kWx + 54, kWy + 107, kWx + 86, kWy + 108, 0xF800), 32);
    EXPECT_GT(chosen.ListText(kWx + 42, kWy + 246, kWx + 220, kWy + 316), 200) << "five description lines";
    EXPECT_EQ(blue(chosen, kWx + 89, kWy + 332), 16) << "learn enabled";
    // Learned: its frame gone, the others kept, the learn button disabled.
    const Shot learned = ShotOf("train-learned.png");
    ASSERT_TRUE(learned.Valid());
    EXPECT_EQ(frame(learned, 0, 0), 0);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(frame(learned, 0, c), 32) << "cell " << c;
    EXPECT_EQ(grey(learned, kWx + 89, kWy + 332), 16) << "learn disabled";
}

}  // namespace
