// The bank and the restart confirmation on the real game screen, headless, with the
// in-game interface's own frame: the posted 123 opens the bank; a deposit and a
// withdrawal send command 15; an empty, a negative and a too large amount are
// refused with notices 158, 177 and 178. Each step leaves a shot of the presented
// picture (written next to the test programs) that the checks read back.
#include "client/gfx/GameScreen.h"
#include "client/ingame/BankWin.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "platform/Afx.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/GameUiTestUtil.h"
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::vector<BYTE>>& Sent()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}
void CatchRequest(const BYTE* data, int length) { Sent().emplace_back(data, data + length); }

// The interface's frame inside the screen's frame: a black picture, the frame's
// mouse events offered to the windows, then the frame.
class InGameLayer : public CLayer {
public:
    explicit InGameLayer(CGameScreen* screen) : m_pScreen(screen) {}
    int Draw() override
    {
        CDrawTarget* target = m_pScreen->GetDrawTarget();
        for (int y = 0; y < 600; ++y)
            std::memset(reinterpret_cast<BYTE*>(target->pPixels) + y * target->nPitch, 0, 1600);
        g_pGameUI->ProcessInput();
        g_pGameUI->RunFrame(target);
        return 1;
    }

private:
    CGameScreen* m_pScreen;
};

// Pictures of one colour each; buttons in four looks.
constexpr uint16_t kBankColour = 0x39E7, kRestartColour = 0x4A49;
constexpr uint16_t kLooks[4] = {0x001F, 0x07E0, 0xF800, 0x8410};

class WindowShots : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetForTest();
        platform::SetHeadless(true);
        auto members = uitest::InGameMembers();
        members["bankwindow.slr"] = uitest::Frames(290, 230, {kBankColour});
        members["optionwinrest.slr"] = uitest::Frames(300, 140, {kRestartColour});
        members["junowin.slr"] = uitest::Frames(150, 90, {0x3333});
        for (const char* b : {"pluswin.slr", "minuswin.slr", "okwin.slr", "cancelwin.slr", "depositbtn.slr",
                              "paymentbtn.slr", "windowclose.slr", "bankslide.slr", "slidebarbtn.slr",
                              "optionwinyes.slr", "optionwinno.slr"})
            members[b] = uitest::Frames(40, 14, {kLooks[0], kLooks[1], kLooks[2], kLooks[3]});
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        g_bInGame = 0;
        g_bSkipDraw = 0;
        g_bScriptUiLock = 0;
        g_bUiPressPending = 0;
        g_nLastKey = 0;
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        ResetMouseEvents();
        ClearMouseButtons();
        Drain();
        ASSERT_TRUE(m_frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pScreen = std::make_unique<CGameScreen>(&m_frame, "Software\\Pelmora\\Zarn");
        m_view->CreateTextAndWorld();
        CreateGameUI(Screen());
        m_view->m_pObjLayer = std::make_unique<CObjLayer>(Screen(), nullptr);
        // After the object layer, whose constructor forgets the own character.
        m_me.GetRecord()->SetI16(kRecLevel, 20);
        g_pMyChar = &m_me;
        g_pGameUI->CreateWindows();
        Screen()->SetPresentFlag(1);
        m_layer = std::make_unique<InGameLayer>(Screen());
        Screen()->AddLayer(m_layer.get());
        Sent().clear();
        g_pfnRequestObserver = CatchRequest;
        g_NoticeList.Clear();
    }
    void TearDown() override
    {
        g_pfnRequestObserver = nullptr;
        if (m_view) {
            if (Screen())
                Screen()->RemoveLayer(m_layer.get());
            m_view->TearDownGame();
            m_view.reset();
        }
        DeleteGameUI();
        g_pMyChar = nullptr;
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        g_bInGame = 0;
        g_nLastKey = 0;
        ResetMouseEvents();
        Drain();
        m_frame.DestroyWindow();
        m_archive.reset();
    }
    CGameScreen* Screen() { return m_view->GetScreen(); }
    static void Drain()
    {
        while (g_CommandQueue.PopCommand() != -1) {
        }
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            Screen()->Draw();
            g_nLastKey = 0;
            ResetMouseEvents();
        }
    }
    void Post(int command)
    {
        g_CommandQueue.PushCommand(command);
        Frames(6);
    }
    // The presented picture, written as a shot and read back as the runs read theirs.
    runtest::Shot ShotOf(const char* name)
    {
        const std::string path = std::string(BRAMWOLD_BIN_DIR) + "/" + name;
        EXPECT_TRUE(platform::WritePng565(path, platform::LastPresentedPicture().data(), 800, 600, 1600));
        return runtest::ReadShot(path);
    }
    static bool Open(int id) { return g_pGameUI->IsWindowOpen(id); }
    CBankWin* Bank() { return dynamic_cast<CBankWin*>(g_pGameUI->FindWindow(kWndBank)); }
    static std::string LastNotice()
    {
        const CNoticeList::Slot* s = g_NoticeList.GetLine(0);
        return s ? s->text : "";
    }
    static std::string StringText(int n)
    {
        char text[128] = {};
        LoadString(nullptr, UINT(n), text, sizeof text);
        return text;
    }
    bool DisplayReady() { return Screen()->GetDisplay() && Screen()->GetDisplay()->IsReady(); }

    std::unique_ptr<spritetest::TempArchive> m_archive;
    CWnd m_frame;
    std::unique_ptr<CDunmarkView> m_view;
    CCharObj m_me;
    std::unique_ptr<InGameLayer> m_layer;
};

