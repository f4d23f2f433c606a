// The real game state the built-ins reach, headless: the view with its game
// screen, text layer and object layer, a notice ticker, and a layer that runs the
// script frame inside the screen's frame, with the back buffer locked, as the
// in-game interface's frame does.
#pragma once

#include "client/gfx/GameScreen.h"
#include "client/ingame/NoticeTicker.h"
#include "client/script/ScriptRunner.h"
#include "client/shell/DunmarkView.h"
#include "client/world/ObjLayer.h"
#include "platform/Afx.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace scripttest {

class ScriptFrameLayer : public CLayer {
public:
    ScriptFrameLayer(CGameScreen* screen, CScriptRunner* runner, CNoticeTicker* ticker)
        : m_pScreen(screen), m_pRunner(runner), m_pTicker(ticker)
    {
    }
    int Draw() override
    {
        // A fresh black picture each frame, so a text shows only in the frames that draw it.
        CDrawTarget* target = m_pScreen->GetDrawTarget();
        for (int y = 0; y < 600; ++y)
            std::memset(reinterpret_cast<BYTE*>(target->pPixels) + y * target->nPitch, 0, 1600);
        // One ticker line a frame instead of one a second: the notice tests do not wait on the clock.
        m_pTicker->ScrollLine();
        m_bLockedWhileStepping = m_pScreen->GetLockState() == CGameScreen::kLocked;
        m_pRunner->StepScripts();
        return 1;
    }
    bool m_bLockedWhileStepping = false;

private:
    CGameScreen* m_pScreen;
    CScriptRunner* m_pRunner;
    CNoticeTicker* m_pTicker;
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        ASSERT_TRUE(m_frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pScreen = std::make_unique<CGameScreen>(&m_frame, "Software\\Pelmora\\Zarn");
        m_view->CreateTextAndWorld();
        m_view->m_pObjLayer = std::make_unique<CObjLayer>(Screen(), nullptr);
        Screen()->SetPresentFlag(1);
        g_pNoticeTicker = &m_ticker;
        m_layer = std::make_unique<ScriptFrameLayer>(Screen(), &m_runner, &m_ticker);
        Screen()->AddLayer(m_layer.get());
    }
    void TearDown() override
    {
        if (m_view) {
            if (Screen())
                Screen()->RemoveLayer(m_layer.get());
            m_view->TearDownGame();
            m_view.reset();
        }
        m_frame.DestroyWindow();
        g_pNoticeTicker = nullptr;
    }
    CGameScreen* Screen() { return m_view->GetScreen(); }
    bool DisplayReady() { return Screen()->GetDisplay() && Screen()->GetDisplay()->IsReady(); }
    BYTE* Record() { return m_view->GetObjLayer()->GetMyRecord(); }
    // One game frame: the screen runs its layers (the script frame among them) and presents.
    void Frame() { Screen()->Draw(); }

    CWnd m_frame;
    std::unique_ptr<CDunmarkView> m_view;
    CScriptRunner m_runner;
    CNoticeTicker m_ticker;
    std::unique_ptr<ScriptFrameLayer> m_layer;
};

}  // namespace scripttest
