/*
 * Decodes bytes, texts, integers and floats from a memory block the reader does not own. The
 * sequential reads call their positional counterparts at m_nPos and advance only when those
 * succeed, so bounds are checked in one place and a failed read can be retried. The block must
 * outlive the reader.
 */
#include "client/res/MemReader.h"

#include <cstring>

namespace {

// Assembled byte by byte, so the offset needs no alignment and the host's byte order does not
// matter.
int32_t Le32(const BYTE* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

float LeFloat(const BYTE* p)
{
    uint32_t bits = static_cast<uint32_t>(Le32(p));
    float f;
    // Copies the bit pattern; a cast would convert the integer's numeric value instead.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

long CMemReader::ReadBytes(void* destination, size_t n)
{
    // Success is any result of 0 or more: reading zero bytes at the start returns position 0.
    if (ReadBytesAt(m_nPos, destination, n) < 0)
        return -1;
    m_nPos += n;
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadInt(int32_t* value) { return ReadInts(value, 1); }
long CMemReader::ReadFloat(float* value) { return ReadFloats(value, 1); }

long CMemReader::ReadInts(int32_t* destination, size_t n)
{
    if (ReadIntsAt(m_nPos, destination, n) < 0)
        return -1;
    // The multiplication cannot wrap, because FitsValues has already limited n.
    m_nPos += n * 4;
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadFloats(float* destination, size_t n)
{
    if (ReadFloatsAt(m_nPos, destination, n) < 0)
        return -1;
    m_nPos += n * 4;
    return static_cast<long>(m_nPos);
}

// A text too long for the destination is cut, yet the position still passes all of it: "abcdef" at
// position 0 with size 4 copies "abc" and moves to 7.
long CMemReader::ReadString(char* destination, size_t size)
{
    const void* end = m_nPos < m_nSize ? std::memchr(m_pData + m_nPos, 0, m_nSize - m_nPos) : nullptr;
    if (!end || ReadStringAt(m_nPos, destination, size) < 0)
        return -1;
    m_nPos = static_cast<size_t>(static_cast<const BYTE*>(end) - m_pData) + 1;
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadBytesAt(size_t offset, void* destination, size_t n) const
{
    if (!Fits(offset, n) || (n && !destination))
        return -1;
    if (n)
        std::memcpy(destination, m_pData + offset, n);
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadStringAt(size_t offset, char* destination, size_t size) const
{
    // A size of 0 is refused because the terminator needs a byte, and size - 1 below would wrap.
    if (!destination || size == 0 || offset >= m_nSize)
        return -1;
    const void* end = std::memchr(m_pData + offset, 0, m_nSize - offset);
    if (!end)
        return -1;
    size_t length = static_cast<size_t>(static_cast<const BYTE*>(end) - (m_pData + offset));
    size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(destination, m_pData + offset, copied);
    destination[copied] = 0;
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadIntsAt(size_t offset, int32_t* destination, size_t n) const
{
    // The whole array is checked before the first value is stored, so the destination is never
    // partly filled. A null destination is accepted when n is 0.
    if (!FitsValues(offset, n) || (n && !destination))
        return -1;
    for (size_t i = 0; i < n; ++i)
        destination[i] = Le32(m_pData + offset + i * 4);
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadIntAt(size_t offset, int32_t* value) const { return ReadIntsAt(offset, value, 1); }

long CMemReader::ReadFloatsAt(size_t offset, float* destination, size_t n) const
{
    if (!FitsValues(offset, n) || (n && !destination))
        return -1;
    for (size_t i = 0; i < n; ++i)
        destination[i] = LeFloat(m_pData + offset + i * 4);
    return static_cast<long>(m_nPos);
}

long CMemReader::ReadFloatAt(size_t offset, float* value) const { return ReadFloatsAt(offset, value, 1); }
