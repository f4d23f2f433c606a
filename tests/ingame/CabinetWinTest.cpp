// The storage cabinet: the storage grid's geometry, the moves between inventory and
// storage with their command 45 bytes and refusals, the footer and the drawing.
#include "client/ingame/CabinetWin.h"
#include "client/ingame/MessageLine.h"
#include "client/ui/CommandQueue.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/ItemWinFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace itemwintest;

// The window stands at (200, 100): the storage grid starts at (484, 90), the
// inventory grid at (220, 90).
constexpr int kStoreX = 484;
// Both grids share this top edge, which lies 10 above the window's own top of 100.
constexpr int kGridY = 90;
// Cells are 60 wide and high, and 30 more reaches the middle, so StoreX(1) is 574. The helpers aim
// at a cell's middle; the edges are tested in StoreGeometry.
int StoreX(int column) { return kStoreX + 60 * column + 30; }
int InvenX(int column) { return 220 + 60 * column + 30; }
int CellY(int row) { return kGridY + 60 * row + 30; }

// The window is made directly, not through m_ui, and is drawn until open. Money starts at 10, just
// enough for one fee.
class CabinetWinTest : public ItemWinTest {
protected:
    void SetUp() override
    {
        ItemWinTest::SetUp();
        g_nPixelFormat = 565;
        // Set before the window exists, so a refusal has a line to write to.
        g_pMessageLine = &m_line;
        Me().SetI32(kRecMoney, 10);
        m_win = std::make_unique<CCabinetWin>();
        m_win->SetState(kWndOpening);
        m_win->Draw(m_canvas.Target());
        m_win->Draw(m_canvas.Target());
        ASSERT_EQ(m_win->GetState(), kWndOpen);
        // Empties the queue, so the Escape test pops its own command and not one left from
        // opening.
        DrainCommands();
    }
    void TearDown() override
    {
        // The window goes first, while the base fixture's objects still exist. The global is
        // cleared next, because m_line dies with this fixture and the pointer would be left
        // dangling.
        m_win.reset();
        g_pMessageLine = nullptr;
        ItemWinTest::TearDown();
    }
    // The stored items lie in this extra block, apart from the record that holds the inventory.
    BYTE* Block() { return m_me->GetExtraBlock(); }

    CMessageLine m_line;
    spritetest::Canvas m_canvas;
    std::unique_ptr<CCabinetWin> m_win;
};

struct EntryCase {
    const char* what;
    int x, y, entry;
};
// Lets a failure print the case by its name instead of its raw bytes.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.what; }
class StoreGeometry : public CabinetWinTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(StoreGeometry, PointsNameTheirEntries)
{
    EXPECT_EQ(m_win->GetStoreGrid()->EntryAt(GetParam().x, GetParam().y), GetParam().entry);
}

// Four columns by five rows, numbered along the rows: column 1 of row 2 is 2 * 4 + 1 = 9. The left
// and top edges belong to the grid, while x + 240 and y + 300 are already outside and give -1.
INSTANTIATE_TEST_SUITE_P(
    Points, StoreGeometry,
    ::testing::Values(EntryCase{"first_corner", kStoreX, kGridY, 0}, EntryCase{"left_of_grid", kStoreX - 1, kGridY, -1},
                      EntryCase{"above_grid", kStoreX, kGridY - 1, -1},
                      EntryCase{"last_entry", kStoreX + 239, kGridY + 299, 19},
                      EntryCase{"right_of_grid", kStoreX + 240, kGridY, -1},
                      EntryCase{"below_grid", kStoreX, kGridY + 300, -1}, EntryCase{"row_two", StoreX(1), CellY(2), 9}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CabinetWinTest, AnInventoryItemGoesIntoAnEmptyEntryForTheFee)
{
    CCharData::SetInvenSlot(&Me(), 2, kSword, 4);
    ASSERT_EQ(m_win->OnLButtonDown(InvenX(2), CellY(0)), 1);
    EXPECT_EQ(g_CursorItem.GetPlace(), kPlaceInventory);
    ASSERT_EQ(m_win->OnLButtonUp(StoreX(1), CellY(1)), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // After 45 the second byte tells the kind of move: 5 into storage, 13 within storage, 7 back
    // to the inventory. The end holds the item id 22 and the count 4, low byte first, then the
    // source slot 2 and the target entry 5.
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{45, 5, 0x02, 0x01, 22, 0, 4, 0, 2, 5}));
    EXPECT_EQ(m_ui->m_nInvenDrag, 0);
}

TEST_F(CabinetWinTest, LessThanTenJunoKeepsTheItemAndSaysWhy)
{
    // One less than the fee. The refusal comes at the drop, so the press still picks the item up
    // and it stays on the cursor.
    Me().SetI32(kRecMoney, 9);
    CCharData::SetInvenSlot(&Me(), 0, kSword, 1);
    m_win->OnLButtonDown(InvenX(0), CellY(0));
    m_win->OnLButtonUp(StoreX(0), CellY(0));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_CursorItem.GetItemId(), kSword);
    EXPECT_NE(std::string(m_line.GetText()), "");
}

