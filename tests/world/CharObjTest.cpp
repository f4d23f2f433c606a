// Characters: spawning, standing, lying dead, placing, grid marks, the line walk,
// and the action slots.
#include "tests/world/ObjLayerFixture.h"

#include "client/world/ActionSlots.h"
#include "client/world/CharObj.h"

#include <gtest/gtest.h>

#include <string>

namespace objtest {
namespace {

// Puts a character on the test world's layer, drives it by direct calls and checks its state, its
// grid cells and the draw item it queues. The drawing tests centre the view first, then tick the
// character against an emptied draw list and read entry 0. Two parameterised fixtures build on
// this class: one feeds blocked cells to the line walk, the other feeds points to the light
// distance check. The action slot tests at the end need no layer and construct their characters
// directly.
class CharObjTest : public WorldTest {
protected:
    CAniSprite* HeroSet() { return layer->FindCharDef(kHeroType)->GetAniSprite(); }
    // The ID is fixed at 4001, so a second character in the same test needs an ID of its own, as
    // the 4002 in the removal test. Mode 0 spawns it standing, mode 1 lying dead.
    CCharObj* Monster(int x, int y, int mode = 0) { return layer->AddChar(4001, x, y, kSlugType, 0, 0, mode); }
    // One tick of the character with an empty render list; the entry it queued.
    const CDrawItem* TickOnce(CCharObj* c)
    {
        // Entries of an earlier tick would otherwise stay in front, and entry 0 would not be the
        // one this tick queued.
        layer->ClearDrawList();
        c->Tick();
        return layer->GetDrawCount() ? layer->GetSortedDrawItem(0) : nullptr;
    }
};

// The centre of cell (x, y) is at pixel 32 * (x - y), 16 * (x + y) + 16. For (100, 100) that is 0
// and 16 * 200 + 16 = 3216. Spawning marks both grids: the object grid holds the pointer, the ID
// grid holds 4001.
TEST_F(CharObjTest, ASpawnedCharacterStandsOnTheCentreOfItsDiamond)
{
    CCharObj* c = Monster(100, 100);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPixelX(), 0);
    EXPECT_EQ(c->GetPixelY(), 3216);
    EXPECT_EQ(c->GetState(), kCharStand);
    EXPECT_EQ(layer->GetGridObj(100, 100), c);
    EXPECT_EQ(layer->GetIdGridValue(100, 100), 4001);
    EXPECT_EQ(c->GetKind(), kObjKindPoolChar);
}

TEST_F(CharObjTest, StandingCyclesItsImagesAndStampsTheShadowFields)
{
    CentreOnCell(100, 100);
    CCharObj* c = Monster(100, 100);
    std::vector<int> frames;
    // Thirteen ticks cover both image changes: five ticks of image 0, six of image 1, then two
    // after the wrap back to image 0.
    for (int i = 0; i < 13; ++i) {
        const CDrawItem* item = TickOnce(c);
        ASSERT_NE(item, nullptr) << i;
        // Whatever is not image 0 counts as 1 here; the shadow frame compared below is a number,
        // so it would show up a third image.
        frames.push_back(item->pFrame == layer->FindCharDef(kSlugType)->GetAniSprite()->GetFrame(0) ? 0 : 1);
        // The shadow is the same frame of the type's shadow set.
        EXPECT_EQ(item->nShadowSet, kSlugType);
        EXPECT_EQ(item->nShadowFrame, frames.back());
        EXPECT_EQ(item->byMode, kDrawWithShadow);
    }
    // Six frames an image: counter 1-5 image 0, 6-11 image 1, then 0 again.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0}));
}

// Image 2 must appear from the first tick on and stay, so a body that was dead before it came into
// view does not play its death again.
TEST_F(CharObjTest, SpawningDeadShowsTheLastDeathImageInState9)
{
    CentreOnCell(100, 100);
    CCharObj* c = Monster(100, 100, 1);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetState(), kCharLieDead);
    for (int i = 0; i < 3; ++i) {
        const CDrawItem* item = TickOnce(c);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->pFrame, layer->FindCharDef(kSlugType)->GetAniSprite()->GetFrame(2));
    }
    EXPECT_EQ(c->GetState(), kCharLieDead);
}

// The variant is given as 0x47 and queued as 0x07, so bit 0x40 does not reach the draw item.
// Burrowing changes the draw mode of the next tick.
TEST_F(CharObjTest, APlayerDrawsWithItsColourVariant)
{
    CentreOnCell(100, 100);
    CCharObj* c = layer->AddChar(7, 100, 100, kHeroType, 0, 0x47, 0);
    const CDrawItem* item = TickOnce(c);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->nValue, 0x07);
    c->SetBurrowed(1);
    item = TickOnce(c);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->byMode, kDrawSinking);
}

