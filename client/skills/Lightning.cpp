#include "client/skills/Lightning.h"

CLightningEffect g_LightningEffect;

// The bolt itself comes with the effects; until then it never becomes active.
void CLightningEffect::Start(int, int, int, int) {}

void CLightningEffect::Step(CDrawTarget*) {}

void CLightningEffect::Stop() { Deactivate(); }
