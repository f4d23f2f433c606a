/*
 * Holds the effects in fixed pools, together with the sprite sets they draw with. A starter takes
 * the first inactive element of a pool and hands it the quads and frame lists of its slots; the
 * per-frame functions then run the active elements, and one that has gone inactive can be taken
 * again. LoadEffectSprites fills the slots beforehand. Skill effects, burrows and text effects
 * have separate passes, and a pass over the skill effects or burrows shares one reading of clock
 * and view.
 */
#include "client/skills/EffectManager.h"

#include "client/gfx/EffectFrame.h"
#include "client/gfx/SpritesEx.h"
#include "client/gfx/TexQuad.h"
#include "client/res/ResFile.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"

#include <cstring>

namespace {

// Each ".eff" set: its slot, the quad table of its data object, the frames made into quads.
struct SlotFile {
    int slot;
    const char* file;
    int table;
    // Quads asked of the file; the slot's frame list takes no more than kFrameListSize of them.
    int frames;
};
// In loading order.
constexpr SlotFile kSlotFiles[] = {
    {0, "data\\gihap.eff", 0, 20},
    {4, "data\\healing.eff", 6, 20},
    {2, "data\\burrowmain.eff", 1, 20},
    {10, "data\\bantan.eff", 8, 14},
    {7, "data\\iceballbefore.eff", 4, 10},
    {8, "data\\iceballafter.eff", 5, 10},
    {5, "data\\fireballbefore.eff", 2, 10},
    {6, "data\\fireballafter.eff", 3, 10},
    {9, "data\\recovery.eff", 7, 25},
    {11, "data\\electhandbefore.eff", 11, 10},
    {12, "data\\electhandmiddle.eff", 12, 1},
    {13, "data\\electhandafter.eff", 13, 10},
    {14, "data\\lighthandbefore.eff", 9, 10},
    {15, "data\\lighthandafter.eff", 10, 10},
    {16, "data\\doomdark.eff", 14, 20},
    {17, "data\\doomlight.eff", 15, 20},
    {18, "data\\electriceyebefore.eff", 16, 10},
    {20, "data\\sparkred.eff", 18, 3},
    {19, "data\\electriceyeafter.eff", 17, 10},
    {21, "data\\weekenattacker.eff", 19, 20},
    {22, "data\\weekendefender.eff", 20, 20},
    {23, "data\\failure.eff", 21, 6},
    {29, "data\\night.eff", 22, 1},
    {28, "data\\mouseimage2.eff", 24, 4},
    {27, "data\\mouseimage.eff", 23, 20},
};

// The quad table of each slot's data object (-1: a slot nothing loads).
int TableOfSlot(int slot)
{
    // Searched rather than indexed, because the rows stand in loading order: slot 20 comes before
    // slot 19.
    for (const SlotFile& f : kSlotFiles)
        if (f.slot == slot)
            return f.table;
    return -1;
}

// Gives the inactive element with the lowest index, or null when the pool is full. A running
// effect is not pushed out, so a new one is dropped instead.
template <class T, size_t N>
T* FirstFree(std::array<T, N>& pool)
{
    for (T& e : pool)
        if (!e.IsActive())
            return &e;
    return nullptr;
}

// Frees the elements for FirstFree; the objects themselves stay in the pool.
template <class T, size_t N>
void DeactivateAll(std::array<T, N>& pool)
{
    for (T& e : pool)
        e.Deactivate();
}

}  // namespace

CEffectManager::CEffectManager(CObjLayer* objLayer)
    : m_pObjLayer(objLayer), m_pBurrowHole(std::make_unique<CE2fSprite>()), m_pPools(std::make_unique<Pools>())
{
    // Every slot holds a set, the ones nothing loads empty, so no effect is handed an unset quad.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (slot != kBurrowHoleSlot)
            m_apSets[size_t(slot)] = std::make_unique<CEffectData>();
    // Starts as plain pool order, so the list holds valid indexes before the first sort.
    for (int i = 0; i < kBalloonCount; ++i)
        m_anBalloonOrder[size_t(i)] = i;
    // The object layer's overlay reaches the effects through it.
    if (m_pObjLayer)
        m_pObjLayer->SetEffectManager(this);
}

