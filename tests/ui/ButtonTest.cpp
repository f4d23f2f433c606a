// Buttons: press and release inside and outside, the double click of a selected
// button, the repeat delay in the game, the state a closing parent leaves, and
// the frame drawn for each state.
#include "client/ui/Button.h"
#include "tests/ui/UiTestUtil.h"

using namespace uitest;

namespace {

constexpr int kCommand = 203;
constexpr int kDblCommand = 213;
// The button's frame 0 spans 20 x 10 at (110, 110); its inside is strictly within.
constexpr int kInX = 115, kInY = 115;
// The frame ends at x = 110 + 20 = 130, so 140 misses it on x alone while y stays level with the
// inside point.
constexpr int kOutX = 140, kOutY = 115;

// Each test starts with a fully opened parent and one button on it, so the cases only have to send
// mouse input and read back the state and the posted commands.
class ButtonTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        m_parent = std::make_unique<CWndBase>(144, nullptr, 100, 100, -400, 100);
        m_button = std::make_unique<CImgButton>(0, "data\\btn.slr", m_parent.get(), 10, 10, kCommand, kDblCommand);
        // The parent is updated before the button, because the button takes its state and position
        // from it. One update each is enough to reach state 2, and the button's x is then the
        // parent's 100 plus its own offset of 10.
        m_parent->SetState(1);
        m_parent->Update();
        m_button->Update();
        ASSERT_EQ(m_button->GetState(), 2);
        ASSERT_EQ(m_button->GetPos().x, 110);
    }
    // Declared before the button so that it is destroyed after it; the button was built with a raw
    // pointer to this parent.
    std::unique_ptr<CWndBase> m_parent;
    std::unique_ptr<CImgButton> m_button;
};

struct ClickCase {
    const char* name;
    int downX, downY, upX, upY;
    // The handlers' return values: 1 when the button takes the event, 0 when it does not.
    int downResult, upResult;
    std::vector<int> posted;
    int stateAfter;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

class ClickTable : public ButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTable, PostsOnlyWhenPressAndReleaseAreInside)
{
    const ClickCase& c = GetParam();
    EXPECT_EQ(m_button->OnLButtonDown(c.downX, c.downY), c.downResult);
    EXPECT_EQ(m_button->OnLButtonUp(c.upX, c.upY), c.upResult);
    // Reading the posted commands also empties the list, so a later call in the same test sees
    // only what came after this one.
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(m_button->GetButtonState(), c.stateAfter);
    EXPECT_EQ(m_button->IsPressed(), 0);
}

