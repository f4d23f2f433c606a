/*
 * Reads tile sets and a cell map, converts between cells, world pixels and screen pixels, and
 * draws the ground as a lattice of diamonds. LoadMap resolves tile set names to raw pointers, so
 * the sets must be loaded first, and freeing them empties the slots that point at them. CentreOn
 * derives the view origin from the view size, and both drawing and picking work from that origin.
 * A separate light grid is reset for a window of cells, raised by each light and finally dimmed
 * around the window's edge.
 */
#include "client/world/BgLayer.h"

#include "client/gfx/GameScreen.h"
#include "client/gfx/SpriteSet.h"
#include "client/net/WireBytes.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/world/WorldMgr.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// The blank tile: a black diamond 64 pixels wide at its middle row and 31 rows
// high, one run per row, in the run-length layout the blitters read.
std::vector<BYTE> BuildBlankTile()
{
    std::vector<BYTE> img;
    auto put16 = [&](uint32_t v) {
        img.push_back(BYTE(v));
        img.push_back(BYTE(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put32(64);
    put32(31);
    for (int row = 0; row < 31; ++row) {
        // Rows widen by 4 pixels down to the middle and then narrow: row 0 is 4 wide starting at
        // 30, row 15 is 64 wide starting at 0, row 30 is 4 wide again.
        const int width = row < 16 ? 4 * (row + 1) : 4 * (31 - row);
        put16(uint32_t(32 - width / 2));
        put16(uint32_t(width));
        for (int i = 0; i < width; ++i) put16(0);
        put16(0);
    }
    return img;
}

}  // namespace

// ---- Fixed tables -----------------------------------------------------------------------------

int LightRingOf(int dx, int dy)
{
    // Widening before taking the magnitude keeps INT_MIN valid, and the sum of two squares of at
    // most 2^62 still fits 64 unsigned bits.
    const uint64_t ax = uint64_t(std::abs(int64_t(dx))), ay = uint64_t(std::abs(int64_t(dy)));
    const uint64_t d2 = ax * ax + ay * ay;
    // Integer square root: the floating estimate, corrected by at most a step.
    uint64_t k = uint64_t(std::sqrt(static_cast<long double>(d2)));
    while (k > 0 && k * k > d2) --k;
    while ((k + 1) * (k + 1) <= d2) ++k;
    // Nearest integer to the square root: k + 1 once d2 passes (k + 1/2)^2.
    if (d2 > k * k + k) ++k;
    // Four distances sit one ring further out than the nearest integer.
    if (d2 == 2 || d2 == 20 || d2 == 72 || d2 == 181) ++k;
    return int(std::min<uint64_t>(k, INT_MAX));
}

namespace {

// The cells are stored as relative steps, so a reader must add up every step from the first. Ring
// 0 is the centre alone and ring 1 its four direct neighbours, reached by the steps (0, -1), (-1,
// 1), (2, 0), (-1, 1).
struct LightTables {
    std::array<CLightStep, kLightSteps> steps{};
    std::array<int32_t, kLightRingCounts> counts{};
    LightTables()
    {
        // Every cell of rings 0-22, ring by ring, each ring row by row from the
        // top and each row from the left, as steps from the cell before.
        int n = 0, px = 0, py = 0;
        int32_t cells = 0;
        for (int ring = 0; ring < kLightRingCounts - 1; ++ring) {
            // Each entry is three times the number of cells in the rings before it, so entry 0 is
            // 0, entry 1 is 3 and entry 2 is 15. Readers divide by 3 to get steps.
            counts[size_t(ring)] = 3 * cells;
            for (int dy = -23; dy <= 23; ++dy)
                for (int dx = -23; dx <= 23; ++dx) {
                    if (LightRingOf(dx, dy) != ring || n >= kLightSteps) continue;
                    steps[size_t(n++)] = {dx - px, dy - py, ring};
                    px = dx;
                    py = dy;
                    ++cells;
                }
        }
        counts[kLightRingCounts - 1] = 3 * cells;
    }
};

const LightTables& Lights()
{
    static const LightTables tables;
    return tables;
}

CPickTable BuildPickTable()
{
    // A 64 x 32 box of world pixels touches four diamonds. The table says, for each pixel of the
    // box, which of them owns it, as an offset from the cell whose diamond reaches in from the
    // left.
    CPickTable t{};
    for (int my = 0; my < 32; ++my)
        for (int mx = 0; mx < 64; ++mx) {
            CPickOffset o{0, 0};
            if (my <= 15) {
                // In row 0 only pixels 0-1 belong to the left cell and 62-63 to the right one; by
                // row 15 the two meet at pixel 32 and the upper cell has no pixels left.
                if (mx < 2 * my + 2)
                    o = {0, 0};
                else if (mx >= 62 - 2 * my)
                    o = {1, -1};
                else
                    o = {0, -1};
            } else {
                // The lower half mirrors this: in row 16 the cell below owns just pixels 30-33,
                // and its share grows by 4 pixels a row.
                if (mx < 62 - 2 * my)
                    o = {0, 0};
                else if (mx >= 2 * my + 2)
                    o = {1, -1};
                else
                    o = {1, 0};
            }
            t.at[my][mx] = o;
        }
    return t;
}

}  // namespace

const CLightStep* GetLightSteps() { return Lights().steps.data(); }
const int32_t* GetLightRingCounts() { return Lights().counts.data(); }

const CPickTable& GetPickTable()
{
    static const CPickTable table = BuildPickTable();
    return table;
}

const BYTE* CBgLayer::GetBlankTile()
{
    static const std::vector<BYTE> tile = BuildBlankTile();
    return tile.data();
}

// ---- Life -----------------------------------------------------------------------------------------

CBgLayer::CBgLayer(CGameScreen* screen) : m_pScreen(screen), m_pCells(std::make_unique<Cells>())
{
    Reset();
}

CBgLayer::~CBgLayer() = default;

// Empties the slots and cell flags but keeps the loaded tile sets, so a later LoadMap can still
// find them by name.
void CBgLayer::Reset()
{
    m_nOriginX = -1000;
    m_nOriginY = -1000;
    m_bRatio = 0;
    m_nRatioNum = 1;
    m_nRatioDen = 1;
    m_rcView = RECT{0, 0, 0, 0};
    m_nViewWidth = 0;
    m_nViewHeight = 0;
    std::memset(m_pCells->flags, 0, sizeof m_pCells->flags);
    std::memset(m_pCells->slot, 0, sizeof m_pCells->slot);
    std::memset(m_pCells->frame, 0, sizeof m_pCells->frame);
    std::memset(m_aszTileNames, 0, sizeof m_aszTileNames);
    std::fill(std::begin(m_apSlots), std::end(m_apSlots), nullptr);
    m_rcClip = RECT{0, 0, 800, 448};
}

// ---- Tile sets ----------------------------------------------------------------------------------

int CBgLayer::LoadTileSetInto(const char* path, std::vector<std::unique_ptr<CTileSet>>& list, bool skipKnownName)
{
    try {
        CResFile file(path, RES_MODE_READ);
        BYTE head[20];
        if (file.Read(head, sizeof head) != sizeof head) return -1;
        const CWireReader r(head, sizeof head);
        if (std::memcmp(head, "TLE", 3) != 0 || r.U32(4) != 256 || r.I32(8) < 0) return -1;
        // The set joins the list only after it has been read completely, so a failed load leaves
        // the list as it was.
        auto set = std::make_unique<CTileSet>();
        if (set->Read(file) != 0) return -1;
        // The name is known only after reading, so a duplicate is read in full and then dropped,
        // which still counts as success.
        if (skipKnownName && FindSharedTileSet(set->GetName()) != nullptr) return 0;
        list.push_back(std::move(set));
        return 0;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return -1;
    }
}

int CBgLayer::LoadTileSet(const char* path) { return LoadTileSetInto(path, m_mapSets, false); }
int CBgLayer::LoadSharedTileSet(const char* path) { return LoadTileSetInto(path, m_sharedSets, false); }
int CBgLayer::LoadZoneTileSet(const char* path) { return LoadTileSetInto(path, m_sharedSets, true); }

// The slots do not own their sets, so this has to run before the list is cleared, while the
// addresses can still be compared.
void CBgLayer::NullSlotsOf(const std::vector<std::unique_ptr<CTileSet>>& list)
{
    for (CTileSet*& slot : m_apSlots)
        for (const auto& set : list)
            if (slot == set.get()) slot = nullptr;
}

int CBgLayer::FreeTileSets()
{
    // The map stays drawable until it is reread; it must not draw deleted sets.
    NullSlotsOf(m_mapSets);
    m_mapSets.clear();
    return 0;
}

int CBgLayer::FreeSharedTileSets()
{
    NullSlotsOf(m_sharedSets);
    m_sharedSets.clear();
    return 0;
}

static CTileSet* FindIn(const std::vector<std::unique_ptr<CTileSet>>& list, const char* name)
{
    if (name == nullptr) return nullptr;
    // If two sets share a name, the one loaded first wins.
    for (const auto& set : list)
        if (set->NameEquals(name)) return set.get();
    return nullptr;
}

CTileSet* CBgLayer::FindTileSet(const char* name) const { return FindIn(m_mapSets, name); }
CTileSet* CBgLayer::FindSharedTileSet(const char* name) const { return FindIn(m_sharedSets, name); }

const char* CBgLayer::GetTileSetName(int slot) const
{
    return slot >= 0 && slot < kTileSetSlots ? m_aszTileNames[slot] : "";
}

CTileSet* CBgLayer::GetTileSetSlot(int slot) const
{
    return slot >= 0 && slot < kTileSetSlots ? m_apSlots[slot] : nullptr;
}

// ---- Map file -------------------------------------------------------------------------------------

int CBgLayer::LoadMap(CResFile& file)
{
    try {
        // Header, width, height.
        BYTE head[28];
        if (file.Read(head, sizeof head) != sizeof head) return -1;
        const CWireReader r(head, sizeof head);
        const uint32_t w = r.U32(20), h = r.U32(24);
        // The cell arrays have a fixed size, so a larger map is rejected here, before its
        // dimensions are used for any allocation or index.
        if (w == 0 || h == 0 || w > uint32_t(kMapCells) || h > uint32_t(kMapCells)) return -1;
        std::vector<BYTE> names(size_t(kTileSetSlots) * kTileSetNameSize);
        if (file.Read(names.data(), UINT(names.size())) != names.size()) return -1;
        // Flags, slot numbers, frame numbers (16-bit) and cover bytes, read whole
        // before anything is stored, so a short block changes nothing.
        const size_t n = size_t(w) * h;
        // Each cell takes 1 + 1 + 2 + 1 = 5 bytes, stored as four consecutive planes rather than
        // cell by cell; a 100 x 100 map needs 50000 bytes.
        std::vector<BYTE> block(5 * n);
        if (file.Read(block.data(), UINT(block.size())) != block.size()) return -1;

        SetMapBounds(0, 0, int(w), int(h));
        m_nMapWidth = int32_t(w);
        m_nMapHeight = int32_t(h);
        for (int s = 0; s < kTileSetSlots; ++s) {
            // A name may fill its whole field without a terminator, so a zero is put in the extra
            // byte behind it.
            std::memcpy(m_aszTileNames[s], &names[size_t(s) * kTileSetNameSize], kTileSetNameSize);
            m_aszTileNames[s][kTileSetNameSize] = 0;
        }
        const BYTE* flags = block.data();
        const BYTE* slots = flags + n;
        const BYTE* frames = slots + n;
        const BYTE* cover = frames + 2 * n;
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * w + x;
                BYTE f = flags[i];
                // DrawCell tests only the drawn bit, so a cell with a tile would stay invisible
                // without this.
                if (f & kCellHasTile) f |= kCellTileDrawn;
                m_pCells->flags[y][x] = f;
                m_pCells->slot[y][x] = slots[i];
                m_pCells->frame[y][x] = WORD(GetU16(frames + 2 * i));
                m_pCells->cover[y][x] = cover[i];
            }
        // Tile sets must be loaded before the map: the map's own first, then the shared ones.
        for (int s = 0; s < kTileSetSlots; ++s) {
            const char* name = m_aszTileNames[s];
            CTileSet* set = nullptr;
            if (name[0] != 0) {
                set = FindTileSet(name);
                if (set == nullptr) set = FindSharedTileSet(name);
            }
            // A name that matches no loaded set leaves the slot null, and DrawCell then skips the
            // cells using it.
            m_apSlots[s] = set;
        }
        return 0;
    } catch (CException* e) {
        e->ReportError();
        e->Delete();
        return -1;
    }
}

void CBgLayer::SetMapBounds(int x0, int y0, int x1, int y1)
{
    m_anBounds[0] = x0;
    m_anBounds[1] = y0;
    m_anBounds[2] = x1;
    m_anBounds[3] = y1;
    // Half the world-pixel distance between the corners (x0, y0) and (x1, y1).
    const int dx = x1 - x0, dy = y1 - y0;
    // This is the fixed point of the scroll ratio in CentreOn. Bounds (0, 0)-(100, 60) give (3200
    // - 1920) / 2 = 640 and (1600 + 960) / 2 = 1280.
    m_nCentreOffX = (32 * dx - 32 * dy) / 2;
    m_nCentreOffY = (16 * dx + 16 * dy) / 2;
}

bool CBgLayer::GetCoverAnchor(int cx, int cy, int* ax, int* ay) const
{
    const BYTE c = GetCover(cx, cy);
    // The high four bits are the column offset and the low four the row offset: 0x21 at cell (10,
    // 20) gives the anchor (12, 21). Zero is reserved for no cover, and the outputs stay untouched
    // on failure.
    if (c == 0) return false;
    // The offset can point past the last row or column: no cover there.
    const int x = cx + (c >> 4), y = cy + (c & 0x0F);
    if (!OnGrid(x, y)) return false;
    *ax = x;
    *ay = y;
    return true;
}

// ---- Coordinates -------------------------------------------------------------------------------

void CBgLayer::CellToWorld(int cx, int cy, int* px, int* py) const
{
    *px = 32 * cx - 32 * cy - 32;
    *py = 16 * cx + 16 * cy;
}

void CBgLayer::CellToScreen(int cx, int cy, int* px, int* py) const
{
    // The result is the corner of the cell's 64 x 32 box, not the diamond's centre, and it is
    // relative to the view origin; DrawLattice adds the view's left and top itself.
    CellToWorld(cx, cy, px, py);
    *px -= m_nOriginX;
    *py -= m_nOriginY;
}

void CBgLayer::ScreenToWorld(int sx, int sy, int* px, int* py) const
{
    *px = sx + m_nOriginX;
    *py = sy + m_nOriginY;
}

void CBgLayer::WorldToCell(int wx, int wy, int* cx, int* cy) const
{
    // Arithmetic shifts floor for every int, negative ones included.
    const int bx = wx >> 6, by = wy >> 5;
    // The masks give the position inside the box that the shifts selected, for negative values
    // too. World (40, 20) lies in box (0, 0), where the table answers (1, 0), so the cell is (1,
    // 0).
    const CPickOffset o = GetPickTable().at[wy & 31][wx & 63];
    *cx = by + bx + o.dx;
    *cy = by - bx + o.dy;
}

void CBgLayer::ScreenToCell(int sx, int sy, int* cx, int* cy) const
{
    WorldToCell(sx + m_nOriginX, sy + m_nOriginY, cx, cy);
}

// ---- View ----------------------------------------------------------------------------------------

void CBgLayer::SetViewRect(int left, int top, int right, int bottom)
{
    m_rcView = RECT{left, top, right, bottom};
    m_nViewWidth = right - left;
    m_nViewHeight = bottom - top;
}

void CBgLayer::SetClipRect(int left, int top, int right, int bottom) { m_rcClip = RECT{left, top, right, bottom}; }

// The view size must be set beforehand, since the origin is placed half a view up and left of the
// given point.
void CBgLayer::CentreOn(int wx, int wy)
{
    m_nOriginX = wx - m_nViewWidth / 2;
    m_nOriginY = wy - m_nViewHeight / 2;
    if (m_bRatio && m_nRatioDen != 0) {
        // The origin is pulled back toward the map's centre by the given fraction. With ratio 1/4,
        // a point 400 pixels right of the centre shifts the origin 100 pixels left, so this layer
        // scrolls at three quarters speed. The 64-bit product avoids overflow.
        m_nOriginX -= int(int64_t(wx - m_nCentreOffX) * m_nRatioNum / m_nRatioDen);
        m_nOriginY -= int(int64_t(wy - m_nCentreOffY) * m_nRatioNum / m_nRatioDen);
    }
    WorldToCell(m_nOriginX, m_nOriginY, &m_nOriginCellX, &m_nOriginCellY);
}

void CBgLayer::GetViewCentre(int* px, int* py) const
{
    *px = m_nOriginX + m_nViewWidth / 2;
    *py = m_nOriginY + m_nViewHeight / 2;
}

void CBgLayer::SetOriginCell(int cx, int cy)
{
    m_nOriginCellX = cx;
    m_nOriginCellY = cy;
    CellToWorld(cx, cy, &m_nOriginX, &m_nOriginY);
}

void CBgLayer::SetScrollRatio(int numerator, int denominator)
{
    // The ratio takes effect at the next CentreOn and lasts until Reset. A ratio of 1/1 would pin
    // the view to the map's centre.
    m_bRatio = 1;
    m_nRatioNum = numerator;
    m_nRatioDen = denominator;
}

int CBgLayer::ScrollToward(int tx, int ty, int step)
{
    int x, y;
    GetViewCentre(&x, &y);
    // The step is cut short at the target, so the view never overshoots: with step 16, going from
    // 100 to 110 ends on 110. The axes move independently, and 1 is returned once both have
    // arrived.
    auto approach = [step](int from, int to) {
        if (from < to) return std::min(to, from + step);
        if (from > to) return std::max(to, from - step);
        return from;
    };
    x = approach(x, tx);
    y = approach(y, ty);
    CentreOn(x, y);
    return x == tx && y == ty ? 1 : 0;
}

// ---- Drawing ---------------------------------------------------------------------------------------

void CBgLayer::DrawCell(int cx, int cy, int x, int y, const CDrawTarget* target)
{
    // Positions outside the map get the black tile, which paints over old pixels there; a map cell
    // without a drawable tile paints nothing.
    if (InBounds(cx, cy) && OnGrid(cx, cy)) {
        if (!(m_pCells->flags[cy][cx] & kCellTileDrawn)) return;
        const CTileSet* set = m_apSlots[m_pCells->slot[cy][cx]];
        if (set == nullptr) return;
        if (CSpriteFrame* frame = set->GetFrame(m_pCells->frame[cy][cx])) frame->Draw(x, y, target);
        return;
    }
    BltSprite(x, y, GetBlankTile(), target);
}

void CBgLayer::DrawLattice(int cx, int cy, const CDrawTarget* target)
{
    // One column to the right is cell (+1, -1), or 64 pixels; one row down is (+1, +1), or 32
    // pixels. A single pass therefore reaches only every other diamond.
    int sx, sy;
    CellToScreen(cx, cy, &sx, &sy);
    const int x0 = sx + m_rcView.left, y0 = sy + m_rcView.top;
    // The first row and column always; then while they start inside the view.
    for (int r = 0; r == 0 || y0 + 32 * r < m_rcView.bottom; ++r)
        for (int c = 0; c == 0 || x0 + 64 * c < m_rcView.right; ++c)
            DrawCell(cx + r + c, cy + r - c, x0 + 64 * c, y0 + 32 * r, target);
}

int CBgLayer::Draw()
{
    if (!m_bVisible) return 0;
    // The world takes the top 800 x 502 pixels; the clip stays inside the target.
    const int left = std::clamp<int>(m_rcClip.left, 0, kWorldViewWidth);
    const int top = std::clamp<int>(m_rcClip.top, 0, kWorldViewHeight);
    // View and clip are updated before the skip test, so they stay current on frames that draw
    // nothing.
    SetViewRect(left, top, kWorldViewWidth, kWorldViewHeight);
    SetClipRect(left, top, kWorldViewWidth, kWorldViewHeight);
    if (g_pWorldMgr) g_pWorldMgr->SetViewRect(left, top, kWorldViewWidth, kWorldViewHeight);
    if (g_pTextLayer) g_pTextLayer->SetColor(255, 255, 255);
    SetBlitClipRect(m_rcClip.left, m_rcClip.top, m_rcClip.right, m_rcClip.bottom);
    if (g_bSkipDraw) return 1;

    const CDrawTarget* target = m_pScreen ? m_pScreen->GetDrawTarget() : nullptr;
    if (target == nullptr || target->pPixels == nullptr) return 1;

    // Two interleaved lattices of cell rectangles: the second fills the gaps
    // between the first one's diamonds.
    int cx, cy, sx, sy;
    WorldToCell(m_nOriginX, m_nOriginY, &cx, &cy);
    DrawLattice(cx, cy, target);
    CellToScreen(cx, cy, &sx, &sy);
    // This is where the view's corner falls inside the first cell's box. The quarter it lies in
    // picks the neighbour that starts the second lattice: upper left takes cx - 1, upper right cy
    // - 1, lower left cy + 1, lower right cx + 1.
    const int oy = ((-sy) % 32 + 32) % 32, ox = ((-sx) % 64 + 64) % 64;
    if (oy < 16)
        ox < 32 ? --cx : --cy;
    else
        ox < 32 ? ++cy : ++cx;
    DrawLattice(cx, cy, target);
    return 1;
}

// ---- Light map -----------------------------------------------------------------------------------

void CBgLayer::ResetLightMap(int x0, int y0, int x1, int y1)
{
    // The window is remembered for the later light calls, while the clearing covers the whole
    // grid.
    m_anLightWindow[0] = x0;
    m_anLightWindow[1] = y0;
    m_anLightWindow[2] = x1;
    m_anLightWindow[3] = y1;
    std::memset(m_pCells->light, 0, sizeof m_pCells->light);
}

void CBgLayer::LightLimits(int* x0, int* y0, int* x1, int* y1) const
{
    // The light window widened by 3 cells, within the map.
    *x0 = int(std::max<int64_t>(0, int64_t(m_anLightWindow[0]) - 3));
    *y0 = int(std::max<int64_t>(0, int64_t(m_anLightWindow[1]) - 3));
    *x1 = int(std::min<int64_t>(m_nMapWidth, int64_t(m_anLightWindow[2]) + 3));
    *y1 = int(std::min<int64_t>(m_nMapHeight, int64_t(m_anLightWindow[3]) + 3));
}

void CBgLayer::AddLight(int cx, int cy, int r)
{
    // The counts table ends at entry 23 = r + 4.
    if (r < 0 || r > kMaxLightRadius) return;
    int lx0, ly0, lx1, ly1;
    LightLimits(&lx0, &ly0, &lx1, &ly1);
    const CLightStep* steps = GetLightSteps();
    // Entry r + 4 covers rings 0 to r + 3, the last ring whose level is still at least 1.
    const int count = GetLightRingCounts()[r + 4] / 3;
    int64_t x = cx, y = cy;
    for (int i = 0; i < count; ++i) {
        // The position must advance even for cells that are skipped below, because each step is
        // relative to the previous cell.
        x += steps[i].dx;
        y += steps[i].dy;
        // With r = 5, rings 0 and 1 get the full 8, ring 2 gets 7 and ring 8 gets 1.
        const int level = std::min(8, r + 4 - steps[i].ring);
        if (x < lx0 || x >= lx1 || y < ly0 || y >= ly1) continue;
        BYTE& cell = m_pCells->light[y][x];
        // Overlapping lights keep the brighter level instead of adding up, so the order of the
        // lights does not matter.
        if (cell < level) cell = BYTE(level);
    }
}

void CBgLayer::ClearLightWindow()
{
    int x0, y0, x1, y1;
    // These are the same limits AddLight writes within, so its light is fully removed as long as
    // the window has not changed.
    LightLimits(&x0, &y0, &x1, &y1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) m_pCells->light[y][x] = 0;
}

void CBgLayer::LimitLightBorder(int x0, int y0, int x1, int y1, int level)
{
    // One coordinate of each edge is fixed and may lie off the map, so every cell is tested here
    // although the loops clamp the other. Levels are only lowered, so visiting a corner twice does
    // no harm.
    auto limit = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= m_nMapWidth || y >= m_nMapHeight) return;
        BYTE& cell = m_pCells->light[y][x];
        if (cell > level) cell = BYTE(level);
    };
    for (int x = std::max(0, x0); x < std::min(m_nMapWidth, x1); ++x) {
        limit(x, y0);
        limit(x, int64_t(y1) - 1);
    }
    for (int y = std::max(0, y0); y < std::min(m_nMapHeight, y1); ++y) {
        limit(x0, y);
        limit(int64_t(x1) - 1, y);
    }
}

void CBgLayer::FadeLightWindowEdge()
{
    // Widened within the grid's reach, so no edge computation can overflow.
    auto widen = [](int32_t v, int a) { return int(std::clamp<int64_t>(int64_t(v) + a, -kMapCells, 2 * kMapCells)); };
    // The three frames around the window are capped at 6, 4 and 2 going outward. This has to
    // follow the AddLight calls, which could otherwise raise the border again.
    for (int a = 1; a <= 3; ++a)
        LimitLightBorder(widen(m_anLightWindow[0], -a), widen(m_anLightWindow[1], -a), widen(m_anLightWindow[2], a),
                         widen(m_anLightWindow[3], a), 8 - 2 * a);
}
