// Item and skill lookups by id: selection, texts, pictures, titles, learning rules, grades.
#include "client/gfx/SlrSprite.h"
#include "client/shell/Dunmark.h"
#include "client/world/ItemInfo.h"
#include "platform/Text.h"
#include "tests/world/ObjDefsFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace objdefs;

// Builds small item and skill tables, loads them and checks what the global lookups give for an
// id. Each fixture's Load writes the records to an .obr member and reads it into m_defs; an id is
// then the record's position in the list, counted from 0. The lookups keep a selection between
// calls, so a negative id asks about the record selected before, and the order of the calls
// matters. Learning and class rules also read the own character's record, which those tests fill
// in first. The grade tests swap a global table and put it back.
class ItemInfoTest : public OwnCharTest {
protected:
    void Load(const std::vector<Item>& items)
    {
        // The two frames differ in width, 4 and 2, so a test can tell from the width alone which
        // frame was picked.
        Install({{"data\\item.obr", ItmFile(items, {Strip(4, 2, 2, 0x1234), Strip(2, 1, 1, 0x4321)})}});
        // A fatal assertion leaves only this helper, so a test that calls Load runs on after a
        // failed load.
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    }
};

TEST_F(ItemInfoTest, SelectsTheRecordOfTheId)
{
    Item a;
    // Longer than the field holds: of these 33 characters the lookup gives back 31.
    a.name = std::string(33, 'N');
    a.desc = "a sword";
    a.type = 6;
    a.price = 101;
    a.weight = 3;
    a.maxDur = 90;
    a.level = 12;
    a.usable = 9;
    a.reqKind1 = 4;
    a.reqValue1 = 20;
    // The array counts from 0 and the getters from 1, so index 2 is read back by GetBonusKind3 and
    // GetBonusValue3.
    a.bonusKind[2] = 7;
    a.bonusValue[2] = 5;
    a.material = 3;
    a.upgradedId = 44;
    a.upJuno = 1000;
    a.upExp = 77;
    // The default record in front gives the filled one id 1, so a lookup that ignored its id and
    // read record 0 would fail.
    Load({Item{}, a});
    CItemInfo& info = g_ItemInfo;
    EXPECT_EQ(std::string(info.GetName(1)), std::string(31, 'N'));
    EXPECT_STREQ(info.GetDesc(1), "a sword");
    EXPECT_EQ(info.GetType(1), 6);
    EXPECT_EQ(info.GetPrice(1), 101);
    EXPECT_EQ(info.GetWeight(1), 3);
    EXPECT_EQ(info.GetMaxDurability(1), 90);
    EXPECT_EQ(info.GetRequiredLevel(1), 12);
    EXPECT_EQ(info.GetUsableClass(1), 9);
    EXPECT_EQ(info.GetReqStatKind1(1), 4);
    EXPECT_EQ(info.GetReqStatValue1(1), 20);
    EXPECT_EQ(info.GetBonusKind3(1), 7);
    EXPECT_EQ(info.GetBonusValue3(1), 5);
    EXPECT_EQ(info.GetUpgradeMaterial(1), 3);
    EXPECT_EQ(info.GetUpgradedId(1), 44);
    EXPECT_EQ(info.GetUpgradeJuno(1), 1000);
    EXPECT_EQ(info.GetUpgradeExp(1), 77);
    EXPECT_EQ(info.GetSellPrice(1), 5);  // id 1 sells for 5
    // Asks about record 0, which is why id 1 is looked up once more before the check with -1.
    EXPECT_EQ(info.GetSellPrice(0), 0);
    // A negative id keeps the selection.
    EXPECT_EQ(info.GetPrice(1), 101);
    EXPECT_EQ(info.GetPrice(-1), 101);
    // The three fixed ids are static and need neither a selection nor a loaded table.
    EXPECT_EQ(CItemInfo::GetMoneyItemId(), 100);
    EXPECT_EQ(CItemInfo::GetNitroboneId(), 95);
    EXPECT_EQ(CItemInfo::GetCrystalId(), 201);
}

// One picture case. An icon frame n takes frame n of the set for the icon and frame n + 1 for the
// ground picture, and each of the two may be absent on its own.
struct PictureCase {
    const char* what;
    int iconFrame;
    bool withSet;  // false: the file's sprite section is refused
    // The table holds one record, so 0 is on it, 1 is off it and -1 asks for the selection.
    int id;
    bool icon, ground;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.what; }

