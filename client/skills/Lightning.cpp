/*
 * Holds a bolt as a cubic curve that is worked out once, in Start: BuildCurve sets both ends and
 * two random control points, then SplitCurveSpan subdivides them across the array. Step then only
 * counts the bolt's life. StampMask and MakeJaggedLine share no state with it.
 */
#include "client/skills/Lightning.h"

#include <cstdlib>

CLightningEffect g_LightningEffect;

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kStampValue = 193;
}  // namespace

void CLightningEffect::Start(int x, int y, int endX, int endY)
{
    if (x < 0 || x >= kScreenWidth || y < 0 || y >= kScreenHeight)
        return;
    m_byActive = 1;
    m_start = {x, y};
    m_end = {endX, endY};
    BuildCurve();
    m_nStep = 0;
}

// De Casteljau's halving. The four inputs are copied first because the writes overlap them; p[a]
// and p[a + length] stay as they are. With length 6 the five writes fill exactly the points
// between the ends, so no shorter span may be passed.
void SplitCurveSpan(CLightningEffect::Point* p, int a, int length)
{
    using Point = CLightningEffect::Point;
    auto half = [](Point u, Point v) { return Point{(u.x + v.x) >> 1, (u.y + v.y) >> 1}; };
    const Point p0 = p[a], p1 = p[a + 1], p2 = p[a + 2], p3 = p[a + length];
    const Point p01 = half(p0, p1), p12 = half(p1, p2), p23 = half(p2, p3);
    const Point p012 = half(p01, p12), p123 = half(p12, p23);
    const Point mid = half(p012, p123);
    const int m = a + length / 2;
    p[a + 1] = p01;
    p[a + 2] = p012;
    p[m] = mid;
    p[m + 1] = p123;
    p[m + 2] = p23;
}

void CLightningEffect::BuildCurve()
{
    for (Point& p : m_aCurve)
        p = {};
    m_aCurve[0] = m_start;
    m_aCurve[kCurvePoints - 1] = m_end;
    m_aCurve[2].y = std::rand() & 511;
    m_aCurve[2].x = std::rand() & 661;
    m_aCurve[1].y = std::rand() & 511;
    m_aCurve[1].x = std::rand() & 661;
    // Span lengths run 48, 24, 12, 6. Neighbouring spans share an end point, and after the last
    // round none of the 49 entries is still unset.
    for (int length = 48; length >= 6; length /= 2)
        for (int a = 0; a + length < kCurvePoints; a += length)
            SplitCurveSpan(m_aCurve, a, length);
}

void CLightningEffect::Step(CDrawTarget*)
{
    if (!m_byActive)
        return;
    m_nStep += 4;
    // The 24th step reaches 96 and keeps the bolt active; the 25th reaches 100 and ends it.
    if (m_nStep > 97)
        m_byActive = 0;
}

void CLightningEffect::Stop() { m_byActive = 0; }

void StampMask(int x, int y, const uint8_t* mask, int width, int height, uint8_t* buffer)
{
    if (!mask || !buffer || width <= 0 || height <= 0)
        return;
    for (int row = 0; row < height; ++row) {
        const int by = y + row;
        if (by < 0 || by >= kScreenHeight)
            continue;
        for (int col = 0; col < width; ++col) {
            const int bx = x + col;
            if (bx < 0 || bx >= kScreenWidth)
                continue;
            if (mask[size_t(row) * size_t(width) + size_t(col)])
                buffer[size_t(by) * kScreenWidth + size_t(bx)] = kStampValue;
        }
    }
}

void MakeJaggedLine(int x0, int y0, int x1, int y1, CLightningEffect::Point* points, int count, int jitter)
{
    if (!points || count <= 0)
        return;
    const int dx = x1 - x0, dy = y1 - y0;
    for (int i = 0; i < count; ++i) {
        int x = x0, y = y0;
        if (dx == 0) {
            y = y0 + dy * i / count;
        } else if (dy == 0) {
            // Both slanted cases divide by the longer axis, which cannot be 0 there. From (0, 0)
            // to (100, 50) with count 4 the points are (0, 0), (25, 12), (50, 25) and (75, 37).
            x = x0 + dx * i / count;
        } else if (std::abs(dx) >= std::abs(dy)) {
            const int t = dx * i / count;
            x = x0 + t;
            y = y0 + t * dy / dx;
        } else {
            const int t = dy * i / count;
            y = y0 + t;
            x = x0 + t * dx / dy;
        }
        if (i > 0 && jitter > 0) {
            x += std::rand() % jitter - jitter / 2;
            y += std::rand() % jitter - jitter / 2;
        }
        points[i] = {x, y};
    }
}
