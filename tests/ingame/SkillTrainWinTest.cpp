// The skill training window: how each cell shows its skill (dim, plain, blue frame),
// the alignment of list positions with the learned entries (none from position 30),
// the learn button's states, the description following the selection, scrolling,
// and learning through UI command 201 (nothing sent without a selection or item).
#include "client/ingame/SkillTrainWin.h"
#include "client/ingame/TradeLists.h"
#include "client/ui/Button.h"
#include "client/ui/ListBox.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/BookWinFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace booktest;

std::vector<TradeRequest>& Learned()
{
    static std::vector<TradeRequest> requests;
    return requests;
}
void CatchLearn(const TradeRequest& r) { Learned().push_back(r); }

class SkillTrainWinTest : public BookWinTest {
protected:
    void SetUp() override
    {
        BookWinTest::SetUp();
        Learned().clear();
        g_pfnTradeRequestObserver = CatchLearn;
        m_win = Window<CSkillTrainWin>(kWndSkillTrain);
        ASSERT_NE(m_win, nullptr);
        Open(kWndSkillTrain);
        OpenKind(1);
    }
    // The list of kind 1 (odd ids, attack, 140) or kind 2 (even ids, support, 141).
    void OpenKind(int kind)
    {
        m_ui->m_nSkillTrainKind = kind == 1 ? 140 : 141;
        if (kind == 1)
            g_SkillList.BuildKind1();
        else
            g_SkillList.BuildKind2();
        m_win->Refresh();
        m_win->Draw(m_canvas.Target());
    }
    void TearDown() override
    {
        g_pfnTradeRequestObserver = nullptr;
        BookWinTest::TearDown();
    }
    // UI command 201, as the learn button posts it.
    void PressLearn()
    {
        Learned().clear();
        g_CommandQueue.PushCommand(201);
        m_ui->ProcessUiEvents();
    }
    CSkillTrainList& Grid() { return *m_win->GetGrid(); }
    POINT Cell(int column, int row) const
    {
        const POINT p = m_win->GetPos();
        return POINT{p.x + 53 + 42 * column + 20, p.y + 106 + 42 * row + 20};
    }
    // Presses the cell of list position n (scrolling the grid there).
    void Select(int n)
    {
        Grid().SetFirstRow(n);
        const POINT c = Cell(n % 4, 0);
        ASSERT_EQ(Grid().OnLButtonDown(c.x, c.y), 1);
        m_win->Draw(m_canvas.Target());
    }
    int LearnLook() const { return m_win->GetLearnButton()->GetButtonState(); }

    CSkillTrainWin* m_win = nullptr;
};

TEST_F(SkillTrainWinTest, APressInTheListBandIsTakenWithoutADragButAnswersZero)
{
    ASSERT_EQ(m_win->GetState(), kWndOpen);
    const POINT p = m_win->GetPos();
    g_bWindowDrag = 0;
    m_ui->m_bWindowClicked = 0;
    // Left of the cells, inside the band (31-251 across, 59-357 down).
    EXPECT_EQ(m_win->OnLButtonDown(p.x + 40, p.y + 70), 0);
    EXPECT_EQ(m_ui->m_bWindowClicked, 1) << "the press is the window's";
    EXPECT_EQ(g_bWindowDrag, 0) << "the band is not a grip";
}

