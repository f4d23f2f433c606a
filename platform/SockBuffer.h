// The data buffers of a socket window and the queue they wait in. Both programs'
// socket windows (the client's and the updater's) keep their send and receive
// queues in these.
#pragma once

#include "platform/Afx.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

// A block of bytes it owns, with its current length.
class CSockBuffer : public CObject {
public:
    // Copies the data; the data must not be null and the length must be positive.
    CSockBuffer(const void* data, int length);
    ~CSockBuffer() override;

    const BYTE* GetData() const { return m_Data.data() + m_nStart; }
    int GetLength() const { return static_cast<int>(m_Data.size() - m_nStart); }

private:
    // Only through the queue, which keeps the count of its bytes.
    friend class CSockBufferQueue;
    // Drops the first n bytes; returns the remaining length.
    int Consume(int n);

    std::vector<BYTE> m_Data;
    // Consumed bytes are skipped rather than moved: the rest stays where it is.
    size_t m_nStart = 0;
};

// Buffers oldest first.
class CSockBufferQueue {
public:
    bool IsEmpty() const { return m_Buffers.empty(); }
    int GetCount() const { return static_cast<int>(m_Buffers.size()); }
    // Total bytes waiting in all buffers.
    size_t GetByteCount() const { return m_nBytes; }

    // A copy of the bytes as a new buffer at the tail; false for null or length < 1.
    bool PushCopy(const void* data, int length);
    CSockBuffer* Head() const { return m_Buffers.empty() ? nullptr : m_Buffers.front().get(); }
    // Drops n bytes of the head buffer, removing it when it is used up.
    void ConsumeHead(int n);
    // Copies up to `count` bytes from the head buffers, consuming them; returns
    // the bytes copied.
    int TakeBytes(void* destination, int count);
    // Deletes every buffer; returns how many there were.
    int Clear();

private:
    std::deque<std::unique_ptr<CSockBuffer>> m_Buffers;
    // Kept as buffers come and go: the socket windows ask for it on every read.
    size_t m_nBytes = 0;
};
