/*
 * Builds a jagged main line, refines each of its segments into a jagged line of its own, and plays
 * them out over successive Draw calls. Start fixes the geometry in world coordinates and staggers
 * the segments; Draw shifts them to the screen, adds ground light and walks the pixels through
 * DrawLine into Stamp, which counts them. The bolt ends itself once a Draw finds no segment within
 * its ages.
 */
#include "client/skills/Bolt.h"

#include "client/shell/FrameState.h"
#include "client/skills/EffectManager.h"
#include "client/world/BgLayer.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace {
constexpr int kViewWidth = 800;
constexpr int kViewHeight = 448;
constexpr int kLightRadius = 8;

// Colour per row, age and pass; with pixel routines that draw nothing these only
// keep the lookups honest.
int StampColour(int row, int age, int pass) { return ((row * 20 + age) * 4 + pass) & 0xFFFF; }
// Brush offsets per pass: a cross that widens with the pass.
int BrushOffsets(int pass, int brush, int (*out)[2])
{
    int n = 0;
    // A reach of r gives 4r + 1 offsets, as the centre is entered once: the widest, 3, gives 13,
    // which fits the 31 places.
    const int reach = std::min(pass + brush, 3);
    for (int d = -reach; d <= reach && n < 31; ++d) {
        out[n][0] = d;
        out[n][1] = 0;
        ++n;
        if (d != 0 && n < 31) {
            out[n][0] = 0;
            out[n][1] = d;
            ++n;
        }
    }
    return n;
}

bool InView(CLightningEffect::Point p) { return p.x >= 0 && p.x < kViewWidth && p.y >= 0 && p.y < kViewHeight; }
}  // namespace

int CBoltEffect::Start(CEffectManager* manager, int x0, int y0, int x1, int y1, int brushSize, int colourRow)
{
    // One segment per started 32 pixels of the longer axis: 100 by 40 gives 100 / 32 + 1 = 4. An
    // axis of 511 gives the full 16; 512 gives 17 and is refused before any field changes.
    const int n = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 32 + 1;
    if (n > kMaxSegments)
        return 0;
    m_byActive = 1;
    m_pOwner = manager;
    m_start = {x0, y0};
    m_end = {x1, y1};
    m_nColourRow = colourRow;
    m_nBrush = brushSize;
    m_nStep = m_nSubStep = 0;
    m_nSegments = n;
    m_nStamps = 0;
    MakeJaggedLine(x0, y0, x1, y1, m_aMain, n, 31);
    for (int i = 0; i < n; ++i) {
        const CLightningEffect::Point to = SegmentEnd(i);
        MakeJaggedLine(m_aMain[i].x, m_aMain[i].y, to.x, to.y, m_aSegments[i].points, kSegmentPoints, 4);
        // Segments start in pairs: 0 and 1 at step 0, 14 and 15 at step 7. The longest bolt
        // therefore shows through step 7 + 19 = 26, and the Draw at step 27 ends it.
        m_aSegments[i].delay = static_cast<uint8_t>(i / 2);
    }
    return 1;
}

void CBoltEffect::Draw(const CDrawTarget* target)
{
    if (!m_byActive)
        return;
    // The shift is taken once, from the start point, so the whole bolt follows the view. Without a
    // manager the points serve as screen positions.
    int ox = 0, oy = 0;
    if (m_pOwner) {
        int sx = m_start.x, sy = m_start.y;
        m_pOwner->WorldToScreen(m_start.x, m_start.y, &sx, &sy);
        ox = sx - m_start.x;
        oy = sy - m_start.y;
    }
    auto shift = [&](CLightningEffect::Point p) { return CLightningEffect::Point{p.x + ox, p.y + oy}; };
    bool any = false;
    // The wider brush of pass 1 goes first, the narrower one of pass 0 after it.
    for (int pass = 1; pass >= 0; --pass) {
        for (int i = 0; i < m_nSegments; ++i) {
            const int age = m_nStep - m_aSegments[i].delay;
            if (age < 0 || age >= kAges)
                continue;
            // Noted before the view test, so a bolt off the screen ages normally instead of ending
            // early.
            any = true;
            const CLightningEffect::Point from = shift(m_aMain[i]), to = shift(SegmentEnd(i));
            if (!InView(from) || !InView(to))
                continue;
            // One pass and one age, so a segment adds its light once. This stands before the skip
            // test below, so frames that are not drawn still light the ground.
            if (pass == 0 && age == 0 && m_pOwner)
                if (CBgLayer* bg = m_pOwner->GetBgLayer()) {
                    int cx = 0, cy = 0;
                    bg->ScreenToCell(to.x, to.y, &cx, &cy);
                    if (cx >= 0 && cy >= 0 && cx < kMapCells && cy < kMapCells)
                        bg->AddLight(cx, cy, kLightRadius);
                }
            if (g_bSkipDraw)
                continue;
            const CLightningEffect::Point* pts = m_aSegments[i].points;
            for (int k = 0; k < kSegmentPoints; ++k) {
                const CLightningEffect::Point a = shift(pts[k]);
                // The last point joins the segment's end, where the next segment begins, so the
                // line has no gap.
                const CLightningEffect::Point b = k + 1 < kSegmentPoints ? shift(pts[k + 1]) : to;
                DrawLine(a.x, a.y, b.x, b.y, pass, age, target);
            }
        }
    }
    if (!any)
        m_byActive = 0;
    ++m_nStep;
}

void CBoltEffect::DrawLine(int x0, int y0, int x1, int y1, int pass, int age, const CDrawTarget* target)
{
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, x = x0, y = y0;
    // The first pixel is left out because the preceding line has stamped it; two equal points
    // stamp nothing.
    while (x != x1 || y != y1) {
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
        Stamp(x, y, pass, age, target);
    }
}

void CBoltEffect::Stamp(int x, int y, int pass, int age, const CDrawTarget*)
{
    assert(pass >= 0 && pass <= 3 && age >= 0 && age < kAges && m_nBrush >= 0 && m_nBrush <= 2);
    // The clamps keep the values in range in builds where assert is compiled out.
    const int colour = StampColour(std::clamp(m_nColourRow, 0, 2), std::clamp(age, 0, kAges - 1), pass & 3);
    int offsets[31][2];
    const int n = BrushOffsets(pass & 3, std::clamp(m_nBrush, 0, 2), offsets);
    // The weighted and the plain pixel routine leave the target as it is.
    const int weight = age > 12 ? kAges - age : (pass != 0 ? m_nBrush : 0);
    (void)colour;
    (void)weight;
    (void)x;
    (void)y;
    m_nStamps += n;
}
