// The layer that runs the world update and the in-game interface while the
// object layer is off the screen's layer group.
#pragma once

#include "client/gfx/Layer.h"

class CGameScreen;
class CGameUI;

class CUiOnlyLayer : public CLayer {
public:
    explicit CUiOnlyLayer(CGameScreen* screen);
    virtual ~CUiOnlyLayer();
    int Draw() override;

private:
    CGameScreen* m_pScreen;
    CGameUI* m_pGameUI;
};
