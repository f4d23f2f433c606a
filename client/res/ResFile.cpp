#include "client/res/ResFile.h"
#include "client/res/ExitStatus.h"

#include "platform/Text.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

FILE* g_pResFile = nullptr;
ResIndexEntry* g_aResIndex = nullptr;
int32_t g_nResEntries = 0;
int32_t g_nResIndexPos = 0;
int g_bResOpenTried = 0;

namespace {

constexpr char kArchiveName[] = "Bramwold.dat";
constexpr char kArchiveMagic[11] = {'R', 'e', 's', 'o', 'u', 'r', 'c', 'e', ':', ')', '\0'};
constexpr char kIndexMagic[8] = {'I', 'n', 'd', 'e', 'x', ':', 'P', '\0'};
constexpr int32_t kHeaderSize = 23;
constexpr int32_t kRecordSize = 60;
constexpr int32_t kMaxEntries = 3000;
constexpr size_t kNameField = 31;
constexpr size_t kMaxNameLength = 30;

std::vector<ResIndexEntry> g_index;
std::vector<ResIndexEntry> g_bindIndex;
// Start of the nested archive's member inside the main archive; -1 when not open.
int32_t g_nBindBase = -1;
// Member whose read position the archive's file position stands at after a ResGetc.
int g_nLastGetc = -1;

// Little-endian words out of a byte block whose bounds the caller has checked.
int32_t LoadI32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
uint16_t LoadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

int FoldByte(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The archive's sort rule: A-Z folded to a-z, bytes compared unsigned.
int CompareNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = FoldByte(static_cast<unsigned char>(*a));
        int cb = FoldByte(static_cast<unsigned char>(*b));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

// The bare member name: the part after the last backslash.
const char* BareName(const char* name)
{
    const char* slash = std::strrchr(name, '\\');
    return slash ? slash + 1 : name;
}

bool ReadExact(FILE* f, void* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }

// Parses and bounds count records of an index whose data area is [kHeaderSize, dataEnd).
// A member whose data lies outside that area is kept with size 0: it is found but
// gives no bytes. False when a name is not terminated within its field.
bool ParseIndex(const std::vector<uint8_t>& raw, int32_t count, int32_t dataEnd, std::vector<ResIndexEntry>& out)
{
    out.assign(size_t(count), ResIndexEntry{});
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* r = raw.data() + size_t(i) * kRecordSize;
        if (std::memchr(r + 1, 0, kNameField) == nullptr) return false;
        ResIndexEntry& e = out[size_t(i)];
        std::memcpy(e.szName, r + 1, kNameField);
        e.wEntry = LoadU16(r + 32);
        e.nOffset = LoadI32(r + 36);
        e.nSize = LoadI32(r + 40);
        e.nPos = 0;
        if (e.nOffset < kHeaderSize || e.nSize < 0 || int64_t(e.nOffset) + e.nSize > dataEnd) {
            e.nOffset = kHeaderSize;
            e.nSize = 0;
        }
    }
    return true;
}

// Binary search under the archive's rule; the position found is the handle.
int FindIn(const std::vector<ResIndexEntry>& index, const char* name)
{
    if (name == nullptr) return -1;
    const char* bare = BareName(name);
    if (std::strlen(bare) > kMaxNameLength) return -1;
    int lo = 0;
    int hi = int(index.size()) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareNames(bare, index[size_t(mid)].szName);
        if (c == 0) return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

ResIndexEntry* EntryOf(int handle)
{
    if (handle < 0 || handle >= int(g_index.size())) return nullptr;
    return &g_index[size_t(handle)];
}

// Bytes that can be read at the position, clipped to the member's end.
size_t Available(const ResIndexEntry& e, size_t wanted)
{
    if (e.nPos >= e.nSize) return 0;
    size_t left = size_t(e.nSize - e.nPos);
    return wanted < left ? wanted : left;
}

// Wanted = elementSize x count without overflow (the result only matters up to a member size).
size_t WantedBytes(size_t elementSize, size_t count)
{
    if (elementSize != 0 && count > std::numeric_limits<size_t>::max() / elementSize)
        return std::numeric_limits<size_t>::max();
    return elementSize * count;
}

// Reads from the archive at an absolute offset; returns the bytes read.
size_t ReadAt(int64_t offset, void* buffer, size_t n)
{
    if (g_pResFile == nullptr || n == 0) return 0;
    g_nLastGetc = -1;
    if (std::fseek(g_pResFile, long(offset), SEEK_SET) != 0) return 0;
    return std::fread(buffer, 1, n, g_pResFile);
}

size_t ReadMember(const ResIndexEntry& e, int64_t base, void* buffer, size_t elementSize, size_t count,
                  int32_t& pos)
{
    if (buffer == nullptr || elementSize == 0) return 0;
    ResIndexEntry clip = e;
    clip.nPos = pos;
    size_t n = Available(clip, WantedBytes(elementSize, count));
    size_t got = ReadAt(base + e.nOffset + pos, buffer, n);
    pos += int32_t(got);
    return got / elementSize;
}

int32_t Peek(int32_t initial, size_t elementSize, size_t count, int handle, int32_t ahead)
{
    ResIndexEntry* e = EntryOf(handle);
    size_t wanted = WantedBytes(elementSize, count);
    if (e == nullptr || wanted == 0) return initial;
    if (wanted > 4) wanted = 4;
    ResIndexEntry at = *e;
    if (int64_t(at.nPos) + ahead > std::numeric_limits<int32_t>::max()) return initial;
    at.nPos += ahead;
    uint8_t bytes[4];
    size_t got = ReadAt(int64_t(at.nOffset) + at.nPos, bytes, Available(at, wanted));
    uint32_t value = uint32_t(initial);
    for (size_t i = 0; i < got; ++i)
        value = (value & ~(0xFFu << (8 * i))) | uint32_t(bytes[i]) << (8 * i);
    return int32_t(value);
}

std::string ProgramFolder()
{
    std::vector<char> path(4096);
    DWORD n = GetModuleFileName(nullptr, path.data(), DWORD(path.size()));
    // A path that filled the buffer may have been cut: use the current folder instead.
    if (n == 0 || n >= path.size() - 1) return {};
    std::string s(path.data(), n);
    size_t cut = s.find_last_of("/\\");
    if (cut == std::string::npos) return {};
    return s.substr(0, cut + 1);
}

FILE* OpenArchiveFile()
{
    std::string folder = ProgramFolder();
    if (!folder.empty()) {
        if (FILE* f = std::fopen((folder + kArchiveName).c_str(), "rb")) return f;
    }
    return std::fopen(kArchiveName, "rb");
}

// Reads and checks the archive in f; fills the index. False when it is not a sound archive.
bool LoadArchive(FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    long fileSize = std::ftell(f);
    if (fileSize < kHeaderSize || std::fseek(f, 0, SEEK_SET) != 0) return false;

    uint8_t header[kHeaderSize];
    if (!ReadExact(f, header, sizeof header) || std::memcmp(header, kArchiveMagic, sizeof kArchiveMagic) != 0)
        return false;
    int32_t count = LoadI32(header + 11);
    int32_t indexPos = LoadI32(header + 15);
    if (count < 0 || count > kMaxEntries || indexPos < kHeaderSize) return false;
    int64_t indexEnd = int64_t(indexPos) + 8 + int64_t(count) * kRecordSize;
    if (indexEnd > fileSize) return false;

    char magic[8];
    if (std::fseek(f, indexPos, SEEK_SET) != 0 || !ReadExact(f, magic, sizeof magic) ||
        std::memcmp(magic, kIndexMagic, sizeof kIndexMagic) != 0)
        return false;
    std::vector<uint8_t> raw(size_t(count) * kRecordSize);
    if (!ReadExact(f, raw.data(), raw.size())) return false;
    if (!ParseIndex(raw, count, indexPos, g_index)) return false;
    g_nResEntries = count;
    g_nResIndexPos = indexPos;
    g_aResIndex = g_index.data();
    return true;
}

void ForgetIndex()
{
    g_index.clear();
    g_bindIndex.clear();
    g_nBindBase = -1;
    g_aResIndex = nullptr;
    g_nResEntries = 0;
    g_nResIndexPos = 0;
    g_nLastGetc = -1;
}

// Takes f as the archive when it holds one; 0, or -1 (f is closed then).
int AdoptArchive(FILE* f)
{
    if (f == nullptr) return -1;
    if (!LoadArchive(f)) {
        std::fclose(f);
        ForgetIndex();
        return -1;
    }
    g_pResFile = f;
    return 0;
}

}  // namespace

int OpenResArchive()
{
    if (g_pResFile != nullptr) return 0;
    return AdoptArchive(OpenArchiveFile());
}

int OpenResArchiveIn(const std::string& folder)
{
    if (g_pResFile != nullptr) return 0;
    FILE* f = std::fopen((folder + "/" + kArchiveName).c_str(), "rb");
    // A file that is there but cannot be opened is not a missing one.
    if (f == nullptr) return errno == ENOENT || errno == ENOTDIR ? -1 : kResArchiveDamaged;
    return AdoptArchive(f) == 0 ? 0 : kResArchiveDamaged;
}

void CloseResArchive()
{
    if (g_pResFile != nullptr) std::fclose(g_pResFile);
    g_pResFile = nullptr;
    ForgetIndex();
}

void ResetResArchiveForTest()
{
    CloseResArchive();
    g_bResOpenTried = 0;
}

int FindResEntry(const char* name)
{
    int handle = FindIn(g_index, name);
    if (handle >= 0) {
        g_index[size_t(handle)].nPos = 0;
        if (handle == g_nLastGetc) g_nLastGetc = -1;
    }
    return handle;
}

size_t ResRead(void* buffer, size_t elementSize, size_t count, int handle)
{
    ResIndexEntry* e = EntryOf(handle);
    if (e == nullptr) return 0;
    return ReadMember(*e, 0, buffer, elementSize, count, e->nPos);
}

int ResSeek(int handle, long offset, int origin)
{
    ResIndexEntry* e = EntryOf(handle);
    if (e == nullptr) return -1;
    int64_t base;
    switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = e->nPos; break;
    case SEEK_END: base = e->nSize; break;
    default: return -1;
    }
    // A position before the member's start fails as fseek does; one past its end reads nothing.
    int64_t pos = base + int64_t(offset);
    if (pos < 0 || pos > std::numeric_limits<int32_t>::max()) return -1;
    e->nPos = int32_t(pos);
    g_nLastGetc = -1;
    return 0;
}

