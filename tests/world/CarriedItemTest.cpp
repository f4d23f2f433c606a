// The item on the cursor: the drop table with its request codes and refusals, the
// return to the source, the answer operations and the dragged skill.
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/ingame/MessageLine.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "platform/Text.h"
#include "tests/world/LocaleTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

namespace objtest {
namespace {

// Each test puts an item on g_CursorItem with Pick, calls a drop or a return, and then reads the
// outcome from the requests sent, from g_PendingMove and from the slots of the own record. Pick
// does not need the item to lie in its source slot first, so tests name a source without filling
// it.
class CarriedItemTest : public MessageTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first here and the base tear-down runs last, so the globals are
        // changed only while the base fixture is up.
        MessageTest::SetUp();
        g_CursorSkill.Clear();
        g_pMessageLine = &m_line;
        // 100 covers the storage fee, which passes at 10 and fails at 9. The storage rows of the
        // drop table are therefore decided by their slots and not by the money.
        Own()->SetI32(kRecMoney, 100);
    }
    void TearDown() override
    {
        // The global points into this fixture object, which dies after the test. Left set, it
        // would dangle into the next one.
        g_pMessageLine = nullptr;
        g_CursorSkill.Clear();
        MessageTest::TearDown();
    }
    // Storage entries live in the extra block and not in the character record, so the storage
    // getters and setters take this pointer.
    BYTE* Block() { return me->GetExtraBlock(); }
    // The item moves sent: {code, id, count, source, target} as the pending move keeps them.
    int SentMoves() const
    {
        int n = 0;
        // The first byte of a request is its command. An empty request is passed over before that
        // byte is read, and the comparison adds 0 or 1.
        for (const auto& r : SentRequests())
            n += !r.empty() && r[0] == 45;
        return n;
    }

    // Set as g_pMessageLine in SetUp, so a test can read back the text that a refusal showed.
    CMessageLine m_line;
};

// One row of the drop table: where the item came from, what the slots hold beforehand, which drop
// is made and what must follow.
struct DropCase {
    const char* what;
    int place, source;  // where the item was taken from
    // Runs before the item is picked up, with the own record and the extra block. It may be null
    // when the slots can stay as they are.
    std::function<void(CCharRecord*, BYTE*)> prepare;
    std::function<void()> drop;
    int code;  // 0: nothing is sent and the item stays on the cursor
    // Compared only when a request is expected. Refused rows carry 0 here, which does not mean
    // slot 0.
    int target;
};
// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.what; }

