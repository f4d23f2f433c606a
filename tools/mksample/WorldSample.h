// The world's members of the sample "Bramwold.dat": every tile set, object file and
// map file the client reads for map 0 (the file lists are the client's own), the
// sword-trail and burrow-hole effect sets, all drawn procedurally.
#pragma once

#include "tools/mksample/SampleMembers.h"
#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// Adds the world's members; no name twice (the tables repeat some files).
void AddWorldMembers(std::vector<SampleMember>& members);

// The character definitions of the character row's file (player models "0"-"5" of
// types 0-5, the monster families by their shadow slots, the battle marks).
struct SampleCharDef {
    std::string name;
    int type = 0;
};
std::vector<SampleCharDef> SampleCharDefsOf(const std::string& fileName);
// The body colour of a character type in the sample sets: the player models in six
// clear colours, the slugs bright green, the others after their type.
inline uint16_t SampleBodyColour(int type)
{
    static const uint16_t kModelColours[6] = {
        writers::Rgb565(200, 40, 40),  writers::Rgb565(220, 120, 200), writers::Rgb565(40, 90, 210),
        writers::Rgb565(90, 200, 230), writers::Rgb565(230, 210, 60),  writers::Rgb565(240, 240, 240),
    };
    if (type >= 0 && type < 6)
        return kModelColours[type];
    if (type >= 111 && type <= 113)
        return writers::Rgb565(150, 230, 40);
    uint32_t h = static_cast<uint32_t>(type) * 2654435761u;
    return writers::Rgb565(60 + int(h % 160), 60 + int((h >> 8) % 160), 60 + int((h >> 16) % 160));
}

// The roof colour of a building file of the sample (by its stem): each its own
// shade, so the houses tell apart in a picture.
inline uint16_t SampleBuildingColour(const std::string& stem)
{
    const uint32_t h = writers::Fnv1a(stem);
    return writers::Rgb565(120 + int(h % 100), 70 + int((h >> 8) % 80), 40 + int((h >> 16) % 60));
}

}  // namespace sample
