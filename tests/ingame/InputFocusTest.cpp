// The keyboard focus: which window takes it, the caret and limit it hands the
// text layer, the Enter it submits, the default focus, and its drawing.
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "client/gfx/GameScreen.h"
#include "client/ingame/InputFocus.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/EditWnd.h"
#include "tests/ingame/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Checks what the global focus object passes between edit windows and the text layer: the buffer,
// caret, limit, submitted command and drawn text. The fixture builds a headless window, a screen
// on it and a text layer on that, then publishes the layer through g_pTextLayer; teardown runs in
// reverse. Focus and default focus are globals pointing at fields that live on a test's stack, so
// both are cleared before and after a test. A recorder hook collects drawn text in m_drawn.
class TestWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Test", "test", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

// An edit window whose Enter returns a second window, whose refresh is counted.
class Refreshed : public CWndBase {
public:
    Refreshed() : CWndBase(9, nullptr, 0, 0, 0, 0) {}
    CWndBase* Refresh() override
    {
        ++refreshes;
        return this;
    }
    int refreshes = 0;
};

// A text box that counts Enters and still runs the base handler. Its id is also the last
// constructor argument, and the submit test finds that number in the command queue.
class Field : public CTextBox {
public:
    Field(int id, int x, int y, int limit) : CTextBox(id, nullptr, x, y, 0, 0, 10, 10, limit, 0, 0, id) {}
    CWndBase* OnEnter() override
    {
        ++enters;
        CTextBox::OnEnter();
        // With no next window set the field returns itself, so it is the one refreshed after a
        // submit.
        return next ? next : this;
    }
    int enters = 0;
    // Not owned; the window must outlive the submit.
    CWndBase* next = nullptr;
};

class InputFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Headless mode is set before the window and screen are created.
        platform::SetHeadless(true);
        platform::ddraw::ResetMachine();
        ASSERT_TRUE(m_window.Make());
        m_screen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        m_text = std::make_unique<CTextLayer>(m_screen.get());
        g_pTextLayer = m_text.get();
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        // Commands left by an earlier test would otherwise be popped before the one a test
        // expects.
        windowtest::DrainCommands();
        platform::SetTextRecorder([this](const char* t, int x, int y, COLORREF c) { m_drawn.push_back({t, x, y, c}); });
    }
    void TearDown() override
    {
        // The recorder captured this fixture, so it is removed before the fixture's members go.
        platform::SetTextRecorder(nullptr);
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        // The global is cleared before the layer is destroyed so that it never points at a dead
        // object. The layer was built on the screen and the screen on the window, which fixes the
        // order below.
        g_pTextLayer = nullptr;
        m_text.reset();
        m_screen.reset();
        m_window.DestroyWindow();
    }
    struct Drawn {
        std::string text;
        int x, y;
        COLORREF color;
    };
    TestWindow m_window;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CTextLayer> m_text;
    std::vector<Drawn> m_drawn;
};

TEST_F(InputFocusTest, StartsWithoutAWindowAtTheCaret100_100)
{
    // A separate object, because the global one may already have had its caret moved by another
    // test.
    CInputFocus fresh;
    EXPECT_EQ(fresh.GetFocus(), nullptr);
    EXPECT_EQ(fresh.GetCaretX(), 100);
    EXPECT_EQ(fresh.GetCaretY(), 100);
    fresh.UpdateCaret();
    fresh.SubmitFocus();  // no window: nothing
    fresh.Draw();
    EXPECT_FALSE(m_text->IsInputActive());
}

TEST_F(InputFocusTest, AWindowThatRefusesTheFocusLeavesTheOldOne)
{
    Field a(148, 10, 20, 10), b(149, 30, 40, 9);
    // SetFocus returns the window holding the focus after the call, so a refusal shows as the old
    // window coming back.
    EXPECT_EQ(g_InputFocus.SetFocus(&a), &a);
    EXPECT_EQ(m_text->GetInputBuffer(), a.GetEditBuffer());
    b.SetCanTakeFocus(0);
    EXPECT_EQ(g_InputFocus.SetFocus(&b), &a);
    EXPECT_EQ(m_text->GetInputBuffer(), a.GetEditBuffer());
    // Null is refused like any other unfit window; only ClearFocus empties the focus.
    EXPECT_EQ(g_InputFocus.SetFocus(nullptr), &a);
    CWndBase plain(7, nullptr, 0, 0, 0, 0);  // takes no focus
    EXPECT_EQ(g_InputFocus.SetFocus(&plain), &a);
    b.SetCanTakeFocus(1);
    EXPECT_EQ(g_InputFocus.SetFocus(&b), &b);
    g_InputFocus.ClearFocus();
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
    EXPECT_EQ(m_text->GetInputBuffer(), b.GetEditBuffer());  // the text layer keeps its buffer
}

