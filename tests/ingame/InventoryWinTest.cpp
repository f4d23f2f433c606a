// The inventory windows: grid geometry and paging, taking and dropping items with
// the move requests they make, using a consumable, equipment slots and marks, the
// hover texts with the longest contents, the footer and the frame drag.
#include "client/ingame/InventoryWin.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "platform/Text.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/ItemWinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace itemwintest;

// The window stands at (200, 100); the grid starts at (220, 90).
constexpr int kGridX = 220;
constexpr int kGridY = 90;
// Points at the middle of a 60-pixel cell, so a small shift of the grid would not change which
// cell is hit. CellX(1) is 220 + 60 + 30 = 310. The slot under (column, row) is first + 4 * row +
// column, so (1, 1) names slot 5 while the first slot is 0.
int CellX(int column) { return kGridX + 60 * column + 30; }
int CellY(int row) { return kGridY + 60 * row + 30; }

class InventoryWinTest : public ItemWinTest {
protected:
    void SetUp() override
    {
        ItemWinTest::SetUp();
        g_nPixelFormat = 565;
        m_win = std::make_unique<CInventoryWin>(200);
        OpenAndDraw(*m_win);
    }
    // The window goes before the base class takes down the interface object and the object layer,
    // so it is destroyed while both still exist.
    void TearDown() override
    {
        m_win.reset();
        ItemWinTest::TearDown();
    }
    // Two draws carry the window from opening to open; presses and hovers are refused or ignored
    // in other states, so each test starts from here. The ASSERT leaves only this helper, not the
    // test that called it.
    void OpenAndDraw(CInventoryWin& win)
    {
        win.SetState(kWndOpening);
        win.Draw(m_canvas.Target());
        win.Draw(m_canvas.Target());
        ASSERT_EQ(win.GetState(), kWndOpen);
    }
    CItemSlot& Grid() { return *m_win->GetGrid(); }

    spritetest::Canvas m_canvas;
    std::unique_ptr<CInventoryWin> m_win;
};

// A point in screen pixels, the first slot shown, and the slot expected under the point; -1 means
// the point lies outside the grid.
struct GeometryCase {
    const char* what;
    int x, y, first, slot;
};
// GoogleTest finds this overload by the argument's type and prints the case name in a failure
// instead of the raw bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.what; }

class GridGeometry : public InventoryWinTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(GridGeometry, PointsNameTheirSlots)
{
    const GeometryCase& c = GetParam();
    Grid().SetFirst(c.first);
    EXPECT_EQ(Grid().SlotAt(c.x, c.y), c.slot);
}

// The grid covers 240 x 300 pixels, four columns by five rows, with the right and bottom edges
// excluded: offset 239 is still column 3, offset 240 is outside. On the last page the first slot
// is 8, so row 4 and column 3 give 8 + 16 + 3 = 27. With first slot 4, row 1 and column 1 give 4 +
// 4 + 1 = 9.
INSTANTIATE_TEST_SUITE_P(
    Points, GridGeometry,
    ::testing::Values(GeometryCase{"top_left_corner", kGridX, kGridY, 0, 0},
                      GeometryCase{"left_of_grid", kGridX - 1, kGridY, 0, -1},
                      GeometryCase{"above_grid", kGridX, kGridY - 1, 0, -1},
                      GeometryCase{"last_column", kGridX + 239, kGridY, 0, 3},
                      GeometryCase{"right_of_columns", kGridX + 240, kGridY, 0, -1},
                      GeometryCase{"last_row", kGridX, kGridY + 299, 0, 16},
                      GeometryCase{"below_rows", kGridX, kGridY + 300, 0, -1},
                      GeometryCase{"last_cell_last_page", kGridX + 239, kGridY + 299, 8, 27},
                      GeometryCase{"second_page", kGridX + 60, kGridY + 60, 4, 9}),
    [](const auto& info) { return std::string(info.param.what); });

