// The object layer's handlers of the world messages: valid bodies do what the
// protocol says; hostile ones (cells off the map, slots past their tables, unknown
// ids, counts and lengths that lie) change only what they may and never read or
// write outside a table.
#include "tests/world/LocaleTestUtil.h"
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/net/WireBytes.h"
#include "client/world/LangText.h"
#include "client/ingame/MessageLine.h"
#include "platform/Text.h"
#include "platform/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace objtest {
namespace {

using Bytes = std::vector<BYTE>;

// Builds wire messages byte by byte and hands them straight to the layer's handlers. Deliver reads
// the fixed part of a message into the one shared body buffer, so a returned body is good only
// until the next Deliver; records behind the fixed part stay in the queue for the handler to read.
// The helpers that count go over a whole table, so a test also notices changes in places it didn't
// expect.
class Messages : public MessageTest {
public:
    // The default cell is two to the right of the own character at (250, 250). The name is written
    // into the record after the spawn, together with its terminator, so an empty name is possible
    // too.
    CCharObj* AddPlayer(int id = kOtherPlayer, int x = 252, int y = 250, const char* name = "Bob")
    {
        CCharObj* c = layer->AddChar(id, x, y, kHeroType, 0, 0, 0);
        if (c)
            std::memcpy(c->GetRecord()->aby + kRecName, name, std::strlen(name) + 1);
        return c;
    }
    // A member watched, and its status record (HP 90, ESP 80, then 1-4) received.
    void WatchWithStatus(int id)
    {
        // The member has to be on the list before its status arrives, because status and names are
        // filed by member. Watching also sends a request, so Sent() is no longer empty after this
        // helper.
        layer->OnGroupWatch(Deliver(Msg().U8(63).U16(unsigned(id)), 2));
        Msg status;
        status.U16(unsigned(id)).U16(90).U16(80).U16(1).U16(2).U16(3).U16(4).U16(0);
        // Eight words make 16 bytes for the one member, and 64 zero bytes fill up the 80 that are
        // copied. The block goes directly into the body buffer, without passing through the
        // message queue.
        status.Fill(64, 0);
        std::memcpy(g_abyRecvBody, status.b.data(), 80);
        layer->OnGroupStatus(g_abyRecvBody);
    }
    CCharObj* AddSlug(int id = kMonster, int x = 251, int y = 251) { return layer->AddChar(id, x, y, kSlugType, 0, 0, 0); }
    // Goes through the whole pool instead of calling FindChar, since a single found character
    // would not reveal a second one with the same id.
    int CountChars(int id) const
    {
        int n = 0;
        for (int i = 0; i < kCharPoolSize; ++i)
            if (layer->GetPoolChar(i)->IsActive() && layer->GetPoolChar(i)->GetObjId() == id)
                ++n;
        return n;
    }
    // Counts cells that hold an item, not the items in them: the comparison adds 1 per cell
    // whatever its stack size.
    int CountGroundItems() const
    {
        int n = 0;
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x)
                n += layer->GetGroundItemId(x, y) != 0;
        return n;
    }
    // Puts an item on every cell, so that each cell a handler clears shows up as one missing from
    // CountGroundItems.
    void FillGround()
    {
        for (int y = 0; y < kMapCells; ++y)
            for (int x = 0; x < kMapCells; ++x)
                layer->SetGroundItem(x, y, 61, 1);
    }
    // The centre and the record count are the six body bytes; the records follow in the queue. The
    // layer remembers the centre, so what a refresh clears depends on the refresh before it.
    void Refresh(int x, int y, const std::vector<Bytes>& records = {})
    {
        Msg m;
        m.U8(10).U16(x).U16(y).U16(unsigned(records.size()));
        for (const Bytes& r : records)
            m.b.insert(m.b.end(), r.begin(), r.end());
        layer->OnAreaRefresh(Deliver(m, 6));
    }
    // One refresh record is 11 bytes: four words and three single bytes, the last of them the
    // state.
    static Bytes Record(int id, int x, int y, int type, int state = 0)
    {
        return Msg().U16(id).U16(x).U16(y).U16(type).U8(0).U8(0).U8(state);
    }
    // A command-30 message: kind, two unread bytes, m, then the rest.
    void Battle(int kind, const Bytes& rest, int m = -1)
    {
        Msg msg;
        // With the default of -1 the length byte tells the true size of the rest. A test passes
        // its own m to announce a length that differs from what follows.
        msg.U8(30).U8(kind).U16(0).U8(m < 0 ? unsigned(rest.size()) : unsigned(m));
        msg.b.insert(msg.b.end(), rest.begin(), rest.end());
        layer->OnBattleCommand(Deliver(msg, 4));
    }
    // The record is 22 bytes long, which AShortRestRunsNoHandler relies on when it announces 21.
    // The 7 is what an own attacker ends up with as experience.
    static Bytes HitResult(int victim, int attacker, int hp, int damage, int fatal = 0)
    {
        return Msg().U8(2).U16(victim).U16(attacker).U16(0).U16(0).U16(hp).U16(unsigned(damage)).U32(7).U32(8).U8(fatal);
    }
};

// ---- Area refresh ---------------------------------------------------------------------------------

TEST_F(Messages, TheFirstRefreshClearsTheWholeWindowClippedToTheMap)
{
    FillGround();
    Refresh(0, 0);
    // The window reaches 13 cells to each side of its centre, 27 x 27 in all. Around (0, 0) only 0
    // to 13 lies on the map in each direction, which leaves 14 x 14 cells to clear.
    EXPECT_EQ(CountGroundItems(), kMapCells * kMapCells - 14 * 14);
    EXPECT_EQ(layer->GetGroundItemId(13, 13), 0);
    EXPECT_EQ(layer->GetGroundItemId(14, 13), 61);
    EXPECT_EQ(layer->GetWarpX(), 0);
}

TEST_F(Messages, ARefreshOneCellRightClearsExactlyTheNewColumn)
{
    Refresh(250, 250);
    // The ground is filled after the first refresh, so only what the second one clears is counted.
    FillGround();
    Refresh(251, 250);
    // The window moves from columns 237-263 to 238-264. Column 264 is the only new one, and its
    // rows 237 to 263 are the 27 cleared cells; the row above, 236, must keep its item.
    EXPECT_EQ(CountGroundItems(), kMapCells * kMapCells - 27);
    for (int y = 237; y < 264; ++y)
        EXPECT_EQ(layer->GetGroundItemId(264, y), 0) << y;
    EXPECT_EQ(layer->GetGroundItemId(264, 236), 61);
}

