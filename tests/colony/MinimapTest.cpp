// The kingdom minimap: footprints, the colours of each mode, coverage at the
// radius, the click taken once and the view outline against the camera.
#include "client/colony/Building.h"
#include "client/colony/Camera.h"
#include "client/colony/Minimap.h"
#include "client/gfx/Math3D.h"
#include "tests/colony/KingdomFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kingdomtest::KingdomFixture;

// Each test places objects in the fixture's kingdom, redraws a minimap over it and compares single
// texels with packed colours. Mode, staff and durability are set before the redraw, and the texels
// are read after it. The click tests use no drawing: a set click waits until it is taken. The
// outline tests first put a camera's matrix in the shared g_KingdomViewProj, then ask for the
// outline as triangles in screen coordinates.
class MinimapTest : public KingdomFixture {
protected:
    void SetUp() override
    {
        // The base goes first because the minimap is built on the fixture's kingdom. The 662 and
        // 462 passed next are the screen offset that the outline tests add to a cell.
        KingdomFixture::SetUp();
        minimap = std::make_unique<CKingdomMinimap>(kingdom.get(), 662, 462);
    }
    void TearDown() override
    {
        // The minimap was given a bare pointer to the kingdom, so it goes before the base takes
        // the kingdom down.
        minimap.reset();
        KingdomFixture::TearDown();
    }
    // A building with the footprint forced to w x h.
    CColonyObject* InsertSized(int type, int x, int y, int w, int h)
    {
        // The size is overwritten after insertion, so the expected texels don't depend on the
        // type's own footprint.
        CColonyObject* o = Insert(type, x, y);
        o->m_nW = w;
        o->m_nH = h;
        return o;
    }
    // A type that covers a radius and needs staff.
    int CoveringType() const
    {
        // Takes the lowest matching type and skips numbers without a prototype. The result is 0
        // when none matches, which callers must check before inserting.
        for (int type = 1; type < kGeyserType; ++type)
            if (CColonyObject* p = Prototype(type); p && p->GetCoverage() > 0 && p->GetStaffNeeded() > 0)
                return type;
        return 0;
    }
    WORD Colour(int r, int g, int b) const { return minimap->Pack(r, g, b); }

    std::unique_ptr<CKingdomMinimap> minimap;
};

TEST_F(MinimapTest, PaintsTheFootprintOnly)
{
    InsertSized(kingdomtest::kHome1, 10, 20, 3, 2);
    minimap->RedrawMinimap();
    const WORD white = Colour(255, 255, 255), back = Colour(0, 0, 200);
    // The scan goes two cells past the footprint on most sides, so a footprint one cell too large
    // or shifted fails. Width 3 from x = 10 ends at 12, and height 2 from y = 20 ends at 21.
    for (int x = 8; x <= 14; ++x)
        for (int y = 18; y <= 23; ++y) {
            const bool inside = x >= 10 && x <= 12 && y >= 20 && y <= 21;
            EXPECT_EQ(minimap->GetTexel(x, y), inside ? white : back) << x << "," << y;
        }
}

TEST_F(MinimapTest, FootprintsAtTheMapEdgeAreCut)
{
    // Uncut, this footprint would run to 133, 134. Its part at 127, 127 must still be painted,
    // while 125, just left of it, stays background.
    InsertSized(kingdomtest::kHome1, 126, 127, 8, 8);
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(127, 127), Colour(255, 255, 255));
    EXPECT_EQ(minimap->GetTexel(125, 127), Colour(0, 0, 200));
}

struct DurabilityCase {
    const char* name;
    float durability, maximum;
    int r, g, b;
};
// GoogleTest finds this overload through the argument's namespace and prints the case by name
// instead of as raw bytes.
void PrintTo(const DurabilityCase& c, std::ostream* os) { *os << c.name; }

class MinimapDurability : public MinimapTest, public ::testing::WithParamInterface<DurabilityCase> {};

TEST_P(MinimapDurability, ColoursByTheRatio)
{
    const DurabilityCase& c = GetParam();
    CColonyObject* o = InsertSized(kingdomtest::kHome1, 40, 40, 2, 2);
    o->m_fDurability = c.durability;
    o->m_fMaxDurability = c.maximum;
    minimap->SetMode(CKingdomMinimap::kDurability);
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(41, 41), Colour(c.r, c.g, c.b));
}

