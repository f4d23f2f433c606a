/*
 * Reads an archive through its in-memory index and builds a new one as a stream: header, member
 * data, sorted index, end byte, then an eight-byte checksum trailer. Reading goes from Open, which
 * loads the whole index, to a name search that yields a position, which then drives the reads.
 * Building goes from CreateArchive through members added one at a time to FinishArchive, and
 * AppendChecksum then works on the closed file. Both modes keep their records in m_aIndex and
 * m_nCount, so one object does one of them at a time. A failed write sets a flag that stays set
 * until the object is reset.
 */
#include "updater/archive/ResFileMgr.h"

#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The NUL belongs to the magic, so the header's count starts at byte 11 and the index offset at
// byte 15, neither on a 4-byte boundary.
constexpr char kArchiveMagic[11] = {'R', 'e', 's', 'o', 'u', 'r', 'c', 'e', ':', ')', '\0'};
constexpr char kIndexMagic[8] = {'I', 'n', 'd', 'e', 'x', ':', 'P', '\0'};
constexpr uint8_t kEndByte = 0xFF;
// The index, end byte and trailer that follow the data of a finished archive.
constexpr int64_t kTailFixed = 8 + 1 + 8;
// Large blocks keep the builder at the speed of a plain file copy.
constexpr size_t kIoBufferSize = 1 << 20;

// Writes everything; false on any error (a full disk, a file-size limit).
bool WriteAll(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t k = ::write(fd, p, n);
        // An interrupted call wrote nothing, so it is repeated with the same pointer and length. A
        // result of zero counts as failure below, otherwise the loop could spin without progress.
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

// Leaves the descriptor's own position alone, which lets FinishArchive change header bytes after
// the index has been written at the end.
bool PwriteAll(int fd, const uint8_t* p, size_t n, off_t at)
{
    while (n > 0) {
        ssize_t k = ::pwrite(fd, p, n, at);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
        at += k;
    }
    return true;
}

// Put together byte by byte, so it works at unaligned addresses and gives the same value on hosts
// of either byte order.
uint32_t Load32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Load16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Store32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
void Store16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Folds ASCII letters without the C library's locale, so the name order is the same on every
// machine.
int Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

// The result points into the argument: "dir\a.txt" gives "a.txt", and a name that ends in a
// backslash gives an empty string.
const char* BareName(const char* name)
{
    const char* slash = std::strrchr(name, '\\');
    return slash ? slash + 1 : name;
}

// A request for zero bytes succeeds, which is how an archive without members gets through Open.
bool ReadExact(FILE* f, void* buffer, size_t n) { return std::fread(buffer, 1, n, f) == n; }

bool DataInside(const ResIndexRecord& r, int32_t dataEnd)
{
    // Added in 64 bits: an offset and a size of 2,000,000,000 each give 4,000,000,000, which would
    // overflow 32 bits and could pass as a small end.
    return r.nOffset >= kResHeaderSize && r.nSize >= 0 && int64_t(r.nOffset) + r.nSize <= dataEnd;
}

}  // namespace