TEST_F(Messages, ARefreshUpAndLeftClearsTheTopStripAndTheLeftStrip)
{
    Refresh(250, 250);
    FillGround();
    Refresh(248, 247);
    // The window moves to columns 235-261 and rows 234-260. Rows 234 to 236 are new over the full
    // width, 27 * 3 = 81 cells. Columns 235 and 236 are new in the remaining rows 237 to 260, 2 *
    // 24 = 48 cells. The corner where the strips meet is counted once.
    EXPECT_EQ(CountGroundItems(), kMapCells * kMapCells - (27 * 3 + 2 * 24));
}

TEST_F(Messages, AFarRefreshClearsNothingButStoresItsCentre)
{
    Refresh(250, 250);
    FillGround();
    // A jump of 40 cells leaves no overlap between the old window, columns 237-263, and the new
    // one, 277-303. Unlike the very first refresh, this one clears nothing.
    Refresh(290, 250);
    EXPECT_EQ(CountGroundItems(), kMapCells * kMapCells);
    EXPECT_EQ(layer->GetWarpX(), 290);
}

TEST_F(Messages, RefreshRecordsAddTheUnknownAndNeverASecondOwnCharacter)
{
    // Four cases in one message: the own id at another cell, a cell off the map, a good record,
    // and a type without a definition. The good one comes after a refused one, to show that a
    // refusal skips one record and doesn't end the loop.
    Refresh(250, 250, {Record(kOwnId, 240, 240, kHeroType), Record(kMonster, 9000, 3, kSlugType),
                       Record(4002, 255, 255, kSlugType, 1), Record(4003, 256, 255, 999)});
    EXPECT_EQ(CountChars(kOwnId), 1);
    EXPECT_EQ(layer->GetMyChar(), me);
    EXPECT_EQ(layer->FindChar(kMonster), nullptr) << "a cell off the map adds nothing";
    CCharObj* lying = layer->FindChar(4002);
    ASSERT_NE(lying, nullptr) << "the rest of the records still count";
    EXPECT_EQ(layer->FindChar(4003), nullptr);
}

TEST_F(Messages, ACountLargerThanTheRecordsStopsAtTheEnd)
{
    Msg m;
    // The message announces 65535 records but carries one whole record of 11 bytes and 5 bytes of
    // a second. The loop has to end on the bytes that are left, not on the count.
    m.U8(10).U16(250).U16(250).U16(65535);
    const Bytes r = Record(4002, 255, 255, kSlugType);
    m.b.insert(m.b.end(), r.begin(), r.end());
    m.b.insert(m.b.end(), r.begin(), r.begin() + 5);
    layer->OnAreaRefresh(Deliver(m, 6));
    EXPECT_EQ(CountChars(4002), 1);
}

TEST_F(Messages, ARefreshCentreOffTheMapKeepsTheStoredCentre)
{
    Refresh(250, 250);
    // 60000 fits the word on the wire but lies far outside the map, so the centre of the refresh
    // before must survive for the next comparison of windows.
    Refresh(60000, 250);
    EXPECT_EQ(layer->GetWarpX(), 250);
}

// ---- Steps ---------------------------------------------------------------------------------------------

TEST_F(Messages, AStepWithGaitTwoUpdatesTheBytesWithoutMoving)
{
    CCharObj* bob = AddPlayer();
    // The last byte is the gait. The step names cell 253, next to Bob's 252, so a handler that
    // ignored the gait would set him walking; rank 5 and colour 9 are still taken over.
    layer->OnCharStep(Deliver(Msg().U8(12).U16(kOtherPlayer).U16(253).U16(250).U16(kHeroType).U8(5).U8(9).U8(2), 11));
    EXPECT_EQ(bob->GetRecord()->GetClassRank(), 5);
    EXPECT_EQ(bob->GetRecord()->I32(kRecColour), 9);
    EXPECT_EQ(bob->GetState(), kCharStand);
}

TEST_F(Messages, StepsForTheOwnIdOrOffTheMapCreateNothing)
{
    // With the pool empty the own id is unknown too, so a step that created characters without
    // checking for it would bring in an own character here.
    layer->RemoveAllChars();
    layer->OnCharStep(Deliver(Msg().U8(12).U16(kOwnId).U16(253).U16(250).U16(kHeroType).U8(0).U8(0).U8(0), 11));
    EXPECT_EQ(CountChars(kOwnId), 0);
    layer->OnCharStep(Deliver(Msg().U8(12).U16(kMonster).U16(600).U16(250).U16(kSlugType).U8(0).U8(0).U8(0), 11));
    EXPECT_EQ(layer->FindChar(kMonster), nullptr);
    // The same step with a cell on the map does create the monster, which shows that the cell
    // alone stopped the one before.
    layer->OnCharStep(Deliver(Msg().U8(12).U16(kMonster).U16(260).U16(250).U16(kSlugType).U8(0).U8(0).U8(0), 11));
    EXPECT_NE(layer->FindChar(kMonster), nullptr);
}

// ---- Characters that go ----------------------------------------------------------------------------------

TEST_F(Messages, TheOwnCharacterNeverGoesByGoneOrLeftMessages)
{
    layer->OnCharGone(Deliver(Msg().U8(6).U16(kOwnId), 2));
    EXPECT_TRUE(me->IsActive());
    EXPECT_EQ(layer->GetMyChar(), me);
    // A battle announced with no participants is enough to enter battle mode, where the left
    // message is tried next.
    Deliver(Msg().U8(21).U16(3).U16(250).U16(250).U8(0), 7);
    layer->OnBattleStart(g_abyRecvBody);
    layer->EnterBattle(layer->GetBattleBlock());
    // The own character is asked for again after entering the battle and not taken from `me`; the
    // checks below compare with this pointer, in the layer as well as in g_pMyChar.
    CCharObj* own = layer->GetMyChar();
    ASSERT_NE(own, nullptr);
    layer->OnBattleLeft(Deliver(Msg().U8(25).U16(kOwnId), 2));
    EXPECT_TRUE(own->IsActive());
    EXPECT_EQ(layer->GetMyChar(), own);
    EXPECT_EQ(g_pMyChar, own);
}

