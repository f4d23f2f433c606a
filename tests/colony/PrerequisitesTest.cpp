// The building tree: which types may be built from the finished buildings that
// stand and the two policy tests.
#include "client/colony/Building.h"
#include "client/colony/BuildingClasses.h"
#include "client/colony/Economy.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Prerequisites.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Tests raise buildings with CreateBuilding and Update, then ask MeetsPrerequisites, CanBuild and
// GetStandingCountOfType what those buildings allow. The standing counts and g_KingdomPolicy are
// global state, so every test begins with a reset and TearDown resets again for whatever runs
// next. The fixture owns what it builds in objects, so a pointer returned by Build holds until
// TearDown. The parameterised suites further down derive from this class and vary either the
// standing buildings or the policy figures.
class PrerequisitesTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override
    {
        // The buildings go first, so anything their destruction does to the global counts is wiped
        // by the Reset after it.
        objects.clear();
        Reset();
    }
    static void Reset()
    {
        g_KingdomPolicy = CKingdomPolicy();
        g_MessageLog = CMessageLog();
        ResetStandingCounts();
    }
    // Gives all shares one value: 31 passes the low policy test, 61 also meets the share part of
    // the high one, which needs the opinion as well.
    static void Shares(float value)
    {
        for (float& s : g_KingdomPolicy.share)
            s = value;
    }
    // A building of the type that completes its construction.
    CColonyObject* Build(int type)
    {
        // Growing the vector moves the unique_ptrs but not the buildings, so pointers from earlier
        // calls stay good. CanBuild is not asked here, which lets a test raise a type whose own
        // requirements are missing.
        objects.push_back(CreateBuilding(type, 0, 0));
        CColonyObject* o = objects.back().get();
        // One update as long as the whole build time finishes the construction; the check below
        // catches a type for which it does not.
        o->Update(static_cast<int>(o->m_fBuildTime));
        EXPECT_EQ(o->m_bBuilding, 0) << type;
        return o;
    }
    // The types 1-51 whose class answers CanBuild now.
    static std::set<int> Buildable()
    {
        std::set<int> types;
        for (int type = 1; type <= 51; ++type) {
            // The probe is never updated, so it stays under construction, adds nothing to the
            // standing counts and cannot influence the types tried after it.
            std::unique_ptr<CColonyObject> o = CreateBuilding(type, 0, 0);
            // The class's answer must match the free function for each type, so every comparison
            // of the returned set also checks that the two agree.
            EXPECT_EQ(o->CanBuild(), MeetsPrerequisites(type)) << type;
            if (o->CanBuild())
                types.insert(type);
        }
        return types;
    }

    std::vector<std::unique_ptr<CColonyObject>> objects;
};

TEST_F(PrerequisitesTest, OnlyALetomMineOpensHomeOneAndTheFirstResources)
{
    // With nothing standing, these three types are the ones without a requirement. Building 27
    // then adds type 1 and leaves 27 itself buildable again.
    EXPECT_EQ(Buildable(), (std::set<int>{27, 30, 33}));
    Build(27);
    EXPECT_EQ(Buildable(), (std::set<int>{1, 27, 30, 33}));
}

TEST_F(PrerequisitesTest, ABuildingUnderConstructionDoesNotCount)
{
    objects.push_back(CreateBuilding(27, 0, 0));
    objects.back()->Update(static_cast<int>(objects.back()->m_fBuildTime / 2));
    EXPECT_FALSE(MeetsPrerequisites(1));
    // Together the two updates come to one and a half build times, so the second one runs past the
    // end of the construction.
    objects.back()->Update(static_cast<int>(objects.back()->m_fBuildTime));
    EXPECT_TRUE(MeetsPrerequisites(1));
}

TEST_F(PrerequisitesTest, ACollapsedRequirementRefusesAgainUnlessAnotherStands)
{
    // Type 36 needs both 21 and 22. Two of type 22 show that a count is kept: 2 falls to 1 and 36
    // stays allowed, then to 0 and it is refused.
    CColonyObject* first = Build(22);
    CColonyObject* second = Build(22);
    Build(21);
    EXPECT_TRUE(MeetsPrerequisites(36));
    first->Collapse();
    EXPECT_TRUE(MeetsPrerequisites(36));
    second->Collapse();
    EXPECT_FALSE(MeetsPrerequisites(36));
    EXPECT_EQ(GetStandingCountOfType(22), 0);
    EXPECT_EQ(GetStandingCountOfType(21), 1);
}

// The free path of the tree up to the second level, without any policy test.
TEST_F(PrerequisitesTest, TheTreeOpensLevelByLevel)
{
    // Each row raises one building and lists only the types that become newly allowed.
    struct Step {
        int build;
        std::vector<int> opens;
    } steps[] = {
        {30, {1}},          // a gas well opens home 1
        {1, {4, 6}},        // home 1: food 1 and water 1
        {4, {}},            // food 1 alone opens nothing more
        {6, {21, 22}},      // with water 1: item storage and bank
        {21, {}},           //
        {22, {36}},         // both: lidium plant 1
        {36, {8, 12, 15}},  // school, shop 1, factory 1
    };
    // The set only grows: after the first row it is 1, 27, 30 and 33, and later rows add to it. A
    // type that is already in it would be ignored.
    std::set<int> expected = {27, 30, 33};
    for (const Step& step : steps) {
        Build(step.build);
        expected.insert(step.opens.begin(), step.opens.end());
        EXPECT_EQ(Buildable(), expected) << "after " << step.build;
    }
    // The second level needs the low policy test as well.
    Build(8);
    Build(12);
    Build(15);
    // Types 8, 12 and 15 now stand, but the freshly reset shares fail the low policy test, so
    // nothing new opens until they are raised to 31.
    EXPECT_EQ(Buildable(), expected);
    Shares(31);
    for (int type : {18, 28, 31, 34, 38})
        EXPECT_TRUE(MeetsPrerequisites(type)) << type;
}

