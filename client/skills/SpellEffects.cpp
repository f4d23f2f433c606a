/*
 * Runs the larger spell effects, each a small state machine: Start stores the place and sprite set
 * and clears the counters, then each Process call draws the current state, advances a step counter
 * and clears the active flag at the end. Timing is counted in calls, not in milliseconds. Most of
 * them turn their world position into a screen point first and draw through the two frame helpers,
 * while the shakes move the object layer's view centre instead. Earthquake and fire also need
 * their Reset, which lays out the places they use.
 */
#include "client/skills/SpellEffects.h"

#include "client/gfx/SpritesEx.h"
#include "client/shell/FrameState.h"
#include "client/skills/EffectManager.h"
#include "client/sound/SoundManager.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"

#include <cassert>
#include <cmath>
#include <cstdlib>

// Base points of the bursts, five rows of eight, filled by CEarthquake::Reset and read by Spawn.
QuakePoint g_aQuakeGrid[40];

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;

int FrameCountOf(const CE2fSprite* set) { return set ? set->GetFrameCount() : 0; }

void PlaySound(const char* name) { g_SoundManager.PlaySoundAt(name, 0, 0); }

// A value strictly between the bounds.
int Between(int lo, int hi) { return hi - lo > 1 ? lo + 1 + std::rand() % (hi - lo - 1) : lo; }
}  // namespace

// Draws only the translucent picture of frame n, with its hotspot on (x, y). A null set, target or
// frame draws nothing.
void DrawSecondFrame(CE2fSprite* set, int n, int x, int y, const CDrawTarget* target, int mode)
{
    if (!set || !target)
        return;
    if (CE2fFrame* f = set->GetFrame(n))
        f->DrawTranslucent(x - f->m_ptHotspot.x, y - f->m_ptHotspot.y, target, mode);
}

void DrawBothFrames(CE2fSprite* set, int n, int x, int y, const CDrawTarget* target, int mode)
{
    if (!set || !target)
        return;
    // The cast selects the base class's GetFrame, which gives the plain picture; the call on
    // CE2fSprite itself gives the translucent one. The plain picture goes first so that the other
    // blends over it.
    if (CSpriteFrame* f = static_cast<const CSpriteSet*>(set)->GetFrame(n))
        f->DrawPlain(x - f->m_ptHotspot.x, y - f->m_ptHotspot.y, target);
    DrawSecondFrame(set, n, x, y, target, mode);
}

// Without an owner the world position is used as the screen position.
void CSpellEffect::ScreenPoint(int* sx, int* sy) const
{
    *sx = m_nX;
    *sy = m_nY;
    if (m_pOwner)
        m_pOwner->WorldToScreen(m_nX, m_nY, sx, sy);
}

bool CSpellEffect::Running() const
{
    // Stops a debug build when an idle effect is stepped; with NDEBUG defined the caller simply
    // returns.
    assert(m_byActive && "a spell effect is stepped only while active");
    return m_byActive != 0;
}

// ---- Maximum force -----------------------------------------------------------------------------

void CMaximumForce::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int direction)
{
    Begin(manager, x, y);
    m_pSet = set;
    // Keeps the direction within the eight rows of kDir.
    m_nDirection = direction & 7;
    for (int i = 0; i < 3; ++i)
        m_abPart[i] = m_anPartX[i] = m_anPartY[i] = m_anCounter[i] = 0;
    m_nNextPart = 0;
    m_nStep = 0;
}

