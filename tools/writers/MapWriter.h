// Writer of the ".map" file (the terrain block and the map-object section that
// follows it), straight from their byte layouts, plus the sample map "1stage.map"
// and the sample tile sets. Nothing here touches the file system.
#pragma once

#include "tools/writers/SampleWriters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

// ---- The file ------------------------------------------------------------------------------
// The terrain: width x height cells, each layer row after row (index y * width + x).
struct MapTerrain {
    int32_t width = 0, height = 0;
    std::vector<std::string> tileSets;  // slot names, at most 256 (32 bytes each)
    Bytes flags, slots, cover;
    std::vector<uint16_t> frames;
    MapTerrain() = default;
    MapTerrain(int32_t w, int32_t h);
    size_t Index(int x, int y) const { return size_t(y) * size_t(width) + size_t(x); }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Cell (x, y) with a ground tile of slot and frame; `extraFlags` adds e.g. 0x02 (blocked).
    void SetTile(int x, int y, int slot, int frame, uint8_t extraFlags = 0);
};
// The terrain block: "BGL" header (version 256), width, height, 256 names, flags,
// slot numbers, 16-bit frame numbers, cover bytes.
Bytes TerrainBlock(const MapTerrain& t);

// One record of the map-object section.
struct MapObjectRecord {
    int32_t kind = 1;    // 1 map object, 3 the unused record, any other: the kind alone
    std::string name;    // 32 bytes (kinds 1 and 3)
    int32_t x = 0, y = 0;
    std::string def;     // building definition name, 32 bytes (kind 1)
    Bytes data;          // footprint bytes (kind 1)
    std::string text;    // a trailing text (kinds 1 and 3)
    int32_t values[4] = {0, 0, 0, 0};  // kind 3
};
struct MapObjectSection {
    std::string name;  // 32 bytes
    std::string text;
    std::vector<MapObjectRecord> records;
};
// A text of the section: one length byte, or 255 and a 16-bit length; the bytes.
Bytes MapText(const std::string& text);
// 20-byte header, name, text, record count, records.
Bytes MapObjectBytes(const MapObjectSection& s);
Bytes MapFile(const MapTerrain& t, const MapObjectSection& s);

// ---- Buildings ---------------------------------------------------------------------------------
// A w x h building standing at (x, y) covers the cells from (x - w/2, y - h/2); its
// anchor is the bottom-right cell. Footprint bytes: every covered cell as
// (dx << 4 | dy) measured back from the anchor.
Bytes FootprintBytes(int w, int h);
// Adds the building's map-object record and writes the cover bytes under it (the
// offset from each covered cell to the anchor; cells off the map are skipped).
void PlaceBuilding(MapTerrain& t, MapObjectSection& s, const std::string& name, const std::string& def, int x, int y,
                   int w, int h);

// ---- The sample ---------------------------------------------------------------------------------
// A ".tle" file of a few diamond tiles for any tile-set file name ("sung2.tle"), the
// file stem as the set's inner name, coloured after the kind of ground it names.
Bytes MakeSampleTileSet(const std::string& fileName);

struct Size2 {
    int columns = 1, rows = 1;
};
// The footprint of a building definition of the sample object files (the file
// stem): the BLD writer and the map must agree on it.
Size2 SampleFootprintOf(const std::string& stem);

// One building of the sample map.
struct StagePlacement {
    std::string name, def;
    int x = 0, y = 0;
    Size2 size;
};
// Every map object of "1stage.map", in record order.
std::vector<StagePlacement> SampleStagePlacements();
// The tile-set inner names the sample map's slots name, in slot order (slot 4 is
// "Sung2": it differs from its set's name only in letter case).
std::vector<std::string> SampleStageSlotNames();
// "1stage.map": 512 x 512; grass and paths from the shared sets, the town (cells
// 174-337) in the "sung" sets, blocked ponds, cover under each building; the
// buildings of SampleStagePlacements (houses, trees, walls open at the gate lines,
// the six townspeople, "cargo", "bank", "ranking" and a short wall open at both
// ends (cells 249-252 of row 249) near (250, 250)), one kind-2 and one kind-3 record.
// `footprint` gives a building's map-object bytes from its size: a building file
// with holes in its picture leaves those cells out, so the ground there stays drawn.
Bytes MakeStageMap(Bytes (*footprint)(int w, int h) = FootprintBytes);
// The terrain of "1stage.map" alone (tests look cells up in it).
MapTerrain SampleStageTerrain();

}  // namespace writers
