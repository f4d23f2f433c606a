// The storage cabinet (window 347): the carried inventory on the left, the 20
// storage entries on the right, the count of used entries and the carried weight
// below. Items travel by mouse through the carried item, which applies the
// storing rules and asks for the moves.
#pragma once

#include "client/ingame/InventoryWin.h"

class CWinScrollBar;

// The inventory side: the inventory grid without hover box, taking and dropping
// while the cabinet is opening or open.
class CCabinetInvenGrid : public CItemSlot {
public:
    static constexpr int kId = 348;

    explicit CCabinetInvenGrid(CWndBase* parent);
};

// The storage side: all 20 entries at once, 4 x 5 cells.
class CCabinetStoreGrid : public CChildWnd {
public:
    static constexpr int kId = 349;
    static constexpr int kColumns = 4;
    static constexpr int kRows = 5;
    static constexpr int kCell = 60;

    explicit CCabinetStoreGrid(CWndBase* parent);

    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }

    // The storage entry under a screen point, or -1 off the grid.
    int EntryAt(int x, int y) const;

private:
    bool Active() const;

    int32_t m_nIconW = 1, m_nIconH = 1;
};

class CCabinetWin : public CDragDialog {
public:
    static constexpr int kId = 347;
    static constexpr int kCloseCommand = 126;

    CCabinetWin();

    void SetState(int state) override;
    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;

    CCabinetInvenGrid* GetInvenGrid() const { return m_pInven; }
    CCabinetStoreGrid* GetStoreGrid() const { return m_pStore; }
    // The used storage entries as the footer shows them: "n/20".
    static void FormatUsedEntries(char* out, int size);

private:
    CCabinetInvenGrid* m_pInven = nullptr;
    CCabinetStoreGrid* m_pStore = nullptr;
    CWinScrollBar* m_pInvenScroll = nullptr;
    CWinScrollBar* m_pStoreScroll = nullptr;
};
