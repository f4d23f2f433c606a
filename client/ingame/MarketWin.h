// The market window (58): a page of 2 x 2 item cells of the shop model's rows with
// icons and names, a hover box with bonuses and description, the quantity slider,
// the total and the action button; two tabs switch between buying and selling.
#pragma once

#include "client/ingame/CellPages.h"
#include "client/ingame/InventoryWin.h"

#include <cstdint>

class CImgButton;
class CWinScrollBar;
class CWinSlideBar;

// Frames the selected cell of the page.
class CMarketPanel : public CCellMark {
public:
    CMarketPanel(CWndBase* parent, int offsetX, int offsetY, int cell);
};

class CMarketItemList : public CCellPageList {
public:
    static constexpr int kId = 59;
    static constexpr int kMaxRows = 128;
    static constexpr int kNameSize = 40;
    // A bonus name, " + " and any int.
    static constexpr int kBonusSize = 40;
    static constexpr int kDescSize = 256;
    static constexpr int kDescLines = 9;
    static constexpr int kDescLineBytes = 27;
    static constexpr int kNoHover = 10;

    CMarketItemList(CWndBase* parent, int32_t* selection);

    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

    int GetClickedPrice() const { return m_nPrice; }
    int GetClickedMaxDurability() const { return m_nMaxDurability; }
    int GetClickedCount() const { return m_nClickedCount; }
    int GetHoverColumn() const { return m_nHoverColumn; }
    int GetHoverRow() const { return m_nHoverRow; }
    bool IsHoverShown() const { return m_bHover != 0; }
    const char* GetHoverName() const { return m_szName; }
    const char* GetBonusLine(int n) const { return n >= 0 && n < 3 ? m_aszBonus[n] : ""; }
    const char* GetDescription() const { return m_szDesc; }
    // The description's lines as the hover box shows them: at most 9, each ending at
    // the first character that brings it to 27 bytes or more, a two-byte character
    // never split, one leading blank dropped. Returns the number of lines.
    static int SplitDescription(const char* text, char lines[kDescLines][kDescLineBytes + 2]);

private:
    int32_t m_nHoverColumn = kNoHover, m_nHoverRow = kNoHover;
    char m_szName[kNameSize] = {};
    char m_aszBonus[3][kBonusSize] = {};
    char m_szDesc[kDescSize] = {};
    int32_t m_nPrice = -1;
    int32_t m_nMaxDurability = -1;
    int32_t m_nClickedCount = -1;
    int32_t m_bHover = 0;
};

class CMarketWin : public CDragDialog {
public:
    static constexpr int kId = 58;
    static constexpr int kCloseCommand = 71;

    CMarketWin();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    int OnEscape() override;
    // 0 buy, else sell.
    void SetMode(int sell);

    bool IsBuyMode() const { return m_bBuyMode != 0; }
    CMarketItemList* GetList() const { return m_pList; }
    CImgButton* GetBuyButton() const { return m_pBuyButton; }
    CImgButton* GetSellButton() const { return m_pSellButton; }
    CImgButton* GetBuyTab() const { return m_pBuyTab; }
    CImgButton* GetSellTab() const { return m_pSellTab; }
    // The top-most child (the one drawn on top and offered clicks first).
    CWndBase* GetTopChild() const { return GetChild(GetChildCount() - 1); }
    // The total the window shows for the clicked entry (0 with no cell selected),
    // and the quantity of a purchase (1-9).
    int64_t ComputeTotal() const;

private:
    void BringToTop(CWndBase* child);

    int32_t* m_pQuantity;
    CMarketItemList* m_pList = nullptr;
    CWinScrollBar* m_pScroll = nullptr;
    CWinSlideBar* m_pSlider = nullptr;
    CImgButton* m_pBuyButton = nullptr;
    CImgButton* m_pSellButton = nullptr;
    CImgButton* m_pBuyTab = nullptr;
    CImgButton* m_pSellTab = nullptr;
    int32_t m_bBuyMode = 1;
};
