// The client's archive reader over archives written byte by byte in the test.
#include "client/res/ResFile.h"

#include "platform/Headless.h"
#include "tests/res/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testarchive::Bytes;
using testarchive::Set32;

// Holds the data as text, so tests can write and compare it as string literals.
struct Member {
    std::string name;
    std::string data;
};

// An archive straight from the layout; members are given in index order and their
// data is laid down in the same order. Record i starts at IndexRecord(bytes, i).
Bytes ArchiveOf(const std::vector<Member>& members)
{
    testarchive::Members inOrder;
    // Nothing is sorted here, so a member's place in the list is its place in the index. Callers
    // depend on this when they expect particular handles.
    for (const Member& m : members) inOrder.emplace_back(m.name, Bytes(m.data.begin(), m.data.end()));
    return testarchive::ArchiveInOrder(inOrder);
}

// The cause of the exception the named constructor throws, or -1 when it does not throw.
int ThrownCause(const char* name, UINT mode)
{
    try {
        CResFile f(name, mode);
    } catch (CRFileException* e) {
        // The cause is copied before Delete, because the exception must not be used afterwards.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Follows the index offset stored in the header, so it must be called while that field is still
// intact.
size_t IndexRecord(const Bytes& b, size_t i)
{
    // The offset is four bytes at 15, low byte first.
    uint32_t pos = uint32_t(b[15]) | uint32_t(b[16]) << 8 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 24;
    // Skips the 8-byte index mark, then 60 bytes a record. An index at 27 puts record 0 at 35 and
    // record 1 at 95.
    return pos + 8 + 60 * i;
}

// Each test runs in a fresh current folder, with the reader's process state reset.
class ResFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests look for message boxes in the log, so headless mode is set and the log emptied
        // before anything can report an error.
        platform::SetHeadless(true);
        platform::ClearMessageBoxLog();
        // A failed ASSERT inside Enter returns from Enter alone. This wrapper makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(m_folder.Enter());
    }
    void TearDown() override { m_folder.Leave(); }
    // Unlike the folder's own Install, this neither sorts nor resets the reader. A test that
    // writes a second archive must call ResetResArchiveForTest itself.
    void Install(const Bytes& archive) { m_folder.Write(archive); }
    // Returns the handle as a plain number after the CResFile is gone, so it is good for comparing
    // with an index position.
    static int Opened(const std::string& name)
    {
        CResFile f;
        return f.Open(name.c_str(), RES_MODE_READ) ? f.m_hFile : -1;
    }

    testarchive::Folder m_folder;
};

// Already in name order, so the handles are 0, 1 and 2. The lengths 5, 16 and 4 are used
// throughout the tests.
const std::vector<Member> kMembers = {
    {"a.txt", "alpha"},
    {"login.slr", "0123456789ABCDEF"},
    {"town.mid", "MThd"},
};

TEST_F(ResFileTest, FindsMembersByPathAndInAnyCase)
{
    Install(ArchiveOf(kMembers));
    ASSERT_EQ(OpenResArchive(), 0);
    EXPECT_EQ(FindResEntry("data\\login.slr"), 1);
    EXPECT_EQ(FindResEntry("LOGIN.SLR"), 1);
    // Folders before the last backslash are ignored, so a path that matches nothing on disk still
    // finds the member.
    EXPECT_EQ(FindResEntry("sound\\sub\\Town.Mid"), 2);
    EXPECT_EQ(FindResEntry("login.sl"), -1);
    // The name field is 31 bytes and must keep a terminating zero, so a name of 31 characters
    // cannot be in the index.
    EXPECT_EQ(FindResEntry(std::string(31, 'a').c_str()), -1);
    EXPECT_EQ(FindResEntry(""), -1);
    EXPECT_EQ(ResLength(1), 16);
    EXPECT_STREQ(GetResEntryName(2), "town.mid");
}

TEST_F(ResFileTest, TwoHoldersOfOneMemberShareItsPosition)
{
    Install(ArchiveOf(kMembers));
    CResFile a("data\\login.slr", RES_MODE_READ);
    char buf[8] = {};
    ASSERT_EQ(a.Read(buf, 4), 4u);
    CResFile b("login.slr", RES_MODE_READ);  // rewinds for both
    EXPECT_EQ(b.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "01");
    // a had reached 4, b's opening moved the shared position to 0 and b's read moved it to 2, so a
    // continues with "23" and not "45".
    EXPECT_EQ(a.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "23");
    EXPECT_EQ(a.GetLength(), 16);
}