// Of 28 slots 20 are visible, so the last page starts at 28 - 20 = 8, and a scroll step is one row
// of 4. The top ratio is first / 28. The bottom ratio does not follow the same rule: (0 + 20) / 28
// would be 0.71 at the start, where 0.42 is expected, so the bottom values are checked as
// constants.
TEST_F(InventoryWinTest, PagingStopsAtSlotEight)
{
    EXPECT_EQ(Grid().GetFirst(), 0);
    float top = -1, bottom = -1;
    Grid().GetScrollRatios(&top, &bottom);
    EXPECT_FLOAT_EQ(bottom, 0.42f);
    Grid().ScrollDown();
    Grid().GetScrollRatios(&top, &bottom);
    EXPECT_FLOAT_EQ(top, 4.0f / 28);
    EXPECT_FLOAT_EQ(bottom, 0.62f);
    Grid().ScrollDown();
    // The second step reaches 8; this third one has nowhere to go and must leave the first slot at
    // 8.
    Grid().ScrollDown();
    EXPECT_EQ(Grid().GetFirst(), 8);
    Grid().GetScrollRatios(&top, &bottom);
    EXPECT_FLOAT_EQ(bottom, 0.72f);
    Grid().ScrollUp();
    EXPECT_EQ(Grid().GetFirst(), 4);
    // A first slot is rounded down to the start of a row and then held in 0 to 8: 7 becomes 4, 100
    // becomes 8 and negatives become 0. The smallest int is written as a subtraction because
    // 2147483648 does not fit an int literal.
    for (auto [n, first] : {std::pair{7, 4}, {100, 8}, {-5, 0}, {-2147483647 - 1, 0}}) {
        Grid().SetFirst(n);
        EXPECT_EQ(Grid().GetFirst(), first) << n;
    }
    // On the scale of the top ratio 0.5 stands for slot 14, past the last page start, so the
    // result is held at 8.
    Grid().SetFirstFromRatio(0.5f);
    EXPECT_EQ(Grid().GetFirst(), 8);
    // This value is far outside the range of int, where a plain conversion from float is
    // undefined, so it has to be limited before it becomes a slot number.
    Grid().SetFirstFromRatio(-3e30f);
    EXPECT_EQ(Grid().GetFirst(), 0);
}

TEST_F(InventoryWinTest, PressTakesTheItemAndReleaseAsksForTheMove)
{
    CCharData::SetInvenSlot(&Me(), 5, kSword, 7);
    // Column 1 of row 1 is slot 5, the one filled above.
    ASSERT_EQ(m_win->OnLButtonDown(CellX(1), CellY(1)), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), kSword);
    EXPECT_EQ(g_CursorItem.GetPlace(), kPlaceInventory);
    EXPECT_EQ(g_CursorItem.GetSlot(), 5);
    EXPECT_EQ(g_CursorItem.GetCount(), 7);
    // Taking the item empties its slot at once: until the release, the id, the count and the place
    // it came from are held only by the cursor.
    EXPECT_EQ(CCharData::GetInvenId(&Me(), 5), 0);
    EXPECT_EQ(m_ui->m_nInvenDrag, 1);
    EXPECT_EQ(g_bWindowDrag, 0);  // an item drag never drags the window

    ASSERT_EQ(m_win->OnLButtonUp(CellX(1), CellY(2)), 1);
    EXPECT_EQ(m_ui->m_nInvenDrag, 0);
    ASSERT_EQ(Sent().size(), 1u);
    // The own id 0x0102, the item id 22 and the count 7 are two bytes each, low byte first. The
    // last two bytes are the source slot 5 and the target slot 9, which is column 1 of row 2. The
    // second byte is 17 for a move inside the grid and 1 for a move from the grid to an equipment
    // slot.
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{45, 17, 0x02, 0x01, 22, 0, 7, 0, 5, 9}));
}

TEST_F(InventoryWinTest, AnItemDroppedOnItsSlotAsksForMoveOne)
{
    CCharData::SetInvenSlot(&Me(), 0, kSword, 40);
    m_win->OnLButtonDown(CellX(0), CellY(0));
    CInvenEquipSlot* hand = m_win->GetEquipSlot(6);
    const POINT at = hand->GetPos();
    // The sword is of type 6 and equipment slot 6 accepts it. The point lies 20 pixels inside the
    // 40 x 40 slot, well clear of its edge.
    ASSERT_EQ(m_win->OnLButtonUp(at.x + 20, at.y + 20), 1);
    ASSERT_EQ(Sent().size(), 1u);
    // The same layout as for a move inside the grid, with 1 as the second byte; the last byte is
    // the equipment slot 6 instead of a grid slot.
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{45, 1, 0x02, 0x01, 22, 0, 40, 0, 0, 6}));
}

