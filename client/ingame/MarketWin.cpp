/*
 * Shows the shop model's rows as pages of four cells and works out what the picked entry costs or
 * brings. Refresh has g_ShopList fill the list; a click on a filled cell copies that row's price,
 * durability and count into the list object, and ComputeTotal works from those copies and the
 * quantity. The quantity is shared by pointer with g_ShopList and the slider, the selected cell
 * with g_pGameUI, where -1 means none. Buying and selling use the same window: SetMode raises the
 * matching action button over the other, and m_bBuyMode picks the formula and the button that Draw
 * and the clicks work on.
 */
#include "client/ingame/MarketWin.h"

#include "client/gfx/DrawPrim.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/TradeLists.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"
#include "client/world/ItemInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kBuyCommand = 72;
constexpr int kSellCommand = 73;
constexpr int kBuyTabCommand = 170;
constexpr int kSellTabCommand = 171;
constexpr int kSliderId = 60;
constexpr int kSellButtonId = 61;
constexpr int kBuyButtonId = 62;
constexpr POINT kCellPanels[4] = {{14, 97}, {130, 97}, {14, 191}, {130, 191}};
constexpr int kActionX = 169, kActionY = 297;

// Without the in-game interface the answer is -1, the same as no cell selected, so callers need no
// separate test.
int MarketCell() { return g_pGameUI ? g_pGameUI->m_nMarketCell : -1; }
void Colour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}

void Put(char* out, int size, const std::string& text) { PutText(out, size, text.c_str()); }

void SetSliderTrack(CWinSlideBar* slider)
{
    if (slider)
        slider->SetTrack(2, 5, 105, 16);
}
}  // namespace

// ---- Cell highlight --------------------------------------------------------------------------------

CMarketPanel::CMarketPanel(CWndBase* parent, int offsetX, int offsetY, int cell)
    : CCellMark(parent, offsetX, offsetY, cell, &CGameUI::m_nMarketCell)
{
}

// ---- Item list -------------------------------------------------------------------------------------

CMarketItemList::CMarketItemList(CWndBase* parent, int32_t* selection)
    : CCellPageList(kId, parent, kMaxRows, selection, &CGameUI::m_nMarketCell)
{
}

int CMarketItemList::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // Blanked before the cell test, so a press that misses the cells clears the description too. A
    // single blank splits into one empty line, not zero lines.
    std::strcpy(m_szDesc, " ");
    const int cell = CellAt(x, y);
    if (cell < 0)
        return 0;
    const int index = SelectIndex(cell);
    // A cell past the rows is empty.
    if (GetRowValue(index) > 0) {
        // ComputeTotal reads these copies, not the row, so the total stays with the clicked entry
        // when the page turns. A click on an empty cell leaves them as they were.
        m_nPrice = g_ShopList.GetPrice(index);
        m_nMaxDurability = g_ShopList.GetMaxDurability(index);
        m_nClickedCount = g_ShopList.GetCount(index);
        SetSelectedCell(cell);
    }
    Refresh();
    return 1;
}

// Fills the hover box's texts for the cell under the mouse and returns 0 whether or not a cell was
// hit.
int CMarketItemList::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // Off the cells the position stays -1 while m_bHover may still be set; Draw's range test on
    // column and row is what hides the box then.
    m_nHoverColumn = m_nHoverRow = -1;
    const int cell = CellAt(x, y);
    if (cell < 0)
        return 0;
    const int id = GetRowValue(m_nFirst + cell);
    if (id <= 0) {
        m_bHover = 0;
        // kNoHover is 10, past the last column and row (1), so Draw rejects it as it does -1.
        m_nHoverColumn = m_nHoverRow = kNoHover;
        return 0;
    }
    m_nHoverColumn = cell % 2;
    m_nHoverRow = cell / 2;
    Put(m_szName, kNameSize, g_ItemInfo.GetName(id));
    const int kinds[3] = {g_ItemInfo.GetBonusKind1(id), g_ItemInfo.GetBonusKind2(id), g_ItemInfo.GetBonusKind3(id)};
    const int values[3] = {g_ItemInfo.GetBonusValue1(id), g_ItemInfo.GetBonusValue2(id), g_ItemInfo.GetBonusValue3(id)};
    for (int i = 0; i < 3; ++i) {
        std::string line;
        if (kinds[i] != 0) {
            line = g_ItemInfo.GetEffectName(kinds[i]);
            // A negative value brings its own minus sign from to_string, so the plus is left out.
            // Kind 0 leaves the line empty, which Draw takes as no bonus.
            if (values[i] >= 0)
                line += " + ";
            line += std::to_string(values[i]);
        }
        Put(m_aszBonus[i], kBonusSize, line);
    }
    Put(m_szDesc, kDescSize, g_ItemInfo.GetDesc(id));
    m_bHover = 1;
    return 0;
}

