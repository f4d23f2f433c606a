// The kingdom's map and placing rules on small scripted kingdoms.
#include "KingdomFixture.h"

#include "client/colony/Camera.h"
#include "client/colony/Mesh.h"
#include "client/colony/Prerequisites.h"
#include "client/res/MemReader.h"
#include "tools/writers/ValWriter.h"

#include <string>

using namespace kingdomtest;

TEST(KingdomGridTest, CellsOutsideTheMapReadAsNatureAndIgnoreWrites)
{
    CKingdomGrid grid;
    EXPECT_EQ(grid.Get(-1, 0), kNatureCell);
    EXPECT_EQ(grid.Get(0, 128), kNatureCell);
    EXPECT_EQ(grid.Get(127, 127), 0);
    // The block reaches from 126 to 129 on both axes; the part up to 127 is written and the rest
    // is dropped, not wrapped to the other side.
    grid.Fill(126, 126, 4, 4, 7);
    EXPECT_EQ(grid.Get(127, 127), 7);
    EXPECT_EQ(grid.Get(128, 128), kNatureCell);
    grid.Set(-5, 3, 9);
    EXPECT_EQ(grid.Get(0, 3), 0);
}

TEST(KingdomGridTest, FillFreeKeepsTakenCells)
{
    CKingdomGrid grid;
    grid.Set(1, 1, 52);
    grid.FillFree(0, 0, 3, 3, 5);
    EXPECT_EQ(grid.Get(1, 1), 52);
    EXPECT_EQ(grid.Get(0, 0), 5);
    EXPECT_EQ(grid.Get(2, 2), 5);
}

// The amounts are indexed by nature kind, 0 to 3, in the order GenerateMap takes them.
struct AmountsCase {
    const char* name;
    int amounts[4];
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const AmountsCase& c, std::ostream* os) { *os << c.name; }

// The fixture already brings the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring that base in twice.
class GenerateMapTest : public KingdomFixture, public ::testing::WithParamInterface<AmountsCase> {};