TEST_F(ResFileTest, SeekOrigins)
{
    Install(ArchiveOf(kMembers));
    CResFile f("login.slr", RES_MODE_READ);
    const int h = f.m_hFile;
    struct Case {
        const char* what;
        long offset;
        int origin;
        int result;
        long position;
    };
    // The order matters, as each case starts where the last one ended: 5, then 8, 6, 16 and 12.
    // The final seek would land at 12 - 20 = -8, so it is refused.
    const Case cases[] = {
        {"from the start", 5, 0, 0, 5},
        {"from the current position", 3, 1, 0, 8},
        {"back from the current position", -2, 1, 0, 6},
        {"to the end", 0, 2, 0, 16},
        {"to the last four bytes", -4, 2, 0, 12},
        {"an unknown origin keeps the position", 1, 3, -1, 12},
        {"before the start fails and keeps the position", -20, 1, -1, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Seek(c.offset, c.origin), c.result) << c.what;
        EXPECT_EQ(ResTell(h), c.position) << c.what;
    }
    f.Seek(-4, 2);
    char buf[4];
    ASSERT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "CDEF");
}

TEST_F(ResFileTest, ReadStopsAtTheMemberEnd)
{
    Install(ArchiveOf(kMembers));
    CResFile f("a.txt", RES_MODE_READ);
    char buf[16] = {};
    f.Seek(3, 0);
    // The next member's bytes follow in the file, but a read never reaches them.
    EXPECT_EQ(f.Read(buf, 10), 2u);
    // Three of the five bytes of "alpha" were skipped, so two are left of the ten asked for.
    EXPECT_EQ(std::string(buf, 2), "ha");
    EXPECT_EQ(ResTell(f.m_hFile), 5);
    EXPECT_EQ(f.Read(buf, 1), 0u);
    EXPECT_EQ(ResTell(f.m_hFile), 5);
    // Whole elements only are counted; the position moves by the bytes read.
    f.Seek(0, 0);
    // Three elements of 2 bytes need 6, but the member has 5. Two whole elements are counted,
    // while the odd fifth byte still moves the position.
    EXPECT_EQ(ResRead(buf, 2, 3, f.m_hFile), 2u);
    EXPECT_EQ(ResTell(f.m_hFile), 5);
}

TEST_F(ResFileTest, SingleBytesInterleaveWithOtherReads)
{
    Install(ArchiveOf(kMembers));
    ASSERT_EQ(OpenResArchive(), 0);
    int a = FindResEntry("a.txt"), t = FindResEntry("town.mid");
    std::string got;
    got += char(ResGetc(a));
    got += char(ResGetc(a));
    char m[2];
    // Reading another member between single bytes of a.txt must not disturb the place reached in
    // either of them.
    ASSERT_EQ(ResRead(m, 1, 2, t), 2u);
    got += char(ResGetc(a));
    // town.mid is at position 2 after "MT", so this is the "h" of "MThd".
    got += char(ResGetc(t));
    EXPECT_EQ(got, "alph");
    EXPECT_EQ(std::string(m, 2), "MT");
    // Looking a member up again rewinds it, also between single bytes.
    ASSERT_EQ(FindResEntry("a.txt"), a);
    EXPECT_EQ(ResGetc(a), 'a');
    // Offset 0 from the end leaves no byte to read.
    ResSeek(a, 0, 2);
    EXPECT_EQ(ResGetc(a), EOF);
}

TEST_F(ResFileTest, PeekDoesNotMove)
{
    Install(ArchiveOf(kMembers));
    ASSERT_EQ(OpenResArchive(), 0);
    int h = FindResEntry("login.slr");
    // The bytes "0123" are 0x30 to 0x33, and the first one lands in the lowest byte of the result.
    EXPECT_EQ(uint32_t(ResPeek(0, 1, 4, h)), 0x33323130u);
    // Continues after the bytes just peeked, so it sees "45". The two upper bytes keep the zero
    // passed in.
    EXPECT_EQ(uint32_t(ResPeekNext(0, 2, 1, h)), 0x3534u);
    // Past the member's end the initial value's bytes stay.
    ResSeek(h, -2, 2);
    // Two bytes remain, "E" (0x45) and "F" (0x46). They replace 0x44 and 0x33, and the upper half
    // 0x1122 is left as given.
    EXPECT_EQ(uint32_t(ResPeek(int32_t(0x11223344), 1, 4, h)), 0x11224645u);
    EXPECT_EQ(ResTell(h), 14);
}

