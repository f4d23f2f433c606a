// The ability animations: one pose per ability with its sound, cost and effect on
// the first frame and the hit report on the ability's hit frame; the sword-energy
// frames of the two sword strikes; the dashes with their trails.
#include "client/world/AbilityAnim.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/SpriteFrame.h"
#include "client/gfx/SpritesEx.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/sound/SoundManager.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/MapObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"

#include <cstdint>

namespace {

// Action ids of the pose bases in the character sets' action tables.
enum Pose { kStop = 8, kAttack = 48, kAction = 56, kAction2 = 64 };
// Where the character faces from: kept, its own cell or the cast origin.
enum Facing { kKept, kOwnCell, kOrigin };

struct AbilityPose {
    int ability;
    int pose;
    int facing;
    const char* sound;  // null: none (2 and 45 pick theirs)
    bool frame0Cost;
    int hitFrame;  // 0: none
};

constexpr int kAbilityFailure = 45;

// Abilities 8 and 10 have no row because AnimateAbility handles them before the lookup. The pose
// bases 48, 56 and 64 lie 8 apart, which leaves room for eight directions. Row 12, for example,
// faces from the cast origin and reports its hit on frame 20.
const AbilityPose kPoses[] = {
    {2, kStop, kKept, nullptr, false, 0},
    {3, kAttack, kOwnCell, "gum-gi.wav", true, 15},
    {4, kAttack, kOwnCell, "qe-gum.wav", true, 15},
    {5, kStop, kKept, "burrow.wav", false, 0},
    {11, kAction, kKept, "healing.wav", false, 0},
    {12, kAction2, kOrigin, "fireball.wav", false, 20},
    {13, kAction2, kOrigin, "iceball.wav", false, 22},
    {14, kAction, kOrigin, "healing.wav", false, 0},
    {15, kAction, kOrigin, "healing2.wav", false, 0},
    {16, kAction, kOrigin, "recover.wav", false, 0},
    {17, kAction, kKept, "bantan.wav", false, 0},
    {18, kAction, kKept, nullptr, false, 0},
    {29, kAttack, kOrigin, "elechand1.wav", true, 15},
    {30, kAttack, kOrigin, "lighthand1.wav", true, 15},
    {31, kAction, kOrigin, "doom.wav", false, 0},
    {32, kAction, kOrigin, "eleceye1.wav", false, 20},
    {33, kStop, kOrigin, nullptr, false, 0},
    {34, kAttack, kOrigin, "elechand2.wav", true, 15},
    {35, kAttack, kOrigin, "lighthand2.wav", true, 15},
    {36, kAction, kOrigin, "weaken.wav", false, 0},
    {kAbilityFailure, kStop, kKept, "fail.wav", false, 0},
};

// Gives null for an ability with no row, which AnimateAbility takes as finished at once.
const AbilityPose* FindPose(int ability)
{
    for (const AbilityPose& p : kPoses)
        if (p.ability == ability)
            return &p;
    return nullptr;
}

const char* KihapSound(int classCode)
{
    return classCode == 0 ? "kihap.wav" : classCode == 1 ? "kihap_female.wav" : nullptr;
}

// The sound a refused ability was playing.
const char* FailedAbilitySound(int ability, int classCode)
{
    // A sound is stopped by its name, so these must match the names in kPoses. Abilities not
    // listed, such as 12 and 13, give null and nothing is stopped.
    switch (ability) {
    case 2: return KihapSound(classCode);
    case 5: return "burrow.wav";
    case 11:
    case 14: return "healing.wav";
    case 15: return "healing2.wav";
    case 16: return "recover.wav";
    case 17: return "bantan.wav";
    case 31: return "doom.wav";
    case 36: return "weaken.wav";
    default: return nullptr;
    }
}

void Play(const char* name)
{
    if (name && *name)
        g_SoundManager.PlaySoundAt(name, 0, 0);
}

// The effect an ability's pose starts on its first frame.
void StartPoseEffect(CEffectManager* fx, int ability, CCharObj* caster, CCharObj* target)
{
    // Without an effect manager the pose plays on with no effect. Abilities 3 and 4 are not in the
    // switch; their picture comes from DrawSwordEnergy.
    if (!fx)
        return;
    switch (ability) {
    case 2: fx->StartGumgang(caster); break;
    case 5:
        // The hole in the ground and the sinking, both where the caster stands now.
        fx->StartBurrow(caster->GetPixelX(), caster->GetPixelY(), caster);
        fx->StartBurrowMain(caster->GetPixelX(), caster->GetPixelY(), caster);
        break;
    case 11: fx->StartPriestEffect3(caster); break;
    case 12: fx->StartPriestEffect1(caster, target); break;
    case 13: fx->StartPriestEffect2(caster, target); break;
    case 14: fx->StartPriestEffect4(target); break;
    case 15: fx->StartPriestEffect5(target); break;
    case 16: fx->StartPriestEffect6(target); break;
    case 17: fx->StartPriestEffect7(caster); break;
    case 18: fx->StartPriestEffect8(caster); break;
    case 29: fx->StartEsperEffect2(caster, target); break;
    case 30: fx->StartEsperEffect1(caster, target); break;
    case 31: fx->StartEsperEffect3(target); break;
    case 32: fx->StartEsperEffect4(caster, target); break;
    case 33: fx->StartEsperEffect5(caster); break;
    case 34: fx->StartEsperEffect7(caster, target); break;
    case 35: fx->StartEsperEffect6(caster, target); break;
    case 36: fx->StartEsperEffect8(caster, target); break;
    case kAbilityFailure: fx->StartWarriorEffect3(caster); break;
    default: break;
    }
}

// Sword-energy frames are shown for the first ten steps of the strike.
constexpr int kSwordEnergySteps = 10;
constexpr int kSwordEnergyRise = 140;

// One sword-energy frame over the striking character (3: gumgi, 4: kaegum).
void DrawSwordEnergy(const CObjLayer* layer, int ability, int direction, int step, int pixelX, int pixelY)
{
    // The pose may run longer than the energy: from step 10 on nothing is drawn.
    if (g_bSkipDraw || !layer || step >= kSwordEnergySteps)
        return;
    const CE2fSprite& set = ability == 3 ? g_GumgiSprite : g_KaegumSprite;
    // Each direction owns ten frames in a row. Ability 3 shows its first frame for steps 0 and 1
    // and runs one behind after that: direction 2 at step 5 is frame 24 for ability 3 and 25 for
    // ability 4.
    const int index = direction * kSwordEnergySteps + (ability == 3 ? (step > 0 ? step - 1 : 0) : step);
    // The archive's set may be shorter than 8 x 10: a missing frame draws nothing.
    CE2fFrame* frame = set.GetFrame(index);
    CDrawTarget* target = g_pFrameTarget;
    if (!frame || !target)
        return;
    int sx = pixelX - frame->m_ptHotspot.x, sy = pixelY - frame->m_ptHotspot.y - kSwordEnergyRise;
    if (const CBgLayer* bg = layer->GetBgLayer())
        bg->WorldToScreen(sx, sy, &sx, &sy);
    const RECT& view = layer->GetViewRect();
    const int left = sx - frame->m_ptHotspot.x, top = sy - frame->m_ptHotspot.y;
    if (left >= view.right || top >= view.bottom || left + frame->GetWidth() <= view.left ||
        top + frame->GetHeight() <= view.top)
        return;
    frame->DrawPlain(sx, sy, target);
}

// The centre of a cell's diamond: where a dash lands and aims.
void CellCentre(int cx, int cy, int* px, int* py)
{
    *px = 32 * cx - 32 * cy;
    *py = 16 * cx + 16 * cy + 16;
}

// The dash shows the character only after the trail has flown this long.
constexpr int kDashHiddenFrames = 16;

}  // namespace

