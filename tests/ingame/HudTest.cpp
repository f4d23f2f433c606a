// The main HUD drawn into a screen-sized target and checked by its pixels, its
// quick-slot bar and run button, and the wanted window's drag.
#include "tests/ingame/GameUiTestUtil.h"

#include "client/ingame/Hud.h"
#include "client/ingame/WantedWin.h"
#include "client/world/CarriedItem.h"

using uitest::GameUiTest;

namespace {

// Drives the main HUD and the wanted window without a real screen. Tests write raw fields of the
// player's record or stamina, draw into the fixture's canvas and probe single pixels, or call the
// mouse handlers directly and read back the record, the cursor item and window flags. The canvas
// starts filled with the background colour, so a pixel still holding it was not drawn on. The
// cursor item and skill are globals that outlive a test, so the fixture empties them both before
// and after it.
class HudTest : public GameUiTest {
protected:
    void SetUp() override
    {
        // The base class goes first because it provides m_ui, where the HUD is looked up. A failed
        // ASSERT here also keeps the test body from running with a null m_hud.
        GameUiTest::SetUp();
        m_hud = dynamic_cast<CMainHud*>(m_ui->FindWindow(kWndHud));
        ASSERT_NE(m_hud, nullptr);
        m_canvas.Fill(spritetest::kBackground);
        g_CursorItem.Reset();
        g_CursorSkill.Clear();
    }
    void TearDown() override
    {
        g_CursorItem.Reset();
        g_CursorSkill.Clear();
        GameUiTest::TearDown();
    }
    CCharRecord* Rec() { return m_me.GetRecord(); }
    void Draw() { m_hud->Draw(m_canvas.Target()); }
    uint16_t At(int x, int y) const { return m_canvas.At(x, y); }