TEST_F(ResFileTest, InvalidHandlesAreRefused)
{
    Install(ArchiveOf(kMembers));
    ASSERT_EQ(OpenResArchive(), 0);
    char buf[4];
    // Valid handles are 0 to 2, so 3 is the first one past the end.
    for (int h : {-1, 3, 100000}) {
        EXPECT_EQ(ResRead(buf, 1, 4, h), 0u) << h;
        EXPECT_EQ(ResLength(h), 0) << h;
        EXPECT_NE(ResSeek(h, 0, 0), 0) << h;
        EXPECT_EQ(ResGetc(h), EOF) << h;
        EXPECT_EQ(GetResEntryName(h), nullptr) << h;
    }
}

TEST_F(ResFileTest, EmptyArchiveOpensButHoldsNothing)
{
    Install(ArchiveOf({}));
    // Creating an object without a name is enough to open the archive, as OpenResArchive is not
    // called in this test.
    CResFile probe;
    EXPECT_NE(g_pResFile, nullptr);
    EXPECT_EQ(FindResEntry("a.txt"), -1);
    EXPECT_EQ(ThrownCause("a.txt", RES_MODE_READ), 1);
    // An archive without members is valid, so nothing is reported to the user.
    EXPECT_TRUE(platform::MessageBoxLog().empty());
}

TEST_F(ResFileTest, MissingMemberOrWrongModeThrows)
{
    Install(ArchiveOf(kMembers));
    EXPECT_EQ(ThrownCause("nothing.bmp", RES_MODE_READ), 1);
    EXPECT_EQ(ThrownCause("a.txt", 0), 1) << "mode without the read bit";
    EXPECT_EQ(ThrownCause("a.txt", RES_MODE_READ | 0x8000), -1) << "other mode bits are ignored";
    // A failed open leaves the object closed, so a later open looks the name up.
    CResFile f;
    EXPECT_FALSE(f.Open("nothing.bmp", RES_MODE_READ));
    EXPECT_TRUE(f.Open("town.mid", RES_MODE_READ));
    // The handle is the member's index position, which shows that the failed open left no stale
    // handle behind.
    EXPECT_EQ(f.m_hFile, 2);
}

TEST_F(ResFileTest, ExceptionReportsItsMessage)
{
    platform::ClearMessageBoxLog();
    CRFileException e(1);
    EXPECT_EQ(e.ReportError(), 0);
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_NE(platform::MessageBoxLog()[0].find("화일을 열수가 없습니다."), std::string::npos);
}

TEST_F(ResFileTest, MissingArchiveIsReportedOnce)
{
    // No archive was installed. Each round makes two objects, so six attempts to open must produce
    // a single message.
    for (int i = 0; i < 3; ++i) {
        CResFile f;
        EXPECT_EQ(ThrownCause("a.txt", RES_MODE_READ), 1);
    }
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    const std::string& line = platform::MessageBoxLog()[0];
    const std::string text = ": Data file not found!";
    ASSERT_GE(line.size(), text.size());
    // Compares the end of the line, leaving open what stands before the text.
    EXPECT_EQ(line.substr(line.size() - text.size()), text);
    EXPECT_EQ(g_pResFile, nullptr);
    EXPECT_EQ(g_nResEntries, 0);
}

