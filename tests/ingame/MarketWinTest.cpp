// The market window: cells and paging over the shop model's rows (rows past the
// count are empty cells), the mode switch, totals and button states, hover texts
// and the description's lines.
#include "client/ingame/MarketWin.h"
#include "client/ingame/TradeLists.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/ItemWinFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace itemwintest;

// The window stands at its saved place (258, 100) with the dialogs' x bit 1 cleared:
// (256, 100). Cell (c, r) spans 113 x 90 pixels from (271, 170).
constexpr int kWx = 256;
// A point 50 pixels right of the cell's left edge and 40 below its top, clear of the borders:
// CellX(1) is 256 + 15 + 113 + 50 = 434.
int CellX(int column) { return kWx + 15 + 113 * column + 50; }
int CellY(int row) { return 170 + 90 * row + 40; }

class MarketWinTest : public ItemWinTest {
protected:
    // Opens the window in mode 0, the buying side, and draws twice to pass from opening to open.
    // The highlighted cell is then set to -1, for none, and the command queue emptied, so a test
    // sees only its own effects.
    void SetUp() override
    {
        ItemWinTest::SetUp();
        g_nPixelFormat = 565;
        m_win = std::make_unique<CMarketWin>();
        m_win->SetState(kWndOpening);
        m_win->SetMode(0);
        m_win->Draw(m_canvas.Target());
        m_win->Draw(m_canvas.Target());
        ASSERT_EQ(m_win->GetState(), kWndOpen);
        m_ui->m_nMarketCell = -1;
        DrainCommands();
    }
    // The window is destroyed while the interface object still exists, which the base class
    // removes next.
    void TearDown() override
    {
        m_win.reset();
        ItemWinTest::TearDown();
    }
    // A sell list of n rows: items 1..n, counts 10 * id, one per inventory slot.
    void SellRows(int n)
    {
        for (int i = 0; i < n; ++i) CCharData::SetInvenSlot(&Me(), i, i + 1, 10 * (i + 1));
        // The rows are built from the inventory first; the window takes over their number only
        // with the refresh that follows.
        g_ShopList.BuildSellList();
        m_win->Refresh();
    }
    CMarketItemList& List() { return *m_win->GetList(); }

    spritetest::Canvas m_canvas;
    std::unique_ptr<CMarketWin> m_win;
};

// Cell 1 is item 2, so its price is 2 * 10 = 20 and its count happens to be 20 as well; the
// maximum is the table's 100. Two columns of 113 pixels end at 226, which is already outside, as
// is the pixel left of the first column.
TEST_F(MarketWinTest, ClickSelectsTheRowAndRemembersItsPrices)
{
    SellRows(3);
    ASSERT_EQ(List().GetCount(), 3);
    EXPECT_EQ(List().OnLButtonDown(CellX(1), CellY(0)), 1);
    EXPECT_EQ(g_ShopList.GetSelection(), 1);
    EXPECT_EQ(m_ui->m_nMarketCell, 1);
    EXPECT_EQ(List().GetClickedPrice(), 20);
    EXPECT_EQ(List().GetClickedCount(), 20);
    EXPECT_EQ(List().GetClickedMaxDurability(), 100);
    EXPECT_EQ(List().OnLButtonDown(kWx + 15 - 1, CellY(0)), 0);
    EXPECT_EQ(List().OnLButtonDown(kWx + 15 + 226, CellY(0)), 0);
}

TEST_F(MarketWinTest, CellsPastTheRowsAreEmpty)
{
    SellRows(3);
    List().OnLButtonDown(CellX(0), CellY(0));
    // Cell 3 is row 3 of 3: the selection moves, the highlight and prices stay.
    EXPECT_EQ(List().OnLButtonDown(CellX(1), CellY(1)), 1);
    EXPECT_EQ(g_ShopList.GetSelection(), 3);
    EXPECT_EQ(m_ui->m_nMarketCell, 0);
    EXPECT_EQ(List().GetClickedPrice(), 10);
    // A first row at the count reads nothing past the rows.
    List().ScrollDown();
    List().ScrollDown();
    // A step moves by one row of two cells. With 3 entries the second step would reach 4, past the
    // last entry, so the first row stays at 2. Cell 3 then stands for entry 5 and shows no hover.
    EXPECT_EQ(List().GetFirst(), 2);
    List().OnMouseMove(CellX(1), CellY(1));
    EXPECT_FALSE(List().IsHoverShown());
    EXPECT_EQ(List().GetHoverColumn(), CMarketItemList::kNoHover);
}

