// The transform-and-light stage: DirectX 6 vertex lighting, clipping at the
// near plane, the viewport mapping, the Z-buffer, texture filters and meshes
// with bad indices, through the device and the stage itself.
#include "platform/D3D.h"
#include "platform/DDraw.h"
#include "platform/Raster.h"
#include "platform/Transform.h"
#include "tests/platform/DeviceFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::raster::Vertex;

// Checks the vertex stage from single lit vertices up to whole meshes drawn through a Direct3D
// device. Lighting cases call LightVertex directly; clipping cases send a mesh through Process,
// then rasterize the resulting triangle list with Draw into a Canvas in memory. DeviceTest repeats
// the path on real surfaces and reads pixels back. The vector tests run Process at each level
// SetVectorLevel offers and compare the bytes with the plain stage; that level is shared state, so
// they put it back at the end. A seed test that touches the process environment sits among them.
D3DMATRIX Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// A left-handed perspective: view z forward, fov 90 degrees, square aspect.
D3DMATRIX Projection(float nearZ, float farZ)
{
    // Maps view z to depth 0 at nearZ and 1 at farZ after the divide by w, which the matrix sets
    // to view z. With 1 and 100, q is about 1.0101: z = 1 gives q - q = 0, and z = 100 gives
    // 101.01 - 1.01 = 100, over w = 100, which is 1. The two distances must differ, or q divides
    // by zero.
    const float q = farZ / (farZ - nearZ);
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, q, 1, 0, 0, -q * nearZ, 0};
}

// Builds a grey light with no falloff over distance: the constant attenuation is 1, and the linear
// and quadratic terms stay zero from the value initialisation. Cases that need a falloff, a
// shorter range or another direction change the returned struct. Passing 0 for flags gives an
// inactive light.
D3DLIGHT2 Light(D3DLIGHTTYPE type, D3DVECTOR position, float colour, DWORD flags = D3DLIGHT_ACTIVE)
{
    D3DLIGHT2 l{};
    l.dwSize = sizeof(D3DLIGHT2);
    l.dltType = type;
    l.dcvColor = {colour, colour, colour, 0};
    l.dvPosition = position;
    l.dvDirection = {0, 0, -1};
    // About 1.8e19, the largest range whose square still fits in a float, so code that compares
    // squared distances doesn't overflow to infinity.
    l.dvRange = std::sqrt(3.4e38f);
    l.dvAttenuation0 = 1;
    l.dwFlags = flags;
    return l;
}

// Diffuse and ambient get the same colour, so a surface shows the same tint whether ambient light
// or a lamp reaches it. Emissive and specular stay zero and add nothing to the expected values.
D3DMATERIAL Material(float r, float g, float b, float a = 1)
{
    D3DMATERIAL m{};
    m.dwSize = sizeof(D3DMATERIAL);
    m.diffuse = {r, g, b, a};
    m.ambient = {r, g, b, a};
    return m;
}

// ---- Lighting: the faces of a unit cube at the origin under one setup each ----------

struct LightCase {
    const char* name;
    std::vector<D3DLIGHT2> lights;
    DWORD ambient;
    D3DMATERIAL material;
    // The origin is the point from which a parallel-point light takes its direction; a plain point
    // light takes it from the position instead. Two cases below place the vertex far from the
    // origin to tell these apart.
    D3DVECTOR position, normal, origin;
    uint32_t expected;  // 0xAARRGGBB
};

// GoogleTest finds this by argument lookup and prints the case's name on a failure in place of the
// struct's raw bytes.
void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class VertexLighting : public ::testing::TestWithParam<LightCase> {};

TEST_P(VertexLighting, GivesTheColourOfTheFace)
{
    // The vertex is given directly in the light's own space, so no transform is filled in and the
    // result depends on the lights, ambient and material alone.
    const LightCase& c = GetParam();
    platform::tnl::Setup setup;
    setup.lights = c.lights;
    setup.ambient = c.ambient;
    setup.material = c.material;
    uint32_t got = platform::tnl::LightVertex(setup, c.position, c.normal, c.origin);
    EXPECT_EQ(got, c.expected) << std::hex << got;
}

const float kCos45 = std::sqrt(0.5f);
const D3DMATERIAL kWhite = Material(1, 1, 1);