    spritetest::Canvas m_canvas;
    CMainHud* m_hud = nullptr;
};

TEST_F(HudTest, StandsAtTheBottomWithTheFaceOfItsClass)
{
    Rec()->SetI16(kRecClassCode, 2);
    Draw();
    EXPECT_EQ(m_hud->GetState(), kWndOpen);
    EXPECT_EQ(m_hud->GetPos().y, 502);
    // The face's corner is (8, 514), 12 rows below the HUD's top at 502, and the probe lies 5
    // pixels inside it.
    EXPECT_EQ(At(8 + 5, 514 + 5), uitest::kFaceColours[2]);
    EXPECT_NE(At(400, 560), spritetest::kBackground) << "the background picture is drawn";
    EXPECT_EQ(At(400, 500), spritetest::kBackground) << "nothing above the HUD";
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

TEST_F(HudTest, AClassCodeOutsideTheFacesDrawsNoFace)
{
    for (int cls : {6, 101, -1}) {
        // Refilled for each class code, so that pixels left by the previous pass cannot decide the
        // result.
        m_canvas.Fill(spritetest::kBackground);
        Rec()->SetI16(kRecClassCode, cls);
        Draw();
        for (uint16_t face : uitest::kFaceColours)
            EXPECT_NE(At(8 + 5, 514 + 5), face) << "class " << cls;
    }
}

struct BarCase {
    const char* name;
    // Sinew matters here only because it moves the maximum that HP is measured against; the
    // negative values bring that maximum to zero or below.
    int hp, sinew;
    int lastLit;  // the last bar column lit, -1 for an empty bar
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }

class HpBarTest : public HudTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(HpBarTest, CutToHpTimes117OverTheMaximum)
{
    const BarCase& c = GetParam();
    Rec()->SetI32(kRecHp, c.hp);
    Rec()->SetI32(kRecSinew, c.sinew);
    Draw();
    // The HUD's top plus the bar's offset, then 3 rows into the bar. Column 0 of the bar is at x
    // 148.
    const int y = 502 + 51 + 3;
    if (c.lastLit >= 0) {
        EXPECT_EQ(At(148 + c.lastLit, y), uitest::kHealthColour);
    }
    // The bar has columns 0 to 116, so a full bar has no unlit column to probe. With lastLit -1
    // this checks column 0 itself, which proves the bar empty.
    if (c.lastLit < 116) {
        EXPECT_NE(At(148 + c.lastLit + 1, y), uitest::kHealthColour);
    }
    EXPECT_GE(Rec()->GetHp(), 0) << "a negative HP is set to 0";
}

INSTANTIATE_TEST_SUITE_P(
    Bars, HpBarTest,
    // With sinew and blessing 0 the maximum is 200: HP 100 gives 58 columns (0-57).
    ::testing::Values(BarCase{"Half", 100, 0, 57}, BarCase{"Full", 200, 0, 116}, BarCase{"AboveTheMaximum", 900, 0, 116},
                      BarCase{"Zero", 0, 0, -1}, BarCase{"Negative", -30, 0, -1},
                      BarCase{"MaximumZero", 50, -800, -1}, BarCase{"MaximumNegative", 50, -4000, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HudTest, BarWidthArithmetic)
{
    // 1 * 117 / 3 is 39 and 2 * 117 / 3 is 78. A maximum of zero or less gives width 0 instead of
    // a division.
    EXPECT_EQ(CMainHud::BarWidth(1, 3), 39);
    EXPECT_EQ(CMainHud::BarWidth(2, 3), 78);
    EXPECT_EQ(CMainHud::BarWidth(5, 0), 0);
    EXPECT_EQ(CMainHud::BarWidth(5, -1), 0);
    // The arguments are value, maximum and picture height: 15 * 40 / 30 gives 20 rows, and 90 of
    // 30 would give 120 but is held to 40. The one-row minimum does not apply when the maximum is
    // 0.
    EXPECT_EQ(CMainHud::GaugeRows(0, 30, 40), 1) << "no stamina still shows a row";
    EXPECT_EQ(CMainHud::GaugeRows(15, 30, 40), 20);
    EXPECT_EQ(CMainHud::GaugeRows(90, 30, 40), 40);
    EXPECT_EQ(CMainHud::GaugeRows(10, 0, 40), 0);
}

TEST_F(HudTest, StaminaGaugeFillsFromTheBottom)
{
    // Dexterity and concentration 0: the maximum is 30; the gauge picture is 40 rows.
    m_me.m_fStamina = 15.0f;
    Draw();
    // The first row below the gauge, 553. Half stamina lights 20 rows counted upwards, 533 to 552,
    // so row 532 must stay unlit.
    const int bottom = 502 + 11 + 40;
    EXPECT_EQ(At(113, bottom - 1), uitest::kRunColour);
    EXPECT_EQ(At(113, bottom - 20), uitest::kRunColour);
    EXPECT_NE(At(113, bottom - 21), uitest::kRunColour);
    m_canvas.Fill(spritetest::kBackground);
    m_me.m_fStamina = 0.0f;
    Draw();
    EXPECT_EQ(At(113, bottom - 1), uitest::kRunColour);
    EXPECT_NE(At(113, bottom - 2), uitest::kRunColour);
}

TEST_F(HudTest, AHudPressIsNeverTaken)
{
    Draw();
    // The HUD answers 0 to a press and acts on the release instead, as the run button test shows.
    EXPECT_EQ(m_hud->OnLButtonDown(400, 560), 0);
    EXPECT_EQ(m_hud->OnLButtonDown(690, 520), 0) << "even on a button";
}

TEST_F(HudTest, TheRunButtonAreaTogglesRunningOncePerRelease)
{
    Draw();
    // No press comes before this: the release alone toggles. The switch and the running flag go on
    // together, and the button wears its disabled look while running is on.
    m_hud->OnLButtonUp(115, 580);
    EXPECT_EQ(m_me.m_bRunSwitch, 1);
    EXPECT_EQ(m_me.m_bRunning, 1);
    EXPECT_EQ(m_hud->GetRunButton()->GetButtonState(), kButtonDisabled);
    m_hud->OnLButtonUp(115, 580);
    EXPECT_EQ(m_me.m_bRunSwitch, 0);
    EXPECT_EQ(m_hud->GetRunButton()->GetButtonState(), kButtonNormal);
    m_hud->OnLButtonUp(110, 580);
    EXPECT_EQ(m_me.m_bRunSwitch, 0) << "the area's edge is outside";
}

// A quick entry is 4 bytes of the record: a 16-bit id, then a 16-bit value, which is the count for
// an item. Entry 9 therefore starts at offset 36.
void SetQuick(CCharRecord* r, int entry, int id, int value)
{
    r->SetI16(kRecQuick + 4 * entry, id);
    r->SetI16(kRecQuick + 4 * entry + 2, value);
}

TEST_F(HudTest, PressingAnItemSlotTakesTheItemAndLowersTheCount)
{
    Draw();
    SetQuick(Rec(), 0, 22, 5);
    SetQuick(Rec(), 1, 61, 1);
    CQuickSlotBar* bar = m_hud->GetQuickBar();
    // Slots start at (282, 552) and repeat every 37 pixels. The cursor gets the count as it stood
    // before the press, 5, while the slot drops to 4.
    EXPECT_EQ(bar->OnLButtonDown(282 + 10, 552 + 10), 1);
    EXPECT_EQ(g_CursorItem.GetItemId(), 22);
    EXPECT_EQ(g_CursorItem.GetCount(), 5);
    EXPECT_EQ(g_CursorItem.GetPlace(), kPlaceQuick);
    EXPECT_EQ(Rec()->I16(kRecQuick + 2), 4);
    EXPECT_EQ(bar->OnLButtonDown(282 + 37 + 10, 552 + 10), 1);
    EXPECT_EQ(Rec()->I16(kRecQuick + 4), 0) << "a slot holding one is emptied";
    EXPECT_EQ(bar->OnLButtonDown(270, 560), 0) << "left of the bar";
}

TEST_F(HudTest, PressingAHotKeySelectsItsSkillAsEntry9)
{
    Draw();
    SetQuick(Rec(), 5, 12, 3);
    // Column 5 starts at x 467. The press copies that entry's id and value into entry 9, at
    // offsets 36 and 38.
    EXPECT_EQ(m_hud->GetQuickBar()->OnLButtonDown(282 + 37 * 5 + 4, 552 + 4), 1);
    EXPECT_EQ(Rec()->I16(kRecQuick + 36), 12);
    EXPECT_EQ(Rec()->I16(kRecQuick + 38), 3);
    EXPECT_EQ(m_layer->GetMyRecord()[kRecQuick + 36], 12) << "the record is saved for the field 36 request";
}

TEST_F(HudTest, HoverShowsOnlyRealSkills)
{
    Draw();
    SetQuick(Rec(), 4, 1, 0);
    SetQuick(Rec(), 0, 22, 5);
    CQuickSlotBar* bar = m_hud->GetQuickBar();
    EXPECT_EQ(bar->OnMouseMove(282 + 37 * 4 + 4, 552 + 4), 0);
    EXPECT_EQ(bar->GetHoverColumn(), -1) << "skill id 1 is no skill";
    EXPECT_EQ(bar->OnMouseMove(282 + 4, 552 + 4), 0);
    EXPECT_EQ(bar->GetHoverColumn(), -1) << "item slots show no box";
    // The same point now gives a hover box with no Draw in between, so the move must read the
    // record afresh.
    SetQuick(Rec(), 4, 12, 3);
    EXPECT_EQ(bar->OnMouseMove(282 + 37 * 4 + 4, 552 + 4), 1);
    EXPECT_EQ(bar->GetHoverColumn(), 4);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(std::string(bar->GetHoverText()).rfind("CLASS : ", 0), 0u);
}

TEST_F(HudTest, TheWantedWindowKeepsWhereItWasDragged)
{
    auto* wanted = dynamic_cast<CWantedWin*>(m_ui->FindWindow(kWndWanted));
    ASSERT_NE(wanted, nullptr);
    m_ui->OpenWindow(kWndWanted);
    wanted->Draw(m_canvas.Target());
    ASSERT_EQ(wanted->GetState(), kWndOpen);
    EXPECT_EQ(At(233 + 5, 93 + 5) != spritetest::kBackground, true);
    EXPECT_EQ(wanted->OnLButtonDown(243, 103), 1) << "a press on the frame starts a drag";
    EXPECT_EQ(g_bWindowDrag, 1);
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
    // The press was 10 pixels right of and below the window's corner (233, 93). The drag keeps
    // that grip, so the mouse at (300, 150) puts the corner at (290, 140).
    wanted->OnMouseMove(300, 150);
    EXPECT_EQ(wanted->GetSavedPos().x, 290);
    EXPECT_EQ(wanted->GetSavedPos().y, 140);
    wanted->OnLButtonUp(300, 150);
    EXPECT_EQ(g_bWindowDrag, 0);
    Run({229});
    m_ui->OpenWindow(kWndWanted);
    wanted->Draw(m_canvas.Target());
    EXPECT_EQ(wanted->GetSavedPos().x, 290);
    // The saved place keeps the dragged 290, but the window stands at 288, because 290 has bit 1
    // set. The y is not rounded.
    EXPECT_EQ(wanted->GetPos().x, 290 & ~2) << "dialogs stand on x positions with bit 1 clear";
    EXPECT_EQ(wanted->GetPos().y, 140);
    // Cleared first so that the flag seen below can come only from this press, which sets it
    // although the handler returns 0.
    m_ui->m_bWindowClicked = 0;
    EXPECT_EQ(wanted->OnLButtonDown(290 + 100, 140 + 90), 0) << "the button band is taken but not consumed";
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
}

}  // namespace

namespace {

// Goes through ProcessInput rather than the bar's own handlers, so the release is handled by the
// whole UI, including the return of an item that no window took.
TEST_F(HudTest, AnItemReleasedOverNothingGoesBackToItsSlot)
{
    Draw();
    SetQuick(Rec(), 0, 22, 5);
    SetMouseEvent(MOUSE_LDOWN, 282 + 10, 552 + 10);
    m_ui->ProcessInput();
    // Clears the press, so that the next ProcessInput handles the release without taking from the
    // slot a second time.
    ResetMouseEvents();
    ASSERT_EQ(g_CursorItem.GetItemId(), 22);
    ASSERT_EQ(Rec()->I16(kRecQuick + 2), 4);
    SetMouseEvent(MOUSE_LUP, 400, 100);
    m_ui->ProcessInput();
    EXPECT_EQ(g_CursorItem.GetItemId(), 0) << "the release let it go";
    EXPECT_EQ(Rec()->I16(kRecQuick), 22);
    EXPECT_EQ(g_bUiPressPending, 0);
}

}  // namespace
