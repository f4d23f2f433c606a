// A colony frame: a kingdom of 1000 finished buildings on a generated map, every
// region owned, the camera 3000 units over the centre; ground, nature, road
// pads and buildings transformed, lit and Z-buffered through CDisplay. In the
// same run, the frame's screen triangles, captured after transform and
// lighting, replayed through the pre-transformed path (what the stage in
// front of the rasterizer costs), and, where Mesa's OSMesa is installed, the
// same arrays drawn by Mesa's software GL 1 fixed function pipeline.
//
// Then the colony scene itself over the same kingdom: a whole CKingdomScene::Frame
// with the menu bar, the info bar, the minimap, an open development window and
// the info panel of a selected building with its preview, against the
// world-only frame of that kingdom (goal: at most 1.3 times); and the tick
// frame (the economy tick, the state of the whole table into the socket
// queue, the minimap redrawn in coverage mode) against the tick alone (goal:
// at most 1.5 times, and under 5 ms).
#include "client/colony/Building.h"
#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomInterface.h"
#include "client/colony/KingdomMsg.h"
#include "client/colony/KingdomScene.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/colony/Minimap.h"
#include "client/colony/Objects.h"
#include "client/colony/Panel.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "client/gfx/RenderFramework.h"
#include "client/gfx/Texture.h"
#include "client/net/MySocket.h"
#include "platform/Afx.h"
#include "platform/D3D.h"
#include "platform/Headless.h"
#include "platform/Seed.h"
#include "tests/colony/MemoryFileSource.h"
#include "tools/mksample/ColonySample.h"
#include "bench/common/FrameMemcpy.h"
#include "platform/DDrawSurface.h"
#include "platform/Raster.h"
#include "platform/Transform.h"
#include "tests/platform/RasterReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if defined(BRAMWOLD_HAVE_OSMESA)
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

namespace {

class BenchWindow : public CWnd {};

// Pieces of work timed in turn add their wall time here: the rasterizer's
// threads work inside it too, so the caller's processor time would not count them.
using Clock = std::chrono::steady_clock;
template <class Work>
void TimeInto(Clock::duration* sum, Work&& work)
{
    const auto t0 = Clock::now();
    work();
    *sum += Clock::now() - t0;
    benchmark::ClobberMemory();
}

// Footprints that fill the map densely: 2 x 2 and 4 x 4 classes.
constexpr int kSmallTypes[] = {6, 40};           // water 1, barricade
constexpr int kLargeTypes[] = {1, 7, 12, 39, 41};  // home 1, water 2, shop 1, tower, bunker

// Finished buildings wherever their footprint and margin are free.
int Populate(CKingdom& kingdom, int count)
{
    int buildings = 0;
    CKingdomGrid& grid = kingdom.GetGrid();
    auto free = [&](int x, int y, int w, int h) {
        for (int i = -1; i <= w; ++i)
            for (int j = -1; j <= h; ++j)
                if (grid.Get(x + i, y + j) != 0 && (i >= 0 && i < w && j >= 0 && j < h))
                    return false;
        for (int i = 0; i < w; ++i)
            for (int j = 0; j < h; ++j)
                if (grid.Get(x + i, y + j) != 0)
                    return false;
        return true;
    };
    int k = 0;
    // A quarter large, the rest small, filling what nature and geysers leave.
    for (int pass = 0; pass < 2 && buildings < count; ++pass) {
        const int size = pass == 0 ? 4 : 2;
        const int limit = pass == 0 ? count / 4 : count;
        for (int y = 1; y + size < kMapCells && buildings < limit; y += size + 1)
            for (int x = 1; x + size < kMapCells && buildings < limit; ++x) {
                if (!free(x, y, size, size))
                    continue;
                const int type = pass == 0 ? kLargeTypes[k % 5] : kSmallTypes[k % 2];
                ++k;
                std::unique_ptr<CColonyObject> o = CreateBuilding(type, x, y);
                CColonyObject* b = o.get();
                b->m_fBuildProgress = b->m_fBuildTime;
                b->m_bBuilding = 0;
                b->m_fDurability = b->m_fMaxDurability;
                const int handle = kingdom.GetObjectTable().InsertFirstFree(std::move(o), 0);
                if (!handle)
                    return buildings;
                b->m_nId = handle;
                // The footprint, and the margin where it is free, as placing marks them.
                grid.FillFree(x - 1, y - 1, size + 2, size + 2, type);
                grid.Fill(x, y, size, size, type);
                ++buildings;
            }
    }
    return buildings;
}

// The benchmarks' kingdom: a generated map, every region owned, 1000 buildings.
int MakeBenchKingdom(CKingdom& kingdom)
{
    platform::SetTestSeed(true, 18);
    kingdom.GenerateMap(2, 2, 2, 2);
    for (int rx = 0; rx < kRegions; ++rx)
        for (int ry = 0; ry < kRegions; ++ry)
            kingdom.SetRegionOwned(rx, ry, true);
    return Populate(kingdom, 1000);
}

struct ColonyScene {
    BenchWindow window;
    std::unique_ptr<CDisplay> display;
    MemoryFileSource files;
    std::unique_ptr<CKingdom> kingdom;
    std::unique_ptr<CSeasonGround> ground;
    CKingdomCamera camera;
    D3DMATRIX projection{};
    int lights[2] = {};
    D3DLIGHT2 light[2]{};
    int buildings = 0;

