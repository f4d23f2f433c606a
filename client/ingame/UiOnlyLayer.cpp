/*
 * Runs one interface frame in a fixed order: world clock, input, notices, then the interface's own
 * frame. The interface pointer is copied at construction, so a layer built while g_pGameUI is null
 * skips input and frame for good.
 */
#include "client/ingame/UiOnlyLayer.h"

#include "client/ingame/GameUI.h"
#include "client/gfx/GameScreen.h"
#include "client/shell/DunmarkView.h"
#include "client/text/OverlayList.h"
#include "client/world/ObjLayer.h"

CUiOnlyLayer::CUiOnlyLayer(CGameScreen* screen) : m_pScreen(screen), m_pGameUI(g_pGameUI)
{
    x = 0;
    y = 0;
}

CUiOnlyLayer::~CUiOnlyLayer() = default;

int CUiOnlyLayer::Draw() { return Run(g_pDrawTarget); }

int CUiOnlyLayer::Run(CDrawTarget* target)
{
    if (CObjLayer* layer = g_pView ? g_pView->GetObjLayer() : nullptr)
        layer->UpdateClock();
    if (m_pGameUI)
        m_pGameUI->ProcessInput();
    g_NoticeList.Draw();
    if (m_pGameUI)
        m_pGameUI->RunFrame(target);
    return 1;
}
