// The colony objects drawn on the real display, headless, from the sample
// colony files: one object at a time over the cleared picture, seen by a fixed
// camera, checked where its parts must and must not show.
#include "client/colony/Building.h"
#include "client/colony/BuildingClasses.h"
#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "tests/colony/ColonyDataFixture.h"
#include "tests/colony/TargetFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<uint16_t>;

class ObjectsDrawTest : public KingdomDisplayTest {
protected:
    void SetUp() override
    {
        KingdomDisplayTest::SetUp();
        platform::UseTestClock(true, 1000);
        g_KingdomPolicy = CKingdomPolicy();
        g_MessageLog = CMessageLog();
        ResetStandingCounts();
        SetSeason(0);
        PutSample();
        SetUpDevice();
    }

    void TearDown() override
    {
        ResetStandingCounts();
        platform::UseTestClock(false);
        KingdomDisplayTest::TearDown();
    }

    // Lit from the camera as the scene lights the kingdom; looking at (1500, 1500, 0).
    void SetUpDevice()
    {
        CDisplay* d = display.get();
        SetMaterialColour(1, 1, 1);
        MakeSceneProjection(&m_projection, 0.75f, 30, 100000, 600, 800);
        d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m_projection);
        d->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
        d->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x808080);
        m_camera.SetTarget(1500, 1500, 0);
        D3DLIGHT2 light{};
        light.dwSize = sizeof light;
        light.dltType = D3DLIGHT_POINT;
        light.dcvColor = {0.7f, 0.7f, 0.7f, 0};
        light.dvPosition = *m_camera.GetEye();
        light.dvRange = 1e6f;
        light.dvAttenuation0 = 1;
        light.dwFlags = D3DLIGHT_ACTIVE;
        d->SetLight(d->AddLight(), &light);
        D3DMATRIX view, world;
        m_camera.BuildView(&view);
        d->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        MakeIdentityMatrix(&world);
        MakeWorldViewProjection(world, view, m_projection);
    }

    Frame Render(CColonyObject* object)
    {
        return RenderWith([object] {
            if (object)
                object->Draw();
        });
    }
    Frame RenderWith(const std::function<void()>& draw)
    {
        CDisplay* d = display.get();
        d->Clear(3);
        d->BeginScene();
        draw();
        d->EndScene();
        return TargetFrame(*d);
    }

    // Pixels other than the cleared background in a 9 x 9 square around the
    // screen point of a world point.
    int LitAround(const Frame& f, float x, float y, float z)
    {
        uint16_t background = Background();
        D3DVECTOR out;
        if (FAILED(TransformPoint(&out, D3DVECTOR{x, y, z}, g_KingdomViewProj)))
            return -1;
        int sx = static_cast<int>(std::lround(400 + out.x * 400)),
            sy = static_cast<int>(std::lround(300 - out.y * 300));
        int n = 0;
        for (int j = sy - 4; j <= sy + 4; ++j)
            for (int i = sx - 4; i <= sx + 4; ++i)
                if (i >= 0 && i < 800 && j >= 0 && j < 600 && f[static_cast<size_t>(j * 800 + i)] != background)
                    ++n;
        return n;
    }
    uint16_t Background()
    {
        if (m_background.empty())
            m_background = Render(nullptr);
        return m_background[0];
    }
    // The middle of the object's footprint at a height.
    float MidX(const CColonyObject& o) const { return o.m_nX * 100.0f + o.m_nW * 50.0f; }
    float MidY(const CColonyObject& o) const { return o.m_nY * 100.0f + o.m_nH * 50.0f; }

    D3DMATRIX m_projection{};
    CKingdomCamera m_camera;
    Frame m_background;
};

TEST_F(ObjectsDrawTest, ScaffoldingFillsLevelByLevelThenTheBuildingStands)
{
    std::unique_ptr<CColonyObject> home = CreateBuilding(2, 12, 13);  // 6 x 4 cells, 4 levels
    home->Update(static_cast<int>(home->m_fBuildTime / 2));
    ASSERT_EQ(home->m_nScaffoldBlocks, 48);
    Frame half = Render(home.get());
    // Levels 0 and 1 stand, levels 2 and 3 not yet.
    EXPECT_GT(LitAround(half, MidX(*home), MidY(*home), 150), 60);
    EXPECT_EQ(LitAround(half, MidX(*home), MidY(*home), 390), 0);

    home->Update(static_cast<int>(home->m_fBuildTime));
    ASSERT_EQ(home->m_bBuilding, 0);
    Frame done = Render(home.get());
    EXPECT_GT(LitAround(done, MidX(*home), MidY(*home), 390), 60);
}

TEST_F(ObjectsDrawTest, HomeShowsTheLookOfItsEfficiency)
{
    std::unique_ptr<CColonyObject> home = CreateBuilding(1, 13, 13);
    home->Update(static_cast<int>(home->m_fBuildTime));
    CKingdomPolicy& p = g_KingdomPolicy;
    p.money = p.letom = p.gas = p.lidium = 1e6f;
    std::vector<Frame> looks;
    // Efficiency 0.8 x durability + 0.2 x opinion: 0.7, 0.9, 1.0.
    for (float opinion : {-0.5f, 0.5f, 1.0f}) {
        p.opinion = opinion;
        home->Update(600000);
        looks.push_back(Render(home.get()));
        EXPECT_EQ(static_cast<CHomeBase&>(*home).m_nMeshVariant, static_cast<int>(looks.size()) - 1);
    }
    EXPECT_NE(looks[0], looks[1]);
    EXPECT_NE(looks[1], looks[2]);
    EXPECT_NE(looks[0], looks[2]);
}

// A kingdom made before the colony mode has its display (its prototypes, say)
// loads the files when its objects first draw.
TEST_F(ObjectsDrawTest, ObjectsMadeBeforeTheDisplayLoadWhenTheyDraw)
{
    g_pKingdomDisplay = nullptr;
    std::unique_ptr<CColonyObject> home = CreateBuilding(2, 12, 13);
    g_pKingdomDisplay = display.get();
    home->Update(static_cast<int>(home->m_fBuildTime));
    Frame done = Render(home.get());
    EXPECT_GT(LitAround(done, MidX(*home), MidY(*home), 390), 60);
}

struct NatureCase {
    const char* name;
    int kind;
    bool autumnLikeSpring;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const NatureCase& c, std::ostream* os) { *os << c.name; }

class NatureSeasons : public ObjectsDrawTest, public ::testing::WithParamInterface<NatureCase> {};

// Autumn draws the spring stone and lake, but its own mountain and forest.
TEST_P(NatureSeasons, AutumnMeshes)
{
    const NatureCase& c = GetParam();
    std::unique_ptr<CNatureObject> nature = CreateNatureObject(c.kind, 8, 8);
    ASSERT_NE(nature, nullptr);
    EXPECT_EQ(nature->GetKind(), c.kind);
    Frame seasons[4];
    for (int season = 0; season < 4; ++season) {
        SetSeason(season);
        seasons[season] = RenderWith([&] { nature->Draw(); });
    }
    nature.reset();
    FreeNatureResources();
    EXPECT_NE(seasons[0], seasons[1]);
    EXPECT_NE(seasons[0], seasons[3]);
    EXPECT_EQ(seasons[2] == seasons[0], c.autumnLikeSpring);
}

INSTANTIATE_TEST_SUITE_P(Nature, NatureSeasons,
                         ::testing::Values(NatureCase{"Lake", 0, true}, NatureCase{"Stone", 1, true},
                                           NatureCase{"Mountain", 2, false}, NatureCase{"Forest", 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
