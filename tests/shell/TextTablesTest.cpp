/*
 * Feeds the two text parsers from memory, ReadInsultWords with word lists and ReadNumberTable with
 * rows of numbers, then runs LoadTextTables with no archive present. Each case pairs a file text
 * with the entries it should give. Buffers are filled with a known value first, so entries the
 * parser leaves alone can be recognised, and an extra entry beyond the permitted count shows
 * whether a parser writes too far.
 */
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct InsultCase {
    const char* name;
    std::string file;
    std::vector<std::string> words;  // the first entries expected; the rest stay empty
};

void PrintTo(const InsultCase& c, std::ostream* os) { *os << c.name; }

class InsultWords : public ::testing::TestWithParam<InsultCase> {};

TEST_P(InsultWords, ReadsOneWordPerLine)
{
    const InsultCase& c = GetParam();
    char words[kInsultWords][kInsultWordSize];
    std::memset(words, 0, sizeof(words));
    ReadInsultWords(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), words, kInsultWords);
    for (int i = 0; i < kInsultWords; ++i) {
        std::string expected = i < static_cast<int>(c.words.size()) ? c.words[i] : "";
        // strnlen keeps the read inside the entry even if the terminator is missing; the next
        // check then reports that on its own.
        EXPECT_EQ(std::string(words[i], strnlen(words[i], kInsultWordSize)), expected) << "entry " << i;
        EXPECT_EQ(words[i][kInsultWordSize - 1], '\0') << "entry " << i;
    }
}