TEST_F(CharObjTest, OutsideTheViewNothingIsQueued)
{
    // Cell (130, 100) lies 32 * 30 = 960 pixels to the right of the view's centre and 16 * 30 =
    // 480 below it.
    CentreOnCell(100, 100);
    EXPECT_EQ(TickOnce(Monster(130, 100)), nullptr);
}

TEST_F(CharObjTest, PlaceAtMovesTheMarkAndKeepsTheFacingOnlyForAbility45)
{
    CCharObj* c = Monster(100, 100);
    // A facing other than 0 is needed, because 0 is what a placement without ability 45 resets it
    // to.
    c->m_nDirection = 5;
    c->PlaceAt(103, 104, 45);
    EXPECT_EQ(c->GetDirection(), 5);
    EXPECT_EQ(layer->GetGridObj(100, 100), nullptr);
    EXPECT_EQ(layer->GetGridObj(103, 104), c);
    EXPECT_EQ(c->GetPixelX(), 32 * 103 - 32 * 104);
    EXPECT_EQ(c->GetPixelY(), 16 * 207 + 16);
    c->PlaceAt(50, 50, 0);
    EXPECT_EQ(c->GetDirection(), 0);
    EXPECT_EQ(c->GetState(), kCharStand);
    EXPECT_EQ(c->m_bInterruptible, 1);
}

// The idle call is made on the monster, yet the flag that changes belongs to the own character, so
// SetIdle has an effect beyond its own object.
TEST_F(CharObjTest, AMonsterGoingIdleStopsTheOwnCharacterRunning)
{
    CCharObj* me = EnterAs(kHeroType, 90, 90);
    ASSERT_NE(me, nullptr);
    me->m_bRunning = 1;
    Monster(100, 100)->SetIdle();
    EXPECT_EQ(me->m_bRunning, 0);
}

TEST_F(CharObjTest, RemoveClearsOnlyItsOwnCells)
{
    CCharObj* c = Monster(100, 100);
    CCharObj* other = layer->AddChar(4002, 101, 100, kSlugType, 0, 0, 0);
    // The previous cell is pointed at the neighbour's cell. Remove must check who holds a cell
    // before it clears it, or the neighbour would vanish from the grid while still standing there.
    c->m_nPrevX = 101;
    c->m_nPrevY = 100;
    c->Remove();
    EXPECT_FALSE(c->IsActive());
    EXPECT_EQ(layer->GetGridObj(100, 100), nullptr);
    EXPECT_EQ(layer->GetGridObj(101, 100), other);
}

// The occupied cells are blocked before the walk. The result is 1 when the way is free and 0 when
// something stops it; the out cell is the last one reached before the target or the obstacle.
struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::vector<std::pair<int, int>> occupied;
    int result, outX, outY;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The second base is WithParamInterface and not TestWithParam, which would bring in a second
// ::testing::Test beside the fixture's.
class LineBlock : public CharObjTest, public ::testing::WithParamInterface<LineCase> {};

// The target cell is not tested: in the first case it is occupied, yet the result is 1 and the
// walk ends on its start cell. From (10, 10) to (15, 10) a free line ends at 14, and with 13
// occupied it ends at 12. The last two cases leave the grid on either side, which makes 0 and 511
// the outermost usable columns.
const LineCase kLines[] = {
    {"AdjacentCellsLookAtNothing", 10, 10, 11, 11, {{11, 11}}, 1, 10, 10},
    {"AFreeLineEndsBeforeTheTarget", 10, 10, 15, 10, {}, 1, 14, 10},
    {"AnOccupiedCellStopsBeforeIt", 10, 10, 15, 10, {{13, 10}}, 0, 12, 10},
    {"YMajorLine", 10, 10, 11, 14, {}, 1, 10, 13},
    {"OffTheGridCountsAsOccupied", 508, 5, 515, 5, {}, 0, 511, 5},
    {"NegativeCellsCountAsOccupied", 2, 3, -4, 3, {}, 0, 0, 3},
};

TEST_P(LineBlock, Walks)
{
    const LineCase& c = GetParam();
    // The walker stands at (200, 200), away from the tested lines, because the walk takes both
    // ends from its arguments.
    CCharObj* walker = Monster(200, 200);
    for (auto [x, y] : c.occupied)
        layer->SetGridBlocked(x, y);
    // No case expects -99, so an output left unwritten fails the test.
    int x = -99, y = -99;
    EXPECT_EQ(walker->FindLineBlock(c.x1, c.y1, c.x2, c.y2, &x, &y), c.result);
    EXPECT_EQ(x, c.outX);
    EXPECT_EQ(y, c.outY);
}

