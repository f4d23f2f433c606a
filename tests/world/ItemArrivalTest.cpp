// An item the server puts into the own inventory while another is carried out of it:
// the arrival is marked for the interface, and the carried item's placement on the
// quick bar then keeps the inventory slots as they are instead of closing them up
// over the new item; the mark is used up by the placement.
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/ingame/GameUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace objtest {
namespace {

// Ids of the test's item table: a scroll (type 15) goes onto the quick bar without a
// request; the others are plain items.
constexpr int kScroll = 70, kFirst = 61, kSecond = 62, kArriving = 63;
constexpr int kScrollSlot = 3;

class ItemArrival;
struct ArrivalCase {
    const char* what;
    std::function<void(ItemArrival&)> arrive;  // what the server sends while the scroll is carried
    bool marked;                               // the arrival is marked
    std::vector<int> slots;                    // inventory slots 3-5 after the placement
};
void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.what; }

class ItemArrival : public MessageTest, public ::testing::WithParamInterface<ArrivalCase> {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        std::vector<objdefs::Item> items(kScroll + 1);
        items[kScroll].type = 15;
        InstallWorldWithItems(*layer, items);
        me = EnterAs(kHeroType, 250, 250);
        ASSERT_NE(me, nullptr);
        m_pSavedUi = g_pGameUI;
        g_pGameUI = &ui;
        CCharData::SetInvenSlot(Own(), kScrollSlot, kScroll, 1);
        CCharData::SetInvenSlot(Own(), kScrollSlot + 1, kFirst, 1);
        CCharData::SetInvenSlot(Own(), kScrollSlot + 2, kSecond, 1);
    }
    void TearDown() override
    {
        g_pGameUI = m_pSavedUi;
        MessageTest::TearDown();
    }

public:
    // The scroll taken out of its slot as the inventory window takes it.
    void TakeScroll()
    {
        g_CursorItem.Pick(kScroll, kPlaceInventory, kScrollSlot, 1);
        CCharData::SetInvenSlot(Own(), kScrollSlot, 0, 0);
        ui.m_bItemArrived = 0;
    }
    // An item handed over by Bob into the slot the scroll left.
    void Received()
    {
        Msg m;
        m.U8(44).U8(3).U16(kOtherPlayer).U16(0).U16(kArriving).U16(1).U8(kScrollSlot);
        layer->OnItemReceived(Deliver(m, 9, true));
    }
    // An item from the ground into that slot.
    void PickedUp()
    {
        layer->SetGroundItem(251, 250, kArriving, 1);
        Msg m;
        m.U8(41).U8(2).U16(kOwnId).U16(kArriving).U16(1).U8(kScrollSlot).U16(251).U16(250);
        layer->OnPickUpAnswer(2, Deliver(m, 11, true));
    }
    std::vector<int> Slots()
    {
        std::vector<int> out;
        for (int slot = kScrollSlot; slot < kScrollSlot + 3; ++slot)
            out.push_back(CCharData::GetInvenId(Own(), slot));
        return out;
    }

    CGameUI ui{nullptr};

private:
    CGameUI* m_pSavedUi = nullptr;
};

TEST_P(ItemArrival, TheQuickBarPlacementKeepsTheSlotsOfAnArrival)
{
    const ArrivalCase& c = GetParam();
    TakeScroll();
    if (c.arrive)
        c.arrive(*this);
    EXPECT_EQ(ui.m_bItemArrived, c.marked ? 1 : 0);
    g_CursorItem.DropToQuickSlot(0);
    EXPECT_EQ(CCharData::GetQuickId(Own(), 0), kScroll);
    EXPECT_EQ(g_CursorItem.GetItemId(), 0);
    EXPECT_EQ(Slots(), c.slots);
    EXPECT_EQ(ui.m_bItemArrived, 0) << "the placement uses the mark up";
    EXPECT_TRUE(Sent().empty()) << "the scroll goes onto the bar without a request";
}

INSTANTIATE_TEST_SUITE_P(
    Arrivals, ItemArrival,
    ::testing::Values(
        // Without an arrival the slots behind the scroll's close up.
        ArrivalCase{"NothingArrives", nullptr, false, {kFirst, kSecond, 0}},
        ArrivalCase{"AnItemIsHandedOver", [](ItemArrival& t) { t.Received(); }, true, {kArriving, kFirst, kSecond}},
        ArrivalCase{"AnItemIsPickedUp", [](ItemArrival& t) { t.PickedUp(); }, true, {kArriving, kFirst, kSecond}}),
    [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace objtest
