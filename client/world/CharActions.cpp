// The character's action machine: orders, the state handlers that take them up at
// cell and animation boundaries, and the nine animations with the messages and
// sounds that belong to their frames.
#include "client/world/CharObj.h"

#include "client/gfx/SpriteFrame.h"
#include "client/gfx/SpritesEx.h"
#include "client/ingame/GameUI.h"
#include "client/net/Session.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/sound/MidiMusic.h"
#include "client/sound/SoundManager.h"
#include "client/world/AbilityUse.h"
#include "client/world/CarriedItem.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/PathStep.h"

#include <cstdint>
#include <cstdlib>

namespace {
// Action numbers of the animations in the character sets' action tables.
constexpr int kActionBase[9] = {8, 0, 48, 8, 16, 32, 40, -1, 24};
// An act runs nine frames with three frames to an image, so frames 0-2 show image 0, 3-5 image 1
// and 6-8 image 2, whatever delay the sprite set itself gives.
constexpr int kActFrames = 9;
constexpr int kActImageFrames = 3;
// Counted in frames of m_nFrameCounter, not in images: an attack animation shorter than three
// frames ends before it sends its hit.
constexpr int kAttackHitFrame = 2;
constexpr int kPickUpFrame = 16;
constexpr int kOwnDeathSoundFrame = 8;
constexpr int kAbilityFailure = 45;
constexpr int kAbilityEndBurrow = 6;
// Number of UpdateStateTimers calls a bit survives: index 0 belongs to the action block, index 1
// to the hidden HP bar. The order must match the bits array there and m_anStateBitCounters.
constexpr int kStateBitLimits[2] = {250, 300};
// Reach of an act order: NPCs and monsters, players.
constexpr int kActReachNpc = 3;
constexpr int kActReachPlayer = 4;
// Answers of ReachTest: keep walking, begin the action, or give the order up.
enum { kFar = 0, kInReach = 1, kGone = 2 };

// Abilities cast next to their target: a target character within one cell.
bool IsContactAbility(int ability)
{
    return g_SkillInfo.GetTargetKind(ability) == 2 && g_SkillInfo.GetRange(ability) <= 1;
}

bool Within(int ax, int ay, int bx, int by, int reach)
{
    // Each axis is tested alone, so the reach is a square and a diagonal neighbour counts as one
    // cell. With reach 1, (5,5) reaches (6,6) but not (7,5).
    return std::abs(ax - bx) <= reach && std::abs(ay - by) <= reach;
}

void PlaySound(const char* name)
{
    // The class codes without sounds of their own yield empty names, which are silent here, so
    // callers need no test.
    if (name && *name)
        g_SoundManager.PlaySoundAt(name, 0, 0);
}
}  // namespace

// ---- Sounds by class code -----------------------------------------------------------------------

const CharSounds& GetCharSounds(int classCode)
{
    static const CharSounds kPlayers[6] = {
        {"warrior.wav", "whit.wav", "main-die.wav"},     {"warrior-female.wav", "wfhit.wav", "main-die.wav"},
        {"esper-man.wav", "ehit.wav", "main-die.wav"},   {"esper-man.wav", "efhit.wav", "main-die.wav"},
        {"priest.wav", "phit.wav", "main-die.wav"},      {"priest-female.wav", "pfhit.wav", "main-die.wav"},
    };
    // Monster families by the tens of their class code (111-113, 121-123, ...).
    static const struct {
        int family;
        CharSounds sounds;
    } kMonsters[] = {
        {11, {"slugatt.wav", "slughit.wav", "slugdie.wav"}},
        {12, {"protatt.wav", "prothit.wav", "protdie.wav"}},
        {14, {"sipaatt.wav", "sipahit.wav", "sipadie.wav"}},
        {15, {"gonasatt.wav", "gonashit.wav", "gonasdie.wav"}},
        {16, {"bumpyatt.wav", "bumpyhit.wav", "bumpydie.wav"}},
        {17, {"hagardatt.wav", "hagardhit.wav", "hagarddie.wav"}},
        {19, {"scolinatt.wav", "scolinhit.wav", "scolindie.wav"}},
    };
    static const CharSounds kNone = {"", "", ""};
    if (classCode >= 0 && classCode < 6)
        return kPlayers[classCode];
    // A monster code splits into family and unit: 112 gives family 11 and unit 2 and finds the
    // first row. 114 fails the unit test, and 131 passes it but has no row; both end at the silent
    // entry.
    const int unit = classCode % 10;
    if (classCode > 100 && unit >= 1 && unit <= 3)
        for (const auto& m : kMonsters)
            if (classCode / 10 == m.family)
                return m.sounds;
    return kNone;
}

// ---- State bits ------------------------------------------------------------------------------------

