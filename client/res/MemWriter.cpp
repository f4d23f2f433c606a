/*
 * Builds a file in a growing memory buffer and saves it by way of a temporary file. Appending
 * writes go in at m_nLength and advance it, while the positional ones store at a given offset and
 * leave it alone. Both reach the buffer through Room, which grows it on demand. Once memory runs
 * out or a size overflows, m_bValid turns false for good, and later writes and SaveToFile fail.
 */
#include "client/res/MemWriter.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

CMemWriter::CMemWriter(size_t capacity) : m_nCapacity(capacity < kMinCapacity ? kMinCapacity : capacity)
{
    // The trailing parentheses zero the buffer, so gaps skipped by positional writes hold zeros.
    m_pBuffer.reset(new (std::nothrow) BYTE[m_nCapacity]());
    if (!m_pBuffer) {
        m_bValid = false;
        m_nCapacity = 0;
    }
}

// Doubles until the minimum fits: a capacity of 1000 asked for 3500 goes to 2000, then 4000.
bool CMemWriter::Grow(size_t minimum)
{
    while (m_bValid && m_nCapacity < minimum) {
        if (m_nCapacity > std::numeric_limits<size_t>::max() / 2) {
            m_bValid = false;
            break;
        }
        std::unique_ptr<BYTE[]> bigger(new (std::nothrow) BYTE[m_nCapacity * 2]());
        if (!bigger) {
            m_bValid = false;
            break;
        }
        // Copies the full capacity and not just m_nLength bytes, because positional writes may
        // have stored data beyond the length.
        std::memcpy(bigger.get(), m_pBuffer.get(), m_nCapacity);
        m_pBuffer = std::move(bigger);
        m_nCapacity *= 2;
    }
    return m_bValid;
}

bool CMemWriter::Room(size_t offset, size_t n)
{
    if (!m_bValid)
        return false;
    // Tested without adding, since offset + n itself could wrap and seem to fit.
    if (offset > std::numeric_limits<size_t>::max() - n) {
        m_bValid = false;
        return false;
    }
    if (offset + n > m_nCapacity)
        Grow(offset + n);
    return m_bValid;
}

// The result is n, so 0 means failure only when n is not 0; callers with a possibly empty source
// check n first.
size_t CMemWriter::PutAt(size_t offset, const void* source, size_t n)
{
    if (!Room(offset, n))
        return 0;
    if (n)
        std::memcpy(m_pBuffer.get() + offset, source, n);
    return n;
}

size_t CMemWriter::WriteBytes(const void* source, size_t n)
{
    if (!m_bValid || (n && !source) || (n && !PutAt(m_nLength, source, n)))
        return 0;
    m_nLength += n;
    return m_nLength;
}

size_t CMemWriter::WriteString(const char* text)
{
    // A null text appends nothing and counts as success.
    if (!text)
        return m_bValid ? m_nLength : 0;
    size_t n = std::strlen(text);
    // Room for the terminator as well, though only the characters are appended.
    if (!Room(m_nLength, n + 1))
        return 0;
    return WriteBytes(text, n);
}

size_t CMemWriter::WriteInt(int32_t value) { return WriteInts(&value, 1); }

bool CMemWriter::PutIntsAt(size_t offset, const int32_t* source, size_t n)
{
    if (!m_bValid || n > std::numeric_limits<size_t>::max() / 4 || (n && !source))
        return false;
    // Room for all values is reserved first, so the PutAt calls in the loop cannot fail and the
    // array is stored whole or not at all.
    if (!Room(offset, n * 4))
        return false;
    for (size_t i = 0; i < n; ++i) {
        auto v = static_cast<uint32_t>(source[i]);
        BYTE b[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                     static_cast<BYTE>(v >> 24)};
        PutAt(offset + i * 4, b, 4);
    }
    return true;
}

size_t CMemWriter::WriteInts(const int32_t* source, size_t n)
{
    if (!PutIntsAt(m_nLength, source, n))
        return 0;
    m_nLength += n * 4;
    return m_nLength;
}

size_t CMemWriter::WriteFloat(float value) { return WriteFloats(&value, 1); }

// Floats are appended one by one as their bit patterns, so running out of memory midway leaves the
// earlier ones appended.
size_t CMemWriter::WriteFloats(const float* source, size_t n)
{
    if (!m_bValid || (n && !source))
        return 0;
    size_t length = m_nLength;
    for (size_t i = 0; i < n; ++i) {
        int32_t bits;
        std::memcpy(&bits, &source[i], 4);
        length = WriteInt(bits);
        if (!length)
            return 0;
    }
    return n ? length : m_nLength;
}

// m_nLength does not move, so bytes placed beyond it are not part of what SaveToFile writes. This
// suits filling in a field that was appended earlier.
size_t CMemWriter::WriteBytesAt(size_t offset, const void* source, size_t n)
{
    if (!m_bValid || (n && !source))
        return 0;
    if (n && !PutAt(offset, source, n))
        return 0;
    return m_nLength;
}

size_t CMemWriter::WriteStringAt(size_t offset, const char* text)
{
    if (!text)
        return m_bValid ? m_nLength : 0;
    // Stores the terminator too, unlike WriteString, which appends the characters alone.
    return WriteBytesAt(offset, text, std::strlen(text) + 1);
}

size_t CMemWriter::WriteIntsAt(size_t offset, const int32_t* source, size_t n)
{
    return PutIntsAt(offset, source, n) ? m_nLength : 0;
}

size_t CMemWriter::WriteIntAt(size_t offset, int32_t value) { return WriteIntsAt(offset, &value, 1); }

size_t CMemWriter::WriteFloatsAt(size_t offset, const float* source, size_t n)
{
    // The limit on n keeps i * 4 from wrapping.
    if (!m_bValid || n > std::numeric_limits<size_t>::max() / 4 || (n && !source))
        return 0;
    for (size_t i = 0; i < n; ++i) {
        int32_t bits;
        std::memcpy(&bits, &source[i], 4);
        if (!WriteIntAt(offset + i * 4, bits))
            return 0;
    }
    return m_nLength;
}

size_t CMemWriter::WriteFloatAt(size_t offset, float value) { return WriteFloatsAt(offset, &value, 1); }

bool CMemWriter::SaveToFile(const char* name) const
{
    return m_bValid && WriteFileReplacing(name, m_pBuffer.get(), m_nLength);
}

bool WriteFileReplacing(const char* path, const void* data, size_t n)
{
    if (!path || !*path || (n && !data))
        return false;
    std::string target = platform::ToHostPath(path);
    // The temporary file sits beside the target, so the rename stays within one folder.
    std::string temp = target + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = (n == 0 || std::fwrite(data, 1, n, f) == n);
    // The call stands before "&& ok" so that it runs even after a failed write; the close below
    // must likewise always happen to release the file.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // The target is touched only after write, flush and close have all succeeded, since buffered
    // data can still fail to reach the disk at the last two.
    if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}
