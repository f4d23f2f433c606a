// The help pages: the ".htx" text format, the history (ten kept, the count never
// past 10), topic choices, searches through the topics (one that finds nothing
// ends and leaves the index up), the arrows and the list's lines.
#include "client/ingame/HelpPages.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/BookWinFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace booktest;

// A text as it would stand in a member, and the lines SplitLines must make of it.
struct HtxCase {
    const char* what;
    std::string text;
    std::vector<std::string> lines;
};

void PrintTo(const HtxCase& c, std::ostream* os) { *os << c.what; }

class HtxFormatTest : public ::testing::TestWithParam<HtxCase> {};

TEST_P(HtxFormatTest, LinesOfAText)
{
    const HtxCase& c = GetParam();
    // One byte longer than the largest text and filled with 'x' rather than zeros, so a terminator
    // that SplitLines failed to write would show up as stray letters at the end of the last line.
    std::vector<char> buffer(helptext::kTextSize + 1, 'x');
    std::memcpy(buffer.data(), c.text.data(), c.text.size());
    // SplitLines cuts the text in place and hands back pointers into the buffer, so the buffer has
    // to stay alive and unmoved until the lines have been copied into strings.
    const char* lines[helptext::kMaxLines];
    const int count = helptext::SplitLines(buffer.data(), c.text.size(), lines);
    std::vector<std::string> got(lines, lines + count);
    EXPECT_EQ(got, c.lines);
}

// LF separates lines and "#" ends the text, even in the middle of a line. An LF just before the
// end adds no empty line, but empty lines in between are kept, and a text with nothing in it still
// counts as one empty line. A CR is not removed.
INSTANTIATE_TEST_SUITE_P(
    Texts, HtxFormatTest,
    ::testing::Values(HtxCase{"two_lines", "A\nB#", {"A", "B"}}, HtxCase{"lf_before_end", "A\n#", {"A"}},
                      HtxCase{"starts_with_hash", "#A\nB", {""}}, HtxCase{"no_hash", "A\nB", {"A", "B"}},
                      HtxCase{"cr_belongs_to_line", "A\r\nB\r\n#", {"A\r", "B\r"}},
                      HtxCase{"empty_lines_kept", "A\n\nB#", {"A", "", "B"}},
                      HtxCase{"text_after_hash_dropped", "A#B\nC", {"A"}}, HtxCase{"empty", "", {""}}),
    [](const auto& info) { return spritetest::CaseName(info.param.what); });

TEST(HtxLimitsTest, AtMost128LinesAreKept)
{
    std::string text;
    // 200 lines against a table of 128 pointers: the surplus must be dropped, not written past the
    // table.
    for (int i = 0; i < 200; ++i) text += "l\n";
    std::vector<char> buffer(helptext::kTextSize + 1);
    std::memcpy(buffer.data(), text.data(), text.size());
    const char* lines[helptext::kMaxLines];
    EXPECT_EQ(helptext::SplitLines(buffer.data(), text.size(), lines), 128);
}

TEST(HtxLimitsTest, AFullTextEndsInsideTheBuffer)
{
    // 3840 bytes without "#" and without a last LF: the last line ends at the buffer's terminator.
    std::string text(helptext::kTextSize, 'a');
    // Splits the text into 100 bytes and a rest that starts at offset 101, so the second line is
    // 3840 - 101 = 3739 bytes long. It can only have that length if the extra byte behind the
    // text, filled with 'z' below, was overwritten by a terminator.
    text[100] = '\n';
    std::vector<char> buffer(helptext::kTextSize + 1, 'z');
    std::memcpy(buffer.data(), text.data(), text.size());
    const char* lines[helptext::kMaxLines];
    ASSERT_EQ(helptext::SplitLines(buffer.data(), text.size(), lines), 2);
    EXPECT_EQ(std::strlen(lines[1]), size_t(helptext::kTextSize - 101));
    EXPECT_EQ(buffer[helptext::kTextSize], '\0');
}

