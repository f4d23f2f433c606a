/*
 * Turns the rows of the file tables into calls on the view's background and object layers, for a
 * whole map, for the character sprites or for a field zone. LoadMap refills both layers from
 * nothing, while CheckZoneGates swaps only the zone's part through SwitchZoneSet as the own
 * character walks. A loader result other than 0 goes to FailLoad, which ends the game, so the
 * callers just pass its -1 up. The loaded zone set and the changed flag carry the gate logic from
 * one step to the next, and loading or unloading a map sets both to 0.
 */
#include "client/world/WorldMgr.h"
#include "client/res/ExitStatus.h"

#include "client/gfx/GameScreen.h"
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/skills/EffectManager.h"
#include "client/sound/MidiMusic.h"
#include "client/world/BgLayer.h"
#include "client/world/MapObj.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldFiles.h"

#include <cstdio>
#include <cstring>
#include <string>

CWorldMgr* g_pWorldMgr = nullptr;
int g_nCurMap = 0;

namespace {

// The 72 action names: action a in direction d at entry 8a + d.
struct ActionNames {
    // Entry 35, for example, is 8 * 4 + 3 and holds "DAMAGED_3". BuildActionTable gets this array
    // with the count 72, so the two must change together.
    char names[72][32] = {};
    ActionNames()
    {
        static const char* const kActions[9] = {"WALK", "STOP", "GETITEM", "RUN", "DAMAGED",
                                                "DEAD", "ATTACK", "ACTION", "ACTION2"};
        for (int a = 0; a < 9; ++a)
            for (int d = 0; d < 8; ++d)
                std::snprintf(names[8 * a + d], sizeof names[0], "%s_%d", kActions[a], d);
    }
};

std::string DataPath(const std::string& name) { return "data\\" + name; }

// Music of map or zone n, as the music table gives it.
void PlayMusicOf(int n)
{
    // Both 0 and 1 give "town.mid", 2 gives "battlefield1.mid" and 3 "battlefield2.mid". For a
    // number outside the table nothing is called, so the music is left as it is.
    if (const char* music = worldfiles::MusicFileName(n)) {
        g_MidiMusic.SetFileName(music);
        g_MidiMusic.PlayMusic();
    }
}

struct OfflineChar {
    int x, y, type, colour;
};
constexpr OfflineChar kOfflineChars[] = {
    {166, 211, 0, 0},  {185, 211, 0, 19}, {186, 211, 0, 30}, {187, 211, 0, 31}, {188, 211, 0, 52},
    {189, 211, 0, 61}, {167, 214, 4, 0},  {169, 216, 0, 0},  {169, 218, 6, 0},
};
struct OfflineMark {
    int x, y, type;
};
constexpr OfflineMark kOfflineMarks[] = {
    {181, 220, 51}, {181, 221, 52}, {181, 222, 50}, {181, 223, 54}, {181, 224, 55},
    {181, 225, 53}, {181, 226, 60}, {181, 227, 61}, {182, 229, 62},
};
constexpr OfflineChar kOfflineOwn = {169, 226, 5, 0};
constexpr OfflineMark kTownMarks[] = {
    {179, 292, 50}, {198, 268, 51}, {186, 314, 52}, {215, 309, 54}, {241, 265, 55},
};

// Gate lines of map 0: cells x = column, y from yFirst to yLast; where a step on it
// leads from the town (zone set `fromTown`), and which set leaving a field unloads.
struct GateLine {
    // Both ends of the y range belong to the line. Only the pairs town to field and field to town
    // can be written here, never field to field.
    int x, yFirst, yLast, fromTown, unloadOnReturn;
};
constexpr GateLine kGates[] = {
    {337, 236, 246, 2, 2},
    {338, 295, 310, 2, 2},
    {174, 295, 309, 3, 3},
};
// Cells beside the gate lines that settle the side after a switch.
struct ConfirmLine {
    int x, yFirst, yLast, expected, unload;
};
// Each gate line has a town column (expected 0) and a field column beside it: 336 and 338 flank
// gate 337, and for the western gate 174 the town lies at 175. Columns 337 and 338 serve one line
// as gate and the other as confirm cells, but their y ranges are apart, so no cell is both.
constexpr ConfirmLine kConfirms[] = {
    {336, 236, 246, 0, 2}, {337, 295, 310, 0, 2}, {175, 295, 309, 0, 3},
    {338, 236, 246, 2, 0}, {339, 295, 310, 2, 0}, {173, 295, 309, 3, 0},
};

}  // namespace