TEST_F(CabinetWinTest, StoredItemsMoveBetweenEntriesButNotOntoThemselves)
{
    CCharData::SetStorageSlot(Block(), 3, kPotion, 6);
    ASSERT_EQ(m_win->OnLButtonDown(StoreX(3), CellY(0)), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), kPotion);
    EXPECT_EQ(g_CursorItem.GetPlace(), kPlaceStorage);
    EXPECT_EQ(g_CursorItem.GetSlot(), 3);
    EXPECT_EQ(g_CursorItem.GetCount(), 6);
    // The press empties the entry at once, so until a drop the item is held by the cursor alone.
    EXPECT_EQ(CCharData::GetStorageId(Block(), 3), 0);
    m_win->OnLButtonUp(StoreX(3), CellY(0));
    EXPECT_TRUE(Sent().empty());
    // The drop on its own entry sent nothing and kept the item on the cursor, so this second drop
    // needs no new press. Column 0 of row 4 is entry 16.
    m_win->OnLButtonUp(StoreX(0), CellY(4));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{45, 13, 0x02, 0x01, 40, 0, 6, 0, 3, 16}));
}

TEST_F(CabinetWinTest, AStoredItemComesBackToTheInventory)
{
    CCharData::SetStorageSlot(Block(), 19, kPotion, 2);
    m_win->OnLButtonDown(StoreX(3), CellY(4));
    m_win->OnLButtonUp(InvenX(1), CellY(0));
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{45, 7, 0x02, 0x01, 40, 0, 2, 0, 19, 1}));
}

TEST_F(CabinetWinTest, EquipmentAndMoneyAreNotStored)
{
    // Placed on the cursor directly to set where it comes from. The same sword is accepted from
    // the inventory and the fee is covered, so only its place can cause the refusal.
    g_CursorItem.Pick(kSword, kPlaceEquipment, 6, 30);
    m_win->OnLButtonUp(StoreX(0), CellY(0));
    g_CursorItem.Pick(100, kPlaceMoney, -1, 50);
    m_win->OnLButtonUp(StoreX(0), CellY(0));
    EXPECT_TRUE(Sent().empty());
}

TEST_F(CabinetWinTest, GridsTakeWhileOpeningAndIgnoreDraggedSkills)
{
    CCharData::SetStorageSlot(Block(), 0, kPotion, 1);
    // A skill and an item have separate cursors, so the grid has to look at the skill's before it
    // takes a press.
    g_CursorSkill.Pick(5, kPlaceSkill, 4, 0);
    EXPECT_EQ(m_win->GetStoreGrid()->OnLButtonDown(StoreX(0), CellY(0)), 0);
    g_CursorSkill.Clear();
    m_win->SetState(kWndOpening);
    EXPECT_EQ(m_win->GetStoreGrid()->OnLButtonDown(StoreX(0), CellY(0)), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), kPotion);
    m_win->SetState(kWndClosing);
    // A closing window no longer takes a drop, although an opening one already takes a press.
    EXPECT_EQ(m_win->GetStoreGrid()->OnLButtonUp(StoreX(0), CellY(0)), 0);
}

TEST_F(CabinetWinTest, FooterCountsEveryNonZeroEntry)
{
    char text[16];
    // Takes no window or character, as it reads the current character's storage itself.
    CCabinetWin::FormatUsedEntries(text, sizeof text);
    EXPECT_STREQ(text, "0/20");
    CCharData::SetStorageSlot(Block(), 0, kSword, 1);
    // A broken id from the server still takes its entry.
    Block()[4 * 19] = 0xF9;
    // An entry is 4 bytes with its id in the first two. These make 0xFFF9, which is -7 as a signed
    // 16-bit number, so a count of ids above 0 would miss it.
    Block()[4 * 19 + 1] = 0xFF;
    CCabinetWin::FormatUsedEntries(text, sizeof text);
    EXPECT_STREQ(text, "2/20");
}

TEST_F(CabinetWinTest, EscapePostsTheCloseCommand)
{
    EXPECT_EQ(m_win->OnEscape(), CCabinetWin::kId);
    EXPECT_EQ(g_CommandQueue.PopCommand(), CCabinetWin::kCloseCommand);
    // The window stays open after Escape; closing is left to whatever handles the posted command.
    EXPECT_EQ(m_win->GetState(), kWndOpen);
}

TEST_F(CabinetWinTest, IconsOfBothSides)
{
    CCharData::SetStorageSlot(Block(), 5, kSword, 1);
    CCharData::SetInvenSlot(&Me(), 0, kSword, 1);
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    // Storage entry 5 (column 1, row 1): left 200 + 60 + 316 - 10, top 100 + 60 + 10.
    EXPECT_EQ(m_canvas.At(566, 170), kIconColour);
    // The pixel just left of the icon must differ, which pins its edge exactly. The icon starts 22
    // right of its cell's edge at 544, while the inventory's starts 10 right of its own, so the
    // two sides need separate offsets.
    EXPECT_NE(m_canvas.At(565, 170), kIconColour);
    // Inventory slot 0: left 230, top 110 (one row lower than the inventory window's).
    EXPECT_EQ(m_canvas.At(230, 110), kIconColour);
    EXPECT_NE(m_canvas.At(230, 109), kIconColour);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

}  // namespace
