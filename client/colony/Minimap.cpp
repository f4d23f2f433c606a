/*
 * Paints the kingdom's buildings, geysers and nature areas into a pixel buffer, one pixel per
 * cell, and shows it as a textured quad with the camera's view laid over it. RedrawMinimap colours
 * the buildings by the current mode and ends in Upload, which makes a new quad from the buffer.
 * DrawView then draws the quad, the frame and the view outline without repainting the map. A click
 * is stored by SetClick and handed out once by TakeClick.
 */
#include "client/colony/Minimap.h"

#include "client/colony/ColonyTextures.h"
#include "client/colony/Kingdom.h"
#include "client/colony/Objects.h"
#include "client/colony/Picking.h"
#include "client/gfx/Bitmap.h"
#include "client/gfx/Display.h"
#include "client/gfx/TexQuad.h"
#include "client/gfx/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Rgb {
    int r, g, b;
};
constexpr Rgb kBackground{0, 0, 200};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kOrange{237, 141, 48};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kGrey{127, 127, 127};

// A view this flat or flatter shows the whole outline; a steeper one only the centre.
constexpr float kOutlinePitch = 0.38f;
// Projected outline points far beyond the map stay within what a float vertex holds exactly.
constexpr int kOutlineReach = 100000;

// Each limit belongs to the lower band: 0.5 is orange, 0.6 is cyan, and anything above 0.7 is
// white.
Rgb ByRatio(float ratio)
{
    if (ratio <= 0.3f)
        return kRed;
    if (ratio <= 0.5f)
        return kOrange;
    if (ratio <= 0.7f)
        return kCyan;
    return kWhite;
}

// The screen point of a ground point in cells, offset onto the map.
bool ProjectCorner(float sx, float sy, int originX, int originY, int* px, int* py)
{
    float wx = 0, wy = 0;
    // Fails when the screen point meets no ground; px and py then stay unset. A cell is 100 ground
    // units, so wx = 2500 with originX = 20 gives 45.
    if (!ScreenToGround(sx, sy, &wx, &wy))
        return false;
    *px = std::clamp(TruncToInt(static_cast<double>(wx) / 100.0 + originX), -kOutlineReach, kOutlineReach);
    *py = std::clamp(TruncToInt(static_cast<double>(wy) / 100.0 + originY), -kOutlineReach, kOutlineReach);
    return true;
}

}  // namespace

CKingdomMinimap::CKingdomMinimap(CKingdom* kingdom, int x, int y)
    : m_pKingdom(kingdom), m_nX(x), m_nY(y),
      m_pPixels(std::make_unique<CPixelConverter>(kSize, kSize, 0xF800, 0x07E0, 0x001F, 0, false))
{
    // The nature areas' mark: a disc filling the 15 x 15 square.
    for (int i = 0; i < kMarkSide; ++i)
        for (int j = 0; j < kMarkSide; ++j)
            m_abMarks[i * kMarkSide + j] = (i - 7) * (i - 7) + (j - 7) * (j - 7) <= 49 ? 1 : 0;
    m_pPixels->Fill(kBackground.r, kBackground.g, kBackground.b);
    if (CDisplay* display = GetKingdomDisplay()) {
        // Half see-through grey: the map stays readable under the view.
        m_pOverlay = std::make_unique<CKingdomOverlay>(display, nullptr, true, 128);
        // The frame's quad takes the loaded picture in place of its own one-texel texture.
        const WORD texel = 0;
        m_pFrame = std::make_unique<CTexQuad>(display, 1, 1, 4, &texel, 0, nullptr);
        int frame = 0;
        // If the picture does not load, the frame is dropped and DrawView leaves it out.
        if (LoadKingdomTexture(&frame, colony_files::kMinimapFrame, kTexAlpha)) {
            // The one-texel texture is released before its handle is replaced, or it would leak.
            if (m_pFrame->GetTextureHandle())
                display->ReleaseTexture(m_pFrame->GetTextureHandle());
            m_pFrame->SetTexture(frame);
            if (CTexture* t = display->GetTexture(frame))
                m_pFrame->SetSize(t->GetSurfaceWidth(), t->GetSurfaceHeight());
            m_pFrame->m_bBlend = 1;
            m_pFrame->m_nIntensity = 255;
        } else {
            m_pFrame.reset();
        }
    }
    // Gives DrawView a plain background to show before the first RedrawMinimap.
    Upload();
}

CKingdomMinimap::~CKingdomMinimap() = default;

void CKingdomMinimap::SetMode(int mode)
{
    // An unknown mode is ignored and the old one stays. A new mode shows on the map at the next
    // RedrawMinimap.
    if (mode >= kPlain && mode <= kCoverage)
        m_nMode = mode;
}

