// Small integer handles for what the display owns: surfaces, lights, pixel
// formats and textures. Handle 0 means none; usable handles run from 1.
#pragma once

#include "platform/Windows.h"

#include <memory>
#include <vector>

class CHandleTable {
public:
    struct Entry {
        void* pointer = nullptr;
        DWORD tag = 0;
    };
    // Frees one element the way the table's variant owns it.
    using FreeFn = void (*)(void* element);

    CHandleTable(int capacity, FreeFn freeElement);
    virtual ~CHandleTable();
    CHandleTable(const CHandleTable&) = delete;
    CHandleTable& operator=(const CHandleTable&) = delete;

    // The first free slot from 1 takes the element (growing first when full); 0
    // when no slot was free.
    int Add(void* pointer, DWORD tag);
    void* Get(int handle) const;
    DWORD GetTag(int handle) const;
    // Frees the element; false for a handle outside 1..capacity-1 or an empty slot.
    bool Remove(int handle);
    // Doubles the capacity; entries keep their handles.
    void Grow();
    // Clear an entry without freeing its element (the caller keeps it).
    bool RemovePointer(const void* pointer);
    bool Detach(int handle);

    int GetCapacity() const { return static_cast<int>(m_entries.size()); }
    // Counts the reserved slot 0 with the used ones.
    int GetCount() const { return m_nCount; }

private:
    std::vector<Entry> m_entries;
    int m_nCount = 1;
    FreeFn m_freeElement;
};

// A table whose elements are T objects it owns.
template <class T>
class CHandleTableOf : public CHandleTable {
public:
    explicit CHandleTableOf(int capacity) : CHandleTable(capacity, [](void* p) { delete static_cast<T*>(p); }) {}
    int Add(std::unique_ptr<T> element, DWORD tag)
    {
        int handle = CHandleTable::Add(element.get(), tag);
        if (handle)
            element.release();
        return handle;
    }
    T* Get(int handle) const { return static_cast<T*>(CHandleTable::Get(handle)); }
};

// A table that also keeps its handles ordered by tag, the largest first. Its
// elements are not owned: removing only forgets them.
class COrderedHandleTable : public CHandleTable {
public:
    explicit COrderedHandleTable(int capacity);

    int Add(void* pointer, DWORD tag);
    bool Remove(int handle);
    bool RemovePointer(const void* pointer);
    void Grow();

    // The pointer at place k (1..capacity-1) of the order; null for a free place.
    void* GetOrdered(int place) const;
    int GetOrderedHandle(int place) const;

private:
    void Forget(int handle);
    void Reorder();
    DWORD PlaceTag(int place) const { return m_order[place] ? GetTag(m_order[place]) : 0; }

    std::vector<int> m_order;  // handles; 0 marks a free place
};
