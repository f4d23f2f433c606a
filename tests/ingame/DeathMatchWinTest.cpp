// The death-match windows: the answer panel's press area and button looks, the
// accept it leads to, and the entry window dragged by a press on its buttons.
#include "client/ingame/DeathMatchWin.h"

#include "tests/ingame/SocialWinFixture.h"

#include <algorithm>
#include <string>

namespace {

using socialtest::SocialWinTest;

// The rows pin the button to x 33 to 81 and y 453 to 480, both ends included: (33, 453) and (81,
// 480) post, while x 32, x 82 and y 481 do not.
struct PressCase {
    const char* name;
    int x, y;
    bool posted;
};
void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
class AnswerPressTest : public SocialWinTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(AnswerPressTest, OnlyTheButtonAreaPostsTheAccept)
{
    const PressCase& c = GetParam();
    OpenNow(kWndDeathmatchAnswer);
    // Empties the command queue after the opening, so the count below sees just what the press
    // posts.
    Drain();
    auto* panel = Win<CDeathmatchAnswerWin>(kWndDeathmatchAnswer);
    g_bInGame = 0;
    // The handler returns 0 for a hit and a miss alike, so the posted commands have to tell them
    // apart.
    EXPECT_EQ(panel->OnLButtonDown(c.x, c.y), 0);
    const std::vector<int> posted = Posted();
    const auto accepts = std::count(posted.begin(), posted.end(), CDeathmatchAnswerWin::kAcceptCommand);
    EXPECT_EQ(accepts, c.posted ? 1 : 0);
    if (c.posted) {
        EXPECT_EQ(panel->GetButton()->GetButtonState(), kButtonPressed);
        panel->OnLButtonUp(c.x, c.y);
        EXPECT_EQ(panel->GetButton()->GetButtonState(), kButtonNormal);
    }
}

INSTANTIATE_TEST_SUITE_P(Presses, AnswerPressTest,
                         ::testing::Values(PressCase{"TopLeft", 33, 453, true}, PressCase{"LeftOfIt", 32, 453, false},
                                           PressCase{"BelowIt", 33, 481, false}, PressCase{"BottomRight", 81, 480, true},
                                           PressCase{"RightOfIt", 82, 470, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocialWinTest, AClosedAnswerPanelTakesNoPress)
{
    auto* panel = Win<CDeathmatchAnswerWin>(kWndDeathmatchAnswer);
    // This point lies inside the button area of the rows above, so what stops the press is the
    // window not being open.
    EXPECT_EQ(panel->OnLButtonDown(40, 460), 0);
    EXPECT_TRUE(Posted().empty());
}

TEST_F(SocialWinTest, TheAcceptNeedsAChallengeWhoseStakeTheMoneyCovers)
{
    // No challenge has come: nothing goes out.
    Run({CDeathmatchAnswerWin::kAcceptCommand});
    EXPECT_TRUE(socialtest::Sent().empty());
}

class EntryWinTest : public SocialWinTest {
protected:
    // The entry window open, nothing posted yet.
    CWndBase* OpenEntry()
    {
        OpenNow(kWndDeathmatch);
        Drain();
        g_bInGame = 0;
        return m_ui->FindWindow(kWndDeathmatch);
    }
};

TEST_F(EntryWinTest, APressOnAnEntryButtonAlsoDragsTheWindow)
{
    CWndBase* entry = OpenEntry();
    // Every point below is an offset from this position, so the test holds wherever the window
    // opens.
    const POINT p = entry->GetPos();
    // The challenge button at (162, 77).
    EXPECT_EQ(entry->OnLButtonDown(p.x + 165, p.y + 80), 1);
    EXPECT_EQ(g_bWindowDrag, 1);
    // The mouse goes from offset (165, 80) to (193, 90), which is the shift of 28 and 10 expected
    // after the draw.
    entry->OnMouseMove(p.x + 165 + 28, p.y + 90);
    entry->OnLButtonUp(p.x + 165 + 28, p.y + 90);
    EXPECT_EQ(Posted(), std::vector<int>{}) << "the release left the button";
    entry->Draw(m_canvas.Target());
    EXPECT_EQ(entry->GetPos().x, p.x + 28);
    EXPECT_EQ(entry->GetPos().y, p.y + 10);
}

TEST_F(EntryWinTest, TheEntryButtonRunsOnItsRelease)
{
    CWndBase* entry = OpenEntry();
    const POINT p = entry->GetPos();
    // Press and release share one point, so the button takes both and posts its command, unlike
    // the drag above.
    entry->OnLButtonDown(p.x + 258 + 5, p.y + 120 + 5);
    entry->OnLButtonUp(p.x + 258 + 5, p.y + 120 + 5);
    EXPECT_EQ(Posted(), std::vector<int>{195});
    // The drag flag is a global that outlives the test; clearing it keeps a drag from carrying
    // into the next one.
    g_bWindowDrag = 0;
}

TEST_F(SocialWinTest, AChallengeForTheOwnCharacterOpensTheAnswerPanel)
{
    const int challenger = 0x0333;
    // Numbers are stored low byte first: the challenger, the challenged character, then the stake
    // in four bytes, 0xE8 + 0x03 * 256 = 1000. The name starts at byte 8 and the zeros after it
    // end it.
    BYTE body[20] = {BYTE(challenger), BYTE(challenger >> 8), BYTE(socialtest::kOwnId), BYTE(socialtest::kOwnId >> 8),
                     0xE8, 0x03, 0, 0, 'B', 'o', 'b'};
    m_layer->OnDeathmatchChallenge(body);
    EXPECT_TRUE(Open(kWndDeathmatchAnswer));
    EXPECT_EQ(m_layer->GetChallengerId(), challenger);
    EXPECT_EQ(m_layer->GetChallengeStake(), 1000);
    // A challenge of another character changes nothing.
    m_ui->SetWindowState(kWndDeathmatchAnswer, kWndClosed);
    // Changes the low byte of the challenged id. The panel was closed just before, so its staying
    // closed shows the packet was ignored.
    body[2] = 0x44;
    m_layer->OnDeathmatchChallenge(body);
    EXPECT_FALSE(Open(kWndDeathmatchAnswer));
}

}  // namespace
