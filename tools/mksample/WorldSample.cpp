/*
 * Lists the world's tile sets, object files and one stage map, with file names taken from the
 * worldfiles rows. The row a name stands in decides its generator: character, shadow or, for the
 * remaining object rows, building. When a member is made, its generator works from the file name,
 * deriving the stem and from that the footprint, colour or character definitions.
 */
#include "tools/mksample/WorldSample.h"

#include "client/world/WorldFiles.h"
#include "tools/mksample/MemberLists.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"
#include "tools/writers/SampleWriters.h"

#include <string>

namespace sample {

namespace {

// Cuts at the first dot; a name without one comes back whole, since find then gives npos and
// substr stops at the end.
std::string Stem(const std::string& fileName) { return fileName.substr(0, fileName.find('.')); }

// The monster families of the character row, by their shadow slots (type ids).
struct Family {
    const char* stem;
    int type;
};
constexpr Family kFamilies[] = {
    {"scolin", 191}, {"poyscolin", 192}, {"bomberscolin", 193}, {"hagerd", 171},   {"bonehagerd", 172},
    {"skullhagerd", 173}, {"bumpy", 161}, {"jumperbumpy", 162}, {"capabumpy", 163}, {"slug", 111},
    {"nailslug", 112}, {"gslug", 113},   {"prote", 121},       {"gonas", 151},      {"regonas", 152},
    {"biggonas", 153}, {"sipa", 141},    {"sipas", 142},       {"sipasworm", 143},
};
// The six player models in class-code order.
constexpr const char* kModels[6] = {"eric", "celinne", "andrew", "julia", "reinhardt", "ingeborg"};
// The battle marks' definition types.
constexpr int kMarkTypes[] = {6, 50, 51, 52, 53, 54, 55, 60, 61, 62};
// One character file is written at the newest sprite-section version.
constexpr const char* kVersion259File = "Andrew.obr";

Bytes BuildingFile(const std::string& fileName)
{
    const std::string stem = Stem(fileName);
    writers::Size2 size = writers::SampleFootprintOf(stem);
    return writers::MakeBuildingObr(stem, size.columns, size.rows, SampleBuildingColour(stem));
}

Bytes CharacterFile(const std::string& fileName)
{
    if (fileName == "item.obr")
        return writers::MakeItemObr();
    if (fileName == "skill.obr")
        return writers::MakeSkillObr();
    // A name no table knows gives no definitions, and the empty lists then go to MakeCharsObr.
    std::vector<SampleCharDef> defs = SampleCharDefsOf(fileName);
    std::vector<writers::ChrDef> chr;
    std::vector<uint16_t> bodies;
    // Both lists grow together, so bodies[i] is the colour of chr[i].
    for (const SampleCharDef& d : defs) {
        chr.push_back({Stem(fileName), d.name, static_cast<int16_t>(d.type)});
        bodies.push_back(SampleBodyColour(d.type));
    }
    // This comparison is case-sensitive, unlike the stem lookup in SampleCharDefsOf.
    uint32_t version = fileName == kVersion259File ? 259 : 256;
    if (chr.size() == 1)
        return writers::MakeCharObr(chr[0].spriteSet, chr[0].name, chr[0].type, bodies[0], version);
    return writers::MakeCharsObr(chr, bodies, version);
}

}  // namespace

std::vector<SampleCharDef> SampleCharDefsOf(const std::string& fileName)
{
    // Lowered because the tables are in lower case: "Andrew.obr" becomes "andrew", index 2, and
    // yields one definition named "2" of type 2.
    const std::string stem = Lower(Stem(fileName));
    for (int i = 0; i < 6; ++i)
        if (stem == kModels[i])
            // The model number is read from the definition's name.
            return {{std::to_string(i), i}};
    for (const Family& f : kFamilies)
        if (stem == f.stem)
            return {{f.stem, f.type}};
    // The one file here with several definitions, "mark6" to "mark62", so CharacterFile writes it
    // through MakeCharsObr.
    if (stem == "battlemark") {
        std::vector<SampleCharDef> marks;
        for (int type : kMarkTypes)
            marks.push_back({"mark" + std::to_string(type), type});
        return marks;
    }
    return {};
}

void AddWorldMembers(std::vector<SampleMember>& members)
{
    // A name found in several rows, or already listed by an earlier generator, is added once and
    // keeps its first generator, so the order of these loops matters.
    NewMembers added(members);
    for (int row = 0; row < worldfiles::kTileSetRows; ++row)
        for (const std::string& name : worldfiles::TileSetRow(row))
            added.Add(name, [name] { return writers::MakeSampleTileSet(name); });
    for (int row = 0; row < worldfiles::kObjectFileRows; ++row)
        for (const std::string& name : worldfiles::ObjectFileRow(row)) {
            if (row == worldfiles::kCharacterRow)
                added.Add(name, [name] { return CharacterFile(name); });
            else if (row == worldfiles::kShadowRow)
                added.Add(name, [name] { return writers::MakeShadowObr(Stem(name)); });
            else
                added.Add(name, [name] { return BuildingFile(name); });
        }
    added.Add(worldfiles::MapFileName(0), [] { return writers::MakeStageMap(writers::BuildingFootprintBytes); });
}

}  // namespace sample