// The highlight is kept as a cell, not as an entry, so paging has to shift it. Entry 2 is cell 2
// at first 0 and cell 0 at first 2; at first 4 it is above the view and the cell becomes -1.
TEST_F(MarketWinTest, PagingMovesTheSelectedCellWithItsEntry)
{
    SellRows(4);
    List().OnLButtonDown(CellX(0), CellY(1));
    EXPECT_EQ(m_ui->m_nMarketCell, 2);
    List().ScrollDown();
    EXPECT_EQ(List().GetFirst(), 2);
    EXPECT_EQ(m_ui->m_nMarketCell, 0);
    List().ScrollDown();  // an even count allows one empty page
    EXPECT_EQ(List().GetFirst(), 4);
    EXPECT_EQ(m_ui->m_nMarketCell, -1);
    List().ScrollDown();
    EXPECT_EQ(List().GetFirst(), 4);
    List().ScrollUp();
    List().ScrollUp();
    EXPECT_EQ(List().GetFirst(), 0);
    List().ScrollUp();
    EXPECT_EQ(List().GetFirst(), 0);
    float top = -1, bottom = -1;
    List().GetScrollRatios(&top, &bottom);
    EXPECT_FLOAT_EQ(top, 0.0f);
    EXPECT_FLOAT_EQ(bottom, 0.5f);
    // 0.8 of 4 entries is 3.2, rounded down to the start of a row, 2. The huge ratio after it has
    // to be limited before it is turned into an int, and ends at 4.
    List().SetFirstFromRatio(0.8f);
    EXPECT_EQ(List().GetFirst(), 2);
    List().SetFirstFromRatio(1e30f);
    EXPECT_EQ(List().GetFirst(), 4);
    List().SetFirst(-9);
    EXPECT_EQ(List().GetFirst(), 0);
}

// Mode 0 buys and mode 1 sells. Each mode brings its own action button to the top of the children;
// the tab of the current mode is disabled, as there is nothing to switch to.
TEST_F(MarketWinTest, ModeSwitchPutsTheActionOnTopAndDisablesItsTab)
{
    EXPECT_TRUE(m_win->IsBuyMode());
    EXPECT_EQ(m_win->GetTopChild(), m_win->GetBuyButton());
    m_win->SetMode(1);
    EXPECT_FALSE(m_win->IsBuyMode());
    EXPECT_EQ(m_win->GetTopChild(), m_win->GetSellButton());
    EXPECT_EQ(m_win->GetSellTab()->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(m_win->GetSellButton()->GetOffset().x, 169);
}

TEST_F(MarketWinTest, NothingSelectedDisablesTheActionAndTotalsNothing)
{
    SellRows(2);
    EXPECT_EQ(m_win->ComputeTotal(), 0);
    // The button takes its state from the selection during a draw, so the check needs this draw
    // first.
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(m_win->GetBuyButton()->GetButtonState(), kButtonDisabled);
    // A press in the item area enables it again.
    EXPECT_EQ(m_win->OnLButtonDown(CellX(0), CellY(0)), 1);
    EXPECT_EQ(m_win->GetBuyButton()->GetButtonState(), kButtonNormal);
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
}

// The slider is the raw value written into the shop model's quantity, and count is what the
// inventory slot holds.
struct TotalCase {
    const char* what;
    bool sell;
    int slider, count;
    int64_t total;
};
void PrintTo(const TotalCase& c, std::ostream* os) { *os << c.what; }
class TotalTable : public MarketWinTest, public ::testing::WithParamInterface<TotalCase> {};

TEST_P(TotalTable, ShowsTheTotal)
{
    const TotalCase& c = GetParam();
    // Item 1 of the table: price 10, maximum durability 100.
    CCharData::SetInvenSlot(&Me(), 0, 1, c.count);
    g_ShopList.BuildSellList();
    m_win->SetMode(c.sell ? 1 : 0);
    m_win->Refresh();
    // The press has to come before the total is asked for: without a selected row the total is 0.
    List().OnLButtonDown(CellX(0), CellY(0));
    *g_ShopList.GetQuantityPtr() = c.slider;
    const int64_t total = m_win->ComputeTotal();
    EXPECT_EQ(total, c.total);
}

// At a price of 10 the buy totals come to 1, 9 and 5 pieces for the slider values 0, 100 and 55,
// so the slider's lowest position still buys one. In the sell case 10 / 100 is 0 in whole numbers,
// which would make the item worthless, so the price is used unscaled and the count of 7 has no
// influence.
INSTANTIATE_TEST_SUITE_P(Totals, TotalTable,
                         ::testing::Values(TotalCase{"buy_slider_0", false, 0, 1, 10},
                                           TotalCase{"buy_slider_100", false, 100, 1, 90},
                                           TotalCase{"buy_slider_55", false, 55, 1, 50},
                                           // Maximum 100 above the price 10: the full price.
                                           TotalCase{"sell_maximum_above_price", true, 0, 7, 10}),
                         [](const auto& info) { return std::string(info.param.what); });

class SellTotalTest : public MarketWinTest {};

TEST_F(SellTotalTest, HalfThePriceScaledByCountOverMaximum)
{
    // Item 22: price 220, maximum 50: 220 / 50 = 4, × 30 = 120, half 60.
    CCharData::SetInvenSlot(&Me(), 0, kSword, 30);
    g_ShopList.BuildSellList();
    m_win->SetMode(1);
    m_win->Refresh();
    List().OnLButtonDown(CellX(0), CellY(0));
    // The order of the whole-number steps matters: dividing first drops the remainder. With 220 /
    // 50 = 4.4 the result would be 66 instead of 60.
    EXPECT_EQ(m_win->ComputeTotal(), 60);
}

// Here the bonus lines carry no label or indent, unlike the inventory's hover texts. The third
// bonus of the item is not checked.
TEST_F(MarketWinTest, HoverBonusLinesKeepTheirWidestValues)
{
    CCharData::SetInvenSlot(&Me(), 0, kWide, 1);
    g_ShopList.BuildSellList();
    m_win->Refresh();
    List().OnMouseMove(CellX(0), CellY(0));
    ASSERT_TRUE(List().IsHoverShown());
    // The lookups share one buffer, so each name is copied into a string before the next is
    // fetched.
    std::string second = g_ItemInfo.GetEffectName(16);
    second += " + 1000000";
    std::string first = g_ItemInfo.GetEffectName(19);
    first += "-2147483647";
    EXPECT_EQ(std::string(List().GetBonusLine(0)), first);
    EXPECT_EQ(std::string(List().GetBonusLine(1)), second);
    // Guards the case itself: the line has to be longer than 20 bytes for the comparison to prove
    // that nothing was cut.
    EXPECT_GT(first.size(), 20u);
    EXPECT_EQ(List().GetHoverColumn(), 0);
}

// The split is a static function, so it needs neither a window nor the fixture.
TEST(MarketDescription, NineLinesOfTwentySevenBytesNeverSplittingACharacter)
{
    // A line may take 27 bytes, one more when a two-byte character starts on the last of them, and
    // a NUL: 27 + 2 = 29 bytes.
    char lines[CMarketItemList::kDescLines][CMarketItemList::kDescLineBytes + 2];
    // 26 ASCII bytes and a two-byte character: the line takes the whole character.
    std::string text = std::string(26, 'a') + "\xB0\xA1" + " next";
    int n = CMarketItemList::SplitDescription(text.c_str(), lines);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(std::string(lines[0]), std::string(26, 'a') + "\xB0\xA1");
    EXPECT_EQ(std::string(lines[1]), "next");  // one leading blank dropped

    std::string longText(255, 'b');
    // Nine full lines take 9 * 27 = 243 of the 255 bytes. The remaining 12 are dropped, and
    // nothing may be written past the ninth line.
    n = CMarketItemList::SplitDescription(longText.c_str(), lines);
    EXPECT_EQ(n, 9);
    EXPECT_EQ(std::string(lines[8]), std::string(27, 'b'));

    EXPECT_EQ(CMarketItemList::SplitDescription("", lines), 0);
    // A lead byte that ends the text counts alone.
    n = CMarketItemList::SplitDescription("\xB0", lines);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::string(lines[0]), "\xB0");
}

