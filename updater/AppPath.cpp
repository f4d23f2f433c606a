/*
 * Works out the program's own folder, builds file paths in it, and answers drive type and free
 * space questions about a path. The folder is settled once and kept with a trailing separator, so
 * a path is plain concatenation. The disk functions first find the path's root, then ask the
 * system through the replaceable calls in g_DiskCalls. Drive types of lettered drives are
 * remembered process-wide, while free space is asked anew each time.
 */
#include "updater/AppPath.h"

#include "platform/Afx.h"

#include <cctype>
#include <cstring>
#include <string>

DiskCalls g_DiskCalls;

namespace {

struct DriveTypeEntry {
    bool known = false;
    UINT type = DRIVE_UNKNOWN;
};
DriveTypeEntry g_aDriveTypes[26];
bool g_bDriveTypesCleared = false;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A folder on this system may be a mount point anywhere below "/", so for a path
// with the "/" root the folder itself is asked, not the root.
bool IsPosixPath(const char* path) { return path[0] == '/'; }

// Cuts the source to MAX_PATH - 1 characters, so the result is always terminated.
void CopyPath(char (&dst)[MAX_PATH], const char* src) {
    size_t n = strnlen(src, MAX_PATH - 1);
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

}  // namespace

CAppPath::CAppPath() { Init(); }

void CAppPath::Init() {
    const char* program = nullptr;
    char module[MAX_PATH] = {};
    if (AfxGetArgc() > 0 && AfxGetArgv() && AfxGetArgv()[0]) program = AfxGetArgv()[0];
    // A program started through the search path has no folder in its name.
    if (!program || !std::strpbrk(program, "\\/")) {
        if (GetModuleFileName(nullptr, module, MAX_PATH) > 0) program = module;
    }
    char folder[MAX_PATH] = {};
    if (program) {
        CopyPath(folder, program);
        char* last = nullptr;
        for (char* p = folder; *p; ++p)
            if (IsSeparator(*p)) last = p;
        // Keeps the separator: "./veltrop" becomes "./". Without one the folder is empty, which
        // means the current directory.
        if (last)
            last[1] = 0;
        else
            folder[0] = 0;
    }
    // A program started by a relative path ("./veltrop") names its folder
    // relative to the current one; the disk questions need the whole path.
    if (folder[0] && !IsSeparator(folder[0]) && !GetPathRoot(folder)) {
        char current[MAX_PATH] = {};
        DWORD n = GetCurrentDirectory(MAX_PATH, current);
        // The 1 counts the added slash. If the whole path would not fit, the relative folder is
        // used as it is.
        if (n > 0 && n + 1 + std::strlen(folder) < MAX_PATH) {
            std::string whole = std::string(current) + "/" + folder;
            InitFolder(whole.c_str());
            return;
        }
    }
    InitFolder(folder);
}

void CAppPath::InitFolder(const char* folder) {
    CopyPath(m_szFolder, folder ? folder : "");
    size_t n = std::strlen(m_szFolder);
    // An empty folder stays empty, since a lone "/" would turn relative names into paths at the
    // root.
    if (n > 0 && !IsSeparator(m_szFolder[n - 1]) && n + 1 < MAX_PATH) {
        m_szFolder[n] = '/';
        m_szFolder[n + 1] = 0;
    }
}

const char* CAppPath::MakePath(const char* name) {
    size_t folder = std::strlen(m_szFolder);
    size_t length = std::strlen(name);
    // A name that does not fit is not cut into another file's name.
    if (folder + length >= MAX_PATH) {
        m_szPath[0] = 0;
        return m_szPath;
    }
    std::memcpy(m_szPath, m_szFolder, folder);
    std::memcpy(m_szPath + folder, name, length + 1);
    return m_szPath;
}

// The result points into the argument: for "C:\games\a" it is at "games\a", so subtracting the
// path gives the root's length, 3. "C:" without a backslash, or a share without one after its
// name, has no root.
const char* GetPathRoot(const char* path) {
    if (!path || !*path) return nullptr;
    if (path[0] == '\\' && path[1] == '\\') {
        const char* server = std::strchr(path + 2, '\\');
        if (!server) return nullptr;
        const char* share = std::strchr(server + 1, '\\');
        return share ? share + 1 : nullptr;
    }
    if (IsPosixPath(path)) return path + 1;
    if (!std::isalpha((unsigned char)path[0])) return nullptr;
    const char* colon = std::strchr(path, ':');
    if (!colon || colon[1] != '\\') return nullptr;
    return colon + 2;
}

void ResetDriveTypeCache() {
    for (DriveTypeEntry& e : g_aDriveTypes) e = DriveTypeEntry{};
    g_bDriveTypesCleared = true;
}

UINT GetDriveTypeCached(const char* path) {
    if (!g_bDriveTypesCleared) ResetDriveTypeCache();
    const char* end = GetPathRoot(path);
    // 1 is DRIVE_NO_ROOT_DIR, the system's own answer for an invalid root.
    if (!end) return 1;
    if (IsPosixPath(path)) return g_DiskCalls.getDriveType(path);
    char root[MAX_PATH];
    CopyPath(root, path);
    root[end - path] = 0;
    // Only roots like "C:\" have a slot in the 26-entry table; network shares are asked every
    // time.
    if (std::strlen(root) != 3 || !std::isalpha((unsigned char)root[0])) return g_DiskCalls.getDriveType(root);
    DriveTypeEntry& e = g_aDriveTypes[std::tolower((unsigned char)root[0]) - 'a'];
    if (!e.known) {
        e.type = g_DiskCalls.getDriveType(root);
        e.known = true;
    }
    return e.type;
}

// Returns 0, with *high also 0, when the path has no root or the system call fails, so a failure
// reads as no space.
DWORD GetDiskFreeBytes(const char* path, DWORD* high, int kind) {
    if (high) *high = 0;
    const char* end = GetPathRoot(path);
    if (!end) return 0;
    char root[MAX_PATH];
    CopyPath(root, path);
    if (!IsPosixPath(path)) root[end - path] = 0;
    ULONGLONG freeToCaller = 0, total = 0, totalFree = 0;
    if (!g_DiskCalls.getDiskFreeSpaceEx(root, &freeToCaller, &total, &totalFree)) return 0;
    ULONGLONG bytes = kind == 1 ? freeToCaller : total;
    DWORD highWord = (DWORD)(bytes >> 32);
    if (high) {
        *high = highWord;
        return (DWORD)bytes;
    }
    // Without a place for the high word, 5 GB would read as 1 GB, so the value saturates instead.
    return highWord ? 0xFFFFFFFFu : (DWORD)bytes;
}

bool HasFreeSpace(const char* path, DWORD needed) { return GetDiskFreeBytes(path, nullptr, 1) >= needed; }

bool HasFreeSpace64(const char* path, uint64_t needed) {
    DWORD high = 0;
    DWORD low = GetDiskFreeBytes(path, &high, 1);
    return ((uint64_t)high << 32 | low) >= needed;
}

bool CheckDiskSpace(const char* folder, int64_t totalBytes) {
    // Zero or negative totals pass without a disk query; the test also keeps the cast from turning
    // -1 into a huge number.
    return totalBytes <= 0 || HasFreeSpace64(folder, (uint64_t)totalBytes);
}
