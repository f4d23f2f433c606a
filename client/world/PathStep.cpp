// Path stepping: one cell towards the target at each step boundary. The character
// follows the straight line from where it began; an occupied cell ahead makes it
// walk around the blocking group, keeping it on the side that reaches a clear view
// of the target sooner. No route is searched in advance.
#include "client/world/PathStep.h"

#include "client/ingame/GameUI.h"
#include "client/shell/FrameState.h"
#include "client/world/BgLayer.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kStepFramesMax = 32;
constexpr int kSearchHalf = 13;
constexpr int kArenaHalf = 16;
constexpr int kSimulatedSteps = 500;
constexpr int kMargin = 16;
constexpr int kMarginHigh = kMapCells - 1 - kMargin;  // 495
// The town area of map 0, exclusive bounds on both axes.
constexpr int kTownLow = 173;
constexpr int kTownHigh = 338;
constexpr int kZoneTown = 0;
constexpr int kZoneField = 2;
constexpr int kPlayerClasses = 6;

constexpr int kDirDx[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
constexpr int kDirDy[8] = {0, -1, -1, -1, 0, 1, 1, 1};

int Sign(int v) { return (v > 0) - (v < 0); }

// N(v) of v = num / den taken to the nearest integer, halves going up (v >= 0).
int RoundHalfUp(int num, int den) { return (2 * num + den) / (2 * den); }

struct StepTable {
    // [speed][frame] = {a, b}
    std::array<std::array<std::array<signed char, 2>, kStepFramesMax>, kMaxWalkSpeed + 1> steps{};
    StepTable()
    {
        for (int s = 0; s <= kMaxWalkSpeed; ++s) {
            const int n = 16 - s;
            for (int i = 0; i < 2 * n; ++i) {
                steps[s][i][0] = static_cast<signed char>(RoundHalfUp((i + 1) * 32, n) - RoundHalfUp(i * 32, n));
                steps[s][i][1] = static_cast<signed char>(RoundHalfUp((i + 1) * 16, n) - RoundHalfUp(i * 16, n));
            }
        }
    }
};
const StepTable& Steps()
{
    static const StepTable table;
    return table;
}

// One cell along the line from (sx, sy) to (tx, ty), from (x, y) with the two error
// accumulators; the rule of the straight line.
void LineStep(int sx, int sy, int tx, int ty, int* x, int* y, int* errX, int* errY)
{
    const int dx = tx - sx, dy = ty - sy;
    const int adx = std::abs(dx), ady = std::abs(dy);
    if (adx < ady) {
        *y += Sign(dy);
        *errX += adx;
        if (*errX >= ady) {
            *errX -= ady;
            *x += Sign(dx);
        }
    } else {
        *x += Sign(dx);
        *errY += ady;
        if (*errY >= adx) {
            *errY -= adx;
            *y += Sign(dy);
        }
    }
}

// The obstacle fill's work list: cells still to fill from. Kept for the whole run,
// so a fill allocates only the first time it needs more room.
std::vector<int32_t>& FillSeeds()
{
    static std::vector<int32_t> seeds;
    return seeds;
}

// The layer's path grid and occupancy bits read in place for one character: every
// blocked step reads them thousands of times. Cells off the grid read as border (-1)
// and occupied, as the layer's own accessors give them.
struct PathGrids {
    int32_t* path;
    const uint64_t* occ;
    int32_t mine;  // the character's mark; 0 (none) matches no cell

    static bool On(int x, int y) { return unsigned(x) < unsigned(kMapCells) && unsigned(y) < unsigned(kMapCells); }
    static int Index(int x, int y) { return y * kMapCells + x; }
    bool Mine(int x, int y) const { return mine != 0 && On(x, y) && path[Index(x, y)] == mine; }
    bool Taken(int x, int y) const { return (occ[y * kOccupancyWords + (x >> 6)] >> (x & 63)) & 1; }
    bool Occupied(int x, int y) const { return !On(x, y) || Taken(x, y); }
    // The occupancy of `width` (at most 32) cells of row y from `left`, bit c for cell left + c.
    uint32_t RowBits(int left, int width, int y) const
    {
        const uint64_t* row = occ + y * kOccupancyWords;
        const int word = left >> 6, shift = left & 63;
        uint64_t bits = row[word] >> shift;
        if (shift + width > 64)
            bits |= row[word + 1] << (64 - shift);
        return uint32_t(bits) & uint32_t((uint64_t(1) << width) - 1);
    }
};

PathGrids GridsOf(CObjLayer* layer, const CCharObj* c)
{
    return {layer->PathGridData(), layer->OccupancyData(), layer->PathMarkOf(c)};
}

// One step along the marked group, keeping it on the right (clockwise) or on the left.
int Follow(const PathGrids& g, bool clockwise, int x, int y, int dir, int* newX, int* newY, int* contactX,
           int* contactY)
{
    if (g.mine == 0)
        return -1;
    const int turn = clockwise ? 1 : 7;
    int probe = (dir + (clockwise ? 5 : 3)) & 7;
    for (int i = 0; i < 8; ++i) {
        const int cand = (probe + turn) & 7;
        const int px = x + kDirDx[probe], py = y + kDirDy[probe];
        const int nx = x + kDirDx[cand], ny = y + kDirDy[cand];
        if (g.Mine(px, py) && !g.Occupied(nx, ny)) {
            *newX = nx;
            *newY = ny;
            *contactX = px;
            *contactY = py;
            return cand;
        }
        probe = cand;
    }
    return -1;
}

bool ClearView(const PathGrids& g, int x, int y, int tx, int ty)
{
    if (g.mine == 0)
        return true;
    const int steps = std::max(std::abs(tx - x), std::abs(ty - y));
    int cx = x, cy = y, ex = 0, ey = 0;
    for (int i = 0; i < steps; ++i) {
        LineStep(x, y, tx, ty, &cx, &cy, &ex, &ey);
        if (g.Mine(cx, cy))
            return false;
    }
    return true;
}

// The search box around a centre cell, both ends inclusive, clipped to the grid and
// the map's bounds; false when nothing is left of it.
struct SearchBox {
    int x0, y0, x1, y1;
    // Wider and taller than 2 cells: its inner cells are cleared, not only bordered.
    bool HasInner() const { return x1 - x0 + 1 > 2 && y1 - y0 + 1 > 2; }
    bool InInner(int x, int y) const { return x > x0 && x < x1 && y > y0 && y < y1; }
};

bool SearchBoxOf(CObjLayer* layer, int cx, int cy, SearchBox* box)
{
    int boundX = kMapCells, boundY = kMapCells;
    if (CBgLayer* bg = layer->GetBgLayer()) {
        const int32_t* b = bg->GetMapBounds();
        if (b[2] > 0 && b[3] > 0) {
            boundX = std::min<int>(b[2], kMapCells);
            boundY = std::min<int>(b[3], kMapCells);
        }
    }
    box->x0 = std::max(0, cx - kSearchHalf);
    box->x1 = std::min(boundX, cx + kSearchHalf) - 1;
    box->y0 = std::max(0, cy - kSearchHalf);
    box->y1 = std::min(boundY, cy + kSearchHalf) - 1;
    return box->x1 >= box->x0 && box->y1 >= box->y0;
}

// The runs of `occ` that hold a bit of `seeds` (seeds within occ), both ways along a
// row of at most 24 cells. Upwards the carry of adding the seeds runs from each to the
// top of its run; downwards each step doubles the distance a seed has spread.
uint32_t SpreadInRuns(uint32_t seeds, uint32_t occ)
{
    const uint32_t up = (((occ + seeds) ^ occ) & occ) | seeds;
    uint32_t down = seeds, through = occ;
    for (int shift = 1; shift < 32; shift *= 2) {
        down |= through & (down >> shift);
        through &= through >> shift;
    }
    return up | down;
}

// The search box prepared and the obstacle filled in it at once, from a cell inside
// its border: the border ring of -1 holds the fill in, so the marked group is the start
// cell and the occupied cells joined to it through shared edges inside the border. It
// is found on one bit mask a row (the inner part is at most 24 cells wide), then each
// row of the box is written once: the same cells as preparing the box and running the
// general fill in it.
void PrepareAndFillBox(const PathGrids& g, const SearchBox& box, int sx, int sy)
{
    constexpr int kRowsMax = 2 * kSearchHalf;
    const int left = box.x0 + 1, width = box.x1 - box.x0 - 1;
    const int top = box.y0 + 1, height = box.y1 - box.y0 - 1;
    uint32_t occ[kRowsMax] = {}, fill[kRowsMax] = {};
    for (int r = 0; r < height; ++r)
        occ[r] = g.RowBits(left, width, top + r);
    const int startRow = sy - top;
    const uint32_t startBit = 1u << (sx - left);
    occ[startRow] |= startBit;
    fill[startRow] = startBit;
    // A row takes what touches its neighbours' marked cells, along its runs.
    auto grow = [&](int r) {
        if (occ[r] == 0)
            return false;
        uint32_t f = fill[r];
        if (r > 0)
            f |= fill[r - 1] & occ[r];
        if (r + 1 < height)
            f |= fill[r + 1] & occ[r];
        f = SpreadInRuns(f, occ[r]);
        const bool grew = f != fill[r];
        fill[r] = f;
        return grew;
    };
    // Rows still to look at: a row that grew makes its neighbours worth another look
    // (the start's row has just grown by its start cell).
    auto around = [height](int r) { return (r > 0 ? 1u << (r - 1) : 0u) | (r + 1 < height ? 1u << (r + 1) : 0u); };
    for (uint32_t pending = 1u << startRow | around(startRow); pending != 0;) {
        const int r = std::countr_zero(pending);
        pending &= pending - 1;
        if (grow(r))
            pending |= around(r);
    }
    // Each row whole: the border cells, then the inner cells (a cell of the group gets
    // the mark, any other 0), four at a time where the processor allows.
    const int32_t mine = g.mine;
    for (int y = box.y0; y <= box.y1; ++y) {
        int32_t* row = g.path + PathGrids::Index(0, y);
        if (y == box.y0 || y == box.y1) {
            std::fill(row + box.x0, row + box.x1 + 1, -1);
            continue;
        }
        row[box.x0] = row[box.x1] = -1;
        int32_t* inner = row + left;
        const uint32_t bits = fill[y - top];
        int c = 0;
#if defined(__SSE2__)
        const __m128i mark = _mm_set1_epi32(mine), lanes = _mm_setr_epi32(1, 2, 4, 8);
        for (; c + 4 <= width; c += 4) {
            const __m128i b = _mm_and_si128(_mm_set1_epi32(int32_t(bits >> c)), lanes);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(inner + c), _mm_and_si128(_mm_cmpeq_epi32(b, lanes), mark));
        }
#endif
        for (; c < width; ++c)
            inner[c] = mine & -int32_t((bits >> c) & 1);
    }
}
}  // namespace

