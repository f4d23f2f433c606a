// The script engine's byte streams: one interface over a stdio file, a read-only
// archive member and a bounded block of memory, so the lexer and the compiled
// form work the same on each. File and archive streams store a 16-bit word high
// byte first, the memory stream low byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CDataStream {
public:
    virtual ~CDataStream() = default;
    virtual void PutByte(int value) = 0;
    virtual void PutWord(int value) = 0;
    virtual void PutBytes(const void* bytes, int count) = 0;
    // 0 to 255, or -1 at the end.
    virtual int GetByte() = 0;
    // 0 to 65535, or -1 when the end comes before the second byte: two byte
    // reads, high byte first, unless the stream stores words otherwise.
    virtual int GetWord();
    // Count byte reads; past the end the bytes are 0xFF.
    virtual void GetBytes(void* buffer, int count);
    virtual int IsOpen() { return 1; }
    // The bytes from the position to the end when the stream reads from memory
    // (null otherwise), for a reader that takes many small values without a call
    // for each; Skip then moves the position past those it took.
    virtual const uint8_t* GetReadWindow(size_t* available)
    {
        *available = 0;
        return nullptr;
    }
    virtual void Skip(size_t count) {}
    // 1 once a write could not be made (a full memory block, a write error): a
    // compile into the stream then fails instead of leaving half a unit.
    int HasWriteFailed() const { return m_bWriteFailed; }

protected:
    int m_bWriteFailed = 0;
};

// The bytes a stream that reads from memory holds from its position on, for a
// reader that takes them directly; when it goes, the stream's position moves past
// the bytes taken. Empty (next and end null) for the other streams.
class CStreamWindow {
public:
    explicit CStreamWindow(CDataStream* stream) : m_pStream(stream)
    {
        size_t available = 0;
        m_pStart = stream ? stream->GetReadWindow(&available) : nullptr;
        if (m_pStart) {
            pNext = m_pStart;
            pEnd = m_pStart + available;
        }
    }
    ~CStreamWindow()
    {
        if (m_pStart)
            m_pStream->Skip(static_cast<size_t>(pNext - m_pStart));
    }
    CStreamWindow(const CStreamWindow&) = delete;
    CStreamWindow& operator=(const CStreamWindow&) = delete;

    const uint8_t* pNext = nullptr;
    const uint8_t* pEnd = nullptr;

private:
    CDataStream* m_pStream;
    const uint8_t* m_pStart = nullptr;
};

class CFileStream : public CDataStream {
public:
    CFileStream(const char* fileName, const char* mode);
    ~CFileStream() override;
    CFileStream(const CFileStream&) = delete;
    CFileStream& operator=(const CFileStream&) = delete;

    void PutByte(int value) override;
    void PutWord(int value) override;
    void PutBytes(const void* bytes, int count) override;
    int GetByte() override;
    int IsOpen() override { return m_pFile != nullptr; }

private:
    FILE* m_pFile = nullptr;
};

// Writing to an archive member is a programming error: traced and dropped.
class CResStream : public CDataStream {
public:
    explicit CResStream(const char* memberName);
    ~CResStream() override;
    CResStream(const CResStream&) = delete;
    CResStream& operator=(const CResStream&) = delete;

    void PutByte(int value) override;
    void PutWord(int value) override;
    void PutBytes(const void* bytes, int count) override;
    int GetByte() override;
    int IsOpen() override { return m_hEntry != -1; }

private:
    int m_hEntry = -1;
};

// Memory the caller owns, `size` bytes from the pointer: reads past the end
// answer -1 (words too), writes past it are refused and remembered.
class CMemStream : public CDataStream {
public:
    CMemStream(void* pointer, size_t size);
    CMemStream(const void* pointer, size_t size);

    void PutByte(int value) override;
    void PutWord(int value) override;
    void PutBytes(const void* bytes, int count) override;
    int GetByte() override;
    int GetWord() override;
    const uint8_t* GetReadWindow(size_t* available) override
    {
        *available = m_nSize - m_nPos;
        return m_pData ? m_pData + m_nPos : nullptr;
    }
    void Skip(size_t count) override { m_nPos += count < m_nSize - m_nPos ? count : m_nSize - m_nPos; }

    size_t GetPosition() const { return m_nPos; }

private:
    uint8_t* m_pWrite;  // null for read-only memory
    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
};
