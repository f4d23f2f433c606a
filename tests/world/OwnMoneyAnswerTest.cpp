// The server's answers to the own moves: the own money, the sound and the text follow
// every money answer, and each answer takes the oldest move of its kind still out, so
// that a money move or an item move sent meanwhile is kept for its own answer.
#include "tests/net/NetTestUtil.h"
#include "tests/world/LocaleTestUtil.h"
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/ingame/MessageLine.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/sound/SoundManager.h"
#include "platform/DSound.h"
#include "platform/Text.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace objtest {
namespace {

constexpr int kMoney = 100;
constexpr int kItem = 61;
constexpr int kItemSlot = 4;
// A second item, taken onto the cursor while the first is on its way to the ground.
constexpr int kOtherItem = 62;
constexpr int kOtherSlot = 5;
// A player's object ID that nobody on the map has.
constexpr int kOffTheMap = 1234;
// Free cells beside the own character (250, 250): two for money, one for the item, and
// one a gift is let go over while Bob is pointed at.
constexpr POINT kCellA{252, 250}, kCellB{250, 252}, kItemCell{252, 252}, kGiftCell{248, 250};
// Where the second item is dropped, and the inventory slots the two items are moved to.
constexpr POINT kOtherItemCell{248, 248};
constexpr int kItemTarget = 10, kOtherTarget = 11;

class MoneyMoves;
using Step = std::function<void(MoneyMoves&)>;

// What the cursor holds: money as its amount (0: nothing), or an item and its count.
struct Carried {
    Carried(int money) : id(money ? kMoney : 0), count(money) {}  // NOLINT: the rows give money as a number
    Carried(int itemId, int n) : id(itemId), count(n) {}
    int id, count;
};

struct MoneyCase {
    const char* what;
    std::vector<Step> steps;
    int money;             // the own money at the end (100 at the start)
    int pendingCommand;    // the request still waiting at the end (0 none)
    Carried cursor;        // what the cursor holds at the end
    int itemOnItsCell;     // what lies on the item's cell
    int moneySounds;       // "money.wav" played
    const char* text;      // the message line at the end (UTF-8), or null for none
    int itemInItsSlot;     // what the item's inventory slot holds at the end
};
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.what; }

// The own character with 100 in the purse and an item in its inventory, Bob beside it.
class MoneyMoves : public MessageTest {
protected:
    void SetUp() override
    {
        setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "own-money-registry.txt").c_str(), 1);
        localetest::SetLocale("00000412");
        MessageTest::SetUp();
        std::vector<objdefs::Item> items(kOtherItem + 1);
        items[kItem].name = "Axe";
        items[kOtherItem].name = "Bow";
        InstallWorldWithItems(*layer, items, {{"money.wav", sounddata::MakeSoundEffectWav("money.wav")}});
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        CentreOnCell(250, 250);
        Own()->SetI32(kRecMoney, 100);
        CCharData::SetInvenSlot(Own(), kItemSlot, kItem, 2);
        CCharData::SetInvenSlot(Own(), kOtherSlot, kOtherItem, 1);
        AddBob();
        m_pSavedLine = g_pMessageLine;
        g_pMessageLine = &line;
        g_SoundManager.Shutdown();
        platform::SetSoundRecording(true);
        ASSERT_EQ(g_SoundManager.InitSound(nullptr), 1);
        platform::ClearRecordedSounds();
    }
    void TearDown() override
    {
        g_SoundManager.Shutdown();
        platform::ClearRecordedSounds();
        platform::SetSoundRecording(false);
        g_pMessageLine = m_pSavedLine;
        layer->m_pPointedChar = nullptr;
        MessageTest::TearDown();
    }

