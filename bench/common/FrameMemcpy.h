// The bare copy of one 800 x 600 frame that the frame goals are counted in,
// registered in every benchmark program that includes this header.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

inline void BM_FrameMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> src(960000), dst(960000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 31);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 960000);
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);
