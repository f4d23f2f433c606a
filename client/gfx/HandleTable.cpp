#include "client/gfx/HandleTable.h"

#include <algorithm>

CHandleTable::CHandleTable(int capacity, FreeFn freeElement)
    : m_entries(static_cast<size_t>(std::max(capacity, 2))), m_freeElement(freeElement)
{
}

CHandleTable::~CHandleTable()
{
    for (Entry& entry : m_entries) {
        if (entry.pointer && m_freeElement)
            m_freeElement(entry.pointer);
        entry = {};
    }
}

int CHandleTable::Add(void* pointer, DWORD tag)
{
    if (m_nCount >= GetCapacity())
        Grow();
    for (int handle = 1; handle < GetCapacity(); ++handle) {
        Entry& entry = m_entries[handle];
        if (!entry.pointer) {
            entry = {pointer, tag};
            ++m_nCount;
            return handle;
        }
    }
    return 0;
}

void* CHandleTable::Get(int handle) const
{
    return handle > 0 && handle < GetCapacity() ? m_entries[handle].pointer : nullptr;
}

DWORD CHandleTable::GetTag(int handle) const
{
    return handle > 0 && handle < GetCapacity() ? m_entries[handle].tag : 0;
}

bool CHandleTable::Remove(int handle)
{
    if (handle < 1 || handle >= GetCapacity() || !m_entries[handle].pointer)
        return false;
    void* element = m_entries[handle].pointer;
    m_entries[handle] = {};
    --m_nCount;
    if (m_freeElement)
        m_freeElement(element);
    return true;
}

void CHandleTable::Grow() { m_entries.resize(m_entries.size() * 2); }

bool CHandleTable::RemovePointer(const void* pointer)
{
    for (int handle = 1; handle < GetCapacity(); ++handle) {
        if (pointer && m_entries[handle].pointer == pointer) {
            m_entries[handle] = {};
            --m_nCount;
            return true;
        }
    }
    return false;
}

bool CHandleTable::Detach(int handle)
{
    if (handle < 1 || handle >= GetCapacity() || !m_entries[handle].pointer)
        return false;
    m_entries[handle] = {};
    --m_nCount;
    return true;
}
