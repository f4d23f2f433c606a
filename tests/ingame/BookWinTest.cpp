// The character book: the figures' forms and job titles, the skill grid and detail
// page over both halves of the learned skills (entries past a half are empty
// everywhere), the hot key a double click makes, tooltips and the shared drag.
#include "client/ingame/BookWin.h"
#include "client/ui/Button.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/BookWinFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace booktest;

// Both forms print a first but use b differently. Quality shows b itself as a signed bonus and
// drops it at 0, while Combat shows the gap b - a: with 50 and 7 they read "50 + 7" and "50 - 43".
struct FormCase {
    const char* what;
    int a, b;
    bool weakened;
    const char* quality;  // Quality(a, b)
    const char* combat;   // Combat(a, b, weakened)
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.what; }

class BookFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(BookFormTest, QualityAndCombatForms)
{
    const FormCase& c = GetParam();
    EXPECT_EQ(booktext::Quality(c.a, c.b), c.quality);
    EXPECT_EQ(booktext::Combat(c.a, c.b, c.weakened), c.combat);
}

// A gap of 0 leaves no middle term, and weakened adds " - 20" to Combat only, so 25 and 25 give
// "25 - 20". The extremes case needs arithmetic wider than 32 bits: neither the size of
// -2147483648 nor the gap of -4294967295 fits an int.
INSTANTIATE_TEST_SUITE_P(
    Forms, BookFormTest,
    ::testing::Values(FormCase{"bonus_minus_five", 50, -5, false, "50 - 5", "50 - 55"},
                      FormCase{"no_bonus", 50, 0, false, "50", "50 - 50"},
                      FormCase{"bonus_plus", 50, 7, false, "50 + 7", "50 - 43"},
                      FormCase{"total_above_base", 10, 25, false, "10 + 25", "10 + 15"},
                      FormCase{"total_equal", 25, 25, true, "25 + 25", "25 - 20"},
                      FormCase{"weakened_above", 10, 25, true, "10 + 25", "10 + 15 - 20"},
                      FormCase{"weakened_below", 30, 25, true, "30 + 25", "30 - 5 - 20"},
                      FormCase{"extremes", 2147483647, -2147483647 - 1, false, "2147483647 - 2147483648",
                               "2147483647 - 4294967295"}),
    [](const auto& info) { return spritetest::CaseName(info.param.what); });

// Class codes go in pairs that share a set of titles: 0 and 1 warrior, 2 and 3 esper, 4 and 5
// priest. An empty title means that the class or the level has none.
struct TitleCase {
    const char* what;
    int classCode, level;
    const char* title;  // UTF-8
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.what; }

class JobTitleTest : public ::testing::TestWithParam<TitleCase> {};

TEST_P(JobTitleTest, ByClassAndLevel)
{
    const TitleCase& c = GetParam();
    EXPECT_STREQ(booktext::JobTitle(c.classCode, c.level), K(c.title));
}

// 501 is the last level with a title and 502 the first without. Codes 6 and -1 lie just outside
// the three pairs and must give an empty string, not a read beyond the titles.
INSTANTIATE_TEST_SUITE_P(Titles, JobTitleTest,
                         ::testing::Values(TitleCase{"warrior_1", 0, 1, "파이터"},
                                           TitleCase{"warrior_150", 1, 150, "워리어"},
                                           TitleCase{"warrior_501", 0, 501, "그랜드 챔피언"},
                                           TitleCase{"warrior_502", 0, 502, ""},
                                           TitleCase{"esper_300", 3, 300, "아스트랄"},
                                           TitleCase{"esper_500", 2, 500, "코절"},
                                           TitleCase{"priest_400", 4, 400, "프리스트"},
                                           TitleCase{"priest_501", 5, 501, "홀리 세인트"},
                                           TitleCase{"npc_class", 6, 10, ""},
                                           TitleCase{"negative_class", -1, 10, ""}),
                         [](const auto& info) { return spritetest::CaseName(info.param.what); });

