// One pass of the manager over its pools: elements and pools sharing a quad each draw
// their own frame, whether the one before drew the same frame or another, and a texture
// set on the quad between passes is replaced by the element's own again.
#include "tests/skills/EffectFixture.h"

using namespace effecttest;

namespace {

class EffectPass : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        m_layer->SetWorldDrawn(1);
    }
    // The frame indexes drawn by one pass, in draw order.
    std::vector<int> Pass(const OwnSet& set)
    {
        std::vector<int> shown;
        for (const Drawn& d : Frame([&] { m_mgr->UpdateEffects(); }))
            shown.push_back(IndexIn(set.list, d.handle));
        return shown;
    }
};

TEST_F(EffectPass, ElementsSharingAQuadEachDrawTheirOwnFrame)
{
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(10);
    auto& pool = m_mgr->GetPools().gumgang;
    for (int i : {0, 1, 3})
        pool[size_t(i)].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{0, 0, 0}));
    // A later start sits between elements one frame on: same, same, other, same again.
    pool[2].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{1, 1, 0, 1}));
}

TEST_F(EffectPass, AQuadRetexturedBetweenPassesShowsTheElementsFrameAgain)
{
    // The failure cloud steps every 140 ms: at 41 ms a frame it shows frame 1 three times.
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(4);
    auto& pool = m_mgr->GetPools().warrior3;
    pool[0].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{0}));
    EXPECT_EQ(Pass(*set), (std::vector<int>{1}));
    set->First()->SetTexture(set->list[3]);
    EXPECT_EQ(Pass(*set), (std::vector<int>{1}));
}

TEST_F(EffectPass, PoolsSharingAQuadDrawTheirOwnFrames)
{
    // Healing, heal-other and big heal draw through one slot's quad one pool after the other.
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(10);
    auto& p = m_mgr->GetPools();
    p.priest3[0].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{0}));
    p.priest4[0].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{1, 0}));
    p.priest5[0].Start(m_mgr.get(), a, set->First(), set->list);
    p.priest3[1].Start(m_mgr.get(), a, set->First(), set->list);
    EXPECT_EQ(Pass(*set), (std::vector<int>{2, 0, 1, 0}));
}

}  // namespace