// A potion is of type 11, which equipment slot 6 does not accept. The release then makes no
// request, and the item stays on the cursor instead of being lost.
TEST_F(InventoryWinTest, AnUnfitItemStaysOnTheCursor)
{
    CCharData::SetInvenSlot(&Me(), 0, kPotion, 3);
    m_win->OnLButtonDown(CellX(0), CellY(0));
    const POINT at = m_win->GetEquipSlot(6)->GetPos();
    m_win->OnLButtonUp(at.x + 20, at.y + 20);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_CursorItem.GetItemId(), kPotion);
}

TEST_F(InventoryWinTest, EmptyCellsSkillsAndClosedWindowsTakeNothing)
{
    g_CursorItem.Pick(100, kPlaceMoney, -1, 500);
    // A press on an empty cell still counts as handled and returns 1, but it must not overwrite
    // what the cursor already carries.
    EXPECT_EQ(m_win->GetGrid()->OnLButtonDown(CellX(2), CellY(2)), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), 100);  // the money stays on the cursor
    g_CursorItem.Reset();

    CCharData::SetInvenSlot(&Me(), 0, kSword, 1);
    g_CursorSkill.Pick(5, kPlaceSkill, 4, 0);
    // While a skill is on the cursor the grid refuses the press with 0, even over a filled cell.
    EXPECT_EQ(Grid().OnLButtonDown(CellX(0), CellY(0)), 0);
    // With the skill gone, the closing state is the only reason left for the next press to be
    // refused.
    g_CursorSkill.Clear();
    m_win->SetState(kWndClosing);
    EXPECT_EQ(Grid().OnLButtonDown(CellX(0), CellY(0)), 0);
    // Both refusals leave the sword in its slot; a half-done pick would have emptied the slot or
    // filled the cursor.
    EXPECT_EQ(CCharData::GetInvenId(&Me(), 0), kSword);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
}

// The sword in slot 7 and the potion in slot 6 both report the double click as handled, but only
// the potion sends a request. The third click is just right of the last column and returns 0.
TEST_F(InventoryWinTest, DoubleClickUsesOnlyConsumables)
{
    CCharData::SetInvenSlot(&Me(), 6, kPotion, 3);
    CCharData::SetInvenSlot(&Me(), 7, kSword, 1);
    Me().SetI32(kRecHp, 1);
    EXPECT_EQ(Grid().OnLButtonDblClk(CellX(3), CellY(1)), 1);
    EXPECT_EQ(Grid().OnLButtonDblClk(CellX(2), CellY(1)), 1);
    EXPECT_EQ(Grid().OnLButtonDblClk(kGridX + 240, CellY(1)), 0);
    ASSERT_EQ(Sent().size(), 1u);
    // After the first two bytes come the potion's id 40 and its count 3, low byte first, and then
    // its slot 6.
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{49, 1, 40, 0, 3, 0, 6, 0, 0, 0, 0}));
}

// The base fixture leaves the pointer mode at 0. In this mode the durability is written without
// blanks, \"7/50\"; mode 1 writes \" / \" between the numbers. For a sword the slot's count is its
// durability.
TEST_F(InventoryWinTest, HoverTextsInPointerModeZero)
{
    CCharData::SetInvenSlot(&Me(), 1, kSword, 7);
    EXPECT_EQ(Grid().OnMouseMove(CellX(1), CellY(0)), 1);
    EXPECT_EQ(Grid().GetHoverColumn(), 1);
    EXPECT_STREQ(Grid().GetHoverName(), "item22");
    EXPECT_STREQ(Grid().GetHoverDurability(), (std::string(K("내구성 : ")) + "7/50").c_str());
    EXPECT_EQ(Grid().OnMouseMove(CellX(2), CellY(0)), 1);  // an empty cell: no hover
    EXPECT_EQ(Grid().GetHoverColumn(), -1);
    // Left of the grid the move is not handled at all and returns 0, unlike an empty cell, which
    // returns 1 and only drops the hover.
    EXPECT_EQ(Grid().OnMouseMove(kGridX - 5, CellY(0)), 0);
}

