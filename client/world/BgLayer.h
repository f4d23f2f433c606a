// The background layer: the ground of the world. One isometric map of at most
// 512 x 512 cells, drawn as 64 x 32 diamond tiles from tile sets, with the cell
// flags the object layer reads for blocking and cover, and a light map. It also
// converts between cells, world pixels and screen pixels for the whole world.
#pragma once

#include "client/gfx/Layer.h"
#include "platform/Windows.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGameScreen;
class CResFile;
class CTileSet;

// The layers are this wide and high; a map is at most this big.
constexpr int kMapCells = 512;

// Cell flags.
constexpr BYTE kCellHasTile = 0x01;
constexpr BYTE kCellBlocked = 0x02;
constexpr BYTE kCellTileDrawn = 0x10;

constexpr int kTileSetSlots = 256;
constexpr int kTileSetNameSize = 32;

// The world is drawn in the top 800 x 502 pixels of the screen.
constexpr int kWorldViewWidth = 800;
constexpr int kWorldViewHeight = 502;

// One step of the light pattern: from the previous cell to this one, and its ring.
struct CLightStep {
    int32_t dx;
    int32_t dy;
    int32_t ring;
};
constexpr int kLightSteps = 1597;
constexpr int kLightRingCounts = 24;
constexpr int kMaxLightRadius = 19;
// The ring pattern, built once from the ring rule: rings 0-22, each row by row
// from the top, each row from the left.
const CLightStep* GetLightSteps();
// Entry k = 3 x (number of cells in rings 0 to k - 1).
const int32_t* GetLightRingCounts();
// The ring of the cell at (dx, dy) from a light's centre (at most INT_MAX).
int LightRingOf(int dx, int dy);

// The offset from a 64 x 32 block's base cell to the cell picked at (mx, my).
struct CPickOffset {
    int8_t dx;
    int8_t dy;
};
// The picking table, at[my][mx], built once from the picking rule.
struct CPickTable {
    CPickOffset at[32][64];
};
const CPickTable& GetPickTable();

class CBgLayer : public CLayer {
public:
    explicit CBgLayer(CGameScreen* screen);
    ~CBgLayer() override;
    CBgLayer(const CBgLayer&) = delete;
    CBgLayer& operator=(const CBgLayer&) = delete;

    // 0 when not visible, else 1; draws the cells of the view.
    int Draw() override;
    // No map: clears the cell layers, the names and the slots (not the cover
    // layer, the light map, the bounds or the tile sets); scroll origin
    // (-1000, -1000), clip (0, 0, 800, 448).
    void Reset();

    // ---- Tile sets and maps -------------------------------------------------------------
    // "data\" + name: 0, or -1 (missing member, bad header, a set that fails to read).
    int LoadTileSet(const char* path);
    int LoadSharedTileSet(const char* path);
    // A zone's tile set: into the shared list unless a set of that name is
    // already there (that earlier copy is the one found), so the list stays put.
    int LoadZoneTileSet(const char* path);
    // Delete the sets of a list; slots that held one of them are nulled. 0.
    int FreeTileSets();
    int FreeSharedTileSets();
    // First set of the list whose inner name equals the name, ignoring case.
    CTileSet* FindTileSet(const char* name) const;
    CTileSet* FindSharedTileSet(const char* name) const;
    int GetTileSetCount() const { return int(m_mapSets.size()); }
    int GetSharedTileSetCount() const { return int(m_sharedSets.size()); }
    // The terrain block at the file's position: 0, or -1 for a size of 0 or over
    // 512, a short block or an exception (nothing of the map is changed then).
    // The file is left after the block, where the map objects follow.
    int LoadMap(CResFile& file);
    void SetMapBounds(int x0, int y0, int x1, int y1);

    // ---- Coordinates (no range checks) -----------------------------------------------------
    void CellToWorld(int cx, int cy, int* px, int* py) const;
    void CellToScreen(int cx, int cy, int* px, int* py) const;
    // In the header: every object of the frame asks it.
    void WorldToScreen(int wx, int wy, int* px, int* py) const
    {
        *px = wx - m_nOriginX;
        *py = wy - m_nOriginY;
    }
    void ScreenToWorld(int sx, int sy, int* px, int* py) const;
    // The cell whose diamond holds the world pixel, for every int pixel.
    void WorldToCell(int wx, int wy, int* cx, int* cy) const;
    void ScreenToCell(int sx, int sy, int* cx, int* cy) const;

    // ---- View ------------------------------------------------------------------------------------
    void SetViewRect(int left, int top, int right, int bottom);
    void SetClipRect(int left, int top, int right, int bottom);
    const RECT& GetViewRect() const { return m_rcView; }
    const RECT& GetClipRect() const { return m_rcClip; }
    int GetViewWidth() const { return m_nViewWidth; }
    int GetViewHeight() const { return m_nViewHeight; }
    void CentreOn(int wx, int wy);
    void GetViewCentre(int* px, int* py) const;
    int GetOriginX() const { return m_nOriginX; }
    int GetOriginY() const { return m_nOriginY; }
    int GetOriginCellX() const { return m_nOriginCellX; }
    int GetOriginCellY() const { return m_nOriginCellY; }
    void SetOriginCell(int cx, int cy);
    void SetScrollRatio(int numerator, int denominator);
    // 1 when the view centre reached the target.
    int ScrollToward(int tx, int ty, int step);
    void SetVisible(int visible) { m_bVisible = visible; }
    int IsVisible() const { return m_bVisible; }
    void SetBattleDraw(int battle) { m_bBattle = battle; }
    int GetBattleDraw() const { return m_bBattle; }

