// The sample map "1stage.map" and its tile sets, as the background layer reads
// them, and the map-object section laid out as its reader walks it.
#include "client/gfx/SpriteSet.h"
#include "client/res/ResFile.h"
#include "client/world/BgLayer.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/writers/MapWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

using testarchive::Bytes;

// Assembles a little-endian number: the bytes 2C 01 00 00 read as 300. The top byte is widened to
// uint32_t before its shift, as a byte of 0x80 or more moved up 24 places would not fit a signed
// int. Four bytes must remain from `at`.
uint32_t Le32(const Bytes& b, size_t at) { return uint32_t(b[at]) | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

// The map-object section as its reader walks it: header, name, text, count, records.
struct ReadRecord {
    // The kind decides what else is filled: kind 1 sets every field, kind 3 only the name, and the
    // others keep empty strings, zero coordinates and no data.
    int32_t kind;
    std::string name, def;
    int32_t x = 0, y = 0;
    Bytes data;
};
// Returns the offset just past a length-prefixed text. Two characters advance it by 3 (one length
// byte), 300 characters by 303 (the marker, two length bytes, the text).
size_t SkipText(const Bytes& b, size_t at)
{
    size_t n = b[at++];
    // 255 marks the long form and is no length itself, so one byte covers only lengths 0 to 254.
    if (n == 255) {
        n = size_t(b[at] | b[at + 1] << 8);
        at += 2;
    }
    return at + n;
}
// Records carry no total size, so the next one is found only by walking the current one to its
// end. `*end` receives the offset after the last record; comparing it with the file's size shows
// that every width used here agrees with the writer.
std::vector<ReadRecord> WalkObjects(const Bytes& b, size_t at, size_t* end)
{
    // Header and name have fixed widths, the text after them does not, so the count's place is
    // known only once the text is skipped.
    at += 20 + 32;
    at = SkipText(b, at);
    const uint32_t count = Le32(b, at);
    at += 4;
    std::vector<ReadRecord> out;
    for (uint32_t i = 0; i < count; ++i) {
        ReadRecord r{int32_t(Le32(b, at)), {}, {}, 0, 0, {}};
        at += 4;
        // Offsets count from the byte after the kind: name at 0, x at 32, y at 36, def at 40, data
        // length at 72, data from 76, then a closing text. Both strings are read up to their zero
        // byte, not to the field's full 32 bytes.
        if (r.kind == 1) {
            r.name = reinterpret_cast<const char*>(&b[at]);
            r.x = int32_t(Le32(b, at + 32));
            r.y = int32_t(Le32(b, at + 36));
            r.def = reinterpret_cast<const char*>(&b[at + 40]);
            const uint32_t n = Le32(b, at + 72);
            r.data.assign(b.begin() + long(at + 76), b.begin() + long(at + 76 + n));
            at = SkipText(b, at + 76 + n);
        } else if (r.kind == 3) {
            // Here 16 bytes lie between the name and the closing text, and they are stepped over
            // unread. A record of any other kind ends right after its four-byte kind.
            r.name = reinterpret_cast<const char*>(&b[at]);
            at = SkipText(b, at + 32 + 16);
        }
        out.push_back(r);
    }
    *end = at;
    return out;
}

TEST(MapWriter, FootprintBytesCountBackFromTheAnchor)
{
    EXPECT_EQ(writers::FootprintBytes(1, 1), (Bytes{0x00}));
    // Row by row from the top-left cell: (anchor - (2, 1)) first, the anchor last.
    EXPECT_EQ(writers::FootprintBytes(3, 2), (Bytes{0x21, 0x11, 0x01, 0x20, 0x10, 0x00}));
}

TEST(MapWriter, TextsLongerThan254BytesTakeASixteenBitLength)
{
    EXPECT_EQ(writers::MapText("ab"), (Bytes{2, 'a', 'b'}));
    const Bytes longText = writers::MapText(std::string(300, 'x'));
    // One marker byte, two length bytes and 300 characters make 303.
    ASSERT_EQ(longText.size(), 303u);
    EXPECT_EQ(longText[0], 255);
    EXPECT_EQ(longText[1] | longText[2] << 8, 300);
}

TEST(MapWriter, BuildingCoverPointsAtItsAnchor)
{
    writers::MapTerrain t(8, 8);
    writers::MapObjectSection s;
    writers::PlaceBuilding(t, s, "house", "new-h3", 4, 4, 3, 2);
    // Cells x 3-5, y 3-4; anchor (5, 4).
    EXPECT_EQ(t.cover[t.Index(3, 3)], 0x21);
    EXPECT_EQ(t.cover[t.Index(5, 4)], 0x00);
    EXPECT_EQ(t.cover[t.Index(4, 4)], 0x10);
    // A cell outside the building reads 0x00, just as the anchor does, so a zero cover byte alone
    // cannot tell the two apart.
    EXPECT_EQ(t.cover[t.Index(2, 3)], 0x00);
    ASSERT_EQ(s.records.size(), 1u);
    EXPECT_EQ(s.records[0].data, writers::FootprintBytes(3, 2));
}

class StageMapTest : public ::testing::Test {
protected:
    // The folder is entered before the archive is installed in it, and the layer is created last.
    // Set files get lower-case names because the tests open them that way: slot "Sung2" becomes
    // "sung2.tle".
    void SetUp() override
    {
        m_folder.Enter();
        testarchive::Members members = {{"1stage.map", writers::MakeStageMap()}};
        for (const std::string& name : writers::SampleStageSlotNames()) {
            std::string file = name;
            // tolower is defined only for unsigned char values and EOF, hence the cast of a char
            // that may be negative.
            for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
            file += ".tle";
            members.push_back({file, writers::MakeSampleTileSet(file)});
        }
        m_folder.Install(members);
        m_layer = std::make_unique<CBgLayer>(nullptr);
    }
    void TearDown() override { m_folder.Leave(); }

    testarchive::Folder m_folder;
    std::unique_ptr<CBgLayer> m_layer;
};

TEST_F(StageMapTest, LoadsWithEverySlotResolved)
{
    for (const std::string& name : writers::SampleStageSlotNames()) {
        std::string file = "data\\" + name + ".tle";
        for (char& c : file) c = char(std::tolower(static_cast<unsigned char>(c)));
        // The town sets are the map's own, the rest shared.
        const bool town = file.find("sung") != std::string::npos;
        const int r = town ? m_layer->LoadTileSet(file.c_str()) : m_layer->LoadSharedTileSet(file.c_str());
        ASSERT_EQ(r, 0) << file;
    }
    CResFile file("data\\1stage.map", 3);
    ASSERT_EQ(m_layer->LoadMap(file), 0);
    EXPECT_EQ(m_layer->GetMapWidth(), 512);
    EXPECT_EQ(m_layer->GetMapHeight(), 512);
    const auto names = writers::SampleStageSlotNames();
    for (size_t s = 0; s < names.size(); ++s) {
        EXPECT_STREQ(m_layer->GetTileSetName(int(s)), names[s].c_str());
        EXPECT_NE(m_layer->GetTileSetSlot(int(s)), nullptr) << names[s];
    }
    // One slot differs from its set's inner name in letter case only.
    EXPECT_STREQ(m_layer->GetTileSetSlot(4)->GetName(), "sung2");
    EXPECT_STREQ(m_layer->GetTileSetName(4), "Sung2");
    // The town is paved with the "sung" sets, the fields are grass.
    for (int c : {174, 200, 250, 337}) {
        // The samples lie on the diagonal, (174, 174) to (337, 337). With (173, 173) expected to
        // be grass below, the town's corner is checked from both sides.
        const char* set = m_layer->GetTileSetSlot(m_layer->GetTileSlot(c, c))->GetName();
        EXPECT_EQ(std::string(set).rfind("sung", 0), 0u) << c;
    }
    EXPECT_STREQ(m_layer->GetTileSetSlot(m_layer->GetTileSlot(10, 250))->GetName(), "jandi001");
    EXPECT_STREQ(m_layer->GetTileSetSlot(m_layer->GetTileSlot(173, 173))->GetName(), "jandi001");
    // Every cell has a drawn ground tile with a frame of its set; ponds are blocked.
    int blocked = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            // Comparing with the whole mask demands both bits; a cell with only one of them fails.
            // The ASSERT ends the test at the first bad cell instead of reporting up to 262,144.
            ASSERT_EQ(m_layer->GetCellFlags(x, y) & 0x11, 0x11) << x << "," << y;
            const CTileSet* set = m_layer->GetTileSetSlot(m_layer->GetTileSlot(x, y));
            ASSERT_NE(set->GetFrame(m_layer->GetTileFrame(x, y)), nullptr);
            if (m_layer->IsBlocked(x, y)) {
                ++blocked;
                ASSERT_STREQ(set->GetName(), "undertile1");
            }
        }
    EXPECT_GT(blocked, 100);
    // The start cell and the test monster's cell stand free.
    EXPECT_FALSE(m_layer->IsBlocked(250, 250));
    EXPECT_EQ(m_layer->GetCover(250, 250), 0);
    EXPECT_EQ(m_layer->GetCover(252, 251), 0);
}

