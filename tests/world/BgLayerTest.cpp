// The background layer: its transforms and picking, the terrain block of the map
// file byte for byte and hostile, tile-set lists, cover, drawing every pixel of the
// view, and the light map.
#include "client/world/BgLayer.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/SpriteSet.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <set>
#include <string>

using testarchive::Bytes;

namespace {

// ---- Hand-laid bytes --------------------------------------------------------------------------
void Put(Bytes& b, std::initializer_list<int> bytes)
{
    // The cast keeps the low 8 bits, so callers can pass plain int literals such as 0xAB without a
    // narrowing error.
    for (int v : bytes) b.push_back(uint8_t(v));
}
// Low byte first: 0x0102 is laid down as 02 01. The shift binds tighter than the mask, so the
// second value is (v >> 8) & 0xFF.
void Put16(Bytes& b, uint32_t v) { Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF)}); }
// Little-endian like Put16. The top byte needs no mask, because shifting an unsigned 32-bit value
// right by 24 leaves at most 255.
void Put32(Bytes& b, uint32_t v) { Put(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }
// Writes a fixed field of 32 bytes, zero-filled behind the text. A name of 32 or more characters
// would be cut at 32 and leave no NUL in the field, so the names here stay shorter.
void PutName(Bytes& b, const char* s)
{
    const size_t n = std::strlen(s);
    for (size_t i = 0; i < 32; ++i) b.push_back(i < n ? uint8_t(s[i]) : 0);
}

// The terrain block: "BGL", NUL, version 256, 12 zero bytes, W, H, 256 names of
// 32 bytes, then flags, slot numbers, 16-bit frames and cover, H rows of W each.
struct HandMap {
    // The size goes into the header as given and is not checked against the lengths of the lists
    // below. That is what lets WithSize lay down a size that does not match its cells.
    uint32_t w, h;
    std::vector<const char*> names;
    // One value per cell in row order, so cell (x, y) sits at index y * w + x. Flags, slots and
    // cover take one byte in the block and frames take two.
    std::vector<int> flags, slots, frames, cover;
};
// The fixed part is 4 + 4 + 12 + 4 + 4 = 28 bytes of header and 256 * 32 = 8192 bytes of names.
// Each cell then adds 1 + 1 + 2 + 1 = 5 bytes, so SmallMap with 6 cells gives 28 + 8192 + 30 =
// 8250 bytes. The hostile cases cut the block at these borders.
Bytes TerrainBytes(const HandMap& m)
{
    Bytes b = {'B', 'G', 'L', 0};
    Put32(b, 256);
    for (int i = 0; i < 12; ++i) b.push_back(0);
    Put32(b, m.w);
    Put32(b, m.h);
    // All 256 name fields are written whatever the map names, since the cell planes start at a
    // fixed offset behind them.
    for (size_t s = 0; s < 256; ++s) PutName(b, s < m.names.size() ? m.names[s] : "");
    for (int v : m.flags) b.push_back(uint8_t(v));
    for (int v : m.slots) b.push_back(uint8_t(v));
    for (int v : m.frames) Put16(b, uint32_t(v));
    for (int v : m.cover) b.push_back(uint8_t(v));
    return b;
}

// The 3 x 2 map: slot 0 "GRASS" (case differs from the set "grass"), slot 1 "both"
// (a map set and a shared set), slot 2 "stone" (shared only), slot 3 "nowhere".
HandMap SmallMap()
{
    // The flags mix the low bits with 0x80 and 0x40, so a loader that drops unrelated bits is
    // noticed. Frame 0x0102 has two different bytes, which shows a swapped byte order.
    return {3, 2, {"GRASS", "both", "stone", "nowhere"},
            {0x01, 0x02, 0x00, 0x03, 0x81, 0x41},
            {0, 1, 2, 3, 0, 1},
            {0, 1, 0x0102, 2, 0, 1},
            {0x00, 0x21, 0x10, 0x01, 0x00, 0x00}};
}

// A diamond that matches the picking rule exactly: 31 rows, 4, 8, ... 64 ... 8, 4
// pixels wide, each row centred in 64.
Bytes DiamondImage(uint16_t colour)
{
    std::vector<std::vector<writers::RleSegment>> rows;
    for (int row = 0; row < 31; ++row) {
        // The width grows by 4 up to row 15 (4 * 16 = 64) and then shrinks: row 16 gives 4 * 15 =
        // 60 and row 30 gives 4. The segment starts at 32 - width / 2, so row 0 covers pixels 30
        // to 33. DiamondHolds uses the same limits, and the drawing tests depend on the two
        // agreeing.
        const int width = row < 16 ? 4 * (row + 1) : 4 * (31 - row);
        rows.push_back({writers::RleSegment{uint16_t(32 - width / 2), std::vector<uint16_t>(size_t(width), colour)}});
    }
    return writers::RleImage(64, rows);
}

// Each frame is a diamond of one flat colour, first + i, so a pixel read back from the target
// tells which frame was drawn there. With the default, frame 5 is 0x0105.
Bytes TileSet(const char* name, int frames, uint16_t first = 0x0100)
{
    std::vector<Bytes> tiles;
    for (int i = 0; i < frames; ++i) tiles.push_back(DiamondImage(uint16_t(first + i)));
    return writers::TleFile(name, tiles);
}

// Fixtures that derive from this one and override SetUp must call this SetUp before Install,
// because the folder has to be entered first.
class BgLayerTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder.Enter(); }
    void TearDown() override { m_folder.Leave(); }

    void Install(testarchive::Members members) { m_folder.Install(members); }
    // Opens the member and reads its terrain block.
    int LoadMapMember(CBgLayer& layer, const char* name)
    {
        // The file object lives only for this call. Tests that look at what follows the terrain
        // block open the member themselves.
        CResFile file(name, 3);
        return layer.LoadMap(file);
    }

    testarchive::Folder m_folder;
};

// ---- Transforms and picking -----------------------------------------------------------------

TEST_F(BgLayerTest, CellToWorldPutsCellRectanglesOnTheIsometricGrid)
{
    // The transforms need no screen, so a null one is enough here and in the other tests that
    // never draw.
    CBgLayer layer(nullptr);
    int x, y;
    // Cell, then its rectangle's world corner.
    const int cases[][4] = {{0, 0, -32, 0}, {1, 0, 0, 16}, {0, 1, -64, 16}};
    for (const auto& c : cases) {
        layer.CellToWorld(c[0], c[1], &x, &y);
        EXPECT_EQ(x, c[2]) << "cell " << c[0] << "," << c[1];
        EXPECT_EQ(y, c[3]) << "cell " << c[0] << "," << c[1];
    }
    // Screen = world minus the scroll origin, (-1000, -1000) after a reset.
    layer.CellToScreen(0, 0, &x, &y);
    EXPECT_EQ(x, 968);
    EXPECT_EQ(y, 1000);
}

