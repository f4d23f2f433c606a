// The class-skill effects frame by frame on a recording display: what each draws
// where with which blend, when it steps, when it ends, and the refusal checks.
#include "tests/skills/EffectFixture.h"

#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"

using namespace effecttest;

namespace {

// Runs single effects outside the manager's pools: a test places characters, builds frame sets,
// calls Start on an effect and then Process once per recorded frame. Frame returns the draws made
// in that call and moves the test clock on, so both pictures and timing can be checked, and
// IndexIn turns a drawn handle back into its place in the set. Refusals travel through the world's
// failed-use record, which a test fills and the effect concerned reads during Process. Positions
// are checked as fixed offsets from the characters' coordinates.
class SkillEffects : public EffectTest {};

TEST_F(SkillEffects, EveryClassWithAnEmptyListDrawsNothingAndEndsAfterItsFirstFrame)
{
    CCharObj* a = Char(1, 300, 300);
    CCharObj* b = Char(4001, 500, 300);
    // All entries are null. Effects with several sets get real pictures for the later ones, which
    // shows that an empty first list alone is enough to end them.
    const int empty[kFrameListSize] = {};
    auto set = MakeSet(1);
    CGumgang gumgang;
    gumgang.Start(m_mgr.get(), a, set->First(), empty);
    CWarriorEffect1 warrior1;
    warrior1.Start(m_mgr.get(), a, b, nullptr, empty);
    CPriestEffect8 priest8;
    priest8.Start(m_mgr.get(), a, nullptr, empty);
    CEsperEffect1 esper1;
    esper1.Start(m_mgr.get(), a, b, nullptr, empty, set->First(), set->list);
    CPriestEffect1 fireball;
    fireball.Start(m_mgr.get(), a, b, set->First(), empty, set->First(), set->list);
    CEsperEffect4 eye;
    eye.Start(m_mgr.get(), a, b, nullptr, empty, set->First(), set->list, set->First(), set->list);
    CElectHand hand;
    hand.Start(m_mgr.get(), a, b, nullptr, empty);
    const auto drawn = Frame([&] {
        gumgang.Process();
        warrior1.Process();
        priest8.Process();
        esper1.Process();
        fireball.Process();
        eye.Process();
        hand.Process();
    });
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(gumgang.IsActive());
    EXPECT_FALSE(warrior1.IsActive());
    EXPECT_FALSE(priest8.IsActive());
    EXPECT_FALSE(esper1.IsActive());
    EXPECT_FALSE(fireball.IsActive());
    EXPECT_FALSE(eye.IsActive());
    EXPECT_FALSE(hand.IsActive());
}

TEST_F(SkillEffects, WarriorEffect1ShowsFramesZeroToThreeOfFiveAndMarksTheCasterFirst)
{
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(5);
    CWarriorEffect1 e;
    e.Start(m_mgr.get(), a, nullptr, set->First(), set->list);
    std::vector<int> shown;
    // The clock stands still here (0 ms a frame), yet each Process moves on one picture, so this
    // effect steps by calls and not by time. The bound of 10 keeps an effect that never ends from
    // hanging the test.
    for (int frame = 0; frame < 10 && e.IsActive(); ++frame) {
        const auto drawn = Frame([&] { e.Process(); }, 0);
        ASSERT_EQ(drawn.size(), 1u);
        shown.push_back(IndexIn(set->list, drawn[0].handle));
        EXPECT_FLOAT_EQ(drawn[0].x, 200);
        EXPECT_FLOAT_EQ(drawn[0].y, 275);
        EXPECT_EQ(drawn[0].src, DWORD(D3DBLEND_ONE));
        EXPECT_EQ(drawn[0].dest, DWORD(D3DBLEND_ONE));
        EXPECT_TRUE(a->m_nStateBits & CCharObj::kBitWarriorEffect);
    }
    // With five pictures in the set the run ends after index 3; the last picture is not shown.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(e.IsActive());
}

TEST_F(SkillEffects, GumgangStepsEvery10MsAndEndsAfterItsLastFrame)
{
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(3);
    CGumgang e;
    e.Start(m_mgr.get(), a, set->First(), set->list);
    std::vector<int> shown;
    for (int frame = 0; frame < 10 && e.IsActive(); ++frame) {
        // 5 ms frames: the first picture once (a run steps at once), then each twice.
        const auto drawn = Frame([&] { e.Process(); }, 5);
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_FLOAT_EQ(drawn[0].x, 240);
        EXPECT_FLOAT_EQ(drawn[0].y, 150);
        shown.push_back(IndexIn(set->list, drawn[0].handle));
    }
    // Process draws before it steps. At 0 ms it shows 0 and steps, at 5 ms it shows 1, at 10 ms it
    // shows 1 again and steps, at 15 and 20 ms it shows 2, and that last step ends it.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 1, 2, 2}));
    EXPECT_FALSE(e.IsActive());
}

TEST_F(SkillEffects, TheStepClockSurvivesTheWrapOfTheMillisecondClock)
{
    // This is 16 ms before the 32-bit clock returns to 0, so the first 41 ms frame crosses the
    // wrap. Elapsed time has to come from an unsigned subtraction, which still gives 41; every
    // frame then passes the 10 ms step and three pictures take three frames.
    platform::SetTestClock(0xFFFFFFF0u);
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(3);
    CGumgang e;
    e.Start(m_mgr.get(), a, set->First(), set->list);
    int frames = 0;
    while (e.IsActive() && frames < 10) {
        Frame([&] { e.Process(); }, 41);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
}

TEST_F(SkillEffects, FailureCloudDarkensAndSteps140Ms)
{
    CCharObj* a = Char(1, 300, 300);
    auto set = MakeSet(2);
    CWarriorEffect3 e;
    e.Start(m_mgr.get(), a, set->First(), set->list);
    const auto first = Frame([&] { e.Process(); }, 100);
    ASSERT_EQ(first.size(), 1u);
    // ZERO with SRCCOLOR multiplies what is already on the screen by the picture, so it can only
    // darken.
    EXPECT_EQ(first[0].src, DWORD(D3DBLEND_ZERO));
    EXPECT_EQ(first[0].dest, DWORD(D3DBLEND_SRCCOLOR));
    EXPECT_FLOAT_EQ(first[0].x, 270);
    EXPECT_FLOAT_EQ(first[0].y, 180);
    // The first frame steps at once; then 100 ms is not enough, 200 ms is.
    EXPECT_EQ(IndexIn(set->list, Frame([&] { e.Process(); }, 100)[0].handle), 1);
    EXPECT_TRUE(e.IsActive());
    EXPECT_EQ(IndexIn(set->list, Frame([&] { e.Process(); }, 100)[0].handle), 1);
    // The third draw comes 200 ms after the first step, past the 140 ms needed. It still shows
    // picture 1, then steps beyond the end of the two-picture set.
    EXPECT_FALSE(e.IsActive());
}

// One row for each effect sharing the CPointEffect interface. The factory hands over a new object
// that the test must own, so each case starts from fresh state.
struct PointCase {
    const char* name;
    std::function<CPointEffect*()> make;
    int dx, dy;
    D3DCOLOR colour;  // at intensity 255
    int ability;      // refusal ends it (0: none)
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as the
// type; without it a failing case would be printed as raw bytes.
void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PointEffects : public EffectTest, public ::testing::WithParamInterface<PointCase> {};

TEST_P(PointEffects, DrawAtTheirOffsetWithTheirTintAndEndOnRefusal)
{
    const PointCase& c = GetParam();
    CCharObj* a = Char(77, 400, 300);
    auto set = MakeSet(10);
    std::unique_ptr<CPointEffect> e(c.make());
    e->Start(m_mgr.get(), a, set->First(), set->list);
    // One Process is enough for position, tint and blend, and with ten pictures in the set the
    // effect is still running when the refusal part begins.
    auto drawn = Frame([&] { e->Process(); });
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].x, 400 + c.dx);
    EXPECT_FLOAT_EQ(drawn[0].y, 300 + c.dy);
    EXPECT_EQ(drawn[0].colour, c.colour);
    EXPECT_EQ(drawn[0].src, DWORD(D3DBLEND_ONE));
    if (c.ability == 0)
        return;
    // Another character's refusal changes nothing; this one's ends it and is taken.
    m_mgr->GetWorld()->SetFailedUse(78, c.ability);
    Frame([&] { e->Process(); });
    EXPECT_TRUE(e->IsActive());
    // The record must match in both character and ability. The effect that takes it clears both
    // fields, so the same refusal cannot end a second effect later.
    m_mgr->GetWorld()->SetFailedUse(77, c.ability);
    drawn = Frame([&] { e->Process(); });
    EXPECT_EQ(drawn.size(), 1u);  // the frame is still drawn
    EXPECT_FALSE(e->IsActive());
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedId(), 0);
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedAbility(), 0);
}