// ---- Battles -----------------------------------------------------------------------------------------------

TEST_F(Messages, ABattleAnnouncementKeepsTwelveParticipants)
{
    Msg m;
    m.U8(21).U16(4).U16(250).U16(250).U8(13);
    // Thirteen entries of 9 bytes each: id, type, one byte, a word and the side. All must be read
    // off the queue, though only twelve are kept.
    for (int i = 0; i < 13; ++i)
        m.U16(4100 + i).U16(kSlugType).U8(0).U16(0).U16(4100 + i);
    layer->OnBattleStart(Deliver(m, 7));
    EXPECT_EQ(GetMessageBytesLeft(), 0);
    const BYTE* block = layer->GetBattleBlock();
    // Entries start at byte 16 of the block, 9 bytes apart, so the twelfth is at 16 + 9 * 11 = 115
    // and holds id 4100 + 11. Since byte 12 still says 13, a loop over the block has to stop at
    // twelve by itself.
    EXPECT_EQ(GetU16(block + 16 + 9 * 11), 4111u);
    EXPECT_EQ(block[12], 13) << "the count as announced";
}

TEST_F(Messages, BattleParticipantsAppearByPositionAndStepWithTheirSide)
{
    Msg m;
    m.U8(21).U16(4).U16(250).U16(250).U8(2).U16(4100).U16(kSlugType).U8(0).U16(0).U16(4100);
    m.U16(kOwnId).U16(kHeroType).U8(0).U16(0).U16(kOwnId);
    layer->OnBattleStart(Deliver(m, 7));
    layer->EnterBattle(layer->GetBattleBlock());
    // The announcement only lists the participants; the monster is first looked for after a
    // position message for it. The type and side aren't in that message and come from the stored
    // entry, so the order is announce, enter, position.
    layer->OnBattlePosition(Deliver(Msg().U8(20).U8(4).U16(4100).U16(4).U16(255).U16(255), 8, true));
    CCharObj* slug = layer->FindChar(4100);
    ASSERT_NE(slug, nullptr);
    EXPECT_EQ(GetU16(slug->GetGroupTable()), 4100u) << "the side of its entry";
    EXPECT_EQ(CountChars(kOwnId), 1);
    layer->OnBattlePosition(Deliver(Msg().U8(20).U8(4).U16(kOwnId).U16(4).U16(256).U16(256), 8, true));
    EXPECT_EQ(CountChars(kOwnId), 1) << "no second own character";
    layer->OnBattleStep(Deliver(Msg().U8(22).U16(kOwnId).U16(258).U16(258).U8(0), 7));
    EXPECT_EQ(CountChars(kOwnId), 1);
    // Both coordinates are off the map, and the character must stay at the 255 it got from the
    // earlier position.
    layer->OnBattlePosition(Deliver(Msg().U8(20).U8(4).U16(4100).U16(4).U16(0xFFFF).U16(9999), 8, true));
    EXPECT_EQ(slug->GetCellX(), 255) << "a position off the map is dropped";
}

TEST_F(Messages, TheLastOpponentLeavingWinsTheBattle)
{
    Msg m;
    // The monster is the only entry, so its leaving takes away the last opponent. Result 1 is a
    // battle won; an own death gives 2.
    m.U8(21).U16(4).U16(250).U16(250).U8(1).U16(4100).U16(kSlugType).U8(0).U16(0).U16(4100);
    layer->OnBattleStart(Deliver(m, 7));
    layer->EnterBattle(layer->GetBattleBlock());
    layer->OnBattlePosition(Deliver(Msg().U8(20).U8(4).U16(4100).U16(4).U16(255).U16(255), 8, true));
    ASSERT_NE(layer->FindChar(4100), nullptr);
    layer->OnBattleLeft(Deliver(Msg().U8(25).U16(4100), 2));
    EXPECT_EQ(layer->FindChar(4100), nullptr);
    EXPECT_EQ(layer->GetBattleResult(), 1);
}

TEST_F(Messages, EnteringABattleForgetsTheGroundItemsOfEveryCell)
{
    // The four corners and a cell beside the own character. Corners would show a loop that stops
    // one short or that clears just the window around the battle.
    const int cells[][2] = {{0, 0}, {kMapCells - 1, 0}, {251, 250}, {0, kMapCells - 1}, {kMapCells - 1, kMapCells - 1}};
    for (const auto& c : cells)
        layer->SetGroundItem(c[0], c[1], 3, 2);
    layer->OnBattleStart(Deliver(Msg().U8(21).U16(4).U16(250).U16(250).U8(0), 7));
    layer->EnterBattle(layer->GetBattleBlock());
    ASSERT_TRUE(layer->IsBattleMode());
    for (const auto& c : cells) {
        EXPECT_EQ(layer->GetGroundItemId(c[0], c[1]), 0) << c[0] << "," << c[1];
        EXPECT_EQ(layer->GetGroundItemCount(c[0], c[1]), 0) << c[0] << "," << c[1];
    }
}

TEST_F(Messages, AHitResultWithDamageSetsHpAndAMissLeavesIt)
{
    CCharObj* slug = AddSlug();
    Battle(1, HitResult(kMonster, kOwnId, 12, 5));
    EXPECT_EQ(slug->GetHp(), 12);
    EXPECT_EQ(Own()->GetExperience(), 7) << "the own attacker's experience from the message";
    // The second result carries HP 3 but damage 0. Without damage the HP in the message is
    // ignored, so 12 stays.
    Battle(1, HitResult(kMonster, kOwnId, 3, 0));
    EXPECT_EQ(slug->GetHp(), 12);
}

TEST_F(Messages, AFatalMissOnTheOwnCharacterSetsTheDeadFlagOnly)
{
    AddSlug();
    Own()->SetI32(kRecHp, 40);
    // HP 0 and the fatal byte come with damage 0. As in any miss the HP of 40 is kept, so the dead
    // flag can't be worked out from HP and has to be read by itself.
    Battle(1, HitResult(kOwnId, kMonster, 0, 0, 1));
    EXPECT_TRUE(layer->IsDead());
    EXPECT_EQ(Own()->GetHp(), 40);
}

