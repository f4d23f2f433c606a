/*
 * Keeps pending command ids in a ring; one slot stays unused, so equal indexes can only mean an
 * empty queue.
 */
#include "client/ui/CommandQueue.h"

CCommandQueue g_CommandQueue;

int CCommandQueue::PushCommand(int id)
{
    int next = (m_nWrite + 1) % kSize;
    if (next == m_nRead)
        return id;
    m_anEntries[m_nWrite] = id;
    m_nWrite = next;
    return id;
}

int CCommandQueue::PopCommand()
{
    if (m_nRead == m_nWrite)
        return -1;
    int id = m_anEntries[m_nRead];
    m_nRead = (m_nRead + 1) % kSize;
    return id;
}