// The view is kept as a plain pointer and not deleted here, so it must outlive the manager.
CWorldMgr::CWorldMgr(CDunmarkView* view) : m_pView(view) {}

CWorldMgr::~CWorldMgr() = default;

// The layers are asked for at each use and not cached. Null means that there is no view or that it
// has no such layer.
CBgLayer* CWorldMgr::Bg() const { return m_pView ? m_pView->GetBgLayer() : nullptr; }
CObjLayer* CWorldMgr::Obj() const { return m_pView ? m_pView->GetObjLayer() : nullptr; }

int CWorldMgr::FailLoad(const char* path)
{
    std::string text;
    char format[256] = {};
    LoadString(nullptr, kMsgCannotReadFile, format, sizeof format);
    text = format;
    // The path is put in by text replacement, not by printf, so a percent sign in the path or the
    // message does no harm. A message without "%s" is shown as it stands.
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    AfxMessageBox(text.c_str());
    // The exit status is set before QuitGame starts the shutdown.
    AfxSetExitStatus(kExitMissingData);
    QuitGame();
    return -1;
}

int CWorldMgr::LoadTileRow(int row, bool shared)
{
    // Not checked for null here; LoadMap has done that before it calls.
    CBgLayer* bg = Bg();
    for (const std::string& name : worldfiles::TileSetRow(row)) {
        std::string path = DataPath(name);
        int result = shared ? bg->LoadSharedTileSet(path.c_str()) : bg->LoadTileSet(path.c_str());
        // The first file that fails ends the load: the game quits, nothing more is read.
        if (result != 0)
            return FailLoad(path.c_str());
    }
    return 0;
}

int CWorldMgr::LoadObjectRow(int row)
{
    CObjLayer* obj = Obj();
    for (const std::string& name : worldfiles::ObjectFileRow(row)) {
        std::string path = DataPath(name);
        if (obj->LoadObr(path.c_str()) != 0)
            return FailLoad(path.c_str());
    }
    return 0;
}

int CWorldMgr::ReadMapFile(int map, int clear)
{
    const char* name = worldfiles::MapFileName(map);
    if (!name)
        return -1;
    std::string path = DataPath(name);
    int result = -1;
    try {
        CResFile file(path.c_str(), 3);
        // The terrain is read first, and the objects follow from the same open file only if it
        // succeeded.
        if (Bg()->LoadMap(file) == 0 && Obj()->LoadMapObjects(file, clear) == 0)
            result = 0;
        file.Close();
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and must be freed with Delete. The result is still
        // -1 after a failed read, so FailLoad follows.
        e->ReportError();
        e->Delete();
    }
    // A missing or damaged map would leave an empty world: it ends the game.
    return result == 0 ? 0 : FailLoad(path.c_str());
}

int CWorldMgr::LoadMap(int map)
{
    CBgLayer* bg = Bg();
    CObjLayer* obj = Obj();
    // The tables are indexed by the map number, which comes from the server: only a
    // map with a map file is loaded.
    if (!bg || !obj || !worldfiles::MapFileName(map)) {
        TRACE("CWorldMgr::LoadMap: no map %d\n", map);
        return -1;
    }
    bg->Reset();
    obj->ClearWorld();
    bg->FreeTileSets();
    bg->FreeSharedTileSets();
    if (LoadTileRow(map, false) != 0 || LoadTileRow(1, true) != 0)
        return -1;
    obj->FreeBuildingDefs();
    // The second loop reads row 1 for map 0, the only map there is.
    if (LoadObjectRow(map) != 0 || LoadObjectRow(1) != 0)
        return -1;
    // Map objects draw from building definitions, so both object rows are loaded before the map
    // file is read.
    if (ReadMapFile(map, 1) != 0)
        return -1;
    m_nLoadedZoneSet = 0;
    m_bZoneChanged = 0;
    if (!g_bOnline) {
        // Offline nothing else loads the characters the offline world is made of.
        if (!obj->GetDefs() || obj->GetDefs()->GetCharCount() == 0)
            if (LoadCharSprites(0, 1) != 0)
                return -1;
        SetUpOfflineWorld(0);
    }
    PlayMusicOf(map);
    return 0;
}