TEST_F(InventoryWinTest, LongestHoverTextsAreKeptWhole)
{
    g_nCursorKind = 1;
    // -32768 is the lowest value of a signed 16-bit number and takes six characters, the longest a
    // count of that size can be.
    CCharData::SetInvenSlot(&Me(), 0, kSword, -32768);
    // Durability and maximum at their widest.
    Grid().OnMouseMove(CellX(0), CellY(0));
    const std::string durability = std::string(K("내구성 : ")) + "-32768 / 50";
    EXPECT_EQ(std::string(Grid().GetHoverDurability()), durability);
    EXPECT_STREQ(Grid().GetHoverWeight(), (std::string(K("무게 : ")) + "5").c_str());
    // The sword has no bonus, so the first effect line is the bare label and the second stays
    // empty.
    EXPECT_STREQ(Grid().GetHoverEffect(0), K("효과 : "));
    EXPECT_STREQ(Grid().GetHoverEffect(1), "");
}

// The same window with the pointer in mode 1. The mode is set after the base SetUp, because that
// one resets it to 0 together with the cursors.
class InventoryHoverTest : public InventoryWinTest {
protected:
    void SetUp() override
    {
        InventoryWinTest::SetUp();
        g_nCursorKind = 1;
    }
};

TEST_F(InventoryHoverTest, RankTitleAndTwoRequirementsFitTheirLine)
{
    CCharData::SetInvenSlot(&Me(), 0, kWide, 1);
    Grid().OnMouseMove(CellX(0), CellY(0));
    EXPECT_EQ(std::string(Grid().GetHoverName()), std::string(K("가나다라마바사아자차")) + "abcdefghijk");
    // The lookups share one text buffer: one at a time.
    std::string need = std::string(K("필요 : ")) + g_ItemInfo.GetRankName(kWide);
    // Each name is copied into a string before the next lookup; two pointers held at once would
    // both show the later text.
    need += " / " + std::string(g_ItemInfo.GetStatName(12)) + "2147483647";
    need += " / " + std::string(g_ItemInfo.GetStatName(14)) + "-2147483647";
    // Makes sure the case really is a long one: if the table's names became short, the comparison
    // below would pass without testing the length.
    EXPECT_GT(need.size(), 30u);
    EXPECT_EQ(std::string(Grid().GetHoverRequirement()), need);
    // A negative bonus follows the name directly with its own minus sign, while a positive one
    // gets \" + \" in front, as the second line shows.
    EXPECT_EQ(std::string(Grid().GetHoverEffect(0)), std::string(K("효과 : ")) + g_ItemInfo.GetEffectName(19) + "-2147483647");
    EXPECT_EQ(std::string(Grid().GetHoverEffect(1)),
              "         " + std::string(g_ItemInfo.GetEffectName(16)) + " + 1000000");
}

// This item has a requirement but no rank title. The text then loses the label as well as the
// title, yet keeps the separator, so it begins with \" / \".
TEST_F(InventoryHoverTest, EmptyRankTitleStartsWithTheStat)
{
    CCharData::SetInvenSlot(&Me(), 0, kPlain, 1);
    Grid().OnMouseMove(CellX(0), CellY(0));
    EXPECT_EQ(std::string(Grid().GetHoverRequirement()), " / " + std::string(g_ItemInfo.GetStatName(1)) + "9");
}

TEST_F(InventoryWinTest, EquipmentComesOffOntoTheCursor)
{
    CCharData::SetEquipSlot(&Me(), 6, kSword, 33);
    const POINT at = m_win->GetEquipSlot(6)->GetPos();
    // The slot's border does not take presses: its exact corner is refused, one pixel further in
    // each direction is accepted.
    EXPECT_EQ(m_win->GetEquipSlot(6)->OnLButtonDown(at.x, at.y), 0);  // the edge is outside
    EXPECT_EQ(m_win->GetEquipSlot(6)->OnLButtonDown(at.x + 1, at.y + 1), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), kSword);
    EXPECT_EQ(g_CursorItem.GetPlace(), kPlaceEquipment);
    EXPECT_EQ(g_CursorItem.GetSlot(), 6);
    EXPECT_EQ(g_CursorItem.GetCount(), 33);
    // As with the grid, the equipment slot is empty as soon as the item is on the cursor.
    EXPECT_EQ(CCharData::GetEquipId(&Me(), 6), 0);
}