// The pairs 30 and 31, and 70 and 71, pin the limits: a ratio of exactly 0.3 or 0.7 still belongs
// to the lower band. A maximum of 0 has no ratio and must give black.
INSTANTIATE_TEST_SUITE_P(Ratios, MinimapDurability,
                         ::testing::Values(DurabilityCase{"Thirty", 30, 100, 255, 0, 0},
                                           DurabilityCase{"ThirtyOne", 31, 100, 237, 141, 48},
                                           DurabilityCase{"Fifty", 50, 100, 237, 141, 48},
                                           DurabilityCase{"Seventy", 70, 100, 0, 255, 255},
                                           DurabilityCase{"SeventyOne", 71, 100, 255, 255, 255},
                                           DurabilityCase{"NoMaximum", 10, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MinimapTest, CoverageReachesExactlyTheRadius)
{
    const int type = CoveringType();
    ASSERT_NE(type, 0);
    CColonyObject* coverer = InsertSized(type, 30, 30, 2, 2);
    const int radius = coverer->GetCoverage();
    auto* staffed = dynamic_cast<CBuilding*>(coverer);
    ASSERT_NE(staffed, nullptr);
    staffed->m_fStaff = staffed->m_fStaffNeeded;
    // Centres 31,31 and 31 + radius,31: the distance is the radius.
    InsertSized(kingdomtest::kHome1, 30 + radius, 30, 2, 2);
    // This centre is 32 + radius, 61: radius + 1 across and 30 down from the coverer's 31, 31, so
    // it lies out of reach.
    InsertSized(kingdomtest::kHome1, 31 + radius, 60, 2, 2);
    minimap->SetMode(CKingdomMinimap::kCoverage);
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(30 + radius, 30), Colour(255, 255, 255));
    EXPECT_EQ(minimap->GetTexel(31 + radius, 60), Colour(255, 0, 0));

    // A coverer staffed to 0.3 covers nothing.
    staffed->m_fStaff = staffed->m_fStaffNeeded * 0.3f;
    // Coverage must be worked out afresh here: the home that was white turns red though nothing
    // moved.
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(30 + radius, 30), Colour(255, 0, 0));
}

TEST_F(MinimapTest, ACovererAtTheLastHandleCoversAndTakesOnStaffBetweenRedraws)
{
    const int type = CoveringType();
    ASSERT_NE(type, 0);
    CColonyObjectTable& table = kingdom->GetObjectTable();
    // The table takes the building over, so the test fetches it back by its handle. The last
    // handle catches a search for coverers that stops early.
    ASSERT_TRUE(table.InsertAt(table.GetCapacity() - 1, CreateBuilding(type, 80, 80), 0));
    auto* coverer = dynamic_cast<CBuilding*>(table.Get(table.GetCapacity() - 1));
    ASSERT_NE(coverer, nullptr);
    InsertSized(kingdomtest::kHome1, 82, 84, 2, 2);
    minimap->SetMode(CKingdomMinimap::kCoverage);
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(82, 84), Colour(255, 0, 0));
    coverer->m_fStaff = coverer->m_fStaffNeeded;
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(82, 84), Colour(255, 255, 255));
}

TEST_F(MinimapTest, BuildingsBeyondTheCountAreDrawn)
{
    // A loaded kingdom keeps its own ids: one building high up in the table.
    CColonyObjectTable& table = kingdom->GetObjectTable();
    ASSERT_TRUE(table.InsertAt(table.GetCapacity() - 1, CreateBuilding(kingdomtest::kHome1, 70, 80), 0));
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(70, 80), Colour(255, 255, 255));
}

TEST_F(MinimapTest, GeysersAreGreen)
{
    ASSERT_TRUE(kingdom->PlaceGeyser(50, 50));
    minimap->RedrawMinimap();
    EXPECT_EQ(minimap->GetTexel(50, 50), Colour(0, 255, 0));
}

TEST_F(MinimapTest, TakesAClickOnce)
{
    int x = -1, y = -1;
    EXPECT_FALSE(minimap->TakeClick(&x, &y));
    minimap->SetClick(12, 99);
    ASSERT_TRUE(minimap->TakeClick(&x, &y));
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 99);
    // The first take used the click up, so a second one finds nothing.
    EXPECT_FALSE(minimap->TakeClick(&x, &y));
}

