// The display's per-frame costs: the text cycle, the 3D overlays (the effect
// manager's full-screen DESTCOLOR quad and a hundred cursor-sized alpha quads)
// and presenting a frame, alone and together.
#include "platform/Afx.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "client/gfx/TexQuad.h"
#include "client/text/TextLayer.h"
#include "client/gfx/GameScreen.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

class BenchWindow : public CWnd {};

// One headless game screen with a text layer, made once for all benchmarks.
struct Scene {
    BenchWindow window;
    std::unique_ptr<CGameScreen> screen;
    std::unique_ptr<CTextLayer> text;
    std::unique_ptr<CTexQuad> overlay;
    std::unique_ptr<CTexQuad> cursor;

    Scene()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        platform::SetHeadless(true);
        window.CreateEx(0, "Bench", "bench", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 1);
        screen = std::make_unique<CGameScreen>(&window, "Software\\Pelmora\\Zarn");
        screen->SetOverlayHook([] {});
        text = std::make_unique<CTextLayer>(screen.get());
        // The overlay covers the picture; the cursor is 32 x 32 with a clear rim.
        std::vector<WORD> full(800 * 600);
        for (size_t i = 0; i < full.size(); ++i)
            full[i] = static_cast<WORD>(0x8410 + (i % 800) / 8);
        overlay = std::make_unique<CTexQuad>(screen->GetDisplay(), 800, 600, 1600, full.data(), 0, nullptr);
        std::vector<WORD> arrow(32 * 32, 0xFFE0);
        std::vector<BYTE> alpha(32 * 32, 0);
        for (int y = 4; y < 28; ++y)
            for (int x = 4; x < 4 + (y - 4); ++x)
                alpha[y * 32 + x] = 255;
        cursor = std::make_unique<CTexQuad>(screen->GetDisplay(), 32, 32, 64, arrow.data(), 32, alpha.data());
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

const char kLine[] = "Welcome to Bramwold!";  // 20 characters

void TextCycle(Scene& s)
{
    s.screen->UnlockBackBuffer();
    HDC dc = s.screen->GetDC();
    s.text->DrawText(dc, 50, 400, kLine, 0);
    s.screen->ReleaseDC(dc);
    s.screen->LockBackBuffer();
}

void BM_TextCycle(benchmark::State& state)
{
    Scene& s = TheScene();
    s.screen->LockBackBuffer();
    for (auto _ : state)
        TextCycle(s);
    s.screen->UnlockBackBuffer();
}
BENCHMARK(BM_TextCycle);

void BM_DestColorFullScreenQuad(benchmark::State& state)
{
    Scene& s = TheScene();
    CDisplay* d = s.screen->GetDisplay();
    for (auto _ : state) {
        d->BeginScene();
        s.overlay->DrawDestColorBlend(0, 0);
        d->EndScene();
    }
}
BENCHMARK(BM_DestColorFullScreenQuad)->Unit(benchmark::kMicrosecond);

void BM_HundredCursorQuads(benchmark::State& state)
{
    Scene& s = TheScene();
    CDisplay* d = s.screen->GetDisplay();
    for (auto _ : state) {
        d->BeginScene();
        for (int i = 0; i < 100; ++i)
            s.cursor->DrawAlphaBlend((i * 73) % 760, (i * 37) % 560);
        d->EndScene();
    }
}
BENCHMARK(BM_HundredCursorQuads)->Unit(benchmark::kMicrosecond);

void BM_PresentFrame(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        s.screen->Draw();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);

// What one busy frame adds on top of the sprites: 50 lines of text, the
// overlay quad, 100 cursor-sized quads, and presenting.
void BM_BusyFrame(benchmark::State& state)
{
    Scene& s = TheScene();
    class TextLayer final : public CLayer {
    public:
        explicit TextLayer(Scene* scene) : m_scene(scene) {}
        int Draw() override
        {
            for (int i = 0; i < 50; ++i)
                TextCycle(*m_scene);
            return 1;
        }
        Scene* m_scene;
    } texts(&s);
    s.screen->AddLayer(&texts);
    s.screen->SetOverlayHook([&s] {
        s.overlay->DrawDestColorBlend(0, 0);
        for (int i = 0; i < 100; ++i)
            s.cursor->DrawAlphaBlend((i * 73) % 760, (i * 37) % 560);
    });
    for (auto _ : state)
        s.screen->Draw();
    s.screen->RemoveLayer(&texts);
    s.screen->SetOverlayHook([] {});
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
