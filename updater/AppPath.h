// Where the updater's files live (its own folder) and the disk questions the
// update dialog asks of that folder: is it a CD-ROM, is there room enough.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

class CAppPath {
public:
    CAppPath();
    virtual ~CAppPath() = default;

    // Takes the folder from the program's path as the process received it.
    void Init();
    // Tests and tools place the updater's files in a folder of their choice.
    void InitFolder(const char* folder);
    // The folder followed by the name; the buffer is overwritten by the next call.
    const char* MakePath(const char* name);
    const char* GetFolder() const { return m_szFolder; }

private:
    char m_szFolder[MAX_PATH] = {};
    char m_szPath[MAX_PATH] = {};
};

// The position just after the path's root ("C:\", "\\server\share\" or, on
// this system, "/"), or null when the path has none.
const char* GetPathRoot(const char* path);
UINT GetDriveTypeCached(const char* path);
// Low 32 bits of the free (kind 1) or total (kind 0) bytes of the path's drive;
// the high word goes to *high when given, else 4 GB or more reads 0xFFFFFFFF.
DWORD GetDiskFreeBytes(const char* path, DWORD* high, int kind);
bool HasFreeSpace(const char* path, DWORD needed);
// The same question in 64 bits, for totals of 4 GB and more.
bool HasFreeSpace64(const char* path, uint64_t needed);
// The update's free-space check: the folder's drive holds the total. A total of
// 2 GB or more is checked too, never waved through as a negative 32-bit number.
bool CheckDiskSpace(const char* folder, int64_t totalBytes);

// The system calls behind the disk functions; tests put their own in.
struct DiskCalls {
    UINT (*getDriveType)(LPCSTR root) = ::GetDriveType;
    BOOL (*getDiskFreeSpaceEx)(LPCSTR folder, ULONGLONG* freeToCaller, ULONGLONG* total,
                               ULONGLONG* totalFree) = ::GetDiskFreeSpaceEx;
};
extern DiskCalls g_DiskCalls;
// Forgets the drive types learnt so far (the cache is process-wide).
void ResetDriveTypeCache();
