// The own character's ability use: which uses are refused with the notice, the order
// a use gives, the request a cast sends (byte for byte) and the dash's landing cell.
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/skills/EffectManager.h"
#include "client/world/AbilityUse.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace objtest {
namespace {

using Bytes = std::vector<BYTE>;
constexpr BYTE O0 = 0x34, O1 = 0x12;  // the own ID, low byte first
// 4001 is 0x0FA1, so the low byte 0xA1 goes first and 0x0F second, as in the requests.
constexpr BYTE M0 = 0xA1, M1 = 0x0F;  // the monster 4001
constexpr BYTE P0 = 17, P1 = 0;       // the other player

// The monster stands in the own character's row and the other player in its column. Both are added
// after the base set-up, which supplies the layer they are added to.
class AbilityUse : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        monster = layer->AddChar(kMonster, 253, 250, kSlugType, 0, 0, 0);
        player = layer->AddChar(kOtherPlayer, 250, 253, kHeroType, 0, 0, 0);
        ASSERT_NE(monster, nullptr);
        ASSERT_NE(player, nullptr);
    }
    // The case tables are built before any fixture exists, so they can't hold character pointers.
    // They hold a code instead, which is turned into a character here once SetUp has run; 0 gives
    // no target.
    CCharObj* Pick(int who)
    {
        switch (who) {
        case 1: return me;
        case 2: return monster;
        case 3: return player;
        default: return nullptr;
        }
    }
    CCharObj* monster = nullptr;
    CCharObj* player = nullptr;
};

// ---- The requests -----------------------------------------------------------------------------------

