// The object grid's occupancy bits: set exactly where the grid holds something, through
// every way the grid is written; and the fill of a blocked step over old marks.
#include "tests/world/ActionFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace objtest {
namespace {

class ObjGridBitsTest : public ActionTest {
protected:
    bool Bit(int x, int y) const
    {
        return (layer->OccupancyData()[y * kOccupancyWords + x / 64] >> (x % 64)) & 1;
    }
};

TEST_F(ObjGridBitsTest, TheBitOfACellIsBitXMod64OfWordXDiv64OfItsRow)
{
    layer->SetGridBlocked(70, 3);
    layer->SetGridBlocked(511, 511);
    const uint64_t* bits = layer->OccupancyData();
    EXPECT_EQ(bits[3 * 8 + 1], uint64_t(1) << 6);
    EXPECT_EQ(bits[511 * 8 + 7], uint64_t(1) << 63);
    layer->SetGridFree(70, 3);
    EXPECT_EQ(bits[3 * 8 + 1], 0u);
    // Off the grid nothing is written, in the bits either.
    layer->SetGridBlocked(-1, 3);
    layer->SetGridBlocked(512, 3);
    layer->SetGridBlocked(3, 512);
    EXPECT_EQ(bits[3 * 8 + 7], 0u);
    EXPECT_EQ(bits[4 * 8], 0u);
    EXPECT_TRUE(layer->OccupancyMatchesGrid());
}

// A random run of everything that writes the grid (cells at the grid's edges and off
// it included), characters walking among the blocks, then the world cleared.
class ObjGridBitsSeeded : public ObjGridBitsTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(ObjGridBitsSeeded, TheBitsFollowEveryWriteOfTheGrid)
{
    std::mt19937 rng(GetParam());
    std::uniform_int_distribution<int> near(230, 270), op(0, 9), any(-2, kMapCells + 1);
    std::vector<CCharObj*> walkers;
    int id = 5001;
    for (int i = 0; i < 400; ++i) {
        const int x = op(rng) == 0 ? any(rng) : near(rng), y = op(rng) == 0 ? any(rng) : near(rng);
        switch (op(rng)) {
        case 0:
            layer->SetGridBlocked(x, y);
            break;
        case 1:
            layer->SetGridFree(x, y);
            break;
        case 2:
            layer->SetGridObj(x, y, walkers.empty() ? nullptr : walkers[size_t(i) % walkers.size()]);
            break;
        case 3:
            if (!walkers.empty())
                layer->ClearGridObjIf(x, y, walkers[size_t(i) % walkers.size()]);
            break;
        case 4:
            if (CCharObj* c = Beast(id++, x, y))
                walkers.push_back(c);
            break;
        case 5:
            if (!walkers.empty()) {
                walkers.back()->Remove();
                walkers.pop_back();
            }
            break;
        default:
            // Everyone walking steps (blocked steps mark and follow groups).
            for (CCharObj* c : walkers) {
                if (c->GetState() == kCharStand && !c->IsStepUnderway())
                    c->StartWalk(near(rng), near(rng), 0);
                c->Tick();
            }
            break;
        }
        if (i % 40 == 0) {
            ASSERT_TRUE(layer->OccupancyMatchesGrid()) << "after write " << i;
        }
    }
    EXPECT_TRUE(layer->OccupancyMatchesGrid());
    layer->RemoveAllChars();
    EXPECT_TRUE(layer->OccupancyMatchesGrid());
    layer->SetGridBlocked(100, 100);
    layer->ClearWorld();
    EXPECT_TRUE(layer->OccupancyMatchesGrid());
    EXPECT_FALSE(Bit(100, 100));
}

INSTANTIATE_TEST_SUITE_P(Seeds, ObjGridBitsSeeded, ::testing::Range(1u, 9u));

// A blocked step over a path grid full of old marks (other characters' and its own,
// and old borders): the box it prepares and the group it marks are those of preparing
// the box and running the general fill from the blocked cell, cell for cell, also
// where the box is cut by the grid's edges.
struct FillCase {
    const char* name;
    int x, y;    // the walker
    int dx, dy;  // the step towards the target
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class ObjGridBitsFill : public ObjGridBitsTest, public ::testing::WithParamInterface<std::pair<FillCase, unsigned>> {};

TEST_P(ObjGridBitsFill, AStepOverOldMarksMarksWhatTheBoxAndTheGeneralFillGive)
{
    const FillCase& k = GetParam().first;
    std::mt19937 rng(GetParam().second);
    CCharObj* c = Beast(4001, k.x, k.y);
    ASSERT_NE(c, nullptr);
    const int bx = k.x + k.dx, by = k.y + k.dy;
    // Groups of blocks around the blocked cell, which is one of them.
    std::uniform_int_distribution<int> off(-14, 14), side(1, 4), cell(0, 99);
    for (int i = 0; i < 70; ++i) {
        const int x0 = bx + off(rng), y0 = by + off(rng), w = side(rng), h = side(rng);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x != k.x || y != k.y)
                    layer->SetGridBlocked(x, y);
    }
    layer->SetGridBlocked(bx, by);
    const int mine = layer->PathMarkOf(c);
    // Old marks: this character's, another's, borders and free cells.
    std::vector<int32_t> old;
    for (int y = 0; y < kMapCells; ++y)
        for (int x = 0; x < kMapCells; ++x) {
            const int r = cell(rng);
            const bool near = std::abs(x - bx) <= 16 && std::abs(y - by) <= 16;
            old.push_back(!near ? 0 : r < 20 ? mine : r < 40 ? 7 : r < 50 ? -1 : 0);
        }
    auto setOld = [&] {
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x)
                layer->SetPathMark(x, y, old[size_t(y) * kMapCells + x]);
    };
    auto grid = [&] {
        std::vector<int32_t> marks;
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x)
                marks.push_back(layer->GetPathMark(x, y));
        return marks;
    };
    // A target far beyond the blocked cell, so the step is a blocked one.
    c->m_nLineStartX = k.x;
    c->m_nLineStartY = k.y;
    c->m_nTargetX = k.x + 20 * k.dx;
    c->m_nTargetY = k.y + 20 * k.dy;
    c->m_nFollowMode = 0;
    c->m_nLineErrX = c->m_nLineErrY = 0;
    setOld();
    c->StepMove();
    const std::vector<int32_t> stepped = grid();
    // Back on its cell, as the step found the object grid.
    layer->ClearGridObjIf(c->GetCellX(), c->GetCellY(), c);
    layer->SetGridObj(k.x, k.y, c);
    setOld();
    c->PrepareSearchBox(bx, by);
    c->MarkObstacle(by * kMapCells + bx);
    EXPECT_EQ(stepped, grid());
    EXPECT_EQ(layer->GetPathMark(bx, by), mine);
    EXPECT_TRUE(layer->OccupancyMatchesGrid());
}

const FillCase kFillCases[] = {
    {"Open", 200, 200, 1, 0},
    {"Diagonal", 200, 200, 1, 1},
    {"NearTheTopLeftCorner", 3, 3, -1, 0},
    {"NearTheLeftEdge", 2, 300, 0, 1},
    {"NearTheRightEdge", 509, 300, 1, 0},
    {"NearTheBottomRightCorner", 508, 509, 0, 1},
    {"AcrossAWordOfTheBits", 63, 100, 1, 0},
};

std::vector<std::pair<FillCase, unsigned>> FillParams()
{
    std::vector<std::pair<FillCase, unsigned>> out;
    for (const FillCase& k : kFillCases)
        for (unsigned seed = 1; seed <= 4; ++seed)
            out.emplace_back(k, seed);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, ObjGridBitsFill, ::testing::ValuesIn(FillParams()),
                         [](const ::testing::TestParamInfo<std::pair<FillCase, unsigned>>& info) {
                             return std::string(info.param.first.name) + "_" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace objtest
