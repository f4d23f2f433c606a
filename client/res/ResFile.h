// The client's read side of the resource archive "Bramwold.dat": one archive per
// process, opened on first use, its whole index held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/Afx.h"
#include "platform/Windows.h"

// Open mode of a member: bit 0 (read) must be set; the other bits are ignored.
enum { RES_MODE_READ = 1 };

// One index record as the reader keeps it. The read position is held here, not in
// the handle, so every holder of one member shares it.
struct ResIndexEntry {
    char szName[31];      // NUL-terminated within the field
    uint16_t wEntry;      // the record's stored entry number (informational only)
    int32_t nOffset;      // absolute file offset of the member's first byte
    int32_t nSize;        // member size in bytes
    int32_t nPos;         // current read position within the member
};

// Process-wide reader state.
extern FILE* g_pResFile;
extern ResIndexEntry* g_aResIndex;
extern int32_t g_nResEntries;
extern int32_t g_nResIndexPos;
extern int g_bResOpenTried;

// Thrown (as a heap pointer the catcher deletes) when a member cannot be opened.
class CRFileException : public CException {
public:
    enum { none = 0, fileNotFound = 1 };

    explicit CRFileException(int cause = none) : m_cause(cause) {}
    ~CRFileException() override;
    int ReportError(UINT type = MB_OK, UINT messageId = 0) override;

    int m_cause;
    std::string m_strText;  // stays empty
};

// Plain reader functions. A handle is the member's position in the index,
// -1 for none; invalid handles are refused (reads give 0, lengths 0).
int OpenResArchive();
// Opens the archive of a named folder instead, for a program that does not stand
// in the game folder; 0, -1 when the folder holds no archive, or kResArchiveDamaged
// when it holds one that cannot be read or is no archive (nothing is opened then).
constexpr int kResArchiveDamaged = -2;
int OpenResArchiveIn(const std::string& folder);
void CloseResArchive();
int FindResEntry(const char* name);
size_t ResRead(void* buffer, size_t elementSize, size_t count, int handle);
int ResSeek(int handle, long offset, int origin);
long ResTell(int handle);
int ResGetc(int handle);
long ResLength(int handle);
int ResClose(int handle);
int ExtractResFile(const char* path);
const char* GetResEntryName(int handle);
int32_t ResPeek(int32_t initial, size_t elementSize, size_t count, int handle);
int32_t ResPeekNext(int32_t initial, size_t elementSize, size_t count, int handle);

// The nested archive "bindfile.dat" inside the main one.
int OpenBindFile();
int FindBindEntry(const char* name);
size_t ReadBindEntry(void* buffer, size_t elementSize, size_t count, int handle);

// Test hook: closes the archive and forgets that opening was tried, so the next
// CResFile opens it again (from the program folder, else the current folder).
void ResetResArchiveForTest();

// A member of the archive as loaders hold it.
class CResFile {
public:
    CResFile();
    // Throws CRFileException* (cause 1) when the member cannot be opened.
    CResFile(const char* fileName, UINT mode);
    ~CResFile();

    CResFile(const CResFile&) = delete;
    CResFile& operator=(const CResFile&) = delete;

    bool Open(const char* fileName, UINT mode);
    UINT Read(void* buffer, UINT count);
    long GetLength() const;
    int Seek(long offset, int origin);
    void Close();

    int m_hFile = 0;  // 0 means none (a member at index 0 therefore looks closed)

private:
    static void OpenOnFirstUse();
};
