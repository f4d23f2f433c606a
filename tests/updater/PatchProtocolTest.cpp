/*
 * Checks the wire side of the patch protocol and the decisions built on it: fixed-size requests,
 * the info reply, the announced shape of a list, its records, and the comparison with an installed
 * archive. Record and List lay out raw bytes by hand, so ParsePatchList is tested against the
 * layout and not against its own struct. Lists parsed from those bytes feed CompareResList, which
 * runs on a real archive that the CompareTest fixture builds in a temporary folder.
 */
#include "updater/PatchProtocol.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A list record written straight from the record layout: flag, name field of 31,
// entry number, zero, offset, size twice, read position, two stamp words.
std::vector<uint8_t> Record(const std::string& nameField, int32_t size, uint32_t s1, uint32_t s2) {
    // Bytes that no line below writes stay 0, which also ends a name shorter than its field with a
    // NUL.
    std::vector<uint8_t> r(60, 0);
    r[0] = 1;
    // The cut at 31 keeps a long name out of the fields behind it. A name of exactly 31 characters
    // fills the field and leaves no NUL, which the NameWithoutNul case relies on.
    std::memcpy(&r[1], nameField.data(), std::min<size_t>(nameField.size(), 31));
    auto put = [&](size_t at, uint32_t v) {
        // Little-endian: a size of 5 becomes 05 00 00 00, and -5 becomes FB FF FF FF.
        for (int i = 0; i < 4; ++i) r[at + i] = (uint8_t)(v >> (8 * i));
    };
    put(36, 0x11111111);  // ignored by the updater
    put(40, (uint32_t)size);
    put(44, (uint32_t)size);
    put(52, s1);
    put(56, s2);
    return r;
}

std::vector<uint8_t> List(const std::vector<std::vector<uint8_t>>& records) {
    std::vector<uint8_t> out;
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    return out;
}

TEST(PatchRequestTest, TwentyBytesCommandFirst) {
    uint8_t request[kRequestSize];
    // The buffer starts uninitialized, so the comparison also requires BuildRequest to write the
    // zeros behind the command itself.
    BuildRequest(kCmdListInfo, request);
    const uint8_t expected[20] = {5, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(request, expected, sizeof expected));
}

TEST(PatchRequestTest, MemberRequestCarriesTheName) {
    uint8_t request[kMemberRequestSize];
    BuildMemberRequest("town.mid", request);
    uint8_t expected[52] = {7, 0, 0, 0};
    // The name starts right behind the 20 bytes of a plain request and has a field of 32, which
    // gives the 52 bytes; the rest of the field must be zero.
    std::memcpy(expected + 20, "town.mid", 8);
    EXPECT_EQ(0, std::memcmp(request, expected, sizeof expected));
}

TEST(PatchReplyTest, InfoReplyIsStampThenSignedSize) {
    // Both words are little-endian: 04 03 02 01 reads as 0x01020304, and FB FF FF FF is
    // 0xFFFFFFFB, which must stay -5 and not turn into a huge unsigned size.
    const uint8_t bytes[8] = {0x04, 0x03, 0x02, 0x01, 0xFB, 0xFF, 0xFF, 0xFF};
    InfoReply reply = ParseInfoReply(bytes);
    EXPECT_EQ(reply.first, 0x01020304u);
    EXPECT_EQ(reply.size, -5);
}

