// The world manager over the archive: map 0's files, the character sprites, the
// zone switches of the town's gates (under ASan: nothing the switches free is
// drawn or kept), a file that fails (message 38 once, then the quit routine),
// map numbers without a map file, and the offline world.
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/sound/MidiMusic.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/MapObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldFiles.h"
#include "client/world/WorldMgr.h"
#include "tests/net/ChildProcess.h"
#include "tests/net/NetTestUtil.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

namespace {

// Loads worlds through a CWorldMgr placed over a real view's background and object layers, then
// reads the result back from the layers, the message box log, the music player and the quit flag.
// Each test first puts an archive in its folder, either the copied sample or a small set of
// members built in memory, then builds the world and calls the manager. The world pointer and the
// online flag are globals, so the fixture puts them back after each test.
const std::string kBin = BRAMWOLD_BIN_DIR;
const char* const kCannotRead = "파일을 읽을 수가 없습니다.";

// Counts boxes, not occurrences: a box holding the text twice still adds one.
int BoxesWith(const std::string& text)
{
    int n = 0;
    for (const std::string& line : platform::MessageBoxLog())
        n += line.find(text) != std::string::npos;
    return n;
}

// The view's two layers and a world manager over them, in the current folder's archive.
class WorldMgrTest : public ::testing::Test {
protected:
    // FailedLoads inherits this, so the sample folder is made once for each of the two suites.
    static void SetUpTestSuite() { s_sample = childproc::MakeSampleFolder(kBin, "bramwold-worldmgr"); }
    static void TearDownTestSuite()
    {
        // An empty path means no sample was made, so there is nothing to remove.
        if (!s_sample.empty())
            std::system(("rm -rf '" + s_sample + "'").c_str());
        s_sample.clear();
    }
    void SetUp() override
    {
        nettest::ResetPlatform();
        folder.Enter();
    }
    void TearDown() override
    {
        // The manager was built on a raw pointer to the view, so it goes first. A test that stops
        // before MakeWorld has no view, hence the check below.
        mgr.reset();
        if (view) {
            view->TearDownGame();
            view.reset();
        }
        g_pWorldMgr = nullptr;
        // The offline test clears this flag, and later tests in the same process expect it set.
        g_bOnline = 1;
        folder.Leave();
    }
    // The sample game folder's archive.
    void UseSample()
    {
        ASSERT_FALSE(s_sample.empty()) << "mksample must be built in " << kBin;
        // The copy lands in the current folder, so SetUp must have entered the test's own folder
        // first.
        ASSERT_EQ(std::system(("cp '" + s_sample + "/Bramwold.dat' .").c_str()), 0);
        ResetResArchiveForTest();
    }
    void MakeWorld()
    {
        // The order follows the pointers: the object layer takes the background layer, and the
        // manager takes the view. The view owns both layers, while the global below is a plain
        // pointer that TearDown must null.
        view = std::make_unique<CDunmarkView>();
        view->m_pBgLayer = std::make_unique<CBgLayer>(nullptr);
        view->m_pObjLayer = std::make_unique<CObjLayer>(nullptr, view->m_pBgLayer.get());
        mgr = std::make_unique<CWorldMgr>(view.get());
        g_pWorldMgr = mgr.get();
    }
    CBgLayer* Bg() { return view->GetBgLayer(); }
    CObjLayer* Obj() { return view->GetObjLayer(); }
    int ActiveMapObjects()
    {
        int n = 0;
        for (int slot = 0; slot < kMapObjPoolSize; ++slot)
            n += Obj()->GetMapObject(slot)->IsActive();
        return n;
    }