// Grade 12 keeps its number and gains "(MASTER)"; a lower grade such as 3 shows the number alone.
TEST(BookGradeLineTest, MasterAtTwelve)
{
    EXPECT_EQ(booktext::GradeLine("Cut", 3), "Cut      CLASS3");
    EXPECT_EQ(booktext::GradeLine("Cut", 12), "Cut      CLASS12(MASTER)");
}

// Works on the real windows that m_ui built, with the book's frame and its skill page slid open,
// so that presses can be aimed at screen points.
class BookPagesTest : public BookWinTest {
protected:
    void SetUp() override
    {
        BookWinTest::SetUp();
        Open(kWndBookFrame);
        Open(kWndBookSkill);
        // Window() casts by type and gives null when the id belongs to another class, so the check
        // below has to come before the first use of m_page.
        m_page = Window<CEbookSkillPage>(kWndBookSkill);
        ASSERT_NE(m_page, nullptr);
        m_page->Draw(m_canvas.Target());
    }
    CEbookSkillList& Grid() { return *m_page->GetList(); }
    // The centre of grid cell (column, row) on the screen.
    POINT Cell(int column, int row) const
    {
        // The grid starts 18 right and 38 down of the page, with cells 42 apart, and 20 more
        // reaches a cell's middle. Cell(1, 0) is thus 80 right and 58 down of the page. The
        // position is read on each call, so it follows a page that has moved.
        const POINT p = m_page->GetPos();
        return POINT{p.x + 18 + 42 * column + 20, p.y + 38 + 42 * row + 20};
    }

    // Borrowed from m_ui, which finds it by id; the tests must not delete it.
    CEbookSkillPage* m_page = nullptr;
};

TEST_F(BookPagesTest, TheWindowsOfTheTableAreTheBook)
{
    EXPECT_NE(Window<CEbookWin>(kWndBookFrame), nullptr);
    EXPECT_NE(Window<CEbookStatePage1>(kWndBookState1), nullptr);
    EXPECT_NE(Window<CEbookStatePage2>(kWndBookState2), nullptr);
    EXPECT_NE(Window<CEbookSkillDetailPage>(kWndBookSkillDetail), nullptr);
    // SetUp opened the skill page, and that alone made it the book's current page.
    EXPECT_EQ(g_nEbookPage, kWndBookSkill);
    // Pages stand 12 right and 32 down of the book.
    EXPECT_EQ(m_page->GetPos().x, (g_nEbookX + 12) & ~2);
    // Only x goes through the mask, which clears bit 1 (246 becomes 244); y is the plain sum. A
    // test that compares page positions has to allow for this.
    EXPECT_EQ(m_page->GetPos().y, g_nEbookY + 32);
}

TEST_F(BookPagesTest, SecondHalfShowsEntryThirtyInItsFirstCell)
{
    Learn(30, 12, 5);
    // Kind 122 shows the half that starts at learned entry 30, kind 120 the half that starts at 0.
    // Refresh must follow a change of kind or of the learned skills, as it takes the new count.
    m_ui->m_nSkillPageKind = 122;
    Grid().Refresh();
    EXPECT_EQ(Grid().GetCount(), 1);
    const POINT c = Cell(0, 0);
    EXPECT_EQ(Grid().OnLButtonDown(c.x, c.y), 1);
    EXPECT_EQ(g_CursorSkill.GetSkillId(), 12);
    // The cursor carries the entry in the whole record, 30, not the cell's place 0 within the
    // half. The selected column below counts from the grid's own first cell.
    EXPECT_EQ(g_CursorSkill.m_nSlot, 30);
    EXPECT_EQ(g_CursorSkill.GetCount(), 5);
    EXPECT_EQ(g_CursorSkill.m_nPlace, 7);
    EXPECT_EQ(Grid().GetSelectedColumn(), 0);
    // Wiped first, so the icon colour can only come from the draw that follows.
    m_canvas.Fill(0);
    m_page->Draw(m_canvas.Target());
    // Cell() gives the middle, so taking off 20 returns to the cell's corner; the pixel checked is
    // 16 right and 2 down of it.
    EXPECT_EQ(m_canvas.At(Cell(0, 0).x - 20 + 16, Cell(0, 0).y - 20 + 2), kSkillIcon);
}