int CMarketItemList::SplitDescription(const char* text, char lines[kDescLines][kDescLineBytes + 2])
{
    int count = 0;
    size_t pos = 0;
    const size_t length = strnlen(text, kDescSize);
    while (pos < length && count < kDescLines) {
        size_t end = pos;
        // The test comes before the step, so a line can pass 27 bytes by one: 26 single bytes and
        // then a pair make 28, and the terminator fills the 29th byte of the row.
        while (end < length && end - pos < size_t(kDescLineBytes)) {
            // A high byte that is the last of the text counts as one, which keeps end from running
            // past length.
            const bool pair = static_cast<unsigned char>(text[end]) >= 0x80 && end + 1 < length;
            end += pair ? 2 : 1;
        }
        size_t from = pos;
        // The blank is dropped after the line was measured, so such a line is one byte shorter and
        // the next still starts at end.
        if (text[from] == ' ')
            ++from;
        std::memcpy(lines[count], text + from, end - from);
        lines[count][end - from] = '\0';
        ++count;
        pos = end;
    }
    return count;
}

void CMarketItemList::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    DrawCells(target, 95, 100);
    if (!m_bHover || m_nHoverColumn < 0 || m_nHoverColumn > 1 || m_nHoverRow < 0 || m_nHoverRow > 1 || g_bSkipDraw)
        return;
    const POINT p = ParentPos();
    char lines[kDescLines][kDescLineBytes + 2];
    const int count = SplitDescription(m_szDesc, lines);
    // The layout has room for three bonus lines; an empty second or third one takes 15 pixels off
    // the box and moves the description up as much. With three description lines and one bonus,
    // boxLines is 1, the box is 87 high and the description starts at 175 - 30 = 145, below the
    // bonus at 125. The first bonus keeps its room even when empty.
    int boxLines = count, shift = 0;
    for (int i = 1; i < 3; ++i)
        if (m_aszBonus[i][0] == '\0') {
            --boxLines;
            shift -= 15;
        }
    const int c = m_nHoverColumn, r = m_nHoverRow;
    FillRectHalf(p.x + c * 80 + 20, p.y + r * 30 + 105, 170, boxLines * 15 + 72, 0x000000, 0xFFFFFF);
    Colour(0, 255, 255);
    PrintText(p.x + c * 80 + 25, p.y + r * 30 + 110, m_szName);
    int y = p.y + r * 30 + 125;
    for (const auto& line : m_aszBonus)
        if (line[0]) {
            PrintText(p.x + c * 80 + 25, y, line);
            y += 15;
        }
    Colour(255, 255, 255);
    for (int i = 0; i < count; ++i) PrintText(p.x + c * 80 + 25, p.y + r * 30 + 175 + shift + 15 * i, lines[i]);
}

// ---- The window ------------------------------------------------------------------------------------

CMarketWin::CMarketWin()
    : CDragDialog(kId, "MarketWin.slr", 258, 100, 258, 600), m_pQuantity(g_ShopList.GetQuantityPtr())
{
    *m_pQuantity = 1;
    // The order of the Add calls is the stacking order. The buy button comes after the sell button
    // at the same spot and so covers it, which fits the starting buy mode.
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 340, kCloseCommand));
    m_pSlider = Add(std::make_unique<CWinSlideBar>(kSliderId, "data\\slidebar.slr", this, 16, 328, 0, 0, 5, 2, 105, 16,
                                                   m_pQuantity, 0, 0, 0));
    m_pList = Add(std::make_unique<CMarketItemList>(this, g_ShopList.GetSelectionPtr()));
    m_pScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 252, 98, 252, 258, 250, 118, 264, 232, m_pList));
    for (int cell = 0; cell < 4; ++cell)
        Add(std::make_unique<CMarketPanel>(this, kCellPanels[cell].x, kCellPanels[cell].y, cell));
    m_pSellButton = Add(std::make_unique<CImgButton>(kSellButtonId, "marketsellbtn.slr", this, 167, 297, kSellCommand));
    m_pBuyButton = Add(std::make_unique<CImgButton>(kBuyButtonId, "marketbuybtn.slr", this, 167, 297, kBuyCommand));
    m_pBuyTab = Add(std::make_unique<CImgButton>(0, "data\\marketbuybtn2.slr", this, 14, 68, kBuyTabCommand));
    m_pSellTab = Add(std::make_unique<CImgButton>(0, "data\\marketsellbtn2.slr", this, 93, 68, kSellTabCommand));
    if (m_pBuyTab)
        m_pBuyTab->SetButtonState(kButtonDisabled);
}

