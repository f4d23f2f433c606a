/*
 * Shows a flat list of rows through a page of four cells and keeps the selected cell on the same
 * item while the page moves. Cell c shows row m_nFirst + c, and paging moves m_nFirst by two. The
 * selected cell is an int of CGameUI reached through a member pointer, which the list writes and
 * the marks read on each draw.
 */
#include "client/ingame/CellPages.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/InventoryWin.h"
#include "client/world/ItemInfo.h"

#include <algorithm>

CCellMark::CCellMark(CWndBase* parent, int offsetX, int offsetY, int cell, int CGameUI::*selected)
    : CChildWnd(0, "data\\marketselect.slr", parent, offsetX, offsetY), m_nCell(cell), m_pSelected(selected)
{
}

// Without an interface nothing counts as selected, which equals cell -1.
bool CCellMark::IsShown() const { return g_pGameUI ? m_nCell == g_pGameUI->*m_pSelected : m_nCell == -1; }

void CCellMark::Draw(const CDrawTarget* target)
{
    Update();
    if (IsShown())
        CWndBase::Draw(target);
}

CCellPageList::CCellPageList(int id, CWndBase* parent, int maxRows, int32_t* selection, int CGameUI::*cell)
    : CChildWnd(id, nullptr, parent, 0, 0), m_aRows(size_t(std::max(maxRows, 0))), m_pSelection(selection),
      m_pCell(cell)
{
}

POINT CCellPageList::ParentPos() const { return m_pParent ? m_pParent->GetPos() : POINT{0, 0}; }

int* CCellPageList::SelectedCell() const { return g_pGameUI ? &(g_pGameUI->*m_pCell) : nullptr; }

void CCellPageList::SetSelectedCell(int cell)
{
    if (int* selected = SelectedCell())
        *selected = cell;
}

void CCellPageList::AddRow(const char* text, int value)
{
    // Rows past the size fixed in the constructor are dropped. Only the text pointer is stored, so
    // the text must outlive the row.
    if (size_t(m_nCount) < m_aRows.size())
        m_aRows[size_t(m_nCount++)] = Row{text, value};
}

int CCellPageList::CellAt(int x, int y) const
{
    const POINT parent = ParentPos();
    const int64_t dx = int64_t(x) - (parent.x + 15);
    const int64_t dy = int64_t(y) - (parent.y + 70);
    if (dx < 0 || dy < 0 || dx / kCellWidth >= 2 || dy / kCellHeight >= 2)
        return -1;
    // With the parent at (100, 100) the point (240, 270) gives dx 125 and dy 100, so 1 + 1 * 2 =
    // cell 3.
    return int(dx / kCellWidth) + int(dy / kCellHeight) * 2;
}

int CCellPageList::SelectIndex(int cell)
{
    const int index = m_nFirst + cell;
    if (m_pSelection)
        *m_pSelection = index;
    return index;
}

void CCellPageList::DrawCells(const CDrawTarget* target, int iconTop, int iconPitch)
{
    const POINT p = ParentPos();
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            // GetRowValue gives 0 past the count, so a short last page leaves its cells blank.
            const int id = GetRowValue(m_nFirst + row * 2 + column);
            if (id <= 0)
                continue;
            DrawItemIcon(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), p.x + column * kCellWidth + 72,
                         p.y + row * iconPitch + iconTop, target, &m_nIconW, &m_nIconH);
            // The names keep their own row pitch of 92; iconPitch moves only the icons.
            PrintTextCentered(p.x + column * kCellWidth + 70, p.y + row * 92 + 182, g_ItemInfo.GetName(id));
        }
}

CWndBase* CCellPageList::ScrollUp()
{
    if (m_nFirst <= 0)
        return this;
    m_nFirst = std::max(m_nFirst - 2, 0);
    int* cell = SelectedCell();
    if (!cell)
        return this;
    // With m_nFirst 4, cell 1 is row 5; after the step m_nFirst is 2 and cell 3 is still row 5. A
    // lower cell has left the page.
    if (*cell == 2 || *cell == 3)
        *cell = -1;
    else if (*cell == 0 || *cell == 1)
        *cell += 2;
    return this;
}

CWndBase* CCellPageList::ScrollDown()
{
    if (m_nFirst + 2 > m_nCount)
        return this;
    m_nFirst += 2;
    int* cell = SelectedCell();
    if (!cell)
        return this;
    // The mirror of ScrollUp: the upper cells leave the page and the lower ones move up.
    if (*cell == 0 || *cell == 1)
        *cell = -1;
    else if (*cell == 2 || *cell == 3)
        *cell -= 2;
    return this;
}

void CCellPageList::GetScrollRatios(float* top, float* bottom)
{
    float t = 0, b = 0;
    if (m_nCount > 0) {
        t = float(m_nFirst) / float(m_nCount);
        b = float(m_nFirst + 2) / float(m_nCount);
        if (b > 1)
            b = 2;
    }
    if (top)
        *top = t;
    if (bottom)
        *bottom = b;
}

void CCellPageList::SetFirstFromRatio(float ratio)
{
    double first = double(m_nCount) * double(ratio);
    // Written as a negated test so that a NaN also becomes 0 before the cast to int.
    if (!(first >= 0))
        first = 0;
    // Halving and doubling keeps the first entry even: 7 rows at ratio 0.5 give 3.5, then 3, then
    // 2.
    m_nFirst = int(std::min(first, double(m_nCount))) / 2 * 2;
}

void CCellPageList::SetFirst(int n) { m_nFirst = std::max(n / 2, 0); }