public:
    // A release of the carried thing over a map cell, as the interface gives it: the
    // drop, then the flag cleared and what nobody took back where it came from.
    void ReleaseOver(POINT cell)
    {
        int sx = 0, sy = 0;
        bg->WorldToScreen(32 * cell.x - 32 * cell.y, 16 * cell.x + 16 * cell.y + 16, &sx, &sy);
        layer->DropCarriedItem(sx, sy);
        g_bMoneyOnCursor = 0;
        g_CursorItem.ReturnToSource();
    }
    void TakeMoney(int amount)
    {
        g_bMoneyOnCursor = 1;
        g_CursorItem.Pick(kMoney, kPlaceMoney, -1, amount);
    }
    // The amount taken from the purse, let go over an empty cell or over Bob.
    void DropMoney(int amount, POINT cell)
    {
        TakeMoney(amount);
        ReleaseOver(cell);
    }
    void GiveMoney(int amount)
    {
        TakeMoney(amount);
        layer->m_pPointedChar = bob;
        ReleaseOver(kGiftCell);
        layer->m_pPointedChar = nullptr;
    }
    // An item taken out of its inventory slot onto the cursor, as the inventory window
    // does; money that a gift or drop still shows on the cursor has set the money flag in
    // the frame of the press, as the interface's frame does.
    void TakeItem(int id, int slot)
    {
        if (g_CursorItem.GetItemId() == kMoney)
            g_bMoneyOnCursor = 1;
        g_CursorItem.Pick(id, kPlaceInventory, slot, CCharData::GetInvenCount(Own(), slot));
        CCharData::SetInvenSlot(Own(), slot, 0, 0);
    }
    // The item taken and let go on its cell, onto Bob, or onto another inventory slot.
    void DropItem(int id = kItem, int slot = kItemSlot, POINT cell = kItemCell)
    {
        TakeItem(id, slot);
        ReleaseOver(cell);
    }
    void GiveItem(int id, int slot)
    {
        TakeItem(id, slot);
        layer->m_pPointedChar = bob;
        ReleaseOver(kGiftCell);
        layer->m_pPointedChar = nullptr;
    }
    void MoveItem(int id, int slot, int target)
    {
        TakeItem(id, slot);
        g_CursorItem.DropToInventory(target);
        g_bMoneyOnCursor = 0;
        g_CursorItem.ReturnToSource();
    }
    // A map change: the characters leave the layer, the own one's record kept, and come back.
    void LeaveTheLayer()
    {
        layer->RemoveAllChars();
        me = nullptr;
        bob = nullptr;
    }
    void BackOnTheLayer()
    {
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        AddBob();
    }
    void AddBob()
    {
        bob = layer->AddChar(kOtherPlayer, 254, 250, kHeroType, 0, 0, 0);
        ASSERT_NE(bob, nullptr);
    }
    void MoneyDropped(int amount, POINT cell)
    {
        Msg m;
        m.U8(17).U8(2).U16(kOwnId).U16(kMoney).U16(unsigned(amount)).U16(unsigned(cell.x)).U16(unsigned(cell.y));
        layer->OnMoneyDropped(Deliver(m, 10, true));
    }
    // A gift to the own character from a giver not on the map: the purse stays as it is.
    void MoneyFromOffTheMap(int moneyAfter)
    {
        Msg m;
        m.U8(17).U8(1).U16(kOffTheMap).U16(kOwnId).U32(uint32_t(moneyAfter));
        layer->OnMoneyHandedOver(Deliver(m, 8, true));
    }
    void MoneyHandedOver(int moneyAfter)
    {
        Msg m;
        m.U8(17).U8(1).U16(kOwnId).U16(kOtherPlayer).U32(uint32_t(moneyAfter));
        layer->OnMoneyHandedOver(Deliver(m, 8, true));
    }
    // Bob gives the own character money.
    void MoneyFromBob(int moneyAfter)
    {
        Msg m;
        m.U8(17).U8(1).U16(kOtherPlayer).U16(kOwnId).U32(uint32_t(moneyAfter));
        layer->OnMoneyHandedOver(Deliver(m, 8, true));
    }
    // The own character walked onto money: the server's answer, with no request of the client's.
    void MoneyPickedUp(int amount, POINT cell)
    {
        layer->SetGroundItem(cell.x, cell.y, kMoney, amount);
        Msg m;
        m.U8(17).U8(3).U16(kOwnId).U16(kMoney).U16(unsigned(amount)).U16(unsigned(cell.x)).U16(unsigned(cell.y));
        layer->OnMoneyPickedUp(Deliver(m, 10, true));
    }
    void ItemDropAccepted() { layer->OnDropAnswer(1); }
    void ItemGiftAnswered(int sub) { layer->OnGiveAnswer(sub); }
    void ItemMoveAnswered(int code) { layer->OnItemMoveAnswer(code); }
    void ItemDropRefused() { layer->OnDropAnswer(2); }
    void MoneyRefused(int sub) { layer->OnMoneyRefused(sub); }
    static int MoneySounds()
    {
        int n = 0;
        for (const auto& r : platform::RecordedSounds())
            n += r.tag == "money.wav";
        return n;
    }

    CCharObj* bob = nullptr;
    CMessageLine line;

private:
    CMessageLine* m_pSavedLine = nullptr;
};

class OwnMoney : public MoneyMoves, public ::testing::WithParamInterface<MoneyCase> {};

Step DropMoney(int amount, POINT cell)
{
    return [=](MoneyMoves& t) { t.DropMoney(amount, cell); };
}
Step GiveMoney(int amount)
{
    return [=](MoneyMoves& t) { t.GiveMoney(amount); };
}
Step DropItem()
{
    return [](MoneyMoves& t) { t.DropItem(); };
}
Step MoneyDropped(int amount, POINT cell)
{
    return [=](MoneyMoves& t) { t.MoneyDropped(amount, cell); };
}
Step MoneyHandedOver(int moneyAfter)
{
    return [=](MoneyMoves& t) { t.MoneyHandedOver(moneyAfter); };
}
Step MoneyFromBob(int moneyAfter)
{
    return [=](MoneyMoves& t) { t.MoneyFromBob(moneyAfter); };
}
Step GiveItem()
{
    return [](MoneyMoves& t) { t.GiveItem(kItem, kItemSlot); };
}
Step ItemGiftAccepted()
{
    return [](MoneyMoves& t) { t.ItemGiftAnswered(1); };
}
Step MoneyFromOffTheMap(int moneyAfter)
{
    return [=](MoneyMoves& t) { t.MoneyFromOffTheMap(moneyAfter); };
}
Step MoneyPickedUp(int amount, POINT cell)
{
    return [=](MoneyMoves& t) { t.MoneyPickedUp(amount, cell); };
}
Step ItemDropRefused()
{
    return [](MoneyMoves& t) { t.ItemDropRefused(); };
}
Step ItemDropAccepted()
{
    return [](MoneyMoves& t) { t.ItemDropAccepted(); };
}
// 12 gives the money back; 11 refuses and leaves the cursor as it is.
Step MoneyRefused(int sub = 12)
{
    return [=](MoneyMoves& t) { t.MoneyRefused(sub); };
}
Step TakeOtherItem()
{
    return [](MoneyMoves& t) { t.TakeItem(kOtherItem, kOtherSlot); };
}
Step TakeTheItem()
{
    return [](MoneyMoves& t) { t.TakeItem(kItem, kItemSlot); };
}
Step LeaveTheLayer()
{
    return [](MoneyMoves& t) { t.LeaveTheLayer(); };
}
Step BackOnTheLayer()
{
    return [](MoneyMoves& t) { t.BackOnTheLayer(); };
}