// The fixture already derives from the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class DropTable : public CarriedItemTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTable, SendsTheCodeOrKeepsTheItem)
{
    const DropCase& c = GetParam();
    if (c.prepare)
        c.prepare(Own(), Block());
    // Every row carries 4 pieces of item 22. The rows that drop onto a filled quick entry depend
    // on this count.
    g_CursorItem.Pick(22, c.place, c.source, 4);
    c.drop();
    // A refusal must leave all three states alone: no request, the item still on the cursor and no
    // pending move. Losing the item here would take it from the player without a request.
    if (c.code == 0) {
        EXPECT_EQ(SentMoves(), 0);
        EXPECT_EQ(g_CursorItem.GetItemId(), 22);
        EXPECT_EQ(g_PendingMove.GetMoveCode(), 0);
        return;
    }
    // An accepted drop sends one request and empties the cursor at once. From then on the pending
    // move holds the item and both slot numbers.
    EXPECT_EQ(SentMoves(), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(g_PendingMove.GetMoveCode(), c.code);
    EXPECT_EQ(g_PendingMove.GetItemId(), 22);
    EXPECT_EQ(g_PendingMove.GetFromSlot(), c.source);
    EXPECT_EQ(g_PendingMove.GetToSlot(), c.target);
}

// These helpers only build the drop. It runs when the test calls c.drop(), long after the helper
// returned, so the slot is captured by value.
auto Inv(int slot) { return [slot] { g_CursorItem.DropToInventory(slot); }; }
auto Store(int slot) { return [slot] { g_CursorItem.DropToStorage(slot); }; }
auto Quick(int slot) { return [slot] { g_CursorItem.DropToQuickSlot(slot); }; }
// Puts one piece of item 61 in the slot, an id other than the carried 22, so the drop meets a
// foreign item.
auto Occupy(int slot)
{
    return [slot](CCharRecord* r, BYTE*) { CCharData::SetInvenSlot(r, slot, 61, 1); };
}

// Slot 27 is the last one that takes a drop and 28 is refused, although the inventory array has 30
// slots. Equal slot numbers are refused even between different places, as storage 4 to inventory 4
// shows. Equipment and quick items need an empty inventory slot.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropTable,
    ::testing::Values(
        DropCase{"InventoryOnSlot5", kPlaceInventory, 2, nullptr, Inv(5), kMoveInInventory, 5},
        DropCase{"InventoryOnItsOwnSlot", kPlaceInventory, 2, nullptr, Inv(2), 0, 0},
        DropCase{"InventoryOnSlot28", kPlaceInventory, 2, nullptr, Inv(28), 0, 0},
        DropCase{"InventoryOnSlot27", kPlaceInventory, 2, nullptr, Inv(27), kMoveInInventory, 27},
        DropCase{"EquipmentOnEmptySlot", kPlaceEquipment, 3, nullptr, Inv(7), kMoveEquipmentToInventory, 7},
        DropCase{"EquipmentOnOccupiedSlot", kPlaceEquipment, 3, Occupy(7), Inv(7), 0, 0},
        DropCase{"StorageToInventory", kPlaceStorage, 4, nullptr, Inv(9), kMoveStorageToInventory, 9},
        DropCase{"StorageToSameNumberedSlot", kPlaceStorage, 4, nullptr, Inv(4), 0, 0},
        DropCase{"QuickToEmptySlot", kPlaceQuick, 1, nullptr, Inv(0), kMoveQuickToInventory, 0},
        DropCase{"QuickToOccupiedSlot", kPlaceQuick, 1, Occupy(0), Inv(0), 0, 0},
        DropCase{"WorkSlotToInventorySendsSource0", kPlaceWorkSlot, 0, nullptr, Inv(3), kMoveWorkSlotToInventory, 3},
        DropCase{"MoneyOnInventory", kPlaceMoney, -1, nullptr, Inv(3), 0, 0},
        DropCase{"InventoryToStorage", kPlaceInventory, 2, nullptr, Store(6), kMoveToStorage, 6},
        DropCase{"InventoryToTakenStorage",
                 kPlaceInventory, 2, [](CCharRecord*, BYTE* b) { CCharData::SetStorageSlot(b, 6, 61, 1); }, Store(6),
                 0, 0},
        DropCase{"StorageToStorage", kPlaceStorage, 1, nullptr, Store(2), kMoveStorageToStorage, 2},
        DropCase{"StorageToItsOwnEntry", kPlaceStorage, 1, nullptr, Store(1), 0, 0},
        DropCase{"QuickToStorage", kPlaceQuick, 1, nullptr, Store(2), 0, 0},
        DropCase{"StorageEntryPastTheCabinet", kPlaceStorage, 1, nullptr, Store(20), 0, 0},
        DropCase{"QuickToQuick", kPlaceQuick, 1, nullptr, Quick(3), kMoveQuickToQuick, 3},
        DropCase{"QuickToItself", kPlaceQuick, 1, nullptr, Quick(1), 0, 0},
        DropCase{"QuickToNinePiecesOfIt",
                 kPlaceQuick, 1,
                 [](CCharRecord* r, BYTE*) {
                     // The entry holds the same item, so only the count of 9 can be the ground for
                     // refusing the drop.
                     CCharData::SetQuickId(r, 3, 22);
                     CCharData::SetQuickCount(r, 3, 9);
                 },
                 Quick(3), 0, 0},
        DropCase{"QuickToEightPiecesOfIt",
                 kPlaceQuick, 1,
                 [](CCharRecord* r, BYTE*) {
                     CCharData::SetQuickId(r, 3, 22);
                     // 8 pieces pass even though 4 more are carried. The limit looks at the pieces
                     // already in the entry, not at the sum of 12.
                     CCharData::SetQuickCount(r, 3, 8);
                 },
                 Quick(3), kMoveQuickToQuick, 3},
        DropCase{"QuickToEntry4", kPlaceQuick, 1, nullptr, Quick(4), 0, 0},
        // An item without a definition counts as equipment, which the quick bar refuses.
        DropCase{"UnknownInventoryItemToQuick", kPlaceInventory, 2, nullptr, Quick(0), 0, 0}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.what); });

TEST_F(CarriedItemTest, StoringWithNineJunoShowsTheMessageAndSendsNothing)
{
    // The fee is 10, so 9 is the highest amount that is refused.
    Own()->SetI32(kRecMoney, 9);
    g_CursorItem.Pick(22, kPlaceInventory, 2, 1);
    g_CursorItem.DropToStorage(0);
    EXPECT_EQ(SentMoves(), 0);
    EXPECT_EQ(g_CursorItem.GetItemId(), 22);
    EXPECT_NE(std::string(m_line.GetText()).size(), 0u);
    // The refusal left the item on the cursor, so the same drop can be repeated without a new
    // Pick. Having exactly the fee is enough.
    Own()->SetI32(kRecMoney, 10);
    g_CursorItem.DropToStorage(0);
    EXPECT_EQ(SentMoves(), 1);
    EXPECT_EQ(g_PendingMove.GetMoveCode(), kMoveToStorage);
}

