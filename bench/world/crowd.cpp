// A crowded frame: 200 characters walking and running back and forth, the map's
// buildings and 50 ground items in the 800 x 502 view, drawn into an 800 x 600 565
// target. One object-layer frame (ticks, render list, sort, drawing) and the frame
// with drawing skipped, against a plain loop blitting the pictures of a run of the
// layer's frames, frame after frame, in the same order. The layer frames report their
// time, less the bench's own orders, as a multiple of the plain loop's ("x_plain";
// goals: at most 1.3 for the frame, at most 0.25 with drawing skipped).
#include "bench/world/SampleWorld.h"

#include "client/gfx/SlrSprite.h"
#include "client/gfx/SpriteFrame.h"
#include "client/world/ItemInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr int kCharacters = 200;
constexpr int kGroundItems = 50;
constexpr int kCentre = 250;
// Every other character walks, the rest run, to a cell this far away and back.
constexpr int kLegCells = 3;
constexpr int kWalkSpeed = 8;
// Consecutive frames the plain loop blits in turn: several whole strides of every walker.
constexpr int kCapturedFrames = 128;

// Cells whose foot points stand inside the 800 x 502 view centred on (250, 250).
bool InView(int dx, int dy)
{
    return std::abs(dx - dy) <= 12 && std::abs(dx + dy) <= 15;
}

struct Walker {
    CCharObj* c;
    int homeX, homeY, awayX, awayY;
    bool runs;
};

struct GroundPicture {
    CSlrSprite sprite;
    int x, y;
};

// One entry of the captured frame: the picture and its shadow placed as the layer places them.
struct Blit {
    CSpriteFrame* frame;
    CSpriteFrame* shadow;
    int x, y, shadowX, shadowY, mode, value;
};

class CrowdWorld {
public:
    CrowdWorld() : w(800)
    {
        g_bOnline = 1;
        w.PlaceCharacters(kCharacters, InView);
        CCharObj* me = w.m_layer->GetMyChar();
        for (int i = 0; i < kCharPoolSize; ++i) {
            CCharObj* c = w.m_layer->GetPoolChar(i);
            if (!c || !c->IsActive() || c == me) continue;
            c->GetRecord()->SetU8(kRecByte109, kWalkSpeed);
            const int n = int(walkers.size());
            // Legs along the eight directions, so the crowd crosses itself.
            const int dx = (n % 3 - 1) * kLegCells, dy = ((n / 3) % 3 - 1) * kLegCells;
            int ax = c->GetCellX() + (dx || dy ? dx : kLegCells), ay = c->GetCellY() + dy;
            if (!InView(ax - kCentre, ay - kCentre)) {
                ax = 2 * c->GetCellX() - ax;
                ay = 2 * c->GetCellY() - ay;
            }
            walkers.push_back({c, c->GetCellX(), c->GetCellY(), ax, ay, n % 2 == 1});
        }
        PlaceGroundItems();
    }

    // Items on cells spread over the view, each with a ground picture.
    void PlaceGroundItems()
    {
        std::vector<int> ids;
        for (int id = 1; id < 200; ++id)
            if (id != CItemInfo::GetMoneyItemId() && g_ItemInfo.GetGroundData(id) && g_ItemInfo.GetGroundSize(id) > 0)
                ids.push_back(id);
        if (ids.empty()) std::abort();
        std::vector<std::pair<int, int>> cells;
        for (int dy = -13; dy <= 13; ++dy)
            for (int dx = -13; dx <= 13; ++dx)
                if (InView(dx, dy)) cells.push_back({kCentre + dx, kCentre + dy});
        const size_t stride = cells.size() / kGroundItems;
        for (int i = 0; i < kGroundItems; ++i) {
            const auto [x, y] = cells[size_t(i) * stride];
            w.m_layer->SetGroundItem(x, y, ids[size_t(i) % ids.size()], 1);
        }
    }

