// The interface controller's frame on a kingdom of a few buildings with
// scripted mouse state: placing, the minimap, the modes, leaving, the info bar
// and the clicks nothing took.
#include "UiFixture.h"

#include "client/colony/Objects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace uitest;
using kingdomtest::kHome1;
using kingdomtest::kSchool;

namespace {

// Drives the interface controller one frame at a time. A test scripts the mouse position and
// pending clicks or calls SetMode, and ui->Process then handles them; a later read of the mode,
// the selection, the pending flags or the minimap's counters shows what the frame did. Clicks stay
// pending until something consumes them, so many tests run a second frame to show that an old
// click does not act again. The global g_KingdomPolicy supplies money, force and the view-only
// state.
class InterfaceTest : public UiFixture {};

// Objects of the table: no map was generated, so there are no geysers.
int CountBuildings(CKingdom& kingdom)
{
    // Handles start at 1, and the table returns null for a free one, so the non-null entries are
    // the buildings.
    int n = 0;
    const CColonyObjectTable& table = kingdom.GetObjectTable();
    for (int h = 1; h < table.GetCapacity(); ++h)
        n += table.Get(h) != nullptr;
    return n;
}

// Both clicks are pending in the same frame and the right one wins: nothing is built, although the
// left click alone would have placed the home. If either stayed pending, the next placement would
// be cancelled or carried out without a new click.
TEST_F(InterfaceTest, RightClickWhilePlacingCancelsAndConsumesBothClicks)
{
    OwnAll();
    MakeRich();
    kingdom->StartPlacement(kHome1);
    kingdom->GetGridView().SetCursorCell(20, 20);
    LeftClickAt(400, 300);
    RightClick();
    EXPECT_TRUE(ui->Process());
    EXPECT_FALSE(kingdom->IsPlacing());
    EXPECT_FALSE(AnyClickPending());
    EXPECT_EQ(CountBuildings(*kingdom), 0);
    // The next placement is not cancelled and nothing is picked.
    kingdom->StartPlacement(kHome1);
    EXPECT_TRUE(ui->Process());
    EXPECT_TRUE(kingdom->IsPlacing());
    EXPECT_FALSE(kingdom->IsSelected());
}

// One click does three things in the same frame: it adds the building, selects it and asks the
// minimap for exactly one redraw.
TEST_F(InterfaceTest, PlacingWithAClickPlacesAndRedrawsTheMinimap)
{
    OwnAll();
    MakeRich();
    kingdom->StartPlacement(kHome1);
    kingdom->GetGridView().SetCursorCell(20, 20);
    LeftClickAt(400, 300);
    EXPECT_TRUE(ui->Process());
    EXPECT_EQ(CountBuildings(*kingdom), 1);
    EXPECT_EQ(minimap.redraws, 1);
    EXPECT_TRUE(kingdom->IsSelected());
}

// A refusal uses up the click but leaves placement active. Otherwise the waiting click would build
// as soon as money arrived, at whatever cell the cursor had reached by then.
TEST_F(InterfaceTest, RefusedPlacementDoesNotPlaceLaterWithoutANewClick)
{
    OwnAll();
    g_KingdomPolicy.money = 0;  // the home is refused for its cost
    kingdom->StartPlacement(kHome1);
    kingdom->GetGridView().SetCursorCell(20, 20);
    LeftClickAt(400, 300);
    ui->Process();
    EXPECT_EQ(CountBuildings(*kingdom), 0);
    EXPECT_FALSE(IsLeftClickPending());
    // Money arrives and the mouse moves on: still no building until a click.
    MakeRich();
    kingdom->GetGridView().SetCursorCell(40, 40);
    ui->Process();
    ui->Process();
    EXPECT_EQ(CountBuildings(*kingdom), 0);
    EXPECT_TRUE(kingdom->IsPlacing());
    SetClickPending(true);
    ui->Process();
    EXPECT_EQ(CountBuildings(*kingdom), 1);
}

TEST_F(InterfaceTest, MinimapTakesAClickOnceAndNothingBehindItIsPicked)
{
    OwnAll();
    MakeRich();
    ASSERT_NE(PlaceSelected(kHome1, 20, 20), nullptr);
    kingdom->EndPlacement();
    // Clicks left over from placing are cleared, so the click on the minimap is the only one the
    // frame can see.
    ConsumeClick(true);
    const int handle = kingdom->GetSelectedHandle();
    // The minimap's corner is at 662, 462 and it receives offsets from there, here 10 and 20.
    LeftClickAt(662 + 10, 462 + 20);
    EXPECT_TRUE(ui->Process());
    EXPECT_EQ(minimap.clicks, 1);
    EXPECT_EQ(minimap.lastDx, 10);
    EXPECT_EQ(minimap.lastDy, 20);
    EXPECT_FALSE(IsLeftClickPending());
    // The mouse stays: no second hand-over; it leaves: nothing picked.
    ui->Process();
    EXPECT_EQ(minimap.clicks, 1);
    // Over the map a click still pending would pick or deselect something, so the unchanged handle
    // proves that the minimap took it.
    MouseAt(400, 300);
    ui->Process();
    EXPECT_EQ(kingdom->GetSelectedHandle(), handle);
}

// The area is 128 pixels wide, with offsets 0 to 127 inside. The click at 127, 127 counts; 128 and
// -1 (x = 661) leave the counter at 1.
TEST_F(InterfaceTest, MinimapAreaEdges)
{
    LeftClickAt(662 + 127, 462 + 127);
    ui->Process();
    EXPECT_EQ(minimap.clicks, 1);
    LeftClickAt(662 + 128, 462);
    ui->Process();
    EXPECT_EQ(minimap.clicks, 1);
    LeftClickAt(661, 470);
    ui->Process();
    EXPECT_EQ(minimap.clicks, 1);
}

TEST_F(InterfaceTest, RightClickOutsidePlacingDoesNotWaitForTheNextPlacement)
{
    OwnAll();
    MakeRich();
    MouseAt(400, 300);
    RightClick();
    ui->Process();
    EXPECT_FALSE(IsRightClickPending());
    kingdom->StartPlacement(kSchool);
    ui->Process();
    EXPECT_TRUE(kingdom->IsPlacing());
}

// The first right click is used up by a frame in the plain view, before the mode changes. Only a
// fresh one, given while the window is open, takes the mode back to the view.
TEST_F(InterfaceTest, RightClickBeforeExploreDoesNotCloseTheTerritoryWindow)
{
    g_KingdomPolicy.force = 20;
    MouseAt(400, 300);
    RightClick();
    ui->Process();
    ui->SetMode(kModeExplore);
    ui->Process();
    EXPECT_EQ(ui->GetMode(), kModeExplore);
    RightClick();
    ui->Process();
    EXPECT_EQ(ui->GetMode(), kModeView);
}

TEST_F(InterfaceTest, RunStopWithoutSelectionChangesNothing)
{
    ui->SetMode(kModeRunStop);
    EXPECT_TRUE(ui->Process());
    EXPECT_EQ(ui->GetMode(), kModeView);
}

// Each of these modes acts on the selection once and then returns to the view. If it stayed set,
// the next frame would toggle the building back.
TEST_F(InterfaceTest, RunStopAndRepairToggleTheSelection)
{
    OwnAll();
    MakeRich();
    CColonyObject* home = PlaceSelected(kHome1, 20, 20);
    ASSERT_NE(home, nullptr);
    kingdom->EndPlacement();
    ui->SetMode(kModeRunStop);
    ui->Process();
    EXPECT_EQ(home->m_bRunning, 0);
    ui->SetMode(kModeRepair);
    ui->Process();
    EXPECT_EQ(home->m_bRepair, 1);
    EXPECT_EQ(ui->GetMode(), kModeView);
}

TEST_F(InterfaceTest, SelectedHandleWithoutObjectIsSafeInEveryMode)
{
    OwnAll();
    MakeRich();
    ASSERT_NE(PlaceSelected(kHome1, 20, 20), nullptr);
    kingdom->EndPlacement();
    // The object goes straight from the table, past the controller, which may then still hold its
    // handle. The modes, the drawing and the clicks below must all cope with a lookup that finds
    // nothing.
    kingdom->GetObjectTable().Remove(kingdom->GetSelectedHandle());
    for (int mode : {kModeDemolish, kModeRunStop, kModeRepair}) {
        ui->SetMode(mode);
        ui->Process();
        ui->Draw();
    }
    SetDoubleClickPending(true);
    SetClickPending(true);
    MouseAt(400, 300);
    ui->Process();
    ui->Draw();
    // There is no value to compare; reaching this line without a crash is the result.
    SUCCEED();
}

// While the kingdom is only viewed, the modes that would change it fall back at once.
class ViewOnlyModeTest : public UiFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ViewOnlyModeTest, FallsBackToTheView)
{
    g_KingdomPolicy.viewOnly = 1;
    ui->SetMode(GetParam());
    ui->Process();
    EXPECT_EQ(ui->GetMode(), kModeView);
}

