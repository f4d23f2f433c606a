// The esper effects: bolts of light and electricity from caster to target, the
// curse over the target, the electric eye with its chain of sparks, and the
// weakening pair. Ability 33 draws through the single-picture effect.
#pragma once

#include "client/skills/PointEffect.h"

// Abilities 30 (red tint) and 35: before-frames at the caster, one at the midpoint,
// after-frames at the target.
class CLightHandEffect : public CPairEffect<2> {
public:
    explicit CLightHandEffect(int tint) : m_nTint(tint) {}
    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA, const int* listA,
               CTexQuad* quadB, const int* listB);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
    ScreenPt GetMidpoint() const { return m_mid; }

private:
    int m_nTint;
    ScreenPt m_mid;
};

// Abilities 29 (red tint) and 34: before, middle and after sets.
class CElectHandEffect : public CPairEffect<3> {
public:
    explicit CElectHandEffect(int tint) : m_nTint(tint) {}
    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA, const int* listA,
               CTexQuad* quadB, const int* listB, CTexQuad* quadC, const int* listC);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
    ScreenPt GetMidpoint() const { return m_mid; }

private:
    int m_nTint;
    ScreenPt m_mid;
};

class CEsperEffect1 : public CLightHandEffect {
public:
    CEsperEffect1() : CLightHandEffect(1) {}
};
class CEsperEffect6 : public CLightHandEffect {
public:
    CEsperEffect6() : CLightHandEffect(0) {}
};
class CEsperEffect2 : public CElectHandEffect {
public:
    CEsperEffect2() : CElectHandEffect(1) {}
};
class CEsperEffect7 : public CElectHandEffect {
public:
    CEsperEffect7() : CElectHandEffect(0) {}
};

// Ability 31: the dark and the light picture over the cursed character.
class CEsperEffect3 : public CCharEffect<2> {
public:
    void Start(CEffectManager* manager, CCharObj* character, CTexQuad* quadA, CTexQuad* quadB, const int* listA,
               const int* listB);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

// The adjustment of the spark line by the angle from caster to target.
ScreenPt ElectricEyeAdjustment(int theta);

// Ability 32: the electric eye.
class CEsperEffect4 : public CPairEffect<3> {
public:
    static constexpr int kMaxSparks = 20;

    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA, const int* listA,
               CTexQuad* quadB, const int* listB, CTexQuad* quadC, const int* listC);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
    int GetSparkCount() const { return m_nSparks; }
    ScreenPt GetSpark(int k) const { return k >= 0 && k < m_nSparks ? m_aSparks[k] : ScreenPt{}; }

private:
    ScreenPt m_aSparks[kMaxSparks];
    int m_nSparks = 0;
    PointPairMemo m_angle;
};

// Ability 36: darkening over the caster, the weakened target blended.
class CEsperEffect8 : public CPairEffect<2> {
public:
    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA, CTexQuad* quadB,
               const int* listA, const int* listB);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

DECLARE_STEP_POOL(CEsperEffect1);
DECLARE_STEP_POOL(CEsperEffect6);
DECLARE_STEP_POOL(CEsperEffect2);
DECLARE_STEP_POOL(CEsperEffect7);
DECLARE_STEP_POOL(CEsperEffect3);
DECLARE_STEP_POOL(CEsperEffect4);
DECLARE_STEP_POOL(CEsperEffect8);