// Expected channels are the clamped sum times 255, rounded to nearest: a 0.7 light hitting a face
// head on gives 0.7 * 255 = 178.5, so 179 or 0xB3. At 45 degrees a full light gives 0.7071 * 255 =
// 180.3, so 180. In the two-light case 0.25 + 0.7 + 0.7 passes 1 and must stop at 0xFF without
// wrapping. Case names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    CubeFaces, VertexLighting,
    ::testing::Values(
        LightCase{"AmbientOnlyTimesMaterialAmbient", {}, 0x404040, Material(1, 0.5f, 0), {0, 0, 1}, {0, 0, 1}, {},
                  0xFF402000},
        LightCase{"TopFaceUnderPointLight", {Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f)}, 0, kWhite, {0, 0, 1},
                  {0, 0, 1}, {}, 0xFFB3B3B3},
        LightCase{"SideFaceUnderPointLightGetsNone", {Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f)}, 0x202020, kWhite,
                  {1, 0, 0}, {1, 0, 0}, {}, 0xFF202020},
        LightCase{"SideFaceAtFortyFiveDegrees", {Light(D3DLIGHT_POINT, {101, 0, 100}, 1.0f)}, 0, kWhite, {1, 0, 0},
                  {1, 0, 0}, {}, 0xFF000000 | 0x010101u * uint32_t(kCos45 * 255 + 0.5f)},
        LightCase{"BottomFaceFacesAway", {Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f)}, 0, kWhite, {0, 0, -1},
                  {0, 0, -1}, {}, 0xFF000000},
        LightCase{"PointLightOutOfRange",
                  {[] {
                      D3DLIGHT2 l = Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f);
                      // The vertex at z = 1 is 299 away from the light, well past 100, so the
                      // light must add nothing although the face looks straight at it.
                      l.dvRange = 100;
                      return l;
                  }()},
                  0, kWhite, {0, 0, 1}, {0, 0, 1}, {}, 0xFF000000},
        LightCase{"ParallelPointTakesTheDirectionFromTheWorldOrigin",
                  {Light(D3DLIGHT_PARALLELPOINT, {0, 0, 300}, 0.7f)}, 0, kWhite, {1000, 0, 1}, {0, 0, 1}, {0, 0, 0},
                  0xFFB3B3B3},
        LightCase{"PointLightFromTheVertexItself", {Light(D3DLIGHT_POINT, {0, 0, 300}, 1.0f)}, 0, kWhite,
                  {300, 0, 0}, {0, 0, 1}, {0, 0, 0}, 0xFF000000 | 0x010101u * uint32_t(kCos45 * 255 + 0.5f)},
        LightCase{"InactiveLightIgnored", {Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f, 0)}, 0, kWhite, {0, 0, 1},
                  {0, 0, 1}, {}, 0xFF000000},
        LightCase{"AttenuationHalves",
                  {[] {
                      D3DLIGHT2 l = Light(D3DLIGHT_POINT, {0, 0, 300}, 1.0f);
                      // The light is divided by the attenuation: 1 / 2 * 255 = 127.5, which rounds
                      // to 0x80.
                      l.dvAttenuation0 = 2;
                      return l;
                  }()},
                  0, kWhite, {0, 0, 1}, {0, 0, 1}, {}, 0xFF808080},
        LightCase{"MaterialDiffuseTintsTheLight", {Light(D3DLIGHT_POINT, {0, 0, 300}, 1.0f)}, 0,
                  Material(1, 0.5f, 0.25f), {0, 0, 1}, {0, 0, 1}, {}, 0xFFFF8040},
        LightCase{"TwoLightsClampAtOne",
                  {Light(D3DLIGHT_POINT, {0, 0, 300}, 0.7f), Light(D3DLIGHT_PARALLELPOINT, {0, 0, 300}, 0.7f)},
                  0x404040, kWhite, {0, 0, 1}, {0, 0, 1}, {}, 0xFFFFFFFF},
        LightCase{"AlphaFromTheMaterial", {}, 0xFFFFFF, Material(1, 1, 1, 0.5f), {0, 0, 1}, {0, 0, 1}, {},
                  0x80FFFFFF}),
    [](const ::testing::TestParamInfo<LightCase>& info) { return std::string(info.param.name); });

// ---- Screen triangles through the stage into a little target -------------------------

struct Canvas {
    int w, h;
    // Colour starts at 0, so a non-zero pixel means something was drawn there. Depth starts at
    // 0xFFFF, the far end, so a first draw isn't hidden by leftover depth.
    std::vector<uint16_t> color, depth;
    Canvas(int width, int height) : w(width), h(height), color(size_t(width) * height), depth(size_t(width) * height, 0xFFFF) {}
    // Wraps the two buffers for the rasterizer without copying them, so the result must not
    // outlive the canvas. A negative right or bottom clip edge stands for the full width or
    // height.
    platform::raster::Target Target(int l = 0, int t = 0, int r = -1, int b = -1)
    {
        platform::raster::Target target;
        target.color = color.data();
        // Pitches count bytes, not pixels: two bytes for each 16-bit pixel and no padding between
        // rows. At() relies on the same tight layout.
        target.colorPitch = w * 2;
        target.depth = depth.data();
        target.depthPitch = w * 2;
        target.width = w;
        target.height = h;
        target.clipLeft = l;
        target.clipTop = t;
        target.clipRight = r < 0 ? w : r;
        target.clipBottom = b < 0 ? h : b;
        return target;
    }
    uint16_t At(int x, int y) const { return color[size_t(y) * w + x]; }
};

void Draw(Canvas& canvas, const std::vector<Vertex>& tris, const platform::raster::State& state,
          const platform::raster::Texture* texture = nullptr)
{
    platform::raster::Target target = canvas.Target();
    // Takes the vertices three at a time, as Process emits them. Testing i + 2 against the size,
    // rather than i against size - 2, keeps an empty list from wrapping the unsigned subtraction;
    // one or two leftover vertices are ignored.
    for (size_t i = 0; i + 2 < tris.size(); i += 3)
        platform::raster::DrawTriangle(target, state, texture, tris[i], tris[i + 1], tris[i + 2]);
}

// White material under full white ambient with no lights makes each vertex white whatever its
// normal, so the geometry tests can treat any non-zero pixel as covered. World and view are
// identity, so mesh coordinates are already view coordinates.
platform::tnl::Setup WhiteSetup(int w, int h)
{
    platform::tnl::Setup s;
    s.world = s.view = Identity();
    s.projection = Projection(1, 100);
    // The size of the struct, the rectangle, then the clip volume: x from -1 rightwards by 2, y
    // from 1 downwards by 2, depth 0 to 1. With the 90 degree projection, view x / z = -1 lands on
    // the left edge and y / z = 1 on the top one.
    s.viewport = {44, 0, 0, DWORD(w), DWORD(h), -1, 1, 2, 2, 0, 1};
    s.material = kWhite;
    s.ambient = 0xFFFFFF;
    return s;
}

// A vertex already in screen space. With rhw at 1 everywhere, texture coordinates interpolate
// linearly across the triangle, with no perspective.
Vertex Screen(float x, float y)
{
    Vertex v{};
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.rhw = 1;
    v.diffuse = 0xFFFFFFFF;
    return v;
}

