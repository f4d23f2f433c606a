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
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

void CSkillEffect::Begin(CEffectManager* manager, int lastIndex, int first)
{
    m_pMgr = manager;
    m_nIndex = first;
    m_nLast = lastIndex;
    m_bActive = 1;
    m_bClockRunning = 0;
    m_bStepNow = 0;
    m_bStepped = 0;
}

void CSkillEffect::ClockBegin()
{
    if (!m_bClockRunning) {
        // A new run steps on its first frame, as if its last step lay long ago.
        m_bClockRunning = 1;
        m_bStepNow = 1;
        m_bStepped = 0;
    } else if (m_bStepped) {
        m_dwLastStep = m_dwNow;
        m_bStepped = 0;
    }
}

void CSkillEffect::ClockAdvance(DWORD ms)
{
    m_dwNow = timeGetTime();
    if (m_bStepNow || static_cast<DWORD>(m_dwNow - m_dwLastStep) >= ms) {
        ++m_nIndex;
        m_bStepped = 1;
        m_bStepNow = 0;
    }
}

void CSkillEffect::End()
{
    m_nIndex = 0;
    m_bActive = 0;
}

bool CSkillEffect::EndIfPast()
{
    if (m_nIndex <= m_nLast)
        return false;
    End();
    return true;
}

ScreenPt CSkillEffect::WorldPoint(int x, int y) const
{
    // Two separate words: reading the pair back as one would stall on the two stores.
    int sx = x, sy = y;
    if (m_pMgr)
        m_pMgr->WorldToScreen(x, y, &sx, &sy);
    return ScreenPt{sx, sy};
}

ScreenPt CSkillEffect::CharPoint(const CCharObj* character, int dx, int dy) const
{
    if (!character)
        return WorldPoint(dx, dy);
    return WorldPoint(character->GetPixelX() + dx, character->GetPixelY() + dy);
}

bool CSkillEffect::Refused(const CCharObj* character, int ability, bool reset) const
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

CTexQuad* CSkillEffect::Frame(CTexQuad* quad, const int* list, int i)
{
    const int handle = FrameHandle(list, i);
    if (!quad || handle == 0)
        return nullptr;
    quad->SetTexture(handle);
    return quad;
}