TEST_F(Messages, AShortRestRunsNoHandler)
{
    CCharObj* slug = AddSlug();
    Battle(1, HitResult(kMonster, kOwnId, 12, 5));
    ASSERT_EQ(slug->GetHp(), 12);
    // The same record with m one short: the stale byte behind it is never taken.
    Battle(1, HitResult(kMonster, kOwnId, 20, 5), 21);
    EXPECT_EQ(slug->GetHp(), 12);
    Battle(1, {}, 0);
    Battle(1, Msg().U8(3).U16(1), 3) ;
    EXPECT_EQ(slug->GetHp(), 12);
    // A rest that is too short is dropped and the game goes on, whereas a kind without a handler
    // ends it, as the next test shows.
    EXPECT_EQ(g_bQuitPosted, 0);
}

TEST_F(Messages, AKindWithoutHandlerEndsTheGame)
{
    // SetUp clears the quit flag, so a value other than 0 can only come from this message.
    Battle(8, {});
    EXPECT_NE(g_bQuitPosted, 0);
}

TEST_F(Messages, AnOwnDeathWithNoLossesOnlyDecidesTheBattle)
{
    AddSlug();
    CCharData::SetEquipSlot(Own(), 0, 5, 5);
    CCharData::SetInvenSlot(Own(), 0, 6, 1);
    Own()->SetI32(kRecMoney, 100);
    Own()->SetI32(kRecExperience, 50);
    // After victim and killer come three slot bytes, the experience and, after one more byte, the
    // money. Here 255 stands for no slot and 0xFFFF for no amount: equipment, inventory, money and
    // experience all stay, and only the result changes.
    layer->OnDeath(Deliver(Msg().U8(31).U16(kOwnId).U16(kMonster).U8(255).U8(255).U8(255).U16(0xFFFF).U8(0)
                               .U16(0xFFFF).U8(0).U8(0).U8(0), 15));
    EXPECT_EQ(layer->GetBattleResult(), 2);
    EXPECT_EQ(CCharData::GetEquipId(Own(), 0), 5);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 0), 6);
    EXPECT_EQ(Own()->GetMoney(), 100);
    EXPECT_EQ(Own()->GetExperience(), 50);
}

TEST_F(Messages, AnOwnDeathWithHostileSlotsClearsOnlyRealSlotsAndClampsAtZero)
{
    AddSlug();
    // Each inventory slot is filled first, so the count below shows exactly how many the message
    // emptied.
    for (int i = 0; i < kInvenSlots; ++i)
        CCharData::SetInvenSlot(Own(), i, 6, 1);
    Own()->SetI32(kRecMoney, 100);
    // Of the slot bytes 11, 30 and 29 only 29 empties an inventory slot, since 30 is one past the
    // last. The money to lose, 500, is more than the 100 owned, so the result is 0 and not -400.
    layer->OnDeath(Deliver(Msg().U8(31).U16(kOwnId).U16(kMonster).U8(11).U8(30).U8(29).U16(10).U8(0).U16(500).U8(0)
                               .U8(0).U8(9), 15));
    int left = 0;
    for (int i = 0; i < kInvenSlots; ++i)
        left += CCharData::GetInvenId(Own(), i) != 0;
    EXPECT_EQ(left, kInvenSlots - 1);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 29), 0);
    EXPECT_EQ(Own()->GetMoney(), 0);
}

TEST_F(Messages, KillingAMonsterAddsItsExperience)
{
    AddSlug();
    // This is 15 below the largest 32-bit value. Adding 100 would wrap to a negative number, so
    // the sum has to stop at 0x7FFFFFFF.
    Own()->SetI32(kRecExperience, 0x7FFFFFF0);
    layer->OnDeath(Deliver(Msg().U8(31).U16(kMonster).U16(kOwnId).U8(255).U8(255).U8(255).U16(100).U8(0).U16(0xFFFF)
                               .U8(0).U8(0).U8(0), 15));
    EXPECT_EQ(Own()->GetExperience(), 0x7FFFFFFF) << "sums stay in 32 bits";
}

// ---- Marks ---------------------------------------------------------------------------------------------------

TEST_F(Messages, BattleMarksOffTheMapAreSkippedTheOthersKept)
{
    // The count is the body, and each mark is three words: number, x, y. The second mark is off
    // the map, but its six bytes still have to be read, or the third would start at the wrong
    // place.
    layer->OnBattleMarks(Deliver(Msg().U8(23).U16(3).U16(1).U16(260).U16(250).U16(2).U16(900).U16(1).U16(3).U16(261)
                                     .U16(250), 2));
    EXPECT_NE(layer->FindMark(1), nullptr);
    EXPECT_EQ(layer->FindMark(2), nullptr);
    EXPECT_NE(layer->FindMark(3), nullptr);
    layer->OnBattleMarkGone(Deliver(Msg().U8(24).U16(1).U32(0), 6));
    EXPECT_EQ(layer->FindMark(1), nullptr);
    layer->OnBattleMark(Deliver(Msg().U8(20).U8(3).U16(0).U16(260).U16(250), 6, true));
    EXPECT_EQ(layer->FindMark(0), nullptr) << "mark number 0 is ignored";
}

// ---- Ground items and the pending move ------------------------------------------------------------------------

TEST_F(Messages, AnswersWithNothingPendingChangeNothing)
{
    CCharData::SetEquipSlot(Own(), 0, 5, 5);
    CCharData::SetInvenSlot(Own(), 0, 6, 1);
    // Each of these codes accepts some kind of move. Without a pending one there is nothing to say
    // which item or slots are meant, so neither the record nor the cursor may change.
    for (int code : {1, 3, 5, 17})
        layer->OnItemMoveAnswer(code);
    layer->OnDropAnswer(1);
    layer->OnGiveAnswer(1);
    layer->OnMoneyRefused(12);
    EXPECT_EQ(CCharData::GetEquipId(Own(), 0), 5);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 0), 6);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
}

TEST_F(Messages, AnInventoryMoveAppliesOnlyToItsOwnAnswer)
{
    CCharData::SetInvenSlot(Own(), 4, 61, 3);
    // The answer brings only a code, so the item, slots and count it applies come from
    // g_PendingMove. That has to be filled in besides sending the request, which sets the pending
    // command to 45.
    g_PendingMove.SetMove(61, kPlaceInventory, 4, 9, 3);
    layer->SendItemMove(17, 61, 3, 4, 9);
    ASSERT_EQ(layer->GetPendingCommand(), 45);
    layer->OnItemMoveAnswer(3);  // another request's answer
    EXPECT_EQ(CCharData::GetInvenId(Own(), 9), 0);
    layer->OnItemMoveAnswer(19);
    EXPECT_EQ(layer->GetPendingCommand(), 45) << "19 changes nothing";
    layer->OnItemMoveAnswer(17);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 9), 61);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 4), 0);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
}