// A tint lowers one colour channel: 0x8C is red at 140 and 0x96 is green at 150, with the others
// left at 255. The large quad's offsets add up to (-358, -178), which puts it at (42, 122) for the
// character at (400, 300). Rows with ability 0 skip the refusal half of the test.
const PointCase kPointCases[] = {
    {"Gumgang", [] { return new CGumgang; }, -60, -150, 0xFFFFFFFF, 2},
    {"Healing", [] { return new CPriestEffect3; }, -55, -150, 0xFFFFFFFF, 11},
    {"HealOtherRed140", [] { return new CPriestEffect4; }, -55, -150, 0xFF8CFFFF, 14},
    {"BigHealGreen150", [] { return new CPriestEffect5; }, -55, -150, 0xFFFF96FF, 15},
    {"Recovery", [] { return new CPriestEffect6; }, -62, -82, 0xFFFFFFFF, 16},
    {"Counter", [] { return new CPriestEffect7; }, -60, -80, 0xFFFFFFFF, 17},
    {"LargeQuadLessItsOffset", [] { return new CPriestEffect8; }, -102 - 256, -50 - 128, 0xFFFFFFFF, 0},
    {"Esper33", [] { return new CEsperEffect5; }, -100, -115, 0xFFFFFFFF, 0},
};
// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(All, PointEffects, ::testing::ValuesIn(kPointCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkillEffects, LargeQuadIsDrawnAt800By800)
{
    CCharObj* a = Char(1, 400, 300);
    auto set = MakeSet(2);
    CPriestEffect8 e;
    e.Start(m_mgr.get(), a, set->First(), set->list);
    Frame([&] { e.Process(); });
    // The size is read from the shared quad after the frame, so the effect leaves its 800 by 800
    // setting on the quad it was given.
    EXPECT_FLOAT_EQ(set->First()->GetWidth(), 800);
    EXPECT_FLOAT_EQ(set->First()->GetHeight(), 800);
}

