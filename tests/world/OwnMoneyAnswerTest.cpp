// The server's answers to the own money moves: the own money, the sound and the text
// follow every answer, while only the answer of the move still waiting ends it, so
// that another money move or an item move sent meanwhile is kept for its own answer.
#include "tests/world/LocaleTestUtil.h"
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/ingame/MessageLine.h"
#include "client/sound/SoundManager.h"
#include "platform/DSound.h"
#include "platform/Text.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace objtest {
namespace {

constexpr int kMoney = 100;
constexpr int kItem = 61;
constexpr int kItemSlot = 4;
// A player's object ID that nobody on the map has.
constexpr int kOffTheMap = 1234;
// Free cells beside the own character (250, 250): two for money, one for the item.
constexpr POINT kCellA{252, 250}, kCellB{250, 252}, kItemCell{252, 252};

class OwnMoney;
using Step = std::function<void(OwnMoney&)>;

struct MoneyCase {
    const char* what;
    std::vector<Step> steps;
    int money;             // the own money at the end (100 at the start)
    int pendingCommand;    // the request still waiting at the end (0 none)
    int cursorMoney;       // the money still on the cursor
    int itemOnItsCell;     // what lies on the item's cell
    int moneySounds;       // "money.wav" played
    const char* text;      // the message line at the end (UTF-8), or null for none
    int itemInItsSlot;     // what the item's inventory slot holds at the end
};
void PrintTo(const MoneyCase& c, std::ostream* os) { *os << c.what; }

class OwnMoney : public MessageTest, public ::testing::WithParamInterface<MoneyCase> {
protected:
    void SetUp() override
    {
        setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "own-money-registry.txt").c_str(), 1);
        localetest::SetLocale("00000412");
        MessageTest::SetUp();
        InstallWorldWithItems(*layer, std::vector<objdefs::Item>(kItem + 1),
                              {{"money.wav", sounddata::MakeSoundEffectWav("money.wav")}});
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        CentreOnCell(250, 250);
        Own()->SetI32(kRecMoney, 100);
        CCharData::SetInvenSlot(Own(), kItemSlot, kItem, 2);
        bob = layer->AddChar(kOtherPlayer, 254, 250, kHeroType, 0, 0, 0);
        ASSERT_NE(bob, nullptr);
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
    // A release of the carried thing over a map cell, as the interface gives it.
    void ReleaseOver(POINT cell)
    {
        int sx = 0, sy = 0;
        bg->WorldToScreen(32 * cell.x - 32 * cell.y, 16 * cell.x + 16 * cell.y + 16, &sx, &sy);
        layer->DropCarriedItem(sx, sy);
        g_bMoneyOnCursor = 0;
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
        ReleaseOver(kItemCell);
        layer->m_pPointedChar = nullptr;
    }
    // The item taken out of its inventory slot as the inventory window does, let go on its cell.
    void DropItem()
    {
        g_CursorItem.Pick(kItem, kPlaceInventory, kItemSlot, 2);
        CCharData::SetInvenSlot(Own(), kItemSlot, 0, 0);
        ReleaseOver(kItemCell);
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
    // The own character walked onto money: the server's answer, with no request of the client's.
    void MoneyPickedUp(int amount, POINT cell)
    {
        layer->SetGroundItem(cell.x, cell.y, kMoney, amount);
        Msg m;
        m.U8(17).U8(3).U16(kOwnId).U16(kMoney).U16(unsigned(amount)).U16(unsigned(cell.x)).U16(unsigned(cell.y));
        layer->OnMoneyPickedUp(Deliver(m, 10, true));
    }
    void ItemDropAccepted() { layer->OnDropAnswer(1); }
    void ItemDropRefused() { layer->OnDropAnswer(2); }
    void MoneyRefused() { layer->OnMoneyRefused(12); }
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

Step DropMoney(int amount, POINT cell)
{
    return [=](OwnMoney& t) { t.DropMoney(amount, cell); };
}
Step GiveMoney(int amount)
{
    return [=](OwnMoney& t) { t.GiveMoney(amount); };
}
Step DropItem()
{
    return [](OwnMoney& t) { t.DropItem(); };
}
Step MoneyDropped(int amount, POINT cell)
{
    return [=](OwnMoney& t) { t.MoneyDropped(amount, cell); };
}
Step MoneyHandedOver(int moneyAfter)
{
    return [=](OwnMoney& t) { t.MoneyHandedOver(moneyAfter); };
}
Step MoneyFromOffTheMap(int moneyAfter)
{
    return [=](OwnMoney& t) { t.MoneyFromOffTheMap(moneyAfter); };
}
Step MoneyPickedUp(int amount, POINT cell)
{
    return [=](OwnMoney& t) { t.MoneyPickedUp(amount, cell); };
}
Step ItemDropRefused()
{
    return [](OwnMoney& t) { t.ItemDropRefused(); };
}
Step ItemDropAccepted()
{
    return [](OwnMoney& t) { t.ItemDropAccepted(); };
}
Step MoneyRefused()
{
    return [](OwnMoney& t) { t.MoneyRefused(); };
}

TEST_P(OwnMoney, EveryAnswerCountsAndOnlyItsOwnMoveEnds)
{
    const MoneyCase& c = GetParam();
    for (const Step& step : c.steps)
        step(*this);
    EXPECT_EQ(Own()->GetMoney(), c.money);
    EXPECT_EQ(layer->GetPendingCommand(), c.pendingCommand);
    EXPECT_EQ(g_CursorItem.GetItemId(), c.cursorMoney ? kMoney : 0);
    EXPECT_EQ(g_CursorItem.GetCount(), c.cursorMoney);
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
                  0, nullptr, 0}),
    [](const ::testing::TestParamInfo<MoneyCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace objtest
