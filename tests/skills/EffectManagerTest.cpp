// The effect manager: the slot table and its loading (missing and short members,
// the four empty slots), first free elements, full pools, the balloon order and
// reuse, the clears, and nothing stepping before the world is drawn.
#include "tests/skills/EffectFixture.h"

#include "client/shell/FrameState.h"

#include <algorithm>
#include <random>

using namespace effecttest;

namespace {

class Manager : public EffectTest {};

// Each pair is a slot and the number of frames its set must yield. Slots 1, 3, 25 and 26 are left
// out because the next test expects them to be empty.
TEST_F(Manager, LoadsEverySlotWithItsFrameCount)
{
    LoadSets();
    const std::pair<int, int> counts[] = {{0, 20}, {2, 20}, {4, 20},  {5, 10},  {6, 10},  {7, 10},  {8, 10},
                                          {9, 25}, {10, 14}, {11, 10}, {12, 1},  {13, 10}, {14, 10}, {15, 10},
                                          {16, 20}, {17, 20}, {18, 10}, {19, 10}, {20, 3},  {21, 20}, {22, 20},
                                          {23, 6},  {29, 1}};
    for (auto [slot, n] : counts) {
        EXPECT_NE(m_mgr->GetSlotQuad(slot), nullptr) << slot;
        EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(slot)), n) << slot;
    }
    // A member that fails to load is reported in a message box, so an empty log means that each
    // one was found.
    EXPECT_TRUE(BoxLines().empty());
}

// An empty slot still has a set object, but no quad and no frames. Starting an effect on it
// therefore succeeds with 1, and the first update ends the effect without drawing.
TEST_F(Manager, TheFourUnloadedSlotsAreEmptySetsWhoseEffectsEndAtOnce)
{
    LoadSets();
    for (int slot : {1, 3, 25, 26}) {
        EXPECT_NE(m_mgr->GetSlotSet(slot), nullptr) << slot;
        EXPECT_EQ(m_mgr->GetSlotQuad(slot), nullptr) << slot;
        EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(slot)), 0) << slot;
    }
    CCharObj* a = Char(1, 300, 300);
    CCharObj* b = Char(4001, 400, 300);
    ASSERT_EQ(m_mgr->StartElectHand(a, b), 1);
    ASSERT_EQ(m_mgr->StartWarriorEffect1(a, b), 1);
    ASSERT_EQ(m_mgr->StartEsperEffect5(a), 1);
    ASSERT_EQ(m_mgr->StartPriestEffect8(a), 1);
    // UpdateEffects steps nothing until the world counts as drawn; without this call the four
    // effects would still be active below.
    m_layer->SetWorldDrawn(1);
    // The recorder can name a texture only if its quad is watched. Unwatched pointer quads would
    // keep handle 0, slip through WithoutPointer and make the frame look non-empty. The call must
    // follow LoadSets, since it collects the loaded quads.
    WatchSlots();
    const auto drawn = WithoutPointer(Frame([&] { m_mgr->UpdateEffects(); }));
    EXPECT_TRUE(drawn.empty());
    auto& p = m_mgr->GetPools();
    EXPECT_FALSE(p.electHand[0].IsActive());
    EXPECT_FALSE(p.warrior1[0].IsActive());
    EXPECT_FALSE(p.esper5[0].IsActive());
    EXPECT_FALSE(p.priest8[0].IsActive());
    // The character's state bit outlasts the effect: ending on an empty set does not clear it.
    EXPECT_TRUE(a->m_nStateBits & CCharObj::kBitWarriorEffect);
}

