// The world's edits: which of the options window's name boxes or the chat main
// window's name field holds the keyboard focus, Tab walking the name boxes and
// leaving the name field for the chat line, and those edits taking no tab spaces.
#include "client/ingame/ChatWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/OptionWin.h"
#include "client/shell/Dunmark.h"
#include "client/text/KeyComb.h"
#include "client/text/TextLayer.h"
#include "client/world/ObjLayer.h"

#include "tests/ingame/SocialWinFixture.h"

#include <cstring>
#include <memory>

namespace {

using socialtest::SocialWinTest;

constexpr int kScanTab = 15;

// Opens the options window and the chat main window together and feeds them a key table and a text
// layer owned by the fixture, so each test sets the focus and the keys by hand.
class EditFocusTest : public SocialWinTest {
protected:
    void SetUp() override
    {
        SocialWinTest::SetUp();
        std::memset(m_keys, 0, sizeof m_keys);
        m_lastKey = 0;
        // The key code now reads through pointers into this fixture, so TearDown must take them
        // back before the members go.
        SetKeyTable(m_keys, &m_lastKey);
        m_text = std::make_unique<CTextLayer>(nullptr);
        g_pTextLayer = m_text.get();
        // The last test replaces both hooks. They are globals, so TearDown puts the saved values
        // back for later tests.
        m_savedTabs = g_pfnFocusTakesTabs;
        m_savedInGame = g_pfnInGame;
        OpenNow(kWndOptions);
        OpenNow(CChatMainWnd::kId);
        Drain();
    }
    void TearDown() override
    {
        g_pfnFocusTakesTabs = m_savedTabs;
        g_pfnInGame = m_savedInGame;
        // The focus refers to one of the interface's windows, so it is dropped before the base
        // fixture tears down.
        g_InputFocus.ClearFocus();
        // The global is cleared before the layer it points to is destroyed.
        g_pTextLayer = nullptr;
        m_text.reset();
        SetKeyTable(nullptr, nullptr);
        SocialWinTest::TearDown();
    }
    // The name boxes have consecutive child ids, so i counts from 0 to kNames - 1.
    CWndBase* OptionEdit(int i) { return Win<COptionWin>(kWndOptions)->FindChild(COptionWin::kFirstNameId + i); }
    // This window is both the parent of the name field and, as a focus target itself, the chat
    // line.
    CWndBase* ChatWindow() { return m_ui->GetRoot().FindChild(CChatMainWnd::kId); }
    CWndBase* ChatNameEdit() { return ChatWindow()->FindChild(CChatEdit::kId); }
    // Sets the held state and the last key together, as a real press would show in both.
    void PressTab()
    {
        m_keys[kScanTab] = 1;
        m_lastKey = kScanTab;
    }
    void ReleaseTab()
    {
        m_keys[kScanTab] = 0;
        m_lastKey = 0;
    }

