// The character book and the skill training window, whole and headless: mksample's
// game folder, the local game server and the real client logging in through the
// account screens and playing tools/events/book-run.events (state pages with
// tooltips, the skill page with a double click and a drag onto a hot key, the
// detail page, help topics, scrolling, the back arrow and a search from the index)
// or tools/events/train-run.events (the trainer's window, blue frames, the support
// tab, a description and a learning). The checks read the server's request log and
// the shots.
#include "tests/ingame/RunTestUtil.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtest::Shot;

// The book's place on the screen, its pages 12 right and 32 down.
constexpr int kBookX = 233, kBookY = 93;
constexpr int kPageX = kBookX + 12, kPageY = kBookY + 32;

// The help and state pages' text colour (159, 186, 197).
int ListText(const Shot& s, int x0, int y0, int x1, int y1)
{
    return s.CountRgb(x0, y0, x1, y1, 18, 20, 45, 47, 23, 25);
}
int White(const Shot& s, int x0, int y0, int x1, int y1) { return s.CountRgb(x0, y0, x1, y1, 30, 31, 61, 63, 30, 31); }

class BookRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-book"; }
};

int CountIn(const std::vector<std::string>& log, const std::string& part) { return runtest::CountLog(log, {part}); }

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
    const std::vector<std::string> log = PlayOne("book-run.events", {});
    auto count = [&log](const std::string& part) { return CountIn(log, part); };
    EXPECT_EQ(count("recv 52/36 1 slot=9"), 1) << "the double click makes skill 3 the right button's";
    EXPECT_EQ(count("recv 52/36 1 slot=5"), 1) << "skill 4 dropped on hot key 5";
    EXPECT_EQ(count("recv 52/36 1 slot=6"), 1) << "and taken off its old key 6";

    // State page 1: the level's tooltip in white at the page's tip point; the first
    // tab in its disabled look (grey), the second in its normal look (blue); buttons are
    // drawn three quarters over the quarter behind them.
    const Shot state1 = ShotOf("book-state1.png");
    ASSERT_TRUE(state1.Valid());
    EXPECT_GT(White(state1, kPageX + 2, kPageY + 218, kPageX + 40, kPageY + 234), 10) << "the tooltip";
    EXPECT_GT(ListText(state1, kPageX + 40, kPageY + 18, kPageX + 110, kPageY + 30), 5) << "the level figure";
    EXPECT_EQ(grey(state1, kBookX + 13, kBookY + 268), 16) << "the current page's tab";
    EXPECT_EQ(blue(state1, kBookX + 48, kBookY + 268), 16) << "another tab";
    const Shot state2 = ShotOf("book-state2.png");
    ASSERT_TRUE(state2.Valid());
    EXPECT_GT(White(state2, kPageX + 2, kPageY + 218, kPageX + 40, kPageY + 234), 10) << "the job's tooltip";
    EXPECT_EQ(grey(state2, kBookX + 48, kBookY + 268), 16);

    // The skill page: the eight learned abilities in the first two rows (the
    // warriors' icon pair), none in the two below; the grade line under the grid.
    const uint16_t warriorIcon = SkillIcon(1, false);
    const Shot skill = ShotOf("book-skill.png");
    ASSERT_TRUE(skill.Valid());
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_GT(skill.CountColour(kPageX + 22 + 42 * c, kPageY + 40 + 42 * r, kPageX + 46 + 42 * c,
                                  kPageY + 62 + 42 * r, warriorIcon),
                      300)
                << "row " << r << " cell " << c;
    EXPECT_EQ(skill.CountColour(kPageX + 18, kPageY + 122, kPageX + 186, kPageY + 206, warriorIcon), 0);
    EXPECT_GT(skill.CountRgb(kPageX + 30, kPageY + 220, kPageX + 150, kPageY + 234, 23, 26, 47, 52, 23, 26), 10)
        << "the grade line in (200, 200, 200)";
    // After the drag: the red frame on the pressed cell, and the skill on hot key 5.
    const Shot hotkey = ShotOf("book-hotkey.png");
    ASSERT_TRUE(hotkey.Valid());
    EXPECT_GT(hotkey.CountColour(kPageX + 18 + 84, kPageY + 38, kPageX + 18 + 84 + 32, kPageY + 70, 0xF800), 60);
    EXPECT_GT(hotkey.CountColour(467, 552, 503, 588, warriorIcon), 100) << "hot key 5";
    EXPECT_EQ(hotkey.CountColour(504, 552, 540, 588, warriorIcon), 0) << "hot key 6 emptied";
    // The detail page: the pressed skill's icon and its wrapped description.
    const Shot detail = ShotOf("book-detail.png");
    ASSERT_TRUE(detail.Valid());
    EXPECT_GT(detail.CountColour(kPageX + 35, kPageY + 48, kPageX + 59, kPageY + 72, warriorIcon), 300);
    EXPECT_GT(White(detail, kPageX + 10, kPageY + 100, kPageX + 200, kPageY + 175), 200) << "five description lines";

    // Help: the Move topic fills the twelve rows; one row down, the first line changes;
    // the back arrow shows the index; the search shows the chat topic's eight lines.
    const int textX0 = kBookX + 19, textY0 = kBookY + 72;
    auto row = [&](const Shot& s, int n) {
        return ListText(s, textX0, textY0 + 14 * n, textX0 + 180, textY0 + 14 * n + 14);
    };
    const Shot move = ShotOf("book-help-move.png");
    const Shot scroll = ShotOf("book-help-scroll.png");
    const Shot index = ShotOf("book-help-index.png");
    const Shot search = ShotOf("book-help-search.png");
    ASSERT_TRUE(move.Valid() && scroll.Valid() && index.Valid() && search.Valid());
    for (int n = 0; n < 12; ++n) EXPECT_GT(row(move, n), 5) << "row " << n;
    EXPECT_EQ(row(move, 12), 0) << "twelve rows shown";
    EXPECT_NE(row(move, 0), row(scroll, 0)) << "scrolled by one line";
    EXPECT_EQ(row(move, 1), row(scroll, 0));
    EXPECT_EQ(ListText(index, textX0, textY0, textX0 + 180, textY0 + 168), 0) << "no topic text on the index";
    EXPECT_GT(blue(index, kPageX + 22, kPageY + 48), 10) << "the MOVE button";
    for (int n = 0; n < 8; ++n) EXPECT_GT(row(search, n), 5) << "chat row " << n;
    EXPECT_EQ(row(search, 8), 0);
}

