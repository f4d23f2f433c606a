// The trade list models: the shop's buy and sell rows, the blacksmith's damaged
// items and the class master's skills, and the requests they make (or refuse to
// make) of the character data.
#include "client/ingame/GameUI.h"
#include "client/ingame/TradeLists.h"
#include "client/ui/ListBox.h"
#include "client/world/CharData.h"
#include "client/world/ObjLayer.h"
#include "tests/world/ObjDefsFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace objdefs;

// Drives the three list models, g_ShopList, g_RepairList and g_SkillList, without any window. A
// test fills the character's slots or the shop selectors, builds a list, writes the selected row
// through the model's pointer and calls the action. Catch stores the resulting request here, or
// nothing arrives when the model refuses. The models are globals that outlive a test, so each test
// builds its list before relying on rows. The requests and the work item are reset in SetUp, and
// skill tests add a skill table on top of the same set-up.
std::vector<TradeRequest>& Requests()
{
    static std::vector<TradeRequest> requests;
    return requests;
}
void Catch(const TradeRequest& r) { Requests().push_back(r); }

// Ids run from 0 to 95. A test item with a higher id needs a larger table, since the vector is
// indexed without a check.
constexpr int kItems = 96;
// Item ids of the test table.
constexpr int kSword = 22;      // type 6, max durability 50
constexpr int kRing = 23;       // type 8, not tradable
constexpr int kPotion = 40;     // type 11, max durability 30
constexpr int kNoMaximum = 41;  // type 4, max durability 0
constexpr int kBoots = 42;      // type 10, max durability 20
constexpr int kLongName = 43;
// This and kOil are the whole stock of the second shop selector.
constexpr int kHerb = 87;
constexpr int kOil = 89;

class TradeListsTest : public OwnCharTest {
protected:
    void SetUp() override
    {
        OwnCharTest::SetUp();
        std::vector<Item> items(kItems);
        // Values follow from the id so that expected rows can be worked out: item 22 costs 220 and
        // has level 22 % 7 = 1, item 87 costs 870 and has level 3.
        for (int id = 0; id < kItems; ++id) {
            items[id].name = "item" + std::to_string(id);
            items[id].desc = "desc" + std::to_string(id);
            items[id].price = 10 * id;
            items[id].level = id % 7;
            items[id].maxDur = 100;
        }
        items[kSword].type = 6;
        items[kSword].maxDur = 50;
        items[kRing].type = 8;
        items[kRing].tradable = 0;
        items[kPotion].type = 11;
        items[kPotion].maxDur = 30;
        items[kNoMaximum].type = 4;
        items[kNoMaximum].maxDur = 0;
        items[kBoots].type = 10;
        items[kBoots].maxDur = 20;
        // Longer than the 32-byte name field of a shop row, to force the cut.
        items[kLongName].name = std::string(40, 'L');
        Install({{"data\\item.obr", ItmFile(items, {Strip(2, 2, 2, 0x1234)})}});
        ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        g_pMyChar = m_me.get();
        m_ui = std::make_unique<CGameUI>(nullptr);
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        // Emptied before the observer goes in, so a test counts its own requests only.
        Requests().clear();
        g_pfnTradeRequestObserver = Catch;
        g_CharData.SetWorkItem(0, 0, 0);
    }
    void TearDown() override
    {
        g_pfnTradeRequestObserver = nullptr;
        g_CharData.SetWorkItem(0, 0, 0);
        // Taken down in reverse: first the global pointer, then the interface, then the layer the
        // interface points to.
        g_pGameUI = nullptr;
        m_ui.reset();
        m_layer.reset();
        OwnCharTest::TearDown();
    }
    void LoadSkills(const std::vector<Skill>& skills)
    {
        Install({{"data\\skill.obr", SklFile(skills, {Strip(2, 2, 2, 0x5555)})}});
        ASSERT_EQ(m_defs->LoadObr("data\\skill.obr"), 0);
    }
    // Call before BuildBuyList, which picks the stock by these two selectors.
    void Shops(int first, int second)
    {
        m_layer->SetShopSelector(0, first);
        m_layer->SetShopSelector(1, second);
    }
    std::vector<int> ShopIds() const
    {
        std::vector<int> ids;
        for (int i = 0; i < g_ShopList.GetEntryCount(); ++i) ids.push_back(g_ShopList.GetEntry(i)->nItemId);
        return ids;
    }

