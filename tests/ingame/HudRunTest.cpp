// The main HUD, the chat main window and the wanted window, whole and headless:
// the local game server with an operator's class-2 character and a bot on its
// map, one real client logging in through the account screens and playing
// tools/events/hud-play.events. The checks read the server's request log and
// the shots at the places and in the colours the windows draw.
#include "tests/ingame/RunTestUtil.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using runtest::ReadLines;
using runtest::Shot;

class HudRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-hud"; }
};

// The HUD stands at (0, 502).
constexpr int kHudY = 502;
// The sample's bars: red and blue growing brighter to the right, 10 rows high.
int HpBarPixels(const Shot& s, int x0, int x1) { return s.CountRgb(x0, kHudY + 52, x1, kHudY + 60, 8, 31, 0, 20, 0, 10); }
int EspBarPixels(const Shot& s, int x0, int x1)
{
    return s.CountIf(x0, kHudY + 77, x1, kHudY + 85, [](int r, int, int b) { return b >= 56 && b > r + 40; });
}
// The sample's button looks as drawn: 0 blue, 3 grey.
bool Blue(int r, int, int b) { return b > r + 60; }
bool Grey(int r, int g, int b) { return r > 70 && std::abs(r - b) < 30 && std::abs(g - b) < 40; }
// The bar troughs of the panel (20, 22, 30).
int TroughPixels(const Shot& s, int x0, int x1, int y) { return s.CountNear(x0, y, x1, y + 8, 20, 22, 30); }
// A skill icon of the class-2 skills (usable class 8) and its dim twin, a
// column's middle.
int SkillIconPixels(const Shot& s, int centre) { return s.CountNear(centre - 8, kHudY + 62, centre + 8, kHudY + 72, 179, 116, 190); }
int DimIconPixels(const Shot& s, int centre)
{
    // The dim icon is the same picture at a third of the brightness.
    return s.CountNear(centre - 8, kHudY + 62, centre + 8, kHudY + 72, 179 / 3, 116 / 3, 190 / 3);
}
int ColumnCentre(int column) { return 301 + 37 * column + (column == 9 ? 10 : 0); }

