// The ranking window (67): one page of five entries of the player ranking (rank,
// name, score) as the last ranking answer left them, with paging buttons.
#pragma once

#include "client/ingame/InventoryWin.h"

#include <cstdint>

// One record of the ranking answer, as on the wire.
struct RankingRecord {
    static constexpr int kNameSize = 12;
    char szName[kNameSize];
    uint8_t byRank;
    uint8_t abyScore[2];  // u16, little-endian

    int GetScore() const { return abyScore[0] | (abyScore[1] << 8); }
};
static_assert(sizeof(RankingRecord) == 15);

constexpr int kRankingRecords = 5;
// The page position while a request is outstanding or the character is not ranked.
constexpr int kRankingNone = 101;
// The first entry of the last page asked for.
constexpr int kRankingLastStart = 94;
// Ranks above this mark an empty record.
constexpr int kRankingMost = 100;

// Index (0-based) of the first entry shown, or kRankingNone.
extern int g_nRankingPos;
extern RankingRecord g_RankingData[kRankingRecords];

class CRankingWin : public CDragDialog {
public:
    static constexpr int kId = 67;
    static constexpr int kCellSize = 12;

    CRankingWin();

    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }

    // The page's cells as the last drawing formatted them.
    const char* GetNameCell(int row) const { return Cell(m_aszName, row); }
    const char* GetRankCell(int row) const { return Cell(m_aszRank, row); }
    const char* GetScoreCell(int row) const { return Cell(m_aszScore, row); }
    // Fills the three columns from the stored records.
    void FormatPage();

private:
    static const char* Cell(const char (&column)[kRankingRecords][kCellSize], int row)
    {
        return row >= 0 && row < kRankingRecords ? column[row] : "";
    }

    char m_aszRank[kRankingRecords][kCellSize] = {};
    char m_aszScore[kRankingRecords][kCellSize] = {};
    char m_aszName[kRankingRecords][kCellSize] = {};
};
