/*
 * Tests an owning ring list with its iterator, and a table that gives names numeric ids. Adding
 * puts an element next to the head, so iteration meets the newest first, while deletion runs from
 * the oldest. The iterator rests on the head, which has no element, both before the first step and
 * after the last, so the same iterator can go round again.
 */
#include "client/text/ObjectList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// While set, Named's destructor reports here. It must be null again before the vector it points to
// goes out of scope.
std::vector<std::string>* g_pDeleted = nullptr;

class Named : public CListItem {
public:
    explicit Named(std::string name) : m_name(std::move(name)) {}
    ~Named() override
    {
        if (g_pDeleted)
            g_pDeleted->push_back(m_name);
    }
    std::string m_name;
};

std::string NameOf(CListItem* item) { return static_cast<Named*>(item)->m_name; }

TEST(ObjectList, IteratesNewestFirstAndWrapsAfterTheEnd)
{
    CObjectList list;
    ASSERT_EQ(list.Add(new Named("A")), 1);
    list.Add(new Named("B"));
    list.Add(new Named("C"));
    CListIter it(&list);
    std::vector<std::string> seen;
    while (it.Next())
        seen.push_back(NameOf(it.GetCurrent()));
    EXPECT_EQ(seen, (std::vector<std::string>{"C", "B", "A"}));
    // The failed Next leaves the iterator on the head, so the following Next starts over at C.
    EXPECT_EQ(it.GetCurrent(), nullptr);  // back at the head
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(NameOf(it.GetCurrent()), "C");
}

TEST(ObjectList, AddOfNullIsRefused)
{
    CObjectList list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ObjectList, DeleteAllDeletesOldestFirst)
{
    std::vector<std::string> deleted;
    g_pDeleted = &deleted;
    {
        // The inner block ends the list's life before the check, so its destructor does the
        // deleting.
        CObjectList list;
        list.Add(new Named("A"));
        list.Add(new Named("B"));
        list.Add(new Named("C"));
    }
    g_pDeleted = nullptr;
    EXPECT_EQ(deleted, (std::vector<std::string>{"A", "B", "C"}));
}

// The same test as IsB, read the other way: FindNext skips an element on a nonzero answer, while
// FindNextMatch stops there.
int RejectB(CListItem* item, void*) { return NameOf(item) == "B" ? 1 : 0; }
int IsB(CListItem* item, void*) { return NameOf(item) == "B" ? 1 : 0; }
// Returning 0 ends the walk, so the count includes the element that stopped it.
int CountUntilB(CListItem* item, void* user)
{
    ++*static_cast<int*>(user);
    return NameOf(item) == "B" ? 0 : 1;
}

TEST(ObjectList, FiltersSkipOrStopAsTheirCallbacksSay)
{
    CObjectList list;
    list.Add(new Named("A"));
    list.Add(new Named("B"));
    list.Add(new Named("C"));
    CListIter it(&list);
    std::vector<std::string> kept;
    while (it.FindNext(RejectB, nullptr))
        kept.push_back(NameOf(it.GetCurrent()));
    EXPECT_EQ(kept, (std::vector<std::string>{"C", "A"}));

    // The loop above ended at the head, so this search begins at C again and stops at B.
    ASSERT_TRUE(it.FindNextMatch(IsB, nullptr));
    EXPECT_EQ(NameOf(it.GetCurrent()), "B");

    it.Rewind();
    int calls = 0;
    it.ApplyUntil(CountUntilB, &calls);
    EXPECT_EQ(calls, 2);  // C, then B stops it
    EXPECT_EQ(it.GetCurrent(), nullptr);  // the iterator did not move
}

TEST(ObjectList, NodesWithoutElementAreSkipped)
{
    CObjectList list;
    list.Add(new Named("A"));
    CListNode empty;
    empty.InsertAfter(nullptr, list.GetHead());
    CListIter it(&list);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(NameOf(it.GetCurrent()), "A");
    EXPECT_FALSE(it.Next());
    // This node lives on the stack and must be out of the ring before the list's destructor runs.
    empty.Unlink();
    empty.Init();
}

TEST(ObjectList, ANodeUnlinkedByItsOwnerLeavesLaterElementsWhenDeleted)
{
    std::vector<std::string> deleted;
    g_pDeleted = &deleted;
    {
        CObjectList list;
        list.Add(new Named("A"));
        // The owner takes A's node out of the ring and deletes it after B came in.
        CListNode* node = list.GetHead()->m_pNext;
        // Unlinking must mend the neighbours' links at once: B is added while A's node still
        // exists, and the list may not reach A again. A is then deleted by hand and B by the list,
        // each once.
        node->Unlink();
        list.Add(new Named("B"));
        delete node->m_pElement;
        delete node;
        CListIter it(&list);
        ASSERT_TRUE(it.Next());
        EXPECT_EQ(NameOf(it.GetCurrent()), "B");
        EXPECT_FALSE(it.Next());
    }
    g_pDeleted = nullptr;
    EXPECT_EQ(deleted, (std::vector<std::string>{"A", "B"}));
}

// The refused second "fire" uses up no id, so "FIRE" gets 10002. An unknown name gives 0.
TEST(NameTable, GivesIdsFrom10001AndRefusesRepeats)
{
    CNameTable table;
    EXPECT_EQ(table.Add("fire"), 1);
    EXPECT_EQ(table.Add("fire"), 0);
    EXPECT_EQ(table.FindId("fire"), 10001);
    EXPECT_EQ(table.Add("FIRE"), 1);  // case matters
    EXPECT_EQ(table.FindId("FIRE"), 10002);
    EXPECT_EQ(table.FindId("water"), 0);
}

// After the copy, "c" gets 10001, the id "a" already has: ids in a copied table aren't unique.
TEST(NameTable, CopyFromKeepsIdsButNotTheCounter)
{
    CNameTable source;
    source.Add("a");
    source.Add("b");
    source.AddWithId("z", 500);
    CNameTable copy;
    EXPECT_EQ(copy.CopyFrom(source), 0);
    EXPECT_EQ(copy.FindId("a"), 10001);
    EXPECT_EQ(copy.FindId("z"), 500);
    copy.Add("c");
    EXPECT_EQ(copy.FindId("c"), 10001);  // its own counter still starts at 10000
}

}  // namespace