void CMaximumForce::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    static const int kDir[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    int sx, sy;
    ScreenPoint(&sx, &sy);
    // The three parts start at steps 0, 3 and 6, each 6 pixels further along the direction.
    // Direction 3 puts them at x offsets 0, 6 and 12.
    if (m_nStep % 3 == 0 && m_nNextPart < 3 && !m_abPart[m_nNextPart]) {
        const int i = m_nNextPart++;
        m_abPart[i] = 1;
        m_anCounter[i] = 0;
        m_anPartX[i] = 6 * i * kDir[m_nDirection][0];
        m_anPartY[i] = 6 * i * kDir[m_nDirection][1];
    }
    const int frames = FrameCountOf(m_pSet);
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        if (!m_abPart[i])
            continue;
        DrawBothFrames(m_pSet, m_anCounter[i] / 3, sx + m_anPartX[i], sy + m_anPartY[i], target, 5);
        // Each frame lasts three steps, so a set of 4 frames keeps a part for 12. A missing set
        // counts 0 frames and ends the part at once.
        if (++m_anCounter[i] >= frames * 3)
            m_abPart[i] = 0;
        any = any || m_abPart[i];
    }
    ++m_nStep;
    // The effect ends as soon as no part is running, even if some have not started. Parts overlap
    // only if the set has at least two frames, since the next one starts three steps later.
    if (!any)
        m_byActive = 0;
}

// ---- Death man ---------------------------------------------------------------------------------

void CDeathMan::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value)
{
    // The effect is anchored 130 above the point given.
    Begin(manager, x, y - 130);
    m_pSet = set;
    m_nValue = value;
    m_nStep = 0;
    PlaySound("18.wav");
}

// ---- Earthquake --------------------------------------------------------------------------------

int CEarthquake::Reset()
{
    static const int kWideX[8] = {100, 200, 300, 400, 600, 700, 750, 800};
    static const int kNarrowX[8] = {50, 150, 250, 350, 450, 550, 650, 750};
    static const int kRowY[5] = {100, 200, 300, 400, 500};
    // Even rows take the wide columns and odd rows the narrow ones, which staggers the grid: row
    // 1, column 2 is entry 10 at (250, 200). This must have run before the first Spawn.
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 8; ++col)
            g_aQuakeGrid[row * 8 + col] = {(row % 2 == 0 ? kWideX : kNarrowX)[col], kRowY[row]};
    m_byActive = 0;
    return 0;
}

void CEarthquake::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value)
{
    Begin(manager, x, y);
    m_pSet = set;
    m_nValue = value;
    for (int i = 0; i < kBursts; ++i) {
        m_abActive[i] = 0;
        m_anCounter[i] = 0;
    }
    m_nStep = 0;
    m_nFrames = FrameCountOf(set);
}

void CEarthquake::Spawn()
{
    // One number is drawn and dropped, which moves the shared random sequence on by one.
    std::rand();
    for (int col = 0; col < 8; ++col)
        for (int row = 0; row < 5; ++row) {
            const int i = row * 8 + col;
            // An idle burst starts with a chance of 4 in 16. A running one is skipped before the
            // draw, so it takes no random number and keeps its place and frame.
            if (m_abActive[i] || (std::rand() & 15) >= 4)
                continue;
            m_abActive[i] = 1;
            m_anCounter[i] = 0;
            // Moves the burst by -64 to 63 across and -32 to 31 down from its grid point.
            const int dx = (std::rand() & 127) - 64;
            const int dy = (std::rand() & 63) - 32;
            m_aPos[i] = {g_aQuakeGrid[i].x + dx, g_aQuakeGrid[i].y + dy};
        }
}

int CEarthquake::ActiveBursts() const
{
    int n = 0;
    for (uint8_t a : m_abActive)
        n += a != 0;
    return n;
}

void CEarthquake::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    // Spawns at steps 0, 5 and so on up to 125, 26 times in all; afterwards the running bursts
    // play out.
    if (m_nStep % 5 == 0 && m_nStep < 130)
        Spawn();
    // Tested after the spawn, so a gap between bursts does not end the quake if new ones have just
    // started.
    if (ActiveBursts() == 0) {
        for (int& c : m_anCounter)
            c = 0;
        m_nStep = 0;
        m_byActive = 0;
        return;
    }
    for (int i = 0; i < kBursts; ++i) {
        if (!m_abActive[i])
            continue;
        // Burst places are screen coordinates already and are not passed through ScreenPoint, so
        // the quake covers the screen wherever it was started. Each frame lasts two steps.
        DrawSecondFrame(m_pSet, m_anCounter[i] / 2, m_aPos[i].x, m_aPos[i].y, target, 4);
        if (++m_anCounter[i] >= m_nFrames * 2)
            m_abActive[i] = 0;
    }
    ++m_nStep;
}

