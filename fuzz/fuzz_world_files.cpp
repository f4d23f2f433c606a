// The world's files from the archive: the first byte picks what the rest is.
//   0  a ".map" file: terrain, then the map-object section from the same file,
//      over a fixed tile set, figure and building
//   1  an ".obr" file of any chunk, appended to the tables (its shadows kept for
//      type 0, the own figure), on a fixed map
//   2  an ".obr" file of buildings into the first empty slots, on the fixed map
//   3  an ".obr" file of characters into the first empty slots, on the fixed map
//   4  a ".tle" tile set, the ground of the fixed map
// The fixed files come first in the archive; whatever loads is then used as the
// game uses it: a character of every definition, a map object of every building,
// a frame of both layers into a memory target, the item and skill lookups of every
// id with their pictures.
#include "client/gfx/GameScreen.h"
#include "client/gfx/SpritesEx.h"
#include "client/res/ResFile.h"
#include "client/world/CharObj.h"
#include "client/world/BgLayer.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzMessageBoxes.h"
#include "fuzz/FuzzWorldSets.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"
#include "tools/writers/SampleWriters.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Members = std::vector<fuzz::Member>;

// A 10 x 10 map of set "sung2" (slots 1 and 2 empty or naming no set), a third of
// its cells with ground, naming frames 0-3, the diagonal's frames past any set's end.
Bytes GroundMap()
{
    writers::MapTerrain t(10, 10);
    t.tileSets = {"sung2", "", "lion"};
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x)
            if ((x + y) % 3 == 0)
                t.SetTile(x, y, (x + 2 * y) % 7 == 0 ? (x + y) % 3 : 0, x == y ? 200 + x : (x + y) % 4);
    return writers::MapFile(t, writers::MapObjectSection{});
}

// The members every input finds beside its own: a tile set, the own figure (type 0,
// walking and standing only) and a 2 x 1 house.
const Members& FixedMembers()
{
    static const Members members = {
        {"ground.tle", writers::MakeSampleTileSet("sung2.tle")},
        {"hero.obr", fuzz::SmallCharFile({{"eric", "0", 0}}, writers::Rgb565(40, 200, 40), 2)},
        {"house.obr", writers::MakeBuildingObr("house", 2, 1, writers::Rgb565(200, 160, 90))},
        {"ground.map", GroundMap()},
    };
    return members;
}

// A picture of the lookups drawn as the windows draw it, over the view's edge.
void DrawPicture(const BYTE* image, DWORD size, int x, const CDrawTarget* target)
{
    if (image == nullptr) return;
    CSlrSprite sprite;
    sprite.WrapImage(image, size);
    sprite.DrawFrame(0, x, 590, target, 0, 0, 0);
}

void UseItemsAndSkills(CObjDefTables& defs, const CDrawTarget* target)
{
    for (int id = -1; id <= std::min(defs.GetItemCount(), kItemDefSlots); ++id) {
        g_ItemInfo.Select(id);
        g_ItemInfo.GetName(id);
        g_ItemInfo.GetDesc(id);
        g_ItemInfo.GetType(id);
        g_ItemInfo.GetSellPrice(id);
        g_ItemInfo.GetRankName(id);
        g_ItemInfo.GetStatName(g_ItemInfo.GetReqStatKind1(id));
        g_ItemInfo.GetEffectName(g_ItemInfo.GetBonusKind1(id));
        DrawPicture(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), 790, target);
        DrawPicture(g_ItemInfo.GetGroundData(id), g_ItemInfo.GetGroundSize(id), -10, target);
        if (CItemDef* def = defs.GetItemDef(id)) def->GetGroundSprite();
    }
    for (int id = -1; id <= std::min(defs.GetSkillCount(), kSkillDefSlots); ++id) {
        g_SkillInfo.Select(id);
        g_SkillInfo.GetName(id);
        g_SkillInfo.GetDesc(id);
        g_SkillInfo.GetClassText(id);
        DrawPicture(g_SkillInfo.GetIconData(id), g_SkillInfo.GetIconSize(id), 400, target);
        DrawPicture(g_SkillInfo.GetDimIconData(id), g_SkillInfo.GetDimIconSize(id), 10, target);
        g_SkillInfo.GetGrade(id, 50);
    }
}

// Every character set gets the action table, as the world manager builds it.
void BuildActionTables(CObjDefTables& defs)
{
    static char names[72][32];
    static const bool built = [] {
        const std::vector<std::string> all = writers::ActionNames();
        for (size_t i = 0; i < all.size() && i < 72; ++i)
            std::snprintf(names[i], sizeof names[i], "%s", all[i].c_str());
        return true;
    }();
    (void)built;
    for (int slot = 0; slot < kCharDefSlots; ++slot)
        if (CCharDef* def = defs.GetCharDefSlot(slot))
            if (CAniSprite* set = def->GetAniSprite())
                if (set->GetActionCount() == 0) set->BuildActionTable(names, 72);
}