CEffectManager::~CEffectManager()
{
    // Withdraws the registration only while it is still this manager's, so another one registered
    // since then stays in place.
    if (m_pObjLayer && m_pObjLayer->GetEffectManager() == this)
        m_pObjLayer->SetEffectManager(nullptr);
}

CBgLayer* CEffectManager::GetBgLayer() const { return m_pObjLayer ? m_pObjLayer->GetBgLayer() : nullptr; }

// Converts through the background layer; without one the world position is passed on unchanged.
void CEffectManager::WorldToScreen(int wx, int wy, int* sx, int* sy) const
{
    if (CBgLayer* bg = GetBgLayer()) {
        bg->WorldToScreen(wx, wy, sx, sy);
        return;
    }
    *sx = wx;
    *sy = wy;
}

// ---- Sprite slots ------------------------------------------------------------------------------

CEffectData* CEffectManager::GetSlotSet(int slot) const
{
    // Null for a number out of range and for the burrow hole's slot, whose sprite is held apart
    // from the sets.
    return slot >= 0 && slot < kSlotCount ? m_apSets[size_t(slot)].get() : nullptr;
}

// Gives the first quad of the slot's table; the pictures of the animation are told apart by the
// handles in GetSlotFrames. A slot without a row in kSlotFiles gives null.
CTexQuad* CEffectManager::GetSlotQuad(int slot) const
{
    CEffectData* set = GetSlotSet(slot);
    const int table = TableOfSlot(slot);
    return set && table >= 0 ? set->GetQuad(table, 0) : nullptr;
}

const int* CEffectManager::GetSlotFrames(int slot) const
{
    // A shared list of zeros, so a bad slot number yields a readable list rather than null.
    static const int kNone[kFrameListSize] = {};
    return slot >= 0 && slot < kSlotCount ? m_aanFrames[size_t(slot)].data() : kNone;
}

// Loads the sets one by one; a file that fails is traced and skipped, and the rest still load.
void CEffectManager::LoadEffectSprites()
{
    for (const SlotFile& f : kSlotFiles) {
        CEffectData* set = m_apSets[size_t(f.slot)].get();
        auto& frames = m_aanFrames[size_t(f.slot)];
        // Cleared before loading, so a failed file leaves a list of zeros instead of old handles.
        frames.fill(0);
        // Keeps this value when Load throws, so an exception and a bad result end in the same test
        // below.
        int loaded = -1;
        try {
            loaded = set->Load(f.file, nullptr);
        } catch (CRFileException* e) {
            e->ReportError();
            // The exception comes as a pointer, in MFC's manner, and must be released through
            // Delete.
            e->Delete();
        }
        if (loaded != 1) {
            TRACE("effect set %s not loaded\n", f.file);
            continue;
        }
        // A file with fewer frames than the slot makes fewer quads: its list ends sooner.
        for (int i = 0; i < f.frames; ++i)
            set->CreateQuad(set->GetSlot(f.table, i), i);
        // The frames are given up only after the quads have been made from them.
        set->FreeFrames();
        // A frame without a quad gets handle 0. If 20 are asked for and only quads 0 to 11 were
        // made, entries 12 to 19 are 0.
        for (int i = 0; i < f.frames && i < kFrameListSize; ++i)
            frames[size_t(i)] = set->GetQuad(f.table, i) ? set->GetTextureHandle(i) : 0;
    }
}

// The hole is an e2f sprite of its own, not a slot set, so it is loaded separately from
// LoadEffectSprites.
void CEffectManager::LoadBurrowHole() { m_pBurrowHole->Load("data\\burrowhole.e2f"); }

// ---- Per frame ---------------------------------------------------------------------------------