    ColonyScene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SetHeadless(true);
        window.CreateEx(0, "Bench", "bench", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 1);
        display = std::make_unique<CDisplay>();
        display->Create(window.GetSafeHwnd(), 800, 600, false, nullptr);
        for (sample::ColonyFile& f : sample::ColonyFiles())
            files.Put(f.name, std::move(f.data));
        g_pKingdomDisplay = display.get();
        g_pKingdomFileSource = &files;
        SetUpDevice();
        kingdom = std::make_unique<CKingdom>();
        buildings = MakeBenchKingdom(*kingdom);
        ground = std::make_unique<CSeasonGround>();
        camera.SetTarget(6400, 6400, 0);
    }
    ~ColonyScene()
    {
        kingdom.reset();
        ground.reset();
        g_pKingdomDisplay = nullptr;
        g_pKingdomFileSource = nullptr;
    }

    // The scene's one-time device set-up: material, projection, filters, states, lights.
    void SetUpDevice()
    {
        SetMaterialColour(1.0f, 0.6f, 1.0f);
        MakeSceneProjection(&projection, 0.75f, 30, 100000, float(display->GetViewHeight()),
                            float(display->GetViewWidth()));
        display->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
        display->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
        display->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
        display->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
        display->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
        display->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
        for (int i = 0; i < 2; ++i) {
            D3DLIGHT2& l = light[i];
            l.dwSize = sizeof(D3DLIGHT2);
            l.dltType = i == 0 ? D3DLIGHT_POINT : D3DLIGHT_PARALLELPOINT;
            l.dcvColor = {0.6f, 0.6f, 0.6f, 0};
            l.dvPosition = {0, 0, 300};
            l.dvDirection = {0, 0, -1};
            l.dvRange = std::sqrt(3.4e38f);
            l.dvFalloff = l.dvAttenuation0 = l.dvTheta = l.dvPhi = 1;
            l.dwFlags = D3DLIGHT_ACTIVE;
            lights[i] = display->AddLight();
            display->SetLight(lights[i], &l);
        }
    }

    void Frame()
    {
        D3DMATRIX view, world;
        camera.BuildView(&view);
        display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        display->Clear(3);
        MakeIdentityMatrix(&world);
        MakeWorldViewProjection(world, view, projection);
        SetFrameCameraAngle(camera.GetAngle());
        light[0].dvPosition = *camera.GetEye();
        display->SetLight(lights[0], &light[0]);
        display->BeginScene();
        DrawSeasonGround(*ground, 0);
        kingdom->Draw();
        display->EndScene();
    }
};

