// The queued frame of the rasterizer and the threads that draw it. The game
// stays on one thread: the pool only works inside Flush, which returns when
// every band is drawn. A band of rows is written by one thread alone, and the
// queue is only read while a flush runs, so the threads share nothing they
// write.
#include "platform/Raster.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::raster {
namespace {

constexpr int kBandRows = 16;
constexpr int kSoloRows = 64;  // a band's rows when one thread draws
// A flush this small (in items and in the pixels their rectangles cover) is
// drawn on the calling thread: waking the pool costs more.
constexpr size_t kFewItems = 32;
constexpr long kFewPixels = 16384;
constexpr int kSpinMicroseconds = 200;

struct Batch {
    Target target;
    State state;
    Texture texture;
    bool textured;
    // A clear instead of triangles: its rectangle is its one item's rows and columns.
    bool clear = false;
    bool clearColor = false, clearDepth = false;
    uint16_t pixel = 0, z = 0;
};

// One triangle, or a quad of six vertices, with the rows and columns it may touch.
struct Item {
    uint32_t batch;
    uint32_t vertex;
    bool quad;
    int rowLo, rowHi;
    int colLo, colHi;
};

struct Frame {
    std::vector<Batch> batches;
    std::vector<Vertex> vertices;
    std::vector<Item> items;
    int rowLo = 0, rowHi = -1;  // every row any item touches
    long pixels = 0;  // the sum of the items' rectangles

    void Clear()
    {
        batches.clear();
        vertices.clear();
        items.clear();
        rowLo = 0;
        rowHi = -1;
        pixels = 0;
    }

    void Add(const Item& it)
    {
        if (rowLo > rowHi) {
            rowLo = it.rowLo;
            rowHi = it.rowHi;
        } else {
            rowLo = std::min(rowLo, it.rowLo);
            rowHi = std::max(rowHi, it.rowHi);
        }
        pixels += static_cast<long>(it.rowHi - it.rowLo + 1) * (it.colHi - it.colLo + 1);
        items.push_back(it);
    }
};

bool g_deferred = true;

// An opaque triangle's colour at a pixel is the last one written there.
bool Opaque(const State& s) { return !s.blend && !s.alphaTest; }

bool SameTarget(const Target& a, const Target& b)
{
    return a.color == b.color && a.colorPitch == b.colorPitch && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.depthPitch == b.depthPitch;
}

// Draws the items' pixels in rows top..bottom - 1. Opaque items only test
// and write depth and are recorded where they win; the pixels are shaded once
// when the band is done, or before a blend or an alpha test reads them (just
// the ones under it), each by the item recorded there.
void DrawRows(const Frame& f, int top, int bottom)
{
    // Never destroyed, as the frame: surfaces that static objects release at exit flush it.
    thread_local VisibilityBuffer& waiting = *new VisibilityBuffer;
    const Target* group = nullptr;  // the waiting items' target
    auto finish = [&] {
        if (group)
            waiting.Finish();
        group = nullptr;
    };
    for (const Item& it : f.items) {
        if (it.rowHi < top || it.rowLo >= bottom)
            continue;
        const Batch& b = f.batches[it.batch];
        const int rowLo = std::max(top, it.rowLo), rowHi = std::min(bottom - 1, it.rowHi);
        if (b.clear) {
            // Waiting pixels it clears need no shading.
            if (group && b.clearColor) {
                if (SameTarget(*group, b.target))
                    waiting.Discard(it.colLo, it.colHi, rowLo, rowHi);
                else
                    finish();
            }
            const Target& t = b.target;
            for (int row = rowLo; row <= rowHi; ++row) {
                if (b.clearColor)
                    std::fill_n(reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.color) +
                                                            static_cast<ptrdiff_t>(row) * t.colorPitch) + it.colLo,
                                it.colHi - it.colLo + 1, b.pixel);
                if (b.clearDepth)
                    std::fill_n(reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.depth) +
                                                            static_cast<ptrdiff_t>(row) * t.depthPitch) + it.colLo,
                                it.colHi - it.colLo + 1, b.z);
            }
            continue;
        }
        const Texture* tex = b.textured ? &b.texture : nullptr;
        const Vertex* v = f.vertices.data() + it.vertex;
        if (g_deferred && Opaque(b.state)) {
            if (group && !SameTarget(*group, b.target))
                finish();
            if (!group) {
                group = &b.target;
                waiting.Begin(top, bottom, group->width);
            }
            waiting.Add(b.target, b.state, tex, v, it.quad);
            continue;
        }
        if (group) {
            if (SameTarget(*group, b.target))
                waiting.Resolve(it.colLo, it.colHi, rowLo, rowHi);
            else
                finish();
        }
        Target t = b.target;
        t.clipTop = std::max(t.clipTop, top);
        t.clipBottom = std::min(t.clipBottom, bottom);
        if (it.quad) {
            long written = 0;
            DrawQuad(t, b.state, tex, v, &written);
        } else {
            DrawTriangle(t, b.state, tex, v[0], v[1], v[2]);
        }
    }
    finish();
}

