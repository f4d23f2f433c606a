// The colony objects and buildings on their own, without a display: the
// construction step, the building's tick (repair, staff, production, upkeep),
// collapse and the standing counts, the homes', shops' and factories' looks,
// and what the classes feed into the kingdom's sums.
#include "client/colony/Building.h"
#include "client/colony/BuildingClasses.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"
#include "platform/Headless.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Creates colony objects by type number, sets their fields by hand, runs Update for a chosen time
// and compares the results. Those show up in the object itself, in the global g_KingdomPolicy, in
// the message log or in the queue of clouds. As these globals outlive a test, the BuildingTest
// fixture resets most of them before and after each one, and the parameterised fixtures inherit
// that. Make gives a building under construction, and MakeFinished gives one that is ready for its
// normal tick.
constexpr int kSecond = 600000;  // tick units of one second of play

// The numbers CreateBuilding takes. A few types without a name here appear as plain numbers in the
// tests.
constexpr int kHome1 = 1, kHome2 = 2, kFood1 = 4, kSchool = 8, kShop1 = 12, kFactory1 = 15, kFactory3 = 17,
              kCooperative = 18, kStorage = 19, kLogistics = 20, kItemStorage = 21, kBank = 22, kLetom1 = 27,
              kGas1 = 30, kGas3 = 32, kPlant1 = 36, kPolice = 38, kBarricade = 40, kBunker = 41, kTurret = 42,
              kBattery = 43, kDnaLab = 45, kBarrack = 46, kTrainingCamp = 47, kPark = 48;

class BuildingTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Policy, log and season are global and the standing counts belong to the classes, so one
    // test's leftovers could change the next one's results. The cloud queue is not included: tests
    // that count clouds drain it themselves.
    static void Reset()
    {
        g_KingdomPolicy = CKingdomPolicy();
        g_MessageLog = CMessageLog();
        ResetStandingCounts();
        SetSeason(0);
    }
    // A failed creation is only reported and the null pointer is still returned, so a test that
    // uses it would crash after the message.
    static std::unique_ptr<CColonyObject> Make(int type, int x = 10, int y = 10)
    {
        std::unique_ptr<CColonyObject> o = CreateBuilding(type, x, y);
        EXPECT_NE(o, nullptr) << type;
        return o;
    }
    // Finished, undamaged and standing.
    static std::unique_ptr<CColonyObject> MakeFinished(int type, int x = 10, int y = 10)
    {
        std::unique_ptr<CColonyObject> o = Make(type, x, y);
        o->m_fBuildProgress = o->m_fBuildTime;
        o->m_bBuilding = 0;
        o->m_fDurability = o->m_fMaxDurability;
        // No construction step runs here, so the building has to be added to its class's standing
        // count by hand. Without this, the collapse tests would start from the wrong count.
        o->AddStanding();
        return o;
    }
    // An unchecked cast, valid only for types that really derive from CBuilding. It is needed for
    // members such as m_fMaxOutput that the base class does not offer.
    static CBuilding& AsBuilding(CColonyObject& o) { return static_cast<CBuilding&>(o); }
    // Stocks far above any upkeep.
    static void Stock(float amount = 1e6f)
    {
        CKingdomPolicy& p = g_KingdomPolicy;
        // A float near one million still resolves steps of 1/16, so an upkeep of 1 remains
        // visible. From about 16.8 million on, subtracting 1 could be lost to rounding.
        p.money = p.letom = p.gas = p.lidium = amount;
    }
};

// ---- Factory and class statics -----------------------------------------------------------

TEST_F(BuildingTest, FactoryMakesEveryTypeWithItsNumberAndRefusesOthers)
{
    // Walks through the full range of valid types. The loop further down tries the numbers just
    // outside both ends.
    for (int type = 1; type <= 52; ++type) {
        std::unique_ptr<CColonyObject> o = CreateBuilding(type, 3, 4);
        ASSERT_NE(o, nullptr) << type;
        EXPECT_EQ(o->GetTypeNumber(), type);
        EXPECT_STREQ(o->GetName(), K(GetBuildingClassName(type)));
        EXPECT_EQ(o->m_nX, 3);
        EXPECT_EQ(o->m_nY, 4);
        // Every building starts under construction, running, not repairing.
        EXPECT_EQ(o->m_bBuilding, 1);
        EXPECT_EQ(o->m_bRunning, 1);
        EXPECT_EQ(o->m_bStanding, 1);
        EXPECT_EQ(o->m_bRepair, 0);
    }
    for (int type : {-1, 0, 53, 255})
        EXPECT_EQ(CreateBuilding(type, 0, 0), nullptr) << type;
}

TEST_F(BuildingTest, TypeNumbersStartAtTheFactoryNumberBeforeAnyObject)
{
    // A map generated before the first geyser marks geyser cells 52, not 0.
    EXPECT_EQ(CGeyser::GetClassTypeNumber(), 52);
    EXPECT_EQ(CHeavenlyMusic::GetClassTypeNumber(), 51);
    EXPECT_EQ(CHome1::GetClassTypeNumber(), 1);
}

