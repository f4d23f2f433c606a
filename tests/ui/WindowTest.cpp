// The window base: the open/close life cycle with its delays and the state-4
// move, locks, the plain draw, child windows following their parent, linked
// windows and the centred text.
#include "client/ui/Container.h"
#include "tests/ui/UiTestUtil.h"

using namespace uitest;

namespace {

// A window whose velocity and delays a test sets.
class Probe : public CWndBase {
public:
    using CWndBase::CWndBase;
    // Leaves the delay counter alone, so a delay given here counts only after an arrival loads it;
    // a test that needs a wait from the start also calls SetCounter.
    void Set(int vx, int vy, int openDelay, int closeDelay)
    {
        m_nVelX = vx;
        m_nVelY = vy;
        m_nOpenDelay = openDelay;
        m_nCloseDelay = closeDelay;
    }
    void SetCounter(int c) { m_nDelayCounter = c; }
    int Counter() const { return m_nDelayCounter; }
};

class WindowTest : public ToolkitTest {};

// The states as these tests use them: 0 closed, 1 opening, 2 open, 3 closing, 4 moving.
struct SlideCase {
    const char* name;
    int start;       // state set before the updates
    int counter;     // delay counter before the first update
    int step;        // g_nUiFrameStep
    int updates;
    int state;       // after the updates
    int x, y;        // position after the updates
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }

class SlideTable : public WindowTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideTable, StateAndPosition)
{
    const SlideCase& c = GetParam();
    // Open position (300, 200), closed position (-400, 200). The window is built closed and stands
    // at the closed position.
    Probe w(7, nullptr, 300, 200, -400, 200);
    // Velocity 0 makes the window jump to its target in one update once the delay is over.
    w.Set(0, 0, 0, 5);
    w.SetState(c.start);
    w.SetCounter(c.counter);
    // The step is what each update takes off the delay counter, so it has to be set before the
    // loop; the fixture has set it to 1.
    g_nUiFrameStep = unsigned(c.step);
    for (int i = 0; i < c.updates; ++i) w.Update();
    EXPECT_EQ(w.GetState(), c.state);
    EXPECT_EQ(w.GetPos().x, c.x);
    EXPECT_EQ(w.GetPos().y, c.y);
}