TEST_F(SkillEffects, LightHandRunsNineBeforeFramesOneAtTheMidpointThenTenAfter)
{
    CCharObj* a = Char(1, 200, 300);
    CCharObj* b = Char(4001, 400, 500);
    auto before = MakeSet(10);
    auto after = MakeSet(10);
    CEsperEffect1 e;
    e.Start(m_mgr.get(), a, b, before->First(), before->list, after->First(), after->list);
    // Two sets of ten pictures make indexes 0 to 19, one for each Process at the default frame
    // time.
    EXPECT_EQ(e.GetLastIndex(), 19);
    for (int i = 0; i <= 19; ++i) {
        const auto d = Frame([&] { e.Process(); });
        ASSERT_EQ(d.size(), 1u) << i;
        // Red tint 121 over the intensity 255.
        EXPECT_EQ(d[0].colour, 0xFF79FFFFu) << i;
        // The picture stays at the caster point (200 - 40, 300 - 115) through index 8, jumps to
        // the middle for 9, and from 10 on stands at the target point (400 - 25, 500 - 65).
        if (i < 9) {
            EXPECT_EQ(IndexIn(before->list, d[0].handle), i);
            EXPECT_FLOAT_EQ(d[0].x, 160);
            EXPECT_FLOAT_EQ(d[0].y, 185);
        } else if (i == 9) {
            EXPECT_EQ(IndexIn(before->list, d[0].handle), 9);
            // (160, 185) + ((375, 435) - (160, 185)) / 2
            EXPECT_FLOAT_EQ(d[0].x, 267);
            EXPECT_FLOAT_EQ(d[0].y, 310);
        } else {
            EXPECT_EQ(IndexIn(after->list, d[0].handle), i - 10);
            EXPECT_FLOAT_EQ(d[0].x, 375);
            EXPECT_FLOAT_EQ(d[0].y, 435);
        }
    }
    EXPECT_FALSE(e.IsActive());
}

