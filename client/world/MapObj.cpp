/*
 * Runs the two kinds of stationary or patrolling scenery on the object layer: multi-cell map
 * objects drawn in parts, and single-cell marks that animate, show a name and walk between two
 * waypoints. Both enter themselves in the layer's cell grid and must leave it through MarkGrid(0)
 * before their position changes. Each Tick turns the world position into screen coordinates, skips
 * what lies outside the view and queues frames as draw items. Map objects also switch the drawing
 * of the ground tiles in their footprint.
 */
#include "client/world/MapObj.h"

#include "client/gfx/SpritesEx.h"
#include "client/text/OverlayList.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/PathStep.h"

#include <cstdlib>
#include <cstring>

CE2fSprite g_GumgiSprite;
CE2fSprite g_KaegumSprite;

namespace {
// Footprint maps of a building set: which cells it occupies, and the part drawn there.
constexpr int kCellMaskMap = 0;
constexpr int kCellFrameMap = 1;
// A cell with this part number has nothing to draw.
constexpr BYTE kNoPart = 0xFF;
}  // namespace

// ---- Map objects ---------------------------------------------------------------------------------

CMapObj::CMapObj()
{
    m_byKind = kObjKindMapObj;
}

// Null without a definition; the size getters then give 0, and MarkGrid and Tick do nothing.
CBuildingSprite* CMapObj::GetSprite() const
{
    return m_pDef ? m_pDef->GetBuildingSprite() : nullptr;
}

int CMapObj::GetColumns() const
{
    const CBuildingSprite* set = GetSprite();
    return set ? set->m_nColumns : 0;
}

int CMapObj::GetRows() const
{
    const CBuildingSprite* set = GetSprite();
    return set ? set->m_nRows : 0;
}

void CMapObj::Init(CObjLayer* layer, const char* name, int x, int y, CBuildingDef* def, const BYTE* footprint,
                   int count)
{
    Activate(layer, name, x, y);
    m_pDef = def;
    m_byDisplayState = kNormal;
    // A missing footprint or negative count becomes an empty footprint, and a long one is cut to
    // the array size.
    if (count < 0 || !footprint)
        count = 0;
    if (count > kFootprintMax)
        count = kFootprintMax;
    m_nFootprintCount = count;
    std::memset(m_abyFootprint, 0, sizeof m_abyFootprint);
    if (count)
        std::memcpy(m_abyFootprint, footprint, size_t(count));
    // These two come last because they read the layer, position, definition and footprint set
    // above. Showing starts at 0, so the ground tiles under the object are not drawn.
    MarkGrid(1);
    SetGroundShown(0);
}

void CMapObj::MarkGrid(int flag)
{
    const CBuildingSprite* set = GetSprite();
    if (!m_pLayer || !set)
        return;
    const int w = set->m_nColumns;
    const int h = set->m_nRows;
    const BYTE* mask = set->GetFootprintMap(kCellMaskMap);
    const int left = GetLeftX();
    const int top = GetTopY();
    for (int r = 0; mask && r < h; ++r)
        for (int c = 0; c < w; ++c) {
            // The mask is stored row by row: in a set 3 columns wide, row 1 and column 2 is entry
            // 5.
            if (!mask[r * w + c])
                continue;
            // Clearing gives back only this object's cells: the terrain's blocks stay.
            if (flag)
                m_pLayer->SetGridObj(left + c, top + r, this);
            else
                m_pLayer->ClearGridObjIf(left + c, top + r, this);
        }
    // The anchor is registered apart from the occupied cells, even if the set has no mask.
    // Clearing first checks that the anchor still belongs to this object, so another object's
    // entry is kept.
    if (flag)
        m_pLayer->SetAnchor(GetAnchorX(), GetAnchorY(), this);
    else if (m_pLayer->GetAnchor(GetAnchorX(), GetAnchorY()) == this)
        m_pLayer->SetAnchor(GetAnchorX(), GetAnchorY(), nullptr);
}

void CMapObj::SetGroundShown(int flag)
{
    CBgLayer* bg = m_pLayer ? m_pLayer->GetBgLayer() : nullptr;
    const int ax = GetAnchorX();
    const int ay = GetAnchorY();
    for (int i = 0; bg && i < m_nFootprintCount; ++i) {
        // Each byte packs two distances back from the anchor, x in the high four bits and y in the
        // low four. With the anchor at (50, 40), 0x23 means cell (48, 37).
        const BYTE b = m_abyFootprint[i];
        const int x = ax - (b >> 4);
        const int y = ay - (b & 15);
        // Cells off the grid read as no tile, so they are never written.
        const BYTE flags = bg->GetCellFlags(x, y);
        if (!(flags & kCellHasTile))
            continue;
        // Only the drawn bit changes; the cell's other flags are written back as read.
        bg->SetCellFlags(x, y, flag ? BYTE(flags | kCellTileDrawn) : BYTE(flags & ~kCellTileDrawn));
    }
    m_bGroundShown = flag;
}

