// The character record's slot arrays, the own character's getters and the item rules.
#include "client/net/NetDispatch.h"
#include "client/shell/FrameState.h"
#include "client/world/CharData.h"
#include "tests/world/ObjDefsFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace objdefs;

// Fixes the layout of the record byte by byte. A slot is four bytes, a 16-bit id and then a 16-bit
// count or value. The arrays follow each other without a gap: 30 inventory slots from 252, 11
// equipment slots from 372, 10 quick entries from 416 and 60 skills from 456. An index one too
// high would therefore land in the next array.
TEST(CharRecord, SlotsSitAtTheirOffsetsLittleEndian)
{
    CCharRecord r{};
    CCharData::SetInvenSlot(&r, 2, 0x1234, 0x5678);
    CCharData::SetEquipSlot(&r, 10, 7, 99);
    CCharData::SetQuickId(&r, 9, 45);
    CCharData::SetQuickCount(&r, 9, 3);
    CCharData::SetSkillId(&r, 59, 0x0102);
    // The value of a skill is signed and must come back as -2, not as 65534.
    CCharData::SetSkillValue(&r, 59, -2);
    const BYTE inven[4] = {0x34, 0x12, 0x78, 0x56};
    // Slot 2 starts at 252 + 2 * 4 = 260, with the id in the first two bytes and the count in the
    // next two.
    EXPECT_EQ(std::memcmp(r.aby + 252 + 8, inven, 4), 0);
    EXPECT_EQ(r.aby[372 + 40], 7);
    EXPECT_EQ(r.aby[372 + 42], 99);
    EXPECT_EQ(r.aby[416 + 36], 45);
    EXPECT_EQ(r.aby[416 + 38], 3);
    EXPECT_EQ(r.aby[456 + 236], 0x02);
    EXPECT_EQ(r.aby[456 + 237], 0x01);
    EXPECT_EQ(CCharData::GetSkillValue(&r, 59), -2);
    EXPECT_EQ(CCharData::GetInvenCount(&r, 2), 0x5678);
    // The slot getters give pointers into the record itself and not copies, so writing through
    // them changes the character.
    EXPECT_EQ(CCharData::GetInvenSlots(&r), r.aby + 252);
    EXPECT_EQ(CCharData::GetEquipSlots(&r), r.aby + 372);
    EXPECT_EQ(CCharData::GetQuickSlots(&r), r.aby + 416);
    EXPECT_EQ(CCharData::GetSkillSlots(&r), r.aby + 456);
}

struct SlotCase {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. Each gets both
    // record and block and uses the one it needs.
    void (*write)(CCharRecord*, BYTE*);
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.what; }

// Every write goes to an index outside its array or with a negative id: nothing changes.
const SlotCase kRefused[] = {
    {"inventory 30", [](CCharRecord* r, BYTE*) { CCharData::SetInvenSlot(r, 30, 1, 1); }},
    {"inventory -1", [](CCharRecord* r, BYTE*) { CCharData::SetInvenSlot(r, -1, 1, 1); }},
    {"inventory negative id", [](CCharRecord* r, BYTE*) { CCharData::SetInvenSlot(r, 0, -1, 1); }},
    {"equipment 11", [](CCharRecord* r, BYTE*) { CCharData::SetEquipSlot(r, 11, 1, 1); }},
    {"equipment value 11", [](CCharRecord* r, BYTE*) { CCharData::SetEquipValue(r, 11, 1); }},
    {"equipment negative id", [](CCharRecord* r, BYTE*) { CCharData::SetEquipSlot(r, 0, -3, 1); }},
    {"quick id 10", [](CCharRecord* r, BYTE*) { CCharData::SetQuickId(r, 10, 1); }},
    {"quick negative id", [](CCharRecord* r, BYTE*) { CCharData::SetQuickId(r, 0, -1); }},
    {"quick count -1", [](CCharRecord* r, BYTE*) { CCharData::SetQuickCount(r, -1, 1); }},
    {"skill id 60", [](CCharRecord* r, BYTE*) { CCharData::SetSkillId(r, 60, 1); }},
    {"skill value 60", [](CCharRecord* r, BYTE*) { CCharData::SetSkillValue(r, 60, 1); }},
    {"skill value -1", [](CCharRecord* r, BYTE*) { CCharData::SetSkillValue(r, -1, 1); }},
    {"storage 20", [](CCharRecord*, BYTE* b) { CCharData::SetStorageSlot(b, 20, 1, 1); }},
    {"storage negative id", [](CCharRecord*, BYTE* b) { CCharData::SetStorageSlot(b, 0, -1, 1); }},
    {"null record", [](CCharRecord*, BYTE*) { CCharData::SetInvenSlot(nullptr, 0, 1, 1); }},
};

