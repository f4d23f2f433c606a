// Object resource files: definitions, sets and their tables, from hand-written bytes.
#include "client/gfx/SlrSprite.h"
#include "client/world/ObjDefs.h"
#include "tests/world/ObjDefsFixture.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace objdefs;

// A CHR file: definitions {set, name, type}, 64 skipped bytes, one animated set per
// distinct set name (one 1 x 1 frame each).
Bytes ChrBytes(const std::vector<writers::ChrDef>& defs, const std::vector<std::string>& sets, uint32_t version = 256)
{
    ByteWriter w;
    Header(w, "CHR", int32_t(defs.size()));
    for (const auto& d : defs) w.Fixed(d.spriteSet, 32).Fixed(d.name, 32).U16(uint16_t(d.type));
    w.Zeros(64);
    Section(w, version, uint32_t(sets.size()));
    for (const std::string& s : sets) AnimatedSet(w, s, {RlePixel(0x07E0)});
    return w.Take();
}

// A BLD file of one definition {name, set} and one 4 x 3 building set named `set`.
Bytes BldBytes(const std::string& name, const std::string& set, int32_t defCount = 1)
{
    ByteWriter w;
    Header(w, "BLD", defCount);
    for (int i = 0; i < defCount; ++i) w.Fixed(i == 0 ? name : name + std::to_string(i), 32).Fixed(set, 32);
    Section(w, 256, 1);
    w.Fixed(set, 32).U32(1);
    const Bytes img = RlePixel(0xF80C);
    w.I32(32).I32(56).I32(64).I32(72).U32(uint32_t(img.size())).Raw(img);  // building frame
    w.I32(100).I32(80).I32(256).I32(160);                                   // origin, size
    w.I32(4).I32(3);                                                        // footprint
    for (int m = 0; m < 3; ++m)
        for (int i = 0; i < 12; ++i) w.U8(uint8_t(m * 16 + i));
    w.U32(2).U8(0xAA).U8(0xBB).U32(0);  // two passed-over blocks
    return w.Take();
}

Bytes BlkBytes(const std::vector<std::string>& sets, uint32_t version = 256)
{
    ByteWriter w;
    Header(w, "BLK", 0);
    Section(w, version, uint32_t(sets.size()));
    for (const std::string& s : sets) {
        w.Fixed(s, 32).U32(1);
        RectPointFrame(w, RlePixel(0xF80C), 1, 1);
    }
    return w.Take();
}

TEST_F(DefsTest, CharacterOfType3HasNoHpAndAnElevenCharacterName)
{
    Install({{"data\\mark.obr", ChrBytes({{"markset", "ABCDEFGHIJKLMNOP", 3}, {"heroset", "0", 0}},
                                        {"MARKSET", "heroset"})}});
    ASSERT_EQ(m_defs->LoadObr("data\\mark.obr"), 0);
    ASSERT_EQ(m_defs->GetCharCount(), 2);

    CCharDef* mark = m_defs->FindCharDef(3);
    ASSERT_NE(mark, nullptr);
    const CCharRecord* r = mark->GetDefaultRecord();
    EXPECT_EQ(mark->GetTypeId(), 3);
    EXPECT_STREQ(mark->GetName(), "ABCDEFGHIJKLMNOP");
    EXPECT_STREQ(mark->GetSpriteSetName(), "markset");
    ASSERT_NE(mark->GetAniSprite(), nullptr);  // linked ignoring case
    EXPECT_STREQ(mark->GetAniSprite()->GetName(), "MARKSET");
    EXPECT_EQ(r->GetHp(), 0);
    EXPECT_EQ(r->GetEsp(), 100);
    EXPECT_EQ(std::memcmp(r->aby + kRecName, "ABCDEFGHIJK\0", 12), 0);
    EXPECT_EQ(std::memcmp(r->aby + kRecDefName, "ABCDEFGHIJKLMNOP", 17), 0);
    EXPECT_EQ(r->GetClassCode(), 3);
    EXPECT_EQ(r->GetAgeCounter(), 230);
    EXPECT_EQ(r->GetLevel(), 1);
    EXPECT_EQ(r->I32(kRecField116), 100);
    EXPECT_EQ(r->GetRating(), 1000);
    EXPECT_EQ(r->aby[kRecClassRank], 1);
    EXPECT_EQ(r->aby[kRecByte109], 7);
    for (int off = kRecStrength; off <= kRecConcentration; off += 4) EXPECT_EQ(r->I32(off), 6) << off;
    EXPECT_EQ(r->aby[kRecSoundVolume], 100);
    EXPECT_EQ(r->aby[kRecMusicVolume], 10);
    const int inven[3][2] = {{1, 50}, {22, 50}, {80, 100}};
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(CCharData::GetInvenId(r, n), inven[n][0]);
        EXPECT_EQ(CCharData::GetInvenCount(r, n), inven[n][1]);
    }

    CCharDef* hero = m_defs->FindCharDef(0);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetDefaultRecord()->GetHp(), 200);
    EXPECT_EQ(CCharData::GetInvenId(hero->GetDefaultRecord(), 2), 61);
    EXPECT_EQ(hero->GetDefaultRecord()->aby[kRecName], 0);  // only type 3 takes a short name
}

