/*
 * Links the mouse with the kingdom's world in both directions, using the frame's
 * g_KingdomViewProj. ScreenToGround un-projects a pixel onto the ground plane, from which the
 * placement cursor gets its cell and checks the footprint against the grid. The ray picker goes
 * the other way: it projects mesh triangles to the screen and tests the mouse against their edges,
 * so its translation and mouse must be set before HitMesh. The overlay and DrawObjectMesh draw
 * flat shapes and single meshes on the kingdom display.
 */
#include "client/colony/Picking.h"

#include "client/colony/Camera.h"
#include "client/colony/ColonyFiles.h"
#include "client/colony/KingdomGrid.h"
#include "client/colony/Mesh.h"
#include "client/colony/ColonyTextures.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"

#include <climits>
#include <cmath>

namespace {

// The type number of the geyser class, which the resource buildings stand on.
constexpr int kGeyserType = 52;
// Letom 1-3, gas 1-3 and lidium 1-3.
constexpr int kFirstResourceType = 27, kLastResourceType = 35;

}  // namespace

// Rounds toward minus infinity, so -0.3 gives -1 where a plain cast gives 0. NaN and values past
// the range are settled before the cast, which would be undefined for them.
int32_t FloorToInt(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::floor(value);
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The outputs are written only on success, so a caller can keep its earlier values when the pixel
// shows no ground.
bool ScreenToGround(float screenX, float screenY, float* worldX, float* worldY)
{
    // The inverse is taken in double with row exchanges: at some camera angles
    // the first pivot of the frame's matrix is (nearly) zero.
    double m[4][4], inv[4][4];
    const float* p = &g_KingdomViewProj._11;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = p[r * 4 + c];
    if (!InvertMatrix4(m, inv))
        return false;
    // Pixels of an 800 by 600 picture become -1 to 1 with y upward: (400, 300) gives (0, 0) and
    // (800, 0) gives (1, 1).
    const double nx = (static_cast<double>(screenX) - 400.0) / 400.0;
    const double ny = -(static_cast<double>(screenY) - 300.0) / 300.0;
    // The depth at which the un-projected point has world z = 0.
    if (inv[2][2] == 0)
        return false;
    // Points are row vectors, so column 2 of the inverse yields world z. Setting nx * inv[0][2] +
    // ny * inv[1][2] + z * inv[2][2] + inv[3][2] to 0 and solving for z gives this line; the later
    // division by w keeps that zero.
    const double z = -(nx * inv[0][2] + ny * inv[1][2] + inv[3][2]) / inv[2][2];
    const double w = nx * inv[0][3] + ny * inv[1][3] + z * inv[2][3] + inv[3][3];
    // w is 1 / the point's depth from the eye: not positive, it lies behind.
    if (!(w > 0) || !std::isfinite(w) || !std::isfinite(z))
        return false;
    const double x = (nx * inv[0][0] + ny * inv[1][0] + z * inv[2][0] + inv[3][0]) / w;
    const double y = (nx * inv[0][1] + ny * inv[1][1] + z * inv[2][1] + inv[3][1]) / w;
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    *worldX = static_cast<float>(x);
    *worldY = static_cast<float>(y);
    return true;
}

// ---- Placement cursor -------------------------------------------------------------------

CPlacementCursor::CPlacementCursor() : m_pDisplay(GetKingdomDisplay())
{
    // Either mesh pointer may stay empty; DrawCursor then leaves out the cells that need it.
    LoadMesh(&m_pSuits, colony_files::kCursorSuits, nullptr, 0);
    LoadMesh(&m_pRefuses, colony_files::kCursorRefuses, nullptr, 0);
    MakeIdentityMatrix(&m_world);
}

CPlacementCursor::~CPlacementCursor() = default;

void CPlacementCursor::SetFootprint(int width, int height, int type)
{
    m_nWidth = width;
    m_nHeight = height;
    // Types 27 to 35 need the geyser's number in every cell of the footprint, the others need 0:
    // type 30 requires 52, type 26 requires 0.
    m_nRequired = type >= kFirstResourceType && type <= kLastResourceType ? kGeyserType : 0;
}

void CPlacementCursor::MoveCursor(int mouseX, int mouseY)
{
    // When the mouse points at no ground the cursor stays on its last cell.
    float x = 0, y = 0;
    if (!ScreenToGround(static_cast<float>(mouseX), static_cast<float>(mouseY), &x, &y))
        return;
    // Floored: a mouse just off the map's low edge is cell -1, not cell 0.
    m_nCellX = FloorToInt(static_cast<double>(x) / 100.0);
    // A cell is 100 world units wide: ground y 250 is cell 2 and -30 is cell -1.
    m_nCellY = FloorToInt(static_cast<double>(y) / 100.0);
}

void CPlacementCursor::SetCursorCell(int x, int y)
{
    m_nCellX = x;
    m_nCellY = y;
}

bool CPlacementCursor::CellsSuit() const
{
    // An empty footprint has to be refused here, because the loops below would not run and the
    // result would be true.
    if (!m_pGrid || m_nWidth <= 0 || m_nHeight <= 0)
        return false;
    for (int64_t i = 0; i < m_nWidth; ++i)
        for (int64_t j = 0; j < m_nHeight; ++j) {
            const int64_t x = m_nCellX + i, y = m_nCellY + j;
            // Past the int range the cell is off the map.
            if (x > INT_MAX || y > INT_MAX || m_pGrid->Get(static_cast<int>(x), static_cast<int>(y)) != m_nRequired)
                return false;
        }
    return true;
}

void CPlacementCursor::DrawCursor() const
{
    if (!m_pDisplay)
        return;
    // The blend factors and the ambient light are shared display state, so they are read first and
    // put back after the last cell.
    DWORD src = 0, dest = 0, ambient = 0;
    m_pDisplay->GetRenderState(D3DRENDERSTATE_SRCBLEND, &src);
    m_pDisplay->GetRenderState(D3DRENDERSTATE_DESTBLEND, &dest);
    m_pDisplay->GetLightState(D3DLIGHTSTATE_AMBIENT, &ambient);
    // With both factors at one, the cell colours are added to the picture and brighten it.
    m_pDisplay->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    m_pDisplay->SetLightState(D3DLIGHTSTATE_AMBIENT, 0xBFBFBF);
    for (int i = 0; i < m_nWidth; ++i)
        for (int j = 0; j < m_nHeight; ++j) {
            const int64_t x = static_cast<int64_t>(m_nCellX) + i, y = static_cast<int64_t>(m_nCellY) + j;
            // The cells are drawn at height 12, above the ground plane z = 0. The product is taken
            // in 64 bits, as a cell number near the int limit times 100 would overflow.
            MakeTranslation(&m_world, static_cast<float>(x * 100), static_cast<float>(y * 100), 12);
            m_pDisplay->SetTransform(D3DTRANSFORMSTATE_WORLD, &m_world);
            // The same test as CellsSuit, but for each cell alone: a footprint can show both
            // meshes at once, and CellsSuit is then false.
            bool suits = m_pGrid && x <= INT_MAX && y <= INT_MAX &&
                         m_pGrid->Get(static_cast<int>(x), static_cast<int>(y)) == m_nRequired;
            if (const CMesh* mesh = suits ? m_pSuits.get() : m_pRefuses.get())
                mesh->Draw(0);
        }
    // Blending ends switched off whatever it was before; only the factors and the ambient light
    // are restored.
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_DESTBLEND, dest);
    m_pDisplay->SetLightState(D3DLIGHTSTATE_AMBIENT, ambient);
}