void CCharObj::SetBurrowed(int on)
{
    if (on)
        m_nStateBits |= kBitBurrowed;
    else
        m_nStateBits &= ~kBitBurrowed;
    // A new descent of the sinking blit starts either way.
    if (m_pLayer)
        m_pLayer->m_nBurrowDrainStamp = 0;
    ResetSinkState();
}

void CCharObj::SetWarriorEffectFlag(int on)
{
    if (on)
        m_nStateBits |= kBitWarriorEffect;
    else
        m_nStateBits &= ~kBitWarriorEffect;
}

void CCharObj::SetActionBlock(int on)
{
    if (on)
        m_nStateBits |= kBitActionBlock;
    else
        m_nStateBits &= ~kBitActionBlock;
    // Cleared when switching on as well as off, so setting the bit again while it is on starts the
    // full term anew.
    m_anStateBitCounters[0] = 0;
}

void CCharObj::SetHpBarHidden(int on)
{
    if (on)
        m_nStateBits |= kBitHpBarHidden;
    else
        m_nStateBits &= ~kBitHpBarHidden;
    m_anStateBitCounters[1] = 0;
}

void CCharObj::UpdateStateTimers()
{
    const int32_t bits[2] = {kBitActionBlock, kBitHpBarHidden};
    for (int i = 0; i < 2; ++i) {
        if (!(m_nStateBits & bits[i]))
            continue;
        // The counter is raised before the test, so the action block falls on the 250th call after
        // it was set. It goes back to 0 with the bit, ready for the next term.
        if (++m_anStateBitCounters[i] >= kStateBitLimits[i]) {
            m_nStateBits &= ~bits[i];
            m_anStateBitCounters[i] = 0;
        }
    }
}

// ---- Orders ------------------------------------------------------------------------------------------

void CCharObj::OrderMove(int state, int x, int y, int force)
{
    // An order is only noted here. The state handler takes it up at the next call that finds
    // m_bStepDone set, so a step under way still reaches its cell, and a later order noted before
    // then replaces this one.
    if (!m_bLiving || !(force || m_bInterruptible))
        return;
    m_nState = state;
    m_bInterruptible = 1;
    m_bNewOrder = 1;
    m_nOrderX = x;
    m_nOrderY = y;
}

void CCharObj::StartWalk(int x, int y, int force)
{
    OrderMove(kCharWalk, x, y, force);
}

void CCharObj::StartRun(int x, int y, int force)
{
    // The action block holds back running and attacking for the own character only; StartWalk does
    // not ask for it, so walking stays possible.
    if (m_pLayer && this == m_pLayer->GetMyChar() && HasActionBlock())
        return;
    OrderMove(kCharRun, x, y, force);
}

void CCharObj::StartAttack(CCharObj* target, int force)
{
    if (!m_bLiving || !target)
        return;
    if (m_pLayer && this == m_pLayer->GetMyChar() && HasActionBlock())
        return;
    if (!(force || m_bInterruptible))
        return;
    // A forced attack in the middle of a step starts from the cell at once.
    if (force && !m_bStepDone)
        PlaceAt(m_nCellX, m_nCellY, 0);
    m_nState = kCharAttack;
    m_bInterruptible = 1;
    m_bNewOrder = 1;
    // A snapshot of where the target stands now. ReachTest walks to this cell and compares it with
    // the target's real cell on arrival, so a target that has moved off is not chased.
    m_nOrderX = target->m_nCellX;
    m_nOrderY = target->m_nCellY;
    m_pOrderTarget = target;
}

void CCharObj::StartAct(CCharObj* target, int force)
{
    // Nothing sets the jail flag, so the order is never refused for it.
    if (!m_bLiving || !target || !(force || m_bInterruptible))
        return;
    if (force && !m_bStepDone)
        PlaceAt(m_nCellX, m_nCellY, 0);
    m_nState = kCharAct;
    m_bInterruptible = 1;
    m_bNewOrder = 1;
    m_nOrderX = target->m_nCellX;
    m_nOrderY = target->m_nCellY;
    m_pOrderTarget = target;
}

void CCharObj::StartGetItem(int x, int y, int force)
{
    OrderMove(kCharGetItem, x, y, force);
}

void CCharObj::StartDamaged(CCharObj* attacker, int, int, int damage, int)
{
    // Unlike the other orders this one asks neither for force nor for m_bInterruptible: a hit
    // displaces whatever order a living character has. The cell is not snapped, so a step in
    // progress is finished before HandleDamaged takes the hit up.
    if (!m_bLiving)
        return;
    // Hits that arrive before the first is taken up show as one.
    if (m_nState == kCharDamaged && m_bNewOrder)
        m_nOrderDamage += damage;
    else
        m_nOrderDamage = damage;
    m_nState = kCharDamaged;
    m_bNewOrder = 1;
    m_bInterruptible = 0;
    // Without an attacker the character's own cell stands in, so that the handler always has a
    // cell to copy.
    m_nOrderX = attacker ? attacker->m_nCellX : m_nCellX;
    m_nOrderY = attacker ? attacker->m_nCellY : m_nCellY;
    m_pOrderTarget = attacker;
}