TEST(NearPlaneClipping, APlatePassingBehindTheEyeDrawsTheClippedTriangle)
{
    // A plate below the eye from 2 ahead to 2 behind: the near plane (z = 1)
    // cuts it at a quarter of each side, at x = -0.75 and 0.75.
    const D3DVERTEX plate[3] = {{-1, -0.5f, 2, 0, 1, 0, 0, 0}, {1, -0.5f, 2, 0, 1, 0, 0, 0}, {0, -0.5f, -2, 0, 1, 0, 0, 0}};
    const WORD indices[3] = {0, 1, 2};
    std::vector<Vertex> out;
    ASSERT_TRUE(platform::tnl::Process(WhiteSetup(200, 200), plate, 3, indices, 3, &out));
    ASSERT_EQ(out.size(), 6u);  // the quadrilateral left of the cut, as two triangles
    for (const Vertex& v : out) {
        // The cut vertices sit exactly on the near plane, where depth is 0, so rounding may leave
        // them a hair below it. Their w is view z, at least about 1 after the cut, so rhw has to
        // be positive; an unclipped corner at z = -2 would make it negative.
        EXPECT_GE(v.z, -1e-6f);
        EXPECT_GT(v.rhw, 0);
    }
    Canvas got(200, 200), expected(200, 200);
    platform::raster::State state;
    Draw(got, out, state);
    // Projected by hand: (50, 125), (150, 125), (175, 150), (25, 150).
    Draw(expected, {Screen(50, 125), Screen(150, 125), Screen(175, 150), Screen(50, 125), Screen(175, 150),
                    Screen(25, 150)},
         state);
    int lit = 0;
    for (size_t i = 0; i < got.color.size(); ++i)
        lit += got.color[i] != 0;
    // The shape is 100 wide at the top, 150 at the bottom and 25 high, about 3125 pixels. Without
    // this floor, two empty canvases would pass the comparison that follows.
    EXPECT_GT(lit, 2500);
    // Compares the whole buffers exactly. The top left corner shows the mapping: x = (-1 / 2 + 1)
    // * 100 = 50 and y = (1 + 0.5 / 2) * 100 = 125; on the cut, -0.75 / 1 gives x = 25.
    EXPECT_EQ(got.color, expected.color);
}

TEST(NearPlaneClipping, APlateWhollyBehindTheEyeDrawsNothing)
{
    const D3DVERTEX plate[3] = {{-1, -0.5f, -2, 0, 1, 0, 0, 0}, {1, -0.5f, -2, 0, 1, 0, 0, 0}, {0, -0.5f, -3, 0, 1, 0, 0, 0}};
    const WORD indices[3] = {0, 1, 2};
    std::vector<Vertex> out;
    // A mesh with nothing to show is still accepted: Process returns true and the list is empty. A
    // false return is kept for meshes it refuses.
    ASSERT_TRUE(platform::tnl::Process(WhiteSetup(200, 200), plate, 3, indices, 3, &out));
    EXPECT_TRUE(out.empty());
}

TEST(GuardBand, AHugeTriangleIsCutToTheRasterizersRange)
{
    // Corners far off the screen at the sides: cut, never dropped whole.
    const D3DVERTEX tri[3] = {{-1e5f, -1e5f, 2, 0, 0, -1, 0, 0}, {0, 1e5f, 2, 0, 0, -1, 0, 0}, {1e5f, -1e5f, 2, 0, 0, -1, 0, 0}};
    const WORD indices[3] = {0, 1, 2};
    std::vector<Vertex> out;
    ASSERT_TRUE(platform::tnl::Process(WhiteSetup(100, 100), tri, 3, indices, 3, &out));
    ASSERT_FALSE(out.empty());
    for (const Vertex& v : out) {
        // Uncut, the left corner would land at x = (-50000 + 1) * 50, about -2.5 million pixels,
        // so this bound fails unless the triangle was clipped at the sides.
        EXPECT_LE(std::fabs(v.x), 1e6f);
        EXPECT_LE(std::fabs(v.y), 1e6f);
    }
    Canvas c(100, 100);
    platform::raster::State state;
    // Turned off so that the winding of the triangles can't be why nothing appears.
    state.cull = D3DCULL_NONE;
    Draw(c, out, state);
    // The axis of view passes through the triangle, so the centre pixel must be covered however
    // its corners were cut.
    EXPECT_NE(c.At(50, 50), 0);
}

TEST(ZBuffer, TheNearerTriangleWinsWhicheverIsDrawnFirst)
{
    auto tri = [](float z, uint32_t colour) {
        std::vector<Vertex> t = {Screen(10, 10), Screen(90, 10), Screen(50, 90)};
        for (Vertex& v : t) {
            v.z = z;
            v.diffuse = colour;
        }
        return t;
    };
    platform::raster::State state;
    state.zEnable = true;
    std::vector<Vertex> near = tri(0.3f, 0xFFFF0000), far = tri(0.6f, 0xFF0000FF);
    // At y = 30 the near triangle spans x 20 to 80 and the far one 25 to 85, so the far one shows
    // only in the strip past 80, while (50, 30) is covered by both.
    far[2].x = 70;  // not the same outline, so both show somewhere
    Canvas a(100, 100), b(100, 100);
    Draw(a, near, state);
    Draw(a, far, state);
    Draw(b, far, state);
    Draw(b, near, state);
    // Drawing in either order must leave the same picture, which holds only if a hidden pixel is
    // rejected and a nearer one replaces what is there.
    EXPECT_EQ(a.color, b.color);
    EXPECT_EQ(a.At(50, 30), platform::raster::Pack565(255, 0, 0));
}