TEST_F(StageMapTest, ObjectsFollowTheTerrainWithCoverUnderEachBuilding)
{
    const Bytes map = writers::MakeStageMap();
    // The object section starts after 28 + 8192 bytes and five bytes for each of the 512 by 512
    // cells, at offset 1,318,940.
    const size_t terrain = 28 + 8192 + size_t(5) * 512 * 512;
    size_t end = 0;
    const std::vector<ReadRecord> records = WalkObjects(map, terrain, &end);
    EXPECT_EQ(end, map.size());
    const auto placements = writers::SampleStagePlacements();
    // Beyond one record per placement there are two more, the single kind 2 and kind 3 records
    // counted below.
    ASSERT_EQ(records.size(), placements.size() + 2);
    int kind2 = 0, kind3 = 0;
    std::set<std::string> names;
    for (const ReadRecord& r : records) {
        kind2 += r.kind == 2;
        kind3 += r.kind == 3;
        if (r.kind == 1) {
            names.insert(r.name);
            EXPECT_LE(r.data.size(), 255u);
        }
    }
    EXPECT_EQ(kind2, 1);
    EXPECT_EQ(kind3, 1);
    for (const char* person : {"frederick", "edgar", "lucy", "noel", "peter", "angela"}) EXPECT_TRUE(names.count(person)) << person;

    CResFile file("data\\1stage.map", 3);
    ASSERT_EQ(m_layer->LoadMap(file), 0);
    int walls = 0;
    for (const auto& p : placements) {
        const int w = p.size.columns, h = p.size.rows;
        // The anchor is the bottom-right cell. A 3 by 2 building placed at (4, 4) starts at (3, 3)
        // and has its anchor at (5, 4).
        const int ax = p.x - w / 2 + w - 1, ay = p.y - h / 2 + h - 1;
        for (int cy = p.y - h / 2; cy <= ay; ++cy)
            for (int cx = p.x - w / 2; cx <= ax; ++cx) {
                ASSERT_TRUE(CBgLayer::OnGrid(cx, cy));
                ASSERT_FALSE((cx == 250 && cy == 250) || (cx == 252 && cy == 251)) << p.def;
                // The anchor's own cover byte is zero, so there is no way back to follow from it;
                // the checks above this line still apply to it.
                if (cx == ax && cy == ay) continue;
                int gx, gy;
                ASSERT_TRUE(m_layer->GetCoverAnchor(cx, cy, &gx, &gy)) << p.def << " " << cx << "," << cy;
                EXPECT_EQ(gx, ax);
                EXPECT_EQ(gy, ay);
                // The gate lines stay open.
                const bool gate = (cx == 337 && ((cy >= 236 && cy <= 246) || (cy >= 295 && cy <= 310))) ||
                                  (cx == 174 && cy >= 295 && cy <= 309) || (cx == 338 && cy >= 295 && cy <= 310);
                ASSERT_FALSE(gate) << p.def << " at " << cx << "," << cy;
                // Nothing stands on the ponds, the start cell or the test monster's cell.
                ASSERT_FALSE(m_layer->IsBlocked(cx, cy)) << p.def;
            }
        if (p.def.rfind("wall", 0) == 0) ++walls;
        EXPECT_FALSE(p.x == 250 && p.y == 250);
    }
    EXPECT_GT(walls, 100);
}

}  // namespace
