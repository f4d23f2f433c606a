// The timed abilities running out in the object layer's frame: each of 2, 16, 17,
// 31 and 36 ends (the end message, its start time back to 0) once the seconds
// since its start reach its skill's duration, in that order; and while the own
// character is burrowed every tenth second costs it 5 hit points and tells the
// server so with the end of ability 5.
#include "tests/world/ObjLayerMessageFixture.h"

#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

namespace objtest {
namespace {

constexpr BYTE O0 = 0x34, O1 = 0x12;  // the own ID, low byte first
// The test clock's second when the timers are looked at first.
constexpr int kStart = 5000;
// The five timed abilities in the layer's order, and their skills' durations.
constexpr std::array<int, 5> kTimed = {2, 16, 17, 31, 36};
constexpr std::array<int, 5> kDurations = {30, 20, 25, 10, 15};

Bytes EndOf(int ability) { return {32, O0, O1, BYTE(ability)}; }

class AbilityTimers : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        std::vector<objdefs::Skill> skills(40);
        for (size_t i = 0; i < kTimed.size(); ++i)
            skills[size_t(kTimed[i])].duration = kDurations[i];
        testarchive::Members members = WorldMembers();
        members.push_back({"skill.obr", objdefs::SklFile(skills, {objdefs::Strip(1, 1, 1, 1)})});
        ASSERT_NO_FATAL_FAILURE(ReplaceWorldArchive(*layer, members));
        ASSERT_EQ(layer->LoadObr("data\\skill.obr"), 0);
        BuildActionTables(*layer);
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        platform::UseTestClock(true, DWORD(kStart) * 1000);
        SentRequests().clear();
    }
    void TearDown() override
    {
        platform::UseTestClock(false);
        MessageTest::TearDown();
    }
    // The frame's look at the timers `seconds` after the start (and half a second in).
    void CheckAt(int seconds)
    {
        platform::SetTestClock(DWORD(kStart + seconds) * 1000 + 500);
        layer->CheckAbilityTimers();
    }
    std::array<int32_t, 5> Stamps() const
    {
        std::array<int32_t, 5> s{};
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = layer->m_anAbilityStamps[i];
        return s;
    }
};

struct TimerCase {
    const char* name;
    std::array<int32_t, 5> started;  // start seconds after kStart (-1: not running)
    int at;                          // seconds after kStart of the look
    std::vector<int> ended;          // abilities whose end is sent, in order
};

void PrintTo(const TimerCase& c, std::ostream* os) { *os << c.name; }

class TimerTable : public AbilityTimers, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerTable, EndsWhatHasRunItsDurationInTheLayersOrder)
{
    const TimerCase& c = GetParam();
    for (size_t i = 0; i < c.started.size(); ++i)
        layer->m_anAbilityStamps[i] = c.started[i] < 0 ? 0 : kStart + c.started[i];
    CheckAt(c.at);
    std::vector<Bytes> sent;
    for (int ability : c.ended)
        sent.push_back(EndOf(ability));
    EXPECT_EQ(Sent(), sent);
    for (size_t i = 0; i < kTimed.size(); ++i) {
        const bool ended = std::find(c.ended.begin(), c.ended.end(), kTimed[i]) != c.ended.end();
        const int32_t kept = c.started[i] < 0 ? 0 : kStart + c.started[i];
        EXPECT_EQ(layer->m_anAbilityStamps[i], ended ? 0 : kept) << "ability " << kTimed[i];
    }
    // The next frame has nothing more to end.
    SentRequests().clear();
    CheckAt(c.at);
    EXPECT_TRUE(Sent().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Timers, TimerTable,
    ::testing::Values(
        TimerCase{"NoneRunning", {-1, -1, -1, -1, -1}, 1000, {}},
        TimerCase{"ASecondShortOfItsDurationRuns", {0, -1, -1, -1, -1}, 29, {}},
        TimerCase{"OnItsDurationsSecondItEnds", {0, -1, -1, -1, -1}, 30, {2}},
        TimerCase{"EachByItsOwnSkillsDuration", {0, 0, 0, 0, 0}, 20, {16, 31, 36}},
        TimerCase{"AllRunOutInTheOrder2_16_17_31_36", {3, 2, 1, 0, 4}, 40, {2, 16, 17, 31, 36}},
        TimerCase{"StartedLaterEndsLater", {-1, 10, -1, 5, -1}, 29, {31}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

struct DrainCase {
    const char* name;
    int hp;
    int at;        // seconds after the burrow timer's start
    int hpAfter;
    bool drained;  // the end of ability 5 sent and the timer restarted
};

void PrintTo(const DrainCase& c, std::ostream* os) { *os << c.name; }

class BurrowDrain : public AbilityTimers, public ::testing::WithParamInterface<DrainCase> {};

TEST_P(BurrowDrain, CostsFiveHitPointsEveryTenSeconds)
{
    const DrainCase& c = GetParam();
    Own()->SetI32(kRecHp, c.hp);
    layer->m_nBurrowDrainStamp = kStart;
    CheckAt(c.at);
    EXPECT_EQ(Own()->GetHp(), c.hpAfter);
    EXPECT_EQ(Sent(), c.drained ? std::vector<Bytes>{EndOf(5)} : std::vector<Bytes>{});
    EXPECT_EQ(layer->m_nBurrowDrainStamp, c.drained ? kStart + c.at : kStart);
    EXPECT_EQ(Stamps(), (std::array<int32_t, 5>{})) << "no timed ability is started by it";
}

INSTANTIATE_TEST_SUITE_P(
    Drains, BurrowDrain,
    ::testing::Values(DrainCase{"NineSecondsCostNothing", 100, 9, 100, false},
                      DrainCase{"TheTenthSecondCostsFive", 100, 10, 95, true},
                      DrainCase{"LateItStillCostsFiveOnce", 100, 25, 95, true},
                      DrainCase{"SixLeaveOne", 6, 10, 1, true},
                      DrainCase{"FiveLeaveNone", 5, 10, 0, true},
                      DrainCase{"BelowFiveLeaveNone", 3, 10, 0, true}),
    [](const ::testing::TestParamInfo<DrainCase>& info) { return std::string(info.param.name); });

TEST_F(AbilityTimers, TheBurrowsDrainRestartsFromItsOwnSecondAndFollowsTheTimedEnds)
{
    Own()->SetI32(kRecHp, 100);
    layer->m_nBurrowDrainStamp = kStart;
    layer->m_anAbilityStamps[3] = kStart;  // ability 31, 10 seconds
    CheckAt(10);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EndOf(31), EndOf(5)}));
    SentRequests().clear();
    CheckAt(19);
    EXPECT_TRUE(Sent().empty()) << "ten seconds from the last drain, not from the start";
    CheckAt(20);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EndOf(5)}));
    EXPECT_EQ(Own()->GetHp(), 90);
}

TEST_F(AbilityTimers, WithoutAnOwnCharacterTheDrainStillTellsTheServer)
{
    layer->m_nBurrowDrainStamp = kStart;
    g_pMyChar = nullptr;
    CheckAt(10);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EndOf(5)}));
    EXPECT_EQ(layer->m_nBurrowDrainStamp, kStart + 10);
}

}  // namespace
}  // namespace objtest