// The model has a third row, but a closing window keeps its old count of 2. The opening state is
// enough for a refresh to take the new rows, so the list is filled before the window is fully
// open.
TEST_F(MarketWinTest, RefreshFillsOnlyWhileOpen)
{
    SellRows(2);
    EXPECT_EQ(List().GetCount(), 2);
    CCharData::SetInvenSlot(&Me(), 2, 3, 1);
    g_ShopList.BuildSellList();
    m_win->SetState(kWndClosing);
    m_win->Refresh();
    EXPECT_EQ(List().GetCount(), 2);
    m_win->SetState(kWndOpening);
    EXPECT_EQ(*g_ShopList.GetQuantityPtr(), 1);
    m_win->Refresh();
    EXPECT_EQ(List().GetCount(), 3);
}

// The setup emptied the queue, so the first command popped is the one Escape posted.
TEST_F(MarketWinTest, EscapePostsTheCloseCommand)
{
    EXPECT_EQ(m_win->OnEscape(), CMarketWin::kId);
    EXPECT_EQ(g_CommandQueue.PopCommand(), CMarketWin::kCloseCommand);
}

TEST_F(MarketWinTest, IconsAndHighlightStandInTheirCells)
{
    SellRows(2);
    // Selecting cell 1 draws its highlight too. The icon's colour must still be found there, so
    // the highlight may not cover the icon.
    List().OnLButtonDown(CellX(1), CellY(0));
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    ASSERT_EQ(m_win->GetPos().x, kWx);
    // Cell 1's icon: left 256 + 113 + 72 - 10, top 100 + 95.
    EXPECT_EQ(m_canvas.At(431, 195), kIconColour);
    // The pixel just left of the icon shows that it starts exactly at 431 and not earlier.
    EXPECT_NE(m_canvas.At(430, 195), kIconColour);
    // Cell 0's icon: left 318.
    EXPECT_EQ(m_canvas.At(318, 195), kIconColour);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

}  // namespace
