// The sample data world play needs, read through the client's own loaders: every
// character set has its nine actions in eight directions, one striking image in
// each attack, a take-item long enough for its pick-up frame and a death ending
// lying, with a shadow frame for every frame; the items the client names; the
// town's NPC objects, its short wall and the house to walk under.
#include "client/gfx/SpritesEx.h"
#include "tests/world/ObjDefsFixture.h"
#include "tools/mksample/WorldSample.h"
#include "tools/protocol/TestGame.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using objdefs::DefsTest;

struct CharFile {
    const char* file;
    const char* set;
    int type;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const CharFile& c, std::ostream* os) { *os << c.set; }
// The six player models and the two monster families of the runs.
const CharFile kCharFiles[] = {{"eric", "eric", 0},     {"Celinne", "celinne", 1},   {"Andrew", "andrew", 2},
                               {"Julia", "julia", 3},   {"Reinhardt", "reinhardt", 4}, {"Ingeborg", "ingeborg", 5},
                               {"slug", "slug", 111},   {"scolin", "scolin", 191}};

// Action a in direction d is entry 8 a + d of the action table.
enum Action { kWalk, kStop, kGetItem, kRun, kDamaged, kDead, kAttack, kAction, kAction2 };

class CharacterSets : public DefsTest, public ::testing::WithParamInterface<CharFile> {
protected:
    CAniSprite* Load(const CharFile& c)
    {
        const std::string name = c.file;
        Install({{"data\\" + name + ".obr",
                  writers::MakeCharObr(c.set, std::to_string(c.type), int16_t(c.type), sample::SampleBodyColour(c.type))},
                 {"data\\" + std::string(c.set) + "_black.obr", writers::MakeShadowObr(c.set)}});
        EXPECT_EQ(m_defs->LoadObr(("data\\" + name + ".obr").c_str()), 0);
        EXPECT_EQ(m_defs->LoadObr(("data\\" + std::string(c.set) + "_black.obr").c_str()), 0);
        const CCharDef* def = m_defs->FindCharDef(c.type);
        if (def == nullptr)
            return nullptr;
        auto* set = dynamic_cast<CAniSprite*>(def->GetSpriteSet());
        if (set == nullptr)
            return nullptr;
        std::vector<std::array<char, 32>> table(writers::ActionNames().size());
        for (size_t i = 0; i < table.size(); ++i)
            std::snprintf(table[i].data(), 32, "%s", writers::ActionNames()[i].c_str());
        set->BuildActionTable(reinterpret_cast<const char(*)[32]>(table.data()), int(table.size()));
        return set;
    }
    // The frame counts the client plays of an action: images x frames per image.
    static int Frames(CAniSprite* set, int ani) { return set->GetStepCount(ani) * set->GetFrameDelay(ani); }
};