long ResTell(int handle)
{
    ResIndexEntry* e = EntryOf(handle);
    return e ? e->nPos : -1L;
}

int ResGetc(int handle)
{
    ResIndexEntry* e = EntryOf(handle);
    if (e == nullptr || g_pResFile == nullptr || e->nPos >= e->nSize) return EOF;
    // Consecutive bytes of one member need no seek: the file already stands there.
    if (g_nLastGetc != handle && std::fseek(g_pResFile, long(e->nOffset) + e->nPos, SEEK_SET) != 0) {
        g_nLastGetc = -1;
        return EOF;
    }
    int c = std::fgetc(g_pResFile);
    if (c == EOF) {
        g_nLastGetc = -1;
        return EOF;
    }
    g_nLastGetc = handle;
    ++e->nPos;
    return c;
}

long ResLength(int handle)
{
    ResIndexEntry* e = EntryOf(handle);
    return e ? e->nSize : 0L;
}

int ResClose(int) { return 0; }

const char* GetResEntryName(int handle)
{
    ResIndexEntry* e = EntryOf(handle);
    return e ? e->szName : nullptr;
}

int32_t ResPeek(int32_t initial, size_t elementSize, size_t count, int handle)
{
    return Peek(initial, elementSize, count, handle, 0);
}

int32_t ResPeekNext(int32_t initial, size_t elementSize, size_t count, int handle)
{
    return Peek(initial, elementSize, count, handle, 4);
}

