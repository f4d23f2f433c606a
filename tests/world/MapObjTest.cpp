// Map objects and marks on a loaded map; the map-object section of the map file.
#include "tests/world/ObjLayerFixture.h"

#include "client/world/MapObj.h"
#include "tools/writers/MapWriter.h"

#include <gtest/gtest.h>

namespace objtest {
namespace {

// Builds maps and map-object sections in memory, loads them and checks which objects, cells and
// draw modes result. LoadMap places two buildings on the terrain, and LoadMapFile reads the
// terrain into bg before the objects go into layer. ReadSection instead gives layer a bare
// section, which may be malformed. The tests then find objects by name, by grid cell or by anchor.
// The last ones step marks by hand and watch the grid follow them.
constexpr int kMapSide = 200;

Bytes LE32(int32_t v)
{
    writers::ByteWriter w;
    w.I32(v);
    return w.Take();
}

// The map-object section written straight from its layout.
struct Section {
    // Left open to the tests, which append records of other kinds or broken ones by hand.
    writers::ByteWriter w;
    // Writes the header: 20 bytes, a 32-byte name, a text behind its length byte, and the record
    // count. The count is taken as given, so a test can announce more records than follow.
    Section(int32_t count, const std::string& text = "ab")
    {
        w.Zeros(20).Fixed("objects", 32).U8(uint32_t(text.size())).Raw(text.data(), text.size()).I32(count);
    }
    // Appends a record of kind 1. The length is passed apart from the data, so the two can be made
    // to disagree.
    Section& MapObject(const char* name, int32_t x, int32_t y, const char* def, const Bytes& data, int32_t length)
    {
        w.I32(1).Fixed(name, 32).I32(x).I32(y).Fixed(def, 32).I32(length).Raw(data).U8(0);
        return *this;
    }
};

class MapObjTest : public WorldTest {
protected:
    void LoadMap(const writers::MapObjectSection& objects)
    {
        writers::MapTerrain t(kMapSide, kMapSide);
        // Flag 0x02 blocks a cell. It is set in column 40 for rows 0 to 19 and all along column 0,
        // the map's edge.
        for (int y = 0; y < kMapSide; ++y)
            for (int x = 0; x < kMapSide; ++x)
                t.SetTile(x, y, 0, 0, (x == 40 && y < 20) || x == 0 ? 0x02 : 0);
        // A copy, because placing the two buildings adds to the section while the caller's stays
        // const.
        writers::MapObjectSection s = objects;
        writers::PlaceBuilding(t, s, "big", "house", 100, 100, 3, 2);
        writers::PlaceBuilding(t, s, "small", "hut", 105, 100, 2, 2);
        LoadMapFile("test.map", t, s);
    }
    // The map above with one more object: its name, anchor cell, definition and footprint bytes.
    void LoadMapWith(const char* name, int x, int y, const char* def, const Bytes& data)
    {
        writers::MapObjectSection s;
        writers::MapObjectRecord r;
        r.name = name;
        r.x = x;
        r.y = y;
        r.def = def;
        r.data = data;
        s.records.push_back(r);
        LoadMap(s);
    }
    // The terrain and objects as a map member of the world, loaded into both layers.
    void LoadMapFile(const std::string& member, const writers::MapTerrain& t, const writers::MapObjectSection& s)
    {
        testarchive::Members members = WorldMembers();
        members.push_back({member, writers::MapFile(t, s)});
        m_extra.Install(members);
        CResFile file(("data\\" + member).c_str(), RES_MODE_READ);
        // The order matters: both loads read on in the same open file, and the objects stand
        // behind the terrain.
        ASSERT_EQ(bg->LoadMap(file), 0);
        ASSERT_EQ(layer->LoadMapObjects(file, 1), 0);
    }
    // Reads a section held alone in a member.
    int ReadSection(const Bytes& bytes, int clear = 1)
    {
        testarchive::Members members = WorldMembers();
        members.push_back({"section.bin", bytes});
        m_extra.Install(members);
        CResFile file("data\\section.bin", RES_MODE_READ);
        // Hands the result back without asserting, since the tests with broken sections expect -1.
        return layer->LoadMapObjects(file, clear);
    }
    CMapObj* Named(const char* name) { return layer->FindMapObjectByName(name); }