// More gifts out than a player would send at once (31 of 1, one of 2, one of 3), the
// first 32 accepted one by one and the last refused.
std::vector<Step> ThirtyThreeGiftsTheLastRefused()
{
    std::vector<Step> steps;
    for (int i = 0; i < 31; ++i)
        steps.push_back(GiveMoney(1));
    steps.push_back(GiveMoney(2));
    steps.push_back(GiveMoney(3));
    for (int i = 1; i <= 31; ++i)
        steps.push_back(MoneyHandedOver(100 - i));
    steps.push_back(MoneyHandedOver(67));
    steps.push_back(MoneyRefused());
    return steps;
}

TEST_P(OwnMoney, EveryAnswerCountsAndOnlyItsOwnMoveEnds)
{
    const MoneyCase& c = GetParam();
    for (const Step& step : c.steps)
        step(*this);
    EXPECT_EQ(Own()->GetMoney(), c.money);
    EXPECT_EQ(layer->GetPendingCommand(), c.pendingCommand);
    EXPECT_EQ(g_CursorItem.GetItemId(), c.cursor.id);
    EXPECT_EQ(g_CursorItem.GetCount(), c.cursor.count);
    EXPECT_EQ(layer->GetGroundItemId(kItemCell.x, kItemCell.y), c.itemOnItsCell);
    EXPECT_EQ(MoneySounds(), c.moneySounds);
    EXPECT_EQ(std::string(line.GetText()), c.text ? Utf8ToCp949(c.text) : std::string());
    EXPECT_EQ(CCharData::GetInvenId(Own(), kItemSlot), c.itemInItsSlot);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, OwnMoney,
    ::testing::Values(
        MoneyCase{"ADropAndItsAnswer", {DropMoney(30, kCellA), MoneyDropped(30, kCellA)}, 70, 0, 0, 0, 1, nullptr,
                  kItem},
        MoneyCase{"TwoDropsBeforeEitherAnswer",
                  {DropMoney(30, kCellA), DropMoney(20, kCellB), MoneyDropped(30, kCellA), MoneyDropped(20, kCellB)},
                  50, 0, 0, 0, 2, nullptr, kItem},
        // The first answer is not the one of the drop still waiting, which the server then refuses.
        MoneyCase{"TheLaterDropStillWaitsForItsOwnAnswer",
                  {DropMoney(30, kCellA), DropMoney(20, kCellB), MoneyDropped(30, kCellA), MoneyRefused()}, 70, 0,
                  20, 0, 1, nullptr, kItem},
        MoneyCase{"ADropThenAnItemDropInItsPlace",
                  {DropMoney(30, kCellA), DropItem(), MoneyDropped(30, kCellA), ItemDropAccepted()}, 70, 0, 0, kItem,
                  1, nullptr, 0},
        MoneyCase{"AGiftAndItsAnswer", {GiveMoney(30), MoneyHandedOver(70)}, 70, 0, 0, 0, 1, " 30 JUNO를 주었습니다.",
                  kItem},
        // Each answer names its own gift's amount; the first leaves the second gift waiting.
        MoneyCase{"TwoGiftsAndTheFirstAnswer", {GiveMoney(30), GiveMoney(20), MoneyHandedOver(70)}, 70, 17, 20, 0,
                  1, " 30 JUNO를 주었습니다.", kItem},
        MoneyCase{"TwoGiftsBeforeEitherAnswer", {GiveMoney(30), GiveMoney(20), MoneyHandedOver(70), MoneyHandedOver(50)},
                  50, 0, 0, 0, 2, " 20 JUNO를 주었습니다.", kItem},
        MoneyCase{"AGiftThenAnItemDropInItsPlace",
                  {GiveMoney(30), DropItem(), MoneyHandedOver(70), ItemDropAccepted()}, 70, 0, 0, kItem, 1,
                  " 30 JUNO를 주었습니다.", 0},
        // The server's purse runs 50 ahead of the client's from then on; each answer names its own gift.
        MoneyCase{"AGiftFromOffTheMapThenAGiftAndItsAnswer",
                  {MoneyFromOffTheMap(150), GiveMoney(30), MoneyHandedOver(120)}, 120, 0, 0, 0, 1,
                  " 30 JUNO를 주었습니다.", kItem},
        MoneyCase{"AGiftFromOffTheMapThenTwoGiftsAndTheFirstAnswer",
                  {MoneyFromOffTheMap(150), GiveMoney(30), GiveMoney(20), MoneyHandedOver(120)}, 120, 17, 20, 0, 1,
                  " 30 JUNO를 주었습니다.", kItem},
        MoneyCase{"AGiftFromOffTheMapThenTwoGiftsAnsweredOneByOne",
                  {MoneyFromOffTheMap(150), GiveMoney(30), GiveMoney(20), MoneyHandedOver(120), MoneyHandedOver(100)},
                  100, 0, 0, 0, 2, " 20 JUNO를 주었습니다.", kItem},
        // The refusal is the first gift's: its 30 comes back onto the cursor and the 20 still waits.
        MoneyCase{"TwoGiftsAndTheFirstRefused", {GiveMoney(30), GiveMoney(20), MoneyRefused()}, 100, 17, 30, 0, 0,
                  nullptr, kItem},
        MoneyCase{"TwoGiftsTheFirstRefusedThenTheSecondAnswered",
                  {GiveMoney(30), GiveMoney(20), MoneyRefused(), MoneyHandedOver(80)}, 80, 0, 30, 0, 1,
                  " 20 JUNO를 주었습니다.", kItem},
        MoneyCase{"AGiftRefused", {GiveMoney(30), MoneyRefused()}, 100, 0, 30, 0, 0, nullptr, kItem},
        // A drop sent before a gift is refused first; the gift still waits.
        MoneyCase{"ADropThenAGiftAndTheDropRefused", {DropMoney(20, kCellA), GiveMoney(30), MoneyRefused()}, 100, 17,
                  20, 0, 0, nullptr, kItem},
        // Money the own character walks onto answers no request: the item drop still waits for its own.
        MoneyCase{"AnItemDropThenMoneyPickedUpThenTheDropRefused",
                  {DropItem(), MoneyPickedUp(10, kCellA), ItemDropRefused()}, 110, 0, 0, 0, 0, nullptr, kItem},
        MoneyCase{"AnItemDropThenMoneyPickedUpThenTheDropAccepted",
                  {DropItem(), MoneyPickedUp(10, kCellA), ItemDropAccepted()}, 110, 0, 0, kItem, 0, nullptr, 0},
        MoneyCase{"AnItemDropThenMoneyPickedUpAndNoAnswerYet", {DropItem(), MoneyPickedUp(10, kCellA)}, 110, 42, 0, 0,
                  0, nullptr, 0},
        // The drop ends with whatever amount the server took.
        MoneyCase{"ADropAnsweredWithAnotherAmount", {DropMoney(30, kCellA), MoneyDropped(25, kCellA)}, 75, 0, 0, 0, 1,
                  nullptr, kItem},
        // A negative amount is no money, yet the answer is the drop's.
        MoneyCase{"ADropAnsweredWithANegativeAmount", {DropMoney(30, kCellA), MoneyDropped(-5, kCellA)}, 100, 0, 0, 0,
                  0, nullptr, kItem},
        MoneyCase{"TwoDropsAnsweredWithOtherAmounts",
                  {DropMoney(30, kCellA), DropMoney(20, kCellB), MoneyDropped(25, kCellA), MoneyDropped(15, kCellB)},
                  60, 0, 0, 0, 2, nullptr, kItem},
        // 11 ends the move and shows nothing: the money stays on the cursor, and in the purse.
        MoneyCase{"AGiftRefusedWith11", {GiveMoney(30), MoneyRefused(11)}, 100, 0, 30, 0, 0, nullptr, kItem},
        MoneyCase{"AGiftRefusedWith11ThenAGiftAndItsAnswer",
                  {GiveMoney(30), MoneyRefused(11), GiveMoney(20), MoneyHandedOver(80)}, 80, 0, 0, 0, 1,
                  " 20 JUNO를 주었습니다.", kItem},
        MoneyCase{"TwoGiftsTheFirstRefusedWith11ThenTheSecondAnswered",
                  {GiveMoney(30), GiveMoney(20), MoneyRefused(11), MoneyHandedOver(80)}, 80, 0, 0, 0, 1,
                  " 20 JUNO를 주었습니다.", kItem},
        MoneyCase{"ADropRefusedWith11ThenADropRefused",
                  {DropMoney(30, kCellA), MoneyRefused(11), DropMoney(20, kCellB), MoneyRefused()}, 100, 0, 20, 0, 0,
                  nullptr, kItem},
        // The answer comes while the own character is off the layer: the gift still ends, the
        // purse waits for the next answer's figure.
        MoneyCase{"AGiftAnsweredDuringAMapChangeThenAGiftAndItsAnswer",
                  {GiveMoney(30), LeaveTheLayer(), MoneyHandedOver(70), BackOnTheLayer(), GiveMoney(20),
                   MoneyHandedOver(50)},
                  50, 0, 0, 0, 2, " 20 JUNO를 주었습니다.", kItem},
        // 16 sounds: the sound manager plays no more at once.
        MoneyCase{"ThirtyThreeGiftsOutTheLastRefused", ThirtyThreeGiftsTheLastRefused(), 67, 0, 3, 0, 16,
                  " 2 JUNO를 주었습니다.", kItem},
        // An item held on the cursor stays there: the refused money never left the purse.
        MoneyCase{"AGiftRefusedWhileAnItemIsHeld", {GiveMoney(30), TakeTheItem(), MoneyRefused()}, 100, 0,
                  Carried(kItem, 2), 0, 0, nullptr, 0},
        MoneyCase{"AGiftRefusedWhileAnItemIsHeldAndAnotherOnItsWay",
                  {GiveMoney(30), DropItem(), TakeOtherItem(), MoneyRefused(), ItemDropAccepted()}, 100, 0,
                  Carried(kOtherItem, 1), kItem, 0, nullptr, 0},
        // An item pressed onto the cursor while a gift's money still shows there goes out as
        // itself, onto the map or to the player, never as money.
        MoneyCase{"AnItemPressedWhileMoneyShowsIsDroppedAsItself", {GiveMoney(28), DropItem()}, 100, 42, 0, 0, 0,
                  nullptr, 0},
        MoneyCase{"AnItemPressedWhileMoneyShowsIsDroppedAsItselfAndBothAnswered",
                  {GiveMoney(28), DropItem(), MoneyHandedOver(72), ItemDropAccepted()}, 72, 0, 0, kItem, 1,
                  " 28 JUNO를 주었습니다.", 0},
        MoneyCase{"AnItemPressedWhileMoneyShowsIsGivenAsItself", {GiveMoney(28), GiveItem()}, 100, 44, 0, 0, 0,
                  nullptr, 0},
        MoneyCase{"AnItemPressedWhileMoneyShowsIsGivenAsItselfAndBothAnswered",
                  {GiveMoney(28), GiveItem(), MoneyHandedOver(72), ItemGiftAccepted()}, 72, 0, 0, 0, 1,
                  "Axe를 주었습니다.", 0},
        // An own answer while the own character is off the layer goes into the record it
        // comes back with, and a gift received later counts from there.
        MoneyCase{"AGiftAnsweredDuringAMapChangeThenMoneyFromBob",
                  {GiveMoney(67), LeaveTheLayer(), MoneyHandedOver(33), BackOnTheLayer(), MoneyFromBob(53)}, 53, 0, 0,
                  0, 2, "20JUNO를  받았습니다.", kItem},
        MoneyCase{"ADropAnsweredDuringAMapChange",
                  {DropMoney(30, kCellA), LeaveTheLayer(), MoneyDropped(30, kCellA), BackOnTheLayer()}, 70, 0, 0, 0,
                  1, nullptr, kItem},
        MoneyCase{"AGiftAndADropAnsweredDuringAMapChangeThenMoneyFromBob",
                  {GiveMoney(30), DropMoney(20, kCellB), LeaveTheLayer(), MoneyHandedOver(70), MoneyDropped(20, kCellB),
                   BackOnTheLayer(), MoneyFromBob(60)},
                  60, 0, 0, 0, 3, "10JUNO를  받았습니다.", kItem},
        // The server answers in order: an own answer of the other kind is the oldest money move's.
        MoneyCase{"ADropAnsweredAsAGiftThenAGiftAndItsAnswer",
                  {DropMoney(30, kCellA), MoneyHandedOver(70), GiveMoney(20), MoneyHandedOver(50)}, 50, 0, 0, 0, 2,
                  " 20 JUNO를 주었습니다.", kItem},
        MoneyCase{"AGiftAnsweredAsADropThenAGiftAndItsAnswer",
                  {GiveMoney(30), MoneyDropped(30, kCellA), GiveMoney(20), MoneyHandedOver(50)}, 50, 0, 0, 0, 2,
                  " 20 JUNO를 주었습니다.", kItem}),
    [](const ::testing::TestParamInfo<MoneyCase>& info) { return std::string(info.param.what); });