// The end of Range is exclusive, hence the + 1. The range covers every value from kModeDemolish to
// kModeTrainingCamp, so a mode added between them is also expected to fall back.
INSTANTIATE_TEST_SUITE_P(Modes, ViewOnlyModeTest, ::testing::Range(int(kModeDemolish), int(kModeTrainingCamp) + 1),
                         [](const auto& info) { return "Mode" + std::to_string(info.param); });

// The modes follow one another without closing the window in between, so each must replace the
// last and survive its own frame.
TEST_F(InterfaceTest, WindowModesShowTheirWindowUntilClosed)
{
    for (int mode : {kModeBank, kModeDnaLab, kModeMessages}) {
        ui->SetMode(mode);
        ui->Process();
        EXPECT_EQ(ui->GetMode(), mode);
        ASSERT_NE(ui->GetActiveWindow(), nullptr);
    }
    CKingdomPanel* bank = ui->GetBuildingWindow(kModeBank);
    ui->SetMode(kModeBank);
    ui->Process();
    EXPECT_EQ(ui->GetActiveWindow(), bank);
}

// A false result tells the caller to leave. The mode is reset in that same frame, so the next call
// returns true and the kingdom is not left twice.
TEST_F(InterfaceTest, LeavingSendsAndReturnsFalseOnce)
{
    ui->SetMode(kModeLeave);
    EXPECT_FALSE(ui->Process());
    EXPECT_EQ(ui->GetMode(), kModeView);
    EXPECT_TRUE(ui->Process());
}

