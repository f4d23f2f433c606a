// The mail reader through a window that derives from it: splitting the text in
// place, short texts, paging, the refresh and Escape.
#include "client/ingame/MailWin.h"

#include "client/ui/CommandQueue.h"
#include "tests/ingame/MailWinFixture.h"
#include "tests/ingame/WindowTestUtil.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using mailtest::TestMailWin;

// The reader needs no archive, character or interface object, only a headless platform; the tests
// build it without a sprite.
class MailWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetForTest();
        platform::SetHeadless(true);
    }
};

// Joins the lines with feeds and puts none after the last, so Lines(3) is
// \"line0\\nline1\\nline2\" and holds exactly the count of lines passed with it.
std::string Lines(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += "line" + std::to_string(i) + (i + 1 < count ? "\n" : "");
    return s;
}

// The split writes a NUL over each line feed and keeps pointers into the same buffer. The buffer
// must therefore be writable and stay alive for as long as the lines are read. An index equal to
// the count gives a null pointer.
TEST_F(MailWin, SplitsTheTextInPlace)
{
    TestMailWin w;
    std::vector<char> text = {'a', 'b', '\n', 'c', '\n', 'd', 'e', '\0'};
    w.SetText(3, text.data());
    ASSERT_EQ(w.GetMailLineCount(), 3);
    EXPECT_STREQ(w.GetMailLine(0), "ab");
    EXPECT_STREQ(w.GetMailLine(1), "c");
    EXPECT_STREQ(w.GetMailLine(2), "de");
    EXPECT_EQ(w.GetMailLine(0), text.data()) << "the lines point into the caller's buffer";
    EXPECT_EQ(text[2], '\0');
    EXPECT_EQ(w.GetMailLine(3), nullptr);
}

TEST_F(MailWin, TheSharedSlotsReachTheReader)
{
    TestMailWin w;
    // The calls go through the base class, as code that knows only CWndBase makes them, so they
    // arrive only if the reader overrides these functions.
    CWndBase& slots = w;
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line" + std::to_string(i) + (i < 39 ? "\n" : "");
    std::vector<char> buffer(text.begin(), text.end());
    // A vector built from a string's characters has no terminator of its own, and the split needs
    // one to find the end.
    buffer.push_back('\0');
    EXPECT_EQ(slots.SetTextLines(40, buffer.data()), &w);
    ASSERT_EQ(w.GetMailLineCount(), 40);
    EXPECT_STREQ(w.GetMailLine(39), "line39");
    slots.ScrollTextDown();
    EXPECT_EQ(w.GetFirstLine(), 17);
    slots.ScrollTextDown();
    // A second full page would start at 34, but the last page starts at 40 - 17 = 23. Going back
    // takes a full 17 from there, to 6, not to the 17 it came from.
    EXPECT_EQ(w.GetFirstLine(), 23);
    slots.ScrollTextUp();
    EXPECT_EQ(w.GetFirstLine(), 6);
    // The view reset keeps the number and clears its companion flag.
    EXPECT_EQ(slots.ResetView(77), &w);
    EXPECT_EQ(w.GetNumber(), 77);
    EXPECT_EQ(w.GetNumberFlag(), 0);
}

TEST_F(MailWin, ACountOfOneNeedsNoLineFeed)
{
    TestMailWin w;
    char text[] = "just one";
    w.SetText(1, text);
    EXPECT_STREQ(w.GetMailLine(0), "just one");
}

// The count is believed even when the text has fewer lines. The missing ones read as empty
// strings, not as null pointers, so a caller may print every index below the count.
TEST_F(MailWin, LinesPastTheTextAreEmpty)
{
    TestMailWin w;
    char text[] = "a\nb";
    w.SetText(5, text);
    ASSERT_EQ(w.GetMailLineCount(), 5);
    EXPECT_STREQ(w.GetMailLine(0), "a");
    EXPECT_STREQ(w.GetMailLine(1), "b");
    for (int i = 2; i < 5; ++i)
        EXPECT_STREQ(w.GetMailLine(i), "") << i;
}

