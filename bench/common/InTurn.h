// Figures timed in turn: each iteration runs one of every piece of work (a
// frame, its reference, one bare frame copy), so that a busy machine slows
// them alike. The times are the thread's processor time, and the ratios come
// from the medians of the turns, so that a turn another program disturbed
// moves them little. The frame copy (a 960000-byte memcpy) is the unit the
// frame goals are counted in.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>

class InTurn {
public:
    explicit InTurn(size_t pieces) : m_turns(pieces + 1), m_src(960000), m_dst(960000)
    {
        for (size_t i = 0; i < m_src.size(); ++i) m_src[i] = uint8_t(i * 31);
    }
    // Runs and times one piece.
    template <class Work>
    void Time(size_t piece, Work&& work)
    {
        const int64_t t0 = Now();
        work();
        benchmark::ClobberMemory();
        m_turns[piece].push_back(Now() - t0);
    }
    // Runs and times one bare frame copy.
    void FrameCopy()
    {
        Time(m_turns.size() - 1, [this] {
            std::memcpy(m_dst.data(), m_src.data(), m_src.size());
            benchmark::DoNotOptimize(m_dst.data());
        });
    }
    // The median turn of a piece, in nanoseconds.
    double MedianNs(size_t piece) const
    {
        std::vector<int64_t> t = m_turns[piece];
        if (t.empty()) return 0;
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        return double(t[t.size() / 2]);
    }
    // piece / reference, as a counter named `name`.
    void Ratio(benchmark::State& state, const std::string& name, size_t piece, size_t reference) const
    {
        if (MedianNs(reference) > 0) state.counters[name] = MedianNs(piece) / MedianNs(reference);
    }
    // How many frame copies the piece takes, as a counter named `name`.
    void FrameCopies(benchmark::State& state, const std::string& name, size_t piece) const
    {
        Ratio(state, name, piece, m_turns.size() - 1);
    }

private:
    static int64_t Now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    std::vector<std::vector<int64_t>> m_turns;
    std::vector<uint8_t> m_src, m_dst;
};