// Entries are counted in two ways here: learnedEntry in the whole record, first and entry within
// the half. For kind 122 the grid's entry 29 is therefore learned entry 59.
struct EdgeCase {
    const char* what;
    int kind;          // 120 or 122
    int learnedEntry;  // the one learned entry (skill 3, value 2)
    int first;         // the grid's first entry
    int entry;         // the grid entry pressed (first .. first + 3)
    bool shows;        // whether that entry holds the skill
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.what; }

// The parameter comes through WithParamInterface because BookPagesTest already brings in
// testing::Test; TestWithParam would add a second copy of that base.
class BookGridEdgeTest : public BookPagesTest, public ::testing::WithParamInterface<EdgeCase> {};

// Grid entries around 30 in both categories: a half's entries 28 and 29 hold skills,
// entries from 30 have no learned entry of the category (the next half, or past 60).
TEST_P(BookGridEdgeTest, EntriesFromThirtyAreEmptyInEveryHandler)
{
    const EdgeCase& c = GetParam();
    m_ui->m_nSkillPageKind = c.kind;
    Learn(c.learnedEntry, 3, 2);
    Grid().Refresh();
    // SetFirst takes 28 even when the half's count is 0, which is how the cells for entries 30 and
    // 31 get under the mouse.
    Grid().SetFirst(c.first);
    const POINT at = Cell(c.entry - c.first, 0);
    Sent().clear();
    g_CursorSkill.Clear();
    EXPECT_EQ(Grid().OnLButtonDown(at.x, at.y), 1);
    // The press is noted even on an empty cell, and the detail page later reads this entry. That
    // is why the detail page needs its own check against the half's end.
    EXPECT_EQ(g_nEbookSkillEntry, c.entry);
    EXPECT_EQ(g_CursorSkill.GetSkillId(), c.shows ? 3 : 0);
    EXPECT_EQ(Grid().GetSelectedColumn(), c.shows ? c.entry - c.first : -1);
    EXPECT_EQ(Grid().OnLButtonDblClk(at.x, at.y), 1);
    // A double click on an empty cell is still taken (it returns 1) but sends nothing and leaves
    // quick entry 9 at 0.
    EXPECT_EQ(SentCommands().size(), c.shows ? 1u : 0u);
    EXPECT_EQ(CCharData::GetQuickId(&Me(), 9), c.shows ? 3 : 0);
    Grid().OnMouseMove(at.x, at.y);
    EXPECT_EQ(Grid().HoverLine().empty(), !c.shows);
    // The detail page the press names shows nothing past the half either.
    auto* detail = Window<CEbookSkillDetailPage>(kWndBookSkillDetail);
    // Takes its skill from g_nEbookSkillEntry as the press above left it, so this must come after
    // the press.
    detail->ShowPressedSkill();
    EXPECT_EQ(detail->GetList()->ShownSkill(), c.shows ? 3 : 0);
}

// In the first case entry 30 does hold a skill, but it belongs to the support half, so the attack
// grid must show nothing. In the support half, grid entry 30 would be 30 + 30 = 60, one past the
// last entry, 59.
INSTANTIATE_TEST_SUITE_P(
    Edges, BookGridEdgeTest,
    ::testing::Values(EdgeCase{"attack_grid_thirty_is_not_entry_thirty", 120, 30, 28, 30, false},
                      EdgeCase{"attack_entry_twenty_nine", 120, 29, 28, 29, true},
                      EdgeCase{"support_entry_fifty_nine", 122, 59, 28, 29, true},
                      EdgeCase{"support_entry_thirty_first_cell", 122, 30, 0, 0, true},
                      EdgeCase{"support_grid_thirty_past_sixty", 122, 59, 28, 30, false},
                      EdgeCase{"support_grid_thirty_one", 122, 59, 28, 31, false}),
    [](const auto& info) { return spritetest::CaseName(info.param.what); });

