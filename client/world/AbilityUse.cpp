// The own character's use of an ability: which uses are allowed and what order they
// give, the requests that announce a cast, and the dash's landing cell.
#include "client/world/AbilityUse.h"

#include <algorithm>
#include <cstdlib>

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

// With no layer, or outside battle mode, the number is 0, so the request builders accept a null
// layer.
unsigned BattleNumberOf(const CObjLayer* layer)
{
    return layer && layer->IsBattleMode() ? static_cast<unsigned>(layer->GetBattleNumber()) : 0u;
}

// Bytes 0-4 of every request: the command, the ability, the battle number, a zero.
CWireWriter& Head(CWireWriter& w, const CObjLayer* layer, int ability)
{
    // These fields take 1 + 1 + 2 + 1 = 5 bytes, and each caller's buffer counts them: the
    // on-target request is 5 + 1 + 2 + 2 = 10. Changing a field here means resizing all three
    // buffers.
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

// Sorts the number into a family, applies that family's target rule and hands the cast to
// StartAbility. Only a failed target rule raises the notice; a missing own character, a class code
// above 6 or an unlisted number ends silently.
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
        // Without a world manager the zone counts as 0, so the stricter rule applies. A null
        // target is not sheltered, but it still fails otherTarget and is refused.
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
        // These may also be cast on oneself, in which case the position is sent as 0, 0. A null
        // target is not taken to mean the caster; it is refused.
        if (otherTarget)
            me->StartAbility(skillId, target, x, y, 0);
        else if (target == me && target)
            me->StartAbility(skillId, me, 0, 0, 0);
        else
            refused = true;
    } else if (OneOf(skillId, {2, 5, 17})) {
        me->StartAbility(skillId, nullptr, 0, 0, 0);
    } else if (skillId == 11) {
        // The target goes through unchecked here, so StartAbility can receive null or the caster
        // itself.
        me->StartAbility(11, target, 0, 0, 0);
    } else if (skillId == 18 || skillId == 33) {
        me->StartAbility(skillId, nullptr, x, y, 0);
    } else if (skillId == 10) {
        // When the character is not burrowed nothing happens, and no notice appears either.
        if (me->IsBurrowed())
            me->StartAbility(10, target, x, y, 0);
    }
    if (refused)
        objmsg::Notice(kMsgCannotUse);
}

int CCharObj::CheckSkillLine(int fromX, int fromY, int toX, int toY, int* outX, int* outY) const
{
    // Terrain-blocked cells hold the blocked marker, not a character: they stop a dash
    // as a character does, as in every line test.
    return FindLineBlock(fromX, fromY, toX, toY, outX, outY);
}

// Looks for a landing cell just past the target. Returns 1 with that cell, or 0 with the cell the
// line test reported, so the output is filled in both cases.
int CCharObj::CheckSkillLineBeyond(int fromX, int fromY, int toX, int toY, int* outX, int* outY) const
{
    int beforeX = fromX, beforeY = fromY;
    // The before cell starts out as the caster's own cell, which is the fallback if the line test
    // leaves it unwritten.
    if (!CheckSkillLine(fromX, fromY, toX, toY, &beforeX, &beforeY)) {
        *outX = beforeX;
        *outY = beforeY;
        return 0;
    }
    const int64_t dx = int64_t(toX) - fromX, dy = int64_t(toY) - fromY;
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    const int64_t major = std::max(ax, ay);
    const int sx = dx > 0 ? 1 : (dx < 0 ? -1 : 0), sy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
    // A null layer leaves bg null too, and the lambda below then fails before it touches m_pLayer.
    const CBgLayer* bg = m_pLayer ? m_pLayer->GetBgLayer() : nullptr;
    // The cell k steps along the line: the line's stepping moves the minor axis once
    // the summed minor distance reaches the major one.
    auto free = [&](int64_t k, int* x, int* y) {
        // The minor axis is scaled by integer division. From (0, 0) to (4, 2), k = 6 gives (6, 6 *
        // 2 / 4) = (6, 3) and k = 5 gives (5, 2).
        const int64_t cx = ax >= ay ? fromX + sx * k : fromX + sx * (k * ax / ay);
        const int64_t cy = ax >= ay ? fromY + sy * (k * ay / ax) : fromY + sy * k;
        if (!bg || cx < 0 || cy < 0 || cx >= bg->GetMapWidth() || cy >= bg->GetMapHeight())
            return false;
        *x = int(cx);
        *y = int(cy);
        return !m_pLayer->IsCellOccupied(*x, *y);
    };
    // The farther cell is tried first. With equal start and end there is no direction, so the
    // search is skipped. A rejected cell may already have been written to the output, which is why
    // the before cell is stored again afterwards.
    if (major > 0)
        for (const int64_t k : {major + 2, major + 1})
            if (free(k, outX, outY))
                return 1;
    *outX = beforeX;
    *outY = beforeY;
    return 0;
}

int CCharObj::CheckSkillRange(int fromX, int fromY, int toX, int toY, int range, int needLine, int* outX,
                              int* outY) const
{
    // Here 0 means allowed, the reverse of the line tests. A range of 0 is unlimited, and the
    // limit itself is out of reach: range 5 refuses distance 5.
    if (range != 0 && Distance(fromX, fromY, toX, toY) >= range)
        return -1;
    // The output cell is touched only when a line is required and the range test has passed.
    if (needLine && !FindLineBlock(fromX, fromY, toX, toY, outX, outY))
        return -2;
    return 0;
}
