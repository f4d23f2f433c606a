// Bounded little-endian reads from an open archive member. The archive reader
// does not stop at a member's end, so every sprite loader reads through this:
// a read that asks for more than the member still holds fails without reading.
#pragma once

#include "client/res/ResFile.h"
#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>

class CSpriteStream {
public:
    // Reads from the member's current position to its end.
    explicit CSpriteStream(CResFile& file);

    size_t Left() const { return m_nLeft; }
    // True when n more bytes were read (all or nothing).
    bool Read(void* buffer, size_t n);
    bool Skip(size_t n);
    bool U8(uint8_t& v) { return Read(&v, 1); }
    bool U32(uint32_t& v);
    bool I32(int32_t& v);
    // A count of records, each at least minRecord bytes, that the member can hold.
    bool Count(uint32_t& v, size_t minRecord, uint32_t max = 0xFFFFFFFFu);
    CResFile& File() { return m_file; }

private:
    CResFile& m_file;
    size_t m_nLeft = 0;
};

// Case-insensitive comparison of two fixed 32-byte name fields (or shorter texts).
bool SpriteNameEquals(const char* a, const char* b);
