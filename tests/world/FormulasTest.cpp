// Game-rule formulas on a character record.
#include "client/world/Formulas.h"
#include "tests/world/ObjDefsFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

using namespace objdefs;

// Checks the rule formulas by filling a character record with chosen numbers and comparing each
// result with a worked value. Most single-value formulas go through one table, where a row names
// the function, the six qualities, the class code and the level. Formulas with other arguments or
// several outputs have their own tests. The last fixture loads a small item table, because
// equipment bonuses are looked up in the loaded definitions. The order of the qualities here
// matters, since the rows fill them by position.
struct Quals {
    int str = 0, dex = 0, wis = 0, sin = 0, bls = 0, con = 0;
};

CCharRecord RecordOf(const Quals& q, int classCode = 0, int level = 1)
{
    // Everything not set below stays zero, which leaves the equipment slots empty.
    CCharRecord r{};
    r.SetI32(kRecStrength, q.str);
    r.SetI32(kRecDexterity, q.dex);
    r.SetI32(kRecWisdom, q.wis);
    r.SetI32(kRecSinew, q.sin);
    r.SetI32(kRecBlessing, q.bls);
    r.SetI32(kRecConcentration, q.con);
    r.SetI16(kRecClassCode, classCode);
    r.SetI16(kRecLevel, level);
    return r;
}

// The formulas in the table share one signature, so a plain function pointer is enough and a new
// case is one more row.
struct FormulaCase {
    const char* what;
    int (*formula)(const CCharRecord*);
    Quals q;
    int classCode;
    int level;
    int expected;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FormulaCase& c, std::ostream* os) { *os << c.what; }

// The two HP rows use the same qualities and no equipment, yet give 205 and 204, and the ESP pair
// gives 105 and 54, so neither function can stand in for the other. The strength rows fit a base
// plus a truncated root: 577 is 500 + 77, and 77 is the whole part of the root of 6000. A negative
// strength leaves the base of 350. Three qualities at INT_MAX must give INT_MAX and not wrap to a
// negative sum.
const FormulaCase kFormulas[] = {
    {"base physical attack 10 + 2 + 2", GetBasePhysicalAttack, {10, 10, 0, 0, 0, 10}, 0, 1, 14},
    {"magic attack truncates per term", GetMagicAttack, {0, 0, 5, 0, 0, 3}, 0, 1, 4},
    {"base physical defence", GetBasePhysicalDefence, {0, 7, 0, 9, 0, 0}, 0, 1, 4 + 1},
    {"base magic defence", GetBaseMagicDefence, {0, 0, 0, 7, 9, 0}, 0, 1, 4 + 1},
    {"max HP 205", GetMaxHp, {0, 0, 0, 10, 10, 0}, 0, 1, 205},
    {"max HP with equipment 204", GetMaxHpWithEquipment, {0, 0, 0, 10, 10, 0}, 0, 1, 204},
    {"max ESP bar", GetMaxEsp, {0, 0, 10, 0, 10, 0}, 0, 1, 105},
    {"max ESP with equipment", GetMaxEspWithEquipment, {0, 0, 10, 0, 10, 0}, 0, 1, 54},
    {"max stamina in floating point", GetMaxStamina, {0, 3, 0, 0, 0, 3}, 0, 1, 31},
    {"carry capacity", GetCarryCapacity, {10, 0, 0, 10, 0, 0}, 0, 1, 154},
    {"stat kind 11", GetStatKind11, {0, 3, 0, 0, 0, 4}, 0, 1, 2},
    {"stat kind 12", GetStatKind12, {0, 0, 4, 0, 4, 0}, 0, 1, 2},
    {"level 100 action value", GetLevelActionValue, {}, 0, 100, 4},
    {"level 0 action value", GetLevelActionValue, {}, 0, 0, 9},
    {"level 199 action value", GetLevelActionValue, {}, 0, 199, 9},
    {"level 150 action value", GetLevelActionValue, {}, 0, 150, 5},
    {"level 200 action value", GetLevelActionValue, {}, 0, 200, 9},
    {"class rank of class 6", GetBaseClassRank, {}, 6, 1, 2},
    {"class frames of warriors", GetClassFrameCount, {}, 1, 1, 9},
    {"class frames of espers", GetClassFrameCount, {}, 3, 1, 11},
    {"class frames of priests", GetClassFrameCount, {}, 4, 1, 8},
    {"class frames of other codes", GetClassFrameCount, {}, 7, 1, 1},
    {"class value A", GetClassValueA, {10, 6, 0, 0, 0, 0}, 0, 1, 6},
    {"class value B", GetClassValueB, {0, 6, 0, 10, 0, 0}, 4, 1, 6},
    {"strength value of warriors", GetStrengthClassValue, {6, 0, 0, 0, 0, 0}, 0, 1, 410},
    {"strength value of others", GetStrengthClassValue, {6, 0, 0, 0, 0, 0}, 2, 1, 577},
    {"negative strength has no root", GetStrengthClassValue, {-6, 0, 0, 0, 0, 0}, 0, 1, 350},
    {"largest strength", GetStrengthClassValue, {INT_MAX, 0, 0, 0, 0, 0}, 2, 1, 1465429 + 500},
    {"qualities near the int limit saturate", GetBasePhysicalAttack, {INT_MAX, INT_MAX, 0, 0, 0, INT_MAX}, 0, 1,
     INT_MAX},
    {"light radius", GetLightRadius, {}, 0, 1, 10},
    {"live value without a live character", GetLiveClassValue, {0, 10, 0, 10, 0, 0}, 0, 1, 0},
};

