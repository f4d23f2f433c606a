/*
 * Samples a square byte map along a rotated, scaled grid in fixed point, with a sine table built
 * at start-up. A private copy of a map can be kept as well; the drawing function takes its map as
 * an argument and does not look at that copy.
 */
#include "client/gfx/MapView.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct SineTable {
    int32_t v[451];
    SineTable()
    {
        for (int d = 0; d <= 450; ++d) v[d] = int32_t(4096.0 * std::sin(d * 3.14159265358979323846 / 180.0));
    }
};
const SineTable kSine;

std::vector<BYTE> g_mapCopy;
int g_anMapValues[3];

}  // namespace

const int32_t* GetSineTable() { return kSine.v; }

void DrawRotatedMap(int angle, int scale, WORD* dest, const BYTE* map)
{
    if (dest == nullptr || map == nullptr) return;
    // Angles outside 0-359 would index past the table.
    const int a = ((angle % 360) + 360) % 360;
    // 64-bit steps: large scales must not overflow.
    const int64_t s = int64_t(kSine.v[a]) * scale, c = int64_t(kSine.v[a + 90]) * scale;
    for (int r = 0; r < 448; ++r) {
        int64_t Y = 272 * s + (r - 224) * c;
        int64_t X = -272 * c + (r - 224) * s;
        WORD* out = dest + size_t(r) * 400;
        for (int i = 0; i < 272; ++i) {
            // 115984 is 226 * 512 + 272, the map cell at the centre of the view; the mask wraps
            // indices within the 512 x 512 cells.
            const BYTE lo = map[((Y >> 20) * 512 + (X >> 20) + 115984) & 0x3FFFF];
            const BYTE hi = map[(((Y - s) >> 20) * 512 + ((X + c) >> 20) + 115984) & 0x3FFFF];
            out[i] = WORD(lo | hi << 8);
            X += 2 * c;
            Y -= 2 * s;
        }
    }
}

void SetRotatedMapSource(const BYTE* source, int a, int b, int c)
{
    if (!g_mapCopy.empty() || source == nullptr) return;
    g_mapCopy.assign(512 * 512, 0);
    for (int y = 0; y < 512; ++y) std::memcpy(&g_mapCopy[size_t(y) * 512], source + size_t(y) * 800, 512);
    g_anMapValues[0] = a;
    g_anMapValues[1] = b;
    g_anMapValues[2] = c;
}

void FreeRotatedMapSource()
{
    g_mapCopy.clear();
    g_mapCopy.shrink_to_fit();
}

const BYTE* GetRotatedMapSource() { return g_mapCopy.empty() ? nullptr : g_mapCopy.data(); }
