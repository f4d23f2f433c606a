/*
 * Writes new files under names that must not exist yet and offers the flush, rename and query
 * calls around them. A CSafeFile goes through CreateExclusive, Write and Finish in that order; the
 * first failed write sticks until the next CreateExclusive, so testing Finish alone catches it.
 */
#include "updater/SafeFile.h"

#include "platform/Files.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

CSafeFile::~CSafeFile() { Abandon(); }

bool CSafeFile::CreateExclusive(const std::string& path) {
    Abandon();
    m_nWritten = 0;
    m_bFailed = false;
    // "x": the name must be new, so a leftover or a link planted there is never written through.
    m_pFile = std::fopen(path.c_str(), "wbx");
    return m_pFile != nullptr;
}

bool CSafeFile::Write(const void* data, size_t length) {
    if (!m_pFile || m_bFailed) return false;
    if (length > 0 && std::fwrite(data, 1, length, m_pFile) != length) m_bFailed = true;
    if (!m_bFailed) m_nWritten += length;
    return !m_bFailed;
}

bool CSafeFile::Finish() {
    if (!m_pFile) return false;
    // fflush hands the C library's buffer to the system, and the sync then puts it on the disk; in
    // the other order the last bytes would be missed.
    bool ok = !m_bFailed && std::fflush(m_pFile) == 0 && platform::SyncFile(m_pFile);
    // fclose stands first in the condition so that the file is closed even after a failure.
    ok = std::fclose(m_pFile) == 0 && ok;
    m_pFile = nullptr;
    return ok;
}

void CSafeFile::Abandon() {
    if (m_pFile) std::fclose(m_pFile);
    m_pFile = nullptr;
}

bool WriteFileDurably(const std::string& path, const std::string& content) {
    CSafeFile file;
    // On failure the destructor closes the file but leaves it on the disk.
    return file.CreateExclusive(path) && file.Write(content.data(), content.size()) && file.Finish();
}

bool FlushFileToDisk(const std::string& path) { return platform::SyncPath(path.c_str()); }

// A path without a folder part means the current folder.
bool FlushFolderToDisk(const std::string& folder) { return platform::SyncPath(folder.empty() ? "." : folder.c_str()); }

bool ReplaceFileAtomically(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The link itself is looked at, so a link to a missing target also counts as existing.
    return fs::exists(fs::symlink_status(path, ec));
}

bool RemoveFileIfPresent(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
    return !ec;
}

bool MarkExecutable(const std::string& path) {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, ec);
    return !ec;
}

int64_t FileSizeOf(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    // -1 differs from any real size, so comparing it with an expected size fails.
    return ec ? -1 : (int64_t)size;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}