    // Declared before m_ui so that, even without TearDown, the interface is destroyed before the
    // layer it points to.
    std::unique_ptr<CObjLayer> m_layer;
    std::unique_ptr<CGameUI> m_ui;
};

// ---- Shop ----------------------------------------------------------------------------------------

TEST_F(TradeListsTest, EmptyInventoryGivesAnEmptySellListThatSellsNothing)
{
    g_ShopList.BuildSellList();
    EXPECT_EQ(g_ShopList.GetEntryCount(), 0);
    EXPECT_EQ(g_ShopList.GetMode(), 1);
    *g_ShopList.GetSelectionPtr() = 0;
    // Row 0 is selected but does not exist, so the answer is -1. A null price pointer is accepted.
    EXPECT_EQ(g_ShopList.GetSelectedItem(nullptr), -1);
    EXPECT_EQ(g_ShopList.GetSelectedCount(), -1);
    g_ShopList.SellSelected();
    g_ShopList.BuySelected();
    EXPECT_TRUE(Requests().empty());
}

TEST_F(TradeListsTest, SellListTakesOccupiedSlotsInOrderWithTheirCountsAndLine)
{
    // The slots are filled out of order (3, 0, 29); the rows must come in slot order 0, 3, 29.
    CCharData::SetInvenSlot(&Me(), 3, kSword, 7);
    CCharData::SetInvenSlot(&Me(), 0, kPotion, 2);
    CCharData::SetInvenSlot(&Me(), 29, kBoots, 1);
    CCharData::SetInvenSlot(&Me(), 5, -4, 1);  // a broken id is no item
    g_ShopList.BuildSellList();
    EXPECT_EQ(ShopIds(), (std::vector<int>{kPotion, kSword, kBoots}));
    const auto* e = g_ShopList.GetEntry(1);
    ASSERT_NE(e, nullptr);
    // nRow counts from 1, so the entry at index 1 has row 2.
    EXPECT_EQ(e->nRow, 2);
    EXPECT_EQ(e->nCount, 7);
    // The price is for one piece, 10 * 22, not multiplied by the count of 7.
    EXPECT_EQ(e->nPrice, 220);
    EXPECT_EQ(e->nMaxDurability, 50);
    EXPECT_STREQ(e->szLine, " item22                         220            1    desc22                        ");

    *g_ShopList.GetSelectionPtr() = 1;
    int price = 0;
    EXPECT_EQ(g_ShopList.GetSelectedItem(&price), kSword);
    EXPECT_EQ(price, 220);
    g_ShopList.BuySelected();  // not in sell mode
    g_ShopList.SellSelected();
    // Exactly one request: the buy call before it must have done nothing while the list is in sell
    // mode.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].kind, TradeRequest::kSell);
    EXPECT_EQ(Requests()[0].a, kSword);
    // The slot's whole count goes with the sale.
    EXPECT_EQ(Requests()[0].b, 7);
}

TEST_F(TradeListsTest, NamesKeepTheirThirtyTwoByteFieldTerminated)
{
    CCharData::SetInvenSlot(&Me(), 0, kLongName, 1);
    g_ShopList.BuildSellList();
    ASSERT_EQ(g_ShopList.GetEntryCount(), 1);
    // 31 letters and the final zero fill the 32 bytes.
    EXPECT_EQ(std::string(g_ShopList.GetEntry(0)->szName), std::string(31, 'L'));
}

struct StockCase {
    const char* what;
    // Values for shop selectors 0 and 1.
    int first, second;
    std::vector<int> ids;
};
void PrintTo(const StockCase& c, std::ostream* os) { *os << c.what; }

class StockTable : public TradeListsTest, public ::testing::WithParamInterface<StockCase> {};

TEST_P(StockTable, ShopFlagsChooseTheStock)
{
    Shops(GetParam().first, GetParam().second);
    g_ShopList.BuildBuyList();
    EXPECT_EQ(ShopIds(), GetParam().ids);
    // Mode 0 is the buy list, mode 1 the sell list.
    EXPECT_EQ(g_ShopList.GetMode(), 0);
}

