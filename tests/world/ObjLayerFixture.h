// A small world for the object-layer tests: an archive with one player model, one
// monster, the battle mark, a shadow file, a 3 x 2 house and a 2 x 2 hut, loaded into an object
// layer on the heap over a background layer without a map.
#pragma once

#include "client/gfx/SpritesEx.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/writers/SampleWriters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace objtest {

using writers::Bytes;

constexpr uint16_t kHeroColour = 0x07FF;
constexpr uint16_t kSlugColour = 0xF800;
constexpr uint16_t kShadowColour = 0x001F;
constexpr uint16_t kWallColour = 0xFFE0;
// Types of the test definitions.
constexpr int kHeroType = 0;
constexpr int kSlugType = 111;
constexpr int kMarkType = 51;

inline Bytes ChunkHeader(const char* magic, int32_t count)
{
    writers::ByteWriter w;
    w.Raw(magic, 3).Zeros(5).I32(count).Zeros(8);
    return w.Take();
}

// A w x h frame of one colour whose hot spot is its bottom centre.
inline writers::SlrFrame SolidFrame(int w, int h, uint16_t colour)
{
    writers::SlrFrame f;
    f.width = w;
    f.height = h;
    f.points[0] = {w / 2, h - 1};
    f.image = writers::EncodeRle(writers::Picture(w, h, colour), 0xF81F);
    return f;
}

// Frames 0-1 stand (8 x 16 pixels), frame 2 lies dead (16 x 4); every direction
// has a two-image "STOP" and a three-image "DEAD" animation.
inline Bytes FigureSet(const std::string& name, uint16_t colour)
{
    std::vector<writers::SlrFrame> frames = {SolidFrame(8, 16, colour), SolidFrame(8, 16, colour),
                                             SolidFrame(16, 4, colour)};
    std::vector<writers::Animation> anims;
    for (int d = 0; d < 8; ++d) {
        writers::Animation stop;
        stop.name = "STOP_" + std::to_string(d);
        stop.delay = 6;
        stop.steps = {{0, 0, 0, ""}, {1, 0, 0, ""}};
        anims.push_back(stop);
        writers::Animation dead;
        dead.name = "DEAD_" + std::to_string(d);
        dead.steps = {{0, 0, 0, ""}, {1, 0, 0, ""}, {2, 0, 0, ""}};
        anims.push_back(dead);
    }
    return writers::AnimatedRecord(name, frames, anims);
}

struct ChrEntry {
    std::string set, name;
    int16_t type;
};
inline Bytes ChrFile(const std::vector<ChrEntry>& defs, const std::vector<Bytes>& sets)
{
    writers::ByteWriter w;
    w.Raw(ChunkHeader("CHR", int32_t(defs.size())));
    for (const ChrEntry& d : defs)
        w.Fixed(d.set, 32).Fixed(d.name, 32).U16(uint16_t(d.type));
    w.Zeros(64).Raw(writers::SpriteSection(256, sets));
    return w.Take();
}

// A building of cols x rows cells, all occupied; every cell's part is a 64 x 32
// frame of the wall colour, except where `holes` names a cell (row-major) as 0xFF.
inline Bytes HouseSet(const std::string& name, int cols, int rows, const std::vector<int>& holes = {})
{
    writers::BuildingFrame part;
    part.hotspot = {32, 16};
    part.width = 64;
    part.height = 32;
    part.image = writers::EncodeRle(writers::Picture(64, 32, kWallColour), 0xF81F);
    writers::Footprint fp;
    fp.origin = {64 * cols, 32 * rows};
    fp.width = 64 * (cols + rows);
    fp.height = 32 * (cols + rows);
    fp.columns = cols;
    fp.rows = rows;
    fp.maps[0] = Bytes(size_t(cols * rows), 1);
    fp.maps[1] = Bytes(size_t(cols * rows), 0);
    for (int hole : holes)
        fp.maps[1][size_t(hole)] = 0xFF;
    fp.maps[2] = Bytes(size_t(cols * rows), 0);
    return writers::BuildingSetRecord(name, {part}, fp);
}