TEST(HelpTopicTableTest, ValuesAndRows)
{
    // Rows 0 to 9 stand for the topic values 3 to 12, so a row is its value less 3. A row past the
    // last gives 0 and a value that belongs to no row gives -1.
    EXPECT_EQ(helptext::TopicValue(0), 3);
    EXPECT_EQ(helptext::TopicValue(9), 12);
    EXPECT_EQ(helptext::TopicValue(10), 0);
    EXPECT_EQ(helptext::TopicRow(12), 9);
    EXPECT_EQ(helptext::TopicRow(11), 8);
    EXPECT_EQ(helptext::TopicRow(2), -1);
    EXPECT_STREQ(helptext::TopicMember(9), "data\\Etc.htx");
}

// Opens the book on its help index with a set of texts made for these tests. Both pages are kept
// as plain pointers; the windows belong to the interface.
class HelpPagesTest : public BookWinTest {
protected:
    void SetUp() override
    {
        BookWinTest::SetUp();
        Open(kWndBookFrame);
        m_index = Window<CEbookHelpPage>(kWndBookHelp);
        m_detail = Window<CEbookHelpDetailPage>(kWndBookHelpDetail);
        // Stops SetUp here if a page is not of the expected class, since the tests use both
        // pointers without checking them.
        ASSERT_NE(m_index, nullptr);
        ASSERT_NE(m_detail, nullptr);
        Open(kWndBookHelp);
    }
    testarchive::Members HelpTexts() override
    {
        // Members are indexed by topic row, so m[4] is topic 7, m[5] topic 8 and m[9] topic 12.
        // Row 7, topic 10, is erased last because erasing moves the later members down and would
        // shift the indices used before it.
        testarchive::Members m = BookWinTest::HelpTexts();
        // A long member: 5000 bytes, no "#".
        std::string big(5000, 'b');
        m[5].second = Bytes(big.begin(), big.end());
        // "Combat" holds "sword" on lines 4 and 15 of 40; "Etc" holds "moon" on line 2.
        std::string combat;
        // The two matches lie apart, with other lines around them, so that a search can be seen to
        // stop at the first and go on to the second.
        for (int i = 0; i < 40; ++i) combat += i == 4 || i == 15 ? "a sword here\n" : "combat " + std::to_string(i) + "\n";
        m[4].second = Bytes(combat.begin(), combat.end());
        std::string etc = "etc 0\netc 1\nthe moon\n#";
        m[9].second = Bytes(etc.begin(), etc.end());
        // No "Group.htx" at all.
        m.erase(m.begin() + 7);
        return m;
    }
    // What the topic command does, then the frame that loads it.
    void ChooseTopic(int value)
    {
        // The topic and the flag are only a request. The page loads the text when it is next
        // drawn, enters the topic in the history and clears the flag, so without the Draw nothing
        // would change.
        m_ui->m_nHelpTopic = value;
        m_ui->m_bHelpPage = 1;
        Open(kWndBookHelpDetail);
        m_detail->Draw(m_canvas.Target());
    }
    std::string Line(int n) const { return m_detail->GetList()->GetItemText(n); }
    // Fills the edit buffer directly instead of sending keys; OnEnter then searches for what
    // stands there.
    void Type(CEbookHelpPage* page, const char* word) { std::strcpy(page->GetEditBuffer(), word); }

    CEbookHelpPage* m_index = nullptr;
    CEbookHelpDetailPage* m_detail = nullptr;
};

TEST_F(HelpPagesTest, ChoosingEtcShowsItsText)
{
    ChooseTopic(12);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 12);
    EXPECT_EQ(m_detail->GetTopicRow(), 9);
    ASSERT_EQ(m_detail->GetList()->GetCount(), 3);
    EXPECT_EQ(Line(2), "the moon");
    // The first choice goes into entry 1, because entry 0 stands for the index page.
    EXPECT_EQ(g_nHelpHistoryCount, 1);
    EXPECT_EQ(g_HelpHistory[1].nTopic, 12);
    EXPECT_EQ(m_ui->m_bHelpPage, 0);
}

TEST_F(HelpPagesTest, ALongMemberIsCutAtItsLimit)
{
    // Topic 8 is the member of 5000 bytes without an LF, so it loads as one line cut to kTextSize.
    ChooseTopic(8);
    ASSERT_EQ(m_detail->GetList()->GetCount(), 1);
    EXPECT_EQ(Line(0).size(), size_t(helptext::kTextSize));
}