struct RequestCase {
    const char* name;
    // Picks the function under test. Layout 1 passes no target, so targetId is unused in those
    // rows.
    int layout;  // 0 on target, 1 no target, 2 at position
    int targetId;
    int ability;
    Bytes expected;  // empty: nothing sent
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// struct's raw bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Requests : public AbilityUse, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Requests, SendTheLayoutByteForByte)
{
    const RequestCase& c = GetParam();
    // The return value is the request's length in bytes, or 0 for a refusal. An on-target request
    // has 10 bytes, one without a target 7 and one at a position 9.
    const int sent = c.layout == 0   ? ability::UseAbilityOnTarget(layer.get(), c.targetId, c.ability)
                     : c.layout == 1 ? ability::UseAbilityNoTarget(layer.get(), c.ability)
                                     : ability::UseAbilityAtPos(layer.get(), c.targetId, c.ability);
    EXPECT_EQ(sent, static_cast<int>(c.expected.size()));
    if (c.expected.empty())
        EXPECT_TRUE(Sent().empty());
    else
        EXPECT_EQ(Sent(), std::vector<Bytes>{c.expected});
}

// The on-target layout alone has a byte 1 before the own ID. The high ID 40000 is 0x9C40 and goes
// out as 0x40, 0x9C, which shows that IDs above 32767 keep their top bit. The last four rows pair
// an ability with a layout that doesn't take it: nothing is sent and the result is 0.
const RequestCase kRequests[] = {
    {"OnTargetGumgi", 0, kMonster, 3, {30, 3, 0, 0, 0, 1, O0, O1, M0, M1}},
    {"OnTargetHighId", 0, 40000, 35, {30, 35, 0, 0, 0, 1, O0, O1, 0x40, 0x9C}},
    {"NoTargetBurrow", 1, 0, 5, {30, 5, 0, 0, 0, O0, O1}},
    {"NoTargetHeal", 1, 0, 11, {30, 11, 0, 0, 0, O0, O1}},
    {"AtPosOnOther", 2, kOtherPlayer, 14, {30, 14, 0, 0, 0, O0, O1, P0, P1}},
    {"AtPosOnSelf", 2, 0, 16, {30, 16, 0, 0, 0, O0, O1, 0, 0}},
    {"AtPosDoom", 2, kMonster, 31, {30, 31, 0, 0, 0, O0, O1, M0, M1}},
    {"OnTargetRefusesSelfAbility", 0, kMonster, 2, {}},
    {"OnTargetRefusesDashOut", 0, 0, 10, {}},
    {"NoTargetRefusesStrike", 1, 0, 3, {}},
    {"AtPosRefusesCell", 2, 0, 18, {}},
};

INSTANTIATE_TEST_SUITE_P(Layouts, Requests, ::testing::ValuesIn(kRequests),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Use, order and cast ----------------------------------------------------------------------------

struct UseCase {
    const char* name;
    int ability;
    int who;  // 0 none, 1 own, 2 monster, 3 player
    bool refused;
    Bytes request;  // what the cast sends; empty: nothing
};

void PrintTo(const UseCase& c, std::ostream* os) { *os << c.name; }

class Uses : public AbilityUse, public ::testing::WithParamInterface<UseCase> {};

TEST_P(Uses, RefuseWithTheNoticeOrOrderAndSend)
{
    const UseCase& c = GetParam();
    CCharObj* target = Pick(c.who);
    // With a target the aim is the target's own cell; without one it is the fixed cell (260, 260).
    const int x = target ? target->GetCellX() : 260, y = target ? target->GetCellY() : 260;
    layer->UseAbility(c.ability, target, x, y);
    // A refused use must leave the character without the order as well as show the notice. There
    // is then nothing to cast, so the case ends here.
    if (c.refused) {
        // The notice is held in code page 949, so the UTF-8 literal is converted before the
        // comparison.
        EXPECT_EQ(LastNotice(), Utf8ToCp949("사용할 수 없습니다."));
        EXPECT_NE(me->GetState(), kCharAbility);
        return;
    }
    EXPECT_EQ(LastNotice(), "");
    // This stops the case if no order was given, because the pending ability and the cast below
    // depend on it.
    ASSERT_EQ(me->GetState(), kCharAbility);
    EXPECT_EQ(me->GetPendingAbility(), c.ability);
    // The cast is called directly, so the case needs no animation ticks.
    me->CastPendingAbility();
    if (c.request.empty())
        EXPECT_TRUE(Sent().empty());
    else
        EXPECT_EQ(Sent(), std::vector<Bytes>{c.request});
}

// The same player is refused for strike 3 but accepted for ability 6. A heal on oneself sends
// target ID 0 rather than the own ID, and Kihap leaves the picked monster out of its request. The
// last two rows are accepted and ordered, yet their cast sends no request here.
const UseCase kUses[] = {
    {"StrikeOnMonster", 3, 2, false, {30, 3, 0, 0, 0, 1, O0, O1, M0, M1}},
    {"StrikeOnPlayerInTown", 3, 3, true, {}},
    {"StrikeOnSelf", 4, 1, true, {}},
    {"StrikeWithoutTarget", 29, 0, true, {}},
    {"FireballOnMonster", 12, 2, false, {30, 12, 0, 0, 0, 1, O0, O1, M0, M1}},
    {"ContactOnPlayerNoZoneRule", 6, 3, false, {30, 6, 0, 0, 0, 1, O0, O1, P0, P1}},
    {"DoomOnSelf", 31, 1, true, {}},
    {"DoomOnPlayer", 31, 3, false, {30, 31, 0, 0, 0, O0, O1, P0, P1}},
    {"HealOnSelfNamesNoTarget", 14, 1, false, {30, 14, 0, 0, 0, O0, O1, 0, 0}},
    {"HealOnOther", 15, 3, false, {30, 15, 0, 0, 0, O0, O1, P0, P1}},
    {"HealWithoutTarget", 16, 0, true, {}},
    {"Kihap", 2, 2, false, {30, 2, 0, 0, 0, O0, O1}},
    {"SelfHeal", 11, 0, false, {30, 11, 0, 0, 0, O0, O1}},
    {"CellAbility", 18, 0, false, {}},
    {"Dash", 8, 2, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, Uses, ::testing::ValuesIn(kUses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityUse, DashOutOfTheGroundNeedsTheBurrowAndIsQuiet)
{
    layer->UseAbility(10, monster, 253, 250);
    EXPECT_NE(me->GetState(), kCharAbility);
    EXPECT_EQ(LastNotice(), "");
    // Only the burrowed state changes between the two identical uses, so it alone decides whether
    // the order is given.
    me->SetBurrowed(1);
    layer->UseAbility(10, monster, 253, 250);
    EXPECT_EQ(me->GetState(), kCharAbility);
    EXPECT_EQ(me->GetPendingAbility(), 10);
}

TEST_F(AbilityUse, NumbersWithoutAnAbilityDoNothing)
{
    for (int n : {0, 9, 19, 28, 37, 45, 255}) {
        layer->UseAbility(n, monster, 253, 250);
        EXPECT_NE(me->GetState(), kCharAbility) << n;
    }
    EXPECT_EQ(LastNotice(), "");
}

// With the fixture's own class the first use would be ordered and the second refused with the
// notice, as the table above shows. With class 7 neither happens, so the class rules a use out
// before the target can cause a notice.
TEST_F(AbilityUse, ClassesAboveSixCannotUseAny)
{
    me->GetRecord()->SetI16(kRecClassCode, 7);
    layer->UseAbility(3, monster, 253, 250);
    layer->UseAbility(3, player, 250, 253);
    EXPECT_NE(me->GetState(), kCharAbility);
    EXPECT_EQ(LastNotice(), "");
}

// The same use and cast send ten bytes in the table's fireball row; here only the online flag
// differs.
TEST_F(AbilityUse, OfflineCastSendsNothing)
{
    g_bOnline = 0;
    layer->UseAbility(12, monster, 253, 250);
    me->CastPendingAbility();
    EXPECT_TRUE(Sent().empty());
}

// A refusal no effect consumed must not cut short the next use of that ability.
TEST_F(AbilityUse, CastClearsAStaleFailedUseRecord)
{
    // The manager is a local and the layer holds its address, so it must be taken off the layer
    // before the test returns.
    CEffectManager effects(layer.get());
    layer->SetEffectManager(&effects);
    effects.GetWorld()->SetFailedUse(kOwnId, 5);
    // Ability 5 needs no target, so a null target and cell (0, 0) will do.
    layer->UseAbility(5, nullptr, 0, 0);
    me->CastPendingAbility();
    EXPECT_FALSE(effects.GetWorld()->IsFailedUse(kOwnId, 5));
    layer->SetEffectManager(nullptr);
}

// ---- The dash's landing cell ------------------------------------------------------------------------

struct LineCase {
    const char* name;
    int toX, toY;
    std::vector<std::pair<int, int>> chars;  // cells holding a character
    bool terrain;                            // the chars cells are terrain instead
    // The result is 1 when the way is free and 0 when something blocks it; the landing cell is
    // given in both cases.
    int result, outX, outY;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SkillLine : public AbilityUse, public ::testing::WithParamInterface<LineCase> {
protected:
    // A member rather than a local, so the pointer put in the grid stays valid through TearDown.
    CObj m_terrain;
};

TEST_P(SkillLine, LandsOneCellShortOrBeforeTheBlock)
{
    const LineCase& c = GetParam();
    for (auto [x, y] : c.chars) {
        if (c.terrain)
            layer->SetGridObj(x, y, &m_terrain);  // a grid entry that is no character
        else
            ASSERT_NE(layer->AddChar(5000 + x * 7 + y, x, y, kSlugType, 0, 0, 0), nullptr);
    }
    // No case lands on -1, so an output left unwritten would fail the checks.
    int ox = -1, oy = -1;
    // The line starts at the cell passed in, (10, 10), not where the character stands.
    EXPECT_EQ(me->CheckSkillLine(10, 10, c.toX, c.toY, &ox, &oy), c.result);
    EXPECT_EQ(ox, c.outX);
    EXPECT_EQ(oy, c.outY);
}

// A free line lands on the cell before the target: from (10, 10) to (15, 10) that is (14, 10). A
// character at (12, 10) stops it at (11, 10), and one on the first step leaves it at the start.
// The target's own cell may be occupied, since the landing is short of it.
const LineCase kLines[] = {
    {"Adjacent", 11, 11, {}, false, 1, 10, 10},
    {"KnightMove", 11, 12, {}, false, 1, 10, 11},
    {"FreeRow", 15, 10, {}, false, 1, 14, 10},
    {"CharacterMidway", 15, 10, {{12, 10}}, false, 0, 11, 10},
    {"CharacterOnFirstStep", 15, 10, {{11, 10}}, false, 0, 10, 10},
    {"TerrainMidway", 15, 10, {{13, 10}}, true, 0, 12, 10},
    {"TargetCellNotChecked", 15, 10, {{15, 10}}, false, 1, 14, 10},
    {"Backwards", 6, 8, {}, false, 1, 7, 9},
};

INSTANTIATE_TEST_SUITE_P(Cells, SkillLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });


// ---- Beyond the target, and the range test -------------------------------------------------------

// A blank terrain block of w x h cells: "BGL", NUL, version 256, 12 zero bytes, the
// size, 256 empty names, then zero flags, slots, 16-bit frames and cover.
testarchive::Bytes BlankTerrain(uint32_t w, uint32_t h)
{
    testarchive::Bytes b = {'B', 'G', 'L', 0};
    auto put32 = [&](uint32_t v) {
        // Low byte first: 256 becomes 0, 1, 0, 0.
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    put32(256);
    b.insert(b.end(), 12, 0);
    put32(w);
    put32(h);
    b.insert(b.end(), size_t(256) * 32, 0);
    // Five bytes a cell: one each for flags, slot and cover, two for the frame. A 20 by 20 map
    // takes 2000 bytes here. The size_t cast keeps the product from being worked out in 32 bits.
    b.insert(b.end(), size_t(w) * h * 5, 0);
    return b;
}

struct BeyondCase {
    const char* name;
    int toX, toY;
    std::vector<std::pair<int, int>> chars;
    int result, outX, outY;
};

void PrintTo(const BeyondCase& c, std::ostream* os) { *os << c.name; }

// These cases need map edges close to the line, so a map of 20 by 20 cells is loaded, whose valid
// cells run from 0 to 19.
class SkillLineBeyond : public AbilityUse, public ::testing::WithParamInterface<BeyondCase> {
protected:
    void SetUp() override
    {
        AbilityUse::SetUp();
        // The archive member must be in place before the file is opened by its name.
        InstallMembers({{"blank.map", BlankTerrain(20, 20)}});
        CResFile file("blank.map", 3);
        ASSERT_EQ(bg->LoadMap(file), 0);
        ASSERT_EQ(bg->GetMapWidth(), 20);
    }
};

TEST_P(SkillLineBeyond, LandsTwoCellsPastTheTargetOrOneOrNone)
{
    const BeyondCase& c = GetParam();
    for (auto [x, y] : c.chars) ASSERT_NE(layer->AddChar(5000 + x * 7 + y, x, y, kSlugType, 0, 0, 0), nullptr);
    int ox = -1, oy = -1;
    EXPECT_EQ(me->CheckSkillLineBeyond(10, 10, c.toX, c.toY, &ox, &oy), c.result);
    EXPECT_EQ(ox, c.outX);
    EXPECT_EQ(oy, c.outY);
}

// The second cell past the target is preferred, then the first, then the cell before the target
// with result 0. For target (18, 10), x 20 is off the map, so it lands on 19. The slanted line to
// (14, 12) rises one cell in two, so two columns further is (16, 13). A block before the target
// ends the search at the last free cell.
const BeyondCase kBeyond[] = {
    {"TwoPastAFreeRow", 13, 10, {}, 1, 15, 10},
    {"OnePastWhenTheFartherIsTaken", 13, 10, {{15, 10}}, 1, 14, 10},
    {"OnePastWhenTheFartherIsOffTheMap", 18, 10, {}, 1, 19, 10},
    {"BeforeTheTargetWhenBothAreOffTheMap", 19, 10, {}, 0, 18, 10},
    {"BeforeTheTargetWhenBothAreTaken", 13, 10, {{14, 10}, {15, 10}}, 0, 12, 10},
    {"TheLastFreeCellWhenTheWayIsBlocked", 15, 10, {{12, 10}}, 0, 11, 10},
    {"AlongASlantedLine", 14, 12, {}, 1, 16, 13},
    {"BackwardsToTheMapEdge", 1, 10, {}, 1, 0, 10},
    {"BackwardsOffTheMap", 0, 10, {}, 0, 1, 10},
};

INSTANTIATE_TEST_SUITE_P(Cells, SkillLineBeyond, ::testing::ValuesIn(kBeyond),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AbilityUse, TheRangeTestRefusesFarTargetsAndBlockedLines)
{
    int ox = -1, oy = -1;
    // Distance 10 reaches a range of 10; 9 does not; range 0 is no limit.
    EXPECT_EQ(me->CheckSkillRange(10, 10, 16, 18, 10, 0, &ox, &oy), -1);
    // The distance is the straight line: the refused target above is 6 and 8 cells away, which
    // makes 10, while this one is 9 away.
    EXPECT_EQ(me->CheckSkillRange(10, 10, 19, 10, 10, 0, &ox, &oy), 0);
    EXPECT_EQ(me->CheckSkillRange(10, 10, 90, 10, 0, 0, &ox, &oy), 0);
    // Neither the range refusal nor the two accepted calls wrote the output cell.
    EXPECT_EQ(ox, -1);
    ASSERT_NE(layer->AddChar(5100, 13, 10, kSlugType, 0, 0, 0), nullptr);
    // The sixth argument turns the line check on. With 0 the monster at (13, 10) is ignored; with
    // 1 the result is -2 and the output is the last free cell before it.
    EXPECT_EQ(me->CheckSkillRange(10, 10, 16, 10, 0, 0, &ox, &oy), 0);
    EXPECT_EQ(me->CheckSkillRange(10, 10, 16, 10, 0, 1, &ox, &oy), -2);
    EXPECT_EQ(ox, 12);
    EXPECT_EQ(oy, 10);
    // This target is 6 cells away and its line is blocked too, but the range is tested first, so
    // the result is -1 and not -2.
    EXPECT_EQ(me->CheckSkillRange(10, 10, 16, 10, 3, 1, &ox, &oy), -1);
}

}  // namespace
}  // namespace objtest