// Runs each refused write on zeroed memory and looks for a single changed byte.
class RefusedSlotWrite : public ::testing::TestWithParam<SlotCase> {};

TEST_P(RefusedSlotWrite, ChangesNothing)
{
    // Record and block sit inside a larger zeroed buffer so that a write past either shows.
    std::vector<BYTE> buffer(2 * kCharRecordSize + kCharExtraBlockSize, 0);
    // The record starts 100 bytes into the buffer and the block 100 bytes behind the record, so an
    // index of -1 or one too high still lands inside the buffer.
    CCharRecord* r = AsCharRecord(buffer.data() + 100);
    BYTE* block = buffer.data() + 100 + kCharRecordSize + 100;
    GetParam().write(r, block);
    // The refused writes pass values other than 0, so a write that did go through would lower the
    // number of zero bytes.
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0), std::ptrdiff_t(buffer.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSlotWrite, ::testing::ValuesIn(kRefused), CaseName<SlotCase>);

TEST(CharRecord, ReadsOutsideTheArraysGiveZero)
{
    CCharRecord r;
    // With each byte at 0x11, a read that left its array but stayed in the record would give
    // 0x1111. The 0 expected below can then only come from the range check.
    std::memset(r.aby, 0x11, sizeof r.aby);
    EXPECT_EQ(CCharData::GetInvenId(&r, 30), 0);
    EXPECT_EQ(CCharData::GetInvenCount(&r, -1), 0);
    EXPECT_EQ(CCharData::GetEquipId(&r, 11), 0);
    EXPECT_EQ(CCharData::GetQuickCount(&r, 10), 0);
    EXPECT_EQ(CCharData::GetSkillValue(&r, 60), 0);
    EXPECT_EQ(CCharData::GetSkillId(nullptr, 0), 0);
    // The record's bytes serve as a storage block here, which works because entry 20 is refused
    // before anything is read.
    EXPECT_EQ(CCharData::GetStorageId(r.aby, 20), 0);
    // Slot 29 is the last valid one and shows the fill, which proves that the zeros above are not
    // read from memory.
    EXPECT_EQ(CCharData::GetInvenId(&r, 29), 0x1111);
}

TEST(OwnCharacter, GettersGiveZeroWithoutOne)
{
    // The own character is a global that other tests may set. If one were left over, the checks
    // below would read it.
    ASSERT_EQ(g_pMyChar, nullptr);
    EXPECT_EQ(g_CharData.GetMyRecord(), nullptr);
    EXPECT_EQ(g_CharData.GetMyLevel(), 0);
    EXPECT_EQ(g_CharData.GetOwnLevel(), 0);
    EXPECT_EQ(g_CharData.GetMyClassCode(), 0);
    EXPECT_EQ(g_CharData.GetMyMoney(), 0);
    EXPECT_EQ(g_CharData.GetMyCellX(), 0);
    EXPECT_EQ(g_CharData.GetMyCellY(), 0);
    EXPECT_EQ(g_CharData.GetMyAgeCounter(), 0);
    EXPECT_EQ(g_CharData.GetMyField116(), 0);
    // Without a record the inventory counts as not full, so a false result does not prove that
    // there is a free slot.
    EXPECT_FALSE(g_CharData.IsInventoryFull());
    EXPECT_EQ(g_CharData.GetCarriedWeight(), 0);
}

TEST(OwnCharacter, StartValuesByModelAndTitlesByLevel)
{
    const int saved = g_nMyModelNo;
    // Models come in pairs with equal rows: 0 and 1, 2 and 3, 4 and 5. The whole row of five
    // values is compared at once.
    const int32_t kRows[6][5] = {{17, 13, 5, 5, 5}, {17, 13, 5, 5, 5}, {5, 13, 5, 17, 5},
                                 {5, 13, 5, 17, 5}, {5, 5, 17, 13, 5}, {5, 5, 17, 13, 5}};
    for (int model = 0; model < 6; ++model) {
        g_CharData.SetMyModelNo(model);
        ASSERT_NE(g_CharData.GetMyStartValues(), nullptr);
        EXPECT_EQ(std::memcmp(g_CharData.GetMyStartValues(), kRows[model], sizeof kRows[model]), 0) << model;
    }
    // Model numbers outside 0 to 5 give null and are not clamped to a row, so callers must check
    // the pointer.
    g_CharData.SetMyModelNo(6);
    EXPECT_EQ(g_CharData.GetMyStartValues(), nullptr);
    g_CharData.SetMyModelNo(-1);
    EXPECT_EQ(g_CharData.GetMyStartValues(), nullptr);
    // The model number is a global and is put back for the tests that follow.
    g_CharData.SetMyModelNo(saved);

    const struct {
        int level;
        // Seven levels share a class: (level - 1) / 7 + 1 gives 10 for level 70 and 11 for 71.
        // From 78 on the title is MASTER. Levels of 0 and below give CLASS 0, which is spelled
        // with a space, unlike the others.
        const char* title;
    } kTitles[] = {{-5, "CLASS 0"}, {0, "CLASS 0"},  {1, "CLASS1"},  {7, "CLASS1"},   {8, "CLASS2"},
                   {70, "CLASS10"}, {71, "CLASS11"}, {77, "CLASS11"}, {78, "MASTER"}, {30000, "MASTER"}};
    for (const auto& t : kTitles) EXPECT_STREQ(GetClassRankTitle(t.level), t.title) << t.level;
}

