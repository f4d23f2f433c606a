/*
 * Checks both directions of the version file: text is read into two 32-bit stamps of four numbers
 * each, the first number in the highest byte, and two stamps are written back as two lines of
 * text.
 */
#include "updater/VersionFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct VersionCase {
    const char* name;
    const char* text;
    uint32_t bramwold;
    uint32_t zarn;
};
void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class VersionReadTest : public testing::TestWithParam<VersionCase> {};

TEST_P(VersionReadTest, ReadsBothStamps) {
    const VersionCase& c = GetParam();
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    std::fputs(c.text, f);
    std::rewind(f);
    // Starts from values no case expects, so a stamp left unwritten shows up, also for the empty
    // file.
    uint32_t stamps[2] = {0xDEAD, 0xBEEF};
    ReadVersionStamps(f, stamps);
    std::fclose(f);
    EXPECT_EQ(stamps[0], c.bramwold);
    EXPECT_EQ(stamps[1], c.zarn);
}

// Only the low byte of a number is kept: 257 gives 01, 256 gives 00 and -1 gives FF. Reading ends
// at the "x", so the third and fourth bytes stay 0 and the second stamp repeats the first.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionReadTest,
    testing::Values(VersionCase{"TwoLines", "1 2 3 4\n5 6 7 8\n", 0x01020304, 0x05060708},
                    VersionCase{"AnyWhiteSpace", "1\t2\n3 4 5\n\n6 7 8", 0x01020304, 0x05060708},
                    // A number missing from the second group repeats the first group's.
                    VersionCase{"SecondGroupShort", "1 2 3 4\n9 9", 0x01020304, 0x09090304},
                    VersionCase{"FirstGroupShort", "7 8", 0x07080000, 0x07080000},
                    VersionCase{"Empty", "", 0, 0},
                    VersionCase{"OnlyLowByteCounts", "257 256 -1 4\n0 0 0 0\n", 0x0100FF04, 0},
                    VersionCase{"OverlongNumber", "99999999999999999999 1 1 1\n1 1 1 1\n", 0xFF010101, 0x01010101},
                    VersionCase{"StopsAtText", "1 2 x 4\n5 6 7 8\n", 0x01020000, 0x01020000}),
    [](const testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST(VersionWriteTest, TwoLinesOfUnsignedBytes) {
    uint32_t stamps[2] = {0x01020304, 0xFF00800A};
    EXPECT_EQ(FormatVersionStamps(stamps), "1 2 3 4\n255 0 128 10\n");
}

}  // namespace