void DrawBand(const Frame& f, int band) { DrawRows(f, band * kBandRows, (band + 1) * kBandRows); }

int DefaultThreads()
{
    if (const char* e = std::getenv("BRAMWOLD_RASTER_THREADS")) {
        char* end = nullptr;
        long n = std::strtol(e, &end, 10);
        if (end != e && *end == '\0' && n >= 1)
            return static_cast<int>(std::min<long>(n, 64));
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp<unsigned>(cores > 1 ? cores - 1 : 1, 1, 8));
}

class Pool {
public:
    // Draws bands first..last of the frame on `threads` threads, the caller's one of them.
    void Run(const Frame& frame, int firstBand, int lastBand, int threads)
    {
        const int bands = lastBand - firstBand + 1;
        threads = std::min(threads, bands);
        if (threads <= 1) {
            // One thread draws the frame in bands of kSoloRows, whose depth,
            // ids and colours stay in the processor's cache while drawn.
            for (int top = firstBand * kBandRows; top < (lastBand + 1) * kBandRows; top += kSoloRows)
                DrawRows(frame, top, std::min(top + kSoloRows, (lastBand + 1) * kBandRows));
            return;
        }
        Grow(threads - 1);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frame = &frame;
            m_next.store(firstBand, std::memory_order_relaxed);
            m_last = lastBand;
            m_busy.store(threads - 1, std::memory_order_relaxed);
            m_wanted = threads - 1;
            m_resting.store(false, std::memory_order_relaxed);
            m_generation.store(m_generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        }
        m_start.notify_all();
        Work(frame, lastBand);
        SpinUntil([this] { return m_busy.load(std::memory_order_acquire) == 0; });
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy.load(std::memory_order_relaxed) == 0; });
        m_frame = nullptr;
    }

    void Rest() { m_resting.store(true, std::memory_order_relaxed); }

private:
    // An interface's flushes follow each other within microseconds, and a
    // sleeping thread takes far longer than that to wake: the threads watch
    // for the next one (and the caller for the last band) a while before
    // they sleep, unless a shown frame tells them that it is a frame away.
    template <class Ready>
    static void SpinUntil(Ready ready)
    {
        using Clock = std::chrono::steady_clock;
        const auto until = Clock::now() + std::chrono::microseconds(kSpinMicroseconds);
        for (unsigned n = 1; !ready(); ++n) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
            if (n % 64 == 0 && Clock::now() >= until)
                return;
        }
    }

    void Work(const Frame& frame, int lastBand)
    {
        for (int b = m_next.fetch_add(1, std::memory_order_relaxed); b <= lastBand;
             b = m_next.fetch_add(1, std::memory_order_relaxed))
            DrawBand(frame, b);
    }

    void Grow(int workers)
    {
        while (static_cast<int>(m_threads.size()) < workers) {
            const int index = static_cast<int>(m_threads.size());
            m_threads.emplace_back([this, index] { Loop(index); });
            m_threads.back().detach();
        }
    }

    void Loop(int index)
    {
        unsigned seen = 0;
        for (;;) {
            const Frame* frame;
            int last;
            SpinUntil([&] {
                return m_generation.load(std::memory_order_acquire) != seen ||
                       m_resting.load(std::memory_order_relaxed);
            });
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_start.wait(lock, [&] { return m_generation.load(std::memory_order_relaxed) != seen && index < m_wanted; });
                seen = m_generation.load(std::memory_order_relaxed);
                frame = m_frame;
                last = m_last;
            }
            Work(*frame, last);
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1)
                m_done.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_start, m_done;
    std::vector<std::thread> m_threads;
    const Frame* m_frame = nullptr;
    std::atomic<int> m_next{0};
    int m_last = -1;
    std::atomic<int> m_busy{0};
    int m_wanted = 0;
    std::atomic<unsigned> m_generation{0};
    std::atomic<bool> m_resting{false};
};

// Never destroyed: the workers wait on it until the process ends.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

