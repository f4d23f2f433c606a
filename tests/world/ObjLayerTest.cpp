// The object layer: pools, grids, the render order and the frame's drawing.
#include "tests/world/ObjLayerFixture.h"

#include "client/gfx/Blit.h"
#include "client/net/Session.h"
#include "client/shell/InputState.h"
#include "client/world/CharData.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace objtest {
namespace {

// An 800 x 600 target whose rows are 1664 bytes apart.
struct Canvas {
    // This distance is counted in pixels, while the target takes bytes, hence the doubling below.
    // The 32 pixels past the visible 800 make code that steps by the screen width land on a wrong
    // pixel.
    static constexpr int kStride = 832;
    // The fill is not black, so a test can tell an untouched pixel from one drawn as 0. This
    // member must stay declared before the target, which is initialised from its data pointer.
    std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t(kStride) * 600, 0x2104);
    CDrawTarget target{pixels.data(), kStride * 2};
    uint16_t At(int x, int y) const { return pixels[size_t(y) * kStride + size_t(x)]; }
};

// Averages two 5-6-5 pixels without unpacking them. The mask clears the bits that the shift moved
// into the next channel, and two halved channels cannot carry over when added. For 0xFFFF over
// 0x2104 this gives 0x7BEF + 0x1082 = 0x8C71.
uint16_t Half(uint16_t s, uint16_t d) { return uint16_t(((s >> 1) & 0x7BEF) + ((d >> 1) & 0x7BEF)); }

// ---- Edge cases ------------------------------------------------------------------------------------