// The frame's product for the camera, as the scene makes it.
void ViewFrom(const CKingdomCamera& camera)
{
    D3DMATRIX view, projection, world;
    camera.BuildView(&view);
    MakeSceneProjection(&projection, 0.75f, 30.0f, 100000.0f, 600, 800);
    MakeIdentityMatrix(&world);
    // The product is left in g_KingdomViewProj, which GetOutline reads, so this must run before
    // the outline is asked for.
    MakeWorldViewProjection(world, view, projection);
}

bool InsideTriangle(const int p[3][2], double x, double y)
{
    // The sign tells on which side of edge a-b the point lies. For corners 0,0 2,0 2,2 and the
    // point 1.5,0.5 the three values are 1, 1 and 2: one sign throughout, so inside.
    auto side = [&](int a, int b) {
        return (p[b][0] - p[a][0]) * (y - p[a][1]) - (p[b][1] - p[a][1]) * (x - p[a][0]);
    };
    const double d1 = side(0, 1), d2 = side(1, 2), d3 = side(2, 0);
    // Either winding is accepted, and a point on an edge, where a value is 0, counts as inside.
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

TEST_F(MinimapTest, ASteepViewGivesTheCentreSquare)
{
    CKingdomCamera camera;
    // A cell is 100 world units wide, so this target is cell 50, 70, expected near 712, 532 on the
    // screen.
    camera.SetTarget(5000, 7000, 0);
    camera.SetPitch(0.37f);
    ViewFrom(camera);
    int p[6][2];
    ASSERT_EQ(minimap->GetOutline(0.37f, p), 2);
    const int cx = p[0][0], cy = p[0][1];
    // Two triangles share the diagonal from cx, cy to cx + 2, cy + 2 and together fill the square.
    const int expected[6][2] = {{cx, cy}, {cx + 2, cy}, {cx + 2, cy + 2}, {cx, cy}, {cx + 2, cy + 2}, {cx, cy + 2}};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(p[k][0], expected[k][0]);
        EXPECT_EQ(p[k][1], expected[k][1]);
    }
    // The centre of the screen looks at the target.
    EXPECT_NEAR(cx, 662 + 50, 1);
    EXPECT_NEAR(cy, 462 + 70, 1);
}

TEST_F(MinimapTest, TheOutlineEnclosesTheTargetAndAClickMovesOntoTheCell)
{
    // A building's texel, clicked, gives its cell; the camera there sees it inside the outline.
    InsertSized(kingdomtest::kHome1, 45, 90, 2, 2);
    minimap->RedrawMinimap();
    const int dx = 45, dy = 90;
    ASSERT_EQ(minimap->GetTexel(dx, dy), Colour(255, 255, 255));
    minimap->SetClick(dx, dy);
    int x = 0, y = 0;
    ASSERT_TRUE(minimap->TakeClick(&x, &y));
    CKingdomCamera camera;
    camera.SetTarget(static_cast<float>(x) * 100, static_cast<float>(y) * 100, 0);
    EXPECT_FLOAT_EQ(camera.GetTarget()->x, 4500);
    EXPECT_FLOAT_EQ(camera.GetTarget()->y, 9000);
    ViewFrom(camera);
    int p[6][2];
    ASSERT_EQ(minimap->GetOutline(camera.GetPitch(), p), 2);
    // The half moves the point to the middle of the texel: 707.5, 552.5 for cell 45, 90.
    const double tx = 662 + x + 0.5, ty = 462 + y + 0.5;
    EXPECT_TRUE(InsideTriangle(p, tx, ty) || InsideTriangle(p + 3, tx, ty));
}

TEST_F(MinimapTest, NoGroundInViewGivesNoOutline)
{
    // A singular frame matrix finds no ground anywhere.
    g_KingdomViewProj = D3DMATRIX{};
    int p[6][2];
    // The two pitches lie on either side of the 0.37 that gives the centre square, and neither may
    // produce triangles.
    EXPECT_EQ(minimap->GetOutline(0.8f, p), 0);
    EXPECT_EQ(minimap->GetOutline(0.2f, p), 0);
}

}  // namespace