// The count comes with the text: one far beyond its lines must not take room for
// each (a table of two thousand million pointers does not fit).
TEST_F(MailWin, AHugeCountKeepsOnlyTheLinesTheTextHolds)
{
    TestMailWin w;
    char text[] = "a\nb\n";
    w.SetText(std::numeric_limits<int>::max(), text);
    ASSERT_EQ(w.GetMailLineCount(), std::numeric_limits<int>::max());
    EXPECT_STREQ(w.GetMailLine(0), "a");
    EXPECT_STREQ(w.GetMailLine(1), "b");
    EXPECT_STREQ(w.GetMailLine(2), "");
    EXPECT_STREQ(w.GetMailLine(std::numeric_limits<int>::max() - 1), "");
    // In \"a\\nb\\n\" the bytes are a, feed, b, feed and NUL, so the NUL is at offset 4. Missing
    // lines point there instead of each needing an entry.
    EXPECT_EQ(w.GetMailLine(2), text + 4) << "the text's own NUL";
    w.Open();
    w.NextPage();
    // Paging goes by the count given, not by the two lines the text holds, and must not overflow
    // near the largest int.
    EXPECT_EQ(w.GetFirstLine(), 17);
    EXPECT_EQ(w.m_nArticles, 1);
}

TEST_F(MailWin, NoTextOrANegativeCountShowsNothing)
{
    TestMailWin w;
    EXPECT_EQ(w.GetMailLineCount(), -1);
    char text[] = "x";
    w.SetText(-4, text);
    EXPECT_EQ(w.GetMailLineCount(), 0);
    w.SetText(3, nullptr);
    EXPECT_EQ(w.GetMailLineCount(), 0);
    w.NextPage();
    EXPECT_EQ(w.GetFirstLine(), 0);
}

// The steps and the expected first lines run in parallel: firsts[i] is read after steps[i], so
// both lists need the same length.
struct PageCase {
    const char* name;
    int lines;
    std::vector<char> steps;  // 'n' next, 'p' previous
    std::vector<int> firsts;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }
class MailPageTest : public MailWin, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MailPageTest, PagesBySeventeenWithinTheText)
{
    const PageCase& c = GetParam();
    TestMailWin w;
    std::string text = Lines(c.lines);
    w.SetText(c.lines, text.data());
    for (size_t i = 0; i < c.steps.size(); ++i) {
        if (c.steps[i] == 'n')
            w.NextPage();
        else
            w.PrevPage();
        EXPECT_EQ(w.GetFirstLine(), c.firsts[i]) << "step " << i;
    }
}

// The last page starts at lines - 17, but never below 0. With 22 lines a step forward stops at 5,
// and a step back would reach -12 and is held at 0. With 60 lines the third step forward in a row
// would be 51 and is held at 43.
INSTANTIATE_TEST_SUITE_P(Pages, MailPageTest,
                         ::testing::Values(PageCase{"SeventeenStay", 17, {'n'}, {0}},
                                           PageCase{"FewerStay", 3, {'n', 'p'}, {0, 0}},
                                           PageCase{"FortyLines", 40, {'n', 'n', 'n'}, {17, 23, 23}},
                                           PageCase{"BackFromFive", 22, {'n', 'p'}, {5, 0}},
                                           PageCase{"BackAndForth", 60, {'n', 'n', 'p', 'n', 'n'},
                                                    {17, 34, 17, 34, 43}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Setting a text draws nothing while the window is closed. Once it is open, a refresh and a page
// step draw the article once each; a closing window or one without a text draws none.
TEST_F(MailWin, TheRefreshDrawsTheArticleOnlyWhileOpenWithAText)
{
    TestMailWin w;
    char text[] = "a\nb";
    w.SetText(2, text);
    EXPECT_EQ(w.m_nArticles, 0) << "closed";
    w.Open();
    w.Refresh();
    EXPECT_EQ(w.m_nArticles, 1);
    w.NextPage();
    EXPECT_EQ(w.m_nArticles, 2);
    w.Close();
    w.Refresh();
    EXPECT_EQ(w.m_nArticles, 2) << "closing";
    TestMailWin empty;
    empty.Open();
    empty.Refresh();
    EXPECT_EQ(empty.m_nArticles, 0) << "no text";
}

TEST_F(MailWin, EscapePostsTheListCommand)
{
    // The queue is shared by all windows, so it is emptied first; then the last check proves that
    // Escape posts exactly one command.
    windowtest::DrainCommands();
    TestMailWin w;
    EXPECT_EQ(w.OnEscape(), TestMailWin::kId);
    EXPECT_EQ(g_CommandQueue.PopCommand(), CMailWin::kListCommand);
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
}

}  // namespace
