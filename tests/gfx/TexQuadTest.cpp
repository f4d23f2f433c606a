// Textured quads on the software 3D device: the blend arithmetic of each draw
// operation over a known background, the states they leave, where texels land,
// the fill rule, clipping and culling.
#include "tests/gfx/DisplayFixture.h"

#include "platform/Raster.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/Texture.h"

#include <cmath>
#include <functional>

namespace {

// 8-bit (132, 130, 132) as 5-6-5.
constexpr uint16_t kBackground = 0x8410;

class TexQuadTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        m_display = MakeDisplay();
        ASSERT_TRUE(m_display->IsReady());
    }
    // A w x h quad of one 5-6-5 colour, every pixel opaque (alpha byte 255) or clear (0).
    std::unique_ptr<CTexQuad> SolidQuad(int w, int h, uint16_t color, BYTE alpha = 255)
    {
        std::vector<WORD> pixels(static_cast<size_t>(w) * h, color);
        std::vector<BYTE> alphas(static_cast<size_t>(w) * h, alpha);
        return std::make_unique<CTexQuad>(m_display.get(), w, h, w * 2, pixels.data(), w, alphas.data());
    }
    void InScene(const std::function<void()>& draw)
    {
        ASSERT_TRUE(m_display->BeginScene());
        draw();
        m_display->EndScene();
    }
    DWORD State(D3DRENDERSTATETYPE s)
    {
        DWORD v = 0xDEAD;
        m_display->GetRenderState(s, &v);
        return v;
    }
    // Pixels of the render target that differ from the background, and their bounds.
    int Changed(RECT* bounds)
    {
        int n = 0;
        *bounds = {800, 600, -1, -1};
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (TargetAt(*m_display, x, y) != kBackground) {
                    ++n;
                    bounds->left = std::min<LONG>(bounds->left, x);
                    bounds->top = std::min<LONG>(bounds->top, y);
                    bounds->right = std::max<LONG>(bounds->right, x + 1);
                    bounds->bottom = std::max<LONG>(bounds->bottom, y + 1);
                }
        return n;
    }
    std::unique_ptr<CDisplay> m_display;
};

struct BlendCase {
    const char* name;
    std::function<void(CTexQuad&)> draw;
    uint16_t expected;  // white texture at intensity 100 over (132, 130, 132)
};

void PrintTo(const BlendCase& c, std::ostream* os) { *os << c.name; }

// Each expected pixel is worked out by hand: source s = 100 in every channel
// (white texel times the grey diffuse 100/255), alpha 255, destination d as
// above, each channel round((s * srcFactor + d * destFactor) / 255), then cut to 5-6-5.
const BlendCase kBlendCases[] = {
    // min(255, 100 + d): (232, 230, 232).
    {"AdditiveAddsSourceToBackground", [](CTexQuad& q) { q.DrawAdditive(100, 100, 0, 0, 0, 0); }, 0xEF3D},
    // Blend flag off: ONE, ONE as well.
    {"PlainDrawWithoutBlendFlagAdds", [](CTexQuad& q) { q.Draw(100, 100); }, 0xEF3D},
    // Opaque texel: the source alone.
    {"AlphaBlendOfOpaqueTexelIsSource", [](CTexQuad& q) { q.DrawAlphaBlend(100, 100); }, 0x632C},
    {"PlainDrawWithBlendFlagIsAlphaBlend",
     [](CTexQuad& q) {
         q.m_bBlend = 1;
         q.Draw(100, 100);
     },
     0x632C},
    // d (s + d) / 255: (120, 117, 120).
    {"DestColorMultipliesBackgroundTwice", [](CTexQuad& q) { q.DrawDestColorBlend(100, 100); }, 0x7BAF},
    // d s / 255: (52, 51, 52).
    {"ModulateDarkensBackgroundBySource", [](CTexQuad& q) { q.DrawModulate(100, 100); }, 0x3186},
    // s + d (255 - d) / 255: (164, 164, 164).
    {"InvDestBlendAddsInvertedBackground", [](CTexQuad& q) { q.DrawInvDestBlend(100, 100, 0, 0, 0, 0); }, 0xA534},
    {"TransformedIdentityWithoutBlendFlagAdds",
     [](CTexQuad& q) {
         D3DMATRIX identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
         q.DrawTransformed(100, 100, &identity);
     },
     0xEF3D},
};

