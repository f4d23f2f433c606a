// Small file helpers for the updater's tests: a fresh folder per test, whole
// files in and out, archives built and read back.
#pragma once

#include "updater/archive/ResFileMgr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace updater_test {

// A new empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The folder with a final '/'.
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + name; }
    // A path beside the folder (outside it), for files a test keeps out of the installation.
    std::string Beside(const std::string& suffix) const { return m_Path.substr(0, m_Path.size() - 1) + suffix; }

private:
    std::string m_Path;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// Names of the files in a folder, sorted.
std::vector<std::string> ListFolder(const std::string& folder);

struct ArchiveMember {
    std::string name;
    std::string data;
    uint32_t stamp1 = 0, stamp2 = 0;
    bool operator==(const ArchiveMember&) const = default;
};
// Builds an archive with the builder, members in the order given.
void BuildArchive(const std::string& path, const std::vector<ArchiveMember>& members);
// Reads every member back through the reader, in index order; false when the
// file is not an archive or a member cannot be read whole.
bool ReadArchive(const std::string& path, std::vector<ArchiveMember>& members);

}  // namespace updater_test
