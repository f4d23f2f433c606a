// Lists, scroll bars, slide bars and framed dialogs: rows and ratios, the row
// click, the 10-pixel thumb, dragging and the arrows' repeat, the slide bar's
// value round trip and drag restore, tracks without size, the dialog slide.
#include "client/ui/FramedDialog.h"
#include "client/ui/ListBox.h"
#include "client/ui/ScrollBar.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>
#include <limits>

using namespace uitest;

namespace {

class ListTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        m_parent = std::make_unique<CWndBase>(58, nullptr, 100, 100, -400, 100);
        m_parent->SetState(2);
        m_parent->SetPos(100, 100);
    }
    // A list whose first row's text stands at (110, 120).
    std::unique_ptr<CScrollList> MakeList(int count, int visible)
    {
        // The value stored with a row, 1000 plus its index, is what a click writes to
        // m_nSelection, so a case can tell the entry from its place on the screen.
        auto list = std::make_unique<CScrollList>(m_parent.get(), 0, 0, 0, 0, 0, 0, 10, 20, visible, &m_nSelection);
        for (int i = 0; i < count; ++i) list->AddItem("row", 1000 + i);
        return list;
    }
    std::unique_ptr<CWndBase> m_parent;
    int32_t m_nSelection = -1;
};

struct FirstRowCase {
    const char* name;
    int count, visible, asked, first;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const FirstRowCase& c, std::ostream* os) { *os << c.name; }

class FirstRowTable : public ListTest, public ::testing::WithParamInterface<FirstRowCase> {};

// The order of the two limits matters: 5 rows with 8 visible give 5 - 8 = -3, which is then raised
// to 0. The other way round a short list would end at row -3.
TEST_P(FirstRowTable, LimitedToCountMinusVisibleThenZero)
{
    const FirstRowCase& c = GetParam();
    auto list = MakeList(c.count, c.visible);
    list->SetFirstRow(c.asked);
    EXPECT_EQ(list->GetFirstRow(), c.first);
}

