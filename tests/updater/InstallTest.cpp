/*
 * Checks the installer on real files in a temporary folder. New contents wait beside their targets
 * under temporary names, and Commit moves the listed ones into place and brings the version file
 * up to date. A journal names the files of an install under way: with a complete one Recover
 * finishes the moves, and without a usable one it deletes the leftovers and keeps the installed
 * files. Most tests compare both the contents and the folder listing, so a forgotten temporary
 * file or journal shows up.
 */
#include "updater/Install.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using updater_test::Exists;
using updater_test::ListFolder;
using updater_test::ReadFile;
using updater_test::TempDir;
using updater_test::WriteFile;

class InstallTest : public testing::Test {
protected:
    // These four files are the whole installation, which is why later checks expect a folder of 4.
    void SetUp() override {
        WriteFile(m_Dir / "Bramwold.exe", "old bramwold");
        WriteFile(m_Dir / "Zarn.exe", "old zarn");
        WriteFile(m_Dir / "Bramwold.dat", "old archive");
        WriteFile(m_Dir / "version", "1 0 0 0\n1 0 0 0\n");
    }
    TempDir m_Dir;
    // Built from the path of m_Dir, so it must stay declared after it.
    CInstaller m_Installer{m_Dir.Path()};
};

TEST_F(InstallTest, TemporaryNamesAreDistinctFromEachOtherAndFromTargets) {
    std::set<std::string> names;
    for (int i = 0; i < CInstaller::kItemCount; ++i) {
        names.insert(m_Installer.TargetPath((CInstaller::Item)i));
        names.insert(m_Installer.TempPath((CInstaller::Item)i));
        // rfind from position 0 tests for a prefix. In the same folder a temporary file can be
        // renamed onto its target without crossing file systems.
        EXPECT_EQ(m_Installer.TempPath((CInstaller::Item)i).rfind(m_Dir.Path(), 0), 0u) << "stays in the folder";
    }
    // The set drops duplicates, so the full count proves that no two of the paths are equal.
    EXPECT_EQ(names.size(), 2u * CInstaller::kItemCount);
}

TEST_F(InstallTest, CommitReplacesTheFilesAndWritesVersionLast) {
    WriteFile(m_Installer.TempPath(CInstaller::ZarnExe), "new zarn");
    WriteFile(m_Installer.TempPath(CInstaller::Archive), "new archive");
    // The version is passed as text, not as an item with a temporary file prepared by the caller.
    EXPECT_EQ(m_Installer.Commit({CInstaller::ZarnExe, CInstaller::Archive}, "1 0 0 0\n2 0 0 0\n"),
              CInstaller::Result::Installed);
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), "new zarn");
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.dat"), "new archive");
    // Not among the items, so it keeps its old contents.
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.exe"), "old bramwold");
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 0\n2 0 0 0\n");
    EXPECT_EQ(ListFolder(m_Dir.Path()), (std::vector<std::string>{"Bramwold.dat", "Bramwold.exe", "Zarn.exe", "version"}));
}

TEST_F(InstallTest, CommitOfNothingTouchesNothing) {
    // With no items the version text is not used either: the empty string does not overwrite the
    // version file.
    EXPECT_EQ(m_Installer.Commit({}, ""), CInstaller::Result::Installed);
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 0\n1 0 0 0\n");
    EXPECT_EQ(ListFolder(m_Dir.Path()).size(), 4u);
}

TEST_F(InstallTest, CommitWithoutItsTemporaryFileChangesNothing) {
    // ZarnExe is listed but its temporary file was never written. The version must stay too, or it
    // would announce a Zarn.exe that is not there.
    EXPECT_EQ(m_Installer.Commit({CInstaller::ZarnExe}, "1 0 0 0\n2 0 0 0\n"), CInstaller::Result::Untouched);
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), "old zarn");
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 0\n1 0 0 0\n");
    EXPECT_FALSE(Exists(m_Dir / "veltrop.journal"));
}