// Returns the difference of the first folded bytes that differ, so a prefix sorts first: "ab"
// against "abc" gives 0 - 99. SortIndex and FindEntry must both use this order, or the binary
// search misses members.
int CompareResNames(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = Fold(static_cast<unsigned char>(*a));
        int cb = Fold(static_cast<unsigned char>(*b));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

bool IsResMemberName(const char* name)
{
    // The scan stops after 31 bytes, enough to tell that a name is too long without running
    // through the rest of it.
    if (name == nullptr || *name == 0 || strnlen(name, kResMaxNameLength + 1) > size_t(kResMaxNameLength)) return false;
    return BareName(name) == name;
}

bool ParseResRecord(const uint8_t* bytes, size_t length, ResIndexRecord& out)
{
    if (bytes == nullptr || length < size_t(kResRecordSize)) return false;
    // Later code treats szName as a C string, so a field without a NUL is refused before anything
    // is stored in out.
    if (std::memchr(bytes + 1, 0, kResNameField) == nullptr) return false;
    out.bFlag = bytes[0];
    std::memcpy(out.szName, bytes + 1, kResNameField);
    // The name field ends at byte 31. Bytes 34 and 35 hold no field, so the offset starts at 36.
    out.wEntry = Load16(bytes + 32);
    out.nOffset = int32_t(Load32(bytes + 36));
    out.nSize = int32_t(Load32(bytes + 40));
    out.nSize2 = int32_t(Load32(bytes + 44));
    out.nPos = int32_t(Load32(bytes + 48));
    out.dwStamp1 = Load32(bytes + 52);
    out.dwStamp2 = Load32(bytes + 56);
    return true;
}

void WriteResRecord(const ResIndexRecord& r, uint8_t* bytes)
{
    // Clears the gap at bytes 34 and 35 and the rest of the name field, so equal records give
    // equal bytes.
    std::memset(bytes, 0, kResRecordSize);
    bytes[0] = r.bFlag;
    // The name stays within its field, so its NUL is never overwritten by the entry number.
    size_t n = strnlen(r.szName, kResMaxNameLength);
    std::memcpy(bytes + 1, r.szName, n);
    Store16(bytes + 32, r.wEntry);
    Store32(bytes + 36, uint32_t(r.nOffset));
    Store32(bytes + 40, uint32_t(r.nSize));
    Store32(bytes + 44, uint32_t(r.nSize2));
    Store32(bytes + 48, uint32_t(r.nPos));
    Store32(bytes + 52, r.dwStamp1);
    Store32(bytes + 56, r.dwStamp2);
}

// ---- CResChecksum -------------------------------------------------------------------------------------

void CResChecksum::Add(const uint8_t* data, size_t length)
{
    // Completes a word left over from the previous call, so the result does not depend on how the
    // stream is cut. After 3 bytes, a call with 6 takes one byte to finish the word, adds one
    // whole word and keeps one byte as the new tail.
    while (m_tailLength != 0 && m_tailLength < 4 && length != 0) {
        m_tail[m_tailLength++] = *data++;
        --length;
        if (m_tailLength == 4) {
            uint32_t w = Load32(m_tail);
            m_xor ^= w;
            m_sum += w;
            m_tailLength = 0;
        }
    }
#if defined(__SSE2__)
    // Sixteen lanes in four vector registers: XOR and wrap-around SUM do not care in
    // which lane a word is taken, and the lanes are folded once at the end.
    if (length >= 64) {
        __m128i x0 = _mm_setzero_si128(), x1 = x0, x2 = x0, x3 = x0;
        __m128i s0 = x0, s1 = x0, s2 = x0, s3 = x0;
        // With 150 bytes there are two blocks; the 22 bytes left over give five words in the
        // scalar loop and a tail of two bytes.
        const size_t blocks = length / 64;
        for (size_t i = 0; i < blocks; ++i) {
            const __m128i* p = reinterpret_cast<const __m128i*>(data + i * 64);
            // Unaligned loads are needed because the caller's pointer can have any alignment, and
            // completing a tail may have moved it by one to three bytes.
            __m128i a = _mm_loadu_si128(p), b = _mm_loadu_si128(p + 1);
            __m128i c = _mm_loadu_si128(p + 2), d = _mm_loadu_si128(p + 3);
            x0 = _mm_xor_si128(x0, a);
            x1 = _mm_xor_si128(x1, b);
            x2 = _mm_xor_si128(x2, c);
            x3 = _mm_xor_si128(x3, d);
            s0 = _mm_add_epi32(s0, a);
            s1 = _mm_add_epi32(s1, b);
            s2 = _mm_add_epi32(s2, c);
            s3 = _mm_add_epi32(s3, d);
        }
        __m128i x = _mm_xor_si128(_mm_xor_si128(x0, x1), _mm_xor_si128(x2, x3));
        __m128i sum = _mm_add_epi32(_mm_add_epi32(s0, s1), _mm_add_epi32(s2, s3));
        alignas(16) uint32_t xl[4], sl[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(xl), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(sl), sum);
        for (int k = 0; k < 4; ++k) {
            m_xor ^= xl[k];
            m_sum += sl[k];
        }
        data += blocks * 64;
        length -= blocks * 64;
    }
#else
    // Eight independent lanes, so that the compiler can keep them in vector registers.
    constexpr size_t kLanes = 8;
    // With fewer than 32 bytes the lanes stay zero, and folding them in changes nothing.
    uint32_t xl[kLanes] = {}, sl[kLanes] = {};
    const size_t blocks = length / (4 * kLanes);
    for (size_t i = 0; i < blocks; ++i) {
        const uint8_t* p = data + i * 4 * kLanes;
        for (size_t k = 0; k < kLanes; ++k) {
            uint32_t w;
            std::memcpy(&w, p + 4 * k, 4);
            // The copy above has the host's byte order, but the checksum is defined on
            // little-endian words, so a big-endian host loads the word again.
            if constexpr (std::endian::native == std::endian::big) w = Load32(p + 4 * k);
            xl[k] ^= w;
            sl[k] += w;
        }
    }
    for (size_t k = 0; k < kLanes; ++k) {
        m_xor ^= xl[k];
        m_sum += sl[k];
    }
    data += blocks * 4 * kLanes;
    length -= blocks * 4 * kLanes;
#endif
    while (length >= 4) {
        uint32_t w = Load32(data);
        m_xor ^= w;
        m_sum += w;
        data += 4;
        length -= 4;
    }
    // Here either no tail is pending or nothing is left (fewer than 4 bytes remain).
    if (length != 0) {
        std::memcpy(m_tail, data, length);
        m_tailLength = length;
    }
}

uint32_t CResChecksum::Xor() const
{
    // m_tail can still hold old bytes past m_tailLength, so just the pending ones are copied into
    // a zeroed word. The object is not changed, and Add may continue afterwards.
    uint8_t last[4] = {};
    std::memcpy(last, m_tail, m_tailLength);
    return m_xor ^ Load32(last);
}

uint32_t CResChecksum::Sum() const
{
    // Padded as in Xor: a stream of the single byte 5 has the sum 5.
    uint8_t last[4] = {};
    std::memcpy(last, m_tail, m_tailLength);
    return m_sum + Load32(last);
}

// ---- CResFileHandle --------------------------------------------------------------------------------------

CResFileHandle::~CResFileHandle() { Close(); }

bool CResFileHandle::Open(const char* name)
{
    if (m_pMgr == nullptr) return false;
    // The read position lives in the manager's record, not in the handle. Opening a member
    // therefore rewinds it, also for another handle on the same member.
    m_hEntry = m_pMgr->FindEntry(name);
    return m_hEntry != -1;
}

int CResFileHandle::Read(void* buffer, int count)
{
    if (m_hEntry == -1 || m_pMgr == nullptr) return 0;
    // The block is passed as a single element, so a partial read returns 0 although its bytes are
    // in the buffer and the position has moved. With 10 bytes left, a request for 16 does this.
    return m_pMgr->ReadEntry(buffer, count, 1, m_hEntry);
}

void CResFileHandle::Close()
{
    // A second call does nothing. The destructor comes through here too, so the manager must
    // outlive a handle that is still open.
    if (m_hEntry == -1 || m_pMgr == nullptr) return;
    m_pMgr->CloseEntry(m_hEntry);
    m_hEntry = -1;
}

// ---- CResFileMgr: reading ----------------------------------------------------------------------------------

CResFileMgr::~CResFileMgr() { Close(); }

// Puts the object back to idle from either mode. The m_finished values are left alone, so
// AppendChecksum can still use them after Close.
void CResFileMgr::ResetFile()
{
    if (m_pFile != nullptr) std::fclose(m_pFile);
    m_pFile = nullptr;
    if (m_nOutFd >= 0) ::close(m_nOutFd);
    m_nOutFd = -1;
    m_bEntryOpen = false;
    m_nPendingWritten = 0;
    m_nCopied = 0;
    m_aIndex.clear();
    m_nCount = 0;
    m_nIndexPos = 0;
    m_bOpen = 0;
    m_bBuilding = false;
    m_nWritePos = 0;
    m_bWriteFailed = false;
    m_written = CResChecksum();
}

int CResFileMgr::Open(const char* path)
{
    // An archive that is already open stays open and the path is ignored; call Close first to
    // switch to another one.
    if (m_pFile != nullptr) return 1;
    if (path == nullptr) return 0;
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return 0;
    // Stored before any check, so that ResetFile closes it on the failure path.
    m_pFile = f;

    // Everything in the file is outside input: the count, the index and every record
    // are bounded by the file before they size or index anything.
    long fileSize = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) fileSize = std::ftell(f);
    uint8_t header[kResHeaderSize];
    bool ok = fileSize >= kResHeaderSize && std::fseek(f, 0, SEEK_SET) == 0 && ReadExact(f, header, sizeof header) &&
              std::memcmp(header, kArchiveMagic, sizeof kArchiveMagic) == 0;
    int32_t count = ok ? int32_t(Load32(header + 11)) : 0;
    int32_t indexPos = ok ? int32_t(Load32(header + 15)) : 0;
    // The sum is 64-bit, so an index offset near 2^31 cannot wrap. A count of 3000 needs 180,008
    // bytes from the index offset on. The end byte and trailer behind the index are not examined.
    ok = ok && count >= 0 && count <= kResMaxEntries && indexPos >= kResHeaderSize &&
         int64_t(indexPos) + 8 + int64_t(count) * kResRecordSize <= fileSize;
    char magic[8];
    ok = ok && std::fseek(f, indexPos, SEEK_SET) == 0 && ReadExact(f, magic, sizeof magic) &&
         std::memcmp(magic, kIndexMagic, sizeof kIndexMagic) == 0;
    std::vector<uint8_t> raw;
    if (ok) {
        raw.resize(size_t(count) * kResRecordSize);
        ok = ReadExact(f, raw.data(), raw.size());
    }
    std::vector<ResIndexRecord> index(ok ? size_t(count) : 0);
    for (size_t i = 0; ok && i < index.size(); ++i)
        ok = ParseResRecord(raw.data() + i * kResRecordSize, kResRecordSize, index[i]);
    if (!ok) {
        ResetFile();
        return 0;
    }
    // The members are filled once every record has parsed; a failure leaves the manager closed and
    // empty.
    m_aIndex = std::move(index);
    m_nCount = count;
    m_nIndexPos = indexPos;
    // nPos serves as the read position in memory, so the value stored in the file is dropped.
    for (ResIndexRecord& r : m_aIndex) r.nPos = 0;
    m_bOpen = 1;
    return 1;
}