// Leaving by the button takes two frames: the first turns the click into kModeLeave and still
// returns true, the second acts on the mode.
TEST_F(InterfaceTest, EndButtonLeaves)
{
    MouseOn(ui->GetMenuBar().GetEndOn());
    SetClickPending(true);
    EXPECT_TRUE(ui->Process());  // the bar's mode first
    EXPECT_EQ(ui->GetMode(), kModeLeave);
    EXPECT_FALSE(ui->Process());
}

TEST_F(InterfaceTest, MenuButtonOpensTheMainMenuSliding)
{
    CKingdomImgButton* menu = ui->GetMenuBar().GetButton(CKingdomMenuBar::kMenuOpen);
    // A button without width could not be hit, and the click would fail for a reason that has
    // nothing to do with the menu.
    ASSERT_GT(menu->GetWidth(), 0);
    LeftClickOn(*menu);
    ui->Process();
    EXPECT_EQ(ui->GetMode(), kModeMainMenu);
    EXPECT_EQ(ui->GetMainMenu().GetSlideState(), 1);
    ui->Process();
    EXPECT_TRUE(ui->GetMenuBar().IsMenuOpen());
    EXPECT_EQ(ui->GetActiveWindow(), &ui->GetMainMenu());
}

struct InfoCase {
    const char* name;
    int counter;
    float value;
    const char* text;
    bool red;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const InfoCase& c, std::ostream* os) { *os << c.name; }

