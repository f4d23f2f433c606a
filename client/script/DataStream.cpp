/*
 * Carries the script engine's bytes and 16-bit words to and from its three kinds of storage.
 * Nothing here throws for a failed transfer: a read answers -1, and a refused write sets a flag
 * that stays set, so a caller can write a whole unit and test once at the end. The base class
 * builds word and block reads on the virtual GetByte, and the memory stream replaces the word read
 * to match its own byte order. Words written through a file stream therefore come back swapped if
 * the same bytes are read through a memory stream.
 */
#include "client/script/DataStream.h"

#include "client/res/ResFile.h"
#include "platform/Windows.h"

#include <cstring>

int CDataStream::GetWord()
{
    // Two statements fix the order of the reads, which a single expression would not: bytes 0x12,
    // 0x34 give 0x1234.
    int high = GetByte();
    int low = GetByte();
    if (high < 0 || low < 0)
        return -1;
    return (high << 8) | low;
}

void CDataStream::GetBytes(void* buffer, int count)
{
    auto* p = static_cast<uint8_t*>(buffer);
    // The end is not reported: GetByte's -1 becomes 0xFF in the cast, the same as a real 0xFF
    // byte.
    for (int i = 0; i < count; ++i)
        p[i] = static_cast<uint8_t>(GetByte());
}

// ---- File --------------------------------------------------------------------------------------

CFileStream::CFileStream(const char* fileName, const char* mode)
{
    // A failed open leaves the pointer null; reads then answer -1 and writes set the failure flag.
    if (fileName && mode)
        m_pFile = std::fopen(fileName, mode);
}

CFileStream::~CFileStream()
{
    if (m_pFile)
        std::fclose(m_pFile);
}

void CFileStream::PutByte(int value)
{
    if (!m_pFile || std::fputc(value & 255, m_pFile) == EOF)
        m_bWriteFailed = 1;
}

void CFileStream::PutWord(int value)
{
    PutByte((value >> 8) & 255);
    PutByte(value & 255);
}

void CFileStream::PutBytes(const void* bytes, int count)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (int i = 0; i < count; ++i)
        PutByte(p[i]);
}

int CFileStream::GetByte()
{
    if (!m_pFile)
        return -1;
    int c = std::fgetc(m_pFile);
    return c == EOF ? -1 : c;
}

// ---- Archive member ----------------------------------------------------------------------------

CResStream::CResStream(const char* memberName) : m_hEntry(memberName ? FindResEntry(memberName) : -1) {}

CResStream::~CResStream()
{
    if (m_hEntry != -1)
        ResClose(m_hEntry);
}

void CResStream::PutByte(int)
{
    TRACE("CResStream: an archive member is read-only\n");
    m_bWriteFailed = 1;
}

void CResStream::PutWord(int value) { PutByte(value); }

void CResStream::PutBytes(const void* bytes, int) { PutByte(0); }

int CResStream::GetByte()
{
    if (m_hEntry == -1)
        return -1;
    unsigned char byte = 0;
    // The read position belongs to the archive's index entry, so two streams on one member advance
    // each other.
    return ResRead(&byte, 1, 1, m_hEntry) == 1 ? byte : -1;
}

// ---- Memory ------------------------------------------------------------------------------------

CMemStream::CMemStream(void* pointer, size_t size)
    : m_pWrite(static_cast<uint8_t*>(pointer)), m_pData(static_cast<const uint8_t*>(pointer)), m_nSize(pointer ? size : 0)
{
}

CMemStream::CMemStream(const void* pointer, size_t size)
    : m_pWrite(nullptr), m_pData(static_cast<const uint8_t*>(pointer)), m_nSize(pointer ? size : 0)
{
}

void CMemStream::PutByte(int value)
{
    if (!m_pWrite || m_nPos >= m_nSize) {
        m_bWriteFailed = 1;
        return;
    }
    m_pWrite[m_nPos++] = static_cast<uint8_t>(value);
}

void CMemStream::PutWord(int value)
{
    // The position never passes the size, so the subtraction cannot wrap. With one byte left
    // nothing is stored, not half a word.
    if (!m_pWrite || m_nSize - m_nPos < 2) {
        m_bWriteFailed = 1;
        return;
    }
    m_pWrite[m_nPos] = static_cast<uint8_t>(value & 255);
    m_pWrite[m_nPos + 1] = static_cast<uint8_t>((value >> 8) & 255);
    m_nPos += 2;
}

void CMemStream::PutBytes(const void* bytes, int count)
{
    // The block is stored whole or not at all, and a refusal leaves the position where it was.
    if (count < 0 || !m_pWrite || m_nSize - m_nPos < static_cast<size_t>(count)) {
        m_bWriteFailed = 1;
        return;
    }
    std::memcpy(m_pWrite + m_nPos, bytes, static_cast<size_t>(count));
    m_nPos += static_cast<size_t>(count);
}

int CMemStream::GetByte()
{
    if (m_nPos >= m_nSize)
        return -1;
    return m_pData[m_nPos++];
}

int CMemStream::GetWord()
{
    if (m_nSize - m_nPos < 2) {
        // A lone last byte is given up, so a following GetByte also answers -1, as after the base
        // class's two byte reads.
        m_nPos = m_nSize;
        return -1;
    }
    int value = m_pData[m_nPos] | (m_pData[m_nPos + 1] << 8);
    m_nPos += 2;
    return value;
}