// One clock reading, one view origin, one background layer and one look at the failed-use
// record for all the effects of a pass, instead of one of each per element.
EffectFrame CEffectManager::ReadFrame() const
{
    EffectFrame f;
    f.now = timeGetTime();
    // Without a background layer the frame keeps its default layer and origin.
    if (CBgLayer* bg = GetBgLayer()) {
        f.bg = bg;
        f.originX = bg->GetOriginX();
        f.originY = bg->GetOriginY();
    }
    // Reads m_pWorld without a null test, so the world must be set before the first pass.
    f.refusals = m_pWorld->HoldsFailedUse() ? 1 : 0;
    return f;
}

// Does nothing until the object layer reports its world drawn; that includes the mouse cursor. The
// skill pools go first, then the night picture, and the cursor last, so that the night blend does
// not cover it.
void CEffectManager::UpdateEffects()
{
    if (!m_pObjLayer || m_pObjLayer->IsWorldDrawn() != 1)
        return;
    Pools& p = *m_pPools;
    // Taken once before the pools, so the effects stepped below see the same time and view origin.
    const EffectFrame pass = ReadFrame();
    StepPool(p.electHand, pass);
    StepPool(p.gumgang, pass);
    StepPool(p.burrowMain, pass);
    StepPool(p.warrior1, pass);
    StepPool(p.warrior2, pass);
    StepPool(p.priest1, pass);
    StepPool(p.priest2, pass);
    StepPool(p.esper1, pass);
    StepPool(p.priest3, pass);
    StepPool(p.esper2, pass);
    StepPool(p.priest4, pass);
    StepPool(p.priest5, pass);
    StepPool(p.priest6, pass);
    StepPool(p.esper4, pass);
    StepPool(p.esper3, pass);
    StepPool(p.esper5, pass);
    StepPool(p.priest7, pass);
    StepPool(p.priest8, pass);
    StepPool(p.esper7, pass);
    StepPool(p.esper6, pass);
    StepPool(p.esper8, pass);
    StepPool(p.warrior3, pass);
    if (m_pObjLayer->IsBattleMode() == 1) {
        const int handle = GetSlotFrames(kNightSlot)[0];
        // Handle 0 means the night picture did not load; battle mode then goes on without it.
        if (CTexQuad* night = GetSlotQuad(kNightSlot); night && handle) {
            night->SetTexture(handle);
            night->SetSize(1050, 510);
            night->DrawDestColorBlend(0, 0);
        }
    }
    g_bLoginCursor = 0;
    m_pObjLayer->DrawMouseCursor();
}

// The burrows are run apart from UpdateEffects because they need the draw target. This pass makes
// no test of whether the world is drawn.
void CEffectManager::DrawBurrowEffects(CDrawTarget* target)
{
    const EffectFrame pass = ReadFrame();
    for (CBurrow& e : m_pPools->burrow)
        if (e.IsActive())
            e.Process(pass, target);
}

// Runs balloons, then damage numbers, then trails, so a later group lands on top of an earlier one
// where they overlap. The sort must come first, since activity and depths may have changed since
// the last frame.
void CEffectManager::DrawEffects(CDrawTarget* target)
{
    SortBalloons();
    for (int p = 0; p < kBalloonCount; ++p) {
        CTextBalloon& b = m_aBalloons[size_t(m_anBalloonOrder[size_t(p)])];
        if (b.IsActive())
            b.Draw(target);
    }
    for (CDamageEffect& d : m_aDamage)
        if (d.IsActive())
            d.Draw(target);
    for (CTrailEffect& t : m_aTrails)
        if (t.IsActive())
            t.Step(target);
}

