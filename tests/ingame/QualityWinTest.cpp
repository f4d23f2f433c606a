// The quality-up window: prices from the level table's row v + 1 in the class's
// column (values off the table have none), command 14's bytes per class and button,
// the button states, "MASTER" at 100, the energy bars' widths (clamped) and the hover.
#include "client/ingame/QualityWin.h"
#include "client/ingame/GameWindows.h"
#include "client/shell/Dunmark.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/ItemWinFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

using namespace itemwintest;

constexpr uint16_t kEnergyColour = 0x4208;
constexpr uint16_t kFrameColour = 0x0000;
// Opened at (258, 100); the dialogs' x bit 1 cleared: 256.
constexpr int kWx = 256, kWy = 100;
constexpr int kBarYs[6] = {24, 73, 121, 169, 217, 265};
// Row order of the window: strength, dexterity, sinew, wisdom, blessing, concentration.
constexpr int kOffsets[6] = {kRecStrength, kRecDexterity, kRecSinew, kRecWisdom, kRecBlessing, kRecConcentration};

class QualityWinTest : public ItemWinTest {
protected:
    void AddMembers(testarchive::Members& m) override
    {
        m.push_back({"charqualityup.slr", Frames(280, 370, {kFrameColour})});
        m.push_back({"qualityenergy.slr", Frames(113, 10, {kEnergyColour})});
        for (const char* b : {"qualityupbtn.slr"}) m.push_back({b, Frames(20, 20, {0x0010, 0x0020, 0x0030, 0x0040})});
    }
    void SetUp() override
    {
        ItemWinTest::SetUp();
        g_nPixelFormat = 565;
        std::memcpy(m_savedTable, g_anExpUpTable, sizeof m_savedTable);
        // Row r, column c costs 1000 r + c.
        for (int r = 0; r < kExpUpRows; ++r)
            for (int c = 0; c < kTableCols; ++c) g_anExpUpTable[r][c] = 1000 * r + c;
        for (int row = 0; row < 6; ++row) Me().SetI32(kOffsets[row], 10);
        Me().SetI32(kRecExperience, 0);
        m_ui->CreateWindows();
        m_win = dynamic_cast<CQualityUpWin*>(m_ui->FindWindow(kWndQualityUp));
        ASSERT_NE(m_win, nullptr);
        Drain();
    }
    void TearDown() override
    {
        std::memcpy(g_anExpUpTable, m_savedTable, sizeof m_savedTable);
        Drain();
        ItemWinTest::TearDown();
    }
    void Open()
    {
        Run(79);
        m_win->Draw(m_canvas.Target());
        m_win->Draw(m_canvas.Target());
        ASSERT_EQ(m_win->GetState(), kWndOpen);
    }
    int ButtonState(int row) const { return m_win->GetButton(row)->GetButtonState(); }
    // Pixels of a row's bar line that the blended bar changed: those unlike the frame
    // left of the bar.
    int BarPixels(int row)
    {
        const int y = kWy + kBarYs[row] + 2;
        const uint16_t frame = m_canvas.At(kWx + 95, y);
        int n = 0;
        for (int x = kWx + 90; x < kWx + 220; ++x) n += m_canvas.At(x, y) != frame;
        return n;
    }

    int32_t m_savedTable[kExpUpRows][kTableCols];
    spritetest::Canvas m_canvas;
    CQualityUpWin* m_win = nullptr;
};

TEST(QualityPriceTest, RowIsTheValuePlusOneAndOnlyValuesOnTheTableHaveOne)
{
    int32_t saved[kExpUpRows][kTableCols];
    std::memcpy(saved, g_anExpUpTable, sizeof saved);
    for (int r = 0; r < kExpUpRows; ++r)
        for (int c = 0; c < kTableCols; ++c) g_anExpUpTable[r][c] = 1000 * r + c;
    EXPECT_EQ(QualityPrice(0, 1), 1001);
    EXPECT_EQ(QualityPrice(5, 3), 6003);
    EXPECT_EQ(QualityPrice(99, 2), 100002);
    EXPECT_EQ(QualityPrice(100, 1), -1);
    EXPECT_EQ(QualityPrice(-1, 1), -1);
    EXPECT_EQ(QualityPrice(INT_MIN, 1), -1);
    EXPECT_EQ(QualityPrice(INT_MAX, 1), -1);
    EXPECT_EQ(QualityPrice(5, 0), -1);
    EXPECT_EQ(QualityPrice(5, 4), -1);
    std::memcpy(g_anExpUpTable, saved, sizeof saved);
}

TEST(QualityBarTest, WidthsAreClamped)
{
    EXPECT_EQ(QualityBarWidth(500, 500, 113), 113);
    EXPECT_EQ(QualityBarWidth(250, 500, 113), 56);
    EXPECT_EQ(QualityBarWidth(0, 500, 113), 0);
    EXPECT_EQ(QualityBarWidth(-5, 500, 113), 0);
    EXPECT_EQ(QualityBarWidth(-5, 0, 113), 0);
    EXPECT_EQ(QualityBarWidth(-5, -10, 113), 113);
    EXPECT_EQ(QualityBarWidth(INT_MAX - 1LL, INT_MAX, 113), 112);
}

struct ColumnCase {
    int classCode;
    int column[6];
};
void PrintTo(const ColumnCase& c, std::ostream* os) { *os << "class " << c.classCode; }

class QualityColumns : public QualityWinTest, public ::testing::WithParamInterface<ColumnCase> {};