// The refusal has no English twin: an English-locale player reads the Korean.
TEST_F(CarriedItemTest, TheStorageFeeRefusalIsKoreanInAnEnglishLocale)
{
    localetest::SetLocale("00000409");
    Own()->SetI32(kRecMoney, 9);
    g_CursorItem.Pick(22, kPlaceInventory, 2, 1);
    g_CursorItem.DropToStorage(0);
    // The message line holds code page 949 bytes while the literal here is UTF-8, so the expected
    // text is converted before the comparison.
    EXPECT_EQ(std::string(m_line.GetText()), Utf8ToCp949("돈이 부족해서 아이템을 보관할수가 없습니다."));
}

TEST_F(CarriedItemTest, AnEquippedItemRefusedByAnOccupiedSlotReturnsOnRelease)
{
    CCharData::SetInvenSlot(Own(), 7, 61, 1);
    // For equipment the last argument is the value kept in the equipment slot, here 55, and it
    // must survive the way back.
    g_CursorItem.Pick(30, kPlaceEquipment, 3, 55);
    g_CursorItem.DropToInventory(7);
    EXPECT_EQ(g_CursorItem.GetItemId(), 30);
    // The refused drop alone does not move the item back. The release does that, and it restores
    // slot 3 from the source that Pick recorded.
    CarriedItemRelease(layer.get(), 100, 100, 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(CCharData::GetEquipId(Own(), 3), 30);
    EXPECT_EQ(CCharData::GetEquipValue(Own(), 3), 55);
    // Going back changes only the client's own slots. Since no move was sent, there is nothing to
    // cancel by a request.
    EXPECT_EQ(SentMoves(), 0);
}

TEST_F(CarriedItemTest, MoneyStaysOnTheCursorAfterTheRelease)
{
    // Money is picked with source -1, so there is no slot to return it to and it has to stay on
    // the cursor with its amount.
    g_CursorItem.Pick(100, kPlaceMoney, -1, 500);
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(g_CursorItem.GetItemId(), 100);
    EXPECT_EQ(g_CursorItem.GetCount(), 500);
}

TEST_F(CarriedItemTest, AnItemOnItsWayToTheGroundDoesNotGoBack)
{
    g_CursorItem.Pick(22, kPlaceInventory, 5, 1);
    // Setting a drop cell marks the item as on its way to the ground. ReturnToSource then leaves
    // it alone, otherwise it would land in slot 5 as well.
    g_CursorItem.SetDropCell(251, 250);
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(g_CursorItem.GetItemId(), 22);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 5), 0);
}

TEST_F(CarriedItemTest, ReturnToSourcePutsTheItemBackByPlace)
{
    g_CursorItem.Pick(22, kPlaceStorage, 3, 2);
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(CCharData::GetStorageId(Block(), 3), 22);
    g_CursorItem.Pick(23, kPlaceQuick, 2, 5);
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(CCharData::GetQuickId(Own(), 2), 23);
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 2), 5);
    // The work slot is a single item in g_CharData. The source number 6 is not an index there but
    // is stored with the item as its slot.
    g_CursorItem.Pick(24, kPlaceWorkSlot, 6, 7);
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(g_CharData.GetWorkItemId(), 24);
    EXPECT_EQ(g_CharData.GetWorkItemSlot(), 6);
    // g_CharData outlives the test, so the work item is cleared by hand.
    g_CharData.SetWorkItem(0, 0, 0);
    // A slot beyond its table is not written.
    g_CursorItem.Pick(25, kPlaceInventory, 30, 1);
    // The cursor is emptied even though slot 30 lies past the last slot, 29. The item is then in
    // neither place.
    g_CursorItem.ReturnToSource();
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
}

TEST_F(CarriedItemTest, ARefusedAnswerUndoesThePendingMove)
{
    g_CursorItem.Pick(22, kPlaceInventory, 4, 3);
    g_CursorItem.DropToInventory(9);
    ASSERT_EQ(g_PendingMove.GetMoveCode(), kMoveInInventory);
    // The undo writes item and count back from the pending move, because the cursor has been empty
    // since the drop. It does not end the move, which is what ClearMove is for.
    g_PendingMove.UndoPendingMove();
    EXPECT_EQ(CCharData::GetInvenId(Own(), 4), 22);
    EXPECT_EQ(CCharData::GetInvenCount(Own(), 4), 3);
    g_PendingMove.ClearMove();
    EXPECT_EQ(g_PendingMove.GetMoveCode(), 0);
    g_PendingMove.UndoPendingMove();  // nothing pending: nothing changes
    EXPECT_EQ(CCharData::GetInvenId(Own(), 0), 0);
}

