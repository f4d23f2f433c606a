// The blacksmith windows: the repair list's cells and paging (rows past the count
// are empty cells, items without a maximum are never listed), the costs and the
// repair button, the upgrade rows, material and costs, the requests' bytes (none
// with nothing to act on), the shared place and the work item's return.
#include "client/ingame/SmithWin.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/TradeLists.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "platform/Text.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/ItemWinFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

using namespace itemwintest;

// Items of these tests.
constexpr int kCheap = 30;     // price 50 below its maximum 100: 0.9 per point
constexpr int kDear = 31;      // price 300, three times its maximum: 2.7 per point
constexpr int kNoMaximum = 32; // maximum 0
constexpr int kBoth = 33;      // upgrade material 3, three bonuses, one negative
constexpr int kPlainUp = 34;   // upgrade material 1
constexpr int kNitro = 95;

constexpr int kWx = 233, kWy = 93;
int CellX(int column) { return kWx + 15 + 113 * column + 50; }
int CellY(int row) { return kWy + 70 + 90 * row + 40; }

// The requests the model asked the character data for: kind, then the four values.
using Asked_t = std::tuple<int, int, int, int, int>;
std::vector<Asked_t>& Asked()
{
    static std::vector<Asked_t> asked;
    return asked;
}
void NoteAsked(const TradeRequest& r) { Asked().emplace_back(int(r.kind), r.a, r.b, r.c, r.d); }

class SmithWinTest : public ItemWinTest {
protected:
    void AddMembers(testarchive::Members& m) override
    {
        m.push_back({"blacksmithrepair.slr", Frames(290, 370, {0x3000})});
        m.push_back({"blacksmithupgrade.slr", Frames(290, 370, {0x3100})});
        for (const char* b : {"repairdn.slr", "upgradedn.slr", "repairup.slr", "upgradeup.slr", "marketselect.slr"})
            m.push_back({b, Frames(30, 20, {0x0010, 0x0020, 0x0030, 0x0040})});
    }
    void SetUp() override
    {
        ItemWinTest::SetUp();
        std::vector<Item> items = NumberedItems();
        items[kCheap].price = 50;
        items[kDear].price = 300;
        items[kNoMaximum].maxDur = 0;
        Item& both = items[kBoth];
        both.material = 3;
        both.upJuno = 500;
        both.upExp = 200;
        both.bonusKind[0] = 1;
        both.bonusValue[0] = 5;
        both.bonusKind[2] = 2;
        both.bonusValue[2] = -3;
        items[kPlainUp].material = 1;
        items[kPlainUp].upJuno = 10;
        items[kPlainUp].upExp = 10;
        // The tables again, with this test's items only.
        Install(Members(items));
        m_defs.reset();
        m_defs = std::make_unique<CObjDefTables>();
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
        g_nPixelFormat = 565;
        CBlacksmithWin::ResetShared();
        g_CharData.SetWorkItem(0, 0, 0);
        g_CharData.SetLastRepairCost(0);
        m_ui->CreateWindows();
        m_repair = dynamic_cast<CBlacksmithRepairWin*>(m_ui->FindWindow(kWndSmithRepair));
        m_upgrade = dynamic_cast<CBlacksmithUpgradeWin*>(m_ui->FindWindow(kWndSmithUpgrade));
        ASSERT_NE(m_repair, nullptr);
        ASSERT_NE(m_upgrade, nullptr);
        Me().SetI32(kRecMoney, 100000);
        Me().SetI32(kRecExperience, 100000);
        Asked().clear();
        g_pfnTradeRequestObserver = NoteAsked;
        Drain();
    }
    void TearDown() override
    {
        g_pfnTradeRequestObserver = nullptr;
        g_CharData.SetWorkItem(0, 0, 0);
        Drain();
        ItemWinTest::TearDown();
    }
    void Frame()
    {
        m_repair->Draw(m_canvas.Target());
        m_upgrade->Draw(m_canvas.Target());
    }
    // Opens the repair window (the NPC click) and lets it come up.
    void OpenRepair()
    {
        Run(367);
        Frame();
        Frame();
        ASSERT_EQ(m_repair->GetState(), kWndOpen);
    }
    int RepairButton() const { return m_repair->GetRepairButton()->GetButtonState(); }
    int UpgradeButton() const { return m_upgrade->GetUpgradeButton()->GetButtonState(); }