INSTANTIATE_TEST_SUITE_P(Cases, LineBlock, ::testing::ValuesIn(kLines),
                         [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// ---- Action slots --------------------------------------------------------------------------------------

struct LightCase {
    // Used as the test's name suffix, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    int x1, y1;
    bool within;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class LightReach : public CharObjTest, public ::testing::WithParamInterface<LightCase> {};

// The distance is rounded first and then compared: the root of 85 is about 9.22 and counts as 9,
// the root of 98 is about 9.90 and counts as 10. Comparing squares would let the second one in,
// since 98 is below 100. The character's own cell plays no part.
TEST_P(LightReach, IsTheRoundedDistanceBelowTen)
{
    const LightCase& c = GetParam();
    CCharObj* m = Monster(100, 100);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->IsWithinLight(0, 0, c.x1, c.y1), c.within);
}

const LightCase kLightCases[] = {
    {"SamePoint", 0, 0, true},
    {"NineAway", 9, 0, true},
    {"TenAway", 0, -10, false},
    {"RootOf85RoundsToNine", 6, 7, true},
    {"RootOf98RoundsToTen", 7, 7, false},
};

INSTANTIATE_TEST_SUITE_P(Points, LightReach, ::testing::ValuesIn(kLightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CharObjTest, TheAbilityStateOperationsTouchOnlyTheirBits)
{
    CCharObj* m = Monster(100, 100);
    ASSERT_NE(m, nullptr);
    m->StartAbility(2, nullptr, 0, 0, 1);
    const int pending = m->GetPendingAbility();
    ASSERT_EQ(pending, 2);
    // All seven low bits are set so that the cleared ones show: 0x7F less 0x63 is 0x1C, the bits
    // 0x04, 0x08 and 0x10.
    m->m_nStateBits = 0x7F;
    m->ClearEffectBits();
    EXPECT_EQ(m->m_nStateBits, 0x63);
    // The reset hook keeps everything: the pending ability and the bits.
    m->ResetAbilityState();
    EXPECT_EQ(m->GetPendingAbility(), pending);
    EXPECT_EQ(m->m_nStateBits, 0x63);
    EXPECT_EQ(m->GetAbilityStateValue(), 0);
    EXPECT_EQ(m->GetAbilityStateLimit(), -1);
}

TEST(ActionSlots, AsConstructedOnlyTheModesWithoutIdsAreTaken)
{
    CCharObj owner;
    CActionSlots slots(&owner);
    struct Row {
        uint32_t mode;
        int accepted;
    };
    // 1, 2, 3 and 6 need ids that nothing fills; 0 and 7 are never taken.
    for (Row row : {Row{1, 0}, Row{2, 0}, Row{3, 0}, Row{6, 0}, Row{0, 0}, Row{7, 0}, Row{4, 1}, Row{5, 1},
                    Row{8, 1}, Row{0xFFFFFFFFu, 1}}) {
        // A refused mode must leave the current one in place. The refused rows come first, so they
        // are checked against the mode the constructor set.
        const int before = slots.GetMode();
        EXPECT_EQ(slots.SelectMode(row.mode), row.accepted) << row.mode;
        EXPECT_EQ(slots.GetMode(), row.accepted ? int32_t(row.mode) : before) << row.mode;
    }
    // One filled ID is enough for mode 2 to be taken.
    slots.m_anSecond[0][1] = 12;
    EXPECT_EQ(slots.SelectMode(2), 1);
    EXPECT_EQ(slots.GetMode(), 2);
}

// Codes 1 to 3 give category 1, codes 4 and 5 give 2, and the other codes tried give 0. The slots
// are built before the code is set, so the category has to be read from the owner's record at each
// call.
TEST(ActionSlots, ClassCategoryFollowsTheClassCode)
{
    CCharObj owner;
    CActionSlots slots(&owner);
    struct Row {
        int classCode, category;
    };
    for (Row row : {Row{0, 0}, Row{1, 1}, Row{2, 1}, Row{3, 1}, Row{4, 2}, Row{5, 2}, Row{6, 0}, Row{111, 0}}) {
        owner.GetRecord()->SetI16(kRecClassCode, row.classCode);
        EXPECT_EQ(slots.GetClassCategory(), row.category) << row.classCode;
    }
}

// A plain CCharObj has no slots and returns null, so code that gets a character of either type
// must check before using them.
TEST(ActionSlots, PooledCharactersOwnTheirSlots)
{
    CPoolChar c;
    ASSERT_NE(c.GetActionSlots(), nullptr);
    EXPECT_EQ(c.GetActionSlots()->GetOwner(), &c);
    EXPECT_EQ(CCharObj().GetActionSlots(), nullptr);
}

}  // namespace
}  // namespace objtest
