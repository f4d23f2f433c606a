// The fixtures of a map (buildings, walls, trees) and the standing marks, both
// pooled by the object layer; and the two sword-trail sprite sets.
#pragma once

#include "client/world/CharObj.h"

class CBuildingDef;
class CBuildingSprite;
class CE2fSprite;

constexpr int kFootprintMax = 256;
// A footprint byte names a cell by two nibbles back from the anchor, so no
// building can reach further than this many cells across.
constexpr int kFootprintSideMax = 16;

class CMapObj final : public CObj {
public:
    CMapObj();
    ~CMapObj() override = default;

    // count is at most 256; the layer refuses larger footprints before this.
    void Init(CObjLayer* layer, const char* name, int x, int y, CBuildingDef* def, const BYTE* footprint, int count);
    void MarkGrid(int flag) override;
    void Tick() override;
    // Shows (1) or hides (0) the ground tiles under the footprint.
    void SetGroundShown(int flag);
    void SetSeeThrough(int flag) { m_byDisplayState = flag ? kSeeThrough : kNormal; }

    CBuildingDef* GetDefinition() const { return m_pDef; }
    // The definition's building set, or null.
    CBuildingSprite* GetSprite() const;
    // Footprint size in cells (0 without a set).
    int GetColumns() const;
    int GetRows() const;
    // Top-left and bottom-right (anchor) cells of the rectangle.
    int GetLeftX() const { return m_nCellX - GetColumns() / 2; }
    int GetTopY() const { return m_nCellY - GetRows() / 2; }
    int GetAnchorX() const { return GetLeftX() + GetColumns() - 1; }
    int GetAnchorY() const { return GetTopY() + GetRows() - 1; }
    int IsGroundShown() const { return m_bGroundShown; }
    BYTE GetDisplayState() const { return m_byDisplayState; }

    enum : BYTE { kNormal = 0, kSeeThrough = 2 };
    BYTE m_byDisplayState = kNormal;
    int32_t m_bGroundShown = 0;
    int32_t m_nFootprintCount = 0;
    BYTE m_abyFootprint[kFootprintMax] = {};
    int32_t m_nSpare = 0;

private:
    CBuildingDef* m_pDef = nullptr;
};

class CMarkObj final : public CObj {
public:
    CMarkObj();
    ~CMarkObj() override = default;

    void Init(CObjLayer* layer, const char* name, int x, int y, int unused, CCharDef* def);
    void MarkGrid(int flag) override;
    void Tick() override;
    int GetNumber() const { return m_nNumber; }
    void SetNumber(int number) { m_nNumber = number; }
    // One cell along the patrol line between the first two waypoints, or to a random
    // free neighbour when the line is blocked; 1 moved, 0 stayed. Nothing calls it.
    int PatrolStep();
    CCharDef* GetDefinition() const { return m_pDef; }

    int32_t m_nDirection = 0;
    int32_t m_nLineErrX = 0;
    int32_t m_nLineErrY = 0;
    int32_t m_nFrameCounter = 0;
    int32_t m_nLineStartX = 0;
    int32_t m_nLineStartY = 0;
    int32_t m_nTargetX = 0;
    int32_t m_nTargetY = 0;
    int32_t m_nWaypoint = 0;
    int32_t m_nNumber = 0;
    POINT m_aWaypoints[4] = {};

private:
    CCharDef* m_pDef = nullptr;
};

// The flying swords of the warrior abilities, loaded once at start-up.
extern CE2fSprite g_GumgiSprite;
extern CE2fSprite g_KaegumSprite;
void LoadTrailSprites();