int CResFileMgr::FindEntry(const char* name)
{
    // m_bOpen stays 0 while an archive is being built, so lookups find nothing in it.
    if (name == nullptr || !m_bOpen) return -1;
    const char* bare = BareName(name);
    if (std::strlen(bare) > size_t(kResMaxNameLength)) return -1;
    // Relies on the index being in CompareResNames order, as SortIndex leaves it. Looking for "g"
    // among a, c, e, g, i tries position 2, moves lo to 3 and hits there. With no members, hi is
    // -1 and the loop does not run.
    int lo = 0, hi = m_nCount - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareResNames(bare, m_aIndex[size_t(mid)].szName);
        if (c == 0) {
            // The position found is the handle; the stored entry number is not trusted.
            m_aIndex[size_t(mid)].nPos = 0;
            return mid;
        }
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int CResFileMgr::ReadEntry(void* buffer, int elementSize, int count, int entry)
{
    if (!m_bOpen || entry < 0 || entry >= m_nCount || buffer == nullptr || elementSize <= 0 || count <= 0) return 0;
    ResIndexRecord& r = m_aIndex[size_t(entry)];
    // A member whose data lies outside the data area cannot be read.
    if (!DataInside(r, m_nIndexPos) || r.nPos < 0 || r.nPos >= r.nSize) return 0;
    // Two ints can multiply past the int range, for example 65536 times 65536, so the product is
    // taken in 64 bits before it is cut to what is left.
    int64_t wanted = int64_t(elementSize) * count;
    int64_t left = int64_t(r.nSize) - r.nPos;
    size_t n = size_t(std::min(wanted, left));
    // All members share one stream, so each read seeks to its own place first.
    if (std::fseek(m_pFile, long(r.nOffset) + r.nPos, SEEK_SET) != 0) return 0;
    size_t got = std::fread(buffer, 1, n, m_pFile);
    // The position moves by bytes while the result counts whole elements: with 10 bytes left and
    // elements of 4, the call returns 2 and the position moves by 10.
    r.nPos += int32_t(got);
    return int(got / size_t(elementSize));
}

// An entry holds no resource of its own, just a read position that the next FindEntry resets.
int CResFileMgr::CloseEntry(int) { return 0; }

void CResFileMgr::Close() { ResetFile(); }

std::unique_ptr<CResFileHandle> CResFileMgr::OpenHandle()
{
    // The new handle has no member yet, so its Open must be called before reading. The caller owns
    // it, but it keeps a plain pointer to this manager.
    if (!m_bOpen) return nullptr;
    return std::make_unique<CResFileHandle>(this);
}

const ResIndexRecord* CResFileMgr::GetRecord(int i) const
{
    if (i < 0 || i >= m_nCount || size_t(i) >= m_aIndex.size()) return nullptr;
    // Points into m_aIndex, so it must not be kept across Close, CreateArchive or SortIndex.
    return &m_aIndex[size_t(i)];
}

// ---- CResFileMgr: building ----------------------------------------------------------------------------------

bool CResFileMgr::FlushCopied()
{
    // The buffer counts as empty afterwards even if the write failed; the failure flag then keeps
    // the archive from being finished.
    if (m_nCopied != 0 && !m_bWriteFailed && !WriteAll(m_nOutFd, m_copyBuffer.data(), m_nCopied)) m_bWriteFailed = true;
    m_nCopied = 0;
    return !m_bWriteFailed;
}

bool CResFileMgr::WriteBytes(const void* data, size_t length)
{
    // Copied bytes still in the buffer come earlier in the file, so they must go out before the
    // new data.
    if (m_bWriteFailed || m_nOutFd < 0 || !FlushCopied()) return false;
    if (length != 0 && !WriteAll(m_nOutFd, static_cast<const uint8_t*>(data), length)) m_bWriteFailed = true;
    // Bytes from the copy buffer are not added here, since CopyEntry added them when it read them.
    // Both paths add in file order, which the checksum needs to cut its words correctly.
    if (!m_bWriteFailed) m_written.Add(static_cast<const uint8_t*>(data), length);
    return !m_bWriteFailed;
}

int CResFileMgr::CreateArchive(const char* path)
{
    ResetFile();
    // The file is about to be truncated, so the sums kept for a finished archive no longer apply.
    m_nFinishedSize = -1;
    if (path == nullptr) return 0;
    m_finishedPath = path;
    m_nOutFd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_nOutFd < 0) return 0;
    m_bBuilding = true;
    // Room for the largest permitted count, so adding a record in EndEntry does not have to
    // allocate.
    m_aIndex.reserve(kResMaxEntries);

    // The index offset stays zero until FinishArchive fills it in. Open requires at least 23
    // there, so it refuses an archive that was left unfinished.
    uint8_t header[kResHeaderSize] = {};
    std::memcpy(header, kArchiveMagic, sizeof kArchiveMagic);
    // Written at once, so that a file that cannot be written is refused here.
    if (!WriteBytes(header, sizeof header)) {
        ResetFile();
        return 0;
    }
    m_nWritePos = kResHeaderSize;
    return 1;
}

