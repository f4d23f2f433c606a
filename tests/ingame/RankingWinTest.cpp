// The ranking window: the page's cells from the stored records (empty records,
// rank 100, names without a terminator) and the press band that does not drag.
#include "client/ingame/RankingWin.h"
#include "client/ingame/GameUI.h"
#include "client/ui/Window.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using windowtest::Frames;

// Fills the global ranking table with made-up records and checks what the window formats, draws
// and does with the mouse. The fixture builds the sprite archive first, then opens a window and
// draws it twice, so every test starts with an open window over empty records. The table, the
// ranking position and the drag flag are globals shared with the window, so they are reset around
// each test.
constexpr uint16_t kFrameColour = 0x3186;
constexpr int kWx = 168;

class RankingWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        g_nPixelFormat = 565;
        SetBlitClipRect(0, 0, 800, 600);
        std::map<std::string, writers::Bytes> m;
        m["rankingwin.slr"] = Frames(300, 200, {kFrameColour});
        for (const char* b : {"rankingdownbtn.slr", "rankingupbtn.slr", "windowclose.slr"})
            m[b] = Frames(20, 20, {0x0010, 0x0020, 0x0030, 0x0040});
        m_archive = std::make_unique<spritetest::TempArchive>(m);
        std::memset(g_RankingData, 0, sizeof g_RankingData);
        g_nRankingPos = kRankingNone;
        g_bWindowDrag = 0;
        m_win = std::make_unique<CRankingWin>();
        m_win->SetState(kWndOpening);
        m_win->Draw(m_canvas.Target());
        m_win->Draw(m_canvas.Target());
    }
    void TearDown() override
    {
        // The window goes before the archive its sprites come from, the reverse of the order in
        // SetUp.
        m_win.reset();
        m_archive.reset();
        g_bWindowDrag = 0;
        g_nRankingPos = kRankingNone;
    }
    // The length is passed in rather than taken from the name, so a test can fill the field to its
    // end and leave no terminator. A shorter name is ended by the zeros written first.
    static void Record(int k, const char* name, size_t length, int rank, int score)
    {
        RankingRecord& r = g_RankingData[k];
        std::memset(r.szName, 0, sizeof r.szName);
        std::memcpy(r.szName, name, length);
        r.byRank = BYTE(rank);
        // The score is stored low byte first in 16 bits: 7 becomes 7, 0 and 65535 becomes 255,
        // 255.
        r.abyScore[0] = BYTE(score & 0xFF);
        r.abyScore[1] = BYTE(score >> 8);
    }

    std::unique_ptr<spritetest::TempArchive> m_archive;
    spritetest::Canvas m_canvas;
    std::unique_ptr<CRankingWin> m_win;
};

TEST_F(RankingWinTest, OpensAtOnceAtItsPlace)
{
    EXPECT_EQ(m_win->GetState(), kWndOpen);
    // The frame is drawn at (170, 100) with the dialogs' x bit 1 cleared.
    EXPECT_EQ(m_win->GetPos().x, kWx);
    EXPECT_NE(m_canvas.At(kWx + 1, 101), spritetest::kBackground);
    EXPECT_EQ(m_canvas.At(kWx - 1, 101), spritetest::kBackground);
    EXPECT_TRUE(m_canvas.GuardsIntact());
}

// Cells are padded on the left to 11, 5 and 10 characters for name, rank and score. Rank 100 is
// the last one shown; 101 and 255 leave the cells blank although their records hold a name and a
// score.
TEST_F(RankingWinTest, CellsAreRightAlignedAndEmptyRecordsStayEmpty)
{
    Record(0, "alpha", 5, 1, 65535);
    Record(1, "bravo", 5, 100, 7);
    Record(2, "charlie", 7, 101, 9);
    Record(3, "delta", 5, 255, 9);
    // Twelve bytes without a terminator: the cell holds the first 11.
    Record(4, "abcdefghijkl", 12, 42, 0);
    m_win->FormatPage();
    EXPECT_STREQ(m_win->GetNameCell(0), "      alpha");
    EXPECT_STREQ(m_win->GetRankCell(0), "    1");
    EXPECT_STREQ(m_win->GetScoreCell(0), "     65535");
    EXPECT_STREQ(m_win->GetRankCell(1), "  100");
    EXPECT_STREQ(m_win->GetNameCell(2), "");
    EXPECT_STREQ(m_win->GetRankCell(2), "");
    EXPECT_STREQ(m_win->GetScoreCell(3), "");
    EXPECT_STREQ(m_win->GetNameCell(4), "abcdefghijk");
    EXPECT_STREQ(m_win->GetRankCell(4), "   42");
}

TEST_F(RankingWinTest, TheLowerBandTakesThePressWithoutDragging)
{
    EXPECT_EQ(m_win->OnLButtonDown(kWx + 28, 100 + 141), 1);
    EXPECT_EQ(g_bWindowDrag, 0);
    EXPECT_EQ(m_win->OnLButtonDown(kWx + 252, 100 + 155), 1);
    EXPECT_EQ(g_bWindowDrag, 0);
    // Elsewhere on the frame the press starts a drag, and the window follows the mouse.
    EXPECT_EQ(m_win->OnLButtonDown(kWx + 10, 100 + 10), 1);
    EXPECT_EQ(g_bWindowDrag, 1);
    // The press was at offset (10, 10) and the mouse is now at (30, 40), so the window moves by
    // (20, 30), from (168, 100) to (188, 130).
    m_win->OnMouseMove(kWx + 30, 100 + 40);
    EXPECT_EQ(m_win->GetPos().x, kWx + 20);
    EXPECT_EQ(m_win->GetPos().y, 130);
    // Off the frame the press is not the window's.
    EXPECT_EQ(m_win->OnLButtonDown(700, 500), 0);
    EXPECT_EQ(g_bWindowDrag, 0);
}

TEST_F(RankingWinTest, AClosedWindowTakesNothing)
{
    m_win->SetState(kWndClosing);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(m_win->OnLButtonDown(kWx + 10, 100 + 10), 0);
    EXPECT_EQ(m_win->OnMouseMove(kWx + 10, 100 + 10), 0);
}

}  // namespace
