// Containers: ownership and the 128-child limit, lookup, the routing of mouse
// events to the topmost child, state broadcasts, Escape; and the window stack.
#include "client/ui/Container.h"
#include "tests/ui/UiTestUtil.h"

using namespace uitest;

namespace {

// Count of live Spy objects. SetUp puts it back to 0, as a static keeps its value from one test to
// the next.
int s_nAlive = 0;

// A child that records which events reach it and consumes clicks inside its box.
class Spy : public CWndBase {
public:
    // The default box is empty, so no point passes the test in Hit and such a Spy records events
    // without consuming them.
    Spy(int id, RECT box = {0, 0, 0, 0}) : CWndBase(id, nullptr, 0, 0, 0, 0), m_box(box) { ++s_nAlive; }
    ~Spy() override { --s_nAlive; }
    int OnLButtonDown(int x, int y) override { return Hit("down", x, y); }
    int OnLButtonUp(int x, int y) override { return Hit("up", x, y); }
    int OnLButtonDblClk(int x, int y) override { return Hit("dbl", x, y); }
    int OnMouseMove(int x, int y) override { return Hit("move", x, y); }
    int OnRButtonDown(int x, int y) override { return Hit("rdown", x, y); }
    int OnRButtonUp(int x, int y) override { return Hit("rup", x, y); }
    std::vector<std::string> seen;

private:
    // Records the event before looking at the box, so a miss shows in seen too. The right and
    // bottom edges are outside: a box of 0 to 100 takes 99 but not 100.
    int Hit(const char* what, int x, int y)
    {
        seen.push_back(what);
        return m_box.left <= x && x < m_box.right && m_box.top <= y && y < m_box.bottom;
    }
    RECT m_box;
};

// A window whose Escape posts a command instead of closing (as the market's does).
class EscapePoster : public CWndBase {
public:
    EscapePoster(int id, int command) : CWndBase(id, nullptr, 0, 0, 0, 0), m_nCommand(command) {}
    // Returns the window's own id, which the container hands back from its own OnEscape, and
    // leaves the state alone.
    int OnEscape() override
    {
        g_CommandQueue.PushCommand(m_nCommand);
        return m_nId;
    }

private:
    int m_nCommand;
};

class ContainerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        s_nAlive = 0;
    }
};

// Add takes ownership through the unique_ptr, so a refused child is deleted during the call and
// the result is null. AddChild drops its child in the same way, and the count stays at 128.
TEST_F(ContainerTest, The129thChildIsDestroyedNotKept)
{
    {
        CWndContainer root;
        for (int i = 0; i < 128; ++i) ASSERT_NE(root.Add(std::make_unique<Spy>(100 + i)), nullptr);
        EXPECT_EQ(root.GetChildCount(), 128);
        EXPECT_EQ(root.Add(std::make_unique<Spy>(999)), nullptr);
        root.AddChild(std::make_unique<Spy>(998));
        EXPECT_EQ(root.GetChildCount(), 128);
        EXPECT_EQ(s_nAlive, 128);  // both refused children are gone already
        EXPECT_EQ(root.FindChild(999), nullptr);
    }
    EXPECT_EQ(s_nAlive, 0);  // the container deletes its children
}

TEST_F(ContainerTest, FindChildReturnsTheFirstOfTwoWithOneId)
{
    CWndContainer root;
    auto* first = root.Add(std::make_unique<Spy>(5));
    root.Add(std::make_unique<Spy>(5));
    EXPECT_EQ(root.FindChild(5), first);
    EXPECT_EQ(root.FindChild(6), nullptr);
}

TEST_F(ContainerTest, FindChildDoesNotSearchDeeper)
{
    CWndContainer root;
    auto* inner = root.Add(std::make_unique<CWndContainer>(10, nullptr, 0, 0, 0, 0));
    inner->Add(std::make_unique<Spy>(11));
    EXPECT_EQ(root.FindChild(11), nullptr);
    EXPECT_NE(inner->FindChild(11), nullptr);
}