TEST_F(SkillEffects, ElectHandRunsToTwentyWithTheMiddleFrameAtTen)
{
    CCharObj* a = Char(1, 200, 300);
    CCharObj* b = Char(4001, 400, 300);
    auto before = MakeSet(10), middle = MakeSet(1), after = MakeSet(10);
    CEsperEffect7 e;
    e.Start(m_mgr.get(), a, b, before->First(), before->list, middle->First(), middle->list, after->First(),
            after->list);
    // Ten before, one middle and ten after pictures give 21 indexes. The middle one takes index
    // 10, so the after set is read at i - 11: 11 shows its picture 0 and 20 its picture 9.
    EXPECT_EQ(e.GetLastIndex(), 20);
    for (int i = 0; i <= 20; ++i) {
        const auto d = Frame([&] { e.Process(); });
        ASSERT_EQ(d.size(), 1u) << i;
        EXPECT_EQ(d[0].colour, 0xFFFFFFFFu);
        if (i < 10) {
            EXPECT_EQ(IndexIn(before->list, d[0].handle), i);
        } else if (i == 10) {
            EXPECT_EQ(IndexIn(middle->list, d[0].handle), 0);
            EXPECT_FLOAT_EQ(d[0].x, 245);  // 140 + (350 - 140) / 2
            EXPECT_FLOAT_EQ(d[0].y, 200);
        } else {
            EXPECT_EQ(IndexIn(after->list, d[0].handle), i - 11);
            EXPECT_FLOAT_EQ(d[0].x, 350);
            EXPECT_FLOAT_EQ(d[0].y, 215);
        }
    }
    EXPECT_FALSE(e.IsActive());
}