// The server's side of a run of moves: its purse, and the amounts it refused.
class ServerAnswers : public MoneyMoves {
protected:
    void Refuse(int amount, int sub)
    {
        m_anRefused.push_back(amount);
        MoneyRefused(sub);
    }
    // The gift's answer with the server's purse after it; its text names its own amount.
    void AcceptGift(int amount, size_t move)
    {
        m_nServerPurse -= amount;
        MoneyHandedOver(m_nServerPurse);
        EXPECT_EQ(std::string(line.GetText()), Utf8ToCp949(" " + std::to_string(amount) + " JUNO를 주었습니다."))
            << "the answer to move " << move;
    }
    // Money on the cursor is what a refusal gave back or left there, never what the purse lost.
    void ExpectOnlyRefusedMoneyOnTheCursor() const
    {
        if (g_CursorItem.GetItemId() == 0)
            return;
        EXPECT_EQ(g_CursorItem.GetItemId(), kMoney) << "no item is left on the cursor";
        EXPECT_NE(std::find(m_anRefused.begin(), m_anRefused.end(), g_CursorItem.GetCount()), m_anRefused.end())
            << "the cursor holds " << g_CursorItem.GetCount();
    }
    void ExpectALaterGiftGetsItsOwnAnswer()
    {
        g_CursorItem.Reset();
        GiveMoney(7);
        m_nServerPurse -= 7;
        MoneyHandedOver(m_nServerPurse);
        EXPECT_EQ(std::string(line.GetText()), Utf8ToCp949(" 7 JUNO를 주었습니다."));
    }

