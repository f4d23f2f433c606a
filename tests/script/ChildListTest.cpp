// The children of a composite: order of addition, hidden children passed over,
// the newest taken out first.
#include "client/script/ScriptNode.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A child whose hidden answer is fixed when it is made and which counts its own deletion, so a
// test can see who owned it. The counter must outlive the leaf.
class TestLeaf : public CScriptNode {
public:
    explicit TestLeaf(int hidden = 0, int* deleted = nullptr) : CScriptNode(1), m_hidden(hidden), m_deleted(deleted) {}
    ~TestLeaf() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    int IsHidden() const override { return m_hidden; }

private:
    int m_hidden;
    int* m_deleted;
};

TEST(ChildList, GetChildCountsInOrderAndPassesOverHiddenChildren)
{
    int deleted = 0;
    {
        // The inner scope ends both owners before the count is read: newest deletes b, then the
        // list deletes a and hidden, three in all.
        CChildList list;
        auto* a = new TestLeaf(0, &deleted);
        auto* hidden = new TestLeaf(1, &deleted);
        auto* b = new TestLeaf(0, &deleted);
        list.Add(a);
        list.Add(nullptr);  // ignored
        list.Add(hidden);
        list.Add(b);
        EXPECT_EQ(list.GetCount(), 3);
        EXPECT_EQ(list.GetChild(0), a);
        EXPECT_EQ(list.GetChild(1), b) << "the hidden child is passed over";
        EXPECT_EQ(list.GetChild(2), nullptr);
        EXPECT_EQ(list.GetChild(-1), nullptr);
        // At counts hidden children too, so index 1 is the hidden one here and b for GetChild.
        EXPECT_EQ(list.At(1), hidden);

        std::unique_ptr<CScriptNode> newest(list.PopNewest());
        EXPECT_EQ(newest.get(), b);
        EXPECT_EQ(list.GetCount(), 2);
        // Two children remain but one is hidden, so index 1 is already past the end for GetChild.
        EXPECT_EQ(list.GetChild(1), nullptr);
    }
    EXPECT_EQ(deleted, 3) << "the list deletes what it holds; the popped child its new owner";
}

TEST(ChildList, OneChildAndManyGrowAndEmptyPopsNothing)
{
    CChildList list;
    EXPECT_EQ(list.PopNewest(), nullptr);
    TestLeaf* leaves[40];
    for (int i = 0; i < 40; ++i) {
        leaves[i] = new TestLeaf;
        list.Add(leaves[i]);
        ASSERT_EQ(list.GetChild(i), leaves[i]) << i;
    }
    EXPECT_EQ(list.GetChild(0), leaves[0]) << "growing keeps the order";
    for (int i = 39; i >= 0; --i) {
        // The popped child is deleted at the end of this pass, so its pointer is compared before
        // that.
        std::unique_ptr<CScriptNode> popped(list.PopNewest());
        EXPECT_EQ(popped.get(), leaves[i]) << i;
    }
    EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
