/*
 * Writes map files and lays out a sample town to put in them. MapTerrain holds one value per cell
 * in several layers and MapObjectSection a list of records; PlaceBuilding updates both, and
 * MapFile writes the terrain block followed by the objects. For the sample, SampleStageTerrain
 * paints the ground, SampleStagePlacements lists what stands on it, and MakeStageMap joins them.
 * Town bounds, roads, streets and gates share coordinates, partly as plain numbers, so they have
 * to be changed together.
 */
#include "tools/writers/MapWriter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

namespace writers {

// ---- The file ------------------------------------------------------------------------------

MapTerrain::MapTerrain(int32_t w, int32_t h)
    : width(w), height(h), flags(size_t(w) * h, 0), slots(size_t(w) * h, 0), cover(size_t(w) * h, 0),
      frames(size_t(w) * h, 0)
{
}

// Cells outside the map are ignored. The cell's flags are replaced, with 0x01 set whatever
// extraFlags holds, while its cover value stays as it was.
void MapTerrain::SetTile(int x, int y, int slot, int frame, uint8_t extraFlags)
{
    if (!Inside(x, y)) return;
    const size_t i = Index(x, y);
    flags[i] = uint8_t(0x01 | extraFlags);
    slots[i] = uint8_t(slot);
    frames[i] = uint16_t(frame);
}

Bytes TerrainBlock(const MapTerrain& t)
{
    ByteWriter w;
    w.Raw("BGL", 4).U32(256).Zeros(12).U32(uint32_t(t.width)).U32(uint32_t(t.height));
    // The table has 256 names whatever the terrain holds: missing ones are written empty and those
    // past 256 are dropped.
    for (size_t s = 0; s < 256; ++s) w.Fixed(s < t.tileSets.size() ? t.tileSets[s] : std::string(), 32);
    const size_t n = size_t(t.width) * size_t(t.height);
    // Works on a resized copy, so a layer that is too short or too long still fills exactly one
    // byte per cell and the next layer starts where it should.
    auto layer = [&](const Bytes& b) {
        Bytes sized = b;
        sized.resize(n, 0);
        w.Raw(sized);
    };
    layer(t.flags);
    layer(t.slots);
    for (size_t i = 0; i < n; ++i) w.U16(i < t.frames.size() ? t.frames[i] : 0);
    layer(t.cover);
    return w.Take();
}

Bytes MapText(const std::string& text)
{
    // Lengths below 255 take one byte. 255 itself is the marker for a 16-bit length, so a text of
    // exactly 255 bytes already uses the long form. Past 65535 the length and the bytes are cut
    // alike.
    ByteWriter w;
    if (text.size() < 255)
        w.U8(uint32_t(text.size()));
    else
        w.U8(255).U16(uint32_t(std::min<size_t>(text.size(), 0xFFFF)));
    w.Raw(text.data(), std::min<size_t>(text.size(), 0xFFFF));
    return w.Take();
}

Bytes MapObjectBytes(const MapObjectSection& s)
{
    ByteWriter w;
    w.Raw("OBJ", 4).U32(256).Zeros(12).Fixed(s.name, 32).Raw(MapText(s.text));
    w.U32(uint32_t(s.records.size()));
    // The fields depend on the kind. Kinds other than 1 and 3 are written as the bare number, yet
    // they count in the total above.
    for (const MapObjectRecord& r : s.records) {
        w.I32(r.kind);
        if (r.kind == 1) {
            w.Fixed(r.name, 32).I32(r.x).I32(r.y).Fixed(r.def, 32).U32(uint32_t(r.data.size())).Raw(r.data);
            w.Raw(MapText(r.text));
        } else if (r.kind == 3) {
            w.Fixed(r.name, 32);
            for (int32_t v : r.values) w.I32(v);
            w.Raw(MapText(r.text));
        }
    }
    return w.Take();
}

Bytes MapFile(const MapTerrain& t, const MapObjectSection& s)
{
    ByteWriter w;
    w.Raw(TerrainBlock(t)).Raw(MapObjectBytes(s));
    return w.Take();
}

// ---- Buildings ---------------------------------------------------------------------------------

Bytes FootprintBytes(int w, int h)
{
    // Each byte holds a cell's distance to the footprint's last column (high four bits) and last
    // row (low four bits), starting at the far corner: 2 x 2 gives 11 01 10 00 in hex. Distances
    // above 15 wrap, so a side can be 16 cells at most.
    Bytes b;
    for (int dy = h - 1; dy >= 0; --dy)
        for (int dx = w - 1; dx >= 0; --dx) b.push_back(uint8_t((dx & 15) << 4 | (dy & 15)));
    return b;
}

void PlaceBuilding(MapTerrain& t, MapObjectSection& s, const std::string& name, const std::string& def, int x, int y,
                   int w, int h)
{
    MapObjectRecord r;
    r.kind = 1;
    r.name = name;
    r.x = x;
    r.y = y;
    r.def = def;
    r.data = FootprintBytes(w, h);
    s.records.push_back(std::move(r));
    // The anchor is the last column and row of the footprint. An even size reaches one cell
    // further towards 0: width 4 at x 10 covers 8 to 11, width 3 covers 9 to 11.
    const int ax = x - w / 2 + w - 1, ay = y - h / 2 + h - 1;
    // Walks the cells in the order of FootprintBytes and gives them the same values. Cells off the
    // map are skipped here but stay in the record, and a later building overwrites an earlier one
    // where they overlap. The anchor cell gets 0, the same as bare ground.
    for (int cy = y - h / 2; cy <= ay; ++cy)
        for (int cx = x - w / 2; cx <= ax; ++cx)
            if (t.Inside(cx, cy)) t.cover[t.Index(cx, cy)] = uint8_t((ax - cx) << 4 | (ay - cy));
}

// ---- The sample ---------------------------------------------------------------------------------

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Drops the folder, with either slash, and everything from the first dot of the name on.
std::string Stem(const std::string& fileName)
{
    std::string s = fileName;
    const size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// Channels are ints so that a shade can be added before the value is clamped.
struct Rgb {
    int r, g, b;
};

Rgb GroundColour(const std::string& stem)
{
    // Lower-cased because slot names come in mixed case, such as "Sung2". The first matching
    // prefix wins, so longer prefixes must stand before shorter ones: "jandiline001" has to meet
    // "jandiline" before "jandi".
    std::string s = stem;
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    // The town's paving: plain, streets, square.
    if (StartsWith(s, "sung1-2")) return {166, 146, 116};
    if (StartsWith(s, "sung2")) return {216, 202, 168};
    if (StartsWith(s, "sung")) return {196, 176, 136};
    if (StartsWith(s, "undertile")) return {48, 92, 176};
    if (StartsWith(s, "jandiline") || StartsWith(s, "groundline") || StartsWith(s, "groundam")) return {156, 124, 84};
    if (StartsWith(s, "wildground")) return {140, 120, 70};
    if (StartsWith(s, "stoneline") || StartsWith(s, "tower") || StartsWith(s, "edit") || StartsWith(s, "hface"))
        return {132, 132, 128};
    if (StartsWith(s, "jandi") || StartsWith(s, "grass")) return {72, 144, 60};
    return {112, 136, 76};
}

// Slots of the sample map.
enum Slot { kGrass = 0, kPath = 1, kTown = 2, kStreet = 3, kPlaza = 4, kPond = 5, kPathEdge = 6 };

// The town is 164 cells wide, bounds included, which is 41 wall pieces of 4.
constexpr int kTownLo = 174, kTownHi = 337;

bool InTown(int x, int y) { return x >= kTownLo && x <= kTownHi && y >= kTownLo && y <= kTownHi; }

struct Pond {
    int x, y, r;
};
constexpr Pond kPonds[] = {{90, 110, 9}, {420, 400, 7}, {300, 200, 4}, {60, 440, 6}, {440, 90, 5}};

// Compares squared distances; margin widens the circle so that callers can keep clear of the bank.
bool InPond(int x, int y, int margin)
{
    for (const Pond& p : kPonds) {
        const int r = p.r + margin;
        if ((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) <= r * r) return true;
    }
    return false;
}

// The roads outside the town lead to its three gates.
bool OnRoad(int x, int y)
{
    // The row ranges are those of OnStreet, so each road carries on as a street inside the walls.
    if (x > kTownHi && y >= 239 && y <= 243) return true;
    if (x > kTownHi && y >= 300 && y <= 304) return true;
    if (x < kTownLo && y >= 300 && y <= 304) return true;
    return false;
}

bool OnStreet(int x, int y) { return InTown(x, y) && ((y >= 239 && y <= 243) || (y >= 300 && y <= 304)); }

// A diamond around (250, 250): (260, 250) belongs to it, (256, 255) does not.
bool InPlaza(int x, int y) { return std::abs(x - 250) + std::abs(y - 250) <= 10; }

// Gate openings: the cells of the walls left free.
bool InGate(int x, int y)
{
    // Wider than the five-cell roads that pass through.
    if (x == kTownHi && y >= 236 && y <= 246) return true;
    if (x == kTownHi && y >= 295 && y <= 310) return true;
    if (x == kTownLo && y >= 295 && y <= 309) return true;
    return false;
}

}  // namespace

Bytes MakeSampleTileSet(const std::string& fileName)
{
    const std::string stem = Stem(fileName);
    const Rgb c = GroundColour(stem);
    // Four shades, so a large field of one set does not look flat.
    static const int kShade[4] = {0, -10, 8, -4};
    std::vector<uint16_t> colours;
    for (int k = 0; k < 4; ++k) {
        // With shade -10 the pond colour 48, 92, 176 becomes 38, 82, 166. No channel drops below
        // 8.
        auto ch = [&](int v) { return std::clamp(v + kShade[k], 8, 255); };
        colours.push_back(Rgb565(ch(c.r), ch(c.g), ch(c.b)));
    }
    return MakeTileSet(stem, colours);
}

Size2 SampleFootprintOf(const std::string& stem)
{
    static const struct {
        const char* stem;
        Size2 size;
    } kSizes[] = {
        {"new-h1", {4, 4}},   {"new-h2-1", {3, 3}}, {"new-h3", {3, 2}},     {"new-h7", {4, 3}},
        {"new-h9", {2, 2}},   {"tap", {2, 2}},      {"wao1", {3, 3}},       {"wao2", {3, 3}},
        {"ide", {2, 2}},      {"newsping1-1", {2, 2}}, {"newsping1-2", {2, 2}}, {"newsping2", {2, 2}},
        {"ggi1", {2, 2}},     {"ggi2", {2, 2}},     {"ggi3", {2, 2}},       {"ggi4", {2, 2}},
        {"wall1", {4, 1}},    {"wall2", {4, 1}},    {"wall3", {4, 1}},      {"wall4", {4, 1}},
        {"wall5", {1, 4}},    {"wall6", {1, 4}},    {"wall7", {1, 4}},      {"wall8", {1, 4}},
        {"rk2", {2, 2}},      {"stonedoors", {3, 1}}, {"newmarket6", {4, 4}}, {"maya-c1", {3, 3}},
        {"maya-c2", {3, 3}},  {"c-c", {2, 2}},      {"bicstone", {2, 2}},   {"bicmaya", {3, 3}},
    };
    // Exact names come before the prefixes: "bicmaya" is 3 x 3 although other "bic" names are 2 x
    // 2. The comparison is case-sensitive, and an unknown name takes one cell.
    for (const auto& s : kSizes)
        if (stem == s.stem) return s.size;
    if (StartsWith(stem, "sdo") || StartsWith(stem, "ek")) return {3, 3};
    if (StartsWith(stem, "bic") || StartsWith(stem, "am")) return {2, 2};
    return {1, 1};
}

std::vector<StagePlacement> SampleStagePlacements()
{
    // The order matters: MakeStageMap inserts its extra records at fixed positions near the front,
    // and where footprints overlap the later entry keeps the cover.
    std::vector<StagePlacement> p;
    auto add = [&](const std::string& name, const std::string& def, int x, int y) {
        p.push_back({name, def, x, y, SampleFootprintOf(def)});
    };
    // The six townspeople, each inside the area its window stays open in (a window
    // closes as the own character walks out of it); the world click finds them by name.
    add("frederick", "frederick", 233, 250);
    add("edgar", "edgar", 284, 262);
    add("lucy", "lucy", 248, 279);
    add("noel", "noel", 240, 279);
    add("peter", "peter", 222, 262);
    add("angela", "angela", 218, 276);
    // Statues of them around the square, where the world runs and the ability runs
    // expect their shapes; they carry no townsperson's name, so a click opens nothing.
    add("statue1", "frederick", 247, 248);
    add("statue2", "edgar", 253, 247);
    add("statue3", "lucy", 246, 252);
    add("statue4", "noel", 249, 245);
    add("statue5", "peter", 257, 251);
    add("statue6", "angela", 244, 249);
    // The storage, the bank and the ranking tower the world click names.
    add("cargo", "ct1", 243, 254);
    add("bank", "b1", 257, 245);
    add("ranking", "rk2", 258, 254);
    // A short wall just north of the start cell, free at both ends, to walk round.
    add("wall1", "wall1", 251, 249);
    // Houses and fountains; the first stands just in front of the square's centre.
    static const struct {
        const char* def;
        int x, y;
    } kHouses[] = {
        {"new-h2-1", 253, 254}, {"new-h1", 200, 200},    {"new-h3", 220, 270}, {"new-h7", 280, 212},
        {"new-h9", 300, 270},   {"tap", 230, 225},       {"wao2", 270, 282},   {"ide", 190, 322},
        {"newsping1-1", 245, 264}, {"newsping1-2", 262, 230}, {"newsping2", 215, 318}, {"new-h1", 320, 190},
        {"new-h3", 190, 262},   {"new-h7", 310, 322},    {"new-h9", 205, 228}, {"tap", 288, 258},
    };
    for (const auto& h : kHouses) add(h.def, h.def, h.x, h.y);
    // Town trees.
    static const int kTownTrees[][2] = {{185, 185}, {230, 190}, {295, 185}, {325, 230}, {185, 285}, {240, 320},
                                        {280, 325}, {325, 275}, {265, 265}, {232, 255}};
    for (size_t i = 0; i < std::size(kTownTrees); ++i) {
        const std::string def = "ggi" + std::to_string(i % 4 + 1);
        add(def, def, kTownTrees[i][0], kTownTrees[i][1]);
    }
    // The town wall: 4 x 1 pieces along the rows, 1 x 4 along the columns, open at the gates.
    int k = 0;
    // A 4 x 1 piece covers x - 2 to x + 1, so starting two cells in makes the first one begin at
    // the corner. The last one, at 336, ends at 337.
    for (int x = kTownLo + 2; x + 1 <= kTownHi; x += 4) {
        const std::string def = "wall" + std::to_string(k++ % 4 + 1);
        add(def, def, x, kTownLo);
        add(def, def, x, kTownHi);
    }
    k = 0;
    for (int y = kTownLo + 3; y + 1 < kTownHi; y += 4) {
        // k also advances where a gate leaves a piece out, so the wall pattern does not shift
        // after an opening.
        const std::string def = "wall" + std::to_string(k++ % 4 + 5);
        for (int x : {kTownLo, kTownHi}) {
            bool open = false;
            // A piece is left out if any of its four cells lies in a gate, so openings grow to
            // whole pieces: the gate at rows 236 to 246 drops the pieces at 237, 241 and 245 and
            // is open from 235 to 246.
            for (int cy = y - 2; cy <= y + 1; ++cy) open = open || InGate(x, cy);
            if (!open) add(def, def, x, y);
        }
    }
    // Woods outside the town, off the roads and the ponds.
    k = 0;
    for (int y = 8; y < 512; y += 16)
        for (int x = 8; x < 512; x += 16) {
            // Keeps a strip of four cells around the walls free of trees.
            if (x >= kTownLo - 4 && x <= kTownHi + 4 && y >= kTownLo - 4 && y <= kTownHi + 4) continue;
            // Tests the grid position before the sideways shift below. That shift is at most 2
            // cells, which the pond margin of 2 absorbs. The road tests keep trees three rows away
            // on either side.
            if (InPond(x, y, 2) || OnRoad(x, y) || OnRoad(x, y - 3) || OnRoad(x, y + 3)) continue;
            const std::string def = "gg" + std::to_string(k++ % 4 + 1);
            add(def, def, x + (y / 16) % 3, y);
        }
    return p;
}

std::vector<std::string> SampleStageSlotNames()
{
    // The position in this list is the slot number, so the order must match the Slot enum.
    return {"jandi001", "groundline1", "sung1-1", "sung1-2", "Sung2", "undertile1", "jandiline001"};
}

MapTerrain SampleStageTerrain()
{
    MapTerrain t(512, 512);
    t.tileSets = SampleStageSlotNames();
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Gives 0 to 3, one for each shade of MakeSampleTileSet, and differs between cells
            // that share a side.
            const int frame = (x * 3 + y * 5) % 4;
            // The order of the tests decides: ponds come first because the one at (300, 200) lies
            // inside the town. Only pond cells get flag 0x02, and the path edge is the single row
            // on either side of a road.
            if (InPond(x, y, 0))
                t.SetTile(x, y, kPond, frame, 0x02);
            else if (InTown(x, y))
                t.SetTile(x, y, InPlaza(x, y) ? kPlaza : OnStreet(x, y) ? kStreet : kTown, frame);
            else if (OnRoad(x, y))
                t.SetTile(x, y, kPath, frame);
            else if (OnRoad(x, y - 1) || OnRoad(x, y + 1))
                t.SetTile(x, y, kPathEdge, frame);
            else
                t.SetTile(x, y, kGrass, frame);
        }
    return t;
}