// Rebuilds the drawing order and returns the number of active balloons. The list stays a
// permutation of the pool, so DrawEffects may walk its full length and skip the idle ones.
int CEffectManager::SortBalloons()
{
    int active = 0;
    for (int i = 0; i < kBalloonCount; ++i) {
        // The plain order stands as the result when no balloon is active.
        m_anBalloonOrder[size_t(i)] = i;
        if (m_aBalloons[size_t(i)].IsActive())
            ++active;
    }
    if (active == 0)
        return 0;
    // The active balloons first, then a stable merge by descending depth: the order the
    // neighbour-swapping passes reach (swap only when the first key is smaller).
    int n = 0;
    for (int i = 0; i < kBalloonCount; ++i)
        if (m_aBalloons[size_t(i)].IsActive())
            m_anBalloonOrder[size_t(n++)] = i;
    // The idle balloons fill the places behind the first n; the merge below does not touch them.
    for (int i = 0, k = n; i < kBalloonCount; ++i)
        if (!m_aBalloons[size_t(i)].IsActive())
            m_anBalloonOrder[size_t(k++)] = i;
    int* a = m_anBalloonOrder.data();
    int* b = m_anSortScratch.data();
    // Merges sorted runs of 1, 2, 4 and so on, so no recursion or allocation is needed. With
    // balloons 1, 3 and 4 active at depths 5, 9 and 5, the list starts 1, 3, 4; width 1 turns it
    // into 3, 1, 4, and width 2 leaves it so, since 1 and 4 tie and keep pool order.
    for (int width = 1; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are cut at n: the last run may be short, and with an empty right run the
            // left one is simply copied.
            const int mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                // Take from the right only when its key is greater: ties keep pool order.
                if (m_aBalloons[size_t(a[j])].GetDepth() > m_aBalloons[size_t(a[i])].GetDepth())
                    b[k++] = a[j++];
                else
                    b[k++] = a[i++];
            }
            // One of the two runs is used up here; the rest of the other is already in order.
            while (i < mid)
                b[k++] = a[i++];
            while (j < hi)
                b[k++] = a[j++];
        }
        // Copies back only the n merged entries, so the idle tail is kept and the next width reads
        // sorted runs.
        std::memcpy(a, b, sizeof(int) * size_t(n));
    }
    return active;
}

// Ends balloons and damage numbers; trails are left running.
void CEffectManager::ClearTextEffects()
{
    for (CTextBalloon& b : m_aBalloons)
        b.Deactivate();
    for (CDamageEffect& d : m_aDamage)
        d.Deactivate();
}

void CEffectManager::ClearSkillEffects()
{
    // A refusal no running effect took must not cut short a use on the next map.
    m_pWorld->ResetFailedUse();
    Pools& p = *m_pPools;
    // A new skill pool needs a line here as well as its per-frame step, or its effects would
    // outlive the clearing.
    DeactivateAll(p.electHand);
    DeactivateAll(p.gumgang);
    DeactivateAll(p.burrowMain);
    DeactivateAll(p.burrow);
    DeactivateAll(p.burrowMain2);
    DeactivateAll(p.warrior1);
    DeactivateAll(p.warrior2);
    DeactivateAll(p.priest1);
    DeactivateAll(p.priest2);
    DeactivateAll(p.esper1);
    DeactivateAll(p.priest3);
    DeactivateAll(p.esper2);
    DeactivateAll(p.priest4);
    DeactivateAll(p.priest5);
    DeactivateAll(p.priest6);
    DeactivateAll(p.esper3);
    DeactivateAll(p.esper4);
    DeactivateAll(p.esper5);
    DeactivateAll(p.priest7);
    DeactivateAll(p.priest8);
    DeactivateAll(p.esper7);
    DeactivateAll(p.esper6);
    DeactivateAll(p.esper8);
    DeactivateAll(p.warrior3);
}

// ---- Text effects and trails ---------------------------------------------------------------------

CEffect* CEffectManager::StartDamageEffect(int x, int y, int amount, int kind, CCharObj* character)
{
    // With the pool full the number is not shown and the caller gets null.
    CDamageEffect* d = FirstFree(m_aDamage);
    if (d)
        d->Start(this, x, y, amount, kind, character);
    return d;
}