inline Bytes BldFile(const std::vector<std::pair<std::string, std::string>>& defs, const std::vector<Bytes>& sets)
{
    writers::ByteWriter w;
    w.Raw(ChunkHeader("BLD", int32_t(defs.size())));
    for (const auto& d : defs)
        w.Fixed(d.first, 32).Fixed(d.second, 32);
    w.Raw(writers::SpriteSection(256, sets));
    return w.Take();
}

// The shadow file of the first player model: frames 0-1 are 20 x 4 bars of the
// shadow colour (wider than the figure), frame 2 is missing.
inline Bytes HeroShadowFile()
{
    std::vector<writers::SlrFrame> frames = {SolidFrame(20, 4, kShadowColour), SolidFrame(20, 4, kShadowColour)};
    writers::ByteWriter w;
    w.Raw(ChunkHeader("BLK", 0)).Raw(writers::SpriteSection(256, {writers::ShadowRecord("eric", frames)}));
    return w.Take();
}

inline testarchive::Members WorldMembers()
{
    return {
        {"figures.obr",
         ChrFile({{"hero", "0", kHeroType}, {"slug", "slug", kSlugType}, {"mark", "mark", kMarkType}},
                 {FigureSet("hero", kHeroColour), FigureSet("slug", kSlugColour), FigureSet("mark", kSlugColour)})},
        {"eric_black.obr", HeroShadowFile()},
        {"house.obr", BldFile({{"house", "house"}, {"hut", "hut"}}, {HouseSet("house", 3, 2, {1}), HouseSet("hut", 2, 2)})},
    };
}

// The action table of every character set, as the world manager builds it.
inline void BuildActionTables(CObjLayer& layer)
{
    static char names[72][32];
    static bool built = false;
    if (!built) {
        std::vector<std::string> all = writers::ActionNames();
        for (size_t i = 0; i < all.size() && i < 72; ++i)
            std::strncpy(names[i], all[i].c_str(), 31);
        built = true;
    }
    for (int type : {kHeroType, kSlugType, kMarkType})
        if (CCharDef* def = layer.FindCharDef(type))
            if (CAniSprite* set = def->GetAniSprite())
                set->BuildActionTable(names, 72);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.Enter();
        m_folder.Install(WorldMembers());
        m_savedOnline = g_bOnline;
        g_bOnline = 1;
        bg = std::make_unique<CBgLayer>(nullptr);
        layer = std::make_unique<CObjLayer>(nullptr, bg.get());
        ASSERT_EQ(layer->LoadObr("data\\figures.obr"), 0);
        ASSERT_EQ(layer->LoadObr("data\\eric_black.obr"), 0);
        ASSERT_EQ(layer->LoadObr("data\\house.obr"), 0);
        BuildActionTables(*layer);
        bg->SetViewRect(0, 0, 800, 502);
        layer->SetViewRect(0, 0, 800, 502);
    }
    void TearDown() override
    {
        layer.reset();
        bg.reset();
        g_bOnline = m_savedOnline;
        m_folder.Leave();
    }
    // The own character from a saved record of the given class, at a cell.
    CCharObj* EnterAs(int classCode, int x, int y)
    {
        CCharRecord* saved = AsCharRecord(layer->GetMyRecord());
        saved->SetI16(kRecClassCode, classCode);
        CCharObj* me = layer->SpawnMyChar(x, y);
        if (me)
            layer->SetMyChar(me);
        return me;
    }
    // The world's members and these in the archive.
    void InstallMembers(testarchive::Members more)
    {
        testarchive::Members members = WorldMembers();
        members.insert(members.end(), more.begin(), more.end());
        m_folder.Install(members);
    }
    // Centres the view on a cell's foot point.
    void CentreOnCell(int x, int y) { bg->CentreOn(32 * x - 32 * y, 16 * x + 16 * y + 16); }

    std::unique_ptr<CBgLayer> bg;
    std::unique_ptr<CObjLayer> layer;

private:
    testarchive::Folder m_folder;
    int m_savedOnline = 1;
};

}  // namespace objtest