void CCharObj::StartDie(CCharObj* killer)
{
    // Whoever dies, an item on the cursor goes back where it came from.
    g_CursorItem.ReturnToSource();
    if (!m_bLiving)
        return;
    m_nState = kCharDie;
    m_bInterruptible = 0;
    m_bNewOrder = 1;
    // From here on the move, attack, act and damage orders are refused, and a second StartDie
    // returns above without restarting the death.
    m_bLiving = 0;
    m_nDeathProgress = 0;
    m_pOrderTarget = killer;
}

void CCharObj::StartAbility(int ability, CCharObj* target, int x, int y, int force)
{
    if (!GetSpriteSet())
        return;
    // Numbers that are no abilities take no order.
    const bool aimed = ability == 3 || ability == 4 || ability == 6 || ability == 7 || ability == 8 ||
                       ability == 10 || ability == 12 || ability == 13 || ability == 29 || ability == 30 ||
                       ability == 34 || ability == 35 || ability == kAbilityFailure;
    const bool healing = ability == 14 || ability == 15 || ability == 16;
    const bool atCell = ability == 18 || ability == 31 || ability == 32 || ability == 33 || ability == 36;
    const bool self = ability == 2 || ability == 5 || ability == 11 || ability == 17;
    // The groups differ in what they need: aimed abilities must have a target and take its cell,
    // healing with a target and the cell abilities take the x and y passed in, and self abilities
    // leave the order cell and target untouched.
    if (!aimed && !healing && !atCell && !self)
        return;
    if (aimed && !target)
        return;
    if (force && !m_bStepDone)
        PlaceAt(m_nCellX, m_nCellY, ability);
    if (!(force || m_bInterruptible))
        return;
    m_nState = kCharAbility;
    m_nPendingAbility = ability;
    m_bNewOrder = 1;
    if (aimed) {
        m_nOrderX = target->m_nCellX;
        m_nOrderY = target->m_nCellY;
        m_pOrderTarget = target;
    } else if ((healing && target) || atCell) {
        m_nOrderX = x;
        m_nOrderY = y;
        m_pOrderTarget = target;
    }
    // Once noted, an ability can't be displaced by an unforced order. StartMoving sets the flag
    // again if the character first has to walk up to its target.
    m_bInterruptible = 0;
}

void CCharObj::CastPendingAbility()
{
    // Called by HandleAbility at a cell boundary. It starts the cast animation for any character;
    // the request to the server and the ESP charge further down are for the own character while
    // online.
    if (!m_bStepDone)
        return;
    const int ability = m_nPendingAbility;
    m_bStepDone = 0;
    m_nAnimation = kAniAbility;
    m_nFrameCounter = 0;
    m_nWorkValue = 0;
    m_bInterruptible = 0;
    // Origin and target are copied out of the order fields, so a new order noted during the cast
    // does not change the cell or character the cast was started with.
    m_nCastOriginX = m_nCellX;
    m_nCastOriginY = m_nCellY;
    const bool aimed = ability == 3 || ability == 4 || ability == 6 || ability == 7 || ability == 12 ||
                       ability == 13 || ability == 29 || ability == 30 || ability == 31 || ability == 32 ||
                       ability == 34 || ability == 35 || ability == 36 || ability == kAbilityFailure;
    const bool cellOnly = ability == 8 || ability == 10 || ability == 18 || ability == 33;
    const bool healing = ability == 14 || ability == 15 || ability == 16;
    if (aimed || cellOnly || (healing && m_pOrderTarget)) {
        m_nCastTargetX = m_nOrderX;
        m_nCastTargetY = m_nOrderY;
        if (!cellOnly)
            m_pCastTarget = m_pOrderTarget;
    }
    if (!m_pLayer || this != m_pLayer->GetMyChar())
        return;
    // A refusal left over from an earlier use must not cut this one short; the failure
    // animation itself is no new use: it and the refused use's effect read the record.
    if (ability != kAbilityFailure)
        if (CEffectManager* effects = m_pLayer->GetEffectManager())
            effects->GetWorld()->ResetFailedUse();
    if (!g_bOnline)
        return;
    CCharRecord* record = GetRecord();
    auto charge = [record](int cost) {
        // Worked in 64 bits and clamped to 0..INT32_MAX, so neither a high cost nor a negative one
        // can wrap: 5 ESP with a cost of 8 leaves 0, not -3.
        const int64_t esp = int64_t(record->GetEsp()) - cost;
        record->SetI32(kRecEsp, static_cast<int32_t>(esp < 0 ? 0 : esp > INT32_MAX ? INT32_MAX : esp));
    };
    const int targetId = m_pCastTarget ? m_pCastTarget->GetObjId() : 0;
    // The request kind follows the ability's class, and the order of the tests matters: the first
    // match decides. In each branch that charges here, the local ESP is lowered before the request
    // goes out.
    if (ability::IsNoTarget(ability)) {
        charge(g_SkillInfo.GetEspCost(ability));
        ability::UseAbilityNoTarget(m_pLayer, ability);
    } else if (ability::IsOnTarget(ability)) {
        if (!m_pCastTarget)
            return;
        // The strikes pay on their first frame.
        const bool paysOnFrame0 = ability == 3 || ability == 4 || ability == 29 || ability == 30 ||
                                  ability == 34 || ability == 35;
        if (!paysOnFrame0)
            charge(g_SkillInfo.GetEspCost(ability));
        ability::UseAbilityOnTarget(m_pLayer, targetId, ability);
    } else if (healing) {
        if (!m_pOrderTarget || !m_pCastTarget)
            return;
        charge(g_SkillInfo.GetEspCost(ability));
        // Healing oneself is sent with target id 0 instead of the own object id.
        ability::UseAbilityAtPos(m_pLayer, m_pCastTarget == this ? 0 : targetId, ability);
    } else if (ability == 31 || ability == 36) {
        if (!m_pCastTarget)
            return;
        charge(g_SkillInfo.GetEspCost(ability));
        ability::UseAbilityAtPos(m_pLayer, targetId, ability);
    } else if (ability == 10) {
        // The way out of the ground has no request of its own.
        charge(GetAbilityEspCost(ability, record));
    }
}