TEST_P(GenerateMapTest, EightGeysersAndEachNatureKindAsOftenAsItsAmount)
{
    const AmountsCase& c = GetParam();
    SeedScope seed(1234);
    kingdom->GenerateMap(c.amounts[0], c.amounts[1], c.amounts[2], c.amounts[3]);
    int kinds[4] = {};
    const int total = c.amounts[0] + c.amounts[1] + c.amounts[2] + c.amounts[3];
    for (int slot = 0; slot < kNatureSlots; ++slot) {
        CNatureObject* n = kingdom->GetNatureObject(slot);
        // Slots fill in order, as many as the amounts add up to.
        ASSERT_EQ(n != nullptr, slot < total) << slot;
        if (!n)
            continue;
        ++kinds[n->GetKind()];
        // At a region's corner, its 16 x 16 cells marked.
        EXPECT_EQ(n->GetX() % 16, 0);
        EXPECT_EQ(n->GetY() % 16, 0);
        // A region's cells have offsets 0 to 15, so offset 14 samples the mark close to the far
        // corner.
        EXPECT_EQ(kingdom->GetGrid().Get(n->GetX() + 14, n->GetY() + 14), kNatureCell);
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(kinds[k], c.amounts[k]) << "kind " << k;
    // The geysers take handles 1 to 8 on a fresh kingdom, and each marks a block 6 cells wide and
    // 4 high.
    for (int h = 1; h <= 8; ++h) {
        CColonyObject* g = Object(h);
        ASSERT_NE(g, nullptr) << h;
        EXPECT_EQ(g->GetTypeNumber(), kGeyserType);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_EQ(kingdom->GetGrid().Get(g->m_nX + i, g->m_nY + j), kGeyserType);
    }
    EXPECT_EQ(Object(9), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Amounts, GenerateMapTest,
                         ::testing::Values(AmountsCase{"Even", {2, 2, 2, 2}}, AmountsCase{"NoForest", {3, 3, 2, 0}},
                                           AmountsCase{"HighlandsOnly", {0, 0, 3, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The amounts add up to 12 while there are eight slots, so the surplus has to be dropped without
// writing past the last slot.
TEST_F(KingdomFixture, GenerateMapWithTooManyAmountsFillsOnlyEightSlots)
{
    SeedScope seed(7);
    kingdom->GenerateMap(3, 3, 3, 3);
    for (int slot = 0; slot < kNatureSlots; ++slot)
        EXPECT_NE(kingdom->GetNatureObject(slot), nullptr);
}

TEST_F(KingdomFixture, TheSameSeedMakesTheSameMap)
{
    // The positions are copied out as numbers because the second GenerateMap runs on the same
    // kingdom and sets up handles 1 to 8 again.
    int first[8][2];
    {
        SeedScope seed(99);
        kingdom->GenerateMap(2, 2, 2, 2);
        for (int h = 1; h <= 8; ++h) {
            first[h - 1][0] = Object(h)->m_nX;
            first[h - 1][1] = Object(h)->m_nY;
        }
    }
    // Seeding again restarts the random sequence. The result must match although the kingdom
    // already holds a map, so generation may not depend on what was there before.
    SeedScope seed(99);
    kingdom->GenerateMap(2, 2, 2, 2);
    for (int h = 1; h <= 8; ++h) {
        EXPECT_EQ(Object(h)->m_nX, first[h - 1][0]);
        EXPECT_EQ(Object(h)->m_nY, first[h - 1][1]);
    }
}

TEST_F(KingdomFixture, EveryTypeHasAPrototypeNumberedByTheFactory)
{
    for (int type = 1; type <= kTypeCount; ++type) {
        ASSERT_NE(Prototype(type), nullptr) << type;
        EXPECT_EQ(Prototype(type)->GetTypeNumber(), type);
    }
    // Type numbers start at 1, so 0 and the number past the last type both give null instead of a
    // neighbouring prototype.
    EXPECT_EQ(Prototype(0), nullptr);
    EXPECT_EQ(Prototype(53), nullptr);
    EXPECT_STREQ(kingdom->GetName(), "Bramwold");
}

// Placing rules: a 2 x 2 region block owned, one geyser at (20, 20).
struct PlaceCase {
    const char* name;
    int type;
    int dx, dy;  // cursor cell relative to the geyser
    bool click, viewOnly;
    bool placed;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceRulesTest : public KingdomFixture, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceRulesTest, PlacesOnlyWhereTheRulesAllow)
{
    const PlaceCase& c = GetParam();
    // Ample stocks rule out cost as a reason for refusal, so a case can fail only on click, view
    // mode, ownership or cells.
    MakeRich();
    // Regions are 16 cells wide, so these two own x 16 to 47 and y 16 to 31.
    kingdom->SetRegionOwned(1, 1, true);
    kingdom->SetRegionOwned(2, 1, true);
    // The geyser takes handle 1, which is why a placed building is looked for at handle 2 below.
    ASSERT_TRUE(kingdom->PlaceGeyser(20, 20));
    g_KingdomPolicy.viewOnly = c.viewOnly ? 1 : 0;
    kingdom->StartPlacement(c.type);
    kingdom->GetGridView().SetCursorCell(20 + c.dx, 20 + c.dy);
    if (c.click)
        SetClickPending(true);
    float money = g_KingdomPolicy.money;
    EXPECT_EQ(kingdom->PlaceBuilding(), c.placed ? 1 : 0);
    EXPECT_EQ(Object(2) != nullptr, c.placed);
    // A refusal must leave no trace: the money is untouched, and a pending click stays pending for
    // whoever handles it next.
    if (!c.placed) {
        EXPECT_EQ(g_KingdomPolicy.money, money);
        EXPECT_EQ(IsLeftClickPending(), c.click);
    }
}

// Offsets count from the geyser at (20, 20). With 11, 11 the home starts at (31, 31), the last
// owned row, and reaches into unowned cells; with -5, 0 it starts at x 15, in region column 0. The
// mine types need the geyser's exact corner, so an offset of one cell is refused.
INSTANTIATE_TEST_SUITE_P(
    Rules, PlaceRulesTest,
    ::testing::Values(PlaceCase{"HomeOnFreeOwnedCells", kHome1, 0, 8, true, false, true},
                      PlaceCase{"HomeWithoutClick", kHome1, 0, 8, false, false, false},
                      PlaceCase{"HomeWhileViewOnly", kHome1, 0, 8, true, true, false},
                      PlaceCase{"HomeOnGeyserCells", kHome1, 0, 0, true, false, false},
                      PlaceCase{"HomeWithFarCornerUnowned", kHome1, 11, 11, true, false, false},
                      PlaceCase{"HomeInUnownedCornerRegion", kHome1, -5, 0, true, false, false},
                      PlaceCase{"LetomExactlyOverGeyser", kLetom1, 0, 0, true, false, true},
                      PlaceCase{"LetomOneCellOff", kLetom1, 1, 0, true, false, false},
                      PlaceCase{"LetomOnFreeCells", kLetom1, 0, 8, true, false, false},
                      PlaceCase{"GasOverGeyser", kGas1, 0, 0, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KingdomFixture, PlacedBuildingIsSelectedPaidForAndMarkedWithItsMargin)
{
    MakeRich();
    OwnAll();
    float money = g_KingdomPolicy.money;
    ASSERT_EQ(Place(kHome1, 40, 40), 1);
    CColonyObject* home = Object(1);
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->m_nId, 1);
    EXPECT_TRUE(kingdom->IsSelected());
    EXPECT_FALSE(kingdom->IsPlacing());
    EXPECT_EQ(kingdom->GetSelectedHandle(), 1);
    EXPECT_FALSE(IsLeftClickPending());
    EXPECT_FLOAT_EQ(g_KingdomPolicy.money, money - home->m_fCostMoney);
    const CKingdomGrid& grid = kingdom->GetGrid();
    // The mark includes a margin of one cell around the building: it runs from 39 to 40 plus the
    // width or height, and the cell at 41 plus the width is free again.
    EXPECT_EQ(grid.Get(39, 39), kHome1);
    EXPECT_EQ(grid.Get(40 + home->m_nW, 40 + home->m_nH), kHome1);
    EXPECT_EQ(grid.Get(41 + home->m_nW, 40), 0);
}

struct CostCase {
    const char* name;
    int resource;  // 0 money, 1 force, 2 gas, 3 lidium, 4 letom
    float belowCost;  // the stock minus the cost
    bool placed;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

class PlaceCostTest : public KingdomFixture, public ::testing::WithParamInterface<CostCase> {};

TEST_P(PlaceCostTest, AStockEqualToTheCostPays)
{
    const CostCase& c = GetParam();
    MakeRich();
    OwnAll();
    CColonyObject* proto = Prototype(kSchool);
    // The costs and the stocks below must keep the same order as the resource numbers in CostCase,
    // since one index picks from both.
    float costs[5] = {proto->m_fCostMoney, proto->m_fCostForce, proto->m_fCostGas, proto->m_fCostLidium,
                      proto->m_fCostLetom};
    CKingdomPolicy& p = g_KingdomPolicy;
    // Only the tested stock is cut down to its cost plus belowCost; the other four stay ample, so
    // this one alone decides.
    float* stocks[5] = {&p.money, &p.force, &p.gas, &p.lidium, &p.letom};
    *stocks[c.resource] = costs[c.resource] + c.belowCost;
    EXPECT_EQ(Place(kSchool, 30, 30), c.placed ? 1 : 0);
    // Paying leaves exactly the difference, 0 in the equal cases. A refused placement takes
    // nothing, so the short stock still stands at cost - 1.
    if (c.placed)
        EXPECT_EQ(*stocks[c.resource], c.belowCost);
    else
        EXPECT_EQ(*stocks[c.resource], costs[c.resource] + c.belowCost);
}

INSTANTIATE_TEST_SUITE_P(Costs, PlaceCostTest,
                         ::testing::Values(CostCase{"MoneyEqual", 0, 0, true}, CostCase{"MoneyShort", 0, -1, false},
                                           CostCase{"ForceEqual", 1, 0, true}, CostCase{"ForceShort", 1, -1, false},
                                           CostCase{"GasEqual", 2, 0, true}, CostCase{"GasShort", 2, -1, false},
                                           CostCase{"LidiumEqual", 3, 0, true},
                                           CostCase{"LidiumShort", 3, -1, false},
                                           CostCase{"LetomEqual", 4, 0, true}, CostCase{"LetomShort", 4, -1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KingdomFixture, LetomOverAGeyserHidesItAndTakesItsCells)
{
    MakeRich();
    OwnAll();
    ASSERT_TRUE(kingdom->PlaceGeyser(20, 20));
    ASSERT_EQ(Place(kLetom1, 20, 20), 1);
    // The geyser stays in the table under its handle when a mine covers it; it is only flagged as
    // no longer free.
    auto* geyser = dynamic_cast<CGeyser*>(Object(1));
    ASSERT_NE(geyser, nullptr);
    EXPECT_FALSE(geyser->IsFree());
    EXPECT_EQ(kingdom->GetGrid().Get(20, 20), kLetom1);
    // The cells are no longer the geyser's: a second mine is refused.
    EXPECT_EQ(Place(kLetom1, 20, 20), 0);
}

TEST_F(KingdomFixture, AMarginNextToAGeyserLeavesTheGeyserFreeForAMine)
{
    MakeRich();
    OwnAll();
    ASSERT_TRUE(kingdom->PlaceGeyser(20, 20));
    // The corner works out at x = 20 - width, so the home itself ends at x 19 and its margin falls
    // on x 20. The margin fills only free cells, so the geyser keeps its mark and a mine can still
    // match it.
    CColonyObject* home = Prototype(kHome1);
    // The home's margin column lies on the geyser's first column.
    ASSERT_EQ(Place(kHome1, 20 - home->m_nW - 1 + 1, 20), 1);
    EXPECT_EQ(kingdom->GetGrid().Get(20, 20), kGeyserType);
    EXPECT_EQ(kingdom->GetGrid().Get(19, 20), kHome1);
    EXPECT_EQ(Place(kLetom1, 20, 20), 1);
}

TEST_F(KingdomFixture, AFullTableRefusesBeforePaying)
{
    MakeRich();
    OwnAll();
    CColonyObjectTable& table = kingdom->GetObjectTable();
    // Handle 0 is never used, so filling 1 to capacity - 1 makes the table full.
    for (int h = 1; h < table.GetCapacity(); ++h)
        ASSERT_TRUE(table.InsertAt(h, std::make_unique<CGeyser>(0, 0), 0));
    ASSERT_TRUE(table.IsFull());
    float money = g_KingdomPolicy.money;
    // The check for a free handle has to come before paying and marking; otherwise the money would
    // be gone and the cells taken with no building to show for it.
    EXPECT_EQ(Place(kHome1, 40, 40), 0);
    EXPECT_EQ(g_KingdomPolicy.money, money);
    EXPECT_EQ(kingdom->GetGrid().Get(40, 40), 0);
    EXPECT_FALSE(kingdom->IsSelected());
}

TEST(ColonyObjectTableTest, InsertRulesAndCapacity)
{
    // A capacity of 4 gives three usable handles, 1 to 3, because 0 means no object.
    CColonyObjectTable table(4);
    EXPECT_FALSE(table.InsertAt(0, std::make_unique<CGeyser>(0, 0), 0));
    EXPECT_FALSE(table.InsertAt(4, std::make_unique<CGeyser>(0, 0), 0));
    EXPECT_TRUE(table.InsertAt(2, std::make_unique<CGeyser>(0, 0), 0));
    EXPECT_FALSE(table.InsertAt(2, std::make_unique<CGeyser>(0, 0), 0));
    // Handle 2 is taken, so the search gives 1, then 3, then 0 for a full table. Callers must
    // check for 0 before using the result.
    EXPECT_EQ(table.InsertFirstFree(std::make_unique<CGeyser>(0, 0), 0), 1);
    EXPECT_EQ(table.InsertFirstFree(std::make_unique<CGeyser>(0, 0), 0), 3);
    EXPECT_EQ(table.InsertFirstFree(std::make_unique<CGeyser>(0, 0), 0), 0);
    EXPECT_EQ(table.GetCapacity(), 4);
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(4), nullptr);
}

TEST_F(KingdomFixture, ModesExcludeEachOther)
{
    // Placing, previewing and selecting exclude one another: entering one mode has to leave the
    // one before it.
    kingdom->StartPlacement(kHome1);
    EXPECT_TRUE(kingdom->IsPlacing());
    kingdom->PreviewBuildType(kSchool);
    EXPECT_TRUE(kingdom->IsPreviewing());
    EXPECT_FALSE(kingdom->IsPlacing());
    kingdom->SetSelectionMode();
    EXPECT_TRUE(kingdom->IsSelected());
    EXPECT_FALSE(kingdom->IsPreviewing());
    // A type without a prototype only changes the build type.
    kingdom->PreviewBuildType(0);
    EXPECT_EQ(kingdom->GetBuildType(), 0);
    EXPECT_TRUE(kingdom->IsSelected());
    kingdom->StartPlacement(77);
    EXPECT_FALSE(kingdom->IsPlacing());
    kingdom->StartPlacement(kHome1);
    kingdom->EndPlacement();
    EXPECT_FALSE(kingdom->IsPlacing());
    EXPECT_TRUE(kingdom->CanBuildType(kHome1));
}

TEST_F(KingdomFixture, SelectedBuildingTogglesAndNothingSelectedChangesNothing)
{
    // Insert puts the school on the map without selecting it, so the toggle has no target.
    CColonyObject* school = Insert(kSchool, 30, 30);
    kingdom->ToggleSelectedRunning();
    EXPECT_EQ(school->m_bRunning, 1);
    kingdom->SetSelectionMode();
    kingdom->ToggleSelectedRunning();  // handle 0: empty
    EXPECT_EQ(school->m_bRunning, 1);
    MakeRich();
    OwnAll();
    ASSERT_EQ(Place(kSchool, 60, 60), 1);
    // A successful placement selects the new building, so both toggles act on this one and not on
    // the first school.
    CColonyObject* placed = Object(kingdom->GetSelectedHandle());
    kingdom->ToggleSelectedRunning();
    kingdom->ToggleSelectedRepair();
    EXPECT_EQ(placed->m_bRunning, 0);
    EXPECT_EQ(placed->m_bRepair, 1);
}

TEST_F(KingdomFixture, DemolishingLeavesTheStandingCountOnlyForAFinishedBuilding)
{
    MakeRich();
    OwnAll();
    ASSERT_EQ(Place(kSchool, 30, 30), 1);
    // Taking an uncounted building off the count would push it below zero, so demolishing must
    // first tell whether construction was finished.
    kingdom->DemolishSelected();  // still under construction: never counted
    EXPECT_EQ(GetStandingCountOfType(kSchool), 0);
    EXPECT_EQ(Object(1)->m_bStanding, 0);
    ASSERT_EQ(Place(kSchool, 60, 60), 1);
    // Finishing is what adds the building to the count. The demolished school still occupies
    // handle 1, so this one is at handle 2.
    Finish(Object(2));
    EXPECT_EQ(GetStandingCountOfType(kSchool), 1);
    kingdom->DemolishSelected();
    EXPECT_EQ(GetStandingCountOfType(kSchool), 0);
    EXPECT_EQ(Object(2)->m_nSinkTotal, 3000);
}

TEST_F(KingdomFixture, RegionsOfCells)
{
    // Region (2, 5) covers x 32 to 47 and y 80 to 95, as cell / 16 gives the region. Both corners
    // are tested, then the first cell past the edge.
    kingdom->SetRegionOwned(2, 5, true);
    EXPECT_TRUE(kingdom->IsCellRegionOwned(32, 80));
    EXPECT_TRUE(kingdom->IsCellRegionOwned(47, 95));
    EXPECT_FALSE(kingdom->IsCellRegionOwned(48, 95));
    // A plain division would turn cell -1 into region 0, so negative cells need their own check.
    // The map has 8 regions a side, which puts region 8 outside.
    EXPECT_FALSE(kingdom->IsCellRegionOwned(-1, 80));
    EXPECT_FALSE(kingdom->IsRegionOwned(8, 0));
}

TEST(MessageLogTest, NewestFirstAndTenShownFromTheFirstMessage)
{
    CMessageLog log;
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_FALSE(log.HasNewMessage());
    log.AddMessage("one");
    // The count does not follow the number of messages: it goes from 0 straight to 10, and lines
    // without a message read as empty text.
    EXPECT_EQ(log.GetCount(), 10);
    EXPECT_TRUE(log.HasNewMessage());
    for (int i = 0; i < 11; ++i)
        log.AddMessage(std::to_string(i).c_str());
    EXPECT_STREQ(log.GetLine(0), "10");
    EXPECT_FALSE(log.HasNewMessage());
    EXPECT_STREQ(log.GetLine(10), "0");
    EXPECT_STREQ(log.GetLine(11), "");
    // A text longer than 255 characters is cut, not refused.
    std::string longText(400, 'x');
    log.AddMessage(longText.c_str());
    EXPECT_EQ(std::string(log.GetLine(0)).size(), 255u);
}

TEST(KingdomPanelTest, HoverLabelAreaIsHalfOpen)
{
    // The label covers x 194 to 257 and y 78 to 97: its left and top edges belong to it, while 194
    // + 64 = 258 and 78 + 20 = 98 lie outside.
    CTextButton label(194, 78, 64, 20, "x", 78, 0);
    struct {
        int x, y;
        bool hovered;
    } cases[] = {{194, 78, true}, {257, 97, true}, {258, 80, false}, {200, 98, false}, {193, 80, false}};
    for (const auto& c : cases) {
        SetKingdomMouse(c.x, c.y);
        EXPECT_EQ(label.IsHovered(), c.hovered) << c.x << "," << c.y;
    }
    EXPECT_EQ(label.Process(), 0);
    // The mouse position is global, so it is put back for the tests that run later.
    SetKingdomMouse(0, 0);
}

TEST(KingdomMouseTest, ConsumingTheLeftClickAlsoClearsTheDoubleClick)
{
    // The argument picks the button: true for left, false for right.
    SetClickPending(true);
    SetClickPending(false);
    SetDoubleClickPending(true);
    EXPECT_TRUE(ConsumeClick(true));
    EXPECT_FALSE(IsLeftClickPending());
    EXPECT_FALSE(GetDoubleClickPending());
    EXPECT_TRUE(IsRightClickPending());
    // The right click is cleared here although the call returns false, so the result must not be
    // read as whether a right click was pending.
    EXPECT_FALSE(ConsumeClick(false));
    EXPECT_FALSE(IsRightClickPending());
}

namespace {

// A panel that counts the panels of its kind alive.
class CountedPanel : public CKingdomPanel {
public:
    // The counter belongs to the test and has to outlive the panels, whose destructors still write
    // to it.
    explicit CountedPanel(int* alive) : m_pAlive(alive) { ++*m_pAlive; }
    ~CountedPanel() override { --*m_pAlive; }
    int Process() override { return kPanelIdle; }
    void Draw() override {}

private:
    int* m_pAlive;
};

}  // namespace

TEST(KingdomPanelTest, ChildTableGrowsFromTwoAndFreesItsChildren)
{
    int alive = 0;
    {
        CountedPanel parent(&alive);
        CPanelTable& children = parent.GetChildren();
        // Handles start at 1 and 0 stays empty, so the third child needs a larger table; the
        // capacity then doubles to 4.
        EXPECT_EQ(children.GetCapacity(), 2);
        EXPECT_EQ(children.Get(0), nullptr);
        EXPECT_EQ(children.Add(std::make_unique<CountedPanel>(&alive), 0), 1);
        EXPECT_EQ(children.Add(std::make_unique<CountedPanel>(&alive), 0), 2);
        EXPECT_EQ(children.Add(std::make_unique<CountedPanel>(&alive), 0), 3);
        EXPECT_EQ(children.GetCapacity(), 4);
        // The child is fetched by handle because the table owns it since Add took over the
        // pointer.
        auto* grandchild = static_cast<CountedPanel*>(children.Get(3));
        grandchild->GetChildren().Add(std::make_unique<CountedPanel>(&alive), 0);
        // The parent, its three children and one grandchild make 5. Closing the block destroys the
        // parent, which must free the whole tree down to the grandchild.
        EXPECT_EQ(alive, 5);
    }
    EXPECT_EQ(alive, 0);
}

namespace {

// A map object with a mesh of its own and a chosen type number, for the picker.
class MeshObject final : public CColonyObject {
public:
    MeshObject(CMesh* mesh, BYTE type) : CColonyObject(0, 0), m_pMesh(mesh), m_byType(type) {}
    void SetTypeNumber(int) override {}
    const char* GetName() const override { return "mesh"; }
    CMesh* GetMesh() const override { return m_pMesh; }
    void AddStanding() override {}
    void RemoveStanding() override {}
    BYTE GetTypeNumber() const override { return m_byType; }
    float GetStaff() const override { return 0; }
    void SetStaff(float) override {}
    float GetStaffNeeded() const override { return 0; }
    float GetOutput() const override { return 0; }
    void SetOutput(float) override {}

private:
    CMesh* m_pMesh;
    BYTE m_byType;
};

// One triangle over the screen centre at a depth (world z / 1000 under the pick matrix).
std::unique_ptr<CMesh> Triangle(float z)
{
    writers::ValPart part;
    // The three corners share one z, so the whole triangle has a single depth and two of them can
    // be ordered by that number alone.
    part.vertices = {{{-500, -500, z}, {500, -500, z}, {0, 500, z}}};
    part.indices = {{0, 1, 2}};
    writers::Bytes bytes = writers::ValMesh({part}, 1);
    // The reader works on a local buffer that is gone after the return, so the mesh has to be
    // loaded within its constructor.
    CMemReader reader(bytes.data(), bytes.size());
    return std::make_unique<CMesh>(nullptr, reader, nullptr, 0);
}

// The two objects sit at handles 9 and 10; the fields ending in these numbers belong to them, and
// selected holds the expected handle.
struct PickCase {
    const char* name;
    float depth9, depth10;
    int type9, type10;
    int mouseX;
    int selected;  // 0: nothing
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.name; }

class PickTest : public KingdomFixture, public ::testing::WithParamInterface<PickCase> {
protected:
    void SetUp() override
    {
        // The kingdom is set up first and torn down last, with the picker and the matrix changed
        // only in between.
        KingdomFixture::SetUp();
        m_saved = g_KingdomViewProj;
        // World units to the view volume: x, y and z divided by 1000.
        D3DMATRIX m{};
        // A corner at x 500 lands at 0.5 and a depth of 600 at 0.6, all inside the view volume.
        m._11 = m._22 = m._33 = 0.001f;
        m._44 = 1;
        g_KingdomViewProj = m;
        g_pRayPicker = &m_picker;
    }
    void TearDown() override
    {
        // The global points at a member of this fixture, so it must be cleared before the fixture
        // is destroyed.
        g_pRayPicker = nullptr;
        g_KingdomViewProj = m_saved;
        KingdomFixture::TearDown();
    }
    D3DMATRIX m_saved{};
    CRayPicker m_picker;
};

TEST_P(PickTest, TheNearestBuildingUnderTheMouseIsSelected)
{
    const PickCase& c = GetParam();
    // The meshes are owned here, while the table holds objects that merely point to them.
    std::unique_ptr<CMesh> mesh9 = Triangle(c.depth9), mesh10 = Triangle(c.depth10);
    ASSERT_TRUE(mesh9->IsValid());
    CColonyObjectTable& table = kingdom->GetObjectTable();
    table.InsertAt(9, std::make_unique<MeshObject>(mesh9.get(), static_cast<BYTE>(c.type9)), 0);
    table.InsertAt(10, std::make_unique<MeshObject>(mesh10.get(), static_cast<BYTE>(c.type10)), 0);
    // The kingdom and the picker keep separate mouse positions, so both have to be set to the same
    // point.
    SetKingdomMouse(c.mouseX, 300);
    m_picker.SetMouse(static_cast<float>(c.mouseX), 300);
    kingdom->PickObject();
    EXPECT_EQ(kingdom->IsSelected(), c.selected != 0);
    if (c.selected) {
        EXPECT_EQ(kingdom->GetSelectedHandle(), c.selected);
    }
    // The kingdom outlives this function but the meshes do not, so the objects are removed before
    // their mesh pointers go stale.
    table.Clear();
}

// At equal depth the lower handle wins, so a later hit must be strictly nearer to replace an
// earlier one. A geyser neither gets selected nor blocks what lies behind it. Mouse x 700 maps to
// (700 - 400) / 400 = 0.75, beyond the triangle's 0.5, and 900 is off the screen.
INSTANTIATE_TEST_SUITE_P(
    Rays, PickTest,
    ::testing::Values(PickCase{"NearerSecond", 600, 300, kSchool, kSchool, 400, 10},
                      PickCase{"NearerFirst", 300, 600, kSchool, kSchool, 400, 9},
                      PickCase{"EqualKeepsTheFirst", 400, 400, kSchool, kSchool, 400, 9},
                      PickCase{"GeyserInFrontIsPassedOver", 100, 600, kGeyserType, kSchool, 400, 10},
                      PickCase{"OnlyAGeyser", 100, 600, kGeyserType, kGeyserType, 400, 0},
                      PickCase{"BesideTheTriangles", 300, 600, kSchool, kSchool, 700, 0},
                      PickCase{"MouseOffTheScreen", 300, 600, kSchool, kSchool, 900, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