    int m_nServerPurse = 100;
    std::vector<int> m_anRefused;
};

// ---- Two money moves, every answer, in every order ------------------------------------------------------------

enum class Kind { Gift, Drop };
enum class Answer { Accepted, AcceptedLess, Refused11, Refused12 };
// An item move beside the money: none, a drop sent after the first money move and
// answered before the second goes out, one sent after the second, or the item taken
// onto the cursor after the second and held. (Item moves out before money moves are
// the table below.)
enum class Beside { Nothing, ItemDropBetween, ItemDropAfterSecond, ItemHeld };

struct TwoMoves {
    Kind kinds[2];
    Answer answers[2];
    Beside beside;
    bool oneAtATime;  // the first answered before the second goes out
};

std::string NameOf(const TwoMoves& t)
{
    static const char* const kinds[] = {"Gift", "Drop"};
    static const char* const answers[] = {"Accepted", "AcceptedLess", "Refused11", "Refused12"};
    static const char* const beside[] = {"", "ItemDropBetween", "ItemDropAfterSecond", "ItemHeld"};
    std::string name;
    for (int i = 0; i < 2; ++i)
        name += std::string(kinds[int(t.kinds[i])]) + answers[int(t.answers[i])];
    return name + beside[int(t.beside)] + (t.oneAtATime ? "OneAtATime" : "BothOut");
}
void PrintTo(const TwoMoves& t, std::ostream* os) { *os << NameOf(t); }

