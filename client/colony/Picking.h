// What the colony mode finds under the mouse: the ground point, the cells a new
// building would take (the placement cursor), the building under the mouse
// (the ray picker) and flat overlay shapes.
#pragma once

#include "platform/D3D.h"

#include <cstdint>
#include <memory>

class CDisplay;
class CMesh;
class CKingdomGrid;

// The world point on the ground plane z = 0 under a screen pixel of the 800 x
// 600 screen, through g_KingdomViewProj. False when there is none: a singular
// matrix, a view parallel to the ground there, or a point behind the eye.
bool ScreenToGround(float screenX, float screenY, float* worldX, float* worldY);

// Float to int without an undefined conversion: floored, NaN gives 0, values
// beyond the int range the nearest end.
int32_t FloorToInt(double value);

// The kingdom's grid view: the cells under the mouse that a footprint takes.
class CPlacementCursor {
public:
    // Loads the two cursor meshes through the kingdom display and file source.
    CPlacementCursor();
    ~CPlacementCursor();
    CPlacementCursor(const CPlacementCursor&) = delete;
    CPlacementCursor& operator=(const CPlacementCursor&) = delete;

    // The grid whose occupancy the footprint is tested against (the kingdom's).
    void SetGrid(const CKingdomGrid* grid) { m_pGrid = grid; }
    // Width and height in cells; the nine resource buildings (letom, gas and
    // lidium 1-3) require the geyser's type number under every cell, every other
    // type free cells (0).
    void SetFootprint(int width, int height, int type);
    // The cursor cell under the mouse (floored); unchanged when the mouse
    // finds no ground.
    void MoveCursor(int mouseX, int mouseY);
    void DrawCursor() const;
    bool CellsSuit() const;
    void GetCursorCell(int* x, int* y) const;
    void GetCursorFarCell(int* x, int* y) const;
    int GetRequiredValue() const { return m_nRequired; }
    // Tests: put the cursor on a cell.
    void SetCursorCell(int x, int y);

private:
    std::unique_ptr<CMesh> m_pSuits, m_pRefuses;
    CDisplay* m_pDisplay;
    mutable D3DMATRIX m_world{};
    int m_nWidth = 1, m_nHeight = 1;
    int m_nCellX = 0, m_nCellY = 0;
    int m_nRequired = 0;
    const CKingdomGrid* m_pGrid = nullptr;
};

// Tests the mouse against an object's triangles on the screen.
class CRayPicker {
public:
    // Half the viewport's width and height in pixels.
    CRayPicker(float halfWidth = 400, float halfHeight = 300) : m_fHalfWidth(halfWidth), m_fHalfHeight(halfHeight) {}

    void SetTranslation(float x, float y, float z);
    void SetMouse(float x, float y);
    // The first triangle of the variant under the mouse; its first vertex's
    // depth goes to depth.
    bool HitMesh(const CMesh& mesh, int variant, float* depth) const;
    bool HitTriangle(const D3DVERTEX& a, const D3DVERTEX& b, const D3DVERTEX& c, float mouseX, float mouseY,
                     float* depth) const;
    // Screen pixel and depth of a vertex moved by the translation; false outside
    // the view volume.
    bool ProjectVertex(const D3DVERTEX& vertex, D3DVECTOR* out) const;
    // The line through p and q as slope and intercept (p and q not upright).
    static void EdgeLine(float* slope, float* intercept, const D3DVECTOR& p, const D3DVECTOR& q);
    // Whether the mouse lies on the same side of the line as the point.
    static bool SameSide(float slope, float intercept, const D3DVECTOR& point, float mouseX, float mouseY);
    // The same for the edge p-q, an upright one included; strictly beside it.
    static bool SameSideOfEdge(const D3DVECTOR& p, const D3DVECTOR& q, const D3DVECTOR& point, float mouseX,
                               float mouseY);

private:
    float m_fHalfWidth, m_fHalfHeight;
    D3DVECTOR m_translation{};
    float m_fMouseX = 0, m_fMouseY = 0;
};
extern CRayPicker* g_pRayPicker;
CRayPicker* GetRayPicker();

// Flat coloured rectangles and triangles over the 3D picture.
class CKingdomOverlay {
public:
    // alphaRef: the alpha-test reference the blended draw reads (may be null: 0).
    CKingdomOverlay(CDisplay* display, const DWORD* alphaRef, bool blend, int alpha);
    void FillRect(int x, int y, int width, int height, int red, int green, int blue);
    void FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int red, int green, int blue);
    void SetBlend(bool blend) { m_bBlend = blend ? 1 : 0; }
    void SetAlpha(int alpha) { m_nAlpha = alpha; }

private:
    void Draw(int red, int green, int blue);

    D3DTLVERTEX m_vertices[6]{};
    CDisplay* m_pDisplay;
    const DWORD* m_pAlphaRef;
    BYTE m_bBlend;
    int m_nAlpha;
};
extern CKingdomOverlay* g_pKingdomOverlay;

// Draws an object's class mesh at the origin (the info panels' previews);
// takes the mesh itself so that it needs nothing of the object classes.
void DrawObjectMesh(const CMesh* mesh);
