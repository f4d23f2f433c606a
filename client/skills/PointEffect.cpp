#include "client/skills/PointEffect.h"

#include "client/gfx/TexQuad.h"

const PointLook kGumgangLook{-60, -150, 2, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kWarriorEffect3Look{-30, -120, 0, 0, 0, 0, 0, EffectBlend::Modulate, 140};
const PointLook kPriestEffect3Look{-55, -150, 11, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect4Look{-55, -150, 14, 1, 140, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect5Look{-55, -150, 15, 1, 0, 150, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect6Look{-62, -82, 16, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect7Look{-60, -80, 17, 0, 0, 0, 0, EffectBlend::Additive, 10};
const PointLook kPriestEffect8Look{-102, -50, 0, 0, 0, 0, 0, EffectBlend::Additive, 10, 256, 128, 800, 800};
const PointLook kEsperEffect5Look{-100, -115, 0, 0, 0, 0, 0, EffectBlend::Additive, 10};

void CPointEffect::Start(CEffectManager* manager, CCharObj* character, CTexQuad* quad, const int* list)
{
    m_pChar = character;
    m_pQuad = quad;
    m_pList = list;
    Begin(manager, LastIndexOf(quad, list));
}

void CPointEffect::Process(const EffectFrame& pass)
{
    const ScreenPt p = CharPoint(pass, m_pChar, m_look.dx, m_look.dy);
    ClockBegin();
    const bool refused = m_look.refusedAbility != 0 && Refused(pass, m_pChar, m_look.refusedAbility, true);
    if (CTexQuad* q = Frame(m_pQuad, m_pList, m_nIndex)) {
        if (m_look.width)
            q->SetSize(m_look.width, m_look.height);
        const int x = p.x - m_look.drawDx, y = p.y - m_look.drawDy;
        if (m_look.blend == EffectBlend::Modulate)
            q->DrawModulate(x, y);
        else
            q->DrawAdditive(x, y, m_look.tint, m_look.r, m_look.g, m_look.b);
    }
    if (refused) {
        End();
        return;
    }
    ClockAdvance(pass, m_look.stepMs);
    EndIfPast();
}

DEFINE_STEP_POOL(CGumgang);
DEFINE_STEP_POOL(CWarriorEffect3);
DEFINE_STEP_POOL(CPriestEffect3);
DEFINE_STEP_POOL(CPriestEffect4);
DEFINE_STEP_POOL(CPriestEffect5);
DEFINE_STEP_POOL(CPriestEffect6);
DEFINE_STEP_POOL(CPriestEffect7);
DEFINE_STEP_POOL(CPriestEffect8);
DEFINE_STEP_POOL(CEsperEffect5);
