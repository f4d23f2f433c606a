// The frame ticks every live object of the pools, wherever in its pool it stands and
// however the pool was filled or cleared before.
#include "tests/world/ObjLayerFixture.h"

#include <gtest/gtest.h>

namespace objtest {
namespace {

// Each test starts with the own character entered at cell 250,250 and the view centred there. The
// skip-draw flag is global, so TearDown puts it back to 0 before the base class clears up, and
// later tests don't inherit it.
class PoolTickTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
        CentreOnCell(250, 250);
        g_bSkipDraw = 1;
    }
    void TearDown() override
    {
        g_bSkipDraw = 0;
        WorldTest::TearDown();
    }
    // Entries the last frame queued for the object.
    int EntriesOf(const CObj* obj) const
    {
        // Adds 1 for each sorted entry that points at the object. One object may own several
        // entries, so the tests ask for more than zero, not for exactly one.
        int n = 0;
        for (int i = 0; i < layer->GetDrawCount(); ++i)
            n += layer->GetSortedDrawItem(i)->pObj == obj;
        return n;
    }
    CMapObj* HouseIn(int slot, int x, int y)
    {
        // Initialises the chosen slot directly instead of through AddMapObject, so a test decides
        // which slot is in use.
        CMapObj* house = layer->GetMapObject(slot);
        house->Init(layer.get(), "h", x, y, layer->FindBuildingDef("house"), nullptr, 0);
        return house;
    }
    CMarkObj* MarkIn(int slot, int x, int y)
    {
        CMarkObj* mark = layer->GetMark(slot);
        mark->Init(layer.get(), "m", x, y, 0, layer->FindCharDef(kMarkType));
        return mark;
    }
};

TEST_F(PoolTickTest, TheLastSlotOfEveryPoolIsTicked)
{
    CCharObj* slug = layer->GetPoolChar(kCharPoolSize - 1);
    CCharDef* def = layer->FindCharDef(kSlugType);
    slug->Spawn(layer.get(), 4001, 252, 250, def, def->GetDefaultRecord(), 0);
    CMarkObj* mark = MarkIn(kMarkPoolSize - 1, 248, 250);
    CMapObj* house = HouseIn(kMapObjPoolSize - 1, 254, 254);
    ASSERT_EQ(layer->Draw(), 1);
    EXPECT_GT(EntriesOf(slug), 0);
    EXPECT_GT(EntriesOf(mark), 0);
    EXPECT_GT(EntriesOf(house), 0);
    // Removed, they are ticked no more.
    slug->Remove();
    mark->Remove();
    house->Remove();
    ASSERT_EQ(layer->Draw(), 1);
    EXPECT_EQ(EntriesOf(slug), 0);
    EXPECT_EQ(EntriesOf(mark), 0);
    EXPECT_EQ(EntriesOf(house), 0);
    // Checks the whole list, so a leftover entry for some other object would fail here too.
    EXPECT_EQ(layer->GetDrawCount(), 1);
}

TEST_F(PoolTickTest, ObjectsPlacedAfterTheWorldIsClearedAreTicked)
{
    HouseIn(kMapObjPoolSize - 1, 254, 254);
    MarkIn(kMarkPoolSize - 1, 248, 250);
    layer->ClearWorld();
    // ClearWorld comes after SetUp's entry, so the own character has to enter again before the
    // frame.
    ASSERT_NE(EnterAs(kHeroType, 250, 250), nullptr);
    CMapObj* house = layer->AddMapObject("h", 254, 254, "house", nullptr, 0);
    CMarkObj* mark = layer->AddNamedMark("m", 248, 250, 0, kMarkType);
    // Slot 0 shows that adding starts from the front again, although the last slots were in use
    // before the clear.
    ASSERT_EQ(house, layer->GetMapObject(0));
    ASSERT_EQ(mark, layer->GetMark(0));
    // Slot 7 leaves a gap after slot 0, so a tick that stopped at the first free slot would miss
    // this house.
    CMapObj* second = HouseIn(7, 246, 246);
    ASSERT_EQ(layer->Draw(), 1);
    EXPECT_GT(EntriesOf(house), 0);
    EXPECT_GT(EntriesOf(mark), 0);
    EXPECT_GT(EntriesOf(second), 0);
}

}  // namespace
}  // namespace objtest
