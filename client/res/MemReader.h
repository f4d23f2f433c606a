// Little-endian values out of a file loaded whole into memory. Every read is
// checked against the end: a read that does not fit copies nothing and gives -1.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>

class CMemReader {
public:
    CMemReader(const void* data, size_t size) : m_pData(static_cast<const BYTE*>(data)), m_nSize(data ? size : 0) {}

    // New position, or -1 (position unchanged) when fewer than n bytes are left.
    long ReadBytes(void* destination, size_t n);
    long ReadInt(int32_t* value);
    long ReadFloat(float* value);
    long ReadInts(int32_t* destination, size_t n);
    long ReadFloats(float* destination, size_t n);
    // A NUL-terminated text: copies at most size - 1 bytes and a terminator,
    // moves past the text's own terminator; -1 when the data ends first.
    long ReadString(char* destination, size_t size);

    // Positional reads leave the position alone and return it, or -1.
    long ReadBytesAt(size_t offset, void* destination, size_t n) const;
    long ReadStringAt(size_t offset, char* destination, size_t size) const;
    long ReadIntsAt(size_t offset, int32_t* destination, size_t n) const;
    long ReadIntAt(size_t offset, int32_t* value) const;
    long ReadFloatsAt(size_t offset, float* destination, size_t n) const;
    long ReadFloatAt(size_t offset, float* value) const;

    size_t GetPosition() const { return m_nPos; }
    size_t GetSize() const { return m_nSize; }

private:
    bool Fits(size_t offset, size_t n) const { return offset <= m_nSize && n <= m_nSize - offset; }
    // n four-byte values from the offset lie inside.
    bool FitsValues(size_t offset, size_t n) const { return n <= SIZE_MAX / 4 && Fits(offset, n * 4); }

    const BYTE* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};