// ---- Handlers ---------------------------------------------------------------------------------------

void CCharObj::Finish()
{
    SetIdle();
    RestartStand();
}

void CCharObj::BeginAnimation(int animation)
{
    // Clearing m_bStepDone keeps the handler from choosing again until the animation ends, and
    // frame 0 makes the play method do its first-frame work, such as looking up the action and
    // starting the sound.
    m_bInterruptible = 0;
    m_bStepDone = 0;
    m_nAnimation = animation;
    m_nFrameCounter = 0;
}

void CCharObj::StartMoving(int running)
{
    // Only at a cell boundary: the line to the target starts at the current cell, and both the
    // line errors and the follow state are reset with it. Called in mid-step it changes nothing.
    if (!m_bStepDone)
        return;
    // A walk may be replaced by an unforced order, even when it is only the approach to an attack
    // or an ability.
    m_bInterruptible = 1;
    m_bStepDone = 0;
    m_nAnimation = running ? kAniRun : kAniWalk;
    m_nFrameCounter = 0;
    m_nLineStartX = m_nCellX;
    m_nLineStartY = m_nCellY;
    m_nTargetX = m_nOrderX;
    m_nTargetY = m_nOrderY;
    m_bBattleLeash = m_pLayer && m_pLayer->IsBattleMode() ? 1 : 0;
    m_nFollowMode = 0;
    m_nContactX = m_nContactY = 0;
    m_nLineErrX = m_nLineErrY = 0;
}

bool CCharObj::StepOrFinish(int running)
{
    // StepMove answers 1 when it has chosen a next cell; then the frame counter restarts and
    // PlayWalk moves the pixel there. Any other answer means no step is possible or needed, and
    // the order ends in standing.
    if (StepMove() == 1) {
        m_nAnimation = running ? kAniRun : kAniWalk;
        m_nFrameCounter = 0;
        return true;
    }
    m_nAnimation = kAniStand;
    Finish();
    return false;
}

int CCharObj::ReachTest(int reach) const
{
    // For example, with reach 1, a character at (5,10) and an order cell of (10,10), the answer is
    // kFar. On reaching (9,10) it is kInReach if the target still stands at (10,10), but kGone if
    // it has gone on to (13,10). A missing or dead target is kGone at any distance.
    const CCharObj* target = m_pActionTarget;
    if (!target || !target->m_bLiving)
        return kGone;
    if (!Within(m_nCellX, m_nCellY, m_nOrderX, m_nOrderY, reach))
        return kFar;
    return Within(m_nCellX, m_nCellY, target->m_nCellX, target->m_nCellY, reach) ? kInReach : kGone;
}

void CCharObj::HandleStand()
{
    if (m_bStepDone)
        RestartStand();
    PlayAnimation();
}

