/*
 * Bytes enter at the tail as copied buffers and leave from the head, whole or in part. The byte
 * total follows each push, consume and clear, so it is read without walking the queue.
 */
#include "platform/SockBuffer.h"

#include <algorithm>
#include <cstring>

CSockBuffer::CSockBuffer(const void* data, int length)
{
    if (data && length > 0) {
        const BYTE* p = static_cast<const BYTE*>(data);
        m_Data.assign(p, p + length);
    }
}

CSockBuffer::~CSockBuffer() = default;

int CSockBuffer::Consume(int n)
{
    if (n <= 0)
        return GetLength();
    // With 10 bytes held, taking 4 moves the start to 4 and returns 6; taking 10 or more empties
    // the buffer.
    if (n < GetLength()) {
        m_nStart += static_cast<size_t>(n);
    } else {
        m_Data.clear();
        m_nStart = 0;
    }
    return GetLength();
}

bool CSockBufferQueue::PushCopy(const void* data, int length)
{
    if (!data || length < 1)
        return false;
    m_Buffers.push_back(std::make_unique<CSockBuffer>(data, length));
    m_nBytes += static_cast<size_t>(length);
    return true;
}

void CSockBufferQueue::ConsumeHead(int n)
{
    if (m_Buffers.empty())
        return;
    CSockBuffer& head = *m_Buffers.front();
    int before = head.GetLength();
    int left = head.Consume(n);
    // Subtracts what really went, not n: asking 10 of a 6-byte head lowers the total by 6.
    m_nBytes -= static_cast<size_t>(before - left);
    if (left == 0)
        m_Buffers.pop_front();
}

int CSockBufferQueue::TakeBytes(void* destination, int count)
{
    BYTE* out = static_cast<BYTE*>(destination);
    int copied = 0;
    while (copied < count && !m_Buffers.empty()) {
        CSockBuffer& head = *m_Buffers.front();
        // PushCopy refuses empty buffers, so n is at least 1 and the loop advances.
        int n = std::min(count - copied, head.GetLength());
        std::memcpy(out + copied, head.GetData(), static_cast<size_t>(n));
        copied += n;
        ConsumeHead(n);
    }
    return copied;
}

int CSockBufferQueue::Clear()
{
    int n = static_cast<int>(m_Buffers.size());
    m_Buffers.clear();
    m_nBytes = 0;
    return n;
}