// The two distances sit on either side of a step in the number of flight points, so a changed
// comparison or rounding shows up in one of them.
struct FlightCase {
    const char* name;
    int distance;
    int points;
};
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.name; }
class Flight : public EffectTest, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(Flight, FireballRepeatsItsTenthFrameAtEachFlightPoint)
{
    // Caster point (-50, -140), target point (-40, -90): the targets stand so that the
    // two screen points are exactly the distance apart along x.
    CCharObj* a = Char(1, 100, 300);
    // The caster point is (50, 160). At distance 199 the target stands at (289, 250), so its point
    // is (249, 160), exactly 199 to the right on the same row.
    CCharObj* b = Char(4001, 100 - 10 + GetParam().distance, 300 - 50);
    auto before = MakeSet(10), after = MakeSet(10);
    CPriestEffect1 e;
    e.Start(m_mgr.get(), a, b, before->First(), before->list, after->First(), after->list);
    std::vector<Drawn> at9;
    for (int i = 0; i <= 19; ++i) {
        const auto d = Frame([&] { e.Process(); });
        // Only index 9 is kept, where one picture is drawn at several places in the same frame.
        // The remaining indexes still run so that the end after 19 can be checked.
        if (i == 9)
            at9 = d;
    }
    EXPECT_FALSE(e.IsActive());
    ASSERT_EQ(int(at9.size()), GetParam().points);
    const int n = GetParam().points;
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(IndexIn(before->list, at9[size_t(k)].handle), 9);
        // The points divide the way into n + 1 parts and leave out both ends. Multiplying comes
        // before the whole-number division: 199 with three points gives 50 + 49, 50 + 99 and 50 +
        // 149.
        EXPECT_FLOAT_EQ(at9[size_t(k)].x, 50 + GetParam().distance * (k + 1) / (n + 1));
        EXPECT_FLOAT_EQ(at9[size_t(k)].y, 160);
    }
}
INSTANTIATE_TEST_SUITE_P(All, Flight,
                         ::testing::Values(FlightCase{"Apart199GiveThree", 199, 3}, FlightCase{"Apart200GiveFour", 200, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkillEffects, IceballShowsItsAfterSetFromIndexElevenOnward)
{
    CCharObj* a = Char(1, 100, 300);
    CCharObj* b = Char(4001, 400, 300);
    auto before = MakeSet(10), after = MakeSet(10);
    CPriestEffect2 e;
    e.Start(m_mgr.get(), a, b, before->First(), before->list, after->First(), after->list);
    std::vector<int> afterShown;
    for (int i = 0; i <= 19; ++i) {
        const auto d = Frame([&] { e.Process(); });
        // The flight takes index 10 and repeats picture 0 of the after set at each flight point,
        // unlike the fireball, which flies at index 9 with the last picture of its before set. The
        // single pictures that follow therefore start at 1.
        if (i == 10) {
            EXPECT_EQ(int(d.size()), e.GetFlightCount());
            for (const Drawn& x : d)
                EXPECT_EQ(IndexIn(after->list, x.handle), 0);
        }
        if (i > 10) {
            ASSERT_EQ(d.size(), 1u);
            afterShown.push_back(IndexIn(after->list, d[0].handle));
        }
    }
    EXPECT_EQ(afterShown, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

struct AdjustCase {
    int theta, cx, cy;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const AdjustCase& c, std::ostream* os) { *os << c.theta; }
class EyeAdjustment : public ::testing::TestWithParam<AdjustCase> {};
TEST_P(EyeAdjustment, FollowsTheAngleRulesLaterOnesWinning)
{
    const ScreenPt c = ElectricEyeAdjustment(GetParam().theta);
    EXPECT_EQ(c.x, GetParam().cx);
    EXPECT_EQ(c.y, GetParam().cy);
}
// Both 0 and 360 are listed because they differ: a full turn gives (0, 0) and is not folded back
// to the (5, 15) of angle 0.
INSTANTIATE_TEST_SUITE_P(All, EyeAdjustment,
                         ::testing::Values(AdjustCase{0, 5, 15}, AdjustCase{45, 5, 4}, AdjustCase{90, 11, -4},
                                           AdjustCase{135, 16, -6}, AdjustCase{180, 22, -9},
                                           AdjustCase{200, 40, 16}, AdjustCase{300, 23, 15},
                                           AdjustCase{360, 0, 0}),
                         [](const auto& info) { return "Theta" + std::to_string(info.param.theta); });

TEST_F(SkillEffects, ElectricEyeSparkCountFollowsTheDistance)
{
    auto a = MakeSet(10), b = MakeSet(3), c = MakeSet(10);
    // The counts fit distance / 25 with a cap of 20: 20 gives 0, 250 gives 10, and 1000 would give
    // 40 but stops at 20.
    for (auto [apart, sparks] : {std::pair{20, 0}, std::pair{250, 10}, std::pair{1000, 20}}) {
        CCharObj* caster = Char(1, 100, 300);
        // Caster point (-60, -115), target point (-50, -115): `apart` along x.
        CCharObj* target = Char(4001, 100 - 10 + apart, 300);
        CEsperEffect4 e;
        e.Start(m_mgr.get(), caster, target, a->First(), a->list, b->First(), b->list, c->First(), c->list);
        EXPECT_EQ(e.GetLastIndex(), 19);
        std::vector<Drawn> at10;
        for (int i = 0; i <= 19; ++i) {
            const auto d = Frame([&] { e.Process(); });
            if (i == 10)
                at10 = d;
        }
        EXPECT_EQ(e.GetSparkCount(), sparks) << apart;
        // At 20 apart nothing may be drawn at index 10. The loop below then does not run, which
        // also keeps its division by the spark count away from zero.
        ASSERT_EQ(int(at10.size()), sparks) << apart;
        // The line moves by the angle's adjustment plus (35, 60); sparks of B[k mod 3] along it.
        const ScreenPt adj = ElectricEyeAdjustment(GetAngle360(40, 185, 40 + apart, 185));
        // Sparks start on the shifted caster point and stop one step short of the far end, because
        // k / sparks stays below 1. With 250 apart and 10 sparks, k = 3 lies 75 along and uses
        // picture 0 of the middle set.
        for (int k = 0; k < sparks; ++k) {
            EXPECT_EQ(IndexIn(b->list, at10[size_t(k)].handle), k % 3);
            EXPECT_FLOAT_EQ(at10[size_t(k)].x, 40 + adj.x + 35 + apart * k / sparks);
            EXPECT_FLOAT_EQ(at10[size_t(k)].y, 185 + adj.y + 60);
        }
    }
}

TEST_F(SkillEffects, DoomAndWeakeningDrawTwoPicturesAndEndOnTheirRefusal)
{
    CCharObj* a = Char(1, 200, 300);
    CCharObj* b = Char(4001, 400, 300);
    auto x = MakeSet(10), y = MakeSet(10);
    CEsperEffect3 doom;
    // Doom is given only the target, so both pictures are placed from it: (400 - 70, 300 - 140)
    // and (400 - 47, 300 - 25). The draw order matters, since the second picture adds its light
    // over the first.
    doom.Start(m_mgr.get(), b, x->First(), y->First(), x->list, y->list);
    auto d = Frame([&] { doom.Process(); });
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].dest, DWORD(D3DBLEND_SRCCOLOR));
    EXPECT_FLOAT_EQ(d[0].x, 330);
    EXPECT_FLOAT_EQ(d[0].y, 160);
    EXPECT_EQ(d[1].dest, DWORD(D3DBLEND_ONE));
    EXPECT_FLOAT_EQ(d[1].x, 353);
    EXPECT_FLOAT_EQ(d[1].y, 275);
    m_mgr->GetWorld()->SetFailedUse(4001, 31);
    Frame([&] { doom.Process(); });
    EXPECT_FALSE(doom.IsActive());
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedAbility(), 0);

    // This one is also given the caster, and its second picture is alpha-blended where doom's is
    // added. A refusal recorded under the caster's id must leave it running.
    CEsperEffect8 weaken;
    weaken.Start(m_mgr.get(), a, b, x->First(), y->First(), x->list, y->list);
    d = Frame([&] { weaken.Process(); });
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].dest, DWORD(D3DBLEND_SRCCOLOR));
    EXPECT_EQ(d[1].src, DWORD(D3DBLEND_SRCALPHA));
    EXPECT_EQ(d[1].dest, DWORD(D3DBLEND_INVSRCALPHA));
    EXPECT_FLOAT_EQ(d[1].x, 350);
    EXPECT_FLOAT_EQ(d[1].y, 195);
    // The record names the target for ability 36.
    m_mgr->GetWorld()->SetFailedUse(1, 36);
    Frame([&] { weaken.Process(); });
    EXPECT_TRUE(weaken.IsActive());
    m_mgr->GetWorld()->SetFailedUse(4001, 36);
    Frame([&] { weaken.Process(); });
    EXPECT_FALSE(weaken.IsActive());
}