int ClampWalkSpeed(int speed)
{
    return speed < 0 ? 0 : speed > kMaxWalkSpeed ? kMaxWalkSpeed : speed;
}

int WalkStepFrames(int speed, int direction)
{
    const int n = 16 - ClampWalkSpeed(speed);
    const int d = direction & 7;
    return d == 3 || d == 7 ? 2 * n : n;
}

void GetWalkStep(int speed, int frame, int* a, int* b)
{
    const int s = ClampWalkSpeed(speed);
    int va = 0, vb = 0;
    if (frame >= 0 && frame < 2 * (16 - s)) {
        va = Steps().steps[s][frame][0];
        vb = Steps().steps[s][frame][1];
    }
    if (a)
        *a = va;
    if (b)
        *b = vb;
}

void DirectionStep(int direction, int* dx, int* dy)
{
    *dx = kDirDx[direction & 7];
    *dy = kDirDy[direction & 7];
}

int DirectionOf(int dx, int dy)
{
    const int sx = Sign(dx), sy = Sign(dy);
    for (int d = 0; d < 8; ++d)
        if (kDirDx[d] == sx && kDirDy[d] == sy)
            return d;
    return 0;
}

namespace {
// The search box around (cx, cy) prepared and the obstacle from (startX, startY)
// marked in it: in place when the start lies inside the box's border, else by the
// general fill.
void PrepareAndMark(CCharObj* c, CObjLayer* layer, int cx, int cy, int startX, int startY)
{
    SearchBox box;
    const PathGrids g = GridsOf(layer, c);
    if (g.mine != 0 && SearchBoxOf(layer, cx, cy, &box) && box.HasInner() && box.InInner(startX, startY)) {
        PrepareAndFillBox(g, box, startX, startY);
        return;
    }
    c->PrepareSearchBox(cx, cy);
    c->MarkObstacle(startY * kMapCells + startX);
}
}  // namespace