INSTANTIATE_TEST_SUITE_P(List, FirstRowTable,
                         ::testing::Values(FirstRowCase{"past_the_end", 20, 8, 50, 12},
                                           FirstRowCase{"negative", 20, 8, -3, 0},
                                           FirstRowCase{"inside", 20, 8, 5, 5},
                                           FirstRowCase{"short_list_high", 5, 8, 4, 0},
                                           FirstRowCase{"short_list_zero", 5, 8, 0, 0},
                                           FirstRowCase{"empty_list", 0, 8, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Row 90 with 20 visible is brought back to 100 - 20 = 80. With 5 visible, row 90 is allowed and
// the ratios are 90 / 100 and 95 / 100. An empty list gives 0 for both instead of dividing by its
// count.
TEST_F(ListTest, RatiosAreCappedAtOne)
{
    auto list = MakeList(100, 20);
    list->SetFirstRow(90);
    EXPECT_EQ(list->GetFirstRow(), 80);
    list->SetScrollRatio(0.9f);
    EXPECT_EQ(list->GetFirstRow(), 80);  // limited like SetFirstRow
    auto tall = MakeList(100, 5);
    tall->SetFirstRow(90);
    float first = -1, last = -1;
    tall->GetScrollRatios(&first, &last);
    EXPECT_FLOAT_EQ(first, 0.9f);
    EXPECT_FLOAT_EQ(last, 0.95f);
    auto empty = MakeList(0, 8);
    empty->GetScrollRatios(&first, &last);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(last, 0.0f);
}

TEST_F(ListTest, RatiosOf100RowsFrom90With20VisibleAreCapped)
{
    // 20 visible rows can stand from row 90 only while the list is not limited: set the row directly.
    struct Open : CScrollList {
        using CScrollList::CScrollList;
        // Sets the protected row past the limit; (90 + 20) / 100 = 1.1 is then capped at 1.
        void Force(int row) { m_nFirstRow = row; }
    } list(m_parent.get(), 0, 0, 0, 0, 0, 0, 10, 20, 20, &m_nSelection);
    for (int i = 0; i < 100; ++i) list.AddItem("row", i);
    list.Force(90);
    float first = 0, last = 0;
    list.GetScrollRatios(&first, &last);
    EXPECT_FLOAT_EQ(first, 0.9f);
    EXPECT_FLOAT_EQ(last, 1.0f);
}

TEST_F(ListTest, WildRatiosStayInTheList)
{
    auto list = MakeList(20, 8);
    // 1e30 times the row count is outside the int range, where the conversion is undefined in C++,
    // and a NaN fails ordered comparisons, so it can slip through a plain minimum and maximum. The
    // result has to stay between 0 and 20 - 8 = 12 for these too.
    for (float r : {-5.0f, 1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 2.0f}) {
        list->SetScrollRatio(r);
        EXPECT_GE(list->GetFirstRow(), 0) << r;
        EXPECT_LE(list->GetFirstRow(), 12) << r;
    }
}

TEST_F(ListTest, ScrollStepsStopAtTheEnds)
{
    auto list = MakeList(10, 8);
    list->ScrollUp();
    EXPECT_EQ(list->GetFirstRow(), 0);
    list->ScrollDown();
    list->ScrollDown();
    list->ScrollDown();
    EXPECT_EQ(list->GetFirstRow(), 2);
}

// A bad index gives an empty string and not null, so the result can be used as a string without a
// check. After Clear, index 0 is out of range too.
TEST_F(ListTest, EntriesBeyond128AreIgnoredAndTextsBounded)
{
    auto list = MakeList(130, 8);
    EXPECT_EQ(list->GetCount(), 128);
    EXPECT_STREQ(list->GetItemText(127), "row");
    EXPECT_STREQ(list->GetItemText(128), "");
    EXPECT_STREQ(list->GetItemText(-1), "");
    EXPECT_STREQ(list->GetItemText(100000), "");
    list->Clear();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_STREQ(list->GetItemText(0), "");
}

struct RowClickCase {
    const char* name;
    int x, y;
    int result;
    int selection;  // -1: unchanged
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const RowClickCase& c, std::ostream* os) { *os << c.name; }

class RowClickTable : public ListTest, public ::testing::WithParamInterface<RowClickCase> {};

// With the list scrolled to row 2, the visible row n, counted from 0, has the value 1002 + n. A
// click that selects posts command 1; a miss posts nothing.
TEST_P(RowClickTable, SelectsTheRowUnderThePoint)
{
    auto list = MakeList(12, 8);
    list->SetFirstRow(2);
    const RowClickCase& c = GetParam();
    EXPECT_EQ(list->OnLButtonDown(c.x, c.y), c.result);
    EXPECT_EQ(m_nSelection, c.selection);
    EXPECT_EQ(Posted(), c.result ? std::vector<int>{1} : std::vector<int>{});
}

// Rows are 14 pixels high from y = 120: 150 gives 30 / 14 = 2, so 1004. Integer division rounds
// towards zero, so -5 / 14 is row 0 and points just above the text still count, while 106 gives -1
// and is refused. 218 is row 7, the last visible one, and 232 is row 8.
INSTANTIATE_TEST_SUITE_P(List, RowClickTable,
                         ::testing::Values(RowClickCase{"first_row", 110, 120, 1, 1002},
                                           RowClickCase{"five_pixels_above_is_row_0", 110, 115, 1, 1002},
                                           RowClickCase{"fourteen_above_is_nothing", 110, 106, 0, -1},
                                           RowClickCase{"third_row", 300, 150, 1, 1004},
                                           RowClickCase{"last_visible_row", 110, 120 + 14 * 7, 1, 1009},
                                           RowClickCase{"below_the_visible_rows", 110, 120 + 14 * 8, 0, -1},
                                           RowClickCase{"left_of_the_text", 109, 120, 0, -1},
                                           RowClickCase{"800_right_of_the_text", 910, 120, 0, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// 56 / 14 = 4 is a visible row, but only entries 0 to 2 exist, so the click must be refused before
// anything is stored.
TEST_F(ListTest, RowClickPastTheEntriesSelectsNothing)
{
    auto list = MakeList(3, 8);
    EXPECT_EQ(list->OnLButtonDown(110, 120 + 14 * 4), 0);
    EXPECT_EQ(m_nSelection, -1);
}

TEST_F(ListTest, AListWithoutSelectionStillTakesTheClick)
{
    CScrollList list(m_parent.get(), 0, 0, 0, 0, 0, 0, 10, 20, 8, nullptr);
    list.AddItem("row", 5);
    EXPECT_EQ(list.OnLButtonDown(110, 120), 1);
    EXPECT_EQ(Posted(), std::vector<int>{1});
}

struct ThumbCase {
    const char* name;
    int count, visible, first;
    int top, bottom;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const ThumbCase& c, std::ostream* os) { *os << c.name; }

class ThumbTable : public ListTest, public ::testing::WithParamInterface<ThumbCase> {};

// The track is 120 - 20 = 100 pixels high, so a ratio of 0.5 is pixel 50, counted from the track's
// top.
TEST_P(ThumbTable, ThumbFromTheRatiosAtLeast10Pixels)
{
    const ThumbCase& c = GetParam();
    struct Open : CScrollList {
        using CScrollList::CScrollList;
        void Force(int row) { m_nFirstRow = row; }
    } list(m_parent.get(), 0, 0, 0, 0, 0, 0, 10, 20, c.visible, &m_nSelection);
    for (int i = 0; i < c.count; ++i) list.AddItem("row", i);
    list.Force(c.first);
    CWinScrollBar bar(m_parent.get(), 0, 200, 8, 200, 120, 200, 20, 212, 120, &list);
    bar.Refresh();
    EXPECT_EQ(bar.GetThumbTop(), c.top);
    EXPECT_EQ(bar.GetThumbBottom(), c.bottom);
}

// 2 rows of 100 would give a thumb of about 2 pixels, so it is widened to 10, from 45 to 55. The
// empty list has both ratios at 0 and still gets 10 pixels, kept inside the track from 0 to 10. 5
// rows of 10 fill half the track and need no widening.
INSTANTIATE_TEST_SUITE_P(List, ThumbTable,
                         ::testing::Values(ThumbCase{"half_a_short_thumb_widened", 100, 2, 50, 45, 55},
                                           ThumbCase{"empty_list_at_the_top", 0, 8, 0, 0, 10},
                                           ThumbCase{"half_the_list_shown", 10, 5, 0, 0, 50},
                                           ThumbCase{"end_of_the_list", 10, 5, 5, 50, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list follows the pointer: (170 - 120) / 100 = 0.5 is row 50, and 145 gives row 25. At 240
// the ratio is 1.2, limited to row 100 - 8 = 92. A pointer far off sideways brings back row 0,
// which stood before the press.
TEST_F(ListTest, DraggingTheThumbOutOfReachPutsTheRowBack)
{
    auto list = MakeList(100, 8);
    CWinScrollBar bar(m_parent.get(), 0, 200, 8, 200, 120, 200, 20, 212, 120, list.get());
    EXPECT_EQ(bar.GetOffset().y, 8 + 12);  // below the up arrow
    // The track spans (300, 120) to (312, 220) on the screen.
    EXPECT_EQ(bar.OnLButtonDown(305, 170), 1);
    EXPECT_EQ(list->GetFirstRow(), 50);
    EXPECT_EQ(bar.OnMouseMove(305, 145), 1);
    EXPECT_EQ(list->GetFirstRow(), 25);
    EXPECT_EQ(bar.OnMouseMove(305, 240), 1);  // 20 below the track: still dragging
    EXPECT_EQ(list->GetFirstRow(), 92);
    EXPECT_EQ(bar.OnMouseMove(400, 170), 1);  // far off: the row of the press comes back
    EXPECT_EQ(list->GetFirstRow(), 0);
    bar.SetState(2);
    EXPECT_EQ(bar.OnLButtonUp(400, 170), 0);
    EXPECT_EQ(bar.IsDragging(), 0);
    EXPECT_EQ(bar.OnMouseMove(305, 145), 0);
    EXPECT_EQ(list->GetFirstRow(), 0);
    // The track's edge is outside it.
    EXPECT_EQ(bar.OnLButtonDown(300, 170), 0);
}

// The first frame scrolls at once, the next 10 only wait, and from the 12th on the list moves a
// row per frame: eleven 1s, then 2 and 3. The wait lets a short click move a single row.
TEST_F(ListTest, AHeldArrowScrollsAtOnceThenEveryFrameAfter10)
{
    spritetest::Canvas canvas;
    auto list = MakeList(100, 8);
    CWinScrollBar bar(m_parent.get(), 0, 200, 8, 200, 120, 200, 20, 212, 120, list.get());
    bar.SetState(2);
    bar.Draw(canvas.Target());  // places the arrows
    ASSERT_EQ(list->GetFirstRow(), 0);
    bar.OnLButtonDown(305, 225);  // the down arrow at (300, 220)
    ASSERT_EQ(bar.GetDownButton()->GetButtonState(), kButtonPressed);
    std::vector<int> rows;
    for (int i = 0; i < 13; ++i) {
        bar.Draw(canvas.Target());
        rows.push_back(list->GetFirstRow());
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3}));
    bar.OnLButtonUp(305, 225);
    // The arrows post -1: the end of that frame's pops.
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
    EXPECT_TRUE(canvas.GuardsIntact());
}

// Top and bottom are both 20, so a ratio would divide by a height of 0. Press and move are
// refused, the row stays at 7, and Refresh has to cope as well.
TEST_F(ListTest, ATrackWithoutHeightSetsNothing)
{
    auto list = MakeList(100, 8);
    list->SetFirstRow(7);
    CWinScrollBar bar(m_parent.get(), 0, 200, 8, 200, 120, 200, 20, 212, 20, list.get());
    EXPECT_EQ(bar.OnLButtonDown(305, 120), 0);
    EXPECT_EQ(bar.OnMouseMove(305, 120), 0);
    EXPECT_EQ(list->GetFirstRow(), 7);
    bar.Refresh();
}

class SlideTest : public ListTest {
protected:
    // The track starts at (100 + left, 100) on the screen; from 10 to 110 it is 100 wide, so one
    // percent is one pixel. A non-zero alt is the command posted on release.
    std::unique_ptr<CWinSlideBar> MakeBar(int left, int right, int alt = 0)
    {
        auto bar = std::make_unique<CWinSlideBar>(132, "data\\track.slr", m_parent.get(), 0, 0, 0, 0, left, 0, right,
                                                  20, &m_nValue, 180, 1, alt);
        bar->Update();
        return bar;
    }
    int32_t m_nValue = 20;
};

// The thumb stands 7 left of the point it marks: 10 + 20 - 7 = 23. A press at 160 is 60 from the
// parent, so the thumb goes to 60 - 7 = 53 and the value to 60 - 10 = 50. The track ends at 210,
// so 300 misses it.
TEST_F(SlideTest, PressPlacesTheThumbAndTheValue)
{
    auto bar = MakeBar(10, 110);
    EXPECT_EQ(bar->GetThumbOffset().x, 23);  // from the value 20
    EXPECT_EQ(bar->GetThumbOffset().y, 3);
    EXPECT_EQ(bar->OnLButtonDown(160, 110), 1);  // dx = 60
    EXPECT_EQ(bar->GetThumbOffset().x, 53);
    EXPECT_EQ(m_nValue, 50);
    EXPECT_EQ(bar->OnLButtonDown(300, 110), 0);  // outside the track
    EXPECT_EQ(m_nValue, 50);
}

class SlideRoundTrip : public SlideTest, public ::testing::WithParamInterface<int> {};

// Value 33 puts the thumb at 10 + 33 - 7 = 36 and must still read 33 afterwards; a rounding error
// on the way would show as a value one off.
TEST_P(SlideRoundTrip, ValueToPlaceAndBack)
{
    auto bar = MakeBar(10, 110);
    bar->SetValue(GetParam());
    EXPECT_EQ(m_nValue, GetParam());
    EXPECT_EQ(bar->GetThumbOffset().x, 10 + GetParam() - 7);
}

INSTANTIATE_TEST_SUITE_P(Slide, SlideRoundTrip, ::testing::Values(0, 1, 33, 50, 99, 100),
                         [](const auto& info) { return "value_" + std::to_string(info.param); });

// Refused, not limited: 101 leaves 20 and does not become 100.
TEST_F(SlideTest, OutOfRangePercentagesChangeNothing)
{
    auto bar = MakeBar(10, 110);
    bar->SetValue(101);
    bar->SetValue(-1);
    EXPECT_EQ(m_nValue, 20);
}

// The press remembers the value 20 before writing 50, and a pointer far off restores it; 190 gives
// 190 - 100 - 10 = 80 on the way. The press and both moves post 180, three in all, and the release
// adds nothing because no alternate command was given.
TEST_F(SlideTest, DragFollowsLiveAndFarOffRestoresThePressValue)
{
    auto bar = MakeBar(10, 110);
    bar->OnLButtonDown(160, 110);  // value 50, the thumb is held
    ASSERT_EQ(bar->GetThumb()->GetButtonState(), kButtonPressed);
    EXPECT_EQ(bar->OnMouseMove(190, 110), 1);
    EXPECT_EQ(m_nValue, 80);
    EXPECT_EQ(bar->OnMouseMove(190, 100 + 20 + 25), 1);  // 25 below the track
    EXPECT_EQ(m_nValue, 20);  // the value before the press
    EXPECT_EQ(bar->OnLButtonUp(190, 145), 0);
    EXPECT_EQ(Posted(), (std::vector<int>{180, 180, 180}));
    EXPECT_EQ(bar->OnMouseMove(190, 110), 0);  // no longer held
}

TEST_F(SlideTest, ReleasePostsTheAlternateCommand)
{
    auto bar = MakeBar(10, 110, 181);
    bar->OnLButtonDown(160, 110);
    // Empties the queue of the command the press posted, so only the one from the release is left
    // to check.
    Posted();
    bar->OnLButtonUp(400, 400);
    EXPECT_EQ(Posted(), std::vector<int>{181});
}

// Left equals right, so a percentage of the track would divide by a width of 0; press, SetValue
// and move all leave 20.
TEST_F(SlideTest, ATrackWithoutWidthSetsNothing)
{
    auto bar = MakeBar(10, 10);
    bar->OnLButtonDown(110, 110);
    EXPECT_EQ(m_nValue, 20);
    bar->SetValue(50);
    EXPECT_EQ(m_nValue, 20);
    bar->OnMouseMove(115, 110);
    EXPECT_EQ(m_nValue, 20);
}

TEST_F(SlideTest, SetThumbPosMovesTheThumbOnly)
{
    auto bar = MakeBar(10, 110);
    bar->SetThumbPos(1);
    EXPECT_EQ(bar->GetThumbOffset().x, 1);
    EXPECT_EQ(m_nValue, 20);
}

TEST_F(SlideTest, DrawsTrackAndThumbWhileNotClosed)
{
    spritetest::Canvas canvas;
    canvas.Fill(0);
    auto bar = MakeBar(10, 110);
    bar->Draw(canvas.Target());
    EXPECT_NE(canvas.At(105, 105), 0);
    bar->SetState(0);
    m_parent->SetState(0);
    spritetest::Canvas closed;
    closed.Fill(0);
    bar->Draw(closed.Target());
    EXPECT_EQ(closed.CountNot(0), 0);
}

struct DialogCase {
    const char* name;
    int openX;
    int standsAt;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class DialogOpenTable : public ListTest, public ::testing::WithParamInterface<DialogCase> {};

// One Update takes an opening dialog straight to state 2. Its x loses bit 1, whose value is 2: 350
// becomes 348 and 258 becomes 256, while 233 and 0 do not have that bit.
TEST_P(DialogOpenTable, OpensOnItsFirstUpdateWithBit1Cleared)
{
    CDialogWin d(60, nullptr, GetParam().openX, 100, -400, 100, 0, 0);
    d.SetState(1);
    d.Update();
    EXPECT_EQ(d.GetState(), 2);
    EXPECT_EQ(d.GetPos().x, GetParam().standsAt);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogOpenTable,
                         ::testing::Values(DialogCase{"at_350_stands_at_348", 350, 348},
                                           DialogCase{"at_258_stands_at_256", 258, 256},
                                           DialogCase{"at_233_stays", 233, 233},
                                           DialogCase{"at_0_stays", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Closing takes the dialog to its closed x, -400. The open position is kept apart from the current
// one, so 233 is not lost.
TEST_F(ListTest, HorizontalDialogClosesInOneUpdateAndRemembersWhereItStood)
{
    CDialogWin d(60, nullptr, 233, 100, -400, 100, 0, 0);
    d.SetState(1);
    d.Update();
    d.SetState(3);
    d.Update();
    EXPECT_EQ(d.GetState(), 0);
    EXPECT_EQ(d.GetPos().x, -400);
    EXPECT_EQ(d.GetOpenPos().x, 233);
}

// The last argument makes the dialog move in y. 650 has bit 1 set but stands unchanged, so the
// clearing seen in x is not applied here.
TEST_F(ListTest, VerticalDialogBelowTheScreenIsClosedAtOnce)
{
    CDialogWin d(58, nullptr, 100, 650, 100, 700, 0, 1);
    d.SetState(1);
    d.Update();
    EXPECT_EQ(d.GetState(), 2);
    EXPECT_EQ(d.GetPos().y, 650);
    d.SetState(3);
    d.Update();
    EXPECT_EQ(d.GetState(), 0);
    EXPECT_EQ(d.GetPos().y, 700);
}

TEST_F(ListTest, ImageWindowKeepsItsFileName)
{
    CImageWnd image(5, m_parent.get(), 0, 0, "data\\win.slr");
    EXPECT_STREQ(image.GetFileName(), "data\\win.slr");
    EXPECT_EQ(image.GetSprite().GetCount(), 1u);
    std::string longName(80, 'n');
    CImageWnd cut(6, m_parent.get(), 0, 0, longName.c_str());
    // A longer name is cut to 51 characters, so 29 of the 80 given are dropped.
    EXPECT_EQ(std::strlen(cut.GetFileName()), 51u);
}

}  // namespace