// A release inside without a press inside posts nothing but still leaves the button in hover,
// since the state follows where the cursor ended. The edge row uses x = 110, the frame's own left
// column, which counts as outside.
INSTANTIATE_TEST_SUITE_P(
    Button, ClickTable,
    ::testing::Values(ClickCase{"inside_then_inside", kInX, kInY, kInX, kInY, 1, 1, {kCommand}, kButtonHover},
                      ClickCase{"inside_then_outside", kInX, kInY, kOutX, kOutY, 1, 0, {}, kButtonNormal},
                      ClickCase{"outside_then_inside", kOutX, kOutY, kInX, kInY, 0, 0, {}, kButtonHover},
                      ClickCase{"on_the_edge_is_outside", 110, 115, 110, 115, 0, 0, {}, kButtonNormal}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, RapidClicksOnTheAccountScreensAllPost)
{
    // The play frame does not advance between these clicks, so a repeat delay applied here would
    // swallow the second and third.
    for (int i = 0; i < 3; ++i) {
        m_button->OnLButtonDown(kInX, kInY);
        m_button->OnLButtonUp(kInX, kInY);
    }
    EXPECT_EQ(Posted(), (std::vector<int>{kCommand, kCommand, kCommand}));
}

TEST_F(ButtonTest, InTheGameAPressWithinTheDelayIsSwallowed)
{
    g_bInGame = 1;
    g_nPlayFrame = 100;
    EXPECT_EQ(m_button->OnLButtonDown(kInX, kInY), 1);
    m_button->OnLButtonUp(kInX, kInY);
    EXPECT_EQ(Posted(), std::vector<int>{kCommand});
    g_nPlayFrame = 111;  // 11 frames later
    // The press is still reported as taken, but it does not arm the button, so the release that
    // follows returns 0 and posts nothing.
    EXPECT_EQ(m_button->OnLButtonDown(kInX, kInY), 1);
    EXPECT_EQ(m_button->IsPressed(), 0);
    EXPECT_EQ(m_button->OnLButtonUp(kInX, kInY), 0);
    EXPECT_TRUE(Posted().empty());
    // The delay counts from the last accepted press: 112 - 100 = 12. Had the swallowed press at
    // 111 restarted it, only one frame would have passed and this click would be lost too.
    g_nPlayFrame = 112;  // 12 frames: taken
    m_button->OnLButtonDown(kInX, kInY);
    m_button->OnLButtonUp(kInX, kInY);
    EXPECT_EQ(Posted(), std::vector<int>{kCommand});
}

TEST_F(ButtonTest, DisabledButtonIgnoresPressesButTakesTheDoubleClick)
{
    m_button->SetButtonState(kButtonDisabled);
    EXPECT_EQ(m_button->OnLButtonDown(kInX, kInY), 0);
    EXPECT_EQ(m_button->OnLButtonUp(kInX, kInY), 0);
    m_button->OnMouseMove(kOutX, kOutY);
    EXPECT_EQ(m_button->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(m_button->OnLButtonDblClk(kInX, kInY), 1);
    EXPECT_EQ(m_button->OnLButtonDblClk(kOutX, kOutY), 0);
    EXPECT_EQ(Posted(), std::vector<int>{kDblCommand});
}

TEST_F(ButtonTest, NoDoubleClickCommandNeverPosts)
{
    CImgButton plain(0, "data\\btn.slr", m_parent.get(), 10, 10, kCommand, 0);
    plain.Update();
    // Disabled is the state in which a double click does post when a command is set, so the 0 here
    // comes from the missing command alone.
    plain.SetButtonState(kButtonDisabled);
    EXPECT_EQ(plain.OnLButtonDblClk(kInX, kInY), 0);
    plain.SetButtonState(kButtonNormal);
    EXPECT_EQ(plain.OnLButtonDblClk(kInX, kInY), 0);  // state 0 never posts either
    EXPECT_TRUE(Posted().empty());
}

TEST_F(ButtonTest, LeavingWhilePressedReportsFourAndComingBackShowsPressed)
{
    m_button->OnLButtonDown(kInX, kInY);
    m_button->OnMouseMove(kOutX, kOutY);
    EXPECT_EQ(m_button->GetButtonState(), kButtonPressedOutside);
    m_button->OnMouseMove(kInX, kInY);
    EXPECT_EQ(m_button->GetButtonState(), kButtonPressed);
}

TEST_F(ButtonTest, AClosingParentLeavesItNormalAndNotPressed)
{
    m_button->OnLButtonDown(kInX, kInY);
    // Closing in the middle of a press must drop the press as well, or a later release could still
    // post the command.
    m_button->SetState(3);  // the parent container passes its closing on
    EXPECT_EQ(m_button->GetButtonState(), kButtonNormal);
    EXPECT_EQ(m_button->IsPressed(), 0);
    m_parent->SetState(3);
    m_parent->Update();
    m_button->Update();
    EXPECT_EQ(m_button->GetState(), 0);
    EXPECT_EQ(m_button->OnLButtonUp(kInX, kInY), 0);  // a closed button takes no release
}

TEST_F(ButtonTest, DrawsTheFrameOfItsState)
{
    // Each frame blended alone over black, as the reference.
    uint16_t reference[4];
    // Every frame gets a fresh black canvas, so no earlier frame shows through the blend.
    for (int f = 0; f < 4; ++f) {
        spritetest::Canvas canvas;
        canvas.Fill(0);
        m_button->GetSprite().DrawFrameBlend(f, 0, 0, canvas.Target(), 0, 0, 0);
        reference[f] = canvas.At(5, 5);
    }
    for (int state = 0; state < 4; ++state) {
        spritetest::Canvas canvas;
        canvas.Fill(0);
        m_button->SetButtonState(state);
        m_button->Draw(canvas.Target());
        // The button draws at (110, 110), so (115, 115) is the same pixel of the frame as (5, 5)
        // in the reference.
        EXPECT_EQ(canvas.At(kInX, kInY), reference[state]) << "state " << state;
        if (state > 0) {
            // Neighbouring frames must differ at the sampled pixel, otherwise drawing the frame
            // next to the right one would pass unnoticed.
            EXPECT_NE(reference[state], reference[state - 1]);
        }
    }
}

}  // namespace
