// The menu bar's modes from its buttons, the explore price, the double clicks
// on the selected building by type, the building buttons, tooltips and the
// message button's blink.
#include "UiFixture.h"

#include "client/colony/BuildingClasses.h"
#include "client/colony/MessageLog.h"
#include "client/colony/Objects.h"

#include <gtest/gtest.h>

#include <string>

using namespace uitest;

namespace {

// Each test sets up input or game state through the fixture's helpers, then calls Process for the
// mode number or Draw for the visible state. Process returns 0 when the input asks for nothing.
class MenuBarTest : public UiFixture {
protected:
    CKingdomMenuBar& Bar() { return ui->GetMenuBar(); }
    // Dereferences whatever GetButton returns without a check, so b has to name a button the bar
    // holds.
    CKingdomImgButton& Button(CKingdomMenuBar::Button b) { return *Bar().GetButton(b); }
};

struct ButtonCase {
    const char* name;
    CKingdomMenuBar::Button button;
    int mode;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class MenuBarButtonTest : public MenuBarTest, public ::testing::WithParamInterface<ButtonCase> {};

// Without a selection the building buttons are not drawn, yet their places answer.
TEST_P(MenuBarButtonTest, ClickGivesTheMode)
{
    CKingdomImgButton& b = Button(GetParam().button);
    // A button of zero width has no area to click, so the test stops here instead of failing later
    // on a wrong mode.
    ASSERT_GT(b.GetWidth(), 0);
    LeftClickOn(b);
    EXPECT_EQ(Bar().Process(), GetParam().mode);
    // Process must use up the click it answers; a click left pending could be answered a second
    // time.
    EXPECT_FALSE(IsLeftClickPending());
}

INSTANTIATE_TEST_SUITE_P(Buttons, MenuBarButtonTest,
                         ::testing::Values(ButtonCase{"Menu", CKingdomMenuBar::kMenuOpen, 2},
                                           ButtonCase{"Minimap", CKingdomMenuBar::kMinimap, 3},
                                           ButtonCase{"Demolish", CKingdomMenuBar::kDemolish, 4},
                                           ButtonCase{"Run", CKingdomMenuBar::kRun, 5},
                                           ButtonCase{"Repair", CKingdomMenuBar::kRepairOn, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, ExploreAtForceFiveDoesNothing)
{
    // Exactly five is the boundary: the price is five, but the force has to be above it. The click
    // is used up even though nothing is spent.
    g_KingdomPolicy.force = 5.0f;
    LeftClickOn(Button(CKingdomMenuBar::kExplore));
    EXPECT_EQ(Bar().Process(), 0);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.force, 5.0f);
    EXPECT_FALSE(IsLeftClickPending());
}

TEST_F(MenuBarTest, ExploreAboveFiveSpendsFive)
{
    // 5.5 passes the check and leaves 5.5 - 5 = 0.5.
    g_KingdomPolicy.force = 5.5f;
    LeftClickOn(Button(CKingdomMenuBar::kExplore));
    EXPECT_EQ(Bar().Process(), 7);
    EXPECT_FLOAT_EQ(g_KingdomPolicy.force, 0.5f);
}

TEST_F(MenuBarTest, MessageAndEndButtons)
{
    LeftClickOn(Bar().GetMessageOn());
    EXPECT_EQ(Bar().Process(), 13);
    ConsumeClick(true);
    LeftClickOn(Bar().GetEndOn());
    EXPECT_EQ(Bar().Process(), 14);
    // The pointer stays on the end button while the click is consumed, so the 0 shows that
    // hovering alone gives no mode.
    MouseOn(Bar().GetEndOn());
    ConsumeClick(true);
    EXPECT_EQ(Bar().Process(), 0);
}

struct DoubleClickCase {
    const char* name;
    int type;
    int mode;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const DoubleClickCase& c, std::ostream* os) { *os << c.name; }

class DoubleClickTest : public MenuBarTest, public ::testing::WithParamInterface<DoubleClickCase> {};

TEST_P(DoubleClickTest, OpensTheWindowOfTheSelectedType)
{
    OwnAll();
    MakeRich();
    // PlaceSelected can return null, and without a selection the expected mode would be
    // meaningless, hence the fatal check.
    ASSERT_NE(PlaceSelected(GetParam().type, 20, 20), nullptr);
    LeftClickAt(400, 300);
    SetDoubleClickPending(true);
    EXPECT_EQ(Bar().Process(), GetParam().mode);
}

// The last case is a type with no window of its own: the same double click then gives 0.
INSTANTIATE_TEST_SUITE_P(Types, DoubleClickTest,
                         ::testing::Values(DoubleClickCase{"Bank", CBank::kType, 8},
                                           DoubleClickCase{"ItemWorkshop", CItemWorkshop::kType, 9},
                                           DoubleClickCase{"DnaLab", CDnaLab::kType, 10},
                                           DoubleClickCase{"Barrack", CBarrack::kType, 11},
                                           DoubleClickCase{"TrainingCamp", CTrainingCamp::kType, 12},
                                           DoubleClickCase{"HomeOpensNothing", kingdomtest::kHome1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarTest, DoubleClickWithoutSelectionGivesNothing)
{
    // The same input as in DoubleClickTest but with no building placed, so the mode has to come
    // from the selection and not from the double click.
    LeftClickAt(400, 300);
    SetDoubleClickPending(true);
    EXPECT_EQ(Bar().Process(), 0);
}

TEST_F(MenuBarTest, DoubleClickOnAnEmptiedSelectionGivesNothing)
{
    OwnAll();
    MakeRich();
    ASSERT_NE(PlaceSelected(CBank::kType, 20, 20), nullptr);
    // The object leaves the table while the test never clears the selection, so Process and Draw
    // have to cope with a handle whose object is gone.
    kingdom->GetObjectTable().Remove(kingdom->GetSelectedHandle());
    LeftClickAt(400, 300);
    SetDoubleClickPending(true);
    EXPECT_EQ(Bar().Process(), 0);
    Bar().Draw();
    CKingdomMenuBar::Button drawn[3];
    EXPECT_EQ(Bar().GetDrawnBuildingButtons(drawn), 0);
}

TEST_F(MenuBarTest, BuildingButtonsShowTheSelectedState)
{
    CKingdomMenuBar::Button drawn[3];
    Bar().Draw();
    EXPECT_EQ(Bar().GetDrawnBuildingButtons(drawn), 0);
    OwnAll();
    MakeRich();
    CColonyObject* home = PlaceSelected(kingdomtest::kHome1, 20, 20);
    ASSERT_NE(home, nullptr);
    Bar().Draw();
    ASSERT_EQ(Bar().GetDrawnBuildingButtons(drawn), 3);
    EXPECT_EQ(drawn[0], CKingdomMenuBar::kDemolish);
    EXPECT_EQ(drawn[1], CKingdomMenuBar::kRun);
    EXPECT_EQ(drawn[2], CKingdomMenuBar::kRepairOff);
    // The fields are changed directly, so the buttons follow only at the next Draw. They show the
    // state as it is: a halted home gives kStop, one under repair kRepairOn.
    home->m_bRunning = 0;
    home->m_bRepair = 1;
    Bar().Draw();
    Bar().GetDrawnBuildingButtons(drawn);
    EXPECT_EQ(drawn[1], CKingdomMenuBar::kStop);
    EXPECT_EQ(drawn[2], CKingdomMenuBar::kRepairOn);
}

TEST_F(MenuBarTest, TooltipOnlyWhileHovered)
{
    CKingdomImgButton& minimapButton = Button(CKingdomMenuBar::kMinimap);
    ASSERT_TRUE(minimapButton.HasTooltip());
    MouseOn(minimapButton);
    minimapButton.Draw();
    EXPECT_TRUE(minimapButton.WasHovered());
    // The first column past the right edge: a button at x = 10 with width 20 covers 10 to 29, and
    // 30 is outside. WasHovered reports what the last Draw saw, hence a Draw after each move.
    MouseAt(minimapButton.GetX() + minimapButton.GetWidth(), minimapButton.GetY());
    minimapButton.Draw();
    EXPECT_FALSE(minimapButton.WasHovered());
    EXPECT_FALSE(Button(CKingdomMenuBar::kMenuOpen).HasTooltip());
}

TEST_F(MenuBarTest, MessageButtonBlinksOnlyWithANewMessage)
{
    // Eight seconds in four steps show that time alone starts no blinking.
    for (int i = 0; i < 4; ++i) {
        platform::AdvanceTestClock(2000);
        Bar().Draw();
        EXPECT_FALSE(Bar().IsBlinking());
    }
    g_MessageLog.AddMessage("news");
    // The steps add up from the message: blinking at 1301 ms, still at 2301 ms, over by 2701 ms.
    // Changing one step shifts the later ones.
    platform::AdvanceTestClock(1301);
    Bar().Draw();
    EXPECT_TRUE(Bar().IsBlinking());
    platform::AdvanceTestClock(1000);
    Bar().Draw();
    EXPECT_TRUE(Bar().IsBlinking());
    platform::AdvanceTestClock(400);
    Bar().Draw();
    EXPECT_FALSE(Bar().IsBlinking());
}

TEST_F(MenuBarTest, LabelsShowOnHover)
{
    EXPECT_FALSE(Bar().GetLabel(0).IsHovered());
    // Labels answer from the pointer's current place, with no Draw in between, unlike the button's
    // WasHovered.
    MouseAt(5, 5);
    EXPECT_TRUE(Bar().GetLabel(0).IsHovered());
    MouseAt(552, 29);
    EXPECT_TRUE(Bar().GetLabel(6).IsHovered());
}

}  // namespace