// Moves the child to the last place, the top one, and closes the gap: raising B in A B C D gives A
// C D B. The objects themselves stay put, so the raw child pointers kept by the window remain
// valid.
void CMarketWin::BringToTop(CWndBase* child)
{
    for (int i = 0; i < m_nCount; ++i) {
        if (m_apChildren[size_t(i)].get() != child)
            continue;
        std::rotate(m_apChildren + i, m_apChildren + i + 1, m_apChildren + m_nCount);
        return;
    }
}

void CMarketWin::SetMode(int sell)
{
    CImgButton* action = sell ? m_pSellButton : m_pBuyButton;
    CImgButton* tab = sell ? m_pSellTab : m_pBuyTab;
    m_bBuyMode = sell ? 0 : 1;
    // Both action buttons share one spot, so the mode's own button must be raised or the other
    // would cover it and get the clicks.
    if (action) {
        action->SetOffset(kActionX, kActionY);
        BringToTop(action);
    }
    if (tab)
        tab->SetButtonState(kButtonDisabled);
    SetSliderTrack(m_pSlider);
    if (m_pList)
        m_pList->SetFirst(0);
}

void CMarketWin::SetState(int state)
{
    CWndContainer::SetState(state);
    // The quantity outlives the window in g_ShopList, so every opening starts it at 1 again.
    if (state == kWndOpening)
        *m_pQuantity = 1;
}

int CMarketWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    // A press in the cell area enables the action button; Draw disables it again as long as no
    // cell is selected. Bounds are strict, so the edge pixels do not count.
    if (m_nX + 15 < x && x < m_nX + 246 && m_nY + 99 < y && y < m_nY + 282) {
        if (CImgButton* action = m_bBuyMode ? m_pBuyButton : m_pSellButton)
            action->SetButtonState(kButtonNormal);
        TakeClick();
        return 1;
    }
    // The rest of the inner area takes the click here, which leaves just the border outside it to
    // PressFrame.
    if (m_nX + 12 < x && x < m_nX + 277 && m_nY + 62 < y && y < m_nY + 359) {
        TakeClick();
        return 1;
    }
    return PressFrame(x, y);
}

int CMarketWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpening && m_nState != kWndOpen)
        return 0;
    // The tabs are read before the base handler gets the release, while the button under the mouse
    // still shows as pressed.
    if (m_pBuyTab && m_pBuyTab->GetButtonState() == kButtonPressed)
        m_bBuyMode = 1;
    if (m_pSellTab && m_pSellTab->GetButtonState() == kButtonPressed)
        m_bBuyMode = 0;
    CEditWnd::OnLButtonUp(x, y);
    return 1;
}

int64_t CMarketWin::ComputeTotal() const
{
    if (MarketCell() == -1 || !m_pList)
        return 0;
    const int64_t price = m_pList->GetClickedPrice();
    // Multiplied in 64 bits: a price of 500000000 times 9 would not fit an int.
    if (m_bBuyMode)
        return price * CShopListData::QuantityFor(*m_pQuantity);
    const int64_t most = m_pList->GetClickedMaxDurability();
    if (most == 0)
        return 0;
    // From here on price is at least most, so for positive numbers the whole division below gives
    // 1 or more. Price 1000, most 30 and count 12 give 33 * 12 = 396, halved to 198.
    if (most > price)
        return price;
    return int64_t(double(price / most * m_pList->GetClickedCount()) * 0.5);
}

void CMarketWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandAtSavedPos();
    CEditWnd::Draw(target);
    const int wx = m_nSavedX, wy = m_nSavedY;
    char text[24];
    const bool selected = MarketCell() != -1;
    if (!selected) {
        if (CImgButton* action = m_bBuyMode ? m_pBuyButton : m_pSellButton)
            action->SetButtonState(kButtonDisabled);
    } else if (m_bBuyMode) {
        g_ShopList.Sort(m_pList, &CShopListData::CompareLevel);
        std::snprintf(text, sizeof text, "%d", CShopListData::QuantityFor(*m_pQuantity));
        PrintTextCentered(wx + 100, wy + 320, text);
    } else {
        // Selling handles one entry at a time: ComputeTotal ignores the slider's quantity in this
        // mode, so a fixed 1 is shown.
        PrintTextCentered(wx + 90, wy + 320, "1");
    }
    // The price is -1 until a filled cell has been clicked, and no total is printed before that.
    if (m_pList && m_pList->GetClickedPrice() != -1) {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::max<int64_t>(ComputeTotal(), 0)));
        PrintTextCentered(wx + 70, wy + 302, text);
    }
}

CWndBase* CMarketWin::Refresh()
{
    // A closed or closing window skips the fill; its rows stay as they were.
    if (m_nState != kWndClosed && m_nState != kWndClosing)
        g_ShopList.FillList(m_pList);
    return this;
}

int CMarketWin::OnEscape()
{
    g_CommandQueue.PushCommand(kCloseCommand);
    return m_nId;
}
