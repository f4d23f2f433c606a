// Files, the program's path, drives and free space, starting programs, the
// Windows version, rectangles and debug traces, in their POSIX meaning.
#include "platform/Core.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Answers Windows-style calls with POSIX ones and turns failures into the values their callers
// test, such as FALSE, 0 or a small error code. Paths handed in by callers pass through
// ToHostPath, which makes backslashes into slashes, before a system call sees them. The functions
// keep no state between calls apart from the trace switch, which is settled at first use.
// ShellExecute also leaves a detached thread behind that outlives the call and waits for the
// child.
extern char** environ;

namespace {

std::string HostPath(LPCSTR path) { return platform::ToHostPath(path ? path : ""); }

// Checks only the pattern of lead and continuation bytes, which is enough to tell the two
// encodings apart in traces. The CP949 pair B0 A1 fails at once, because B0 is not a lead byte and
// gets length 0.
bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (!n || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

constexpr long kIso9660Magic = 0x9660;
constexpr long kUdfMagic = 0x15013346;

}  // namespace

// ---- Rectangles and screen ----------------------------------------------------------------

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
    if (!r) return FALSE;
    *r = RECT{left, top, right, bottom};
    return TRUE;
}

// Left and top edges belong to the rectangle, right and bottom do not: with left 10 and right 20,
// x = 10 is inside and x = 20 is outside. Adjoining rectangles therefore never both claim a point.
BOOL PtInRect(const RECT* r, POINT pt) {
    return r && pt.x >= r->left && pt.x < r->right && pt.y >= r->top && pt.y < r->bottom;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
    if (!dst || !a || !b) return FALSE;
    // Built in a local first, so dst may be the same rectangle as a or b. Spans 0..10 and 10..20
    // give left 10 and right 10, which counts as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    if (r.left >= r.right || r.top >= r.bottom) {
        *dst = RECT{};
        return FALSE;
    }
    *dst = r;
    return TRUE;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
    if (!r) return FALSE;
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    return TRUE;
}

// The game runs in an 800x600 full-screen mode.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return platform::core::kScreenWidth;
    case SM_CYSCREEN: return platform::core::kScreenHeight;
    case SM_CXICON:
    case SM_CYICON: return 32;
    default: return 0;
    }
}

// ---- Program and files ---------------------------------------------------------------------

DWORD GetModuleFileName(HINSTANCE, LPSTR buffer, DWORD size) {
    if (!buffer || size == 0) return 0;
    char path[4096];
    // readlink writes no terminator, so one byte of the buffer is held back.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // A path too long for the caller is cut to size - 1 characters and still terminated. With size
    // 5, "/opt/game" becomes "/opt" and 4 is returned.
    size_t len = std::min(static_cast<size_t>(n), static_cast<size_t>(size - 1));
    memcpy(buffer, path, len);
    buffer[len] = '\0';
    return static_cast<DWORD>(len);
}

DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) {
    char path[4096];
    if (!getcwd(path, sizeof path)) return 0;
    DWORD len = static_cast<DWORD>(strlen(path));
    // The two results count differently: the needed size includes the terminator, the copied
    // length does not. For "/tmp", size 4 returns 5 and copies nothing, while size 5 copies and
    // returns 4.
    if (!buffer || size <= len) return len + 1;
    memcpy(buffer, path, len + 1);
    return len;
}

BOOL DeleteFile(LPCSTR path) { return path && unlink(HostPath(path).c_str()) == 0 ? TRUE : FALSE; }

BOOL MoveFile(LPCSTR from, LPCSTR to) {
    if (!from || !to) return FALSE;
    std::string src = HostPath(from), dst = HostPath(to);
    // Windows' MoveFile never replaces an existing file.
    struct stat st;
    // lstat also finds a symbolic link whose target is gone, which stat would report as absent and
    // rename would then replace.
    if (lstat(dst.c_str(), &st) == 0) return FALSE;
    return rename(src.c_str(), dst.c_str()) == 0 ? TRUE : FALSE;
}