TEST(OwnCharacter, NameIdAndWorkSlot)
{
    char saved[12];
    std::memcpy(saved, g_szMyCharName, 12);
    // Nine letters, the two written zeros and the literal's own terminator make exactly the 12
    // bytes copied.
    std::memcpy(g_szMyCharName, "frederick\0\0", 12);
    char name[12] = {};
    g_CharData.GetMyName(name);
    EXPECT_STREQ(name, "frederick");
    std::memcpy(g_szMyCharName, saved, 12);

    BYTE savedAccount[kAccountRecordSize];
    std::memcpy(savedAccount, g_abyAccountRecord, sizeof savedAccount);
    // The ID field runs from byte 4 to byte 20, and here no room is left in it for a terminator. A
    // reader looking for one would run on into the name at byte 21.
    std::memcpy(g_abyAccountRecord + 4, "tester_with_17byt", 17);  // fills the ID field
    std::memcpy(g_abyAccountRecord + 21, "Kim\0", 4);
    char text[17];
    g_CharData.GetLoginText2(text);
    // The result is cut to 16 characters so that the terminator fits into the 17 bytes of the
    // buffer.
    EXPECT_STREQ(text, "tester_with_17by");
    g_CharData.GetLoginText1(text);
    EXPECT_STREQ(text, "Kim");
    std::memcpy(g_abyAccountRecord, savedAccount, sizeof savedAccount);

    // A fresh object instead of g_CharData shows the starting values and leaves nothing to put
    // back.
    CCharData data;
    EXPECT_EQ(data.GetLastRepairCost(), 0);
    EXPECT_EQ(data.GetBattleTeam(), 0);
    data.SetWorkItem(95, 3, 12);
    EXPECT_EQ(data.GetWorkItemId(), 95);
    EXPECT_EQ(data.GetWorkItemCount(), 3);
    EXPECT_EQ(data.GetWorkItemSlot(), 12);
    char untouched[4] = "abc";
    // With no extra name the result is 0 and the buffer is not written, not even with an empty
    // string. A caller must check the result or fill the buffer first.
    EXPECT_EQ(data.GetMyExtraName(untouched), 0);
    EXPECT_STREQ(untouched, "abc");
}

// Loads a small item table through the real loader, so the rules are tested on definitions read
// from a file. The item id is the index in the table, and ids from 8 on have no definition.
class ItemRules : public OwnCharTest {
protected:
    // Items: 0 none, 1 ring (type 8), 2 potion (type 11, weight 3), 3 usable class 9,
    // 4 usable class 11, 5 needs concentration 12, 6 armour (type 3, weight 3), 7 level 9.
    void SetUp() override
    {
        // The base goes first because m_defs is used at the end of this method.
        OwnCharTest::SetUp();
        std::vector<Item> items(8);
        items[1].type = 8;
        items[2].type = 11;
        items[2].weight = 3;
        items[3].usable = 9;
        items[4].usable = 11;
        items[5].reqKind1 = 4;
        // Item 5 asks for 12, which the tests reach only as 10 of the character's own plus 2 from
        // the worn item 6.
        items[5].reqValue1 = 12;
        items[6].type = 3;
        items[6].weight = 3;
        items[6].bonusKind[0] = 4;  // +2 concentration when worn
        items[6].bonusValue[0] = 2;
        items[7].level = 9;
        Install({{"data\\item.obr", ItmFile(items, {Strip(1, 1, 1, 1)})}});
        // Without the table every item would count as unknown and many checks below would fail for
        // the wrong reason, so a failed load stops the test here.
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    }
};