TEST(TextureFilter, BilinearBlendsNeighbouringTexelsWherePointPicksOne)
{
    // A 2 x 2 checker magnified onto 64 x 64 pixels.
    const uint32_t texels[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    platform::raster::Texture texture{texels, 2, 2};
    std::vector<Vertex> quad = {Screen(0, 0), Screen(64, 0), Screen(64, 64), Screen(0, 0), Screen(64, 64), Screen(0, 64)};
    // Listed in the order of the quad's vertices, so u and v run from 0 to 1 across the 64 pixels
    // and each texel covers 32 of them. Texel centres fall at 16 and 48.
    const float uv[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 6; ++i) {
        quad[size_t(i)].u = uv[i][0];
        quad[size_t(i)].v = uv[i][1];
    }
    platform::raster::State point, linear;
    linear.magLinear = true;
    Canvas p(64, 64), l(64, 64);
    Draw(p, quad, point, &texture);
    Draw(l, quad, linear, &texture);
    std::vector<bool> greys(2);
    for (uint16_t c : p.color)
        EXPECT_TRUE(c == 0 || c == 0xFFFF);
    int mid = 0;
    for (uint16_t c : l.color)
        mid += c != 0 && c != 0xFFFF;
    // Between texel centres the checker fades gradually, so greys must fill more than half the
    // image. A filter that fell back to point sampling would give none.
    EXPECT_GT(mid, 64 * 64 / 2);
    // Next to a texel's centre (between pixels 15 and 16) the texel but for
    // 1/64 of its neighbours, those past the edge wrapped round (6 and 247
    // in 8 bits); at the middle, half of each.
    EXPECT_EQ(l.At(15, 15), platform::raster::Pack565(6, 6, 6));
    EXPECT_EQ(l.At(48, 15), platform::raster::Pack565(247, 247, 247));
    int r, g, b;
    // The centre of pixel 32 lies at 32.5 / 32 - 0.5 = 0.516 of the way from the first texel to
    // the second, giving a red of about 131. Five bits of red step by about 8, hence the loose
    // tolerance.
    platform::raster::Unpack565(l.At(32, 16), &r, &g, &b);
    EXPECT_NEAR(r, 128, 12);
}

// ---- Through the device ------------------------------------------------------------------

class DeviceTest : public ::testing::Test {
protected:
    static constexpr int kW = 240, kH = 180;
    // The order matters: the Z-buffer is attached to the target before the device is created on
    // it, and the viewport is added to the device before its rectangle is set and it is made
    // current. White ambient light makes meshes visible without lights, and the final clear sets
    // colour 0 and depth 1, so the tests can read a non-zero pixel as drawn.
    void SetUp() override
    {
        // A fatal assertion inside a helper only returns from that helper; this wrapper also stops
        // the set-up, so it doesn't go on with null interfaces.
        ASSERT_NO_FATAL_FAILURE(device_test::OpenTarget(kW, kH, &dd, &d3d, &target));
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        desc.dwWidth = kW;
        desc.dwHeight = kH;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat = platform::ddraw::CurrentMachine().zFormats.at(0);
        ASSERT_EQ(dd->CreateSurface(&desc, &zbuffer, nullptr), DD_OK);
        ASSERT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
        ASSERT_EQ(d3d->CreateDevice(device_test::FirstDevice(), target, &device, nullptr), DD_OK);
        ASSERT_EQ(d3d->CreateViewport(&viewport, nullptr), DD_OK);
        ASSERT_EQ(device->AddViewport(viewport), DD_OK);
        SetViewport(0, 0, kW, kH);
        ASSERT_EQ(device->SetCurrentViewport(viewport), DD_OK);
        D3DMATRIX proj = Projection(1, 100);
        device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj);
        device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xFFFFFF);
        D3DRECT all{0, 0, kW, kH};
        viewport->Clear2(1, &all, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped halfway, so interfaces that were not created are still null
        // and are skipped. What depends on another object is released before it: the viewport and
        // device first, DirectDraw last.
        for (IUnknown* p : std::initializer_list<IUnknown*>{viewport, device, zbuffer, target, d3d, dd})
            if (p)
                p->Release();
    }
    // Changes only the rectangle. The clip volume keeps its -1 to 1 span, so the same field of
    // view is squeezed into whatever size is given.
    void SetViewport(DWORD x, DWORD y, DWORD w, DWORD h)
    {
        D3DVIEWPORT2 vp{44, x, y, w, h, -1, 1, 2, 2, 0, 1};
        viewport->SetViewport2(&vp);
    }
    uint16_t Pixel(int x, int y)
    {
        int pitch = 0;
        uint16_t* p = platform::ddraw::SurfacePixels(target, &pitch, nullptr, nullptr);
        // The pitch comes back in bytes and may be wider than the row, so it is halved to step in
        // 16-bit pixels rather than using kW.
        return p[y * (pitch / 2) + x];
    }
    // Returns the result of the draw itself, so callers can check a refusal, and closes the scene
    // in either case. The casts are there because the interface takes non-const pointers.
    HRESULT DrawMesh(const D3DVERTEX* v, DWORD n, const WORD* i, DWORD m)
    {
        device->BeginScene();
        HRESULT hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, const_cast<D3DVERTEX*>(v), n,
                                                  const_cast<WORD*>(i), m, 0);
        device->EndScene();
        return hr;
    }

    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4* target = nullptr;
    IDirectDrawSurface4* zbuffer = nullptr;
    IDirect3DDevice3* device = nullptr;
    IDirect3DViewport3* viewport = nullptr;
};

// A square much larger than the view, 5 ahead of the eye, facing it.
const D3DVERTEX kWall[4] = {{-50, 50, 5, 0, 0, -1, 0, 0}, {50, 50, 5, 0, 0, -1, 1, 0}, {50, -50, 5, 0, 0, -1, 1, 1},
                            {-50, -50, 5, 0, 0, -1, 0, 1}};
// Two triangles sharing the diagonal from corner 0 to corner 2, both clockwise as seen from the
// eye. The wall reaches 50 / 5 = 10 on each side where the view ends at 1, so it fills the whole
// viewport and has to be clipped.
const WORD kWallIndices[6] = {0, 1, 2, 0, 2, 3};

TEST_F(DeviceTest, AMeshDrawnIntoAViewportStaysInsideIt)
{
    // An off-centre rectangle with odd sizes, ending at x = 188 and y = 177. It leaves a margin on
    // all four sides, so a spill past any edge shows up.
    SetViewport(33, 78, 155, 99);
    ASSERT_EQ(DrawMesh(kWall, 4, kWallIndices, 6), DD_OK);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool inside = x >= 33 && x < 33 + 155 && y >= 78 && y < 78 + 99;
            // Checks both ways at once: each pixel inside is drawn and each one outside is
            // untouched. The fatal form stops at the first mismatch instead of reporting
            // thousands.
            ASSERT_EQ(Pixel(x, y) != 0, inside) << x << ", " << y;
        }
}

