// The run-length blitter against SDL's RLE-accelerated colour-keyed blit and
// memcpy, its processor's widest form against the portable one, and the
// blits of one full world frame.
//
// SDL's time is bimodal on the shared test machine (about 1.25 or 2.4 us a
// blit) and switches between processes and within one over seconds, whatever
// the processor, the placement of the target or of SDL's encoded data; ours
// moves less with it. So sdl_x_ours is to be read over several processes.
#include "bench/common/InTurn.h"
#include "client/gfx/Blit.h"
#include "client/gfx/BlitSpans.h"
#include "tools/writers/SampleWriters.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kKey = 0xF81F;
constexpr int kPitchPixels = 832;  // rows 1664 bytes apart, as the display may lock them

// A 96 x 128 colour-keyed sprite: a figure-like blob with holes and stripes.
writers::Picture BenchSprite()
{
    writers::Picture p(96, 128, kKey);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 96; ++x) {
            const double dx = (x - 48) / 44.0, dy = (y - 64) / 60.0;
            const bool inside = dx * dx + dy * dy < 1.0;
            const bool hole = ((x / 6 + y / 10) % 5) == 0;
            if (inside && !hole) p.At(x, y) = uint16_t(0x1000 + x * 64 + y);
        }
    return p;
}

struct Target {
    std::vector<uint16_t> px = std::vector<uint16_t>(size_t(kPitchPixels) * 600, 0);
    WORD* Pixels() { return px.data(); }
    int Pitch() const { return kPitchPixels * 2; }
};

size_t OpaquePixels(const writers::Picture& p, uint16_t key)
{
    size_t n = 0;
    for (uint16_t v : p.pixels) n += v != key;
    return n;
}

// The copy in the processor's widest form; the argument 1 forces the portable
// loop (what a processor without AVX-512 runs).
void BM_RleBlit(benchmark::State& state)
{
    if (state.range(0) == 1) blit::UseSimdLevel(blit::SimdLevel::Sse2);
    SetBlitClipRect(0, 0, 800, 600);
    const writers::Picture pic = BenchSprite();
    const writers::Bytes img = writers::EncodeRle(pic, kKey);
    Target t;
    int i = 0;
    for (auto _ : state) {
        BltRle(100 + (i & 255), 100 + (i & 127), img.data(), t.Pixels(), t.Pitch());
        ++i;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(OpaquePixels(pic, kKey)) * 2);
    blit::UseSimdLevel(blit::BestSimdLevel());
}
BENCHMARK(BM_RleBlit)->ArgName("portable")->Arg(0)->Arg(1);

// The sprite as an SDL surface with its colour key run-length encoded, and a
// surface over a target's pixels to blit it on.
struct SdlSprite {
    SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 96, 128, 16, SDL_PIXELFORMAT_RGB565);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormatFrom(nullptr, 800, 600, 16, kPitchPixels * 2, SDL_PIXELFORMAT_RGB565);
    SdlSprite(const writers::Picture& pic, Target& target)
    {
        dst->pixels = target.Pixels();
        for (int y = 0; y < 128; ++y)
            std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, &pic.pixels[size_t(y) * 96], 96 * 2);
        SDL_SetColorKey(src, SDL_TRUE, kKey);
        SDL_SetSurfaceRLE(src, 1);
        Blit(100, 100);  // encodes the RLE form once
    }
    ~SdlSprite()
    {
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
    }
    void Blit(int x, int y)
    {
        SDL_Rect r{x, y, 96, 128};
        SDL_BlitSurface(src, nullptr, dst, &r);
    }
};

void BM_SdlRleBlit(benchmark::State& state)
{
    const writers::Picture pic = BenchSprite();
    Target t;
    SdlSprite sdl(pic, t);
    int i = 0;
    for (auto _ : state) {
        sdl.Blit(100 + (i & 255), 100 + (i & 127));
        ++i;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(OpaquePixels(pic, kKey)) * 2);
}
BENCHMARK(BM_SdlRleBlit);