ColonyScene& Scene()
{
    static ColonyScene scene;
    return scene;
}

void BM_ColonyFrame(benchmark::State& state)
{
    ColonyScene& s = Scene();
    const long before = platform::d3d::TrianglesDrawn();
    for (auto _ : state)
        s.Frame();
    state.counters["buildings"] = s.buildings;
    state.counters["triangles"] =
        benchmark::Counter(double(platform::d3d::TrianglesDrawn() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ColonyFrame)->Unit(benchmark::kMillisecond);

// The frame's screen triangles, as the stage handed them to the rasterizer.
const std::vector<platform::d3d::CapturedBatch>& Captured()
{
    static std::vector<platform::d3d::CapturedBatch> batches = [] {
        std::vector<platform::d3d::CapturedBatch> b;
        platform::d3d::SetTriangleCapture(&b);
        Scene().Frame();
        platform::d3d::SetTriangleCapture(nullptr);
        return b;
    }();
    return batches;
}

void BM_ReplayScreenTriangles(benchmark::State& state)
{
    ColonyScene& s = Scene();
    const auto& batches = Captured();
    IDirect3DDevice3* device = s.display->GetFramework()->GetDevice();
    std::vector<D3DTLVERTEX> scratch;
    size_t triangles = 0;
    for (const auto& b : batches)
        triangles += b.vertices.size() / 3;
    for (auto _ : state) {
        s.display->Clear(3);
        device->BeginScene();
        for (const auto& b : batches) {
            device->SetTexture(0, b.texture);
            device->SetRenderState(D3DRENDERSTATE_SRCBLEND, b.srcBlend);
            device->SetRenderState(D3DRENDERSTATE_DESTBLEND, b.destBlend);
            device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, b.alphaBlend);
            device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, b.alphaTest);
            device->SetRenderState(D3DRENDERSTATE_ALPHAREF, b.alphaRef);
            device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, b.alphaFunc);
            scratch = b.vertices;
            device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, scratch.data(), DWORD(scratch.size()), 0);
        }
        device->EndScene();
    }
    device->SetTexture(0, nullptr);
    state.counters["triangles"] = double(triangles);
}
BENCHMARK(BM_ReplayScreenTriangles)->Unit(benchmark::kMillisecond);

