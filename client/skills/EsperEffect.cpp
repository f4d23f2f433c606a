/*
 * Plays skill effects that run on a frame index, either travelling from a caster to a target or
 * staying on fixed points of the characters. Start stores the characters, quads and frame lists
 * and hands Begin the last index. Process works out the screen points anew, opens the clock step,
 * draws what belongs to the current index, and only then advances the clock and tests for the end,
 * so the index drawn is the one held before the advance.
 */
#include "client/skills/EsperEffect.h"

#include "client/gfx/Math3D.h"
#include "client/gfx/TexQuad.h"
#include "client/shell/Geometry.h"
#include "client/world/CharObj.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr DWORD kStepMs = 10;
constexpr int kRedTint = 121;

// The last index of a two-part effect whose first list is drawn through its quad.
int PairLast(const CTexQuad* quad, const int* list, int extra) { return quad ? 2 * CountFrames(list) + extra : -1; }

// The red value goes along only with a nonzero tint; tint 0 passes 0 for both. A null quad draws
// nothing.
void Additive(CTexQuad* q, ScreenPt p, int tint)
{
    if (q)
        q->DrawAdditive(p.x, p.y, tint, tint ? kRedTint : 0, 0, 0);
}

// Halving truncates toward a, so the order of the points matters: 10 to 15 gives 12, 15 to 10
// gives 13.
ScreenPt Midpoint(ScreenPt a, ScreenPt b) { return {a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2}; }
}  // namespace

// ---- Light hand (30, 35) -----------------------------------------------------------------------

void CLightHandEffect::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA,
                             const int* listA, CTexQuad* quadB, const int* listB)
{
    Keep(caster, target, {quadA, quadB}, {listA, listB});
    m_mid = {};
    // With 10 frames in the first list the last index is 2 * 10 - 1 = 19, so indices 10 to 19 play
    // frames 0 to 9 of the second list.
    Begin(manager, PairLast(quadA, listA, -1));
}