TEST_F(DefsTest, CharacterFileAtVersion259IsRead)
{
    Install({{"data\\a.obr", ChrBytes({{"s", "n", 7}}, {"s"}, 259)}});
    EXPECT_EQ(m_defs->LoadObr("data\\a.obr"), 0);
    ASSERT_NE(m_defs->FindCharDef(7), nullptr);
    EXPECT_NE(m_defs->FindCharDef(7)->GetSpriteSet(), nullptr);
}

TEST_F(DefsTest, ItemFileAtVersion257KeepsItsItemsWithoutSets)
{
    Item sword;
    sword.name = std::string(33, 'N');  // all 33 bytes used, no terminator
    sword.type = 6;
    sword.price = 120;
    Install({{"data\\item.obr", ItmFile({sword}, {Strip(2, 2, 2, 0x1234)}, 257)}});
    EXPECT_EQ(m_defs->LoadObr("data\\item.obr"), -1);
    ASSERT_EQ(m_defs->GetItemCount(), 1);
    const CItemDef* def = m_defs->GetItemDef(0);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->GetSpriteSet(), nullptr);
    EXPECT_EQ(std::string(def->GetName()), std::string(31, 'N'));  // cut at 31 bytes
    EXPECT_STREQ(def->GetSpriteSetName(), "icons");
    EXPECT_EQ(def->GetRecord()->I32(kItmPrice), 120);
}

TEST_F(DefsTest, BuildingWithA4x3FootprintReadsThreeMapsOf12Bytes)
{
    Install({{"data\\house.obr", BldBytes("House", "houseset")}});
    ASSERT_EQ(m_defs->LoadObr("data\\house.obr"), 0);
    CBuildingDef* def = m_defs->FindBuildingDef("HOUSE");
    ASSERT_NE(def, nullptr);
    CBuildingSprite* set = def->GetBuildingSprite();
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_nColumns, 4);
    EXPECT_EQ(set->m_nRows, 3);
    EXPECT_EQ(set->m_ptOrigin.x, 100);
    EXPECT_EQ(set->m_size.cy, 160);
    for (int m = 0; m < 3; ++m) {
        const BYTE* map = set->GetFootprintMap(m);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map[0], m * 16);
        EXPECT_EQ(map[11], m * 16 + 11);
    }
    ASSERT_NE(set->GetFrame(0), nullptr);
    EXPECT_EQ(set->GetFrame(0)->m_ptHotspot.y, 56);
}