TEST_P(QualityColumns, EachButtonSendsItsQualityAndTheClasssPriceColumn)
{
    Me().SetI16(kRecClassCode, GetParam().classCode);
    // Record quality numbers of the six buttons: sinew is 4, wisdom 3.
    const int qualities[6] = {1, 2, 4, 3, 5, 6};
    for (int row = 0; row < 6; ++row) {
        Sent().clear();
        Run(321 + row);
        ASSERT_EQ(Sent().size(), 1u) << row;
        const std::vector<BYTE> expected = {14, BYTE(GetParam().column[row]), BYTE(qualities[row])};
        EXPECT_EQ(Sent()[0], expected) << row;
        EXPECT_EQ(QualityColumn(row, GetParam().classCode), GetParam().column[row]);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, QualityColumns,
                         ::testing::Values(ColumnCase{0, {1, 1, 2, 3, 3, 2}}, ColumnCase{1, {1, 1, 2, 3, 3, 2}},
                                           ColumnCase{2, {3, 2, 3, 1, 2, 1}}, ColumnCase{3, {3, 2, 3, 1, 2, 1}},
                                           ColumnCase{4, {2, 3, 1, 2, 1, 3}}, ColumnCase{5, {2, 3, 1, 2, 1, 3}},
                                           // A class code off the table prices as the first pair.
                                           ColumnCase{77, {1, 1, 2, 3, 3, 2}}));

TEST_F(QualityWinTest, AQualityAtTheTopSendsNothingAndKeepsItsButton)
{
    Me().SetI32(kRecStrength, 100);
    Run(321);
    EXPECT_TRUE(Sent().empty());
    Open();
    EXPECT_EQ(ButtonState(0), kButtonNormal);
    EXPECT_EQ(ButtonState(1), kButtonDisabled);
    // Its bar is full.
    EXPECT_EQ(BarPixels(0), 113);
}

TEST_F(QualityWinTest, OnlyAffordableButtonsStayEnabled)
{
    // Warrior, value 10: row 11. Strength costs 11001, sinew 11002, wisdom 11003.
    Me().SetI32(kRecExperience, 11002);
    Open();
    EXPECT_EQ(ButtonState(0), kButtonNormal);
    EXPECT_EQ(ButtonState(1), kButtonNormal);
    EXPECT_EQ(ButtonState(2), kButtonNormal);
    EXPECT_EQ(ButtonState(3), kButtonDisabled);
    EXPECT_EQ(ButtonState(4), kButtonDisabled);
    EXPECT_EQ(ButtonState(5), kButtonNormal);
    // Exactly the price: a full bar; a little short: almost full.
    EXPECT_EQ(BarPixels(2), 113);
    EXPECT_EQ(BarPixels(3), int(11002LL * 113 / 11003));
    // More experience, and the release enables what has become affordable.
    Me().SetI32(kRecExperience, 20000);
    m_win->OnLButtonUp(kWx + 5, kWy + 5);
    EXPECT_EQ(ButtonState(3), kButtonNormal);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

TEST_F(QualityWinTest, HostileValuesAndExperienceDrawSafely)
{
    Me().SetI32(kRecStrength, -1);
    Me().SetI32(kRecDexterity, INT_MIN);
    Me().SetI32(kRecSinew, INT_MAX);
    Me().SetI32(kRecExperience, -50);
    g_anExpUpTable[11][3] = 0;
    Open();
    EXPECT_EQ(ButtonState(0), kButtonDisabled);
    EXPECT_EQ(ButtonState(1), kButtonDisabled);
    EXPECT_EQ(BarPixels(0), 0);
    EXPECT_EQ(BarPixels(1), 0);
    EXPECT_EQ(BarPixels(2), 113);
    // Wisdom at 10 prices 0 in column 3, but negative experience does not cover it.
    EXPECT_EQ(ButtonState(3), kButtonDisabled);
    EXPECT_EQ(BarPixels(3), 0);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

TEST_F(QualityWinTest, HoverNamesTheRow)
{
    Open();
    m_win->OnMouseMove(kWx + 30, kWy + 130);
    EXPECT_EQ(m_win->GetHovered(), 3);
    ASSERT_NE(m_win->GetTooltip(), nullptr);
    m_win->OnMouseMove(kWx + 30, kWy + 112);
    EXPECT_EQ(m_win->GetHovered(), 0);
    m_win->OnMouseMove(kWx + 62, kWy + 130);
    EXPECT_EQ(m_win->GetHovered(), 0);
    m_win->OnMouseMove(kWx + 30, kWy + 296);
    EXPECT_EQ(m_win->GetHovered(), 6);
    m_win->Draw(m_canvas.Target());
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

TEST_F(QualityWinTest, TheExperienceButtonRepublishesTheRecord)
{
    // Command 80 applies the (empty) pending points: the record goes to the object layer as it is.
    Me().SetI32(kRecStrength, 42);
    Run(80);
    EXPECT_EQ(std::memcmp(m_layer->GetMyRecord(), Me().aby, sizeof Me().aby), 0);
    EXPECT_EQ(Me().I32(kRecStrength), 42);
}

TEST_F(QualityWinTest, CommandsOpenCloseAndToggle)
{
    Open();
    Run(79);
    EXPECT_FALSE(m_ui->IsWindowOpen(kWndQualityUp));
    Run(249);
    EXPECT_TRUE(m_ui->IsWindowOpen(kWndQualityUp));
    Run(168);
    EXPECT_FALSE(m_ui->IsWindowOpen(kWndQualityUp));
}

}  // namespace
