// The sample map, its tile sets, one player model, the map's buildings and the item
// file in an archive of a fresh current folder, loaded into a background and an
// object layer drawing into an 800 x 600 565 target of the given row distance.
#pragma once

#include "client/gfx/GameScreen.h"
#include "client/res/ResFile.h"
#include "client/gfx/SpritesEx.h"
#include "client/shell/FrameState.h"
#include "client/world/BgLayer.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "tools/writers/MapWriter.h"
#include "tools/writers/ObrWriters.h"
#include "updater/archive/ResFileMgr.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace benchworld {


// Sets up a drawable world from generated data alone. The constructor writes the archive, points
// the screen at the object's own pixel buffer, then loads tile sets, models, action names and the
// map in that order, aborting the process when an archive or load step fails. PlaceCharacters is a
// separate later step that adds the crowd. Construction also changes the current folder of the
// whole process, so relative paths used afterwards resolve inside the temporary folder, which the
// destructor deletes.
class SampleWorld {
public:
    // 832 pixels: rows 1664 bytes apart, as the display may lock them.
    explicit SampleWorld(int pitchPixels = 832)
    {
        char tmpl[] = "/tmp/bench-world-XXXXXX";
        // mkdtemp replaces the X's in `tmpl` itself, so the array holds the real folder name from
        // here on.
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
        m_dir = tmpl;
        CResFileMgr mgr;
        if (!mgr.CreateArchive("Bramwold.dat")) std::abort();
        std::vector<std::pair<std::string, writers::Bytes>> members = {{"1stage.map", writers::MakeStageMap()}};
        // The tile sets go in with empty bytes and are filled by the next loop, which passes over
        // the map because it already has its data.
        for (const std::string& name : writers::SampleStageSlotNames()) members.push_back({FileOf(name), {}});
        for (auto& m : members)
            if (m.second.empty()) m.second = writers::MakeSampleTileSet(m.first);
        // One player model with its shadow, and every building the map places.
        members.push_back({"eric.obr", writers::MakeCharObr("eric", "0", 0, writers::Rgb565(40, 90, 200))});
        members.push_back({"eric_black.obr", writers::MakeShadowObr("eric_black")});
        members.push_back({"item.obr", writers::MakeItemObr()});
        // A set, because a building placed several times must still give one archive member and
        // one load.
        std::set<std::string> defs;
        for (const writers::StagePlacement& p : writers::SampleStagePlacements()) defs.insert(p.def);
        for (const std::string& def : defs) {
            const writers::Size2 size = writers::SampleFootprintOf(def);
            members.push_back({def + ".obr", writers::MakeBuildingObr(def, size.columns, size.rows, 0x8A45)});
            // Members are stored under the bare name and loaded with a folder in front: eric.obr
            // in the archive is asked for as data\eric.obr.
            m_objFiles.push_back("data\\" + def + ".obr");
        }
        for (const auto& m : members)
            if (!mgr.AddEntry(m.second.data(), m.first.c_str(), int(m.second.size()), 0, 0)) std::abort();
        if (!mgr.FinishArchive()) std::abort();
        mgr.Close();
        ResetResArchiveForTest();

        m_screen = std::make_unique<CGameScreen>(nullptr, "Software\\Pelmora\\Zarn");
        m_pixels.assign(size_t(pitchPixels) * 600, 0);
        // The distance is in bytes, two per pixel: 832 becomes 1664. The screen draws through this
        // pointer, so m_pixels must not be resized afterwards.
        m_screen->SetDrawTarget(m_pixels.data(), pitchPixels * 2);
        m_bg = std::make_unique<CBgLayer>(m_screen.get());
        for (const std::string& name : writers::SampleStageSlotNames())
            if (m_bg->LoadSharedTileSet(("data\\" + FileOf(name)).c_str()) != 0) std::abort();
        m_layer = std::make_unique<CObjLayer>(m_screen.get(), m_bg.get());
        for (const char* name : {"data\\eric.obr", "data\\eric_black.obr", "data\\item.obr"})
            if (m_layer->LoadObr(name) != 0) std::abort();
        for (const std::string& name : m_objFiles)
            if (m_layer->LoadObr(name.c_str()) != 0) std::abort();
        // Needs the character model loaded above, since it looks up definition 0.
        BuildActionTables();
        CResFile file("data\\1stage.map", 3);
        // Both loads read the same open file, the background first and the objects after it.
        if (m_bg->LoadMap(file) != 0 || m_layer->LoadMapObjects(file, 1) != 0) std::abort();
        file.Close();
        m_bg->SetViewRect(0, 0, 800, 502);
        int x, y;
        // The view is centred by the cell where PlaceCharacters later puts the own character.
        m_bg->CellToWorld(250, 250, &x, &y);
        m_bg->CentreOn(x + 32, y + 16);
    }
    ~SampleWorld()
    {
        ResetResArchiveForTest();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    void BuildActionTables()
    {
        // Static storage starts as zeros and at most 31 characters are copied, so each name stays
        // terminated and unused rows stay empty.
        static char names[72][32];
        const std::vector<std::string> all = writers::ActionNames();
        for (size_t i = 0; i < all.size() && i < 72; ++i) std::strncpy(names[i], all[i].c_str(), 31);
        if (CCharDef* def = m_layer->FindCharDef(0))
            if (CAniSprite* set = def->GetAniSprite()) set->BuildActionTable(names, 72);
    }
    // The own character at (250, 250) and count - 1 others on the free cells around it
    // (only on those whose offset from it `keep` accepts, when given).
    void PlaceCharacters(int count = 150, bool (*keep)(int dx, int dy) = nullptr)
    {
        // The crowd is placed once; a later call changes nothing, even with another count or
        // filter.
        if (m_layer->GetMyChar()) return;
        // Four more houses just outside the crowd bring the frame to 200 entries.
        const writers::Bytes footprint = writers::FootprintBytes(3, 3);
        for (const auto& at : {std::pair{250, 259}, std::pair{259, 250}, std::pair{250, 241}, std::pair{241, 250}})
            if (!m_layer->AddMapObject("house", at.first, at.second, "new-h2-1", footprint.data(), int(footprint.size())))
                std::abort();
        const writers::Bytes small = writers::FootprintBytes(2, 2), one = writers::FootprintBytes(1, 1);
        if (!m_layer->AddMapObject("hut", 257, 257, "new-h9", small.data(), int(small.size())) ||
            !m_layer->AddMapObject("tree", 243, 243, "gg1", one.data(), int(one.size())))
            std::abort();
        CCharObj* me = m_layer->SpawnMyChar(250, 250);
        if (!me) std::abort();
        m_layer->SetMyChar(me);
        // The own character counts as the first, so a count of 150 asks for 149 others.
        int placed = 1, id = 4001;
        // Rings 1 to 15 offer 31 * 31 - 1 = 960 cells; if too few are free, fewer characters are
        // placed than asked.
        for (int r = 1; r < 16 && placed < count; ++r)
            for (int y = 250 - r; y <= 250 + r && placed < count; ++y)
                for (int x = 250 - r; x <= 250 + r && placed < count; ++x) {
                    // Keeps only the edge of the square: for r = 2, 16 of the 25 cells, the other
                    // 9 having had their turn. The crowd so grows outwards and no cell is tried
                    // twice.
                    if (std::max(std::abs(x - 250), std::abs(y - 250)) != r) continue;
                    if (m_bg->IsBlocked(x, y) || m_bg->GetCover(x, y) != 0) continue;
                    if (keep && !keep(x - 250, y - 250)) continue;
                    // The id moves on even when adding fails, so ids may have gaps, while `placed`
                    // counts only successes.
                    if (m_layer->AddChar(id++, x, y, 0, 0, 0, 0)) ++placed;
                }
        m_nChars = placed;
    }
    static std::string FileOf(std::string name)
    {
        // The cast matters because tolower is undefined for negative char values. Archive and
        // loader both take names from here, so they agree.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return name + ".tle";
    }

    // Members are destroyed in reverse order, so the layers go before the pixels and the screen
    // they were built on; keep this order.
    std::unique_ptr<CGameScreen> m_screen;
    std::vector<uint16_t> m_pixels;
    std::unique_ptr<CBgLayer> m_bg;
    std::unique_ptr<CObjLayer> m_layer;
    std::vector<std::string> m_objFiles;
    // Characters really placed, the own one included; 0 until PlaceCharacters has run.
    int m_nChars = 0;
    std::string m_dir;
};

}  // namespace benchworld