int CResFileMgr::BeginEntry(const char* name, int size, uint32_t stamp1, uint32_t stamp2)
{
    // One member at a time: its offset is the current write position, which moves on when EndEntry
    // succeeds.
    if (!m_bBuilding || m_bWriteFailed || m_bEntryOpen || m_nCount >= kResMaxEntries) return 0;
    if (name == nullptr || size < 0) return 0;
    size_t nameLength = strnlen(name, kResMaxNameLength + 1);
    if (nameLength == 0 || nameLength > size_t(kResMaxNameLength)) return 0;
    // Offsets are 32-bit: the finished archive, index and trailer included, must stay below 2^31.
    int64_t finished = m_nWritePos + size + kTailFixed + int64_t(m_nCount + 1) * kResRecordSize;
    // The total counts the new record as well. For the first member it is 23 + size + 17 + 60, so
    // the largest size accepted is 2,147,483,547.
    if (finished > std::numeric_limits<int32_t>::max()) return 0;

    ResIndexRecord r;
    r.bFlag = 1;
    // szName starts zeroed and at most 30 of its 31 bytes are copied, so the name stays
    // NUL-terminated.
    std::memcpy(r.szName, name, nameLength);
    r.wEntry = uint16_t(m_nCount);
    r.nOffset = int32_t(m_nWritePos);
    r.nSize = size;
    r.nSize2 = size;
    r.nPos = 0;
    r.dwStamp1 = stamp1;
    r.dwStamp2 = stamp2;
    // Kept apart from the index until EndEntry, so a member that is never completed gets no
    // record.
    m_pending = r;
    m_nPendingWritten = 0;
    m_bEntryOpen = true;
    return 1;
}