class BlendModeTest : public TexQuadTest, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModeTest, BlendsAsTheModeSaysAndRestoresTheStates)
{
    auto quad = SolidQuad(16, 16, 0xFFFF);
    quad->m_nIntensity = 100;
    FillTarget(*m_display, kBackground);
    m_display->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCCOLOR);
    m_display->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCCOLOR);

    InScene([&] { GetParam().draw(*quad); });

    EXPECT_EQ(TargetAt(*m_display, 107, 107), GetParam().expected);
    EXPECT_EQ(TargetAt(*m_display, 100, 100), GetParam().expected);
    EXPECT_EQ(TargetAt(*m_display, 115, 115), GetParam().expected);
    EXPECT_EQ(TargetAt(*m_display, 116, 107), kBackground);
    EXPECT_EQ(TargetAt(*m_display, 99, 107), kBackground);
    EXPECT_EQ(State(D3DRENDERSTATE_SRCBLEND), static_cast<DWORD>(D3DBLEND_INVSRCCOLOR));
    EXPECT_EQ(State(D3DRENDERSTATE_DESTBLEND), static_cast<DWORD>(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHATESTENABLE), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, BlendModeTest, ::testing::ValuesIn(kBlendCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TexQuadTest, TintReplacesOnlyTheChannelsGiven)
{
    auto quad = SolidQuad(8, 8, 0xFFFF);
    InScene([&] { quad->DrawAdditive(0, 0, 1, 0, 128, 0); });
    EXPECT_EQ(quad->GetVertices()[0].color, 0xC8C880C8u);
}

TEST_F(TexQuadTest, AlphaTestKeepsBackgroundUnderClearTexels)
{
    auto quad = SolidQuad(16, 16, 0xFFFF, 0);
    FillTarget(*m_display, kBackground);
    InScene([&] { quad->DrawAlphaBlend(100, 100); });
    RECT bounds;
    EXPECT_EQ(Changed(&bounds), 0);
}

TEST_F(TexQuadTest, QuadCoversExactlyItsPowerOfTwoRectangleOnce)
{
    // 33 x 17 makes a 64 x 32 texture; the quad is drawn at that size.
    auto quad = SolidQuad(33, 17, 0xFFFF);
    EXPECT_EQ(quad->GetWidth(), 64.0f);
    EXPECT_EQ(quad->GetHeight(), 32.0f);
    FillTarget(*m_display, 0);
    // Additive over black: a pixel drawn by both triangles of the quad would come out brighter.
    auto full = SolidQuad(64, 32, 0x8000);
    full->m_nIntensity = 255;
    InScene([&] { full->DrawAdditive(10, 20, 0, 0, 0, 0); });
    RECT bounds{};
    int n = 0;
    bounds = {800, 600, -1, -1};
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (uint16_t p = TargetAt(*m_display, x, y)) {
                ++n;
                EXPECT_EQ(p, 0x8000) << x << "," << y;
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    EXPECT_EQ(n, 64 * 32);
    EXPECT_EQ(bounds.left, 10);
    EXPECT_EQ(bounds.top, 20);
    EXPECT_EQ(bounds.right, 74);
    EXPECT_EQ(bounds.bottom, 52);
}

TEST_F(TexQuadTest, TexelLandsOnItsPixelWithImageRowsUploadedBottomUp)
{
    // Texel (i, j) of an 8 x 8 image carries i in red and j in green.
    std::vector<WORD> pixels(64);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            pixels[j * 8 + i] = static_cast<WORD>((i << 11) | ((2 * j) << 5) | 1);
    CTexQuad quad(m_display.get(), 8, 8, 16, pixels.data(), 0, nullptr);
    quad.m_nIntensity = 255;
    FillTarget(*m_display, 0);
    InScene([&] { quad.DrawAdditive(300, 200, 0, 0, 0, 0); });
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            uint16_t p = TargetAt(*m_display, 300 + i, 200 + j);
            EXPECT_EQ(p >> 11, i) << i << "," << j;
            // Image row r is texture row 7 - r.
            EXPECT_EQ(((p >> 5) & 0x3F) >> 1, 7 - j) << i << "," << j;
        }
}

TEST_F(TexQuadTest, TextureBeyondTheImageIsClearedNotStale)
{
    auto quad = SolidQuad(33, 17, 0xFFFF);
    FillTarget(*m_display, kBackground);
    InScene([&] { quad->DrawAlphaBlend(0, 0); });
    // The image fills the texture's first 17 rows and 33 columns; beyond them
    // the texels are clear and the background stays.
    EXPECT_NE(TargetAt(*m_display, 5, 2), kBackground);
    EXPECT_NE(TargetAt(*m_display, 32, 16), kBackground);
    EXPECT_EQ(TargetAt(*m_display, 33, 2), kBackground);
    EXPECT_EQ(TargetAt(*m_display, 5, 17), kBackground);
    EXPECT_EQ(TargetAt(*m_display, 63, 31), kBackground);
}

TEST_F(TexQuadTest, QuadsAreClippedAtTheTargetEdges)
{
    auto quad = SolidQuad(32, 32, 0xFFFF);
    quad->m_nIntensity = 255;
    FillTarget(*m_display, 0);
    InScene([&] {
        quad->DrawAdditive(-10, -10, 0, 0, 0, 0);
        quad->DrawAdditive(790, 590, 0, 0, 0, 0);
        quad->DrawAdditive(5000, 5000, 0, 0, 0, 0);
    });
    int n = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            n += TargetAt(*m_display, x, y) != 0;
    EXPECT_EQ(n, 22 * 22 + 10 * 10);
    EXPECT_EQ(TargetAt(*m_display, 0, 0), 0xFFFF);
    EXPECT_EQ(TargetAt(*m_display, 799, 599), 0xFFFF);
}

TEST_F(TexQuadTest, QuadWithoutASurfaceDrawsNothing)
{
    // A texture larger than the device takes gets no surface.
    std::vector<WORD> pixels(4096 * 2, 0xFFFF);
    CTexQuad quad(m_display.get(), 4096, 2, 8192, pixels.data(), 0, nullptr);
    FillTarget(*m_display, kBackground);
    InScene([&] {
        quad.Draw(0, 0);
        quad.DrawAlphaBlend(0, 0);
        quad.DrawDestColorBlend(0, 0);
    });
    RECT bounds;
    EXPECT_EQ(Changed(&bounds), 0);
}

TEST_F(TexQuadTest, CounterClockwiseTrianglesAreCulled)
{
    FillTarget(*m_display, 0);
    m_display->SetTexture(0);
    // Clockwise on the screen (y down): drawn. The same corners the other way: culled.
    D3DTLVERTEX cw[3] = {{10, 10, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                         {30, 10, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                         {10, 30, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
    D3DTLVERTEX ccw[3] = {cw[0], cw[2], cw[1]};
    for (D3DTLVERTEX& v : ccw)
        v.sx += 100;
    InScene([&] {
        m_display->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, cw, 3, 0);
        m_display->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, ccw, 3, 0);
    });
    EXPECT_EQ(TargetAt(*m_display, 12, 12), 0xFFFF);
    EXPECT_EQ(TargetAt(*m_display, 112, 12), 0);
}

TEST_F(TexQuadTest, TopLeftRuleSplitsSharedEdgesExactly)
{
    // A fan of thin triangles around one centre, drawn additively: every
    // covered pixel is covered exactly once.
    FillTarget(*m_display, 0);
    m_display->SetTexture(0);
    m_display->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    m_display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    m_display->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    m_display->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    const D3DCOLOR c = 0xFF101010;
    std::vector<D3DTLVERTEX> fan;
    const float cx = 400.3f, cy = 300.7f;
    const int n = 13;
    for (int i = 0; i < n; ++i) {
        float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
        fan.push_back({cx, cy, 0, 1, c, 0, 0, 0});
        fan.push_back({cx + 100 * std::cos(a0), cy + 100 * std::sin(a0), 0, 1, c, 0, 0, 0});
        fan.push_back({cx + 100 * std::cos(a1), cy + 100 * std::sin(a1), 0, 1, c, 0, 0, 0});
    }
    InScene([&] {
        m_display->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, fan.data(), static_cast<DWORD>(fan.size()), 0);
    });
    const uint16_t once = platform::raster::Pack565(0x10, 0x10, 0x10);
    int covered = 0;
    for (int y = 190; y < 410; ++y)
        for (int x = 290; x < 510; ++x) {
            uint16_t p = TargetAt(*m_display, x, y);
            if (p) {
                ++covered;
                EXPECT_EQ(p, once) << x << "," << y;
            }
        }
    EXPECT_GT(covered, 30000);
}

TEST_F(TexQuadTest, BlendChannelRoundsTheWeightedSum)
{
    using platform::raster::BlendChannel;
    EXPECT_EQ(BlendChannel(D3DBLEND_ONE, D3DBLEND_ZERO, 200, 255, 0) >> 3, 200 >> 3);
    EXPECT_EQ(BlendChannel(D3DBLEND_ONE, D3DBLEND_ONE, 200, 255, 200), 255);
    EXPECT_EQ(BlendChannel(D3DBLEND_ZERO, D3DBLEND_ZERO, 200, 255, 200), 0);
}

TEST_F(TexQuadTest, SetTextureSwitchesTheQuadToAnotherTexture)
{
    auto red = SolidQuad(16, 16, 0xF800);
    auto green = SolidQuad(16, 16, 0x07E0);
    red->m_nIntensity = 255;
    FillTarget(*m_display, 0);
    red->SetTexture(green->GetTextureHandle());
    InScene([&] { red->DrawAdditive(0, 0, 0, 0, 0, 0); });
    EXPECT_EQ(TargetAt(*m_display, 4, 4), 0x07E0);
}

}  // namespace

namespace {

TEST_F(TexQuadTest, RecordedQuadsReplayToTheSamePictureAndStates)
{
    auto quad = SolidQuad(16, 16, 0xFFFF, 128);
    std::vector<QuadDraw> draws;
    auto drawAll = [&] {
        FillTarget(*m_display, kBackground);
        InScene([&] {
            quad->DrawAdditive(10, 10, 1, 200, 0, 0);
            quad->DrawAlphaBlend(20, 15);
            quad->DrawModulate(40, 40);
        });
    };
    SetQuadRecorder([](const QuadDraw& d, void* out) { static_cast<std::vector<QuadDraw>*>(out)->push_back(d); },
                    &draws);
    drawAll();
    SetQuadRecorder(nullptr, nullptr);
    ASSERT_EQ(draws.size(), 3u);
    std::vector<uint16_t> drawn;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) drawn.push_back(TargetAt(*m_display, x, y));
    FillTarget(*m_display, kBackground);
    InScene([&] {
        for (QuadDraw& d : draws) ReplayQuad(d);
    });
    size_t i = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x, ++i) ASSERT_EQ(TargetAt(*m_display, x, y), drawn[i]) << x << "," << y;
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHABLENDENABLE), DWORD(FALSE));  // states put back as the draws leave them
    EXPECT_EQ(State(D3DRENDERSTATE_ALPHATESTENABLE), DWORD(FALSE));
}

}  // namespace
