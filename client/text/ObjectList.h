// The client's owning ring list of CListItem objects, its iterator with filter
// callbacks, and a name table that gives names 16-bit ids.
#pragma once

#include "client/text/StrBuf.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

class CListItem {
public:
    virtual ~CListItem() = default;
    // Non-zero: lists that honour it pass the item over. No item hides itself.
    virtual int IsHidden() const { return 0; }
};

// A ring of nodes closed by a sentinel head whose element is null.
class CListNode {
public:
    CListNode() { Init(); }
    ~CListNode();
    CListNode(const CListNode&) = delete;
    CListNode& operator=(const CListNode&) = delete;

    void Init();
    // Stores the element and links this node right after `node`.
    CListNode* InsertAfter(CListItem* element, CListNode* node);
    // Lets the neighbours point to each other; the node's own links stay.
    void Unlink();

    CListItem* m_pElement = nullptr;
    CListNode* m_pNext = nullptr;
    CListNode* m_pPrev = nullptr;
};

// Owns its elements: DeleteAll and the destructor delete them.
class CObjectList {
public:
    CObjectList() = default;
    virtual ~CObjectList();
    CObjectList(const CObjectList&) = delete;
    CObjectList& operator=(const CObjectList&) = delete;

    // Inserts at the front; 0 for a null element or when no node can be made.
    virtual int Add(CListItem* element);
    // Deletes from the back, so the oldest element goes first.
    void DeleteAll();
    bool IsEmpty() const { return m_Head.m_pNext == &m_Head; }
    CListNode* GetHead() { return &m_Head; }

private:
    CListNode m_Head;
};

// Return 0 to accept an element (FindNext) or to stop (ApplyUntil).
using ListCallback = int (*)(CListItem* element, void* user);

class CListIter {
public:
    explicit CListIter(CObjectList* list);
    virtual ~CListIter() = default;

    virtual void Rewind();
    virtual bool FindNext(ListCallback callback, void* user);
    virtual bool Next();
    virtual bool FindNextMatch(ListCallback callback, void* user);
    virtual bool Next2();
    virtual void ApplyUntil(ListCallback callback, void* user);
    virtual void ApplyUntil2(ListCallback callback, void* user);
    CListItem* GetCurrent() const { return m_pCurrent->m_pElement; }

protected:
    // Moves to the next node with an element for which accept() holds; false
    // (and back at the head) at the end.
    template <typename Accept> bool Advance(Accept accept);

    CObjectList* m_pList;
    CListNode* m_pCurrent;
};

class CNameEntry : public CListItem {
public:
    CNameEntry(const char* text, uint16_t id);
    explicit CNameEntry(const CNameEntry& entry);
    uint16_t GetId() const { return m_wId; }
    const CStrBuf& GetName() const { return m_Name; }

private:
    CStrBuf m_Name;
    uint16_t m_wId;
};

// Names compared byte for byte; ids from Add start at 10001; 0 means not found.
// An index beside the list answers FindId without walking it.
class CNameTable {
public:
    CNameTable();
    uint16_t FindId(const char* text);
    // The id the last Add gave (10000 before the first).
    uint16_t GetLastId() const { return m_wNextId; }
    int Add(const char* text);
    int AddWithId(const char* text, uint16_t id);
    int AddEntry(CNameEntry* entry);
    int CopyFrom(CNameTable& other);

private:
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    // Records an entry just linked in: the newest entry of a name is the one found.
    void Index(const CNameEntry* entry);

    uint16_t m_wNextId = 10000;
    CObjectList m_List;
    CListIter m_Iter;
    std::unordered_map<std::string, uint16_t, NameHash, std::equal_to<>> m_Index;
};