TEST_P(CharacterSets, HaveEveryActionAStrikeATakeItemAndADeathEndingLying)
{
    const CharFile c = GetParam();
    CAniSprite* set = Load(c);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetCount(), writers::CharacterFrameCount());
    CShadowSprite* shadow = m_defs->GetShadowSet(c.type);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->GetCount(), set->GetCount()) << "a shadow frame for every frame";
    for (int d = 0; d < 8; ++d) {
        for (int a = kWalk; a <= kAction2; ++a) {
            const int ani = set->GetAction(8 * a + d);
            ASSERT_GE(ani, 0) << "action " << a << " direction " << d;
            EXPECT_GT(set->GetStepCount(ani), 0);
            EXPECT_GT(set->GetFrameDelay(ani), 0) << "a delay of 0 would divide by zero";
        }
        // Exactly one attack image lands the blow: its hit rectangle's left is not 0.
        const int attack = set->GetAction(8 * kAttack + d);
        int striking = 0;
        for (int i = 0; i < set->GetStepCount(attack); ++i) {
            RECT* hit = set->GetFrame(set->GetStepFrame(attack, i))->GetRect(0);
            ASSERT_NE(hit, nullptr);
            striking += hit->left != 0;
        }
        EXPECT_EQ(striking, 1) << "direction " << d;
        // The attack hit goes out on frame 2, the pick-up on frame 16.
        EXPECT_GT(Frames(set, attack), 2);
        EXPECT_GE(Frames(set, set->GetAction(8 * kGetItem + d)), 17);
        // Dying plays long enough for the own death's sound at frame 8, and stays lying.
        const int dead = set->GetAction(8 * kDead + d);
        EXPECT_GT(Frames(set, dead), 8);
        EXPECT_EQ(set->GetStepFrame(dead, set->GetStepCount(dead) - 1), writers::CharacterLyingFrame(d));
        // No other image of walking or standing strikes.
        for (int a : {kWalk, kStop, kRun, kGetItem, kDead}) {
            const int ani = set->GetAction(8 * a + d);
            for (int i = 0; i < set->GetStepCount(ani); ++i)
                EXPECT_EQ(set->GetFrame(set->GetStepFrame(ani, i))->GetRect(0)->left, 0) << a << " " << d;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sample, CharacterSets, ::testing::ValuesIn(kCharFiles),
                         [](const ::testing::TestParamInfo<CharFile>& info) { return std::string(info.param.set); });

// Each in its own body colour.
TEST(CharacterColours, DifferBetweenTheModelsAndTheTwoFamilies)
{
    std::set<uint16_t> colours;
    for (const CharFile& c : kCharFiles)
        colours.insert(sample::SampleBodyColour(c.type));
    EXPECT_EQ(colours.size(), std::size(kCharFiles));
}

class SampleItems : public DefsTest {};

TEST_F(SampleItems, NameTheStartingItemsThePotionsMoneyAndOneItemPerSlot)
{
    Install({{"data\\item.obr", writers::MakeItemObr()}});
    ASSERT_EQ(m_defs->LoadObr("data\\item.obr"), 0);
    ASSERT_EQ(m_defs->GetItemCount(), 202);
    auto record = [&](int id) { return m_defs->GetItemDef(id)->GetRecord(); };
    // The starting inventories hold 1, 22 and one of the three practice weapons.
    for (int id : {1, 22})
        EXPECT_EQ(record(id)->GetType(), 11) << id;
    for (int id : {61, 73, 80})
        EXPECT_EQ(record(id)->GetType(), 6) << id;
    EXPECT_EQ(record(1)->I32(kItmBonusKind1), 20) << "drinking it restores HP";
    EXPECT_GT(record(1)->I32(kItmBonusValue1), 0);
    EXPECT_EQ(record(22)->I32(kItmBonusKind1), 21) << "drinking it restores ESP";
    bool slot[11] = {};
    for (int id = 1; id < 202; ++id)
        if (record(id)->GetType() >= 0 && record(id)->GetType() <= 10)
            slot[record(id)->GetType()] = true;
    for (int t = 0; t <= 10; ++t)
        EXPECT_TRUE(slot[t]) << "no item for equipment slot " << t;
    // Every item has an icon and a ground picture; money's ground picture is its own.
    for (int id = 0; id < 202; ++id) {
        CIconSprite* icons = m_defs->GetItemDef(id)->GetIconSprite();
        ASSERT_NE(icons, nullptr);
        const int icon = record(id)->GetIconFrame();
        EXPECT_NE(icons->GetFrame(icon), nullptr) << id;
        EXPECT_NE(icons->GetFrame(icon + 1), nullptr) << id;
        if (id != 100) {
            EXPECT_NE(icon, record(100)->GetIconFrame()) << id;
        }
    }
    for (int id : {88, 94, 95, 100, 201})
        EXPECT_EQ(std::string(m_defs->GetItemDef(id)->GetName()).find(std::to_string(id)), std::string::npos)
            << id << " has a name of its own";
}

// The town around the start cell (250, 250).
TEST(SampleTown, HasTheNamedObjectsTheShortWallAndTheHouseToWalkUnder)
{
    std::set<std::pair<int, int>> blocked;
    std::set<std::string> near;
    for (const writers::StagePlacement& p : writers::SampleStagePlacements()) {
        const int w = p.size.columns, h = p.size.rows;
        const writers::Bytes mask = writers::BuildingCellMask(w, h);
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (mask[size_t(r * w + c)])
                    blocked.insert({p.x - w / 2 + c, p.y - h / 2 + r});
        if (std::abs(p.x - 250) <= 10 && std::abs(p.y - 250) <= 10)
            near.insert(p.name);
    }
    for (const char* name : {"cargo", "bank", "ranking"})
        EXPECT_TRUE(near.count(name)) << name;
    // Each townsperson stands strictly inside the area its window stays open in
    // (left, top, right, bottom, exclusive), on a cell no other object takes.
    static const struct {
        const char* name;
        int left, top, right, bottom;
    } kAreas[] = {
        {"frederick", 205, 233, 237, 255}, {"lucy", 236, 274, 258, 296}, {"edgar", 280, 255, 302, 277},
        {"noel", 224, 274, 246, 296},      {"angela", 201, 267, 223, 290}, {"peter", 203, 257, 225, 279},
    };
    std::map<std::pair<int, int>, int> taken;
    for (const writers::StagePlacement& p : writers::SampleStagePlacements()) {
        const int w = p.size.columns, h = p.size.rows;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                ++taken[{p.x - w / 2 + c, p.y - h / 2 + r}];
    }
    for (const auto& a : kAreas) {
        int found = 0;
        for (const writers::StagePlacement& p : writers::SampleStagePlacements())
            if (p.name == a.name) {
                ++found;
                EXPECT_TRUE(a.left < p.x && p.x < a.right && a.top < p.y && p.y < a.bottom) << a.name;
                EXPECT_EQ((taken[{p.x, p.y}]), 1) << a.name << " shares its cell";
            }
        EXPECT_EQ(found, 1) << a.name;
    }
    // The short wall blocks row 249 from x 249 to 252; both its ends are free.
    for (int x = 249; x <= 252; ++x)
        EXPECT_TRUE(blocked.count({x, 249})) << x;
    EXPECT_FALSE(blocked.count({248, 249}));
    EXPECT_FALSE(blocked.count({253, 249}));
    // The house south of the square leaves its far corner open under its roof.
    for (const writers::StagePlacement& p : writers::SampleStagePlacements())
        if (p.def == "new-h2-1" && p.x == 253 && p.y == 254) {
            EXPECT_FALSE(blocked.count({254, 253}));
            EXPECT_TRUE(blocked.count({253, 253}));
        }
    // The test server's battle mark stands on a free cell.
    EXPECT_FALSE(blocked.count({250 + gameproto::TestGame::kMarkDx, 250 + gameproto::TestGame::kMarkDy}));
    // The start cell and the cells the runs walk to are free.
    for (auto cell : std::vector<std::pair<int, int>>{{250, 250}, {253, 250}, {245, 250}, {250, 248}, {254, 253}})
        EXPECT_FALSE(blocked.count(cell)) << cell.first << "," << cell.second;
}

}  // namespace
