// The chat windows: the fading overlay of the chat window, the chat main
// window's list of the newest lines in its colours, its tabs, the partner's
// name field, the shared edit buffer and the focus on opening.
#include "client/ingame/ChatLine.h"
#include "client/ingame/ChatWindows.h"
#include "client/ui/Button.h"
#include "platform/Text.h"
#include "tests/ingame/ShownTextFixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using showntext::Shown;

// Drives the real chat window and chat main window together and compares the text they draw, with
// its place and colour. Lines enter through the chat window's AddLine; drawing that window shows
// the fading overlay, while Refresh on the opened main window fills its list from the same lines.
// The two also share one edit buffer, and the main window is given the chat window when it is
// built. Tests open the main window with SetState(kWndOpening), which moves the focus and silences
// the overlay, so the order of adding, opening and refreshing matters.
class ChatWindowsTest : public showntext::ShownTextTest {
protected:
    void SetUp() override
    {
        ShownTextTest::SetUp();
        m_ui = std::make_unique<CGameUI>(nullptr);
        g_pGameUI = m_ui.get();
        g_pGameRootWnd = &m_ui->GetRoot();
        auto chat = std::make_unique<CChatWnd>();
        // The plain pointer is taken while the window is still held here: the main window needs it
        // now, yet the chat window joins the root after it.
        m_chat = chat.get();
        m_main = m_ui->GetRoot().Add(std::make_unique<CChatMainWnd>(m_chat));
        m_ui->GetRoot().AddChild(std::move(chat));
        m_ui->m_wChatNewLine = 0;
        m_ui->m_wNoticeCount = 1;
        m_ui->m_nChatScroll = 0;
        std::memset(g_szWhisperTarget, 0, sizeof g_szWhisperTarget);
    }
    void TearDown() override
    {
        g_pGameRootWnd = nullptr;
        g_pGameUI = nullptr;
        // A test may leave the main window focused, so the focus is dropped before m_ui destroys
        // that window.
        g_InputFocus.ClearFocus();
        m_ui.reset();
        ShownTextTest::TearDown();
    }
    // One drawn frame of the chat window.
    std::vector<Shown> Frame()
    {
        // Forgets earlier drawing, so the result holds this frame alone. Drawing also advances the
        // fade, which makes each call count as a frame.
        m_shown.clear();
        m_chat->Draw(nullptr);
        return Drawn();
    }
    std::unique_ptr<CGameUI> m_ui;
    CChatWnd* m_chat = nullptr;
    CChatMainWnd* m_main = nullptr;
};

TEST_F(ChatWindowsTest, ChatWindowStartsOpenAndMainClosed)
{
    // These are the states the constructors leave, as SetUp opens or closes neither window.
    EXPECT_EQ(m_chat->GetState(), kWndOpen);
    EXPECT_EQ(m_main->GetState(), kWndClosed);
    EXPECT_EQ(m_chat->GetLimit(), 80);
    POINT caret{};
    m_chat->GetCaretPos(&caret);
    EXPECT_EQ(caret.x, 147);
    EXPECT_EQ(caret.y, 514);
}

TEST_F(ChatWindowsTest, FiveLinesFadeOneAfter120Frames)
{
    for (int i = 1; i <= 5; ++i)
        m_chat->AddLine(("line" + std::to_string(i)).c_str(), 100);
    // Drawn from the newest up, 16 pixels a line: index 0 is at y 92 and index 4 at 92 - 4 * 16 =
    // 28.
    auto first = Frame();
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(first[0].text, "line5") << "the newest is the lowest";
    EXPECT_EQ(first[0].x, 40);
    EXPECT_EQ(first[0].y, 92);
    EXPECT_EQ(first[4].text, "line1");
    EXPECT_EQ(first[4].y, 28);
    // Runs frames 2 to 119, so the next call is the 120th and already shows one line fewer.
    for (int i = 2; i < 120; ++i)
        Frame();
    auto faded = Frame();
    ASSERT_EQ(faded.size(), 4u);
    EXPECT_EQ(faded[0].text, "line5");
    EXPECT_EQ(faded[0].y, 76) << "moved up by 16 pixels";
    // After a fade, a new line does not join the four still showing: it appears alone on the
    // lowest row.
    m_chat->AddLine("new", 100);
    auto alone = Frame();
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].text, "new");
    EXPECT_EQ(alone[0].y, 92);
}

TEST_F(ChatWindowsTest, OverlayColoursAndTheReplyCode)
{
    const int codes[] = {100, 101, 102, 103, 198};
    for (int code : codes)
        m_chat->AddLine(("c" + std::to_string(code)).c_str(), code);
    const COLORREF overlay[] = {RGB(255, 255, 255), RGB(250, 100, 250), RGB(250, 200, 150), RGB(255, 255, 0),
                                RGB(255, 255, 255)};
    auto frame = Frame();
    ASSERT_EQ(frame.size(), 5u);
    // The overlay draws the newest first, so code i, added in order, is at 4 - i: code 100 is
    // frame[4].
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(frame[size_t(4 - i)].color, overlay[i]) << codes[i];
    // Reply code 198 is white in the overlay but has a colour of its own in the list, whereas the
    // whisper code 101 looks the same in both. An unknown code such as 7 falls back to white.
    EXPECT_EQ(ListLineColor(198), RGB(159, 186, 197));
    EXPECT_EQ(ListLineColor(101), RGB(250, 100, 250));
    EXPECT_EQ(OverlayLineColor(7), RGB(255, 255, 255));
}