TEST_F(Messages, AnswersNineteenToTwentyTwoChangeNothing)
{
    // The smith's work slot to the inventory: 21 accepted and 22 alike leave the move as it is.
    CCharData::SetInvenSlot(Own(), 3, 0, 0);
    g_CursorItem.Reset();
    for (int code : {19, 20, 21, 22}) {
        // The move is set up and sent anew for each code, so a code that wrongly ended it would
        // not spoil the check of the next one.
        g_PendingMove.SetMove(61, kPlaceWorkSlot, 0, 3, 1);
        layer->SendItemMove(21, 61, 1, 0, 3);
        layer->OnItemMoveAnswer(code);
        EXPECT_EQ(layer->GetPendingCommand(), 45) << code;
        EXPECT_EQ(g_PendingMove.GetItemId(), 61) << code;
        EXPECT_EQ(g_CursorItem.GetItemId(), 0) << code << " put nothing back";
        EXPECT_EQ(CCharData::GetInvenId(Own(), 3), 0) << code;
    }
}

TEST_F(Messages, OwnMoneyPickedUpLeavesTheWaitingDropAndRefusal11EndsItShowingNothing)
{
    g_bMoneyOnCursor = 1;
    // The 50 are on the cursor and in the pending move at once, the state while a drop waits for
    // the server. Command 17 covers several money messages, so the pick-up of 20 that follows must
    // not be taken for the drop's answer.
    g_CursorItem.Pick(100, kPlaceMoney, -1, 50);
    g_PendingMove.SetMove(100, kPlaceMoney, -1, -1, 50);
    layer->SendDropMoney(100, 50, 252, 250);
    ASSERT_EQ(layer->GetPendingCommand(), 17);
    const int money = Own()->GetMoney();
    layer->OnMoneyPickedUp(Deliver(Msg().U8(17).U8(3).U16(kOwnId).U16(0).U16(20).U16(251).U16(250), 10, true));
    EXPECT_EQ(Own()->GetMoney(), money + 20);
    EXPECT_EQ(g_PendingMove.GetItemId(), 100) << "a pick-up is not the drop's answer";
    EXPECT_EQ(layer->GetPendingCommand(), 17);
    // The refusal ends only the waiting request. The cursor keeps its 50, and the own money keeps
    // the 20 gained meanwhile.
    layer->OnMoneyRefused(11);
    EXPECT_EQ(layer->GetPendingCommand(), 0) << "11 is the drop's answer";
    EXPECT_EQ(g_CursorItem.GetItemId(), 100) << "11 leaves the money on the cursor";
    EXPECT_EQ(g_CursorItem.GetCount(), 50);
    EXPECT_EQ(Own()->GetMoney(), money + 20);
    g_bMoneyOnCursor = 0;
    g_CursorItem.Reset();
}

TEST_F(Messages, AStorageAnswerTakesTheFeeDownToZero)
{
    CCharData::SetInvenSlot(Own(), 2, 61, 1);
    Own()->SetI32(kRecMoney, 6);
    g_PendingMove.SetMove(61, kPlaceInventory, 2, 3, 1);
    layer->SendItemMove(5, 61, 1, 2, 3);
    // For answer 5 the target slot 3 is one of the storage, which lies in the character's extra
    // block and not in its record. Taking the fee from a purse of 6 leaves exactly 0, and the item
    // still moves.
    layer->OnItemMoveAnswer(5);
    EXPECT_EQ(Own()->GetMoney(), 0);
    EXPECT_EQ(CCharData::GetStorageId(me->GetExtraBlock(), 3), 61);
}

TEST_F(Messages, AnAcceptedDropPutsTheItemOnItsCell)
{
    CCharData::SetInvenSlot(Own(), 7, 61, 2);
    g_PendingMove.SetMove(61, kPlaceInventory, 7, 0, 2);
    // The answer to a drop carries no coordinates, so the cell has to be stored with the pending
    // move before it arrives.
    g_PendingMove.SetDropCell(253, 252);
    layer->SendDrop(61, 2, 7, 253, 252);
    layer->OnDropAnswer(1);
    EXPECT_EQ(layer->GetGroundItemId(253, 252), 61);
    EXPECT_EQ(layer->GetGroundItemCount(253, 252), 2);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 7), 0);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    layer->OnDropAnswer(1);
    EXPECT_EQ(layer->GetGroundItemId(0, 0), 0) << "a second answer has no move to apply";
}

TEST_F(Messages, GroundNoticesKeepToTheMapAndIgnoreNegativeCounts)
{
    layer->OnGroundItem(Deliver(Msg().U8(42).U8(3).U16(61).U16(2).U16(260).U16(250), 8, true));
    EXPECT_EQ(layer->GetGroundItemId(260, 250), 61);
    // Two notices to be dropped: the first has an x off the map, the second a count of 0x8000,
    // which is negative as a signed 16-bit number.
    layer->OnGroundItem(Deliver(Msg().U8(42).U8(3).U16(61).U16(2).U16(0xFFFF).U16(250), 8, true));
    layer->OnGroundItem(Deliver(Msg().U8(42).U8(3).U16(61).U16(0x8000).U16(261).U16(250), 8, true));
    EXPECT_EQ(layer->GetGroundItemId(261, 250), 0);
    Msg many;
    // The byte after the command is the number of records, three. Here a record is x, y, item,
    // count, while the single notice above has item and count first. The first is good, the second
    // has x = 512, just off the map, and the third breaks off after its cell.
    many.U8(43).U8(3).U16(1).U16(1).U16(61).U16(1).U16(512).U16(1).U16(61).U16(1).U16(2).U16(2);
    // With no fixed bytes only the command is taken, so the handler reads the count and the
    // records from the queue itself.
    Deliver(many, 0);
    layer->OnGroundItems();
    EXPECT_EQ(layer->GetGroundItemId(1, 1), 61);
    EXPECT_EQ(CountGroundItems(), 2) << "the record off the map and the cut third are dropped";
}

