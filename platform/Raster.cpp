// The rasterizer's entry points: a triangle, a quad and a list drawn in
// order, deferred shading's visibility buffer, and the choice of vector level.
// Its rooms: RasterSetup.cpp (edges, clipping, the shader's set-up),
// RasterSpans.cpp (the span stages), RasterTexture.cpp (texture sampling),
// RasterSse2.cpp, RasterAvx2.cpp and RasterAvx512.cpp (one a vector level),
// and RasterTiles.cpp (the queued frame and its threads).
#include "platform/RasterImpl.h"

#include <memory>

namespace platform::raster {

int BlendChannel(int srcBlend, int destBlend, int cs, int as, int cd)
{
    uint32_t src = (static_cast<uint32_t>(as) << 24) | (static_cast<uint32_t>(cs) << 16);
    uint16_t dst = static_cast<uint16_t>((cd >> 3) << 11);
    uint8_t keep = 1;
    State s;
    s.blend = true;
    s.srcBlend = srcBlend;
    s.destBlend = destBlend;
    PickBlend(s)(&dst, &src, &keep, 1, nullptr);
    int r, g, b;
    Unpack565(dst, &r, &g, &b);
    return r;
}

void Unpack565(uint16_t pixel, int* r, int* g, int* b)
{
    *r = Expand5(pixel >> 11);
    *g = Expand6((pixel >> 5) & 0x3F);
    *b = Expand5(pixel & 0x1F);
}

uint16_t Pack565(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

#if defined(__SSE2__)
static Kernels KernelsFor(int level)
{
    if (level >= 2)
        return {&ExactRunAvx2, &ExactJobsAvx2, &CopyAvx512, &DepthRunAvx2, &kBlendTableAvx2};
    if (level >= 1)
        return {&ExactRunAvx2, &ExactJobsAvx2, &CopyAvx2, &DepthRunAvx2, &kBlendTableAvx2};
    return {nullptr, nullptr, nullptr, &DepthRunSse2, &kBlendTable};
}

static int BestLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
        return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

int g_level = BestLevel();
Kernels g_kernels = KernelsFor(g_level);
#endif

int SetVectorLevel(int level)
{
#if defined(__SSE2__)
    g_level = std::clamp(level, 0, BestLevel());
    g_kernels = KernelsFor(g_level);
    return g_level;
#else
    (void)level;
    return -1;
#endif
}

long DrawTriangle(const Target& t, const State& s, const Texture* tex, const Vertex& a, const Vertex& b,
                  const Vertex& c)
{
    TriangleEdges edges;
    if (!edges.Setup(t, s, a, b, c))
        return 0;
    Shader shader(t, s, tex, edges.v);
    long written = 0;
    for (int64_t row = edges.rowLo; row <= edges.rowHi; ++row) {
        int64_t lo, hi;
        edges.Next(&lo, &hi);
        if (lo <= hi)
            written += shader.Row(row, lo, hi);
    }
    return written;
}

bool DrawQuad(const Target& t, const State& s, const Texture* tex, const Vertex* v, long* written)
{
    int64_t lo, hi, top, bottom;
    if (!QuadRect(t, s, v, &lo, &hi, &top, &bottom))
        return false;
    *written = 0;
    if (lo > hi || top > bottom)
        return true;
    Shader shader(t, s, tex, v);
    for (int64_t row = top; row <= bottom; ++row)
        *written += shader.Row(row, lo, hi);
    return true;
}

// Where a row's runs of one id start: bit k of cuts set where ids[k] differs
// from ids[k - 1], for k = 1 .. n - 1 (ids[n .. n + 31] may be read: the
// buffer has room), and bit n as the last run's end. Finding every run end
// in one pass over the row, instead of a search a run, leaves resolving no
// branch on a run's length. cuts holds n / 64 + 1 words.
inline void MarkCuts(const uint16_t* ids, int n, uint64_t* cuts)
{
#if defined(__SSE2__)
    if (g_level >= 1) {
        MarkCutsAvx2(ids, n, cuts);
    } else {
        for (int w = 0; w <= n >> 6; ++w) {
            uint64_t bits = 0;
            for (int b = 0; b < 64 && 64 * w + b < n; b += 8) {
                const int k = 64 * w + b;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k));
                const __m128i prev =
                    k == 0 ? _mm_slli_si128(v, 2) : _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k - 1));
                const __m128i same = _mm_cmpeq_epi16(v, prev);
                bits |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(same, same)) & 0xFF) << b;
            }
            cuts[w] = bits;
        }
        cuts[0] &= ~uint64_t{1};
    }
#else
    std::fill_n(cuts, n / 64 + 1, uint64_t{0});
    for (int k = 1; k < n; ++k)
        cuts[k >> 6] |= static_cast<uint64_t>(ids[k] != ids[k - 1]) << (k & 63);
