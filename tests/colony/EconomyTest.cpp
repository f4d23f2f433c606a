// The economy tick, the rates, the share cap, opinion and the barrier links.
#include "KingdomFixture.h"

#include <cmath>
#include <limits>
#include <string>

using namespace kingdomtest;

namespace {

// Checks the kingdom's rules at two levels. Some tests set fields of a bare CKingdomPolicy or
// CKingdomGrid, call a single step such as UpdateOpinion or MarkBarrierLinks, and read the result
// back from the same object. Others place buildings through KingdomFixture, write to the global
// g_KingdomPolicy and run kingdom->EconomyTick, which shows how the steps meet within one tick, or
// scan the surroundings of one building. A tick of 0 keeps elapsed time out of the result, while
// 600000 lets construction and force grow. Tables of named cases feed the parameterised tests.
struct ShareCase {
    const char* name;
    float shares[4];
    float cap;
    float expected[4];
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ShareCase& c, std::ostream* os) { *os << c.name; }

class ShareCapTest : public ::testing::TestWithParam<ShareCase> {};

// The shares go into the policy unchecked, and UpdateOpinion brings their sum down to shareCap.
// With 1200, 0, 0, 0 against 1000 the 200 steps of 1 all fall on the first share, because a share
// at 0 is passed over instead of going negative.
TEST_P(ShareCapTest, SharesEndWithinTheCap)
{
    const ShareCase& c = GetParam();
    CKingdomPolicy p;
    for (int i = 0; i < 4; ++i)
        p.share[i] = c.shares[i];
    p.shareCap = c.cap;
    p.UpdateOpinion();
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(p.share[i], c.expected[i]) << i;
}

// The last argument turns each case name into the test name. GoogleTest accepts letters, digits
// and underscores there and needs every name in the table to be unique, so a new case must not use
// spaces or repeat a name.
INSTANTIATE_TEST_SUITE_P(
    Cap, ShareCapTest,
    ::testing::Values(
        // 50 single decrements in turn: development and military lose 13, the others 12.
        ShareCase{"FiftyInTurn", {50, 50, 50, 50}, 150, {37, 37, 38, 38}},
        // The clamp inside the loop: shares at 0 pass their turn, culture goes all the way.
        ShareCase{"CapZeroTakesEverything", {0, 0, 0, 10}, 0, {0, 0, 0, 0}},
        ShareCase{"AllAtCapZero", {50, 50, 50, 50}, 0, {0, 0, 0, 0}},
        ShareCase{"WithinCapUntouched", {100, 200, 300, 400}, 1000, {100, 200, 300, 400}},
        ShareCase{"ExactlyAtCapUntouched", {250, 250, 250, 250}, 1000, {250, 250, 250, 250}},
        ShareCase{"OneShareOverTheDefaultCap", {1200, 0, 0, 0}, 1000, {1000, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Steps of 1 cannot end this case, because at these sizes the subtraction rounds back to the same
// float and the sum would stay over the cap for good. The checks ask for the bounds, a sum of at
// most 1000 and no negative share, and not for an exact split.
TEST(ShareCapTest, ShareBeyondSinglePrecisionStepsEnds)
{
    CKingdomPolicy p;
    p.share[0] = 33554432.0f;  // 2^25: subtracting 1 changes nothing in f32
    p.share[3] = 1e30f;
    p.shareCap = 1000;
    p.UpdateOpinion();
    EXPECT_LE(p.share[0] + p.share[1] + p.share[2] + p.share[3], 1000.0f);
    for (float s : p.share)
        EXPECT_GE(s, 0.0f);
}

// No set of shares clamped at 0 can sum to -3, so a loop that waited for the sum to reach the cap
// would hang. It has to stop once there is nothing left to take.
TEST(ShareCapTest, NegativeCapEndsWithSharesAtZero)
{
    CKingdomPolicy p;
    p.share[1] = 5;
    p.shareCap = -3;
    p.UpdateOpinion();
    for (float s : p.share)
        EXPECT_EQ(s, 0.0f);
}

TEST(PolicyTest, StartValues)
{
    CKingdomPolicy p;
    EXPECT_EQ(p.money, 1000);
    EXPECT_EQ(p.force, 11120);
    EXPECT_FLOAT_EQ(p.taxRate, 0.08f);
    EXPECT_EQ(p.wage, 500);
    EXPECT_EQ(p.shareCap, kDefaultShareCap);
    for (const KingdomProject& project : p.project) {
        // An empty slot holds kNoProject and not 0, since 0 is itself a project number with a
        // cost, as the tick test for dropped projects uses it.
        EXPECT_EQ(project.number, kNoProject);
        EXPECT_EQ(project.value, 0);
    }
}

// Each setUp changes just the inputs of its case and the rest keep their start values, so the
// expected numbers depend on those too: a new starting wage or tax rate would shift results here.
// The field is a plain function pointer, which a lambda converts to only if it captures nothing.
struct FactorCase {
    const char* name;
    int factor;
    void (*setUp)(CKingdomPolicy&);
    float expected;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.name; }

class FactorTest : public ::testing::TestWithParam<FactorCase> {};

TEST_P(FactorTest, FactorFromThePolicy)
{
    const FactorCase& c = GetParam();
    CKingdomPolicy p;
    c.setUp(p);
    p.UpdateOpinion();
    EXPECT_NEAR(p.factor[c.factor], c.expected, 1e-5);
}

// The factors do not answer evenly to both directions. From the starting wage of 500, 20 more
// lifts the wage factor from 0.8 to 0.9, but 20 less drops it to 0.6. A tax rate ten points over
// the starting 0.08 costs 0.015, while a lower one gains nothing.
INSTANTIATE_TEST_SUITE_P(
    Factors, FactorTest,
    ::testing::Values(
        FactorCase{"TaxTenPointsAboveExpected", kFactorTax, [](CKingdomPolicy& p) { p.taxRate = 0.18f; }, 0.785f},
        FactorCase{"TaxBelowExpectedChangesNothing", kFactorTax, [](CKingdomPolicy& p) { p.taxRate = 0.01f; }, 0.8f},
        FactorCase{"WageAboveExpected", kFactorWage, [](CKingdomPolicy& p) { p.wage = 520; }, 0.9f},
        FactorCase{"WageBelowExpected", kFactorWage, [](CKingdomPolicy& p) { p.wage = 480; }, 0.6f},
        FactorCase{"JobsShort", kFactorJobs,
                   [](CKingdomPolicy& p) {
                       p.population = 2000;
                       p.jobs = 1000;
                   },
                   0.9f},
        FactorCase{"SecurityShort", kFactorSecurity, [](CKingdomPolicy& p) { p.populationHundredth = 1000; }, 0.9f},
        FactorCase{"EducationAbove", kFactorEducation,
                   [](CKingdomPolicy& p) {
                       // Education counts in relation to the population: 1100 for 10000 people is
                       // 11 percent, which lifts the factor from 0.8 to 0.9.
                       p.population = 10000;
                       p.education = 1100;
                   },
                   0.9f},
        FactorCase{"EducationBelow", kFactorEducation, [](CKingdomPolicy& p) { p.population = 100000; }, 0.7f},
        FactorCase{"FoodShort", kFactorFood, [](CKingdomPolicy& p) { p.population = 2000; }, 0.9f},
        FactorCase{"WaterEnough", kFactorWater,
                   [](CKingdomPolicy& p) {
                       p.population = 2000;
                       p.water = 2000;
                   },
                   1.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// The eight terms add up to 6.9, and 6.9 / 9 is about 0.767. The divisor is one more than the
// number of terms, so eight terms of 1 would give 8/9 and not 1.
TEST(PolicyTest, OpinionIsTheFactorsAndCultureOverNine)
{
    CKingdomPolicy p;
    p.share[kShareCulture] = 250;
    p.UpdateOpinion();
    // tax 0.8, wage 0.8, jobs 1, security 1, education 0.8, food 1, water 1, culture 0.5.
    EXPECT_NEAR(p.opinion, (0.8f + 0.8f + 1 + 1 + 0.8f + 1 + 1 + 0.5f) / 9, 1e-6);
}

// The modifiers stand in the order development, military, technology, culture, the order in which
// the test reads the rates.
struct RateCase {
    const char* name;
    BYTE projects[3];
    float modifiers[4];
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class RateModifierTest : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateModifierTest, ProjectsTurnTheModifiers)
{
    const RateCase& c = GetParam();
    CKingdomPolicy p;
    for (int i = 0; i < 3; ++i)
        p.project[i].number = c.projects[i];
    // Only development gets a share, and 500 gives it a base rate of 0.5. The other three rates
    // are then the bare modifiers, which also shows that a rate may go below 0.
    p.share[kShareDevelopment] = 500;
    EXPECT_NEAR(p.GetDevelopmentRate(), 0.5f + c.modifiers[0], 1e-6);
    EXPECT_NEAR(p.GetMilitaryRate(), c.modifiers[1], 1e-6);
    EXPECT_NEAR(p.GetTechnologyRate(), c.modifiers[2], 1e-6);
    EXPECT_NEAR(p.GetCultureRate(), c.modifiers[3], 1e-6);
}

// Each project adds 0.1 to its own field and takes 0.1 from the other three. Projects 3 and 15
// together leave military at 0.1 - 0.1 = 0, culture likewise, and development and technology at
// -0.2. The number 127 fills a slot without effect.
INSTANTIATE_TEST_SUITE_P(Projects, RateModifierTest,
                         ::testing::Values(RateCase{"None", {127, 127, 127}, {0, 0, 0, 0}},
                                           RateCase{"OneDevelopment", {2, 127, 127}, {0.1f, -0.1f, -0.1f, -0.1f}},
                                           RateCase{"MilitaryAndCulture", {3, 15, 127}, {-0.2f, 0, -0.2f, 0}},
                                           RateCase{"ThreeTechnology", {8, 9, 11}, {-0.3f, -0.3f, 0.3f, -0.3f}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits themselves do not pass: an opinion of 50 fails the high test and 50.5 passes with the
// same shares. For the low test a single share at 30 is enough to fail, although the other three
// stay at 61.
TEST(PolicyTest, PolicyTestsAreStrict)
{
    CKingdomPolicy p;
    for (float& s : p.share)
        s = 61;
    p.opinion = 50.0f;
    EXPECT_FALSE(p.CheckPolicyHigh());
    p.opinion = 50.5f;
    EXPECT_TRUE(p.CheckPolicyHigh());
    EXPECT_TRUE(p.CheckPolicyLow());
    p.share[2] = 30.0f;
    EXPECT_FALSE(p.CheckPolicyLow());
}

// Barrier links: posts on one row x = 10, along y.
struct LinkCase {
    const char* name;
    int posts[2];
    int blocked;  // an occupied cell between them, or -1
    int blockedValue;
    int linked[3];  // cells that carry bit 4 (-1: none)
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class BarrierLinkTest : public ::testing::TestWithParam<LinkCase> {};

// The whole row is checked, so a link in an unexpected cell fails as well as a missing one. The
// neighbouring row x = 9 must stay empty, which shows that links do not spill sideways.
TEST_P(BarrierLinkTest, LinksBetweenPostsInARow)
{
    const LinkCase& c = GetParam();
    CKingdomGrid grid;
    for (int y : c.posts)
        grid.SetPost(10, y, kBarrierPost);
    // A blocked value of -1 leaves the grid as it is; any other is the y of the cell to fill
    // before the links are marked.
    if (c.blocked >= 0)
        grid.Set(10, c.blocked, c.blockedValue);
    grid.MarkBarrierLinks();
    for (int y = 0; y < kMapCells; ++y) {
        bool expected = false;
        // The -1 entries never match, because y starts at 0, so a case may name fewer than three
        // cells.
        for (int l : c.linked)
            expected = expected || l == y;
        EXPECT_EQ(grid.GetLink(10, y), expected ? kLinkAlongY : 0) << "cell " << y;
        EXPECT_EQ(grid.GetLink(9, y), 0);
    }
}

// Posts at 20 and 24 put one link in the middle, at 22. Adjacent posts have no cell between them,
// and the link for 20 and 21 lands on 21, the cell of the second post. Ten apart, the links come
// at 22, 25 and 28.
INSTANTIATE_TEST_SUITE_P(
    Rows, BarrierLinkTest,
    ::testing::Values(LinkCase{"FourApart", {20, 24}, -1, 0, {22, -1, -1}},
                      LinkCase{"FourApartBlocked", {20, 24}, 22, 12, {-1, -1, -1}},
                      LinkCase{"BarricadeCellsDoNotBlock", {20, 24}, 22, kBarricadeType, {22, -1, -1}},
                      LinkCase{"OneApart", {20, 21}, -1, 0, {21, -1, -1}},
                      LinkCase{"TwoApart", {20, 22}, -1, 0, {21, -1, -1}},
                      LinkCase{"TenApart", {20, 30}, -1, 0, {22, 25, 28}}),
    [](const auto& info) { return std::string(info.param.name); });

// The pair 60 and 100 is linked from 62 to 98, two cells in from either post. Cell 102 lies midway
// between 100 and 104, where a pair standing alone would get its link.
TEST(BarrierLinkTest, ARowEndsWhenTheNextSpanWouldPassTheEdge)
{
    CKingdomGrid grid;
    for (int y : {60, 100, 104})
        grid.SetPost(10, y, kBarrierPost);
    grid.MarkBarrierLinks();
    EXPECT_EQ(grid.GetLink(10, 62), kLinkAlongY);
    EXPECT_EQ(grid.GetLink(10, 98), kLinkAlongY);
    // 60 + 2 x 40 passes 127: the pair 100-104 is never looked at.
    EXPECT_EQ(grid.GetLink(10, 102), 0);
}

// The occupied cell at x = 32 is of the barricade type, so it does not break the span, and it
// carries the link itself. The direction shows in the value: kLinkAlongX here, against kLinkAlongY
// for posts that differ in y.
TEST(BarrierLinkTest, ColumnsLinkAlongX)
{
    CKingdomGrid grid;
    grid.SetPost(30, 5, kBarrierPost);
    grid.SetPost(34, 5, kBarrierPost);
    grid.Set(32, 5, kBarricadeType);
    grid.MarkBarrierLinks();
    EXPECT_EQ(grid.GetLink(32, 5), kLinkAlongX);
    EXPECT_EQ(grid.GetLink(31, 5), 0);
}

}  // namespace

// The comparison is strict: money equal to the cost does not pay for a project, and its slot is
// emptied.
TEST_F(KingdomFixture, AProjectCostingAllTheMoneyIsDropped)
{
    CKingdomPolicy& p = g_KingdomPolicy;
    p.project[0].number = 0;
    p.project[1].number = 5;
    p.money = static_cast<float>(kingdom->GetProjectCost(0));
    kingdom->EconomyTick(0);
    EXPECT_EQ(p.project[0].number, kNoProject);
    // The second is dearer than what is left.
    EXPECT_EQ(p.project[1].number, kingdom->GetProjectCost(5) < p.money ? 5 : kNoProject);
    // With ample money the project keeps its slot and is charged. The exact difference shows that
    // nothing else was paid in this tick, neither for the two earlier slots nor for any time
    // passed.
    p.project[2].number = 1;
    p.money = 1e6f;
    kingdom->EconomyTick(0);
    EXPECT_EQ(p.project[2].number, 1);
    EXPECT_EQ(p.money, 1e6f - kingdom->GetProjectCost(1));
}

// Jobs and power come from the running plant alone, and the plant's own upkeep is taken off its
// output. The free population still loses the staff of both buildings, so stopping the school does
// not release its people.
TEST_F(KingdomFixture, TickSumsOutputsAndPowerAndAddsForce)
{
    CColonyObject* plant = Insert(kPlant1, 10, 10);
    CColonyObject* school = Insert(kSchool, 40, 40);
    ASSERT_NE(plant, nullptr);
    Finish(plant);
    Finish(school);
    school->m_bRunning = 0;  // a stopped building pays no power and needs no staff
    float force = g_KingdomPolicy.force;
    kingdom->EconomyTick(600000);
    CKingdomPolicy& p = g_KingdomPolicy;
    EXPECT_FLOAT_EQ(p.jobs, plant->GetStaffNeeded());
    EXPECT_FLOAT_EQ(p.power, plant->GetPowerOutput() - plant->m_fUpkeepPower);
    // A float near 11120 moves in steps of about 0.001, so a gain of 0.2 cannot be stored exactly
    // and the tolerance has to be wider than for the small values.
    EXPECT_NEAR(p.force, force + 0.2f, 2e-3);
    EXPECT_FLOAT_EQ(p.freePopulation, p.population - plant->GetStaff() - school->GetStaff());
}

TEST_F(KingdomFixture, TechnologyHalfBuildsInTwoThirdsOfTheTime)
{
    g_KingdomPolicy.share[kShareTechnology] = 500;
    CColonyObject* school = Insert(kSchool, 40, 40);
    const int elapsed = 600000;
    int ticks = 0;
    // The limit of 1000 ticks turns a building that never finishes into a failed check instead of
    // an endless test.
    while (school->m_bBuilding && ticks < 1000) {
        kingdom->EconomyTick(elapsed);
        ++ticks;
    }
    // Each tick adds elapsed and elapsed x 0.5.
    EXPECT_EQ(ticks, static_cast<int>(std::ceil(school->m_fBuildTime / (elapsed * 1.5))));
    EXPECT_EQ(GetStandingCountOfType(kSchool), 1);
}

struct DurabilityCase {
    const char* name;
    float durability;  // of 100
    bool running;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const DurabilityCase& c, std::ostream* os) { *os << c.name; }

// KingdomFixture is already a GoogleTest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class StopAtTwentyTest : public KingdomFixture, public ::testing::WithParamInterface<DurabilityCase> {};

TEST_P(StopAtTwentyTest, ABuildingAtTwentyPercentStops)
{
    const DurabilityCase& c = GetParam();
    CColonyObject* school = Insert(kSchool, 40, 40);
    Finish(school);
    // With a maximum of 100 the durability reads directly as a percentage, whatever the school's
    // own maximum is.
    school->m_fMaxDurability = 100;
    school->m_fDurability = c.durability;
    kingdom->EconomyTick(600000);
    EXPECT_EQ(school->m_bRunning != 0, c.running);
}

INSTANTIATE_TEST_SUITE_P(Durability, StopAtTwentyTest,
                         ::testing::Values(DurabilityCase{"TwentyOnePercentRuns", 21, true},
                                           DurabilityCase{"TwentyPercentStops", 20, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DistanceCase {
    const char* name;
    int dx, dy;
    bool flag;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

class NeighbourhoodTest : public KingdomFixture, public ::testing::WithParamInterface<DistanceCase> {};

TEST_P(NeighbourhoodTest, ASchoolWithinFifteenCellsSetsTheEducationFlag)
{
    const DistanceCase& c = GetParam();
    CColonyObject* home = Insert(kHome1, 40, 40);
    CColonyObject* proto = Prototype(kSchool);
    // Centres (x + w/2, y + h/2) the given distance apart.
    int hx = 40 + home->m_nW / 2, hy = 40 + home->m_nH / 2;
    // The new building's half size is taken off because Insert wants the corner cell. The halves
    // are rounded down on both sides in the same way, so the centres end exactly dx and dy apart.
    Insert(kSchool, hx + c.dx - proto->m_nW / 2, hy + c.dy - proto->m_nH / 2);
    // The array starts with indeterminate values, so ScanNeighbourhood has to write all eight
    // flags, the zeros included.
    BYTE flags[8];
    kingdom->ScanNeighbourhood(*home, flags);
    EXPECT_EQ(flags[0], c.flag ? 1 : 0);
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ(flags[i], 0) << i;
}

// The distance is a straight line and 15 itself still counts: 9 and 12 give the root of 225,
// exactly 15, while 15 and 1 give about 15.03 and fall outside.
INSTANTIATE_TEST_SUITE_P(Distances, NeighbourhoodTest,
                         ::testing::Values(DistanceCase{"ExactlyFifteen", 15, 0, true},
                                           DistanceCase{"NineTwelve", 9, 12, true},
                                           DistanceCase{"JustOverFifteen", 15, 1, false},
                                           DistanceCase{"Sixteen", 0, 16, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KingdomFixture, NeighbourhoodGroupsAndItsOwnTypeNotCounted)
{
    CColonyObject* shop = Insert(kShop1, 40, 40);
    Insert(kShop1, 46, 40);           // no group
    Insert(20, 40, 46);               // logistics centre: flags 4 and 5
    Insert(kFactory1, 34, 40);        // flag 2
    Insert(kLetom1, 40, 34);          // flag 6
    Insert(45, 50, 50);               // the DNA lab is not military
    BYTE flags[8];
    kingdom->ScanNeighbourhood(*shop, flags);
    const BYTE expected[8] = {0, 0, 1, 0, 1, 1, 1, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(flags[i], expected[i]) << i;
}

// The staffing limit lies between 29 and 31 percent of the need. Both barricades start above it
// and form a linked pair.
TEST_F(KingdomFixture, AnUnderStaffedBarricadeIsNoPost)
{
    CColonyObject* a = Insert(kBarricade, 10, 20);
    CColonyObject* b = Insert(kBarricade, 10, 24);
    a->SetStaff(a->GetStaffNeeded() * 0.31f);
    b->SetStaff(b->GetStaffNeeded() * 0.31f);
    kingdom->EconomyTick(0);
    EXPECT_EQ(kingdom->GetGrid().GetPost(10, 20), kBarrierPost);
    EXPECT_EQ(kingdom->GetGrid().GetLink(10, 22), kLinkAlongY);
    // Only one barricade drops below the limit, yet the next tick must clear both its post and the
    // link. Marks left from the earlier tick would keep a barrier standing that is no longer
    // manned.
    b->SetStaff(b->GetStaffNeeded() * 0.29f);
    kingdom->EconomyTick(0);
    EXPECT_EQ(kingdom->GetGrid().GetPost(10, 24), 0);
    EXPECT_EQ(kingdom->GetGrid().GetLink(10, 22), 0);
}

// The slot is cleared before any price is taken for number 40. With no time elapsed, the unchanged
// money shows that the bad number cost nothing.
TEST_F(KingdomFixture, AProjectNumberOutsideTheTableEmptiesItsSlotUnpaid)
{
    CKingdomPolicy& p = g_KingdomPolicy;
    p.project[0].number = 40;
    p.project[1].number = kNoProject;
    float money = p.money;
    kingdom->EconomyTick(0);
    EXPECT_EQ(p.project[0].number, kNoProject);
    EXPECT_EQ(p.money, money);
}

TEST_F(KingdomFixture, GeyserHandlesBelowEightTakeNoPartInTheTick)
{
    // Handle 1 holds a school here: the tick leaves it alone; handle 8 is updated.
    auto first = CreateBuilding(kSchool, 10, 10);
    auto eighth = CreateBuilding(kSchool, 40, 40);
    // The raw pointers are taken before the moves, since the table owns the buildings afterwards
    // and first and eighth are left empty.
    CColonyObject* a = first.get();
    CColonyObject* b = eighth.get();
    ASSERT_TRUE(kingdom->GetObjectTable().InsertAt(1, std::move(first), 0));
    ASSERT_TRUE(kingdom->GetObjectTable().InsertAt(8, std::move(eighth), 0));
    kingdom->EconomyTick(600000);
    EXPECT_EQ(a->m_fBuildProgress, 0);
    EXPECT_GT(b->m_fBuildProgress, 0);
}