CTrailEffect* CEffectManager::StartTrail(int fromX, int fromY, int toX, int toY, CSpriteFrame* frame)
{
    // Refused before an element is taken, so a missing frame uses up no trail.
    if (!frame)
        return nullptr;
    CTrailEffect* t = FirstFree(m_aTrails);
    if (t)
        t->Start(this, fromX, fromY, toX, toY, frame);
    return t;
}

CTextBalloon* CEffectManager::ShowBalloon(CCharObj* character, const char* text, int style)
{
    // Only a running balloon of this very speaker is restarted: an ended one may since
    // belong to someone else.
    CTextBalloon* running = character ? character->GetBalloon() : nullptr;
    // A speaker whose balloon is running gets the new text in the same element, so one character
    // does not fill the pool by talking on.
    if (running && running->IsActive() && running->GetCharacter() == character) {
        running->Deactivate();
        running->Start(this, character, text, style);
        // Null here means that no new balloon was taken, although the text is showing. A full pool
        // also gives null, so callers cannot tell the two apart.
        return nullptr;
    }
    CTextBalloon* b = FirstFree(m_aBalloons);
    if (b)
        b->Start(this, character, text, style);
    return b;
}

// ---- Skill starters ----------------------------------------------------------------------------

#define START_FIRST_FREE(pool, ...)            \
    do {                                       \
        auto* e = FirstFree(m_pPools->pool);   \
        if (!e)                                \
            return 0;                          \
        e->Start(this, __VA_ARGS__);           \
        return 1;                              \
    } while (0)

namespace {
// Slots handed to the starters.
enum : int {
    // These numbers must match the slot column of kSlotFiles. Slots 1, 3, 25 and 26 have no row
    // there, so GetSlotQuad gives null for them and the effects started with them must cope with
    // that.
    kGihap = 0, kElectHandSet = 1, kBurrowMainSet = 2, kWarrior1Set = 3, kHealing = 4, kFireballBefore = 5,
    kFireballAfter = 6, kIceballBefore = 7, kIceballAfter = 8, kRecovery = 9, kBantan = 10, kElectBefore = 11,
    kElectMiddle = 12, kElectAfter = 13, kLightBefore = 14, kLightAfter = 15, kDoomDark = 16, kDoomLight = 17,
    kEyeBefore = 18, kEyeAfter = 19, kSparkRed = 20, kWeakenAttacker = 21, kWeakenDefender = 22, kFailure = 23,
    kEsper5Set = 25, kPriest8Set = 26,
};
}  // namespace

// Expands to two arguments, the quad and then its frame list, so a Start called with it must take
// them in that order.
#define SLOT(s) GetSlotQuad(s), GetSlotFrames(s)