// The dropped members belong to slots 0 and 29. Each is reported with one line, and slot 4 still
// gets its 20 frames, so a failed member does not stop the loading of the others.
TEST_F(Manager, AMissingMemberIsReportedAndLeavesOnlyItsSetEmpty)
{
    LoadSets({}, {"gihap.eff", "night.eff"});
    EXPECT_EQ(m_mgr->GetSlotQuad(0), nullptr);
    EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(0)), 0);
    EXPECT_EQ(m_mgr->GetSlotQuad(29), nullptr);
    EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(4)), 20);
    EXPECT_EQ(BoxLines().size(), 2u);
    // Its effect draws nothing and ends.
    CCharObj* a = Char(1, 300, 300);
    ASSERT_EQ(m_mgr->StartGumgang(a), 1);
    m_layer->SetWorldDrawn(1);
    Frame([&] { m_mgr->UpdateEffects(); });
    EXPECT_FALSE(m_mgr->GetPools().gumgang[0].IsActive());
}

// The frame count comes from the file and not from the slot: with five frames, slot 4 lists 5
// instead of its usual 20. The other file holds three bytes for an 8 by 8 frame, which yields no
// frame and therefore no quad.
TEST_F(Manager, AShortOrDamagedMemberGivesAShorterOrEmptyList)
{
    sample::EffectSetLook healing{"healing.eff", 5, 32, 0, 255, 0, 1};
    LoadSets({{"healing.eff", sample::MakeEffectSet(healing)},
              {"bantan.eff", writers::EffFileRaw(8, 8, {writers::Bytes(3, 1)})}});
    EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(4)), 5);
    EXPECT_NE(m_mgr->GetSlotQuad(4), nullptr);
    EXPECT_EQ(CountFrames(m_mgr->GetSlotFrames(10)), 0);
    EXPECT_EQ(m_mgr->GetSlotQuad(10), nullptr);
}

// A starter searches from the front of its pool. With 37 and 80 freed in a full pool, the next
// start takes 37 and leaves 80 free; with nothing free it returns 0 and replaces no running
// effect.
TEST_F(Manager, StartersTakeTheFirstFreeElementAndAFullPoolStartsNothing)
{
    LoadSets();
    CCharObj* a = Char(1, 300, 300);
    auto& pool = m_mgr->GetPools().gumgang;
    for (int i = 0; i < CEffectManager::kPoolSize; ++i)
        ASSERT_EQ(m_mgr->StartGumgang(a), 1) << i;
    EXPECT_EQ(m_mgr->StartGumgang(a), 0);
    pool[37].Deactivate();
    pool[80].Deactivate();
    EXPECT_EQ(m_mgr->StartGumgang(a), 1);
    EXPECT_TRUE(pool[37].IsActive());
    EXPECT_FALSE(pool[80].IsActive());
}

// Both pools hold 12 elements, so one loop fills them together. A further start returns null and
// the caller gets no effect, which means that callers must check the result.
TEST_F(Manager, ThirteenthDamageNumberAndTrailAreDropped)
{
    CSpriteFrame frame;
    for (int i = 0; i < CEffectManager::kDamageCount; ++i) {
        EXPECT_NE(m_mgr->StartDamageEffect(0, 0, -i, 0, nullptr), nullptr);
        EXPECT_NE(m_mgr->StartTrail(0, 0, 10, 10, &frame), nullptr);
    }
    EXPECT_EQ(m_mgr->StartDamageEffect(0, 0, 5, 0, nullptr), nullptr);
    EXPECT_EQ(m_mgr->StartTrail(0, 0, 10, 10, &frame), nullptr);
    EXPECT_EQ(m_mgr->StartTrail(0, 0, 10, 10, nullptr), nullptr);
}

TEST_F(Manager, NothingStepsOrDrawsBeforeTheWorldIsDrawn)
{
    LoadSets();
    CCharObj* a = Char(1, 300, 300);
    m_mgr->StartGumgang(a);
    WatchSlots();
    // The result is checked unfiltered, because before the world is drawn the pass leaves out even
    // the mouse pointer.
    auto drawn = Frame([&] { m_mgr->UpdateEffects(); });
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(m_mgr->GetPools().gumgang[0].GetIndex(), 0);
    m_layer->SetWorldDrawn(1);
    // From here on the pointer is drawn as well, so it is filtered out to leave the single quad of
    // the effect.
    drawn = WithoutPointer(Frame([&] { m_mgr->UpdateEffects(); }));
    EXPECT_EQ(drawn.size(), 1u);
}

