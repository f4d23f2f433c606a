/*
 * Implements a circular doubly linked list that owns its elements, a cursor over it, and a name
 * table built on both. The list's head node carries no element and marks both ends, so insertion
 * and removal need no special case for the first or last node. The name table keeps its entries in
 * the list and a text-to-id map beside it, so each addition must update both.
 */
#include "client/text/ObjectList.h"

#include <cstring>
#include <new>

void CListNode::Init()
{
    m_pElement = nullptr;
    m_pNext = this;
    m_pPrev = this;
}

CListNode* CListNode::InsertAfter(CListItem* element, CListNode* node)
{
    m_pElement = element;
    m_pPrev = node;
    m_pNext = node->m_pNext;
    // The old successor is fixed before node->m_pNext is overwritten, as it is reached through
    // that link.
    node->m_pNext->m_pPrev = this;
    node->m_pNext = this;
    return this;
}

void CListNode::Unlink()
{
    if (m_pNext && m_pPrev) {
        m_pPrev->m_pNext = m_pNext;
        m_pNext->m_pPrev = m_pPrev;
    }
}

CListNode::~CListNode()
{
    // A node its owner already unlinked keeps stale links: following them again
    // would cut out whatever has been linked between its old neighbours since.
    if (m_pNext && m_pPrev && m_pPrev->m_pNext == this && m_pNext->m_pPrev == this)
        Unlink();
}

CObjectList::~CObjectList() { DeleteAll(); }

// Inserts right behind the head, so the newest element comes first. On 0 the list has not taken
// the element and the caller still owns it.
int CObjectList::Add(CListItem* element)
{
    if (!element)
        return 0;
    CListNode* node = new (std::nothrow) CListNode;
    if (!node)
        return 0;
    node->InsertAfter(element, &m_Head);
    return 1;
}

void CObjectList::DeleteAll()
{
    while (!IsEmpty()) {
        // Starts from the back, deleting the oldest element first.
        CListNode* last = m_Head.m_pPrev;
        delete last->m_pElement;
        last->m_pElement = nullptr;
        delete last;  // unlinks itself
    }
}

CListIter::CListIter(CObjectList* list) : m_pList(list), m_pCurrent(list->GetHead()) {}

void CListIter::Rewind() { m_pCurrent = m_pList->GetHead(); }

// Searches from behind the cursor for an accepted element. When none is left the cursor returns to
// the head, so the next call starts over.
template <typename Accept>
bool CListIter::Advance(Accept accept)
{
    CListNode* head = m_pList->GetHead();
    for (CListNode* node = m_pCurrent->m_pNext; node != head; node = node->m_pNext) {
        if (node->m_pElement && accept(node->m_pElement)) {
            m_pCurrent = node;
            return true;
        }
    }
    m_pCurrent = head;
    return false;
}

// Here 0 from the callback means a match, as with strcmp; FindNextMatch takes nonzero instead.
bool CListIter::FindNext(ListCallback callback, void* user)
{
    return Advance([&](CListItem* e) { return callback(e, user) == 0; });
}

bool CListIter::Next()
{
    return Advance([](CListItem*) { return true; });
}

bool CListIter::FindNextMatch(ListCallback callback, void* user)
{
    return Advance([&](CListItem* e) { return callback(e, user) != 0; });
}

bool CListIter::Next2() { return CListIter::Next(); }

// Stops at the first callback that returns 0 and leaves the cursor alone. The callback must not
// remove the node being visited, because its next link is read afterwards.
void CListIter::ApplyUntil(ListCallback callback, void* user)
{
    CListNode* head = m_pList->GetHead();
    for (CListNode* node = head->m_pNext; node != head; node = node->m_pNext)
        if (node->m_pElement && callback(node->m_pElement, user) == 0)
            return;
}

void CListIter::ApplyUntil2(ListCallback callback, void* user) { CListIter::ApplyUntil(callback, user); }

CNameEntry::CNameEntry(const char* text, uint16_t id) : m_wId(id) { m_Name.Assign(text); }

CNameEntry::CNameEntry(const CNameEntry& entry) : CListItem(), m_wId(entry.m_wId) { m_Name.Copy(entry.m_Name); }

CNameTable::CNameTable() : m_Iter(&m_List) {}

// 0 means not found; a null text is looked up as an empty one.
uint16_t CNameTable::FindId(const char* text)
{
    auto found = m_Index.find(std::string_view(text ? text : ""));
    return found == m_Index.end() ? 0 : found->second;
}

void CNameTable::Index(const CNameEntry* entry)
{
    // For a repeated text the latest entry's id replaces the earlier one.
    m_Index.insert_or_assign(std::string(entry->GetName().GetText()), entry->GetId());
}

int CNameTable::Add(const char* text)
{
    uint16_t id = static_cast<uint16_t>(m_wNextId + 1);
    if (!AddWithId(text, id))
        return 0;
    // Advances only on success: with the counter at 4, a new name gets 5, while a duplicate leaves
    // it at 4.
    m_wNextId = id;
    return 1;
}

int CNameTable::AddWithId(const char* text, uint16_t id)
{
    if (FindId(text) != 0)
        return 0;
    CNameEntry* entry = new (std::nothrow) CNameEntry(text, id);
    if (!entry)
        return 0;
    if (!m_List.Add(entry)) {
        // The list did not take the entry, so it is freed here.
        delete entry;
        return 0;
    }
    Index(entry);
    return 1;
}

// Unlike AddWithId, this does not check for an existing name.
int CNameTable::AddEntry(CNameEntry* entry)
{
    if (m_List.Add(entry))
        Index(entry);
    return 1;
}

// Adds copies with their original ids to what is already here. As each goes to the front, they end
// up in reverse order.
int CNameTable::CopyFrom(CNameTable& other)
{
    CListIter iter(&other.m_List);
    while (iter.Next()) {
        auto* entry = static_cast<CNameEntry*>(iter.GetCurrent());
        CNameEntry* copy = new (std::nothrow) CNameEntry(*entry);
        if (copy && !m_List.Add(copy))
            delete copy;
        else if (copy)
            Index(copy);
    }
    return 0;
}