int CResFileMgr::WriteEntryData(const void* data, size_t length)
{
    if (!m_bEntryOpen || (length > 0 && data == nullptr)) return 0;
    // A chunk that is too long is refused whole and nothing is written. With 80 of 100 bytes in
    // place, 30 more are refused and 20 are still accepted.
    if (int64_t(length) > int64_t(m_pending.nSize) - m_nPendingWritten) return 0;
    if (!WriteBytes(data, length)) return 0;
    m_nPendingWritten += int64_t(length);
    return 1;
}

int CResFileMgr::EndEntry()
{
    // An incomplete member stays open, so the missing bytes can still follow. A member of size 0
    // can end at once.
    if (!m_bEntryOpen || m_bWriteFailed || m_nPendingWritten != m_pending.nSize) return 0;
    m_aIndex.push_back(m_pending);
    ++m_nCount;
    m_nWritePos += m_pending.nSize;
    m_bEntryOpen = false;
    m_nPendingWritten = 0;
    return 1;
}

int CResFileMgr::AddEntry(const void* data, const char* name, int size, uint32_t stamp1, uint32_t stamp2)
{
    if (size > 0 && data == nullptr) return 0;
    // A refusal here has written nothing, so the archive can go on with other members.
    if (!BeginEntry(name, size, stamp1, stamp2)) return 0;
    if (!WriteEntryData(data, size_t(size)) || !EndEntry()) {
        // Its bytes may be in the file already: the archive cannot be finished.
        m_bEntryOpen = false;
        m_bWriteFailed = true;
        return 0;
    }
    return 1;
}

