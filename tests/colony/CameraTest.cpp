// The colony camera's limits, the ground point under the mouse at every angle,
// the placement cursor's cells, the ray picker's side test and the marker's turn.
#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/KingdomGrid.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/colony/Picking.h"
#include "client/gfx/Math3D.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

namespace {

// Checks the colony's camera, mouse-to-ground mapping, placement cursor, triangle picking, marker
// and matrix inversion through their public calls, with no window or display. The ground, cursor
// and inversion tests share one global, g_KingdomViewProj: ViewFrom fills it from a camera,
// ToScreen projects ground points through it, and ScreenToGround takes pixels back. Each test that
// depends on the matrix therefore has to set it first, by ViewFrom, by an identity matrix or by
// zeroing it, since an earlier test may have left another view there.
constexpr float kDeg = CKingdomCamera::kDegree;

// One key press to try: setUp brings the camera near a limit, act presses, and the four floats are
// the expected state afterwards. setUp may be null, but act is called unchecked and must hold a
// function. Cases that leave distance or pitch alone expect the camera's starting 3000 and 45
// degrees.
struct CameraCase {
    const char* name;
    std::function<void(CKingdomCamera&)> setUp, act;
    float distance, pitch, targetX, targetY;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CameraCase; failures then show the case's name instead of raw bytes.
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

class CameraLimits : public ::testing::TestWithParam<CameraCase> {};

// All four values are checked in each case, so a key that also disturbs something it should leave
// alone fails too. Every case starts with a new camera aimed at (6400, 6400), far enough from the
// edges that one pan step of 60 is accepted.
TEST_P(CameraLimits, HoldAsTheKeysMoveIt)
{
    const CameraCase& c = GetParam();
    CKingdomCamera camera;
    camera.SetTarget(6400, 6400, 0);
    // An empty std::function throws when called, so the pan cases that pass nullptr need this
    // test.
    if (c.setUp)
        c.setUp(camera);
    c.act(camera);
    EXPECT_NEAR(camera.GetDistance(), c.distance, 1e-3);
    EXPECT_NEAR(camera.GetPitch(), c.pitch, 1e-6);
    EXPECT_NEAR(camera.GetTarget()->x, c.targetX, 1e-2);
    EXPECT_NEAR(camera.GetTarget()->y, c.targetY, 1e-2);
}

const float kStartPitch = 45 * kDeg;

// The limits are tested before the step is added, so a value may overshoot by one step: a distance
// of 4950 is below 5000 and becomes 5050, while 5000 stays. Panning differs: the new position is
// tested, and a step that would leave the map is refused whole, not cut short. From 12790 a step
// of 60 would reach 12850, so the target stays at 12790.
INSTANTIATE_TEST_SUITE_P(
    Keys, CameraLimits,
    ::testing::Values(
        CameraCase{"ZoomOutAt4950TestsBeforeAdding", [](CKingdomCamera& c) { c.SetDistance(4950); },
                   [](CKingdomCamera& c) { c.Zoom(true); }, 5050, kStartPitch, 6400, 6400},
        CameraCase{"ZoomOutAt5000Stays", [](CKingdomCamera& c) { c.SetDistance(5000); },
                   [](CKingdomCamera& c) { c.Zoom(true); }, 5000, kStartPitch, 6400, 6400},
        CameraCase{"ZoomInAt1550", [](CKingdomCamera& c) { c.SetDistance(1550); },
                   [](CKingdomCamera& c) { c.Zoom(false); }, 1450, kStartPitch, 6400, 6400},
        CameraCase{"ZoomInAt1500Stays", [](CKingdomCamera& c) { c.SetDistance(1500); },
                   [](CKingdomCamera& c) { c.Zoom(false); }, 1500, kStartPitch, 6400, 6400},
        CameraCase{"TiltUpAt74Point5Gives75Point5", [](CKingdomCamera& c) { c.SetPitch(74.5f * kDeg); },
                   [](CKingdomCamera& c) { c.Tilt(true); }, 3000, 75.5f * kDeg, 6400, 6400},
        CameraCase{"TiltUpPast75SetsExactly75", [](CKingdomCamera& c) { c.SetPitch(74.5f * kDeg); },
                   [](CKingdomCamera& c) {
                       // The first press goes from 74.5 to 75.5 degrees, past the limit; the
                       // second finds the pitch too high and brings it back to exactly kMaxPitch.
                       c.Tilt(true);
                       c.Tilt(true);
                   },
                   3000, CKingdomCamera::kMaxPitch, 6400, 6400},
        CameraCase{"TiltDownAboveOneDegree", [](CKingdomCamera& c) { c.SetPitch(1.5f * kDeg); },
                   [](CKingdomCamera& c) { c.Tilt(false); }, 3000, 0.5f * kDeg, 6400, 6400},
        CameraCase{"TiltDownAtOneDegreeStays", [](CKingdomCamera& c) { c.SetPitch(kDeg); },
                   [](CKingdomCamera& c) { c.Tilt(false); }, 3000, kDeg, 6400, 6400},
        CameraCase{"PanAcrossMovesByThePanSpeed", nullptr, [](CKingdomCamera& c) { c.PanAcross(false); }, 3000,
                   kStartPitch, 6460, 6400},
        CameraCase{"PanAlongIsAtRightAngles", nullptr, [](CKingdomCamera& c) { c.PanAlong(true); }, 3000,
                   kStartPitch, 6400, 6340},
        CameraCase{"PanStopsBeforeTheHighEdge", [](CKingdomCamera& c) { c.SetTarget(12790, 500, 0); },
                   [](CKingdomCamera& c) { c.PanAcross(false); }, 3000, kStartPitch, 12790, 500},
        CameraCase{"PanStopsBeforeGoingBelowZero", [](CKingdomCamera& c) { c.SetTarget(30, 500, 0); },
                   [](CKingdomCamera& c) { c.PanAcross(true); }, 3000, kStartPitch, 30, 500},
        CameraCase{"ARefusedXMoveDropsTheYMove",
                   [](CKingdomCamera& c) {
                       // At 45 degrees a pan step splits into about 42 units on each axis. The x
                       // move to about 12832 is refused, and y must stay at 500 although its own
                       // move would have fitted.
                       c.SetTarget(12790, 500, 0);
                       c.SetAngle(45 * kDeg);
                   },
                   [](CKingdomCamera& c) { c.PanAcross(false); }, 3000, kStartPitch, 12790, 500},
        CameraCase{"OnlyTheYMoveRefused", [](CKingdomCamera& c) { c.SetTarget(500, 12790, 0); },
                   [](CKingdomCamera& c) { c.PanAlong(false); }, 3000, kStartPitch, 500, 12790}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

TEST(Camera, TheEyeOrbitsTheTargetByPitchThenAngle)
{
    CKingdomCamera camera;
    camera.SetTarget(1000, 2000, 0);
    // The pointer is fetched once and read again after SetAngle, so the camera has to keep its eye
    // in one place and refresh it in the setter. With 3000 * cos 45 = 2121.3, the eye goes from
    // (1000, 4121.3) to (-1121.3, 2000).
    const D3DVECTOR* eye = camera.GetEye();
    EXPECT_NEAR(eye->x, 1000, 1e-2);
    EXPECT_NEAR(eye->y, 2000 + 3000 * std::cos(kStartPitch), 1e-1);
    EXPECT_NEAR(eye->z, 3000 * std::sin(kStartPitch), 1e-1);
    camera.SetAngle(90 * kDeg);
    EXPECT_NEAR(eye->x, 1000 - 3000 * std::cos(kStartPitch), 1e-1);
    EXPECT_NEAR(eye->y, 2000, 1e-1);
}

// ---- Ground under the mouse ------------------------------------------------------------

void ViewFrom(const CKingdomCamera& camera)
{
    D3DMATRIX world, view, projection;
    MakeIdentityMatrix(&world);
    camera.BuildView(&view);
    MakeSceneProjection(&projection, 0.75f, 30, 100000, 600, 800);
    MakeWorldViewProjection(world, view, projection);
}

// Projects a point of the ground plane (z = 0) to an unrounded pixel of the 800 x 600 screen. The
// transformed x and y run from -1 to 1, and y is flipped because screen rows grow downwards: (0.5,
// 0.5) becomes (600, 150). On failure sx and sy are left unset.
bool ToScreen(float x, float y, float* sx, float* sy)
{
    D3DVECTOR s{};
    if (FAILED(TransformPoint(&s, {x, y, 0}, g_KingdomViewProj)))
        return false;
    *sx = 400 + s.x * 400;
    *sy = 300 - s.y * 300;
    return true;
}

struct View {
    float angleDegrees, pitchDegrees;
};
void PrintTo(const View& v, std::ostream* os) { *os << v.angleDegrees << "/" << v.pitchDegrees; }

class GroundPoints : public ::testing::TestWithParam<View> {};

// At 90 and 270 degrees the first pivot of the frame's matrix is (nearly)
// zero: an elimination without row exchanges loses the point there.
TEST_P(GroundPoints, AreFoundAgainUnderTheirPixels)
{
    CKingdomCamera camera;
    camera.SetTarget(6400, 6400, 0);
    camera.SetAngle(GetParam().angleDegrees * kDeg);
    camera.SetPitch(GetParam().pitchDegrees * kDeg);
    ViewFrom(camera);
    // Nine ground points about the target go to the screen and back. The pixels are not rounded,
    // so only float error remains, and half a unit is small beside a cell of 100.
    for (float dx : {-500.0f, 0.0f, 350.0f})
        for (float dy : {-400.0f, 0.0f, 250.0f}) {
            float sx, sy, gx = 0, gy = 0;
            ASSERT_TRUE(ToScreen(6400 + dx, 6400 + dy, &sx, &sy));
            ASSERT_TRUE(ScreenToGround(sx, sy, &gx, &gy)) << dx << ", " << dy;
            EXPECT_NEAR(gx, 6400 + dx, 0.5f) << dx << ", " << dy;
            EXPECT_NEAR(gy, 6400 + dy, 0.5f) << dx << ", " << dy;
        }
    // The screen centre shows the target.
    float gx, gy;
    ASSERT_TRUE(ScreenToGround(400, 300, &gx, &gy));
    EXPECT_NEAR(gx, 6400, 0.5f);
    EXPECT_NEAR(gy, 6400, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Angles, GroundPoints,
                         ::testing::Values(View{0, 45}, View{45, 45}, View{90, 45}, View{180, 30}, View{270, 45},
                                           View{90, 75}, View{270, 10}, View{359, 60}),
                         [](const ::testing::TestParamInfo<View>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores, so the pitch is needed to tell the two views at 90
                             // degrees apart. The casts drop fractions: views differing only after
                             // the decimal point would clash.
                             return "Angle" + std::to_string(int(info.param.angleDegrees)) + "Pitch" +
                                    std::to_string(int(info.param.pitchDegrees));
                         });

TEST(GroundPoint, NoneForASingularMatrixOrAboveTheHorizon)
{
    // Marker values: both failing calls must leave them as they are, which the last two checks
    // confirm.
    float x = 1, y = 2;
    g_KingdomViewProj = {};
    EXPECT_FALSE(ScreenToGround(400, 300, &x, &y));
    CKingdomCamera camera;
    camera.SetPitch(10 * kDeg);
    ViewFrom(camera);
    // At a pitch of 10 degrees the top of the screen shows sky: its ray meets
    // the ground plane behind the eye.
    EXPECT_FALSE(ScreenToGround(400, 0, &x, &y));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
}

TEST(PlacementCursor, KeepsItsCellWhenTheMouseFindsNoGround)
{
    CPlacementCursor cursor;
    cursor.SetCursorCell(5, 6);
    // An all-zero matrix has no inverse, so no ground point is found for any pixel.
    g_KingdomViewProj = {};
    cursor.MoveCursor(400, 300);
    int x, y;
    cursor.GetCursorCell(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

// Cells must be found by rounding down. A ground x near -40 is -0.4 cells, which floors to -1;
// cutting off the fraction would give 0, a cell on the map.
TEST(PlacementCursor, AMouseJustOffTheLowEdgeIsCellMinusOne)
{
    CKingdomCamera camera;
    camera.SetTarget(300, 300, 0);
    ViewFrom(camera);
    float sx, sy;
    ASSERT_TRUE(ToScreen(-40, 250, &sx, &sy));
    CPlacementCursor cursor;
    cursor.MoveCursor(int(std::lround(sx)), int(std::lround(sy)));
    float gx, gy;
    // The mouse holds whole pixels, so rounding shifts the ground point a little. This maps the
    // rounded pixel again to make sure it still lies within the first 100 units off the edge
    // before the cell is judged.
    ASSERT_TRUE(ScreenToGround(float(std::lround(sx)), float(std::lround(sy)), &gx, &gy));
    ASSERT_LT(gx, 0);
    ASSERT_GT(gx, -100);
    int x, y;
    cursor.GetCursorCell(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 2);
}

TEST(PlacementCursor, FootprintCellsAndTheRequiredValue)
{
    CKingdomGrid grid;
    CPlacementCursor cursor;
    cursor.SetGrid(&grid);
    cursor.SetFootprint(2, 3, 1);
    cursor.SetCursorCell(10, 20);
    int x, y;
    // The far cell is the last one covered, not one past it: 10 + 2 - 1 = 11 and 20 + 3 - 1 = 22.
    // Putting 52 on just that corner then shows that the check reaches it.
    cursor.GetCursorFarCell(&x, &y);
    EXPECT_EQ(x, 11);
    EXPECT_EQ(y, 22);
    EXPECT_EQ(cursor.GetRequiredValue(), 0);
    EXPECT_TRUE(cursor.CellsSuit());
    grid.Set(11, 22, 52);
    EXPECT_FALSE(cursor.CellsSuit());
    // A letom mine wants the geyser under every cell.
    cursor.SetFootprint(6, 4, 27);
    EXPECT_EQ(cursor.GetRequiredValue(), 52);
    grid.Fill(10, 20, 6, 4, 52);
    EXPECT_TRUE(cursor.CellsSuit());
    // With a width of 6 the far cell would be INT_MAX + 4. Signed overflow is undefined, so the
    // sum has to stop at INT_MAX, and cells out there never suit.
    cursor.SetCursorCell(INT_MAX - 1, 0);
    cursor.GetCursorFarCell(&x, &y);
    EXPECT_EQ(x, INT_MAX);
    EXPECT_FALSE(cursor.CellsSuit());
}

// Converting NaN or an out-of-range double to int is undefined in C++, so these inputs need
// answers of their own: 0 for NaN and the nearest int limit for the others.
TEST(FloorToInt, SaturatesAndFloors)
{
    EXPECT_EQ(FloorToInt(std::nan("")), 0);
    EXPECT_EQ(FloorToInt(1e300), INT32_MAX);
    EXPECT_EQ(FloorToInt(-1e300), INT32_MIN);
    EXPECT_EQ(FloorToInt(-0.5), -1);
    EXPECT_EQ(FloorToInt(2.7), 2);
}

// ---- Picking ---------------------------------------------------------------------------

TEST(RayPicker, SameSideDecidesUprightEdgesLikeAnyOther)
{
    // The edge p to q stands at x = 100, where a slope would divide by zero. The third corner at x
    // = 50 makes the left side the inner one.
    const D3DVECTOR p{100, 0, 0}, q{100, 200, 0}, third{50, 100, 0};
    EXPECT_TRUE(CRayPicker::SameSideOfEdge(p, q, third, 60, 100));
    EXPECT_FALSE(CRayPicker::SameSideOfEdge(p, q, third, 150, 100));
    EXPECT_FALSE(CRayPicker::SameSideOfEdge(p, q, third, 100, 100));  // on the edge
    const D3DVECTOR flatQ{300, 0, 0};
    EXPECT_TRUE(CRayPicker::SameSideOfEdge(p, flatQ, third, 250, 1));
    EXPECT_FALSE(CRayPicker::SameSideOfEdge(p, flatQ, third, 250, -1));
}

TEST(RayPicker, EdgeLineAndSameSideOfASlopedEdge)
{
    // The line through (0, 10) and (10, 30): slope 2, intercept 10.
    float slope = 0, intercept = 0;
    CRayPicker::EdgeLine(&slope, &intercept, D3DVECTOR{0, 10, 0}, D3DVECTOR{10, 30, 0});
    EXPECT_FLOAT_EQ(slope, 2.0f);
    EXPECT_FLOAT_EQ(intercept, 10.0f);
    const D3DVECTOR below{5, 0, 0};  // 2 * 5 + 10 - 0 > 0: the mouse needs g > 0
    // Here g is slope * x + intercept - y at the mouse: 20 - 19 = 1 matches the corner's sign, 20
    // - 21 = -1 does not, and 0 on the line belongs to neither side.
    EXPECT_TRUE(CRayPicker::SameSide(slope, intercept, below, 5, 19));
    EXPECT_FALSE(CRayPicker::SameSide(slope, intercept, below, 5, 21));
    EXPECT_FALSE(CRayPicker::SameSide(slope, intercept, below, 5, 20)) << "on the line";
    const D3DVECTOR above{5, 40, 0};  // the other side: g < 0
    EXPECT_TRUE(CRayPicker::SameSide(slope, intercept, above, 5, 21));
    EXPECT_FALSE(CRayPicker::SameSide(slope, intercept, above, 5, 19));
}

TEST(RayPicker, HitsATriangleWithAnUprightEdgeOnTheScreen)
{
    // With the identity matrix the vertices are already in view-volume coordinates, so the
    // expected pixels follow directly and the depth is their common z of 0.5.
    MakeIdentityMatrix(&g_KingdomViewProj);
    CRayPicker picker;
    const D3DVERTEX a{0, 0, 0.5f, 0, 0, 1, 0, 0}, b{0, 0.5f, 0.5f, 0, 0, 1, 0, 0}, c{0.5f, 0, 0.5f, 0, 0, 1, 0, 0};
    float depth = 0;
    // On the screen: (400, 300), (400, 150), (600, 300).
    EXPECT_TRUE(picker.HitTriangle(a, b, c, 450, 250, &depth));
    EXPECT_FLOAT_EQ(depth, 0.5f);
    EXPECT_FALSE(picker.HitTriangle(a, b, c, 350, 250, &depth));
    // Inside the triangle's bounding box but beyond its sloped edge, which is at y = 292.5 where x
    // = 590.
    EXPECT_FALSE(picker.HitTriangle(a, b, c, 590, 160, &depth));
    // Moved off the view volume, never hit.
    picker.SetTranslation(0, 0, 2);
    // The same pixel hit before; now z is 0.5 + 2 = 2.5, outside the depth range of 0 to 1.
    EXPECT_FALSE(picker.HitTriangle(a, b, c, 450, 250, &depth));
}

// ---- Marker ----------------------------------------------------------------------------

TEST(KingdomMarker, TurnsEightDegreesEveryThirtyThreeMilliseconds)
{
    // Switched on before the marker is made, so that its timing runs on test time from the start.
    // The turn needs more than 33 ms: at exactly 33 the angle is still 0, and one more millisecond
    // brings it.
    platform::UseTestClock(true, 1000);
    CKingdomMarker marker("\\special\\marker.val", "\\special\\marker.bmp");  // no display: nothing loads
    EXPECT_FALSE(marker.HasMesh());
    marker.SetPos(100, 200, 80);
    platform::AdvanceTestClock(33);
    marker.Spin();
    EXPECT_FLOAT_EQ(marker.GetAngle(), 0);
    platform::AdvanceTestClock(1);
    marker.Spin();
    EXPECT_NEAR(marker.GetAngle(), 8 * kDeg, 1e-6);
    marker.Draw();  // in place: the angle stays
    EXPECT_NEAR(marker.GetAngle(), 8 * kDeg, 1e-6);
    EXPECT_EQ(marker.GetX(), 100);
    // EXPECT checks do not leave the test early, so the normal clock comes back for later tests
    // even after a failure.
    platform::UseTestClock(false);
}

}  // namespace

namespace {

TEST(InvertMatrixFull, InvertsAProjectionWithAZeroLeadingEntry)
{
    CKingdomCamera camera;
    camera.SetTarget(6400, 6400, 0);
    camera.SetAngle(90 * kDeg);  // right.x = 0: the first pivot of the frame's matrix
    ViewFrom(camera);
    // Makes sure the view really produces the near-zero first entry; otherwise an inversion
    // without row exchanges could pass unnoticed.
    ASSERT_LT(std::fabs(g_KingdomViewProj._11), 1e-3f);
    D3DMATRIX inverse, product;
    ASSERT_EQ(InvertMatrixFull(&inverse, g_KingdomViewProj), S_OK);
    MultiplyMatrix(&product, inverse, g_KingdomViewProj);
    // Reads the matrix as 16 floats, row after row, so entry (r, c) is p[r * 4 + c].
    const float* p = &product._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            // The last row carries the map's 6400-unit offsets through floats.
            EXPECT_NEAR(p[r * 4 + c], r == c ? 1.0f : 0.0f, r == 3 ? 2e-2f : 1e-3f) << r << ", " << c;
    // With _44 left at 0 the last row and column are all zero, so the determinant is 0 and the
    // call must report an error.
    D3DMATRIX singular{};
    singular._11 = singular._22 = singular._33 = 1;  // no w column
    EXPECT_EQ(InvertMatrixFull(&inverse, singular), E_INVALIDARG);
}

}  // namespace