// The frame's screen triangles drawn by the rasterizer and by the scalar one
// it replaced, into two targets: the largest difference of a 5-6-5 channel
// (goal: one step) and the share of pixels that differ, beside the time of
// the frame on each; and whether the queue (bands, deferred shading) draws
// what the lists in order do, to the bit.
void BM_ReplayAgainstScalar(benchmark::State& state)
{
    const auto& batches = Captured();
    constexpr int kW = 800, kH = 600;
    std::vector<uint16_t> color[3], depth[3];
    using platform::raster::Texture;
    auto draw = [&](int which) {
        color[which].assign(size_t(kW) * kH, 0);
        depth[which].assign(size_t(kW) * kH, 0xFFFF);
        platform::raster::Target t;
        t.color = color[which].data();
        t.depth = depth[which].data();
        t.colorPitch = t.depthPitch = kW * 2;
        t.width = t.clipRight = kW;
        t.height = t.clipBottom = kH;
        for (const auto& b : batches) {
            platform::raster::State st;
            st.blend = b.alphaBlend != 0;
            st.srcBlend = int(b.srcBlend);
            st.destBlend = int(b.destBlend);
            st.alphaTest = b.alphaTest != 0;
            st.alphaRef = int(b.alphaRef);
            st.alphaFunc = int(b.alphaFunc);
            st.zEnable = true;
            st.magLinear = st.minLinear = true;
            Texture texture;
            const Texture* tex = nullptr;
            if (platform::ddraw::Surface* surface = platform::ddraw::TextureSurface(b.texture)) {
                texture = {surface->Argb(), surface->Width(), surface->Height()};
                tex = &texture;
            }
            std::vector<platform::raster::Vertex> v;
            for (const D3DTLVERTEX& p : b.vertices)
                v.push_back({p.sx, p.sy, p.sz, p.rhw, p.color, p.specular, p.tu, p.tv});
            if (which == 0) {
                platform::raster::DrawList(t, st, tex, v.data(), int(v.size()));
            } else if (which == 2) {
                platform::raster::Queue(t, st, tex, v.data(), int(v.size()));
            } else {
                for (size_t i = 0; i + 2 < v.size(); i += 3)
                    raster_reference::DrawTriangle(t, st, tex, v[i], v[i + 1], v[i + 2]);
            }
        }
        platform::raster::Flush();
    };
    Clock::duration now{}, before{};
    for (auto _ : state) {
        TimeInto(&now, [&] { draw(0); });
        TimeInto(&before, [&] { draw(1); });
    }
    int worst = 0;
    long differing = 0;
    for (size_t i = 0; i < color[0].size(); ++i) {
        const int a = color[0][i], b = color[1][i];
        differing += a != b;
        worst = std::max({worst, std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                          std::abs((a & 31) - (b & 31))});
    }
    state.counters["max_step"] = worst;
    state.counters["differing_pct"] = 100.0 * double(differing) / double(color[0].size());
    state.counters["depth_equal"] = depth[0] == depth[1] ? 1 : 0;
    draw(2);
    state.counters["queued_equal"] = color[2] == color[0] && depth[2] == depth[0] ? 1 : 0;
    const double b = std::chrono::duration<double>(before).count();
    if (b > 0)
        state.counters["x_scalar"] = std::chrono::duration<double>(now).count() / b;
}
BENCHMARK(BM_ReplayAgainstScalar)->Unit(benchmark::kMillisecond);

#if defined(BRAMWOLD_HAVE_OSMESA)
// The same meshes with the same transforms, lights, material and textures,
// drawn by Mesa's software GL 1 into a 565 buffer with a 16-bit depth buffer.
struct GlDraw {
    GLuint texture;
    D3DMATRIX world;
    const CMesh::Variant* variant;
    float r, g, b;
};

struct OsmesaFrame {
    OSMesaContext context = nullptr;
    std::vector<uint16_t> pixels = std::vector<uint16_t>(800 * 600);
    std::vector<GlDraw> draws;
    size_t triangles = 0;
    const char* error = nullptr;