    static std::string s_sample;
    testarchive::Folder folder;
    std::unique_ptr<CDunmarkView> view;
    // Declared after the view, so plain member destruction would also drop the manager before the
    // view it points to.
    std::unique_ptr<CWorldMgr> mgr;
};
std::string WorldMgrTest::s_sample;

TEST_F(WorldMgrTest, MapZeroReadsItsTileSetsObjectFilesMapAndMusic)
{
    UseSample();
    MakeWorld();
    ASSERT_EQ(mgr->LoadMap(0), 0);
    EXPECT_EQ(Bg()->GetTileSetCount(), 3);
    EXPECT_EQ(Bg()->GetSharedTileSetCount(), 77);
    EXPECT_EQ(Obj()->GetDefs()->GetBuildingCount(), 29 + 81);
    EXPECT_EQ(Bg()->GetMapWidth(), 512);
    EXPECT_EQ(Bg()->GetMapHeight(), 512);
    // The expected number comes from the writers' placement list, so a change to that list needs
    // no edit here.
    EXPECT_EQ(ActiveMapObjects(), static_cast<int>(writers::SampleStagePlacements().size()));
    EXPECT_EQ(g_MidiMusic.GetFileName(), "town.mid");
    EXPECT_EQ(platform::MessageBoxLog().size(), 0u);
    EXPECT_EQ(g_bQuitPosted, 0);

    // Unloading must empty both layers. Map objects point at their building definitions, so none
    // may stay active once the definition count is 0.
    mgr->UnloadMap(0);
    EXPECT_EQ(Bg()->GetTileSetCount(), 0);
    EXPECT_EQ(Bg()->GetSharedTileSetCount(), 0);
    EXPECT_EQ(Obj()->GetDefs()->GetBuildingCount(), 0);
    EXPECT_EQ(ActiveMapObjects(), 0);
}

TEST_F(WorldMgrTest, CharacterSpritesLoadOnlyWhenAskedAndGetTheirActions)
{
    UseSample();
    MakeWorld();
    // The call returns 0 even when it loads nothing, so the definition count is what tells the two
    // calls apart.
    EXPECT_EQ(mgr->LoadCharSprites(1, 0), 0);
    EXPECT_EQ(Obj()->GetDefs()->GetCharCount(), 0) << "load flag 0 loads nothing";
    ASSERT_EQ(mgr->LoadCharSprites(0, 1), 0);
    CObjDefTables* defs = Obj()->GetDefs();
    EXPECT_EQ(defs->GetCharCount(), 6 + 19 + 10);
    EXPECT_EQ(defs->GetItemCount(), 202);
    EXPECT_EQ(defs->GetSkillCount(), 46);
    // Type 243 is the counterexample: the lookup must give null, not some other definition, and
    // the loop moves on before the pointer is used.
    for (int type : {0, 1, 2, 3, 4, 5, 111, 191, 243 /* no family of that type */}) {
        CCharDef* def = defs->FindCharDef(type);
        if (type == 243) {
            EXPECT_EQ(def, nullptr);
            continue;
        }
        ASSERT_NE(def, nullptr) << type;
        ASSERT_NE(def->GetAniSprite(), nullptr) << type;
        EXPECT_EQ(def->GetAniSprite()->GetActionCount(), 72) << type;
    }
    EXPECT_NE(defs->GetShadowSet(0), nullptr);
    EXPECT_NE(defs->GetShadowSet(111), nullptr);
}

TEST_F(WorldMgrTest, MapNumbersWithoutAMapFileAreRefused)
{
    UseSample();
    MakeWorld();
    // Covers a negative number, small ones and one far too large. A refusal returns -1 with no
    // tile set left, no message and no quit, unlike a file that fails to load. All go through one
    // manager, so leftovers from one number would show at the next.
    for (int map : {-1, 1, 2, 3, 4, 11, 12, 255, 100000}) {
        EXPECT_EQ(mgr->LoadMap(map), -1) << map;
        EXPECT_EQ(Bg()->GetTileSetCount(), 0) << map;
        EXPECT_EQ(Bg()->GetSharedTileSetCount(), 0) << map;
    }
    EXPECT_EQ(platform::MessageBoxLog().size(), 0u);
    EXPECT_EQ(g_bQuitPosted, 0);
}

// Five rounds of two switches each. Cell x = 337 triggers both ways: with the town loaded it
// brings in set 2, and with set 2 loaded it brings back set 0. The step after each crossing, to
// 338 or 336, must leave the zone-changed flag at 0.
TEST_F(WorldMgrTest, TenZoneSwitchesKeepTheSharedListAndTheWorldWhole)
{
    UseSample();
    MakeWorld();
    ASSERT_EQ(mgr->LoadMap(0), 0);
    const int objects = ActiveMapObjects();
    int sharedAfterFirstRound = -1;
    for (int round = 0; round < 5; ++round) {
        // East across the gate line, confirmed a step further; then back.
        mgr->CheckZoneGates(337, 240);
        EXPECT_EQ(mgr->GetLoadedZoneSet(), 2);
        EXPECT_EQ(g_MidiMusic.GetFileName(), "battlefield1.mid");
        EXPECT_EQ(mgr->AreZoneGatesEnabled(), 1);
        mgr->CheckZoneGates(338, 240);
        EXPECT_EQ(mgr->IsZoneChanged(), 0);
        EXPECT_EQ(mgr->GetLoadedZoneSet(), 2);
        mgr->CheckZoneGates(337, 240);
        EXPECT_EQ(mgr->GetLoadedZoneSet(), 0);
        EXPECT_EQ(g_MidiMusic.GetFileName(), "town.mid");
        mgr->CheckZoneGates(336, 240);
        EXPECT_EQ(mgr->IsZoneChanged(), 0);
        // The shared list may grow during the first round, from 77 to 88, and must then stay put.
        // If every round added its 11 sets again, five rounds would end at 77 + 55 = 132.
        if (sharedAfterFirstRound < 0)
            sharedAfterFirstRound = Bg()->GetSharedTileSetCount();
        EXPECT_EQ(Bg()->GetSharedTileSetCount(), sharedAfterFirstRound) << "round " << round;
        // The map's own list stays empty after a switch; the town's three sets are now counted in
        // the shared list.
        EXPECT_EQ(Bg()->GetTileSetCount(), 0);
        EXPECT_LE(ActiveMapObjects(), objects);
        // Every object still standing draws a definition that is still loaded.
        for (int slot = 0; slot < kMapObjPoolSize; ++slot) {
            CMapObj* o = Obj()->GetMapObject(slot);
            if (o->IsActive() && o->GetDefinition()) {
                // Compares pointers, not names: a definition freed and loaded again under the same
                // name would fail here, and ASan would report reading the old one's name.
                EXPECT_EQ(Obj()->FindBuildingDef(o->GetDefinition()->GetName()), o->GetDefinition());
            }
        }
    }
    EXPECT_EQ(sharedAfterFirstRound, 77 + 8 + 3) << "the field's and the town's sets, each once";
    // West: the other field.
    mgr->CheckZoneGates(174, 300);
    EXPECT_EQ(mgr->GetLoadedZoneSet(), 3);
    EXPECT_EQ(g_MidiMusic.GetFileName(), "battlefield2.mid");
    EXPECT_EQ(platform::MessageBoxLog().size(), 0u);
}

// Map 0's tile sets and object files, small, and the map file given.
testarchive::Members MapZeroMembers(const writers::Bytes& mapFile)
{
    testarchive::Members m;
    // jandi001.tle goes in once even if it is listed again; other names are added without that
    // check.
    for (int row : {0, 1})
        for (const std::string& name : worldfiles::TileSetRow(row))
            if (name != "jandi001.tle" || std::none_of(m.begin(), m.end(), [&](auto& e) { return e.first == name; }))
                m.push_back({name, writers::MakeSampleTileSet(name)});
    // Each object file holds a building named after the file, so wall3.obr defines "wall3".
    for (int row : {0, 1})
        for (const std::string& name : worldfiles::ObjectFileRow(row))
            m.push_back({name, writers::MakeBuildingObr(name.substr(0, name.find('.')), 1, 1, 0x8410)});
    // The map must stay the last member: the MissingMap case removes it with pop_back.
    m.push_back({"1stage.map", mapFile});
    return m;
}

struct FailureCase {
    const char* name;
    // Includes the "data\" prefix shown in the message, though archive members are stored under
    // bare names.
    std::string path;  // the file message 38 names
    testarchive::Members (*members)();
};

// GoogleTest finds this by argument lookup and prints the case name instead of the struct's raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedLoads : public WorldMgrTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailedLoads, ShowMessage38OnceAndQuit)
{
    // Installs the case's own members in place of the sample, before the world is built.
    folder.Install(GetParam().members());
    MakeWorld();
    EXPECT_EQ(mgr->LoadMap(0), -1);
    // The two counts work together: one box carries the text at all, and that same box has the
    // expected path directly before it.
    EXPECT_EQ(BoxesWith(kCannotRead), 1) << "message 38 once";
    EXPECT_EQ(BoxesWith(GetParam().path + kCannotRead), 1);
    EXPECT_EQ(g_bQuitPosted, 1) << "the game quits";
    EXPECT_EQ(ActiveMapObjects(), 0);
}

// Sizes go through unchecked, which lets the cases build maps of width 0 and 513.
writers::Bytes SmallMap(int width, int height)
{
    writers::MapTerrain t(width, height);
    return writers::MapFile(t, writers::MapObjectSection{});
}

// The first case holds just sung1-1.tle, so every later file is absent too; a single message
// naming sung1-2.tle shows that loading stops at the first failure. Width 513 is one past the 512
// that map 0 loads with.
INSTANTIATE_TEST_SUITE_P(
    WorldMgr, FailedLoads,
    ::testing::Values(
        FailureCase{"MissingMapTileSet", "data\\sung1-2.tle",
                    [] { return testarchive::Members{{"sung1-1.tle", writers::MakeSampleTileSet("sung1-1.tle")}}; }},
        FailureCase{"MissingSharedTileSet", "data\\jandi003.tle",
                    [] {
                        testarchive::Members m = MapZeroMembers(SmallMap(4, 4));
                        std::erase_if(m, [](auto& e) { return e.first == "jandi003.tle"; });
                        return m;
                    }},
        FailureCase{"DamagedTileSet", "data\\sung2.tle",
                    [] {
                        testarchive::Members m = MapZeroMembers(SmallMap(4, 4));
                        // Cut to 10 bytes, the tile set is still found in the archive but cannot
                        // be read whole.
                        for (auto& e : m)
                            if (e.first == "sung2.tle")
                                e.second.resize(10);
                        return m;
                    }},
        FailureCase{"MissingObjectFile", "data\\wall3.obr",
                    [] {
                        testarchive::Members m = MapZeroMembers(SmallMap(4, 4));
                        std::erase_if(m, [](auto& e) { return e.first == "wall3.obr"; });
                        return m;
                    }},
        FailureCase{"MissingMap", "data\\1stage.map",
                    [] {
                        testarchive::Members m = MapZeroMembers({});
                        m.pop_back();
                        return m;
                    }},
        FailureCase{"MapOfWidthZero", "data\\1stage.map", [] { return MapZeroMembers(SmallMap(0, 4)); }},
        FailureCase{"MapWiderThan512", "data\\1stage.map", [] { return MapZeroMembers(SmallMap(513, 2)); }},
        FailureCase{"MapCutShort", "data\\1stage.map",
                    [] {
                        writers::Bytes map = SmallMap(64, 64);
                        // This must shorten the file: the case holds only while a 64 by 64 map,
                        // 4096 cells, is written in more than 8320 bytes. A shorter file would be
                        // padded with zeros instead.
                        map.resize(8220 + 100);
                        return MapZeroMembers(map);
                    }}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WorldMgrTest, OfflineTheCharacterSpritesComeFirstAndTheTownFills)
{
    UseSample();
    // Set before the world is built and loaded. The test never calls LoadCharSprites, so LoadMap
    // itself has to bring in the characters when offline.
    g_bOnline = 0;
    MakeWorld();
    ASSERT_EQ(mgr->LoadMap(0), 0);
    int characters = 0, marks = 0;
    for (int slot = 0; slot < kCharPoolSize; ++slot)
        characters += Obj()->GetPoolChar(slot)->IsActive();
    for (int slot = 0; slot < kMarkPoolSize; ++slot)
        marks += Obj()->GetMark(slot)->IsActive();
    // Nine characters plus the own one.
    EXPECT_EQ(characters, 9 + 1);
    EXPECT_EQ(marks, 9);
    CCharObj* own = Obj()->GetMyChar();
    ASSERT_NE(own, nullptr);
    // The layer and the global must name the same object, not two equal characters.
    EXPECT_EQ(g_pMyChar, own);
    EXPECT_EQ(own->GetCellX(), 169);
    EXPECT_EQ(own->GetCellY(), 226);
    EXPECT_EQ(own->GetClassCode(), 5);
}

}  // namespace