TEST_F(BuildingTest, InstanceCountsFollowTheObjects)
{
    // The count is shared by the class, so the test compares with its starting value instead of
    // assuming zero.
    int before = CSchool::GetInstanceCount();
    {
        auto a = Make(kSchool);
        auto b = Make(kSchool);
        EXPECT_EQ(CSchool::GetInstanceCount(), before + 2);
    }
    EXPECT_EQ(CSchool::GetInstanceCount(), before);
}

TEST_F(BuildingTest, FootprintIndexNamesTheRoadPad)
{
    // Width and height are not interchangeable: 6 x 4 has index 3, while 4 x 6 is unlisted and
    // falls back to 0, as does 3 x 3. Index 0 is also the proper answer for 2 x 2.
    struct Case {
        int w, h, index;
    } cases[] = {{2, 2, 0}, {4, 4, 1}, {6, 6, 2}, {6, 4, 3}, {8, 4, 4}, {8, 8, 5}, {4, 6, 0}, {3, 3, 0}};
    // The geyser only serves as an object whose footprint can be set freely.
    CGeyser g(0, 0);
    for (const Case& c : cases) {
        g.SetFootprint(c.w, c.h, 1);
        EXPECT_EQ(g.m_nFootprintIndex, c.index) << c.w << "x" << c.h;
    }
}

// ---- Construction ------------------------------------------------------------------------

TEST_F(BuildingTest, HalfBuiltSixByFourOfFourLevelsShows48ScaffoldBlocks)
{
    auto home = Make(kHome2);  // 6 x 4 cells, 4 levels
    ASSERT_EQ(home->m_nW * home->m_nH * home->m_nLevels, 96);
    // Half the build time puts up half of the 96 blocks, which is 48. Update answers 1 while the
    // object is still under construction and 0 once it is finished.
    EXPECT_EQ(home->Update(static_cast<int>(home->m_fBuildTime / 2)), 1);
    EXPECT_EQ(home->m_nScaffoldBlocks, 48);
    EXPECT_EQ(home->m_bBuilding, 1);
}

TEST_F(BuildingTest, StoppedConstructionPauses)
{
    auto home = Make(kHome1);
    // Clearing the running flag halts the construction step too, so a whole second adds no
    // progress.
    home->m_bRunning = 0;
    home->Update(kSecond);
    EXPECT_EQ(home->m_fBuildProgress, 0);
}

struct CompletionCase {
    const char* name;
    int type;
    std::vector<std::string> lines;  // UTF-8, newest first
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

class CompletionMessages : public BuildingTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionMessages, FollowTheNameAndHelpText)
{
    const CompletionCase& c = GetParam();
    auto o = Make(c.type);
    // A single tick as long as the build time finishes the building, and that is when the messages
    // are written.
    o->Update(static_cast<int>(o->m_fBuildTime));
    ASSERT_EQ(o->m_bBuilding, 0);
    for (size_t i = 0; i < c.lines.size(); ++i)
        EXPECT_EQ(Cp949ToUtf8(g_MessageLog.GetLine(static_cast<int>(i))), c.lines[i]) << i;
    // The line after the last expected one must be empty, which catches extra messages.
    EXPECT_STREQ(g_MessageLog.GetLine(static_cast<int>(c.lines.size())), "");
}