// Later children lie on top. (60, 60) is in both boxes and the click stops at the upper one; (10,
// 10) misses the upper box, so the walk goes on to the lower; (300, 300) misses both and the
// result is 0.
TEST_F(ContainerTest, TheTopmostOverlappingChildGetsTheClick)
{
    CWndContainer root;
    auto* lower = root.Add(std::make_unique<Spy>(20, RECT{0, 0, 100, 100}));
    auto* upper = root.Add(std::make_unique<Spy>(21, RECT{50, 50, 150, 150}));
    lower->SetState(2);
    upper->SetState(2);
    EXPECT_EQ(root.OnLButtonDown(60, 60), 1);
    EXPECT_EQ(upper->seen, std::vector<std::string>{"down"});
    EXPECT_TRUE(lower->seen.empty());
    // Not consumed by the upper one: the lower one is asked next.
    EXPECT_EQ(root.OnLButtonDown(10, 10), 1);
    EXPECT_EQ(lower->seen, std::vector<std::string>{"down"});
    EXPECT_EQ(root.OnLButtonDown(300, 300), 0);
}

struct RouteCase {
    const char* name;
    int (CWndBase::*event)(int, int);
    bool reachesClosed;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

class ClosedChildRouting : public ContainerTest, public ::testing::WithParamInterface<RouteCase> {};

// The child keeps the state 0 it was made with, and the point is inside its box, so its state
// alone decides whether it sees the event.
TEST_P(ClosedChildRouting, OnlyClicksSkipClosedChildren)
{
    CWndContainer root;
    auto* closed = root.Add(std::make_unique<Spy>(30, RECT{0, 0, 100, 100}));
    (root.*GetParam().event)(10, 10);
    EXPECT_EQ(!closed->seen.empty(), GetParam().reachesClosed);
}

INSTANTIATE_TEST_SUITE_P(Container, ClosedChildRouting,
                         ::testing::Values(RouteCase{"left_press", &CWndBase::OnLButtonDown, false},
                                           RouteCase{"left_release", &CWndBase::OnLButtonUp, false},
                                           RouteCase{"double_click", &CWndBase::OnLButtonDblClk, false},
                                           RouteCase{"move", &CWndBase::OnMouseMove, true},
                                           RouteCase{"right_press", &CWndBase::OnRButtonDown, true},
                                           RouteCase{"right_release", &CWndBase::OnRButtonUp, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A container made without arguments acts as the root: it hands the state to its children and
// stays at 0. One made with an id takes the state itself.
TEST_F(ContainerTest, RootPassesStatesOnButKeepsItsOwn)
{
    CWndContainer root;
    auto* a = root.Add(std::make_unique<Spy>(40));
    auto* b = root.Add(std::make_unique<Spy>(41));
    root.SetState(1);
    EXPECT_EQ(root.GetState(), 0);
    EXPECT_EQ(a->GetState(), 1);
    EXPECT_EQ(b->GetState(), 1);
    CWndContainer inner(50, nullptr, 0, 0, 0, 0);
    inner.SetState(1);
    EXPECT_EQ(inner.GetState(), 1);
}

// Ids 118 and 2 are passed over by Escape; with nothing else open the result is 0.
TEST_F(ContainerTest, EscapeLeavesTheHudAndTheChatWindow)
{
    CWndContainer root;
    root.Add(std::make_unique<Spy>(118))->SetState(2);
    root.Add(std::make_unique<Spy>(2))->SetState(2);
    EXPECT_EQ(root.OnEscape(), 0);
    EXPECT_EQ(root.FindChild(118)->GetState(), 2);
    EXPECT_EQ(root.FindChild(2)->GetState(), 2);
}

// The walk runs from the last child added to the first and stops at one window per key press. 61
// is only opening (state 1) but counts as open, so it goes to 3, closing, and 60 stays open.
TEST_F(ContainerTest, EscapeClosesTheTopmostOpenWindow)
{
    CWndContainer root;
    auto* older = root.Add(std::make_unique<Spy>(60));
    auto* newer = root.Add(std::make_unique<Spy>(61));
    root.Add(std::make_unique<Spy>(62));  // closed: skipped
    older->SetState(2);
    newer->SetState(1);
    EXPECT_EQ(root.OnEscape(), 61);
    EXPECT_EQ(newer->GetState(), 3);
    EXPECT_EQ(older->GetState(), 2);
}

TEST_F(ContainerTest, EscapeOfAPostingWindowPostsWithoutClosing)
{
    CWndContainer root;
    auto* market = root.Add(std::make_unique<EscapePoster>(58, 71));
    market->SetState(2);
    EXPECT_EQ(root.OnEscape(), 58);
    EXPECT_EQ(market->GetState(), 2);
    EXPECT_EQ(Posted(), std::vector<int>{71});
}

TEST_F(ContainerTest, CloseAllSparesHudAndChat)
{
    CWndContainer root;
    for (int id : {118, 2, 70, 71}) root.Add(std::make_unique<Spy>(id))->SetState(2);
    EXPECT_EQ(root.IsAnyChildOpen(), 1);
    root.CloseAll();
    EXPECT_EQ(root.FindChild(118)->GetState(), 2);
    EXPECT_EQ(root.FindChild(2)->GetState(), 2);
    EXPECT_EQ(root.FindChild(70)->GetState(), 3);
    EXPECT_EQ(root.FindChild(71)->GetState(), 3);
    // CloseAll only starts the closing, and no Update runs here to finish it, so the test sets 0
    // itself. Windows 118 and 2 are still at 2, yet they do not count as open children.
    root.FindChild(70)->SetState(0);
    root.FindChild(71)->SetState(0);
    EXPECT_EQ(root.IsAnyChildOpen(), 0);
}

TEST_F(ContainerTest, InventoryLockSkipsAMissingWindow)
{
    CWndContainer root;
    auto* inv = root.Add(std::make_unique<Spy>(200));
    root.SetInventoryLock(1);  // no window 4: skipped
    EXPECT_EQ(inv->IsLocked(), 1);
}

TEST_F(ContainerTest, DrawDrawsChildrenInInsertionOrder)
{
    spritetest::Canvas canvas;
    canvas.Fill(0);
    CWndContainer root;
    auto* below = root.Add(std::make_unique<CWndBase>(70, "data\\win.slr", 0, 0, 0, 0));
    auto* above = root.Add(std::make_unique<CWndBase>(71, "data\\btn.slr", 0, 0, 0, 0));
    below->SetState(2);
    above->SetState(2);
    root.Draw(canvas.Target());
    // A reference picture of the lower window alone: (5, 5) must differ from it because the second
    // sprite covers that point, while (50, 30) must match because the lower one still shows there.
    spritetest::Canvas alone;
    alone.Fill(0);
    CWndBase only(72, "data\\win.slr", 0, 0, 0, 0);
    only.SetState(2);
    only.Draw(alone.Target());
    EXPECT_NE(canvas.At(5, 5), alone.At(5, 5));  // the later child lies over it
    EXPECT_EQ(canvas.At(50, 30), alone.At(50, 30));
}

TEST_F(ContainerTest, StackSendsTheMouseToTheFrontOnly)
{
    CWndStack stack(3, 80, 0, 0, 0, 0);
    EXPECT_EQ(stack.GetOrder(0), 0);
    // Moves slot 2 to the front and keeps the others in their order: 0, 1, 2 becomes 2, 0, 1.
    stack.BringToFront(2);
    EXPECT_EQ(stack.GetOrder(0), 2);
    EXPECT_EQ(stack.GetOrder(1), 0);
    EXPECT_EQ(stack.GetOrder(2), 1);
    stack.BringToFront(7);  // not in the order
    EXPECT_EQ(stack.GetOrder(0), 2);
    EXPECT_EQ(stack.OnLButtonDown(1, 1), 0);  // empty slots
    // No slot holds a window, so drawing has to skip them and leave the null target untouched.
    stack.Draw(nullptr);
}

}  // namespace