    // Orders every idle character to the other end of its leg; while that cell is
    // taken, home, or a free cell in view a leg away from home (so detours never carry
    // the crowd off the screen). A character with none of them free gets no order, as
    // no server would send it one.
    void Orders()
    {
        static constexpr int kDirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
        CObjLayer& layer = *w.m_layer;
        ++m_frame;
        for (size_t i = 0; i < walkers.size(); ++i) {
            Walker& k = walkers[i];
            if (k.c->GetState() != kCharStand || k.c->IsStepUnderway()) continue;
            const int cx = k.c->GetCellX(), cy = k.c->GetCellY();
            const bool home = cx == k.homeX && cy == k.homeY;
            auto usable = [&](int x, int y) {
                return (x != cx || y != cy) && InView(x - kCentre, y - kCentre) && !layer.IsCellOccupied(x, y);
            };
            int x = home ? k.awayX : k.homeX, y = home ? k.awayY : k.homeY;
            if (!usable(x, y)) x = k.homeX, y = k.homeY;
            for (int d = 0; d < 8 && !usable(x, y); ++d) {
                const int* dir = kDirs[(int(i) + m_frame + d) % 8];
                x = k.homeX + dir[0] * kLegCells;
                y = k.homeY + dir[1] * kLegCells;
            }
            if (!usable(x, y)) continue;
            if (k.runs)
                k.c->StartRun(x, y, 0);
            else
                k.c->StartWalk(x, y, 0);
        }
    }

    void Frame()
    {
        Orders();
        w.m_layer->Draw();
    }

    // The pictures of the current frame in drawing order, kept after those captured
    // before, and the ground items' pictures.
    void Capture()
    {
        CObjLayer& layer = *w.m_layer;
        std::vector<Blit>& blits = frames.emplace_back();
        for (int i = 0; i < layer.GetDrawCount(); ++i) {
            const CDrawItem* item = layer.GetSortedDrawItem(i);
            if (!item) continue;
            Blit b{item->pFrame, nullptr, 0, 0, 0, 0, item->byMode, item->nValue};
            const int y = item->nY - item->nHeight;
            b.x = item->nX - b.frame->m_ptHotspot.x;
            b.y = y - b.frame->m_ptHotspot.y;
            if (b.mode == kDrawWithShadow)
                if (CShadowSprite* set = layer.GetShadowSet(item->nShadowSet))
                    if ((b.shadow = set->GetFrame(item->nShadowFrame))) {
                        b.shadowX = item->nX - b.shadow->m_ptHotspot.x;
                        b.shadowY = y - b.shadow->m_ptHotspot.y;
                    }
            blits.push_back(b);
        }
        ground.clear();
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x) {
                const int id = layer.GetGroundItemId(x, y);
                if (id == 0) continue;
                int sx = 0, sy = 0;
                w.m_bg->CellToScreen(x, y, &sx, &sy);
                GroundPicture& g = ground.emplace_back();
                g.sprite.WrapImage(g_ItemInfo.GetGroundData(id), g_ItemInfo.GetGroundSize(id));
                g.x = sx + 32 - g.sprite.GetWidth() / 4;
                g.y = sy + 16 - g.sprite.GetHeight() / 4;
            }
    }

    // The next captured frame, blitted straight: the frames come round in the order
    // the layer drew them, so the loop meets the same variety of pictures.
    void PlainLoop(const CDrawTarget* target)
    {
        for (GroundPicture& g : ground) g.sprite.DrawFrame(0, g.x, g.y, target, 0, 0, 0);
        const std::vector<Blit>& blits = frames[m_nextFrame];
        m_nextFrame = (m_nextFrame + 1) % frames.size();
        for (const Blit& b : blits) {
            switch (b.mode) {
            case kDrawShadowKey:
                b.frame->DrawShadowKey(b.x, b.y, target);
                break;
            case kDrawTranslucent:
                b.frame->DrawTranslucentParity(b.x, b.y, target, b.value);
                break;
            case kDrawWithShadow:
                if (b.shadow) b.shadow->DrawHalf(b.shadowX, b.shadowY, target);
                b.frame->DrawPlain(b.x, b.y, target);
                break;
            case kDrawSinking:
                b.frame->DrawSinking(b.x, b.y, target, b.value);
                break;
            default:
                b.frame->DrawPlain(b.x, b.y, target);
                break;
            }
        }
    }

    int Moving() const
    {
        int n = 0;
        for (const Walker& k : walkers) n += k.c->GetState() != kCharStand || k.c->IsStepUnderway();
        return n;
    }
    int InViewCount() const
    {
        int n = 1;  // the own character, in the middle
        for (const Walker& k : walkers) n += InView(k.c->GetCellX() - kCentre, k.c->GetCellY() - kCentre);
        return n;
    }

    benchworld::SampleWorld w;
    std::vector<Walker> walkers;
    std::vector<std::vector<Blit>> frames;
    std::deque<GroundPicture> ground;  // the sprites stay put