    // ---- Map and cells ------------------------------------------------------------------------
    int GetMapWidth() const { return m_nMapWidth; }
    int GetMapHeight() const { return m_nMapHeight; }
    // x0, y0, x1, y1.
    const int32_t* GetMapBounds() const { return m_anBounds; }
    bool InBounds(int cx, int cy) const
    {
        return cx >= m_anBounds[0] && cx < m_anBounds[2] && cy >= m_anBounds[1] && cy < m_anBounds[3];
    }
    static bool OnGrid(int cx, int cy) { return unsigned(cx) < unsigned(kMapCells) && unsigned(cy) < unsigned(kMapCells); }
    // The per-cell values; 0 off the 512 x 512 grid.
    BYTE GetCellFlags(int cx, int cy) const { return OnGrid(cx, cy) ? m_pCells->flags[cy][cx] : 0; }
    // Map objects hide and show the ground under them; ignored off the grid.
    void SetCellFlags(int cx, int cy, BYTE flags)
    {
        if (OnGrid(cx, cy)) m_pCells->flags[cy][cx] = flags;
    }
    bool IsBlocked(int cx, int cy) const { return (GetCellFlags(cx, cy) & kCellBlocked) != 0; }
    WORD GetTileFrame(int cx, int cy) const { return OnGrid(cx, cy) ? m_pCells->frame[cy][cx] : 0; }
    BYTE GetTileSlot(int cx, int cy) const { return OnGrid(cx, cy) ? m_pCells->slot[cy][cx] : 0; }
    BYTE GetCover(int cx, int cy) const { return OnGrid(cx, cy) ? m_pCells->cover[cy][cx] : 0; }
    // The anchor cell of the map object covering the cell: false for no cover,
    // or when the cell or the anchor lies off the grid.
    bool GetCoverAnchor(int cx, int cy, int* ax, int* ay) const;
    BYTE GetLight(int cx, int cy) const { return OnGrid(cx, cy) ? m_pCells->light[cy][cx] : 0; }
    // The slot's name (empty when free) and set (null when none); null/empty off 0..255.
    const char* GetTileSetName(int slot) const;
    CTileSet* GetTileSetSlot(int slot) const;

    // ---- Light map -----------------------------------------------------------------------------
    void ResetLightMap(int x0, int y0, int x1, int y1);
    // Radius index 0..19; others stamp nothing.
    void AddLight(int cx, int cy, int r);
    void ClearLightWindow();
    void LimitLightBorder(int x0, int y0, int x1, int y1, int level);
    void FadeLightWindowEdge();
    const int32_t* GetLightWindow() const { return m_anLightWindow; }

    // The black diamond drawn for cells outside the map (a run-length image).
    static const BYTE* GetBlankTile();

private:
    struct Cells {
        BYTE flags[kMapCells][kMapCells];
        WORD frame[kMapCells][kMapCells];
        BYTE slot[kMapCells][kMapCells];
        BYTE cover[kMapCells][kMapCells];
        BYTE light[kMapCells][kMapCells];
    };

    int LoadTileSetInto(const char* path, std::vector<std::unique_ptr<CTileSet>>& list, bool skipKnownName);
    void LightLimits(int* x0, int* y0, int* x1, int* y1) const;
    void NullSlotsOf(const std::vector<std::unique_ptr<CTileSet>>& list);
    void DrawLattice(int cx, int cy, const CDrawTarget* target);
    void DrawCell(int cx, int cy, int x, int y, const CDrawTarget* target);

    CGameScreen* m_pScreen;
    // The fixed block of the cell layers, allocated with the layer.
    std::unique_ptr<Cells> m_pCells;
    char m_aszTileNames[kTileSetSlots][kTileSetNameSize + 1] = {};
    CTileSet* m_apSlots[kTileSetSlots] = {};
    int32_t m_nMapWidth = 0;
    int32_t m_nMapHeight = 0;
    int32_t m_anBounds[4] = {};
    int32_t m_nCentreOffX = 0;
    int32_t m_nCentreOffY = 0;
    RECT m_rcView{};
    int32_t m_nViewWidth = 0;
    int32_t m_nViewHeight = 0;
    RECT m_rcClip{};
    int32_t m_nOriginX = 0;
    int32_t m_nOriginY = 0;
    int32_t m_nOriginCellX = 0;
    int32_t m_nOriginCellY = 0;
    int32_t m_bRatio = 0;
    int32_t m_nRatioNum = 1;
    int32_t m_nRatioDen = 1;
    int m_bVisible = 1;
    int m_bBattle = 0;
    int32_t m_anLightWindow[4] = {};
    std::vector<std::unique_ptr<CTileSet>> m_mapSets;
    std::vector<std::unique_ptr<CTileSet>> m_sharedSets;
};