// The two in turn, the same sprite at the same places: how much faster the
// run-length blit is than SDL's (sdl_x_ours above 1 means ours is faster).
void BM_RleAgainstSdlInTurn(benchmark::State& state)
{
    if (state.range(0) == 1) blit::UseSimdLevel(blit::SimdLevel::Sse2);
    SetBlitClipRect(0, 0, 800, 600);
    const writers::Picture pic = BenchSprite();
    const writers::Bytes img = writers::EncodeRle(pic, kKey);
    Target ours, theirs;
    SdlSprite sdl(pic, theirs);
    // A batch of blits a turn, so that the clock's own cost stays small beside them.
    constexpr int kBatch = 16;
    InTurn turn(2);
    int i = 0;
    for (auto _ : state) {
        turn.Time(0, [&] {
            for (int k = 0; k < kBatch; ++k)
                BltRle(100 + ((i + k) & 255), 100 + ((i + k) & 127), img.data(), ours.Pixels(), ours.Pitch());
        });
        turn.Time(1, [&] {
            for (int k = 0; k < kBatch; ++k) sdl.Blit(100 + ((i + k) & 255), 100 + ((i + k) & 127));
        });
        i += kBatch;
    }
    turn.Ratio(state, "sdl_x_ours", 1, 0);
    blit::UseSimdLevel(blit::BestSimdLevel());
}
BENCHMARK(BM_RleAgainstSdlInTurn)->Unit(benchmark::kMicrosecond)->ArgName("portable")->Arg(0)->Arg(1);

// The widest form against the portable one, in turn (portable_x_best above 1
// means the widest form is faster).
void BM_RleFormsInTurn(benchmark::State& state)
{
    SetBlitClipRect(0, 0, 800, 600);
    const writers::Picture pic = BenchSprite();
    const writers::Bytes img = writers::EncodeRle(pic, kKey);
    Target a, b;
    constexpr int kBatch = 16;
    InTurn turn(2);
    int i = 0;
    for (auto _ : state) {
        blit::UseSimdLevel(blit::BestSimdLevel());
        turn.Time(0, [&] {
            for (int k = 0; k < kBatch; ++k)
                BltRle(100 + ((i + k) & 255), 100 + ((i + k) & 127), img.data(), a.Pixels(), a.Pitch());
        });
        blit::UseSimdLevel(blit::SimdLevel::Sse2);
        turn.Time(1, [&] {
            for (int k = 0; k < kBatch; ++k)
                BltRle(100 + ((i + k) & 255), 100 + ((i + k) & 127), img.data(), b.Pixels(), b.Pitch());
        });
        i += kBatch;
    }
    blit::UseSimdLevel(blit::BestSimdLevel());
    turn.Ratio(state, "portable_x_best", 1, 0);
}
BENCHMARK(BM_RleFormsInTurn)->Unit(benchmark::kMicrosecond);

// Opaque runs: a fully opaque sprite, one run per row, against memcpy of the rows.
void BM_RleOpaque(benchmark::State& state)
{
    SetBlitClipRect(0, 0, 800, 600);
    writers::Picture pic(256, 256);
    for (size_t k = 0; k < pic.pixels.size(); ++k) pic.pixels[k] = uint16_t(k);
    const writers::Bytes img = writers::EncodeRle(pic, kKey);
    Target t;
    for (auto _ : state) {
        BltRle(200, 150, img.data(), t.Pixels(), t.Pitch());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * 2);
}
BENCHMARK(BM_RleOpaque);

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint16_t> src(256 * 256);
    for (size_t k = 0; k < src.size(); ++k) src[k] = uint16_t(k * 31);
    Target t;
    for (auto _ : state) {
        for (int y = 0; y < 256; ++y)
            std::memcpy(t.Pixels() + size_t(150 + y) * kPitchPixels + 200, &src[size_t(y) * 256], 256 * 2);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * 2);
}
BENCHMARK(BM_Memcpy);

// One world frame: the 800 x 502 view tiled with 64 x 32 diamonds, then 200
// figures drawn over it (every fourth with the shadow key mode, as characters are).
void BM_WorldFrame(benchmark::State& state)
{
    SetBlitClipRect(0, 0, 800, 502);
    const writers::Bytes tile = writers::DiamondTileImage(0x3320, 0x2200);
    std::vector<writers::Bytes> figures;
    for (int d = 0; d < 8; ++d) figures.push_back(writers::EncodeRle(writers::FigurePicture(d, d & 3, 0xA145), 0xF81F));
    Target t;
    int frame = 0;
    InTurn turn(1);
    for (auto _ : state) {
        turn.Time(0, [&] {
            for (int row = -1; row < 502 / 16 + 2; ++row)
                for (int col = -1; col < 800 / 64 + 2; ++col)
                    BltRle(col * 64 + ((row & 1) ? 32 : 0) - 32, row * 16 - 16, tile.data(), t.Pixels(), t.Pitch());
            for (int k = 0; k < 200; ++k) {
                const int x = (k * 97 + frame) % 820 - 24, y = (k * 53) % 520 - 32;
                const BYTE* img = figures[size_t(k & 7)].data();
                if (k % 4 == 0)
                    BltRleShadow(x, y, img, t.Pixels(), t.Pitch());
                else
                    BltRle(x, y, img, t.Pixels(), t.Pitch());
            }
        });
        turn.FrameCopy();
        ++frame;
    }
    turn.FrameCopies(state, "frame_copies", 0);
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