    OsmesaFrame()
    {
    setenv("LP_NUM_THREADS", "0", 1);
    ColonyScene& s = Scene();
    context = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (!context) {
        error = "no OSMesa context";
        return;
    }
    if (!OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, 800, 600)) {
        error = "OSMesa refused the buffer";
        return;
    }
    // Every texture of the display once, as GL textures of its 16-bit texels.
    std::map<int, GLuint> glTextures;
    auto glTexture = [&](int handle) -> GLuint {
        if (handle == 0)
            return 0;
        auto it = glTextures.find(handle);
        if (it != glTextures.end())
            return it->second;
        GLuint name = 0;
        CTexture* t = s.display->GetTexture(handle);
        if (t && t->GetSurface()) {
            int pitch = 0, w = 0, h = 0;
            uint16_t* p = platform::ddraw::SurfacePixels(t->GetSurface(), &pitch, &w, &h);
            std::vector<uint16_t> rows(size_t(w) * h);
            for (int y = 0; y < h; ++y)
                std::copy_n(p + size_t(y) * (pitch / 2), w, rows.data() + size_t(y) * w);
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            if (t->GetFlags() & kTexAlpha)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, rows.data());
            else
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, w, h, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, rows.data());
        }
        glTextures[handle] = name;
        return name;
    };
    // The frame's draws, recorded from one frame of the kingdom: each building
    // and road mesh with its world matrix, straight from the object table.
    {
        D3DMATRIX world;
        MakeTranslation(&world, 0, 0, 1);
        auto add = [&](const CMesh* mesh, const D3DMATRIX& w) {
            if (!mesh)
                return;
            for (int i = 0; i < mesh->GetPartCount(); ++i) {
                const CMesh::Part& part = mesh->GetPart(i);
                int handle = part.textureIndex >= 0 ? mesh->GetTextureHandles()[size_t(part.textureIndex)] : 0;
                if (!part.variants.empty() && !part.variants[0].indices.empty())
                    draws.push_back({glTexture(handle), w, &part.variants[0], part.red, part.green, part.blue});
            }
        };
        add(s.ground->GetGround(), world);
        add(s.ground->GetSeason(0), world);
        const CColonyObjectTable& table = s.kingdom->GetObjectTable();
        for (int h = kFirstBuildingHandle; h < table.GetCapacity(); ++h)
            if (CColonyObject* o = table.Get(h)) {
                MakeTranslation(&world, float(o->m_nX * 100), float(o->m_nY * 100), 4);
                add(o->GetMesh(), world);
                MakeTranslation(&world, float(o->m_nX * 100), float(o->m_nY * 100), 0);
                add(CColonyObject::GetRoadMesh(o->m_nFootprintIndex), world);
            }
    }
    D3DMATRIX view;
    s.camera.BuildView(&view);
    glViewport(0, 0, 800, 600);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glShadeModel(GL_SMOOTH);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Direct3D's clip z runs 0..1 where GL's runs -1..1: the projection is
    // rescaled, and D3D's screen y grows downwards, so the kept winding flips.
    D3DMATRIX glProjection = s.projection;
    glProjection._13 = 2 * s.projection._13 - s.projection._14;
    glProjection._23 = 2 * s.projection._23 - s.projection._24;
    glProjection._33 = 2 * s.projection._33 - s.projection._34;
    glProjection._43 = 2 * s.projection._43 - s.projection._44;
    glFrontFace(GL_CCW);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(&glProjection._11);
    const GLfloat ambient[4] = {0, 0, 0, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (const GlDraw& d : draws)
        triangles += d.variant->indices.size() / 3;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // One frame of the recorded draws.
    void Frame()
    {
        ColonyScene& s = Scene();
        D3DMATRIX view;
        s.camera.BuildView(&view);
        OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_SHORT_5_6_5, 800, 600);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(&view._11);
        const GLfloat colour[4] = {0.6f, 0.6f, 0.6f, 1};
        const D3DVECTOR* eye = s.camera.GetEye();
        const GLfloat position0[4] = {eye->x, eye->y, eye->z, 1};
        glLightfv(GL_LIGHT0, GL_DIFFUSE, colour);
        glLightfv(GL_LIGHT0, GL_POSITION, position0);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, colour);
        const GLfloat position1[4] = {0, 0, 300, 0};
        glLightfv(GL_LIGHT1, GL_POSITION, position1);
        for (const GlDraw& d : draws) {
            glLoadMatrixf(&view._11);
            glMultMatrixf(&d.world._11);
            const bool textured = d.texture != 0;
            if (textured) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, d.texture);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            const GLfloat material[4] = {textured ? 1 : d.r, textured ? 1 : d.g, textured ? 1 : d.b, 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, material);
            const CMesh::Variant& v = *d.variant;
            glVertexPointer(3, GL_FLOAT, sizeof(D3DVERTEX), &v.vertices[0].x);
            glNormalPointer(GL_FLOAT, sizeof(D3DVERTEX), &v.vertices[0].nx);
            glTexCoordPointer(2, GL_FLOAT, sizeof(D3DVERTEX), &v.vertices[0].tu);
            glDrawElements(GL_TRIANGLES, GLsizei(v.indices.size()), GL_UNSIGNED_SHORT, v.indices.data());
        }
        glFinish();
    }
};

OsmesaFrame& Osmesa()
{
    static OsmesaFrame frame;
    return frame;
}