TEST_F(Messages, APickUpAnswerKeepsToTheInventory)
{
    layer->SetGroundItem(251, 250, 61, 1);
    // Slot 30 is one past the inventory. The item still leaves the ground, since the server has
    // given it away, but no slot is written.
    layer->OnPickUpAnswer(2, Deliver(Msg().U8(41).U8(2).U16(kOwnId).U16(61).U16(1).U8(30).U16(251).U16(250), 11, true));
    EXPECT_EQ(layer->GetGroundItemId(251, 250), 0);
    layer->OnPickUpAnswer(2, Deliver(Msg().U8(41).U8(2).U16(kOwnId).U16(61).U16(1).U8(3).U16(251).U16(250), 11, true));
    EXPECT_EQ(CCharData::GetInvenId(Own(), 3), 61);
    EXPECT_EQ(CCharData::GetInvenId(AsCharRecord(layer->GetMyRecord()), 3), 61) << "the saved record too";
}

TEST_F(Messages, NegativeMoneyNeverRaisesTheOwnMoney)
{
    Own()->SetI32(kRecMoney, 100);
    // 0xFF00 is -256 as a signed word. Picking up such an amount must not change the money, and
    // dropping it below must not add 256 by subtracting a negative number.
    layer->OnMoneyPickedUp(Deliver(Msg().U8(17).U8(3).U16(kOwnId).U16(0).U16(0xFF00).U16(251).U16(250), 10, true));
    EXPECT_EQ(Own()->GetMoney(), 100);
    layer->OnMoneyDropped(Deliver(Msg().U8(17).U8(2).U16(kOwnId).U16(100).U16(0xFF00).U16(251).U16(250), 10, true));
    EXPECT_EQ(Own()->GetMoney(), 100);
    layer->OnMoneyDropped(Deliver(Msg().U8(17).U8(2).U16(kOwnId).U16(100).U16(30).U16(251).U16(250), 10, true));
    EXPECT_EQ(Own()->GetMoney(), 70) << "the server's word holds, though no money drop was out";
    EXPECT_EQ(layer->GetGroundItemCount(251, 250), 30);
}

// ---- Item use, wear, the shop ------------------------------------------------------------------------------------

TEST_F(Messages, ItemUseAndWearKeepToTheirSlots)
{
    CCharData::SetQuickId(Own(), 1, 61);
    CCharData::SetQuickCount(Own(), 1, 3);
    // The 2 is the count the quick slot ends up with, slot 1 is the one used, and the last word,
    // 33, becomes the ESP.
    layer->OnItemUsed(Deliver(Msg().U8(49).U8(2).U16(0).U16(2).U8(1).U16(0xFFFF).U16(33), 10));
    EXPECT_EQ(CCharData::GetQuickCount(Own(), 1), 2);
    EXPECT_EQ(Own()->GetEsp(), 33);
    // Quick slot 7 and inventory slot 200 don't exist. These two calls have no expectation of
    // their own; they only have to return without touching a table.
    layer->OnItemUsed(Deliver(Msg().U8(49).U8(2).U16(0).U16(0).U8(7).U16(0xFFFF).U16(0xFFFF), 10));
    layer->OnItemUsed(Deliver(Msg().U8(49).U8(1).U16(0).U16(0).U8(200).U16(0xFFFF).U16(0xFFFF), 10));
    CCharData::SetEquipSlot(Own(), 4, 61, 20);
    CCharData::SetEquipSlot(Own(), 3, 62, 20);
    // Slot 4 ends with the 6 from the message as its value. The word 0xFFFF reads as -1, which is
    // no wear value, so that slot keeps its item.
    layer->OnWear(Deliver(Msg().U8(48).U8(1).U16(0xFFFF).U16(6).U16(0).U16(5), 8, true));
    EXPECT_EQ(CCharData::GetEquipValue(Own(), 4), 6);
    EXPECT_EQ(CCharData::GetEquipId(Own(), 3), 62) << "below 0 leaves the slot alone";
}

TEST_F(Messages, ShopAndSkillAnswersBoundTheirSlotsAndMoney)
{
    // The money in the message is the new total, here -256 as a signed number, and it is held at
    // 0. Slot 40 is past the inventory.
    layer->OnSold(Deliver(Msg().U8(47).U8(1).U32(0).U8(40).U32(0xFFFFFF00), 10));
    EXPECT_EQ(Own()->GetMoney(), 0) << "money is never below 0";
    // The message has room for nine slot bytes, so a k of 10 can't be true and the whole message
    // is dropped, the money included.
    layer->OnBought(Deliver(Msg().U8(46).U8(10).U16(61).U16(1).Fill(9, 0).U32(5), 18));
    EXPECT_EQ(CCharData::GetInvenId(Own(), 0), 0) << "k = 10 changes nothing";
    // Two slots are named, 255 and 4. The first is skipped and the second still gets its item; the
    // money becomes 5, a new total and not a price.
    layer->OnBought(Deliver(Msg().U8(46).U8(2).U16(61).U16(1).U8(255).U8(4).Fill(7, 0).U32(5), 18));
    EXPECT_EQ(CCharData::GetInvenId(Own(), 4), 61);
    EXPECT_EQ(Own()->GetMoney(), 5);
    // With all slots taken, an item that disappeared for the unknown skill 255 would be noticed.
    for (int i = 0; i < kInvenSlots; ++i)
        CCharData::SetInvenSlot(Own(), i, 6, 1);
    layer->OnSkillLearned(Deliver(Msg().U8(18).U16(0).U8(3).U8(255).U8(80), 5));
    EXPECT_EQ(CCharData::GetInvenId(Own(), 29), 6) << "an unknown skill changes nothing";
    Own()->SetI32(kRecStrength, 100);
    // 101 and 7 are the new strength and level themselves, not amounts to add.
    layer->OnQualityRaised(Deliver(Msg().U8(14).U8(9).U8(1).U16(101).U16(7), 6));
    EXPECT_EQ(Own()->GetStrength(), 101);
    EXPECT_EQ(Own()->GetLevel(), 7);
}

// ---- Groups ---------------------------------------------------------------------------------------------------------