TEST_F(ResFileTest, DamagedArchivesAreRefused)
{
    // The header is 23 bytes and the data 4, so the index mark is at 27. The record fills 35 to 94
    // and the closing 0xFF is at 95.
    const Bytes base = ArchiveOf({{"a.txt", "abcd"}});  // index at 27, record at 35
    struct Case {
        const char* what;
        // Lambdas without captures convert to a plain function pointer.
        void (*tamper)(Bytes&);
    };
    // The count is at byte 11 and the index offset at 15. Byte 33 is the "P" of the index mark,
    // and the name starts at 36, after the record's first byte. A count of 2 needs 120 bytes from
    // 35 where 61 remain.
    const Case cases[] = {
        {"truncated", [](Bytes& b) { b.resize(20); }},
        {"wrong magic", [](Bytes& b) { b[9] = '('; }},
        {"negative count", [](Bytes& b) { Set32(b, 11, 0xFFFFFFF0); }},
        {"huge count", [](Bytes& b) { Set32(b, 11, 0x7FFFFFFF); }},
        {"more than 3000 records", [](Bytes& b) { Set32(b, 11, 3001); }},
        {"count beyond the file", [](Bytes& b) { Set32(b, 11, 2); }},
        {"index offset inside the header", [](Bytes& b) { Set32(b, 15, 0); }},
        {"index offset beyond the file", [](Bytes& b) { Set32(b, 15, 0x40000000); }},
        {"negative index offset", [](Bytes& b) { Set32(b, 15, 0xFFFFFFFC); }},
        {"wrong index magic", [](Bytes& b) { b[33] = 'Q'; }},
        {"unterminated name", [](Bytes& b) { std::memset(&b[36], 'n', 31); }},
        {"index cut short", [](Bytes& b) { b.resize(35 + 59); }},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so one kind of damage is tested at a time.
        Bytes b = base;
        c.tamper(b);
        Install(b);
        // Install replaces the file only; without the reset the reader could keep its state from
        // the previous case.
        ResetResArchiveForTest();
        EXPECT_EQ(OpenResArchive(), -1) << c.what;
        EXPECT_EQ(g_pResFile, nullptr) << c.what;
        EXPECT_EQ(FindResEntry("a.txt"), -1) << c.what;
    }
}

TEST_F(ResFileTest, MembersWithDataOutsideTheFileAreEmpty)
{
    struct Case {
        const char* what;
        uint32_t offset, size;
    };
    // Valid data lies from 23 up to the index at 27. Offset 23 with size 9 ends at 32 and so runs
    // into the index.
    const Case cases[] = {
        {"offset beyond the file", 0x10000000, 4},
        {"offset inside the header", 0, 4},
        {"size reaching into the index", 23, 9},
        {"negative size", 23, 0x80000000},
        {"offset plus size overflows", 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        Bytes b = ArchiveOf({{"a.txt", "abcd"}});
        // In a record the offset is at 36, after 1 byte, 31 of name and 4 of number. The size
        // follows at 40.
        Set32(b, IndexRecord(b, 0) + 36, c.offset);
        Set32(b, IndexRecord(b, 0) + 40, c.size);
        Install(b);
        ResetResArchiveForTest();
        ASSERT_EQ(OpenResArchive(), 0) << c.what;
        int h = FindResEntry("a.txt");
        // The archive opens and the name is still found; bad bounds cost the member its data, not
        // its place in the index.
        ASSERT_EQ(h, 0) << c.what;
        char buf[8];
        EXPECT_EQ(ResLength(h), 0) << c.what;
        EXPECT_EQ(ResRead(buf, 1, 8, h), 0u) << c.what;
        EXPECT_EQ(ResGetc(h), EOF) << c.what;
    }
}

TEST_F(ResFileTest, HandleIsThePositionFoundNotTheStoredNumber)
{
    Bytes b = ArchiveOf(kMembers);
    // Bytes 32 and 33 hold the low half of the stored number, now 65535 instead of 1. Opening must
    // still give position 1.
    b[IndexRecord(b, 1) + 32] = 0xFF;
    b[IndexRecord(b, 1) + 33] = 0xFF;
    Install(b);
    EXPECT_EQ(Opened("login.slr"), 1);
}

TEST_F(ResFileTest, ExtractWritesTheMemberAtTheGivenPath)
{
    Install(ArchiveOf(kMembers));
    ASSERT_EQ(OpenResArchive(), 0);
    // The target folder has to exist first, since extraction does not create it, as the "nofolder"
    // case shows.
    ASSERT_EQ(mkdir("music", 0755), 0);
    EXPECT_EQ(ExtractResFile("town.mid"), 1);
    // The lookup ignores case, but the file is written under the name as given, with the backslash
    // turned into a folder separator.
    EXPECT_EQ(ExtractResFile("music\\TOWN.MID"), 1);
    EXPECT_EQ(ExtractResFile("missing.mid"), 0);
    EXPECT_EQ(ExtractResFile("nofolder\\town.mid"), 0);

    for (const char* path : {"town.mid", "music/TOWN.MID"}) {
        FILE* f = std::fopen(path, "rb");
        ASSERT_NE(f, nullptr) << path;
        char buf[8];
        // Asks for 8 bytes and must get 4, so the file ends where the member does.
        EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 4u) << path;
        EXPECT_EQ(std::string(buf, 4), "MThd") << path;
        std::fclose(f);
    }
    struct stat st;
    EXPECT_NE(stat("missing.mid", &st), 0);
    // Neither successful nor failed extraction may leave the temporary file behind.
    EXPECT_NE(stat("town.mid.extract.tmp", &st), 0);
    EXPECT_NE(stat("nofolder", &st), 0);
}