TEST_F(BgLayerTest, WorldToCellPicksTheDocumentedPixels)
{
    CBgLayer layer(nullptr);
    int cx, cy;
    // World (0, 0) lies in the top row of cell (0, 0): the cell's rectangle starts at x = -32, so
    // the pixel is column 32 of it, inside the 30 to 33 that row 0 covers.
    layer.WorldToCell(0, 0, &cx, &cy);
    EXPECT_EQ(cx, 0);
    EXPECT_EQ(cy, 0);
    // Row 31 is just below the 31 rows of cell (0, 0). Cell (1, 0) starts at (0, 16), so the pixel
    // is column 0 of its row 15, the full-width row. For cell (0, 1) it would be column 64, one
    // past the end, so the left edge is inclusive and the right edge is not.
    layer.WorldToCell(0, 31, &cx, &cy);
    EXPECT_EQ(cx, 1);
    EXPECT_EQ(cy, 0);
}

TEST_F(BgLayerTest, WorldToCellOfEveryCellCentreIsThatCell)
{
    CBgLayer layer(nullptr);
    // The range runs past the 512 x 512 grid and below zero on purpose: picking is plain
    // arithmetic and has to invert CellToWorld for cells off the map too.
    for (int y = -600; y < 600; ++y)
        for (int x = -600; x < 600; ++x) {
            int px, py, cx, cy;
            layer.CellToWorld(x, y, &px, &py);
            layer.WorldToCell(px + 32, py + 16, &cx, &cy);
            ASSERT_EQ(cx, x) << "cell " << x << "," << y;
            ASSERT_EQ(cy, y) << "cell " << x << "," << y;
        }
}

// Independent of the table: the cell whose 31-row diamond holds the pixel.
bool DiamondHolds(int64_t cx, int64_t cy, int64_t px, int64_t py)
{
    // Computed in 64 bits because the picking windows reach INT_MIN and INT_MAX, where 32-bit
    // differences would overflow. lx and ly are the pixel's position inside the cell's
    // 64-pixel-wide rectangle.
    const int64_t lx = px - (32 * cx - 32 * cy - 32), ly = py - (16 * cx + 16 * cy);
    if (ly < 0 || ly > 30) return false;
    // Half of the row's width in pixels: 2 in row 0, 32 in row 15, 30 in row 16 and 2 in row 30.
    // The test below is half-open, so row 0 holds columns 30, 31, 32 and 33.
    const int64_t half = ly < 16 ? 2 * (ly + 1) : 2 * (31 - ly);
    return lx >= 32 - half && lx < 32 + half;
}

// World corner of a block of 192 x 96 pixels, three picking blocks in each direction, so each
// window crosses block borders whatever its alignment.
struct PickWindow {
    const char* name;
    int x0, y0;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const PickWindow& c, std::ostream* os) { *os << c.name; }
class PickingTest : public ::testing::TestWithParam<PickWindow> {};

TEST_P(PickingTest, EveryPixelPicksTheOneDiamondThatHoldsIt)
{
    CBgLayer layer(nullptr);
    const PickWindow w = GetParam();
    for (int dy = 0; dy < 96; ++dy)
        for (int dx = 0; dx < 192; ++dx) {
            const int px = w.x0 + dx, py = w.y0 + dy;
            int cx, cy;
            layer.WorldToCell(px, py, &cx, &cy);
            // Fatal, because a wrong rule would otherwise report up to 18432 pixels for each
            // window.
            ASSERT_TRUE(DiamondHolds(cx, cy, px, py)) << px << "," << py << " -> " << cx << "," << cy;
            // No neighbour holds it as well: the diamonds tile the plane.
            int holders = 0;
            // Counts the diamonds among the 25 cells around the picked one. A count of 2 would
            // mean overlapping edges, and 0 is ruled out by the assertion above.
            for (int ny = cy - 2; ny <= cy + 2; ++ny)
                for (int nx = cx - 2; nx <= cx + 2; ++nx) holders += DiamondHolds(nx, ny, px, py);
            ASSERT_EQ(holders, 1) << px << "," << py;
        }
}

