// The sample-data builder writes a game folder whose archive holds what start-up reads.
#include "updater/archive/ResFileMgr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs mksample on a temporary folder with a tiny script as the client and checks what comes out:
// text tables, pictures, the version file and the copied client. The fixture builds the folder
// once, and each test opens the archive anew and reads members from it. Table checks flow from
// Member through Lines, which splits the text, to Fields, which counts the numbers in a row. The
// last test stands outside the fixture, with a folder of its own that it removes itself.
class MkSample : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        char tmpl[] = "/tmp/mksample-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        s_dir = tmpl;
        // Any file serves as the client to copy.
        std::string client = s_dir + "/fake-client";
        FILE* f = std::fopen(client.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("#!/bin/sh\n", f);
        // Closing writes the buffered text to disk, which has to happen before the program below
        // copies the file.
        std::fclose(f);
        std::string cmd = std::string(BRAMWOLD_BIN_DIR) + "/mksample '" + s_dir + "/game' --client '" + client +
                          "' > /dev/null";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        std::string cmd = "rm -rf '" + s_dir + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    void SetUp() override { ASSERT_EQ(mgr.Open((s_dir + "/game/Bramwold.dat").c_str()), 1); }

    std::string Member(const char* name)
    {
        int h = mgr.FindEntry(name);
        EXPECT_NE(h, -1) << name;
        if (h == -1) return {};
        std::string data(size_t(mgr.GetRecord(h)->nSize), '\0');
        if (!data.empty()) {
            EXPECT_EQ(mgr.ReadEntry(data.data(), int(data.size()), 1, h), 1) << name;
        }
        return data;
    }
    // Lines without their CR LF; false when a line ends otherwise.
    static bool Lines(const std::string& text, std::vector<std::string>& out)
    {
        size_t at = 0;
        while (at < text.size()) {
            size_t lf = text.find('\n', at);
            // Testing lf == at first refuses a bare line feed and also keeps lf - 1 from slipping
            // back before this line. A line of just CR LF passes and yields an empty string.
            if (lf == std::string::npos || lf == at || text[lf - 1] != '\r') return false;
            // For "ab\r\n" the line feed is at 3, so two characters are kept and the next line
            // starts at 4.
            out.push_back(text.substr(at, lf - 1 - at));
            at = lf + 1;
        }
        return true;
    }
    // One more than the number of separators, or -1 as soon as any other character than a digit
    // turns up, a minus sign included. Two separators in a row count as an empty field, so doubled
    // spacing changes the result.
    static int Fields(const std::string& line, const char* separators)
    {
        int n = 1;
        for (char c : line) {
            if (std::string(separators).find(c) != std::string::npos)
                ++n;
            else if (c < '0' || c > '9')
                return -1;
        }
        return n;
    }
    // Comment lines must come first and number rows after them, in exactly the given counts. Every
    // row needs four fields.
    void ExpectTable(const char* name, int comments, int rows, const char* separators)
    {
        std::vector<std::string> lines;
        ASSERT_TRUE(Lines(Member(name), lines)) << name;
        ASSERT_EQ(lines.size(), size_t(comments + rows)) << name;
        for (int i = 0; i < comments; ++i) {
            // Indexing an empty string at 0 gives a null character, so an empty line fails the
            // check without reading out of bounds.
            EXPECT_EQ(lines[i][0], '#') << name;
            // Adds back the CR LF that Lines removed: with its ending a comment line stays below
            // 100 bytes, so 97 characters are the most.
            EXPECT_LT(lines[i].size() + 2, 100u) << name;
        }
        for (int i = comments; i < comments + rows; ++i) EXPECT_EQ(Fields(lines[i], separators), 4) << name << " " << lines[i];
    }

    static std::string s_dir;
    CResFileMgr mgr;
};
std::string MkSample::s_dir;

TEST_F(MkSample, TextTablesHaveTheShapesStartUpReads)
{
    std::vector<std::string> words;
    ASSERT_TRUE(Lines(Member("insult.txt"), words));
    ASSERT_EQ(words.size(), 82u);
    for (const std::string& w : words) {
        EXPECT_FALSE(w.empty());
        EXPECT_LE(w.size(), 11u) << w;
    }
    ExpectTable("EXP_UP.txt", 1, 101, " ");
    ExpectTable("case1.txt", 2, 79, " \t");
    ExpectTable("case2.txt", 2, 79, " \t");
    ExpectTable("case3.txt", 2, 79, " \t");
}

TEST_F(MkSample, PicturesThatStartUpOpensArePresent)
{
    EXPECT_EQ(Member("data\\login.slr").size(), 960000u);
    std::string bmp = Member("data\\hsk.bmp");
    // 14 bytes of file header and 40 of info header. It is an ASSERT because the lines below index
    // into them.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Byte 14 is the low byte of the info header's own size.
    EXPECT_EQ(uint8_t(bmp[14]), 40);
}

TEST_F(MkSample, FolderHoldsVersionAndClient)
{
    FILE* f = std::fopen((s_dir + "/game/version").c_str(), "r");
    ASSERT_NE(f, nullptr);
    int v[8];
    // fscanf returns how many numbers it converted, so this checks for eight integers but not for
    // their values.
    EXPECT_EQ(std::fscanf(f, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 8);
    std::fclose(f);
    struct stat st;
    ASSERT_EQ(stat((s_dir + "/game/Zarn.exe").c_str(), &st), 0);
    // The copied client must be executable for its owner.
    EXPECT_NE(st.st_mode & S_IXUSR, 0u);
    // stat has to fail here: the temporary archive must be gone once the program has finished.
    EXPECT_NE(stat((s_dir + "/game/Bramwold.dat.mksample-tmp").c_str(), &st), 0);
}

// Without a client to copy, the patch folder still gets its (empty) client and its manifest.
TEST(MkSampleRun, PatchFolderWithoutAClientIsWrittenWhole)
{
    char tmpl[] = "/tmp/mksample-patch-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(BRAMWOLD_BIN_DIR) + "/mksample '" + dir + "/game' --patch '" + dir +
                            "/patch' --client '" + dir + "/no-client' > /dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    struct stat st;
    EXPECT_EQ(stat((dir + "/patch/manifest").c_str(), &st), 0);
    ASSERT_EQ(stat((dir + "/patch/Zarn.exe").c_str(), &st), 0);
    // st now describes the client, as the second stat call has overwritten the manifest's data.
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