std::vector<TwoMoves> EveryTwoMoves()
{
    std::vector<TwoMoves> out;
    const Kind kinds[] = {Kind::Gift, Kind::Drop};
    const Answer answers[] = {Answer::Accepted, Answer::AcceptedLess, Answer::Refused11, Answer::Refused12};
    const Beside besides[] = {Beside::Nothing, Beside::ItemDropBetween, Beside::ItemDropAfterSecond, Beside::ItemHeld};
    for (Kind k0 : kinds)
        for (Kind k1 : kinds)
            for (Answer a0 : answers)
                for (Answer a1 : answers)
                    for (Beside b : besides)
                        for (bool oneAtATime : {false, true}) {
                            // A gift's answer names no amount of its own.
                            if ((k0 == Kind::Gift && a0 == Answer::AcceptedLess) ||
                                (k1 == Kind::Gift && a1 == Answer::AcceptedLess))
                                continue;
                            out.push_back({{k0, k1}, {a0, a1}, b, oneAtATime});
                        }
    return out;
}

class TwoMoneyMoves : public ServerAnswers, public ::testing::WithParamInterface<TwoMoves> {
protected:
    void Send(int i)
    {
        const TwoMoves& t = GetParam();
        if (t.kinds[i] == Kind::Gift)
            GiveMoney(kAmounts[i]);
        else
            DropMoney(kAmounts[i], i == 0 ? kCellA : kCellB);
    }
    void AnswerMove(int i)
    {
        const TwoMoves& t = GetParam();
        const int amount = kAmounts[i];
        switch (t.answers[i]) {
        case Answer::Refused11:
        case Answer::Refused12:
            return Refuse(amount, t.answers[i] == Answer::Refused11 ? 11 : 12);
        case Answer::AcceptedLess:
        case Answer::Accepted:
            break;
        }
        if (t.kinds[i] == Kind::Drop) {
            const int taken = t.answers[i] == Answer::AcceptedLess ? amount - 5 : amount;
            m_nServerPurse -= taken;
            MoneyDropped(taken, i == 0 ? kCellA : kCellB);
            return;
        }
        AcceptGift(amount, size_t(i));
    }
    void MoveTheItem(Beside when)
    {
        if (GetParam().beside != when)
            return;
        if (when == Beside::ItemHeld)
            return TakeItem(kItem, kItemSlot);
        DropItem();
        if (when == Beside::ItemDropBetween)
            ItemDropAccepted();
    }
    static constexpr int kAmounts[2] = {30, 20};
};

TEST_P(TwoMoneyMoves, EachAnswerTakesItsOwnMoveAndNothingIsLeftWaiting)
{
    const TwoMoves& t = GetParam();
    Send(0);
    if (t.oneAtATime)
        AnswerMove(0);
    MoveTheItem(Beside::ItemDropBetween);
    Send(1);
    MoveTheItem(Beside::ItemDropAfterSecond);
    MoveTheItem(Beside::ItemHeld);
    if (!t.oneAtATime)
        AnswerMove(0);
    AnswerMove(1);
    const bool itemDropped = t.beside == Beside::ItemDropBetween || t.beside == Beside::ItemDropAfterSecond;
    if (t.beside == Beside::ItemDropAfterSecond)
        ItemDropAccepted();

    EXPECT_EQ(Own()->GetMoney(), m_nServerPurse);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    EXPECT_EQ(g_PendingMove.GetItemId(), 0);
    EXPECT_EQ(layer->GetGroundItemId(kItemCell.x, kItemCell.y), itemDropped ? kItem : 0);
    if (t.beside == Beside::ItemHeld) {
        EXPECT_EQ(g_CursorItem.GetItemId(), kItem) << "the held item stays on the cursor";
        EXPECT_EQ(g_CursorItem.GetCount(), 2);
    } else {
        ExpectOnlyRefusedMoneyOnTheCursor();
    }
    EXPECT_EQ(CCharData::GetInvenId(Own(), kItemSlot), t.beside == Beside::Nothing ? kItem : 0);

    ExpectALaterGiftGetsItsOwnAnswer();
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, TwoMoneyMoves, ::testing::ValuesIn(EveryTwoMoves()),
                         [](const ::testing::TestParamInfo<TwoMoves>& info) { return NameOf(info.param); });

// ---- One or two moves of any kind out at once, every answer -------------------------------------------------

// The moves: an item dropped (42), given to Bob (44), moved to another inventory slot
// (45, code 17) or into the storage cabinet (45, code 5, for a fee of 10); money given
// to Bob (17/1) or dropped (17/2).
enum class Move { ItemDrop, ItemGift, ItemMove, ItemStore, MoneyGift, MoneyDrop };
constexpr Move kEveryMove[] = {Move::ItemDrop,  Move::ItemGift,  Move::ItemMove,
                               Move::ItemStore, Move::MoneyGift, Move::MoneyDrop};
// Refused is 17/12 for money, which gives it back; 17/11 leaves the cursor as it is.
enum class Reply { Accepted, Refused, Refused11 };

bool IsMoney(Move m) { return m == Move::MoneyGift || m == Move::MoneyDrop; }
// Which moves out an answer can be meant for: those of its command, and for 45 of its code.
int AnswerKind(Move m)
{
    switch (m) {
    case Move::ItemDrop: return 42;
    case Move::ItemGift: return 44;
    case Move::ItemMove: return 45 * 100 + kMoveInInventory;
    case Move::ItemStore: return 45 * 100 + kMoveToStorage;
    default: return 17;
    }
}