void BM_OsmesaFrame(benchmark::State& state)
{
    OsmesaFrame& f = Osmesa();
    if (f.error) {
        state.SkipWithError(f.error);
        return;
    }
    for (auto _ : state)
        f.Frame();
    state.counters["triangles"] = double(f.triangles);
}
BENCHMARK(BM_OsmesaFrame)->Unit(benchmark::kMillisecond);
#endif

// ---- The colony scene over the same kingdom ----

// The scene with the benchmarks' kingdom, a building selected and the main
// menu's development window open, on a stopped clock (no frame ticks). The
// engine frame's two lights make way for the scene's own.
struct WholeScene {
    std::unique_ptr<CKingdomScene> scene;
    std::unique_ptr<CMySocket> socket;

    WholeScene()
    {
        ColonyScene& base = Scene();
        for (int& l : base.lights)
            if (l && base.display->RemoveLight(l))
                l = 0;
        platform::UseTestClock(true, 100000);
        scene = std::make_unique<CKingdomScene>(false);
        scene->SetUp();
        CKingdom& kingdom = scene->GetKingdom();
        MakeBenchKingdom(kingdom);
        scene->GetCamera().SetTarget(6400, 6400, 0);
        scene->SetClock(0, timeGetTime());
        scene->SetLastTickTime(timeGetTime());
        scene->GetMinimap().RedrawMinimap();
        // The first building in view that a click picks.
        scene->Frame();
        const CColonyObjectTable& table = kingdom.GetObjectTable();
        for (int h = kFirstBuildingHandle; h < table.GetCapacity() && !kingdom.IsSelected(); ++h) {
            const CColonyObject* o = table.Get(h);
            D3DVECTOR p;
            if (!o || FAILED(TransformPoint(&p,
                                            D3DVECTOR{o->m_nX * 100.0f + o->m_nW * 50, o->m_nY * 100.0f + o->m_nH * 50,
                                                      o->m_nLevels * 50.0f},
                                            g_KingdomViewProj)))
                continue;
            const int x = int(400 + p.x * 400), y = int(300 - p.y * 300);
            if (x > 300 && x < 600 && y > 250 && y < 450)
                Click(x, y);
        }
        // The menu, then, once it has slid down, its second item and the side menu's second.
        Click(693, 17);
        for (int i = 0; i < 10; ++i) {
            platform::AdvanceTestClock(40);
            scene->Frame();
        }
        Click(695, 42 + 26 * 2);
        Click(628, 105);
        scene->SetMouse(400, 300);
        scene->Frame();
        ready = kingdom.IsSelected() && scene->GetInterface().GetMode() == kModeMainMenu;
        // The kingdom's messages go into this socket's queue (it connects nowhere).
        StartWinsock();
        NewSocket();
    }
    ~WholeScene()
    {
        g_pKingdomSocket = nullptr;
        socket.reset();
        scene.reset();
        platform::UseTestClock(false);
    }
    // The mouse there for a frame, then a left click the next frame takes.
    void Click(int x, int y)
    {
        scene->SetMouse(x, y);
        scene->Frame();
        SetClickPending(true);
        scene->Frame();
    }
    // An empty send queue.
    void NewSocket()
    {
        g_pKingdomSocket = nullptr;
        socket = std::make_unique<CMySocket>(&Scene().window);
        socket->Create();
        g_pKingdomSocket = socket.get();
    }
    // The engine's world-only frame of this scene's kingdom, camera and lights.
    void WorldOnly()
    {
        CDisplay* display = Scene().display.get();
        D3DMATRIX view, world;
        scene->GetCamera().BuildView(&view);
        display->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        display->Clear(3);
        MakeIdentityMatrix(&world);
        // The scene's projection is the engine frame's.
        MakeWorldViewProjection(world, view, Scene().projection);
        SetFrameCameraAngle(scene->GetCamera().GetAngle());
        display->BeginScene();
        // The world the scene's frame draws: its sky, its ground, its kingdom.
        scene->GetPanorama().Draw();
        DrawSeasonGround(*Scene().ground, 0);
        scene->GetKingdom().Draw();
        display->EndScene();
    }
    bool ready = false;
};

