// The background layer: the map terrain drawn under the objects. The terrain is
// not built yet; until it is, the layer draws nothing.
#pragma once

#include "client/gfx/Layer.h"

class CGameScreen;

class CBgLayer : public CLayer {
public:
    explicit CBgLayer(CGameScreen* screen);
    virtual ~CBgLayer();

    int Draw() override;
    void Reset();
    void SetVisible(int visible) { m_bVisible = visible; }
    void SetBattleDraw(int battle) { m_bBattle = battle; }

private:
    CGameScreen* m_pScreen;
    int m_bVisible = 1;
    int m_bBattle = 0;
};