TEST_F(SkillEffects, SinkingBurrowsAtFrameTwoAndPutsTheOwnCharacterUnderGround)
{
    CCharObj* me = Char(1, 300, 300);
    CCharObj* saved = g_pMyChar;
    // The rings and the drain stamp on the layer belong to the player's own character, so the
    // global has to point at it before the effect runs.
    g_pMyChar = me;
    auto set = MakeSet(4);
    CBurrowMain e;
    e.Start(m_mgr.get(), 300, 300, set->First(), set->list, me);
    std::vector<int> burrowed;
    while (e.IsActive()) {
        const auto d = Frame([&] { e.Process(); });
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].dest, DWORD(D3DBLEND_INVDESTCOLOR));
        EXPECT_FLOAT_EQ(d[0].x, 225);
        EXPECT_FLOAT_EQ(d[0].y, 215);
        burrowed.push_back(me->IsBurrowed() ? 1 : 0);
    }
    // The state is read after each frame: the character is above ground after the first and
    // burrowed from the second on, and stays so once the effect has ended.
    EXPECT_EQ(burrowed, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(m_layer->m_bBurrowRings, 1);
    EXPECT_NE(m_layer->m_nBurrowDrainStamp, 0);
    g_pMyChar = saved;
}

TEST_F(SkillEffects, ABurrowTimerStartedInSecondZeroStillRuns)
{
    // 500 ms is still second 0. The stamp becomes 1 because a stored 0 would look like a timer
    // that was never started.
    platform::SetTestClock(500);
    m_mgr->GetWorld()->StartBurrowTimer(m_layer.get());
    EXPECT_EQ(m_layer->m_nBurrowDrainStamp, 1);
}