class InfoBarTest : public UiFixture, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(InfoBarTest, FormatsTheCounter)
{
    const InfoCase& c = GetParam();
    // The order ties each counter index to its policy field and must match the order in which
    // FormatInfoBar fills its output.
    float* fields[7] = {&g_KingdomPolicy.letom, &g_KingdomPolicy.lidium, &g_KingdomPolicy.gas,
                        &g_KingdomPolicy.money, &g_KingdomPolicy.freePopulation, &g_KingdomPolicy.power,
                        &g_KingdomPolicy.force};
    *fields[c.counter] = c.value;
    CKingdomInterface::InfoCounter out[CKingdomInterface::kInfoCounters];
    CKingdomInterface::FormatInfoBar(out);
    EXPECT_STREQ(out[c.counter].text, c.text);
    EXPECT_EQ(out[c.counter].red, c.red);
    ui->DrawInfoBar();
}

// The colour comes from the value before truncation: -0.5 prints as 0 but in red. Truncation goes
// towards zero, so -2.7 gives -2. The widths are minimums, as the ten digits of the largest int
// exceed money's eight; 1e20 is held at that number because it does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Counters, InfoBarTest,
    ::testing::Values(InfoCase{"PowerMinusHalfIsZeroInRed", 5, -0.5f, "    0", true},
                      InfoCase{"PowerZeroWhite", 5, 0.0f, "    0", false},
                      InfoCase{"PowerTruncates", 5, 12.9f, "   12", false},
                      InfoCase{"PowerMinusTwo", 5, -2.7f, "   -2", true},
                      InfoCase{"MoneyEightWide", 3, 1234.5f, "    1234", false},
                      InfoCase{"LetomFiveWide", 0, 7.0f, "    7", false},
                      InfoCase{"ForceThreeWide", 6, 45.0f, " 45", false},
                      InfoCase{"PopulationSixWide", 4, 100.0f, "   100", false},
                      InfoCase{"HugeMoneyStaysInRange", 3, 1e20f, "2147483647", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The kingdom screen drawn over a cleared target: the top bar, the info bar,
// the open main menu with the side menu's development window, and the
// territory window in its unprocessed (black) look.
TEST_F(InterfaceTest, DrawsTheScreen)
{
    display->SetFont(12);
    g_KingdomPolicy.money = 1234;
    g_KingdomPolicy.power = -0.5f;
    g_KingdomPolicy.share[kShareDevelopment] = 480;
    ui->SetMode(kModeMainMenu);
    ui->GetMainMenu().Reset();
    ui->GetMainMenu().StartOpening();
    // Nine frames of 40 ms move the test clock on by 360 ms, which gives the menu time to slide
    // before its button is clicked.
    for (int i = 0; i < 9; ++i) {
        platform::AdvanceTestClock(40);
        ui->Process();
    }
    LeftClickOn(ui->GetMainMenu().GetButton(1));
    ui->Process();
    LeftClickAt(600 + 10, 60 + 30 + 10);  // the side menu's development item
    ui->Process();
    MouseAt(700, 20);
    ui->Process();
    display->Clear(3);
    ASSERT_TRUE(display->BeginScene());
    ui->Draw();
    display->EndScene();
    int pitch = 0;
    uint16_t* p = Pixels(display->GetRenderTarget(), &pitch);
    // The pitch is counted in 16-bit pixels for the lookups below, while the PNG writer wants
    // bytes, hence the factor 2.
    platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/colony-interface.png", p, 800, 600, pitch * 2);
    auto at = [&](int x, int y) { return p[y * pitch + x]; };
    EXPECT_NE(at(100, 20), 0) << "top bar";
    EXPECT_NE(at(190 + 5, 100 + 300), 0) << "development window";
    EXPECT_NE(at(600 + 3, 60 + 140), 0) << "side menu";
}

}  // namespace
