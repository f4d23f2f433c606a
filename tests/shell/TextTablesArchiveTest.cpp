/*
 * Runs LoadTextTables against an archive file on disk. BuildArchive lays out the bytes, the test
 * writes them as Bramwold.dat into a temporary folder that the fixture has made current, and the
 * global tables are compared after loading. The tables are zeroed beforehand, so those whose
 * member is absent must still be zero. The archive state is reset once the file exists and before
 * it is opened.
 */
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the value low byte first whatever the host's order: 0x01020304 becomes 04 03 02 01. It
// overwrites in place, so the four bytes must already exist.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Member {
    std::string name;
    std::string data;
};

// An archive laid out by hand: 23-byte header, the members' data, then the index
// ("Index:P" and one 60-byte record per member, sorted by name).
std::vector<uint8_t> BuildArchive(const std::vector<Member>& members)
{
    std::vector<uint8_t> out(23, 0);
    // Ten characters and their terminating zero make eleven bytes. The member count follows at 11
    // and the index position at 15; the last four header bytes stay zero.
    std::memcpy(out.data(), "Resource:)", 11);
    Put32(out, 11, static_cast<uint32_t>(members.size()));
    std::vector<uint32_t> offsets;
    for (const Member& m : members) {
        // Offsets count from the start of the file, so the first member lies at 23.
        offsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), m.data.begin(), m.data.end());
    }
    size_t index = out.size();
    // Known only once all the data is in place, hence filled in afterwards.
    Put32(out, 15, static_cast<uint32_t>(index));
    out.insert(out.end(), {'I', 'n', 'd', 'e', 'x', ':', 'P', 0});
    for (size_t i = 0; i < members.size(); ++i) {
        size_t at = out.size();
        // The zero fill also terminates the name, which must stay within 30 characters to end
        // before the byte at 32. Records follow the order given, so the caller has to pass members
        // already sorted.
        out.resize(at + 60, 0);
        out[at] = 1;
        std::memcpy(&out[at + 1], members[i].name.c_str(), members[i].name.size());
        out[at + 32] = static_cast<uint8_t>(i);
        Put32(out, at + 36, offsets[i]);
        Put32(out, at + 40, static_cast<uint32_t>(members[i].data.size()));
    }
    out.push_back(0xFF);
    out.resize(out.size() + 8, 0);
    return out;
}

class TextTablesFromArchive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() / ("shell-tables-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        std::memset(g_aszInsultWords, 0, sizeof(g_aszInsultWords));
        std::memset(g_anExpUpTable, 0, sizeof(g_anExpUpTable));
        std::memset(g_anGradeTable1, 0, sizeof(g_anGradeTable1));
        std::memset(g_anGradeTable2, 0, sizeof(g_anGradeTable2));
        std::memset(g_anGradeTable3, 0, sizeof(g_anGradeTable3));
    }
    void TearDown() override
    {
        // The archive is let go and the working directory restored before the folder is removed.
        ResetResArchiveForTest();
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_old, m_dir;
};

TEST_F(TextTablesFromArchive, PresentMembersFillTheirTablesAndMissingOnesStayZero)
{
    std::vector<uint8_t> archive = BuildArchive({{"case2.txt", "#a\r\n#b\r\n1 2 3 4\r\n5 6\r\n"},
                                                 {"insult.txt", "abcdefghijkl\r\nbad\r\n"}});
    std::ofstream("Bramwold.dat", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                          static_cast<std::streamsize>(archive.size()));
    ResetResArchiveForTest();
    ASSERT_EQ(OpenResArchive(), 0);

    LoadTextTables();

    // The line has twelve letters; the entry keeps eleven and the terminator.
    EXPECT_STREQ(g_aszInsultWords[0], "abcdefghijk");
    EXPECT_STREQ(g_aszInsultWords[1], "bad");
    EXPECT_STREQ(g_aszInsultWords[2], "");
    EXPECT_EQ(g_anGradeTable2[0][3], 4);
    EXPECT_EQ(g_anGradeTable2[1][1], 6);
    // The member ends after two rows, so the third is never filled.
    EXPECT_EQ(g_anGradeTable2[2][0], 0);
    for (int r = 0; r < kExpUpRows; ++r)
        for (int c = 0; c < kTableCols; ++c)
            ASSERT_EQ(g_anExpUpTable[r][c], 0);
    for (int r = 0; r < kGradeRows; ++r)
        for (int c = 0; c < kTableCols; ++c) {
            ASSERT_EQ(g_anGradeTable1[r][c], 0);
            ASSERT_EQ(g_anGradeTable3[r][c], 0);
        }
}

}  // namespace