INSTANTIATE_TEST_SUITE_P(
    Buildings, CompletionMessages,
    ::testing::Values(
        CompletionCase{"ItemStorage", kItemStorage, {"아이템보관소 건물이 완성되었습니다."}},
        CompletionCase{
            "Bank", kBank, {"은행을 더블클릭하면 은행을 이용할 수 있읍니다.", "은행 건물이 완성되었습니다."}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Efficiency --------------------------------------------------------------------------

TEST_F(BuildingTest, NoStaffTermWithoutStaffNeed)
{
    // The three weights are set by hand to make the sum plain: 0.6 x 0.5 for durability plus 0.2 x
    // 0.5 for opinion is 0.4. The staff weight adds nothing and is not shared out among the
    // others.
    auto home = MakeFinished(kHome1);
    home->m_fWeightDurability = 0.6f;
    home->m_fWeightStaff = 0.2f;
    home->m_fWeightOpinion = 0.2f;
    home->m_fDurability = home->m_fMaxDurability / 2;
    g_KingdomPolicy.opinion = 0.5f;
    EXPECT_NEAR(home->GetEfficiency(), 0.4f, 1e-6);
}

TEST_F(BuildingTest, StaffRatioOfABuildingThatNeedsNoStaffIsZero)
{
    auto home = MakeFinished(kHome1);
    // With a need of zero the ratio has to be a plain 0 and not a division by zero, even when
    // staff has been assigned.
    ASSERT_EQ(home->GetStaffNeeded(), 0);
    EXPECT_EQ(home->GetStaffRatio(), 0);
    home->SetStaff(5);
    EXPECT_EQ(home->GetStaffRatio(), 0);
    auto school = MakeFinished(kSchool);
    // The school needs 500 people, so a quarter is 125 and the ratio 0.25.
    school->SetStaff(school->GetStaffNeeded() / 4);
    EXPECT_FLOAT_EQ(school->GetStaffRatio(), 0.25f);
}

// ---- The building's tick -----------------------------------------------------------------

TEST_F(BuildingTest, StoppedBuildingReleasesStaffAStepATimeAndNeitherMakesNorPays)
{
    Stock();
    auto school = MakeFinished(kSchool);
    // At 60 people a second, the first tick leaves 40 and frees 60. The second frees just the 40
    // that remain, so all 100 end up in the free population.
    school->SetStaff(100);
    school->m_bRunning = 0;
    EXPECT_EQ(school->Update(kSecond), 0);  // step 60 people
    EXPECT_FLOAT_EQ(school->GetStaff(), 40);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.freePopulation, 60);
    EXPECT_EQ(school->GetOutput(), 0);
    // Compared exactly, because a stopped building must not take even a small upkeep.
    EXPECT_EQ(g_KingdomPolicy.money, 1e6f);
    school->Update(kSecond);
    EXPECT_EQ(school->GetStaff(), 0);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.freePopulation, 100);
}

TEST_F(BuildingTest, HiringTakesAStepAndNeverMoreThanTheNeed)
{
    Stock();
    // Plenty of free people, so only the need and the step limit how many are hired. The first
    // building takes its 10 although the step would allow 60, and the school takes 60 although it
    // needs 500.
    g_KingdomPolicy.freePopulation = 1000;
    auto water = MakeFinished(6);  // needs 10
    water->Update(kSecond);
    EXPECT_FLOAT_EQ(water->GetStaff(), 10);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.freePopulation, 990);
    auto school = MakeFinished(kSchool);  // needs 500
    school->Update(kSecond);
    EXPECT_FLOAT_EQ(school->GetStaff(), 60);
}

// One tick of staffing, before and after. A negative free population is a shortage that buildings
// have to cover from their staff.
struct StaffCase {
    const char* name;
    int type;
    float staff;
    float freeBefore;
    float staffAfter;
    float freeAfter;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const StaffCase& c, std::ostream* os) { *os << c.name; }

class Dismissal : public BuildingTest, public ::testing::WithParamInterface<StaffCase> {};

// Free people go only to buildings that need them; a shortage takes a step of
// staff and keeps back what the shortage did not need.
TEST_P(Dismissal, KeepsFreePeopleWhereTheyAre)
{
    // Staff and free people together stay the same over the tick in every case, since people only
    // move between the two.
    const StaffCase& c = GetParam();
    Stock();
    auto o = MakeFinished(c.type);
    o->SetStaff(c.staff);
    g_KingdomPolicy.freePopulation = c.freeBefore;
    o->Update(kSecond);
    EXPECT_FLOAT_EQ(o->GetStaff(), c.staffAfter);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.freePopulation, c.freeAfter);
}

