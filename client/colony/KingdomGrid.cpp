/*
 * Keeps three layers over the kingdom's map: what stands on a cell, where the barrier posts are,
 * and which cells carry a link between two posts. The links are derived from the other two layers,
 * so occupancy and posts must be up to date before the links are rebuilt. Coordinates off the map
 * are caught here: a read gives a fixed answer, a write does nothing and a rectangle is clipped.
 */
#include "client/colony/KingdomGrid.h"

#include "client/colony/Kingdom.h"

#include <algorithm>
#include <cstring>

CKingdomGrid::CKingdomGrid() { Clear(); }

void CKingdomGrid::Clear()
{
    std::memset(m_aOccupancy, 0, sizeof(m_aOccupancy));
    std::memset(m_aLinks, 0, sizeof(m_aLinks));
    std::memset(m_aPosts, 0, sizeof(m_aPosts));
}

// Off the map reads as occupied, so a caller looking for free cells (0) finds none beyond the
// edge.
int32_t CKingdomGrid::Get(int x, int y) const { return Inside(x, y) ? m_aOccupancy[x][y] : kNatureCell; }

void CKingdomGrid::Set(int x, int y, int32_t value)
{
    if (Inside(x, y))
        m_aOccupancy[x][y] = value;
}

void CKingdomGrid::Fill(int x, int y, int w, int h, int32_t value)
{
    // Only the start is moved to 0, the end stays x + w: x = -2 with w = 5 fills columns 0 to 2.
    for (int i = std::max(x, 0); i < x + w && i < kMapCells; ++i)
        for (int j = std::max(y, 0); j < y + h && j < kMapCells; ++j)
            m_aOccupancy[i][j] = value;
}

void CKingdomGrid::FillFree(int x, int y, int w, int h, int32_t value)
{
    for (int i = std::max(x, 0); i < x + w && i < kMapCells; ++i)
        for (int j = std::max(y, 0); j < y + h && j < kMapCells; ++j)
            if (m_aOccupancy[i][j] == 0)
                m_aOccupancy[i][j] = value;
}

BYTE CKingdomGrid::GetLink(int x, int y) const { return Inside(x, y) ? m_aLinks[x][y] : 0; }

BYTE CKingdomGrid::GetPost(int x, int y) const { return Inside(x, y) ? m_aPosts[x][y] : 0; }

void CKingdomGrid::SetPost(int x, int y, BYTE value)
{
    if (Inside(x, y))
        m_aPosts[x][y] = value;
}

void CKingdomGrid::ClearPosts() { std::memset(m_aPosts, 0, sizeof(m_aPosts)); }

void CKingdomGrid::MarkBarrierLinks()
{
    // Both passes only add bits, so the old links must go first. A cell marked in both directions
    // holds 2 | 4 = 6.
    std::memset(m_aLinks, 0, sizeof(m_aLinks));
    MarkLinks(false);
    MarkLinks(true);
}

void CKingdomGrid::MarkLinks(bool alongX)
{
    const BYTE bit = alongX ? kLinkAlongX : kLinkAlongY;
    // Line `line`, position `at` along it: a row x walked along y, or a column y walked along x.
    auto cell = [alongX](int line, int at) { return alongX ? std::pair{at, line} : std::pair{line, at}; };
    auto post = [&](int line, int at) {
        auto [x, y] = cell(line, at);
        return m_aPosts[x][y] == kBarrierPost;
    };
    for (int line = 0; line < kMapCells; ++line) {
        int c = 0;
        while (c < kMapCells) {
            if (!post(line, c)) {
                ++c;
                continue;
            }
            int d = 1;
            while (c + d < kMapCells && !post(line, c + d))
                ++d;
            if (c + d >= kMapCells)
                break;
            // The cell beside each post is not tested: for posts at 20 and 30 only 22 to 28 must
            // be free or barricade. Posts fewer than four cells apart have nothing to test and
            // link at once.
            bool allowed = true;
            for (int k = c + 2; k <= c + d - 2 && allowed; ++k) {
                auto [x, y] = cell(line, k);
                allowed = m_aOccupancy[x][y] == 0 || m_aOccupancy[x][y] == kBarricadeType;
            }
            if (allowed) {
                // Every third cell is marked, then one two cells short of the far post: posts at
                // 20 and 30 give 22, 25, 28; posts at 20 and 29 give 22, 25, 27.
                for (int k = c + 2; k < c + d - 1; k += 3) {
                    auto [x, y] = cell(line, k);
                    m_aLinks[x][y] |= bit;
                }
                auto [x, y] = cell(line, c + std::max(1, d - 2));
                m_aLinks[x][y] |= bit;
            }
            if (c + 2 * d > kMapCells - 1)
                break;
            // The far post becomes the near post of the next gap, so posts link neighbour to
            // neighbour.
            c += d;
        }
    }
}
