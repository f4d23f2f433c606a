// An item list shown as a page of 2 x 2 cells (the market's and the blacksmith's):
// rows of a text and an item id, paged by rows of two. The selected cell (0-3, or
// -1 off the page) is the interface's, so that the cell marks can show it; a page
// step moves it with the page.
#pragma once

#include "client/ui/Window.h"

#include <cstdint>
#include <vector>

class CGameUI;

// Frames its cell (0-3) of the page while it is the selected one.
class CCellMark : public CChildWnd {
public:
    CCellMark(CWndBase* parent, int offsetX, int offsetY, int cell, int CGameUI::*selected);

    void Draw(const CDrawTarget* target) override;
    bool IsShown() const;

private:
    int32_t m_nCell;
    int CGameUI::*m_pSelected;
};

class CCellPageList : public CChildWnd {
public:
    static constexpr int kCellWidth = 113;
    static constexpr int kCellHeight = 90;

    // At most `maxRows` rows; a click names its row index through `selection` (may
    // be null); `cell` is the interface's selected cell of this list.
    CCellPageList(int id, CWndBase* parent, int maxRows, int32_t* selection, int CGameUI::*cell);

    // One row (two entries) back, not before 0: a selected cell of the lower row
    // leaves the page, one of the upper row moves down.
    CWndBase* ScrollUp() override;
    // One row on, while the page does not start past the rows.
    CWndBase* ScrollDown() override;
    // The scroll bar's thumb: the first and last shown entries as parts of the count.
    void GetScrollRatios(float* top, float* bottom) override;
    int GetFirst() const { return m_nFirst; }
    int GetFirstRow() override { return GetFirst(); }
    // The first entry for a thumb ratio: an even entry, at most the count.
    void SetFirstFromRatio(float ratio);
    void SetScrollRatio(float ratio) override { SetFirstFromRatio(ratio); }
    // Half the entry given, not below 0.
    void SetFirst(int n);
    void SetFirstRow(int n) override { SetFirst(n); }
    void Clear() override { m_nCount = 0; }
    void AddRow(const char* text, int value);

    // The cell (0-3) under a screen point, or -1 off the page.
    int CellAt(int x, int y) const;
    int GetCount() const { return m_nCount; }
    int GetRowValue(int n) const { return n >= 0 && n < m_nCount ? m_aRows[size_t(n)].value : 0; }

protected:
    POINT ParentPos() const;
    // The row index of a cell of the page, kept as the selection.
    int SelectIndex(int cell);
    void SetSelectedCell(int cell);
    // Each shown item's icon (its top `iconTop` + `iconPitch` a row down the window)
    // and its name under it; a cell past the rows, or of no item, is empty.
    void DrawCells(const CDrawTarget* target, int iconTop, int iconPitch);

    int32_t m_nFirst = 0;
    int32_t m_nCount = 0;

private:
    struct Row {
        const char* text;
        int32_t value;
    };
    int* SelectedCell() const;

    std::vector<Row> m_aRows;
    int32_t* m_pSelection;
    int CGameUI::*m_pCell;
    int32_t m_nIconW = 1, m_nIconH = 1;
};