TEST_F(HelpPagesTest, AnUnknownTopicLeavesTheLines)
{
    ChooseTopic(12);
    m_ui->m_nHelpTopic = 40;  // no such topic
    m_detail->Draw(m_canvas.Target());
    EXPECT_EQ(m_detail->GetList()->GetCount(), 3);
    EXPECT_EQ(Line(2), "the moon");
}

TEST_F(HelpPagesTest, AMissingMemberLeavesTheLines)
{
    ChooseTopic(12);
    // Topic 10 is the one whose member the fixture leaves out. The page still counts it as loaded,
    // but the list keeps the three lines of the topic before.
    ChooseTopic(10);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 10);
    ASSERT_EQ(m_detail->GetList()->GetCount(), 3);
    EXPECT_EQ(Line(2), "the moon");
}

TEST_F(HelpPagesTest, ElevenChoicesKeepTheLastTen)
{
    // The eleventh choice wraps round to value 3. With ten entries already in use, the oldest is
    // dropped and the others move down by one, so entry 1 then holds the second choice, value 4.
    for (int i = 0; i < 11; ++i) ChooseTopic(3 + i % 10);
    EXPECT_EQ(g_nHelpHistoryCount, 10);
    EXPECT_EQ(g_nHelpHistoryPos, 10);
    // Choices 2-11 remain: values 4 .. 12, then 3.
    EXPECT_EQ(g_HelpHistory[1].nTopic, 4);
    EXPECT_EQ(g_HelpHistory[9].nTopic, 12);
    EXPECT_EQ(g_HelpHistory[10].nTopic, 3);
}

TEST_F(HelpPagesTest, StepsThroughTheHistoryAndBackToTheIndex)
{
    ChooseTopic(3);
    ChooseTopic(12);
    // The argument is the direction, as for Navigate: 1 is forward and 0 is back.
    EXPECT_TRUE(m_detail->AtHistoryEnd(1));
    EXPECT_FALSE(m_detail->AtHistoryEnd(0));
    m_detail->Navigate(0);
    EXPECT_EQ(g_nHelpHistoryPos, 1);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 3);
    EXPECT_EQ(Line(0), "Move first");
    // Forward stops where position + 1 reaches the count: the newest entry is not stepped onto.
    m_detail->Navigate(1);
    EXPECT_EQ(g_nHelpHistoryPos, 1);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 3);
    m_detail->Navigate(0);
    // Entry 0 is the index, which counts as an entry of its own.
    EXPECT_EQ(g_nHelpHistoryPos, 0);
    // Going back to the index is done by posting command 154, not by loading a text.
    EXPECT_EQ(g_CommandQueue.PopCommand(), 154);
    EXPECT_TRUE(m_detail->AtHistoryEnd(0));
    EXPECT_EQ(g_nHelpHistoryCount, 3);
    // Now the newest entry lies before the count.
    m_detail->Navigate(1);
    // Reaching the index raised the count from 2 to 3. From position 1 the next step has 1 + 1 =
    // 2, which is now below the count, so the newest entry can be reached this time.
    m_detail->Navigate(1);
    EXPECT_EQ(g_nHelpHistoryPos, 2);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 12);
}

TEST_F(HelpPagesTest, TheGroupPageEndsTheHistoryLikeEveryOtherBookPage)
{
    ChooseTopic(3);
    ChooseTopic(12);
    ASSERT_EQ(g_nHelpHistoryCount, 2);
    auto* group = Window<CWndBase>(kWndGroupPage);
    ASSERT_NE(group, nullptr);
    // Setting the opening state is enough to end the history; neither a command nor a Draw is
    // needed.
    group->SetState(kWndOpening);
    EXPECT_EQ(g_nHelpHistoryCount, 0);
    EXPECT_EQ(g_nHelpHistoryPos, 0);
    EXPECT_EQ(g_HelpHistory[1].nTopic, helptext::kIndexTopic) << "opening starts the entries afresh";
}

