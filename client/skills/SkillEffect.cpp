/*
 * Supplies the out-of-line parts of the pooled effects: counting a list, starting a run, and
 * reading the manager's state for an effect that is stepped alone.
 */
#include "client/skills/SkillEffect.h"

#include "client/gfx/TexQuad.h"
#include "client/skills/EffectManager.h"
#include "client/skills/EffectWorld.h"
#include "client/world/CharObj.h"

#include <cmath>

int CountFrames(const int* list)
{
    int n = 0;
    while (n < kFrameListSize && FrameHandle(list, n) != 0)
        ++n;
    return n;
}

int ScreenDistance(ScreenPt a, ScreenPt b)
{
    // Widened before subtracting, so far-apart points cannot overflow an int.
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

void CSkillEffect::Begin(CEffectManager* manager, int lastIndex, int first)
{
    m_pMgr = manager;
    m_nIndex = first;
    m_nLast = lastIndex;
    m_bActive = 1;
    // A pool element may be reused; clearing the clock makes the new run step on its first pass.
    m_bClockRunning = 0;
    m_bStepNow = 0;
}

EffectFrame CSkillEffect::LiveFrame() const
{
    // Without a manager the refusal count is 0, so Refused answers false.
    return m_pMgr ? m_pMgr->ReadFrame() : EffectFrame{timeGetTime(), 0, 0, 0};
}

bool CSkillEffect::LiveRefused(const CCharObj* character, int ability, bool reset) const
{
    if (!m_pMgr || !character)
        return false;
    CEffectWorld* world = m_pMgr->GetWorld();
    if (!world->IsFailedUse(character->GetObjId(), ability))
        return false;
    if (reset)
        world->ResetFailedUse();
    return true;
}