void CPlacementCursor::GetCursorCell(int* x, int* y) const
{
    *x = m_nCellX;
    *y = m_nCellY;
}

// The far cell is the last one covered: cell 5 with width 3 gives 7.
void CPlacementCursor::GetCursorFarCell(int* x, int* y) const
{
    // Saturated: a cursor near the int range's end never wraps.
    *x = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_nCellX) + m_nWidth - 1, INT_MAX));
    *y = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(m_nCellY) + m_nHeight - 1, INT_MAX));
}

// ---- Ray picker ------------------------------------------------------------------------------

CRayPicker* g_pRayPicker = nullptr;

CRayPicker* GetRayPicker() { return g_pRayPicker; }

void CRayPicker::SetTranslation(float x, float y, float z) { m_translation = {x, y, z}; }

// The mouse is compared with projected corners, so it must use the same pixel units as the half
// width and half height.
void CRayPicker::SetMouse(float x, float y)
{
    m_fMouseX = x;
    m_fMouseY = y;
}

// The vertex is only shifted by the translation, so this matches meshes drawn without rotation or
// scaling.
bool CRayPicker::ProjectVertex(const D3DVERTEX& vertex, D3DVECTOR* out) const
{
    D3DVECTOR p{vertex.x + m_translation.x, vertex.y + m_translation.y, vertex.z + m_translation.z};
    D3DVECTOR s{};
    if (FAILED(TransformPoint(&s, p, g_KingdomViewProj)))
        return false;
    // Written as a negated range test so that NaN coordinates are refused too.
    if (!(s.x >= -1 && s.x <= 1 && s.y >= -1 && s.y <= 1 && s.z >= 0 && s.z <= 1))
        return false;
    // Maps -1 to 1 onto the picture and turns y downward: with a half width of 400, 0.5 lands at
    // pixel 600.
    out->x = m_fHalfWidth + s.x * m_fHalfWidth;
    out->y = m_fHalfHeight - s.y * m_fHalfHeight;
    out->z = s.z;
    return true;
}