void CMapObj::Tick()
{
    const CBuildingSprite* set = GetSprite();
    CObjLayer* layer = m_pLayer;
    if (!set || !layer)
        return;
    CBgLayer* bg = layer->GetBgLayer();
    int sx = m_nPixelX, sy = m_nPixelY;
    if (bg)
        bg->WorldToScreen(m_nPixelX, m_nPixelY, &sx, &sy);
    // Tests the whole picture first, which spares the cell loop for objects out of view. The
    // 64-bit subtraction cannot overflow.
    if (!layer->MeetsView(int64_t(sx) - set->m_ptOrigin.x, int64_t(sy) - set->m_ptOrigin.y, set->m_size.cx,
                          set->m_size.cy))
        return;

    const int w = set->m_nColumns;
    const int h = set->m_nRows;
    const BYTE* frames = set->GetFootprintMap(kCellFrameMap);
    if (!frames)
        return;
    // Centre of the top-left cell's diamond on the screen.
    int rowX = 32 * GetLeftX() - 32 * GetTopY();
    // One cell in x moves 32 right and 16 down, one in y 32 left and 16 down. A top-left cell of
    // (10, 4) gives x = 320 - 128 = 192 and y = 160 + 64 + 16 = 240.
    int rowY = 16 * GetLeftX() + 16 * GetTopY() + 16;
    if (bg) {
        bg->WorldToScreen(rowX, rowY, &rowX, &rowY);
    }
    // See-through display applies only outside battle mode.
    const BYTE mode = !layer->IsBattleMode() && m_byDisplayState == kSeeThrough ? kDrawTranslucent : kDrawShadowKey;
    for (int r = 0; r < h; ++r, rowX -= 32, rowY += 16) {
        int x = rowX, y = rowY;
        for (int c = 0; c < w; ++c, x += 32, y += 16) {
            const BYTE part = frames[r * w + c];
            if (part == kNoPart)
                continue;
            CSpriteFrame* frame = set->GetFrame(part);
            if (!frame)
                continue;
            // Every part is tested against the view by itself, so a large object at the edge
            // queues only its visible parts.
            if (layer->FrameMeetsView(frame, x, y))
                layer->AddDrawItem(this, x, y, 0, frame, mode, 0);
        }
    }
}

// ---- Marks ----------------------------------------------------------------------------------------

CMarkObj::CMarkObj()
{
    m_byKind = kObjKindMark;
}

void CMarkObj::Init(CObjLayer* layer, const char* name, int x, int y, int, CCharDef* def)
{
    Activate(layer, name, x, y);
    if (layer)
        layer->SetGridObj(x, y, this);
    m_pDef = def;
    // Start and target are the mark's own cell, so the first PatrolStep counts as an arrival and
    // picks a waypoint at once.
    m_nLineStartX = m_nTargetX = x;
    m_nLineStartY = m_nTargetY = y;
    m_nLineErrX = m_nLineErrY = 0;
    m_nDirection = 0;
    m_nFrameCounter = 0;
    m_nNumber = 0;
}

void CMarkObj::MarkGrid(int flag)
{
    if (!m_pLayer)
        return;
    if (flag)
        m_pLayer->SetGridObj(m_nCellX, m_nCellY, this);
    else
        m_pLayer->ClearGridObjIf(m_nCellX, m_nCellY, this);
}

