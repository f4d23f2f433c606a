// One world frame (the background under the object layer's render list) at a
// pitch of 1664 bytes, against one bare 960,000-byte frame copy; and the render
// list's sort against std::stable_sort.
#include "bench/common/FrameMemcpy.h"
#include "bench/world/SampleWorld.h"
#include "client/world/ObjLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using benchworld::SampleWorld;

SampleWorld& World()
{
    static SampleWorld world;
    return world;
}

// The background alone: both lattices of the 800 x 502 view around (250, 250).
void BM_BackgroundDraw(benchmark::State& state)
{
    SampleWorld& w = World();
    for (auto _ : state) {
        w.m_bg->Draw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BackgroundDraw)->Unit(benchmark::kMicrosecond);

// One world frame: the background, then the object layer's frame with 150
// characters (shadows first) and the cell parts of the buildings, sorted and drawn.
void BM_WorldFrame(benchmark::State& state)
{
    SampleWorld& w = World();
    g_bOnline = 1;
    w.PlaceCharacters();
    for (auto _ : state) {
        w.m_bg->Draw();
        w.m_layer->Draw();
        benchmark::ClobberMemory();
    }
    state.counters["entries"] = w.m_layer->GetDrawCount();
    state.counters["characters"] = w.m_nChars;
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMicrosecond);

// 511 keys as a frame makes them: pictures spread over the view, many sharing a row.
std::vector<CDrawKey> FrameKeys()
{
    std::vector<CDrawKey> keys;
    uint32_t seed = 12345;
    for (int i = 0; i < kDrawListSize - 1; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int(seed >> 8) % 800, y = int(seed >> 20) % 40 * 16 - 16;
        keys.push_back({MakeDrawKey(x, y, 0), i});
    }
    return keys;
}

void BM_SortDrawList(benchmark::State& state)
{
    const std::vector<CDrawKey> keys = FrameKeys();
    std::vector<CDrawKey> work(keys.size());
    for (auto _ : state) {
        std::copy(keys.begin(), keys.end(), work.begin());
        SortDrawKeys(work.data(), int(work.size()));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SortDrawList);

// The same order: a stable sort of the reversed list.
void BM_StableSortDrawList(benchmark::State& state)
{
    const std::vector<CDrawKey> keys = FrameKeys();
    std::vector<CDrawKey> work(keys.size());
    for (auto _ : state) {
        std::reverse_copy(keys.begin(), keys.end(), work.begin());
        std::stable_sort(work.begin(), work.end(), [](const CDrawKey& a, const CDrawKey& b) { return a.key < b.key; });
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StableSortDrawList);

}  // namespace

BENCHMARK_MAIN();
