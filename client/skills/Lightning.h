// The lightning bolt between two screen points. Nothing in the client starts it;
// the in-game interface steps or stops it every frame.
#pragma once

#include "client/skills/Effect.h"

struct CDrawTarget;

class CLightningEffect : public CEffect {
public:
    void Start(int x, int y, int endX, int endY);
    // One frame of the bolt into the target while it is active.
    void Step(CDrawTarget* target);
    void Stop();
};

extern CLightningEffect g_LightningEffect;