TEST_F(DefsTest, ShadowFileWithoutSlotKeepsNoneOfItsSets)
{
    Install({{"data\\nobody_black.obr", BlkBytes({"a", "b"})}, {"data\\slug_black.obr", BlkBytes({"slug"}, 259)}});
    EXPECT_EQ(m_defs->LoadObr("data\\nobody_black.obr"), 0);
    for (int slot = 0; slot < kShadowSetSlots; ++slot) ASSERT_EQ(m_defs->GetShadowSet(slot), nullptr) << slot;
    EXPECT_EQ(m_defs->LoadObr("data\\slug_black.obr"), 0);
    ASSERT_NE(m_defs->GetShadowSet(111), nullptr);
    EXPECT_STREQ(m_defs->GetShadowSet(111)->GetName(), "slug");
    EXPECT_EQ(m_defs->GetShadowCount(), 0);
    EXPECT_EQ(m_defs->GetShadowSet(-1), nullptr);
    EXPECT_EQ(m_defs->GetShadowSet(1000), nullptr);
}

TEST(ShadowSlots, FileNamesMatchAfterTheFolderPrefixAndCaseSensitively)
{
    EXPECT_EQ(ShadowSlotOfFile("data\\eric_black.obr"), 0);
    EXPECT_EQ(ShadowSlotOfFile("data\\ingeborg_black.obr"), 5);
    EXPECT_EQ(ShadowSlotOfFile("data\\sandtaurus_black.obr"), 243);
    EXPECT_EQ(ShadowSlotOfFile("data\\Eric_black.obr"), -1);
    EXPECT_EQ(ShadowSlotOfFile("eric_black.obr"), -1);
    EXPECT_EQ(ShadowSlotOfFile("data"), -1);
    EXPECT_EQ(ShadowSlotOfFile(nullptr), -1);
}

TEST_F(DefsTest, StripIconClaimingMoreRowsThanItHoldsEndsTheFile)
{
    Item potion;
    potion.name = "potion";
    Install({{"data\\bad.obr", ItmFile({potion}, {Strip(3, 9, 2, 0x1111)})},
             {"data\\good.obr", ItmFile({potion}, {Strip(3, 2, 2, 0x2222), Strip(1, 1, 1, 0x3333)})}});
    EXPECT_EQ(m_defs->LoadObr("data\\bad.obr"), -1);
    ASSERT_NE(m_defs->GetItemDef(0), nullptr);
    EXPECT_EQ(m_defs->GetItemDef(0)->GetSpriteSet(), nullptr);

    m_defs->FreeItemDefs();
    ASSERT_EQ(m_defs->LoadObr("data\\good.obr"), 0);
    const CIconSprite* set = m_defs->GetItemDef(0)->GetIconSprite();
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), 2);
    EXPECT_EQ(set->GetFrame(0)->GetLength(), 8u + 2 * 8);
    CSlrSprite icon;
    icon.WrapImage(set->GetFrame(0)->GetImage(), set->GetFrame(0)->GetLength());
    EXPECT_EQ(icon.GetWidth(), 3);
    EXPECT_EQ(icon.GetHeight(), 2);
}

TEST_F(DefsTest, SetsLinkOnlyTheDefinitionsOfTheirOwnFile)
{
    Install({{"data\\defs.obr", ChrBytes({{"shared", "first", 200}}, {})},
             {"data\\sets.obr", ChrBytes({{"shared", "second", 201}}, {"shared"})}});
    ASSERT_EQ(m_defs->LoadObr("data\\defs.obr"), 0);
    ASSERT_EQ(m_defs->LoadObr("data\\sets.obr"), 0);
    EXPECT_EQ(m_defs->FindCharDef(200)->GetSpriteSet(), nullptr);
    EXPECT_NE(m_defs->FindCharDef(201)->GetSpriteSet(), nullptr);
}

TEST_F(DefsTest, BuildingsBeyondTheFirst1000SlotsAreNotFoundByName)
{
    Install({{"data\\many.obr", BldBytes("b", "set", 1001)}});
    ASSERT_EQ(m_defs->LoadObr("data\\many.obr"), 0);
    EXPECT_EQ(m_defs->GetBuildingCount(), 1001);
    EXPECT_NE(m_defs->FindBuildingDef("b999"), nullptr);
    EXPECT_EQ(m_defs->FindBuildingDef("b1000"), nullptr);
    EXPECT_NE(m_defs->GetBuildingDefSlot(1000), nullptr);
}