// ---- Fire --------------------------------------------------------------------------------------

int CEffectFire::Reset()
{
    m_byActive = 0;
    struct Band {
        int first, last, x0, x1, y0, y1;
    };
    // Each band gives a range of flames and the box in which they are scattered, bounds excluded.
    // Start does not choose places again, so runs repeat the same layout until the next Reset.
    static const Band kBands[] = {
        {0, 19, 600, 800, 200, 500}, {20, 39, 200, 600, 100, 400}, {40, 69, 100, 300, 50, 200}, {70, 79, 0, 100, 0, 100}};
    for (const Band& b : kBands)
        for (int i = b.first; i <= b.last; ++i) {
            const int y = Between(b.y0, b.y1);
            const int x = Between(b.x0, b.x1);
            m_aPos[i] = {x, y};
        }
    return 0;
}

void CEffectFire::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value)
{
    Begin(manager, x, y);
    m_pSet = set;
    m_nValue = value;
    for (int i = 0; i < kFlames; ++i)
        m_anCounter[i] = m_abActive[i] = 0;
    m_nStep = 0;
}

void CEffectFire::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    struct Wave {
        int step, first, last;
    };
    // Each wave, at its step, sets every flame of its range on or off with even odds. The ranges
    // overlap, so a later wave can also put out a burning flame; counters are left alone, so a
    // flame that stays on continues its animation.
    static const Wave kWaves[] = {{0, 0, 9}, {5, 0, 19}, {10, 10, 39}, {20, 20, 59}, {35, 30, 79}};
    if (m_nStep < 52)
        for (const Wave& w : kWaves)
            if (w.step == m_nStep)
                for (int i = w.first; i <= w.last; ++i)
                    m_abActive[i] = std::rand() % 2;
    bool any = false;
    for (int a : m_abActive)
        any = any || a;
    // Checked after the wave and before drawing: the fire ends on the first step that finds no
    // flame lit.
    if (!any) {
        m_byActive = 0;
        return;
    }
    int sx, sy;
    ScreenPoint(&sx, &sy);
    const int frames = FrameCountOf(m_pSet);
    for (int i = 0; i < kFlames; ++i) {
        if (!m_abActive[i])
            continue;
        // Only the drawing is skipped; the counters below still advance, so the fire lasts equally
        // long on frames that are not drawn.
        if (!g_bSkipDraw)
            DrawBothFrames(m_pSet, m_anCounter[i] / 3, sx + m_aPos[i].x, sy + m_aPos[i].y, target, 4);
        if (++m_anCounter[i] >= frames * 3)
            m_abActive[i] = 0;
    }
    ++m_nStep;
}

// ---- Fire storm --------------------------------------------------------------------------------

void CFireStom::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int value)
{
    // The storm is anchored 160 above the point given.
    Begin(manager, x, y - 160);
    m_pSet = set;
    m_nValue = value;
    m_nStep = 0;
}

void CFireStom::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    int sx, sy;
    ScreenPoint(&sx, &sy);
    // The qualified GetFrame takes the plain picture of the base set. The same picture is laid
    // down five times at shifted places, two plain and then three translucent in modes 4, 2 and 7.
    if (!g_bSkipDraw && target && m_pSet)
        if (CSpriteFrame* f = m_pSet->CSpriteSet::GetFrame(m_nStep / 3)) {
            const int x = sx - f->m_ptHotspot.x, y = sy - f->m_ptHotspot.y;
            f->DrawPlain(x, y, target);
            f->DrawPlain(x + 6, y - 8, target);
            f->DrawTranslucent(x + 10, y + 10, target, 4);
            f->DrawTranslucent(x - 30, y - 10, target, 2);
            f->DrawTranslucent(x - 20, y + 20, target, 7);
        }
    // Three steps a frame; a null set has 0 frames and ends the storm on its first step.
    if (++m_nStep >= FrameCountOf(m_pSet) * 3)
        m_byActive = 0;
}

