// The software rasterizer behind the 3D device: screen-space triangles onto a
// 16-bit 5-6-5 target with one texture stage, alpha test, Z test and the blend
// factors. Pre-transformed vertices come straight from DrawPrimitive; a
// transform-and-light stage in front of it can feed the same triangles.
#pragma once

#include "platform/D3D.h"

#include <cstdint>
#include <vector>

namespace platform::raster {

struct Target {
    uint16_t* color = nullptr;
    int colorPitch = 0;  // bytes
    uint16_t* depth = nullptr;  // null: no Z-buffer
    int depthPitch = 0;  // bytes
    int width = 0, height = 0;
    // Drawing stays inside this rectangle (right and bottom exclusive); it is
    // the viewport cut to the target.
    int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
};

// Texels as 0xAARRGGBB, rows of width texels.
struct Texture {
    const uint32_t* argb = nullptr;
    int width = 0, height = 0;
};

struct Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;  // 0xAARRGGBB
    float u, v;
};

struct State {
    bool blend = false;
    int srcBlend = D3DBLEND_ONE;
    int destBlend = D3DBLEND_ZERO;
    bool alphaTest = false;
    int alphaFunc = D3DCMP_ALWAYS;
    int alphaRef = 0;
    bool zEnable = false;
    bool zWrite = true;
    int zFunc = D3DCMP_LESSEQUAL;
    int cull = D3DCULL_CCW;
    // Texture filters: bilinear (true) or nearest, for a triangle whose texels
    // come out larger than its pixels (mag) or smaller (min).
    bool magLinear = false;
    bool minLinear = false;
    // 8-bit colour down to 5-6-5 through an ordered 4 x 4 pattern chosen by
    // the pixel's screen position (the device's dither), else cut.
    bool dither = false;
};

// One triangle. Pixel centres lie at (i + 0.5, j + 0.5) and the top-left rule
// decides pixels on edges, so a quad whose corners are whole pixels covers
// exactly its pixels and texel (i, j) of a texture mapped 0..1 over it lands on
// its pixel (i, j). Triangles that wind counter-clockwise on the screen are
// culled under D3DCULL_CCW. Returns the pixels written.
long DrawTriangle(const Target& target, const State& state, const Texture* texture, const Vertex& a,
                  const Vertex& b, const Vertex& c);

// Six vertices that make two triangles of one upright rectangle with one
// texture mapping (a quad) are drawn as the rectangle, with the same pixels the
// two triangles give. False, with nothing drawn, for anything else.
bool DrawQuad(const Target& target, const State& state, const Texture* texture, const Vertex* six, long* written);

// Deferred shading of opaque triangles (no blend, no alpha test), whose
// colour at a pixel depends on nothing but the triangle and the pixel, for
// one band of rows: Add tests and writes depth as drawing would and records
// the triangle at the pixels it won, and Resolve shades the recorded pixels
// once each, by the triangle recorded there, with the colour drawing would
// have given. The picture is the one drawing in order gives, provided that
// whatever reads the target's colours in a rectangle (a blend, an alpha
// test) has it resolved first. The targets, vertices' textures and buffer
// stay as they are until Finish, which resolves the rest.
class VisibilityBuffer {
public:
    VisibilityBuffer();
    ~VisibilityBuffer();
    VisibilityBuffer(const VisibilityBuffer&) = delete;
    VisibilityBuffer& operator=(const VisibilityBuffer&) = delete;
    // Rows top..bottom - 1 of targets width pixels wide; nothing waiting.
    void Begin(int top, int bottom, int width);
    // A triangle (three vertices) or a quad (six, as DrawQuad takes them).
    void Add(const Target& target, const State& state, const Texture* texture, const Vertex* v, bool quad);
    void Resolve(int left, int right, int rowLo, int rowHi);
    // Forgets what waits there: its colours are about to be overwritten.
    void Discard(int left, int right, int rowLo, int rowHi);
    void Finish();
    bool Empty() const;

private:
    struct Entry;
    struct Table;
    // The rectangle cut to the band; false when nothing waits in it.
    bool Cut(int* left, int* right, int* rowLo, int* rowHi) const;
    int m_top = 0, m_bottom = 0, m_width = 0;
    std::vector<uint16_t> m_ids;  // 0 where nothing waits, else an entry's index + 1
    std::vector<uint64_t> m_cuts;  // where a row's runs start (Resolve's)
    // Resolve's runs of a triangle's pixels in a row, as listed and by triangle.
    struct Run {
        int row, x, end;
        uint32_t id;
    };
    std::vector<Run> m_runs, m_sorted;
    std::vector<size_t> m_runStarts;  // where each triangle's runs start in m_sorted
    std::vector<Entry> m_entries;
    std::vector<int32_t> m_extents;
    std::vector<Table> m_tables;  // the entries' copies of their modulation tables
};

// A list of triangles (count vertices, three a triangle), each six that make
// a quad drawn as one where neither filter is bilinear, as the device draws a
// primitive. Returns the triangles drawn (a quad counts two).
long DrawList(const Target& target, const State& state, const Texture* texture, const Vertex* v, int count);

// The frame's lists, queued instead of drawn: Flush draws them in bands of
// screen rows, each band by one thread of a small pool and each band's
// triangles in the order queued, so that the picture is the one DrawList
// gives, for every number of threads. Until Flush the target, its depth and
// the texels must stay as they are (the device flushes before anything reads
// or changes them). Queue returns what DrawList would.
long Queue(const Target& target, const State& state, const Texture* texture, const Vertex* v, int count);
void Flush();
bool HasQueued();
// A frame was shown: the next flush is a frame away, so the pool's threads
// sleep now instead of watching for it.
void Rest();
// A rectangle (right and bottom exclusive) of the target's colours filled
// with pixel and of its depth with z, queued in turn with the triangles.
void QueueClear(const Target& target, int left, int top, int right, int bottom, bool color, uint16_t pixel,
                bool depth, uint16_t z);
// The pool's threads, the caller's included: BRAMWOLD_RASTER_THREADS, or the
// processor's cores less one, at most 8; 1 draws on the calling thread.
// SetThreads(0) goes back to that choice.
int Threads();
void SetThreads(int threads);
// Opaque triangles shaded once per pixel they keep (on, the default) or as
// they come; the picture is the same (tests compare the two).
void SetDeferredShading(bool on);

// The vector code the rasterizer uses: 0 SSE2, 1 AVX2, 2 AVX-512, at most
// what the processor has (the best by default). Returns the level in use, -1
// without SSE2. For tests, which compare the levels.
int SetVectorLevel(int level);

// The blend of one 8-bit channel as the device computes it (tests check it).
int BlendChannel(int srcBlend, int destBlend, int cs, int as, int cd);
// 5-6-5 to 8 bits per channel and back.
void Unpack565(uint16_t pixel, int* r, int* g, int* b);
uint16_t Pack565(int r, int g, int b);

}  // namespace platform::raster