void CCharObj::HandleMove(int running)
{
    // Between boundaries only the animation runs. At a boundary a fresh order first resets the
    // line, then the next cell is chosen, whether the order is new or already being walked.
    if (m_bStepDone) {
        if (m_bNewOrder) {
            m_bNewOrder = 0;
            StartMoving(running);
        }
        // The first cell is chosen in the frame that takes the order up.
        StepOrFinish(running);
    }
    PlayAnimation();
}

void CCharObj::HandleAttack(int act)
{
    if (m_bStepDone) {
        if (m_bNewOrder) {
            m_bNewOrder = 0;
            m_nTargetX = m_nOrderX;
            m_nTargetY = m_nOrderY;
            // Must be set before the reach is asked for: both AttackReach and ReachTest read
            // m_pActionTarget, not the order's target.
            m_pActionTarget = m_pOrderTarget;
            // An act order always walks.
            if (ReachTest(AttackReach(act)) == kFar)
                StartMoving(act ? 0 : m_bRunning);
        }
        // Asked again at each boundary, so the action begins at the first cell within reach and
        // not necessarily beside the target. PlayAnimation below then shows its first frame in the
        // same call.
        switch (ReachTest(AttackReach(act))) {
        case kInReach:
            BeginAnimation(act ? kAniAct : kAniAttack);
            break;
        case kGone:
            Finish();
            break;
        default:
            // StartMoving left the gait in m_nAnimation, so the following cells keep it even if
            // m_bRunning changes on the way.
            StepOrFinish(m_nAnimation == kAniRun);
            break;
        }
    }
    const int done = PlayAnimation();
    // PlayAnimation also returns 1 when a walk arrives at its target cell; only the end of the
    // attack or act itself completes the order.
    if (done && (m_nAnimation == kAniAttack || m_nAnimation == kAniAct))
        Finish();
}

int CCharObj::AttackReach(int act) const
{
    if (!act)
        return 1;
    // Acts reach 3 cells for an NPC id and 4 otherwise, a missing target included; ReachTest then
    // answers kGone for that one anyway.
    return m_pActionTarget && m_pActionTarget->IsNpcId() ? kActReachNpc : kActReachPlayer;
}

void CCharObj::HandleGetItem()
{
    if (m_bStepDone) {
        if (m_bNewOrder) {
            m_bNewOrder = 0;
            m_nTargetX = m_nOrderX;
            m_nTargetY = m_nOrderY;
            if (m_nCellX != m_nOrderX || m_nCellY != m_nOrderY) {
                StartMoving(m_bRunning);
            }
        }
        // An item has to be picked up from its own cell, so unlike an attack there is no reach. An
        // order for the cell the character already stands on starts the animation at once.
        if (m_nCellX == m_nOrderX && m_nCellY == m_nOrderY) {
            BeginAnimation(kAniGetItem);
        } else {
            StepOrFinish(m_nAnimation == kAniRun);
        }
    }
    const int done = PlayAnimation();
    if (done && m_nAnimation == kAniGetItem)
        Finish();
}

void CCharObj::HandleDamaged()
{
    if (m_bStepDone && m_bNewOrder) {
        m_bNewOrder = 0;
        BeginAnimation(kAniDamaged);
        // The cell stood on before the current one. PlayDamaged uses it as the knock-back cell and
        // turns the character from there towards the attacker.
        m_nLineStartX = m_nPrevX;
        m_nLineStartY = m_nPrevY;
        m_nTargetX = m_nOrderX;
        m_nTargetY = m_nOrderY;
        m_nDamageAmount = m_nOrderDamage;
        m_pActionTarget = m_pOrderTarget;
    }
    const int done = PlayAnimation();
    if (done && m_nAnimation == kAniDamaged)
        Finish();
}

void CCharObj::HandleDie()
{
    if (m_bStepDone && m_bNewOrder) {
        m_bNewOrder = 0;
        BeginAnimation(kAniDie);
        m_pActionTarget = m_pOrderTarget;
    }
    if (m_nAnimation != kAniDie) {
        // A step under way ends before the death starts.
        PlayAnimation();
        return;
    }
    // Stays 0 while the animation plays and takes PlayDie's 1 at its end. From the next call on
    // the character is removed when offline, or holds its last death image when online.
    if (m_nDeathProgress == 0) {
        m_nDeathProgress = PlayDie();
        return;
    }
    if (!g_bOnline) {
        Remove();
        return;
    }
    PlayLastDeathImage();
}