// The two clears together end skill effects, damage numbers and balloons and forget the failed
// ability use, while a running trail stays active. The checks come after both calls, so they do
// not tell which of the two clears what.
TEST_F(Manager, ClearsAtAMapTransitionLeaveTheTrails)
{
    LoadSets();
    CCharObj* a = Char(1, 300, 300);
    CCharObj* b = Char(4001, 400, 300);
    CSpriteFrame frame;
    m_mgr->StartGumgang(a);
    m_mgr->StartEsperEffect4(a, b);
    m_mgr->StartBurrow(300, 300, a);
    m_mgr->StartDamageEffect(0, 0, -3, 0, b);
    m_mgr->ShowBalloon(a, "hello", 100);
    CTrailEffect* trail = m_mgr->StartTrail(0, 0, 100, 0, &frame);
    // Non-zero values are stored so that the zeros read afterwards show a real reset.
    m_mgr->GetWorld()->SetFailedUse(1, 2);
    m_mgr->ClearTextEffects();
    m_mgr->ClearSkillEffects();
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedId(), 0);
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedAbility(), 0);
    auto& p = m_mgr->GetPools();
    EXPECT_FALSE(p.gumgang[0].IsActive());
    EXPECT_FALSE(p.esper4[0].IsActive());
    EXPECT_FALSE(p.burrow[0].IsActive());
    EXPECT_FALSE(m_mgr->GetDamageEffect(0).IsActive());
    EXPECT_FALSE(m_mgr->GetBalloon(0).IsActive());
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->IsActive());
}

// SortBalloons returns the number of active balloons and fills a list of pool indices. Depths 300,
// 50, 10 and 10 give 5, 900, 0, 901: the two balloons at depth 10 keep their pool order, so 0
// comes before 901.
TEST_F(Manager, BalloonsDrawGreatestDepthFirstTiesInPoolOrder)
{
    for (int i : {0, 5, 900, 901})
        m_mgr->GetBalloon(i).Start(m_mgr.get(), Char(i + 1, 0, 0), "x", 100);
    m_mgr->GetBalloon(0).SetDepth(10);
    m_mgr->GetBalloon(5).SetDepth(300);
    m_mgr->GetBalloon(900).SetDepth(50);
    m_mgr->GetBalloon(901).SetDepth(10);
    EXPECT_EQ(m_mgr->SortBalloons(), 4);
    const int* order = m_mgr->GetBalloonOrder();
    EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{5, 900, 0, 901}));
}

