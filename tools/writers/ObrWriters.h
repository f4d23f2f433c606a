// Writers of the object resource files (".obr": CHR, ITM, SKL, BLD and BLK chunks)
// and of the 400-byte item and skill records, straight from their byte layouts, plus
// the sample objects built from them. Texts are written as given (CP949 bytes), except
// where a function says it converts from UTF-8. Nothing here touches the file system.
#pragma once

#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// ---- Chunks ---------------------------------------------------------------------------------
// 20-byte chunk header: magic in bytes 0-2, the definition count in bytes 8-11.
Bytes ObrChunkHeader(const std::string& magic, int32_t count);

struct ChrDef {
    std::string spriteSet;  // 32 bytes
    std::string name;       // 32 bytes
    int16_t type = 0;
};
// CHR: header with the count, 66 bytes per definition, 64 skipped bytes, then the
// sprite section (animated set records, e.g. MakeFigureRecord).
Bytes ChrFile(const std::vector<ChrDef>& defs, const std::vector<Bytes>& sets, uint32_t version = 256);

// ITM and SKL: header, an int32 count, the 400-byte records, the sprite section
// (IconSetRecord).
Bytes ItmFile(const std::vector<Bytes>& records, const std::vector<Bytes>& sets, uint32_t version = 256);
Bytes SklFile(const std::vector<Bytes>& records, const std::vector<Bytes>& sets, uint32_t version = 256);

struct BldDef {
    std::string name;       // 32 bytes
    std::string spriteSet;  // 32 bytes
};
// BLD: header with the count, 64 bytes per definition, the sprite section
// (BuildingSetRecord).
Bytes BldFile(const std::vector<BldDef>& defs, const std::vector<Bytes>& sets, uint32_t version = 256);
// BLK: header, then the sprite section of shadow records (ShadowRecord).
Bytes BlkFile(const std::vector<Bytes>& sets, uint32_t version = 256);

// ---- Records ----------------------------------------------------------------------------------
struct ItemSpec {
    std::string spriteSet;  // 12 bytes
    int32_t iconFrame = 0;  // the ground picture is the next frame
    int32_t type = 0;       // 0-10 equipment slot, 11 consumable, above 11 other
    int32_t reqKind[2] = {0, 0};
    int32_t usableClass = 1;
    int32_t canDrop = 1;
    int32_t bonusKind[3] = {0, 0, 0};
    int32_t field48 = 0;
    int32_t price = 0;
    int32_t requiredLevel = 0;
    int32_t maxDurability = 0;
    int32_t reqValue[2] = {0, 0};
    int32_t bonusValue[3] = {0, 0, 0};
    int32_t weight = 0;
    int32_t tradable = 1;
    int32_t field92 = 0;
    int32_t upgradeMaterial = 0;
    int32_t upgradedId = 0;
    int32_t upgradeJuno = 0;
    int32_t upgradeExp = 0;
    std::string desc;  // 255 bytes
    std::string name;  // 33 bytes
};
Bytes ItemRecord(const ItemSpec& s);

struct SkillSpec {
    std::string spriteSet;  // 12 bytes
    int32_t iconFrame = 0;  // the dim icon is the next frame
    int32_t kind = 1;
    int32_t usableClass = 1;
    int32_t requiredLevel = 1;
    int32_t requiredItem = 0;
    int32_t junoCost = 0;
    int32_t expCost = 0;
    int32_t requiredSkill = 0;
    int32_t reqKind[2] = {0, 0};
    int32_t reqValue[2] = {0, 0};
    int32_t range = 0;
    int32_t targetKind = 0;
    int32_t field68 = 0, field72 = 0;
    int32_t gradeKind = 0;
    int32_t duration = 0;
    double field88 = 0;
    int32_t espCost = 0;
    int32_t field100 = 0, field104 = 0;
    std::string name;  // 32 bytes
    std::string desc;  // 260 bytes
};
Bytes SkillRecord(const SkillSpec& s);

// ---- Icon sets ----------------------------------------------------------------------------------
// An animated set record whose frames are strip pictures (item and skill pictures),
// with one animation "0" over all frames.
Bytes IconSetRecord(const std::string& name, const std::vector<Picture>& frames);
// A square icon picture of one colour with a dark border.
Picture IconPicture(int size, uint16_t colour);

// ---- The sample objects -----------------------------------------------------------------------
// A character file of one definition: set `spriteSet` (the walking figure in `body`),
// definition `name` of `type`.
Bytes MakeCharObr(const std::string& spriteSet, const std::string& name, int16_t type, uint16_t body,
                  uint32_t version = 256);
// A character file of several definitions sharing one figure set each.
Bytes MakeCharsObr(const std::vector<ChrDef>& defs, const std::vector<uint16_t>& bodies, uint32_t version = 256);
// A shadow file of one set named `setName` (the figure's shadow frames).
Bytes MakeShadowObr(const std::string& setName);
// A building file of one definition and one set, both named `name`: a house of
// columns x rows cells, its footprint with 0xFF holes at the far corner when both
// sides exceed 1, and a 0xF80C shadow band in the picture.
Bytes MakeBuildingObr(const std::string& name, int columns, int rows, uint16_t colour);
// The footprint bytes of a map-object record for that building: one byte per covered
// cell, high nibble dx and low nibble dy back from the anchor (bottom-right) cell.
Bytes BuildingFootprintBytes(int columns, int rows);
// The building's cell mask (map 0) and cell frame map (map 1, 0xFF = no part), row by row.
Bytes BuildingCellMask(int columns, int rows);
Bytes BuildingFrameMap(int columns, int rows);
// "item.obr": ids 0-201 in order, every type 0-11, the ids the client names itself
// (1, 22, 61, 73, 80, 88, 94, 95, 96, 97, 100, 201) with Korean names (CP949), one
// icon set: an icon and a ground picture per type, money's coin and coin pile; the
// potions 1 and 22 restore HP (effect kind 20) and ESP (21).
Bytes MakeItemObr();
std::vector<ItemSpec> SampleItems();
// The fill of an item's ground picture there (0 for an id outside the file).
uint16_t SampleItemGroundColour(int id);
// "skill.obr": ids 0-45, durations for 2, 16, 17, 31 and 36, one icon set.
Bytes MakeSkillObr();
std::vector<SkillSpec> SampleSkills();

}  // namespace writers
