// The layer that runs the world update and the in-game interface while the
// object layer is off the screen's layer group.
#pragma once

#include "client/gfx/Layer.h"

class CGameScreen;
class CGameUI;
struct CDrawTarget;

class CUiOnlyLayer : public CLayer {
public:
    explicit CUiOnlyLayer(CGameScreen* screen);
    virtual ~CUiOnlyLayer();
    // The layer's draw: Run on the game screen's drawing target.
    int Draw() override;
    // The world clock, the interface's input and frame and the notice list, without the world; 1.
    int Run(CDrawTarget* target);

private:
    CGameScreen* m_pScreen;
    CGameUI* m_pGameUI;
};