WORD CKingdomMinimap::Pack(int red, int green, int blue) const { return m_pPixels->Pack(red, green, blue); }

WORD CKingdomMinimap::GetTexel(int x, int y) const
{
    // A cell outside the map reads as 0.
    if (x < 0 || x >= kSize || y < 0 || y >= kSize)
        return 0;
    // Rows are kept bottom-up: the upload turns them so that cell row 0 is the top.
    return m_pPixels->PixelAt(x, kSize - 1 - y);
}

void CKingdomMinimap::PaintFootprint(const CColonyObject& object, int red, int green, int blue)
{
    // The footprint is clipped to the map: x = -2 with width 5 paints columns 0 to 2. The far
    // edges are summed as long long, so that a huge position or size cannot overflow int.
    const int x0 = std::max(object.m_nX, 0), y0 = std::max(object.m_nY, 0);
    const int x1 = std::min(static_cast<long long>(object.m_nX) + object.m_nW, static_cast<long long>(kSize));
    const int y1 = std::min(static_cast<long long>(object.m_nY) + object.m_nH, static_cast<long long>(kSize));
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            m_pPixels->SetPixel(x, y, red, green, blue, false);
}

void CKingdomMinimap::FindCoverers()
{
    // The list is a member that lasts between redraws, so the previous entries must go first.
    m_Coverers.clear();
    const CColonyObjectTable& table = m_pKingdom->GetObjectTable();
    for (int h = kGeyserHandles; h < table.GetCapacity(); ++h) {
        const CColonyObject* other = table.Get(h);
        if (!other)
            continue;
        const int radius = other->GetCoverage();
        // Staff must be above 0.3 of the full ratio; a building at or below it covers nothing,
        // whatever its radius.
        if (radius > 0 && other->GetStaffRatio() > 0.3f)
            m_Coverers.push_back({other->GetCentreX(), other->GetCentreY(), radius});
    }
}

// Relies on the list FindCoverers built in the same redraw. A building that is itself in the list
// has distance 0 and so counts as covered.
bool CKingdomMinimap::IsCovered(const CColonyObject& object) const
{
    const long long cx = object.GetCentreX(), cy = object.GetCentreY();
    for (const Coverer& c : m_Coverers) {
        const long long dx = c.cx - cx, dy = c.cy - cy;
        // The distance between centres is cut to a whole number: offsets 5 and 1 give 5.09, which
        // becomes 5 and lies within a radius of 5. The squares are taken as long long to keep them
        // from overflowing int.
        const long long distance = static_cast<long long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (distance <= c.radius)
            return true;
    }
    return false;
}

void CKingdomMinimap::ChooseColour(const CColonyObject& object, int* red, int* green, int* blue) const
{
    Rgb c = kWhite;
    switch (m_nMode) {
    case kDurability:
        // A maximum of 0 or less gives black and avoids the division.
        c = object.m_fMaxDurability > 0 ? ByRatio(object.m_fDurability / object.m_fMaxDurability) : kBlack;
        break;
    case kEfficiency:
        c = ByRatio(object.GetEfficiency());
        break;
    case kCoverage:
        c = IsCovered(object) ? kWhite : kRed;
        break;
    default:
        break;
    }
    *red = c.r;
    *green = c.g;
    *blue = c.b;
}

void CKingdomMinimap::RedrawMinimap()
{
    // Starting from a plain background removes objects that have gone since the last redraw.
    // Without a kingdom, that background is the whole map.
    m_pPixels->Fill(kBackground.r, kBackground.g, kBackground.b);
    if (m_pKingdom) {
        const CColonyObjectTable& table = m_pKingdom->GetObjectTable();
        // The coverers once per redraw, not once per building: a full table would
        // otherwise ask every handle of every building.
        if (m_nMode == kCoverage)
            FindCoverers();
        // Loaded buildings keep their own handles, so the walk goes to the capacity.
        for (int h = kFirstBuildingHandle; h < table.GetCapacity(); ++h)
            if (const CColonyObject* object = table.Get(h)) {
                int r = 0, g = 0, b = 0;
                ChooseColour(*object, &r, &g, &b);
                PaintFootprint(*object, r, g, b);
            }
        // Geysers and nature marks are painted after the buildings, so they win where they
        // overlap.
        for (int h = 1; h <= kGeyserHandles; ++h)
            if (const CColonyObject* geyser = table.Get(h))
                PaintFootprint(*geyser, kGreen.r, kGreen.g, kGreen.b);
        for (int slot = 0; slot < kNatureSlots; ++slot) {
            const CNatureObject* nature = m_pKingdom->GetNatureObject(slot);
            if (!nature)
                continue;
            // The nature object's position is the first corner of its mark and not the centre: at
            // (10, 20) the square runs to (24, 34).
            for (int i = 0; i < kMarkSide; ++i)
                for (int j = 0; j < kMarkSide; ++j)
                    if (m_abMarks[i * kMarkSide + j])
                        m_pPixels->SetPixel(nature->GetX() + i, nature->GetY() + j, kGreen.r, kGreen.g, kGreen.b,
                                            false);
        }
    }
    Upload();
}