TEST_F(BookPagesTest, CountsLookAtTheirOwnHalfOnly)
{
    // One skill at entry 35 counts as 6 in the support half, because the count runs to the last
    // learned entry and includes the empty ones before it: 35 - 30 + 1.
    Learn(35, 4);
    Grid().Refresh();
    EXPECT_EQ(Grid().GetCount(), 0);
    m_ui->m_nSkillPageKind = 122;
    Grid().Refresh();
    EXPECT_EQ(Grid().GetCount(), 6);
    auto* detail = Window<CEbookSkillDetailPage>(kWndBookSkillDetail);
    detail->GetList()->Refresh();
    // The detail list counts one less than the grid for the same skills: 5 is the last learned
    // entry's place within the half, 35 - 30.
    EXPECT_EQ(detail->GetList()->GetCount(), 5);
    // A wild press entry is kept inside the half.
    g_nEbookSkillEntry = 1000;
    detail->ShowPressedSkill();
    EXPECT_EQ(detail->GetList()->ShownSkill(), 0);
}

// Quick entry 9 is the right mouse button's. The double click changes the local record at once and
// also tells the server.
TEST_F(BookPagesTest, DoubleClickMakesTheRightButtonsSkill)
{
    Learn(0, 11, 4);
    Grid().Refresh();
    const POINT c = Cell(0, 0);
    Sent().clear();
    EXPECT_EQ(Grid().OnLButtonDblClk(c.x, c.y), 1);
    EXPECT_EQ(CCharData::GetQuickId(&Me(), 9), 11);
    EXPECT_EQ(CCharData::GetQuickCount(&Me(), 9), 4);
    ASSERT_EQ(Sent().size(), 1u);
    // After 52 and 36 come the quick entry 9, then the skill id 11 and its value 4, each as two
    // bytes with the low one first.
    EXPECT_EQ(Sent()[0], (std::vector<BYTE>{52, 36, 9, 11, 0, 4, 0}));
    // Off the grid nothing happens.
    EXPECT_EQ(Grid().OnLButtonDblClk(c.x - 30, c.y), 0);
}

TEST_F(BookPagesTest, GridScrollsByRowsWithinItsCount)
{
    // Nine skills fill two rows of four and one cell of a third, so the first entry can be 0, 4 or
    // 8. A scroll past 8 changes nothing.
    for (int e = 0; e < 9; ++e) Learn(e, 3);
    Grid().Refresh();
    EXPECT_EQ(Grid().GetCount(), 9);
    Grid().ScrollDown();
    EXPECT_EQ(Grid().GetFirst(), 4);
    Grid().ScrollDown();
    EXPECT_EQ(Grid().GetFirst(), 8);
    Grid().ScrollDown();
    EXPECT_EQ(Grid().GetFirst(), 8);
    // A fraction lands on the start of a row, here 8, and a negative one is held at 0.
    Grid().SetFirstFraction(0.99f);
    EXPECT_EQ(Grid().GetFirst(), 8);
    Grid().SetFirstFraction(-3.0f);
    EXPECT_EQ(Grid().GetFirst(), 0);
}

TEST_F(BookPagesTest, DetailPageWrapsALongDescriptionWithoutSplitting)
{
    // Each line has room for 28 bytes and the ending zero. A Korean character takes two bytes, so
    // a line holds 14 and 60 characters need 5 lines, the last with 4.
    char lines[9][29];
    const std::string text = KoreanRun(60);
    const int count = WrapSkillDescription(text.c_str(), lines);
    EXPECT_EQ(count, 5);
    for (int i = 0; i < count; ++i) {
        // An odd length would mean that a two-byte character was cut in half at the line's end.
        EXPECT_EQ(std::strlen(lines[i]) % 2, 0u) << i;
        EXPECT_LE(std::strlen(lines[i]), 28u);
    }
}