TEST_F(HelpPagesTest, TheCountNeverPassesTen)
{
    for (int i = 0; i < 10; ++i) ChooseTopic(3 + i);
    ASSERT_EQ(g_nHelpHistoryCount, 10);
    // An index entry inside the history while the last entry is no index.
    g_HelpHistory[9].nTopic = helptext::kIndexTopic;
    // Stepping onto an index entry raised the count in the test of the history steps. Here it is
    // already 10, the highest usable entry, so it must stay there.
    m_detail->Navigate(0);
    EXPECT_EQ(g_nHelpHistoryPos, 9);
    EXPECT_EQ(g_nHelpHistoryCount, 10);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 154);
    // A count out of range from outside is brought back before it indexes.
    g_nHelpHistoryCount = 50;
    g_nHelpHistoryPos = 8;
    // The count is first brought down to 10. Position 8 then steps to 9, since 8 + 1 is still
    // below it.
    m_detail->Navigate(1);
    EXPECT_EQ(g_nHelpHistoryCount, 10);
    EXPECT_EQ(g_nHelpHistoryPos, 9);
}

TEST_F(HelpPagesTest, SearchFromTheIndexFindsALaterTopic)
{
    Type(m_index, "sword");
    // The search goes through the topics until one holds the word. It then swaps the index for the
    // detail page, scrolls to the matching line (row 4 of topic 7) and enters the topic together
    // with the word in the history.
    m_index->OnEnter();
    EXPECT_EQ(m_detail->GetState(), kWndOpening);
    EXPECT_EQ(m_index->GetState(), kWndClosing);
    EXPECT_EQ(m_detail->GetLoadedTopic(), 7);
    EXPECT_EQ(m_detail->GetList()->GetFirstRow(), 4);
    EXPECT_EQ(g_HelpHistory[g_nHelpHistoryPos].nTopic, 7);
    EXPECT_STREQ(g_HelpHistory[g_nHelpHistoryPos].szWord, "sword");
    EXPECT_EQ(g_bHelpFound, 0);
}

TEST_F(HelpPagesTest, SearchForAWordNoTopicHoldsEndsOnTheIndex)
{
    Type(m_index, "dragon");
    m_index->OnEnter();
    // The pages are swapped back: the index opens, the detail page closes and no topic searched on
    // the way is left in the history.
    EXPECT_EQ(m_index->GetState(), kWndOpening);
    EXPECT_EQ(m_detail->GetState(), kWndClosing);
    EXPECT_EQ(g_nHelpHistoryCount, 0);
}

TEST_F(HelpPagesTest, DetailSearchGoesOnThroughTheTopics)
{
    ChooseTopic(7);
    Type(m_detail, "sword");
    m_detail->OnEnter();
    EXPECT_EQ(m_detail->GetList()->GetFirstRow(), 4);
    // The next match in the same topic.
    m_detail->OnEnter();
    EXPECT_EQ(m_detail->GetList()->GetFirstRow(), 15);
    // From the last match on through the other topics and round to line 4 again.
    m_detail->OnEnter();
    EXPECT_EQ(m_detail->GetLoadedTopic(), 7);
    EXPECT_EQ(m_detail->GetList()->GetFirstRow(), 4);
    // A word found nowhere ends.
    Type(m_detail, "dragon");
    // Remembered because the search may pass through every topic; one that finds nothing must not
    // leave entries behind.
    const int count = g_nHelpHistoryCount;
    m_detail->OnEnter();
    EXPECT_EQ(g_nHelpHistoryCount, count);
}

TEST_F(HelpPagesTest, ATopicButtonChoosesItsValue)
{
    // Drawn once before a button's position is read and used for the presses below.
    m_index->Draw(m_canvas.Target());
    CHelpTopicButton* etc = nullptr;
    // The index has children of other kinds too, so the cast skips whatever is not a topic button.
    for (int i = 0; i < m_index->GetChildCount(); ++i)
        if (auto* b = dynamic_cast<CHelpTopicButton*>(m_index->GetChild(i)); b && b->GetTopic() == 12)
            etc = b;
    ASSERT_NE(etc, nullptr);
    const POINT p = etc->GetPos();
    EXPECT_EQ(etc->OnLButtonDown(p.x + 2, p.y + 2), 1);
    EXPECT_EQ(m_index->GetSelectedTopic(), 12);
    // Two pixels outside the corner the button must answer 0, so that the press is left for
    // others.
    EXPECT_EQ(etc->OnLButtonDown(p.x - 2, p.y - 2), 0);
}

}  // namespace
