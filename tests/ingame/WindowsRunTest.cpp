// In-game windows, whole and headless: mksample's game folder, the local game server
// and the real client, which logs in through the account screens. The quality-up
// window opens with L and raises strength; the ranking window opens from the tower
// and pages forward and back. The checks read the server's request log and the
// shots: button looks, energy bars, the ranking rows.
#include "tests/ingame/RunTestUtil.h"
#include "tools/protocol/CharRecord.h"
#include "tools/protocol/NpcServices.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtest::Shot;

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
    return s.Count565(479, 100 + kRowButton[row] + 2, 501, 100 + kRowButton[row] + 24, look);
}
// Columns of a row's bar band where most of the bar's rows show the bar (text on it
// is white, the trough dark).
int BarPixels(const Shot& s, int row)
{
    int n = 0;
    for (int x = 358; x < 472; ++x)
        n += s.Count565(x, 100 + kRowBar[row] + 1, x + 1, 100 + kRowBar[row] + 9, Amber) >= 5;
    return n;
}

// White text pixels (the rows of the ranking page).
bool White(int r, int g, int b) { return r >= 28 && g >= 56 && b >= 28; }

class WindowsRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-windows"; }
};

TEST_F(WindowsRun, QualityUpRaisesOnlyWhatTheExperiencePays)
{
    const std::vector<std::string> log = PlayOne("windows-quality.events", {});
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
    const Shot open = ShotOf("windows-quality-open.png");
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
    const Shot after = ShotOf("windows-quality-raised.png");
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
    const std::vector<std::string> log = PlayOne("windows-ranking.events", {});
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
    const Shot top = ShotOf("windows-ranking-top.png");
    const Shot next = ShotOf("windows-ranking-next.png");
    const Shot back = ShotOf("windows-ranking-back.png");
    ASSERT_TRUE(top.Valid() && next.Valid() && back.Valid()) << "a ranking shot is missing";
    auto rows = [](const Shot& s) { return s.Count565(190, 172, 410, 272, White); };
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
    EXPECT_EQ(top.Count565(100, 172, 160, 272, White), 0);
}

}  // namespace