void CWorldMgr::UnloadMap(int unused)
{
    CBgLayer* bg = Bg();
    CObjLayer* obj = Obj();
    if (!bg || !obj)
        return;
    bg->FreeTileSets();
    bg->FreeSharedTileSets();
    // The map objects go before the building definitions they draw.
    obj->FreeAllDefs();
    obj->SetWorldDrawn(0);
    bg->Reset();
    obj->ClearWorld();
    m_nLoadedZoneSet = 0;
    m_bZoneChanged = 0;
}

int CWorldMgr::LoadCharSprites(int unused, int load)
{
    CObjLayer* obj = Obj();
    // The result is 0 here as well, so 0 alone does not prove that any sprites were loaded.
    if (load != 1 || !obj)
        return 0;
    if (LoadObjectRow(worldfiles::kCharacterRow) != 0 || LoadObjectRow(worldfiles::kShadowRow) != 0)
        return -1;
    static const ActionNames s_Actions;
    // A set is built once.
    for (int i = 0; i < obj->GetCharSetCount(); ++i)
        if (CAniSprite* set = obj->GetCharSet(i))
            if (set->GetActionCount() == 0)
                set->BuildActionTable(s_Actions.names, 72);
    return 0;
}

void CWorldMgr::LoadCommonResources()
{
    m_pView->ShowLoadProgress(80);
    m_pView->ShowLoadProgress(85);
    // Without an effect manager only its own sprites are skipped; the trail sprites are still
    // loaded.
    if (CEffectManager* effects = m_pView->GetEffectManager()) {
        effects->LoadBurrowHole();
        effects->LoadEffectSprites();
    }
    m_pView->ShowLoadProgress(90);
    m_pView->ShowLoadProgress(100);
    LoadTrailSprites();
    if (!g_bOnline)
        AttachLayers();
}

void CWorldMgr::SetViewRect(int left, int top, int right, int bottom)
{
    // Without a background layer the object layer's rectangle is not set either.
    if (CBgLayer* bg = Bg()) {
        bg->SetClipRect(left, top, right, bottom);
        if (CObjLayer* obj = Obj())
            obj->SetViewRect(left, top, right, bottom);
        bg->SetViewRect(left, top, right, bottom);
    }
}

void CWorldMgr::AttachLayers()
{
    CGameScreen* screen = m_pView->GetScreen();
    if (!screen)
        return;
    if (m_pView->GetBgLayer())
        screen->AddLayer(m_pView->GetBgLayer());
    if (m_pView->GetObjLayer())
        screen->AddLayer(m_pView->GetObjLayer());
}

// ---- Field zones -------------------------------------------------------------------------------

int CWorldMgr::LoadZoneSet(int zoneSet)
{
    CBgLayer* bg = Bg();
    CObjLayer* obj = Obj();
    if (!bg || !obj)
        return -1;
    bg->FreeTileSets();
    // A set already in the shared list is not read again, so the list stays put.
    for (const std::string& name : worldfiles::TileSetRow(zoneSet)) {
        std::string path = DataPath(name);
        if (bg->LoadZoneTileSet(path.c_str()) != 0)
            return FailLoad(path.c_str());
    }
    for (const std::string& name : worldfiles::ObjectFileRow(zoneSet)) {
        std::string path = DataPath(name);
        if (obj->LoadBuildingObr(path.c_str()) != 0)
            return FailLoad(path.c_str());
    }
    PlayMusicOf(zoneSet);
    return 0;
}