// One second moves at most 60 people. With 100 staff and a shortage of 10, ten leave and the free
// population ends at 0. A shortage of 200 takes the full 60, leaving 40 and -140. A staff of 20
// can give only 20, leaving 0 and -180.
INSTANTIATE_TEST_SUITE_P(
    Staff, Dismissal,
    ::testing::Values(StaffCase{"HomeTakesNobody", kHome1, 0, 100, 0, 100},
                      StaffCase{"FullBuildingTakesNobody", kSchool, 500, 50, 500, 50},
                      StaffCase{"ShortageOfTenTakesTen", kSchool, 100, -10, 90, 0},
                      StaffCase{"ShortageBeyondAStepTakesAStep", kSchool, 100, -200, 40, -140},
                      StaffCase{"ShortageTakesAllOfASmallStaff", kSchool, 20, -200, 0, -180}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, RepairOfHalfDurabilityTakesFiftySteps)
{
    Stock(10000);
    auto plant = MakeFinished(kPolice);  // maximum durability 50
    ASSERT_EQ(plant->m_fMaxDurability, 50);
    plant->m_fDurability = 25;
    plant->m_bRepair = 1;
    plant->m_bRunning = 0;  // no upkeep: only the repair spends money
    plant->Update(kSecond);
    // The missing 25 points cost 250, ten for each point. A second is long enough for the entire
    // repair.
    EXPECT_FLOAT_EQ(g_KingdomPolicy.money, 10000 - 250);
    EXPECT_FLOAT_EQ(plant->m_fDurability, 50);
    // Repair switches itself off once the durability is back at its maximum.
    EXPECT_EQ(plant->m_bRepair, 0);
}

TEST_F(BuildingTest, RepairWithoutMoneyRepairsNothingAndStaysOn)
{
    Stock();
    // Less than the price of a single point. The money must stay untouched and the repair flag
    // set, so that work can go on when money comes in.
    g_KingdomPolicy.money = 5;
    auto plant = MakeFinished(kPolice);
    plant->m_fDurability = 25;
    plant->m_bRepair = 1;
    plant->m_bRunning = 0;
    plant->Update(kSecond);
    EXPECT_EQ(g_KingdomPolicy.money, 5);
    EXPECT_EQ(plant->m_fDurability, 25);
    EXPECT_EQ(plant->m_bRepair, 1);
}

// staffShare is the part of the needed staff that is present during the tick.
struct ProductionCase {
    const char* name;
    float staffShare;
    bool produces;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ProductionCase& c, std::ostream* os) { *os << c.name; }

class Production : public BuildingTest, public ::testing::WithParamInterface<ProductionCase> {};

TEST_P(Production, NeedsThirtyPercentStaff)
{
    Stock();
    g_KingdomPolicy.opinion = 10;  // efficiency far above 1
    auto school = MakeFinished(kSchool);
    // The need of 500 makes this 145, 150 or 500 people. Nobody is free after the reset, so the
    // tick cannot hire and shift the share. Exactly 30 percent already counts as enough.
    school->SetStaff(school->GetStaffNeeded() * GetParam().staffShare);
    school->Update(kSecond);
    if (GetParam().produces)
        EXPECT_GT(school->GetOutput(), 0);
    else
        EXPECT_EQ(school->GetOutput(), 0);
    EXPECT_LE(school->GetOutput(), AsBuilding(*school).m_fMaxOutput);
}

INSTANTIATE_TEST_SUITE_P(Buildings, Production,
                         ::testing::Values(ProductionCase{"TwentyNinePercent", 0.29f, false},
                                           ProductionCase{"ThirtyPercent", 0.3f, true},
                                           ProductionCase{"Full", 1.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, OutputIsClampedToTheMaximum)
{
    Stock();
    g_KingdomPolicy.opinion = 100;
    auto school = MakeFinished(kSchool);
    school->SetStaff(school->GetStaffNeeded());
    // Ten seconds at a very high opinion would carry the output well past the limit, so equality
    // shows that it is cut there.
    school->Update(kSecond * 10);
    EXPECT_EQ(school->GetOutput(), AsBuilding(*school).m_fMaxOutput);
}

// Stocks before and after one tick, listed in the order in which they are paid, and the durability
// lost.
struct UpkeepCase {
    const char* name;
    float money, letom, gas, lidium;
    float moneyAfter, letomAfter, gasAfter, lidiumAfter;
    float wear;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const UpkeepCase& c, std::ostream* os) { *os << c.name; }

class Upkeep : public BuildingTest, public ::testing::WithParamInterface<UpkeepCase> {};

// Each item is paid only when strictly below the stock; an unpaid one wears
// the building by 1 and the items after it are not asked.
TEST_P(Upkeep, PaysInOrderUntilOneFails)
{
    const UpkeepCase& c = GetParam();
    CKingdomPolicy& p = g_KingdomPolicy;
    p.money = c.money;
    p.letom = c.letom;
    p.gas = c.gas;
    p.lidium = c.lidium;
    // The school has no staff and nobody is free to be hired, yet a running building owes its
    // upkeep all the same.
    auto school = MakeFinished(kSchool);
    float before = school->m_fDurability;
    school->Update(kSecond);
    EXPECT_EQ(p.money, c.moneyAfter);
    EXPECT_EQ(p.letom, c.letomAfter);
    EXPECT_EQ(p.gas, c.gasAfter);
    EXPECT_EQ(p.lidium, c.lidiumAfter);
    EXPECT_EQ(before - school->m_fDurability, c.wear);
}

// The upkeep is 1 of each stock. In the case with 0.5 letom, money is paid first and drops to 9,
// then letom falls short, so gas and lidium stay at 10 and the building wears by 1. A stock of
// exactly 1 is not enough either.
INSTANTIATE_TEST_SUITE_P(
    Buildings, Upkeep,
    ::testing::Values(UpkeepCase{"AllPaid", 10, 10, 10, 10, 9, 9, 9, 9, 0},
                      UpkeepCase{"MoneyEqualToUpkeep", 1, 10, 10, 10, 1, 10, 10, 10, 1},
                      UpkeepCase{"LetomShort", 10, 0.5f, 10, 10, 9, 0.5f, 10, 10, 1},
                      UpkeepCase{"GasShort", 10, 10, 1, 10, 9, 9, 1, 10, 1},
                      UpkeepCase{"LidiumShort", 10, 10, 10, 0, 9, 9, 9, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, UnpaidUpkeepWearsDownToTheStopAndNeverCollapses)
{
    g_KingdomPolicy.money = 0;
    auto school = MakeFinished(kSchool);  // durability 30: stops at 6
    int ticks = 0;
    // At 1 point a tick it takes 24 ticks to get from 30 to 6. The limit of 100 ends the loop if
    // the building never stops.
    while (school->m_bRunning && ticks < 100) {
        school->Update(kSecond);
        ++ticks;
    }
    EXPECT_EQ(school->m_fDurability, 6);
    for (int i = 0; i < 10; ++i)
        school->Update(kSecond);
    EXPECT_EQ(school->m_fDurability, 6);
    EXPECT_EQ(school->m_bStanding, 1);
    // Switching it back on by hand does not help while the durability is still at the stop level:
    // the next tick turns it off again.
    school->m_bRunning = 1;
    school->Update(kSecond);
    EXPECT_EQ(school->m_bRunning, 0);
}

// ---- Collapse and the standing count -----------------------------------------------------

TEST_F(BuildingTest, CollapseOfAFinishedBuildingLeavesTheCount)
{
    auto school = MakeFinished(kSchool, 4, 6);
    // Makes sure that the building was counted, otherwise a count of 0 after the collapse would
    // prove nothing.
    ASSERT_EQ(CSchool::GetStandingCount(), 1);
    school->Collapse();
    EXPECT_EQ(CSchool::GetStandingCount(), 0);
    EXPECT_EQ(school->m_bStanding, 0);
    // A ruin carries the construction flag again, so its tick takes the construction path and no
    // longer staffs, produces or pays.
    EXPECT_EQ(school->m_bBuilding, 1);
    EXPECT_EQ(school->m_nSinkCounter, 3000);
    EXPECT_EQ(school->m_nSinkTotal, 3000);
    // A 6 x 6 footprint: the puffs at the middle and at a quarter.
    EXPECT_EQ(school->m_nSmokeX[0], 300);
    EXPECT_EQ(school->m_nSmokeY[0], 300);
    EXPECT_EQ(school->m_nSmokeX[1], 150);
    EXPECT_EQ(school->m_nSmokeY[1], 150);
    school->Collapse();  // a ruin does not collapse twice
    EXPECT_EQ(CSchool::GetStandingCount(), 0);
    // The ruin's tick is the construction step, which has nothing left to do.
    EXPECT_EQ(school->Update(kSecond), 1);
    EXPECT_EQ(CSchool::GetStandingCount(), 0);
}

TEST_F(BuildingTest, DemolishingABuildingUnderConstructionLeavesTheCountAlone)
{
    auto other = MakeFinished(kSchool);
    // This one is never finished and therefore never counted. Its collapse must not take away the
    // count that belongs to the other school.
    auto site = Make(kSchool);
    site->Update(kSecond);
    site->Collapse();
    EXPECT_EQ(site->m_bStanding, 0);
    EXPECT_EQ(CSchool::GetStandingCount(), 1);
}

TEST_F(BuildingTest, CentreIsTheFootprintsIntegerHalf)
{
    // Half the footprint is added to the corner: 16 + 3 = 19 and 33 + 2 = 35. Odd sizes below show
    // that the half is rounded down.
    CGeyser geyser(16, 33);  // 6 x 4 cells
    EXPECT_EQ(geyser.GetCentreX(), 19);
    EXPECT_EQ(geyser.GetCentreY(), 35);
    geyser.m_nW = 5;
    geyser.m_nH = 1;
    EXPECT_EQ(geyser.GetCentreX(), 18) << "5 / 2 = 2";
    EXPECT_EQ(geyser.GetCentreY(), 33) << "1 / 2 = 0";
}

// ---- Geyser ------------------------------------------------------------------------------

TEST_F(BuildingTest, CoveredGeyserQueuesNoCloudUntilReleased)
{
    CCloudAnim drawer;
    drawer.DrawQueue();  // empties the queue
    CGeyser geyser(16, 32);
    EXPECT_EQ(geyser.m_nW, 6);
    EXPECT_EQ(geyser.m_nH, 4);
    geyser.Draw();
    // Stops the test before the queue is read at index 0 without an entry. The expected place is
    // the centre cell times 100: 19 and 34 become 1900 and 3400.
    ASSERT_EQ(CCloudAnim::GetQueuedCount(), 1);
    EXPECT_EQ(CCloudAnim::GetQueued(0).x, 1900);
    EXPECT_EQ(CCloudAnim::GetQueued(0).y, 3400);
    drawer.DrawQueue();
    // While something stands on the geyser, Draw must not queue its cloud.
    geyser.Occupy();
    geyser.Draw();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 0);
    // Release returns the geyser's type number and uncovers it, so the next Draw queues a cloud
    // again.
    EXPECT_EQ(geyser.Release(), 52);
    geyser.Draw();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 1);
    drawer.DrawQueue();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 0);
}

TEST_F(BuildingTest, CloudQueueHoldsFiveHundred)
{
    CCloudAnim drawer;
    drawer.DrawQueue();
    for (int i = 0; i < 600; ++i)
        CCloudAnim::QueueCloud(static_cast<float>(i), 0, 0);
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 500);
    // Entry 499 still holds the cloud queued as number 499, so the hundred that came too late were
    // dropped and did not replace earlier ones.
    EXPECT_EQ(CCloudAnim::GetQueued(499).x, 499);
    drawer.DrawQueue();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 0);
}

