/*
 * Works out directions, distances and points along a line between integer positions. Differences
 * are widened to 64 or 128 bits before they are used, and computed lengths and points are clamped
 * back to int where they could leave its range. With y growing downwards, direction numbers run
 * clockwise. EaseTowards only picks a length and leaves the movement to MoveTowards.
 */
#include "client/shell/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

const double g_dIsoScale = std::cos(std::numbers::pi / 6);

namespace {

constexpr double kPi = std::numbers::pi;

int Clamp(int64_t v)
{
    return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int Sign(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Adding 0.5 before the cut rounds to the nearest whole number. The limit is tested first because
// converting a larger double to int is undefined.
int RoundedRoot(double squares)
{
    const double d = std::sqrt(squares) + 0.5;
    return d >= 2147483647.0 ? std::numeric_limits<int>::max() : int(d);
}

}  // namespace

int GetDirection16(int x1, int y1, int x2, int y2)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    if (dx == 0) return dy < 0 ? 2 : 10;
    // Scales the angle to 0..32, two units per direction, so (t + 1) / 2 rounds to the nearest.
    // Straight right gives t = 16, then 8, and (8 + 14) % 16 = 6.
    const int t = int((std::atan2(double(dy), double(dx)) + kPi) * 16 / kPi);
    return ((t + 1) / 2 + 14) % 16;
}

int GetAngle360(int x1, int y1, int x2, int y2)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // Equal points give a fixed 10. The vertical cases match the formula: straight up has t = 180,
    // then 90, and (90 + 315) % 360 = 45.
    if (dx == 0) return dy == 0 ? 10 : dy < 0 ? 45 : 225;
    const int t = int((std::atan2(double(dy), double(dx)) + kPi) * 360 / kPi);
    return ((t + 1) / 2 + 315) % 360;
}

int GetDirection8(int x1, int y1, int x2, int y2)
{
    // [sign dy + 1][sign dx + 1]
    static constexpr int kTable[3][3] = {{1, 2, 3}, {0, 0, 4}, {7, 6, 5}};
    // Only the signs count, so offsets (5, 1) and (1, 5) both give 5. Equal points give 0, as
    // straight left does.
    return kTable[Sign(int64_t(y2) - y1) + 1][Sign(int64_t(x2) - x1) + 1];
}

int ChebyshevDistance(int x1, int y1, int x2, int y2)
{
    return Clamp(std::max(std::llabs(int64_t(x2) - x1), std::llabs(int64_t(y2) - y1)));
}

int Distance(int x1, int y1, int x2, int y2)
{
    const double dx = double(int64_t(x2) - x1), dy = double(int64_t(y2) - y1);
    return RoundedRoot(dx * dx + dy * dy);
}

int IsoDistance(int x1, int y1, int x2, int y2)
{
    const double dx = double(int64_t(x2) - x1), dy = g_dIsoScale * double(int64_t(y2) - y1);
    return RoundedRoot(dx * dx + dy * dy);
}

void StepPoint(int x1, int y1, int x2, int y2, int n, int f, int* outX, int* outY)
{
    // A step index far past n scales the line beyond 64 bits: 128-bit products, clamped.
    using Wide = __int128;
    const Wide dx = Wide(x2) - x1, dy = Wide(y2) - y1, g = Wide(f) + 1;
    const auto clamp = [](Wide v) { return Clamp(int64_t(std::clamp<Wide>(v, INT64_MIN, INT64_MAX))); };
    Wide x = x1, y = y1;
    if (n == 0) {
        // No steps: the point stays at the start.
    } else if (dx == 0) {
        y += dy * g / n;
    } else if (dy == 0) {
        x += dx * g / n;
    } else if ((dy < 0 ? -dy : dy) < (dx < 0 ? -dx : dx)) {
        // The longer axis sets the step and the other follows in proportion. From (0, 0) to (10,
        // 5) with n = 5 and f = 0, s is 2 and the point is (2, 1); f = 4 reaches the end.
        const Wide s = dx * g / n;
        x += s;
        y += s * dy / dx;
    } else {
        const Wide s = dy * g / n;
        x += s * dx / dy;
        y += s;
    }
    *outX = clamp(x);
    *outY = clamp(y);
}

int MoveTowards(int x1, int y1, int x2, int y2, int e, int* outX, int* outY)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // Closer than e on the longer axis, the outputs stay unwritten. Otherwise (0, 0) towards (10,
    // 4) with e = 5 gives (5, 2).
    if (std::max(std::llabs(dx), std::llabs(dy)) < e) return -1;
    int64_t x = x1, y = y1;
    if (dx == 0) {
        y += Sign(dy) * int64_t(e);
    } else if (dy == 0) {
        x += Sign(dx) * int64_t(e);
    } else if (std::llabs(dy) < std::llabs(dx)) {
        const int64_t s = Sign(dx) * int64_t(e);
        x += s;
        y += s * dy / dx;
    } else {
        const int64_t s = Sign(dy) * int64_t(e);
        x += s * dx / dy;
        y += s;
    }
    *outX = Clamp(x);
    *outY = Clamp(y);
    return 0;
}

int EaseTowards(int x1, int y1, int x2, int y2, int e, int n, int f, int* outX, int* outY)
{
    if (f >= n) return -1;
    using Wide = __int128;
    // Triangular numbers make each step shorter than the last: with e = 100 and n = 4 the total is
    // 10, and f = 0 to 3 give 0, 40, 70 and 90.
    const auto T = [](Wide k) { return k * (k + 1) / 2; };
    const Wide total = T(n);
    if (total == 0) return -1;
    const Wide v = Wide(e) * (total - T(Wide(n) - f)) / total;
    const int eased = Clamp(int64_t(std::clamp<Wide>(v, INT64_MIN, INT64_MAX)));
    // Its result is ignored, so the eased length is returned even when the target is too close and
    // the outputs stay unwritten.
    MoveTowards(x1, y1, x2, y2, eased, outX, outY);
    return eased;
}

// Tests only the cells between the two ends. Returns 0 with the last free cell before an occupied
// one, or 1 with the cell next to the target; adjacent or equal ends give 1 and the start.
int WalkCellLine(int x1, int y1, int x2, int y2, const std::function<bool(int, int)>& occupied, int* outX,
                 int* outY)
{
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    const int sx = Sign(dx), sy = Sign(dy);
    const int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    int x = x1, y = y1;
    if (ax > 1 || ay > 1) {
        if (ay > ax) {
            int64_t e = 0;
            for (int64_t i = 0; i < ay - 1; ++i) {
                const int64_t f = ax + e;
                const int nx = f >= ay ? x + sx : x, ny = y + sy;
                if (occupied(nx, ny)) {
                    *outX = x;
                    *outY = y;
                    return 0;
                }
                e = f < ay ? f : f - ay;
                x = nx;
                y = ny;
            }
        } else {
            int64_t sum = 0;
            for (int64_t i = 0; i < ax - 1; ++i) {
                // The shorter axis steps when the sum reaches ax. From (0, 0) to (4, 2) the cells
                // are (1, 0), (2, 1) and (3, 1).
                sum += ay;
                const int nx = x + sx, ny = sum >= ax ? y + sy : y;
                if (occupied(nx, ny)) {
                    *outX = x;
                    *outY = y;
                    return 0;
                }
                if (sum >= ax) sum -= ax;
                x = nx;
                y = ny;
            }
        }
    }
    *outX = x;
    *outY = y;
    return 1;
}
