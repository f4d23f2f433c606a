/*
 * Hands out small integers for pointers by scanning a vector of entries from slot 1 for the first
 * null pointer; a freed handle is therefore soon reused. The ordered variant keeps a second vector
 * of handles beside the entries and sorts it again after each add or removal. Its methods hide the
 * base ones instead of overriding them, so a call made through the base type leaves that order
 * untouched.
 */
#include "client/gfx/HandleTable.h"

#include <algorithm>

// At least 2 slots, because slot 0 is reserved and doubling must have something to work on.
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
    // The count starts at 1 for slot 0: with capacity 2, the first add makes it 2 and the second
    // add grows the table to 4.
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
    // The slot is emptied before the element is freed, so a lookup made from the free function no
    // longer finds it.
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

COrderedHandleTable::COrderedHandleTable(int capacity)
    : CHandleTable(capacity, nullptr), m_order(static_cast<size_t>(GetCapacity()), 0)
{
}

int COrderedHandleTable::Add(void* pointer, DWORD tag)
{
    const int handle = CHandleTable::Add(pointer, tag);
    if (!handle)
        return 0;
    // The base Add grows only the entries, so the order is brought to the same size here.
    if (static_cast<int>(m_order.size()) < GetCapacity())
        m_order.resize(static_cast<size_t>(GetCapacity()), 0);
    for (int place = 1; place < static_cast<int>(m_order.size()); ++place) {
        if (m_order[place] == 0) {
            m_order[place] = handle;
            break;
        }
    }
    Reorder();
    return handle;
}

bool COrderedHandleTable::Remove(int handle)
{
    if (!CHandleTable::Detach(handle))
        return false;
    Forget(handle);
    return true;
}

bool COrderedHandleTable::RemovePointer(const void* pointer)
{
    for (int handle = 1; handle < GetCapacity(); ++handle) {
        if (pointer && Get(handle) == pointer)
            return Remove(handle);
    }
    return false;
}

void COrderedHandleTable::Grow()
{
    CHandleTable::Grow();
    m_order.resize(static_cast<size_t>(GetCapacity()), 0);
}

void* COrderedHandleTable::GetOrdered(int place) const { return Get(GetOrderedHandle(place)); }

int COrderedHandleTable::GetOrderedHandle(int place) const
{
    return place > 0 && place < static_cast<int>(m_order.size()) ? m_order[place] : 0;
}

void COrderedHandleTable::Forget(int handle)
{
    // A removed handle leaves its place free, so the slot can be given out again.
    for (int& h : m_order) {
        if (h == handle)
            h = 0;
    }
    Reorder();
}

void COrderedHandleTable::Reorder()
{
    const int n = static_cast<int>(m_order.size());
    // An exchange sort over places from 1: tags 1, 3, 2 become 3, 1, 2 at i = 2 and 3, 2, 1 at i =
    // 3. A free place counts as tag 0 and sinks behind the nonzero tags.
    for (int i = 1; i < n; ++i) {
        for (int j = 1; j < n; ++j) {
            if (PlaceTag(j) < PlaceTag(i))
                std::swap(m_order[i], m_order[j]);
        }
    }
}
