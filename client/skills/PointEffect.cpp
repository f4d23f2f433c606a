/*
 * Plays one frame list over one character, driven by a PointLook that gives offset, blend, tint
 * and step time. Start keeps the character and the list and sets the last index; every Process
 * then draws the current frame and moves the clock, until the index passes the last one or the
 * ability is refused. The templates pass their look as a constant to the shared Step, and the
 * pools at the end call their Process.
 */
#include "client/skills/PointEffect.h"

#include "client/gfx/TexQuad.h"

const PointLook kGumgangLook{-60, -150, 2, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kWarriorEffect3Look{-30, -120, 0, 0, 0, 0, 0, EffectBlend::Modulate, 140};
const PointLook kPriestEffect3Look{-55, -150, 11, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect4Look{-55, -150, 14, 1, 140, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect5Look{-55, -150, 15, 1, 0, 150, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect6Look{-62, -82, 16, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect7Look{-60, -80, 17, 0, 0, 0, 0, EffectBlend::Additive, 10};
// The only look with a draw offset and a size: the quad is set to 800 x 800 and drawn 256 left of
// and 128 above the point, so its corner lies (-358, -178) from the character.
const PointLook kPriestEffect8Look{-102, -50, 0, 0, 0, 0, 0, EffectBlend::Additive, 10, 256, 128, 800, 800};
const PointLook kEsperEffect5Look{-100, -115, 0, 0, 0, 0, 0, EffectBlend::Additive, 10};

void CPointEffect::Start(CEffectManager* manager, CCharObj* character, CTexQuad* quad, const int* list)
{
    Keep(character, {quad}, {list});
    // Without a quad the last index is -1, so the first step draws nothing and ends the effect.
    Begin(manager, LastIndexOf(quad, list));
}

// Inlined into both steps below.
inline void CPointEffect::Step(const EffectFrame& pass, const PointLook& look)
{
    const ScreenPt p = CharPoint(pass, m_pChar, look.dx, look.dy);
    ClockBegin();
    // Asked with reset, so a matching record is used up here. The current frame is still drawn
    // below before the effect ends.
    const bool refused = look.refusedAbility != 0 && Refused(pass, m_pChar, look.refusedAbility, true);
    if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], m_nIndex)) {
        if (look.width)
            q->SetSize(look.width, look.height);
        const int x = p.x - look.drawDx, y = p.y - look.drawDy;
        if (look.blend == EffectBlend::Modulate)
            q->DrawModulate(x, y);
        else
            q->DrawAdditive(x, y, look.tint, look.r, look.g, look.b);
    }
    if (refused) {
        End();
        return;
    }
    // Drawing comes before the advance, so frame 0 is seen although a new run's clock steps at
    // once.
    ClockAdvance(pass, look.stepMs);
    EndIfPast();
}

void CPointEffect::Process(const EffectFrame& pass) { Step(pass, m_look); }

template <const PointLook& Look>
void CPointEffectOf<Look>::Process(const EffectFrame& pass)
{
    Step(pass, Look);
}

template class CPointEffectOf<kGumgangLook>;
template class CPointEffectOf<kWarriorEffect3Look>;
template class CPointEffectOf<kPriestEffect3Look>;
template class CPointEffectOf<kPriestEffect4Look>;
template class CPointEffectOf<kPriestEffect5Look>;
template class CPointEffectOf<kPriestEffect6Look>;
template class CPointEffectOf<kPriestEffect7Look>;
template class CPointEffectOf<kPriestEffect8Look>;
template class CPointEffectOf<kEsperEffect5Look>;

DEFINE_STEP_POOL(CGumgang);
DEFINE_STEP_POOL(CWarriorEffect3);
DEFINE_STEP_POOL(CPriestEffect3);
DEFINE_STEP_POOL(CPriestEffect4);
DEFINE_STEP_POOL(CPriestEffect5);
DEFINE_STEP_POOL(CPriestEffect6);
DEFINE_STEP_POOL(CPriestEffect7);
DEFINE_STEP_POOL(CPriestEffect8);
DEFINE_STEP_POOL(CEsperEffect5);