TEST_F(DeviceTest, TheViewCentreLandsOnTheViewportCentre)
{
    SetViewport(33, 78, 155, 99);
    // A small square around the axis of view.
    const D3DVERTEX v[4] = {{-0.1f, 0.1f, 5, 0, 0, -1, 0, 0}, {0.1f, 0.1f, 5, 0, 0, -1, 0, 0},
                            {0.1f, -0.1f, 5, 0, 0, -1, 0, 0}, {-0.1f, -0.1f, 5, 0, 0, -1, 0, 0}};
    ASSERT_EQ(DrawMesh(v, 4, kWallIndices, 6), DD_OK);
    // The square reaches 0.1 / 5 = 0.02 from the axis, about 1.5 pixels sideways and 1 up or down.
    // Around the centre at (77.5, 49.5) that covers pixel (77, 49) but nothing ten pixels away.
    EXPECT_NE(Pixel(33 + 77, 78 + 49), 0);
    EXPECT_EQ(Pixel(33 + 77, 78 + 49 - 10), 0);
    EXPECT_EQ(Pixel(33 + 77 - 10, 78 + 49), 0);
}

TEST_F(DeviceTest, AnIndexPastTheVerticesRefusesTheDraw)
{
    // Four vertices allow indices 0 to 3, so 4 is the first bad one. It sits in the second
    // triangle on purpose: the valid first triangle must not be drawn or counted either.
    const WORD bad[6] = {0, 1, 2, 0, 2, 4};
    // The counter is compared with its own earlier value, so triangles drawn by other tests don't
    // matter.
    const long before = platform::d3d::TrianglesDrawn();
    EXPECT_EQ(DrawMesh(kWall, 4, bad, 6), DDERR_INVALIDPARAMS);
    EXPECT_EQ(platform::d3d::TrianglesDrawn(), before);
    EXPECT_EQ(Pixel(kW / 2, kH / 2), 0);
}

TEST_F(DeviceTest, OnlyIndexedTriangleListsOfMeshVertices)
{
    // Calls the device directly because DrawMesh fixes the primitive type and vertex format, the
    // two things varied here.
    device->BeginScene();
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, const_cast<D3DVERTEX*>(kWall), 4,
                                           const_cast<WORD*>(kWallIndices), 6, 0),
              DDERR_UNSUPPORTED);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_VERTEX, const_cast<D3DVERTEX*>(kWall), 4,
                                           const_cast<WORD*>(kWallIndices), 6, 0),
              DDERR_UNSUPPORTED);
    device->EndScene();
}

TEST_F(DeviceTest, TheMaterialIsCopiedWhenItsHandleIsSet)
{
    IDirect3DMaterial3* material = nullptr;
    ASSERT_EQ(d3d->CreateMaterial(&material, nullptr), DD_OK);
    D3DMATERIAL m = Material(1, 0, 0);
    material->SetMaterial(&m);
    D3DMATERIALHANDLE handle = 0;
    material->GetHandle(device, &handle);
    // Must come before the release below, since the handle stops naming a material once that
    // object is gone; the last check relies on this.
    ASSERT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), DD_OK);
    material->Release();  // the device keeps its copy
    ASSERT_EQ(DrawMesh(kWall, 4, kWallIndices, 6), DD_OK);
    // Red times the white ambient light from SetUp gives pure red, so the colour can only come
    // from the copied material.
    EXPECT_EQ(Pixel(kW / 2, kH / 2), platform::raster::Pack565(255, 0, 0));
    // A handle that names no material is refused.
    EXPECT_EQ(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle), DDERR_INVALIDPARAMS);
}

TEST_F(DeviceTest, ViewportLightsLightTheMesh)
{
    // Removes the ambient light from SetUp, so whatever brightness remains comes from the light
    // under test.
    device->SetLightState(D3DLIGHTSTATE_AMBIENT, 0);
    IDirect3DLight* light = nullptr;
    ASSERT_EQ(d3d->CreateLight(&light, nullptr), DD_OK);
    // One direction for the whole draw: from the world origin to the light.
    D3DLIGHT2 l = Light(D3DLIGHT_PARALLELPOINT, {0, 0, -100}, 0.5f);
    light->SetLight(&l);
    viewport->AddLight(light);
    ASSERT_EQ(DrawMesh(kWall, 4, kWallIndices, 6), DD_OK);
    int r, g, b;
    platform::raster::Unpack565(Pixel(kW / 2, kH / 2), &r, &g, &b);
    // The direction from the origin to the light is (0, 0, -1), the same as the wall's normal, so
    // the full 0.5 arrives: 127.5, about 128. The tolerance covers the five bits of red.
    EXPECT_NEAR(r, 128, 8);
    l.dwFlags = 0;
    // Sets the changed values on a light that is already attached, and the next draw must see them
    // without the light being added again.
    light->SetLight(&l);
    ASSERT_EQ(DrawMesh(kWall, 4, kWallIndices, 6), DD_OK);  // same depth: LESSEQUAL draws again
    // The black draw has to overwrite the grey one. If equal depths were rejected, the old grey
    // would stay and this would fail.
    EXPECT_EQ(Pixel(kW / 2, kH / 2), 0);
    // Detached before the release, so the viewport doesn't hold on to the light into the
    // tear-down.
    viewport->DeleteLight(light);
    light->Release();
}