void CMarkObj::Tick()
{
    CObjLayer* layer = m_pLayer;
    CAniSprite* set = m_pDef ? m_pDef->GetAniSprite() : nullptr;
    if (!layer || !set)
        return;
    const int ani = set->GetAction(m_nDirection + kActionStand);
    if (ani < 0)
        return;
    const int images = set->GetStepCount(ani);
    if (images > 0) {
        // Each image stays for kStandImageFrames ticks. If that were 6, four images would cycle
        // through counts 0..23, and count 13 would show image 2.
        if (++m_nFrameCounter >= images * kStandImageFrames)
            m_nFrameCounter = 0;
        CSpriteFrame* frame = set->GetFrame(set->GetStepFrame(ani, m_nFrameCounter / kStandImageFrames));
        int sx = m_nPixelX, sy = m_nPixelY;
        if (CBgLayer* bg = layer->GetBgLayer())
            bg->WorldToScreen(m_nPixelX, m_nPixelY, &sx, &sy);
        if (frame && layer->FrameMeetsView(frame, sx, sy)) {
            layer->AddDrawItem(this, sx, sy, 0, frame, kDrawShadowKey, 0);
            // Only the mark under the pointer shows its name, moved left by 3 pixels per byte: an
            // 8-byte name starts 24 pixels to the left.
            if (layer->m_pPointedMark == this)
                g_LabelList.AddF(sx - 3 * int(std::strlen(m_szName)), sy, "%s", m_szName);
        }
    }
    CCharObj* me = layer->GetMyChar();
    // Marks with a nonzero number remove themselves once the player is more than kKeepDistance
    // cells away on either axis; number 0 stays.
    if (m_nNumber != 0 && me &&
        (std::abs(m_nCellX - me->m_nCellX) > kKeepDistance || std::abs(m_nCellY - me->m_nCellY) > kKeepDistance))
        Remove();
}

// Makes at most one cell of progress and returns 1 if the mark moved, 0 if it stayed.
int CMarkObj::PatrolStep()
{
    if (!m_pLayer)
        return 0;
    // Being within one cell counts as arrival, so an occupied waypoint cannot hold up the patrol.
    // The index then flips between 0 and 1, and a new line starts from the current cell.
    if (std::abs(m_nCellX - m_nTargetX) <= 1 && std::abs(m_nCellY - m_nTargetY) <= 1) {
        m_nWaypoint ^= 1;
        m_nTargetX = m_aWaypoints[m_nWaypoint].x;
        m_nTargetY = m_aWaypoints[m_nWaypoint].y;
        m_nLineStartX = m_nCellX;
        m_nLineStartY = m_nCellY;
        m_nLineErrX = m_nLineErrY = 0;
    }
    CBgLayer* bg = m_pLayer->GetBgLayer();
    auto free = [this, bg](int x, int y) {
        return CBgLayer::OnGrid(x, y) && !(bg && bg->IsBlocked(x, y)) && !m_pLayer->IsCellOccupied(x, y);
    };
    auto moveTo = [this](int x, int y) {
        // The old cell must be released and the direction computed before SetCell, since both use
        // the current position.
        MarkGrid(0);
        m_nDirection = DirectionOf(x - m_nCellX, y - m_nCellY);
        SetCell(x, y);
        MarkGrid(1);
    };
    // The next cell of the straight line (the characters' rule).
    const int dx = m_nTargetX - m_nLineStartX, dy = m_nTargetY - m_nLineStartY;
    const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    int nx = m_nCellX, ny = m_nCellY, ex = m_nLineErrX, ey = m_nLineErrY;
    // The longer axis advances every step, and the shorter one when its accumulated error reaches
    // the longer length. From (0, 0) towards (5, 2) the error runs 2, 4, 6, so y first rises on
    // the third step and 1 is carried over.
    if (std::abs(dx) < std::abs(dy)) {
        ny += sy;
        ex += std::abs(dx);
        if (ex >= std::abs(dy)) {
            ex -= std::abs(dy);
            nx += sx;
        }
    } else {
        nx += sx;
        ey += std::abs(dy);
        if (ey >= std::abs(dx)) {
            ey -= std::abs(dx);
            ny += sy;
        }
    }
    // The error terms are stored only when the step is taken, so a blocked attempt does not bend
    // the line.
    if ((nx != m_nCellX || ny != m_nCellY) && free(nx, ny)) {
        m_nLineErrX = ex;
        m_nLineErrY = ey;
        moveTo(nx, ny);
        return 1;
    }
    int stepX = 0, stepY = 0;
    // With the line blocked, one random direction is tried; if that cell is not free either, the
    // mark waits for the next call.
    DirectionStep(std::rand() % 8, &stepX, &stepY);
    if (!free(m_nCellX + stepX, m_nCellY + stepY))
        return 0;
    m_nLineStartX = m_nCellX;
    m_nLineStartY = m_nCellY;
    m_nLineErrX = m_nLineErrY = 0;
    moveTo(m_nCellX + stepX, m_nCellY + stepY);
    return 1;
}

void LoadTrailSprites()
{
    // Until this runs, both global sprites hold only their default-constructed state.
    g_GumgiSprite.Load("data\\gumgi.e2f");
    g_KaegumSprite.Load("data\\kaegum.e2f");
}
