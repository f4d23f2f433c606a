/*
 * Plays short sprite effects around characters: an additive flash, a bolt from hand to target, and
 * the hole and sinking picture of a burrow. Each Start stores its inputs and hands Begin the last
 * index; Process then turns world points into screen points for the given pass, draws the picture
 * for m_nIndex, moves the index on and ends the effect. Most step by a clock, but CWarriorEffect1
 * moves one index per call and CBurrowMain2 only counts calls. CBurrow and CBurrowMain both react
 * to a refused burrow, and CBurrowMain alone changes the character and the underground state.
 */
#include "client/skills/WarriorEffect.h"

#include "client/gfx/SpritesEx.h"
#include "client/gfx/TexQuad.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/skills/EffectWorld.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"

#include <cmath>

namespace {
constexpr DWORD kStepMs = 10;
constexpr DWORD kBurrowStepMs = 150;
}  // namespace

// ---- CWarriorEffect1 ---------------------------------------------------------------------------

void CWarriorEffect1::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quad,
                            const int* list)
{
    Keep(caster, target, {quad}, {list});
    Begin(manager, LastIndexOf(quad, list));
}

// No clock is used here, so the speed follows the rate of calls.
void CWarriorEffect1::Process(const EffectFrame& pass)
{
    const ScreenPt p = CharPoint(pass, m_pCaster, -100, -25);
    // The index grows on each call, so the flag is set on the first call only. This must stay
    // ahead of the increment below.
    if (m_nIndex == 0 && m_pMgr)
        m_pMgr->GetWorld()->SetWarriorEffectFlag(m_pCaster, 1);
    if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], m_nIndex))
        q->DrawAdditive(p.x, p.y, 0, 0, 0, 0);
    // The test comes after the increment, so the picture at the last index is not drawn: with a
    // last index of 5, indexes 0 to 4 are shown and the fifth call ends the effect.
    ++m_nIndex;
    // Reaching the last index ends it: an empty list (last index -1) ends at once.
    if (m_nIndex >= m_nLast)
        End();
}

// ---- CWarriorEffect2 ---------------------------------------------------------------------------

void CWarriorEffect2::Start(CEffectManager* manager, int, int, CTexQuad* quad, const int* list)
{
    Keep(nullptr, {quad}, {list});
    m_nStepInDirection = 0;
    // The last index is 8 because each direction owns nine pictures, 0 to 8, in the list.
    Begin(manager, 8);
}

void CWarriorEffect2::Process(const EffectFrame& pass)
{
    ClockBegin();
    if (m_pChar) {
        const int px = m_pChar->GetPixelX(), py = m_pChar->GetPixelY();
        const int d = GetDirection16(px, py, px + 80, py + 145) / 2;
        const ScreenPt p = WorldPoint(pass, px + 80, py + 145);
        // The list is laid out direction by direction, nine entries each: direction 3 at index 4
        // reads entry 3 * 9 + 4 = 31.
        if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], d * 9 + m_nIndex))
            q->DrawAdditive(p.x, p.y, 0, 0, 0, 0);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- CElectHand --------------------------------------------------------------------------------

namespace {
struct Offset {
    int dx, dy;
};
// Rows: indexes 0 and 11, 1, 2, 3 and 10; columns: direction 0-7.
constexpr Offset kHandOffsets[4][8] = {
    {{-50, -20}, {-40, -20}, {0, -25}, {0, 0}, {-20, 20}, {-40, 50}, {-80, 20}, {-70, -25}},
    {{-40, -15}, {-30, -15}, {5, -25}, {0, 0}, {-15, 15}, {-30, 40}, {-100, 10}, {-80, -30}},
    {{-30, -10}, {-20, -10}, {10, -10}, {0, 0}, {-10, 10}, {-20, 30}, {-90, 0}, {-90, -35}},
    {{-20, -5}, {-10, -5}, {5, -5}, {0, 0}, {-5, 5}, {-10, 20}, {-70, -10}, {-50, 0}},
};

// Gives the shift of the hand picture for a frame index and direction. Indexes without a row, such
// as 4 to 9 and 12 onward, get no shift, and a direction outside 0-7 is caught before it can index
// the table.
Offset HandOffset(int index, int d)
{
    if (d < 0 || d > 7)
        return {0, 0};
    switch (index) {
    case 0:
    case 11: return kHandOffsets[0][d];
    case 1: return kHandOffsets[1][d];
    case 2: return kHandOffsets[2][d];
    case 3:
    case 10: return kHandOffsets[3][d];
    default: return {0, 0};
    }
}
}  // namespace

