// The ability animations: one pose per ability with its sound on the first frame,
// the strikes' cost on that frame, and the hit report on the ability's hit frame.
#include "client/world/CharObj.h"

#include "client/gfx/SpritesEx.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/sound/SoundManager.h"
#include "client/world/ItemInfo.h"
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

}  // namespace

int CCharObj::AnimateAbility()
{
    const AbilityPose* pose = FindPose(m_nPendingAbility);
    if (!pose) {
        m_bStepDone = 1;
        return 1;
    }
    CObjLayer* layer = m_pLayer;
    CCharObj* me = layer ? layer->GetMyChar() : nullptr;
    if (pose->ability == kAbilityFailure && layer) {
        // Stops the failed ability's sound while the record names this use.
        if (CEffectManager* effects = layer->GetEffectManager()) {
            const CEffectWorld* world = effects->GetWorld();
            const int id = world->GetFailedId();
            if (id != 0 && (id == m_nObjId || (m_pCastTarget && id == m_pCastTarget->m_nObjId)))
                if (const char* sound = FailedAbilitySound(world->GetFailedAbility(), GetClassCode()))
                    g_SoundManager.StopSound(sound);
        }
    }
    if (pose->facing == kOwnCell)
        m_nDirection = GetDirection8(m_nCellX, m_nCellY, m_nCastTargetX, m_nCastTargetY);
    else if (pose->facing == kOrigin)
        m_nDirection = GetDirection8(m_nCastOriginX, m_nCastOriginY, m_nCastTargetX, m_nCastTargetY);
    if (m_nFrameCounter == 0) {
        Play(pose->ability == 2 ? KihapSound(GetClassCode()) : pose->sound);
        if (pose->frame0Cost && this == g_pMyChar) {
            CCharRecord* record = GetRecord();
            const int64_t esp = int64_t(record->GetEsp()) - g_SkillInfo.GetEspCost(pose->ability);
            record->SetI32(kRecEsp, static_cast<int32_t>(esp < 0 ? 0 : esp));
        }
        LookUpAction(pose->pose);
    }
    int d = 1;
    const int images = OnceImages(&d);
    if (images <= 0)
        return 1;
    if (pose->hitFrame != 0 && m_nFrameCounter == pose->hitFrame && me && m_pCastTarget == me && layer)
        layer->SendAbilityHitBy(m_nObjId, pose->ability);
    // The failure shows one standing frame.
    if (pose->ability == kAbilityFailure) {
        ShowStep(m_nAniIndex, 0);
        ++m_nFrameCounter;
        m_bStepDone = 1;
        return 1;
    }
    return ShowAndAdvance(images, d);
}