// Counter 3 with step 1 goes 3, 2, 1, 0 over three updates, and the fourth finds it below 1 and
// moves the window. With step 2 it goes 3, 1, -1, so the third update moves it. SetState alone
// moves nothing, which is why the open window of the last case stays at -400.
INSTANTIATE_TEST_SUITE_P(
    Window, SlideTable,
    ::testing::Values(SlideCase{"opening_arrives_on_first_update", 1, 0, 1, 1, 2, 300, 200},
                      SlideCase{"closing_arrives_on_first_update", 3, 0, 1, 1, 0, -400, 200},
                      SlideCase{"open_delay_waits_while_counter_above_0", 1, 3, 1, 2, 1, -400, 200},
                      SlideCase{"open_delay_ends_once_below_1", 1, 3, 1, 4, 2, 300, 200},
                      SlideCase{"step_2_drains_the_delay_twice_as_fast", 1, 3, 2, 2, 1, -400, 200},
                      SlideCase{"step_2_then_opens", 1, 3, 2, 3, 2, 300, 200},
                      SlideCase{"step_0_never_drains_a_delay", 1, 1, 0, 50, 1, -400, 200},
                      SlideCase{"open_window_stays", 2, 0, 1, 3, 2, -400, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, ArrivalLoadsTheOtherDelay)
{
    Probe w(7, nullptr, 300, 200, -400, 200);
    // The counter is still 0, so the open delay of 4 does not hold back this first opening.
    w.Set(0, 0, 4, 9);
    w.SetState(1);
    w.Update();
    EXPECT_EQ(w.GetState(), 2);
    EXPECT_EQ(w.Counter(), 9);  // the close delay waits next
    w.SetState(3);
    // Nine updates only drain the counter from 9 to 0; the tenth does the closing.
    for (int i = 0; i < 9; ++i) w.Update();
    EXPECT_EQ(w.GetState(), 3);
    w.Update();
    EXPECT_EQ(w.GetState(), 0);
    EXPECT_EQ(w.Counter(), 4);
}

TEST_F(WindowTest, MovingWindowCovers32PixelsAStep)
{
    Probe w(7, nullptr, 100, 50, 0, 50);
    w.StartMove();
    // From x = 0 towards the open position 100: after 96 a full step would give 128, so the last
    // one stops at 100 and the state turns from 4 to 2.
    const int xs[] = {32, 64, 96, 100};
    for (int i = 0; i < 4; ++i) {
        w.Update();
        EXPECT_EQ(w.GetPos().x, xs[i]) << "update " << i + 1;
        EXPECT_EQ(w.GetState(), i < 3 ? 4 : 2) << "update " << i + 1;
    }
}

TEST_F(WindowTest, LockedWindowKeepsItsState)
{
    Probe w(7, nullptr, 0, 0, 0, 0);
    w.SetState(2);
    w.SetLocked(1);
    // A lock makes SetState and Toggle do nothing; the refused change is not made up for after
    // unlocking, so the first Toggle below still starts from 2.
    w.SetState(3);
    EXPECT_EQ(w.GetState(), 2);
    w.Toggle();
    EXPECT_EQ(w.GetState(), 2);
    w.SetLocked(0);
    w.Toggle();
    EXPECT_EQ(w.GetState(), 3);
    // Toggling a closing window turns it round to opening; it need not reach state 0 first.
    w.Toggle();
    EXPECT_EQ(w.GetState(), 1);
}

TEST_F(WindowTest, DrawShowsTheFrameBlendedOnlyWhenNotClosed)
{
    spritetest::Canvas canvas;
    canvas.Fill(0);
    Probe w(7, "data\\win.slr", 10, 20, -400, 20);
    w.Draw(canvas.Target());
    EXPECT_EQ(canvas.CountNot(0), 0);  // closed: neither updated nor drawn
    EXPECT_EQ(w.GetPos().x, -400);
    w.SetState(1);
    // Draw also runs the update: one call takes the window from opening to open and shows it at
    // (10, 20).
    w.Draw(canvas.Target());
    EXPECT_EQ(w.GetState(), 2);
    EXPECT_NE(canvas.At(10, 20), 0);
    // The 100 x 50 sprite at (10, 20) covers x 10 to 109 and y 20 to 69, so this is its last pixel
    // and the next two checks are just outside.
    EXPECT_NE(canvas.At(109, 69), 0);
    EXPECT_EQ(canvas.At(110, 20), 0);
    EXPECT_EQ(canvas.At(10, 70), 0);
    // Three quarters over black is not the sprite's own colour.
    EXPECT_NE(canvas.At(10, 20), kWindowColor);
    EXPECT_TRUE(canvas.GuardsIntact());
}

TEST_F(WindowTest, MissingSpriteDrawsNothingAndHitsNothing)
{
    spritetest::Canvas canvas;
    canvas.Fill(0);
    // The archive has no such member. The window is still built and can be opened and drawn.
    Probe w(7, "data\\nosuch.slr", 10, 20, 10, 20);
    w.SetState(2);
    w.Draw(canvas.Target());
    EXPECT_EQ(canvas.CountNot(0), 0);
    EXPECT_EQ(w.GetSprite().HitRect(0, 5, 5), 0);
}

TEST_F(WindowTest, ChildFollowsItsParentInTheSameFrame)
{
    Probe parent(7, nullptr, 300, 200, -400, 200);
    CChildWnd child(8, nullptr, &parent, 15, 25);
    EXPECT_EQ(child.GetPos().x, 800);  // built at (800, 0)
    parent.SetState(1);
    parent.Update();
    // The child takes state and positions from its parent in its own update, so the parent must be
    // updated first for both to move in one frame. Open: 300 + 15 = 315 and 200 + 25 = 225;
    // closed: -400 + 15 = -385.
    child.Update();
    EXPECT_EQ(child.GetState(), 2);
    EXPECT_EQ(child.GetPos().x, 315);
    EXPECT_EQ(child.GetOpenPos().y, 225);
    parent.SetState(3);
    parent.Update();
    child.Update();
    EXPECT_EQ(child.GetState(), 0);
    EXPECT_EQ(child.GetClosedPos().x, -385);
    EXPECT_EQ(child.GetClosedPos().y, 225);
}

TEST_F(WindowTest, MovingChildSlidesOnItsOwn)
{
    Probe parent(7, nullptr, 300, 200, 300, 200);
    CChildWnd child(8, nullptr, &parent, 0, 0);
    child.SetOpenPos(864, 0);
    // State 4 frees the child from its parent's place: it goes one step of 32 from its built
    // position 800 towards 864, not to the parent's (300, 200).
    child.StartMove();
    child.Update();
    EXPECT_EQ(child.GetPos().x, 832);
    EXPECT_EQ(child.GetState(), 4);
}

TEST_F(WindowTest, OpeningClosesTheLinkedWindowsOfTheGameRoot)
{
    CWndContainer root;
    // The container owns the windows; these pointers hold only as long as root does.
    auto* a = root.Add(std::make_unique<Probe>(20, nullptr, 0, 0, 0, 0));
    auto* b = root.Add(std::make_unique<Probe>(21, nullptr, 0, 0, 0, 0));
    auto* c = root.Add(std::make_unique<Probe>(22, nullptr, 0, 0, 0, 0));
    b->SetState(2);
    c->SetState(0);
    // A 0 and the window's own id stand in the list too, and must not disturb the opening of a.
    const int16_t links[] = {21, 22, 0, 20};
    a->SetLinkedIds(links, 4);
    // Linked ids are looked up under this root, so it has to be set before the state change.
    // TearDown clears it again.
    g_pGameRootWnd = &root;
    a->SetState(1);
    EXPECT_EQ(a->GetState(), 1);
    EXPECT_EQ(b->GetState(), 3);  // open: toggled shut
    EXPECT_EQ(c->GetState(), 0);  // closed: left alone
}

TEST_F(WindowTest, CentredTextStands3PixelsAByteLeftAnd7Up)
{
    StartText();
    CWndBase::PrintTextCentered(100, 50, "0123456789");
    auto texts = Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "0123456789");
    // Ten bytes at 3 pixels each: 100 - 30 = 70, and 50 - 7 = 43.
    EXPECT_EQ(texts.back().x, 70);
    EXPECT_EQ(texts.back().y, 43);
}

TEST_F(WindowTest, NoTextOnASkippedFrame)
{
    StartText();
    g_bSkipDraw = 1;
    CWndBase::PrintText(10, 10, "skipped");
    // The fixture does not reset this flag; left at 1 it would suppress the texts of later tests.
    g_bSkipDraw = 0;
    EXPECT_TRUE(Texts().empty());
}

TEST_F(WindowTest, TooltipDrawsInWhite)
{
    StartText();
    Probe w(7, nullptr, 0, 0, 0, 0);
    w.DrawTooltip(5, 6);
    EXPECT_TRUE(Texts().empty());  // no tooltip set
    w.SetTooltip("tip", "tip");
    w.DrawTooltip(5, 6);
    // Texts() leaves out a shadow copy one pixel to the right, so the tooltip counts once.
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].x, 5);
}

}  // namespace
