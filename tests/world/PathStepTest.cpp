// Path stepping: the straight line, walking around obstacles, stopping, the map's
// margin and the grid's edges.
#include "tests/world/ActionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

namespace objtest {
namespace {

using Cells = std::vector<std::pair<int, int>>;

class PathStepTest : public ActionTest {
protected:
    // Aims the character at a target from where it stands, as a move order does.
    static void Aim(CCharObj* c, int tx, int ty)
    {
        c->m_nLineStartX = c->GetCellX();
        c->m_nLineStartY = c->GetCellY();
        c->m_nTargetX = tx;
        c->m_nTargetY = ty;
        c->m_nFollowMode = 0;
        c->m_nLineErrX = c->m_nLineErrY = 0;
    }
    // Steps until StepMove stops (at most `limit` cells): the cells entered, and the last result.
    static Cells Walk(CCharObj* c, int* last = nullptr, int limit = 200)
    {
        Cells cells;
        int r = 0;
        while ((r = c->StepMove()) == 1 && int(cells.size()) < limit) {
            cells.emplace_back(c->GetCellX(), c->GetCellY());
            // The end of the step's animation frees the cell left.
            c->GetLayer()->ClearGridObjIf(c->m_nPrevX, c->m_nPrevY, c);
        }
        if (last)
            *last = r;
        return cells;
    }
    void Block(int x, int y) { layer->SetGridBlocked(x, y); }
};

TEST_F(PathStepTest, AFlatLineAdvancesXEveryStepAndYWhenTheErrorReachesTheWidth)
{
    CCharObj* c = Beast(4001, 100, 100);
    Aim(c, 105, 102);
    int last = -1;
    EXPECT_EQ(Walk(c, &last), (Cells{{101, 100}, {102, 100}, {103, 101}, {104, 101}, {105, 102}}));
    EXPECT_EQ(last, 0);
    EXPECT_EQ(layer->GetGridObj(105, 102), c);
}

TEST_F(PathStepTest, ASingleCellAheadIsPassedCounterClockwiseWhenBothSidesAreEqual)
{
    CCharObj* c = Beast(4001, 100, 100);
    Block(103, 100);
    Aim(c, 106, 100);
    int last = -1;
    const Cells cells = Walk(c, &last);
    ASSERT_GE(cells.size(), 3u);
    EXPECT_EQ(cells[1], std::make_pair(102, 100));
    // Counter-clockwise from facing right: the cell (103, 99).
    EXPECT_EQ(cells[2], std::make_pair(103, 99));
    for (const auto& cell : cells)
        EXPECT_NE(cell, std::make_pair(103, 100));
    EXPECT_EQ(cells.back(), std::make_pair(106, 100));
    EXPECT_EQ(last, 0);
}

TEST_F(PathStepTest, TheShorterDetourWins)
{
    CCharObj* c = Beast(4001, 100, 100);
    // A wall ahead that reaches far below the line but only one cell above it.
    for (int y = 99; y <= 108; ++y)
        Block(103, y);
    Aim(c, 106, 100);
    const Cells cells = Walk(c);
    ASSERT_GE(cells.size(), 3u);
    EXPECT_LT(cells[2].second, 100);  // around the short end
    EXPECT_EQ(cells.back(), std::make_pair(106, 100));
}

TEST_F(PathStepTest, ATargetInsideTheBlockingGroupStopsAtOnce)
{
    CCharObj* c = Beast(4001, 100, 100);
    for (int x = 103; x <= 106; ++x)
        Block(x, 100);
    Aim(c, 106, 100);
    int last = -1;
    EXPECT_EQ(Walk(c, &last), (Cells{{101, 100}, {102, 100}}));
    EXPECT_EQ(last, 0);
    // Stopping makes the current cell the line's start and target.
    EXPECT_EQ(c->m_nTargetX, 102);
}

TEST_F(PathStepTest, ACharacterWalledInOnBothSidesReports2)
{
    CCharObj* c = Beast(4001, 100, 100);
    // Every neighbour blocked, the target outside.
    for (int d = 0; d < 8; ++d) {
        int dx = 0, dy = 0;
        DirectionStep(d, &dx, &dy);
        Block(100 + dx, 100 + dy);
    }
    Aim(c, 110, 100);
    EXPECT_EQ(c->StepMove(), 2);
    EXPECT_EQ(c->GetCellX(), 100);
}

TEST_F(PathStepTest, TheOwnCharacterOnTheMarginIsPutBackAndStops)
{
    layer->RemoveAllChars();
    CCharObj* me = EnterAs(kActorType, 15, 250);
    ASSERT_NE(me, nullptr);
    Aim(me, 20, 250);
    EXPECT_EQ(me->StepMove(), 0);
    EXPECT_EQ(me->GetCellX(), 16);
    EXPECT_EQ(layer->GetGridObj(16, 250), me);
    EXPECT_EQ(layer->GetGridObj(15, 250), nullptr);
}

TEST_F(PathStepTest, MoneyOnTheCursorStopsEveryStep)
{
    CCharObj* c = Beast(4001, 100, 100);
    Aim(c, 105, 100);
    g_CursorItem.Pick(100, kPlaceMoney, -1, 50);
    EXPECT_EQ(c->StepMove(), 0);
    EXPECT_EQ(c->GetCellX(), 100);
    g_CursorItem.Reset();
    EXPECT_EQ(c->StepMove(), 1);
}

TEST_F(PathStepTest, ALeashedStepLeavingTheArenaStops)
{
    CCharObj* c = Beast(4001, 100, 100);
    c->m_bBattleLeash = 1;
    c->SetHomeCell(100, 100);
    // The arena is centred on the battle centre (0, 0 before any battle): (100, 100) lies outside.
    Aim(c, 105, 100);
    EXPECT_EQ(c->StepMove(), 0);
    EXPECT_EQ(c->GetCellX(), 100);
}

TEST_F(PathStepTest, AnObstacleAtTheGridsLeftEdgeIsFollowedWithoutLeavingTheGrid)
{
    // A character at x = 0 walking down the edge into a wall that starts at the edge.
    CCharObj* c = Beast(4001, 0, 200);
    for (int x = 0; x <= 2; ++x)
        Block(x, 202);
    Aim(c, 0, 206);
    int last = -1;
    const Cells cells = Walk(c, &last);
    for (const auto& cell : cells) {
        EXPECT_GE(cell.first, 0);
        EXPECT_FALSE(cell.second == 202 && cell.first <= 2) << cell.first;
    }
    // Cells off the grid read as border, never as part of the obstacle.
    EXPECT_EQ(layer->GetPathMark(-1, 202), -1);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.back(), std::make_pair(0, 206));
}

TEST_F(PathStepTest, ALeashedFillStartingOutsideItsBoxStaysOnTheGrid)
{
    // The box is centred on the home cell far away, so nothing borders the fill: a wall
    // across the whole grid is marked from edge to edge and no further.
    CCharObj* c = Beast(4001, 100, 300);
    for (int x = 0; x < kMapCells; ++x)
        Block(x, 302);
    c->m_bBattleLeash = 1;
    c->SetHomeCell(20, 20);
    c->PrepareSearchBox(20, 20);
    c->MarkObstacle(302 * kMapCells + 100);
    const int32_t mine = layer->PathMarkOf(c);
    EXPECT_EQ(layer->GetPathMark(0, 302), mine);
    EXPECT_EQ(layer->GetPathMark(511, 302), mine);
    EXPECT_EQ(layer->GetPathMark(100, 301), 0);
    EXPECT_EQ(layer->GetPathMark(100, 303), 0);
    // A start cell off the grid marks nothing.
    c->MarkObstacle(-1);
    c->MarkObstacle(kMapCells * kMapCells);
}

TEST_F(PathStepTest, TheSearchBoxIsClippedToTheGrid)
{
    CCharObj* c = Beast(4001, 5, 5);
    c->PrepareSearchBox(5, 5);
    EXPECT_EQ(layer->GetPathMark(0, 0), -1);
    EXPECT_EQ(layer->GetPathMark(17, 5), -1);
    EXPECT_EQ(layer->GetPathMark(5, 17), -1);
    EXPECT_EQ(layer->GetPathMark(5, 5), 0);
    c->PrepareSearchBox(600, 600);  // entirely off the grid: nothing
}

TEST_F(PathStepTest, ATargetWalledInAllRoundIsReportedBlockedOnBothSides)
{
    // The walker outside a closed ring round its target: both sides follow the ring
    // round and round, never seeing the target.
    CCharObj* c = Beast(4001, 94, 100);
    for (int y = 95; y <= 105; ++y)
        for (int x = 95; x <= 105; ++x)
            if (std::max(std::abs(x - 100), std::abs(y - 100)) == 5)
                Block(x, y);
    Aim(c, 100, 100);
    EXPECT_EQ(c->StepMove(), 2);
    EXPECT_EQ(c->GetCellX(), 94);
    EXPECT_EQ(c->m_nTargetX, 94) << "stopped";
}

// Blocked steps among groups laid out from a seed: the cells a step marks are the ones
// the search box and the general fill from the blocked cell give.
class PathStepFill : public PathStepTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(PathStepFill, AStepMarksWhatTheBoxAndTheFillGive)
{
    constexpr int kX = 200, kY = 200, kLow = 180, kHigh = 230;
    CCharObj* c = Beast(4001, kX, kY);
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> pos(kLow, kHigh), side(1, 4);
    for (int i = 0; i < 60; ++i) {
        const int x0 = pos(rng), y0 = pos(rng), w = side(rng), h = side(rng);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x != kX || y != kY)
                    Block(x, y);
    }
    // The line's first cell, in a group of nine at least.
    for (int y = kY - 1; y <= kY + 1; ++y)
        for (int x = kX + 1; x <= kX + 3; ++x)
            Block(x, y);
    layer->SetGridFree(kX + 20, kY + 5);
    Aim(c, kX + 20, kY + 5);
    auto grid = [this] {
        std::vector<int32_t> marks;
        for (int y = kLow - 20; y <= kHigh + 20; ++y)
            for (int x = kLow - 20; x <= kHigh + 20; ++x)
                marks.push_back(layer->GetPathMark(x, y));
        return marks;
    };
    auto clear = [this] {
        for (int y = kLow - 20; y <= kHigh + 20; ++y)
            for (int x = kLow - 20; x <= kHigh + 20; ++x)
                layer->SetPathMark(x, y, 0);
    };
    clear();
    c->StepMove();
    const std::vector<int32_t> stepped = grid();
    // Back on its cell, as the step found the object grid.
    layer->ClearGridObjIf(c->GetCellX(), c->GetCellY(), c);
    layer->SetGridObj(kX, kY, c);
    clear();
    c->PrepareSearchBox(kX + 1, kY);
    c->MarkObstacle(kY * kMapCells + kX + 1);
    EXPECT_EQ(stepped, grid());
    EXPECT_GE(std::count(stepped.begin(), stepped.end(), layer->PathMarkOf(c)), 9);
}

INSTANTIATE_TEST_SUITE_P(Seeds, PathStepFill, ::testing::Range(1u, 21u));

}  // namespace
}  // namespace objtest
