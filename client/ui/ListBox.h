// A list of up to 128 rows of text with a value each, 14 pixels a row; a click
// on a row writes its value to the owner's selection and posts UI command 1.
#pragma once

#include "client/ui/Window.h"

class CScrollList : public CChildWnd {
public:
    static constexpr int kMaxItems = 128;
    static constexpr int kRowHeight = 14;

    // The four values after the offsets are not used.
    CScrollList(CWndBase* parent, int offsetX, int offsetY, int, int, int, int, int textX, int textY,
                int visibleRows, int32_t* selection);

    void AddItem(const char* text, int value);
    int GetCount() const { return m_nCount; }
    // The text of entry n; an empty text outside the entries.
    const char* GetItemText(int n) const;
    int GetItemValue(int n) const { return n >= 0 && n < m_nCount ? m_aItems[n].value : 0; }
    int GetVisibleRows() const { return m_nVisibleRows; }

    void Clear() override { m_nCount = 0; }
    CWndBase* ScrollUp() override;
    CWndBase* ScrollDown() override;
    int GetFirstRow() override { return m_nFirstRow; }
    void SetFirstRow(int row) override;
    void SetScrollRatio(float ratio) override;
    void GetScrollRatios(float* first, float* last) override;
    // The row click.
    int OnLButtonDown(int x, int y) override;
    // The visible rows' texts from the first row, 14 pixels apart, in the list colour;
    // nothing while the list is closed or closing.
    void DrawLines(int x, int y);

protected:
    // First row limited to count - visible rows, then to 0.
    void ClampFirstRow();

    struct Item {
        const char* text;
        int32_t value;
    };
    Item m_aItems[kMaxItems] = {};
    int32_t m_nCount = 0;
    int32_t* m_pSelection;
    int32_t m_nVisibleRows;
    int32_t m_nTextX, m_nTextY;
    int32_t m_nFirstRow = 0;
};

// The blacksmith's upgrade list: a list of its own kind.
class CUpgradeItemList : public CScrollList {
public:
    using CScrollList::CScrollList;
};