#endif
    // Lanes read past the row are no runs of it; the row's end is the last run's.
    cuts[n >> 6] &= (uint64_t{1} << (n & 63)) - 1;
    cuts[n >> 6] |= uint64_t{1} << (n & 63);
}

// A shaded run's colours onto the target, as CopySpan without a mask (room:
// the row's pixels from dst on), dithered by the words from dither on.
inline void CopyRun(uint16_t* dst, const uint32_t* src, int n, int room, const uint32_t* dither)
{
#if defined(__SSE2__)
    if (g_kernels.copy) {
        g_kernels.copy(dst, src, n, room, dither);
        return;
    }
#endif
    CopySpan(dst, src, nullptr, n, dither);
}

// A waiting triangle: its shader, and its pixels row by row from rowLo.
struct VisibilityBuffer::Entry {
    Entry(const Target& t, const State& s, const Texture* tex, const Vertex* v, int64_t first, size_t at)
        : shader(t, s, tex, v), rowLo(first), extents(at)
    {
    }
    Shader shader;
    int64_t rowLo;
    size_t extents;  // its rows' lo, hi pairs in extents
    int table = -1;  // its copy of the modulation table in tables, or -1
};

struct VisibilityBuffer::Table {
    ModulateTable table;
};

VisibilityBuffer::VisibilityBuffer() = default;
VisibilityBuffer::~VisibilityBuffer() = default;

void VisibilityBuffer::Begin(int top, int bottom, int width)
{
    m_top = top;
    m_bottom = bottom;
    m_width = width;
    const size_t size = static_cast<size_t>(std::max(0, bottom - top)) * static_cast<size_t>(std::max(0, width));
    // Thirty-two ids past the last row for the run ends' vector reads.
    if (m_ids.size() < size + 32)
        m_ids.assign(size + 32, 0);
    m_cuts.resize(static_cast<size_t>(std::max(0, width)) / 64 + 1);
    m_entries.clear();
    m_extents.clear();
    m_tables.clear();
}

void VisibilityBuffer::Add(const Target& t, const State& s, const Texture* tex, const Vertex* v, bool quad)
{
    // Ids are 16 bits: a band with as many triangles waiting is shaded
    // before it takes more (what waits comes out the same whenever it is).
    if (m_entries.size() >= kMaxWaiting)
        Finish();
    // Rows outside the band are not the band's to record.
    Target band = t;
    band.clipTop = std::max(t.clipTop, m_top);
    band.clipBottom = std::min(t.clipBottom, m_bottom);
    band.clipRight = std::min(t.clipRight, m_width);
    const auto id = static_cast<uint16_t>(m_entries.size() + 1);
    TriangleEdges edges;
    const Vertex* corners = v;
    int64_t rowLo, rowHi, lo = 0, hi = -1;
    if (quad) {
        if (!QuadRect(band, s, v, &lo, &hi, &rowLo, &rowHi) || lo > hi || rowLo > rowHi)
            return;
    } else {
        if (!edges.Setup(band, s, v[0], v[1], v[2]))
            return;
        corners = edges.v;
        rowLo = edges.rowLo;
        rowHi = edges.rowHi;
    }
    Entry& entry = m_entries.emplace_back(band, s, tex, corners, rowLo, m_extents.size());
    Shader& shader = entry.shader;
    shader.recordId = id;
    if (shader.mod) {
        // A mesh's triangles follow each other with one colour, and one table.
        if (m_tables.empty() || m_tables.back().table.color != shader.mod->color)
            m_tables.push_back(Table{*shader.mod});
        entry.table = static_cast<int>(m_tables.size()) - 1;
    }
    m_extents.resize(entry.extents + 2 * static_cast<size_t>(rowHi - rowLo + 1));
    int32_t* extent = m_extents.data() + entry.extents;
#if defined(__SSE2__)
    // Rows in the depth pass's common case (Row's, row by row) are gathered
    // and passed through the depth kernel at once.
    const bool gather = shader.zTest && !shader.zAlwaysPasses && s.zFunc == D3DCMP_LESSEQUAL && s.zWrite;
    constexpr int kRows = 64;
    DepthRow runs[kRows];
    int count = 0;
    const int64_t dz = Fixed16(shader.pz.dx);
    // The pixels a row of the band's depths and of its ids both hold.
    const int64_t rowRoom = std::min<int64_t>(m_width, band.depthPitch / 2);
    const auto flush = [&] {
        if (g_level >= 1)
            DepthRowsAvx2(runs, count, dz, id);
        else
            for (int i = 0; i < count; ++i)
                g_kernels.depthRun(runs[i].stored, runs[i].ids, runs[i].z, dz, runs[i].n, id);
        count = 0;
    };
#endif
#if defined(__SSE2__)
    if (gather && !quad && g_level >= 1) {
        // Sixty-four rows at most a pass (a band's), the rest taken by Row.
        uint8_t* depthRow = reinterpret_cast<uint8_t*>(band.depth) + rowLo * band.depthPitch;
        uint16_t* idRow = m_ids.data() + (rowLo - m_top) * m_width;
        for (int64_t first = rowLo; first <= rowHi; first += 64) {
            const int rows = static_cast<int>(std::min<int64_t>(64, rowHi - first + 1));
            const size_t at = static_cast<size_t>(first - rowLo);
            const uint64_t rest =
                DepthPassAvx2(edges, first, rows, shader.pz, dz, depthRow + at * band.depthPitch, band.depthPitch,
                              idRow + at * m_width, m_width, static_cast<int>(rowRoom), extent + 2 * at, id);
            for (uint64_t left = rest; left; left &= left - 1) {
                const int j = __builtin_ctzll(left);
                const int32_t* e = extent + 2 * (at + j);
                shader.Row(first + j, e[0], e[1], idRow + (at + j) * m_width);
            }
        }
        return;
    }
#endif
    for (int64_t row = rowLo; row <= rowHi; ++row, extent += 2) {
        if (!quad)
            edges.Next(&lo, &hi);
        extent[0] = static_cast<int32_t>(lo);
        extent[1] = static_cast<int32_t>(hi);
        if (lo > hi)
            continue;
        uint16_t* ids = m_ids.data() + (row - m_top) * m_width;
#if defined(__SSE2__)
        if (gather) {
            const int n = static_cast<int>(hi - lo + 1);
            // Fixed16 of the row's first depth, which needs neither its NaN
            // test nor its clamp inside the range the kernel takes (Row takes
            // the rest, as before).
            const double scaled =
                shader.pz.At(static_cast<double>(lo) + 0.5, static_cast<double>(row) + 0.5) * 65536.0;
            const bool inside = scaled >= 0 && scaled < 65535.0 * 65536.0;
            const int64_t z = static_cast<int64_t>(inside ? scaled + 0.5 : 0.0);
            const int64_t zLast = z + dz * (n - 1);
            if (inside && n <= kChunk && std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                runs[count++] = {
                    reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(band.depth) + row * band.depthPitch) + lo,
                    ids + lo, z, n, static_cast<int>(rowRoom - lo)};
                if (count == kRows)
                    flush();
                continue;
            }
        }
#endif
        shader.Row(row, lo, hi, ids);
    }
