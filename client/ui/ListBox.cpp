/*
 * Keeps rows of text with values, scrolls a window of visible rows over them and turns a click
 * into a selection. m_nFirstRow links the parts: the scroll calls move it, drawing starts from it,
 * and a click adds its own row to it to find the entry. The chosen value goes out through
 * m_pSelection, followed by a queued UI command.
 */
#include "client/ui/ListBox.h"

#include "client/ingame/GameUI.h"
#include "client/text/TextLayer.h"
#include "client/ui/CommandQueue.h"

#include <algorithm>

namespace {
// While the market window is open its list's clicks post nothing.
constexpr int kMarketId = 58;
constexpr int kRowClickCommand = 1;
}  // namespace

CScrollList::CScrollList(CWndBase* parent, int offsetX, int offsetY, int, int, int, int, int textX, int textY,
                         int visibleRows, int32_t* selection)
    : CChildWnd(0, nullptr, parent, offsetX, offsetY), m_pSelection(selection), m_nVisibleRows(visibleRows),
      m_nTextX(textX), m_nTextY(textY)
{
}

// Only the text's pointer is kept, so the text must outlive its row. Entries beyond kMaxItems are
// dropped silently.
void CScrollList::AddItem(const char* text, int value)
{
    if (m_nCount < kMaxItems)
        m_aItems[m_nCount++] = Item{text, value};
}

const char* CScrollList::GetItemText(int n) const
{
    if (n < 0 || n >= m_nCount || !m_aItems[n].text)
        return "";
    return m_aItems[n].text;
}

CWndBase* CScrollList::ScrollUp()
{
    if (m_nFirstRow > 0)
        --m_nFirstRow;
    return this;
}

CWndBase* CScrollList::ScrollDown()
{
    if (m_nFirstRow < m_nCount - m_nVisibleRows)
        ++m_nFirstRow;
    return this;
}

void CScrollList::ClampFirstRow()
{
    // The order matters: with 5 entries and 8 visible rows the first limit gives -3, which the
    // second lifts to 0.
    m_nFirstRow = std::min(m_nFirstRow, m_nCount - m_nVisibleRows);
    m_nFirstRow = std::max(m_nFirstRow, 0);
}

void CScrollList::SetFirstRow(int row)
{
    m_nFirstRow = row;
    ClampFirstRow();
}

void CScrollList::SetScrollRatio(float ratio)
{
    // Bounded before the conversion: a wild ratio must not overflow the row.
    double row = double(m_nCount) * double(ratio);
    // Written as a negated test so that NaN ends up at 0 along with negative values. With 40
    // entries and 10 visible rows, ratio 1.0 gives row 40, which the clamp brings back to 30.
    if (!(row >= 0))
        row = 0;
    m_nFirstRow = static_cast<int32_t>(std::min(row, double(m_nCount)));
    ClampFirstRow();
}

void CScrollList::GetScrollRatios(float* first, float* last)
{
    float f = 0, l = 0;
    if (m_nCount > 0) {
        // First row 10 of 40 with 10 visible gives 0.25 and 0.5. An empty list gives 0 for both.
        f = float(m_nFirstRow) / float(m_nCount);
        l = std::min(float(m_nFirstRow + m_nVisibleRows) / float(m_nCount), 1.0f);
    }
    if (first)
        *first = f;
    if (last)
        *last = l;
}

int CScrollList::OnLButtonDown(int x, int y)
{
    POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    const int rx = x - (p.x + m_nOffsetX + m_nTextX);
    if (rx >= 800 || rx < 0)
        return 0;
    // Truncated towards zero: up to 13 pixels above the first row still count as row 0.
    const int row = (y - (p.y + m_nOffsetY + m_nTextY)) / kRowHeight;
    if (row < 0 || row >= m_nVisibleRows || m_nFirstRow + row >= m_nCount)
        return 0;
    // Stored before the command is posted, so the value is in place when the command runs. An open
    // market window holds back only the command.
    if (m_pSelection)
        *m_pSelection = m_aItems[m_nFirstRow + row].value;
    if (!(g_pGameUI && g_pGameUI->IsWindowOpen(kMarketId)))
        g_CommandQueue.PushCommand(kRowClickCommand);
    return 1;
}

void CScrollList::DrawLines(int x, int y)
{
    if (m_nState == kWndClosed || m_nState == kWndClosing)
        return;
    for (int i = std::max(m_nFirstRow, 0), shown = 0; shown < m_nVisibleRows && i < m_nCount; ++i, ++shown) {
        if (g_pTextLayer)
            g_pTextLayer->SetColor(159, 186, 197);
        PrintText(x + m_nTextX, y + m_nTextY + kRowHeight * (i - m_nFirstRow), GetItemText(i));
        if (g_pTextLayer)
            g_pTextLayer->SetColor(255, 255, 255);
    }
}