// The callback supplies the footprint bytes of the building records, while the cover layer still
// comes from PlaceBuilding.
Bytes MakeStageMap(Bytes (*footprint)(int w, int h))
{
    MapTerrain t = SampleStageTerrain();
    MapObjectSection s;
    s.name = "1stage";
    s.text = "Bramwold sample town";
    for (const StagePlacement& p : SampleStagePlacements()) {
        PlaceBuilding(t, s, p.name, p.def, p.x, p.y, p.size.columns, p.size.rows);
        // Must directly follow PlaceBuilding, since back() is the record it has just added.
        s.records.back().data = footprint(p.size.columns, p.size.rows);
    }
    // The two record kinds the reader passes over.
    MapObjectRecord two;
    two.kind = 2;
    // Goes in right after the six townspeople.
    s.records.insert(s.records.begin() + 6, two);
    MapObjectRecord three;
    three.kind = 3;
    three.name = "waypoint";
    three.values[0] = 250;
    three.values[1] = 250;
    three.values[2] = 1;
    three.values[3] = 0;
    three.text = "unused";
    // Position 8 counts the record inserted above, so this one lands between the first and second
    // statue. Both inserts rely on the placement list being at least that long.
    s.records.insert(s.records.begin() + 8, three);
    return MapFile(t, s);
}

}  // namespace writers