TEST_F(DeviceTest, TextureStageFiltersRoundTrip)
{
    DWORD value = 0;
    ASSERT_EQ(device->GetTextureStageState(0, D3DTSS_MAGFILTER, &value), DD_OK);
    EXPECT_EQ(value, DWORD(D3DTFG_POINT));
    EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR), DD_OK);
    ASSERT_EQ(device->GetTextureStageState(0, D3DTSS_MINFILTER, &value), DD_OK);
    EXPECT_EQ(value, DWORD(D3DTFG_LINEAR));
    // Only stage 0 is accepted here; stage 1 is refused with an error rather than quietly ignored.
    EXPECT_EQ(device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTFG_LINEAR), DDERR_INVALIDPARAMS);
}

}  // namespace

#include "platform/Seed.h"

#include <cstdlib>
#include <ctime>

namespace {

// The seed the colony map generator takes in place of the time.
TEST(RandomSeed, TheTestSeedThenTheEnvironmentThenTheClock)
{
    // With both sources set, the test seed wins over the environment. Switching it off below
    // uncovers the 7 that was there all along.
    platform::SetTestSeed(true, 42);
    setenv("BRAMWOLD_SEED", "7", 1);
    EXPECT_EQ(platform::RandomSeed(), 42u);
    platform::SetTestSeed(false);
    EXPECT_EQ(platform::RandomSeed(), 7u);
    // Each string must be refused as a whole: empty, a leading letter, a sign, trailing text, and
    // a number too large for 32 bits. Parsing only the valid part of 7x would give 7, which the
    // check against the clock catches.
    for (const char* junk : {"", "x7", "-3", "7x", "99999999999"}) {
        setenv("BRAMWOLD_SEED", junk, 1);
        // Read before the call, so a seed taken from the clock afterwards can't be smaller.
        const unsigned now = static_cast<unsigned>(std::time(nullptr));
        EXPECT_GE(platform::RandomSeed(), now) << junk;
    }
    // The environment belongs to the whole process, so the variable must not stay behind for later
    // tests.
    unsetenv("BRAMWOLD_SEED");
}

}  // namespace

namespace {

// Meshes are outside input: not-a-number and huge values in their vertices
// and colours draw what they can and nothing undefined.
TEST(HostileVertices, NotANumberAndHugeValuesAreDrawnSafely)
{
    const float nan = std::nanf("");
    const D3DVERTEX v[6] = {{nan, 0, 5, 0, 0, -1, 0, 0}, {1, 1, 5, 0, 0, -1, nan, nan}, {1, -1, 5, nan, 0, -1, 0, 1},
                            {-1, 1, 5, 0, 0, -1, 1e30f, -1e30f}, {1, 1, 5, 0, 0, -1, 0, 0}, {1, -1, 5, 0, 0, -1, 0, 1}};
    const WORD indices[6] = {0, 1, 2, 3, 4, 5};
    platform::tnl::Setup setup = WhiteSetup(64, 64);
    // The colours take the same treatment: not a number, far too large and negative all reach the
    // conversion to 8-bit channels.
    setup.material = Material(nan, 1e30f, -1, nan);
    std::vector<Vertex> out;
    // Such values are not a reason to refuse the mesh; only the return is checked, not how many
    // vertices come out. The second triangle has finite positions, but texture coordinates of
    // 1e30.
    ASSERT_TRUE(platform::tnl::Process(setup, v, 6, indices, 6, &out));
    const uint32_t texels[4] = {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF};
    platform::raster::Texture texture{texels, 2, 2};
    Canvas c(64, 64);
    platform::raster::State state;
    state.cull = D3DCULL_NONE;
    state.magLinear = state.minLinear = true;
    Draw(c, out, state, &texture);
    // Draws again with point sampling, since each filter turns texture coordinates into texel
    // positions in its own way.
    state.magLinear = state.minLinear = false;
    Draw(c, out, state, &texture);
}

}  // namespace