void CFireStomMain::Start(CEffectManager* manager, int x, int y, CCharObj* character)
{
    Begin(manager, x, y);
    m_pChar = character;
    m_nStep = 0;
    m_nCellX = m_nCellY = 0;
    // The cell is looked up once, so the light stays on it for the whole run. Without a background
    // layer it stays (0, 0).
    if (CBgLayer* bg = manager ? manager->GetBgLayer() : nullptr)
        bg->WorldToCell(x, y, &m_nCellX, &m_nCellY);
}

void CFireStomMain::Process(const CDrawTarget*)
{
    if (!Running())
        return;
    // The light flickers in a cycle of six steps: two at 8, then four at 6. It is added again on
    // each step.
    if (CBgLayer* bg = m_pOwner ? m_pOwner->GetBgLayer() : nullptr)
        bg->AddLight(m_nCellX, m_nCellY, m_nStep % 6 < 2 ? 8 : 6);
    // Steps 0 to 30 add light, 31 in all.
    if (++m_nStep > 30)
        m_byActive = 0;
}

// ---- Ghost calling -----------------------------------------------------------------------------

int CGhostCalling::Reset()
{
    m_byActive = 0;
    m_nPhase = m_nStep = m_nSubStep = 0;
    return 0;
}

void CGhostCalling::Start(CEffectManager* manager, int x, int y, CE2fSprite* const sets[4], int value, int value2)
{
    Begin(manager, x, y);
    for (int g = 0; g < 4; ++g) {
        // A null array leaves all four sets null; the ghosts are then not drawn, but the phases
        // still run.
        m_apSets[g] = sets ? sets[g] : nullptr;
        m_anRise[g] = m_anFrame[g] = 0;
    }
    m_nValue = value;
    SetPair(value, value2);
    m_nPhase = m_nStep = 0;
    PlaySound("ghost.wav");
}

void CGhostCalling::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    static const int kAround[4][2] = {{70, 0}, {0, 70}, {-70, 0}, {0, -70}};
    int sx, sy;
    ScreenPoint(&sx, &sy);
    // The four ghosts stand 70 pixels right of, below, left of and above the point, each lifted by
    // its own rise.
    if (!g_bSkipDraw)
        for (int g = 0; g < 4; ++g)
            DrawBothFrames(m_apSets[g], m_anFrame[g], sx + kAround[g][0], sy + kAround[g][1] - m_anRise[g], target, 4);
    // The picture changes by phase: frame 0 through step 21, frame 1 through step 46, then frame 2
    // until the effect ends at step 401. Drawing comes before the change, so a new frame shows one
    // step later.
    if (m_nPhase == 0 && m_nStep > 20) {
        for (int& f : m_anFrame)
            ++f;
        m_nPhase = 1;
    } else if (m_nPhase == 1 && m_nStep > 45) {
        for (int& f : m_anFrame)
            ++f;
        m_nPhase = 2;
    } else if (m_nPhase == 2 && m_nStep > 400) {
        for (int& f : m_anFrame)
            f = 0;
        m_nPhase = m_nStep = 0;
        m_byActive = 0;
        return;
    }
    // The rise gains speed after steps 10 and 20, unevenly so that the ghosts drift apart. The
    // test with 2 holds in two of every four steps, the test with 3 in three of them. At step 21
    // the four rise by 2, 2, 3 and 3; at step 23 all rise by 3.
    const int s = m_nStep;
    if (s > 0)
        for (int& r : m_anRise)
            ++r;
    if (s > 10) {
        m_anRise[0] += (s & 2) ? 1 : 0;
        m_anRise[1] += 1;
        m_anRise[2] += (s & 3) ? 1 : 0;
        m_anRise[3] += 1;
    }
    if (s > 20) {
        m_anRise[0] += (s & 3) ? 1 : 0;
        m_anRise[1] += (s & 2) ? 1 : 0;
        m_anRise[2] += 1;
        m_anRise[3] += (s & 3) ? 1 : 0;
    }
    ++m_nStep;
}