// ---- The character's side ---------------------------------------------------------------------------

int CCharObj::GetWalkSpeed() const
{
    return ClampWalkSpeed(m_Record.aby[kRecByte109]);
}

int CCharObj::GetRunSpeed() const
{
    return ClampWalkSpeed(GetWalkSpeed() + kRunSpeedBonus);
}

int CCharObj::IsInArena(int x, int y) const
{
    const int cx = m_pLayer ? m_pLayer->GetBattleCentreX() : 0;
    const int cy = m_pLayer ? m_pLayer->GetBattleCentreY() : 0;
    return x >= cx - kArenaHalf && x <= cx + kArenaHalf && y >= cy - kArenaHalf && y <= cy + kArenaHalf;
}

int CCharObj::NextLineCell(int* outX, int* outY, int* errX, int* errY) const
{
    int x = m_nCellX, y = m_nCellY;
    LineStep(m_nLineStartX, m_nLineStartY, m_nTargetX, m_nTargetY, &x, &y, errX, errY);
    *outX = x;
    *outY = y;
    return DirectionOf(x - m_nCellX, y - m_nCellY);
}

int CCharObj::FollowClockwise(int x, int y, int dir, int* newX, int* newY, int* contactX, int* contactY) const
{
    if (!m_pLayer)
        return -1;
    return Follow(GridsOf(m_pLayer, this), true, x, y, dir, newX, newY, contactX, contactY);
}