class Formula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(Formula, GivesItsValue)
{
    const FormulaCase& c = GetParam();
    const CCharRecord r = RecordOf(c.q, c.classCode, c.level);
    EXPECT_EQ(c.formula(&r), c.expected);
}

// The descriptions contain spaces and signs that googletest does not accept in a test name, so
// they go through CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, Formula, ::testing::ValuesIn(kFormulas), CaseName<FormulaCase>);

// A year is 2880 counts and a month 240, with a start at 17 years and month 1. Months run from 1
// to 12: 2879 / 240 is 11, which gives month 12, and one count more starts year 18 at month 1.
TEST(Formulas, AgeFromTheCounter)
{
    CCharRecord r{};
    const struct {
        int counter, years, months;
    } kAges[] = {{0, 17, 1}, {2880, 18, 1}, {240, 17, 2}, {239, 17, 1}, {2879, 17, 12}};
    for (const auto& a : kAges) {
        r.SetI32(kRecAgeCounter, a.counter);
        EXPECT_EQ(GetAgeYears(&r), a.years) << a.counter;
        EXPECT_EQ(GetAgeMonths(&r), a.months) << a.counter;
    }
}

// The rows fit missing points times a unit price times 0.9, cut to a whole number. The unit price
// is price / maximum, at least 1. For 30 of 100 at price 50 that is 70 * 1 * 0.9 = 63; at price
// 250 the unit is 2 and the cost 126. A durability of -5 counts as 105 missing points, 94.5 cut to
// 94. Full durability, or a maximum of zero or less, costs nothing.
TEST(Formulas, RepairCost)
{
    const struct {
        int durability, maximum, price, cost;
    } kCases[] = {
        {30, 100, 50, 63},   {30, 100, 250, 126}, {100, 100, 50, 0}, {0, 0, 50, 0},
        {5, -10, 50, 0},     {0, 1, INT_MAX, 1932735282}, {-5, 100, 99, 94},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetRepairCost(c.durability, c.maximum, c.price), c.cost)
            << c.durability << "/" << c.maximum << " at " << c.price;
}

TEST(Formulas, HitChanceNeverFromANonFiniteQuotient)
{
    // The pairs 0, 0 and 1, -1 both add up to zero and must give a chance of 0. Two values of
    // INT_MAX must give the same 84 as 10 and 10, so their sum may not wrap.
    const struct {
        int dex, v, chance;
    } kCases[] = {{10, 10, 84}, {0, 0, 0}, {1, -1, 0}, {0, 1, 150}, {INT_MAX, INT_MAX, 84}};
    for (const auto& c : kCases) {
        const CCharRecord r = RecordOf({0, c.dex, 0, 0, 0, 0});
        EXPECT_EQ(GetHitChance(&r, c.v), c.chance) << c.dex << " " << c.v;
    }
    const CCharRecord none = RecordOf({});
    // With a chance of 0 the roll has to fail whatever number is drawn, so the result is the same
    // on every run.
    EXPECT_FALSE(RollHitChance(&none, 0));
}

