// The warrior and burrow effects: the dash flash, the bolt from the hand, the
// ground hole and the sinking character.
#pragma once

#include "client/skills/SkillEffect.h"

class CE2fSprite;
struct CDrawTarget;

// Ability 10: one frame per call over the caster; marks the caster on its first frame.
class CWarriorEffect1 : public CPairEffect<1> {
public:
    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quad, const int* list);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

// Nothing starts it: its Start drops the two values it is given, so it follows no one.
class CWarriorEffect2 : public CCharEffect<1> {
public:
    void Start(CEffectManager* manager, int unusedA, int unusedB, CTexQuad* quad, const int* list);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);

private:
    int m_nStepInDirection = 0;
};

// A bolt from the caster's hand to the target's cell; nothing starts it.
class CElectHand : public CPairEffect<1> {
public:
    static constexpr int kMaxBoltPoints = 4;

    void Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quad, const int* list);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
    int GetBoltCount() const { return m_nBoltCount; }
    ScreenPt GetBoltPoint(int k) const { return k >= 0 && k < m_nBoltCount ? m_aBolt[k] : ScreenPt{}; }

private:
    ScreenPt m_aBolt[kMaxBoltPoints];
    int m_nBoltCount = 0;
    PointPairMemo m_direction;
};

// Ability 5: the ground hole, frames 7 to 19 of the burrow-hole set, 150 ms each.
class CBurrow : public CSkillEffect {
public:
    static constexpr int kFirstFrame = 7;
    static constexpr int kLastFrame = 19;

    void Start(CEffectManager* manager, int x, int y, CE2fSprite* sprite, CCharObj* character);
    void Process(const CDrawTarget* target) { Process(LiveFrame(), target); }
    void Process(const EffectFrame& pass, const CDrawTarget* target);

private:
    int m_nX = 0, m_nY = 0;
    CE2fSprite* m_pSprite = nullptr;
    CCharObj* m_pChar = nullptr;
};

// Ability 5: the character sinks; burrowed from frame 2, under ground at the end.
class CBurrowMain : public CSkillEffect {
public:
    void Start(CEffectManager* manager, int x, int y, CTexQuad* quad, const int* list, CCharObj* character);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
    ScreenPt GetWorldPoint() const { return {m_nX, m_nY}; }

private:
    int m_nX = 0, m_nY = 0;
    CTexQuad* m_pQuad = nullptr;
    const int* m_pList = nullptr;
    CCharObj* m_pChar = nullptr;
};

// Started by a starter nothing calls and stepped nowhere: it draws nothing and ends after 3 calls.
class CBurrowMain2 : public CSkillEffect {
public:
    void Start(CEffectManager* manager, int x, int y, int valueA, int valueB);
    void Process();

private:
    int m_nX = 0, m_nY = 0, m_nA = 0, m_nB = 0;
    int m_nCalls = 0;
};

DECLARE_STEP_POOL(CElectHand);
DECLARE_STEP_POOL(CBurrowMain);
DECLARE_STEP_POOL(CWarriorEffect1);
DECLARE_STEP_POOL(CWarriorEffect2);