namespace {

// The vector stage gives what the plain one gives, bit for bit: every vertex
// of a table (inside, cut by each plane, behind the eye, not a number) under
// every kind of light, through a world transform that turns and moves.
TEST(VectorStage, MatchesThePlainStageBitForBit)
{
    const float nan = std::nanf("");
    struct Triangle {
        const char* name;
        D3DVERTEX v[3];
    };
    const Triangle triangles[] = {
        {"inside", {{-1, -1, 5, 0, 0, -1, 0, 0}, {1, -1, 5, 0.3f, 0.2f, -1, 1, 0}, {0, 1, 5, -0.5f, 0.5f, -0.7f, 0, 1}}},
        {"near", {{-1, -0.5f, 2, 0, 1, 0, 0, 0}, {1, -0.5f, 2, 0, 1, 0, 1, 0}, {0, -0.5f, -2, 0, 1, 0, 0, 1}}},
        {"far", {{-1, -1, 50, 0, 0, -1, 0, 0}, {1, -1, 50, 0, 0, -1, 1, 0}, {0, 1, 150, 0, 0, -1, 0, 1}}},
        {"behind", {{-1, -0.5f, -2, 0, 1, 0, 0, 0}, {1, -0.5f, -2, 0, 1, 0, 0, 0}, {0, -0.5f, -3, 0, 1, 0, 0, 0}}},
        {"eye", {{0, 0, 0, 0, 0, -1, 0, 0}, {1, 0, 5, 0, 0, -1, 1, 0}, {0, 1, 5, 0, 0, -1, 0, 1}}},
        {"left", {{-1e5f, 0, 4, 1, 0, 0, 0, 0}, {1, -1, 4, 1, 0, 0, 1, 0}, {1, 1, 4, 1, 0, 0, 0, 1}}},
        {"right", {{1e5f, 0, 4, -1, 0, 0, 0, 0}, {-1, 1, 4, -1, 0, 0, 1, 0}, {-1, -1, 4, -1, 0, 0, 0, 1}}},
        {"bottom", {{0, -1e5f, 4, 0, 1, 0, 0, 0}, {-1, 1, 4, 0, 1, 0, 1, 0}, {1, 1, 4, 0, 1, 0, 0, 1}}},
        {"top", {{0, 1e5f, 4, 0, -1, 0, 0, 0}, {1, -1, 4, 0, -1, 0, 1, 0}, {-1, -1, 4, 0, -1, 0, 0, 1}}},
        {"huge", {{-1e5f, -1e5f, 2, 0, 0, -1, 0, 0}, {0, 1e5f, 2, 0, 0, -1, 0, 0}, {1e5f, -1e5f, 2, 0, 0, -1, 0, 0}}},
        {"nan", {{nan, 0, 5, 0, 0, -1, 0, 0}, {1, 1, 5, 0, 0, -1, nan, nan}, {1, -1, 5, nan, 0, -1, 0, 1}}},
        {"zero normal", {{-1, -1, 5, 0, 0, 0, 0, 0}, {1, -1, 5, 0, 0, 0, 1, 0}, {0, 1, 5, 0, 0, 0, 0, 1}}},
    };
    D3DLIGHT2 point = Light(D3DLIGHT_POINT, {0.5f, 0.5f, 3}, 0.9f);
    // Linear and quadratic terms make the brightness depend on distance, so each vertex gets its
    // own falloff and rounding differences would show.
    point.dvAttenuation1 = 0.2f;
    point.dvAttenuation2 = 0.05f;
    D3DLIGHT2 shortPoint = Light(D3DLIGHT_POINT, {0, 0, 4.5f}, 1);
    // Splits the table: the vertex (-1, 1, 4), moved by the world transform, ends about 1.0 from
    // this light and is lit, while (-1, -1, 5) ends about 1.7 away and is not.
    shortPoint.dvRange = 1.5f;
    D3DLIGHT2 parallel = Light(D3DLIGHT_PARALLELPOINT, {-3, 2, 1}, 0.7f);
    parallel.dvAttenuation1 = 0.1f;
    D3DLIGHT2 farParallel = Light(D3DLIGHT_PARALLELPOINT, {0, 0, 100}, 1);
    farParallel.dvRange = 2;
    D3DLIGHT2 directional = Light(D3DLIGHT_DIRECTIONAL, {}, 0.6f);
    // About 0.94 long, not 1, so the stages must also agree on a direction that isn't a unit
    // vector.
    directional.dvDirection = {0.3f, -0.4f, 0.8f};
    D3DLIGHT2 spot = Light(D3DLIGHT_SPOT, {0, 0, 0}, 1);
    const D3DLIGHT2 off = Light(D3DLIGHT_DIRECTIONAL, {}, 1, 0);
    const std::vector<std::vector<D3DLIGHT2>> lightSets = {
        {}, {directional}, {point}, {parallel}, {shortPoint, farParallel}, {spot, off, directional, point, parallel},
    };
    // Turned a little about y and moved, so that positions, normals and the
    // parallel light's origin all take the world transform.
    D3DMATRIX world = Identity();
    // 0.96 and 0.28 make a true rotation, as their squares add up to 1, so normals keep their
    // length. The point (0, 0, 5) goes to x = 1.4 + 0.25 = 1.65, y = -0.1 and z = 4.8 + 0.5 = 5.3.
    world._11 = 0.96f;
    world._13 = -0.28f;
    world._31 = 0.28f;
    world._33 = 0.96f;
    world._41 = 0.25f;
    world._42 = -0.1f;
    world._43 = 0.5f;
    // Asks for more than exists and takes the answer as the highest level to test. At -1 there is
    // only the plain stage, and the loops over levels do nothing.
    const int best = platform::tnl::SetVectorLevel(99);
    ASSERT_GE(best, -1);
    // Every vector level against the plain stage on one draw; the plain result.
    auto compare = [&](const std::vector<D3DLIGHT2>& lights, const D3DVERTEX* v, DWORD count, const std::string& what) {
        platform::tnl::Setup setup = WhiteSetup(160, 120);
        setup.world = world;
        // A clip volume wider than it is high, x to 1.2 and y to 0.9 either way, so the side
        // planes no longer fall at plus or minus w.
        setup.viewport = {44, 0, 0, 160, 120, -1.2f, 0.9f, 2.4f, 1.8f, 0, 1};
        setup.material = Material(0.8f, 0.6f, 0.4f, 0.5f);
        setup.ambient = 0x204060;
        setup.lights = lights;
        std::vector<WORD> indices(count);
        for (DWORD i = 0; i < count; ++i)
            indices[i] = static_cast<WORD>(i);
        std::vector<Vertex> plain, vector;
        // The plain result must be made first, since each level is measured against it.
        platform::tnl::SetVectorLevel(-1);
        EXPECT_TRUE(platform::tnl::Process(setup, v, count, indices.data(), count, &plain));
        for (int level = 0; level <= best; ++level) {
            platform::tnl::SetVectorLevel(level);
            vector.clear();
            EXPECT_TRUE(platform::tnl::Process(setup, v, count, indices.data(), count, &vector));
            EXPECT_EQ(vector.size(), plain.size()) << what << " lights " << lights.size();
            // The sizes are compared first, so memcmp can't read past the shorter list, and an
            // empty list skips it. Comparing bytes also tells 0 from -0 and accepts identical
            // NaNs, which comparing floats would not.
            EXPECT_TRUE(vector.size() == plain.size() &&
                        (plain.empty() || std::memcmp(vector.data(), plain.data(), plain.size() * sizeof(Vertex)) == 0))
                << what << " lights " << lights.size() << " level " << level;
        }
        return plain;
    };
    for (const auto& lights : lightSets) {
        for (const Triangle& t : triangles) {
            const std::vector<Vertex> plain = compare(lights, t.v, 3, t.name);
            if (std::string(t.name) == "inside") {
                // This one lies wholly in view and must come out uncut, so equality between two
                // wrongly empty results can't pass for it.
                EXPECT_EQ(plain.size(), 3u);
            }
        }
        // The triangles as one mesh, and as one without its last: vertices
        // lit four at a time, whose lanes differ (in and out of a light's
        // range, NaN, a zero normal), and a group of fewer at the end.
        std::vector<D3DVERTEX> mesh;
        for (const Triangle& t : triangles)
            mesh.insert(mesh.end(), t.v, t.v + 3);
        // Twelve triangles make 36 vertices, nine full groups of four; without the last there are
        // 33, eight groups and one vertex left over. More than 9 output vertices means more than
        // three triangles survived, so the comparison isn't empty.
        for (const DWORD count : {DWORD(mesh.size()), DWORD(mesh.size() - 3)})
            EXPECT_GT(compare(lights, mesh.data(), count, "mesh of " + std::to_string(count)).size(), 9u);
    }
    platform::tnl::SetVectorLevel(best);
}

}  // namespace