TEST_F(InputFocusTest, CaretAndLimitGoToTheTextLayer)
{
    Field a(148, 10, 20, 10);
    std::strcpy(a.GetEditBuffer(), "abc");
    g_InputFocus.SetFocus(&a);
    g_InputFocus.UpdateCaret();
    EXPECT_EQ(g_InputFocus.GetCaretX(), 10);
    EXPECT_EQ(g_InputFocus.GetCaretY(), 20);
    EXPECT_EQ(m_text->GetInputX(), 10);
    EXPECT_EQ(m_text->GetMaxLength(), 9);  // limit - 1 bytes can be typed
    // The caret stands after the text already in the buffer, 3 for "abc".
    EXPECT_EQ(m_text->GetCaret(), 3);
}

TEST_F(InputFocusTest, SubmitRunsEnterThenRefreshesTheWindowItReturns)
{
    Field a(148, 10, 20, 10);
    Refreshed other;
    a.next = &other;
    g_InputFocus.SetFocus(&a);
    // The refresh goes to whatever OnEnter returned, here other and not the field that was
    // submitted.
    g_InputFocus.SubmitFocus();
    EXPECT_EQ(a.enters, 1);
    EXPECT_EQ(other.refreshes, 1);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 148);
}

TEST_F(InputFocusTest, DefaultFocusComesBack)
{
    Field a(148, 10, 20, 10), b(149, 30, 40, 9);
    EXPECT_EQ(g_InputFocus.SetDefaultFocus(&a), &a);
    g_InputFocus.SetFocus(&b);
    g_InputFocus.RestoreDefaultFocus();
    EXPECT_EQ(g_InputFocus.GetFocus(), &a);
    // The input position follows the restored window without an UpdateCaret call: 10 is a's x,
    // where b's is 30.
    EXPECT_EQ(m_text->GetInputX(), 10);
}

TEST_F(InputFocusTest, DrawStartsTheInputAtTheCaretInWhite)
{
    Field a(148, 10, 20, 10);
    std::strcpy(a.GetEditBuffer(), "abc");
    g_InputFocus.SetFocus(&a);
    g_InputFocus.UpdateCaret();
    // A colour other than white, so the white seen below must have been set by Draw.
    m_text->SetColor(10, 20, 30);
    ASSERT_TRUE(m_screen->LockBackBuffer());
    g_pDrawTarget = m_screen->GetDrawTarget();
    g_InputFocus.Draw();
    EXPECT_TRUE(m_text->IsInputActive());
    EXPECT_EQ(m_text->GetInputX(), 10);
    // Draw starts the input with its own limit of 80, which replaces the 9 that came from the
    // field's limit of 10.
    EXPECT_EQ(m_text->GetMaxLength(), 79);  // started with 80
    EXPECT_STREQ(a.GetEditBuffer(), "");     // a started input begins empty
    // The first Draw emptied the buffer. The input is now active, so the second Draw keeps this
    // text and draws it.
    std::strcpy(a.GetEditBuffer(), "abc");
    g_InputFocus.Draw();
    ASSERT_FALSE(m_drawn.empty());
    EXPECT_EQ(m_drawn.back().text, "abc");
    EXPECT_EQ(m_drawn.back().color, RGB(255, 255, 255));
    const size_t drawn = m_drawn.size();
    // This flag is global, so it is put back right after the one Draw it is meant for.
    g_bSkipDraw = 1;
    g_InputFocus.Draw();
    g_bSkipDraw = 0;
    EXPECT_EQ(m_drawn.size(), drawn);  // nothing on a skipped frame
    m_screen->UnlockBackBuffer();
    g_pDrawTarget = nullptr;
    // Ended while the field still exists, since the text layer is using its buffer.
    m_text->EndInput();
}

}  // namespace