int CResFileMgr::CopyEntry(CResFileHandle* source, const char* name, int size, uint32_t stamp1, uint32_t stamp2)
{
    if (source == nullptr || source->m_hEntry == -1 || source->m_pMgr == nullptr || size < 0) return 0;
    CResFileMgr& from = *source->m_pMgr;
    const ResIndexRecord* r = from.GetRecord(source->m_hEntry);
    // A member shorter than asked for, or whose data lies outside its archive, must not
    // be copied damaged into the new archive: refused before anything is written.
    if (r == nullptr || !from.m_bOpen || from.m_pFile == nullptr || !DataInside(*r, from.m_nIndexPos) ||
        int64_t(r->nSize) - r->nPos < size || r->nPos < 0)
        return 0;
    if (!BeginEntry(name, size, stamp1, stamp2)) return 0;
    // Allocated on the first copy and kept for later ones.
    if (m_copyBuffer.size() < kIoBufferSize) {
        try {
            m_copyBuffer.resize(kIoBufferSize);
        } catch (const std::bad_alloc&) {
            // No byte of this member has been written, so dropping it leaves the archive usable.
            m_bEntryOpen = false;
            return 0;
        }
    }
    // Read at absolute offsets: the source's stdio position and buffer are not involved.
    int fd = ::fileno(from.m_pFile);
    // Copying starts at the source's current read position, not necessarily at the member's start.
    int64_t at = int64_t(r->nOffset) + r->nPos;
    int64_t left = size;
    bool ok = true;
    while (ok && left > 0) {
        // Flushed when full, not at the end of a member. With 1,000,000 bytes waiting, a member of
        // 1,500,000 is read in pieces of 48,576, 1,048,576 and 402,848, and the last stays
        // buffered. A full disk may thus show up in a later call.
        if (m_nCopied == m_copyBuffer.size() && !FlushCopied()) {
            ok = false;
            break;
        }
        uint8_t* into = m_copyBuffer.data() + m_nCopied;
        size_t want = size_t(std::min<int64_t>(left, int64_t(m_copyBuffer.size() - m_nCopied)));
        ssize_t got = ::pread(fd, into, want, off_t(at));
        if (got < 0 && errno == EINTR) continue;
        // Zero means the source file ended before the member did, which is a failure like a read
        // error.
        ok = got > 0;
        if (ok) {
            m_written.Add(into, size_t(got));
            m_nCopied += size_t(got);
            m_nPendingWritten += got;
            at += got;
            left -= got;
        }
    }
    if (!ok || !EndEntry()) {
        m_bEntryOpen = false;
        m_bWriteFailed = true;
        return 0;
    }
    // Moves the source on as a read would, and just on success; a failed copy leaves its position
    // unchanged.
    from.m_aIndex[size_t(source->m_hEntry)].nPos = int32_t(int64_t(r->nPos) + size);
    return 1;
}