private:
    int m_frame = 0;
    size_t m_nextFrame = 0;
};

CrowdWorld& Crowd()
{
    static CrowdWorld crowd;
    return crowd;
}

// Nanoseconds per iteration of the plain loop, once it has run.
double g_plainNs = 0;

template <typename F>
double TimedLoop(benchmark::State& state, F&& body)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    return state.iterations() ? ns / double(state.iterations()) : 0;
}

void BM_CrowdPlainBlits(benchmark::State& state)
{
    CrowdWorld& c = Crowd();
    g_bSkipDraw = 0;
    // Into the crowd's stride first, so the captured frames are ones of many walking.
    for (int i = 0; i < 40; ++i) c.Frame();
    c.frames.clear();
    for (int i = 0; i < kCapturedFrames; ++i) {
        c.Frame();
        c.Capture();
    }
    const CDrawTarget* target = c.w.m_screen->GetDrawTarget();
    g_plainNs = TimedLoop(state, [&] { c.PlainLoop(target); });
    size_t blits = 0;
    for (const std::vector<Blit>& f : c.frames) blits += f.size();
    state.counters["blits"] = double(blits) / double(c.frames.size());
    state.counters["ground"] = double(c.ground.size());
}
BENCHMARK(BM_CrowdPlainBlits)->Unit(benchmark::kMicrosecond);

void LayerFrame(benchmark::State& state, int skip)
{
    CrowdWorld& c = Crowd();
    g_bSkipDraw = skip;
    double entries = 0, moving = 0;
    // The orders stand for the server's messages, not for the layer's frame: their time
    // is taken out of the layer's.
    std::chrono::steady_clock::duration orders{};
    const double ns = TimedLoop(state, [&] {
        const auto t0 = std::chrono::steady_clock::now();
        c.Orders();
        orders += std::chrono::steady_clock::now() - t0;
        c.w.m_layer->Draw();
        entries += c.w.m_layer->GetDrawCount();
    });
    moving = c.Moving();
    g_bSkipDraw = 0;
    const double n = state.iterations() ? double(state.iterations()) : 1;
    state.counters["entries"] = entries / n;
    state.counters["characters"] = c.w.m_nChars;
    state.counters["moving"] = moving;
    state.counters["in_view"] = c.InViewCount();
    const double ordersNs = std::chrono::duration<double, std::nano>(orders).count() / n;
    state.counters["orders_us"] = ordersNs / 1000;
    if (g_plainNs > 0) state.counters["x_plain"] = (ns - ordersNs) / g_plainNs;
}

void BM_CrowdLayerFrame(benchmark::State& state)
{
    LayerFrame(state, 0);
}
BENCHMARK(BM_CrowdLayerFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdSkippedFrame(benchmark::State& state)
{
    LayerFrame(state, 1);
}
BENCHMARK(BM_CrowdSkippedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
