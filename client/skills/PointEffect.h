// The single-picture class-skill effects: one frame list drawn over one
// character, each class with its own offset, blend, tint, step and refusal.
#pragma once

#include "client/skills/SkillEffect.h"

enum class EffectBlend { Additive, Modulate };

struct PointLook {
    int dx, dy;
    // The ability whose refusal ends the effect (0: none).
    int refusedAbility;
    int tint, r, g, b;
    EffectBlend blend;
    DWORD stepMs;
    // Drawn at the screen point less this, at this size when it is not 0.
    int drawDx = 0, drawDy = 0;
    int width = 0, height = 0;
};

class CPointEffect : public CCharEffect<1> {
public:
    explicit CPointEffect(const PointLook& look) : m_look(look) {}
    void Start(CEffectManager* manager, CCharObj* character, CTexQuad* quad, const int* list);
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);

protected:
    // The step in the look given: the classes below hand their own look, so a pool's
    // loop reads offsets, blend and refusal as constants instead of through each element.
    void Step(const EffectFrame& pass, const PointLook& look);

private:
    const PointLook& m_look;
};

extern const PointLook kGumgangLook, kWarriorEffect3Look, kPriestEffect3Look, kPriestEffect4Look,
    kPriestEffect5Look, kPriestEffect6Look, kPriestEffect7Look, kPriestEffect8Look, kEsperEffect5Look;

// A single-picture effect of one look.
template <const PointLook& Look>
class CPointEffectOf : public CPointEffect {
public:
    CPointEffectOf() : CPointEffect(Look) {}
    void Process() { Process(LiveFrame()); }
    void Process(const EffectFrame& pass);
};

// Ability 2: the gathering aura over the caster.
class CGumgang : public CPointEffectOf<kGumgangLook> {};
// Ability 45: the failure cloud over the caster, 140 ms a frame.
class CWarriorEffect3 : public CPointEffectOf<kWarriorEffect3Look> {};
class CPriestEffect3 : public CPointEffectOf<kPriestEffect3Look> {};
class CPriestEffect4 : public CPointEffectOf<kPriestEffect4Look> {};
class CPriestEffect5 : public CPointEffectOf<kPriestEffect5Look> {};
class CPriestEffect6 : public CPointEffectOf<kPriestEffect6Look> {};
class CPriestEffect7 : public CPointEffectOf<kPriestEffect7Look> {};
class CPriestEffect8 : public CPointEffectOf<kPriestEffect8Look> {};
class CEsperEffect5 : public CPointEffectOf<kEsperEffect5Look> {};

extern template class CPointEffectOf<kGumgangLook>;
extern template class CPointEffectOf<kWarriorEffect3Look>;
extern template class CPointEffectOf<kPriestEffect3Look>;
extern template class CPointEffectOf<kPriestEffect4Look>;
extern template class CPointEffectOf<kPriestEffect5Look>;
extern template class CPointEffectOf<kPriestEffect6Look>;
extern template class CPointEffectOf<kPriestEffect7Look>;
extern template class CPointEffectOf<kPriestEffect8Look>;
extern template class CPointEffectOf<kEsperEffect5Look>;

DECLARE_STEP_POOL(CGumgang);
DECLARE_STEP_POOL(CWarriorEffect3);
DECLARE_STEP_POOL(CPriestEffect3);
DECLARE_STEP_POOL(CPriestEffect4);
DECLARE_STEP_POOL(CPriestEffect5);
DECLARE_STEP_POOL(CPriestEffect6);
DECLARE_STEP_POOL(CPriestEffect7);
DECLARE_STEP_POOL(CPriestEffect8);
DECLARE_STEP_POOL(CEsperEffect5);