TEST_F(SkillTrainWinTest, ListsTheKindForTheClass)
{
    // Ids 1, 3, .. 43: 22 skills (33 among them, shown but never trainable).
    EXPECT_EQ(Grid().GetCount(), 22);
    EXPECT_EQ(Grid().GetSkillAt(0), 1);
    EXPECT_EQ(Grid().GetSkillAt(21), 43);
    OpenKind(2);
    EXPECT_EQ(Grid().GetCount(), 21);
    EXPECT_EQ(m_win->GetSupportButton()->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(m_win->GetAttackButton()->GetButtonState(), kButtonNormal);
}

struct LookCase {
    const char* what;
    int kind;           // 1 attack, 2 support
    int position;       // list position
    int learnedEntry;   // -1 none
    int look;           // CellLook
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.what; }

class TrainCellLookTest : public SkillTrainWinTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(TrainCellLookTest, FramesOnlyWhereTheAlignedEntryIsEmpty)
{
    const LookCase& c = GetParam();
    OpenKind(c.kind);
    if (c.learnedEntry >= 0)
        Learn(c.learnedEntry, 1);
    EXPECT_EQ(Grid().CellLook(c.position), c.look);
}

// Attack positions: 0 = id 1, 2 = id 5 (level 40). Support: 0 = id 2.
INSTANTIATE_TEST_SUITE_P(
    Looks, TrainCellLookTest,
    ::testing::Values(LookCase{"attack_unlearned_framed", 1, 0, -1, 3},
                      LookCase{"attack_learned_plain", 1, 0, 0, 2},
                      LookCase{"attack_other_half_does_not_count", 1, 0, 30, 3},
                      LookCase{"level_too_high_dim", 1, 2, -1, 1},
                      LookCase{"support_aligns_with_thirty", 2, 0, 30, 2},
                      LookCase{"support_first_half_does_not_count", 2, 0, 0, 3},
                      LookCase{"support_position_twenty", 2, 20, 50, 2},
                      LookCase{"past_the_list_nothing", 1, 22, -1, 0},
                      LookCase{"negative_position_nothing", 1, -1, -1, 0}),
    [](const auto& info) { return spritetest::CaseName(info.param.what); });

TEST_F(SkillTrainWinTest, PositionsFromThirtyHaveNoLearnedEntry)
{
    // 44 offered skills: positions 30-43 line up with no entry (30 + 30 would be 60 and up).
    g_SkillList.BuildKind1();
    m_win->Refresh();
    for (int n = Grid().GetCount(); n < 44; ++n) Grid().AddItem("extra", 3);
    ASSERT_EQ(Grid().GetCount(), 44);
    for (int kind : {140, 141}) {
        m_ui->m_nSkillTrainKind = kind;
        EXPECT_EQ(TrainLearnedEntry(29), kind == 140 ? 29 : 59);
        EXPECT_EQ(TrainLearnedEntry(30), -1);
        EXPECT_EQ(TrainLearnedEntry(43), -1);
        EXPECT_EQ(Grid().CellLook(35), 2) << kind;
    }
    // Learning it sends nothing: the button is disabled and the model refuses.
    Select(35);
    EXPECT_EQ(Grid().GetSelectedSkill(), 3);
    EXPECT_EQ(LearnLook(), kButtonDisabled);
    PressLearn();
    EXPECT_TRUE(Learned().empty());
}

TEST_F(SkillTrainWinTest, LearnButtonFollowsTheSelection)
{
    // Nothing selected yet.
    EXPECT_EQ(LearnLook(), kButtonDisabled);
    EXPECT_EQ(m_win->GetDescription()->GetCount(), 0);
    Select(0);  // id 1
    m_win->OnLButtonUp(0, 0);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(LearnLook(), kButtonNormal);
    Learn(0, 1);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(LearnLook(), kButtonDisabled);
    Learn(0, 0);
    m_win->OnLButtonUp(0, 0);
    Select(2);  // id 5, level 40
    EXPECT_EQ(LearnLook(), kButtonDisabled);
    m_win->OnLButtonUp(0, 0);
    Select(16);  // id 33: never trainable
    EXPECT_EQ(Grid().GetSelectedSkill(), 33);
    EXPECT_EQ(LearnLook(), kButtonDisabled);
}

TEST_F(SkillTrainWinTest, AnEmptyCellKeepsTheDescribedSkill)
{
    Select(0);
    EXPECT_EQ(m_win->GetDescription()->GetItemText(0), std::string("skill1"));
    // Row 2 of the last page is past the 22 skills.
    Grid().SetFirstRow(20);
    const POINT c = Cell(3, 0);
    EXPECT_EQ(Grid().OnLButtonDown(c.x, c.y), 1);
    EXPECT_EQ(Grid().GetSelectedColumn(), -1);
    EXPECT_EQ(*g_SkillList.GetSelectionPtr(), 23);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(m_win->GetDescription()->GetItemText(0), std::string("skill1"));
    // Off the grid nothing is pressed.
    EXPECT_EQ(Grid().OnLButtonDown(c.x + 200, c.y), 0);
}

TEST_F(SkillTrainWinTest, DescriptionLinesOfTheSelection)
{
    Select(4);  // id 9: the 60-character description
    CScrollList& d = *m_win->GetDescription();
    ASSERT_EQ(d.GetCount(), 11);
    EXPECT_EQ(std::string(d.GetItemText(0)), "skill9");
    EXPECT_EQ(std::string(d.GetItemText(1)), "");
    EXPECT_EQ(std::string(d.GetItemText(2)).rfind("Required : ", 0), 0u);
    EXPECT_NE(std::string(d.GetItemText(2)).find(" Level 1"), std::string::npos);
    EXPECT_EQ(std::string(d.GetItemText(3)), "Juno : 90");
    EXPECT_EQ(std::string(d.GetItemText(4)), "Exp : 9");
    EXPECT_EQ(std::string(d.GetItemText(5)), "");
    EXPECT_EQ(std::string(d.GetItemText(6)), KoreanRun(14));
    EXPECT_EQ(std::string(d.GetItemText(10)), KoreanRun(4));
}

TEST_F(SkillTrainWinTest, ThirteenSkillsScrollThreeTimes)
{
    Grid().Clear();
    for (int i = 0; i < 13; ++i) Grid().AddItem("s", 1);
    for (int expected : {4, 8, 12, 12}) {
        Grid().ScrollDown();
        EXPECT_EQ(Grid().GetFirstRow(), expected);
    }
    float first = 0, last = 0;
    Grid().GetScrollRatios(&first, &last);
    EXPECT_FLOAT_EQ(first, 12.0f / 13.0f);
    EXPECT_FLOAT_EQ(last, 1.0f);
    Grid().ScrollUp();
    EXPECT_EQ(Grid().GetFirstRow(), 8);
    Grid().SetScrollRatio(1e30f);
    EXPECT_EQ(Grid().GetFirstRow(), 12);
}

TEST_F(SkillTrainWinTest, LearnAsksForThePressedPosition)
{
    Select(1);  // id 3, position 1
    PressLearn();
    ASSERT_EQ(Learned().size(), 1u);
    EXPECT_EQ(Learned()[0].kind, TradeRequest::kLearn);
    EXPECT_EQ(Learned()[0].a, 3);
    EXPECT_EQ(Learned()[0].b, -1);
    EXPECT_EQ(Learned()[0].c, 1);
    // The support half learns into position + 30.
    OpenKind(2);
    Select(0);  // id 2
    PressLearn();
    ASSERT_EQ(Learned().size(), 1u);
    EXPECT_EQ(Learned()[0].a, 2);
    EXPECT_EQ(Learned()[0].c, 30);
}

TEST_F(SkillTrainWinTest, NothingIsAskedWithoutASelectionOrTheRequiredItem)
{
    *g_SkillList.GetSelectionPtr() = -1;
    PressLearn();
    EXPECT_TRUE(Learned().empty());
    Select(3);  // id 7 needs item 22
    EXPECT_EQ(LearnLook(), kButtonDisabled);
    PressLearn();
    EXPECT_TRUE(Learned().empty());
    CCharData::SetInvenSlot(&Me(), 4, kSword, 1);
    m_win->OnLButtonUp(0, 0);
    m_win->Draw(m_canvas.Target());
    EXPECT_EQ(LearnLook(), kButtonNormal);
    PressLearn();
    ASSERT_EQ(Learned().size(), 1u);
    EXPECT_EQ(Learned()[0].a, 7);
    EXPECT_EQ(Learned()[0].b, 4);
    EXPECT_EQ(Learned()[0].c, 3);
}

TEST_F(SkillTrainWinTest, IconsDrawDimOrPlain)
{
    m_canvas.Fill(0);
    m_win->Draw(m_canvas.Target());
    const POINT p = m_win->GetPos();
    // Icons are 10 wide, centred on px + 70 + 42c, top py + 107.
    EXPECT_EQ(m_canvas.At(p.x + 70, p.y + 110), kSkillIcon);
    EXPECT_EQ(m_canvas.At(p.x + 70 + 84, p.y + 110), kDimIcon);
}

TEST_F(SkillTrainWinTest, OpeningScrollsBackToTheTop)
{
    Grid().SetFirstRow(8);
    m_win->SetState(kWndClosing);
    m_win->SetState(kWndOpening);
    EXPECT_EQ(Grid().GetFirstRow(), 0);
}

}  // namespace
