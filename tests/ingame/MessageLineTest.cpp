// The message line, the notice ticker and the flying icon: frames, colours,
// places, the ticker's line cutting on Korean text and the icon's arrival.
#include "client/ingame/ItemFly.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/NoticeTicker.h"
#include "platform/Text.h"
#include "tests/ingame/ShownTextFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using showntext::Shown;

using DrawnTest = showntext::ShownTextTest;

// A count of 3 gives two drawn frames, so the count drops before the draw decision. The five draws
// go past the end to show that the message stays gone.
TEST_F(DrawnTest, MessageShowsOnFramesMinusOne)
{
    CMessageLine line;
    // Cleared first, so the check below proves that ShowMessage itself registers the line in the
    // global.
    g_pMessageLine = nullptr;
    line.ShowMessage("hi", 3);
    EXPECT_EQ(g_pMessageLine, &line);
    for (int i = 0; i < 5; ++i)
        line.Draw(nullptr);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].text, "hi");
    EXPECT_EQ(drawn[0].x, 50);
    EXPECT_EQ(drawn[0].y, 428);
    EXPECT_EQ(drawn[0].color, RGB(255, 255, 255));
    // The line is a local object, so the global has to be reset or later tests would find a
    // pointer to a destroyed one.
    g_pMessageLine = nullptr;
}

TEST_F(DrawnTest, OneFrameDrawsNothing)
{
    CMessageLine line;
    line.ShowMessage("hi", 1);
    line.Draw(nullptr);
    EXPECT_TRUE(Drawn().empty());
    g_pMessageLine = nullptr;
}

// The recorded texts add up over both draws: entry 0 is the warning, entry 1 the message that
// replaces it while the warning still has frames left.
TEST_F(DrawnTest, WarningIsRedAndTheNextMessageIsNot)
{
    CMessageLine line;
    line.ShowWarning("broken", 10);
    line.Draw(nullptr);
    EXPECT_EQ(line.IsWarning(), 1);
    line.ShowMessage("fine", 10);
    line.Draw(nullptr);
    const auto drawn = Drawn();
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].color, RGB(255, 0, 0));
    EXPECT_EQ(drawn[1].text, "fine");
    EXPECT_EQ(drawn[1].color, RGB(255, 255, 255));
    EXPECT_STREQ(line.GetText(), "fine");
    g_pMessageLine = nullptr;
}

// The 100 characters are 200 bytes and come out as 68 + 68 + 64, each an even count, so no line
// ends on half a character. New lines enter at index 4 and move up, which puts the first of three
// at index 2.
TEST(NoticeTicker, KoreanTextNeverSplitsACharacter)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "\xB0\xA1";
    CNoticeTicker ticker;
    ticker.SetText(text.c_str());
    for (int i = 0; i < 3; ++i)
        ticker.ScrollLine();
    EXPECT_EQ(std::strlen(ticker.GetLine(2)), 68u);
    EXPECT_EQ(std::strlen(ticker.GetLine(3)), 68u);
    EXPECT_EQ(std::strlen(ticker.GetLine(4)), 64u);
    EXPECT_TRUE(ticker.IsAtEnd());
    // Used up: empty lines follow until all five are blank.
    for (int i = 0; i < 5; ++i)
        ticker.ScrollLine();
    for (int i = 0; i < CNoticeTicker::kLines; ++i)
        EXPECT_STREQ(ticker.GetLine(i), "");
}

TEST(NoticeTicker, LongTextIsCutBeforeASplitCharacter)
{
    CNoticeTicker ticker;
    const std::string ascii(3000, 'a');
    ticker.SetText(ascii.c_str());
    EXPECT_EQ(std::strlen(ticker.GetText()), 2047u);

    // One ASCII byte first puts a two-byte character across byte 2047.
    std::string korean = "a";
    for (int i = 0; i < 1100; ++i)
        korean += "\xB0\xA1";
    // With the single byte in front, 1 + 1023 * 2 = 2047 bytes fit exactly. Once it is erased, a
    // cut at 2047 would keep just the first half of character 1024, so the text ends at 2046.
    ticker.SetText(korean.c_str());
    EXPECT_EQ(std::strlen(ticker.GetText()), 2047u);
    korean.erase(0, 1);
    ticker.SetText(korean.c_str());
    EXPECT_EQ(std::strlen(ticker.GetText()), 2046u) << "the last whole character ends at byte 2046";
    EXPECT_EQ(ticker.GetReadPos(), 0);
}