// Characters of every definition and objects of every building near cell (5, 5)
// (on every map of the target), ground items beside them, then one frame (with
// the ground when asked).
void UseLoaded(CObjLayer& layer, CObjDefTables& defs, CBgLayer& bg, const CDrawTarget* target, bool ground)
{
    BuildActionTables(defs);
    if (CCharObj* me = layer.SpawnMyChar(5, 5)) layer.SetMyChar(me);
    int placed = 0;
    for (int slot = 0; slot < kCharDefSlots && placed < 16; ++slot)
        if (CCharDef* def = defs.GetCharDefSlot(slot)) {
            // Each in another animation and direction, so that every action's frames are drawn.
            if (CCharObj* c = layer.AddChar(1000 + slot, 1 + placed % 8, 1 + placed / 8, def->GetTypeId(), 0, 0, 0)) {
                c->m_nAnimation = placed % (kAniRun + 1);
                c->m_nDirection = (placed * 3) % 8;
            }
            ++placed;
        }
    // The fixed house (slot 0) stands only where a map puts it: drawing is what makes
    // the target slow.
    placed = 0;
    for (int slot = 1; slot < kBuildingDefSlots && placed < 4; ++slot)
        if (CBuildingDef* def = defs.GetBuildingDefSlot(slot)) {
            const Bytes fp = writers::FootprintBytes(2, 2);
            const std::string name = "b" + std::to_string(slot);
            layer.AddMapObject(name.c_str(), 2 + placed * 2, 8, def->GetName(), fp.data(), int(fp.size()));
            ++placed;
        }
    for (int id = 0; id < 12; ++id) layer.SetGroundItem(3 + id % 6, 4 + id / 6, id, 1);
    SetBlitClipRect(0, 0, 800, 600);
    UseItemsAndSkills(defs, target);
    bg.SetViewRect(0, 0, 800, 502);
    layer.SetViewRect(0, 0, 800, 502);
    // The map's top corner in the view's centre: the characters and objects are in
    // view, the ground fills only the lower half (drawing is what makes the target
    // slow), and only for the inputs that make it.
    bg.CentreOn(0, 16);
    if (ground) bg.Draw();
    layer.Draw();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("BRAMWOLD_HEADLESS", "1", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int mode = data[0] % 5;
    Members members = FixedMembers();
    // The object file has a shadow file's name, so that shadows it holds are kept
    // (for type 0, the own figure) rather than dropped.
    const char* name = mode == 0 ? "f.map" : mode == 4 ? "f.tle" : "eric_black.obr";
    members.emplace_back(name, Bytes(data + 1, data + size));
    if (!fuzz::UseMembers(std::move(members))) return 0;

    // The layers are made once (they are large) and emptied after each input, as
    // the game empties them between maps; the fixed tile set stays.
    static std::vector<WORD> pixels(832 * 600);
    static CGameScreen* screen = [] {
        auto* s = new CGameScreen(nullptr, "Software\\Pelmora\\Zarn");
        s->SetDrawTarget(pixels.data(), 1664);
        return s;
    }();
    static CBgLayer* bg = new CBgLayer(screen);
    static CObjLayer* layer = [] {
        auto* l = new CObjLayer(screen, bg);
        bg->LoadTileSet("data\\ground.tle");
        return l;
    }();
    CObjDefTables& defs = *layer->GetDefs();
    // The object files go on the fixed map, read again only after an input that
    // replaced it (reading a map clears the whole grid, which is slow).
    static bool fixedMap = false;
    const auto readMap = [&](const char* path) {
        bg->Reset();
        CResFile file(path, RES_MODE_READ);
        if (bg->LoadMap(file) == 0)
            layer->LoadMapObjects(file, 1);
        else
            layer->ClearWorld();
    };
    try {
        layer->LoadObr("data\\hero.obr");
        layer->LoadObr("data\\house.obr");
        if (mode == 0) {
            fixedMap = false;
            readMap("data\\f.map");
        } else if (mode == 4) {
            // The input is the only map set; the fixed map's terrain is read again to
            // find it (its objects and grid are those already there).
            bg->FreeTileSets();
            bg->LoadTileSet("data\\f.tle");
            bg->LoadZoneTileSet("data\\f.tle");
            if (fixedMap) {
                bg->Reset();
                CResFile file("data\\ground.map", RES_MODE_READ);
                bg->LoadMap(file);
            } else {
                readMap("data\\ground.map");
            }
            fixedMap = true;
        } else {
            if (!fixedMap) readMap("data\\ground.map");
            fixedMap = true;
            if (mode == 1) layer->LoadObr("data\\eric_black.obr");
            if (mode == 2) layer->LoadBuildingObr("data\\eric_black.obr");
            if (mode == 3) defs.LoadCharObr("data\\eric_black.obr");
        }
    } catch (CException* e) {
        e->Delete();
    }
    UseLoaded(*layer, defs, *bg, screen->GetDrawTarget(), mode == 0 || mode == 4);
    // What the input made goes with it, so that each input's memory is its own.
    layer->RemoveAllChars();
    layer->RemoveAllSecondPoolChars();
    layer->RemoveAllMarks();
    layer->RemoveAllMapObjects();
    defs.FreeAll();
    if (mode == 4) {
        bg->FreeTileSets();
        bg->FreeSharedTileSets();
    }
    if (bg->GetTileSetCount() == 0) bg->LoadTileSet("data\\ground.tle");
    return 0;
}