// ---- Hellion, Hinotori -------------------------------------------------------------------------

void CAnimatedSpell::Start(CEffectManager* manager, int x, int y, CAniSprite* set, int animation)
{
    Begin(manager, x, y);
    m_pSet = set;
    m_nAnimation = animation;
    m_nStep = 0;
}

void CAnimatedSpell::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    // Without a set or animation there are no steps, so nothing is drawn and the first call ends
    // the spell.
    const CAnimation* ani = m_pSet ? m_pSet->GetAnimation(m_nAnimation) : nullptr;
    const int steps = ani ? static_cast<int>(ani->steps.size()) : 0;
    if (!g_bSkipDraw && target && m_nStep < steps) {
        const CAniStep& part = ani->steps[size_t(m_nStep)];
        // The step's offset is added in world coordinates before the conversion. Unlike the frame
        // helpers, the draw below does not subtract the hotspot.
        int sx = m_nX + part.nValueA, sy = m_nY + part.nValueB;
        if (m_pOwner)
            m_pOwner->WorldToScreen(m_nX + part.nValueA, m_nY + part.nValueB, &sx, &sy);
        if (CSpriteFrame* f = m_pSet->CSpriteSet::GetFrame(part.nFrame))
            f->DrawPlain(sx, sy, target);
    }
    if (++m_nStep >= steps)
        m_byActive = 0;
}

void CHellion::Start(CEffectManager* manager, int x, int y, CAniSprite* set, int animation)
{
    CAnimatedSpell::Start(manager, x, y, set, animation);
    PlaySound("hellion.wav");
}

void CHinotori::Process(const CDrawTarget* target)
{
    // Runs before the base step raises the counter, so the sound comes with the second step. The
    // active flag is tested here because the base checks it only afterwards. An animation of one
    // step ends before the sound.
    if (m_byActive && m_nStep == 1)
        PlaySound("hinotori.wav");
    CAnimatedSpell::Process(target);
}

void CPoseidon::Start(CEffectManager* manager, int x, int y, CE2fSprite* set, int a, int b)
{
    Begin(manager, x, y);
    m_pSet = set;
    SetPair(a, b);
    PlaySound("maxforce.wav");
}

// ---- Frame spells ------------------------------------------------------------------------------

void CFrameSpell::Start(CEffectManager* manager, CE2fSprite* set, int x, int y)
{
    Begin(manager, x, y);
    m_pSet = set;
    m_bHidden = 0;
}

void CFrameSpell::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    int sx, sy;
    ScreenPoint(&sx, &sy);
    // The wave draws on every frame; the item effects skip frames that are not drawn.
    const bool draws = m_nPer == 1 || !g_bSkipDraw;
    if (draws && !m_bHidden) {
        if (m_bPlainToo)
            DrawBothFrames(m_pSet, m_nStep / m_nPer, sx, sy, target, m_nMode);
        else
            DrawSecondFrame(m_pSet, m_nStep / m_nPer, sx, sy, target, m_nMode);
    }
    // The counter advances even when the picture is hidden or skipped, so the length stays frames
    // times m_nPer: 5 frames at 3 make 15 steps. m_nPer must not be 0, as it divides the step
    // above.
    if (++m_nStep >= FrameCountOf(m_pSet) * m_nPer)
        m_byActive = 0;
}

// ---- Shakes ------------------------------------------------------------------------------------

