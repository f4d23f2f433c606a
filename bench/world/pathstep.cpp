// Path stepping on a 512 x 512 grid with a fifth of its cells blocked in groups: one
// character's whole crossing (detours included) and its most expensive blocked step,
// against a plain breadth-first search of the whole grid from the same start.
#include "client/shell/FrameState.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kStartX = 24, kStartY = 24;
constexpr int kGoalX = 488, kGoalY = 488;

// The grid: blocked groups (rectangles of 2-9 cells a side) until 20 % is blocked,
// leaving the start and goal free.
struct BlockedWorld {
    BlockedWorld()
    {
        g_bOnline = 1;
        bg = std::make_unique<CBgLayer>(nullptr);
        layer = std::make_unique<CObjLayer>(nullptr, bg.get());
        walker = layer->GetPoolChar(1);
        // The first layout (in a fixed order of seeds) that the walker crosses whole.
        for (unsigned seed = 1; seed <= 200; ++seed) {
            Build(seed);
            Restart();
            int r = 1, steps = 0;
            while ((r = Step()) == 1 && steps < 4000)
                ++steps;
            if (walker->GetCellX() == kGoalX && walker->GetCellY() == kGoalY)
                break;
        }
    }
    void Build(unsigned seed)
    {
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x)
                layer->SetGridFree(x, y);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> pos(0, kMapCells - 1), side(2, 9);
        blocked.assign(size_t(kMapCells) * kMapCells, 0);
        int count = 0;
        while (count < kMapCells * kMapCells / 5) {
            const int x0 = pos(rng), y0 = pos(rng), w = side(rng), h = side(rng);
            for (int y = y0; y < y0 + h && y < kMapCells; ++y)
                for (int x = x0; x < x0 + w && x < kMapCells; ++x) {
                    if ((std::abs(x - kStartX) < 3 && std::abs(y - kStartY) < 3) ||
                        (std::abs(x - kGoalX) < 3 && std::abs(y - kGoalY) < 3))
                        continue;
                    uint8_t& b = blocked[size_t(y) * kMapCells + x];
                    if (!b) {
                        b = 1;
                        ++count;
                        layer->SetGridBlocked(x, y);
                    }
                }
        }
        walker->Spawn(layer.get(), 4001, kStartX, kStartY, nullptr, nullptr, 0);
    }
    // Puts the walker back on the start, aimed at the goal, on a path grid as fresh as
    // the first crossing's: the marks a crossing leaves behind (the grid is scratch
    // that keeps what the last box left) would block the next one's view of the goal.
    void Restart()
    {
        SetPathGrid({});
        walker->PlaceAt(kStartX, kStartY, 0);
        walker->m_nTargetX = kGoalX;
        walker->m_nTargetY = kGoalY;
        walker->m_nLineStartX = kStartX;
        walker->m_nLineStartY = kStartY;
    }
    // One step, freeing the cell left as the walk animation's end does.
    int Step()
    {
        const int r = walker->StepMove();
        layer->ClearGridObjIf(walker->m_nPrevX, walker->m_nPrevY, walker);
        return r;
    }

    // The whole path grid; set back from a copy, or all 0 when `marks` is empty.
    std::vector<int32_t> PathGrid() const
    {
        const int32_t* path = layer->PathGridData();
        return std::vector<int32_t>(path, path + size_t(kMapCells) * kMapCells);
    }
    void SetPathGrid(const std::vector<int32_t>& marks)
    {
        int32_t* path = layer->PathGridData();
        if (marks.empty())
            std::fill(path, path + size_t(kMapCells) * kMapCells, 0);
        else
            std::copy(marks.begin(), marks.end(), path);
    }

    std::unique_ptr<CBgLayer> bg;
    std::unique_ptr<CObjLayer> layer;
    std::vector<uint8_t> blocked;
    CCharObj* walker = nullptr;
};

BlockedWorld& World()
{
    static BlockedWorld world;
    return world;
}

// The plain search the stepping is measured against: every reachable cell from the start.
int FullGridBfs(const std::vector<uint8_t>& blocked, std::vector<int32_t>& dist, std::vector<int32_t>& queue)
{
    std::fill(dist.begin(), dist.end(), -1);
    size_t head = 0, tail = 0;
    queue[tail++] = kStartY * kMapCells + kStartX;
    dist[size_t(kStartY) * kMapCells + kStartX] = 0;
    constexpr int kDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1}, kDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
    while (head < tail) {
        const int32_t at = queue[head++];
        const int x = at % kMapCells, y = at / kMapCells;
        for (int d = 0; d < 8; ++d) {
            const int nx = x + kDx[d], ny = y + kDy[d];
            if (nx < 0 || ny < 0 || nx >= kMapCells || ny >= kMapCells)
                continue;
            const size_t n = size_t(ny) * kMapCells + nx;
            if (blocked[n] || dist[n] >= 0)
                continue;
            dist[n] = dist[size_t(at)] + 1;
            queue[tail++] = int32_t(n);
        }
    }
    return dist[size_t(kGoalY) * kMapCells + kGoalX];
}

void BM_FullGridBfs(benchmark::State& state)
{
    BlockedWorld& w = World();
    std::vector<int32_t> dist(size_t(kMapCells) * kMapCells), queue(size_t(kMapCells) * kMapCells);
    int result = 0;
    for (auto _ : state) {
        result = FullGridBfs(w.blocked, dist, queue);
        benchmark::DoNotOptimize(result);
    }
    state.counters["goal_distance"] = result;
}
BENCHMARK(BM_FullGridBfs)->Unit(benchmark::kMicrosecond);