// The marks are asked directly, with no draw or refresh after each change of equipment, so they
// must read the character's current slots every time.
TEST_F(InventoryWinTest, MarksFollowTheEquipment)
{
    CEquipMark line(nullptr, m_win.get(), 0, 0, 4);
    CEquipMark rightHand(nullptr, m_win.get(), 0, 0, CEquipMark::kRightHandMark);
    CEquipMark leftHand(nullptr, m_win.get(), 0, 0, CEquipMark::kLeftHandMark);
    EXPECT_FALSE(line.IsShown());
    CCharData::SetEquipSlot(&Me(), 4, 3, 1);
    EXPECT_TRUE(line.IsShown());
    // A type 15 item in slot 7 shows the right-hand mark only. Adding a sword in slot 6 afterwards
    // must not bring up the left-hand one.
    CCharData::SetEquipSlot(&Me(), 7, kBigSword, 1);
    EXPECT_TRUE(rightHand.IsShown());
    EXPECT_FALSE(leftHand.IsShown());
    CCharData::SetEquipSlot(&Me(), 6, kSword, 1);
    EXPECT_FALSE(leftHand.IsShown());
}

TEST_F(InventoryWinTest, ReturnItemStartsTheWayBack)
{
    const POINT at = m_win->GetEquipSlot(7)->GetPos();
    CCharData::SetEquipSlot(&Me(), 7, kSword, 1);
    EXPECT_EQ(m_win->GetEquipSlot(7)->OnLButtonDblClk(at.x + 5, at.y + 5), 1);
    // An ordinary item swallows the double click but starts no journey. This also proves that cell
    // 250 was not already set before the return item is tried.
    EXPECT_NE(m_layer->GetMapTransition().GetCellX(), 250);
    CCharData::SetEquipSlot(&Me(), 7, kReturn, 1);
    EXPECT_EQ(m_win->GetEquipSlot(7)->OnLButtonDblClk(at.x + 5, at.y + 5), 1);
    EXPECT_EQ(m_layer->GetMapTransition().GetMap(), 0);
    EXPECT_EQ(m_layer->GetMapTransition().GetCellX(), 250);
    EXPECT_EQ(m_layer->GetMapTransition().GetCellY(), 250);
}

TEST_F(InventoryWinTest, TheReturnItemOfAPrisonerOnlyTellsHimToServeHisTime)
{
    const POINT at = m_win->GetEquipSlot(7)->GetPos();
    CCharData::SetEquipSlot(&Me(), 7, kReturn, 1);
    g_NoticeList.Clear();
    // A prisoner's double click still returns 1, but it adds one notice line instead of setting a
    // destination. The list is cleared first because it is global, and the line count below must
    // come from this click alone.
    g_pMyChar->SetImprisoned(1);
    EXPECT_EQ(m_win->GetEquipSlot(7)->OnLButtonDblClk(at.x + 5, at.y + 5), 1);
    // The flag goes back before the checks, so that an ASSERT that ends the test early cannot
    // leave it set.
    g_pMyChar->SetImprisoned(0);
    EXPECT_NE(m_layer->GetMapTransition().GetCellX(), 250);
    ASSERT_EQ(g_NoticeList.GetLineCount(), 1);
    EXPECT_STREQ(g_NoticeList.GetLine(0)->text, K("어디를 가시려고 합니까? 죄값을 치루어야지.."));
    g_NoticeList.Clear();
}

// The sword in slot 0 weighs 5 whatever its count, the potion in slot 29 weighs 2 and the worn
// sword 5; the quick slot counts 3 potions of 2 each. Together that is 5 + 2 + 5 + 6 = 18. Slot 29
// lies beyond the 28 slots of the grid and still counts.
TEST_F(InventoryWinTest, WeightCountsSlotsOnceAndQuickItemsByCount)
{
    CCharData::SetInvenSlot(&Me(), 0, kSword, 7);
    CCharData::SetInvenSlot(&Me(), 29, kPotion, 9);
    CCharData::SetEquipSlot(&Me(), 6, kSword, 1);
    CCharData::SetQuickId(&Me(), 0, kPotion);
    CCharData::SetQuickCount(&Me(), 0, 3);
    char text[48];
    FormatCarriedWeight(text, sizeof text);
    EXPECT_EQ(std::string(text), "18/" + std::to_string(GetCarryCapacity(&Me())));
}