// The windows cover both signs and the ends of the int range. IntMax starts 191 and 95 short of
// the limit, so the last pixel is exactly (INT_MAX, INT_MAX) and the additions in the test do not
// overflow.
INSTANTIATE_TEST_SUITE_P(Windows, PickingTest,
                         ::testing::Values(PickWindow{"Origin", -96, -48}, PickWindow{"MapMiddle", 100, 8000},
                                           PickWindow{"OldFloorLimit", -32768 - 96, -16384 - 48},
                                           PickWindow{"FarBelowTheOldLimit", -1000003, -500001},
                                           PickWindow{"HalfIntMin", INT_MIN / 2, INT_MIN / 2},
                                           PickWindow{"IntMin", INT_MIN, INT_MIN},
                                           PickWindow{"IntMax", INT_MAX - 191, INT_MAX - 95}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BgLayerTest, PickTableEqualsTheRuleOfTheBlock)
{
    // The table is indexed row first, at[my][mx], over a block 64 pixels wide and 32 high. Its
    // entries are cell offsets from the block's base cell, so at the world origin they equal the
    // picked cell itself.
    const CPickTable& t = GetPickTable();
    for (int my = 0; my < 32; ++my)
        for (int mx = 0; mx < 64; ++mx) {
            // The block's base cell is (0, 0) when the block is at the world origin.
            CBgLayer layer(nullptr);
            int cx, cy;
            layer.WorldToCell(mx, my, &cx, &cy);
            EXPECT_EQ(t.at[my][mx].dx, cx) << mx << "," << my;
            EXPECT_EQ(t.at[my][mx].dy, cy) << mx << "," << my;
            EXPECT_TRUE(DiamondHolds(cx, cy, mx, my)) << mx << "," << my;
        }
}

TEST_F(BgLayerTest, ScreenToCellAddsTheOrigin)
{
    CBgLayer layer(nullptr);
    layer.SetViewRect(0, 0, 800, 502);
    int px, py;
    // Cell (250, 250) has its corner at (-32, 8000), so its centre is (0, 8016). With a view of
    // 800 x 502 the origin becomes (0 - 400, 8016 - 251) = (-400, 7765), and screen point (400,
    // 251) leads back to the cell.
    layer.CellToWorld(250, 250, &px, &py);
    layer.CentreOn(px + 32, py + 16);
    EXPECT_EQ(layer.GetOriginX(), px + 32 - 400);
    EXPECT_EQ(layer.GetOriginY(), py + 16 - 251);
    int cx, cy;
    layer.ScreenToCell(400, 251, &cx, &cy);
    EXPECT_EQ(cx, 250);
    EXPECT_EQ(cy, 250);
    int vx, vy;
    layer.GetViewCentre(&vx, &vy);
    EXPECT_EQ(vx, px + 32);
    EXPECT_EQ(vy, py + 16);
    // The origin cell is the cell under the scroll origin.
    layer.WorldToCell(layer.GetOriginX(), layer.GetOriginY(), &cx, &cy);
    EXPECT_EQ(layer.GetOriginCellX(), cx);
    EXPECT_EQ(layer.GetOriginCellY(), cy);
}

TEST_F(BgLayerTest, ScrollTowardMovesAtMostAStepWithoutOvershooting)
{
    CBgLayer layer(nullptr);
    layer.SetViewRect(0, 0, 800, 502);
    layer.CentreOn(0, 0);
    // Each axis is limited to the step on its own: from (0, 0) towards (10, -3) with step 4 the
    // centre goes to (4, -3), then (8, -3), then (10, -3). The result is 0 while some way is left
    // and 1 on the call that arrives.
    EXPECT_EQ(layer.ScrollToward(10, -3, 4), 0);
    int x, y;
    layer.GetViewCentre(&x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -3);
    EXPECT_EQ(layer.ScrollToward(10, -3, 4), 0);
    EXPECT_EQ(layer.ScrollToward(10, -3, 4), 1);
    layer.GetViewCentre(&x, &y);
    EXPECT_EQ(x, 10);
}

TEST_F(BgLayerTest, OriginCellAndScrollRatio)
{
    CBgLayer layer(nullptr);
    layer.SetOriginCell(3, 1);
    EXPECT_EQ(layer.GetOriginX(), 32 * 3 - 32 - 32);
    EXPECT_EQ(layer.GetOriginY(), 16 * 4);
    // The origin is now the corner of the rectangle of cell (3, 1), world (32, 64), which lies
    // outside that cell's diamond: picking it would give cell (2, 1). The getter therefore returns
    // the cell as it was set, not one picked from the pixel.
    EXPECT_EQ(layer.GetOriginCellX(), 3);
    // Ratio mode: the origin also moves by (point - centre offset) x 1/2.
    layer.SetViewRect(0, 0, 800, 502);
    layer.SetMapBounds(0, 0, 10, 0);  // centre offset (160, 80)
    // The ratio is numerator and denominator. For the point (1000, 580) the expected origin is
    // 1000 - 400 - 840 / 2 = 180 across and 580 - 251 - 500 / 2 = 79 down.
    layer.SetScrollRatio(1, 2);
    layer.CentreOn(1000, 580);
    EXPECT_EQ(layer.GetOriginX(), 1000 - 400 - (1000 - 160) / 2);
    EXPECT_EQ(layer.GetOriginY(), 580 - 251 - (580 - 80) / 2);
}

// ---- Layer state -------------------------------------------------------------------------------

TEST_F(BgLayerTest, ResetKeepsCoverLightBoundsAndTileSets)
{
    Install({{"t.map", TerrainBytes(SmallMap())}, {"grass.tle", TileSet("grass", 2)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadTileSet("data\\grass.tle"), 0);
    ASSERT_EQ(LoadMapMember(layer, "t.map"), 0);
    // The light goes on before Reset so that there is something to lose. Radius 0 leaves level 4
    // on its own cell, the value read back below.
    layer.ResetLightMap(0, 0, 3, 2);
    layer.AddLight(1, 1, 0);
    layer.SetViewRect(1, 2, 3, 4);
    layer.Reset();
    // Reset clears what the map's cells and slots held, but the map size, cover, light and the
    // loaded tile sets outlive it. Code that relies on a fully empty layer must not count on Reset
    // alone.
    EXPECT_EQ(layer.GetCellFlags(0, 0), 0);
    EXPECT_EQ(layer.GetTileFrame(2, 0), 0);
    EXPECT_EQ(layer.GetTileSetSlot(0), nullptr);
    EXPECT_STREQ(layer.GetTileSetName(0), "");
    EXPECT_EQ(layer.GetCover(1, 0), 0x21);
    EXPECT_EQ(layer.GetLight(1, 1), 4);
    EXPECT_EQ(layer.GetMapWidth(), 3);
    EXPECT_EQ(layer.GetMapHeight(), 2);
    EXPECT_EQ(layer.GetTileSetCount(), 1);
    EXPECT_EQ(layer.GetOriginX(), -1000);
    EXPECT_EQ(layer.GetOriginY(), -1000);
    EXPECT_EQ(layer.GetViewWidth(), 0);
    EXPECT_EQ(layer.GetClipRect().right, 800);
    EXPECT_EQ(layer.GetClipRect().bottom, 448);
}

TEST_F(BgLayerTest, MapBoundsGiveTheCentreOffset)
{
    CBgLayer layer(nullptr);
    layer.SetMapBounds(0, 0, 512, 512);
    // The far bound is exclusive: with 512 columns, 511 is the last one inside.
    EXPECT_TRUE(layer.InBounds(511, 0));
    EXPECT_FALSE(layer.InBounds(512, 0));
    EXPECT_FALSE(layer.InBounds(0, -1));
}

// ---- Map files ----------------------------------------------------------------------------------

TEST_F(BgLayerTest, SmallMapFillsOnlyItsRowsAndColumns)
{
    Bytes file = TerrainBytes(SmallMap());
    // Whatever follows the block stays for the map objects.
    Put(file, {0xAB, 0xCD});
    Install({{"t.map", file},
             {"grass.tle", TileSet("grass", 2)},
             {"both.tle", TileSet("both", 2)},
             {"both2.tle", TileSet("both", 2)},
             {"stone.tle", TileSet("stone", 2)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadTileSet("data\\grass.tle"), 0);
    ASSERT_EQ(layer.LoadTileSet("data\\both.tle"), 0);
    ASSERT_EQ(layer.LoadSharedTileSet("data\\both2.tle"), 0);
    ASSERT_EQ(layer.LoadSharedTileSet("data\\stone.tle"), 0);

    CResFile f("t.map", 3);
    ASSERT_EQ(layer.LoadMap(f), 0);
    BYTE next[2] = {};
    // LoadMap must leave the file exactly behind the cover plane, here at byte 8250, since whoever
    // reads the map objects goes on from that position.
    ASSERT_EQ(f.Read(next, 2), 2u);
    EXPECT_EQ(next[0], 0xAB);

    EXPECT_EQ(layer.GetMapWidth(), 3);
    EXPECT_EQ(layer.GetMapHeight(), 2);
    EXPECT_EQ(layer.GetMapBounds()[2], 3);
    EXPECT_EQ(layer.GetMapBounds()[3], 2);
    // 0x01 gains the drawn bit, 0x02 stays; other bits are carried.
    EXPECT_EQ(layer.GetCellFlags(0, 0), 0x11);
    EXPECT_EQ(layer.GetCellFlags(1, 0), 0x02);
    EXPECT_EQ(layer.GetCellFlags(2, 0), 0x00);
    // Index 3 of the lists is cell (0, 1), because rows are 3 wide. 0x03 holds both low bits and
    // becomes 0x13, so the drawn bit does not depend on 0x02 being clear.
    EXPECT_EQ(layer.GetCellFlags(0, 1), 0x13);
    EXPECT_EQ(layer.GetCellFlags(1, 1), 0x91);
    EXPECT_EQ(layer.GetCellFlags(2, 1), 0x51);
    EXPECT_EQ(layer.GetTileSlot(1, 0), 1);
    EXPECT_EQ(layer.GetTileSlot(0, 1), 3);
    EXPECT_EQ(layer.GetTileFrame(2, 0), 0x0102);
    EXPECT_EQ(layer.GetTileFrame(0, 1), 2);
    EXPECT_EQ(layer.GetCover(1, 0), 0x21);
    EXPECT_EQ(layer.GetCover(0, 1), 0x01);
    // Nothing beyond column 2 and row 1.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            if (x >= 3 || y >= 2) {
                EXPECT_EQ(layer.GetCellFlags(x, y), 0) << x << "," << y;
                EXPECT_EQ(layer.GetCover(x, y), 0) << x << "," << y;
            }
    EXPECT_STREQ(layer.GetTileSetName(0), "GRASS");
    // Letter case does not matter; a set in both lists is the map's own.
    EXPECT_EQ(layer.GetTileSetSlot(0), layer.FindTileSet("grass"));
    ASSERT_NE(layer.GetTileSetSlot(0), nullptr);
    EXPECT_EQ(layer.GetTileSetSlot(1), layer.FindTileSet("both"));
    // Both lists hold a set called "both", loaded from two members. This line tells them apart, so
    // the check above cannot pass by finding the shared one.
    EXPECT_NE(layer.GetTileSetSlot(1), layer.FindSharedTileSet("both"));
    EXPECT_EQ(layer.GetTileSetSlot(2), layer.FindSharedTileSet("stone"));
    ASSERT_NE(layer.GetTileSetSlot(2), nullptr);
    // A name that no list knows leaves the slot null and does not fail the load, which already
    // returned 0 above. Slot 4 has an empty name and is null as well.
    EXPECT_EQ(layer.GetTileSetSlot(3), nullptr);
    EXPECT_EQ(layer.GetTileSetSlot(4), nullptr);
}

TEST_F(BgLayerTest, ALaterSmallMapLeavesTheCoverOfTheOldOneOutsideIt)
{
    // All 20 cells carry cover 0x11, so what the smaller map fails to overwrite stays visible
    // afterwards.
    HandMap big{5, 4, {"x"}, std::vector<int>(20, 0x01), std::vector<int>(20, 0), std::vector<int>(20, 0),
                std::vector<int>(20, 0x11)};
    Install({{"big.map", TerrainBytes(big)}, {"t.map", TerrainBytes(SmallMap())}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(LoadMapMember(layer, "big.map"), 0);
    layer.Reset();
    ASSERT_EQ(LoadMapMember(layer, "t.map"), 0);
    EXPECT_EQ(layer.GetCellFlags(4, 3), 0);
    // Cell (4, 3) lies outside the 3 x 2 map. Reset cleared its flags but not its cover, and the
    // later load writes cover only within its own rows and columns. Cell (0, 0) is inside, so it
    // takes the new value 0x00.
    EXPECT_EQ(layer.GetCover(4, 3), 0x11);
    EXPECT_EQ(layer.GetCover(0, 0), 0x00);
}

struct HostileMap {
    const char* name;
    Bytes bytes;
};
// Without this overload GoogleTest would print the struct as a dump of raw bytes.
void PrintTo(const HostileMap& m, std::ostream* os) { *os << m.name; }

Bytes WithSize(uint32_t w, uint32_t h)
{
    HandMap m{w, h, {}, {}, {}, {}, {}};
    Bytes b = TerrainBytes(m);
    // Enough cell bytes for a 2 x 2 map, so only the size can be refused.
    b.resize(b.size() + 20, 0x01);
    return b;
}

std::vector<HostileMap> HostileMaps()
{
    // The short files are prefixes of a block that loads, so each one fails for its length alone.
    // They end one byte before the header is complete, one byte before the names are complete,
    // right after the names, and one byte before the last cover value. In the overflow case the
    // product of the two sizes wraps to 0 in 32 bits, so each side has to be checked by itself.
    const Bytes full = TerrainBytes(SmallMap());
    return {
        {"WidthZero", WithSize(0, 2)},
        {"HeightZero", WithSize(2, 0)},
        {"Width513", WithSize(513, 2)},
        {"Height513", WithSize(2, 513)},
        {"HugeWidth", WithSize(0xFFFFFFFFu, 2)},
        {"WidthThatOverflowsTheProduct", WithSize(0x80000000u, 0x80000000u)},
        {"ShortHeader", Bytes(full.begin(), full.begin() + 27)},
        {"ShortNames", Bytes(full.begin(), full.begin() + 28 + 8191)},
        {"CoverOneByteShort", Bytes(full.begin(), full.end() - 1)},
        {"NoCellsAtAll", Bytes(full.begin(), full.begin() + 28 + 8192)},
        {"Empty", Bytes{}},
    };
}

// The parameter interface is added beside BgLayerTest, which already derives from the GoogleTest
// base, so the folder and the loading helper stay usable.
class HostileMapTest : public BgLayerTest, public ::testing::WithParamInterface<HostileMap> {};

TEST_P(HostileMapTest, IsRefusedAndChangesNothing)
{
    Install({{"good.map", TerrainBytes(SmallMap())}, {"bad.map", GetParam().bytes}, {"grass.tle", TileSet("grass", 1)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadTileSet("data\\grass.tle"), 0);
    ASSERT_EQ(LoadMapMember(layer, "good.map"), 0);
    // The good map is loaded first so that there is state to damage. A refused load has to leave
    // size, bounds, flags, names and slots as they were, which means checking the block before
    // storing from it.
    EXPECT_EQ(LoadMapMember(layer, "bad.map"), -1);
    EXPECT_EQ(layer.GetMapWidth(), 3);
    EXPECT_EQ(layer.GetMapHeight(), 2);
    EXPECT_EQ(layer.GetMapBounds()[2], 3);
    EXPECT_EQ(layer.GetCellFlags(0, 0), 0x11);
    EXPECT_EQ(layer.GetCellFlags(0, 2), 0);
    EXPECT_STREQ(layer.GetTileSetName(0), "GRASS");
    EXPECT_NE(layer.GetTileSetSlot(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileMapTest, ::testing::ValuesIn(HostileMaps()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BgLayerTest, LargestMapLoadsWhole)
{
    HandMap m{512, 512, {"g"}, std::vector<int>(512 * 512, 0x01), std::vector<int>(512 * 512, 0),
              std::vector<int>(512 * 512, 0), std::vector<int>(512 * 512, 0)};
    // Only the last cell differs from the rest, so the checks at (511, 511) pass only if each
    // plane was read to its very end with the right row width.
    m.flags.back() = 0x03;
    m.cover.back() = 0x11;
    Install({{"max.map", TerrainBytes(m)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(LoadMapMember(layer, "max.map"), 0);
    EXPECT_EQ(layer.GetCellFlags(511, 511), 0x13);
    EXPECT_TRUE(layer.IsBlocked(511, 511));
    // The anchor would be (512, 512): off the grid, so no cover.
    int ax = -1, ay = -1;
    EXPECT_FALSE(layer.GetCoverAnchor(511, 511, &ax, &ay));
    // Column 512 and column -1 read as 0. Without a bounds check they would land on a cell of a
    // neighbouring row or outside the grid.
    EXPECT_EQ(layer.GetCellFlags(512, 0), 0);
    EXPECT_EQ(layer.GetCellFlags(-1, 0), 0);
}

// ---- Tile sets -------------------------------------------------------------------------------------

Bytes TleHeader(const char* magic, uint32_t version, int32_t third)
{
    Bytes b = {uint8_t(magic[0]), uint8_t(magic[1]), uint8_t(magic[2]), 0};
    Put32(b, version);
    Put32(b, uint32_t(third));
    for (int i = 0; i < 8; ++i) b.push_back(0);
    return b;
}
// A valid set follows the header, so a wrong magic, version or third field is the only reason left
// for refusing the file.
Bytes Tle(const char* magic, uint32_t version, int32_t third)
{
    Bytes b = TleHeader(magic, version, third);
    const Bytes set = writers::TileSetRecord("t", {DiamondImage(1)});
    b.insert(b.end(), set.begin(), set.end());
    return b;
}

struct HostileTle {
    const char* name;
    Bytes bytes;
};
void PrintTo(const HostileTle& t, std::ostream* os) { *os << t.name; }

class HostileTleTest : public BgLayerTest, public ::testing::WithParamInterface<HostileTle> {};

TEST_P(HostileTleTest, IsRefusedAndNotListed)
{
    Install({{"bad.tle", GetParam().bytes}});
    CBgLayer layer(nullptr);
    EXPECT_EQ(layer.LoadTileSet("data\\bad.tle"), -1);
    // The same bytes go through the shared list as well, because both loaders have to refuse them
    // and neither list may keep a half-read set.
    EXPECT_EQ(layer.LoadSharedTileSet("data\\bad.tle"), -1);
    EXPECT_EQ(layer.GetTileSetCount(), 0);
    EXPECT_EQ(layer.GetSharedTileSetCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileTleTest,
    ::testing::Values(HostileTle{"ShortHeader", Bytes(19, 0)}, HostileTle{"WrongMagic", Tle("TLF", 256, 0)},
                      HostileTle{"Version255", Tle("TLE", 255, 0)}, HostileTle{"NegativeThirdField", Tle("TLE", 256, -1)},
                      HostileTle{"HeaderOnly", TleHeader("TLE", 256, 0)},
                      HostileTle{"CountBeyondTheMember", [] {
                                     Bytes b = TleHeader("TLE", 256, 0);
                                     PutName(b, "t");
                                     // The set announces 1000 tiles and the member ends right
                                     // there, so the count cannot be taken on trust when reading.
                                     Put32(b, 1000);
                                     return b;
                                 }()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BgLayerTest, MissingTileSetIsReportedAndRefused)
{
    Install({{"other.tle", TileSet("other", 1)}});
    CBgLayer layer(nullptr);
    EXPECT_EQ(layer.LoadTileSet("data\\missing.tle"), -1);
    EXPECT_EQ(layer.GetTileSetCount(), 0);
}

TEST_F(BgLayerTest, FreeingTileSetsNullsTheSlotsThatHeldThem)
{
    Install({{"t.map", TerrainBytes(SmallMap())},
             {"grass.tle", TileSet("grass", 1)},
             {"stone.tle", TileSet("stone", 1)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadTileSet("data\\grass.tle"), 0);
    ASSERT_EQ(layer.LoadSharedTileSet("data\\stone.tle"), 0);
    ASSERT_EQ(LoadMapMember(layer, "t.map"), 0);
    ASSERT_NE(layer.GetTileSetSlot(0), nullptr);
    // Slots hold pointers into both lists. Freeing one list must null just the slots that pointed
    // into it: slot 0 goes with the map's own sets, while slot 2 keeps its shared set until that
    // list is freed too.
    EXPECT_EQ(layer.FreeTileSets(), 0);
    EXPECT_EQ(layer.GetTileSetCount(), 0);
    EXPECT_EQ(layer.GetTileSetSlot(0), nullptr);
    EXPECT_NE(layer.GetTileSetSlot(2), nullptr);
    EXPECT_EQ(layer.FreeSharedTileSets(), 0);
    EXPECT_EQ(layer.GetTileSetSlot(2), nullptr);
    // Drawing the map afterwards touches no deleted set (ASan watches).
    std::vector<uint16_t> pixels(832 * 600);
    CGameScreen screen(nullptr, "Software\\Pelmora\\Zarn");
    screen.SetDrawTarget(pixels.data(), 1664);
    CBgLayer drawn(&screen);
    ASSERT_EQ(drawn.LoadTileSet("data\\grass.tle"), 0);
    ASSERT_EQ(LoadMapMember(drawn, "t.map"), 0);
    // The sets go after the map has been loaded, so the cells still carry the drawn bit and their
    // slot numbers when Draw runs. Draw has to skip the null slots and still return 1.
    drawn.FreeTileSets();
    drawn.CentreOn(0, 0);
    EXPECT_EQ(drawn.Draw(), 1);
}

TEST_F(BgLayerTest, ZoneTileSetsAlreadySharedAreNotAddedAgain)
{
    Install({{"stone.tle", TileSet("stone", 1)}, {"Stone2.tle", TileSet("STONE", 1)}, {"lion.tle", TileSet("lion", 1)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadSharedTileSet("data\\stone.tle"), 0);
    CTileSet* first = layer.FindSharedTileSet("stone");
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(layer.LoadZoneTileSet("data\\stone.tle"), 0);
        // The member name is new but the set inside is called "STONE", so the repeat is recognised
        // by the name of the set, ignoring case, and not by the file. After ten rounds the list
        // holds just stone and lion.
        EXPECT_EQ(layer.LoadZoneTileSet("data\\Stone2.tle"), 0);
        EXPECT_EQ(layer.LoadZoneTileSet("data\\lion.tle"), 0);
    }
    EXPECT_EQ(layer.GetSharedTileSetCount(), 2);
    // The set loaded first stays in place, so pointers already held in tile slots remain valid.
    EXPECT_EQ(layer.FindSharedTileSet("STONE"), first);
    EXPECT_EQ(layer.LoadZoneTileSet("data\\missing.tle"), -1);
}

TEST_F(BgLayerTest, FindTileSetIgnoresCaseAndTakesTheFirst)
{
    Install({{"a.tle", TileSet("Sung2", 1)}, {"b.tle", TileSet("sung2", 1)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(layer.LoadTileSet("data\\a.tle"), 0);
    ASSERT_EQ(layer.LoadTileSet("data\\b.tle"), 0);
    CTileSet* found = layer.FindTileSet("SUNG2");
    ASSERT_NE(found, nullptr);
    // The name keeps the spelling of the file, which shows that the first of the two matching sets
    // was returned.
    EXPECT_STREQ(found->GetName(), "Sung2");
    EXPECT_EQ(layer.FindTileSet(nullptr), nullptr);
    EXPECT_EQ(layer.FindSharedTileSet("sung2"), nullptr);
}

// ---- Cover -------------------------------------------------------------------------------------------

struct CoverCase {
    const char* name;
    int x, y;
    int cover;
    bool found;
    int ax, ay;
};
void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }
class CoverTest : public BgLayerTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(CoverTest, AnchorOnlyOnTheGrid)
{
    const CoverCase c = GetParam();
    HandMap m{512, 512, {}, std::vector<int>(512 * 512, 0), std::vector<int>(512 * 512, 0),
              std::vector<int>(512 * 512, 0), std::vector<int>(512 * 512, 0)};
    // Only the cell under test has cover. The index is row first, y * 512 + x.
    m.cover[size_t(c.y) * 512 + size_t(c.x)] = c.cover;
    Install({{"c.map", TerrainBytes(m)}});
    CBgLayer layer(nullptr);
    ASSERT_EQ(LoadMapMember(layer, "c.map"), 0);
    // The value -7 is no possible result, so it shows below that the outputs are left untouched
    // when there is no anchor.
    int ax = -7, ay = -7;
    EXPECT_EQ(layer.GetCoverAnchor(c.x, c.y, &ax, &ay), c.found);
    if (c.found) {
        EXPECT_EQ(ax, c.ax);
        EXPECT_EQ(ay, c.ay);
    } else {
        EXPECT_EQ(ax, -7);
    }
}

// The high nibble is added to x and the low one to y: 0x21 at (100, 100) gives (102, 101). A
// nibble reaches 15 cells at most, so 496 + 15 = 511 is still on the grid, while 500 + 15 = 515
// and 510 + 15 = 525 are not. Leaving the grid on one axis is enough for no cover.
INSTANTIATE_TEST_SUITE_P(Cells, CoverTest,
                         ::testing::Values(CoverCase{"NoCover", 100, 100, 0x00, false, 0, 0},
                                           CoverCase{"HighNibbleIsX", 100, 100, 0x21, true, 102, 101},
                                           CoverCase{"LastCellInside", 496, 496, 0xFF, true, 511, 511},
                                           CoverCase{"PastTheLastColumn", 500, 100, 0xF0, false, 0, 0},
                                           CoverCase{"PastTheLastRow", 100, 510, 0x0F, false, 0, 0},
                                           CoverCase{"FurthestReach", 511, 511, 0xFF, false, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BgLayerTest, CoverOffTheGridIsNone)
{
    CBgLayer layer(nullptr);
    int ax, ay;
    EXPECT_FALSE(layer.GetCoverAnchor(-1, 0, &ax, &ay));
    EXPECT_FALSE(layer.GetCoverAnchor(0, 512, &ax, &ay));
    EXPECT_EQ(layer.GetCover(600, 0), 0);
}

// ---- Drawing -------------------------------------------------------------------------------------------

constexpr int kMapW = 32, kMapH = 24;
// Differs from black and from the cell colours, which run from 0x0100 to 0x03FF, so an untouched
// pixel cannot be mistaken for a drawn one.
constexpr uint16_t kBack = 0x1234;
constexpr int kStride = 832;  // pixels; rows 1664 bytes apart

// Must match the frame number that SetUp gives the cell and the first colour of TileSet. Cell (2,
// 1) has frame 34 and colour 0x0122.
uint16_t CellColour(int x, int y) { return uint16_t(0x0100 + y * kMapW + x); }

class DrawTest : public BgLayerTest {
protected:
    void SetUp() override
    {
        // The base has to enter the folder before Install runs below.
        BgLayerTest::SetUp();
        HandMap m{kMapW, kMapH, {"cells"}, {}, {}, {}, {}};
        for (int y = 0; y < kMapH; ++y)
            for (int x = 0; x < kMapW; ++x) {
                m.flags.push_back(0x01);
                m.slots.push_back(0);
                m.frames.push_back(y * kMapW + x);
                m.cover.push_back(0);
            }
        Install({{"d.map", TerrainBytes(m)}, {"cells.tle", TileSet("cells", kMapW * kMapH)}});
        m_screen = std::make_unique<CGameScreen>(nullptr, "Software\\Pelmora\\Zarn");
        m_pixels.assign(size_t(kStride) * 601, kBack);
        // The target takes its row distance in bytes, while kStride counts 16-bit pixels, hence
        // the factor 2.
        m_screen->SetDrawTarget(m_pixels.data(), kStride * 2);
        m_layer = std::make_unique<CBgLayer>(m_screen.get());
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // loaded layer.
        ASSERT_EQ(m_layer->LoadTileSet("data\\cells.tle"), 0);
        ASSERT_EQ(LoadMapMember(*m_layer, "d.map"), 0);
    }
    uint16_t At(int x, int y) const { return m_pixels[size_t(y) * kStride + size_t(x)]; }

    // Members are destroyed in reverse order, so the layer goes before the screen whose pointer it
    // was given. Keep the screen declared first.
    std::unique_ptr<CGameScreen> m_screen;
    std::vector<uint16_t> m_pixels;
    std::unique_ptr<CBgLayer> m_layer;
};

struct Origin {
    const char* name;
    int x, y;
};
void PrintTo(const Origin& o, std::ostream* os) { *os << o.name; }
class DrawOriginTest : public DrawTest, public ::testing::WithParamInterface<Origin> {};

TEST_P(DrawOriginTest, EveryViewPixelShowsThePickedCellOrBlack)
{
    const Origin o = GetParam();
    m_layer->SetViewRect(0, 0, 800, 502);
    // Without a scroll ratio the origin is the point minus half the view, 400 and 251, so adding
    // them here gives exactly the origin of the case.
    m_layer->CentreOn(o.x + 400, o.y + 251);
    ASSERT_EQ(m_layer->GetOriginX(), o.x);
    ASSERT_EQ(m_layer->Draw(), 1);
    int wrong = 0;
    std::set<int> cells;
    for (int y = 0; y < 502; ++y)
        for (int x = 0; x < 800; ++x) {
            int cx, cy;
            m_layer->ScreenToCell(x, y, &cx, &cy);
            const bool on = cx >= 0 && cy >= 0 && cx < kMapW && cy < kMapH;
            // Off the map the view has to be black and not kBack, so Draw must overwrite old
            // pixels even where there is no cell. The far-away case consists of nothing else.
            const uint16_t want = on ? CellColour(cx, cy) : 0;
            // Every wrong pixel is counted, but only the first five are printed. The order
            // matters: the counter moves only when the colour differs.
            if (At(x, y) != want && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " shows " << At(x, y) << ", cell " << cx << "," << cy
                              << " wants " << want;
            if (on) cells.insert(cy * kMapW + cx);
        }
    EXPECT_EQ(wrong, 0);
    // Below the view and past the right edge nothing is drawn.
    for (int y = 502; y < 600; ++y)
        for (int x = 0; x < 800; ++x) ASSERT_EQ(At(x, y), kBack) << x << "," << y;
    for (int y = 0; y < 600; ++y)
        for (int x = 800; x < kStride; ++x) ASSERT_EQ(At(x, y), kBack) << x << "," << y;
}

// The map's corners in world pixels: top (0, 0), right (32W - 32, 16W), left
// (-32H + 32, 16H) less a cell, bottom (32(W - H), 16(W + H)).
INSTANTIATE_TEST_SUITE_P(
    Origins, DrawOriginTest,
    ::testing::Values(Origin{"TopCorner", -400, -251}, Origin{"RightCorner", 32 * kMapW - 400, 16 * kMapW - 251},
                      Origin{"LeftCorner", -32 * kMapH - 400, 16 * kMapH - 251},
                      Origin{"BottomCorner", 32 * (kMapW - kMapH) - 400, 16 * (kMapW + kMapH) - 251},
                      Origin{"Inside", 37, 203}, Origin{"InsideOdd", 1, 1}, Origin{"NegativeOdd", -13, -7},
                      Origin{"HalfCellsOff", -432, -267}, Origin{"FarAwayNegative", -40000, -20001},
                      Origin{"AfterReset", -1000, -1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DrawTest, InvisibleLayerDrawsNothing)
{
    m_layer->SetVisible(0);
    m_layer->CentreOn(0, 0);
    EXPECT_EQ(m_layer->Draw(), 0);
    for (uint16_t p : m_pixels) ASSERT_EQ(p, kBack);
}

TEST_F(DrawTest, SkippedFrameSetsTheViewButDrawsNothing)
{
    // The flag is global, so it is put back before the first check. A fatal check in between would
    // leave it set for the tests that follow.
    g_bSkipDraw = 1;
    m_layer->SetClipRect(0, 0, 100, 100);
    EXPECT_EQ(m_layer->Draw(), 1);
    g_bSkipDraw = 0;
    // The clip of 100 x 100 set above does not survive: even a skipped frame sets view and clip
    // back to 800 x 502, so picking works on it as usual.
    EXPECT_EQ(m_layer->GetViewRect().right, 800);
    EXPECT_EQ(m_layer->GetViewRect().bottom, 502);
    EXPECT_EQ(m_layer->GetViewWidth(), 800);
    EXPECT_EQ(m_layer->GetViewHeight(), 502);
    EXPECT_EQ(m_layer->GetClipRect().right, 800);
    EXPECT_EQ(g_BlitClipRect.bottom, 502);
    for (uint16_t p : m_pixels) ASSERT_EQ(p, kBack);
}

TEST_F(DrawTest, NegativeClipCornerStaysInsideTheTarget)
{
    // With the corner at (-50, -20) taken as it is, rows and columns in front of the buffer would
    // be written. Draw raises both to 0, in the layer's view and in the global blit rectangle.
    m_layer->SetClipRect(-50, -20, 300, 300);
    m_layer->CentreOn(400, 251);
    EXPECT_EQ(m_layer->Draw(), 1);
    EXPECT_EQ(m_layer->GetViewRect().left, 0);
    EXPECT_EQ(m_layer->GetViewRect().top, 0);
    EXPECT_EQ(g_BlitClipRect.left, 0);
    EXPECT_EQ(g_BlitClipRect.top, 0);
}

TEST_F(DrawTest, CellsWithoutTheDrawnBitOrASetOrAFrameStayEmpty)
{
    // Cell (0, 0) uses slot 1, whose name "gone" matches no loaded set. Cell (1, 0) uses slot 0,
    // which has a set, but asks for frame 5000 of its 4.
    HandMap m{2, 1, {"cells", "gone"}, {0x01, 0x01}, {1, 0}, {0, 5000}, {0, 0}};
    Install({{"e.map", TerrainBytes(m)}, {"cells.tle", TileSet("cells", 4)}});
    CBgLayer layer(m_screen.get());
    ASSERT_EQ(layer.LoadTileSet("data\\cells.tle"), 0);
    ASSERT_EQ(LoadMapMember(layer, "e.map"), 0);
    layer.SetViewRect(0, 0, 800, 502);
    layer.CentreOn(16, 16);
    ASSERT_EQ(layer.Draw(), 1);
    int cx, cy;
    // The centre of cell (0, 0) and of (1, 0): slot 1 has no set, frame 5000 no frame.
    for (int c = 0; c < 2; ++c) {
        int wx, wy, sx, sy;
        layer.CellToWorld(c, 0, &wx, &wy);
        layer.WorldToScreen(wx + 32, wy + 16, &sx, &sy);
        layer.ScreenToCell(sx, sy, &cx, &cy);
        // Guards the check below: the pixel looked at must really belong to this cell. For cell
        // (0, 0) it is (384, 251), for cell (1, 0) it is (416, 267).
        ASSERT_EQ(cx, c);
        // Such a cell leaves the old pixel alone. That differs from places off the map, which
        // DrawOriginTest expects to be black.
        EXPECT_EQ(At(sx, sy), kBack) << c;
    }
}

// ---- Lights ---------------------------------------------------------------------------------------------

TEST(LightTables, RingSizesAndCountsAreTheDocumentedOnes)
{
    const int sizes[23] = {1, 4, 16, 16, 24, 36, 40, 40, 44, 72, 56, 72, 68, 80, 96, 84, 112, 112, 112, 116, 112, 144, 140};
    // Entry k is three times the number of steps in the rings before k: 3 * 1 = 3, 3 * (1 + 4) =
    // 15, 3 * (1 + 4 + 16) = 63, up to 3 * 1597 = 4791 behind the last ring. That is why there is
    // one entry more than there are rings.
    const int32_t counts[24] = {0,    3,    15,   63,   111,  183,  291,  411,  531,  663,  879,  1047,
                                1263, 1467, 1707, 1995, 2247, 2583, 2919, 3255, 3603, 3939, 4371, 4791};
    const int32_t* got = GetLightRingCounts();
    for (int k = 0; k < 24; ++k) EXPECT_EQ(got[k], counts[k]) << k;
    int n[23] = {};
    const CLightStep* s = GetLightSteps();
    for (int i = 0; i < kLightSteps; ++i) {
        // Fatal, because the ring is used as an index into n on the next line.
        ASSERT_GE(s[i].ring, 0);
        ASSERT_LT(s[i].ring, 23);
        ++n[s[i].ring];
    }
    for (int k = 0; k < 23; ++k) EXPECT_EQ(n[k], sizes[k]) << k;
}

TEST(LightTables, StepsVisitRingsInOrderRowByRowFromTheTopLeft)
{
    const CLightStep* s = GetLightSteps();
    EXPECT_EQ(s[0].dx, 0);
    EXPECT_EQ(s[0].dy, 0);
    EXPECT_EQ(s[0].ring, 0);
    int x = 0, y = 0, prevRing = 0, prevX = 0, prevY = 0;
    std::set<std::pair<int, int>> seen;
    for (int i = 0; i < kLightSteps; ++i) {
        // Steps are relative to the cell before, not to the centre, so positions come only from
        // summing them up in order. Skipping or reordering one step would shift all later cells.
        x += s[i].dx;
        y += s[i].dy;
        ASSERT_TRUE(seen.insert({x, y}).second) << "cell visited twice at " << i;
        ASSERT_EQ(LightRingOf(x, y), s[i].ring);
        if (i > 0) {
            // Rings may not go backwards, so the steps up to a given ring form one run from the
            // start of the list.
            ASSERT_GE(s[i].ring, prevRing);
            if (s[i].ring == prevRing) {
                // Within a ring the cells go down row by row and left to right inside a row. The
                // order starts afresh when the ring changes.
                ASSERT_TRUE(y > prevY || (y == prevY && x > prevX)) << i;
            }
        }
        prevRing = s[i].ring;
        prevX = x;
        prevY = y;
    }
}

TEST(LightTables, RingRuleWithItsFourExceptions)
{
    EXPECT_EQ(LightRingOf(0, 0), 0);
    EXPECT_EQ(LightRingOf(1, 0), 1);
    // These four would round down to the nearest whole distance but belong to the next ring: sqrt
    // 2 = 1.41 gives 2, sqrt 20 = 4.47 gives 5, sqrt 72 = 8.49 gives 9 and sqrt 181 = 13.45 gives
    // 14.
    EXPECT_EQ(LightRingOf(1, 1), 2);    // squared distance 2
    EXPECT_EQ(LightRingOf(2, 4), 5);    // 20
    EXPECT_EQ(LightRingOf(6, 6), 9);    // 72
    EXPECT_EQ(LightRingOf(10, 9), 14);  // 181
    EXPECT_EQ(LightRingOf(3, 4), 5);
    EXPECT_EQ(LightRingOf(-2, 2), 3);   // 8: sqrt 2.83
    EXPECT_EQ(LightRingOf(0, -22), 22);
    // The square of 46341 is 2147488281, just above INT_MAX, so this fails if the distance is
    // squared in 32 bits.
    EXPECT_EQ(LightRingOf(46341, 0), 46341);
    EXPECT_EQ(LightRingOf(INT_MIN, INT_MIN), INT_MAX);  // far cells: beyond every ring
}

class LightTest : public BgLayerTest {
protected:
    void SetUp() override
    {
        BgLayerTest::SetUp();
        HandMap m{64, 64, {}, std::vector<int>(64 * 64, 0x01), std::vector<int>(64 * 64, 0),
                  std::vector<int>(64 * 64, 0), std::vector<int>(64 * 64, 0)};
        Install({{"l.map", TerrainBytes(m)}});
        ASSERT_EQ(LoadMapMember(m_layer, "l.map"), 0);
        // The window is set to the whole map, so the tests that do not narrow it see no cut at a
        // window edge.
        m_layer.ResetLightMap(0, 0, 64, 64);
    }
    CBgLayer m_layer{nullptr};
};

TEST_F(LightTest, RadiusZeroLightsRingsZeroToThree)
{
    m_layer.AddLight(30, 30, 0);
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const int ring = LightRingOf(dx, dy);
            // Level is radius + 4 - ring, never above 8 and never below 0. With radius 0 that
            // gives 4, 3, 2, 1 for rings 0 to 3.
            const int want = ring <= 3 ? 4 - ring : 0;
            EXPECT_EQ(m_layer.GetLight(30 + dx, 30 + dy), want) << dx << "," << dy;
        }
}

TEST_F(LightTest, RadiusEightIsFullUpToRingFourThenFades)
{
    m_layer.AddLight(30, 30, 8);
    for (int dy = -14; dy <= 14; ++dy)
        for (int dx = -14; dx <= 14; ++dx) {
            const int ring = LightRingOf(dx, dy);
            // The same rule with radius 8: 12 - ring, capped at 8, stays full up to ring 4 and
            // reaches 1 at ring 11.
            const int want = ring <= 4 ? 8 : ring <= 11 ? 12 - ring : 0;
            EXPECT_EQ(m_layer.GetLight(30 + dx, 30 + dy), want) << dx << "," << dy;
        }
}

TEST_F(LightTest, AWeakerLightNeverDarkens)
{
    m_layer.AddLight(30, 30, 8);
    m_layer.AddLight(33, 30, 0);
    // Light is not added up or replaced: a cell keeps the larger level. Here 8 from the first
    // light, at ring 3, stands against 4 from the second.
    EXPECT_EQ(m_layer.GetLight(33, 30), 8);
    EXPECT_EQ(m_layer.GetLight(30, 30), 8);
    // A stronger one brightens what a weaker one left.
    m_layer.AddLight(10, 10, 0);
    EXPECT_EQ(m_layer.GetLight(12, 10), 2);
    m_layer.AddLight(14, 10, 6);
    // Cell (12, 10) is at ring 2 of the new light, so it gets 6 + 4 - 2 = 8 in place of the 2 it
    // had.
    EXPECT_EQ(m_layer.GetLight(12, 10), 8);
}

TEST_F(LightTest, LightIsCutThreeCellsOutsideTheWindowAndAtTheMapEdge)
{
    m_layer.ResetLightMap(20, 20, 30, 30);
    m_layer.AddLight(20, 25, 8);
    EXPECT_EQ(m_layer.GetLight(17, 25), 8);
    // At ring 4 a light of radius 8 is still full, so the 0 comes from the cut and not from
    // fading. The window starts at 20 and its margin covers 17, 18 and 19.
    EXPECT_EQ(m_layer.GetLight(16, 25), 0);
    // A light may stand in the margin itself. The window ends before 30, so 30, 31 and 32 are
    // margin and 33 is already dark.
    m_layer.AddLight(31, 31, 8);
    EXPECT_EQ(m_layer.GetLight(32, 32), 8);
    EXPECT_EQ(m_layer.GetLight(33, 32), 0);
    m_layer.ResetLightMap(0, 0, 64, 64);
    m_layer.AddLight(0, 63, 8);
    EXPECT_EQ(m_layer.GetLight(0, 63), 8);
    EXPECT_EQ(m_layer.GetLight(3, 61), 8);
    EXPECT_EQ(m_layer.GetLight(0, 64), 0);  // off the map: the grid keeps nothing there
}

TEST_F(LightTest, RadiusOutsideZeroToNineteenStampsNothing)
{
    m_layer.AddLight(30, 30, 19);
    EXPECT_EQ(m_layer.GetLight(30, 30), 8);
    // Radius 19 is the largest whose last lit ring, 19 + 3 = 22, is still in the step tables.
    // Level 19 + 4 - 22 = 1 is left there, while radius 20 would need ring 23.
    EXPECT_EQ(m_layer.GetLight(30 + 22, 30), 1);
    m_layer.ResetLightMap(0, 0, 64, 64);
    // Refusing these must not depend on sums such as radius + 4, which overflow at INT_MAX.
    for (int r : {-1, 20, 23, 24, INT_MAX, INT_MIN}) m_layer.AddLight(30, 30, r);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(m_layer.GetLight(x, y), 0);
}

TEST_F(LightTest, WindowEdgeFadesAndClears)
{
    m_layer.ResetLightMap(20, 20, 30, 30);
    // Radius 19 keeps full light up to ring 15, so the whole window and its margin stand at 8
    // before the fade. The 6, 4 and 2 below come from the fade alone, and the first cell inside
    // keeps 8.
    m_layer.AddLight(25, 25, 19);
    m_layer.FadeLightWindowEdge();
    EXPECT_EQ(m_layer.GetLight(19, 25), 6);
    EXPECT_EQ(m_layer.GetLight(18, 25), 4);
    EXPECT_EQ(m_layer.GetLight(17, 25), 2);
    EXPECT_EQ(m_layer.GetLight(20, 25), 8);
    m_layer.ClearLightWindow();
    // The loop runs from 17 to 32 and so includes the margin of three cells on each side, which
    // clearing the window must reach as well.
    for (int y = 17; y < 33; ++y)
        for (int x = 17; x < 33; ++x) ASSERT_EQ(m_layer.GetLight(x, y), 0);
}

}  // namespace