// ---- Homes -------------------------------------------------------------------------------

struct LookCase {
    // One efficiency to reach and the mesh variant expected for it.
    const char* name;
    float efficiency;
    int look;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class HomeLook : public BuildingTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(HomeLook, FollowsEfficiency)
{
    Stock();
    auto home = MakeFinished(kHome1);
    // Durability weight 0.8, opinion weight 0.2: efficiency = 0.8 + 0.2 x opinion.
    g_KingdomPolicy.opinion = (GetParam().efficiency - 0.8f) / 0.2f;
    // The line above solves the efficiency formula for the opinion: 0.95 needs 0.75, and 0.79
    // needs -0.05, because a home in full repair has 0.8 already. The look is read after a tick.
    home->Update(kSecond);
    // The variant lives in CHomeBase, so this cast relies on the type being one of the homes.
    EXPECT_EQ(static_cast<CHomeBase&>(*home).m_nMeshVariant, GetParam().look);
}

INSTANTIATE_TEST_SUITE_P(Homes, HomeLook,
                         ::testing::Values(LookCase{"Below", 0.79f, 0}, LookCase{"Middle", 0.95f, 1},
                                           LookCase{"Full", 1.0f, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// weakestFactor is the lowest of the kingdom's factors during the tick, the one that decides
// whether people stay.
struct ResidentsCase {
    const char* name;
    float weakestFactor;
    bool running;
    float residentsBefore;
    float residentsAfter;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ResidentsCase& c, std::ostream* os) { *os << c.name; }

class Residents : public BuildingTest, public ::testing::WithParamInterface<ResidentsCase> {};

TEST_P(Residents, GrowOnlyWhileRunningAndContent)
{
    const ResidentsCase& c = GetParam();
    Stock();
    // All factors start at their best, so the one lowered next is certain to be the weakest.
    for (float& f : g_KingdomPolicy.factor)
        f = 1;
    g_KingdomPolicy.factor[kFactorFood] = c.weakestFactor;
    g_KingdomPolicy.opinion = 1;  // efficiency 0.8 + 0.2 = 1.0
    auto home = MakeFinished(kHome1);
    home->SetOutput(c.residentsBefore);
    home->m_bRunning = c.running;
    home->Update(kSecond);  // 60 x efficiency
    EXPECT_FLOAT_EQ(home->GetResidents(), c.residentsAfter);
    // A home keeps its residents as its output, which is why SetOutput above could set the
    // starting number.
    EXPECT_EQ(home->GetOutput(), home->GetResidents());
}

// At efficiency 1.0 a second moves 60 people in or out: 100 becomes 160 or 40. Both ends are cut
// off, so 10 - 60 gives 0 and 480 + 60 gives 500. A weakest factor of 0.2 is still enough to grow,
// and 0.19 is not.
INSTANTIATE_TEST_SUITE_P(Homes, Residents,
                         ::testing::Values(ResidentsCase{"Content", 0.2f, true, 100, 160},
                                           ResidentsCase{"HungryLeaves", 0.19f, true, 100, 40},
                                           ResidentsCase{"StoppedLeaves", 1, false, 100, 40},
                                           ResidentsCase{"NeverBelowZero", 1, false, 10, 0},
                                           ResidentsCase{"NeverAboveTheMaximum", 1, true, 480, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Neighbourhood bonus -----------------------------------------------------------------

struct BonusCase {
    // flags lists the positions to set in the neighbourhood array, and bonus is the sum expected
    // from them.
    const char* name;
    int type;
    std::vector<int> flags;
    float bonus;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const BonusCase& c, std::ostream* os) { *os << c.name; }

class NeighbourhoodBonus : public BuildingTest, public ::testing::WithParamInterface<BonusCase> {};

TEST_P(NeighbourhoodBonus, AddsTheModifiersOfSetFlags)
{
    const BonusCase& c = GetParam();
    auto o = MakeFinished(c.type);
    ASSERT_TRUE(o->WantsNeighbourhood());
    // Taken before any flag is set, so the difference below is the bonus alone, whatever the
    // building's own efficiency is.
    float plain = o->GetEfficiency();
    BYTE flags[8] = {};
    for (int f : c.flags)
        flags[f] = 1;
    o->SetNeighbourhood(flags);
    EXPECT_NEAR(o->GetEfficiency() - plain, c.bonus, 1e-6);
}

// Flags: 0 education, 2 factory, 3 security, 4 cooperative, 5 storage, 6 resource, 7 power plant.
INSTANTIATE_TEST_SUITE_P(
    Neighbours, NeighbourhoodBonus,
    ::testing::Values(BonusCase{"Shop1CooperativeAndStorage", kShop1, {4, 5}, 0.2f},
                      BonusCase{"Shop3FactoryAndSecurity", 14, {2, 3}, -0.3f},
                      BonusCase{"Shop3SchoolChangesNothing", 14, {0}, 0},
                      BonusCase{"FactoryPowerAndGas", kFactory1, {6, 7}, 0.2f},
                      BonusCase{"FactoryBunker", kFactory1, {3}, -0.1f},
                      BonusCase{"Home1School", kHome1, {0}, 0.1f},
                      BonusCase{"Home1Factory", kHome1, {2}, -0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, OnlyHomesShopsAndFactoriesWantTheNeighbourhood)
{
    for (int type = 1; type <= 52; ++type) {
        // Homes are 1 to 3, shops 12 to 14 and factories 15 to 17.
        bool wants = (type >= 1 && type <= 3) || (type >= 12 && type <= 17);
        EXPECT_EQ(CreateBuilding(type, 0, 0)->WantsNeighbourhood(), wants) << type;
    }
}

// opinion steers the efficiency and with it the look. clouds is the number queued by a single
// Draw.
struct SmokeCase {
    const char* name;
    int type;
    float opinion;
    int clouds;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const SmokeCase& c, std::ostream* os) { *os << c.name; }

class FactorySmoke : public BuildingTest, public ::testing::WithParamInterface<SmokeCase> {};

TEST_P(FactorySmoke, OnlyAtTheThirdLook)
{
    const SmokeCase& c = GetParam();
    Stock();
    CCloudAnim drawer;
    // Clouds left in the queue by an earlier test would be counted as this factory's.
    drawer.DrawQueue();
    auto factory = MakeFinished(c.type);
    factory->SetStaff(factory->GetStaffNeeded());
    g_KingdomPolicy.opinion = c.opinion;
    // The tick has to come before Draw, so that the picture reflects the staff and opinion set
    // above.
    factory->Update(kSecond);
    factory->Draw();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), c.clouds);
    drawer.DrawQueue();
}

// Full durability and staff give 0.8; opinion 1 adds 0.2.
INSTANTIATE_TEST_SUITE_P(Factories, FactorySmoke,
                         ::testing::Values(SmokeCase{"Factory1Working", kFactory1, 1, 1},
                                           SmokeCase{"Factory1Middle", kFactory1, 0, 0},
                                           SmokeCase{"Factory2Working", 16, 1, 1},
                                           SmokeCase{"Factory3NeverSmokes", kFactory3, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, PowerPlantQueuesItsCloudOnlyOnceFinished)
{
    CCloudAnim drawer;
    drawer.DrawQueue();
    auto plant = Make(kPlant1);
    // Drawing alone must not produce smoke while the plant is being built. After the tick that
    // completes it, the same call queues one cloud.
    plant->Draw();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 0);
    plant->Update(static_cast<int>(plant->m_fBuildTime));
    plant->Draw();
    EXPECT_EQ(CCloudAnim::GetQueuedCount(), 1);
    drawer.DrawQueue();
}

// ---- What the classes feed ---------------------------------------------------------------

struct FeedCase {
    // slot is a pointer to a member function, so each row can name the getter it wants to call on
    // its building.
    const char* name;
    int type;
    bool running;
    float (CColonyObject::*slot)();
    float expected;  // with output 5, development and military rates 0.1
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }

class Feeds : public BuildingTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(Feeds, AnswerTheirSlot)
{
    const FeedCase& c = GetParam();
    // These two shares give the development and military rates of 0.1 that the expected values are
    // based on.
    g_KingdomPolicy.share[kShareDevelopment] = 100;
    g_KingdomPolicy.share[kShareMilitary] = 100;
    auto o = MakeFinished(c.type);
    o->m_bRunning = c.running;
    // Set directly and with no tick afterwards, so the output stays at 5 even for a stopped
    // building.
    o->SetOutput(5);
    // The inner parentheses are required, because a call binds tighter than the ->* operator.
    EXPECT_NEAR((o.get()->*c.slot)(), c.expected, 1e-4);
}

// Rows that expect 0 check that a class does not feed a sum that belongs to others: a gas well
// answers 15 for gas and nothing for letom. The stopped mine and police station still answer 15,
// so stopping does not change these getters.
INSTANTIATE_TEST_SUITE_P(
    Outputs, Feeds,
    ::testing::Values(FeedCase{"StoppedLetomMineKeepsTheRate", kLetom1, false, &CColonyObject::GetLetomOutput, 15},
                      FeedCase{"GasWell", kGas1, true, &CColonyObject::GetGasOutput, 15},
                      FeedCase{"GasWellNoLetom", kGas1, true, &CColonyObject::GetLetomOutput, 0},
                      FeedCase{"StoppedPoliceStation", kPolice, false, &CColonyObject::GetSecurityOutput, 15},
                      FeedCase{"TurretNoSecurity", kTurret, true, &CColonyObject::GetSecurityOutput, 0},
                      FeedCase{"BatteryNoSecurity", kBattery, true, &CColonyObject::GetSecurityOutput, 0},
                      FeedCase{"PowerPlant", kPlant1, true, &CColonyObject::GetPowerOutput, 5},
                      FeedCase{"Shop", kShop1, true, &CColonyObject::GetMoneyOutput, 5},
                      FeedCase{"Food", kFood1, true, &CColonyObject::GetFoodOutput, 5},
                      FeedCase{"School", kSchool, true, &CColonyObject::GetEducationOutput, 5},
                      FeedCase{"CooperativeFeedsNoMoney", kCooperative, true, &CColonyObject::GetMoneyOutput, 0},
                      FeedCase{"ParkFeedsNoMoney", kPark, true, &CColonyObject::GetMoneyOutput, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BuildingTest, BuildingsWithoutMaximumNeverProduce)
{
    Stock();
    g_KingdomPolicy.opinion = 10;
    for (int type : {kBattery, kDnaLab, kBarrack, kTrainingCamp, kItemStorage, kBank, kPark}) {
        auto o = MakeFinished(type);
        o->SetStaff(o->GetStaffNeeded());
        // Read anew for each building, since all of them draw on the same stock.
        float money = g_KingdomPolicy.money;
        o->Update(kSecond);
        EXPECT_EQ(o->GetOutput(), 0) << type;
        EXPECT_LT(g_KingdomPolicy.money, money) << type;  // upkeep is paid
    }
}

TEST_F(BuildingTest, TurretHasCoverageWithoutSecurity)
{
    // Coverage and security are separate answers: the turret covers 25 here although it adds
    // nothing to the security sum.
    EXPECT_EQ(Make(kTurret)->GetCoverage(), 25);
    EXPECT_EQ(Make(kBunker)->GetCoverage(), 20);
    EXPECT_EQ(Make(kSchool)->GetCoverage(), 0);
}

TEST_F(BuildingTest, ViewDistanceZeroLeavesThePanelDefault)
{
    // 0 means that the building has no view distance of its own.
    EXPECT_EQ(Make(kBunker)->GetViewDistance(), 0);
    EXPECT_EQ(Make(kBank)->GetViewDistance(), 1200);
    EXPECT_EQ(CGeyser(0, 0).GetViewDistance(), 0);
}

// ---- Food 2 and gas 3 own their glass and fire -------------------------------------------

TEST_F(BuildingTest, LastGreenhouseReleasesTheGlass)
{
    // The glass is counted through the greenhouse that owns it: one more while the building
    // exists, and back to the old number when it is destroyed at the end of the block.
    int before = CGreenhouseGlass::GetInstanceCount();
    {
        auto food = Make(5);
        EXPECT_EQ(CGreenhouseGlass::GetInstanceCount(), before + 1);
    }
    EXPECT_EQ(CGreenhouseGlass::GetInstanceCount(), before);
}

TEST_F(BuildingTest, GasWellThreeFiresOnlyOnceFinished)
{
    // Fixes the time, so the flame can only move on when the test advances the clock itself.
    platform::UseTestClock(true, 1000);
    auto well = Make(kGas3);
    // Only CGas3 offers GetFire, so the cast depends on the type number passed to Make.
    auto* gas = static_cast<CGas3*>(well.get());
    ASSERT_NE(gas->GetFire(), nullptr);
    int frame = gas->GetFire()->GetFrame();
    // Drawn during construction, the fire must stay on its frame.
    well->Draw();
    EXPECT_EQ(gas->GetFire()->GetFrame(), frame);
    well->Update(static_cast<int>(well->m_fBuildTime));
    // Forty units of the test clock are enough for exactly one step of the animation.
    platform::AdvanceTestClock(40);
    well->Draw();
    EXPECT_EQ(gas->GetFire()->GetFrame(), frame + 1);
    // Hands the clock back, because the setting is global and the fixture does not reset it.
    platform::UseTestClock(false);
}

TEST_F(BuildingTest, NatureKindsBeyondForestMakeNothing)
{
    // Kinds 0 to 3 exist and keep the position they were given. The numbers just outside, -1 and
    // 4, must return null, so callers have to check the result.
    for (int kind = 0; kind <= 3; ++kind) {
        std::unique_ptr<CNatureObject> n = CreateNatureObject(kind, 16, 32);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetKind(), kind);
        EXPECT_EQ(n->GetX(), 16);
        EXPECT_EQ(n->GetY(), 32);
    }
    EXPECT_EQ(CreateNatureObject(4, 0, 0), nullptr);
    EXPECT_EQ(CreateNatureObject(-1, 0, 0), nullptr);
}

}  // namespace