    testarchive::Folder m_extra;
};

TEST_F(MapObjTest, A3x2BuildingCoversItsRectangleAndAnchorsAtTheBottomRight)
{
    LoadMap({});
    CMapObj* house = Named("big");
    ASSERT_NE(house, nullptr);
    // Looks one cell beyond the building on every side: 20 cells, of which the 6 inside belong to
    // the house.
    for (int y = 98; y <= 101; ++y)
        for (int x = 98; x <= 102; ++x) {
            const bool inside = x >= 99 && x <= 101 && y >= 99 && y <= 100;
            EXPECT_EQ(layer->GetGridObj(x, y), inside ? house : nullptr) << x << "," << y;
        }
    // The house was placed at (100, 100); being 3 wide, it has its anchor one column further
    // right.
    EXPECT_EQ(house->GetAnchorX(), 101);
    EXPECT_EQ(house->GetAnchorY(), 100);
    EXPECT_EQ(layer->GetAnchor(101, 100), house);
    EXPECT_EQ(house->m_nFootprintCount, 6);
}

TEST_F(MapObjTest, BlockedCellsAreBlockedExceptAtTheMapEdge)
{
    LoadMap({});
    // Row 5 is in the blocked part of column 40, and row 25 is below its end at row 19.
    EXPECT_TRUE(layer->IsCellBlocked(40, 5));
    EXPECT_FALSE(layer->IsCellBlocked(40, 25));
    // Column 0 is blocked in the terrain but the map's edge stays open.
    EXPECT_FALSE(layer->IsCellOccupied(0, 50));
    EXPECT_FALSE(layer->IsCellOccupied(kMapSide - 1, kMapSide - 1));
}

TEST_F(MapObjTest, AFootprintByteNamesACellBackFromTheAnchor)
{
    // The high half of the byte counts columns back from the anchor and the low half counts rows:
    // 51 - 2 = 49 and 50 - 1 = 49.
    LoadMapWith("one", 50, 50, "house", {0x21});
    // Anchor (51, 50): byte 0x21 is the cell (49, 49); only its ground is hidden.
    EXPECT_EQ(bg->GetCellFlags(49, 49) & kCellTileDrawn, 0);
    // This cell and the anchor lie within the house but are not named by the byte, so their ground
    // stays drawn.
    EXPECT_NE(bg->GetCellFlags(50, 49) & kCellTileDrawn, 0);
    EXPECT_NE(bg->GetCellFlags(51, 50) & kCellTileDrawn, 0);
    // Showing it again restores the tile exactly where there is ground.
    Named("one")->SetGroundShown(1);
    EXPECT_NE(bg->GetCellFlags(49, 49) & kCellTileDrawn, 0);
}

TEST_F(MapObjTest, FootprintCellsOffTheGridAreSkipped)
{
    // Back from the anchor (1, 1): the anchor itself, then (-1, -1) and (-14, -14).
    LoadMapWith("corner", 1, 1, "hut", {0x00, 0x22, 0xFF});
    CMapObj* corner = Named("corner");
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(bg->GetCellFlags(1, 1) & kCellTileDrawn, 0);
    // Showing the ground walks the same footprint bytes and must skip the two cells off the grid
    // as well.
    corner->SetGroundShown(1);
    EXPECT_NE(bg->GetCellFlags(1, 1) & kCellTileDrawn, 0);
    EXPECT_EQ(layer->GetGridObj(0, 0), nullptr) << "the map's edge stays open";
    EXPECT_EQ(layer->GetGridObj(1, 1), corner);
}

TEST_F(MapObjTest, StandingUnderCoverMakesThatBuildingSeeThrough)
{
    LoadMap({});
    CCharObj* me = EnterAs(kHeroType, 100, 100);
    ASSERT_NE(me, nullptr);
    CMapObj* house = Named("big");
    CMapObj* hut = Named("small");
    CentreOnCell(100, 100);
    // Draw is what picks the building over the own character, so the states below are right only
    // after it has run.
    layer->Draw();
    EXPECT_EQ(layer->GetSeeThroughObj(), house);
    EXPECT_EQ(house->GetDisplayState(), CMapObj::kSeeThrough);
    EXPECT_EQ(house->IsGroundShown(), 1);
    // Its parts go into the list see-through; the hut's stay normal.
    int translucent = 0, normal = 0;
    // Each part in the draw list belongs to an object and has a mode. Counting by mode shows that
    // just the building over the character changes.
    for (int i = 0; i < layer->GetDrawCount(); ++i) {
        const CDrawItem* item = layer->GetSortedDrawItem(i);
        if (item->pObj == house)
            translucent += item->byMode == kDrawTranslucent;
        if (item->pObj == hut)
            normal += item->byMode == kDrawShadowKey;
    }
    // The house has a hole in its frame map: 5 of its 6 cells have a part.
    EXPECT_EQ(translucent, 5);
    EXPECT_EQ(normal, 4);

    // From under one building straight under another: the first goes back to normal.
    me->PlaceAt(104, 99, 0);
    layer->Draw();
    EXPECT_EQ(layer->GetSeeThroughObj(), hut);
    EXPECT_EQ(house->GetDisplayState(), CMapObj::kNormal);
    EXPECT_EQ(house->IsGroundShown(), 0);
    EXPECT_EQ(hut->GetDisplayState(), CMapObj::kSeeThrough);

    // This cell is clear of both buildings, so the last one goes back to normal and none takes its
    // place.
    me->PlaceAt(110, 110, 0);
    layer->Draw();
    EXPECT_EQ(layer->GetSeeThroughObj(), nullptr);
    EXPECT_EQ(hut->GetDisplayState(), CMapObj::kNormal);
}

TEST_F(MapObjTest, ACoverAnchorOffTheGridCoversNothing)
{
    // Cover bytes name the anchor forward from the cell: from (500, 500), 0xFF names (515, 515).
    writers::MapTerrain t(512, 512);
    // Only the corner around the character gets tiles.
    for (int y = 490; y < 512; ++y)
        for (int x = 490; x < 512; ++x)
            t.SetTile(x, y, 0, 0);
    // Set by hand, as no building placed on the map would give it: 500 + 15 = 515 is past the last
    // cell, 511.
    t.cover[t.Index(500, 500)] = 0xFF;
    // The assertions in the helper leave only the helper; this wrapper ends the test too when the
    // load fails.
    ASSERT_NO_FATAL_FAILURE(LoadMapFile("edge.map", t, {}));
    ASSERT_NE(EnterAs(kHeroType, 500, 500), nullptr);
    CentreOnCell(500, 500);
    EXPECT_EQ(layer->Draw(), 1);
    EXPECT_EQ(layer->GetSeeThroughObj(), nullptr);
}

TEST_F(MapObjTest, ASectionReadsItsRecordsByKind)
{
    Section s(4);
    s.MapObject("first", 10, 12, "hut", {}, 0);
    s.w.I32(2);  // a kind-2 record is its kind alone
    // A kind-3 record: a name, four numbers and a text. Length byte 255 says that the real length
    // follows in 16 bits, here 3. Misreading it would shift the record behind it.
    s.w.I32(3).Fixed("three", 32).I32(1).I32(2).I32(3).I32(4).U8(255).U16(3).Raw("xyz", 3);
    // The definition is written in capitals here and in small letters elsewhere; the name is
    // matched either way.
    s.MapObject("second", 20, 22, "HOUSE", {0x00, 0x11}, 2);
    ASSERT_EQ(ReadSection(s.w.Take()), 0);
    EXPECT_STREQ(layer->GetMapObjectSectionName(), "objects");
    ASSERT_NE(Named("first"), nullptr);
    CMapObj* second = Named("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nFootprintCount, 2);
    EXPECT_EQ(second->m_abyFootprint[1], 0x11);
    EXPECT_EQ(layer->GetGridObj(10, 12), Named("first"));
}

TEST_F(MapObjTest, ObjectsOffTheMapOrOfUnknownBuildingsAreLeftOut)
{
    Section s(3);
    s.MapObject("off", 600, 5, "hut", {}, 0);
    s.MapObject("unknown", 10, 10, "castle", {}, 0);
    s.MapObject("kept", 11, 11, "hut", {}, 0);
    // A record that cannot be placed is skipped without failing the section, so the one behind it
    // is still read.
    ASSERT_EQ(ReadSection(s.w.Take()), 0);
    EXPECT_EQ(Named("off"), nullptr);
    EXPECT_EQ(Named("unknown"), nullptr);
    EXPECT_NE(Named("kept"), nullptr);
}

struct Hostile {
    const char* name;
    // A function and not the bytes themselves, so a section is built when its test runs.
    std::function<Bytes()> bytes;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const Hostile& c, std::ostream* os) { *os << c.name; }

class MapObjHostile : public MapObjTest, public ::testing::WithParamInterface<Hostile> {};

// Each section breaks one rule. The last one has 30 bytes, which ends inside the 32-byte name of
// the header.
const Hostile kHostile[] = {
    {"NegativeCount", [] { return Section(-1).w.Take(); }},
    {"CountBeyondTheFile", [] { return Section(1000000).w.Take(); }},
    {"DataLength256",
     [] {
         Section s(1);
         // All 256 bytes are really there, so it is the length that gets refused and not the end
         // of the file.
         s.MapObject("x", 10, 10, "hut", Bytes(256, 0x11), 256);
         return s.w.Take();
     }},
    {"NegativeDataLength",
     [] {
         Section s(1);
         s.MapObject("x", 10, 10, "hut", {}, -1);
         return s.w.Take();
     }},
    {"RecordCutShort",
     [] {
         Bytes b = Section(1).w.Take();
         Bytes tail = LE32(1);
         b.insert(b.end(), tail.begin(), tail.end());
         // Kind 1 is followed by 20 bytes, too few even for the record's 32-byte name.
         b.resize(b.size() + 20, 'a');
         return b;
     }},
    {"LongTextBeyondTheEnd",
     [] {
         Section s(1);
         // Announces a text of 60000 bytes and ends right there.
         s.w.I32(3).Fixed("t", 32).I32(0).I32(0).I32(0).I32(0).U8(255).U16(60000);
         return s.w.Take();
     }},
    {"ShortHeader", [] { return Bytes(30, 0); }},
};

TEST_P(MapObjHostile, EndsTheSectionWithMinusOne)
{
    EXPECT_EQ(ReadSection(GetParam().bytes()), -1);
}

// gtest takes only letters, digits and underscores in these names and wants each one once, so the
// names in the table are written that way.
INSTANTIATE_TEST_SUITE_P(Files, MapObjHostile, ::testing::ValuesIn(kHostile),
                         [](const ::testing::TestParamInfo<Hostile>& info) { return std::string(info.param.name); });

TEST_F(MapObjTest, ReadingWithoutClearGivesTheOldObjectsCellsBack)
{
    LoadMap({});
    ASSERT_NE(layer->GetGridObj(100, 100), nullptr);
    CCharObj* c = layer->AddChar(4001, 60, 60, kSlugType, 0, 0, 0);
    Section s(1);
    s.MapObject("new", 10, 10, "hut", {}, 0);
    // With clear at 0 the old map objects still go, but the characters in the layer stay.
    ASSERT_EQ(ReadSection(s.w.Take(), 0), 0);
    EXPECT_EQ(layer->GetGridObj(100, 100), nullptr);
    EXPECT_EQ(layer->GetAnchor(101, 100), nullptr);
    EXPECT_EQ(Named("big"), nullptr);
    EXPECT_NE(Named("new"), nullptr);
    // Characters keep their cells.
    EXPECT_EQ(layer->GetGridObj(60, 60), c);
}

TEST_F(MapObjTest, RemovingABuildingDefinitionRemovesItsObjectsFirst)
{
    LoadMap({});
    CMapObj* house = Named("big");
    ASSERT_NE(house, nullptr);
    layer->RemoveBuildingDef("HOUSE");
    // The old pointer can still be asked, because map objects are slots of a pool and are marked
    // inactive when removed.
    EXPECT_FALSE(house->IsActive());
    EXPECT_EQ(layer->GetGridObj(100, 100), nullptr);
    EXPECT_NE(Named("small"), nullptr);
    CentreOnCell(100, 100);
    ASSERT_NE(EnterAs(kHeroType, 100, 100), nullptr);
    // The terrain was not loaded again, and the hero stands where the house was. Draw must manage
    // with that building gone.
    EXPECT_EQ(layer->Draw(), 1);
}

TEST_F(MapObjTest, TenZoneSwitchesKeepTheWorldWhole)
{
    LoadMap({});
    // Between the buildings: the house ends at column 101 and the hut starts at 104, so the
    // reloaded objects do not claim the hero's cell.
    ASSERT_NE(EnterAs(kHeroType, 103, 101), nullptr);
    CentreOnCell(103, 101);
    for (int i = 0; i < 10; ++i) {
        // A zone switch: the zone's building files go, come back, and the map's
        // objects are read again without clearing the world.
        layer->RemoveBuildingDef("house");
        layer->RemoveBuildingDef("hut");
        ASSERT_GE(layer->LoadBuildingObr("data\\house.obr"), 0);
        // Opened anew in each round, so that reading starts at the terrain again.
        CResFile file("data\\test.map", RES_MODE_READ);
        ASSERT_EQ(bg->LoadMap(file), 0);
        ASSERT_EQ(layer->LoadMapObjects(file, 0), 0);
        EXPECT_EQ(layer->Draw(), 1);
    }
    // Counts the slots in use over the whole pool. If the old objects stayed, ten rounds of two
    // would leave 22.
    int active = 0;
    for (int i = 0; i < kMapObjPoolSize; ++i)
        active += layer->GetMapObject(i)->IsActive();
    EXPECT_EQ(active, 2);
    EXPECT_EQ(layer->GetDefs()->GetBuildingCount(), 2);
    EXPECT_EQ(layer->GetGridObj(103, 101), layer->GetMyChar());
    EXPECT_EQ(layer->GetGridObj(100, 100), Named("big"));
}

TEST_F(MapObjTest, ANumberedMarkFarAwayGoesANamedOneStays)
{
    ASSERT_NE(EnterAs(kHeroType, 100, 100), nullptr);
    CMarkObj* numbered = layer->AddMark(114, 100, 7);
    CMarkObj* named = layer->AddNamedMark("", 114, 101, 0, kMarkType);
    // The limit lies between these marks: at 13 columns from the character a numbered mark stays,
    // at 14 it goes.
    CMarkObj* near = layer->AddMark(113, 100, 8);
    ASSERT_TRUE(numbered && named && near);
    EXPECT_EQ(layer->GetGridObj(114, 100), numbered);
    numbered->Tick();
    named->Tick();
    near->Tick();
    EXPECT_FALSE(numbered->IsActive());
    // A mark that goes must also give its grid cell back.
    EXPECT_EQ(layer->GetGridObj(114, 100), nullptr);
    EXPECT_TRUE(named->IsActive());
    EXPECT_TRUE(near->IsActive());
}

TEST_F(MapObjTest, APatrolWalksTheLineToItsOtherWaypointAndTheGridFollows)
{
    CMarkObj* mark = layer->AddMark(100, 100, 3);
    ASSERT_NE(mark, nullptr);
    mark->m_aWaypoints[0] = {100, 100};
    mark->m_aWaypoints[1] = {104, 102};
    // Standing by its target (its own cell at first), it turns to the other waypoint.
    EXPECT_EQ(mark->PatrolStep(), 1);
    EXPECT_EQ(mark->GetCellX(), 101);
    EXPECT_EQ(mark->m_nTargetX, 104);
    EXPECT_EQ(layer->GetGridObj(101, 100), mark);
    EXPECT_EQ(layer->GetGridObj(100, 100), nullptr);
    // Boxed in on every side, it stays.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy)
                layer->SetGridBlocked(101 + dx, 100 + dy);
    // With all eight neighbours blocked there is no cell to step to, which gives 0 and leaves the
    // mark in place.
    EXPECT_EQ(mark->PatrolStep(), 0);
    EXPECT_EQ(mark->GetCellX(), 101);
}

}  // namespace
}  // namespace objtest