// A nested archive stored as the member "bindfile.dat".
TEST_F(ResFileTest, NestedBindFile)
{
    Bytes nested = ArchiveOf({{"inner.txt", "nested!"}, {"z.txt", "zz"}});
    // "alpha" comes first, so the nested archive begins at 28 in the outer file. Its own offsets
    // must therefore be taken from the start of the member.
    Bytes outer = ArchiveOf({{"a.txt", "alpha"}, {"bindfile.dat", std::string(nested.begin(), nested.end())}});
    Install(outer);
    ASSERT_EQ(OpenResArchive(), 0);
    // Success is 1 here, while OpenResArchive reports it with 0. The outer archive has to be open
    // first.
    ASSERT_EQ(OpenBindFile(), 1);
    int h = FindBindEntry("sub\\INNER.txt");
    ASSERT_EQ(h, 0);
    char buf[16] = {};
    EXPECT_EQ(ReadBindEntry(buf, 1, 4, h), 4u);
    // Three of the seven bytes remain, so the request for ten stops at the nested member's end.
    EXPECT_EQ(ReadBindEntry(buf + 4, 1, 10, h), 3u);
    EXPECT_EQ(std::string(buf, 7), "nested!");
    // The nested archive has two members, so 2 is the first invalid handle.
    EXPECT_EQ(ReadBindEntry(buf, 1, 1, 2), 0u);
    EXPECT_EQ(ReadBindEntry(buf, 1, 1, -1), 0u);
}

TEST_F(ResFileTest, DamagedBindFileIsRefused)
{
    Bytes nested = ArchiveOf({{"inner.txt", "nested!"}});
    struct Case {
        const char* what;
        // Position of the damaged field in the nested header: 11 for the count, 15 for the index
        // offset.
        size_t at;
        uint32_t value;
    };
    const Case cases[] = {
        {"count beyond its member", 11, 1000},
        {"negative count", 11, 0xFFFFFFFF},
        {"index beyond its member", 15, 0x100},
        {"index inside the header", 15, 4},
    };
    for (const Case& c : cases) {
        Bytes n = nested;
        Set32(n, c.at, c.value);
        // The bytes after the member (the outer index) must not be read as nested ones.
        Install(ArchiveOf({{"bindfile.dat", std::string(n.begin(), n.end())}}));
        ResetResArchiveForTest();
        ASSERT_EQ(OpenResArchive(), 0);
        // The outer archive is sound and opens; the refusal concerns the nested one alone.
        EXPECT_EQ(OpenBindFile(), 0) << c.what;
        EXPECT_EQ(FindBindEntry("inner.txt"), -1) << c.what;
    }
    // Its nested data offsets are bounded by the nested index.
    Bytes n = nested;
    // Sets the nested member's size to 1000, though its index starts at 30. The bind file still
    // opens, but reading that member gives nothing.
    Set32(n, IndexRecord(n, 0) + 40, 1000);
    Install(ArchiveOf({{"bindfile.dat", std::string(n.begin(), n.end())}}));
    ResetResArchiveForTest();
    ASSERT_EQ(OpenResArchive(), 0);
    ASSERT_EQ(OpenBindFile(), 1);
    char buf[8];
    EXPECT_EQ(ReadBindEntry(buf, 1, 8, FindBindEntry("inner.txt")), 0u);
}

}  // namespace