TEST_F(InstallTest, RecoverWithoutJournalRemovesLeftoversOnly) {
    WriteFile(m_Installer.TempPath(CInstaller::ZarnExe), "half a download");
    // Even a version file that looks whole is dropped: without a journal nothing shows that the
    // install had begun.
    WriteFile(m_Installer.TempPath(CInstaller::Version), "9 9 9 9\n");
    EXPECT_TRUE(m_Installer.Recover());
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), "old zarn");
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 0\n1 0 0 0\n");
    EXPECT_EQ(ListFolder(m_Dir.Path()), (std::vector<std::string>{"Bramwold.dat", "Bramwold.exe", "Zarn.exe", "version"}));
}

TEST_F(InstallTest, RecoverFinishesAnInterruptedInstall) {
    // Interrupted after Zarn.exe was renamed, before the archive and version.
    WriteFile(m_Dir / "veltrop.journal", "veltrop journal 1\nZarn.exe\nBramwold.dat\nversion\nend\n");
    // Zarn.exe has its new contents and no temporary file. Recover takes such an entry as already
    // moved and goes on with the rest.
    WriteFile(m_Dir / "Zarn.exe", "new zarn");
    WriteFile(m_Installer.TempPath(CInstaller::Archive), "new archive");
    WriteFile(m_Installer.TempPath(CInstaller::Version), "1 0 0 0\n2 0 0 0\n");
    EXPECT_TRUE(m_Installer.Recover());
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), "new zarn");
    EXPECT_EQ(ReadFile(m_Dir / "Bramwold.dat"), "new archive");
    EXPECT_EQ(ReadFile(m_Dir / "version"), "1 0 0 0\n2 0 0 0\n");
    // With the journal gone, a later Recover has no install left to finish.
    EXPECT_FALSE(Exists(m_Dir / "veltrop.journal"));
    EXPECT_EQ(ListFolder(m_Dir.Path()).size(), 4u);
}

struct JournalCase {
    const char* name;
    const char* text;
};
void PrintTo(const JournalCase& c, std::ostream* out) { *out << c.name; }
class UnusableJournalTest : public InstallTest, public testing::WithParamInterface<JournalCase> {};

TEST_P(UnusableJournalTest, MovesNothing) {
    WriteFile(m_Dir / "veltrop.journal", GetParam().text);
    // A waiting file for a valid target, so that a journal wrongly accepted would show as changed
    // contents in Zarn.exe.
    WriteFile(m_Installer.TempPath(CInstaller::ZarnExe), "planted");
    // Dropping an unusable journal counts as success; the old installation is still whole.
    EXPECT_TRUE(m_Installer.Recover());
    EXPECT_EQ(ReadFile(m_Dir / "Zarn.exe"), "old zarn");
    EXPECT_FALSE(Exists(m_Dir / "veltrop.journal"));
    EXPECT_FALSE(Exists(m_Installer.TempPath(CInstaller::ZarnExe)));
}

// The journal is judged as a whole before anything is moved: in NamesAnotherFile the first entry
// is valid, yet Zarn.exe stays old because of the second. A missing end line means the list may be
// cut short, so its entries do not count.
INSTANTIATE_TEST_SUITE_P(
    Journals, UnusableJournalTest,
    testing::Values(JournalCase{"WithoutEndLine", "veltrop journal 1\nZarn.exe\n"},
                    JournalCase{"WrongHeader", "journal\nZarn.exe\nend\n"},
                    JournalCase{"NamesAPath", "veltrop journal 1\n../Zarn.exe\nend\n"},
                    JournalCase{"NamesAnotherFile", "veltrop journal 1\nZarn.exe\n/etc/passwd\nend\n"},
                    JournalCase{"Empty", ""}),
    [](const testing::TestParamInfo<JournalCase>& info) { return std::string(info.param.name); });

}  // namespace