#if defined(__SSE2__)
    flush();
#endif
}

bool VisibilityBuffer::Cut(int* left, int* right, int* rowLo, int* rowHi) const
{
    *left = std::max(*left, 0);
    *right = std::min(*right, m_width - 1);
    *rowLo = std::max(*rowLo, m_top);
    *rowHi = std::min(*rowHi, m_bottom - 1);
    return !m_entries.empty() && *left <= *right && *rowLo <= *rowHi;
}

void VisibilityBuffer::Resolve(int left, int right, int rowLo, int rowHi)
{
    if (!Cut(&left, &right, &rowLo, &rowHi))
        return;
    // The rectangle's runs are listed row by row, then shaded triangle by
    // triangle (each triangle's in row order): a bilinear triangle's runs go
    // to the vector kernel in one call, which sets the triangle up once, and
    // a triangle's extents and texels stay in the cache from one of its runs
    // to the next, where runs in row order hopped from triangle to triangle.
    m_runs.clear();
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (int row = rowLo; row <= rowHi; ++row) {
        uint16_t* ids = m_ids.data() + static_cast<size_t>(row - m_top) * m_width;
        const int n = right - left + 1;
        MarkCuts(ids + left, n, m_cuts.data());
        // Each cut ends the run before it: the loop steps from cut to cut
        // without waiting on the loads.
        const uint64_t* cuts = m_cuts.data();
        int start = 0;
        for (int w = 0; w <= n >> 6; ++w)
            for (uint64_t bits = cuts[w]; bits; bits &= bits - 1) {
                const int cut = (w << 6) + __builtin_ctzll(bits);
                if (const uint32_t id = ids[left + start]) {
                    m_runs.push_back(Run{row, left + start, left + cut, id});
                    lowest = std::min(lowest, id);
                    highest = std::max(highest, id);
                }
                start = cut;
            }
        // Listed: nothing waits on the row any more (one fill, not one a run).
        std::fill(ids + left, ids + right + 1, uint16_t{0});
    }
    // A counting sort by triangle over the ids the rectangle holds (a small
    // rectangle, resolved before a blend, holds few), stable: each
    // triangle's runs stay in row order. starts[id - lowest] ends up where
    // the next triangle's runs start.
    m_runStarts.assign(m_runs.empty() ? 0 : highest - lowest + 2, 0);
    for (const Run& r : m_runs)
        ++m_runStarts[r.id - lowest + 1];
    for (size_t k = 1; k < m_runStarts.size(); ++k)
        m_runStarts[k] += m_runStarts[k - 1];
    m_sorted.resize(m_runs.size());
    for (const Run& r : m_runs)
        m_sorted[m_runStarts[r.id - lowest]++] = r;
#if defined(__SSE2__)
    thread_local std::vector<ExactJob> jobs;
#endif
    for (size_t first = 0; first < m_sorted.size();) {
        const uint32_t id = m_sorted[first].id;
        const size_t last = m_runStarts[id - lowest];
        Entry& e = m_entries[id - 1];
        Shader& sh = e.shader;
        if (e.table >= 0)
            sh.mod = &m_tables[static_cast<size_t>(e.table)].table;
        // A bilinear triangle's runs with room on their rows go to the vector
        // kernel in one call; the others are shaded one by one.
#if defined(__SSE2__)
        const bool together = sh.textured && sh.bilinear && g_kernels.exactJobs;
        __m128i dC = _mm_setzero_si128();
        jobs.clear();
#else
        constexpr bool together = false;
#endif
        for (size_t k = first; k < last; ++k) {
            const Run& r = m_sorted[k];
            const size_t at = e.extents + 2 * static_cast<size_t>(r.row - e.rowLo);
            sh.spanLo = m_extents[at];
            sh.spanHi = m_extents[at + 1];
            const double cy = static_cast<double>(r.row) + 0.5;
            uint16_t* dst =
                reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(sh.t.color) + r.row * sh.t.colorPitch);
            // In the chunks the drawing in order shades, from the row's first pixel.
            for (int p = r.x; p < r.end;) {
                const int64_t anchor = sh.spanLo + (p - sh.spanLo) / kChunk * kChunk;
                const int n = static_cast<int>(std::min<int64_t>(r.end, anchor + kChunk) - p);
                const int skip = static_cast<int>(p - anchor);
                // The vector kernels store whole passes of eight pixels
                // straight onto the row where it has the room.
                const int room = sh.t.width - p;
                if (together && room >= n + 7) {
#if defined(__SSE2__)
                    ExactJob& job = jobs.emplace_back();
                    sh.LineAt(anchor, cy, job.at);
                    job.skip = skip;
                    job.n = n;
                    job.target = dst + p;
                    job.dither = sh.s.dither ? DitherAt(p, r.row) : nullptr;
                    job.c = _mm_setzero_si128();
                    if (!sh.flatColor)
                        sh.DiffuseLanes(anchor, skip, cy, &job.c, &dC);
#endif
                } else {
                    if (const uint32_t* span = sh.Shade(anchor, skip, n, cy))
                        CopyRun(dst + p, span, n, room, sh.s.dither ? DitherAt(p, r.row) : nullptr);
                }
                p += n;
            }
        }
#if defined(__SSE2__)
        if (!jobs.empty()) {
            const __m128i flatD =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(sh.flat | 0xFF000000u)), _mm_setzero_si128());
            g_kernels.exactJobs(jobs.data(), static_cast<int>(jobs.size()), sh.lineStep, sh.tex->argb, sh.tw, sh.th,
                                sh.mod || !sh.flatColor, !sh.flatColor, dC, flatD);
        }
#endif
        first = last;
    }
}

void VisibilityBuffer::Discard(int left, int right, int rowLo, int rowHi)
{
    if (!Cut(&left, &right, &rowLo, &rowHi))
        return;
    for (int row = rowLo; row <= rowHi; ++row)
        std::fill_n(m_ids.data() + static_cast<size_t>(row - m_top) * m_width + left, right - left + 1, uint16_t{0});
}

bool VisibilityBuffer::Empty() const { return m_entries.empty(); }

void VisibilityBuffer::Finish()
{
    Resolve(0, m_width - 1, m_top, m_bottom - 1);
    m_entries.clear();
    m_extents.clear();
    m_tables.clear();
}

long DrawList(const Target& t, const State& s, const Texture* tex, const Vertex* v, int count)
{
    long triangles = 0;
    for (int i = 0; i + 2 < count;) {
        long written = 0;
        if (i + 5 < count && !s.magLinear && !s.minLinear && DrawQuad(t, s, tex, v + i, &written)) {
            triangles += 2;
            i += 6;
            continue;
        }
        DrawTriangle(t, s, tex, v[i], v[i + 1], v[i + 2]);
        ++triangles;
        i += 3;
    }
    return triangles;
}

}  // namespace platform::raster