TEST_F(DefsTest, ZoneBuildingsTakeFreeSlotsAndRemovalLeavesNoPointerBehind)
{
    Install({{"data\\a.obr", BldBytes("A", "aset")}, {"data\\zone.obr", BldBytes("Z", "zset")}});
    ASSERT_EQ(m_defs->LoadObr("data\\a.obr"), 0);
    ASSERT_EQ(m_defs->LoadBuildingObr("data\\zone.obr"), 0);
    EXPECT_EQ(m_defs->GetBuildingCount(), 1);  // first-free placement keeps the count
    CBuildingDef* zone = m_defs->FindBuildingDef("z");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(m_defs->GetBuildingDefSlot(1), zone);
    EXPECT_NE(zone->GetSpriteSet(), nullptr);

    EXPECT_EQ(m_defs->FindBuildingDefBySet("ZSET"), zone);
    m_defs->RemoveBuildingDef("ZSET");
    EXPECT_EQ(m_defs->FindBuildingDef("z"), nullptr);
    EXPECT_EQ(m_defs->GetBuildingDefSlot(1), nullptr);
    // The next zone file takes the freed slot again.
    ASSERT_EQ(m_defs->LoadBuildingObr("data\\zone.obr"), 0);
    EXPECT_EQ(m_defs->GetBuildingDefSlot(1), m_defs->FindBuildingDef("Z"));
}

TEST_F(DefsTest, IdsOffTheTableOrOnEmptySlotsFindNothing)
{
    Item i;
    Install({{"data\\item.obr", ItmFile({i, i}, {Strip(1, 1, 1, 1)})}});
    ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    EXPECT_NE(m_defs->GetItemDef(1), nullptr);
    EXPECT_EQ(m_defs->GetItemDef(2), nullptr);
    EXPECT_EQ(m_defs->GetItemDef(-1), nullptr);
    EXPECT_EQ(m_defs->GetItemDef(10000), nullptr);
    EXPECT_EQ(m_defs->GetSkillDef(0), nullptr);
    EXPECT_EQ(m_defs->FindCharDef(0), nullptr);
    EXPECT_EQ(m_defs->FindBuildingDef(nullptr), nullptr);
}

// ---- Hostile files --------------------------------------------------------------------------

struct HostileCase {
    const char* what;
    Bytes (*file)();
    int result;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.what; }

Bytes CountedChunk(const char* magic, int32_t headerCount, int32_t bodyCount, size_t bodyBytes)
{
    ByteWriter w;
    Header(w, magic, headerCount);
    if (bodyCount != INT32_MIN) w.I32(bodyCount);
    w.Zeros(bodyBytes);
    return w.Take();
}

const HostileCase kHostile[] = {
    {"short header", [] { return Bytes(10, 'C'); }, -1},
    {"unknown magic loads nothing", [] { return CountedChunk("XYZ", 5, INT32_MIN, 0); }, 0},
    {"negative CHR count", [] { return CountedChunk("CHR", -1, INT32_MIN, 200); }, -1},
    {"CHR count the member cannot hold", [] { return CountedChunk("CHR", 2, INT32_MIN, 66 + 64 + 20); }, -1},
    {"CHR count above the table", [] { return CountedChunk("CHR", 1001, INT32_MIN, 1001 * 66 + 64 + 20); }, -1},
    {"negative BLD count", [] { return CountedChunk("BLD", INT32_MIN + 1, INT32_MIN, 64); }, -1},
    {"BLD count above the table", [] { return CountedChunk("BLD", 4097, INT32_MIN, 4097 * 64 + 20); }, -1},
    {"ITM count near 2^31", [] { return CountedChunk("ITM", 0, 0x7FFFFFFF, 400); }, -1},
    {"negative SKL count", [] { return CountedChunk("SKL", 0, -5, 400); }, -1},
    {"SKL count above the table", [] { return CountedChunk("SKL", 0, 501, 501 * 400 + 20); }, -1},
    {"truncated item record", [] { return CountedChunk("ITM", 0, 1, 399); }, -1},
    {"missing sprite section",
     [] {
         ByteWriter w;
         Header(w, "BLK", 0);
         return w.Take();
     },
     -1},
    {"set count the member cannot hold",
     [] {
         ByteWriter w;
         Header(w, "CHR", 0);
         w.Zeros(64);
         Section(w, 256, 1000);
         return w.Take();
     },
     -1},
    {"set count above the table",
     [] {
         ByteWriter w;
         Header(w, "CHR", 0);
         w.Zeros(64);
         Section(w, 256, 1001);
         w.Zeros(1001 * 40);
         return w.Take();
     },
     -1},
    {"wrong BLD section version",
     [] {
         ByteWriter w;
         Header(w, "BLD", 0);
         Section(w, 257, 0);
         return w.Take();
     },
     -1},
    {"frame count the member cannot hold",
     [] {
         ByteWriter w;
         Header(w, "CHR", 0);
         w.Zeros(64);
         Section(w, 256, 1);
         w.Fixed("s", 32).U32(0x7FFFFFFF).Zeros(16);
         return w.Take();
     },
     -1},
};

