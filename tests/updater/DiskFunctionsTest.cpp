/*
 * Checks how a path's root is found, how drive types are asked and cached, how free space is
 * measured and compared, and how a folder and a file name are joined. The disk tests replace the
 * entries of g_DiskCalls with fakes that record the path they were asked about and answer with a
 * fixed drive type or a chosen number of free bytes. The drive type cache outlives a single test,
 * so the fixture empties it before each one and puts the saved calls back afterwards.
 */
#include "updater/AppPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct RootCase {
    const char* name;
    const char* path;
    const char* root;  // null: no root
};
void PrintTo(const RootCase& c, std::ostream* out) { *out << c.name; }

class PathRootTest : public testing::TestWithParam<RootCase> {};

TEST_P(PathRootTest, FindsTheRoot) {
    const RootCase& c = GetParam();
    // The result points just past the root, inside the path passed in: for "C:\Games\Bramwold\" it
    // is path + 3. Null means the path has no root.
    const char* end = GetPathRoot(c.path);
    if (!c.root) {
        EXPECT_EQ(end, nullptr);
        return;
    }
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(std::string(c.path, end), c.root);
}

// A root includes its closing backslash, so a drive letter and colon alone are not enough, nor is
// a server without a share.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathRootTest,
    testing::Values(RootCase{"DriveWithFolders", "C:\\Games\\Bramwold\\", "C:\\"},
                    RootCase{"NetworkShareWithFolder", "\\\\server\\share\\games\\", "\\\\server\\share\\"},
                    RootCase{"NetworkServerOnly", "\\\\server", nullptr},
                    RootCase{"DriveWithoutBackslash", "C:games", nullptr},
                    RootCase{"NoLetter", "1:\\x", nullptr},
                    RootCase{"Empty", "", nullptr},
                    RootCase{"PosixFolder", "/home/player/bramwold/", "/"}),
    [](const testing::TestParamInfo<RootCase>& info) { return std::string(info.param.name); });

int g_nDriveTypeCalls = 0;
std::string g_szLastRoot;
UINT CountingDriveType(LPCSTR root) {
    ++g_nDriveTypeCalls;
    g_szLastRoot = root;
    return DRIVE_FIXED;
}

ULONGLONG g_nFreeBytes = 0;
std::string g_szFreeAsked;
// The total is twice the free bytes, so a test can tell which of the two a function returned.
BOOL FakeFreeSpace(LPCSTR folder, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree) {
    g_szFreeAsked = folder;
    *freeToCaller = g_nFreeBytes;
    *total = g_nFreeBytes * 2;
    *totalFree = g_nFreeBytes;
    return TRUE;
}

class DiskTest : public testing::Test {
protected:
    void SetUp() override {
        m_Saved = g_DiskCalls;
        g_DiskCalls.getDriveType = CountingDriveType;
        g_DiskCalls.getDiskFreeSpaceEx = FakeFreeSpace;
        g_nDriveTypeCalls = 0;
        // A letter cached by an earlier test would be answered without a call, and the counts
        // below would be too low.
        ResetDriveTypeCache();
    }
    void TearDown() override { g_DiskCalls = m_Saved; }
    DiskCalls m_Saved;
};

TEST_F(DiskTest, DriveLetterIsAskedOnce) {
    EXPECT_EQ(GetDriveTypeCached("C:\\Games\\a\\"), (UINT)DRIVE_FIXED);
    // The letter's case and the folder do not matter: both paths share the entry for drive C.
    EXPECT_EQ(GetDriveTypeCached("c:\\Other\\"), (UINT)DRIVE_FIXED);
    EXPECT_EQ(g_nDriveTypeCalls, 1);
    EXPECT_EQ(g_szLastRoot, "C:\\");
}

TEST_F(DiskTest, NetworkAndPosixPathsAreAskedEveryTime) {
    GetDriveTypeCached("\\\\server\\share\\x\\");
    GetDriveTypeCached("\\\\server\\share\\x\\");
    EXPECT_EQ(g_nDriveTypeCalls, 2);
    EXPECT_EQ(g_szLastRoot, "\\\\server\\share\\");
    // A folder may be its own mount point: the folder itself is asked.
    GetDriveTypeCached("/mnt/cdrom/bramwold/");
    EXPECT_EQ(g_szLastRoot, "/mnt/cdrom/bramwold/");
}