TEST_F(HudRun, HudQuickBarChatMainWindowAndWantedWindow)
{
    // The wanted death comes 50 s after entry, well after the HUD's checks even when
    // a loaded machine stretches their frames; the run waits for it by the clock.
    std::vector<runtest::ClientRun> clients = {{"hud", "login-tester.events", "hud-play.events"}};
    ASSERT_NO_FATAL_FAILURE(RunAll({"--monsters", "off", "--character", "tester:1:Aldric:2:held", "--operator",
                                    "tester", "--bot", "Mira", "--death255", "Aldric:50000", "--esp", "20",
                                    "--hotkeys", "29,33,30,31,32", "--level", "5"},
                                   &clients));

    const std::vector<std::string> log = ReadLines(LogPath());
    auto count = [&log](std::initializer_list<std::string> parts) { return runtest::CountLog(log, parts); };
    EXPECT_EQ(count({"recv 52/36 ", "slot=9"}), 1) << "the hot key selects entry 9, once";
    EXPECT_EQ(count({"recv 52/36 "}), 1);
    EXPECT_EQ(count({"recv 45/"}), 1) << "the item slot dragged onto another asks for the move";
    EXPECT_EQ(count({"recv 19 "}), 1) << "the wanted window's second button";
    EXPECT_GE(count({"send 31 "}), 1) << "the kind-255 death";
    // The whisper to the bot, then the chat main window's line on the whisper
    // tab to the partner typed into its name field, whom the server does not know.
    EXPECT_EQ(count({"recv 7 ", "kind=1"}), 2);
    EXPECT_EQ(count({"send 7 ", "kind=101"}), 1) << "Zed is not in the game";
    // The step before the run button walks (gait 0), the way after it runs (gait 1).
    int lastWalk = -1, firstRun = -1;
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind("recv 10 ", 0) == 0) {
            if (log[i].find("gait=0") != std::string::npos)
                lastWalk = static_cast<int>(i);
            else if (log[i].find("gait=1") != std::string::npos && firstRun < 0)
                firstRun = static_cast<int>(i);
        }
    EXPECT_GE(lastWalk, 0) << "a walking step";
    EXPECT_GT(firstRun, lastWalk) << "running steps after the run button";

    // ---- The HUD at entry ----
    const Shot entry = ShotOf("hud-entry.png");
    ASSERT_TRUE(entry.Valid()) << "no shot at entry";
    // The face of class 2 at (8, 514): a head over a body in the class's blue
    // (class 0's is red).
    auto face = [&entry](auto test) { return entry.CountIf(8, kHudY + 12, 62, kHudY + 66, test); };
    EXPECT_GT(face([](int r, int, int b) { return b > r + 100; }), 300) << "the blue body";
    EXPECT_EQ(face([](int r, int, int b) { return r > b + 100; }), 0) << "no red one";
    EXPECT_GT(entry.CountNear(8, kHudY + 12, 62, kHudY + 66, 236, 200, 160), 200) << "the head";
    // HP 150 of 203: 86 of the 117 pixels; ESP 20 of 103: 22.
    EXPECT_GT(HpBarPixels(entry, 148, 148 + 84), 84 * 6) << "the HP bar's left part";
    EXPECT_EQ(HpBarPixels(entry, 148 + 88, 148 + 117), 0) << "the HP bar cut";
    EXPECT_GT(TroughPixels(entry, 148 + 88, 148 + 117, kHudY + 52), 29 * 6);
    EXPECT_GT(EspBarPixels(entry, 148, 148 + 20), 20 * 6) << "the ESP bar's left part";
    EXPECT_EQ(EspBarPixels(entry, 148 + 24, 148 + 117), 0) << "the ESP bar cut";
    // The gauge (green), full at entry, from (112, 513) down.
    EXPECT_GT(entry.CountRgb(112, kHudY + 11, 124, kHudY + 69, 0, 20, 20, 63, 0, 20), 12 * 50);
    // Quick-bar items 0 and 1 with their counts; the skills on 4-6 and 9, the
    // one on 5 costing more ESP than there is, dim.
    for (int c : {4, 6, 9})
        EXPECT_GT(SkillIconPixels(entry, ColumnCentre(c)), 100) << "skill in column " << c;
    EXPECT_EQ(SkillIconPixels(entry, ColumnCentre(5)), 0);
    EXPECT_GT(DimIconPixels(entry, ColumnCentre(5)), 100) << "the unaffordable skill is dim";
    for (int c : {0, 1}) {
        const int x = 282 + 37 * c;
        EXPECT_GT(entry.CountRgb(x + 4, kHudY + 48, x + 32, kHudY + 70, 0, 31, 0, 63, 0, 31) -
                      entry.CountNear(x + 4, kHudY + 48, x + 32, kHudY + 70, 20, 22, 30),
                  100)
            << "item in column " << c;
        EXPECT_GT(entry.CountRgb(x + 18, kHudY + 72, x + 36, kHudY + 86, 31, 31, 63, 63, 31, 31), 3)
            << "its count in column " << c;
    }
    // Cell x and y, level and experience in white beside the labels.
    auto light = [](int r, int g, int b) { return r >= 224 && g >= 224 && b >= 224; };
    EXPECT_GT(entry.CountIf(80, kHudY + 11, 112, kHudY + 27, light), 10) << "cell x";
    EXPECT_GT(entry.CountIf(80, kHudY + 29, 112, kHudY + 45, light), 10) << "cell y";
    EXPECT_GT(entry.CountIf(82, kHudY + 52, 112, kHudY + 68, light), 5) << "level";
    EXPECT_GT(entry.CountIf(40, kHudY + 68, 110, kHudY + 88, light), 10) << "experience";
    // The hint on the message line at (50, 428), in white.
    auto message = [](const Shot& s) { return s.CountRgb(50, 428, 400, 444, 31, 31, 63, 63, 31, 31); };
    EXPECT_GT(message(entry), 30) << "the F1 hint below level 10";

    // ---- F1 and Escape ----
    const Shot help = ShotOf("hud-help.png");
    ASSERT_TRUE(help.Valid()) << "no shot of the help";
    EXPECT_GT(help.CountNear(0, 0, 800, 600, 24, 40, 70), 300000) << "the help picture over the screen";
    const Shot escape = ShotOf("hud-escape.png");
    ASSERT_TRUE(escape.Valid()) << "no shot after Escape";
    EXPECT_LT(escape.CountNear(0, 0, 800, 600, 24, 40, 70), 1000) << "Escape takes the help away";
    EXPECT_GT(HpBarPixels(escape, 148, 148 + 84), 84 * 6) << "and leaves the HUD";
    // The chat window's picture at (134, 502) stays: its title band in the sample's (173, 215, 107).
    auto chatBand = [](const Shot& s) { return s.CountNear(150, kHudY + 4, 520, kHudY + 16, 173, 215, 107); };
    EXPECT_GT(chatBand(entry), 370 * 12 * 8 / 10);
    EXPECT_GT(chatBand(escape), 370 * 12 * 8 / 10) << "and the chat window";

    // ---- The chat main window at (134, 299) ----
    // List rows from (147, 335), 14 apart, the newest lowest: the whisper, the
    // plain line (both white: the own whisper comes back in white), then the
    // who replies in (159, 186, 197); the shouts, the 29th and 30th newest, are
    // not in the list.
    auto row = [](const Shot& s, int r, int red, int green, int blue) {
        return s.CountNear(147, 335 + 14 * r, 500, 349 + 14 * r, red, green, blue);
    };
    auto shouts = [](const Shot& s) { return s.CountNear(147, 335, 500, 335 + 14 * 12, 250, 200, 150); };
    const Shot main = ShotOf("hud-main.png");
    ASSERT_TRUE(main.Valid()) << "no shot of the chat main window";
    EXPECT_GT(row(main, 11, 255, 255, 255), 10) << "the whisper, newest";
    EXPECT_GT(row(main, 10, 255, 255, 255), 10) << "the plain line";
    // (The bot's line, white too, may have come after them.)
    for (int r = 0; r < 9; ++r)
        EXPECT_GT(row(main, r, 159, 186, 197), 10) << "a reply in row " << r;
    EXPECT_EQ(shouts(main), 0);
    // The name field at (263, 313) holds the partner.
    EXPECT_GT(main.CountRgb(263, 313, 340, 329, 31, 31, 63, 63, 31, 31), 10) << "the whisper partner's name";
    // The tabs at (146, 311), 25 apart (general, group, wall, whisper): the
    // current one in look 3 (grey), the others in look 0 (blue).
    auto tab = [](const Shot& s, int i) { return s.CountIf(148 + 25 * i, 313, 168 + 25 * i, 329, Grey); };
    auto blueTab = [](const Shot& s, int i) { return s.CountIf(148 + 25 * i, 313, 168 + 25 * i, 329, Blue); };
    const char* tabShots[4] = {"hud-tab-general.png", "hud-tab-group.png", "hud-tab-wall.png", "hud-main.png"};
    for (int current = 0; current < 4; ++current) {
        const Shot s = ShotOf(tabShots[current]);
        ASSERT_TRUE(s.Valid()) << "no shot " << tabShots[current];
        for (int i = 0; i < 4; ++i) {
            if (i == current) {
                EXPECT_GT(tab(s, i), 200) << tabShots[current] << ": tab " << i;
                EXPECT_EQ(blueTab(s, i), 0) << tabShots[current] << ": tab " << i;
            } else {
                EXPECT_EQ(tab(s, i), 0) << tabShots[current] << ": tab " << i;
                EXPECT_GT(blueTab(s, i), 200) << tabShots[current] << ": tab " << i;
            }
        }
    }
    // Scrolled to its top, the list begins with the oldest of the 28: a reply.
    const Shot top = ShotOf("hud-main-top.png");
    ASSERT_TRUE(top.Valid()) << "no shot of the list's top";
    for (int r = 0; r < 12; ++r)
        EXPECT_GT(row(top, r, 159, 186, 197), 10) << "a reply in row " << r;
    EXPECT_EQ(shouts(top), 0) << "only the 28 newest lines";
    // Its close button swaps back: the window's rows are gone, the overlay shows
    // the newest line at (40, 92) again.
    const Shot closed = ShotOf("hud-main-closed.png");
    ASSERT_TRUE(closed.Valid()) << "no shot after closing";
    EXPECT_EQ(row(closed, 10, 255, 255, 255) + row(closed, 0, 159, 186, 197), 0);
    EXPECT_GT(closed.CountNear(40, 92, 300, 108, 255, 255, 255), 10);
    // The HUD's chat button opens it again.
    const Shot button = ShotOf("hud-main-button.png");
    ASSERT_TRUE(button.Valid()) << "no shot after the HUD's chat button";
    EXPECT_GT(row(button, 0, 159, 186, 197), 10);

    // ---- The quick bar ----
    // Hovering skill column 4: a box at (418, 525), 70 wide and 35 high, black
    // inside a white frame, with the skill's name and class.
    const Shot hover = ShotOf("hud-hover.png");
    ASSERT_TRUE(hover.Valid()) << "no shot of the hover box";
    EXPECT_GT(hover.CountNear(418, 525, 488, 526, 255, 255, 255), 60) << "the box's top edge";
    EXPECT_GT(hover.CountNear(419, 526, 487, 559, 0, 0, 0), 1000) << "its black inside";
    EXPECT_GT(hover.CountRgb(419, 528, 487, 558, 31, 31, 63, 63, 31, 31), 30) << "its two texts";
    EXPECT_EQ(escape.CountNear(419, 526, 487, 559, 0, 0, 0), 0) << "no box without the hover";
    EXPECT_EQ(message(hover), 0) << "the hint is shown once, and is gone";
    // Slot 0 dragged onto slot 2: the server moved one of the five, so slot 2
    // now shows an item too, and slot 0 still does.
    const Shot quick = ShotOf("hud-quick.png");
    ASSERT_TRUE(quick.Valid()) << "no shot of the quick bar";
    auto item = [](const Shot& s, int c) {
        return s.CountIf(282 + 37 * c + 4, kHudY + 48, 282 + 37 * c + 32, kHudY + 70,
                         [](int r, int g, int) { return r > 150 && g < 100; });
    };
    EXPECT_EQ(item(entry, 2), 0) << "slot 2 empty at entry";
    EXPECT_GT(item(quick, 2), 100) << "slot 2 after the move";
    EXPECT_GT(item(quick, 0), 100);

    // ---- The run button at (110, 575): look 0 (blue) before, 3 (grey) after ----
    EXPECT_GT(quick.CountIf(112, 577, 128, 593, Blue), 150);
    const Shot run = ShotOf("hud-run.png");
    ASSERT_TRUE(run.Valid()) << "no shot of the run button";
    EXPECT_GT(run.CountIf(112, 577, 128, 593, Grey), 150) << "running";
    EXPECT_EQ(run.CountIf(112, 577, 128, 593, Blue), 0);
    // The steps moved the character off (250, 250): the cell texts changed.
    auto same = [](const Shot& a, const Shot& b, int y0) {
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = 80; x < 112; ++x)
                if (a.At(x, y) != b.At(x, y))
                    return false;
        return true;
    };
    EXPECT_FALSE(same(entry, run, kHudY + 11)) << "cell x";
    EXPECT_FALSE(same(entry, run, kHudY + 29)) << "cell y";

    // ---- The wanted window: at (233, 93), dragged by (100, 100), then closed ----
    auto title = [](const Shot& s, int x, int y) { return s.CountRgb(x + 7, y + 3, x + 267, y + 17, 13, 20, 26, 32, 21, 26); };
    const Shot wanted = ShotOf("hud-wanted.png");
    ASSERT_TRUE(wanted.Valid()) << "no shot of the wanted window";
    EXPECT_GT(title(wanted, 233, 93), 2000);
    EXPECT_EQ(title(run, 233, 93), 0) << "it was closed before";
    const Shot moved = ShotOf("hud-wanted-moved.png");
    ASSERT_TRUE(moved.Valid()) << "no shot of the dragged window";
    EXPECT_GT(title(moved, 333, 193), 2000) << "where it was dragged";
    EXPECT_EQ(title(moved, 233, 93) - title(moved, 333, 193) > 0, false);
    const Shot gone = ShotOf("hud-wanted-closed.png");
    ASSERT_TRUE(gone.Valid()) << "no shot after its second button";
    EXPECT_EQ(title(gone, 333, 193), 0);
}

}  // namespace
