// The effect sets of the sample "Bramwold.dat": the 23 ".eff" sets of the effect
// slots and "night.eff", each with the slot's frame count and its own look and
// colour (a shot shows which effect plays where), and the ".e2f" sets of the
// sword energy (8 directions x 10 frames) and the burrow hole (20 frames).
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// Adds the effect members (before the world's, whose smaller stand-ins of the
// ".e2f" sets they replace); no name twice.
void AddEffectMembers(std::vector<SampleMember>& members);

struct EffectSetLook {
    const char* name;  // member name
    int frames;
    int size;
    uint8_t r, g, b;
    int shape;  // 0 ring, 1 disc, 2 cross, 3 flat
};
// The looks of the ".eff" sets, in slot order.
const std::vector<EffectSetLook>& EffectSetLooks();
// The bytes of one of them.
Bytes MakeEffectSet(const EffectSetLook& look);

}  // namespace sample
