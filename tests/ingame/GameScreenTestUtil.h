// The in-game interface on the real game screen, headless: a view with its text
// layer and world, the interface and its windows over an archive of window
// pictures, an object layer without a map, and a layer that runs the interface's
// frame the way the object layer does. Every request is caught as bytes and the
// presented picture can be written as a shot and read back.
#pragma once

#include "client/gfx/GameScreen.h"
#include "platform/Gdi.h"
#include "client/shell/DunmarkView.h"
#include "platform/Afx.h"
#include "tests/ingame/GameUiTestUtil.h"
#include "tests/ingame/RunTestUtil.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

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

inline std::vector<std::vector<BYTE>>& SentRequests()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}
inline void CatchSentRequest(const BYTE* data, int length) { SentRequests().emplace_back(data, data + length); }

class GameScreenTest : public ::testing::Test {
protected:
    // The test's own archive members over the interface's (added before anything loads).
    virtual void AddMembers(std::map<std::string, writers::Bytes>&) {}
    // After the object layer and before the windows are built.
    virtual void BeforeWindows() {}

    void SetUp() override
    {
        platform::ResetForTest();
        platform::SetHeadless(true);
        auto members = InGameMembers();
        AddMembers(members);
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        ResetFrameGlobals();
        DrainCommands();
        ASSERT_TRUE(m_frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pScreen = std::make_unique<CGameScreen>(&m_frame, "Software\\Pelmora\\Zarn");
        m_view->CreateTextAndWorld();
        CreateGameUI(Screen());
        m_view->m_pObjLayer = std::make_unique<CObjLayer>(Screen(), nullptr);
        // After the object layer, whose constructor forgets the own character.
        m_me.GetRecord()->SetI16(kRecLevel, 20);
        g_pMyChar = &m_me;
        BeforeWindows();
        g_pGameUI->CreateWindows();
        Screen()->SetPresentFlag(1);
        m_layer = std::make_unique<InGameLayer>(Screen());
        Screen()->AddLayer(m_layer.get());
        SentRequests().clear();
        g_pfnRequestObserver = CatchSentRequest;
        g_NoticeList.Clear();
    }
    void TearDown() override
    {
        g_pfnRequestObserver = nullptr;
        platform::SetTextRecorder(nullptr);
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
        ResetFrameGlobals();
        DrainCommands();
        m_frame.DestroyWindow();
        m_archive.reset();
    }

    CGameScreen* Screen() { return m_view->GetScreen(); }
    bool DisplayReady() { return Screen()->GetDisplay() && Screen()->GetDisplay()->IsReady(); }
    static bool Open(int id) { return g_pGameUI->IsWindowOpen(id); }
    static void Drain() { DrainCommands(); }
    static std::vector<std::vector<BYTE>>& Sent() { return SentRequests(); }
    static std::string LastNotice() { return NewestNotice(); }
    static std::string StringText(int n) { return StringTableText(n); }

    // One game frame; afterwards the frame's key and mouse events are spent, as the view's frame step leaves them.
    void Frame()
    {
        Screen()->Draw();
        g_nLastKey = 0;
        ResetMouseEvents();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    void Post(int command)
    {
        g_CommandQueue.PushCommand(command);
        Frames(6);
    }
    // The presented picture, written next to the test programs as a shot and read back as the runs read theirs.
    runtest::Shot ShotOf(const char* name)
    {
        const std::string path = std::string(BRAMWOLD_BIN_DIR) + "/" + name;
        EXPECT_TRUE(platform::WritePng565(path, platform::LastPresentedPicture().data(), 800, 600, 1600));
        return runtest::ReadShot(path);
    }

    std::unique_ptr<spritetest::TempArchive> m_archive;
    CWnd m_frame;
    std::unique_ptr<CDunmarkView> m_view;
    CCharObj m_me;
    std::unique_ptr<InGameLayer> m_layer;
};

}  // namespace uitest