namespace {

// Meshes of many vertices, small ones scattered about and beyond every side
// of the view (most of a frame's are off the screen), grazing ones, and
// meshes with a bad index far in: the vector stage refuses, drops and draws
// exactly what the plain one does.
TEST(VectorStage, DropsAndRefusesTheMeshesThePlainStageDoes)
{
    // A fixed seed gives the same generator sequence on each run, so a failing mesh number can be
    // reproduced. The standard leaves the distributions' exact results to the library, so the
    // totals at the end are only loose floors.
    std::mt19937 random(12345);
    // Depth runs from behind the eye to past the far plane at 100, and the spread goes well beyond
    // the view's sides at short range.
    std::uniform_real_distribution<float> spread(-12, 12), size(0.01f, 3), depth(-5, 120);
    platform::tnl::Setup setup = WhiteSetup(160, 120);
    setup.viewport = {44, 0, 0, 160, 120, -1.2f, 0.9f, 2.4f, 1.8f, 0, 1};
    setup.lights = {Light(D3DLIGHT_DIRECTIONAL, {}, 0.6f)};
    const int best = platform::tnl::SetVectorLevel(99);
    int dropped = 0, drawn = 0, offView = 0;
    for (int mesh = 0; mesh < 3000; ++mesh) {
        const int count = 1 + static_cast<int>(random() % 40);
        const float cx = spread(random), cy = spread(random), cz = depth(random), r = size(random);
        std::vector<D3DVERTEX> v(static_cast<size_t>(count));
        for (D3DVERTEX& p : v) {
            p = {cx + r * spread(random) / 12, cy + r * spread(random) / 12, cz + r * spread(random) / 12, 0, 0, -1,
                 0, 0};
            // At z = 10 this puts x at -12 give or take 0.00001, only a few float steps from the
            // plane, so the last bits of rounding decide which side a vertex is on.
            if (mesh % 7 == 0)  // grazing the left side: x = -1.2 z (w = z)
                p.x = -1.2f * p.z + (spread(random) > 0 ? 1e-6f : -1e-6f) * p.z;
        }
        std::vector<WORD> indices(static_cast<size_t>(3 * count));
        // Random picks may repeat a vertex within a triangle or leave some vertices unused, so
        // degenerate triangles are covered too.
        for (WORD& i : indices)
            i = static_cast<WORD>(random() % static_cast<unsigned>(count));
        // Puts one bad index at a random place. The value runs from count, the first one out of
        // range, to count + 2, which catches a bound that is off by one.
        if (mesh % 11 == 0)
            indices[indices.size() - 1 - random() % indices.size()] = static_cast<WORD>(count + random() % 3);
        // A world transform that is not finite, now and then.
        setup.world = Identity();
        // Odd meshes get infinity. Even ones get -3e38, itself finite, but it overflows as soon as
        // it is multiplied by an x beyond about 1.13.
        if (mesh % 13 == 0)
            setup.world._11 = mesh % 2 ? std::numeric_limits<float>::infinity() : -3e38f;
        if (mesh % 17 == 0)
            setup.world._42 = std::nanf("");
        std::vector<Vertex> plain, vector;
        platform::tnl::SetVectorLevel(-1);
        const bool plainOk = platform::tnl::Process(setup, v.data(), static_cast<DWORD>(count), indices.data(),
                                                     static_cast<DWORD>(indices.size()), &plain);
        for (int level = 0; level <= best; ++level) {
            platform::tnl::SetVectorLevel(level);
            vector.clear();
            // Accepting or refusing must match first; a mesh with a bad index is expected to be
            // refused by both stages.
            ASSERT_EQ(platform::tnl::Process(setup, v.data(), static_cast<DWORD>(count), indices.data(),
                                             static_cast<DWORD>(indices.size()), &vector),
                      plainOk)
                << "mesh " << mesh;
            // Fatal, because the byte comparison below reads as many vertices as the plain list
            // holds.
            ASSERT_EQ(vector.size(), plain.size()) << "mesh " << mesh;
            EXPECT_TRUE(plain.empty() || std::memcmp(vector.data(), plain.data(), plain.size() * sizeof(Vertex)) == 0) << "mesh " << mesh;
            // The device's early drop: only meshes the stage accepts and draws nothing of.
            if (platform::tnl::OffView(setup.world, setup.view, setup.projection, setup.viewport, v.data(),
                                       static_cast<DWORD>(count), indices.data(), static_cast<DWORD>(indices.size()))) {
                EXPECT_TRUE(plainOk && plain.empty()) << "mesh " << mesh;
                // Counted at the best level only, so a mesh adds one at most however many levels
                // there are.
                offView += level == best;
            }
        }
        (plain.empty() ? dropped : drawn) += plainOk;
    }
    platform::tnl::SetVectorLevel(best);
    // These floors show that the random meshes really reached each outcome. Refused meshes count
    // as neither dropped nor drawn, since plainOk adds 0 for them; 273 of the 3000 carry a bad
    // index.
    EXPECT_GT(dropped, 500);
    EXPECT_GT(drawn, 300);
    // OffView may miss a mesh that draws nothing, but must never claim one that draws, so a floor
    // is enough. With no vector level the loop never runs and offView stays 0, hence the -1.
    EXPECT_GT(offView, best >= 0 ? 400 : -1);
}

}  // namespace