// Never destroyed either: surfaces that static objects release at exit flush it.
Frame& TheFrame()
{
    static Frame* frame = new Frame;
    return *frame;
}
int g_threads = 0;  // 0: not chosen yet

}  // namespace

int Threads()
{
    if (g_threads == 0)
        g_threads = DefaultThreads();
    return g_threads;
}

void SetThreads(int threads)
{
    Flush();
    g_threads = threads > 0 ? std::min(threads, 64) : 0;
}

bool HasQueued() { return !TheFrame().items.empty(); }

void Rest() { ThePool().Rest(); }

void SetDeferredShading(bool on)
{
    Flush();
    g_deferred = on;
}

long Queue(const Target& t, const State& s, const Texture* tex, const Vertex* v, int count)
{
    Frame& frame = TheFrame();
    if (!t.color || count < 3)
        return 0;
    const int clipT = std::max(0, t.clipTop), clipB = std::min(t.height, t.clipBottom);
    const int clipL = std::max(0, t.clipLeft), clipR = std::min(t.width, t.clipRight);
    const auto batch = static_cast<uint32_t>(frame.batches.size());
    const auto base = static_cast<uint32_t>(frame.vertices.size());
    const bool textured = tex != nullptr;
    frame.batches.push_back({t, s, textured ? *tex : Texture{}, textured});
    frame.vertices.insert(frame.vertices.end(), v, v + count);
    // A probe with no rows tells a quad without drawing it.
    Target probe = t;
    probe.clipTop = probe.clipBottom = 0;
    long triangles = 0;
    // The pixels lo..hi along one axis that n vertices from first may touch,
    // within clip lo..hi. Vertices the rasterizer refuses (not finite, far
    // off) keep them all: it refuses them again in each band.
    auto extent = [&](int first, int n, float Vertex::*axis, int clipLo, int clipHi, int* lo, int* hi) {
        float a = v[first].*axis, b = a;
        for (int k = 1; k < n; ++k) {
            a = std::min(a, v[first + k].*axis);
            b = std::max(b, v[first + k].*axis);
        }
        if (!(a >= -1e6f) || !(b <= 1e6f)) {
            *lo = clipLo;
            *hi = clipHi;
        } else {
            *lo = std::max(clipLo, static_cast<int>(std::floor(a)) - 1);
            *hi = std::min(clipHi, static_cast<int>(std::ceil(b)) + 1);
        }
    };
    auto rows = [&](int first, int n, Item* it) {
        extent(first, n, &Vertex::y, clipT, clipB - 1, &it->rowLo, &it->rowHi);
        extent(first, n, &Vertex::x, clipL, clipR - 1, &it->colLo, &it->colHi);
    };
    for (int i = 0; i + 2 < count;) {
        Item it{batch, base + static_cast<uint32_t>(i), false, 0, -1, 0, -1};
        long written = 0;
        if (i + 5 < count && !s.magLinear && !s.minLinear && DrawQuad(probe, s, tex, v + i, &written)) {
            it.quad = true;
            rows(i, 6, &it);
            triangles += 2;
            i += 6;
        } else {
            rows(i, 3, &it);
            ++triangles;
            i += 3;
        }
        if (it.rowLo > it.rowHi)
            continue;
        frame.Add(it);
    }
    return triangles;
}

void QueueClear(const Target& t, int left, int top, int right, int bottom, bool color, uint16_t pixel, bool depth,
                uint16_t z)
{
    Frame& frame = TheFrame();
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, t.width);
    bottom = std::min(bottom, t.height);
    depth = depth && t.depth;
    color = color && t.color;
    if (left >= right || top >= bottom || !(color || depth))
        return;
    Batch b{t, State{}, Texture{}, false};
    b.clear = true;
    b.clearColor = color;
    b.clearDepth = depth;
    b.pixel = pixel;
    b.z = z;
    const auto batch = static_cast<uint32_t>(frame.batches.size());
    frame.batches.push_back(b);
    frame.Add(Item{batch, 0, false, top, bottom - 1, left, right - 1});
}

void Flush()
{
    Frame& frame = TheFrame();
    if (frame.items.empty()) {
        frame.Clear();
        return;
    }
    // A few small triangles (an interface's quads between two reads of the
    // target) cost less on this thread than waking the others; a few large
    // ones (a panel's picture, a preview) do not.
    const int threads = frame.items.size() < kFewItems && frame.pixels < kFewPixels ? 1 : Threads();
    ThePool().Run(frame, frame.rowLo / kBandRows, frame.rowHi / kBandRows, threads);
    frame.Clear();
}

}  // namespace platform::raster