// Works one frame at a time, returning 1 when the animation is finished and 0 while a dash still
// has frames to go. The call with m_nFrameCounter at 0 does the one-time work, such as sound,
// cost, effect and landing. Dashes 8 and 10 take the first branch; the other abilities are driven
// by their row in kPoses.
int CCharObj::AnimateAbility()
{
    const int ability = m_nPendingAbility;
    CObjLayer* layer = m_pLayer;
    CEffectManager* effects = layer ? layer->GetEffectManager() : nullptr;
    CCharObj* me = layer ? layer->GetMyChar() : nullptr;
    if (ability == 8 || ability == 10) {
        CAniSprite* set = GetSpriteSet();
        if (m_nFrameCounter == 0) {
            int landX = m_nCastOriginX, landY = m_nCastOriginY;
            // The landing cell starts out as the cast origin, and the call may change it through
            // the pointers. The result is kept in m_nWorkValue because later code decides by it
            // whether the dash goes on after this frame.
            const int reach = CheckSkillLine(m_nCastOriginX, m_nCastOriginY, m_nCastTargetX, m_nCastTargetY,
                                             &landX, &landY);
            m_nWorkValue = reach;
            int landPx = 0, landPy = 0, aimPx = 0, aimPy = 0;
            CellCentre(landX, landY, &landPx, &landPy);
            CellCentre(m_nCastTargetX, m_nCastTargetY, &aimPx, &aimPy);
            const bool stays = landX == m_nCastOriginX && landY == m_nCastOriginY;
            // With no distance to cover, a direction from start to landing would mean nothing, so
            // the cast target gives it. Halving turns sixteen directions into eight: 5 becomes 2.
            int s = stays ? GetDirection16(m_nCastOriginX, m_nCastOriginY, m_nCastTargetX, m_nCastTargetY) / 2
                          : GetDirection16(m_nPixelX, m_nPixelY, landPx, landPy) / 2;
            s &= 7;
            m_nDirection = s;
            if (LookUpAction(kAction) < 0 || !set) {
                m_bStepDone = 1;
                return 1;
            }
            if (ability == 10 && effects)
                effects->StartWarriorEffect1(this, m_pCastTarget);
            if (effects) {
                // The trail takes its start from the current pixel position and its picture from
                // the pose's first step, so it is started before the character is put on the
                // landing cell.
                CSpriteFrame* frame = set->GetFrame(set->GetStepFrame(m_nAniIndex, s));
                m_pAttachedEffect = effects->StartTrail(m_nPixelX, m_nPixelY, landPx, landPy, frame);
            }
            // A dash without reach turns to the aimed cell, after the trail has taken its frame.
            // The pose is looked up again for the new direction.
            if (!reach) {
                m_nDirection = (GetDirection16(m_nPixelX, m_nPixelY, aimPx, aimPy) / 2) & 7;
                if (LookUpAction(kAction) < 0) {
                    m_bStepDone = 1;
                    return 1;
                }
            }
            // The character is at the landing cell at once; only its picture waits.
            if (layer)
                layer->ClearGridObjIf(m_nCellX, m_nCellY, this);
            // The old grid entry is cleared before this call, while the cell fields still name the
            // old cell. Previous, line start and target then get the landing cell as well, so no
            // step towards another cell is left over.
            SetCell(landX, landY);
            m_nPrevX = m_nLineStartX = m_nTargetX = landX;
            m_nPrevY = m_nLineStartY = m_nTargetY = landY;
            if (layer)
                layer->SetGridObj(landX, landY, this);
        }
        int d = 1;
        // d is the number of frames each picture stays, so the dash lasts images * d frames.
        const int images = OnceImages(&d);
        if (images <= 0)
            return 1;
        if (!m_nWorkValue) {
            ShowStep(m_nAniIndex, m_nFrameCounter / d);
            SetLight(0);
            if (ability == 10)
                SetBurrowed(0);
            m_bStepDone = 1;
            return 1;
        }
        // With 6 pictures of 4 frames each, counters 0 to 16 show nothing and 17 to 23 show steps
        // 4 and 5.
        if (m_nFrameCounter > kDashHiddenFrames)
            ShowStep(m_nAniIndex, m_nFrameCounter / d);
        // A finished trail is forgotten at once: its pool element may already fly for
        // another dash. The own character's view follows its own trail.
        if (m_pAttachedEffect && !m_pAttachedEffect->IsActive())
            m_pAttachedEffect = nullptr;
        if (this == me && layer)
            if (const auto* trail = dynamic_cast<const CTrailEffect*>(m_pAttachedEffect))
                layer->SetViewCentre(trail->GetHeadX(), trail->GetHeadY());
        m_bStepDone = 0;
        if (++m_nFrameCounter < images * d)
            return 0;
        SetLight(0);
        if (ability == 10)
            SetBurrowed(0);
        m_bStepDone = 1;
        return 1;
    }

    const AbilityPose* pose = FindPose(ability);
    if (!pose) {
        m_bStepDone = 1;
        return 1;
    }
    if (pose->ability == kAbilityFailure && effects) {
        // Stops the failed ability's sound while the record names this use.
        const CEffectWorld* world = effects->GetWorld();
        const int id = world->GetFailedId();
        if (id != 0 && (id == m_nObjId || (m_pCastTarget && id == m_pCastTarget->m_nObjId)))
            if (const char* sound = FailedAbilitySound(world->GetFailedAbility(), GetClassCode()))
                g_SoundManager.StopSound(sound);
    }
    // The facing is worked out on every frame: kOwnCell follows the character's present cell,
    // while kOrigin stays with the cast.
    if (pose->facing == kOwnCell)
        m_nDirection = GetDirection8(m_nCellX, m_nCellY, m_nCastTargetX, m_nCastTargetY);
    else if (pose->facing == kOrigin)
        m_nDirection = GetDirection8(m_nCastOriginX, m_nCastOriginY, m_nCastTargetX, m_nCastTargetY);
    if (m_nFrameCounter == 0) {
        // Only ability 2 has its sound chosen by class; the others play the one in their row, and
        // null is silent.
        Play(pose->ability == 2 ? KihapSound(GetClassCode()) : pose->sound);
        if (pose->frame0Cost && this == g_pMyChar) {
            CCharRecord* record = GetRecord();
            // Only the player's own record is charged here. The difference is taken in 64 bits and
            // stops at 0: 5 points with a cost of 8 leave 0.
            const int64_t esp = int64_t(record->GetEsp()) - g_SkillInfo.GetEspCost(pose->ability);
            record->SetI32(kRecEsp, static_cast<int32_t>(esp < 0 ? 0 : esp));
        }
        // A character set without this pose still gets the sound and the cost, but no effect.
        if (LookUpAction(pose->pose) >= 0)
            StartPoseEffect(effects, pose->ability, this, m_pCastTarget);
    }
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0)
        return 1;
    // The report is sent by the client whose own character is the cast target, whoever cast the
    // ability. It depends on the counter passing through exactly this value, which also keeps it
    // to one report per run.
    if (pose->hitFrame != 0 && m_nFrameCounter == pose->hitFrame && me && m_pCastTarget == me && layer)
        layer->SendAbilityHitBy(m_nObjId, pose->ability);
    if (pose->ability == 3 || pose->ability == 4)
        DrawSwordEnergy(layer, pose->ability, m_nDirection, m_nFrameCounter / d, m_nPixelX, m_nPixelY);
    // The failure shows one standing frame.
    if (pose->ability == kAbilityFailure) {
        // The counter moves off 0 below, which keeps a further call from repeating the sound and
        // the effect.
        ShowStep(m_nAniIndex, 0);
        ++m_nFrameCounter;
        m_bStepDone = 1;
        return 1;
    }
    return ShowAndAdvance(images, d);
}