namespace {
// The point's 800 x 480 box encloses the screen point (400, 240).
bool PointOnScreen(const CEffectManager* mgr, int x, int y)
{
    // Converts two opposite corners of the box and tests whether they enclose the screen centre.
    // Without a manager the corners are taken as screen points, so x from 0 to 800 and y from 0 to
    // 480 pass.
    int ax = x - 400, ay = y - 240, bx = x + 400, by = y + 240;
    if (mgr) {
        mgr->WorldToScreen(x - 400, y - 240, &ax, &ay);
        mgr->WorldToScreen(x + 400, y + 240, &bx, &by);
    }
    return ax <= 400 && bx >= 400 && ay <= 240 && by >= 240;
}
}  // namespace

void CDeathStrike::Start(CEffectManager* manager, int x, int y, int amplitude, int shakes, CCharObj* character)
{
    m_pMgr = manager;
    m_bActive = 1;
    m_nX = x;
    m_nY = y;
    m_nAmplitude = amplitude;
    m_nShakes = shakes;
    m_pChar = character;
    m_nStep = m_nShakeCount = 0;
    m_nCellX = m_nCellY = 0;
    if (CBgLayer* bg = manager ? manager->GetBgLayer() : nullptr)
        bg->WorldToCell(x, y, &m_nCellX, &m_nCellY);
}

void CDeathStrike::Process()
{
    if (!m_bActive)
        return;
    CObjLayer* layer = m_pMgr ? m_pMgr->GetObjLayer() : nullptr;
    if (layer && PointOnScreen(m_pMgr, m_nX, m_nY)) {
        int cx = layer->GetViewCentreX(), cy = layer->GetViewCentreY();
        // Every third step moves the view once: y up by the amplitude, y back, x up, x back. The
        // moves cancel in pairs, so an even number of shakes adds up to no shift.
        if (m_nStep % 3 == 0) {
            switch (m_nShakeCount % 4) {
            case 0: cy += m_nAmplitude; break;
            case 1: cy -= m_nAmplitude; break;
            case 2: cx += m_nAmplitude; break;
            default: cx -= m_nAmplitude; break;
            }
            ++m_nShakeCount;
        }
        layer->SetViewCentre(cx, cy);
    }
    // Shakes are counted only while the point is on screen, so the effect stays active while the
    // view is elsewhere. With 4 shakes in view throughout, it ends at step 9.
    if (m_nShakeCount >= m_nShakes)
        m_bActive = 0;
    ++m_nStep;
}

void CViewShake::Start(CEffectManager* manager, int x, int y, int amplitude, int duration)
{
    m_pMgr = manager;
    m_bActive = 1;
    m_nX = x;
    m_nY = y;
    m_nAmplitude = amplitude;
    m_nDuration = duration;
    m_nStep = 0;
}

void CViewShake::Process()
{
    if (!m_bActive)
        return;
    CObjLayer* layer = m_pMgr ? m_pMgr->GetObjLayer() : nullptr;
    // Each step shifts the centre from where it now is: four steps plus the amplitude, four steps
    // minus it. A full cycle of eight adds up to zero.
    if (layer && PointOnScreen(m_pMgr, m_nX, m_nY))
        layer->SetViewCentre(layer->GetViewCentreX(),
                             layer->GetViewCentreY() + ((m_nStep & 4) ? -m_nAmplitude : m_nAmplitude));
    // Counts every step, on screen or not, so this shake always ends after its duration.
    if (++m_nStep >= m_nDuration)
        m_bActive = 0;
}

// ---- Salamander --------------------------------------------------------------------------------

int SalamanderDirection(double dx, double dy)
{
    int c;
    // Kept apart because the other case divides by dy. No movement at all counts as leftward and
    // gives 11.
    if (dy == 0)
        c = dx <= 0 ? 90 : 270;
    else
        c = static_cast<int>(std::atan(dx / dy) / kDegree) + (dy >= 0 ? 540 : 360);
    return 15 - (static_cast<int>((c + 11) / 22.5) & 15);
}