int CEffectManager::StartElectHand(CCharObj* caster, CCharObj* target)
{
    // The macro contains the return statements: 1 when an effect was started, 0 when the pool is
    // full. Code placed after it would not run; the other starters are built the same way.
    START_FIRST_FREE(electHand, caster, target, SLOT(kElectHandSet));
}
int CEffectManager::StartGumgang(CCharObj* caster) { START_FIRST_FREE(gumgang, caster, SLOT(kGihap)); }
int CEffectManager::StartBurrowMain(int x, int y, CCharObj* caster)
{
    START_FIRST_FREE(burrowMain, x, y, SLOT(kBurrowMainSet), caster);
}
int CEffectManager::StartBurrow(int x, int y, CCharObj* caster)
{
    // Passes the separately loaded hole sprite in place of a quad and frame list.
    START_FIRST_FREE(burrow, x, y, m_pBurrowHole.get(), caster);
}
int CEffectManager::StartBurrowMain2(int x, int y, int valueA, int valueB)
{
    // Takes two plain values and no sprites.
    START_FIRST_FREE(burrowMain2, x, y, valueA, valueB);
}
int CEffectManager::StartWarriorEffect1(CCharObj* caster, CCharObj* target)
{
    START_FIRST_FREE(warrior1, caster, target, SLOT(kWarrior1Set));
}
int CEffectManager::StartWarriorEffect3(CCharObj* caster) { START_FIRST_FREE(warrior3, caster, SLOT(kFailure)); }
int CEffectManager::StartPriestEffect1(CCharObj* caster, CCharObj* target)
{
    // Two sets, so two quad and list pairs, in the order in which Start receives them.
    START_FIRST_FREE(priest1, caster, target, SLOT(kFireballBefore), SLOT(kFireballAfter));
}
int CEffectManager::StartPriestEffect2(CCharObj* caster, CCharObj* target)
{
    START_FIRST_FREE(priest2, caster, target, SLOT(kIceballBefore), SLOT(kIceballAfter));
}
// This starter and the next two share the sprites of slot 4 but have a pool each, so a full pool
// of one does not block the others.
int CEffectManager::StartPriestEffect3(CCharObj* caster) { START_FIRST_FREE(priest3, caster, SLOT(kHealing)); }
int CEffectManager::StartPriestEffect4(CCharObj* target) { START_FIRST_FREE(priest4, target, SLOT(kHealing)); }
int CEffectManager::StartPriestEffect5(CCharObj* target) { START_FIRST_FREE(priest5, target, SLOT(kHealing)); }
int CEffectManager::StartPriestEffect6(CCharObj* target) { START_FIRST_FREE(priest6, target, SLOT(kRecovery)); }
int CEffectManager::StartPriestEffect7(CCharObj* caster) { START_FIRST_FREE(priest7, caster, SLOT(kBantan)); }
int CEffectManager::StartPriestEffect8(CCharObj* caster) { START_FIRST_FREE(priest8, caster, SLOT(kPriest8Set)); }
int CEffectManager::StartEsperEffect1(CCharObj* caster, CCharObj* target)
{
    START_FIRST_FREE(esper1, caster, target, SLOT(kLightBefore), SLOT(kLightAfter));
}
int CEffectManager::StartEsperEffect2(CCharObj* caster, CCharObj* target)
{
    // Three sets in the order before, middle, after; StartEsperEffect7 passes the same ones to a
    // different pool.
    START_FIRST_FREE(esper2, caster, target, SLOT(kElectBefore), SLOT(kElectMiddle), SLOT(kElectAfter));
}
int CEffectManager::StartEsperEffect3(CCharObj* target)
{
    // This Start takes both quads first and then both frame lists, so the pairs made by SLOT do
    // not fit.
    START_FIRST_FREE(esper3, target, GetSlotQuad(kDoomDark), GetSlotQuad(kDoomLight), GetSlotFrames(kDoomDark),
                     GetSlotFrames(kDoomLight));
}
int CEffectManager::StartEsperEffect4(CCharObj* caster, CCharObj* target)
{
    // The order of use is slots 18, 20, 19, not the numeric one.
    START_FIRST_FREE(esper4, caster, target, SLOT(kEyeBefore), SLOT(kSparkRed), SLOT(kEyeAfter));
}
int CEffectManager::StartEsperEffect5(CCharObj* caster) { START_FIRST_FREE(esper5, caster, SLOT(kEsper5Set)); }
int CEffectManager::StartEsperEffect6(CCharObj* caster, CCharObj* target)
{
    // The same sets as StartEsperEffect1, run by a separate pool.
    START_FIRST_FREE(esper6, caster, target, SLOT(kLightBefore), SLOT(kLightAfter));
}
int CEffectManager::StartEsperEffect7(CCharObj* caster, CCharObj* target)
{
    START_FIRST_FREE(esper7, caster, target, SLOT(kElectBefore), SLOT(kElectMiddle), SLOT(kElectAfter));
}
int CEffectManager::StartEsperEffect8(CCharObj* caster, CCharObj* target)
{
    // Quads before lists again, as in StartEsperEffect3, with the caster's set ahead of the
    // target's.
    START_FIRST_FREE(esper8, caster, target, GetSlotQuad(kWeakenAttacker), GetSlotQuad(kWeakenDefender),
                     GetSlotFrames(kWeakenAttacker), GetSlotFrames(kWeakenDefender));
}