void CWorldMgr::UnloadZoneObjects(int zoneSet)
{
    CBgLayer* bg = Bg();
    CObjLayer* obj = Obj();
    if (!bg || !obj)
        return;
    bg->FreeTileSets();
    for (const std::string& name : worldfiles::ObjectFileRow(zoneSet)) {
        // Definitions are removed by file name without its extension: "sdo2-1.obr" becomes
        // "sdo2-1".
        std::string stem = name.substr(0, name.find('.'));
        obj->RemoveBuildingDef(stem.c_str());
    }
}

int CWorldMgr::ReloadMapFile(int map) { return ReadMapFile(map, 0); }

void CWorldMgr::SwitchZoneSet(int zoneSet, int unloadSet)
{
    // The new set is loaded before the old one's definitions are removed by name, so the two sets
    // must share no object file name. Town row 0 shares none with rows 2 and 3, but those two
    // share some, such as "bic2.obr", so a direct switch between the fields would remove
    // definitions just loaded. The map file is reread last, when the definitions are in place.
    m_nLoadedZoneSet = zoneSet;
    if (LoadZoneSet(zoneSet) != 0)
        return;
    UnloadZoneObjects(unloadSet);
    ReloadMapFile(0);
}

void CWorldMgr::CheckZoneGates(int x, int y)
{
    // Example from the town: a step onto (337, 240) loads set 2 and marks the zone as changed.
    // Going on to (338, 240) finds the expected set 2 and just clears the mark. Turning back to
    // (336, 240) expects 0, so the town is loaded again and set 2 removed. A step along the line
    // to (337, 241) also switches back, and the confirm cells then correct the set if the
    // character leaves on the field side.
    if (m_bZoneGatesEnabled == 1) {
        for (const GateLine& gate : kGates) {
            if (x != gate.x || y < gate.yFirst || y > gate.yLast)
                continue;
            bool fromTown = m_nLoadedZoneSet == 0;
            SwitchZoneSet(fromTown ? gate.fromTown : 0, fromTown ? 0 : gate.unloadOnReturn);
            // One switch a step: the gates stay shut for the rest of this check.
            m_bZoneGatesEnabled = 0;
            m_bZoneChanged = 1;
            break;
        }
    }
    // The gates open again at the end of the gate part, so a 0 from SetZoneGatesEnabled skips the
    // gate lines for one call only.
    m_bZoneGatesEnabled = 1;
    if (m_bZoneChanged != 1)
        return;
    for (const ConfirmLine& line : kConfirms) {
        if (x != line.x || y < line.yFirst || y > line.yLast)
            continue;
        if (m_nLoadedZoneSet != line.expected)
            SwitchZoneSet(line.expected, line.unload);
        // Cleared whether or not a switch was needed, so the confirm cells have no effect until a
        // gate is crossed again.
        m_bZoneChanged = 0;
        break;
    }
}

// ---- Offline world -------------------------------------------------------------------------------

void CWorldMgr::SetUpOfflineWorld(int unused)
{
    CObjLayer* obj = Obj();
    if (!obj)
        return;
    for (const OfflineChar& c : kOfflineChars)
        obj->AddChar(0, c.x, c.y, c.type, 0, c.colour, 0);
    for (const OfflineMark& m : kOfflineMarks)
        obj->AddNamedMark("", m.x, m.y, 0, m.type);
    // Added apart from the table because its object is needed for SetMyChar; if AddChar gives
    // null, the own character is not set.
    CCharObj* own = obj->AddChar(0, kOfflineOwn.x, kOfflineOwn.y, kOfflineOwn.type, 0, kOfflineOwn.colour, 0);
    if (own)
        obj->SetMyChar(own);
}

void CWorldMgr::PlaceTownMarks(int flag)
{
    CObjLayer* obj = Obj();
    // Any flag other than 0 adds nothing.
    if (flag != 0 || !obj)
        return;
    for (const OfflineMark& m : kTownMarks)
        obj->AddNamedMark("", m.x, m.y, 0, m.type);
}
