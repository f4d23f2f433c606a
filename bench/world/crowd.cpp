// A crowded frame: 200 characters walking and running back and forth, the map's
// buildings and 50 ground items in the 800 x 502 view, drawn into an 800 x 600 565
// target. One object-layer frame (ticks, render list, sort, drawing) and the frame
// with drawing skipped, against a plain loop blitting the pictures of a run of the
// layer's frames, frame after frame, in the same order. The layer frames report their
// time, less the bench's own orders, as a multiple of the plain loop's ("x_plain";
// goals: at most 1.3 for the frame, at most 0.25 with drawing skipped). On a shared
// machine those runs, apart in time, see different loads: "RatiosInTurn" times the
// three in turn within one run, and its two ratios are the ones to judge by.
//
// Other characters move as the game moves them: the server's step message names the
// next cell, and the character walks that one cell. The "Legs" frames instead order
// every character three cells at a time, so each one finds its own way through the
// crowd as only the player's own character does in the game (clicks): a stress of
// path stepping, reported beside the others without a goal.
#include "bench/world/SampleWorld.h"

#include "client/gfx/SlrSprite.h"
#include "client/net/WireBytes.h"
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
    bool outward = true;  // heading for the far end of the leg
};

enum class OrderKind { kServerSteps, kLegs };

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

    // The orders of one frame for every idle character.
    void Orders()
    {
        ++m_frame;
        for (size_t i = 0; i < walkers.size(); ++i) {
            Walker& k = walkers[i];
            if (k.c->GetState() != kCharStand || k.c->IsStepUnderway()) continue;
            if (orderKind == OrderKind::kServerSteps)
                ServerStep(k, int(i));
            else
                Leg(k, int(i));
        }
    }

    // A cell an order may name: another one, in view and free.
    bool Usable(const Walker& k, int x, int y) const
    {
        return (x != k.c->GetCellX() || y != k.c->GetCellY()) && InView(x - kCentre, y - kCentre) &&
               !w.m_layer->IsCellOccupied(x, y);
    }

    // The server's step message to the free neighbour nearest the end of the leg the
    // character is heading for (so a crowd streams past itself); none free, none sent.
    void ServerStep(Walker& k, int i)
    {
        const int cx = k.c->GetCellX(), cy = k.c->GetCellY();
        if (cx == k.homeX && cy == k.homeY) k.outward = true;
        if (cx == k.awayX && cy == k.awayY) k.outward = false;
        const int ex = k.outward ? k.awayX : k.homeX, ey = k.outward ? k.awayY : k.homeY;
        int x = 0, y = 0, best = -1;
        for (int d = 0; d < 8; ++d) {
            const int* dir = kDirs[(i + m_frame + d) % 8];
            const int nx = cx + dir[0], ny = cy + dir[1];
            if (!Usable(k, nx, ny)) continue;
            const int dist = std::max(std::abs(ex - nx), std::abs(ey - ny));
            if (best < 0 || dist < best) best = dist, x = nx, y = ny;
        }
        if (best < 0) return;
        const CCharRecord& r = *k.c->GetRecord();
        BYTE body[11] = {};
        PutU16(body, unsigned(k.c->GetObjId()));
        PutU16(body + 2, unsigned(x));
        PutU16(body + 4, unsigned(y));
        body[8] = BYTE(r.GetClassRank());
        body[9] = BYTE(r.I32(kRecColour));
        body[10] = k.runs ? 1 : 0;
        w.m_layer->OnCharStep(body);
    }

    // An order to the other end of the leg; while that cell is taken, home, or a free
    // cell in view a leg away from home (so detours never carry the crowd off the
    // screen). A character with none of them free gets no order, as no server would
    // send it one.
    void Leg(const Walker& k, int i)
    {
        const int cx = k.c->GetCellX(), cy = k.c->GetCellY();
        const bool home = cx == k.homeX && cy == k.homeY;
        auto usable = [&](int x, int y) { return Usable(k, x, y); };
        int x = home ? k.awayX : k.homeX, y = home ? k.awayY : k.homeY;
        if (!usable(x, y)) x = k.homeX, y = k.homeY;
        for (int d = 0; d < 8 && !usable(x, y); ++d) {
            const int* dir = kDirs[(i + m_frame + d) % 8];
            x = k.homeX + dir[0] * kLegCells;
            y = k.homeY + dir[1] * kLegCells;
        }
        if (!usable(x, y)) return;
        if (k.runs)
            k.c->StartRun(x, y, 0);
        else
            k.c->StartWalk(x, y, 0);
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
    OrderKind orderKind = OrderKind::kServerSteps;
    std::vector<Walker> walkers;
    std::vector<std::vector<Blit>> frames;
    std::deque<GroundPicture> ground;  // the sprites stay put

private:
    static constexpr int kDirs[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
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

void LayerFrame(benchmark::State& state, int skip, OrderKind orders)
{
    CrowdWorld& c = Crowd();
    c.orderKind = orders;
    g_bSkipDraw = skip;
    double entries = 0, moving = 0;
    // The orders stand for the server's messages, not for the layer's frame: their time
    // is taken out of the layer's.
    std::chrono::steady_clock::duration orderTime{};
    const double ns = TimedLoop(state, [&] {
        const auto t0 = std::chrono::steady_clock::now();
        c.Orders();
        moving += c.Moving();
        orderTime += std::chrono::steady_clock::now() - t0;
        c.w.m_layer->Draw();
        entries += c.w.m_layer->GetDrawCount();
    });
    g_bSkipDraw = 0;
    c.orderKind = OrderKind::kServerSteps;
    const double n = state.iterations() ? double(state.iterations()) : 1;
    state.counters["entries"] = entries / n;
    state.counters["characters"] = c.w.m_nChars;
    state.counters["moving"] = moving / n;
    state.counters["in_view"] = c.InViewCount();
    const double ordersNs = std::chrono::duration<double, std::nano>(orderTime).count() / n;
    state.counters["orders_us"] = ordersNs / 1000;
    if (g_plainNs > 0) state.counters["x_plain"] = (ns - ordersNs) / g_plainNs;
}

void BM_CrowdLayerFrame(benchmark::State& state)
{
    LayerFrame(state, 0, OrderKind::kServerSteps);
}
BENCHMARK(BM_CrowdLayerFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdSkippedFrame(benchmark::State& state)
{
    LayerFrame(state, 1, OrderKind::kServerSteps);
}
BENCHMARK(BM_CrowdSkippedFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdLegsLayerFrame(benchmark::State& state)
{
    LayerFrame(state, 0, OrderKind::kLegs);
}
BENCHMARK(BM_CrowdLegsLayerFrame)->Unit(benchmark::kMicrosecond);

void BM_CrowdLegsSkippedFrame(benchmark::State& state)
{
    LayerFrame(state, 1, OrderKind::kLegs);
}
BENCHMARK(BM_CrowdLegsSkippedFrame)->Unit(benchmark::kMicrosecond);

// The three in turn, each iteration one of each, so that a busy machine slows them
// alike: the goals' ratios from the sums of their times.
void BM_CrowdRatiosInTurn(benchmark::State& state)
{
    CrowdWorld& c = Crowd();
    c.orderKind = OrderKind::kServerSteps;
    const CDrawTarget* target = c.w.m_screen->GetDrawTarget();
    using Clock = std::chrono::steady_clock;
    Clock::duration plain{}, frame{}, skipped{};
    auto layerFrame = [&c](int skip, Clock::duration* sum) {
        c.Orders();
        g_bSkipDraw = skip;
        const auto t0 = Clock::now();
        c.w.m_layer->Draw();
        *sum += Clock::now() - t0;
        g_bSkipDraw = 0;
    };
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.PlainLoop(target);
        plain += Clock::now() - t0;
        benchmark::ClobberMemory();
        layerFrame(0, &frame);
        benchmark::ClobberMemory();
        layerFrame(1, &skipped);
        benchmark::ClobberMemory();
    }
    const double p = std::chrono::duration<double>(plain).count();
    if (p > 0) {
        state.counters["frame_x_plain"] = std::chrono::duration<double>(frame).count() / p;
        state.counters["skipped_x_plain"] = std::chrono::duration<double>(skipped).count() / p;
    }
}
BENCHMARK(BM_CrowdRatiosInTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