// Compares the manager's order with std::stable_sort on random input. The fixed seed repeats the
// same case on each run.
TEST_F(Manager, BalloonOrderEqualsAStableSortByDescendingDepth)
{
    std::mt19937 rng(7);
    std::vector<std::pair<int, int>> keys;
    for (int i = 0; i < CEffectManager::kBalloonCount; ++i) {
        // About a third of the elements stay inactive, so the sort also has to skip gaps in the
        // pool.
        if (rng() % 3 == 0)
            continue;
        CTextBalloon& b = m_mgr->GetBalloon(i);
        b.Start(m_mgr.get(), nullptr, "x", 100);
        // With just 40 possible depths for hundreds of balloons, ties are common, and those are
        // what a sort that is not stable would get wrong.
        const int depth = int(rng() % 40);
        b.SetDepth(depth);
        // Keys are added in rising pool index, so the stable sort leaves equal depths in pool
        // order.
        keys.push_back({depth, i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](auto& a, auto& b) { return a.first > b.first; });
    ASSERT_EQ(m_mgr->SortBalloons(), int(keys.size()));
    for (size_t k = 0; k < keys.size(); ++k)
        ASSERT_EQ(m_mgr->GetBalloonOrder()[k], keys[k].second) << k;
}

TEST_F(Manager, ASecondLineOfOneSpeakerRestartsItsBalloon)
{
    CCharObj* a = Char(1, 300, 300);
    EXPECT_EQ(a->GetBalloon(), nullptr);
    CTextBalloon* first = m_mgr->ShowBalloon(a, "one", 100);
    ASSERT_NE(first, nullptr);
    // The speaker keeps its latest balloon, which the next line restarts.
    EXPECT_EQ(a->GetBalloon(), first);
    // Null does not mean failure here: the speaker's running balloon was restarted with the new
    // text and style, and no new element was taken.
    EXPECT_EQ(m_mgr->ShowBalloon(a, "two", 101), nullptr);
    EXPECT_EQ(a->GetBalloon(), first);
    int active = 0;
    // Counts over the whole pool, since a second balloon for the same speaker could sit in any
    // element.
    for (int i = 0; i < CEffectManager::kBalloonCount; ++i)
        active += m_mgr->GetBalloon(i).IsActive() && m_mgr->GetBalloon(i).GetCharacter() == a;
    EXPECT_EQ(active, 1);
    EXPECT_STREQ(first->GetLine1(), "two");
    EXPECT_EQ(first->GetStyle(), 101);
}

// After its balloon ends, a still remembers the element, which b then receives as the first free
// one. Before restarting a remembered balloon, the manager must therefore make sure that it still
// belongs to the speaker; otherwise "again" would overwrite "from b".
TEST_F(Manager, AnEndedBalloonNowAnotherSpeakersIsNotStolen)
{
    CCharObj* a = Char(1, 300, 300);
    CCharObj* b = Char(2, 300, 300);
    CTextBalloon* first = m_mgr->ShowBalloon(a, "from a", 100);
    first->Deactivate();
    // The freed element goes to b; a's next line must take another one.
    ASSERT_EQ(m_mgr->ShowBalloon(b, "from b", 100), first);
    EXPECT_EQ(b->GetBalloon(), first);
    CTextBalloon* second = m_mgr->ShowBalloon(a, "again", 100);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(a->GetBalloon(), second);
    EXPECT_STREQ(first->GetLine1(), "from b");
    EXPECT_EQ(first->GetCharacter(), b);
}

// These sets are loaded apart from the slot table: LoadSets is not called, and the burrow hole has
// its own load call.
TEST_F(Manager, TheSampleSwordEnergyAndBurrowHoleSetsHoldTheirFrames)
{
    std::vector<sample::SampleMember> members;
    sample::AddEffectMembers(members);
    std::map<std::string, writers::Bytes> files;
    for (const auto& m : members)
        files[m.name] = m.make();
    spritetest::TempArchive archive(files);
    CE2fSprite gumgi, kaegum;
    // Load returns 0 on success.
    EXPECT_EQ(gumgi.Load("data\\gumgi.e2f"), 0);
    EXPECT_EQ(kaegum.Load("data\\kaegum.e2f"), 0);
    EXPECT_EQ(gumgi.GetCount(), 80);
    EXPECT_EQ(kaegum.GetCount(), 80);
    m_mgr->LoadBurrowHole();
    // Frame 19 is the last one the hole draws, so at least 20 frames are needed.
    EXPECT_GE(m_mgr->GetBurrowHole()->GetCount(), 20);
    // The hole draws its frames 7 to 19 on drawn frames.
    CCharObj* me = Char(1, 400, 300);
    ASSERT_EQ(m_mgr->StartBurrow(400, 300, me), 1);
    // The hole is drawn into a pixel target and not as a textured quad, so the test counts changed
    // pixels instead of recorded quads.
    spritetest::Canvas canvas;
    canvas.Fill(spritetest::kBackground);
    m_mgr->DrawBurrowEffects(const_cast<CDrawTarget*>(canvas.Target()));
    EXPECT_GT(canvas.CountNot(spritetest::kBackground), 0);
    // Intact guards show that the drawing did not write past the edges of the canvas.
    EXPECT_TRUE(canvas.GuardsIntact());
}

}  // namespace
