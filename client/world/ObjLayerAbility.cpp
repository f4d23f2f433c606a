// The server's answers to ability uses (command 30, kinds 2-36) and the end of the
// burrowed state (command 32). The dispatcher hands each handler only a whole body;
// object ids are read unsigned, so ids of 32768 and up still match.
#include "client/world/ObjLayer.h"

#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/skills/EffectManager.h"
#include "client/world/BgLayer.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayerWire.h"

#include <cstdint>

namespace {
constexpr int kAbilityFailure = 45;
constexpr int kUiOwnDeath = 238;
constexpr int kLearnedSkills = 60;
constexpr int kFirstSkillKey = 4;
constexpr int kLastSkillKey = 9;
constexpr int kStartBody = 4;
constexpr int kResultBody = 23;
constexpr int kAnswerBody = 6;
constexpr int kBurrowAnswerBody = 4;
constexpr int kTargetedBody = 8;
constexpr int kBurrowEndBody = 10;
// The timed abilities, in the order of the layer's start times.
constexpr int kTimedAbilities[5] = {2, 16, 17, 31, 36};
}  // namespace

// ---- Common steps ----------------------------------------------------------------------------------

namespace {

void ForcedOrder(CCharObj* character, int ability, CCharObj* target)
{
    if (character)
        character->StartAbility(ability, target, 0, 0, 1);
}

void UpdateSkillValue(CCharObj* me, int ability, int value)
{
    if (!me || value == -1 || ability == 0)
        return;
    CCharRecord* record = me->GetRecord();
    for (int n = 0; n < kLearnedSkills; ++n)
        if (CCharData::GetSkillId(record, n) == ability) {
            CCharData::SetSkillValue(record, n, value);
            break;
        }
    for (int n = kFirstSkillKey; n <= kLastSkillKey; ++n)
        if (CCharData::GetQuickId(record, n) == ability)
            CCharData::SetQuickCount(record, n, value);
}

// The failure animation for a refused use; the own caster's refusal is recorded
// first under the id the failure animation looks for.
void FailAbility(CObjLayer* layer, CCharObj* caster, int recordedId, int ability, CCharObj* target)
{
    CEffectManager* effects = layer->GetEffectManager();
    if (caster && caster == layer->GetMyChar() && effects)
        effects->GetWorld()->SetFailedUse(recordedId, ability);
    ForcedOrder(caster, kAbilityFailure, target);
}

void StartAbilityTimer(CObjLayer* layer, int ability)
{
    for (int i = 0; i < 5; ++i)
        if (kTimedAbilities[i] == ability) {
            // 0 means "not running": a start in second 0 is stored as 1.
            const int seconds = static_cast<int>(timeGetTime() / 1000u);
            layer->m_anAbilityStamps[i] = seconds > 0 ? seconds : 1;
        }
}

void ShowDamageNumber(CObjLayer* layer, CCharObj* character, int amount)
{
    CEffectManager* effects = layer->GetEffectManager();
    if (!effects || !character)
        return;
    // The number keeps a world point and turns it into a screen point as it draws.
    effects->StartDamageEffect(character->GetPixelX(), character->GetPixelY(), amount, 0, character);
}

// Hit points after a heal (never below 0) and the difference shown over the character.
void ShowHeal(CObjLayer* layer, CCharObj* character, int hp)
{
    CCharRecord* record = character->GetRecord();
    const int64_t old = record->GetHp();
    const int now = hp < 0 ? 0 : hp;
    record->SetI32(kRecHp, now);
    ShowDamageNumber(layer, character, objmsg::Clamp32(int64_t(now) - old));
}

}  // namespace

// ---- Start and result pairs ------------------------------------------------------------------------

namespace {

void StartPair(CObjLayer* layer, int ability, const BYTE* rest)
{
    CWireReader r(rest, kStartBody);
    CCharObj* caster = layer->FindChar(static_cast<int>(r.U16(0)));
    CCharObj* target = layer->FindChar(static_cast<int>(r.U16(2)));
    // The own use was animated when it was cast.
    if (caster && target && caster != layer->GetMyChar())
        ForcedOrder(caster, ability, target);
}

void ResultPair(CObjLayer* layer, int ability, const BYTE* rest)
{
    CWireReader r(rest, kResultBody);
    const int targetId = static_cast<int>(r.U16(0));
    CCharObj* target = layer->FindChar(targetId);
    CCharObj* caster = layer->FindChar(static_cast<int>(r.U16(2)));
    if (!target || !caster)
        return;
    if (caster == layer->GetMyChar()) {
        if (!layer->IsBattleMode() && targetId >= kFirstNpcId) {
            caster->GetRecord()->SetI32(kRecExperience, r.I32(12));
            caster->GetRecord()->SetI32(kRecBattleExp, r.I32(16));
        }
        UpdateSkillValue(caster, ability, r.I16(21));
    }
    if (target == layer->GetMyChar() && r.U8(20) != 0) {
        layer->SetDead(1);
        objmsg::PushUiCommand(kUiOwnDeath);
    }
    const int damage = r.I16(10);
    if (damage != 0) {
        const int hp = r.I16(8);
        target->GetRecord()->SetI32(kRecHp, hp < 0 ? 0 : hp);
        target->StartDamaged(caster, r.I16(4), r.I16(6), -damage);
    } else {
        ShowDamageNumber(layer, target, 0);
    }
}

}  // namespace