int ExtractResFile(const char* path)
{
    if (path == nullptr || g_pResFile == nullptr) return 0;
    const char* bare = BareName(path);
    const ResIndexEntry* found = nullptr;
    for (const ResIndexEntry& e : g_index) {
        if (CompareNames(bare, e.szName) == 0) {
            found = &e;
            break;
        }
    }
    if (found == nullptr) return 0;

    std::vector<uint8_t> data;
    try {
        data.resize(size_t(found->nSize));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (ReadAt(found->nOffset, data.data(), data.size()) != data.size()) return 0;

    // Written beside the target and renamed into place, so that a failed write never
    // leaves a half-written file under the real name.
    std::string target = platform::ToHostPath(path);
    std::string temp = target + ".extract.tmp";
    FILE* out = std::fopen(temp.c_str(), "wb");
    if (out == nullptr) return 0;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), out) == data.size();
    ok = (std::fclose(out) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return 0;
    }
    return 1;
}

int OpenBindFile()
{
    g_bindIndex.clear();
    g_nBindBase = -1;
    int outer = FindResEntry("bindfile.dat");
    ResIndexEntry* e = EntryOf(outer);
    if (e == nullptr || e->nSize < kHeaderSize) return 0;

    uint8_t header[kHeaderSize];
    if (ReadAt(e->nOffset, header, sizeof header) != sizeof header ||
        std::memcmp(header, kArchiveMagic, sizeof kArchiveMagic) != 0)
        return 0;
    int32_t count = LoadI32(header + 11);
    int32_t indexPos = LoadI32(header + 15);
    // The nested archive is bounded by its member, as the main one is by its file.
    if (count < 0 || count > kMaxEntries || indexPos < kHeaderSize) return 0;
    if (int64_t(indexPos) + 8 + int64_t(count) * kRecordSize > e->nSize) return 0;

    char magic[8];
    if (ReadAt(int64_t(e->nOffset) + indexPos, magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, kIndexMagic, sizeof kIndexMagic) != 0)
        return 0;
    std::vector<uint8_t> raw(size_t(count) * kRecordSize);
    if (ReadAt(int64_t(e->nOffset) + indexPos + 8, raw.data(), raw.size()) != raw.size()) return 0;
    std::vector<ResIndexEntry> index;
    if (!ParseIndex(raw, count, indexPos, index)) return 0;
    g_bindIndex = std::move(index);
    g_nBindBase = e->nOffset;
    return 1;
}