// The set has frames 0 and 1. Icon frame 1 therefore has an icon, but its ground frame 2 is past
// the end; icon frame -1 has no icon, but its ground frame is 0 and exists.
const PictureCase kPictures[] = {
    {"icon and ground frames", 0, true, 0, true, true},
    {"ground frame past the set", 1, true, 0, true, false},
    {"icon frame past the set", 7, true, 0, false, false},
    {"negative icon frame", -1, true, 0, false, true},
    {"definition without a set", 0, false, 0, false, false},
    {"id off the table", 0, true, 1, false, false},
    {"negative id without selection", 0, true, -1, false, false},
};

// The fixture is a gtest class already, so the parameter comes in through WithParamInterface,
// which adds no second test base.
class ItemPicture : public ItemInfoTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ItemPicture, SelectsNothingWhereThereIsNoPicture)
{
    const PictureCase& c = GetParam();
    Item it;
    it.iconFrame = c.iconFrame;
    it.price = 8;
    // Written here and not through Load, because the record and the last argument vary by case:
    // 257 makes the loader refuse the sprites.
    Install({{"data\\item.obr",
              ItmFile({it}, {Strip(4, 2, 2, 0x1234), Strip(2, 1, 1, 0x4321)}, c.withSet ? 256 : 257)}});
    // A load that returns -1 over its sprites still leaves the item records in place; the price
    // check at the end relies on that.
    ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), c.withSet ? 0 : -1);
    // g_ItemInfo outlives the single test, so a selection left by an earlier one is dropped here.
    // The case with id -1 depends on it.
    g_ItemInfo.Select(-1);
    const BYTE* icon = g_ItemInfo.GetIconData(c.id);
    EXPECT_EQ(icon != nullptr, c.icon);
    // Size and data must agree: a size of 0 goes with a null picture.
    EXPECT_EQ(g_ItemInfo.GetIconSize(c.id) != 0, c.icon);
    EXPECT_EQ(g_ItemInfo.GetGroundData(c.id) != nullptr, c.ground);
    EXPECT_EQ(g_ItemInfo.GetGroundSize(c.id) != 0, c.ground);
    if (icon) {
        CSlrSprite s;
        s.WrapImage(icon, g_ItemInfo.GetIconSize(c.id));
        EXPECT_EQ(s.GetWidth(), c.iconFrame == 0 ? 4 : 2);
    }
    // The ground picture the layer draws is the same frame, ready wrapped.
    CItemDef* def = m_defs->GetItemDef(c.id);
    // An id off the table may have no definition at all, which counts as having no ground picture.
    CSlrSprite* ground = def ? def->GetGroundSprite() : nullptr;
    EXPECT_EQ(ground != nullptr, c.ground);
    if (ground) {
        // Icon frame 0 leads to ground frame 1, 2 wide. The other case that gets here is icon
        // frame -1, whose ground frame 0 is 4 wide.
        EXPECT_EQ(ground->GetWidth(), c.iconFrame == 0 ? 2 : 4);
    }
    // Numbers come with a definition, with or without its picture.
    EXPECT_EQ(g_ItemInfo.GetPrice(c.id), c.id == 0 ? 8 : 0);
    // No case sets a name, so the text is empty with a record and without one; it must not be
    // null.
    EXPECT_STREQ(g_ItemInfo.GetName(c.id), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemPicture, ::testing::ValuesIn(kPictures), CaseName<PictureCase>);

// The definition keeps its wrapped sprite between calls, but has to notice when the icon frame in
// its record changes.
TEST_F(ItemInfoTest, GroundPictureIsWrappedOnceAndFollowsItsFrame)
{
    Load({Item{}});
    CItemDef* def = m_defs->GetItemDef(0);
    ASSERT_NE(def, nullptr);
    CSlrSprite* first = def->GetGroundSprite();
    ASSERT_NE(first, nullptr);
    // Comparing the pointers shows that the second call hands out the same sprite.
    EXPECT_EQ(def->GetGroundSprite(), first);
    EXPECT_EQ(first->GetWidth(), 2);
    // Another icon frame names another ground frame: the picture follows it.
    auto setIconFrame = [def](int32_t n) { std::memcpy(def->GetRecord()->aby + kItmIconFrame, &n, 4); };
    // Ground frame -1 + 1 = 0, the frame that is 4 wide.
    setIconFrame(-1);
    ASSERT_NE(def->GetGroundSprite(), nullptr);
    EXPECT_EQ(def->GetGroundSprite()->GetWidth(), 4);
    // Ground frame 1 + 1 = 2 is past the set, so the picture wrapped earlier must not be handed
    // out again.
    setIconFrame(1);
    EXPECT_EQ(def->GetGroundSprite(), nullptr);
}