BOOL SetFileAttributes(LPCSTR path, DWORD attributes) {
    if (!path) return FALSE;
    std::string p = HostPath(path);
    struct stat st;
    if (stat(p.c_str(), &st) != 0) return FALSE;
    // Keeps the permission bits and drops the file type. Read-only turns 0644 into 0444; clearing
    // it gives write permission back to the owner alone. Other attribute bits have no effect.
    mode_t mode = st.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return chmod(p.c_str(), mode) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributes(LPCSTR path) {
    if (!path) return INVALID_FILE_ATTRIBUTES;
    struct stat st;
    if (stat(HostPath(path).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    DWORD a = 0;
    if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
    if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
    // NORMAL is reported only when no other attribute is set.
    return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Any existing path is its own root here; a CD or DVD file system is a CD-ROM drive.
UINT GetDriveType(LPCSTR rootPath) {
    std::string p = rootPath && *rootPath ? HostPath(rootPath) : std::string(".");
    struct statfs fs;
    if (statfs(p.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
    long type = static_cast<long>(fs.f_type);
    return type == kIso9660Magic || type == kUdfMagic ? DRIVE_CDROM : DRIVE_FIXED;
}

BOOL GetDiskFreeSpaceEx(LPCSTR directory, ULONGLONG* freeToCaller, ULONGLONG* total, ULONGLONG* totalFree) {
    std::string p = directory && *directory ? HostPath(directory) : std::string(".");
    struct statvfs vfs;
    if (statvfs(p.c_str(), &vfs) != 0) return FALSE;
    // statvfs counts blocks in fragment units, so f_frsize is the multiplier and f_bsize only a
    // fallback for zero. f_bavail leaves out blocks reserved for privileged users, f_bfree
    // includes them.
    ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    if (freeToCaller) *freeToCaller = static_cast<ULONGLONG>(vfs.f_bavail) * unit;
    if (total) *total = static_cast<ULONGLONG>(vfs.f_blocks) * unit;
    if (totalFree) *totalFree = static_cast<ULONGLONG>(vfs.f_bfree) * unit;
    return TRUE;
}

// Windows callers take a result above 32 as success, so failures must stay at or below it.
HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory, int) {
    auto result = [](uintptr_t v) { return reinterpret_cast<HINSTANCE>(v); };
    if (operation && strcmp(operation, "open") != 0) return result(31);  // SE_ERR_NOASSOC
    if (!file || !*file) return result(2);                               // ERROR_FILE_NOT_FOUND
    std::string program = HostPath(file);
    std::string dir = directory && *directory ? HostPath(directory) : std::string();
    if (program[0] != '/' && !dir.empty()) program = dir + "/" + program;
    if (program.find('/') == std::string::npos) program = "./" + program;
    if (access(program.c_str(), F_OK) != 0) return result(2);
    if (access(program.c_str(), X_OK) != 0) return result(5);  // SE_ERR_ACCESSDENIED

    // The parameters become separate arguments; no shell ever sees them.
    std::vector<std::string> args{program};
    std::string params = parameters ? parameters : "";
    // Runs of spaces and tabs separate arguments and quotes have no special meaning. "-w  -x 3"
    // gives three arguments.
    for (size_t i = 0; i < params.size();) {
        size_t start = params.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        size_t end = params.find_first_of(" \t", start);
        args.push_back(params.substr(start, end == std::string::npos ? std::string::npos : end - start));
        i = end == std::string::npos ? params.size() : end;
    }
    // These pointers lead into the strings of args, which must not change or go away until
    // posix_spawn has returned.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (err != 0) return result(err == EACCES ? 5 : 2);
    // The child is reaped when it ends, so no zombie stays behind.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child ends, hence the retry on EINTR.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return result(42);
}

void* SecureZeroMemory(void* ptr, size_t count) {
    // Unlike a plain memset, explicit_bzero is not optimised away when the memory is not read
    // again.
    if (ptr && count) explicit_bzero(ptr, count);
    return ptr;
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
    if (!info) return FALSE;
    // Version 5.1 build 2600 is Windows XP, reported here whatever the host, with no service pack.
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->szCSDVersion[0] = '\0';
    return TRUE;
}

void AfxTrace(const char* format, ...) {
    // Evaluated once, at the first call, so changing the variable later has no effect.
    static const bool on = [] {
        const char* t = getenv("BRAMWOLD_TRACE");
        return t && *t;
    }();
    if (!on || !format) return;
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string s = text;
    // Traces may hold CP949 text of the game; the terminal wants UTF-8.
    if (!ValidUtf8(s)) s = Cp949ToUtf8(s);
    fputs(s.c_str(), stderr);
}

namespace platform {

bool SyncFile(std::FILE* file) {
    // The stdio buffer must reach the kernel first, since fsync knows nothing of data still held
    // in the FILE. The stream stays open and belongs to the caller.
    if (!file || fflush(file) != 0) return false;
    return fsync(fileno(file)) == 0;
}

bool SyncPath(const char* path) {
    if (!path) return false;
    // Reading access is enough for fsync and lets a directory be opened too, which is how a new or
    // renamed entry in it is made durable.
    int fd = open(ToHostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    // close comes first in the expression so that it runs even when fsync failed.
    return close(fd) == 0 && ok;
}

}  // namespace platform

namespace platform::core {

void AppendLogLine(const char* variable, const std::string& line) {
    // Read each time: the lines are few, and a test may point the log elsewhere.
    const char* path = getenv(variable);
    if (!path || !*path) return;
    // Opening and closing around each line hands it to the system at once, so earlier lines
    // survive a crash of the program. If the file cannot be opened, the line is dropped silently.
    if (FILE* f = fopen(path, "a")) {
        fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
}

}  // namespace platform::core
