// A growable buffer that collects little-endian values and saves them to a file.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <memory>

class CMemWriter {
public:
    // A capacity below the minimum starts at the minimum, so doubling always grows.
    static constexpr size_t kMinCapacity = 16;
    explicit CMemWriter(size_t capacity = 1024);

    // Appending writes return the new length, or 0 when the writer is not valid.
    size_t WriteString(const char* text);
    size_t WriteBytes(const void* source, size_t n);
    size_t WriteInt(int32_t value);
    size_t WriteInts(const int32_t* source, size_t n);
    size_t WriteFloat(float value);
    size_t WriteFloats(const float* source, size_t n);
    // Positional writes return the length unchanged, or 0 when not valid.
    size_t WriteBytesAt(size_t offset, const void* source, size_t n);
    size_t WriteStringAt(size_t offset, const char* text);
    size_t WriteIntsAt(size_t offset, const int32_t* source, size_t n);
    size_t WriteIntAt(size_t offset, int32_t value);
    size_t WriteFloatsAt(size_t offset, const float* source, size_t n);
    size_t WriteFloatAt(size_t offset, float value);

    // Doubles the capacity until it is at least the minimum; false (and the
    // writer invalid for good) when it cannot.
    bool Grow(size_t minimum);
    // Writes a temporary file next to the target and renames it over the
    // target, so a failed save leaves the old file as it was.
    bool SaveToFile(const char* name) const;

    bool IsValid() const { return m_bValid; }
    size_t GetLength() const { return m_nLength; }
    size_t GetCapacity() const { return m_nCapacity; }
    const BYTE* GetData() const { return m_pBuffer.get(); }

private:
    bool Room(size_t offset, size_t n);
    size_t PutAt(size_t offset, const void* source, size_t n);
    // The values little-endian from the offset on; false leaves the length alone.
    bool PutIntsAt(size_t offset, const int32_t* source, size_t n);

    bool m_bValid = true;
    std::unique_ptr<BYTE[]> m_pBuffer;
    size_t m_nCapacity;
    size_t m_nLength = 0;
};

// Writes the bytes to a temporary file beside path and renames it over path.
bool WriteFileReplacing(const char* path, const void* data, size_t n);