struct MovesAtOnce {
    std::vector<Move> moves;
    std::vector<Reply> replies;
    // The second move's answer first: the server answers in order only the moves an
    // answer can be meant for, so two such moves are never answered the other way round.
    bool secondAnsweredFirst;
};

std::string NameOf(const MovesAtOnce& t)
{
    static const char* const moves[] = {"ItemDrop", "ItemGift", "ItemMove", "ItemStore", "MoneyGift", "MoneyDrop"};
    static const char* const replies[] = {"Accepted", "Refused", "Refused11"};
    std::string name;
    for (size_t i = 0; i < t.moves.size(); ++i)
        name += std::string(moves[int(t.moves[i])]) + replies[int(t.replies[i])];
    return name + (t.secondAnsweredFirst ? "SecondAnsweredFirst" : "");
}
void PrintTo(const MovesAtOnce& t, std::ostream* os) { *os << NameOf(t); }

std::vector<Reply> RepliesTo(Move m)
{
    if (IsMoney(m))
        return {Reply::Accepted, Reply::Refused, Reply::Refused11};
    return {Reply::Accepted, Reply::Refused};
}

std::vector<MovesAtOnce> EveryOneOrTwoMoves()
{
    std::vector<MovesAtOnce> out;
    for (Move m : kEveryMove)
        for (Reply r : RepliesTo(m))
            out.push_back({{m}, {r}, false});
    for (Move m0 : kEveryMove)
        for (Move m1 : kEveryMove)
            for (Reply r0 : RepliesTo(m0))
                for (Reply r1 : RepliesTo(m1))
                    for (bool secondFirst : {false, true})
                        if (!secondFirst || AnswerKind(m0) != AnswerKind(m1))
                            out.push_back({{m0, m1}, {r0, r1}, secondFirst});
    return out;
}

class MovesOut : public ServerAnswers, public ::testing::WithParamInterface<MovesAtOnce> {
protected:
    // The first item move carries the axe, the second the bow; the first money move 30,
    // the second 20, each onto a cell of its own.
    struct Item {
        int id, slot, target;
        POINT cell;
    };
    static constexpr Item kItems[2] = {{kItem, kItemSlot, kItemTarget, kItemCell},
                                       {kOtherItem, kOtherSlot, kOtherTarget, kOtherItemCell}};
    static constexpr int kAmounts[2] = {30, 20};
    static constexpr POINT kMoneyCells[2] = {kCellA, kCellB};
    // Which of the two items the move carries (the first item move the axe).
    int ItemOf(size_t i) const
    {
        const auto& moves = GetParam().moves;
        return i > 0 && !IsMoney(moves[0]) ? 1 : 0;
    }
    void Send(size_t i)
    {
        const Move m = GetParam().moves[i];
        const Item& item = kItems[ItemOf(i)];
        switch (m) {
        case Move::ItemDrop: return DropItem(item.id, item.slot, item.cell);
        case Move::ItemGift: return GiveItem(item.id, item.slot);
        case Move::ItemMove: return MoveItem(item.id, item.slot, item.target);
        case Move::ItemStore:
            TakeItem(item.id, item.slot);
            g_CursorItem.DropToStorage(item.target);
            g_bMoneyOnCursor = 0;
            return g_CursorItem.ReturnToSource();
        case Move::MoneyGift: return GiveMoney(kAmounts[i]);
        case Move::MoneyDrop: return DropMoney(kAmounts[i], kMoneyCells[i]);
        }
    }
    void Answer(size_t i)
    {
        const Move m = GetParam().moves[i];
        const bool accepted = GetParam().replies[i] == Reply::Accepted;
        const int amount = kAmounts[i];
        if (IsMoney(m) && !accepted)
            return Refuse(amount, GetParam().replies[i] == Reply::Refused11 ? 11 : 12);
        switch (m) {
        case Move::ItemDrop: return layer->OnDropAnswer(accepted ? 1 : 2);
        case Move::ItemGift: return ItemGiftAnswered(accepted ? 1 : 2);
        case Move::ItemMove: return ItemMoveAnswered(accepted ? kMoveInInventory : kMoveInInventory + 1);
        case Move::ItemStore:
            if (accepted)
                m_nServerPurse -= kStorageFee;
            return ItemMoveAnswered(accepted ? kMoveToStorage : kMoveToStorage + 1);
        case Move::MoneyGift: return AcceptGift(amount, i);
        case Move::MoneyDrop:
            m_nServerPurse -= amount;
            return MoneyDropped(amount, kMoneyCells[i]);
        }
    }
    // Where the item or money of move i ends, by its own answer.
    void ExpectWhereItEnds(size_t i)
    {
        const Move m = GetParam().moves[i];
        const bool accepted = GetParam().replies[i] == Reply::Accepted;
        if (m == Move::MoneyDrop) {
            EXPECT_EQ(layer->GetGroundItemId(kMoneyCells[i].x, kMoneyCells[i].y), accepted ? kMoney : 0);
            return;
        }
        if (IsMoney(m))
            return;
        const Item& item = kItems[ItemOf(i)];
        EXPECT_EQ(CCharData::GetInvenId(Own(), item.slot), accepted ? 0 : item.id) << "move " << i << "'s slot";
        EXPECT_EQ(CCharData::GetInvenId(Own(), item.target), m == Move::ItemMove && accepted ? item.id : 0)
            << "move " << i << "'s target slot";
        EXPECT_EQ(CCharData::GetStorageId(me->GetExtraBlock(), item.target),
                  m == Move::ItemStore && accepted ? item.id : 0)
            << "move " << i << "'s storage slot";
        EXPECT_EQ(layer->GetGroundItemId(item.cell.x, item.cell.y), m == Move::ItemDrop && accepted ? item.id : 0)
            << "move " << i << "'s cell";
    }
};

