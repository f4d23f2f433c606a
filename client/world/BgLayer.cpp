#include "client/world/BgLayer.h"

CBgLayer::CBgLayer(CGameScreen* screen) : m_pScreen(screen)
{
    Reset();
}

CBgLayer::~CBgLayer() = default;

void CBgLayer::Reset()
{
    x = 0;
    y = 0;
}

int CBgLayer::Draw() { return m_bVisible ? 1 : 0; }