TEST_F(BookPagesTest, StatePageFiguresFromTheRecord)
{
    Me().SetI32(kRecStrength, 50);
    Me().SetI32(kRecField116, 77);
    Me().SetI16(kRecRating, 1000);
    Me().SetI16(kRecClassCode, 1);
    Me().SetI16(kRecLevel, 150);
    std::string one[14];
    CEbookStatePage1::Figures(&Me(), false, one);
    EXPECT_EQ(one[0], "150");
    EXPECT_EQ(one[4], "50");
    std::string two[8];
    // Zeroed, so a figure read from the wrong field shows 0 instead of stray memory.
    BYTE block[kCharExtraBlockSize] = {};
    // Player kills go to block field 84, monster kills to 86.
    block[84] = 9;
    block[86] = 2;
    CEbookStatePage2::Figures(&Me(), block, two);
    EXPECT_EQ(two[1], K("워리어"));
    EXPECT_EQ(two[2], K("없음"));
    EXPECT_EQ(two[4], "77");
    EXPECT_EQ(two[5], "1000");
    // The page shows the two counters in the reverse of their order in the block: figure 6 reads
    // field 86 and figure 7 field 84. The values 2 and 9 differ so that a swap is noticed.
    EXPECT_EQ(two[6], "2") << "monsters killed";
    EXPECT_EQ(two[7], "9") << "wanted players killed";
    // An unterminated profile text is read within its field.
    std::memset(Me().aby + kRecText138, 'p', 64);
    // The 64 letters run past the 32-byte field without an ending zero, so the length has to stop
    // at the field's size.
    EXPECT_EQ(CEbookStatePage2::ProfileText(&Me()).size(), 32u);
}

TEST_F(BookPagesTest, TipRegionsShowInsideOnly)
{
    Open(kWndBookState1);
    auto* page = Window<CEbookStatePage1>(kWndBookState1);
    page->Draw(m_canvas.Target());
    const POINT p = page->GetPos();
    // The border itself is outside: with left 8 and width 97, x counts as inside from 9 to 104,
    // and 105 is out again.
    CEbookTipRegion tip(page, 8, 17, 97, 15, K("레벨"), "Level");
    tip.OnMouseMove(p.x + 9, p.y + 18);
    EXPECT_TRUE(tip.IsInside());
    tip.OnMouseMove(p.x + 8, p.y + 18);
    EXPECT_FALSE(tip.IsInside());
    tip.OnMouseMove(p.x + 104, p.y + 31);
    EXPECT_TRUE(tip.IsInside());
    tip.OnMouseMove(p.x + 105, p.y + 31);
    EXPECT_FALSE(tip.IsInside());
    EXPECT_STREQ(tip.GetTooltip(), K("레벨"));
}

TEST_F(BookPagesTest, DraggingAPageMovesTheWholeBook)
{
    const int bx = g_nEbookX, by = g_nEbookY;
    const POINT p = m_page->GetPos();
    // Below the list, on the page's picture.
    ASSERT_EQ(m_page->OnLButtonDown(p.x + 100, p.y + 280), 1);
    // The mouse went 12 right and 5 down from the press, and the book's shared position moves by
    // just that much.
    EXPECT_EQ(m_page->OnMouseMove(p.x + 112, p.y + 285), 1);
    EXPECT_EQ(g_nEbookX, bx + 12);
    EXPECT_EQ(g_nEbookY, by + 5);
    auto* frame = Window<CEbookWin>(kWndBookFrame);
    // The frame takes the shared position when it is drawn, so its own position is checked only
    // after a draw.
    frame->Draw(m_canvas.Target());
    EXPECT_EQ(frame->GetPos().x, bx + 12);
    EXPECT_EQ(frame->GetPos().y, by + 5);
    // No button release is played here, so the drag is ended by hand before the next press.
    g_bWindowDrag = 0;
    // The list only takes the press.
    EXPECT_EQ(m_page->OnLButtonDown(p.x + 50, p.y + 100), 0);
    // The page returns 0 for a press on its list, and this flag is what shows that the press still
    // landed on a window.
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
}

TEST_F(BookPagesTest, EscapeClosesTheBook)
{
    // Escape returns the page's own id and only posts the close command, which is then popped from
    // the queue.
    EXPECT_EQ(m_page->OnEscape(), kWndBookSkill);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 159);
}

}  // namespace
