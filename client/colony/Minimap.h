// The kingdom map in the corner: one texel per cell in one of four modes, the
// outline of what the camera sees, and a click that moves the camera there.
#pragma once

#include "client/colony/KingdomInterface.h"
#include "platform/Windows.h"

#include <memory>
#include <vector>

class CKingdom;
class CTexQuad;
class CPixelConverter;
class CKingdomOverlay;
class CColonyObject;

namespace colony_files {
// The frame drawn around the map, at (x - 10, y - 13); black is see-through.
inline constexpr const char* kMinimapFrame = "\\interface\\minimap_frame.bmp";
}  // namespace colony_files

class CKingdomMinimap final : public CMinimapControl {
public:
    static constexpr int kSize = 128;
    static constexpr int kMarkSide = 15;
    enum Mode { kPlain = 0, kDurability = 1, kEfficiency = 2, kCoverage = 3 };

    // The map's top-left at (x, y); the textures are made through the kingdom
    // display (none without one: the texels are kept all the same).
    CKingdomMinimap(CKingdom* kingdom, int x, int y);
    ~CKingdomMinimap();
    CKingdomMinimap(const CKingdomMinimap&) = delete;
    CKingdomMinimap& operator=(const CKingdomMinimap&) = delete;

    // Rebuilds the texels from the kingdom and uploads them.
    void RedrawMinimap() override;
    // The map, its frame and the view outline for the camera's pitch.
    void DrawView(float pitch);
    // A click on texel (dx, dy) of the map, taken once by TakeClick.
    void SetClick(int dx, int dy) override;
    bool TakeClick(int* x, int* y);

    void SetMode(int mode);
    void SetMinimapMode(int mode) override { SetMode(mode); }
    int GetMode() const { return m_nMode; }
    int GetX() const override { return m_nX; }
    int GetY() const override { return m_nY; }

    // The texel of cell (x, y) as packed in the buffer, and the packing of a colour.
    WORD GetTexel(int x, int y) const;
    WORD Pack(int red, int green, int blue) const;
    // The view outline in screen pixels: 2 triangles (6 points), or 0 when the
    // view finds no ground.
    int GetOutline(float pitch, int points[6][2]) const;

private:
    void PaintFootprint(const CColonyObject& object, int red, int green, int blue);
    void ChooseColour(const CColonyObject& object, int* red, int* green, int* blue) const;
    // The staffed buildings with a coverage radius, as coverage mode finds them.
    void FindCoverers();
    bool IsCovered(const CColonyObject& object) const;
    void Upload();

    CKingdom* m_pKingdom;
    int m_nX, m_nY;
    int m_nMode = kPlain;
    std::unique_ptr<CPixelConverter> m_pPixels;
    std::unique_ptr<CTexQuad> m_pQuad;
    std::unique_ptr<CTexQuad> m_pFrame;
    std::unique_ptr<CKingdomOverlay> m_pOverlay;
    BYTE m_abMarks[kMarkSide * kMarkSide] = {};
    BYTE m_bClicked = 0;
    int m_nClickX = 0, m_nClickY = 0;
    struct Coverer {
        long long cx, cy;
        int radius;
    };
    std::vector<Coverer> m_Coverers;
};