// A count of records and the byte size announced with it, with the verdict expected for the pair.
struct ShapeCase {
    const char* name;
    int32_t count, size;
    bool valid;
};
// Without this, gtest would print a failing parameter as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }
class ListShapeTest : public testing::TestWithParam<ShapeCase> {};
TEST_P(ListShapeTest, Decides) {
    EXPECT_EQ(IsListShapeValid(GetParam().count, GetParam().size), GetParam().valid);
}
// The size has to hold at least count * 60 bytes: 2 records need 120, so 130 passes, while 3 need
// 180 and fail against 120. 3000 records is the upper limit; 3001 is refused although its size of
// 180060 matches exactly.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ListShapeTest,
    testing::Values(ShapeCase{"Empty", 0, 0, true}, ShapeCase{"Exact", 2, 120, true},
                    ShapeCase{"SizeLargerThanRecords", 2, 130, true}, ShapeCase{"CountBeyondSize", 3, 120, false},
                    ShapeCase{"NegativeCount", -1, 0, false}, ShapeCase{"NegativeSize", 0, -60, false},
                    ShapeCase{"ThreeThousand", 3000, 180000, true}, ShapeCase{"ThreeThousandAndOne", 3001, 180060, false},
                    // count * 60 must not wrap in 32 bits.
                    ShapeCase{"HugeCount", 0x7FFFFFFF, 0x7FFFFFFF, false}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

struct ListCase {
    const char* name;
    std::vector<std::vector<uint8_t>> records;
    bool valid;
};
void PrintTo(const ListCase& c, std::ostream* out) { *out << c.name; }
class ParseListTest : public testing::TestWithParam<ListCase> {};
TEST_P(ParseListTest, ChecksEveryRecord) {
    std::vector<uint8_t> bytes = List(GetParam().records);
    std::vector<ResIndexRecord> out;
    EXPECT_EQ(ParsePatchList(bytes.data(), bytes.size(), (int32_t)GetParam().records.size(), out), GetParam().valid);
    // A refused list must leave nothing behind, even when records before the bad one were good, as
    // in the duplicate case.
    EXPECT_EQ(out.size(), GetParam().valid ? GetParam().records.size() : 0u);
}
// 30 characters is the longest name, because the field of 31 must also hold the NUL. Names that
// differ only in case count as duplicates, and a size may be zero but not negative.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParseListTest,
    testing::Values(
        ListCase{"Good", {Record("a.wav", 5, 1, 2), Record("B.WAV", 0, 1, 2)}, true},
        ListCase{"ThirtyCharacterName", {Record(std::string(30, 'n'), 1, 0, 0)}, true},
        ListCase{"NameWithoutNul", {Record(std::string(31, 'n'), 1, 0, 0)}, false},
        ListCase{"EmptyName", {Record("", 1, 0, 0)}, false},
        ListCase{"DuplicateUnderCaseFolding", {Record("town.mid", 1, 0, 0), Record("TOWN.MID", 1, 0, 0)}, false},
        ListCase{"NegativeSize", {Record("a", -5, 0, 0)}, false},
        ListCase{"ZeroSizeIsFine", {Record("empty", 0, 0, 0)}, true}),
    [](const testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// Names from the server against the archive's own rule: the list check takes a
// name exactly when an archive holding it finds it again by that name.
struct NameCase {
    const char* name;
    std::string member;
    bool accepted;
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }
class ListNameTest : public testing::TestWithParam<NameCase> {};
TEST_P(ListNameTest, AcceptsWhatTheArchiveFindsAgain) {
    const NameCase& c = GetParam();
    // The name under test comes second, behind a record that passes, so a refusal can only come
    // from that name.
    std::vector<uint8_t> bytes = List({Record("a.txt", 1, 0, 0), Record(c.member, 3, 1, 1)});
    std::vector<ResIndexRecord> out;
    EXPECT_EQ(ParsePatchList(bytes.data(), bytes.size(), 2, out), c.accepted);

    updater_test::TempDir dir;
    std::string path = dir / "Bramwold.dat";
    CResFileMgr builder;
    ASSERT_TRUE(builder.CreateArchive(path.c_str()));
    // The builder has to take every name here, including those the list refuses, so that the
    // lookup below is what decides.
    ASSERT_TRUE(builder.AddEntry("abc", c.member.c_str(), 3, 1, 1));
    ASSERT_TRUE(builder.FinishArchive());
    CResFileMgr reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    // The member is the archive's only entry, so index 0 is the one result that means it was
    // found.
    EXPECT_EQ(reader.FindEntry(c.member.c_str()) == 0, c.accepted);
}
INSTANTIATE_TEST_SUITE_P(
    Names, ListNameTest,
    testing::Values(NameCase{"ParentFoldersWithBackslashes", "..\\..\\x.txt", false},
                    NameCase{"DriveLetterAndBackslash", "C:\\x.txt", false},
                    NameCase{"NetworkPath", "\\\\server\\share\\x.txt", false},
                    NameCase{"LeadingBackslash", "\\x.txt", false},
                    NameCase{"TrailingBackslash", "x.txt\\", false},
                    NameCase{"OnlyABackslash", "\\", false},
                    NameCase{"BackslashInTheMiddle", "sound\\town.mid", false},
                    NameCase{"PlainName", "town.mid", true},
                    // The archive's lookups cut at backslashes only.
                    NameCase{"ForwardSlashIsAnOrdinaryName", "sound/town.mid", true},
                    NameCase{"DotsAreAnOrdinaryName", "..", true}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(ParseListTest, CountBeyondTheBytesIsRefused) {
    // One record is 60 bytes, while the count of 2 passed below would need 120.
    std::vector<uint8_t> bytes = List({Record("a", 1, 0, 0)});
    std::vector<ResIndexRecord> out;
    EXPECT_FALSE(ParsePatchList(bytes.data(), bytes.size(), 2, out));
}

// Opens a real archive of three members with 4, 6 and 2 bytes, so the comparison reads its index
// through the same reader class as elsewhere.
class CompareTest : public testing::Test {
protected:
    void SetUp() override {
        m_Path = m_Dir / "Bramwold.dat";
        updater_test::BuildArchive(m_Path, {{"a.wav", "aaaa", 1, 1}, {"b.wav", "bbbbbb", 2, 2}, {"c.wav", "cc", 3, 3}});
        ASSERT_TRUE(m_Installed.Open(m_Path.c_str()));
    }
    // Runs the records through the real parser. A refused list fails the test here, but the caller
    // still continues with an empty one.
    std::vector<ResIndexRecord> ListOf(const std::vector<std::vector<uint8_t>>& records) {
        std::vector<uint8_t> bytes = List(records);
        std::vector<ResIndexRecord> out;
        EXPECT_TRUE(ParsePatchList(bytes.data(), bytes.size(), (int32_t)records.size(), out));
        return out;
    }
    // Declared before m_Installed, so the reader is destroyed first and the folder is removed
    // after it.
    updater_test::TempDir m_Dir;
    std::string m_Path;
    CResFileMgr m_Installed;
};

TEST_F(CompareTest, EqualNameAndStampsIsKept) {
    // The list gives a.wav in capitals and with a size of 99, yet it is kept: the case of the name
    // and the size play no part, only the two stamps do.
    auto c = CompareResList(m_Installed, ListOf({Record("A.WAV", 99, 1, 1), Record("c.wav", 2, 3, 3)}));
    ASSERT_EQ(c.kept.size(), 2u);
    // The kept values index the installed archive, not the list.
    EXPECT_STREQ(m_Installed.GetRecord(c.kept[0])->szName, "a.wav");
    EXPECT_STREQ(m_Installed.GetRecord(c.kept[1])->szName, "c.wav");
    EXPECT_TRUE(c.download.empty());
    // Kept bytes come from the installed records, not from the list.
    EXPECT_EQ(c.keptBytes, 6);
    EXPECT_EQ(c.downloadBytes, 0);
}

TEST_F(CompareTest, SecondStampDifferingIsDownloaded) {
    auto c = CompareResList(m_Installed, ListOf({Record("b.wav", 7, 2, 9), Record("new.wav", 10, 0, 0)}));
    EXPECT_TRUE(c.kept.empty());
    // The download values index the list, not the archive. Record 0 matches its installed name and
    // first stamp and still has to be fetched, so the bytes are 7 + 10.
    EXPECT_EQ(c.download, (std::vector<int>{0, 1}));
    EXPECT_EQ(c.downloadBytes, 17);
}

TEST_F(CompareTest, ArchiveBeyondThirtyTwoBitOffsetsDoesNotFit) {
    ListComparison c;
    c.download = {0, 1};
    // The 120 is two index records of 60 bytes, one for each download. With 160 bytes taken off in
    // all, 2147483487 is the last value that fits, and one more byte is refused.
    c.downloadBytes = 0x7FFFFFFF - 23 - 8 - 120 - 9;
    EXPECT_TRUE(NewArchiveFits(c));
    c.downloadBytes += 1;
    EXPECT_FALSE(NewArchiveFits(c));
    // 3221225472 would turn negative if cut to a signed 32-bit value and then seem to fit, so the
    // sum has to be made in 64 bits.
    c.downloadBytes = 3ll << 30;
    EXPECT_FALSE(NewArchiveFits(c));
}

}  // namespace