    spritetest::Canvas m_canvas;
    CBlacksmithRepairWin* m_repair = nullptr;
    CBlacksmithUpgradeWin* m_upgrade = nullptr;
};

TEST_F(SmithWinTest, ListsDamagedItemsWithAMaximumOnly)
{
    CCharData::SetEquipSlot(&Me(), 6, kCheap, 40);
    CCharData::SetInvenSlot(&Me(), 3, kDear, 99);
    CCharData::SetInvenSlot(&Me(), 4, kNoMaximum, -5);
    CCharData::SetInvenSlot(&Me(), 5, kCheap, 100);
    OpenRepair();
    ASSERT_EQ(m_repair->GetList()->GetCount(), 2);
    EXPECT_EQ(m_repair->GetList()->GetRowValue(0), kCheap);
    EXPECT_EQ(m_repair->GetList()->GetRowValue(1), kDear);
    EXPECT_EQ(m_ui->m_nRepairCell, -1);
    // With no cell selected the repair button is disabled.
    EXPECT_EQ(RepairButton(), kButtonDisabled);
    EXPECT_EQ(m_repair->GetRepairTab()->GetButtonState(), kButtonDisabled);
}

struct CostCase {
    const char* name;
    int item, durability, cost;
};
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class SmithCost : public SmithWinTest, public ::testing::WithParamInterface<CostCase> {};

TEST_P(SmithCost, TheSelectedCellShowsItsCost)
{
    CCharData::SetInvenSlot(&Me(), 0, GetParam().item, GetParam().durability);
    OpenRepair();
    EXPECT_EQ(m_repair->OnLButtonDown(CellX(0), CellY(0)), 1);
    EXPECT_EQ(m_ui->m_nRepairCell, 0);
    EXPECT_EQ(g_RepairList.GetSelectedItem(), GetParam().item);
    m_repair->OnLButtonUp(CellX(0), CellY(0));
    EXPECT_EQ(RepairButton(), kButtonNormal);
    Frame();
    EXPECT_EQ(m_repair->GetShownCost(), GetParam().cost);
    EXPECT_EQ(g_CharData.GetLastRepairCost(), GetParam().cost);
    EXPECT_EQ(RepairButton(), kButtonNormal);
}

