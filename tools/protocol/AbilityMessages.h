// The ability messages as the test peers see them: the requests of command 30 in
// their three layouts, the hit report and the end message 32 that the client
// sends, and the start, result, answer and burrow-end forms that the server sends.
// A decoder takes one framed request and refuses any other size or kind.
#pragma once

#include "tools/protocol/AbilityTable.h"
#include "tools/protocol/GameProtocol.h"

#include <cstdint>
#include <string>

namespace gameproto {

// ---- Server to client ---------------------------------------------------------------------------
// 30 sub-kind 1: another character starts the ability on a target.
Bytes AbilityStart(unsigned ability, unsigned caster, unsigned target);
// 30 sub-kind 2: what the ability did (23 bytes after the sub-kind).
struct AbilityResultBody {
    unsigned ability = 0, target = 0, caster = 0;
    int hp = 0;      // the target's, after the hit
    int damage = 0;  // 0: missed
    int32_t experience = 0, next = 0;  // the caster's
    bool killed = false;
    int skill = -1;  // the caster's new skill value, -1 none
};
Bytes AbilityResult(const AbilityResultBody& r);
// 30 kinds 2, 11, 17 (6 bytes) and 5 (4 bytes): value -1 refuses; hp for 11.
Bytes AbilitySelfAnswer(unsigned ability, unsigned caster, int value, int hp = 0);
// 30 kinds 14, 15, 16, 31, 36 (8 bytes): target 0 is the caster; hp for 15.
Bytes AbilityTargetedAnswer(unsigned ability, unsigned caster, unsigned target, int value, int hp = 0);
// 32: a character comes out of the ground (the appearance layout, 10 bytes).
Bytes BurrowEnd(unsigned id, unsigned x, unsigned y, unsigned definition, unsigned recordByte);

// ---- Client to server ---------------------------------------------------------------------------
// 30 kinds 2-36: a use in one of the three layouts, or (HitBy) the own character
// hit by a caster's ability (the 10-byte report with sub-kind 2).
enum class AbilityLayout { OnTarget, NoTarget, AtPos, HitBy };
struct AbilityUse {
    AbilityLayout layout = AbilityLayout::OnTarget;
    unsigned ability = 0, battle = 0, own = 0;
    unsigned other = 0;  // the target (0: the caster itself), or the caster of a HitBy
    size_t length = 0;
};
bool DecodeAbilityUse(const Bytes& m, AbilityUse* out);
// "on-target", "no-target", "at-pos", "hit-by".
const char* LayoutName(AbilityLayout layout);
// 32: the own character's timed ability ended (2, 16, 17, 31, 36), its burrow
// drained (5) or it walked out of the ground (6).
struct AbilityEnd {
    unsigned own = 0, ability = 0;
};
bool DecodeAbilityEnd(const Bytes& m, AbilityEnd* out);

}  // namespace gameproto