TEST_F(Messages, SixJoinedEntriesFillFiveAndDropTheSixth)
{
    Msg m;
    m.U8(61).U8(1).U16(kOtherPlayer).U8(6);
    // One entry is 22 bytes: five words and a name of 12. Six are sent, but the table keeps its
    // first place for the own character and has five left.
    for (int i = 0; i < 6; ++i)
        m.U16(100 + i).U16(0).U16(10).U16(20).U16(0).Text("member", 12);
    layer->OnGroupJoined(Deliver(m, 4));
    const BYTE* table = layer->GetGroupBlock();
    EXPECT_EQ(GetU16(table), unsigned(kOtherPlayer));
    EXPECT_EQ(GetU16(table + 2), unsigned(kOwnId));
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(GetU16(table + 2 + 22 * i), unsigned(99 + i));
    EXPECT_EQ(0, std::memcmp(me->GetGroupTable(), table, kGroupBlockSize)) << "the own character takes a copy";
    EXPECT_EQ(GetMessageBytesLeft(), 0);
}

TEST_F(Messages, LeavingWithoutTheOwnIdInAnEntryIsRefused)
{
    // Wipes the own id out of the first entry, after which no entry names the own character and no
    // request may go out.
    std::memset(const_cast<BYTE*>(layer->GetGroupBlock()) + 2, 0, 2);
    Deliver(Msg().U8(62).U8(2).U16(kOwnId), 2, true);
    layer->SendLeaveGroup();
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Messages, ASeventhWatchedMemberIsDroppedButStillAsksForNames)
{
    for (int i = 0; i < 7; ++i)
        layer->OnGroupWatch(Deliver(Msg().U8(63).U16(200 + i), 2));
    EXPECT_EQ(Sent().size(), 7u);
    // Member ids start at byte 2 of the list, so byte 12 is the sixth and last place. It holds
    // 205, while 206 found no room but still caused a request.
    EXPECT_EQ(GetU16(layer->GetMemberList() + 12), 205u);
}

TEST_F(Messages, StatusAndNamesFillSlotsByMember)
{
    WatchWithStatus(17);
    Msg names;
    // Only 12 bytes of the name fit, so it arrives without a terminator. The record keeps 11
    // characters and ends the text itself. HP and ESP are checked after the names, to show that
    // these leave the status alone.
    names.U16(17).U16(0).Text("abcdefghijklmn", 12).Fill(64, 0);
    std::memcpy(g_abyRecvBody, names.b.data(), 80);
    layer->OnGroupNames(g_abyRecvBody);
    const BYTE* rec = layer->FindGroupStatus(17);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(AsCharRecord(rec)->GetHp(), 90);
    EXPECT_EQ(AsCharRecord(rec)->GetEsp(), 80);
    EXPECT_EQ(AsCharRecord(rec)->GetStrength(), 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec), "abcdefghijk") << "the name keeps its terminator";
}

TEST_F(Messages, NamesClearTheSlotsOfMembersNoLongerListed)
{
    WatchWithStatus(17);
    ASSERT_NE(layer->FindGroupStatus(17), nullptr);
    // 17 leaves the member list; the next name records are about 18 alone.
    std::memset(const_cast<BYTE*>(layer->GetMemberList()), 0, 14);
    // Member 18 never gets a status, so the names alone must open its slot. The same call has to
    // clear the slot of 17, which is on the list no longer.
    layer->OnGroupWatch(Deliver(Msg().U8(63).U16(18), 2));
    Msg names;
    names.U16(18).U16(0).Text("Cleo", 12).Fill(64, 0);
    std::memcpy(g_abyRecvBody, names.b.data(), 80);
    layer->OnGroupNames(g_abyRecvBody);
    EXPECT_EQ(layer->FindGroupStatus(17), nullptr);
    ASSERT_NE(layer->FindGroupStatus(18), nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(layer->FindGroupStatus(18)), "Cleo");
}

// ---- Death match ------------------------------------------------------------------------------------------------------

TEST_F(Messages, AChallengeForAnotherPlayerIsIgnoredAndStakeZeroNamesNoAmount)
{
    // The second word is the player challenged. 99 is not the own id, so the challenger must stay
    // 0.
    layer->OnDeathmatchChallenge(Deliver(Msg().U8(20).U8(1).U16(17).U16(99).U32(5).Text("Bob", 12), 20, true));
    EXPECT_EQ(layer->GetChallengerId(), 0);
    layer->OnDeathmatchChallenge(Deliver(Msg().U8(20).U8(1).U16(17).U16(kOwnId).U32(0).Text("Bob", 12), 20, true));
    EXPECT_EQ(layer->GetChallengerId(), 17);
    // Notices hold Korean text in code page 949, so the UTF-8 literal is converted before it is
    // compared.
    EXPECT_EQ(LastNotice(), Utf8ToCp949("Bob님이 대전을 신청하였습니다."));
}

// ---- Record fields ------------------------------------------------------------------------------------------------------

TEST_F(Messages, Field31KeepsItsOwnBytesOnly)
{
    BYTE* saved = layer->GetMyRecord();
    // Marks bytes 244 to 267, right behind field 31, so a write that runs too far changes a known
    // value.
    std::memset(saved + 244, 0x5A, 24);
    Msg m;
    // 64 bytes are sent, but the field covers only bytes 205 to 243, which is 39. The other 25
    // must not reach the record.
    m.U8(51).U16(kOwnId).U8(31).Fill(64, 0x11);
    layer->OnCharField(Deliver(m, 3));
    EXPECT_EQ(saved[205], 0x11);
    EXPECT_EQ(saved[243], 0x11);
    EXPECT_EQ(saved[244], 0x5A) << "fields 32 to 34 stay";
    EXPECT_EQ(saved[267], 0x5A);
}

// ---- Chat relay ------------------------------------------------------------------------------------------------------------

TEST_F(Messages, ALongChatLineIsReadWhole)
{
    Msg m;
    m.U8(7).U16(17).Text("Bob", 12).U8(0).U16(400).Fill(400, 'a');
    // Nothing is read ahead here: sender, name, length and all 400 characters are left to the
    // handler, which has to use up the queue.
    Deliver(m, 0);
    layer->OnChatLine();
    EXPECT_EQ(GetMessageBytesLeft(), 0);
}

// ---- English twins -----------------------------------------------------------------------------------------------------------

using localetest::SetLocale;

