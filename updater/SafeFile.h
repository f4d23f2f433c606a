// Files that are to replace installed ones: created fresh (never over an
// existing file), every write checked, and on the disk before anything is
// renamed over an installed file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class CSafeFile {
public:
    CSafeFile() = default;
    ~CSafeFile();
    CSafeFile(const CSafeFile&) = delete;
    CSafeFile& operator=(const CSafeFile&) = delete;

    // Fails when the file exists already or cannot be made.
    bool CreateExclusive(const std::string& path);
    bool Write(const void* data, size_t length);
    // Flushes to the disk and closes; false when any write, the flush or the
    // close failed.
    bool Finish();
    // Closes without caring (the file is going to be removed).
    void Abandon();
    bool IsOpen() const { return m_pFile != nullptr; }
    uint64_t GetWritten() const { return m_nWritten; }

private:
    std::FILE* m_pFile = nullptr;
    uint64_t m_nWritten = 0;
    bool m_bFailed = false;
};

// Writes a whole small file fresh and flushes it to the disk.
bool WriteFileDurably(const std::string& path, const std::string& content);
// Puts a file that is already written on the disk (the finished archive).
bool FlushFileToDisk(const std::string& path);
// Makes the renames and removals in a folder durable.
bool FlushFolderToDisk(const std::string& folder);
// Replaces `to` by `from` in one step: `to` is the old file or the new one,
// never missing or half written.
bool ReplaceFileAtomically(const std::string& from, const std::string& to);
bool FileExists(const std::string& path);
// Removes the file; true also when there was none.
bool RemoveFileIfPresent(const std::string& path);
// Lets the owner, the group and others run the file.
bool MarkExecutable(const std::string& path);
int64_t FileSizeOf(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& out);
