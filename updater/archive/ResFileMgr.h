// The resource archive "Bramwold.dat" on the updater's side: reading an installed
// archive (to copy members that did not change) and building a new one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

constexpr int kResHeaderSize = 23;
constexpr int kResRecordSize = 60;
constexpr int kResMaxEntries = 3000;
constexpr int kResNameField = 31;
constexpr int kResMaxNameLength = 30;

// One index record, as laid out in 60 bytes.
struct ResIndexRecord {
    uint8_t bFlag = 1;
    char szName[kResNameField] = {};
    uint16_t wEntry = 0;
    int32_t nOffset = 0;
    int32_t nSize = 0;
    int32_t nSize2 = 0;
    int32_t nPos = 0;
    uint32_t dwStamp1 = 0;
    uint32_t dwStamp2 = 0;
};

// The archive's name order: A-Z folded to a-z, bytes compared as unsigned values.
int CompareResNames(const char* a, const char* b);
// A name a member can be stored under and found by again: 1 to 30 bytes and no
// backslash, since a lookup takes only the part after the last backslash.
bool IsResMemberName(const char* name);

// A 60-byte record to and from its bytes. Parsing fails when the name is not
// NUL-terminated within its field.
bool ParseResRecord(const uint8_t* bytes, size_t length, ResIndexRecord& out);
void WriteResRecord(const ResIndexRecord& record, uint8_t* bytes);

// XOR and wrap-around SUM of the little-endian 32-bit words of a byte stream; a
// last partial word has zero high bytes.
class CResChecksum {
public:
    void Add(const uint8_t* data, size_t length);
    // Includes a pending partial word.
    uint32_t Xor() const;
    uint32_t Sum() const;

private:
    uint32_t m_xor = 0;
    uint32_t m_sum = 0;
    uint8_t m_tail[4] = {};
    size_t m_tailLength = 0;
};

class CResFileMgr;

// A member of an installed archive, read through its archive manager.
class CResFileHandle {
public:
    explicit CResFileHandle(CResFileMgr* mgr) : m_pMgr(mgr) {}
    virtual ~CResFileHandle();

    bool Open(const char* name);
    // 1 when the whole block was read, else 0.
    int Read(void* buffer, int count);
    void Close();

    int m_hEntry = -1;
    CResFileMgr* m_pMgr;  // refers to
};

class CResFileMgr {
public:
    CResFileMgr() = default;
    ~CResFileMgr();
    CResFileMgr(const CResFileMgr&) = delete;
    CResFileMgr& operator=(const CResFileMgr&) = delete;

    // ---- Reading an installed archive ----
    int Open(const char* path);
    int FindEntry(const char* name);
    int ReadEntry(void* buffer, int elementSize, int count, int entry);
    int CloseEntry(int entry);
    void Close();
    std::unique_ptr<CResFileHandle> OpenHandle();

    // ---- Building a new archive ----
    int CreateArchive(const char* path);
    int AddEntry(const void* data, const char* name, int size, uint32_t stamp1, uint32_t stamp2);
    // Copies the member through a buffer of its own (at most 1 MB), whatever its size.
    int CopyEntry(CResFileHandle* source, const char* name, int size, uint32_t stamp1, uint32_t stamp2);
    // A member written as its bytes arrive: BeginEntry claims it (refused as AddEntry
    // refuses, writing nothing), WriteEntryData appends at most what is still missing,
    // EndEntry adds its record once all `size` bytes are written. A failed write spoils
    // the archive; a member begun and never ended is not in the index.
    int BeginEntry(const char* name, int size, uint32_t stamp1, uint32_t stamp2);
    int WriteEntryData(const void* data, size_t length);
    int EndEntry();
    bool IsEntryOpen() const { return m_bEntryOpen; }
    int SortIndex();
    int FinishArchive();
    int AppendChecksum(const char* path);

    int GetCount() const { return m_nCount; }
    // The record at an index position (reader: as loaded; builder: as added), or null.
    const ResIndexRecord* GetRecord(int i) const;
    bool IsOpen() const { return m_bOpen != 0; }

private:
    bool WriteBytes(const void* data, size_t length);
    bool FlushCopied();
    void ResetFile();

    FILE* m_pFile = nullptr;  // reading
    // Building writes straight to the file descriptor: the member data does not pass
    // through a second buffer on its way to the file.
    int m_nOutFd = -1;
    std::vector<ResIndexRecord> m_aIndex;
    int m_nCount = 0;
    int32_t m_nIndexPos = 0;
    int m_bOpen = 0;
    bool m_bBuilding = false;
    // Write position of the archive being built (data end); 64-bit so that the 2^31 limit is checked exactly.
    int64_t m_nWritePos = 0;
    // Any failed write spoils the archive being built: later writes and FinishArchive refuse.
    bool m_bWriteFailed = false;
    // Copied members gather here and reach the file in whole buffers: members are
    // often far smaller than the buffer, and each write costs the file system a pass.
    std::vector<uint8_t> m_copyBuffer;
    size_t m_nCopied = 0;  // bytes in m_copyBuffer not yet written
    bool m_bEntryOpen = false;
    ResIndexRecord m_pending;
    int64_t m_nPendingWritten = 0;
    // Words of everything written while building, so that the trailer of the archive just
    // finished needs no second pass over the file.
    CResChecksum m_written;
    std::string m_finishedPath;
    long m_nFinishedSize = -1;
    uint32_t m_dwFinishedXor = 0;
    uint32_t m_dwFinishedSum = 0;
};