// Runs the same handlers under the Korean and the English locale and reads the text they show from
// a message line of its own.
class Twins : public Messages {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, so that whatever reads the setting from there on uses
        // a file in the test's temporary folder.
        setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "objlayer-twins-registry.txt").c_str(), 1);
        Messages::SetUp();
        m_pSavedLine = g_pMessageLine;
        g_pMessageLine = &line;
    }
    void TearDown() override
    {
        // Goes back to the Korean locale and the earlier message line, since both are global. The
        // pointer must not outlive `line`, which is destroyed with the test object.
        SetLocale("00000412");
        g_pMessageLine = m_pSavedLine;
        Messages::TearDown();
    }
    // Hands 500 of 10000 Juno to the other player and takes the server's answer.
    void GiveMoney()
    {
        // Money is set to 10000 on each call, so one test can call this once per locale and get
        // the same amount. The answer carries the giver's new total, 9500, not the 500 handed
        // over.
        Own()->SetI32(kRecMoney, 10000);
        g_PendingMove.SetMove(100, kPlaceMoney, -1, -1, 500);
        layer->SendGiveMoney(kOtherPlayer, 500);
        layer->OnMoneyHandedOver(Deliver(Msg().U8(17).U8(1).U16(kOwnId).U16(kOtherPlayer).U32(9500), 8, true));
    }
    CMessageLine line;

private:
    CMessageLine* m_pSavedLine = nullptr;
};

TEST_F(Twins, AnAmountGivenFillsBothTwins)
{
    SetLocale("00000412");
    GiveMoney();
    EXPECT_EQ(std::string(line.GetText()), Utf8ToCp949(" 500 JUNO를 주었습니다."));
    EXPECT_EQ(Own()->GetMoney(), 9500);
    SetLocale("00000409");
    GiveMoney();
    EXPECT_STREQ(line.GetText(), "s has presented a 500.") << "the amount shows as a number";
}

TEST_F(Twins, MoneyReceivedNamesTheGiverInEnglish)
{
    SetLocale("00000409");
    AddPlayer(kOtherPlayer, 252, 250, "Bobbybobbybo");
    Own()->SetI32(kRecMoney, 200);
    layer->OnMoneyHandedOver(Deliver(Msg().U8(17).U8(1).U16(kOtherPlayer).U16(kOwnId).U32(500), 8, true));
    // The message holds the new total of 500. With 200 owned before, the amount shown is 500 - 200
    // = 300.
    EXPECT_STREQ(line.GetText(), "Bobbybobbybo has presented a 300.");
    EXPECT_EQ(Own()->GetMoney(), 500);
}

TEST_F(Twins, AnItemFromANamelessGiverHasNoMissingArgument)
{
    SetLocale("00000409");
    AddPlayer(kOtherPlayer, 252, 250, "");
    layer->OnItemReceived(Deliver(Msg().U8(44).U8(3).U16(kOtherPlayer).U16(0).U16(61).U16(1).U8(2), 9, true));
    // The giver's name is empty, and this world's archive has no item definitions to name item 61.
    // Both places print as nothing, and the item still goes into slot 2.
    EXPECT_STREQ(line.GetText(), " has presented a .");
    EXPECT_EQ(CCharData::GetInvenId(Own(), 2), 61);
}

TEST(RankFromPoints, BandsOfAHundred)
{
    const int points[] = {0, 1, 100, 101, 500, 501, 100000, -5};
    // Points divided by a hundred and rounded up: 100 gives 1, 101 gives 2 and 501 gives 6. Six is
    // the highest rank, even for 100000, and a negative number counts as 0.
    const int ranks[] = {0, 1, 1, 2, 5, 6, 6, 0};
    for (size_t i = 0; i < std::size(points); ++i)
        EXPECT_EQ(RankFromPoints(points[i]), ranks[i]) << points[i];
}

// ---- Checked formats ------------------------------------------------------------------------------------------------------

struct FormatCase {
    // Also becomes part of the test's name, so it has to be unique and made of letters and digits
    // only.
    const char* name;
    const char* format;
    std::vector<TextArg> args;
    const char* expected;
};
// GoogleTest finds this through the namespace of FormatCase, so the two must stay together; a
// failing case is then printed by name and not as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class CheckedFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CheckedFormat, FillsOnlyWithWhatItWasGiven)
{
    const FormatCase& c = GetParam();
    char out[64];
    std::initializer_list<TextArg> none{};
    // FormatText takes an initializer list, which can't be made from a vector, hence one call per
    // size. A case with three arguments would need a branch of its own, as the default passes only
    // two.
    switch (c.args.size()) {
    case 0: FormatText(out, sizeof out, c.format, none); break;
    case 1: FormatText(out, sizeof out, c.format, {c.args[0]}); break;
    default: FormatText(out, sizeof out, c.format, {c.args[0], c.args[1]}); break;
    }
    EXPECT_STREQ(out, c.expected);
}

// The argument decides how it is printed, not the letter in the format, so a number given to %s
// and a text given to %d both come out right. Inserted text is not searched for conversions again,
// a length given with a text limits a field without a terminator, and an unsupported conversion
// such as %x stays as written.
const FormatCase kFormats[] = {
    {"NumberGivenToTextPrintsTheNumber", "s has presented a %s.", {TextArg(500)}, "s has presented a 500."},
    {"TextGivenToNumberPrintsTheText", "%s has presented a %d.", {TextArg("Bob"), TextArg("x")},
     "Bob has presented a x."},
    {"MissingArgumentPrintsNothing", "%s has presented a %s.", {TextArg("potion")}, "potion has presented a ."},
    {"ServerTextIsNoFormat", "%s!", {TextArg("%s%n%d")}, "%s%n%d!"},
    {"UnterminatedFieldIsBounded", "[%s]", {TextArg("abcdefghijklmnop", 12)}, "[abcdefghijkl]"},
    {"PercentAndOtherConversions", "100%% %x", {}, "100% %x"},
};

INSTANTIATE_TEST_SUITE_P(World, CheckedFormat, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckedFormatCut, ATwoByteCharacterIsNeverSplit)
{
    // Six bytes hold five and the terminator. After "ab" and the first two-byte character one byte
    // is free, half of what the second needs, so that character is left out whole.
    char out[6];
    FormatText(out, sizeof out, "ab%s", {TextArg("\xB0\xA1\xB0\xA1")});
    EXPECT_STREQ(out, "ab\xB0\xA1");
}

}  // namespace
}  // namespace objtest