struct AnyAllCase {
    const char* name;
    std::vector<int> standing;
    int type;
    bool allowed;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const AnyAllCase& c, std::ostream* os) { *os << c.name; }

class AnyOrAll : public PrerequisitesTest, public ::testing::WithParamInterface<AnyAllCase> {};

TEST_P(AnyOrAll, ReadTheStandingCounts)
{
    // Shares of 31 pass the low policy test, so a refusal in these cases comes from the buildings
    // alone.
    Shares(31);
    for (int type : GetParam().standing)
        Build(type);
    EXPECT_EQ(MeetsPrerequisites(GetParam().type), GetParam().allowed);
}

// Type 39 is content with any one of 28, 31 or 34, while 18 needs 8, 12 and 15 together and 40
// needs 2, 13 and 16. The refused rows leave out one required building or offer one of too low a
// level.
INSTANTIATE_TEST_SUITE_P(
    Tree, AnyOrAll,
    ::testing::Values(AnyAllCase{"WatchTowerOnLetom2", {28}, 39, true},
                      AnyAllCase{"WatchTowerOnLidium2", {34}, 39, true},
                      AnyAllCase{"WatchTowerOnGas2", {31}, 39, true},
                      AnyAllCase{"WatchTowerOnLetom1", {27}, 39, false},
                      AnyAllCase{"BunkerOnGas3", {32}, 41, true},
                      AnyAllCase{"BunkerOnLidium3", {35}, 41, true},
                      AnyAllCase{"CooperativeNeedsAllThree", {8, 12, 15}, 18, true},
                      AnyAllCase{"CooperativeWithoutFactory", {8, 12}, 18, false},
                      AnyAllCase{"PoliceWithoutSchool", {12, 15}, 38, false},
                      AnyAllCase{"Letom2WithoutShop", {8, 15}, 28, false},
                      AnyAllCase{"BarricadeNeedsShopHomeAndFactory", {13, 2, 16}, 40, true},
                      AnyAllCase{"BarricadeWithoutHome2", {13, 16}, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PolicyCase {
    const char* name;
    float shares[4];
    float opinion;
    bool high, low;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.name; }

class Policy : public PrerequisitesTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(Policy, TestsAreStrict)
{
    const PolicyCase& c = GetParam();
    for (int i = 0; i < 4; ++i)
        g_KingdomPolicy.share[i] = c.shares[i];
    g_KingdomPolicy.opinion = c.opinion;
    EXPECT_EQ(CheckPolicyHigh(), c.high);
    EXPECT_EQ(CheckPolicyLow(), c.low);
}

// A single share on the limit fails the whole test, as 60 does among 61s. The value 30.5 passes
// the low test, so fractions count.
INSTANTIATE_TEST_SUITE_P(
    Tree, Policy,
    ::testing::Values(PolicyCase{"HighNeedsOpinionAboveFifty", {61, 61, 61, 61}, 50.0f, false, true},
                      PolicyCase{"HighPasses", {61, 61, 61, 61}, 50.5f, true, true},
                      PolicyCase{"ShareOfSixtyFailsHigh", {61, 60, 61, 61}, 51, false, true},
                      PolicyCase{"ShareOfThirtyFailsLow", {31, 31, 30, 31}, 0, false, false},
                      PolicyCase{"AllAboveThirty", {30.5f, 31, 31, 31}, 0, false, true},
                      // Opinion as the economy makes it lies about 0..1: never high.
                      PolicyCase{"PlayedOpinion", {100, 100, 100, 100}, 0.9f, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrerequisitesTest, HighPolicyBuildingsNeedBoth)
{
    Build(14);
    Build(17);
    Shares(61);
    g_KingdomPolicy.opinion = 0.9f;
    // The buildings and shares already suffice for type 48, so the opinion alone decides: 0.9
    // refuses it and 50.5 allows it.
    EXPECT_FALSE(MeetsPrerequisites(48));
    g_KingdomPolicy.opinion = 50.5f;
    EXPECT_TRUE(MeetsPrerequisites(48));
    EXPECT_FALSE(MeetsPrerequisites(49));  // no library
}

TEST_F(PrerequisitesTest, OutsideTheTableNothingIsBuildable)
{
    // Type 52 is allowed with nothing standing, although its standing count is read as 0; -1, 0
    // and 53 are refused.
    EXPECT_TRUE(MeetsPrerequisites(52));
    for (int type : {-1, 0, 53})
        EXPECT_FALSE(MeetsPrerequisites(type));
    EXPECT_EQ(GetStandingCountOfType(0), 0);
    EXPECT_EQ(GetStandingCountOfType(52), 0);
}

}  // namespace