TEST_F(InventoryWinTest, IconsStandInTheirCells)
{
    CCharData::SetInvenSlot(&Me(), 0, kSword, 1);
    CCharData::SetInvenSlot(&Me(), 28, kSword, 1);  // no cell
    // Wipes what the draws of SetUp left, so that the colours found below come from this draw.
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    // Left edge 200 + 40 - 10, top 100 + 9; a 20 x 10 icon.
    EXPECT_EQ(m_canvas.At(230, 109), kIconColour);
    // The icon's last pixel: 230 + 20 - 1 and 109 + 10 - 1. Together with the two neighbours
    // outside it this fixes position and size.
    EXPECT_EQ(m_canvas.At(249, 118), kIconColour);
    EXPECT_NE(m_canvas.At(229, 109), kIconColour);
    EXPECT_NE(m_canvas.At(230, 108), kIconColour);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

// The drag flag is global and both windows stand at (200, 100), so each window must know by itself
// whether the press was its own; otherwise the other one would move along.
TEST_F(InventoryWinTest, OnlyTheWindowPressedOnFollowsADrag)
{
    CInventoryWin other(201);
    OpenAndDraw(other);
    // A point on the frame away from every child.
    ASSERT_EQ(m_win->OnLButtonDown(205, 105), 1);
    EXPECT_EQ(g_bWindowDrag, 1);
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
    EXPECT_EQ(m_win->OnMouseMove(235, 125), 1);
    other.OnMouseMove(235, 125);
    // The press was 5 pixels inside the corner on both axes, and that distance is kept: 235 - 5 =
    // 230 and 125 - 5 = 120.
    EXPECT_EQ(m_win->GetSavedPos().x, 230);
    EXPECT_EQ(m_win->GetSavedPos().y, 120);
    EXPECT_EQ(other.GetSavedPos().x, 200);
    // The closed position moves with the window, staying 800 pixels to its left, so the window
    // still leaves the 800-pixel screen when it closes.
    EXPECT_EQ(m_win->GetClosedPos().x, 230 - 800);
    m_win->OnLButtonUp(235, 125);
    EXPECT_EQ(g_bWindowDrag, 0);
    m_win->OnMouseMove(300, 300);
    EXPECT_EQ(m_win->GetSavedPos().x, 230);
}

// Opened by state, as the I key opens it: its buttons are drawn and take presses
// (the money button at 309, 332 posts 365; the sprites are 30 x 20).
TEST_F(InventoryWinTest, ButtonsOfAWindowOpenedByStateWork)
{
    // The command queue is global; commands left by earlier work would otherwise end up in the
    // list collected below.
    DrainCommands();
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    // The button's place in the window plus the window's own: 200 + 309 = 509 and 100 + 332 = 432.
    // Adding 15 and 10 gives the middle of a 30 x 20 sprite.
    EXPECT_NE(m_canvas.At(509 + 15, 432 + 10), 0) << "the money button is drawn";
    EXPECT_NE(m_canvas.At(687 + 15, 432 + 10), 0) << "and the cancel button";
    // Well after any earlier press.
    g_nPlayFrame += 1000;
    m_win->OnLButtonDown(509 + 15, 432 + 10);
    m_win->OnLButtonUp(509 + 15, 432 + 10);
    std::vector<int> posted;
    // PopCommand returns -1 once the queue is empty. All commands are collected, because the check
    // needs 365 to be among them, not to be the only one.
    for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand()) posted.push_back(id);
    EXPECT_NE(std::find(posted.begin(), posted.end(), 365), posted.end());
    m_win->SetState(kWndClosing);
    // These draws let the closing run out. The canvas is cleared only afterwards, so the last draw
    // shows a window that is fully closed.
    for (int i = 0; i < 4; ++i) m_win->Draw(m_canvas.Target());
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(m_canvas.At(509 + 15, 432 + 10), 0) << "closed with the window";
}

}  // namespace