TEST_F(ChatWindowsTest, NoOverlayWhileTheMainWindowIsOpen)
{
    m_chat->AddLine("hello", 100);
    // Opening is enough; the overlay does not wait until the window is fully open.
    m_main->SetState(kWndOpening);
    EXPECT_TRUE(Frame().empty());
}

TEST_F(ChatWindowsTest, OpeningTheMainWindowTakesTheFocusOnTheSharedBuffer)
{
    // Typed text is put in first, so the empty buffer checked below proves that opening cleared
    // it.
    std::strcpy(m_chat->GetEditBuffer(), "half typed");
    m_main->SetState(kWndOpening);
    EXPECT_EQ(g_InputFocus.GetFocus(), m_main);
    EXPECT_EQ(m_main->GetEditBuffer(), m_chat->GetEditBuffer());
    EXPECT_EQ(g_pTextLayer->GetInputBuffer(), m_chat->GetEditBuffer());
    EXPECT_STREQ(m_chat->GetEditBuffer(), "") << "opening empties the text input";
    // Opening only asks for the scroll; the next Refresh carries it out and clears the flag.
    EXPECT_EQ(m_main->IsScrollToEnd(), 1);
}

TEST_F(ChatWindowsTest, ListShowsThe28NewestLinesAtItsEnd)
{
    // Thirty lines against a list of 28 push out l1 and l2. The last one gets the reply code so
    // that its colour can be told from the whispers.
    for (int i = 1; i <= 30; ++i)
        m_chat->AddLine(("l" + std::to_string(i)).c_str(), i == 30 ? 198 : 101);
    m_main->SetState(kWndOpening);
    m_shown.clear();
    m_main->Refresh();
    CChatLineList* list = m_main->GetList();
    ASSERT_EQ(list->GetCount(), 28);
    EXPECT_STREQ(list->GetItemText(0), "l3");
    EXPECT_STREQ(list->GetItemText(27), "l30");
    // Twelve rows fit, so the end is reached at row 28 - 12 = 16, which holds l19.
    EXPECT_EQ(list->GetFirstRow(), 16) << "scrolled to its end";
    EXPECT_EQ(m_main->IsScrollToEnd(), 0);
    std::vector<Shown> rows;
    for (const Shown& s : Drawn())
        if (s.x == 147)
            rows.push_back(s);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].text, "l19");
    EXPECT_EQ(rows[0].y, 335);
    EXPECT_EQ(rows[11].text, "l30");
    EXPECT_EQ(rows[11].y, 335 + 14 * 11);
    EXPECT_EQ(rows[11].color, RGB(159, 186, 197));
    EXPECT_EQ(rows[10].color, RGB(250, 100, 250));
}

TEST_F(ChatWindowsTest, RefreshMakesTheNameFieldThePartnerAndMarksTheTab)
{
    std::strcpy(g_szWhisperTarget, "old");
    m_main->SetState(kWndOpening);
    m_main->GetNameEdit()->SetText("someonewithalongname");
    EXPECT_STREQ(m_main->GetNameEdit()->GetEditBuffer(), "someonewit") << "the field keeps its 10 bytes";
    // The flags are set directly, so the buttons still show the old choice until Refresh. The
    // chosen tab is the disabled one, here index 2 for wall.
    m_ui->m_bTabGeneral = 0;
    m_ui->m_bTabWall = 1;
    m_main->Refresh();
    EXPECT_STREQ(g_szWhisperTarget, "someonewit");
    EXPECT_EQ(m_main->GetTab(0)->GetButtonState(), kButtonNormal);
    EXPECT_EQ(m_main->GetTab(2)->GetButtonState(), kButtonDisabled);
    // An empty field clears the partner too, so Refresh copies the field without checking for
    // text.
    m_main->GetNameEdit()->SetText("");
    m_main->Refresh();
    EXPECT_STREQ(g_szWhisperTarget, "") << "even an empty name";
}

TEST_F(ChatWindowsTest, ClosedMainWindowLeavesThePartner)
{
    std::strcpy(g_szWhisperTarget, "bob");
    // The main window was never opened here, so Refresh must not copy its name field over the
    // partner chosen elsewhere.
    m_main->Refresh();
    EXPECT_STREQ(g_szWhisperTarget, "bob");
}

TEST_F(ChatWindowsTest, EscapeAsksForTheClose)
{
    EXPECT_EQ(m_main->OnEscape(), 3);
    // Comparing the whole list also proves that nothing but command 193 was posted.
    EXPECT_EQ(Posted(), std::vector<int>{193});
}

TEST_F(ChatWindowsTest, NameFieldCaret)
{
    POINT caret{};
    m_main->GetNameEdit()->GetCaretPos(&caret);
    EXPECT_EQ(caret.x, 263);
    EXPECT_EQ(caret.y, 313);
}

}  // namespace