void CLightHandEffect::Process(const EffectFrame& pass)
{
    const ScreenPt s1 = CharPoint(pass, m_pCaster, -40, -115), s2 = CharPoint(pass, m_pTarget, -25, -65);
    ClockBegin();
    const int i = m_nIndex;
    if (i < 9) {
        Additive(Frame(pass, m_pQuad[0], m_pList[0], i), s1, m_nTint);
    } else if (i == 9) {
        m_mid = Midpoint(s1, s2);
        Additive(Frame(pass, m_pQuad[0], m_pList[0], 9), m_mid, m_nTint);
    } else {
        Additive(Frame(pass, m_pQuad[1], m_pList[1], i - 10), s2, m_nTint);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- Electric hand (29, 34) --------------------------------------------------------------------

void CElectHandEffect::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA,
                             const int* listA, CTexQuad* quadB, const int* listB, CTexQuad* quadC,
                             const int* listC)
{
    Keep(caster, target, {quadA, quadB, quadC}, {listA, listB, listC});
    m_mid = {};
    // One index longer than the light hand, because the midpoint frame comes from a list of its
    // own: 10 frames give 20, and indices 11 to 20 play frames 0 to 9 of the third list.
    Begin(manager, PairLast(quadA, listA, 0));
}

void CElectHandEffect::Process(const EffectFrame& pass)
{
    const ScreenPt s1 = CharPoint(pass, m_pCaster, -60, -115), s2 = CharPoint(pass, m_pTarget, -50, -85);
    ClockBegin();
    const int i = m_nIndex;
    if (i < 10) {
        Additive(Frame(pass, m_pQuad[0], m_pList[0], i), s1, m_nTint);
    } else if (i == 10) {
        m_mid = Midpoint(s1, s2);
        Additive(Frame(pass, m_pQuad[1], m_pList[1], 0), m_mid, m_nTint);
    } else {
        Additive(Frame(pass, m_pQuad[2], m_pList[2], i - 11), s2, m_nTint);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- Doom (31) ---------------------------------------------------------------------------------

void CEsperEffect3::Start(CEffectManager* manager, CCharObj* character, CTexQuad* quadA, CTexQuad* quadB,
                          const int* listA, const int* listB)
{
    Keep(character, {quadA, quadB}, {listA, listB});
    // The first list alone sets the length; the second is played by the same index.
    Begin(manager, LastIndexOf(quadA, listA));
}

void CEsperEffect3::Process(const EffectFrame& pass)
{
    const ScreenPt a = CharPoint(pass, m_pChar, -70, -140), b = CharPoint(pass, m_pChar, -47, -25);
    ClockBegin();
    const bool refused = Refused(pass, m_pChar, 31, true);
    if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], m_nIndex))
        q->DrawModulate(a.x, a.y);
    if (CTexQuad* q = Frame(pass, m_pQuad[1], m_pList[1], m_nIndex))
        q->DrawAdditive(b.x, b.y, 0, 0, 0, 0);
    // The refusal is read before drawing but acted on after it, so the current frame still shows
    // once; the return leaves the clock alone on an ended effect.
    if (refused) {
        End();
        return;
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- Electric eye (32) -------------------------------------------------------------------------

ScreenPt ElectricEyeAdjustment(int theta)
{
    // Pixel shift for the spark line, by angle in degrees. Quotients of 0 in the first range are
    // replaced, so 5 gives {5, 15} while 40 gives {5, 4}. At exactly 90 both first ranges match
    // and the later one wins: {11, -4}, not {11, 9}. Angles outside 0 to 359 give no shift.
    ScreenPt c{0, 0};
    bool set = false;
    if (theta >= 0 && theta <= 90) {
        c = {theta / 8 ? theta / 8 : 5, theta / 10 ? theta / 10 : 15};
        set = true;
    }
    if (theta >= 90 && theta <= 180) {
        c = {theta / 8, -(theta / 20)};
        set = true;
    }
    if (theta > 180 && theta < 270) {
        c = {40, theta / 12};
        set = true;
    }
    if (theta >= 270 && theta < 360) {
        c = {23, 15};
        set = true;
    }
    return set ? c : ScreenPt{0, 0};
}

void CEsperEffect4::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA,
                          const int* listA, CTexQuad* quadB, const int* listB, CTexQuad* quadC, const int* listC)
{
    Keep(caster, target, {quadA, quadB, quadC}, {listA, listB, listC});
    m_nSparks = 0;
    Begin(manager, PairLast(quadA, listA, -1));
}

void CEsperEffect4::Process(const EffectFrame& pass)
{
    auto world = [](const CCharObj* c, int dx, int dy) {
        return c ? ScreenPt{c->GetPixelX() + dx, c->GetPixelY() + dy} : ScreenPt{dx, dy};
    };
    const ScreenPt w1 = world(m_pCaster, -60, -115), w2 = world(m_pTarget, -50, -115);
    ScreenPt s1 = WorldPoint(pass, w1.x, w1.y), s2 = WorldPoint(pass, w2.x, w2.y);
    const ScreenPt s3 = CharPoint(pass, m_pTarget, -50, -85);
    ClockBegin();
    const int i = m_nIndex;
    // Only the spark frames turn by the angle from caster to target.
    const bool sparks = i >= 9 && i <= 11;
    // The angle comes from the world points, since the screen points are about to be shifted by an
    // amount that depends on it.
    const int theta = sparks ? m_angle.Get(w1.x, w1.y, w2.x, w2.y, GetAngle360) : 0;
    if (sparks) {
        const ScreenPt adj = ElectricEyeAdjustment(theta);
        s1.x += adj.x + 35;
        s1.y += adj.y + 60;
        s2.x += adj.x + 35;
        s2.y += adj.y + 60;
        // One spark per 25 pixels: a distance of 110 gives 4, at 0, 1/4, 1/2 and 3/4 of the way,
        // so none sits on the end point. Below 25 pixels n is 0 and the loop, with its division by
        // n, does not run. The cap bounds the index into m_aSparks.
        const int n = std::min(ScreenDistance(s1, s2) / 25, kMaxSparks);
        for (int k = 0; k < n; ++k)
            m_aSparks[k] = {s1.x + (s2.x - s1.x) * k / n, s1.y + (s2.y - s1.y) * k / n};
        m_nSparks = n;
    }
    // At index 9 s1 already carries the spark shift, so the caster's last frame moves with it.
    // Index 10 draws sparks alone, and the target's list starts at its frame 1 with index 11.
    if (i < 10)
        if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], i))
            q->DrawAdditive(s1.x, s1.y, 0, 0, 0, 0);
    if (i > 10)
        if (CTexQuad* q = Frame(pass, m_pQuad[2], m_pList[2], i - 10))
            q->DrawAdditive(s3.x, s3.y, 0, 0, 0, 0);
    if (sparks) {
        // Turns the angle back by 135 degrees and keeps it in 1 to 360: 200 becomes 65, 90 becomes
        // 315, and 135 becomes 360, a full turn that equals none.
        int turn = theta - 135;
        if (turn <= 0)
            turn += 360;
        const float rho = static_cast<float>(turn) / 360.0f * 6.283184f;
        D3DMATRIX rotation;
        MakeRotationZMatrix(&rotation, rho);
        // Neighbouring sparks cycle through the first three frames of the second list by position,
        // not by the effect's index.
        for (int k = 0; k < m_nSparks; ++k)
            if (CTexQuad* q = Frame(pass, m_pQuad[1], m_pList[1], k % 3))
                q->DrawTransformed(m_aSparks[k].x, m_aSparks[k].y, &rotation);
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

// ---- Weakening (36) ----------------------------------------------------------------------------

void CEsperEffect8::Start(CEffectManager* manager, CCharObj* caster, CCharObj* target, CTexQuad* quadA,
                          CTexQuad* quadB, const int* listA, const int* listB)
{
    Keep(caster, target, {quadA, quadB}, {listA, listB});
    Begin(manager, LastIndexOf(quadA, listA));
}

void CEsperEffect8::Process(const EffectFrame& pass)
{
    const ScreenPt a = CharPoint(pass, m_pCaster, -50, -115), b = CharPoint(pass, m_pTarget, -50, -105);
    ClockBegin();
    // The refusal is looked up for the target, not the caster, and ends the effect only after this
    // frame is drawn.
    const bool refused = Refused(pass, m_pTarget, 36, true);
    if (CTexQuad* q = Frame(pass, m_pQuad[0], m_pList[0], m_nIndex))
        q->DrawModulate(a.x, a.y);
    if (CTexQuad* q = Frame(pass, m_pQuad[1], m_pList[1], m_nIndex))
        q->DrawAlphaBlend(b.x, b.y);
    if (refused) {
        End();
        return;
    }
    ClockAdvance(pass, kStepMs);
    EndIfPast();
}

DEFINE_STEP_POOL(CEsperEffect1);
DEFINE_STEP_POOL(CEsperEffect6);
DEFINE_STEP_POOL(CEsperEffect2);
DEFINE_STEP_POOL(CEsperEffect7);
DEFINE_STEP_POOL(CEsperEffect3);
DEFINE_STEP_POOL(CEsperEffect4);
DEFINE_STEP_POOL(CEsperEffect8);
