// The blacksmith's windows at one shared place: the repair window (353) lists the
// damaged equipment and carried wearables with the selected item's cost, the
// upgrade window (355) takes a carried item onto the work slot and shows its
// bonuses, material and costs. Window 351 is the plain frame that only holds the
// shared state (which of the two was drawn last).
#pragma once

#include "client/ingame/CellPages.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"
#include "client/ui/ListBox.h"

#include <cstdint>

class CImgButton;
class CWinScrollBar;

class CBlacksmithWin : public CDragDialog, public CGameWndSlots {
public:
    static constexpr int kFrameId = 351;
    static constexpr int kOpenX = 233, kOpenY = 93;
    static constexpr int kCloseCommand = 352;

    CBlacksmithWin() : CBlacksmithWin(kFrameId, "blacksmithrepair.slr") {}

    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;
    // The blacksmith window drawn last (353 or 355), 0 before either.
    static int GetCurrentWindow() { return s_nCurrent; }
    int GetCurrentPage() override { return GetCurrentWindow(); }
    // The tab of a freshly opened window.
    void ResetPage(int value) override { SetTab(value); }
    virtual void SetTab(int flag) {}

    // Shared by every blacksmith window.
    static POINT GetSharedPos() { return POINT{s_nSharedX, s_nSharedY}; }
    static void ResetShared();

protected:
    CBlacksmithWin(int id, const char* spriteFile);
    // The places where a press is the window's own (no drag starts there).
    virtual bool InActiveArea(int x, int y) const { return false; }
    // At the shared place, as the window drawn last.
    void StandShared();

    static int32_t s_nSharedX, s_nSharedY, s_nCurrent;
};

// The repair list: 2 x 2 cells of damaged items (icon and name) paged by rows of two.
class CRepairItemList : public CCellPageList {
public:
    static constexpr int kId = 354;
    static constexpr int kMaxRows = 50;

    CRepairItemList(CWndBase* parent, int32_t* selection);

    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override { return 0; }
    void Draw(const CDrawTarget* target) override;

    int GetClickedDurability() const { return m_nDurability; }
    int GetClickedMaxDurability() const { return m_nMaxDurability; }
    int GetClickedPrice() const { return m_nPrice; }

private:
    int32_t m_nDurability = -1, m_nMaxDurability = -1, m_nPrice = -1;
};

// Frames cell 0-3 while it is the selected repair cell.
class CRepairCellMark : public CCellMark {
public:
    CRepairCellMark(CWndBase* parent, int offsetX, int offsetY, int cell);
};

// The smith's work slot: shows the character data's work item and takes a carried one.
class CSmithWorkSlot : public CChildWnd {
public:
    static constexpr int kId = 364;

    explicit CSmithWorkSlot(CWndBase* parent);
    int OnLButtonDown(int, int) override { return 0; }
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

private:
    int32_t m_nIconW = 1, m_nIconH = 1;
};

class CBlacksmithRepairWin : public CBlacksmithWin {
public:
    static constexpr int kId = 353;

    CBlacksmithRepairWin();

    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // Copies the repair model's rows into the list (row index as the selection).
    CWndBase* Refresh() override;
    void SetTab(int flag) override;

    CRepairItemList* GetList() const { return m_pList; }
    CImgButton* GetRepairButton() const { return m_pRepairButton; }
    CImgButton* GetRepairTab() const { return m_pRepairTab; }
    CImgButton* GetUpgradeTab() const { return m_pUpgradeTab; }
    // The cost the window shows for the selected cell (0 with none).
    int GetShownCost() const { return m_nCost; }

protected:
    bool InActiveArea(int x, int y) const override;

private:
    CRepairItemList* m_pList = nullptr;
    CImgButton* m_pRepairButton = nullptr;
    CImgButton* m_pRepairTab = nullptr;
    CImgButton* m_pUpgradeTab = nullptr;
    int32_t m_nCost = 0;
};

class CBlacksmithUpgradeWin : public CBlacksmithWin {
public:
    static constexpr int kId = 355;
    static constexpr int kRowSize = 64;
    static constexpr int kRows = 4;

    CBlacksmithUpgradeWin();

    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }
    void SetTab(int flag) override;

    CScrollList* GetTextList() const { return m_pText; }
    CImgButton* GetUpgradeButton() const { return m_pUpgradeButton; }
    // Refills the text list from the work item (material row, then its bonuses).
    void FillRows();
    // The visible rows of the text list in their colour.
    void DrawRows(int x, int y);

protected:
    bool InActiveArea(int x, int y) const override;

private:
    CSmithWorkSlot* m_pWorkSlot = nullptr;
    CUpgradeItemList* m_pText = nullptr;
    CImgButton* m_pUpgradeButton = nullptr;
    CImgButton* m_pRepairTab = nullptr;
    CImgButton* m_pUpgradeTab = nullptr;
    int32_t m_nTextSelection = 0;
    char m_aszRows[kRows][kRowSize] = {};
};