void CElectHand::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quad, const int* list)
{
    Keep(caster, target, {quad}, {list});
    // Clears the points of an earlier run, so index 12 draws none until index 11 has set them.
    m_nBoltCount = 0;
    Begin(manager, LastIndexOf(quad, list));
}

void CElectHand::Process(const EffectFrame& pass)
{
    // The hand starts 80 left of and 30 above the caster's pixel position.
    int hx = -80, hy = -30;
    if (m_pCaster) {
        hx += m_pCaster->GetPixelX();
        hy += m_pCaster->GetPixelY();
    }
    int ex = 0, ey = 0;
    CBgLayer* bg = pass.bg;
    if (m_pTarget) {
        ex = m_pTarget->GetPixelX();
        ey = m_pTarget->GetPixelY();
        // Going to a cell and back replaces the target's exact position with that of its cell, so
        // the bolt's end moves only when the target changes cell. Without a background layer the
        // pixel position is used as it is.
        if (bg) {
            int cx = 0, cy = 0;
            bg->ScreenToCell(ex, ey, &cx, &cy);
            bg->CellToWorld(cx, cy, &ex, &ey);
        }
    }
    ex -= 80;
    ey -= 130;
    ScreenPt hand = WorldPoint(pass, hx, hy);
    const ScreenPt end = WorldPoint(pass, ex, ey);
    // Sixteen directions are halved to the eight columns of kHandOffsets.
    const int d = m_direction.Get(hand.x, hand.y, end.x, end.y, GetDirection16) / 2;
    const Offset off = HandOffset(m_nIndex, d);
    ClockBegin();
    // Index 11 sets the points that index 12 draws. They split the way from hand to end evenly,
    // leaving out both ends: from x 100 to x 300 on one height the distance is 200, so n is 4 and
    // the points lie at 140, 180, 220 and 260. A shorter way gets three points, at its quarters. n
    // must not exceed kMaxBoltPoints.
    if (m_nIndex == 11) {
        hand.x += off.dx;
        hand.y += off.dy;
        const int n = ScreenDistance(hand, end) >= 200 ? 4 : 3;
        for (int k = 0; k < n; ++k)
            m_aBolt[k] = {hand.x + (end.x - hand.x) * (k + 1) / (n + 1), hand.y + (end.y - hand.y) * (k + 1) / (n + 1)};
        m_nBoltCount = n;
    }
    if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], m_nIndex)) {
        // Indexes 0-3 and 10 add the shift here. Index 11 already added it to hand above, so
        // adding it again would move the picture twice; 4 to 9 have none.
        if (m_nIndex <= 3 || m_nIndex == 10)
            q->DrawAdditive(hand.x + off.dx, hand.y + off.dy, 0, 0, 0, 0);
        else if (m_nIndex <= 11)
            q->DrawAdditive(hand.x, hand.y, 0, 0, 0, 0);
        else if (m_nIndex == 12)
            for (int k = 0; k < m_nBoltCount; ++k)
                q->DrawAdditive(m_aBolt[k].x, m_aBolt[k].y, 0, 0, 0, 0);
        else
            q->DrawAdditive(end.x, end.y, 0, 0, 0, 0);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- CBurrow -----------------------------------------------------------------------------------

void CBurrow::Start(CEffectManager* manager, int x, int y, CE2fSprite* sprite, CCharObj* character)
{
    m_nX = x;
    m_nY = y - 20;
    m_pSprite = sprite;
    m_pChar = character;
    // Passes a first index as well, so the run begins at frame 7 instead of 0.
    Begin(manager, kLastFrame, kFirstFrame);
}

void CBurrow::Process(const EffectFrame& pass, const CDrawTarget* target)
{
    const ScreenPt p = WorldPoint(pass, m_nX, m_nY);
    ClockBegin();
    // A refused burrow leaves the record for the sinking effect to take.
    const bool refused = Refused(pass, m_pChar, 5, false);
    // Only the drawing is skipped here; the clock below still runs, so the hole keeps its pace on
    // frames that are not drawn.
    if (!g_bSkipDraw && target && m_pSprite)
        if (CE2fFrame* frame = m_pSprite->GetFrame(m_nIndex))
            frame->DrawPlain(p.x - frame->m_ptHotspot.x, p.y - frame->m_ptHotspot.y, target);
    // The test waits until after the drawing, so a refused burrow still shows its current frame
    // once more.
    if (refused) {
        End();
        return;
    }
    ClockAdvance(pass, kBurrowStepMs);
    EndIfPast();
}

// ---- CBurrowMain -------------------------------------------------------------------------------

void CBurrowMain::Start(CEffectManager* manager, int x, int y, CTexQuad* quad, const int* list, CCharObj* character)
{
    m_nX = x - 75;
    m_nY = y - 85;
    m_pQuad = quad;
    m_pList = list;
    m_pChar = character;
    Begin(manager, LastIndexOf(quad, list));
}

void CBurrowMain::Process(const EffectFrame& pass)
{
    const ScreenPt p = WorldPoint(pass, m_nX, m_nY);
    CObjLayer* layer = m_pMgr ? m_pMgr->GetObjLayer() : nullptr;
    // Passing true takes the refusal record that CBurrow leaves in place.
    const bool refused = Refused(pass, m_pChar, 5, true);
    if (refused) {
        // Undoes what this effect may have set already: the burrowed mark from index 2 and the
        // underground state.
        if (m_pChar)
            m_pChar->SetBurrowed(0);
        if (m_pMgr)
            m_pMgr->GetWorld()->SetUnderground(layer, 0);
    }
    ClockBegin();
    if (CTexQuad* q = Frame(pass, m_pQuad, m_pList, m_nIndex))
        q->DrawInvDestBlend(p.x, p.y, 0, 0, 0, 0);
    if (refused) {
        End();
        return;
    }
    // The old index is kept so that the character is marked only on the call that moves the index
    // to 2, not on each call that stays there.
    const int before = m_nIndex;
    ClockAdvance(pass, kStepMs);
    if (before != m_nIndex && m_nIndex == 2 && m_pChar)
        m_pChar->SetBurrowed(1);
    // The end differs by owner: the player's own character goes underground and its burrow timer
    // starts, while another character is removed from view by its Remove.
    if (m_nIndex > m_nLast) {
        if (m_pChar && m_pChar == g_pMyChar) {
            m_pMgr->GetWorld()->SetUnderground(layer, 1);
            m_pMgr->GetWorld()->StartBurrowTimer(layer);
        } else if (m_pChar) {
            m_pChar->Remove();
        }
        End();
    }
}

// ---- CBurrowMain2 ------------------------------------------------------------------------------

void CBurrowMain2::Start(CEffectManager* manager, int x, int y, int valueA, int valueB)
{
    m_nX = x;
    m_nY = y;
    m_nA = valueA;
    m_nB = valueB;
    m_nCalls = 0;
    Begin(manager, 2);
}

void CBurrowMain2::Process()
{
    // The third call since Start ends it; m_nIndex plays no part.
    if (++m_nCalls >= 3)
        End();
}

DEFINE_STEP_POOL(CElectHand);
DEFINE_STEP_POOL(CBurrowMain);
DEFINE_STEP_POOL(CWarriorEffect1);
DEFINE_STEP_POOL(CWarriorEffect2);
