/*
 * Plays a cast at the caster, one stage of several copies along the way, and a hit at the target,
 * all on one running frame index. Start keeps both sets and the length; each Process picks the
 * stage from the index. The points of the flight are stored just before they are drawn, so the
 * stages must follow in order.
 */
#include "client/skills/PriestEffect.h"

#include "client/gfx/TexQuad.h"

namespace {
constexpr DWORD kStepMs = 10;
}  // namespace

// The ends are left out. From (0, 0) to (100, 0) gives x = 25, 50, 75; to (200, 0) gives 40, 80,
// 120, 160. The array must hold 4 points.
int FlightPoints(ScreenPt from, ScreenPt to, ScreenPt* points)
{
    const int n = ScreenDistance(from, to) >= 200 ? 4 : 3;
    for (int k = 0; k < n; ++k)
        points[k] = {from.x + (to.x - from.x) * (k + 1) / (n + 1), from.y + (to.y - from.y) * (k + 1) / (n + 1)};
    return n;
}

void CFlightEffect::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA,
                          const int* listA, CTexQuad* quadB, const int* listB)
{
    Keep(caster, target, {quadA, quadB}, {listA, listB});
    m_nFlight = 0;
    // The length comes from the first list alone: 10 frames give last index 19.
    Begin(manager, quadA ? 2 * CountFrames(listA) - 1 : -1);
}

void CFlightEffect::DrawAt(CTexQuad* quad, ScreenPt p) const
{
    if (quad)
        quad->DrawAdditive(p.x, p.y, 0, 0, 0, 0);
}

void CPriestEffect1::Process(const EffectFrame& pass)
{
    const ScreenPt s1 = CharPoint(pass, m_pCaster, -50, -140), s2 = CharPoint(pass, m_pTarget, -40, -90);
    ClockBegin();
    const int i = m_nIndex;
    // Repeated while the index is 8, then frozen, so the copies no longer follow the characters.
    // The index rises by at most one a pass, so 8 cannot be skipped.
    if (i == 8)
        m_nFlight = FlightPoints(s1, s2, m_aFlight);
    if (i < 9) {
        DrawAt(Frame(pass, m_pQuad[0], m_pList[0], i), s1);
    } else if (i == 9) {
        for (int k = 0; k < m_nFlight; ++k)
            DrawAt(Frame(pass, m_pQuad[0], m_pList[0], 9), m_aFlight[k]);
    } else {
        DrawAt(Frame(pass, m_pQuad[1], m_pList[1], i - 10), s2);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

void CPriestEffect2::Process(const EffectFrame& pass)
{
    const ScreenPt s1 = CharPoint(pass, m_pCaster, -25, -100), s2 = CharPoint(pass, m_pTarget, -50, -80);
    ClockBegin();
    const int i = m_nIndex;
    if (i == 9)
        m_nFlight = FlightPoints(s1, s2, m_aFlight);
    if (i < 10) {
        DrawAt(Frame(pass, m_pQuad[0], m_pList[0], i), s1);
    } else if (i == 10) {
        // The copies use frame 0 of the second list; the hit goes on from frame 1 at index 11.
        for (int k = 0; k < m_nFlight; ++k)
            DrawAt(Frame(pass, m_pQuad[1], m_pList[1], 0), m_aFlight[k]);
    } else {
        DrawAt(Frame(pass, m_pQuad[1], m_pList[1], i - 10), s2);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

DEFINE_STEP_POOL(CPriestEffect1);
DEFINE_STEP_POOL(CPriestEffect2);