// Gives the line y = slope * x + intercept through p and q; their x must differ, which
// SameSideOfEdge ensures. Either output may be null.
void CRayPicker::EdgeLine(float* slope, float* intercept, const D3DVECTOR& p, const D3DVECTOR& q)
{
    const float m = (q.y - p.y) / (q.x - p.x);
    if (slope)
        *slope = m;
    if (intercept)
        *intercept = p.y - m * p.x;
}

bool CRayPicker::SameSide(float slope, float intercept, const D3DVECTOR& point, float mouseX, float mouseY)
{
    // g is the line's y at the mouse's x, less the mouse's y. With slope 0, intercept 100 and the
    // third corner at y 40, the corner's value is 60; a mouse at y 70 gives 30 and is on the same
    // side, while y 100 gives 0 and counts as outside.
    const float g = intercept + slope * mouseX - mouseY;
    if (slope * point.x + intercept - point.y > 0)
        return g > 0;
    return g < 0;
}

bool CRayPicker::SameSideOfEdge(const D3DVECTOR& p, const D3DVECTOR& q, const D3DVECTOR& point, float mouseX,
                                float mouseY)
{
    // An upright edge has no slope: its side is the side of its x.
    if (q.x == p.x) {
        // Both offsets must have the same sign; a mouse exactly on the edge is a miss, as with
        // sloped edges.
        const float third = point.x - p.x, mouse = mouseX - p.x;
        return (third > 0 && mouse > 0) || (third < 0 && mouse < 0);
    }
    float slope = 0, intercept = 0;
    EdgeLine(&slope, &intercept, p, q);
    return SameSide(slope, intercept, point, mouseX, mouseY);
}

bool CRayPicker::HitTriangle(const D3DVERTEX& a, const D3DVERTEX& b, const D3DVERTEX& c, float mouseX, float mouseY,
                             float* depth) const
{
    D3DVECTOR pa, pb, pc;
    // One corner outside the view is enough to rule out the triangle, even if the rest of it is
    // visible.
    if (!ProjectVertex(a, &pa) || !ProjectVertex(b, &pb) || !ProjectVertex(c, &pc))
        return false;
    // The depth is the first corner's, not that of the point under the mouse, and it is set even
    // when the edge tests then fail. HitMesh therefore passes a local and copies it only on a hit.
    if (depth)
        *depth = pa.z;
    // The mouse is inside when, for each edge, it lies on the side of the remaining corner. This
    // holds for either winding, so triangles facing away are hit too.
    return SameSideOfEdge(pa, pb, pc, mouseX, mouseY) && SameSideOfEdge(pb, pc, pa, mouseX, mouseY) &&
           SameSideOfEdge(pc, pa, pb, mouseX, mouseY);
}

// Returns the first triangle hit in part and index order, without looking for a nearer one.
bool CRayPicker::HitMesh(const CMesh& mesh, int variant, float* depth) const
{
    if (variant < 0 || variant >= mesh.GetVariantCount())
        return false;
    for (int i = 0; i < mesh.GetPartCount(); ++i) {
        const CMesh::Variant& v = mesh.GetPart(i).variants[static_cast<size_t>(variant)];
        // An incomplete triple at the end is skipped: 7 indices make two triangles.
        for (size_t t = 0; t + 2 < v.indices.size(); t += 3) {
            float d = 0;
            if (HitTriangle(v.vertices[v.indices[t]], v.vertices[v.indices[t + 1]], v.vertices[v.indices[t + 2]],
                            m_fMouseX, m_fMouseY, &d)) {
                if (depth)
                    *depth = d;
                return true;
            }
        }
    }
    return false;
}