// A selection refers to a loaded record, so freeing the tables has to end it.
TEST_F(ItemInfoTest, TablesFreedLeaveNothingSelected)
{
    Item it;
    it.price = 3;
    Load({it});
    EXPECT_EQ(g_ItemInfo.GetPrice(0), 3);
    m_defs->FreeItemDefs();
    // Only a negative id shows this, since it asks for the old selection; id 0 would be looked up
    // anew.
    EXPECT_EQ(g_ItemInfo.GetPrice(-1), 0);
    EXPECT_EQ(g_ItemInfo.GetIconData(-1), nullptr);
}

struct RankCase {
    int usable, level;
    const char* title;  // null: the buffer keeps its text
};

// For class 2 the levels 500 and 501 give different titles and 502 gives none, so the last band
// ends at 501. Class 1 writes an empty title, while classes 0 and 11 leave the buffer as it was.
const RankCase kRanks[] = {
    {2, 100, "파이터"},  {3, 101, "워리어"},    {4, 200, "워리어"},      {2, 300, "나이트"},    {2, 400, "팰러딘"},
    {2, 500, "챔피언"},  {2, 501, "그랜드 챔피언"}, {2, 502, nullptr},   {8, 0, "챠크라"},      {9, 250, "아스트랄"},
    {10, 501, "코절 로드"}, {5, 150, "드루이드"}, {7, 450, "세인트"},     {6, 501, "홀리 세인트"}, {1, 300, ""},
    {11, 100, nullptr},  {0, 100, nullptr},
};

TEST_F(ItemInfoTest, RankTitlesFollowTheClassLineAndLevelBand)
{
    // One item for each row in the same order, so the row's index is also the item's id.
    std::vector<Item> items;
    for (const RankCase& c : kRanks) {
        Item it;
        it.usable = c.usable;
        it.level = c.level;
        items.push_back(it);
    }
    Load(items);
    for (size_t i = 0; i < std::size(kRanks); ++i) {
        // Without this refill a row that writes nothing would show the title of the row before it.
        g_ItemInfo.GetStatName(1);  // the buffer holds "힘" before
        const char* title = g_ItemInfo.GetRankName(int(i));
        const char* expected = kRanks[i].title ? K(kRanks[i].title) : K("힘");
        EXPECT_STREQ(title, expected) << "class " << kRanks[i].usable << " level " << kRanks[i].level;
    }
}

// The names come from the kind number alone, so a lookup without any loaded table is enough.
TEST(ItemNames, StatAndEffectKinds)
{
    CItemInfo info;
    EXPECT_STREQ(info.GetStatName(4), K("집중력"));
    EXPECT_STREQ(info.GetStatName(14), K("최대ESP"));
    EXPECT_STREQ(info.GetStatName(15), K("최대ESP"));  // unchanged
    EXPECT_STREQ(info.GetEffectName(15), K("기술사정거리"));
    EXPECT_STREQ(info.GetEffectName(25), K("맥스큐어"));
    // Unlike the stat names, a kind outside 1 to 25 overwrites the buffer with a text of its own.
    EXPECT_STREQ(info.GetEffectName(26), K("없음"));
    EXPECT_STREQ(info.GetEffectName(0), K("없음"));
}

// ---- Skills -------------------------------------------------------------------------------

class SkillInfoTest : public OwnCharTest {
protected:
    void Load(const std::vector<Skill>& skills)
    {
        // One frame only: skill 0 has its icon in frame 0, and the dim icon finds nothing to show.
        Install({{"data\\skill.obr", SklFile(skills, {Strip(3, 3, 3, 0x5555)})}});
        ASSERT_EQ(m_defs->LoadObr("data\\skill.obr"), 0);
    }
};

