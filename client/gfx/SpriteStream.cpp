/*
 * Keeps a budget of the bytes left in the member and refuses a larger request before touching the
 * file. A failed Read or Skip drops the budget to zero, so later requests for one or more bytes
 * fail too. The integer and count readers are built on Read and share this.
 */
#include "client/gfx/SpriteStream.h"

#include <cstring>

CSpriteStream::CSpriteStream(CResFile& file) : m_file(file)
{
    const long length = file.GetLength();
    const long pos = ResTell(file.m_hFile);
    m_nLeft = (length > 0 && pos >= 0 && pos < length) ? size_t(length - pos) : 0;
}

bool CSpriteStream::Read(void* buffer, size_t n)
{
    if (n > m_nLeft) {
        m_nLeft = 0;
        return false;
    }
    if (n == 0) return true;
    if (n > 0xFFFFFFFFu || m_file.Read(buffer, UINT(n)) != n) {
        m_nLeft = 0;
        return false;
    }
    m_nLeft -= n;
    return true;
}

bool CSpriteStream::Skip(size_t n)
{
    if (n > m_nLeft) {
        m_nLeft = 0;
        return false;
    }
    if (m_file.Seek(long(n), 1) != 0) {
        m_nLeft = 0;
        return false;
    }
    m_nLeft -= n;
    return true;
}

bool CSpriteStream::U32(uint32_t& v)
{
    BYTE b[4];
    if (!Read(b, 4)) return false;
    v = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool CSpriteStream::I32(int32_t& v)
{
    uint32_t u;
    if (!U32(u)) return false;
    v = int32_t(u);
    return true;
}

bool CSpriteStream::Count(uint32_t& v, size_t minRecord, uint32_t max)
{
    if (!U32(v)) return false;
    if (v > max) return false;
    // With 100 bytes left and 13-byte records, a count of 7 passes (91 bytes) and 8 fails (104).
    // The product is taken in 64 bits so that a huge count cannot wrap to a small one.
    return minRecord == 0 || uint64_t(v) * minRecord <= m_nLeft;
}

static char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool SpriteNameEquals(const char* a, const char* b)
{
    // Name fields are 32 bytes and need not end in a NUL inside them.
    for (int i = 0; i < 32; ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
        if (a[i] == 0) return true;
    }
    return true;
}