int CCharObj::FollowCounterClockwise(int x, int y, int dir, int* newX, int* newY, int* contactX,
                                     int* contactY) const
{
    if (!m_pLayer)
        return -1;
    return Follow(GridsOf(m_pLayer, this), false, x, y, dir, newX, newY, contactX, contactY);
}

int CCharObj::HasClearView(int x, int y, int tx, int ty) const
{
    if (!m_pLayer)
        return 1;
    return ClearView(GridsOf(m_pLayer, this), x, y, tx, ty) ? 1 : 0;
}

void CCharObj::MarkObstacle(int cell)
{
    if (!m_pLayer || cell < 0 || cell >= kMapCells * kMapCells)
        return;
    const PathGrids g = GridsOf(m_pLayer, this);
    const int32_t mine = g.mine;
    if (mine == 0)
        return;
    // A cell joins the run while it is occupied and not a box border; cells off the
    // grid read as border and are never written.
    auto joins = [&g, mine](int x, int y) {
        if (!PathGrids::On(x, y))
            return false;
        const int at = PathGrids::Index(x, y);
        const int32_t m = g.path[at];
        return m != -1 && m != mine && g.Taken(x, y);
    };
    std::vector<int32_t>& seeds = FillSeeds();
    seeds.clear();
    bool first = true;
    seeds.push_back(cell);
    while (!seeds.empty()) {
        const int32_t at = seeds.back();
        seeds.pop_back();
        const int y = at / kMapCells, x = at % kMapCells;
        // The start cell is marked occupied or not; later seeds only when they still join.
        if (!first && !joins(x, y))
            continue;
        first = false;
        int left = x, right = x;
        while (left - 1 >= 0 && joins(left - 1, y))
            --left;
        while (right + 1 < kMapCells && joins(right + 1, y))
            ++right;
        std::fill(g.path + PathGrids::Index(left, y), g.path + PathGrids::Index(right, y) + 1, mine);
        // Pushed in reverse, so the rows below are filled first, each run left to right.
        if (y - 1 >= 0)
            for (int c = right; c >= left; --c)
                if (joins(c, y - 1))
                    seeds.push_back((y - 1) * kMapCells + c);
        if (y + 1 < kMapCells)
            for (int c = right; c >= left; --c)
                if (joins(c, y + 1))
                    seeds.push_back((y + 1) * kMapCells + c);
    }
}

void CCharObj::PrepareSearchBox(int cx, int cy)
{
    SearchBox box;
    if (!m_pLayer || !SearchBoxOf(m_pLayer, cx, cy, &box))
        return;
    const bool inner = box.HasInner();
    int32_t* path = m_pLayer->PathGridData();
    for (int y = box.y0; y <= box.y1; ++y) {
        int32_t* row = path + PathGrids::Index(0, y);
        if (y == box.y0 || y == box.y1) {
            std::fill(row + box.x0, row + box.x1 + 1, -1);
        } else {
            // In a box two cells thin these two are all its cells.
            row[box.x0] = row[box.x1] = -1;
            if (inner)
                std::fill(row + box.x0 + 1, row + box.x1, 0);
        }
    }
}