TEST_F(DiskTest, PathWithoutRootIsTypeOne) {
    // 1 is DRIVE_NO_ROOT_DIR. It is returned for a null path too, without asking the system.
    EXPECT_EQ(GetDriveTypeCached("relative\\x"), 1u);
    EXPECT_EQ(GetDriveTypeCached(nullptr), 1u);
    EXPECT_EQ(g_nDriveTypeCalls, 0);
}

TEST_F(DiskTest, FiveGigabytesFreeSaturatesWithoutHighWord) {
    g_nFreeBytes = 5ull << 30;
    // Without a place for the high half, a size over 32 bits is given as the largest DWORD instead
    // of being cut to its low half.
    EXPECT_EQ(GetDiskFreeBytes("C:\\Games\\", nullptr, 1), 0xFFFFFFFFu);
    EXPECT_EQ(g_szFreeAsked, "C:\\");
    DWORD high = 0;
    // 5 GB is 0x140000000: high 1, low 0x40000000.
    EXPECT_EQ(GetDiskFreeBytes("C:\\Games\\", &high, 1), (DWORD)(5ull << 30));
    EXPECT_EQ(high, 1u);
    // A last argument of 0 asks for the total size instead of the free bytes: 10 GB is
    // 0x280000000, so high is 2.
    EXPECT_EQ(GetDiskFreeBytes("C:\\Games\\", &high, 0), (DWORD)(10ull << 30));
    EXPECT_EQ(high, 2u);
    EXPECT_TRUE(HasFreeSpace("C:\\Games\\", 0xFFFFFFFFu));
}

TEST_F(DiskTest, SixtyFourBitNeedIsComparedWhole) {
    g_nFreeBytes = 5ull << 30;
    // Exactly as much as is free still fits; one byte more does not.
    EXPECT_TRUE(HasFreeSpace64("/games/", 5ull << 30));
    EXPECT_FALSE(HasFreeSpace64("/games/", (5ull << 30) + 1));
    EXPECT_EQ(g_szFreeAsked, "/games/");
}

// A total of 2 GB or more is negative as a signed 32-bit number: it is checked
// whole all the same, so an update that cannot fit never starts.
TEST_F(DiskTest, TheUpdatesCheckWeighsLargeTotalsWhole) {
    g_nFreeBytes = 3ull << 30;
    EXPECT_TRUE(CheckDiskSpace("/games/", 0));
    EXPECT_TRUE(CheckDiskSpace("/games/", 3ll << 30));
    EXPECT_FALSE(CheckDiskSpace("/games/", (3ll << 30) + 1));
    // 8 GB has a low half of 0, so a check cut to 32 bits would let it pass.
    EXPECT_FALSE(CheckDiskSpace("/games/", 0x80000000ll * 4));
}

TEST_F(DiskTest, NoRootMeansNoFreeSpace) {
    g_nFreeBytes = 1000;
    // Starts at 7 to show that the high half is cleared, not left as it was, when there is no
    // root.
    DWORD high = 7;
    EXPECT_EQ(GetDiskFreeBytes("games\\", &high, 1), 0u);
    EXPECT_EQ(high, 0u);
    EXPECT_FALSE(HasFreeSpace64("games\\", 1));
}

TEST(AppPathTest, MakePathJoinsFolderAndName) {
    CAppPath path;
    path.InitFolder("/opt/bramwold");
    // The missing separator is added; a folder that already ends in one, as below, gets no second.
    EXPECT_STREQ(path.MakePath("version"), "/opt/bramwold/version");
    path.InitFolder("C:\\Bramwold\\");
    EXPECT_STREQ(path.MakePath("Zarn.exe"), "C:\\Bramwold\\Zarn.exe");
}

TEST(AppPathTest, NameTooLongForThePathGivesNoPath) {
    CAppPath path;
    path.InitFolder("/opt/");
    std::string name(300, 'x');
    // The result is an empty string, neither null nor a shortened path that would name another
    // file.
    EXPECT_STREQ(path.MakePath(name.c_str()), "");
}

}  // namespace