// The second selector wins: with both set the stock is the same as with the second alone.
INSTANTIATE_TEST_SUITE_P(
    Shops, StockTable,
    ::testing::Values(StockCase{"neither", 0, 0, {}}, StockCase{"second_only", 0, 1, {kHerb, kOil}},
                      StockCase{"both", 1, 1, {kHerb, kOil}},
                      // 23 is not tradable, 80 and up are defined.
                      StockCase{"first", 1, 0, {1, 2, 3, 4, 5, 22, 24, 25, 26, 35, 36, 37, 38, 39, 48, 49, 50, 51, 52,
                                                61, 62, 73, 80}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(TradeListsTest, BuyLineHasItsOwnSpacing)
{
    Shops(0, 1);
    g_ShopList.BuildBuyList();
    // Price and level stand in other columns than in a sell line, so the two formats need separate
    // expectations.
    EXPECT_STREQ(g_ShopList.GetEntry(0)->szLine, " item87                        870             3    desc87                        ");
    EXPECT_EQ(g_ShopList.GetEntry(0)->nCount, 0);
}

struct QuantityCase {
    // The cases fit a tenth of the slider, rounded down and held between 1 and 9: 55 buys 5, while
    // 100 still buys 9 and -50 buys 1.
    int slider, quantity;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const QuantityCase& c, std::ostream* os) { *os << c.quantity; }
class QuantityTable : public TradeListsTest, public ::testing::WithParamInterface<QuantityCase> {};

TEST_P(QuantityTable, BuysOneToNineAtPriceTimesQuantity)
{
    Shops(0, 1);
    g_ShopList.BuildBuyList();
    *g_ShopList.GetSelectionPtr() = 1;  // item 89
    *g_ShopList.GetQuantityPtr() = GetParam().slider;
    g_ShopList.BuySelected();
    ASSERT_EQ(Requests().size(), 1u);
    const TradeRequest& r = Requests()[0];
    EXPECT_EQ(r.kind, TradeRequest::kBuy);
    EXPECT_EQ(r.a, kOil);
    // The request carries the total, not the unit price: slider 55 gives 890 * 5 = 4450, with the
    // quantity 5 beside it.
    EXPECT_EQ(r.b, 890 * GetParam().quantity);
    EXPECT_EQ(r.c, GetParam().quantity);
    EXPECT_EQ(r.d, 100);  // the new item's maximum durability
}

INSTANTIATE_TEST_SUITE_P(Slider, QuantityTable,
                         ::testing::Values(QuantityCase{0, 1}, QuantityCase{19, 1}, QuantityCase{20, 2},
                                           QuantityCase{55, 5}, QuantityCase{99, 9}, QuantityCase{100, 9},
                                           QuantityCase{-50, 1}, QuantityCase{2147483647, 9}),
                         [](const auto& info) {
                             // Test names must be unique and may hold no minus sign. Quantities
                             // repeat and one slider value is negative, so the index is used in
                             // place of the slider.
                             return "slider_" + std::to_string(info.index) + "_buys_" +
                                    std::to_string(info.param.quantity);
                         });

TEST_F(TradeListsTest, SelectionOutsideTheRowsSelectsNothing)
{
    Shops(0, 1);
    g_ShopList.BuildBuyList();
    // With two rows only 0 and 1 are valid. The smallest int is written as a subtraction because
    // 2147483648 does not fit an int.
    for (int selection : {-1, 2, 202, -2147483647 - 1, 2147483647}) {
        *g_ShopList.GetSelectionPtr() = selection;
        EXPECT_EQ(g_ShopList.GetSelectedItem(nullptr), -1) << selection;
        EXPECT_EQ(g_ShopList.GetSelectedMaxDurability(), -1) << selection;
        g_ShopList.BuySelected();
    }
    EXPECT_TRUE(Requests().empty());
    // A price outside the rows is 0, unlike the -1 of the selection getters.
    EXPECT_EQ(g_ShopList.GetPrice(-1), 0);
    EXPECT_EQ(g_ShopList.GetPrice(2), 0);
}

TEST_F(TradeListsTest, FillListReferencesTheLinesWithItemIds)
{
    Shops(0, 1);
    g_ShopList.BuildBuyList();
    // The list receives this variable's address, so it is declared first and outlives the list.
    int32_t selection = 0;
    CScrollList list(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 5, &selection);
    list.AddItem("stale", 1);
    g_ShopList.FillList(&list);
    // Two and not three: filling must drop the stale row first.
    ASSERT_EQ(list.GetCount(), 2);
    // Compares addresses, not text: the scroll list points into the shop entries, so those must
    // stay in place while it is in use.
    EXPECT_EQ(list.GetItemText(0), g_ShopList.GetEntry(0)->szLine);
    EXPECT_EQ(list.GetItemValue(1), kOil);
}

TEST_F(TradeListsTest, OrderingsBreakTiesByName)
{
    // Zeroed entries have equal, empty descriptions, which makes CompareDesc fall back to the
    // name.
    CShopListData::Entry a{}, b{};
    std::strcpy(a.szName, "apple");
    std::strcpy(b.szName, "pear");
    a.nPrice = b.nPrice = 5;
    a.nLevel = 9;
    b.nLevel = 2;
    EXPECT_LT(CShopListData::ComparePrice(a, b), 0);
    // Levels 9 and 2 differ, so they decide and the names, which would give the opposite sign, are
    // not consulted.
    EXPECT_GT(CShopListData::CompareLevel(a, b), 0);
    EXPECT_LT(CShopListData::CompareDesc(a, b), 0);
    EXPECT_GT(CShopListData::CompareName(b, a), 0);
}

// ---- Repair --------------------------------------------------------------------------------------

TEST_F(TradeListsTest, RepairListTakesDamagedWearablesWithAMaximum)
{
    CCharData::SetEquipSlot(&Me(), 6, kSword, 49);      // damaged: listed
    CCharData::SetEquipSlot(&Me(), 7, kSword, 50);      // whole: not
    CCharData::SetEquipSlot(&Me(), 4, kNoMaximum, -3);  // no maximum: never
    CCharData::SetInvenSlot(&Me(), 2, kPotion, 1);      // type 11: never
    CCharData::SetInvenSlot(&Me(), 9, kBoots, 5);       // type 10: listed
    // -1 is below the maximum of 0, so a plain "durability below maximum" test would list it; the
    // maximum must be checked as well.
    CCharData::SetInvenSlot(&Me(), 10, kNoMaximum, -1);
    g_RepairList.Build();
    ASSERT_EQ(g_RepairList.GetEntryCount(), 2);
    const auto* sword = g_RepairList.GetEntry(0);
    // Place 1 is equipment and 2 the inventory. Equipment rows come first.
    EXPECT_EQ(sword->nPlace, 1);
    EXPECT_EQ(sword->nSlot, 6);
    EXPECT_EQ(sword->nDurability, 49);
    EXPECT_EQ(sword->nMaxDurability, 50);
    const auto* boots = g_RepairList.GetEntry(1);
    EXPECT_EQ(boots->nPlace, 2);
    EXPECT_EQ(boots->nSlot, 9);
    EXPECT_EQ(boots->nRow, 2);

    *g_RepairList.GetSelectionPtr() = 1;
    g_RepairList.RepairSelected();
    ASSERT_EQ(Requests().size(), 1u);
    const TradeRequest& r = Requests()[0];
    EXPECT_EQ(r.kind, TradeRequest::kRepair);
    // The fields are place, item, durability and slot, in that order.
    EXPECT_EQ(r.a, 2);
    EXPECT_EQ(r.b, kBoots);
    EXPECT_EQ(r.c, 5);
    EXPECT_EQ(r.d, 9);
}

TEST_F(TradeListsTest, RepairWithNothingSelectedAsksWithMinusOneEverywhere)
{
    CCharData::SetEquipSlot(&Me(), 6, kSword, 1);
    g_RepairList.Build();
    *g_RepairList.GetSelectionPtr() = -1;
    EXPECT_EQ(g_RepairList.GetSelectedPlace(), -1);
    EXPECT_EQ(g_RepairList.GetSelectedSlot(), -1);
    EXPECT_EQ(g_RepairList.GetSelectedItem(), -1);
    EXPECT_EQ(g_RepairList.GetSelectedDurability(), -1);
    // Unlike buying and selling, a repair without a selection still sends a request, with -1 in
    // all four fields.
    g_RepairList.RepairSelected();
    ASSERT_EQ(Requests().size(), 1u);
    const TradeRequest& r = Requests()[0];
    EXPECT_EQ(r.kind, TradeRequest::kRepair);
    EXPECT_EQ(r.a, -1);
    EXPECT_EQ(r.b, -1);
    EXPECT_EQ(r.c, -1);
    EXPECT_EQ(r.d, -1);
}

TEST_F(TradeListsTest, UpgradeSendsOnlyAWorkItem)
{
    // Works on the character's work item and not on a selected row, so no list is built here. Item
    // id 0 means the slot is empty.
    g_RepairList.UpgradeWorkItem();
    EXPECT_TRUE(Requests().empty());
    g_CharData.SetWorkItem(kSword, 3, 12);
    g_RepairList.UpgradeWorkItem();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].kind, TradeRequest::kUpgrade);
    EXPECT_EQ(Requests()[0].a, kSword);
    EXPECT_EQ(Requests()[0].b, 3);
    EXPECT_EQ(Requests()[0].c, 12);
}

// ---- Skills --------------------------------------------------------------------------------------

class SkillListsTest : public TradeListsTest {
protected:
    void SetUp() override
    {
        TradeListsTest::SetUp();
        // Ids 1-43: 1-35 kind 1 for everyone, 36-40 kind 2 for warriors, 41 kind 2 for
        // espers, 42 kind 2 needing item 22, 43 kind 2 for everyone.
        std::vector<Skill> skills(44);
        // Starts at 1 and leaves entry 0 at its defaults, so the table needs 44 entries for ids up
        // to 43.
        for (int id = 1; id <= 43; ++id) {
            skills[id].name = "skill" + std::to_string(id);
            skills[id].kind = id <= 35 ? 1 : 2;
            // Read as: 36 to 40 get 2, 41 gets 8, the others get 1, which is open to everyone.
            skills[id].usable = id >= 36 && id <= 40 ? 2 : id == 41 ? 8 : 1;
        }
        skills[42].item = kSword;
        LoadSkills(skills);
        // Class code 0 is admitted to skills 36 to 40 but not to 41, which the expected rows
        // depend on.
        Me().SetI16(kRecClassCode, 0);
    }
};

TEST_F(SkillListsTest, KindsAndClassesChooseTheRows)
{
    g_SkillList.BuildKind1();
    EXPECT_EQ(g_SkillList.GetEntryCount(), 35);
    EXPECT_EQ(g_SkillList.GetMode(), 0);
    g_SkillList.BuildKind2();
    EXPECT_EQ(g_SkillList.GetMode(), 1);
    std::vector<int> ids;
    for (int i = 0; i < g_SkillList.GetEntryCount(); ++i) ids.push_back(g_SkillList.GetEntry(i)->nSkillId);
    // Skill 41 drops out because of the class. Skill 42 is listed although its item is not
    // carried; that is checked on learning.
    EXPECT_EQ(ids, (std::vector<int>{36, 37, 38, 39, 40, 42, 43}));
}

TEST_F(SkillListsTest, SecondKindRowZeroLearnsIntoPositionThirty)
{
    g_SkillList.BuildKind2();
    *g_SkillList.GetSelectionPtr() = 0;
    g_SkillList.LearnSelected();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].kind, TradeRequest::kLearn);
    EXPECT_EQ(Requests()[0].a, 36);
    EXPECT_EQ(Requests()[0].b, -1);  // needs no item
    // Second-kind rows start at position 30, so row 0 is sent as 30 and row 5 as 35.
    EXPECT_EQ(Requests()[0].c, 30);
}