TEST_F(ItemRules, ClassesSlotsLevelsAndStats)
{
    for (int code = 0; code <= 5; ++code) {
        Me().SetI16(kRecClassCode, code);
        // Usable class 9 admits class code 2 alone, while usable class 11 admits all six codes.
        EXPECT_EQ(g_CharData.CanClassUseItem(3), code == 2) << code;
        EXPECT_TRUE(g_CharData.CanClassUseItem(4)) << code;
    }
    EXPECT_FALSE(g_CharData.CanClassUseItem(100));  // no definition
    // A ring fits two slots, 8 and 9, although its type is 8. Armour of type 3 fits slot 3.
    EXPECT_TRUE(g_CharData.FitsEquipSlot(1, 9));
    EXPECT_TRUE(g_CharData.FitsEquipSlot(1, 8));
    EXPECT_FALSE(g_CharData.FitsEquipSlot(1, 7));
    EXPECT_TRUE(g_CharData.FitsEquipSlot(6, 3));
    EXPECT_FALSE(g_CharData.FitsEquipSlot(100, 0));
    // The level is a minimum that may be met exactly: 8 is too low for item 7 and 9 is enough.
    Me().SetI16(kRecLevel, 8);
    EXPECT_FALSE(g_CharData.MeetsItemLevel(7));
    Me().SetI16(kRecLevel, 9);
    EXPECT_TRUE(g_CharData.MeetsItemLevel(7));
    // Kind 4 of an item requirement is concentration plus the equipment bonus.
    Me().SetI32(kRecConcentration, 10);
    // Sinew is far above the 12 required, so the refusal below would fail if the rule compared the
    // wrong quality.
    Me().SetI32(kRecSinew, 50);
    EXPECT_FALSE(g_CharData.MeetsItemStats(5));
    // The worn armour adds 2 to the 10, and the sum of 12 just meets the requirement.
    CCharData::SetEquipSlot(&Me(), 3, 6, 100);
    EXPECT_TRUE(g_CharData.MeetsItemStats(5));
    // Item 0 has a definition without requirements and passes, while an id without a definition is
    // refused.
    EXPECT_TRUE(g_CharData.MeetsItemStats(0));
    EXPECT_FALSE(g_CharData.MeetsItemStats(100));
}

TEST_F(ItemRules, InventoryFullOnlyWithAllThirtySlots)
{
    for (int n = 0; n < 29; ++n) CCharData::SetInvenSlot(&Me(), n, 4, 1);
    EXPECT_FALSE(g_CharData.IsInventoryFull());
    CCharData::SetInvenSlot(&Me(), 29, 4, 1);
    EXPECT_TRUE(g_CharData.IsInventoryFull());
    // The free slot is now the first one and not the last, so the check has to look at all slots
    // and not just at the end.
    CCharData::SetInvenSlot(&Me(), 0, 0, 0);
    EXPECT_FALSE(g_CharData.IsInventoryFull());
}

TEST_F(ItemRules, CarryWeight)
{
    // Capacity 150 with no qualities; carried: armour 3 in the inventory (count ignored),
    // 4 potions of 3 on the quick bar.
    CCharData::SetInvenSlot(&Me(), 0, 6, 50);
    CCharData::SetQuickId(&Me(), 1, 2);
    CCharData::SetQuickCount(&Me(), 1, 4);
    // The armour counts 3 once in spite of its count of 50, and the potions count 4 * 3 = 12.
    EXPECT_EQ(g_CharData.GetCarriedWeight(), 15);
    EXPECT_EQ(g_CharData.CheckCarryWeight(2, 45), 0);   // 15 + 135 = 150
    // 15 + 46 * 3 = 153 is over the limit, and the answer for too heavy is 2 and not 1.
    EXPECT_EQ(g_CharData.CheckCarryWeight(2, 46), 2);   // potions count every piece
    EXPECT_EQ(g_CharData.CheckCarryWeight(6, 999), 0);  // wearable items once
    // The N variant counts each piece even for wearable items: 15 + 46 * 3 = 153. CheckCarryWeight
    // above took the same armour once, for 18.
    EXPECT_EQ(g_CharData.CheckCarryWeightN(6, 46), 2);
    EXPECT_EQ(g_CharData.CheckCarryWeightN(2, 45), 0);
    EXPECT_TRUE(g_CharData.CanCarry(6));
    CCharData::SetQuickCount(&Me(), 1, 44);  // 3 + 132 = 135; + 3 would still be below 150
    EXPECT_TRUE(g_CharData.CanCarry(6));
    // 3 + 48 * 3 = 147, and one more armour makes exactly 150. CanCarry refuses that, although
    // CheckCarryWeight accepts a total of 150.
    CCharData::SetQuickCount(&Me(), 1, 48);  // 147 + 3 is not below 150
    EXPECT_FALSE(g_CharData.CanCarry(6));
}

}  // namespace