struct EdgeCase {
    // Also the test's name in the generated suite, so it must be unique and made of letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::function<void(WorldTest&, CObjLayer&)> check;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

// Holds the table's cases. Enter is public because the lambdas are not members and reach it by
// casting the WorldTest they are given.
class ObjLayerEdge : public WorldTest, public ::testing::WithParamInterface<EdgeCase> {
public:
    CCharObj* Enter(int x, int y) { return EnterAs(kHeroType, x, y); }
};

// Each row runs as a test of its own on a newly constructed fixture. An ASSERT_ leaves just the
// lambda it stands in, which here is the whole case.
const EdgeCase kEdgeCases[] = {
    {"FindCharOfTheOwnIdGivesSlot0",
     [](WorldTest&, CObjLayer& l) {
         g_nMyObjId = 77;
         CCharRecord* saved = AsCharRecord(l.GetMyRecord());
         // SpawnMyChar is given a cell but no definition, so the class must be in the saved record
         // beforehand.
         saved->SetI16(kRecClassCode, kHeroType);
         CCharObj* me = l.SpawnMyChar(250, 250);
         ASSERT_NE(me, nullptr);
         EXPECT_EQ(me, l.GetPoolChar(0));
         EXPECT_EQ(l.FindChar(77), me);
     }},
    {"SpawnMyCharIsNotYetTheOwnCharacter",
     [](WorldTest&, CObjLayer& l) {
         AsCharRecord(l.GetMyRecord())->SetI16(kRecClassCode, kHeroType);
         CCharObj* me = l.SpawnMyChar(250, 250);
         // Spawning fills the pool slot but does not appoint the own character. SetMyChar does
         // that, and it sets g_pMyChar along with the layer's own pointer.
         EXPECT_EQ(l.GetMyChar(), nullptr);
         l.SetMyChar(me);
         EXPECT_EQ(l.GetMyChar(), me);
         EXPECT_EQ(g_pMyChar, me);
         EXPECT_TRUE(l.HasMyChar());
         // The model number is what the definition's name spells.
         EXPECT_EQ(g_CharData.GetMyModelNo(), 0);
     }},
    {"FullPoolRefusesEvenWithSlot0Free",
     [](WorldTest&, CObjLayer& l) {
         // Fills slots 1 to kCharPoolSize - 1. The ids differ because a repeated one would be
         // refused, and the cells differ too: i = 501 goes to (1, 11).
         for (int i = 1; i < kCharPoolSize; ++i)
             ASSERT_NE(l.AddChar(4000 + i, i % 500, i / 500 + 10, kSlugType, 0, 0, 0), nullptr);
         EXPECT_FALSE(l.GetPoolChar(0)->IsActive());
         // Slot 0 is kept for the own character, so a further AddChar fails although that slot is
         // free.
         EXPECT_EQ(l.AddChar(9999, 300, 300, kSlugType, 0, 0, 0), nullptr);
     }},
    {"AnIdAlreadyOnTheMapAddsNothingOnline",
     [](WorldTest&, CObjLayer& l) {
         ASSERT_NE(l.AddChar(4001, 10, 10, kSlugType, 0, 0, 0), nullptr);
         EXPECT_EQ(l.AddChar(4001, 20, 20, kSlugType, 0, 0, 0), nullptr);
         // The refused second add must leave no mark on the cell it asked for.
         EXPECT_EQ(l.GetGridObj(20, 20), nullptr);
     }},
    {"AnUnknownDefinitionAddsNothing",
     [](WorldTest&, CObjLayer& l) { EXPECT_EQ(l.AddChar(4001, 10, 10, 999, 0, 0, 0), nullptr); }},
    {"CellsOffTheMapSpawnNothing",
     [](WorldTest&, CObjLayer& l) {
         // Valid cells run from 0 to 511, so 512 is the first one past the edge.
         EXPECT_EQ(l.AddChar(4001, 512, 10, kSlugType, 0, 0, 0), nullptr);
         EXPECT_EQ(l.AddChar(4002, 10, -1, kSlugType, 0, 0, 0), nullptr);
         EXPECT_EQ(l.AddChar(4003, 65535, 65535, kSlugType, 0, 0, 0), nullptr);
         EXPECT_EQ(l.AddMark(600, 3, 1), nullptr);
         EXPECT_EQ(l.AddMapObject("h", -5, 3, "house", nullptr, 0), nullptr);
         // With a valid class in the saved record, the bad cell is what makes the spawn fail.
         AsCharRecord(l.GetMyRecord())->SetI16(kRecClassCode, kHeroType);
         EXPECT_EQ(l.SpawnMyChar(-32768, 0), nullptr);
         for (int i = 0; i < kCharPoolSize; ++i)
             EXPECT_FALSE(l.GetPoolChar(i)->IsActive());
     }},
    {"AddCharTakesTheRecordArguments",
     [](WorldTest&, CObjLayer& l) {
         CCharObj* c = l.AddChar(12, 10, 10, kSlugType, 3, 45, 0);
         ASSERT_NE(c, nullptr);
         EXPECT_EQ(c->GetRecord()->U8(kRecClassRank), 3);
         EXPECT_EQ(c->GetRecord()->I32(kRecColour), 45);
         // A player's name is asked for when it is first pointed at.
         EXPECT_EQ(c->m_byNameRequested, 0);
         // Id 4005 does not count as a player's, so its flag starts out set, unlike that of id 12.
         EXPECT_EQ(l.AddChar(4005, 11, 10, kSlugType, 0, 0, 0)->m_byNameRequested, 1);
     }},
    {"RemoveAllCharsWithoutOwnCharacterKeepsTheSavedRecord",
     [](WorldTest&, CObjLayer& l) {
         // Written straight into the saved record. With no own character on the layer,
         // RemoveAllChars has nothing to save and must not overwrite this with an empty slot's
         // data.
         AsCharRecord(l.GetMyRecord())->SetI32(kRecMoney, 1234);
         l.AddChar(4001, 10, 10, kSlugType, 0, 0, 0);
         l.RemoveAllChars();
         EXPECT_FALSE(l.GetPoolChar(1)->IsActive());
         EXPECT_EQ(l.GetGridObj(10, 10), nullptr);
         EXPECT_EQ(AsCharRecord(l.GetMyRecord())->GetMoney(), 1234);
     }},
    {"RemoveAllCharsSavesTheOwnRecord",
     [](WorldTest& t, CObjLayer& l) {
         CCharObj* me = static_cast<ObjLayerEdge&>(t).Enter(250, 250);
         ASSERT_NE(me, nullptr);
         // Changed in the live record alone. The saved record can show 99 afterwards only if
         // RemoveAllChars copied the live one back before dropping the character.
         me->GetRecord()->SetI32(kRecMoney, 99);
         l.RemoveAllChars();
         EXPECT_EQ(l.GetMyChar(), nullptr);
         EXPECT_EQ(g_pMyChar, nullptr);
         EXPECT_EQ(AsCharRecord(l.GetMyRecord())->GetMoney(), 99);
     }},
    {"ClearWorldKeepsCharactersButNotTheirMarks",
     [](WorldTest&, CObjLayer& l) {
         CCharObj* c = l.AddChar(4001, 10, 10, kSlugType, 0, 0, 0);
         ASSERT_EQ(l.GetGridObj(10, 10), c);
         // Wipes the grid but leaves the pool alone, so an active character can be without a mark
         // on its cell afterwards.
         l.ClearWorld();
         EXPECT_TRUE(c->IsActive());
         EXPECT_EQ(l.GetGridObj(10, 10), nullptr);
     }},
    {"AddMarkWithoutTheBattleMarkDefinitionAddsNothing",
     [](WorldTest&, CObjLayer& l) {
         ASSERT_NE(l.AddMark(10, 10, 3), nullptr);
         EXPECT_EQ(l.FindMark(3)->GetName(), std::string("#3"));
         // Marks are built from the character definition named "mark", so a number that is still
         // unused fails once that definition is gone.
         l.GetDefs()->RemoveCharDef("mark");
         EXPECT_EQ(l.AddMark(11, 10, 4), nullptr);
     }},
    {"SlotsAreReusedInSlotOrder",
     [](WorldTest&, CObjLayer& l) {
         for (int i = 1; i <= 6; ++i)
             l.AddChar(4000 + i, 10 + i, 10, kSlugType, 0, 0, 0);
         // Ids 4001 to 4006 took slots 1 to 6. The next character goes into the gap at 5 and not
         // on to slot 7, so the search starts at the low end.
         l.GetPoolChar(5)->Remove();
         EXPECT_EQ(l.AddChar(4100, 30, 30, kSlugType, 0, 0, 0), l.GetPoolChar(5));
     }},
    {"TheTerrainBlockReadsAsNoObject",
     [](WorldTest&, CObjLayer& l) {
         // A blocked cell holds a marker and not an object. The getters must turn it into null,
         // since a caller would otherwise use it as a pointer; the two cell queries still report
         // it.
         l.SetGridBlocked(7, 8);
         EXPECT_EQ(l.GetGridObj(7, 8), nullptr);
         EXPECT_EQ(l.GetGridChar(7, 8), nullptr);
         EXPECT_TRUE(l.IsCellBlocked(7, 8));
         EXPECT_TRUE(l.IsCellOccupied(7, 8));
     }},
    {"OffTheGridIsOccupiedAndNeverWritten",
     [](WorldTest&, CObjLayer& l) {
         // Cells off the grid read as occupied, so a caller looking for a free cell stops at the
         // edge without a bounds check of its own.
         EXPECT_TRUE(l.IsCellOccupied(-1, 0));
         EXPECT_TRUE(l.IsCellOccupied(0, 512));
         EXPECT_EQ(l.GetGridObj(512, 0), nullptr);
         // Writes off the grid are dropped without an error, and reads there give null, 0 or -1.
         l.SetGridObj(-1, -1, l.GetPoolChar(3));
         l.SetGroundItem(512, 512, 1, 1);
         EXPECT_EQ(l.GetGroundItemId(512, 512), 0);
         EXPECT_EQ(l.GetPathMark(-1, 4), -1);
     }},
    {"TheCharacterReadSkipsMapObjects",
     [](WorldTest&, CObjLayer& l) {
         ASSERT_NE(l.AddMapObject("h", 100, 100, "house", nullptr, 0), nullptr);
         CCharObj* c = l.AddChar(4001, 50, 50, kSlugType, 0, 0, 0);
         EXPECT_NE(l.GetGridObj(100, 100), nullptr);
         // GetGridObj returns whatever stands on the cell, while GetGridChar gives null for
         // anything that is not a character. Here the house hides from the second.
         EXPECT_EQ(l.GetGridChar(100, 100), nullptr);
         EXPECT_EQ(l.GetGridChar(50, 50), c);
     }},
    {"PathMarksAreSlotPlusOne",
     [](WorldTest&, CObjLayer& l) {
         CCharObj* c = l.AddChar(4001, 50, 50, kSlugType, 0, 0, 0);
         // The first added character sits in slot 1, so its mark is 2. The shift by one leaves 0
         // free to mean nobody.
         EXPECT_EQ(l.PathMarkOf(c), 2);
         EXPECT_EQ(l.CharOfPathMark(2), c);
         EXPECT_EQ(l.CharOfPathMark(0), nullptr);
         EXPECT_EQ(l.CharOfPathMark(-1), nullptr);
         EXPECT_EQ(l.GetCharSlot(l.GetPoolChar(kCharPoolSize - 1)), kCharPoolSize - 1);
         EXPECT_EQ(l.GetCharSlot(l.GetMapObject(0)), -1);
         EXPECT_EQ(l.GetCharSlot(l.GetSecondPoolChar(3)), -1);
         // The second pool's marks follow the first pool's: slot 3 there gives kCharPoolSize + 3 +
         // 1. GetCharSlot knows the first pool alone and answers -1.
         EXPECT_EQ(l.PathMarkOf(l.GetSecondPoolChar(3)), kCharPoolSize + 4);
         // A character in neither pool has no slot to number, so it gets the mark for nobody.
         CCharObj loose;
         EXPECT_EQ(l.PathMarkOf(&loose), 0);
     }},
    {"OwnCharacterGettersGiveZeroWithoutOne",
     [](WorldTest&, CObjLayer& l) {
         l.SetMyChar(nullptr);
         EXPECT_EQ(g_CharData.GetMyLevel(), 0);
         EXPECT_EQ(g_CharData.GetMyCellX(), 0);
         EXPECT_EQ(g_CharData.GetMyMoney(), 0);
         EXPECT_EQ(g_CharData.GetMyRecord(), nullptr);
     }},
    {"FindCharByNameIgnoresCase",
     [](WorldTest&, CObjLayer& l) {
         CCharObj* c = l.AddChar(5, 50, 50, kSlugType, 0, 0, 0);
         // Ten bytes are the nine letters and the terminating zero.
         std::memcpy(c->GetRecord()->aby + kRecName, "Frederick", 10);
         EXPECT_EQ(l.FindCharByName("FREDERICK"), c);
         EXPECT_EQ(l.FindPlayerStateByName("FREDERICK"), 0);
     }},
    {"ResetSessionSetsTheWarpWordsAndClearsTheShopSelectors",
     [](WorldTest&, CObjLayer& l) {
         EXPECT_EQ(l.GetShopSelector(0), 1);
         // Sets the warp cell to something other than -1 first, so that the checks below show a
         // change made by the reset.
         l.SetWarpTarget(2, 5, 6);
         l.ResetSession();
         EXPECT_EQ(l.GetWarpX(), -1);
         EXPECT_EQ(l.GetWarpY(), -1);
         EXPECT_EQ(l.GetShopSelector(0), 0);
     }},
};

TEST_P(ObjLayerEdge, Holds)
{
    // The fixture handed over is an ObjLayerEdge, which is what makes the downcast in the table
    // valid.
    GetParam().check(*this, *layer);
}

INSTANTIATE_TEST_SUITE_P(Table, ObjLayerEdge, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// ---- Render order -------------------------------------------------------------------------------------

class RenderOrderTest : public WorldTest {
protected:
    // AddDrawItem refuses an entry without a frame, so the order tests borrow a real one. The
    // object pointer may be null and serves here to tell entries apart.
    CSpriteFrame* Frame() { return layer->FindCharDef(kHeroType)->GetAniSprite()->GetFrame(0); }
};

TEST_F(RenderOrderTest, EqualKeysDrawInReverseOrderOfQueueing)
{
    CObj a, b, c;
    layer->AddDrawItem(&a, 100, 100, 0, Frame(), kDrawPlain, 0);
    layer->AddDrawItem(&b, 100, 100, 0, Frame(), kDrawPlain, 0);
    layer->AddDrawItem(&c, 100, 100, 0, Frame(), kDrawPlain, 0);
    layer->SortDrawList();
    ASSERT_EQ(layer->GetDrawCount(), 3);
    EXPECT_EQ(layer->GetSortedDrawItem(0)->pObj, &c);
    EXPECT_EQ(layer->GetSortedDrawItem(1)->pObj, &b);
    // A, queued first, is drawn last and so on top.
    EXPECT_EQ(layer->GetSortedDrawItem(2)->pObj, &a);
}

TEST_F(RenderOrderTest, ANegativeYDrawsAfterEveryOtherEntry)
{
    CObj low, high, top;
    layer->AddDrawItem(&low, 10, -1, 0, Frame(), kDrawPlain, 0);
    layer->AddDrawItem(&high, 700, 4000, 200, Frame(), kDrawPlain, 0);
    layer->AddDrawItem(&top, 0, 0, 0, Frame(), kDrawPlain, 0);
    layer->SortDrawList();
    EXPECT_EQ(layer->GetSortedDrawItem(0)->pObj, &top);
    EXPECT_EQ(layer->GetSortedDrawItem(1)->pObj, &high);
    EXPECT_EQ(layer->GetSortedDrawItem(2)->pObj, &low);
    // The key holds y from bit 19 up and x from bit 6 up, compared as unsigned. A y of -1 becomes
    // 0xFFF80000, above the 0x7D000000 that y = 4000 contributes, and so sorts last.
    EXPECT_EQ(MakeDrawKey(0, -1, 0), 0xFFF80000u);
    EXPECT_EQ(MakeDrawKey(-1, 0, 0), 0xFFFFFFC0u);
}

TEST_F(RenderOrderTest, The512thEntryOfAFrameIsRefused)
{
    // One place of the list stays unused: kDrawListSize - 1 entries are taken, and the next call
    // returns -1 without raising the count.
    for (int i = 0; i < kDrawListSize - 1; ++i)
        ASSERT_EQ(layer->AddDrawItem(nullptr, i, i, 0, Frame(), kDrawPlain, 0), 0) << i;
    EXPECT_EQ(layer->AddDrawItem(nullptr, 1, 1, 0, Frame(), kDrawPlain, 0), -1);
    EXPECT_EQ(layer->GetDrawCount(), kDrawListSize - 1);
    layer->ClearDrawList();
    EXPECT_EQ(layer->AddDrawItem(nullptr, 1, 1, 0, Frame(), kDrawPlain, 0), 0);
    // There is room again after the clearing, so this refusal comes from the missing frame.
    EXPECT_EQ(layer->AddDrawItem(nullptr, 1, 1, 0, nullptr, kDrawPlain, 0), -1);
}

// The rule the order is defined by: compare each position with every later one and
// exchange whenever the later key is not greater.
void ExchangeSort(CDrawKey* keys, int n)
{
    // Exchanging on equality is what reverses equal keys. Three equal entries a, b, c become b, a,
    // c, then c, a, b after the first pass, and c, b, a after the second.
    for (int i = 0; i + 1 < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (keys[j].key <= keys[i].key)
                std::swap(keys[i], keys[j]);
}

TEST(DrawKeySort, GivesTheOrderOfTheExchangeRule)
{
    // A fixed seed repeats the same keys on every run, so a failure can be reproduced from the
    // values printed with it.
    std::mt19937 random(11);
    for (int n : {0, 1, 2, 3, 17, 200, 511}) {
        // Small spreads force ties: a spread of 1 gives just the keys 0 and 1, so most of the
        // order rests on the tie rule.
        for (uint32_t spread : {1u, 4u, 1000u, 0xFFFFFFFFu}) {
            std::vector<CDrawKey> keys(static_cast<size_t>(n));
            // The sum is widened to 64 bits because 0xFFFFFFFF + 1 would wrap to 0 in 32 bits and
            // the remainder would divide by zero. The index stores the starting position, so the
            // later comparison also checks the order among equal keys.
            for (int i = 0; i < n; ++i)
                keys[size_t(i)] = {uint32_t(random() % (uint64_t(spread) + 1)), i};
            std::vector<CDrawKey> expected = keys;
            ExchangeSort(expected.data(), n);
            SortDrawKeys(keys.data(), n);
            for (int i = 0; i < n; ++i) {
                ASSERT_EQ(keys[size_t(i)].key, expected[size_t(i)].key) << n << " " << spread << " " << i;
                ASSERT_EQ(keys[size_t(i)].index, expected[size_t(i)].index) << n << " " << spread << " " << i;
            }
        }
    }
}

// ---- The frame -----------------------------------------------------------------------------------------

class FrameTest : public WorldTest {
protected:
    Canvas canvas;
    void SetUp() override
    {
        WorldTest::SetUp();
        // Set after the base has prepared the layer. The copied target refers to this fixture's
        // pixels, so drawing can be checked through canvas.
        layer->m_Target = canvas.target;
    }
};

TEST_F(FrameTest, WithoutOwnCharacterNothingIsUpdated)
{
    CCharObj* c = layer->AddChar(4001, 250, 250, kSlugType, 0, 0, 0);
    EXPECT_EQ(layer->Draw(), 0);
    // The frame counts as drawn although Draw returned 0 and nothing was queued.
    EXPECT_EQ(layer->IsWorldDrawn(), 1);
    EXPECT_EQ(layer->GetDrawCount(), 0);
    EXPECT_TRUE(c->IsActive());
}

TEST_F(FrameTest, TheOwnCharacterStandsAtTheViewCentreOverItsShadow)
{
    ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
    CentreOnCell(250, 250);
    EXPECT_EQ(layer->Draw(), 1);
    ASSERT_EQ(layer->GetDrawCount(), 1);
    EXPECT_EQ(layer->GetSortedDrawItem(0)->byMode, kDrawWithShadow);
    // The foot point is the centre of the 800 x 502 view.
    EXPECT_EQ(layer->GetSortedDrawItem(0)->nX, 400);
    EXPECT_EQ(layer->GetSortedDrawItem(0)->nY, 251);
    // The shadow bar (20 x 4) is drawn first at half strength, the figure (8 x 16) over it.
    EXPECT_EQ(canvas.At(392, 250), Half(kShadowColour, 0x2104));
    EXPECT_EQ(canvas.At(400, 250), kHeroColour);
    EXPECT_EQ(canvas.At(400, 240), kHeroColour);
    // This pixel is 20 left of the centre, beyond the half width of 10 that the shadow bar has, so
    // the background must show.
    EXPECT_EQ(canvas.At(380, 250), 0x2104);
    // The view follows the own character.
    EXPECT_EQ(layer->GetViewCentreX(), 0);
    // Cell (250, 250) lies at x = 32 * 250 - 32 * 250 = 0 and y = 16 * 250 + 16 * 250 + 16 = 8016
    // in map pixels.
    EXPECT_EQ(layer->GetViewCentreY(), 16 * 500 + 16);
}

TEST_F(FrameTest, AShadowOutsideTheTableOrMissingDrawsNone)
{
    ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
    CentreOnCell(250, 250);
    CSpriteFrame* frame = layer->FindCharDef(kHeroType)->GetAniSprite()->GetFrame(0);
    struct Row {
        int set, frame;
    };
    // Slot 111 has no shadow file, 5000 and -1 lie outside the table, frame 2 is missing.
    for (Row row : {Row{111, 0}, Row{5000, 0}, Row{-1, 0}, Row{0, 2}, Row{0, -7}}) {
        // A new canvas for each row, because the figure drawn for the previous row would otherwise
        // satisfy the checks.
        Canvas fresh;
        frame->m_nShadowSet = row.set;
        frame->m_nShadowFrame = row.frame;
        layer->ClearDrawList();
        layer->AddDrawItem(nullptr, 400, 251, 0, frame, kDrawWithShadow, 0);
        layer->SortDrawList();
        layer->DrawEntries(&fresh.target);
        // A shadow that cannot be found must cost just the shadow: its pixel stays background
        // while the figure is still drawn.
        EXPECT_EQ(fresh.At(392, 250), 0x2104) << row.set << " " << row.frame;
        EXPECT_EQ(fresh.At(400, 250), kHeroColour) << row.set << " " << row.frame;
    }
}

TEST_F(FrameTest, AHotSpotBeyondAnyScreenDrawsNothing)
{
    CSpriteFrame* frame = layer->FindCharDef(kHeroType)->GetAniSprite()->GetFrame(0);
    CSpriteFrame* shadow = layer->GetShadowSet(0)->GetFrame(0);
    // Whichever way a hot spot is applied, one axis leaves the range of int: 400 - INT32_MIN if it
    // is subtracted, 251 + INT32_MAX if it is added. Such a shadow has to be left out, not wrapped
    // back onto the screen.
    shadow->m_ptHotspot = {INT32_MIN, INT32_MAX};
    frame->m_nShadowSet = 0;
    frame->m_nShadowFrame = 0;
    layer->AddDrawItem(nullptr, 400, 251, 0, frame, kDrawWithShadow, 0);
    layer->SortDrawList();
    layer->DrawEntries(&canvas.target);
    EXPECT_EQ(canvas.At(392, 250), 0x2104);
    EXPECT_EQ(canvas.At(400, 250), kHeroColour);
    // Nor is it queued where the view can see it.
    frame->m_ptHotspot = {INT32_MIN, 0};
    EXPECT_FALSE(layer->FrameMeetsView(frame, 400, 251));
}

TEST_F(FrameTest, ASkippedFrameTicksButDrawsNothing)
{
    ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
    CentreOnCell(250, 250);
    g_bSkipDraw = 1;
    EXPECT_EQ(layer->Draw(), 1);
    // The flag is global, so it is cleared before the checks to keep it from reaching later tests.
    g_bSkipDraw = 0;
    // The entry is still queued. Skipping withholds the pixels, not the update or the queueing.
    EXPECT_EQ(layer->GetDrawCount(), 1);
    EXPECT_EQ(canvas.At(400, 250), 0x2104);
}

TEST_F(FrameTest, CharactersFarFromTheOwnOneAreDroppedOnline)
{
    ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
    CentreOnCell(250, 250);
    // This one is 13 cells away along x and stays; the next is 14 away along y and goes. The limit
    // lies between the two.
    CCharObj* near = layer->AddChar(4001, 263, 250, kSlugType, 0, 0, 0);
    CCharObj* far = layer->AddChar(4002, 250, 236, kSlugType, 0, 0, 0);
    layer->Draw();
    EXPECT_TRUE(near->IsActive());
    EXPECT_FALSE(far->IsActive());
    // Dropping a character must also free its cell, or the grid would keep pointing at an inactive
    // pool slot.
    EXPECT_EQ(layer->GetGridObj(250, 236), nullptr);
}

TEST_F(FrameTest, BurrowRingsUseTheTargetsRowDistance)
{
    CCharObj* me = EnterAs(kHeroType, 250, 250);
    ASSERT_NE(me, nullptr);
    CentreOnCell(250, 250);
    // Nothing is burrowed yet, so this call must leave the canvas alone. Later, stepping rows by
    // 800 pixels and not 832 would put the point 6 rows down at x = 400 - 6 * 32 = 208.
    layer->DrawBurrowRings(&canvas.target);
    EXPECT_EQ(canvas.At(400, 251), 0x2104);
    me->SetBurrowed(1);
    layer->m_bBurrowRings = 1;
    layer->DrawBurrowRings(&canvas.target);
    // Size 0 is the centre point; size 13 (b = 6) reaches 6 rows above and below.
    EXPECT_EQ(canvas.At(400, 251), 0);
    EXPECT_EQ(canvas.At(400, 257), 0);
    EXPECT_EQ(canvas.At(400, 245), 0);
    EXPECT_EQ(canvas.At(400, 258), 0x2104);
    EXPECT_EQ(canvas.At(420, 251), 0x2104);
}

TEST_F(FrameTest, EveryMinuteOfPlayAgesTheOwnRecord)
{
    platform::UseTestClock(true, 1000000);
    CCharObj* me = EnterAs(kHeroType, 250, 250);
    ASSERT_NE(me, nullptr);
    const int frames = g_nPlayFrame;
    // The first call gives the clock its starting time. The 59000 ms that follow fall short of a
    // minute, and the last 1000 complete it.
    layer->UpdateClock();
    platform::AdvanceTestClock(59000);
    layer->UpdateClock();
    EXPECT_EQ(me->GetRecord()->GetAgeCounter(), 0);
    platform::AdvanceTestClock(1000);
    layer->UpdateClock();
    // The minute is counted in the saved record as well as the live one.
    EXPECT_EQ(AsCharRecord(layer->GetMyRecord())->GetAgeCounter(), 1);
    EXPECT_EQ(me->GetRecord()->GetAgeCounter(), 1);
    // Three calls to UpdateClock, three play frames, however much time passed between them.
    EXPECT_EQ(g_nPlayFrame, frames + 3);
    platform::UseTestClock(false);
}

TEST_F(FrameTest, TheCursorSwingsAndRestsAfterAMove)
{
    // Kind 0: after a move the frame swings between B and 20 - B with B growing by 2.
    std::vector<int> frames;
    g_MouseState.x = 10;
    g_MouseState.y = 10;
    // Draws once at (10, 10) so that the pointer's next position counts as a move. Of the 200
    // draws below, the first sees that move and the others a still pointer.
    layer->DrawMouseCursor();
    g_MouseState.x = 20;
    for (int i = 0; i < 200; ++i) {
        layer->DrawMouseCursor();
        frames.push_back(layer->m_anCursor[0]);
    }
    // Resting on the still pointer: base back to 0, nothing moves any more.
    EXPECT_EQ(layer->m_anCursor[7], 1);
    EXPECT_EQ(layer->m_anCursor[8], 0);
    // The upper end of the swing is 20 while B is 0 and 18 once B is 2, so the two bounds accept a
    // peak at either stage.
    EXPECT_GE(*std::max_element(frames.begin(), frames.end()), 18);
    EXPECT_LE(*std::max_element(frames.begin(), frames.end()), 20);
}

}  // namespace
}  // namespace objtest