TEST_F(SkillListsTest, RequiredItemGoesWithItsSlotAndIsNeededCarried)
{
    // Skills 36 to 40 take rows 0 to 4 and 41 is left out, which puts 42 in row 5.
    g_SkillList.BuildKind2();
    *g_SkillList.GetSelectionPtr() = 5;  // skill 42
    g_SkillList.LearnSelected();
    EXPECT_TRUE(Requests().empty());
    // The list is not built again after this, so the inventory must be searched at the moment of
    // learning.
    CCharData::SetInvenSlot(&Me(), 17, kSword, 1);
    g_SkillList.LearnSelected();
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].a, 42);
    // The slot holding the item is sent, not the item's id.
    EXPECT_EQ(Requests()[0].b, 17);
    EXPECT_EQ(Requests()[0].c, 35);
}

TEST_F(SkillListsTest, NothingSelectedOrAPositionWithoutEntryLearnsNothing)
{
    g_SkillList.BuildKind1();
    // Rows 30 and 34 exist among the 35 rows but must not be learned, because positions from 30 up
    // belong to the second kind. 35 is the first index past the rows.
    for (int selection : {-1, 35, 30, 34}) {
        *g_SkillList.GetSelectionPtr() = selection;
        g_SkillList.LearnSelected();
    }
    EXPECT_TRUE(Requests().empty());
    *g_SkillList.GetSelectionPtr() = 29;
    g_SkillList.LearnSelected();
    ASSERT_EQ(Requests().size(), 1u);
    // Row 29 is the last one of the first kind that can be learned. Ids start at 1, so it holds
    // skill 30 and goes to position 29.
    EXPECT_EQ(Requests()[0].a, 30);
    EXPECT_EQ(Requests()[0].c, 29);
}

}  // namespace