TEST_F(CarriedItemTest, TheAnswerOperationsSwapAddAndTake)
{
    CCharData::SetInvenSlot(Own(), 2, 61, 1);
    // The arguments are source, target, item and count. Item 22 goes into slot 2, and the 61 found
    // there moves to slot 5 instead of being overwritten.
    g_CursorItem.MoveInInventory(5, 2, 22, 3);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 2), 22);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 5), 61);
    g_CursorItem.MoveInInventory(-1, 2, 22, 3);  // outside the inventory: nothing
    // The first call fills the empty entry with one piece, the second adds a piece, and the third
    // changes nothing because 23 is not the item in the entry. The count ends at 2.
    g_CursorItem.AddToQuickSlot(1, 22, 0);
    g_CursorItem.AddToQuickSlot(1, 22, 0);
    g_CursorItem.AddToQuickSlot(1, 23, 0);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 1), 22);
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 1), 2);
    // Before each take the pending move is given the count that the entry holds. Taking from 2
    // leaves 1, and taking from 1 clears the id as well.
    g_PendingMove.SetMove(22, kPlaceQuick, 1, 0, 2);
    g_CursorItem.TakeFromQuickSlot(1);
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 1), 1);
    g_PendingMove.SetMove(22, kPlaceQuick, 1, 0, 1);
    g_CursorItem.TakeFromQuickSlot(1);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 1), 0);
}

TEST_F(CarriedItemTest, RemovingAnInventorySlotShiftsTheRestUp)
{
    // Slot n holds item n + 1, so each id tells where it came from. Removing slot 27 drops item
    // 28, moves 29 and 30 up by one and leaves slot 29 empty.
    for (int n = 0; n < 30; ++n)
        CCharData::SetInvenSlot(Own(), n, 1 + n, 1);
    CCursorItem::RemoveFromInventory(27);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 27), 29);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 28), 30);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 29), 0);
    CCursorItem::RemoveFromInventory(30);  // past the inventory: nothing
    EXPECT_EQ(CCharData::GetInvenId(Own(), 28), 30);
}

TEST_F(CarriedItemTest, ASkillDraggedOntoKey6LeavesKey9AndReportsIt)
{
    // Key 9 already holds the skill. A skill sits on one key at a time, so dropping it on key 6
    // has to empty key 9.
    CCharData::SetQuickId(Own(), 9, 14);
    CCharData::SetQuickCount(Own(), 9, 3);
    g_CursorSkill.Pick(14, kPlaceSkill, 0, 3);
    g_CursorSkill.DropToHotKey(6);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 9), 0);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 6), 14);
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 6), 3);
    EXPECT_EQ(g_CursorSkill.GetSkillId(), 0);
    // Clearing the old key and filling the new one are reported together by a single command.
    ASSERT_EQ(SentCommands(), std::vector<int>{52});
    // Skill ids below 2 are never put on a key; entries outside 4-9 take no drop.
    CCursorSkill::SetHotKey(5, 1, 1);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 5), 0);
    g_CursorSkill.Pick(14, kPlaceSkill, 0, 3);
    // Entry 3 belongs to the items. Skills go on 4 to 9, while an item dropped on entry 4 is
    // refused in the drop table.
    g_CursorSkill.DropToHotKey(3);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 3), 0);
}

TEST_F(CarriedItemTest, AReleaseOverNoWindowDropsOnTheWorldThenReturns)
{
    CentreOnCell(250, 250);
    CCharData::SetInvenSlot(Own(), 5, 0, 0);
    g_CursorItem.Pick(22, kPlaceInventory, 5, 1);
    g_CursorSkill.Pick(14, kPlaceSkill, 0, 1);
    // Item and skill are both on their cursors, and one release has to deal with both. The skill
    // is simply let go, while the item is tried on the world first and returned only after that
    // fails.
    CarriedItemRelease(layer.get(), 400, 251, 0);
    EXPECT_EQ(g_CursorSkill.GetSkillId(), 0);
    // An item without a definition cannot go onto the ground: back to its slot.
    EXPECT_EQ(SentCommands(), std::vector<int>{});
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 5), 22);
}

}  // namespace
}  // namespace objtest