void CCharObj::HandleAbility()
{
    if (m_bStepDone) {
        if (m_bNewOrder) {
            m_bNewOrder = 0;
            m_pActionTarget = m_pOrderTarget;
            m_nTargetX = m_nOrderX;
            m_nTargetY = m_nOrderY;
            // The failure animation and abilities that are not cast at contact start where the
            // character stands. A contact ability first walks until ReachTest(1) stops answering
            // kFar.
            if (m_nPendingAbility == kAbilityFailure || !IsContactAbility(m_nPendingAbility)) {
                CastPendingAbility();
            } else if (m_pActionTarget && ReachTest(1) == kFar) {
                StartMoving(0);
            }
        }
        // CastPendingAbility has already switched the animation if it ran above; without this test
        // the ability would go through the approach as well.
        if (m_nAnimation != kAniAbility) {
            switch (ReachTest(1)) {
            case kInReach: CastPendingAbility(); break;
            case kGone: Finish(); return;
            default: StepOrFinish(0); break;
            }
        }
    }
    // Reached in the same call as the cast, so the first cast frame appears without a frame of
    // delay.
    if (m_nAnimation == kAniAbility) {
        if (AnimateAbility())
            Finish();
        return;
    }
    PlayAnimation();
}

// ---- Animations -------------------------------------------------------------------------------------

int CCharObj::LookUpAction(int base)
{
    CAniSprite* set = GetSpriteSet();
    // Each action occupies eight consecutive entries, one per direction: base 48 with direction 3
    // asks for entry 51. A missing set or a negative base gives -1, which the play methods treat
    // as nothing to show.
    m_nAniIndex = set && base >= 0 ? set->GetAction(base + m_nDirection) : -1;
    return m_nAniIndex;
}

void CCharObj::ComeUp()
{
    // Run on the first frame of each walked cell and of an attack. The bit is cleared at once, so
    // the own character reports the end of burrowing a single time.
    if (IsBurrowed()) {
        SetBurrowed(0);
        if (m_pLayer && this == m_pLayer->GetMyChar())
            m_pLayer->SendAbilityEnd(kAbilityEndBurrow);
    }
    if (HasWarriorEffectFlag())
        SetWarriorEffectFlag(0);
}

int CCharObj::PlayAnimation()
{
    // A return of 1 tells the handler that the animation is over, or for a walk that the target
    // cell is reached; 0 means go on.
    switch (m_nAnimation) {
    case kAniStand: return PlayStand();
    case kAniWalk: return PlayWalk(0);
    case kAniRun: return PlayWalk(1);
    case kAniAttack: return PlayAttack();
    case kAniAct: return PlayAct();
    case kAniGetItem: return PlayGetItem();
    case kAniDamaged: return PlayDamaged();
    case kAniDie: return PlayDie();
    case kAniAbility: return AnimateAbility();
    default:
        // No other animation exists: stand.
        m_nAnimation = kAniStand;
        m_nFrameCounter = 0;
        m_bStepDone = 1;
        return 1;
    }
}

int CCharObj::PlayWalk(int running)
{
    CAniSprite* set = GetSpriteSet();
    if (m_nFrameCounter == 0) {
        ComeUp();
        LookUpAction(kActionBase[running ? kAniRun : kAniWalk]);
    }
    const int speed = running ? GetRunSpeed() : GetWalkSpeed();
    const int frames = WalkStepFrames(speed, m_nDirection);
    int a = 0, b = 0;
    GetWalkStep(speed, m_nFrameCounter, &a, &b);
    // Direction 0 is up and left, and the numbers run clockwise. The value a is the whole movement
    // on the straight directions and the horizontal part on diagonals; b is the vertical part,
    // used on diagonals only.
    switch (m_nDirection & 7) {
    case 0: m_nPixelX -= a; m_nPixelY -= b; break;
    case 1: m_nPixelY -= a; break;
    case 2: m_nPixelX += a; m_nPixelY -= b; break;
    case 3: m_nPixelX += a; break;
    case 4: m_nPixelX += a; m_nPixelY += b; break;
    case 5: m_nPixelY += a; break;
    case 6: m_nPixelX -= a; m_nPixelY += b; break;
    default: m_nPixelX -= a; break;
    }
    // A set without this walk shows nothing, but the step still moves, so that the
    // picture never stays behind the cell the server knows.
    if (set && m_nAniIndex >= 0) {
        const int images = set->GetStepCount(m_nAniIndex);
        const int d = FrameDelayOf(set->GetFrameDelay(m_nAniIndex));
        if (images > 0) {
            // The image counter is separate from m_nFrameCounter, which restarts at each cell: the
            // walk cycle runs on across cells instead of jumping back to its first image.
            if (m_nImageCounter >= images * d || m_nImageCounter < 0)
                m_nImageCounter = 0;
            ShowStep(m_nAniIndex, m_nImageCounter / d);
            ++m_nImageCounter;
        }
    }
    m_bStepDone = 0;
    if (++m_nFrameCounter < frames)
        return 0;
    m_nFrameCounter = 0;
    m_bStepDone = 1;
    // The pixel lands exactly on the new cell's centre.
    SetCell(m_nCellX, m_nCellY);
    if (m_pLayer)
        m_pLayer->ClearGridObjIf(m_nPrevX, m_nPrevY, this);
    // The cell left behind is released only now, at the end of the step, and only if it still
    // holds this character, so one that has moved in meanwhile is kept.
    return m_nCellX == m_nTargetX && m_nCellY == m_nTargetY ? 1 : 0;
}

