// The kingdom's 128 x 128 map grid: what occupies each cell, and the psychic
// barricade posts and the links between them, rebuilt every economy tick.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

constexpr int kMapCells = 128;
constexpr int kRegionCells = 16;
constexpr int kRegions = 8;
constexpr int kCellUnits = 100;
// Occupancy of a nature object's cells, and of every cell outside the map.
constexpr int32_t kNatureCell = 6666;
// The post layer's mark of a working barricade; the link layer's bits.
constexpr BYTE kBarrierPost = 8;
constexpr BYTE kLinkAlongX = 2;
constexpr BYTE kLinkAlongY = 4;

class CKingdomGrid {
public:
    CKingdomGrid();

    // The occupancy value; kNatureCell outside the map.
    int32_t Get(int x, int y) const;
    // Cells outside the map are ignored.
    void Set(int x, int y, int32_t value);
    void Fill(int x, int y, int w, int h, int32_t value);
    // Set only the cells of the rectangle that are free (0).
    void FillFree(int x, int y, int w, int h, int32_t value);
    void Clear();

    BYTE GetLink(int x, int y) const;
    BYTE GetPost(int x, int y) const;
    void SetPost(int x, int y, BYTE value);
    void ClearPosts();
    // Rebuilds the link layer from the post layer.
    void MarkBarrierLinks();

private:
    static bool Inside(int x, int y) { return x >= 0 && x < kMapCells && y >= 0 && y < kMapCells; }
    // One pass over the rows (alongX false: posts searched along y, bit 4) or
    // the columns (true: along x, bit 2).
    void MarkLinks(bool alongX);

    int32_t m_aOccupancy[kMapCells][kMapCells];
    BYTE m_aLinks[kMapCells][kMapCells];
    BYTE m_aPosts[kMapCells][kMapCells];
};