INSTANTIATE_TEST_SUITE_P(Prices, SmithCost,
                         ::testing::Values(CostCase{"below_the_maximum", kCheap, 0, 90},
                                           CostCase{"three_times_the_maximum", kDear, 90, 27},
                                           CostCase{"one_point_missing", kDear, 99, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SmithWinTest, ACostAboveTheMoneyKeepsTheButtonDisabled)
{
    CCharData::SetInvenSlot(&Me(), 0, kCheap, 0);
    Me().SetI32(kRecMoney, 89);
    OpenRepair();
    m_repair->OnLButtonDown(CellX(0), CellY(0));
    m_repair->OnLButtonUp(CellX(0), CellY(0));
    Frame();
    EXPECT_EQ(m_repair->GetShownCost(), 90);
    EXPECT_EQ(RepairButton(), kButtonDisabled);
}

TEST_F(SmithWinTest, CellsAtOrPastTheCountAreEmpty)
{
    for (int i = 0; i < 3; ++i) CCharData::SetInvenSlot(&Me(), i, kCheap, 10 * i);
    OpenRepair();
    m_repair->OnLButtonDown(CellX(0), CellY(0));
    // Cell 3 is row 3 of 3: the selection moves, the highlight and the clicked values stay.
    EXPECT_EQ(m_repair->OnLButtonDown(CellX(1), CellY(1)), 1);
    EXPECT_EQ(m_ui->m_nRepairCell, 0);
    EXPECT_EQ(m_repair->GetList()->GetClickedDurability(), 0);
    // Paged down by one row, first + 3 lies past the rows.
    m_repair->GetList()->ScrollDown();
    EXPECT_EQ(m_repair->GetList()->GetFirstRow(), 2);
    EXPECT_EQ(m_ui->m_nRepairCell, -1);
    EXPECT_EQ(m_repair->OnLButtonDown(CellX(1), CellY(1)), 1);
    EXPECT_EQ(m_ui->m_nRepairCell, -1);
    Frame();
    EXPECT_TRUE(m_canvas.GuardsIntact());
    // No page starts past the rows.
    m_repair->GetList()->ScrollDown();
    m_repair->GetList()->ScrollDown();
    EXPECT_LE(m_repair->GetList()->GetFirstRow(), 4);
}

TEST_F(SmithWinTest, RepairSendsTheSelectedEntryAndMinusOnesWithoutOne)
{
    CCharData::SetEquipSlot(&Me(), 6, kCheap, 40);
    CCharData::SetInvenSlot(&Me(), 7, kDear, 0x1234 & 0xFF);
    // A selection left from before: the rebuilt list forgets it, and the request
    // goes out with -1 in every field.
    *g_RepairList.GetSelectionPtr() = 0;
    OpenRepair();
    Run(357);
    m_repair->OnLButtonDown(CellX(1), CellY(0));
    Run(357);
    // Then place 2 (inventory), the item, its durability and slot.
    const std::vector<Asked_t> expected = {{TradeRequest::kRepair, -1, -1, -1, -1},
                                           {TradeRequest::kRepair, 2, kDear, 0x34, 7}};
    EXPECT_EQ(Asked(), expected);
    // The rebuilt list (after the answer) drops the highlight.
    Run(363);
    EXPECT_EQ(m_ui->m_nRepairCell, -1);
}

TEST_F(SmithWinTest, UpgradeRowsMaterialAndCosts)
{
    g_CharData.SetWorkItem(kBoth, 77, 4);
    Run(367);
    Run(358);
    Frame();
    Frame();
    ASSERT_EQ(m_upgrade->GetState(), kWndOpen);
    EXPECT_EQ(m_ui->FindWindow(kWndSmithFrame)->GetState(), kWndClosed);
    CScrollList* rows = m_upgrade->GetTextList();
    ASSERT_EQ(rows->GetCount(), 3);
    EXPECT_EQ(std::string(rows->GetItemText(0)), Utf8ToCp949("필요재료 : 니트로본 + 수정"));
    const std::string first = rows->GetItemText(1), second = rows->GetItemText(2);
    EXPECT_NE(first.find(" + 5"), std::string::npos) << first;
    EXPECT_NE(second.find("-3"), std::string::npos) << second;
    EXPECT_EQ(second.find(" + "), std::string::npos) << second;
    // No nitrobone carried: the button stays disabled.
    m_upgrade->OnLButtonUp(kWx + 100, kWy + 150);
    Frame();
    EXPECT_EQ(UpgradeButton(), kButtonDisabled);
    // With it and both costs covered the release enables it.
    CCharData::SetInvenSlot(&Me(), 20, kNitro, 1);
    m_upgrade->OnLButtonUp(kWx + 100, kWy + 150);
    Frame();
    EXPECT_EQ(UpgradeButton(), kButtonNormal);
    Me().SetI32(kRecExperience, 199);
    m_upgrade->OnLButtonUp(kWx + 100, kWy + 150);
    Frame();
    EXPECT_EQ(UpgradeButton(), kButtonDisabled);
}

TEST_F(SmithWinTest, UpgradeSendsTheWorkItemAndNothingForAnEmptySlot)
{
    Run(367);
    Run(358);
    Frame();
    EXPECT_EQ(m_upgrade->GetTextList()->GetCount(), 0);
    EXPECT_EQ(UpgradeButton(), kButtonDisabled);
    Run(359);
    EXPECT_TRUE(Asked().empty());
    g_CharData.SetWorkItem(kPlainUp, 0x0102, 9);
    Frame();
    EXPECT_EQ(std::string(m_upgrade->GetTextList()->GetItemText(0)), Utf8ToCp949("필요재료 : 니트로본"));
    Run(359);
    const std::vector<Asked_t> expected = {{TradeRequest::kUpgrade, kPlainUp, 0x0102, 9, 0}};
    EXPECT_EQ(Asked(), expected);
}

TEST_F(SmithWinTest, AnItemDroppedOnTheWorkSlotGoesBackWhenClosed)
{
    CCharData::SetInvenSlot(&Me(), 4, kBoth, 60);
    Run(367);
    Run(358);
    Frame();
    Frame();
    // Taken from inventory slot 4 onto the cursor, released on the work slot.
    g_CursorItem.Pick(kBoth, kPlaceInventory, 4, 60);
    CCharData::SetInvenSlot(&Me(), 4, 0, 0);
    EXPECT_EQ(m_upgrade->OnLButtonUp(kWx + 28, kWy + 104), 1);
    EXPECT_EQ(g_CharData.GetWorkItemId(), kBoth);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    // Switching tabs keeps it; closing puts it back.
    Run(356);
    EXPECT_EQ(g_CharData.GetWorkItemId(), kBoth);
    Run(352);
    EXPECT_EQ(g_CharData.GetWorkItemId(), 0);
    EXPECT_EQ(CCharData::GetInvenId(&Me(), 4), kBoth);
    EXPECT_EQ(CCharData::GetInvenCount(&Me(), 4), 60);
}

TEST_F(SmithWinTest, ADraggedPlaceIsSharedByBothWindows)
{
    Run(367);
    Run(358);
    Frame();
    Frame();
    ASSERT_EQ(m_upgrade->GetState(), kWndOpen);
    // A press on the frame outside the active area starts the drag.
    EXPECT_EQ(m_upgrade->OnLButtonDown(kWx + 5, kWy + 5), 1);
    EXPECT_EQ(g_bWindowDrag, 1);
    m_upgrade->OnMouseMove(kWx + 45, kWy + 25);
    g_bWindowDrag = 0;
    EXPECT_EQ(CBlacksmithWin::GetSharedPos().x, kWx + 40);
    EXPECT_EQ(CBlacksmithWin::GetSharedPos().y, kWy + 20);
    Run(356);
    Frame();
    Frame();
    EXPECT_EQ(m_repair->GetPos().x, kWx + 40);
    EXPECT_EQ(m_repair->GetPos().y, kWy + 20);
    EXPECT_EQ(m_repair->GetRepairTab()->GetButtonState(), kButtonDisabled);
    // A press in the list area is the window's own: no drag.
    EXPECT_EQ(m_repair->OnLButtonDown(kWx + 40 + 100, kWy + 20 + 150), 1);
    EXPECT_EQ(g_bWindowDrag, 0);
}

TEST_F(SmithWinTest, TheNpcClickClosesAnOpenBlacksmith)
{
    OpenRepair();
    EXPECT_EQ(WndSlots(m_ui->FindWindow(kWndSmithFrame))->GetCurrentPage(), kWndSmithRepair);
    Run(367);
    Frame();
    EXPECT_FALSE(m_ui->IsWindowOpen(kWndSmithRepair));
    // Escape posts the close command.
    EXPECT_EQ(m_upgrade->OnEscape(), kWndSmithUpgrade);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 352);
}

}  // namespace