    int m_keys[256] = {};
    int m_lastKey = 0;
    std::unique_ptr<CTextLayer> m_text;
    bool (*m_savedTabs)() = nullptr;
    bool (*m_savedInGame)() = nullptr;
};

TEST_F(EditFocusTest, TheFocusedEditIsNamedByItsPlace)
{
    EXPECT_EQ(m_layer->GetFocusedEdit(), 0);
    for (int i = 0; i < COptionWin::kNames; ++i) {
        ASSERT_NE(OptionEdit(i), nullptr);
        g_InputFocus.SetFocus(OptionEdit(i));
        ASSERT_EQ(g_InputFocus.GetFocus(), OptionEdit(i));
        // The result is the box index plus one, since 0 is kept for no such edit.
        EXPECT_EQ(m_layer->GetFocusedEdit(), i + 1) << "field " << 126 + i;
    }
    g_InputFocus.SetFocus(ChatNameEdit());
    ASSERT_EQ(g_InputFocus.GetFocus(), ChatNameEdit());
    // The name field gives 1 just as the first name box does, so a caller can't tell the two apart
    // by this number alone.
    EXPECT_EQ(m_layer->GetFocusedEdit(), 1);
    // The chat line itself is no such edit: its keys stay world keys outside chat mode.
    g_InputFocus.SetFocus(ChatWindow());
    ASSERT_EQ(g_InputFocus.GetFocus(), ChatWindow());
    EXPECT_EQ(m_layer->GetFocusedEdit(), 0);
}

TEST_F(EditFocusTest, AnEditOfAWindowNoLongerShownTakesNoWorldInput)
{
    // Closing the options window keeps its edit's focus while the chat window is open.
    g_InputFocus.SetFocus(OptionEdit(2));
    ASSERT_EQ(m_layer->GetFocusedEdit(), 3);
    m_ui->SetWindowState(kWndOptions, kWndClosing);
    // The focus is still on the box, so the 0 below comes from the state of its window and not
    // from a lost focus.
    ASSERT_EQ(g_InputFocus.GetFocus(), OptionEdit(2));
    EXPECT_EQ(m_layer->GetFocusedEdit(), 0);
    m_ui->SetWindowState(kWndOptions, kWndClosed);
    EXPECT_EQ(m_layer->GetFocusedEdit(), 0);
}

TEST_F(EditFocusTest, TabWalksTheNameBoxesRoundAndLeavesTheNameFieldForTheChatLine)
{
    g_InputFocus.SetFocus(OptionEdit(0));
    // Without a Tab press nothing moves.
    EXPECT_EQ(m_layer->CycleEditFocus(), 1);
    EXPECT_EQ(g_InputFocus.GetFocus(), OptionEdit(0));
    // Takes one step for each box, so the last one has step % kNames equal to 0 and must land on
    // the first box again.
    for (int step = 1; step <= COptionWin::kNames; ++step) {
        PressTab();
        EXPECT_EQ(m_layer->CycleEditFocus(), 0);
        EXPECT_EQ(g_InputFocus.GetFocus(), OptionEdit(step % COptionWin::kNames)) << "step " << step;
        // A held Tab moves once.
        EXPECT_EQ(m_layer->CycleEditFocus(), 1);
        ReleaseTab();
        // This call lets CycleEditFocus see Tab up between two presses; the next press then counts
        // as new and not as held.
        m_layer->CycleEditFocus();
    }
    g_InputFocus.SetFocus(ChatNameEdit());
    PressTab();
    EXPECT_EQ(m_layer->CycleEditFocus(), 0);
    // The name field does not join the round of the name boxes: Tab hands the focus to its parent
    // window.
    EXPECT_EQ(g_InputFocus.GetFocus(), ChatWindow());
}

TEST_F(EditFocusTest, TheWorldsEditsTakeNoTabSpacesWhileOtherEditsDo)
{
    // The hook is a plain function pointer, so the lambda must stay without captures.
    g_pfnInGame = [] { return true; };
    g_pfnFocusTakesTabs = WorldEditTakesTabs;
    char buffer[256] = {};
    struct Case {
        const char* name;
        CWndBase* focus;
        // The expected buffer after a, b and Tab. In the chat line the Tab becomes six spaces,
        // which makes eight characters; in the name edits it adds nothing.
        const char* typed;
    } cases[] = {
        {"first name box", OptionEdit(0), "ab"},
        {"last name box", OptionEdit(5), "ab"},
        {"chat name field", ChatNameEdit(), "ab"},
        {"chat line", ChatWindow(), "ab      "},
    };
    for (const Case& c : cases) {
        g_InputFocus.SetFocus(c.focus);
        ASSERT_EQ(g_InputFocus.GetFocus(), c.focus) << c.name;
        // Cleared for each case, so text typed for the one before can't make the comparison pass.
        std::memset(buffer, 0, sizeof buffer);
        m_text->SetInputBuffer(buffer);
        m_text->StartInput(0, 0, 40);
        m_text->OnChar('a', "a", 0);
        m_text->OnChar('b', "b", 0);
        m_text->OnChar(9, "\t", 0);
        EXPECT_STREQ(buffer, c.typed) << c.name;
        m_text->EndInput();
    }
}

}  // namespace