// A win adds 30 and a loss against an equal takes 30, but a loss against someone 100 points higher
// takes 10. Results stay within 0 and 30000: 29999 + 30 stops at 30000, and 10 - 30 stops at 0.
TEST(Formulas, DuelRatings)
{
    CCharRecord r{};
    const struct {
        int rating, opponent, win, loss;
    } kCases[] = {
        {1000, 1000, 1030, 970}, {1000, 1100, 1030, 990}, {29999, 29999, 30000, 29969}, {10, 10, 40, 0},
    };
    for (const auto& c : kCases) {
        // Set once for both calls: neither formula writes its result back, or the loss would start
        // from the rating after the win.
        r.SetI16(kRecRating, c.rating);
        EXPECT_EQ(GetRatingAfterWin(&r, c.opponent), c.win) << c.rating << " vs " << c.opponent;
        EXPECT_EQ(GetRatingAfterLoss(&r, c.opponent), c.loss) << c.rating << " vs " << c.opponent;
    }
}

TEST(Formulas, FixedPositions)
{
    int m, x, y;
    GetStartPosition(&m, &x, &y);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array{m, x, y}), (std::array{0, 250, 250}));
    GetArrivalPosition(&m, &x, &y);
    EXPECT_EQ((std::array{m, x, y}), (std::array{0, 250, 250}));
    GetPrisonPosition(&m, &x, &y);
    EXPECT_EQ((std::array{m, x, y}), (std::array{0, 353, 243}));
    GetBattleExitPosition(&m, &x, &y);
    EXPECT_EQ((std::array{m, x, y}), (std::array{0, 219, 314}));
    EXPECT_EQ(GetAbilityEspCost(3, nullptr), 0);
    EXPECT_EQ(GetFormulaZero(), 0);
    EXPECT_EQ(GetMyStartValueRow(), 0);
}

// Items: 1 ring of +3 strength and +2 physical attack (type 8), 2 belt of +4 strength
// (type 4), 3 potion of +100 strength (type 11), 4 item of type -1 with +100 strength.
class EquipBonus : public DefsTest {
protected:
    void SetUp() override
    {
        DefsTest::SetUp();
        // The index in this vector is the item's ID, so IDs 0 to 4 have definitions and 999 has
        // none.
        std::vector<Item> items(5);
        items[0].bonusKind[0] = 1;  // id 0 is the empty slot's
        // Large enough that a sum which wrongly counts an empty slot cannot be overlooked.
        items[0].bonusValue[0] = 1000;
        items[1].type = 8;
        items[1].bonusKind[0] = 1;
        items[1].bonusValue[0] = 3;
        // Kind 7 is physical attack and kind 1 strength. The bonuses sit at different positions of
        // the array, so a sum that reads just the first entry fails.
        items[1].bonusKind[2] = 7;
        items[1].bonusValue[2] = 2;
        items[2].type = 4;
        items[2].bonusKind[1] = 1;
        items[2].bonusValue[1] = 4;
        items[3].type = 11;
        items[3].bonusKind[0] = 1;
        items[3].bonusValue[0] = 100;
        items[4].type = -1;
        items[4].bonusKind[0] = 1;
        items[4].bonusValue[0] = 100;
        Install({{"data\\item.obr", ItmFile(items, {Strip(1, 1, 1, 1)})}});
        // Zero means the file was loaded; without the definitions the bonuses would come out as 0.
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    }
};

// Only the ring and the belt count: 3 + 4 = 7. Strength 10 + 7 gives a base attack of 17, and the
// ring's own attack bonus of 2 makes the full attack 19.
TEST_F(EquipBonus, SumsOnlyWearableItemsWithDefinitions)
{
    CCharRecord r = RecordOf({10, 0, 0, 0, 0, 0});
    CCharData::SetEquipSlot(&r, 8, 1, 1);
    CCharData::SetEquipSlot(&r, 4, 2, 1);
    CCharData::SetEquipSlot(&r, 5, 3, 1);    // type 11
    CCharData::SetEquipSlot(&r, 6, 4, 1);    // negative type
    CCharData::SetEquipSlot(&r, 7, 999, 1);  // no definition
    CCharData::SetEquipSlot(&r, 0, 0, 1);    // empty
    EXPECT_EQ(GetEquipStrengthBonus(&r), 7);
    EXPECT_EQ(GetEquipDexterityBonus(&r), 0);
    EXPECT_EQ(GetBasePhysicalAttack(&r), 17);
    EXPECT_EQ(GetPhysicalAttack(&r), 19);
    EXPECT_EQ(GetCarryCapacity(&r), 4 + 150);
    // The record still wears the items, but the bonus falls to 0 because it is worked out from the
    // definitions at each call and not kept in the record.
    m_defs->FreeItemDefs();
    EXPECT_EQ(GetEquipStrengthBonus(&r), 0);
}

}  // namespace