TEST_P(MovesOut, EveryMoveEndsWhereItsOwnAnswerPutsIt)
{
    const MovesAtOnce& t = GetParam();
    for (size_t i = 0; i < t.moves.size(); ++i)
        Send(i);
    EXPECT_EQ(layer->GetMovesOut(), int(t.moves.size())) << "every move went out";
    if (t.secondAnsweredFirst) {
        Answer(1);
        Answer(0);
    } else {
        for (size_t i = 0; i < t.moves.size(); ++i)
            Answer(i);
    }

    for (size_t i = 0; i < t.moves.size(); ++i)
        ExpectWhereItEnds(i);
    EXPECT_EQ(Own()->GetMoney(), m_nServerPurse);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    EXPECT_EQ(layer->GetMovesOut(), 0);
    EXPECT_EQ(g_PendingMove.GetItemId(), 0);
    ExpectOnlyRefusedMoneyOnTheCursor();

    // A later gift and a later item move get their own answers.
    ExpectALaterGiftGetsItsOwnAnswer();
    CCharData::SetInvenSlot(Own(), 20, kItem, 1);
    MoveItem(kItem, 20, 21);
    ItemMoveAnswered(kMoveInInventory);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 21), kItem);
    EXPECT_EQ(CCharData::GetInvenId(Own(), 20), 0);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(Own()->GetMoney(), m_nServerPurse);
}

INSTANTIATE_TEST_SUITE_P(Answers, MovesOut, ::testing::ValuesIn(EveryOneOrTwoMoves()),
                         [](const ::testing::TestParamInfo<MovesAtOnce>& info) { return NameOf(info.param); });

// The dispatcher drops the item answers while the own character is off the layer (a map
// change): the move a dropped answer was meant for takes no answer of a move sent after
// it is back. A gift out meanwhile still gets its own answer.
TEST_F(MoneyMoves, AnItemDropAnsweredDuringAMapChangeTakesNoLaterAnswer)
{
    GiveMoney(30);
    DropItem();
    ASSERT_EQ(layer->GetMovesOut(), 2);
    LeaveTheLayer();
    nettest::OwnerWnd owner;
    CMySocket socket(&owner, INVALID_SOCKET);
    for (const std::vector<BYTE>& answer : {std::vector<BYTE>{42, 2}, std::vector<BYTE>{45, 18}}) {
        socket.QueueReceived(answer.data(), int(answer.size()));
        DispatchNetMessageFrom(&socket, layer.get(), nullptr);
    }
    EXPECT_EQ(layer->GetMovesOut(), 1) << "45/18 answers no move out";
    EXPECT_EQ(layer->GetPendingCommand(), 17);
    EXPECT_EQ(g_PendingMove.GetCount(), 30) << "the pending move is the gift again";
    MoneyHandedOver(70);
    BackOnTheLayer();
    DropItem(kOtherItem, kOtherSlot, kOtherItemCell);
    ItemDropAccepted();
    EXPECT_EQ(layer->GetGroundItemId(kOtherItemCell.x, kOtherItemCell.y), kOtherItem);
    EXPECT_EQ(layer->GetGroundItemId(kItemCell.x, kItemCell.y), 0);
    EXPECT_EQ(CCharData::GetInvenId(Own(), kOtherSlot), 0);
    EXPECT_EQ(Own()->GetMoney(), 70);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
    EXPECT_EQ(g_PendingMove.GetItemId(), 0);
}

// The own character taken off the layer and put straight back (as a battle starts) loses
// no answer: the drop out still gets its own.
TEST_F(MoneyMoves, AnItemDropOutWhileTheOwnCharacterIsPutBackGetsItsAnswer)
{
    DropItem();
    LeaveTheLayer();
    BackOnTheLayer();
    ItemDropAccepted();
    EXPECT_EQ(layer->GetGroundItemId(kItemCell.x, kItemCell.y), kItem);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
}

// With nothing to send it on, an item move stays on the cursor and goes back on the
// release; the move already out keeps the pending move and its answer.
TEST_F(MoneyMoves, AnItemMoveThatDidNotGoOutStaysOnTheCursor)
{
    MoveItem(kItem, kItemSlot, kItemTarget);
    ASSERT_EQ(layer->GetPendingCommand(), 45);
    g_pfnRequestObserver = nullptr;
    TakeItem(kOtherItem, kOtherSlot);
    g_CursorItem.DropToInventory(kOtherTarget);
    EXPECT_EQ(g_CursorItem.GetItemId(), kOtherItem) << "nothing went out";
    g_CursorItem.ReturnToSource();
    DropItem(kOtherItem, kOtherSlot, kOtherItemCell);
    g_pfnRequestObserver = CatchRequest;
    EXPECT_EQ(CCharData::GetInvenId(Own(), kOtherSlot), kOtherItem);
    EXPECT_EQ(CCharData::GetInvenId(Own(), kOtherTarget), 0);
    EXPECT_EQ(layer->GetMovesOut(), 1);
    EXPECT_EQ(g_PendingMove.GetItemId(), kItem);
    ItemMoveAnswered(kMoveInInventory);
    EXPECT_EQ(CCharData::GetInvenId(Own(), kItemTarget), kItem);
    EXPECT_EQ(CCharData::GetInvenId(Own(), kItemSlot), 0);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
}

}  // namespace
}  // namespace objtest
