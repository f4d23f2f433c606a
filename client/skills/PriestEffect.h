// The priest effects that fly from the caster to the target: the fireball and
// the iceball. The healing, recovery, counter and large-quad lights are
// single-picture effects (PointEffect.h).
#pragma once

#include "client/skills/PointEffect.h"

// The points between the two ends of a flight: 3, or 4 when they are 200 pixels apart or more.
int FlightPoints(ScreenPt from, ScreenPt to, ScreenPt* points);

class CFlightEffect : public CPairEffect<2> {
public:
    static constexpr int kMaxFlightPoints = 5;

    int GetFlightCount() const { return m_nFlight; }
    ScreenPt GetFlightPoint(int k) const { return k >= 0 && k < m_nFlight ? m_aFlight[k] : ScreenPt{}; }
    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA, const int* listA,
               CTexQuad* quadB, const int* listB);

protected:
    void DrawAt(CTexQuad* quad, ScreenPt p) const;

    ScreenPt m_aFlight[kMaxFlightPoints];
    int m_nFlight = 0;
};

// Ability 12: the fireball.
class CPriestEffect1 : public CFlightEffect {
public:
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

// Ability 13: the iceball.
class CPriestEffect2 : public CFlightEffect {
public:
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

DECLARE_STEP_POOL(CPriestEffect1);
DECLARE_STEP_POOL(CPriestEffect2);