// The whole crossing: steps until the walker arrives or stops.
void BM_StepMoveCrossing(benchmark::State& state)
{
    BlockedWorld& w = World();
    int steps = 0, last = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.Restart();
        state.ResumeTiming();
        steps = 0;
        while ((last = w.Step()) == 1 && steps < 4000)
            ++steps;
    }
    state.counters["cells_stepped"] = steps;
    state.counters["arrived"] = w.walker->GetCellX() == kGoalX && w.walker->GetCellY() == kGoalY;
    state.counters["last_result"] = last;
    state.counters["blocked_share"] =
        double(std::count(w.blocked.begin(), w.blocked.end(), 1)) / double(w.blocked.size());
}
BENCHMARK(BM_StepMoveCrossing)->Unit(benchmark::kMicrosecond);

// The most expensive single step of the crossing (found once, then timed alone).
void BM_WorstBlockedStep(benchmark::State& state)
{
    BlockedWorld& w = World();
    // Find the step of the crossing that takes longest, as its starting fields.
    struct Fields {
        int x, y, lx, ly, tx, ty, ex, ey, mode, cx, cy, dir;
    } worst{};
    double worstNs = -1;
    int worstIndex = -1, steps = 0;
    w.Restart();
    for (int i = 0; i < 4000; ++i, ++steps) {
        CCharObj* c = w.walker;
        const Fields f{c->GetCellX(), c->GetCellY(), c->m_nLineStartX, c->m_nLineStartY, c->m_nTargetX,
                       c->m_nTargetY, c->m_nLineErrX, c->m_nLineErrY, c->m_nFollowMode, c->m_nContactX,
                       c->m_nContactY, c->m_nDirection};
        const auto t0 = std::chrono::steady_clock::now();
        const int r = w.Step();
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
        if (ns > worstNs) {
            worstNs = ns;
            worst = f;
            worstIndex = i;
        }
        if (r != 1)
            break;
    }
    // The path grid as that step found it: the crossing again up to it.
    w.Restart();
    for (int i = 0; i < worstIndex; ++i)
        w.Step();
    const std::vector<int32_t> grid = w.PathGrid();
    state.counters["worst_step"] = worstIndex;
    state.counters["crossing_steps"] = steps;
    for (auto _ : state) {
        state.PauseTiming();
        w.SetPathGrid(grid);
        CCharObj* c = w.walker;
        c->PlaceAt(worst.x, worst.y, 45);
        c->m_nLineStartX = worst.lx;
        c->m_nLineStartY = worst.ly;
        c->m_nTargetX = worst.tx;
        c->m_nTargetY = worst.ty;
        c->m_nLineErrX = worst.ex;
        c->m_nLineErrY = worst.ey;
        c->m_nFollowMode = worst.mode;
        c->m_nContactX = worst.cx;
        c->m_nContactY = worst.cy;
        c->m_nDirection = worst.dir;
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.Step());
    }
}
BENCHMARK(BM_WorstBlockedStep)->Unit(benchmark::kMicrosecond);

// A blocked step that finds no way on either side: the target free but walled in by a
// ring of blocked cells, the walker outside it facing the ring. Both sides follow the
// ring without ever seeing the target, the longest a step gets.
void BM_EnclosedTargetStep(benchmark::State& state)
{
    BlockedWorld& w = World();
    constexpr int kCx = 300, kCy = 100, kRing = 5;
    std::vector<std::pair<int, int>> ring;
    for (int y = kCy - kRing; y <= kCy + kRing; ++y)
        for (int x = kCx - kRing; x <= kCx + kRing; ++x)
            if (std::max(std::abs(x - kCx), std::abs(y - kCy)) == kRing && !w.layer->IsCellOccupied(x, y)) {
                w.layer->SetGridBlocked(x, y);
                ring.emplace_back(x, y);
            }
    // Inside the ring and along the approach: free.
    std::vector<std::pair<int, int>> freed;
    for (int y = kCy - kRing + 1; y < kCy + kRing; ++y)
        for (int x = kCx - kRing + 1; x < kCx + kRing; ++x)
            if (w.layer->IsCellBlocked(x, y)) {
                w.layer->SetGridFree(x, y);
                freed.emplace_back(x, y);
            }
    int result = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.SetPathGrid({});
        CCharObj* c = w.walker;
        c->PlaceAt(kCx - kRing - 1, kCy, 45);
        w.layer->SetGridObj(kCx - kRing - 1, kCy, c);
        c->m_nLineStartX = c->GetCellX();
        c->m_nLineStartY = c->GetCellY();
        c->m_nTargetX = kCx;
        c->m_nTargetY = kCy;
        c->m_nLineErrX = c->m_nLineErrY = 0;
        c->m_nFollowMode = 0;
        state.ResumeTiming();
        result = w.Step();
        benchmark::DoNotOptimize(result);
    }
    state.counters["result"] = result;
    for (const auto& [x, y] : ring)
        w.layer->SetGridFree(x, y);
    for (const auto& [x, y] : freed)
        w.layer->SetGridBlocked(x, y);
}
BENCHMARK(BM_EnclosedTargetStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