bool CCharObj::OnOuterRing(int x, int y) const
{
    int w = kMapCells, h = kMapCells;
    if (CBgLayer* bg = m_pLayer ? m_pLayer->GetBgLayer() : nullptr) {
        if (bg->GetMapWidth() > 0 && bg->GetMapHeight() > 0) {
            w = std::min(bg->GetMapWidth(), kMapCells);
            h = std::min(bg->GetMapHeight(), kMapCells);
        }
    }
    return x < 1 || x >= w - 1 || y < 1 || y >= h - 1;
}

bool CCharObj::LeashRefuses(int x, int y) const
{
    return m_bBattleLeash && !IsInArena(x, y);
}

void CCharObj::StopPath()
{
    m_nFollowMode = 0;
    m_nLineStartX = m_nTargetX = m_nCellX;
    m_nLineStartY = m_nTargetY = m_nCellY;
    m_nLineErrX = m_nLineErrY = 0;
}

void CCharObj::LeaveObstacle()
{
    m_nFollowMode = 0;
    m_nLineStartX = m_nCellX;
    m_nLineStartY = m_nCellY;
    m_nLineErrX = m_nLineErrY = 0;
}

int CCharObj::PathStep()
{
    CObjLayer* layer = m_pLayer;
    if (!layer)
        return 0;
    const int32_t mine = layer->PathMarkOf(this);
    if (m_nFollowMode == 1 || m_nFollowMode == 2) {
        if (m_bBattleLeash)
            PrepareAndMark(this, layer, m_nHomeX, m_nHomeY, m_nContactX, m_nContactY);
        else
            PrepareAndMark(this, layer, m_nContactX, m_nContactY, m_nContactX, m_nContactY);
        if (layer->GetPathMark(m_nTargetX, m_nTargetY) == mine) {
            StopPath();
            return 0;
        }
        if (HasClearView(m_nCellX, m_nCellY, m_nTargetX, m_nTargetY)) {
            LeaveObstacle();
        } else {
            int nx = 0, ny = 0, cx = 0, cy = 0;
            const int dir = m_nFollowMode == 1 ? FollowClockwise(m_nCellX, m_nCellY, m_nDirection, &nx, &ny, &cx, &cy)
                                               : FollowCounterClockwise(m_nCellX, m_nCellY, m_nDirection, &nx, &ny,
                                                                        &cx, &cy);
            if (dir < 0) {
                LeaveObstacle();
            } else if (OnOuterRing(nx, ny) || LeashRefuses(nx, ny)) {
                StopPath();
                return 0;
            } else {
                m_nCellX = nx;
                m_nCellY = ny;
                m_nDirection = dir;
                m_nContactX = cx;
                m_nContactY = cy;
                return 1;
            }
        }
    }

    int nx = 0, ny = 0, ex = m_nLineErrX, ey = m_nLineErrY;
    const int dir = NextLineCell(&nx, &ny, &ex, &ey);
    if (!layer->IsCellOccupied(nx, ny)) {
        if (LeashRefuses(nx, ny)) {
            StopPath();
            return 0;
        }
        m_nCellX = nx;
        m_nCellY = ny;
        m_nDirection = dir;
        m_nLineErrX = ex;
        m_nLineErrY = ey;
        return 1;
    }

    if (!CBgLayer::OnGrid(nx, ny))
        PrepareSearchBox(m_bBattleLeash ? m_nHomeX : nx, m_bBattleLeash ? m_nHomeY : ny);
    else if (m_bBattleLeash)
        PrepareAndMark(this, layer, m_nHomeX, m_nHomeY, nx, ny);
    else
        PrepareAndMark(this, layer, nx, ny, nx, ny);
    if (layer->GetPathMark(m_nTargetX, m_nTargetY) == mine) {
        StopPath();
        return 0;
    }

    // Both sides simulated: a count of steps before a clear view, or out / stuck.
    enum { kCounted, kOut, kStuck };
    int status[2] = {kStuck, kStuck};
    int count[2] = {0, 0};
    const PathGrids grids = GridsOf(layer, this);
    for (int side = 0; side < 2; ++side) {
        int x = m_nCellX, y = m_nCellY, d = dir;
        // Each simulated step depends only on the cell and direction it starts from, so
        // once one comes back the walk goes round for good and the side is stuck: it
        // ends there instead of running out its 500 steps. The repeat is found by
        // keeping one earlier state, moved on at doubling distances.
        int keptX = x, keptY = y, keptD = d, span = 1, since = 0;
        for (int k = 0; k < kSimulatedSteps; ++k) {
            int sx = 0, sy = 0, cx = 0, cy = 0;
            const int sd = Follow(grids, side == 0, x, y, d, &sx, &sy, &cx, &cy);
            if (sd < 0)
                break;
            if (OnOuterRing(sx, sy) || LeashRefuses(sx, sy)) {
                status[side] = kOut;
                break;
            }
            if (ClearView(grids, sx, sy, m_nTargetX, m_nTargetY)) {
                status[side] = kCounted;
                count[side] = k;
                break;
            }
            x = sx;
            y = sy;
            d = sd;
            if (x == keptX && y == keptY && d == keptD)
                break;
            if (++since == span) {
                keptX = x, keptY = y, keptD = d;
                span *= 2;
                since = 0;
            }
        }
    }
    if (status[0] != kCounted && status[1] != kCounted) {
        StopPath();
        return status[0] == kOut || status[1] == kOut ? 0 : 2;
    }
    const bool clockwise = status[0] == kCounted && (status[1] != kCounted || count[0] < count[1]);
    int sx = 0, sy = 0, cx = 0, cy = 0;
    const int sd = Follow(grids, clockwise, m_nCellX, m_nCellY, dir, &sx, &sy, &cx, &cy);
    if (sd < 0) {
        StopPath();
        return 2;
    }
    m_nFollowMode = clockwise ? 1 : 2;
    m_nCellX = sx;
    m_nCellY = sy;
    m_nDirection = sd;
    m_nContactX = cx;
    m_nContactY = cy;
    return 1;
}

