// Real windows on a headless game screen: a log-in-like window over a title,
// drawn into the screen's back buffer, the click that the topmost window takes,
// and the focus moving between two fields.
#include "client/ui/Button.h"
#include "client/ui/EditWnd.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>

using namespace uitest;

namespace {

class ScreenTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        StartText();
        // The title: a 100 x 50 frame at (0, 0) with a button at (10, 20).
        m_title = m_root.Add(std::make_unique<CEditWnd>(143, "data\\win.slr", 0, 0, 0, 698, 0));
        m_titleButton = m_title->Add(std::make_unique<CImgButton>(0, "data\\btn.slr", m_title, 10, 20, 203));
        // The log-in window over it at (50, 10), with an ID and a password field.
        m_login = m_root.Add(std::make_unique<CEditWnd>(144, "data\\win.slr", 50, 10, -400, 10, 0));
        m_id = m_login->Add(std::make_unique<CTextBox>(148, m_login, 5, 5, 0, 0, 60, 12, 10, 50, 10, 206));
        m_password = m_login->Add(std::make_unique<CPasswordBox>(149, m_login, 5, 25, 0, 0, 60, 12, 9, 50, 10, 206));
        m_title->SetState(1);
        m_login->SetState(1);
    }
    void Frame() { DrawFrame(m_root); }

    CWndContainer m_root;
    CEditWnd* m_title = nullptr;
    CImgButton* m_titleButton = nullptr;
    CEditWnd* m_login = nullptr;
    CTextBox* m_id = nullptr;
    CPasswordBox* m_password = nullptr;
};

TEST_F(ScreenTest, WindowsDrawOpenWithTheirFieldsAndThePasswordMasked)
{
    std::strcpy(m_id->GetEditBuffer(), "tester");
    std::strcpy(m_password->GetEditBuffer(), "test1234");
    Frame();
    EXPECT_EQ(m_title->GetState(), 2);
    EXPECT_EQ(m_login->GetState(), 2);
    EXPECT_NE(Pixel(5, 5), 0);      // the title alone
    EXPECT_NE(Pixel(140, 40), 0);   // the log-in window alone
    EXPECT_EQ(Pixel(160, 40), 0);   // beyond both
    // Where the two overlap the later one is blended over the first: brighter than either alone.
    EXPECT_GT(Pixel(98, 12), Pixel(5, 5));
    bool idShown = false, starsShown = false, secretShown = false;
    for (const Drawn& d : Texts()) {
        idShown |= d.text == "tester" && d.x == 55 && d.y == 15;
        starsShown |= d.text == "********" && d.x == 55 && d.y == 35;
        secretShown |= d.text.find("test1234") != std::string::npos;
    }
    EXPECT_TRUE(idShown);
    EXPECT_TRUE(starsShown);
    EXPECT_FALSE(secretShown);
    if (const char* dir = std::getenv("BRAMWOLD_UI_SHOT_DIR")) {
        CDrawTarget* t = m_screen->GetDrawTarget();
        platform::WritePng565(std::string(dir) + "/toolkit.png", t->pPixels, 800, 600, t->nPitch);
    }
}

TEST_F(ScreenTest, TheTopmostWindowTakesTheClick)
{
    Frame();
    // The title's button at (10, 20)-(30, 30) lies under the log-in window from x = 50 only: free here.
    EXPECT_EQ(m_root.OnLButtonDown(15, 25), 1);
    EXPECT_EQ(m_titleButton->IsPressed(), 1);
    EXPECT_EQ(m_root.OnLButtonUp(15, 25), 1);
    EXPECT_EQ(Posted(), std::vector<int>{203});
    // Move the log-in window over the button: its frame now takes the press (below its fields).
    m_login->SetOpenPos(0, 10);
    m_login->StartMove();
    g_nUiFrameStep = 10;
    Frame();
    ASSERT_EQ(m_login->GetPos().x, 0);
    EXPECT_EQ(m_root.OnLButtonDown(15, 29), 1);
    EXPECT_EQ(m_titleButton->IsPressed(), 0);
    m_root.OnLButtonUp(15, 29);
    EXPECT_TRUE(Posted().empty());
    // Closed, it no longer takes clicks: the button below gets them again.
    m_login->SetState(3);
    Frame();
    EXPECT_EQ(m_login->GetState(), 0);
    EXPECT_EQ(m_root.OnLButtonDown(15, 29), 1);
    EXPECT_EQ(m_titleButton->IsPressed(), 1);
}

TEST_F(ScreenTest, ClickingAFieldMovesTheFocusAndTheInput)
{
    Frame();
    EXPECT_EQ(m_root.OnLButtonDown(70, 20), 1);  // inside the ID field
    EXPECT_EQ(g_InputFocus.GetFocus(), m_id);
    EXPECT_EQ(m_text->GetInputBuffer(), m_id->GetEditBuffer());
    m_text->StartInput(g_InputFocus.GetCaretX(), g_InputFocus.GetCaretY(), 80);
    m_text->OnChar('a', "a", 0);
    m_text->OnChar('b', "b", 0);
    EXPECT_STREQ(m_id->GetEditBuffer(), "ab");
    // The next field takes the focus and is emptied, as a Tab does; the first keeps its text.
    std::strcpy(m_password->GetEditBuffer(), "old");
    m_password->TakeFocus();
    m_password->Clear();
    EXPECT_EQ(g_InputFocus.GetFocus(), m_password);
    EXPECT_STREQ(m_password->GetEditBuffer(), "");
    EXPECT_EQ(m_text->GetInputY(), 35);
    EXPECT_EQ(m_text->GetMaxLength(), 8);
    m_text->OnChar('z', "z", 0);
    EXPECT_STREQ(m_password->GetEditBuffer(), "z");
    EXPECT_STREQ(m_id->GetEditBuffer(), "ab");
    EXPECT_EQ(Posted(), std::vector<int>{0});
    m_text->EndInput();
}

}  // namespace