int FindBindEntry(const char* name)
{
    int handle = FindIn(g_bindIndex, name);
    if (handle >= 0) g_bindIndex[size_t(handle)].nPos = 0;
    return handle;
}

size_t ReadBindEntry(void* buffer, size_t elementSize, size_t count, int handle)
{
    if (g_nBindBase < 0 || handle < 0 || handle >= int(g_bindIndex.size())) return 0;
    // Looking the outer member up again rewinds it, as its readers expect.
    FindResEntry("bindfile.dat");
    ResIndexEntry& e = g_bindIndex[size_t(handle)];
    return ReadMember(e, g_nBindBase, buffer, elementSize, count, e.nPos);
}

// ---- CRFileException ------------------------------------------------------------------------------

CRFileException::~CRFileException() = default;

int CRFileException::ReportError(UINT type, UINT)
{
    AfxMessageBox(m_cause == fileNotFound ? K("화일을 열수가 없습니다.") : K("에러."), type);
    return 0;
}

// ---- CResFile -------------------------------------------------------------------------------------

void CResFile::OpenOnFirstUse()
{
    if (g_bResOpenTried) return;
    g_bResOpenTried = 1;
    if (OpenResArchive() != 0) {
        MessageBox(nullptr, "Data file not found!", nullptr, MB_OK);
        AfxSetExitStatus(kExitMissingData);
        PostQuitMessage(0);
    }
}

CResFile::CResFile() { OpenOnFirstUse(); }

CResFile::CResFile(const char* fileName, UINT mode)
{
    OpenOnFirstUse();
    if (!Open(fileName, mode)) throw new CRFileException(CRFileException::fileNotFound);
}

CResFile::~CResFile()
{
    if (m_hFile != 0) Close();
}

bool CResFile::Open(const char* fileName, UINT mode)
{
    if (m_hFile != 0) return true;
    if ((mode & RES_MODE_READ) == 0 || fileName == nullptr) return false;
    m_hFile = FindResEntry(fileName);
    if (m_hFile == -1) {
        m_hFile = 0;
        return false;
    }
    return true;
}

UINT CResFile::Read(void* buffer, UINT count) { return UINT(ResRead(buffer, 1, count, m_hFile)); }

long CResFile::GetLength() const { return ResLength(m_hFile); }

int CResFile::Seek(long offset, int origin) { return ResSeek(m_hFile, offset, origin); }

void CResFile::Close()
{
    ResClose(m_hFile);
    m_hFile = 0;
}