// ---- Overlay -------------------------------------------------------------------------------

CKingdomOverlay* g_pKingdomOverlay = nullptr;

// alphaRef is kept as a pointer and read at each blended Draw, so it must outlive the overlay, and
// later changes to its value take effect. Null means a reference of 0.
CKingdomOverlay::CKingdomOverlay(CDisplay* display, const DWORD* alphaRef, bool blend, int alpha)
    : m_pDisplay(display), m_pAlphaRef(alphaRef), m_bBlend(blend ? 1 : 0), m_nAlpha(alpha)
{
    // The vertices are already in screen space: depth 0 and a reciprocal w of 1 stay fixed, while
    // the fill methods set positions and Draw sets the colour.
    for (D3DTLVERTEX& v : m_vertices)
        v = {0, 0, 0, 1, 0, 0, 0, 0};
}

// Draws the six vertices as they stand, so the corners have to be filled in first; FillRect and
// FillTriangle do this before calling it.
void CKingdomOverlay::Draw(int red, int green, int blue)
{
    if (!m_pDisplay)
        return;
    m_pDisplay->SetTexture(0);
    DWORD src = 0, dest = 0;
    m_pDisplay->GetRenderState(D3DRENDERSTATE_SRCBLEND, &src);
    m_pDisplay->GetRenderState(D3DRENDERSTATE_DESTBLEND, &dest);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    if (m_bBlend) {
        m_pDisplay->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        m_pDisplay->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
        m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHAREF, m_pAlphaRef ? *m_pAlphaRef : 0);
    } else {
        // The result is source * (1 - alpha) + picture * (1 - source). Black leaves the picture as
        // it is, and white at alpha 255 turns it black.
        m_pDisplay->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_INVSRCALPHA);
        m_pDisplay->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    }
    // Packed as alpha, red, green, blue, keeping the low 8 bits of each: alpha 128 with pure red
    // gives 0x80FF0000, and a red of 256 wraps to 0.
    const DWORD colour = (static_cast<DWORD>(m_nAlpha & 0xFF) << 24) | (static_cast<DWORD>(red & 0xFF) << 16) |
                         (static_cast<DWORD>(green & 0xFF) << 8) | static_cast<DWORD>(blue & 0xFF);
    for (D3DTLVERTEX& v : m_vertices)
        v.color = colour;
    m_pDisplay->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, m_vertices, 6, 0);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_DESTBLEND, dest);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}

void CKingdomOverlay::FillRect(int x, int y, int width, int height, int red, int green, int blue)
{
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = static_cast<float>(x + width), y1 = static_cast<float>(y + height);
    // Two triangles share the diagonal from bottom left to top right. With positive sizes both run
    // clockwise on screen, so culling treats them alike.
    const float corners[6][2] = {{x0, y1}, {x1, y0}, {x1, y1}, {x1, y0}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 6; ++i) {
        m_vertices[i].sx = corners[i][0];
        m_vertices[i].sy = corners[i][1];
    }
    Draw(red, green, blue);
}

void CKingdomOverlay::FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int red, int green, int blue)
{
    // Both windings: whichever way the corners turn, one of them is drawn.
    const int corners[6][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x3, y3}, {x2, y2}, {x1, y1}};
    for (int i = 0; i < 6; ++i) {
        m_vertices[i].sx = static_cast<float>(corners[i][0]);
        m_vertices[i].sy = static_cast<float>(corners[i][1]);
    }
    Draw(red, green, blue);
}

// Draws the mesh at its own coordinates by setting a zero translation. That world transform stays
// set afterwards, so later drawing that needs another must set it.
void DrawObjectMesh(const CMesh* mesh)
{
    CDisplay* display = GetKingdomDisplay();
    if (!display || !mesh)
        return;
    D3DMATRIX world;
    MakeTranslation(&world, 0, 0, 0);
    display->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    mesh->Draw(0);
}