int CCharObj::OnceImages(int* d)
{
    CAniSprite* set = GetSpriteSet();
    // No set, no action or no images all give 0 here, and d becomes 1. Callers must return on 0
    // before they use the set or the frame index.
    const int images = set && m_nAniIndex >= 0 ? set->GetStepCount(m_nAniIndex) : 0;
    *d = images > 0 ? FrameDelayOf(set->GetFrameDelay(m_nAniIndex)) : 1;
    // A missing animation ends its step at once.
    if (images <= 0)
        m_bStepDone = 1;
    return images;
}

int CCharObj::ShowAndAdvance(int images, int d)
{
    ShowStep(m_nAniIndex, m_nFrameCounter / d);
    m_bStepDone = 0;
    // With 4 images and a delay of 3 the counter runs from 0 to 11 and the twelfth call returns 1.
    // The counter is left at 12; whatever begins next has to reset it.
    if (++m_nFrameCounter < images * d)
        return 0;
    m_bStepDone = 1;
    return 1;
}

int CCharObj::PlayAttack()
{
    if (m_nFrameCounter == 0) {
        ComeUp();
        if (m_pActionTarget)
            m_nDirection = GetDirection8(m_nCellX, m_nCellY, m_pActionTarget->m_nCellX, m_pActionTarget->m_nCellY);
        LookUpAction(kActionBase[kAniAttack]);
        PlaySound(GetCharSounds(GetClassCode()).attack);
    }
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0)
        return 1;
    CAniSprite* set = GetSpriteSet();
    CObjLayer* layer = m_pLayer;
    CCharObj* me = layer ? layer->GetMyChar() : nullptr;
    // The counter rises by one per call, so this frame is passed once per attack and one request
    // goes out. Only the own character's attack sends it, and only while the target lives.
    if (m_nFrameCounter == kAttackHitFrame && g_bOnline && this == me && m_pActionTarget &&
        m_pActionTarget->m_bLiving && layer)
        layer->SendAttackHit(m_pActionTarget->m_nObjId);
    const int step = m_nFrameCounter / d;
    // True once per image. Without it an image held for several frames would report the same hit
    // on each of them.
    if (m_nFrameCounter % d == 0) {
        // The striking image carries a hit rectangle with a non-zero left edge.
        const int frameIndex = set->GetStepFrame(m_nAniIndex, step);
        CSpriteFrame* frame = set->GetFrame(frameIndex);
        const RECT* hit = frame ? frame->GetRect(0) : nullptr;
        // The mirror of the hit above: when another character strikes the own one, it is this
        // client that reports being hit, with the attacker's id.
        if (hit && hit->left != 0 && m_pActionTarget && m_pActionTarget->m_bLiving && m_pActionTarget == me &&
            layer)
            layer->SendHitBy(m_nObjId);
    }
    return ShowAndAdvance(images, d);
}

int CCharObj::PlayAct()
{
    if (m_nFrameCounter == 0) {
        // Face the centre of the target cell from the pixel position.
        const int cx = 32 * m_nTargetX - 32 * m_nTargetY;
        // Converts the cell to its pixel centre: cell (10,4) gives cx = 320 - 128 = 192 and cy =
        // 160 + 64 + 16 = 240.
        const int cy = 16 * m_nTargetX + 16 * m_nTargetY + 16;
        // Halving the sixteen-way result folds neighbouring pairs into one of the eight directions
        // the action table has: 12 and 13 both become 6.
        m_nDirection = (GetDirection16(m_nPixelX, m_nPixelY, cx, cy) / 2) & 7;
        LookUpAction(kActionBase[kAniAct]);
    }
    CAniSprite* set = GetSpriteSet();
    const int images = set && m_nAniIndex >= 0 ? set->GetStepCount(m_nAniIndex) : 0;
    if (images <= 0) {
        m_bStepDone = 1;
        return 1;
    }
    int step = m_nFrameCounter / kActImageFrames;
    // A set with two images holds its last one through frames 6-8 rather than asking for an image
    // it lacks.
    if (step >= images)
        step = images - 1;
    ShowStep(m_nAniIndex, step);
    m_bStepDone = 0;
    if (++m_nFrameCounter < kActFrames)
        return 0;
    m_bStepDone = 1;
    return 1;
}