TEST_F(SkillInfoTest, FieldsIconsAndIdsOffTheTable)
{
    Skill s;
    s.name = "heal";
    s.desc = "heals";
    s.esp = 12;
    s.duration = 30;
    s.range = 4;
    s.target = 2;
    s.kind = 2;
    Load({s});
    EXPECT_STREQ(g_SkillInfo.GetName(0), "heal");
    EXPECT_STREQ(g_SkillInfo.GetDesc(0), "heals");
    EXPECT_EQ(g_SkillInfo.GetEspCost(0), 12);
    EXPECT_EQ(g_SkillInfo.GetDuration(0), 30);
    EXPECT_EQ(g_SkillInfo.GetRange(0), 4);
    EXPECT_EQ(g_SkillInfo.GetTargetKind(0), 2);
    EXPECT_EQ(g_SkillInfo.GetKind(-1), 2);  // keeps the selection
    EXPECT_NE(g_SkillInfo.GetIconData(0), nullptr);
    EXPECT_EQ(g_SkillInfo.GetDimIconData(0), nullptr);  // no frame 1
    EXPECT_EQ(g_SkillInfo.GetDimIconSize(0), 0u);
    EXPECT_EQ(g_SkillInfo.GetIconData(-1), nullptr);  // the icon getters select always
    // The icon call before dropped the selection, and id 1 is off the table, so the answer is 0
    // and not the 2 of record 0.
    EXPECT_EQ(g_SkillInfo.GetKind(1), 0);
    // Off the table the text is empty, never null, so it can be used as a string at once.
    EXPECT_STREQ(g_SkillInfo.GetName(500), "");
    EXPECT_FALSE(g_SkillInfo.IsTrainable(1));
    EXPECT_FALSE(g_SkillInfo.CanLearn(1));
}

struct LearnCase {
    const char* what;
    // The record to load; a requirement left at its default does not stand in the way.
    Skill skill;
    bool learnable;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LearnCase& c, std::ostream* os) { *os << c.what; }

// Makes a default skill and lets the edit change it, so a table row can name just the fields it is
// about. The lambdas must not capture, or they would not convert to the function pointer.
Skill With(void (*edit)(Skill&))
{
    Skill s;
    edit(s);
    return s;
}

// The own character: level 5, 50 Juno, 40 experience, sinew 10, item 7 in slot 4, skill 3 learned.
const LearnCase kLearn[] = {
    {"no requirement", Skill{}, true},
    {"level met", With([](Skill& s) { s.level = 5; }), true},
    {"level above", With([](Skill& s) { s.level = 6; }), false},
    {"item carried", With([](Skill& s) { s.item = 7; }), true},
    {"item missing though all else passes", With([](Skill& s) { s.item = 8; }), false},
    {"Juno enough", With([](Skill& s) { s.juno = 50; }), true},
    {"Juno short", With([](Skill& s) { s.juno = 51; }), false},
    {"experience short", With([](Skill& s) { s.exp = 41; }), false},
    {"skill learned", With([](Skill& s) { s.skill = 3; }), true},
    {"skill not learned", With([](Skill& s) { s.skill = 4; }), false},
    {"kind 4 is sinew", With([](Skill& s) { s.reqKind1 = 4, s.reqValue1 = 10; }), true},
    {"kind 6 is concentration", With([](Skill& s) { s.reqKind2 = 6, s.reqValue2 = 1; }), false},
    {"value 0 is met", With([](Skill& s) { s.reqKind1 = 6, s.reqValue1 = 0; }), true},
    {"kind 7 is never met", With([](Skill& s) { s.reqKind1 = 7, s.reqValue1 = 1; }), false},
};

class SkillLearning : public SkillInfoTest, public ::testing::WithParamInterface<LearnCase> {};

// Each limit is tried at the character's own value and just beyond it: level 5 passes and 6 fails,
// 50 Juno pass and 51 fail.
TEST_P(SkillLearning, AllTestsMustPass)
{
    Load({GetParam().skill});
    // The level is a 16-bit field of the record, while the money, experience and sinew below are
    // 32 bits wide.
    Me().SetI16(kRecLevel, 5);
    Me().SetI32(kRecMoney, 50);
    Me().SetI32(kRecExperience, 40);
    Me().SetI32(kRecSinew, 10);
    CCharData::SetInvenSlot(&Me(), 4, 7, 1);
    // The learned skill sits at index 59, so the search must reach that far to find it.
    CCharData::SetSkillId(&Me(), 59, 3);
    EXPECT_EQ(g_SkillInfo.CanLearn(0), GetParam().learnable);
}

INSTANTIATE_TEST_SUITE_P(Cases, SkillLearning, ::testing::ValuesIn(kLearn), CaseName<LearnCase>);