// A lead byte normally takes the next byte with it. Here that byte is the terminator, and stepping
// over it would read past the text, so the read position has to end at 4 and not 5.
TEST(NoticeTicker, ALeadByteAtTheEndStopsAtTheNul)
{
    CNoticeTicker ticker;
    ticker.SetText("abc\xB0");
    ticker.ScrollLine();
    EXPECT_STREQ(ticker.GetLine(4), "abc\xB0");
    EXPECT_TRUE(ticker.IsAtEnd());
    EXPECT_EQ(ticker.GetReadPos(), 4);
}

TEST_F(DrawnTest, TickerDrawsItsLinesAndScrollsOnFirstDraw)
{
    CNoticeTicker ticker;
    ticker.SetText("first line");
    ticker.Draw(nullptr);
    // The first draw finds more than a second since the start and scrolls the text in.
    EXPECT_STREQ(ticker.GetLine(4), "first line");
    // Drops what the first draw recorded, so the search below sees the second draw alone.
    m_shown.clear();
    ticker.Draw(nullptr);
    bool found = false;
    for (const Shown& s : Drawn())
        found |= s.text == "first line" && s.x == 50 && s.y == 30 + 20 * 4;
    EXPECT_TRUE(found);
}

// A destination window for the icon that records each value handed to it, so a test can check both
// the value and how often it came.
class Target : public CWndBase {
public:
    Target(int x, int y) : CWndBase(5, nullptr, 0, 0, 0, 0) { SetPos(x, y); }
    void PassValue(int value) override { values.push_back(value); }
    std::vector<int> values;
};

// The end point is where the icon is last drawn. It differs from the target position when the
// distance is not a multiple of ten.
struct FlyCase {
    const char* name;
    int fromX, fromY, toX, toY;
    int endX, endY;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FlyCase& c, std::ostream* os) { *os << c.name; }

class FlyTable : public ::testing::TestWithParam<FlyCase> {};

// Ten draws move the icon without a handover and the eleventh delivers the value once. Frames left
// is -1 both before the start and after the arrival, so -1 means idle.
TEST_P(FlyTable, ArrivesShortByTheRemainders)
{
    const FlyCase& c = GetParam();
    Target target(c.toX, c.toY);
    CItemFly fly;
    EXPECT_EQ(fly.GetFramesLeft(), -1);
    fly.Start(c.fromX, c.fromY, &target, 0x3000 | 42);
    for (int i = 0; i < 10; ++i)
        fly.Draw(nullptr);
    EXPECT_TRUE(target.values.empty()) << "handed over on the eleventh frame";
    fly.Draw(nullptr);
    EXPECT_EQ(target.values, std::vector<int>{0x3000 | 42}) << "the value keeps its flag bits";
    EXPECT_EQ(fly.GetFramesLeft(), -1);
    fly.Draw(nullptr);
    EXPECT_EQ(target.values.size(), 1u) << "idle afterwards";
    // Eleven moves of the step; the position after the tenth is where the icon was last drawn.
    const POINT step = fly.GetStep();
    EXPECT_EQ(c.fromX + 10 * step.x, c.endX);
    EXPECT_EQ(c.fromY + 10 * step.y, c.endY);
}

// The step is a tenth of the distance, truncated towards zero. For 105 it is 10, so the icon ends
// at 100. Backwards, -93 gives -9, and 100 - 90 ends at 10, short of the target 7.
INSTANTIATE_TEST_SUITE_P(Flights, FlyTable,
                         ::testing::Values(FlyCase{"Multiples", 0, 0, 100, 50, 100, 50},
                                           FlyCase{"Remainders", 0, 0, 105, 53, 100, 50},
                                           FlyCase{"Backwards", 200, 100, 95, 7, 100, 10}),
                         [](const ::testing::TestParamInfo<FlyCase>& info) { return std::string(info.param.name); });

}  // namespace