int CCharObj::PlayGetItem()
{
    if (m_nFrameCounter == 0)
        LookUpAction(kActionBase[kAniGetItem]);
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0)
        return 1;
    if (m_nFrameCounter == kPickUpFrame && g_bOnline && m_pLayer) {
        if (m_nObjId == g_nMyObjId)
            m_pLayer->PickUpGroundItem(m_nTargetX, m_nTargetY);
        if (m_pLayer->m_bPickUpFlag) {
            m_pLayer->SetGroundItem(m_nTargetX, m_nTargetY, 0, 0);
            // Taken down with the item, so the cell is emptied once and a later pick-up needs the
            // flag set again.
            m_pLayer->m_bPickUpFlag = 0;
        }
    }
    return ShowAndAdvance(images, d);
}

int CCharObj::PlayDamaged()
{
    CObjLayer* layer = m_pLayer;
    const int attackerX = m_pActionTarget ? m_pActionTarget->m_nCellX : m_nTargetX;
    const int attackerY = m_pActionTarget ? m_pActionTarget->m_nCellY : m_nTargetY;
    // Worked out on every frame, from the attacker's present cell if there is one, so the
    // direction follows an attacker that moves.
    m_nDirection = GetDirection8(m_nLineStartX, m_nLineStartY, attackerX, attackerY);
    // Online a hit of 0 shows no damage effect; offline the effect is shown whatever the amount.
    const bool show = !g_bOnline || m_nDamageAmount != 0;
    CEffectManager* effects = layer ? layer->GetEffectManager() : nullptr;
    if (m_nFrameCounter == 0) {
        PlaySound(GetCharSounds(GetClassCode()).hit);
        if (IsNpcId() && show && effects)
            effects->StartDamageEffect(m_nPixelX, m_nPixelY, m_nDamageAmount, 0, this);
        if (LookUpAction(kActionBase[kAniDamaged]) < 0) {
            m_bStepDone = 1;
            return 1;
        }
        // Knocked back onto the cell it stood on before, when that is free.
        if (layer) {
            CObj* there = layer->GetGridObj(m_nLineStartX, m_nLineStartY);
            const bool free = (there == nullptr && !layer->IsCellOccupied(m_nLineStartX, m_nLineStartY)) ||
                              there == this;
            if (free && layer->IsCellOnMap(m_nLineStartX, m_nLineStartY)) {
                // Both cells the character may hold are cleared before the new one is claimed. The
                // order matters: when the new cell is one of them, claiming it first would lose
                // the entry again.
                layer->ClearGridObjIf(m_nPrevX, m_nPrevY, this);
                layer->ClearGridObjIf(m_nCellX, m_nCellY, this);
                m_nCellX = m_nPrevX = m_nLineStartX;
                m_nCellY = m_nPrevY = m_nLineStartY;
                layer->SetGridObj(m_nCellX, m_nCellY, this);
            }
        }
        // Also run when no knock-back took place, so a hit puts the picture back on the cell it
        // belongs to.
        SetCell(m_nCellX, m_nCellY);
        if (show && effects)
            effects->StartDamageEffect(m_nPixelX, m_nPixelY, m_nDamageAmount, 0, this);
        if (layer && this == layer->GetMyChar()) {
            // The layer gets the own character's record before the windows are refreshed, not
            // after.
            layer->SetMyRecord(m_Record.aby);
            if (g_pGameUI)
                g_pGameUI->RefreshWindows();
        }
    }
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0)
        return 1;
    ShowStep(m_nAniIndex, m_nFrameCounter / d);
    m_bStepDone = 0;
    if (++m_nFrameCounter < images * d)
        return 0;
    m_bStepDone = 1;
    // The own death is reported only after the last frame of the hit that caused it, with the
    // attacker's id, or 0 when there is none.
    if (layer && layer->IsDead() && this == layer->GetMyChar())
        layer->SendDeath(m_pActionTarget ? m_pActionTarget->m_nObjId : 0);
    return 1;
}

int CCharObj::PlayDie()
{
    if (m_nFrameCounter == 0) {
        LookUpAction(kActionBase[kAniDie]);
        PlaySound(GetCharSounds(GetClassCode()).death);
    }
    if (m_nFrameCounter == kOwnDeathSoundFrame && m_pLayer && this == m_pLayer->GetMyChar()) {
        // The volume is set to 0 first because the next call passes on what GetMusicVolume then
        // returns; the options slider is brought down to match.
        CGameUI::SetMusicVolume(0);
        g_MidiMusic.SetMusicVolume(CGameUI::GetMusicVolume());
        SetOptionSlider(kOptionMusicSlider, 0);
        PlaySound("die.wav");
    }
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0) {
        // Still counted, so that the own character's frame-8 steps happen.
        ++m_nFrameCounter;
        return 1;
    }
    return ShowAndAdvance(images, d);
}