// Pixels in the box of the 565 colour as the screen draws windows over black: three
// quarters of it, give or take a step a channel.
int Exactly(const runtest::Shot& s, int x0, int y0, int x1, int y1, uint16_t colour)
{
    const int r = (colour >> 11) * 3 / 4, g = ((colour >> 5) & 63) * 3 / 4, b = (colour & 31) * 3 / 4;
    return s.CountRgb(x0, y0, x1, y1, r - 1, r + 1, g - 1, g + 1, b - 1, b + 1);
}
// A button's normal look (blue) drawn three quarters over its window: blue in every pixel.
int NormalLook(const runtest::Shot& s, int x0, int y0, int x1, int y1)
{
    return s.CountRgb(x0, y0, x1, y1, 0, 5, 0, 12, 20, 31);
}
// Text drawn over the picture: pixels of neither the picture's colour nor black.
int Text(const runtest::Shot& s, int x0, int y0, int x1, int y1, uint16_t picture)
{
    return (x1 - x0) * (y1 - y0) - Exactly(s, x0, y0, x1, y1, picture) - s.CountRgb(x0, y0, x1, y1, 0, 0, 0, 0, 0, 0);
}

TEST_F(WindowShots, BankDepositWithdrawAndRefusals)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    m_me.GetRecord()->SetI32(kRecMoney, 20000);
    m_me.GetRecord()->SetI32(kRecBank, 7000);
    Frames(3);
    Post(123);
    ASSERT_TRUE(Open(kWndBank));
    // The window at (233, 93), its buttons in the normal look, the bank's 7000 and the carried 20000.
    const runtest::Shot open = ShotOf("shots-bank.png");
    ASSERT_TRUE(open.Valid());
    EXPECT_GT(Exactly(open, 233, 93, 233 + 290, 93 + 160, kBankColour), 30000) << "the bank's picture";
    EXPECT_EQ(NormalLook(open, 233 + 86, 93 + 168, 233 + 126, 93 + 182), 40 * 14) << "deposit";
    EXPECT_EQ(NormalLook(open, 233 + 26, 93 + 168, 233 + 66, 93 + 182), 40 * 14) << "withdraw";
    EXPECT_GT(Text(open, 233 + 110, 93 + 89, 233 + 160, 93 + 103, kBankColour), 10) << "the bank's amount";
    EXPECT_GT(Text(open, 233 + 110, 93 + 135, 233 + 160, 93 + 149, kBankColour), 10) << "the carried amount";

    // A deposit of 5000: command 15 sub-code 1 with the amount, the window closing.
    Bank()->SetText("5000");
    Post(125);
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{15, 1, 0x88, 0x13, 0, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(Open(kWndBank));
    // A withdrawal of 7000: sub-code 2.
    Post(123);
    ASSERT_TRUE(Open(kWndBank));
    Bank()->SetText("7000");
    Post(124);
    ASSERT_EQ(Sent().size(), 2u);
    EXPECT_EQ(Sent()[1], (std::vector<BYTE>{15, 2, 0x58, 0x1B, 0, 0, 0, 0, 0, 0}));

    // Refusals keep the window open and send nothing; the notice shows on the screen.
    struct Refusal {
        const char* text;
        int command, notice;
        const char* shot;
    };
    const Refusal refusals[] = {{"", 125, 158, "shots-bank-158.png"},
                                {"-5", 124, 177, "shots-bank-177.png"},
                                {"99999999999", 125, 178, "shots-bank-178.png"}};
    for (const Refusal& r : refusals) {
        if (!Open(kWndBank))
            Post(123);
        ASSERT_TRUE(Open(kWndBank));
        g_NoticeList.Clear();
        Bank()->SetText(r.text);
        Post(r.command);
        EXPECT_EQ(Sent().size(), 2u) << r.notice;
        EXPECT_EQ(LastNotice(), StringText(r.notice));
        EXPECT_TRUE(Open(kWndBank)) << r.notice;
        const runtest::Shot shot = ShotOf(r.shot);
        ASSERT_TRUE(shot.Valid());
        EXPECT_GT(Exactly(shot, 233, 93, 233 + 290, 93 + 160, kBankColour), 20000) << r.notice;
    }
}

TEST_F(WindowShots, RestartConfirmationAndItsNo)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    Frames(3);
    g_pGameUI->OpenWindow(kWndRestart);
    Frames(6);
    ASSERT_TRUE(Open(kWndRestart));
    const runtest::Shot open = ShotOf("shots-restart.png");
    ASSERT_TRUE(open.Valid());
    EXPECT_GT(Exactly(open, 233, 93, 233 + 300, 93 + 80, kRestartColour), 20000) << "at (233, 93)";
    EXPECT_EQ(NormalLook(open, 233 + 92, 93 + 86, 233 + 132, 93 + 100), 40 * 14) << "yes";
    EXPECT_EQ(NormalLook(open, 233 + 155, 93 + 86, 233 + 195, 93 + 100), 40 * 14) << "no";
    Post(184);
    EXPECT_FALSE(Open(kWndRestart)) << "no closes it";
    const runtest::Shot closed = ShotOf("shots-restart-no.png");
    ASSERT_TRUE(closed.Valid());
    EXPECT_EQ(Exactly(closed, 233, 93, 233 + 300, 93 + 80, kRestartColour), 0);
}

}  // namespace