// One start and one result handler per pair kind, as the dispatcher names them.
#define ABILITY_PAIR(n)                                                                                    \
    void CObjLayer::OnAbilityStart##n(const BYTE* rest) { StartPair(this, n, rest); }                      \
    void CObjLayer::OnAbilityResult##n(const BYTE* rest) { ResultPair(this, n, rest); }
ABILITY_PAIR(3)
ABILITY_PAIR(4)
ABILITY_PAIR(6)
ABILITY_PAIR(7)
ABILITY_PAIR(12)
ABILITY_PAIR(13)
ABILITY_PAIR(29)
ABILITY_PAIR(30)
ABILITY_PAIR(32)
ABILITY_PAIR(34)
ABILITY_PAIR(35)
#undef ABILITY_PAIR

// ---- Answers of the self abilities -----------------------------------------------------------------

namespace {

// 2, 5, 11, 17: the caster's answer; 11 also carries the hit points after the heal.
void SelfAnswer(CObjLayer* layer, int ability, const BYTE* rest, int size)
{
    CWireReader r(rest, static_cast<size_t>(size));
    const int casterId = static_cast<int>(r.U16(0));
    CCharObj* caster = layer->FindChar(casterId);
    if (!caster)
        return;
    const int value = r.I16(2);
    if (caster != layer->GetMyChar()) {
        if (value == -1)
            FailAbility(layer, caster, casterId, ability, caster);
        else
            ForcedOrder(caster, ability, ability == 11 ? caster : nullptr);
        return;
    }
    if (value == -1) {
        FailAbility(layer, caster, casterId, ability, caster);
        return;
    }
    UpdateSkillValue(caster, ability, value);
    if (ability == 11)
        ShowHeal(layer, caster, r.I16(4));
    // The burrow's state is driven by its effect, not by a timer.
    if (ability == 2 || ability == 17)
        StartAbilityTimer(layer, ability);
}

// 14, 15, 16, 31, 36: the caster, the target (0 = the caster itself for the heals)
// and the answer; 15 carries the target's hit points after the heal.
void TargetedAnswer(CObjLayer* layer, int ability, const BYTE* rest)
{
    CWireReader r(rest, kTargetedBody);
    const int casterId = static_cast<int>(r.U16(0));
    const int targetId = static_cast<int>(r.U16(2));
    const int value = r.I16(4);
    CCharObj* me = layer->GetMyChar();
    CCharObj* caster = layer->FindChar(casterId);
    const bool heal = ability == 14 || ability == 15 || ability == 16;
    // The own character gets the heal's hit points or the ability's timer.
    auto onOwn = [&](CCharObj* own) {
        if (ability == 15)
            ShowHeal(layer, own, r.I16(6));
        else if (ability != 14)
            StartAbilityTimer(layer, ability);
    };
    if (heal && targetId == 0) {
        if (!caster)
            return;
        if (value == -1) {
            FailAbility(layer, caster, casterId, ability, caster);
        } else if (caster == me) {
            UpdateSkillValue(caster, ability, value);
            onOwn(caster);
        } else {
            ForcedOrder(caster, ability, caster);
        }
        return;
    }
    CCharObj* target = layer->FindChar(targetId);
    if (!caster || !target)
        return;
    if (caster == me) {
        if (value == -1)
            FailAbility(layer, caster, targetId, ability, target);
        else
            UpdateSkillValue(caster, ability, value);
        return;
    }
    if (value == -1) {
        FailAbility(layer, caster, targetId, ability, target);
        return;
    }
    if (target == me)
        onOwn(target);
    ForcedOrder(caster, ability, target);
}

}  // namespace

void CObjLayer::OnAbility2(const BYTE* rest) { SelfAnswer(this, 2, rest, kAnswerBody); }
void CObjLayer::OnAbility5(const BYTE* rest) { SelfAnswer(this, 5, rest, kBurrowAnswerBody); }
void CObjLayer::OnAbility11(const BYTE* rest) { SelfAnswer(this, 11, rest, kAnswerBody); }
void CObjLayer::OnAbility17(const BYTE* rest) { SelfAnswer(this, 17, rest, kAnswerBody); }
void CObjLayer::OnAbility14(const BYTE* rest) { TargetedAnswer(this, 14, rest); }
void CObjLayer::OnAbility15(const BYTE* rest) { TargetedAnswer(this, 15, rest); }
void CObjLayer::OnAbility16(const BYTE* rest) { TargetedAnswer(this, 16, rest); }
void CObjLayer::OnAbility31(const BYTE* rest) { TargetedAnswer(this, 31, rest); }
void CObjLayer::OnAbility36(const BYTE* rest) { TargetedAnswer(this, 36, rest); }

// ---- A character comes out of the ground -----------------------------------------------------------

void CObjLayer::OnBurrowEnd(const BYTE* body)
{
    CWireReader r(body, kBurrowEndBody);
    const int id = static_cast<int>(r.U16(0));
    if (objmsg::IsOwnId(id)) {
        if (m_pMyChar)
            m_pMyChar->SetBurrowed(0);
        return;
    }
    CCharObj* character = FindChar(id);
    if (!character) {
        const int x = r.I16(3), y = r.I16(5), type = r.I16(7);
        // Server data: the cell must lie on the map and the definition must exist.
        if (!IsCellOnMap(x, y)) {
            objmsg::TraceCell("burrow end", x, y);
            return;
        }
        if (!FindCharDef(type)) {
            TRACE("burrow end: no character definition %d\n", type);
            return;
        }
        character = AddChar(id, x, y, type, static_cast<int>(r.U8(9)), 0, 0);
    }
    if (character)
        character->SetBurrowed(0);
}