TEST_F(SkillInfoTest, RequiredItemSlotAndTraining)
{
    // Ids 0 to 33. Skill 33 has to exist, as an id off the table is not trainable either and would
    // prove nothing.
    std::vector<Skill> skills(34);
    skills[1].item = 7;
    skills[2].item = 9;
    skills[3].level = 31;
    skills[4].level = 30;
    skills[33].level = 1;
    Load(skills);
    CCharData::SetInvenSlot(&Me(), 4, 7, 1);
    // Three results to tell apart: -1 when the skill needs no item, the slot when it is carried,
    // and 30 when it is needed but missing.
    EXPECT_EQ(g_SkillInfo.FindRequiredItemSlot(0), -1);
    EXPECT_EQ(g_SkillInfo.FindRequiredItemSlot(1), 4);
    EXPECT_EQ(g_SkillInfo.FindRequiredItemSlot(2), 30);
    EXPECT_FALSE(g_SkillInfo.IsTrainable(3));
    EXPECT_TRUE(g_SkillInfo.IsTrainable(4));
    // Its level of 1 is low enough, so here the id itself is what rules it out.
    EXPECT_FALSE(g_SkillInfo.IsTrainable(33));
}

TEST_F(SkillInfoTest, UsableClassesAndTheirNames)
{
    // The record with id n has usable class n, so the loops below can pass the class as the id.
    std::vector<Skill> skills;
    for (int usable = 0; usable <= 12; ++usable) {
        Skill s;
        s.usable = usable;
        skills.push_back(s);
    }
    Load(skills);
    // Class codes that may use a skill of each usable class 0-12.
    const char* const kUsers[] = {"", "012345", "01", "0", "1", "45", "4", "5", "23", "2", "3", "", ""};
    for (int usable = 0; usable <= 12; ++usable)
        for (int code = 0; code <= 5; ++code) {
            Me().SetI16(kRecClassCode, code);
            // The digit of the class code is looked up in the row's text. Usable class 5 has "45",
            // so codes 4 and 5 may use it and 0 to 3 may not.
            const bool expected = std::strchr(kUsers[usable], '0' + code) != nullptr;
            EXPECT_EQ(g_SkillInfo.CanClassUse(usable), expected) << "usable " << usable << " code " << code;
        }
    EXPECT_STREQ(g_SkillInfo.GetClassText(11), K("운영자"));
    EXPECT_STREQ(g_SkillInfo.GetClassText(12), K("운영자"));  // unchanged
    EXPECT_STREQ(g_SkillInfo.GetClassText(8), K("에스퍼"));
}

// Puts a known grade table in place of the global one for each test and restores it afterwards, so
// other tests see the table unchanged.
class SkillGrade : public SkillInfoTest {
protected:
    void SetUp() override
    {
        SkillInfoTest::SetUp();
        std::memcpy(m_saved, g_anGradeTable1, sizeof m_saved);
        std::memset(g_anGradeTable1, 0, sizeof g_anGradeTable1);
        // Column 0 is the grade and column 2 the value it starts at. The block copy relies on the
        // global table having four columns as well.
        const int32_t rows[3][4] = {{1, 0, 100, 0}, {2, 0, 200, 0}, {3, 0, 300, 0}};
        std::memcpy(g_anGradeTable1, rows, sizeof rows);
    }
    void TearDown() override
    {
        // Restored before the base fixture is torn down, in the reverse order of SetUp.
        std::memcpy(g_anGradeTable1, m_saved, sizeof m_saved);
        SkillInfoTest::TearDown();
    }
    int32_t m_saved[kGradeRows][kTableCols];
};

TEST_F(SkillGrade, ValuesAgainstTheTable)
{
    std::vector<Skill> skills(5);
    // Skill k gets grade kind k, so the first argument of GetGrade is both the id and the kind.
    for (int k = 0; k < 5; ++k) skills[size_t(k)].grade = k;
    Load(skills);
    // Within the table the highest row reached counts: 150 is past 100 but short of 200 and gives
    // grade 1. From a fixed value on the grade is 12 whatever the rows say: 5852 for kind 1, 3852
    // for kind 2, 2890 for kind 3. Kinds 0 and 4 have no grade.
    const struct {
        int kind, value, grade;
    } kCases[] = {
        {1, 5852, 12}, {1, 99999, 12}, {1, 50, 0},  {1, 100, 1}, {1, 150, 1}, {1, 200, 2},
        {1, 299, 2},   {1, 300, 3},    {1, 5851, 3}, {1, -5, 0}, {2, 3852, 12}, {3, 2890, 12},
        {3, 2889, 0},  {0, 9999, 0},   {4, 10, 0},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(g_SkillInfo.GetGrade(c.kind, c.value), c.grade) << "kind " << c.kind << " value " << c.value;
}

}  // namespace
