// Facings, distances, stepping and the straight cell walk.
#include "client/shell/Geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <utility>

namespace {

// An offset from the start point, with y growing downwards, and the three answers expected for it.
struct DirCase {
    int dx, dy, dir16, angle, dir8;
};

// Apart from the first row the columns agree: the angle is dir16 * 22.5, and dir8 is dir16 / 2 +
// 1, counted round from 8 to 0. Right, for example, has 6, 135 and 4. The same point has no
// direction and gets the fixed answers 10, 10 and 0.
const DirCase kDirections[] = {
    {0, 0, 10, 10, 0},    // the same point
    {1, 0, 6, 135, 4},    // right
    {-1, 0, 14, 315, 0},  // left
    {0, -1, 2, 45, 2},    // up
    {0, 1, 10, 225, 6},   // down
    {1, -1, 4, 90, 3},    // up-right at 45 degrees
    {-1, -1, 0, 0, 1},    // up-left
    {1, 1, 8, 180, 5},    // down-right
    {-1, 1, 12, 270, 7},  // down-left
    {INT_MAX, INT_MIN, 4, 90, 3},
};

TEST(Geometry, DirectionsAndAngles)
{
    for (const DirCase& c : kDirections) {
        // The ordinary rows start at (100, 100). The extreme row starts at 0, because 100 +
        // INT_MAX would overflow in the test itself.
        const int x1 = c.dx == INT_MAX ? 0 : 100, y1 = c.dy == INT_MIN ? 0 : 100;
        const int x2 = c.dx == INT_MAX ? INT_MAX : x1 + c.dx, y2 = c.dy == INT_MIN ? INT_MIN : y1 + c.dy;
        EXPECT_EQ(GetDirection16(x1, y1, x2, y2), c.dir16) << c.dx << "," << c.dy;
        EXPECT_EQ(GetAngle360(x1, y1, x2, y2), c.angle) << c.dx << "," << c.dy;
        EXPECT_EQ(GetDirection8(x1, y1, x2, y2), c.dir8) << c.dx << "," << c.dy;
    }
}

TEST(Geometry, Distances)
{
    EXPECT_EQ(Distance(0, 0, 3, 4), 5);
    // The root of 2 is 1.41, and the fraction is cut off.
    EXPECT_EQ(Distance(0, 0, 1, 1), 1);
    EXPECT_EQ(Distance(0, 0, 0, 0), 0);
    // Differences beyond 32 bits are measured, not wrapped.
    EXPECT_EQ(Distance(INT_MIN, 0, INT_MAX, 0), INT_MAX);
    // The squares add up to 10,000,000,000, which does not fit in 32 bits although the result
    // does.
    EXPECT_EQ(Distance(-60000, -80000, 0, 0), 100000);
    // The larger of the two differences counts, here 7 against 3.
    EXPECT_EQ(ChebyshevDistance(0, 0, -3, 7), 7);
    EXPECT_EQ(ChebyshevDistance(INT_MIN, 0, INT_MAX, 0), INT_MAX);
    EXPECT_EQ(IsoDistance(0, 0, 0, 2), 2);  // trunc(1.732 + 0.5)
    // The vertical scale is the cosine of 30 degrees, about 0.866, so two rows measure 1.732
    // above.
    EXPECT_NEAR(g_dIsoScale, std::cos(M_PI / 6), 1e-15);
}

TEST(Geometry, MoveAndEase)
{
    int x = -1, y = -1;
    // The target is 3 away and the step is 5, so there is no step to take: the answer is -1 and
    // the outputs keep their old values.
    EXPECT_EQ(MoveTowards(0, 0, 3, 0, 5, &x, &y), -1);
    EXPECT_EQ(x, -1);
    // The step is measured along the longer axis and the other follows in proportion: x moves 4
    // and y moves 4 * 5 / 10 = 2.
    EXPECT_EQ(MoveTowards(0, 0, 10, 5, 4, &x, &y), 0);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(MoveTowards(10, 10, 10, 0, 3, &x, &y), 0);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 7);
    // Here y is the longer axis, so y moves 4 and x moves -4 * 4 / 8 = -2.
    EXPECT_EQ(MoveTowards(0, 0, -4, 8, 4, &x, &y), 0);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 4);

    // n = 4: the steps cover 0, 4/10, 7/10 and 9/10 of e.
    const int kCovered[4] = {0, 40, 70, 90};
    // The four steps weigh 4, 3, 2 and 1 tenths, so the movement slows towards its end. With e =
    // 100 the sums before each step are 0, 40, 70 and 90.
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(EaseTowards(0, 0, 1000, 0, 100, 4, f, &x, &y), kCovered[f]) << f;
        EXPECT_EQ(x, kCovered[f]) << f;
    }
    // Steps are numbered from 0, so step 4 of 4 is past the end.
    EXPECT_EQ(EaseTowards(0, 0, 1000, 0, 100, 4, 4, &x, &y), -1);
    EXPECT_EQ(EaseTowards(0, 0, 1000, 0, 100, 0, -1, &x, &y), -1);  // no steps to divide by
    EXPECT_EQ(EaseTowards(0, 0, 1000, 0, INT_MAX, INT_MAX, INT_MIN, &x, &y), INT_MIN);  // clamped, not wrapped
    // A target nearer than the eased distance leaves the outputs alone.
    x = y = 77;
    // The return value is still the eased distance, 90, though the target is only 10 away. A
    // caller cannot tell from it that x and y were not written.
    EXPECT_EQ(EaseTowards(0, 0, 10, 0, 100, 4, 3, &x, &y), 90);
    EXPECT_EQ(x, 77);

    StepPoint(0, 0, 10, 4, 5, 1, &x, &y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 1);
    StepPoint(0, 0, 0, 9, 3, 0, &x, &y);
    EXPECT_EQ(y, 3);
    StepPoint(5, 5, 9, 9, 0, 0, &x, &y);
    EXPECT_EQ(x, 5);
    // Far past the end of a long line the point is clamped, not wrapped.
    StepPoint(INT_MIN, 0, INT_MAX, INT_MAX - 1, 1, INT_MAX, &x, &y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_EQ(y, INT_MAX);
}