TEST_F(SkillEffects, RefusedSinkingLeavesTheCharacterAboveGroundAndTakesTheRecord)
{
    CCharObj* me = Char(1, 300, 300);
    auto set = MakeSet(20);
    CBurrowMain sink;
    sink.Start(m_mgr.get(), 300, 300, set->First(), set->list, me);
    CBurrow hole;
    hole.Start(m_mgr.get(), 300, 300, m_mgr->GetBurrowHole(), me);
    // Four frames take the sinking past its second picture, so the character is underground, while
    // twenty pictures leave it running when the refusal arrives.
    for (int i = 0; i < 4; ++i)
        Frame([&] { sink.Process(); });
    EXPECT_TRUE(me->IsBurrowed());
    m_mgr->GetWorld()->SetFailedUse(1, 5);
    // The hole sees the refusal first and leaves the record to the sinking effect.
    Frame([&] {
        // The order is the point of the test: if the hole cleared the record here, the sinking
        // effect would never learn of the refusal and the character would stay underground.
        hole.Process(nullptr);
        sink.Process();
    });
    EXPECT_FALSE(hole.IsActive());
    EXPECT_FALSE(sink.IsActive());
    // The refusal undoes a burrow that had already taken effect.
    EXPECT_FALSE(me->IsBurrowed());
    EXPECT_EQ(m_mgr->GetWorld()->GetFailedId(), 0);
    EXPECT_EQ(m_layer->m_bBurrowRings, 0);
}

TEST_F(SkillEffects, AnotherCharacterSinkingIsRemovedAtTheEnd)
{
    CCharObj* other = Char(50, 300, 300);
    auto set = MakeSet(2);
    CBurrowMain e;
    e.Start(m_mgr.get(), 300, 300, set->First(), set->list, other);
    while (e.IsActive())
        Frame([&] { e.Process(); });
    // A character that is not the player's own leaves the world when its sinking ends, and the
    // layer's rings stay off.
    EXPECT_FALSE(other->IsActive());
    EXPECT_EQ(m_layer->m_bBurrowRings, 0);
}

TEST_F(SkillEffects, BurrowHoleShowsFrames7To19For150MsEachAndNothingOnSkippedFrames)
{
    CCharObj* me = Char(1, 300, 300);
    CBurrow e;
    // Without a loaded set every frame is null: nothing drawn, the clock still runs.
    e.Start(m_mgr.get(), 300, 300, m_mgr->GetBurrowHole(), me);
    spritetest::Canvas canvas;
    canvas.Fill(spritetest::kBackground);
    int frames = 0;
    // With drawing skipped the effect must still keep time; otherwise it would outlast its 13
    // pictures.
    g_bSkipDraw = 1;
    while (e.IsActive() && frames < 1000) {
        e.Process(canvas.Target());
        platform::AdvanceTestClock(50);
        ++frames;
    }
    g_bSkipDraw = 0;
    // Frame 7 once (the first frame steps), then 150 ms each: three 50 ms frames.
    EXPECT_EQ(frames, 1 + 12 * 3);
    EXPECT_EQ(canvas.CountNot(spritetest::kBackground), 0);
}

}  // namespace
