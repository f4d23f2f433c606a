/*
 * Tests a growing text buffer that can also be built from a number. Assign and Append enlarge the
 * buffer when text and terminator no longer fit, going from 8 bytes to 16 or 32. Concat leaves its
 * object alone and returns one of sixteen shared temporaries, so a returned reference holds its
 * text only until the sixteenth later call.
 */
#include "client/text/StrBuf.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct NumberCase {
    const char* name;
    double number;
    int base;
    int digits;
    const char* text;
};

// Makes GoogleTest name the case in its messages instead of dumping the struct's bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class StrBufNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(StrBufNumber, FormatsAsText)
{
    const NumberCase& c = GetParam();
    CStrBuf s(c.number, c.base, c.digits);
    EXPECT_STREQ(s.GetText(), c.text);
}

// The digit count limits the fraction only: 1/3 stops after three digits, while 2.25 ends early
// because nothing is left. Base 35 is the last that works, with 34 written as Y; bases 1 and 36
// give empty text.
INSTANTIATE_TEST_SUITE_P(Cases, StrBufNumber,
                         ::testing::Values(NumberCase{"ZeroIsTheDigitZero", 0, 10, 3, "0"},
                                           NumberCase{"NegativeFractionHasNoLeadingZero", -0.5, 10, 3, "-.5"},
                                           NumberCase{"HexUsesUpperCase", 255, 16, 0, "FF"},
                                           NumberCase{"Base36GivesEmptyText", 5, 36, 0, ""},
                                           NumberCase{"Base35StillWorks", 34, 35, 0, "Y"},
                                           NumberCase{"NegativeInteger", -42, 10, 0, "-42"},
                                           NumberCase{"FractionStopsAtDigitCount", 1.0 / 3.0, 10, 3, ".333"},
                                           NumberCase{"FractionStopsWhenExact", 2.25, 10, 6, "2.25"},
                                           NumberCase{"BaseBelowTwoGivesEmptyText", 7, 1, 0, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StrBuf, AssigningTextOfCapacityLengthGrows)
{
    CStrBuf s;
    ASSERT_EQ(s.GetCapacity(), 8u);
    s.Assign("1234567");
    EXPECT_EQ(s.GetCapacity(), 8u);
    s.Assign("12345678");  // the terminator needs a ninth byte
    EXPECT_EQ(s.GetCapacity(), 16u);
    EXPECT_STREQ(s.GetText(), "12345678");
}

TEST(StrBuf, AppendKeepsTextAcrossGrowth)
{
    CStrBuf s;
    s.Assign("abcdef");
    // 6 + 10 characters and a terminator need 17 bytes, one more than 16, so the capacity goes to
    // 32.
    s.Append("ghijklmnop");
    EXPECT_STREQ(s.GetText(), "abcdefghijklmnop");
    EXPECT_EQ(s.GetCapacity(), 32u);
    s.AppendChar('q');
    EXPECT_EQ(s.GetLength(), 17u);
}

// The source points into the buffer that has to grow, from 8 bytes to hold 15, so it may not be
// released or overwritten before it is copied.
TEST(StrBuf, AppendingItsOwnTextSurvivesGrowth)
{
    CStrBuf s;
    s.Assign("abcdefg");
    s.Append(s.GetText());
    EXPECT_STREQ(s.GetText(), "abcdefgabcdefg");
}

TEST(StrBuf, SeventeenthConcatReusesTheFirstTemporary)
{
    CStrBuf base;
    base.Assign("x");
    CStrBuf& first = base.Concat("1");
    EXPECT_STREQ(first.GetText(), "x1");
    // With the first call this makes sixteen temporaries in use, so the next call comes round to
    // the first.
    for (int i = 0; i < 15; ++i)
        base.Concat("y");
    EXPECT_STREQ(first.GetText(), "x1");  // still valid after 15 more
    CStrBuf& seventeenth = base.Concat("2");
    EXPECT_EQ(&seventeenth, &first);
    EXPECT_STREQ(first.GetText(), "x2");
}

TEST(StrBuf, CompareIsUnsignedBytewise)
{
    CStrBuf a;
    a.Assign("abc");
    EXPECT_EQ(a.CompareText("abc"), 0);
    EXPECT_LT(a.CompareText("abd"), 0);
    EXPECT_GT(a.CompareText("ab"), 0);
    // The shorter text ends in 0, which is below 0xB0. Compared as signed chars the high byte
    // would be negative and sort the other way.
    EXPECT_LT(a.CompareText("abc\xB0"), 0);  // a high byte sorts after the end
    CStrBuf high;
    high.Assign("\xB0\xA1");
    EXPECT_GT(high.CompareText("z"), 0);
}

// The bytes of a double-byte character must pass through unchanged, or the Korean text would be
// damaged.
TEST(StrBuf, CaseChangesOnlyAsciiLetters)
{
    CStrBuf s;
    s.Assign("aZ\xB0\xA1m1");
    s.ToUpper();
    EXPECT_STREQ(s.GetText(), "AZ\xB0\xA1M1");
    s.ToLower();
    EXPECT_STREQ(s.GetText(), "az\xB0\xA1m1");
}

}  // namespace
