// The own character's use of an ability: which uses are allowed and what order they
// give, the requests that announce a cast, and the dash's landing cell.
#include "client/world/AbilityUse.h"

#include "client/net/Session.h"
#include "client/net/WireBytes.h"
#include "client/shell/Geometry.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/ObjLayerWire.h"
#include "client/world/WorldMgr.h"

namespace {
constexpr UINT kMsgCannotUse = 87;  // "사용할 수 없습니다."
constexpr int kHighestClass = 6;

bool OneOf(int ability, std::initializer_list<int> list)
{
    for (int a : list)
        if (a == ability)
            return true;
    return false;
}

unsigned BattleNumberOf(const CObjLayer* layer)
{
    return layer && layer->IsBattleMode() ? static_cast<unsigned>(layer->GetBattleNumber()) : 0u;
}

// Bytes 0-4 of every request: the command, the ability, the battle number, a zero.
CWireWriter& Head(CWireWriter& w, const CObjLayer* layer, int ability)
{
    return w.U8(30).U8(static_cast<unsigned>(ability)).U16(BattleNumberOf(layer)).U8(0);
}
}  // namespace

namespace ability {

bool IsOnTarget(int ability) { return OneOf(ability, {3, 4, 6, 7, 12, 13, 29, 30, 32, 34, 35}); }
bool IsNoTarget(int ability) { return OneOf(ability, {2, 5, 11, 17}); }
bool IsAtPos(int ability) { return OneOf(ability, {14, 15, 16, 31, 36}); }

int UseAbilityOnTarget(const CObjLayer* layer, int targetId, int ability)
{
    if (!IsOnTarget(ability))
        return 0;
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    Head(w, layer, ability).U8(1).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(targetId));
    return objmsg::Send(w, msg);
}

int UseAbilityNoTarget(const CObjLayer* layer, int ability)
{
    if (!IsNoTarget(ability))
        return 0;
    BYTE msg[7];
    CWireWriter w(msg, sizeof msg);
    Head(w, layer, ability).U16(static_cast<unsigned>(g_nMyObjId));
    return objmsg::Send(w, msg);
}

int UseAbilityAtPos(const CObjLayer* layer, int targetId, int ability)
{
    if (!IsAtPos(ability))
        return 0;
    BYTE msg[9];
    CWireWriter w(msg, sizeof msg);
    Head(w, layer, ability).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(targetId));
    return objmsg::Send(w, msg);
}

}  // namespace ability

void CObjLayer::UseAbility(int skillId, CCharObj* target, int x, int y)
{
    CCharObj* me = m_pMyChar;
    if (!me || me->GetClassCode() > kHighestClass)
        return;
    const bool otherTarget = target && target != me;
    bool refused = false;
    if (OneOf(skillId, {3, 4, 12, 13, 29, 30, 32, 34, 35})) {
        // Players may be attacked only outside the town area or in a battle.
        const int zone = g_pWorldMgr ? g_pWorldMgr->GetZoneNumber() : 0;
        const bool sheltered = target && zone == 0 && !m_bBattleMode && target->GetObjId() < kFirstNpcId;
        if (!sheltered && otherTarget)
            me->StartAbility(skillId, target, x, y, 0);
        else
            refused = true;
    } else if (OneOf(skillId, {6, 7, 8, 31, 36})) {
        if (otherTarget)
            me->StartAbility(skillId, target, x, y, 0);
        else
            refused = true;
    } else if (OneOf(skillId, {14, 15, 16})) {
        if (otherTarget)
            me->StartAbility(skillId, target, x, y, 0);
        else if (target == me && target)
            me->StartAbility(skillId, me, 0, 0, 0);
        else
            refused = true;
    } else if (OneOf(skillId, {2, 5, 17})) {
        me->StartAbility(skillId, nullptr, 0, 0, 0);
    } else if (skillId == 11) {
        me->StartAbility(11, target, 0, 0, 0);
    } else if (skillId == 18 || skillId == 33) {
        me->StartAbility(skillId, nullptr, x, y, 0);
    } else if (skillId == 10) {
        if (me->IsBurrowed())
            me->StartAbility(10, target, x, y, 0);
    }
    if (refused)
        objmsg::Notice(kMsgCannotUse);
}

int CCharObj::CheckSkillLine(int fromX, int fromY, int toX, int toY, int* outX, int* outY) const
{
    const CObjLayer* layer = m_pLayer;
    // Terrain-blocked cells hold the blocked marker, not a character: they stop a dash
    // as a character does. Off the grid counts as blocked.
    return WalkCellLine(
        fromX, fromY, toX, toY, [layer](int x, int y) { return !layer || layer->IsCellOccupied(x, y); }, outX,
        outY);
}
