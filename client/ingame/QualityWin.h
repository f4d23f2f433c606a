// The quality-up window (63): the own character's six qualities with their values,
// energy bars of how much of the next point's price the experience covers, the
// prices (or "MASTER"), the experience, and one raise button per quality that is
// enabled while its price is covered.
#pragma once

#include "client/gfx/SlrSprite.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"

#include <cstdint>

struct CCharRecord;
class CImgButton;

// The rows of the window, top to bottom: the record's quality number (1 strength,
// 2 dexterity, 3 wisdom, 4 sinew, 5 blessing, 6 concentration) and the price
// column of each class pair (codes 0-1, 2-3, 4-5).
struct QualityRowInfo {
    int quality;
    int column[3];
};
constexpr int kQualityRowCount = 6;
extern const QualityRowInfo kQualityRowInfo[kQualityRowCount];
// A quality's value stops rising here.
constexpr int kQualityMaster = 100;

// The price column of a row for a class code (codes outside 0-5 price as 0-1).
int QualityColumn(int row, int classCode);
// The experience one more point costs from value v: the level table's row v + 1;
// -1 when the value has no price (below 0 or at 100 and above).
int QualityPrice(int value, int column);
// The value of a row's quality in the record.
int QualityValueOf(const CCharRecord* record, int row);
// The value can rise and its price is covered by the experience.
bool IsQualityAffordable(const CCharRecord* record, int row);
// Width of a row's energy bar, 0 to the full width.
int QualityBarWidth(int64_t experience, int price, int fullWidth);

class CQualityUpWin : public CDragDialog, public CGameWndSlots {
public:
    static constexpr int kId = 63;
    static constexpr int kFirstButton = 339;
    static constexpr int kBarWidth = 113;

    CQualityUpWin();

    void Toggle() override;
    void SetState(int state) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // Adds the pending increments to the own record and publishes it.
    CWndBase* ApplyPending();
    CWndBase* OnOpen() override { return ApplyPending(); }
    // Enables the six raise buttons.
    void ResetPage(int value) override { EnableButtons(); }
    void EnableButtons();

    CImgButton* GetButton(int row) const { return row >= 0 && row < kQualityRowCount ? m_apButtons[row] : nullptr; }
    // 0 none, else the hovered row 1-6.
    int GetHovered() const { return m_nHovered; }

private:
    CImgButton* m_apButtons[kQualityRowCount] = {};
    CSlrSprite m_Energy;
    int32_t m_nHovered = 0;
    int32_t m_anPending[kQualityRowCount] = {};
    int32_t m_nPool = 0;
    int32_t m_nHold = 0;
    int32_t m_bPressed = 0;
};
