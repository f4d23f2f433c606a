// The colony mode's outside bytes on a headless 800 x 600 display that reads the
// sample colony files from memory. The first byte picks the reader, the rest is
// the file:
//   0 a ".val" mesh, made with 0-3 of the loaded textures (byte 0 bits 2-3),
//     then its first, second and last variants drawn in a small viewport
//   1 a kingdom in the layout the server sends back, loaded into the scene's
//     kingdom and drawn on the minimap in mode bits 2-3; bit 4: an economy tick
//     and the minimap again; byte 0 of 253 draws a whole frame too, in a small
//     viewport (the longest run: kept rare)
//   2 a BMP texture (bit 2: black keyed out), then a masked quad of it (bit 3: by
//     a sample picture, else by itself) and a sample picture masked by it
#include "client/colony/ColonyFiles.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Building.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomScene.h"
#include "client/colony/MenuBar.h"
#include "client/colony/Mesh.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Minimap.h"
#include "client/gfx/Display.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/Texture.h"
#include "client/res/MemReader.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Afx.h"
#include "platform/Headless.h"
#include "tests/colony/MemoryFileSource.h"
#include "tools/mksample/ColonySample.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class FuzzWindow : public CWnd {
public:
    bool Make() { return CreateEx(0, "Fuzz", "fuzz", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE; }
};

constexpr const char* kFuzzTexture = "\\fuzz\\input.bmp";

// Made once: building the scene loads every sample file.
struct Colony {
    FuzzWindow window;
    MemoryFileSource files;
    std::unique_ptr<CDisplay> display;
    std::unique_ptr<CKingdomScene> scene;
    CKingdomPolicy policy;
    int textures[3] = {};

    Colony()
    {
        platform::SetHeadless(true);
        platform::UseTestClock(true, 100000);
        FUZZ_CHECK(window.Make());
        display = std::make_unique<CDisplay>();
        display->Create(window.GetSafeHwnd(), 800, 600, false, nullptr);
        FUZZ_CHECK(display->IsReady());
        g_pKingdomDisplay = display.get();
        g_pKingdomFileSource = &files;
        for (sample::ColonyFile& f : sample::ColonyFiles())
            files.Put(f.name, std::move(f.data));
        FUZZ_CHECK(LoadKingdomTexture(&textures[0], colony_files::kMarkerTexture));
        FUZZ_CHECK(LoadKingdomTexture(&textures[1], colony_files::kCoverTexture));
        FUZZ_CHECK(LoadKingdomTexture(&textures[2], colony_files::kGroundTexture));
        scene = std::make_unique<CKingdomScene>(false);
        scene->SetUp();
        scene->SetClock(0, timeGetTime());
        policy = g_KingdomPolicy;
    }
};

Colony& TheColony()
{
    static Colony* colony = new Colony;
    return *colony;
}

void Mesh(Colony& c, unsigned options, const uint8_t* data, size_t size)
{
    CMemReader reader(data, size);
    const int handles = static_cast<int>((options >> 2) & 3);
    CMesh mesh(c.display.get(), reader, c.textures, handles);
    if (!mesh.IsValid())
        return;
    FUZZ_CHECK(mesh.GetVariantCount() >= 0);
    for (int i = 0; i < mesh.GetPartCount(); ++i) {
        const CMesh::Part& part = mesh.GetPart(i);
        FUZZ_CHECK(part.textureIndex >= -1 && part.textureIndex < handles);
        FUZZ_CHECK(static_cast<int>(part.variants.size()) == mesh.GetVariantCount());
    }
    // A small viewport keeps the rasterising short; every triangle still goes through.
    c.display->SetViewport(0, 0, 40, 30);
    if (c.display->BeginScene()) {
        for (int v : {-1, 0, 1, mesh.GetVariantCount() - 1, mesh.GetVariantCount()})
            mesh.Draw(v);
        mesh.DrawCurrentTexture(0);
        c.display->EndScene();
    }
    c.display->SetViewport(0, 0, 800, 600);
}

void Kingdom(Colony& c, unsigned options, const uint8_t* data, size_t size)
{
    g_KingdomPolicy = c.policy;
    g_MessageLog = CMessageLog();
    CKingdom& kingdom = c.scene->GetKingdom();
    if (!kingdom.LoadKingdomState(data, size))
        return;
    CKingdomMinimap& minimap = c.scene->GetMinimap();
    minimap.SetMode(static_cast<int>((options >> 2) & 3));
    c.scene->StartLoaded();
    if (options & 16) {
        kingdom.EconomyTick(600000);
        minimap.RedrawMinimap();
    }
    if (options == 253) {
        // In a small viewport: the frame's every draw, little rasterising.
        c.display->SetViewport(0, 0, 80, 60);
        c.scene->Render();
        c.display->SetViewport(0, 0, 800, 600);
    }
}

void Texture(Colony& c, unsigned options, const uint8_t* data, size_t size)
{
    c.files.Put(kFuzzTexture, std::vector<uint8_t>(data, data + size));
    int handle = 0;
    if (LoadKingdomTexture(&handle, kFuzzTexture, (options & 4) ? kTexAlpha : 0))
        FUZZ_CHECK(c.display->GetTexture(handle) != nullptr);
    ReleaseKingdomTexture(&handle);
    // The file masked by itself or by a sample picture of another size; the quad releases its texture.
    CreateKingdomQuad(kFuzzTexture, (options & 8) ? colony_files::kMarkerTexture : kFuzzTexture).reset();
    CreateKingdomQuad(colony_files::kCoverTexture, kFuzzTexture).reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Colony& c = TheColony();
    const unsigned options = data[0];
    switch (options % 3) {
    case 0:
        Mesh(c, options, data + 1, size - 1);
        break;
    case 1:
        Kingdom(c, options, data + 1, size - 1);
        break;
    default:
        Texture(c, options, data + 1, size - 1);
        break;
    }
    return 0;
}
