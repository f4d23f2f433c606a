/*
 * Gives the tests temporary folders, whole-file reading and writing, and archives made and read
 * through CResFileMgr. The helpers that write use ASSERT, which marks the test as failed but
 * returns only from the helper, so the caller goes on.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace updater_test {

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "veltrop_test_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    m_Path = pattern + "/";
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_Path, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), (std::streamsize)content.size());
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file reads as an empty string, the same as an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

std::vector<std::string> ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // The iterator's order is unspecified; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    return names;
}

void BuildArchive(const std::string& path, const std::vector<ArchiveMember>& members) {
    CResFileMgr builder;
    ASSERT_TRUE(builder.CreateArchive(path.c_str()));
    for (const ArchiveMember& m : members)
        ASSERT_TRUE(builder.AddEntry(m.data.data(), m.name.c_str(), (int)m.data.size(), m.stamp1, m.stamp2));
    ASSERT_TRUE(builder.FinishArchive());
    // Works on the file by its path, after FinishArchive has completed it.
    ASSERT_TRUE(builder.AppendChecksum(path.c_str()));
}

bool ReadArchive(const std::string& path, std::vector<ArchiveMember>& members) {
    members.clear();
    CResFileMgr reader;
    if (!reader.Open(path.c_str())) return false;
    for (int i = 0; i < reader.GetCount(); ++i) {
        const ResIndexRecord* r = reader.GetRecord(i);
        // A negative size would become an enormous length when cast to size_t, so it is raised to
        // 0.
        ArchiveMember m{r->szName, std::string((size_t)std::max(0, r->nSize), '\0'), r->dwStamp1, r->dwStamp2};
        int entry = reader.FindEntry(r->szName);
        // The lookup by name must lead back to the same index; a second member under an equal name
        // fails here.
        if (entry != i) return false;
        if (r->nSize > 0 && reader.ReadEntry(m.data.data(), r->nSize, 1, entry) != 1) return false;
        members.push_back(std::move(m));
    }
    return true;
}

}  // namespace updater_test
