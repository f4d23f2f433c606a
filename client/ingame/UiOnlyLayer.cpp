#include "client/ingame/UiOnlyLayer.h"

#include "client/ingame/GameUI.h"

CUiOnlyLayer::CUiOnlyLayer(CGameScreen* screen) : m_pScreen(screen), m_pGameUI(g_pGameUI)
{
    x = 0;
    y = 0;
}

CUiOnlyLayer::~CUiOnlyLayer() = default;

int CUiOnlyLayer::Draw() { return 1; }