// One walk: the cells that are occupied, the result (1 for a free line, 0 for a blocked one) and
// the last cell reached.
struct WalkCase {
    const char* what;
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> occupied;
    int result, outX, outY;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.what; }

// Neither the start nor the target is asked about, so a line to an occupied target still counts as
// free and ends one cell before it. On the blocked x-major line, (3, 0) is occupied and the walk
// stays at (2, 0). If the first cell after the start is occupied, the outputs are the start
// itself.
const WalkCase kWalks[] = {
    {"adjacent cells look at nothing", 5, 5, 6, 6, {{5, 5}, {6, 6}}, 1, 5, 5},
    {"free x-major line ends before the target", 0, 0, 5, 2, {}, 1, 4, 1},
    {"free y-major line ends before the target", 0, 0, 2, 5, {}, 1, 1, 4},
    {"blocked x-major line stops at the last free cell", 0, 0, 5, 0, {{3, 0}}, 0, 2, 0},
    {"blocked y-major line", 0, 0, 0, -5, {{0, -1}}, 0, 0, 0},
    {"target cell itself is not looked at", 0, 0, 3, 0, {{3, 0}}, 1, 2, 0},
};

class CellWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CellWalk, StopsAtTheFirstOccupiedCell)
{
    const WalkCase& c = GetParam();
    // No case expects -99, so an output left unwritten shows up as a failure.
    int x = -99, y = -99;
    const auto occupied = [&c](int cx, int cy) { return c.occupied.count({cx, cy}) != 0; };
    EXPECT_EQ(WalkCellLine(c.x1, c.y1, c.x2, c.y2, occupied, &x, &y), c.result);
    EXPECT_EQ(x, c.outX);
    EXPECT_EQ(y, c.outY);
}

// Test names may hold only letters, digits and underscores, so spaces and hyphens in the case's
// text become underscores. The results must stay distinct, since two cases of a suite cannot share
// a name.
std::string WalkName(const ::testing::TestParamInfo<WalkCase>& info)
{
    std::string s = info.param.what;
    // The cast matters because isalnum is undefined for a negative char.
    for (char& ch : s)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, CellWalk, ::testing::ValuesIn(kWalks), WalkName);

}  // namespace