// Set 0 draws the core; the tails choose theirs by number.
CSlrSprite g_aSalamanderSprites[8];

// Builds a chain of 33 particles: the core, a plain link, one tail of set 1 and five each of sets
// 2 to 7. The iterator is made from the list's pointer, so m_pList must be declared before
// m_pIter.
CSalamander::CSalamander()
    : m_pList(std::make_unique<CParticleList>()), m_pIter(std::make_unique<CParticleIter>(m_pList.get()))
{
    SetEffectName("Salamander");
    // The core keeps the address of this effect's active flag and clears it at the end, so the
    // effect must stay at one address.
    auto core = std::make_unique<CSalamanderCore>(m_pIter.get(), &m_byActive);
    m_pCore = core.get();
    CSalamanderLink* last = core.get();
    m_pList->AddFront(std::move(core));
    auto follow = [&](std::unique_ptr<CSalamanderLink> p) {
        // Each new particle follows the one made before it. Adding at the front leaves the list
        // running from the last tail to the core, the order Process relies on.
        p->m_pLeader = last;
        last = p.get();
        m_pList->AddFront(std::move(p));
    };
    follow(std::make_unique<CSalamanderLink>());
    follow(std::make_unique<CSalamanderTail>(1));
    for (int set = 2; set <= 7; ++set)
        for (int i = 0; i < 5; ++i)
            follow(std::make_unique<CSalamanderTail>(set));
}

CSalamander::~CSalamander() = default;

void CSalamander::Start(int x, int y)
{
    // The iterator is shared with the core, so it is reset before each walk.
    m_pIter->Reset();
    while (CSalamanderLink* p = m_pIter->Next())
        p->Place(x, y);
    m_byActive = 1;
    PlaySound("maxforce.wav");
}

void CSalamander::Process(const CDrawTarget* target)
{
    if (!Running())
        return;
    // The chain's end first, the core last: each link takes its leader's place of the
    // frame before.
    for (int i = 0; i < m_pList->GetCount(); ++i) {
        CSalamanderLink* p = m_pList->GetAt(i);
        // The old place is saved before the step, since tails take their direction from the
        // difference.
        p->m_dPrevX = p->m_dX;
        p->m_dPrevY = p->m_dY;
        p->Step();
    }
    // A second pass draws after all have moved; the core comes last and lies on top.
    for (int i = 0; i < m_pList->GetCount(); ++i)
        m_pList->GetAt(i)->Draw(target);
}

// Starts free flight at about 10 pixels a step, cut to whole pixels: 45 degrees gives (7, 7).
void CSalamanderLink::Release(int degrees)
{
    m_bReleased = 1;
    const double a = degrees * kDegree;
    m_dVelX = static_cast<int>(std::sin(a) * 10);
    m_dVelY = static_cast<int>(std::cos(a) * 10);
    m_nLife = 80;
}

void CSalamanderLink::Place(int x, int y)
{
    m_bReleased = 0;
    m_dX = m_dPrevX = x;
    m_dY = m_dPrevY = y;
}

void CSalamanderLink::Fly()
{
    m_dX += m_dVelX;
    m_dY += m_dVelY;
}

void CSalamanderLink::Step()
{
    if (m_bReleased) {
        Fly();
    } else if (m_pLeader) {
        // The leader stands later in the list and has not moved yet, so this is its place of the
        // previous step.
        m_dX = m_pLeader->m_dX;
        m_dY = m_pLeader->m_dY;
        UpdateDirection();
    }
}

void CSalamanderTail::Place(int x, int y)
{
    CSalamanderLink::Place(x, y);
    m_nDirection = 0;
}

void CSalamanderTail::Fly()
{
    CSalamanderLink::Fly();
    // A released tail tumbles by three of its 16 directions a step: 0, 3, 6, 9, 12, 15, 2.
    m_nDirection = (m_nDirection + 3) & 15;
}

void CSalamanderTail::UpdateDirection() { m_nDirection = SalamanderDirection(m_dX - m_dPrevX, m_dY - m_dPrevY); }

