// The world's mouse pointer: drawn every frame of the effect pass as an
// alpha-blended quad at the mouse position, from the manager's cursor textures:
// the swinging pointer and its still picture for kind 0, one texture for each
// of the kinds 1-4.
#include "tests/skills/EffectFixture.h"

#include "client/shell/InputState.h"

#include <set>

using namespace effecttest;

namespace {

class Pointer : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        LoadSets();
        WatchSlots();
        m_layer->SetWorldDrawn(1);
        g_nCursorKind = 0;
        MoveTo(100, 200);
    }
    void TearDown() override
    {
        g_nCursorKind = 0;
        g_MouseState.x = g_MouseState.y = 0;
        EffectTest::TearDown();
    }
    static void MoveTo(int x, int y)
    {
        g_MouseState.x = x;
        g_MouseState.y = y;
    }
    std::vector<Drawn> Step() { return Frame([&] { m_mgr->UpdateEffects(); }); }
    const int* PointerFrames() const { return m_mgr->GetMouseFrames(); }
    const int* KindFrames() const { return m_mgr->GetCursorKindFrames(); }
};

void ExpectAtMouseBlended(const Drawn& d)
{
    EXPECT_FLOAT_EQ(d.x, float(g_MouseState.x));
    EXPECT_FLOAT_EQ(d.y, float(g_MouseState.y));
    EXPECT_EQ(d.src, DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d.dest, DWORD(D3DBLEND_INVSRCALPHA));
}

TEST_F(Pointer, AfterAMoveThePointerSwingsAtTheMouseThenRestsOnTheStillPicture)
{
    Step();
    MoveTo(300, 250);
    std::vector<int> shown;
    for (int i = 0; i < 200; ++i) {
        const auto drawn = Step();
        ASSERT_FALSE(drawn.empty()) << "frame " << i << " drew no pointer";
        for (const Drawn& d : drawn) {
            ExpectAtMouseBlended(d);
            const int frame = IndexIn(PointerFrames(), d.handle);
            ASSERT_GE(frame, 0) << "frame " << i << " drew a texture that is not a pointer's";
            shown.push_back(frame);
        }
    }
    // The swing reaches the top of the pointer pictures, then rests on the still one.
    EXPECT_EQ(*std::max_element(shown.begin(), shown.end()), 19);
    EXPECT_EQ(shown.back(), 10);
    const auto resting = Step();
    ASSERT_EQ(resting.size(), 1u);
    EXPECT_EQ(IndexIn(PointerFrames(), resting[0].handle), 10);
    // A move starts the swing again where the mouse now is.
    MoveTo(40, 60);
    std::set<int> swung;
    for (int i = 0; i < 20; ++i)
        for (const Drawn& d : Step()) {
            ExpectAtMouseBlended(d);
            swung.insert(IndexIn(PointerFrames(), d.handle));
        }
    EXPECT_GT(swung.size(), 5u);
}

TEST_F(Pointer, EachOtherKindDrawsItsOwnTextureAtTheMouse)
{
    Step();
    for (int kind = 1; kind <= 4; ++kind) {
        g_nCursorKind = kind;
        MoveTo(200 + 10 * kind, 150 + kind);
        for (int i = 0; i < 3; ++i) {
            const auto drawn = Step();
            ASSERT_EQ(drawn.size(), 1u) << "kind " << kind;
            ExpectAtMouseBlended(drawn[0]);
            EXPECT_EQ(IndexIn(KindFrames(), drawn[0].handle), kind - 1) << "kind " << kind;
        }
    }
}

TEST_F(Pointer, WithoutCursorPicturesNothingIsDrawnAndTheStateStillRuns)
{
    LoadSets({}, {"mouseimage.eff", "mouseimage2.eff"});
    MoveTo(120, 120);
    for (int kind = 0; kind <= 4; ++kind) {
        g_nCursorKind = kind;
        EXPECT_TRUE(Step().empty()) << "kind " << kind;
    }
}

}  // namespace