class HostileObr : public DefsTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileObr, IsRefusedWithoutStoringPastItsTables)
{
    Install({{"data\\bad.obr", GetParam().file()}});
    EXPECT_EQ(m_defs->LoadObr("data\\bad.obr"), GetParam().result);
    EXPECT_EQ(m_defs->GetCharCount(), 0);
    EXPECT_EQ(m_defs->GetItemCount(), 0);
    EXPECT_EQ(m_defs->GetSkillCount(), 0);
    EXPECT_EQ(m_defs->GetBuildingCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileObr, ::testing::ValuesIn(kHostile), CaseName<HostileCase>);

TEST_F(DefsTest, OverflowingTableOfAnEarlierFileGivesMinusOneAndKeepsTheTable)
{
    std::vector<writers::ChrDef> defs(600, writers::ChrDef{"s", "n", 5});
    Install({{"data\\a.obr", ChrBytes(defs, {})}});
    ASSERT_EQ(m_defs->LoadObr("data\\a.obr"), 0);
    EXPECT_EQ(m_defs->LoadObr("data\\a.obr"), -1);
    EXPECT_EQ(m_defs->GetCharCount(), 600);
}

TEST_F(DefsTest, ZoneBuildingsWithoutAFreeSlotGiveMinusOne)
{
    ByteWriter full;
    Header(full, "BLD", kBuildingDefSlots);
    for (int i = 0; i < kBuildingDefSlots; ++i) full.Fixed("b" + std::to_string(i), 32).Fixed("none", 32);
    Section(full, 256, 0);
    Install({{"data\\full.obr", full.Take()}, {"data\\zone.obr", BldBytes("Z", "zset")}});
    ASSERT_EQ(m_defs->LoadObr("data\\full.obr"), 0);
    EXPECT_EQ(m_defs->LoadBuildingObr("data\\zone.obr"), -1);
    EXPECT_EQ(m_defs->FindBuildingDefBySet("zset"), nullptr);
    EXPECT_EQ(m_defs->LoadObr("data\\zone.obr"), -1);
    EXPECT_EQ(m_defs->GetBuildingCount(), kBuildingDefSlots);
}

TEST_F(DefsTest, MissingMemberGivesMinusOne)
{
    Install({});
    EXPECT_EQ(m_defs->LoadObr("data\\none.obr"), -1);
    EXPECT_EQ(m_defs->LoadBuildingObr("data\\none.obr"), -1);
}

// ---- Writers against the same bytes ----------------------------------------------------------

TEST(ObrWriters, ChunksMatchTheHandWrittenLayout)
{
    EXPECT_EQ(writers::ObrChunkHeader("CHR", 3), ([] {
                  ByteWriter w;
                  Header(w, "CHR", 3);
                  return w.Take();
              })());
    Item s;
    s.name = "sword";
    s.type = 6;
    s.price = 7;
    writers::ItemSpec item;
    item.spriteSet = "icons";
    item.name = "sword";
    item.type = 6;
    item.price = 7;
    ByteWriter rec;
    ItemRec(rec, s);
    EXPECT_EQ(writers::ItemRecord(item), rec.Data());

    Skill k;
    k.name = "heal";
    k.duration = 30;
    k.grade = 2;
    writers::SkillSpec kspec;
    kspec.spriteSet = "icons";
    kspec.name = "heal";
    kspec.duration = 30;
    kspec.gradeKind = 2;
    kspec.requiredLevel = 0;
    ByteWriter krec;
    SkillRec(krec, k);
    EXPECT_EQ(writers::SkillRecord(kspec), krec.Data());

    ByteWriter blk;
    Header(blk, "BLK", 0);
    Section(blk, 256, 0);
    EXPECT_EQ(writers::BlkFile({}), blk.Data());

    ByteWriter set;
    AnimatedSet(set, "s", {RlePixel(0x07E0)});
    EXPECT_EQ(writers::ChrFile({{"s", "n", 111}}, {set.Data()}, 259), ChrBytes({{"s", "n", 111}}, {"s"}, 259));

    ByteWriter icons;
    AnimatedSet(icons, "icons", {Strip(2, 2, 2, 7)});
    EXPECT_EQ(writers::ItmFile({rec.Data()}, {icons.Data()}), ItmFile({s}, {Strip(2, 2, 2, 7)}));
}

TEST_F(DefsTest, SampleObjectFilesLoad)
{
    Install({{"data\\item.obr", writers::MakeItemObr()},
             {"data\\skill.obr", writers::MakeSkillObr()},
             {"data\\eric.obr", writers::MakeCharObr("eric", "0", 0, 0x07E0, 259)},
             {"data\\eric_black.obr", writers::MakeShadowObr("eric_black")},
             {"data\\house.obr", writers::MakeBuildingObr("house", 4, 4, 0xFFE0)}});
    ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    ASSERT_EQ(m_defs->LoadObr("data\\skill.obr"), 0);
    ASSERT_EQ(m_defs->LoadObr("data\\eric.obr"), 0);
    ASSERT_EQ(m_defs->LoadObr("data\\eric_black.obr"), 0);
    ASSERT_EQ(m_defs->LoadObr("data\\house.obr"), 0);
    EXPECT_EQ(m_defs->GetItemCount(), 202);
    EXPECT_EQ(m_defs->GetSkillCount(), 46);
    bool types[12] = {};
    for (int id = 0; id < 202; ++id) {
        const CItemDef* def = m_defs->GetItemDef(id);
        ASSERT_NE(def, nullptr) << id;
        ASSERT_NE(def->GetSpriteSet(), nullptr) << id;
        const int type = def->GetRecord()->GetType();
        if (type >= 0 && type < 12) types[type] = true;
        ASSERT_NE(def->GetIconSprite()->GetFrame(def->GetRecord()->GetIconFrame() + 1), nullptr) << id;
    }
    for (bool t : types) EXPECT_TRUE(t);
    for (int id : {2, 16, 17, 31, 36}) EXPECT_GT(m_defs->GetSkillDef(id)->GetRecord()->I32(kSklDuration), 0) << id;
    ASSERT_NE(m_defs->FindCharDef(0), nullptr);
    EXPECT_STREQ(m_defs->FindCharDef(0)->GetName(), "0");
    EXPECT_NE(m_defs->FindCharDef(0)->GetSpriteSet(), nullptr);
    EXPECT_NE(m_defs->GetShadowSet(0), nullptr);
    const CBuildingDef* house = m_defs->FindBuildingDef("house");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->GetBuildingSprite(), nullptr);
    EXPECT_EQ(house->GetBuildingSprite()->m_nColumns, 4);
    EXPECT_EQ(house->GetBuildingSprite()->GetFootprintMap(1)[3], 0xFF);  // the hole
    EXPECT_EQ(writers::BuildingFootprintBytes(4, 4).size(), 15u);
    EXPECT_EQ(writers::BuildingFootprintBytes(3, 2), (Bytes{0x21, 0x11, 0x20, 0x10, 0x00}));
}

}  // namespace