namespace {

constexpr int kStandLoopTicks = 6;
constexpr int kStandAndLeaveFrames = 72;

// Pushes the standing picture of the frame counter (looping) and counts the frame.
void PushStandLoopFrame(CCharObj& c)
{
    CAniSprite* set = c.GetSpriteSet();
    // Without a sprite set, the action or a step nothing is pushed, yet the counter still
    // advances, so a caller that waits for a number of frames comes to its end.
    const int ani = set ? set->GetAction(kStop + (c.m_nDirection & 7)) : -1;
    const int steps = set && ani >= 0 ? set->GetStepCount(ani) : 0;
    if (steps > 0) {
        // With 4 steps, a counter of 27 gives 27 / 6 = 4, which wraps to step 0.
        const int frameIndex = set->GetStepFrame(ani, (c.m_nFrameCounter / kStandLoopTicks) % steps);
        if (CSpriteFrame* frame = set->GetFrame(frameIndex)) {
            frame->m_nShadowFrame = frameIndex;
            frame->m_nShadowSet = c.m_pDef ? c.m_pDef->GetTypeId() : 0;
            c.PushDraw(c.m_nPixelX, c.m_nPixelY, 0, frame, 0, 0);
        }
    }
    ++c.m_nFrameCounter;
}

}  // namespace

namespace ability {

int AnimateStandLoop(CCharObj& character)
{
    // The result is 1 on every call, as the loop has no end of its own; the frame counter alone
    // carries it from call to call.
    PushStandLoopFrame(character);
    return 1;
}

int AnimateStandAndLeave(CCharObj& character)
{
    // This has to come before the push, which moves the counter off 0.
    if (character.m_nFrameCounter == 0) {
        character.SetLight(0);
        character.m_nWorkValue = 0;
    }
    PushStandLoopFrame(character);
    // The first 71 calls return 0 and the 72nd goes on to the end. At 6 frames a picture that is
    // 12 pictures.
    if (++character.m_nWorkValue < kStandAndLeaveFrames)
        return 0;
    character.SetLight(0);
    CObjLayer* layer = character.GetLayer();
    // Only the player's own character starts the map transition; for others the animation just
    // finishes.
    if (layer && &character == layer->GetMyChar()) {
        layer->GetMapTransition().Start(2, 0, 0, 0);
        layer->SetBattleOver(0);
    }
    return 1;
}

}  // namespace ability
