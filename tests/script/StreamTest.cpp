// The three streams: word order per kind, their ends, the bounded memory stream.
#include "client/script/DataStream.h"
#include "tests/res/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Owns one temporary file for the length of a test. Declare it before the streams that use its
// path: locals are destroyed in reverse order, so the streams go first and the file is removed
// last.
class ScratchFile {
public:
    ScratchFile()
    {
        // mkstemp creates the file and writes the unique name over the six X's in m_path, so the
        // array must be writable and already hold the template. Only the name is needed
        // afterwards, so the descriptor is closed at once.
        int fd = mkstemp(m_path);
        close(fd);
    }
    ~ScratchFile() { std::remove(m_path); }
    const char* Path() const { return m_path; }
    Bytes Read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    char m_path[32] = "/tmp/stream-test-XXXXXX";
};

TEST(FileStream, WritesWordsHighByteFirstAndReadsThemBack)
{
    ScratchFile file;
    {
        // The inner scope ends the writer before the file is read back, so the check does not
        // depend on bytes still held by an open stream.
        CFileStream out(file.Path(), "wb");
        ASSERT_EQ(out.IsOpen(), 1);
        out.PutWord(0x1234);
        out.PutByte(0x1C8);  // the low 8 bits
        out.PutBytes("ab", 2);
    }
    EXPECT_EQ(file.Read(), (Bytes{0x12, 0x34, 0xC8, 'a', 'b'}));
    CFileStream in(file.Path(), "rb");
    EXPECT_EQ(in.GetWord(), 0x1234);
    // 0xC8 comes back as 200 and not as -56, which leaves -1 free to mean the end.
    EXPECT_EQ(in.GetByte(), 200);
    char two[2];
    in.GetBytes(two, 2);
    EXPECT_EQ(two[1], 'b');
    // The word, the byte and the pair have used up all five bytes. The end stays the end however
    // often it is asked, for bytes and words alike.
    EXPECT_EQ(in.GetByte(), -1);
    EXPECT_EQ(in.GetByte(), -1);
    EXPECT_EQ(in.GetWord(), -1);
}

TEST(FileStream, AWordCutByTheEndIsMinusOne)
{
    ScratchFile file;
    {
        CFileStream out(file.Path(), "wb");
        out.PutByte(7);
    }
    CFileStream in(file.Path(), "rb");
    // The single byte 7 is not handed out as half a word.
    EXPECT_EQ(in.GetWord(), -1);
}

TEST(FileStream, AFileThatCannotBeOpenedIsNotOpen)
{
    CFileStream in("/nonexistent/folder/script.scr", "r");
    EXPECT_EQ(in.IsOpen(), 0);
    EXPECT_EQ(in.GetByte(), -1);
}

TEST(MemStream, WritesWordsLowByteFirstAndReadsThemBack)
{
    uint8_t memory[4] = {};
    CMemStream out(static_cast<void*>(memory), sizeof memory);
    out.PutWord(0x1234);
    out.PutByte(200);
    // The reverse of the file stream's order: 0x1234 is stored as 0x34, 0x12.
    EXPECT_EQ(memory[0], 0x34);
    EXPECT_EQ(memory[1], 0x12);
    CMemStream in(static_cast<const void*>(memory), sizeof memory);
    EXPECT_EQ(in.GetWord(), 0x1234);
    EXPECT_EQ(in.GetByte(), 200);  // read without sign
}

TEST(MemStream, ReadsPastItsEndAnswerMinusOne)
{
    const uint8_t memory[3] = {1, 2, 3};
    CMemStream in(static_cast<const void*>(memory), sizeof memory);
    // Bytes 1 and 2 make 1 + 2 * 256 = 0x0201.
    EXPECT_EQ(in.GetWord(), 0x0201);
    EXPECT_EQ(in.GetWord(), -1);  // one byte left is no word
    // The failed word read uses up the leftover byte, so the 3 is not returned here.
    EXPECT_EQ(in.GetByte(), -1);
    EXPECT_EQ(in.GetByte(), -1);
}

TEST(MemStream, WritesPastItsEndAreRefusedAndRemembered)
{
    // The stream is told of four bytes only; the fifth is a guard whose 0xEE would change if a
    // write ran over.
    uint8_t memory[5] = {0, 0, 0, 0, 0xEE};
    CMemStream out(static_cast<void*>(memory), 4);
    out.PutBytes("abc", 3);
    EXPECT_EQ(out.HasWriteFailed(), 0);
    out.PutWord(0x1234);  // one byte left
    EXPECT_EQ(out.HasWriteFailed(), 1);
    // The refused word stored nothing and left the position at 3, so one byte still fits. The next
    // one finds the position at 4 and is refused.
    out.PutByte('d');
    out.PutByte('e');
    EXPECT_EQ(memory[3], 'd');
    EXPECT_EQ(memory[4], 0xEE);
    EXPECT_EQ(out.GetPosition(), 4u);
}

// Runs each test inside its own archive folder. Leaving it in TearDown also covers a test that
// stops early at a failed ASSERT.
class ResStreamTest : public ::testing::Test {
protected:
    void SetUp() override { m_folder.Enter(); }
    void TearDown() override { m_folder.Leave(); }
    testarchive::Folder m_folder;
};

TEST_F(ResStreamTest, ReadsAMemberHighByteFirstAndEndsWithMinusOne)
{
    // The member has to be installed before the archive is opened, and 0 from OpenResArchive means
    // success.
    m_folder.Install({{"intro.scu", {0x12, 0x34, 0xC8}}});
    ASSERT_EQ(OpenResArchive(), 0);
    CResStream in("script\\intro.scu");  // the path is not part of the name
    ASSERT_EQ(in.IsOpen(), 1);
    EXPECT_EQ(in.GetWord(), 0x1234);
    EXPECT_EQ(in.GetByte(), 200);
    EXPECT_EQ(in.GetByte(), -1);
    EXPECT_EQ(in.GetByte(), -1);
    EXPECT_EQ(in.GetWord(), -1);
}

TEST_F(ResStreamTest, AMissingMemberIsNotOpenAndWritesAreDropped)
{
    m_folder.Install({{"intro.scu", {1}}});
    ASSERT_EQ(OpenResArchive(), 0);
    CResStream missing("other.scu");
    EXPECT_EQ(missing.IsOpen(), 0);
    EXPECT_EQ(missing.GetByte(), -1);
    CResStream member("intro.scu");
    // The refused write sets the failure flag but does not move the read position, so the first
    // byte can still be read below.
    member.PutWord(0x4142);
    EXPECT_EQ(member.HasWriteFailed(), 1);
    EXPECT_EQ(member.GetByte(), 1);
}

}  // namespace
