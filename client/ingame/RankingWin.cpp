/*
 * Turns the five stored ranking records into three text columns and prints them over the dialog.
 * Draw formats the cells anew each time the window is shown, so a new answer appears without
 * further notice; turning pages and closing are left to the commands the buttons carry.
 */
#include "client/ingame/RankingWin.h"

#include "client/ingame/InventoryWin.h"
#include "client/ui/Button.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {
constexpr int kPreviousCommand = 91;
constexpr int kNextCommand = 90;
constexpr int kCloseCommand = 89;
}  // namespace

CRankingWin::CRankingWin() : CDragDialog(kId, "rankingwin.slr", 170, 100, -460, 100)
{
    Add(std::make_unique<CImgButton>(0, "rankingdownbtn.slr", this, 246, 75, kPreviousCommand, 0,
                                     CImgButton::kRepeatDelay));
    Add(std::make_unique<CImgButton>(0, "rankingupbtn.slr", this, 246, 121, kNextCommand, 0, CImgButton::kRepeatDelay));
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 176, kCloseCommand, 0,
                                     CImgButton::kRepeatDelay));
}

void CRankingWin::FormatPage()
{
    // Cleared first, so that a record skipped below leaves blank cells instead of the previous
    // page's text.
    std::memset(m_aszRank, 0, sizeof m_aszRank);
    std::memset(m_aszScore, 0, sizeof m_aszScore);
    std::memset(m_aszName, 0, sizeof m_aszName);
    for (int k = 0; k < kRankingRecords; ++k) {
        const RankingRecord& r = g_RankingData[k];
        // Rank 100 is still shown; 101 and above is skipped.
        if (r.byRank > kRankingMost)
            continue;
        // A name without its terminator stops at the cell's 11 characters.
        char name[RankingRecord::kNameSize] = {};
        std::memcpy(name, r.szName, sizeof name - 1);
        // Padding on the left to 11 characters fills the 12-byte cell exactly with its terminator:
        // "Bob" gets eight spaces before it.
        std::snprintf(m_aszName[k], kCellSize, "%11s", name);
        std::snprintf(m_aszRank[k], kCellSize, "%5d", int(r.byRank));
        // The score bytes 0x10 and 0x27 print as 10000.
        std::snprintf(m_aszScore[k], kCellSize, "%10d", r.GetScore());
    }
}

void CRankingWin::Draw(const CDrawTarget* target)
{
    CEditWnd::Draw(target);
    if (m_nState == kWndClosed)
        return;
    // Comes before the position test, so that the cell getters follow the stored records even
    // while nothing is printed.
    FormatPage();
    if (g_nRankingPos == kRankingNone)
        return;
    for (int k = 0; k < kRankingRecords; ++k) {
        PrintTextCentered(m_nX + 128, m_nY + 82 + 20 * k, m_aszName[k]);
        PrintTextAt(m_nX + 44, m_nY + 80 + 18 * k, m_aszRank[k]);
        PrintTextAt(m_nX + 180, m_nY + 80 + 18 * k, m_aszScore[k]);
    }
}

int CRankingWin::OnLButtonDown(int x, int y)
{
    // The lower rows' band takes the press without moving the window.
    return PressBandOrFrame(x, y, RECT{27, 140, 253, 156});
}