void CKingdomMinimap::Upload()
{
    CDisplay* display = GetKingdomDisplay();
    // Without a display the previous quad is kept; the pixel buffer has been updated all the same.
    if (!display)
        return;
    // The quad is built from the buffer's present contents, so later SetPixel calls do not show
    // until the next Upload.
    m_pQuad = std::make_unique<CTexQuad>(display, kSize, kSize, m_pPixels->GetPitch(),
                                         reinterpret_cast<const WORD*>(m_pPixels->GetData()), 0, nullptr);
    m_pQuad->SetSize(kSize, kSize);
    // Opaque over the world: the plain quad draw would add onto it.
    m_pQuad->m_bBlend = 1;
    m_pQuad->m_nIntensity = 255;
}

void CKingdomMinimap::SetClick(int dx, int dy)
{
    // One click is held at a time; a second one before TakeClick replaces the first.
    m_bClicked = 1;
    m_nClickX = dx;
    m_nClickY = dy;
}

bool CKingdomMinimap::TakeClick(int* x, int* y)
{
    if (!m_bClicked)
        return false;
    // Cleared before the values are handed out, so each click is reported once. Either pointer may
    // be null, and without a click neither target is written.
    m_bClicked = 0;
    if (x)
        *x = m_nClickX;
    if (y)
        *y = m_nClickY;
    return true;
}

// Returns the number of triangles, 0 or 2, and fills points with three screen points for each.
// With 0 the array is not filled.
int CKingdomMinimap::GetOutline(float pitch, int points[6][2]) const
{
    if (pitch >= kOutlinePitch) {
        const float corners[4][2] = {{0, 0}, {799, 0}, {799, 599}, {0, 599}};
        int p[4][2];
        bool all = true;
        // Stops at the first corner that fails, so p is complete only if all stays true.
        for (int k = 0; k < 4 && all; ++k)
            all = ProjectCorner(corners[k][0], corners[k][1], m_nX, m_nY, &p[k][0], &p[k][1]);
        if (all) {
            // Splits the four-cornered view along the diagonal from corner 0 to corner 2.
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k) {
                points[k][0] = p[order[k]][0];
                points[k][1] = p[order[k]][1];
            }
            return 2;
        }
        // A corner above the horizon: the centre square stands for the view.
    }
    int cx = 0, cy = 0;
    // The middle of the 800 by 600 screen. If even that meets no ground, there is no view to mark.
    if (!ProjectCorner(400, 300, m_nX, m_nY, &cx, &cy))
        return 0;
    // A square of side 2 with its first corner at the centre point, split in the same way as the
    // full outline.
    const int square[6][2] = {{cx, cy}, {cx + 2, cy}, {cx + 2, cy + 2}, {cx, cy}, {cx + 2, cy + 2}, {cx, cy + 2}};
    for (int k = 0; k < 6; ++k) {
        points[k][0] = square[k][0];
        points[k][1] = square[k][1];
    }
    return 2;
}

void CKingdomMinimap::DrawView(float pitch)
{
    if (m_pQuad)
        m_pQuad->Draw(m_nX, m_nY);
    // The frame starts 10 pixels left of the map and 13 above it, so its border surrounds the
    // picture.
    if (m_pFrame)
        m_pFrame->Draw(m_nX - 10, m_nY - 13);
    CDisplay* display = GetKingdomDisplay();
    if (!display || !m_pOverlay)
        return;
    int points[6][2];
    const int triangles = GetOutline(pitch, points);
    if (!triangles)
        return;
    // Outline points may lie far outside the map, so drawing is limited to the map's rectangle.
    // The points are already screen coordinates and need no shift.
    display->SetViewport(m_nX, m_nY, kSize, kSize);
    for (int t = 0; t < triangles; ++t) {
        // Triangle t begins at point 3 * t: the first uses points 0 to 2, the second 3 to 5.
        const int(*p)[2] = points + t * 3;
        m_pOverlay->FillTriangle(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], kGrey.r, kGrey.g, kGrey.b);
    }
    // Restores the full screen; otherwise whatever is drawn next would stay confined to the map.
    display->SetViewport(0, 0, 800, 600);
}
