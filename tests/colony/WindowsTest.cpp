// The kingdom windows with scripted mouse state: the main menu's slide, the
// building lists, the minimap mode list, the side menu, the economy,
// development, project and territory windows, the status colours and bars,
// the message list, the demolish box and the set-up dialog.
#include "UiFixture.h"

#include "client/colony/Camera.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>

using namespace uitest;

namespace {

// A test places the mouse and a pending click in global state, calls a window's Process and checks
// three things: the panel code returned, whether the click was consumed, and what changed in
// g_KingdomPolicy, the kingdom or the recording minimap. Some windows are fetched from the
// interface and belong to it, others are built on the stack at a chosen position. Menus that slide
// also need the test clock advanced between calls. Many tests end with a Draw to run the drawing
// code in the state just reached.
class WindowsTest : public UiFixture {
protected:
    CKingdomMainMenu& Menu() { return ui->GetMainMenu(); }
    // Runs the main menu's slide to its end, 40 ms a step.
    void FinishSlide()
    {
        // The limit of 8 steps keeps a slide that never finishes from hanging the test; the checks
        // that follow then fail instead.
        for (int i = 0; i < 8 && Menu().GetSlideState() != 0; ++i) {
            platform::AdvanceTestClock(40);
            Menu().Process();
        }
    }
    void OpenMenu()
    {
        // Reset comes first so that the slide always starts from the same state, whatever the menu
        // did before.
        Menu().Reset();
        Menu().StartOpening();
        FinishSlide();
    }
};

// ---- Main menu --------------------------------------------------------------------------

TEST_F(WindowsTest, ClickDuringTheOpeningSlideIsNeitherTakenNorConsumed)
{
    Menu().Reset();
    Menu().StartOpening();
    LeftClickOn(Menu().GetButton(0));
    // While the slide runs, Process reports busy and ignores the button under the mouse. The click
    // has to stay pending and the chosen item stay 0.
    EXPECT_EQ(Menu().Process(), kPanelBusy);
    EXPECT_TRUE(IsLeftClickPending());
    EXPECT_EQ(Menu().GetChosen(), 0);
    // The test removes the click itself, because the menu would otherwise take it as soon as the
    // slide ends inside FinishSlide.
    ConsumeClick(true);
    FinishSlide();
    EXPECT_EQ(Menu().GetSlideState(), 0);
    // The buttons stand at their targets: 26 pixels apart under the start.
    EXPECT_EQ(Menu().GetButton(6).GetY() - Menu().GetButton(0).GetY(), 6 * 26);
}

TEST_F(WindowsTest, ItemSevenClosesAndReturns10001Once)
{
    OpenMenu();
    LeftClickOn(Menu().GetButton(6));
    // The call that takes the click only starts the closing slide, state 2, and still reports
    // idle. The closed code follows when the slide is over.
    EXPECT_EQ(Menu().Process(), kPanelIdle);
    EXPECT_EQ(Menu().GetSlideState(), 2);
    int closed = 0, busy = 0;
    // Twelve steps are more than the slide needs: seven report busy and one reports closed, and
    // the rest show that the closed code is not repeated.
    for (int i = 0; i < 12; ++i) {
        platform::AdvanceTestClock(40);
        int r = Menu().Process();
        closed += r == kPanelClosed;
        busy += r == kPanelBusy;
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(busy, 7);
    EXPECT_EQ(Menu().GetChosen(), 0);
}

TEST_F(WindowsTest, InterfaceReturnsToTheViewWhenTheMenuCloses)
{
    ui->SetMode(kModeMainMenu);
    OpenMenu();
    LeftClickOn(Menu().GetButton(6));
    ui->Process();
    // The slide takes eight calls, seven busy and one closed, so ten are enough for the interface
    // to see the closed code and change its mode.
    for (int i = 0; i < 10; ++i) {
        platform::AdvanceTestClock(40);
        ui->Process();
    }
    EXPECT_EQ(ui->GetMode(), kModeView);
}

TEST_F(WindowsTest, ChosenItemKeepsItsSubWindowAndResetClearsIt)
{
    OpenMenu();
    LeftClickOn(Menu().GetButton(2));
    Menu().Process();
    // Items are numbered from 1 while buttons are indexed from 0, so button 2 chooses item 3 and 0
    // means no choice.
    EXPECT_EQ(Menu().GetChosen(), 3);
    // A spot away from the buttons: the sub-window must stay because it was chosen, not because
    // the mouse is over its item.
    MouseAt(10, 590);
    Menu().Process();
    EXPECT_EQ(Menu().GetCurrent(), Menu().GetSubWindow(3));
    Menu().Reset();
    EXPECT_EQ(Menu().GetChosen(), 0);
    // One past the last index stands for no button under the mouse.
    EXPECT_EQ(Menu().GetHovered(), CKingdomMainMenu::kItems);
    EXPECT_EQ(Menu().GetCurrent(), nullptr);
}

// ---- Building panel ---------------------------------------------------------------------

TEST_F(WindowsTest, BuildingListsHoldTheFamilies)
{
    // GetSubWindow returns the base type, so the cast also checks that item 1 really holds the
    // building panel.
    auto* panel = dynamic_cast<CBuildPanel*>(Menu().GetSubWindow(1));
    ASSERT_NE(panel, nullptr);
    const int first[6] = {1, 8, 12, 21, 27, 38};
    // The row counts add up to 51, the number of building types. The fourth list starts at 21 with
    // ten rows although the fifth starts at 27: six rows reach 26 and the last four are 48 to 51,
    // which the checks on rows 6 and 9 confirm.
    const int rows[6] = {7, 4, 9, 10, 11, 10};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(panel->GetList(i), nullptr);
        EXPECT_EQ(panel->GetList(i)->GetRowCount(), rows[i]) << i;
        EXPECT_EQ(panel->GetList(i)->GetRow(0).type, first[i]) << i;
    }
    EXPECT_EQ(panel->GetList(3)->GetRow(6).type, 48);
    EXPECT_EQ(panel->GetList(3)->GetRow(9).type, 51);
}

TEST_F(WindowsTest, HoveringARowPreviewsAndClickingStartsPlacement)
{
    auto* panel = dynamic_cast<CBuildPanel*>(Menu().GetSubWindow(1));
    ASSERT_NE(panel, nullptr);
    // The second row of the third list (shops): x 20 + 200, y 90 + 30.
    MouseAt(20 + 200 + 5, 90 + 30 + 5);
    // Hovering alone previews the building and leaves the panel open.
    EXPECT_EQ(panel->Process(), kPanelIdle);
    EXPECT_TRUE(kingdom->IsPreviewing());
    // The third list starts at type 12, so its row 1 is type 13.
    EXPECT_EQ(kingdom->GetBuildType(), 13);
    EXPECT_EQ(panel->GetList(2)->GetHovered(), 1);
    // The mouse has not moved, so the click falls on the row being previewed. It turns the preview
    // into a placement, closes the panel and is consumed, so that it cannot also place the
    // building.
    SetClickPending(true);
    EXPECT_EQ(panel->Process(), kPanelClosed);
    EXPECT_TRUE(kingdom->IsPlacing());
    EXPECT_FALSE(IsLeftClickPending());
}

// ---- Minimap mode list ------------------------------------------------------------------

TEST_F(WindowsTest, MinimapModeListTakesClicks56PixelsWide)
{
    CMinimapModeList& list = ui->GetMinimapModes();
    // 60 pixels in is past the 56 pixel width, so this click picks nothing although its height
    // matches a row. The hovered value 4 is no mode under the mouse, and the same height at 55
    // pixels picks mode 3.
    LeftClickAt(700 + 60, 300 + 90 + 5);
    EXPECT_EQ(list.Process(), kPanelIdle);
    EXPECT_EQ(list.GetHovered(), 4);
    LeftClickAt(700 + 55, 300 + 90 + 5);
    EXPECT_EQ(list.Process(), kPanelClosed);
    EXPECT_EQ(minimap.mode, 3);
    // A single redraw in total, so the click that missed did not cause one.
    EXPECT_EQ(minimap.redraws, 1);
}

// ---- Side menu --------------------------------------------------------------------------

TEST_F(WindowsTest, SideMenuItemFiveLoadsTheProjectSlots)
{
    auto* side = dynamic_cast<CKingdomSideMenu*>(Menu().GetSubWindow(2));
    ASSERT_NE(side, nullptr);
    // The slots are filled before the item is chosen, because choosing it is what copies them into
    // the project window.
    g_KingdomPolicy.project[0].number = 4;
    g_KingdomPolicy.project[1].number = 9;
    // Rows are 30 pixels high from y 60, so the fifth starts at 60 + 4 x 30 = 180.
    LeftClickAt(600 + 10, 60 + 4 * 30 + 10);
    side->Process();
    auto* projects = dynamic_cast<CProjectSelectWin*>(side->GetSubWindow(5));
    ASSERT_NE(projects, nullptr);
    EXPECT_EQ(side->GetChosen(), 5);
    EXPECT_EQ(projects->GetChosenNumber(0), 4);
    EXPECT_EQ(projects->GetChosenNumber(1), 9);
    // The third slot was left empty by the reset and must arrive empty, which keeps the count at
    // 2.
    EXPECT_EQ(projects->GetChosenNumber(2), kNoProject);
    EXPECT_EQ(projects->GetChosenCount(), 2);
}

// ---- Development ------------------------------------------------------------------------

struct BuyCase {
    const char* name;
    float share;
    // A negative amount asks for exactly the price of the level.
    float money;
    int level;
    bool bought;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const BuyCase& c, std::ostream* os) { *os << c.name; }

class DevelopmentTest : public UiFixture, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(DevelopmentTest, BuysAtTheLevelPrice)
{
    const BuyCase& c = GetParam();
    CDevelopmentWin win(190, 100);
    CKingdomPolicy& p = g_KingdomPolicy;
    p.share[kShareMilitary] = c.share;
    p.force = 100;
    // The prices are read before the click, because a purchase raises the share and could move it
    // into the next level.
    const float moneyCost = win.GetMoneyCost(c.level), forceCost = win.GetForceCost(c.level);
    p.money = c.money < 0 ? moneyCost : c.money;
    const float money = p.money;
    // The level is the number of full hundreds in the share, held to 0-9: 350 gives 3, 1200 stays
    // at 9 and -50 gives 0.
    EXPECT_EQ(CDevelopmentWin::LevelOf(c.share), c.level);
    LeftClickOn(*win.GetBuyButton(kShareMilitary));
    EXPECT_EQ(win.Process(), kPanelIdle);
    // The click is consumed whether or not the purchase goes through, so a refused one is not
    // tried again in the next frame.
    EXPECT_FALSE(IsLeftClickPending());
    if (c.bought) {
        EXPECT_FLOAT_EQ(p.money, money - moneyCost);
        EXPECT_FLOAT_EQ(p.force, 100 - forceCost);
        // One purchase adds a single point to the share, whatever the level and its price.
        EXPECT_FLOAT_EQ(p.share[kShareMilitary], c.share + 1);
    } else {
        EXPECT_FLOAT_EQ(p.money, money);
        EXPECT_FLOAT_EQ(p.share[kShareMilitary], c.share);
    }
    // The neighbouring share must not move, which would reveal a button wired to the wrong entry.
    EXPECT_FLOAT_EQ(p.share[kShareDevelopment], 0);
    win.Draw();
}

// money < 0: exactly the level's price.
INSTANTIATE_TEST_SUITE_P(Shares, DevelopmentTest,
                         ::testing::Values(BuyCase{"Share950AtLevel9", 950, 1e6f, 9, true},
                                           BuyCase{"Share1200StillLevel9", 1200, 1e6f, 9, true},
                                           BuyCase{"ExactlyTheMoneyLeft", 350, -1, 3, true},
                                           BuyCase{"TooLittleMoney", 350, 699, 3, false},
                                           BuyCase{"ZeroShareLevel0", 0, 1e6f, 0, true},
                                           BuyCase{"NegativeShareLevel0", -50, 1e6f, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, PurchaseOfExactlyTheMoneyLeftLeavesZero)
{
    CDevelopmentWin win(190, 100);
    // Funds equal to the price are sufficient, so the purchase goes through and both amounts end
    // at zero, not below.
    g_KingdomPolicy.money = win.GetMoneyCost(0);
    g_KingdomPolicy.force = win.GetForceCost(0);
    LeftClickOn(*win.GetBuyButton(kShareCulture));
    win.Process();
    EXPECT_FLOAT_EQ(g_KingdomPolicy.money, 0);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.force, 0);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.share[kShareCulture], 1);
}

TEST_F(WindowsTest, BarsClampToTheirTrack)
{
    EXPECT_EQ(CDevelopmentWin::BarWidth(1000), 129);
    EXPECT_EQ(CDevelopmentWin::BarWidth(5000), 129);
    // A share of 1000 fills the 129 pixel track, and half of it is 64.5, cut to 64. Larger shares
    // stay at 129 and negative ones at 0.
    EXPECT_EQ(CDevelopmentWin::BarWidth(500), 64);
    EXPECT_EQ(CDevelopmentWin::BarWidth(-20), 0);
    // This bar treats 1 as full: 0.5 gives half of 166, or 83, and a factor of 48 is held at 166.
    // The Draw below runs with that same oversized factor.
    EXPECT_EQ(CPolicyStatusWin::BarWidth(48), 166);
    EXPECT_EQ(CPolicyStatusWin::BarWidth(0.5f), 83);
    EXPECT_EQ(CPolicyStatusWin::BarWidth(-1), 0);
    g_KingdomPolicy.factor[kFactorWage] = 48;
    CPolicyStatusWin status(190, 100);
    status.Draw();
}

// ---- Economy ----------------------------------------------------------------------------

struct EconomyCase {
    const char* name;
    CEconomyWin::Button button;
    // The first three figures are the state before the click, the two below the tax rate and wage
    // expected after it.
    float taxFactor, taxRate, wage;
    float wantTaxRate, wantWage;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const EconomyCase& c, std::ostream* os) { *os << c.name; }

class EconomyTest : public UiFixture, public ::testing::WithParamInterface<EconomyCase> {};

TEST_P(EconomyTest, ButtonChangesTaxOrWage)
{
    const EconomyCase& c = GetParam();
    CEconomyWin win(190, 100);
    CKingdomPolicy& p = g_KingdomPolicy;
    p.factor[kFactorTax] = c.taxFactor;
    p.taxRate = c.taxRate;
    p.wage = c.wage;
    LeftClickOn(*win.GetButton(c.button));
    EXPECT_EQ(win.Process(), kPanelIdle);
    EXPECT_FLOAT_EQ(p.taxRate, c.wantTaxRate);
    EXPECT_FLOAT_EQ(p.wage, c.wantWage);
    // A refused change consumes the click as well.
    EXPECT_FALSE(IsLeftClickPending());
}

// Tax moves by 0.01 and is held to 0-1: 0.995 rises to 1 and not to 1.005, and 0.005 falls to 0. A
// tax factor of exactly 0.1 still refuses the rise, so it has to be greater. Wages move by 1 and
// stop at 0, which is where 0.5 ends up.
INSTANTIATE_TEST_SUITE_P(
    Buttons, EconomyTest,
    ::testing::Values(EconomyCase{"TaxUpAtFactorExactlyPoint1Refused", CEconomyWin::kTaxUp, 0.1f, 0.5f, 10, 0.5f, 10},
                      EconomyCase{"TaxUpAt0995GivesOne", CEconomyWin::kTaxUp, 0.5f, 0.995f, 10, 1.0f, 10},
                      EconomyCase{"TaxUp", CEconomyWin::kTaxUp, 0.5f, 0.2f, 10, 0.21f, 10},
                      EconomyCase{"TaxDownStopsAtZero", CEconomyWin::kTaxDown, 0.5f, 0.005f, 10, 0.0f, 10},
                      EconomyCase{"WageDownAtHalfGivesZero", CEconomyWin::kWageDown, 0.5f, 0.2f, 0.5f, 0.2f, 0},
                      EconomyCase{"WageUp", CEconomyWin::kWageUp, 0.5f, 0.2f, 3, 0.2f, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, EconomyCloses)
{
    CEconomyWin win(190, 100);
    LeftClickOn(*win.GetButton(CEconomyWin::kClose));
    EXPECT_EQ(win.Process(), kPanelClosed);
    win.Draw();
}

// ---- Projects ---------------------------------------------------------------------------

class ProjectTest : public UiFixture {
protected:
    // Clicks a project's check button once, choosing it or taking it out again. The window must
    // stay open and consume the click even when the choice is refused.
    void Toggle(CProjectSelectWin& win, int project)
    {
        LeftClickOn(*win.GetCheckButton(project));
        EXPECT_EQ(win.Process(), kPanelIdle);
        EXPECT_FALSE(IsLeftClickPending());
    }
};

TEST_F(ProjectTest, FourthProjectRefusedAndAFreedSlotIsTakenFirst)
{
    CProjectSelectWin win(190, 60, kingdom.get());
    // Copies the kingdom's slots into the window. All three are empty after the reset, so the
    // projects ticked below fill them in order.
    win.LoadSlots();
    Toggle(win, 0);
    Toggle(win, 5);
    Toggle(win, 9);
    EXPECT_EQ(win.GetChosenCount(), 3);
    Toggle(win, 14);
    // With three slots taken, the fourth choice changes neither the count nor the slots.
    EXPECT_EQ(win.GetChosenCount(), 3);
    EXPECT_EQ(win.GetChosenNumber(0), 0);
    EXPECT_EQ(win.GetChosenNumber(1), 5);
    EXPECT_EQ(win.GetChosenNumber(2), 9);
    EXPECT_EQ(win.GetSum(), kingdom->GetProjectCost(0) + kingdom->GetProjectCost(5) + kingdom->GetProjectCost(9));
    Toggle(win, 5);
    // Taking project 5 out empties its slot in place; project 9 does not move up. Project 14 then
    // goes into this gap.
    EXPECT_EQ(win.GetChosenNumber(1), kNoProject);
    Toggle(win, 14);
    EXPECT_EQ(win.GetChosenNumber(1), 14);
    win.Draw();
}

TEST_F(ProjectTest, CloseKeepsTheKingdomSlotsAndOkCommits)
{
    g_KingdomPolicy.project[2].number = 7;
    CProjectSelectWin win(190, 60, kingdom.get());
    win.LoadSlots();
    // Slot 2 is taken by project 7, so project 1 goes into slot 0, the first free one.
    Toggle(win, 1);
    LeftClickOn(*win.GetCloseButton());
    EXPECT_EQ(win.Process(), kPanelClosed);
    // Choices live in the window until OK, so closing leaves the kingdom's slots as they were.
    EXPECT_EQ(g_KingdomPolicy.project[0].number, kNoProject);
    EXPECT_EQ(g_KingdomPolicy.project[2].number, 7);
    // Loading again returns the window to the kingdom's slots. If project 1 were still ticked from
    // the first round, the next Toggle would take it out instead of choosing it.
    win.LoadSlots();
    Toggle(win, 1);
    LeftClickOn(*win.GetOkButton());
    EXPECT_EQ(win.Process(), kPanelClosed);
    EXPECT_EQ(g_KingdomPolicy.project[0].number, 1);
    EXPECT_EQ(g_KingdomPolicy.project[2].number, 7);
}

// ---- Territory --------------------------------------------------------------------------

TEST_F(WindowsTest, TerritoryTakesAnAdjacentRegionAtTheGridsEdge)
{
    CTerritoryWin& win = ui->GetTerritoryWin();
    // Region (1, 0) is the owned neighbour that makes (0, 0) available.
    kingdom->SetRegionOwned(1, 0, true);
    LeftClickAt(662 + 3, 462 + 3);  // region (0, 0): its only neighbours lie inside
    EXPECT_EQ(win.Process(), kPanelClosed);
    EXPECT_TRUE(kingdom->IsRegionOwned(0, 0));
    EXPECT_FALSE(IsLeftClickPending());
}

TEST_F(WindowsTest, TerritoryClickWithoutOwnedNeighbourIsConsumed)
{
    CTerritoryWin& win = ui->GetTerritoryWin();
    kingdom->SetRegionOwned(0, 0, true);
    // The map starts at 662, 462 with 16 pixels to a region, so this is the very last pixel of the
    // last region, and it must still count as (7, 7).
    LeftClickAt(662 + 16 * 7 + 15, 462 + 16 * 7 + 15);  // region (7, 7)
    // The refused click is consumed but leaves the window open, so the player can choose another
    // region.
    EXPECT_EQ(win.Process(), kPanelIdle);
    EXPECT_FALSE(kingdom->IsRegionOwned(7, 7));
    EXPECT_FALSE(IsLeftClickPending());
    EXPECT_EQ(win.GetHoveredColumn(), 7);
    EXPECT_EQ(win.GetHoveredRow(), 7);
    // Process marks the window active and Draw clears the mark, so it holds only from one to the
    // other.
    EXPECT_TRUE(win.IsActive());
    win.Draw();
    EXPECT_FALSE(win.IsActive());
    RightClick();
    // A right click closes the window without taking a region and is consumed too.
    EXPECT_EQ(win.Process(), kPanelClosed);
    EXPECT_FALSE(IsRightClickPending());
}

TEST_F(WindowsTest, ExploreThroughTheInterfaceTakesARegion)
{
    kingdom->SetRegionOwned(2, 5, true);
    ui->SetMode(kModeExplore);
    // Region (3, 5) touches the owned (2, 5); the extra 8 pixels aim at the middle of its square.
    LeftClickAt(662 + 16 * 3 + 8, 462 + 16 * 5 + 8);
    ui->Process();
    EXPECT_TRUE(kingdom->IsRegionOwned(3, 5));
    EXPECT_EQ(ui->GetMode(), kModeView);
    // The territory map lies at the minimap's own position, so the same click could have reached
    // both. In this mode the minimap must not receive it.
    EXPECT_EQ(minimap.clicks, 0);
}

// ---- Status colours ---------------------------------------------------------------------

struct ColourCase {
    const char* name;
    float factor;
    FactorRgb colour;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

// FactorColour depends only on its argument, so these tests need no display or kingdom.
class FactorColourTest : public ::testing::TestWithParam<ColourCase> {};

TEST_P(FactorColourTest, Band)
{
    FactorRgb c = FactorColour(GetParam().factor);
    EXPECT_EQ(c.r, GetParam().colour.r);
    EXPECT_EQ(c.g, GetParam().colour.g);
    EXPECT_EQ(c.b, GetParam().colour.b);
}

// A limit belongs to the band below it: exactly 0.2 is still red. Factors below zero take the
// first band and those above 1 the last, so every input here gets a colour.
INSTANTIATE_TEST_SUITE_P(Bands, FactorColourTest,
                         ::testing::Values(ColourCase{"ExactlyPoint2IsRed", 0.2f, {255, 0, 0}},
                                           ColourCase{"Negative", -1.0f, {255, 0, 0}},
                                           ColourCase{"Point3", 0.3f, {200, 40, 0}},
                                           ColourCase{"Point6", 0.6f, {0, 255, 255}},
                                           ColourCase{"Point7", 0.7f, {0, 255, 40}},
                                           ColourCase{"One", 1.0f, {100, 100, 255}},
                                           ColourCase{"AboveOneTakesTheLastBand", 3.0f, {100, 100, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Titled windows, message list, demolish ---------------------------------------------

TEST_F(WindowsTest, OneMessageShowsAsTenLinesAndReadingStopsTheBlink)
{
    g_MessageLog.AddMessage("first");
    EXPECT_TRUE(g_MessageLog.HasNewMessage());
    // The count is 10 after a single message because the remaining lines are filled with empty
    // text, as the loop at the end checks.
    EXPECT_EQ(g_MessageLog.GetCount(), 10);
    // Drawing the window is what marks the messages as read.
    ui->GetMessageWin().Draw();
    EXPECT_FALSE(g_MessageLog.HasNewMessage());
    EXPECT_STREQ(g_MessageLog.GetLine(0), "first");
    for (int i = 1; i < 10; ++i)
        EXPECT_STREQ(g_MessageLog.GetLine(i), "") << i;
}

TEST_F(WindowsTest, TitledWindowsCloseOnTheirButton)
{
    // The building modes are consecutive values, so counting from the first to the last visits
    // each window.
    for (int mode = kModeBank; mode <= kModeTrainingCamp; ++mode) {
        auto* win = dynamic_cast<CTitledWin*>(ui->GetBuildingWindow(mode));
        ASSERT_NE(win, nullptr);
        // The button lies 360 right and 8 down from the window's corner at 190, 100. Resting the
        // mouse on it does nothing; only the click closes the window.
        MouseAt(190 + 360 + 2, 100 + 8 + 2);
        EXPECT_EQ(win->Process(), kPanelIdle);
        SetClickPending(true);
        EXPECT_EQ(win->Process(), kPanelClosed);
        win->Draw();
    }
}

TEST_F(WindowsTest, TheBuildingModesShowTheirOwnMenuWindowClasses)
{
    EXPECT_NE(dynamic_cast<CBankMenuWin*>(ui->GetBuildingWindow(kModeBank)), nullptr);
    EXPECT_NE(dynamic_cast<CTrainingCampMenuWin*>(ui->GetBuildingWindow(kModeTrainingCamp)), nullptr);
    // These two windows are made directly by the factory, so here the test owns them.
    auto help = CreateTitledWin(kHelpMenuWin, 0, 0);
    ASSERT_NE(dynamic_cast<CHelpMenuWin*>(help.get()), nullptr);
    EXPECT_STREQ(help->GetTitle(), K("도움말메뉴창"));
    auto dna = CreateTitledWin(kDnaLabMenuWin, 0, 0);
    ASSERT_NE(dynamic_cast<CDnaLabMenuWin*>(dna.get()), nullptr);
    EXPECT_STREQ(dna->GetTitle(), K("DNA연구소메뉴창"));
}

TEST_F(WindowsTest, DemolishYesCollapsesTheSelectionAndNoLeavesIt)
{
    // Owning all the land and plenty of every resource keeps the placement from being refused for
    // either reason.
    OwnAll();
    MakeRich();
    CColonyObject* home = PlaceSelected(kingdomtest::kHome1, 20, 20);
    ASSERT_NE(home, nullptr);
    // Ends the placement but keeps the home selected, and the demolish box acts on the selection.
    kingdom->EndPlacement();
    CDemolishConfirmWin& win = ui->GetDemolishWin();
    // No is tried first because Yes cannot be undone. Both answers close the box, so only the
    // standing flag tells them apart.
    LeftClickAt(35 + 76 + 2, 230 + 8 + 2);
    EXPECT_EQ(win.Process(), kPanelClosed);
    EXPECT_EQ(home->m_bStanding, 1);
    LeftClickAt(35 + 20 + 2, 230 + 8 + 2);
    EXPECT_EQ(win.Process(), kPanelClosed);
    // The home has collapsed but is still held by the object table, so the pointer can be read.
    EXPECT_EQ(home->m_bStanding, 0);
}

// ---- Set-up dialog ----------------------------------------------------------------------

struct SetupCase {
    const char* name;
    // The level to click in each of the four groups; the result is what Process must return for
    // the click on OK.
    int levels[4];
    int result;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class SetupDlgTest : public UiFixture, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(SetupDlgTest, OkOnlyAtASumOfEight)
{
    CKingdomSetupDlg dlg(200, 100);
    for (int g = 0; g < 4; ++g) {
        LeftClickOn(*dlg.GetLevelButton(g, GetParam().levels[g]));
        // Choosing a level returns 0, so the dialog stays open whatever the sum is so far.
        EXPECT_EQ(dlg.Process(), 0);
        EXPECT_EQ(dlg.GetLevel(g), GetParam().levels[g]);
    }
    LeftClickOn(dlg.GetOkButton());
    EXPECT_EQ(dlg.Process(), GetParam().result);
    // The click is gone even when OK was refused.
    EXPECT_FALSE(AnyClickPending());
    dlg.Draw();
}

// Sums of 7 and 9 are refused, so 8 is neither a minimum nor a maximum. The levels may be uneven
// and may include zero: 3 + 3 + 2 + 0 is accepted.
INSTANTIATE_TEST_SUITE_P(Levels, SetupDlgTest,
                         ::testing::Values(SetupCase{"Seven", {2, 2, 2, 1}, 0}, SetupCase{"Nine", {3, 2, 2, 2}, 0},
                                           SetupCase{"TwosAccept", {2, 2, 2, 2}, 1},
                                           SetupCase{"ThreeThreeTwoZeroAccept", {3, 3, 2, 0}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowsTest, SetupDialogClearsAClickNothingTook)
{
    CKingdomSetupDlg dlg(200, 100);
    // This point lies outside the dialog at 200, 100, so no button can take the click. A right
    // click is added to show that both kinds are dropped.
    LeftClickAt(5, 5);
    RightClick();
    EXPECT_EQ(dlg.Process(), 0);
    EXPECT_FALSE(AnyClickPending());
}

}  // namespace

namespace {

// The set-up dialog over a cleared target, as the scene draws it: the box, the
// four turning previews, the labels and the level buttons, OK at a sum of 8.
TEST_F(WindowsTest, DrawsTheSetupDialog)
{
    CKingdomSetupDlg dlg(200, 100);
    // Four groups at level 2 make the sum of 8 at which OK is offered.
    for (int g = 0; g < 4; ++g) {
        LeftClickOn(*dlg.GetLevelButton(g, 2));
        dlg.Process();
    }
    D3DMATRIX projection;
    // The turning previews are drawn in three dimensions, so the projection and the depth test are
    // set before the dialog is drawn.
    MakeSceneProjection(&projection, 0.75f, 30, 100000, 600, 800);
    display->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
    display->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    display->Clear(3);
    ASSERT_TRUE(display->BeginScene());
    dlg.Draw();
    display->EndScene();
    int pitch = 0;
    uint16_t* p = Pixels(display->GetRenderTarget(), &pitch);
    // The pitch from Pixels counts 16-bit pixels, while the PNG writer wants bytes, hence the
    // doubling.
    platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/colony-setup.png", p, 800, 600, pitch * 2);
    const CKingdomImgButton& ok = dlg.GetOkButton();
    // Compares the middle of the OK button with a point just inside the box's corner at 200, 100.
    // Equal colours would mean that the button had not been drawn.
    EXPECT_NE(p[(ok.GetY() + ok.GetHeight() / 2) * pitch + ok.GetX() + ok.GetWidth() / 2], p[(100 + 5) * pitch + 205]);
}

}  // namespace