void CSalamanderCore::Place(int x, int y)
{
    // The base call also clears the released flag, without which a second run would go on flying
    // instead of circling.
    CSalamanderTail::Place(x, y);
    m_dCentreX = x;
    m_dCentreY = y;
    m_dRadius = kStartRadius;
    m_dAngle = 0;
    // At angle 0 the core starts straight below the centre by the start radius. The path is half
    // as wide again as it is high.
    m_dX = static_cast<int>(std::sin(m_dAngle * kDegree) * m_dRadius * 3 / 2) + m_dCentreX;
    m_dY = static_cast<int>(std::cos(m_dAngle * kDegree) * m_dRadius) + m_dCentreY;
}

void CSalamanderCore::Step()
{
    if (m_bReleased) {
        Fly();
        // Only the core's life is counted. From 80 it falls below 0 on the 81st flying step, which
        // ends the whole effect.
        if (--m_nLife < 0 && m_pOwnerActive)
            *m_pOwnerActive = 0;
        return;
    }
    if (m_dRadius <= 0) {
        // The spiral has closed: every particle flies off in a direction of its own.
        if (m_pParticles) {
            // The core steps last, so the others have already moved in this call and all of them
            // start flying together on the next one.
            m_pParticles->Reset();
            while (CSalamanderLink* p = m_pParticles->Next())
                p->Release(std::rand() % 360);
        }
        return;
    }
    // The first turn keeps its radius, the next two lose 2 a step, and beyond 1080 degrees both
    // lines apply and it loses 7.
    if (m_dAngle > 1080)
        m_dRadius -= 5;
    if (m_dAngle > 360)
        m_dRadius -= 2;
    // The turn quickens as the circle shrinks: 7 degrees a step at full radius, 14 at half. The
    // test keeps a closed spiral from dividing by 0.
    if (m_dRadius > 0)
        m_dAngle += static_cast<int>(7 / (m_dRadius / kStartRadius));
    int nx = static_cast<int>(std::sin(m_dAngle * kDegree) * m_dRadius * 3 / 2 + m_dCentreX);
    const int ny = static_cast<int>(std::cos(m_dAngle * kDegree) * m_dRadius + m_dCentreY);
    // Makes the sum of x and y even: (101, 50) becomes (102, 50). Compared with 0 because a
    // negative odd sum leaves -1.
    if ((nx + ny) % 2 != 0)
        ++nx;
    m_dX = nx;
    m_dY = ny;
    UpdateDirection();
}

namespace {
// Frame (direction) of the set centred on the place, with the place's parity correction.
void DrawParticleFrame(CSlrSprite& set, int direction, double px, double py, const CDrawTarget* target,
                       bool skipUndrawn)
{
    // The direction is the frame number, so a set with fewer frames leaves the missing directions
    // undrawn.
    if (!target || direction < 0 || UINT(direction) >= set.GetCount())
        return;
    if (skipUndrawn && !set.GetFrameImage(direction))
        return;
    int x = static_cast<int>(px), y = static_cast<int>(py);
    if ((x + y) % 2 != 0)
        ++x;
    set.DrawFrameBlend(direction, x - set.GetWidth() / 2, y - set.GetHeight() / 2, target, 0, 0, 0);
}
}  // namespace

void DrawSalamanderCore(const CSalamanderCore& core, const CDrawTarget* target)
{
    DrawParticleFrame(g_aSalamanderSprites[0], core.m_nDirection, core.m_dX, core.m_dY, target, false);
}

void DrawSalamanderTail(const CSalamanderTail& tail, const CDrawTarget* target)
{
    // The mask keeps the number within the eight sets. Tails pass true, so a frame without an
    // image is skipped; the core draws without that check.
    DrawParticleFrame(g_aSalamanderSprites[size_t(tail.m_nSpriteSet & 7)], tail.m_nDirection, tail.m_dX, tail.m_dY,
                      target, true);
}