int CResFileMgr::SortIndex()
{
    // Moves records, not member data, so the offsets stay valid. Members with equal names keep the
    // order in which they were added.
    std::stable_sort(m_aIndex.begin(), m_aIndex.begin() + m_nCount,
                     [](const ResIndexRecord& a, const ResIndexRecord& b) { return CompareResNames(a.szName, b.szName) < 0; });
    // The numbers given in BeginEntry followed the order of adding and are replaced by the sorted
    // positions.
    for (int i = 0; i < m_nCount; ++i) m_aIndex[size_t(i)].wEntry = uint16_t(i);
    return m_nCount;
}

int CResFileMgr::FinishArchive()
{
    if (!m_bBuilding || m_nOutFd < 0) return 0;
    // A member begun and not ended leaves bytes no record names.
    bool ok = !m_bWriteFailed && !m_bEntryOpen;
    // Fits in 32 bits because BeginEntry checked the size of the whole finished archive.
    m_nIndexPos = int32_t(m_nWritePos);

    SortIndex();
    // Magic, records and end byte go out as one block; two members make 8 + 120 + 1 = 129 bytes.
    std::vector<uint8_t> tail(sizeof kIndexMagic + size_t(m_nCount) * kResRecordSize + 1);
    std::memcpy(tail.data(), kIndexMagic, sizeof kIndexMagic);
    for (int i = 0; i < m_nCount; ++i)
        WriteResRecord(m_aIndex[size_t(i)], tail.data() + sizeof kIndexMagic + size_t(i) * kResRecordSize);
    tail.back() = kEndByte;
    ok = ok && WriteBytes(tail.data(), tail.size());

    // The header's count and index offset were written as zeros; their words change
    // in place (the first 20 bytes hold them, whole words).
    uint8_t before[20] = {}, after[20] = {};
    std::memcpy(before, kArchiveMagic, sizeof kArchiveMagic);
    std::memcpy(after, kArchiveMagic, sizeof kArchiveMagic);
    Store32(after + 11, uint32_t(m_nCount));
    Store32(after + 15, uint32_t(m_nIndexPos));
    // This write bypasses m_written, so the sums are corrected below. It follows the index, so a
    // failure before it leaves the zero index offset in the header.
    ok = ok && PwriteAll(m_nOutFd, after + 11, 8, 11);
    CResChecksum old, now;
    old.Add(before, sizeof before);
    now.Add(after, sizeof after);

    // close comes first in the expression so that it runs even after a failure, and its own error
    // also fails the archive.
    ok = (::close(m_nOutFd) == 0) && ok;
    m_nOutFd = -1;
    m_bBuilding = false;
    m_bOpen = 0;
    if (ok) {
        m_nFinishedSize = long(m_nWritePos) + long(tail.size());
        // XOR with the old words cancels them and XOR with the new ones puts them in; the sum
        // subtracts and adds instead. For two members, byte 11 goes from 0 to 2 as the top byte of
        // its word, which raises the sum by 33,554,432.
        m_dwFinishedXor = m_written.Xor() ^ old.Xor() ^ now.Xor();
        m_dwFinishedSum = m_written.Sum() - old.Sum() + now.Sum();
    }
    return ok ? 1 : 0;
}