int CCharObj::StepMove()
{
    CObjLayer* layer = m_pLayer;
    if (!layer)
        return 0;
    const int oldX = m_nCellX, oldY = m_nCellY;
    const bool own = this == layer->GetMyChar();
    int result = 1;
    bool done = false;

    if (own) {
        if (g_pWorldMgr)
            g_pWorldMgr->SetZoneNumber(m_nCellX > kTownLow && m_nCellX < kTownHigh && m_nCellY > kTownLow &&
                                               m_nCellY < kTownHigh
                                           ? kZoneTown
                                           : kZoneField);
        // The map's outer margin pushes the character back and stops it.
        if (m_nCellX < kMargin)
            PlaceAt(m_nCellX + 1, m_nCellY, 0), done = true;
        else if (m_nCellY < kMargin)
            PlaceAt(m_nCellX, m_nCellY + 1, 0), done = true;
        else if (m_nCellX > kMarginHigh)
            PlaceAt(m_nCellX - 1, m_nCellY, 0), done = true;
        else if (m_nCellY > kMarginHigh)
            PlaceAt(m_nCellX, m_nCellY - 1, 0), done = true;
        if (done)
            result = 0;
        else if (g_pWorldMgr)
            g_pWorldMgr->CheckZoneGates(m_nCellX, m_nCellY);
    }
    // A window took the click: the first player character to step stops.
    if (!done && GetClassCode() < kPlayerClasses && g_pGameUI && g_pGameUI->m_bWindowClicked) {
        g_pGameUI->m_bWindowClicked = 0;
        result = 0;
        done = true;
    }
    if (!done && g_CursorItem.GetItemId() == CItemInfo::GetMoneyItemId()) {
        result = 0;
        done = true;
    }
    if (!done && m_nCellX == m_nTargetX && m_nCellY == m_nTargetY) {
        result = 0;
        done = true;
    }
    if (!done)
        result = PathStep();

    if (result != 1)
        layer->ClearGridObjIf(oldX, oldY, this);
    m_nPrevX = oldX;
    m_nPrevY = oldY;
    layer->SetGridObj(m_nCellX, m_nCellY, this);
    if (own && (m_nCellX != oldX || m_nCellY != oldY)) {
        if (!layer->IsBattleMode()) {
            if (m_nAnimation == kAniWalk || m_nAnimation == kAniRun)
                layer->SendMove(m_nCellX, m_nCellY, m_nAnimation == kAniRun ? 1 : 0);
        } else if (m_nState == kCharWalk || m_nState == kCharRun) {
            layer->SendBattleMove(m_nCellX, m_nCellY, m_nState == kCharRun ? 1 : 0);
        }
    }
    return result;
}
