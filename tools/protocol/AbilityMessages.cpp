/*
 * Builds the ability messages the server sends and decodes the ability requests the client sends,
 * checking the requests against the shared ability table. The builders of command 30 collect a
 * body in a Writer and pass it to BattleCommand, while BurrowEnd writes its whole message itself.
 * The decoders expect one whole message and fill their output only when they return true.
 */
#include "tools/protocol/AbilityMessages.h"

#include "tools/protocol/WorldMessages.h"

#include <algorithm>

namespace gameproto {
namespace {

// Signed 16-bit fields saturate rather than wrap.
unsigned I16(int v) { return static_cast<unsigned>(std::clamp(v, -32768, 32767)) & 0xFFFF; }

// Also false for a number outside the table, so callers need no null check. Ability 8 is in the
// table with request None, so it matches none of the three use layouts.
bool Served(unsigned ability, AbilityRequest request)
{
    const AbilityDef* a = FindAbility(static_cast<int>(ability));
    return a && a->request == request;
}

}  // namespace

Bytes AbilityStart(unsigned ability, unsigned caster, unsigned target)
{
    return BattleCommand(ability, Writer().U8(1).U16(caster).U16(target).Take());
}

Bytes AbilityResult(const AbilityResultBody& r)
{
    Writer rest;
    rest.U8(2).U16(r.target).U16(r.caster).Zeros(4).U16(I16(r.hp)).U16(I16(r.damage));
    rest.U32(static_cast<uint32_t>(r.experience)).U32(static_cast<uint32_t>(r.next));
    // The default skill of -1 goes out as 0xFFFF, because I16 masks the clamped value to 16 bits.
    rest.U8(r.killed ? 1 : 0).U16(I16(r.skill));
    return BattleCommand(r.ability, rest.Take());
}

Bytes AbilitySelfAnswer(unsigned ability, unsigned caster, int value, int hp)
{
    Writer rest;
    rest.U16(caster).U16(I16(value));
    if (ability != 5)
        rest.U16(I16(hp));
    return BattleCommand(ability, rest.Take());
}

Bytes AbilityTargetedAnswer(unsigned ability, unsigned caster, unsigned target, int value, int hp)
{
    return BattleCommand(ability, Writer().U16(caster).U16(target).U16(I16(value)).U16(I16(hp)).Take());
}

Bytes BurrowEnd(unsigned id, unsigned x, unsigned y, unsigned definition, unsigned recordByte)
{
    return Writer().U8(32).U16(id).U8(0).U16(x).U16(y).U16(definition).U8(recordByte).Take();
}

bool DecodeAbilityUse(const Bytes& m, AbilityUse* out)
{
    if (m.size() < 5 || m[0] != 30)
        return false;
    Reader r(m);
    AbilityUse u;
    u.ability = r.U8(1);
    u.battle = r.U16(2);
    u.length = m.size();
    // The size picks the layout and the table must agree: ability 2 is accepted in 7 bytes but
    // refused in 9.
    switch (m.size()) {
    case 10:
        // The hit report names any ability that can strike the own character.
        if (r.U8(5) == 2 && FindAbility(static_cast<int>(u.ability)))
            u.layout = AbilityLayout::HitBy;
        else if (r.U8(5) == 1 && Served(u.ability, AbilityRequest::OnTarget))
            u.layout = AbilityLayout::OnTarget;
        else
            return false;
        // Only this size has a sub-kind at byte 5, so its ids start one byte later than in the
        // other two.
        u.own = r.U16(6);
        u.other = r.U16(8);
        break;
    case 7:
        if (!Served(u.ability, AbilityRequest::NoTarget))
            return false;
        u.layout = AbilityLayout::NoTarget;
        u.own = r.U16(5);
        break;
    case 9:
        if (!Served(u.ability, AbilityRequest::AtPos))
            return false;
        u.layout = AbilityLayout::AtPos;
        u.own = r.U16(5);
        u.other = r.U16(7);
        break;
    default:
        return false;
    }
    *out = u;
    return true;
}

const char* LayoutName(AbilityLayout layout)
{
    switch (layout) {
    case AbilityLayout::OnTarget: return "on-target";
    case AbilityLayout::NoTarget: return "no-target";
    case AbilityLayout::AtPos: return "at-pos";
    case AbilityLayout::HitBy: return "hit-by";
    }
    return "";
}

bool DecodeAbilityEnd(const Bytes& m, AbilityEnd* out)
{
    // Testing the size first keeps an empty message from reaching m[0].
    if (m.size() != 4 || m[0] != 32)
        return false;
    Reader r(m);
    *out = {r.U16(1), r.U8(3)};
    return true;
}

}  // namespace gameproto