// A line yields one entry of at most eleven bytes. The surplus of a longer line is consumed with
// it, so "next" still lands in entry 1 rather than after a leftover piece. An empty line takes up
// an entry too, and bytes above 0x7F are copied unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsultWords,
    ::testing::Values(
        InsultCase{"CrLfIsDropped", "abc\r\nde\r\n", {"abc", "de"}},
        InsultCase{"LineFeedAloneEndsALine", "abc\nde\n", {"abc", "de"}},
        InsultCase{"ElevenByteWordStaysWholeAndInPlace", "abcdefghijk\r\nnext\r\n", {"abcdefghijk", "next"}},
        InsultCase{"TwelveByteLineKeepsElevenAndLaterWordsStayInPlace", "abcdefghijkl\r\nnext\r\nlast\r\n",
                   {"abcdefghijk", "next", "last"}},
        InsultCase{"LongLineLosesOnlyItsTail", "abcdefghijklmnopqrstuvwxyz\r\nnext\r\n", {"abcdefghijk", "next"}},
        InsultCase{"EmptyLineGivesEmptyEntry", "\r\nword\r\n", {"", "word"}},
        InsultCase{"KoreanBytesAreKept", "\xB9\xD9\xBA\xB8\r\n", {"\xB9\xD9\xBA\xB8"}},
        InsultCase{"LastLineWithoutLineEnd", "one\r\ntwo", {"one", "two"}},
        InsultCase{"EmptyMemberReadsNothing", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InsultWords, ReadsAtMost82Words)
{
    // Ninety lines, w0 to w89, against a limit of 82: w81 is the last one stored.
    std::string file;
    for (int i = 0; i < 90; ++i)
        file += "w" + std::to_string(i) + "\r\n";
    char words[kInsultWords + 1][kInsultWordSize];
    std::memset(words, 0, sizeof(words));
    ReadInsultWords(reinterpret_cast<const uint8_t*>(file.data()), file.size(), words, kInsultWords);
    EXPECT_STREQ(words[81], "w81");
    EXPECT_STREQ(words[82], "");  // the guard entry beyond the table is untouched
}

// No input contains -7, so a cell still holding it was not written. Zero could not serve as the
// mark, because the parser itself stores zeros for empty cells.
constexpr int32_t kUntouched = -7;

struct TableCase {
    const char* name;
    // Selects the rules: how many comment lines are skipped, whether a tab separates, and whether
    // 99999999 ends the row.
    TableKind kind;
    std::string file;
    std::vector<std::vector<int32_t>> rows;  // expected first rows; kUntouched = not written
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class NumberTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(NumberTables, StoresTheRowsAsRead)
{
    const TableCase& c = GetParam();
    // One row more than the count of 3 passed below; the last must keep its fill.
    int32_t rows[4][kTableCols];
    for (auto& row : rows)
        for (auto& cell : row)
            cell = kUntouched;
    ReadNumberTable(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), c.kind, rows, 3);
    // Only the listed rows are compared, and each listed row must supply all kTableCols cells.
    for (size_t r = 0; r < c.rows.size(); ++r)
        for (int col = 0; col < kTableCols; ++col)
            EXPECT_EQ(rows[r][col], c.rows[r][col]) << "row " << r << " cell " << col;
    for (int col = 0; col < kTableCols; ++col)
        EXPECT_EQ(rows[3][col], kUntouched) << "the row beyond the count";
}

constexpr int32_t U = kUntouched;

// ExpUp skips one comment line, Grade two. In ExpUp 99999999 ends the row, so the 40 after it is
// not stored, while Grade stores it as a number. For Grade each blank or tab closes a cell: "5,
// tab, 6, two blanks, 7" gives 5, 6, 0, 7, and a blank before the line end adds a zero. In ExpUp a
// tab ends the number and the 6 behind it is lost. With no comment line the first byte still goes,
// so "12 34" reads as 2 and 34.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberTables,
    ::testing::Values(
        TableCase{"ExpRowStopsAtTheEmptyCellMark", TableKind::ExpUp, "#level\r\n10 20 99999999 40\r\n",
                  {{10, 20, U, U}}},
        TableCase{"ExpTabIsNoSeparator", TableKind::ExpUp, "#\r\n5\t6\r\n", {{5, U, U, U}}},
        TableCase{"GradeTabAndDoubleBlank", TableKind::Grade, "#a\r\n#b\r\n5\t6  7\r\n", {{5, 6, 0, 7}}},
        TableCase{"BlankBeforeLineEndAddsZero", TableKind::Grade, "#a\r\n#b\r\n1 2 \r\n", {{1, 2, 0, U}}},
        TableCase{"GradeKeepsTheEmptyCellMark", TableKind::Grade, "#a\r\n#b\r\n99999999 3\r\n",
                  {{99999999, 3, U, U}}},
        TableCase{"FifthValueIsIgnoredAndNextRowStaysInPlace", TableKind::Grade,
                  "#a\r\n#b\r\n1 2 3 4 5\r\n6 7 8 9\r\n", {{1, 2, 3, 4}, {6, 7, 8, 9}}},
        TableCase{"NegativeValues", TableKind::Grade, "#a\r\n#b\r\n-3 4\r\n", {{-3, 4, U, U}}},
        TableCase{"HugeValueSaturates", TableKind::Grade, "#a\r\n#b\r\n99999999999 1\r\n", {{2147483647, 1, U, U}}},
        TableCase{"LastRowWithoutLineEnd", TableKind::ExpUp, "#\r\n1 2\r\n3 4", {{1, 2, U, U}, {3, 4, U, U}}},
        TableCase{"FileWithoutCommentLosesItsFirstByte", TableKind::ExpUp, "12 34\r\n", {{2, 34, U, U}}},
        TableCase{"RowsStopAtTheMemberEnd", TableKind::ExpUp, "#\r\n1\r\n", {{1, U, U, U}, {U, U, U, U}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumberTables, RowWithoutLineFeedEndsAfter200Bytes)
{
    // The first line feed after the comment line lies beyond byte 200, so the length limit has to
    // end the row.
    std::string file = "#\r\n" + std::string(199, '1') + " 5\r\n";
    int32_t rows[3][kTableCols] = {};
    ReadNumberTable(reinterpret_cast<const uint8_t*>(file.data()), file.size(), TableKind::ExpUp, rows, 3);
    EXPECT_EQ(rows[0][0], 2147483647);  // the 199 digits, then the blank as byte 200
    EXPECT_EQ(rows[1][0], 5);           // the rest of the line is the next row
}

TEST(TextTables, MissingMembersLeaveTheTablesZero)
{
    // Whatever archive an earlier test opened, this one reads from none.
    ResetResArchiveForTest();
    // These globals are shared by the whole process and may hold an earlier test's data, which a
    // load without members would leave standing.
    std::memset(g_aszInsultWords, 0, sizeof(g_aszInsultWords));
    std::memset(g_anExpUpTable, 0, sizeof(g_anExpUpTable));
    LoadTextTables();
    for (auto& word : g_aszInsultWords)
        EXPECT_EQ(word[0], '\0');
    for (auto& row : g_anExpUpTable)
        for (int32_t cell : row)
            EXPECT_EQ(cell, 0);
}

}  // namespace