WholeScene& Whole()
{
    static WholeScene whole;
    return whole;
}

// Money and stocks beyond any upkeep, so that every tick does the same work.
void MakeRich()
{
    CKingdomPolicy& p = g_KingdomPolicy;
    p.money = p.force = p.gas = p.lidium = p.letom = 1e12f;
}

void BM_SceneWorldOnlyFrame(benchmark::State& state)
{
    WholeScene& w = Whole();
    for (auto _ : state)
        w.WorldOnly();
}
BENCHMARK(BM_SceneWorldOnlyFrame)->Unit(benchmark::kMillisecond);

void BM_SceneWholeFrame(benchmark::State& state)
{
    WholeScene& w = Whole();
    if (!w.ready) {
        state.SkipWithError("no selection or no open menu");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(w.scene->Frame());
}
BENCHMARK(BM_SceneWholeFrame)->Unit(benchmark::kMillisecond);

// The whole frame with the transform stage's plain code (-1) and its vector
// code, in turn, so that a busy machine slows both alike; the argument is the
// rasterizer's threads (0: the default).
void BM_SceneWholeFrameTransformLevels(benchmark::State& state)
{
    WholeScene& w = Whole();
    platform::raster::SetThreads(int(state.range(0)));
    Clock::duration plain{}, vector{};
    const int best = platform::tnl::SetVectorLevel(99);
    for (auto _ : state) {
        for (int level : {-1, best}) {
            platform::tnl::SetVectorLevel(level);
            TimeInto(level < 0 ? &plain : &vector, [&] { benchmark::DoNotOptimize(w.scene->Frame()); });
        }
    }
    platform::tnl::SetVectorLevel(best);
    platform::raster::SetThreads(0);
    const double n = double(state.iterations());
    state.counters["plain_ms"] = std::chrono::duration<double>(plain).count() / n * 1e3;
    state.counters["vector_ms"] = std::chrono::duration<double>(vector).count() / n * 1e3;
    if (plain.count() > 0)
        state.counters["vector_x_plain"] = double(vector.count()) / double(plain.count());
}
BENCHMARK(BM_SceneWholeFrameTransformLevels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The frames in turn, each iteration one of each, so that a busy machine
// slows them alike: a bare frame copy (the unit of the goals), the engine's
// colony frame, Mesa's llvmpipe on the same meshes where it is installed, the
// scene's world alone and the whole scene. The argument is the rasterizer's
// threads (0: the default).
void BM_ColonyRatiosInTurn(benchmark::State& state)
{
    WholeScene& w = Whole();
    ColonyScene& s = Scene();
    platform::raster::SetThreads(int(state.range(0)));
    std::vector<uint8_t> from(960000, 7), to(960000);
    Clock::duration copy{}, colony{}, mesa{}, world{}, whole{};
#if defined(BRAMWOLD_HAVE_OSMESA)
    OsmesaFrame* gl = Osmesa().error ? nullptr : &Osmesa();
#endif
    for (auto _ : state) {
        TimeInto(&copy, [&] {
            std::memcpy(to.data(), from.data(), from.size());
            benchmark::DoNotOptimize(to.data());
        });
        TimeInto(&colony, [&] { s.Frame(); });
#if defined(BRAMWOLD_HAVE_OSMESA)
        if (gl)
            TimeInto(&mesa, [&] { gl->Frame(); });
#endif
        TimeInto(&world, [&] { w.WorldOnly(); });
        TimeInto(&whole, [&] { benchmark::DoNotOptimize(w.scene->Frame()); });
    }
    platform::raster::SetThreads(0);
    auto sec = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    if (sec(copy) <= 0)
        return;
    state.counters["threads"] = platform::raster::Threads();
    if (state.range(0) > 0)
        state.counters["threads"] = double(state.range(0));
    const double n = double(state.iterations());
    state.counters["copy_us"] = sec(copy) / n * 1e6;
    state.counters["colony_ms"] = sec(colony) / n * 1e3;
    state.counters["colony_copies"] = sec(colony) / sec(copy);
    state.counters["world_copies"] = sec(world) / sec(copy);
    state.counters["whole_copies"] = sec(whole) / sec(copy);
    if (sec(world) > 0)
        state.counters["whole_x_world"] = sec(whole) / sec(world);
    if (sec(mesa) > 0) {
        state.counters["colony_x_llvmpipe"] = sec(colony) / sec(mesa);
        state.counters["llvmpipe_copies"] = sec(mesa) / sec(copy);
    }
}
BENCHMARK(BM_ColonyRatiosInTurn)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One colony frame's pixels hashed (FNV-1a) at each vector level the processor
// has, for comparing the picture before and after a change to the rasterizer;
// the argument is the rasterizer's threads (0: the default).
void BM_ColonyFrameHash(benchmark::State& state)
{
    ColonyScene& s = Scene();
    platform::raster::SetThreads(int(state.range(0)));
    const int best = platform::raster::SetVectorLevel(99);
    for (auto _ : state) {
        for (int level = 0; level <= best; ++level) {
            platform::raster::SetVectorLevel(level);
            s.Frame();
            IDirectDrawSurface4* target = s.display->GetRenderTarget();
            WORD* pixels = nullptr;
            int pitch = 0;
            uint32_t hash = 2166136261u;
            if (s.display->LockSurface(target, &pixels, &pitch)) {
                for (int y = 0; y < 600; ++y)
                    for (int x = 0; x < 800; ++x) {
                        const WORD p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(pixels) + y * pitch)[x];
                        hash = ((hash ^ (p & 0xFF)) * 16777619u ^ (p >> 8)) * 16777619u;
                    }
                s.display->UnlockSurface(target);
            }
            state.counters["hash_level" + std::to_string(level)] = double(hash);
        }
    }
    platform::raster::SetVectorLevel(best);
    platform::raster::SetThreads(0);
}
BENCHMARK(BM_ColonyFrameHash)->Arg(1)->Arg(0)->Iterations(1);

void BM_EconomyTickAlone(benchmark::State& state)
{
    WholeScene& w = Whole();
    for (auto _ : state) {
        MakeRich();
        w.scene->GetKingdom().EconomyTick(600000);
    }
}
BENCHMARK(BM_EconomyTickAlone)->Unit(benchmark::kMillisecond);

void BM_TickFrame(benchmark::State& state)
{
    WholeScene& w = Whole();
    w.scene->GetMinimap().SetMode(CKingdomMinimap::kCoverage);
    size_t queued = 0;
    for (auto _ : state) {
        MakeRich();
        w.scene->GetKingdom().EconomyTick(600000);
        w.scene->GetKingdom().SendKingdomState();
        w.scene->GetMinimap().RedrawMinimap();
        state.PauseTiming();
        queued = w.socket->GetSendQueueBytes();
        w.NewSocket();
        state.ResumeTiming();
    }
    w.scene->GetMinimap().SetMode(CKingdomMinimap::kPlain);
    state.counters["queued"] = double(queued);
}
BENCHMARK(BM_TickFrame)->Unit(benchmark::kMillisecond);

// The tick frame's two other parts on their own.
void BM_SendKingdomState(benchmark::State& state)
{
    WholeScene& w = Whole();
    for (auto _ : state) {
        w.scene->GetKingdom().SendKingdomState();
        state.PauseTiming();
        w.NewSocket();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SendKingdomState)->Unit(benchmark::kMillisecond);

void BM_RedrawMinimapCoverage(benchmark::State& state)
{
    WholeScene& w = Whole();
    w.scene->GetMinimap().SetMode(CKingdomMinimap::kCoverage);
    for (auto _ : state)
        w.scene->GetMinimap().RedrawMinimap();
    w.scene->GetMinimap().SetMode(CKingdomMinimap::kPlain);
}
BENCHMARK(BM_RedrawMinimapCoverage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