int CResFileMgr::AppendChecksum(const char* path)
{
    if (path == nullptr) return 0;
    FILE* in = std::fopen(path, "rb");
    if (in == nullptr) return 0;
    uint32_t x = 0, s = 0;
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
    bool ok = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
    // Path and size must both match for the kept sums to be used; otherwise the whole file is
    // read.
    if (ok && m_nFinishedSize >= 0 && size == m_nFinishedSize && m_finishedPath == path) {
        // The archive this object has just finished: its words were summed as they were written.
        x = m_dwFinishedXor;
        s = m_dwFinishedSum;
    } else if (ok) {
        CResChecksum sum;
        std::vector<uint8_t> block(kIoBufferSize);
        size_t got;
        while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) sum.Add(block.data(), got);
        // fread returns 0 at the end of the file and on an error alike, so the two are told apart
        // here.
        ok = std::ferror(in) == 0;
        x = sum.Xor();
        s = sum.Sum();
    }
    std::fclose(in);
    // The kept sums serve one call: once the trailer is appended, they no longer cover the whole
    // file.
    m_nFinishedSize = -1;
    if (!ok) return 0;

    // Append mode puts the trailer behind the existing bytes without a seek.
    FILE* out = std::fopen(path, "a+b");
    if (out == nullptr) return 0;
    uint8_t trailer[8];
    Store32(trailer, x);
    Store32(trailer + 4, s);
    ok = std::fwrite(trailer, 1, sizeof trailer, out) == sizeof trailer;
    // The eight bytes may still be in the stdio buffer, so a failed fclose can mean that the
    // trailer did not reach the file.
    ok = (std::fclose(out) == 0) && ok;
    return ok ? 1 : 0;
}
