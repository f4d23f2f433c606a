// Little-endian readers and writers over a bounded byte range: every message the
// client builds or reads goes through these, so no length is ever unchecked.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

class CWireWriter {
public:
    CWireWriter(BYTE* data, size_t capacity) : m_pData(data), m_nCapacity(capacity) {}

    CWireWriter& U8(unsigned v) { return Put(static_cast<uint32_t>(v), 1); }
    CWireWriter& U16(unsigned v) { return Put(static_cast<uint32_t>(v), 2); }
    CWireWriter& U32(uint32_t v) { return Put(v, 4); }
    CWireWriter& Bytes(const void* src, size_t n)
    {
        if (!Room(n))
            return *this;
        if (n)
            std::memcpy(m_pData + m_nPos, src, n);
        m_nPos += n;
        return *this;
    }
    // A text in a fixed field of `size` bytes: at most size - 1 bytes of it, then
    // NUL bytes to the end of the field.
    CWireWriter& Text(const char* text, size_t size)
    {
        if (!Room(size) || size == 0)
            return *this;
        size_t n = 0;
        if (text)
            while (n + 1 < size && text[n])
                ++n;
        std::memset(m_pData + m_nPos, 0, size);
        if (n)
            std::memcpy(m_pData + m_nPos, text, n);
        m_nPos += size;
        return *this;
    }
    size_t Size() const { return m_nPos; }
    bool Ok() const { return m_bOk; }

private:
    bool Room(size_t n)
    {
        if (!m_bOk || n > m_nCapacity - m_nPos) {
            m_bOk = false;
            return false;
        }
        return true;
    }
    CWireWriter& Put(uint32_t v, size_t n)
    {
        if (!Room(n))
            return *this;
        for (size_t i = 0; i < n; ++i)
            m_pData[m_nPos + i] = static_cast<BYTE>(v >> (8 * i));
        m_nPos += n;
        return *this;
    }
    BYTE* m_pData;
    size_t m_nCapacity;
    size_t m_nPos = 0;
    bool m_bOk = true;
};

// Reads at fixed offsets; a read outside the range gives 0.
class CWireReader {
public:
    CWireReader(const BYTE* data, size_t size) : m_pData(data), m_nSize(size) {}
    unsigned U8(size_t at) const { return at < m_nSize ? m_pData[at] : 0; }
    unsigned U16(size_t at) const { return Fits(at, 2) ? (m_pData[at] | (m_pData[at + 1] << 8)) : 0; }
    int I16(size_t at) const { return static_cast<int16_t>(U16(at)); }
    uint32_t U32(size_t at) const
    {
        if (!Fits(at, 4))
            return 0;
        return static_cast<uint32_t>(m_pData[at]) | (static_cast<uint32_t>(m_pData[at + 1]) << 8) |
               (static_cast<uint32_t>(m_pData[at + 2]) << 16) | (static_cast<uint32_t>(m_pData[at + 3]) << 24);
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    size_t Size() const { return m_nSize; }

private:
    bool Fits(size_t at, size_t n) const { return at <= m_nSize && n <= m_nSize - at; }
    const BYTE* m_pData;
    size_t m_nSize;
};

inline void PutU16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline unsigned GetU16(const BYTE* p) { return p[0] | (p[1] << 8); }