TEST_F(BookRun, TrainingWindowFramesLearnsAndSwitchesTabs)
{
    const std::vector<std::string> log = PlayOne("train-run.events", {"--start", "236,248"});
    EXPECT_EQ(CountIn(log, "recv 18 1 slot=30"), 1) << "skill 1 into the second half's first entry";
    EXPECT_EQ(CountIn(log, "send 18 1 slot=30"), 1) << "and learned";
    EXPECT_EQ(CountIn(log, "learn refused"), 0);

    // The window at (233, 93); its grid cell c of row r at (287 + 42c, 200 + 42r).
    constexpr int kWx = 233, kWy = 93;
    auto icon = [](const Shot& s, int r, int c, uint16_t colour) {
        return s.CountColour(kWx + 58 + 42 * c, kWy + 108 + 42 * r, kWx + 82 + 42 * c, kWy + 130 + 42 * r, colour);
    };
    auto frame = [](const Shot& s, int r, int c) {
        return s.CountColour(kWx + 54 + 42 * c, kWy + 107 + 42 * r, kWx + 86 + 42 * c, kWy + 108 + 42 * r, 0x001F);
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
    EXPECT_EQ(chosen.CountColour(kWx + 54, kWy + 107, kWx + 86, kWy + 108, 0xF800), 32);
    EXPECT_GT(ListText(chosen, kWx + 42, kWy + 246, kWx + 220, kWy + 316), 200) << "five description lines";
    EXPECT_EQ(blue(chosen, kWx + 89, kWy + 332), 16) << "learn enabled";
    // Learned: its frame gone, the others kept, the learn button disabled.
    const Shot learned = ShotOf("train-learned.png");
    ASSERT_TRUE(learned.Valid());
    EXPECT_EQ(frame(learned, 0, 0), 0);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(frame(learned, 0, c), 32) << "cell " << c;
    EXPECT_EQ(grey(learned, kWx + 89, kWy + 332), 16) << "learn disabled";
}

}  // namespace
