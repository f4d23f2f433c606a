// The world manager: which resource files make up each map, loading and
// unloading maps, the character sprites, the shared world resources, the field
// zones of the town map and the offline world.
#pragma once

#include <cstdint>

class CDunmarkView;
class CBgLayer;
class CObjLayer;

// String-table message of a resource file that cannot be read ("%s" is its path).
constexpr unsigned kMsgCannotReadFile = 38;

class CWorldMgr {
public:
    explicit CWorldMgr(CDunmarkView* view);
    ~CWorldMgr();

    // 0 on success. A map number without a map file is refused with -1 and loads
    // nothing; a file that fails to load shows message 38 with its path once, quits
    // the game and gives -1 (nothing after it is loaded).
    int LoadMap(int map);
    void UnloadMap(int unused);
    // With load 1, the character, item, skill and shadow files and the character
    // sets' action tables; 0 on success, -1 after a failure (reported, game quitting).
    int LoadCharSprites(int unused, int load);
    // The shared effect and trail sprites, with the loading picture's 80-100 per cent.
    void LoadCommonResources();
    void SetViewRect(int left, int top, int right, int bottom);
    void SetZoneGatesEnabled(int enabled) { m_bZoneGatesEnabled = enabled; }
    // Adds the background and then the object layer to the screen's layer group.
    void AttachLayers();

    // The field zones of map 0: zone set 0 town, 2 east, 3 west.
    int LoadZoneSet(int zoneSet);
    void UnloadZoneObjects(int zoneSet);
    int ReloadMapFile(int map);
    // The own character's step onto cell (x, y): passes the gate lines and settles
    // the side after a switch.
    void CheckZoneGates(int x, int y);
    // The offline world on map 0: nine characters, nine named marks and the own character.
    void SetUpOfflineWorld(int unused);
    // Five named marks on map 0 with flag 0; nothing calls it.
    void PlaceTownMarks(int flag);

    int GetZoneNumber() const { return m_nZoneNumber; }
    void SetZoneNumber(int zone) { m_nZoneNumber = zone; }
    int GetLoadedZoneSet() const { return m_nLoadedZoneSet; }
    void SetLoadedZoneSet(int set) { m_nLoadedZoneSet = set; }
    int IsZoneChanged() const { return m_bZoneChanged; }
    void SetZoneChanged(int changed) { m_bZoneChanged = changed; }
    int AreZoneGatesEnabled() const { return m_bZoneGatesEnabled; }
    // Message 38 with the path, then the quit routine; always -1. Also the start's,
    // for a member the game cannot start without.
    int FailLoad(const char* path);

private:
    CBgLayer* Bg() const;
    CObjLayer* Obj() const;
    int LoadTileRow(int row, bool shared);
    int LoadObjectRow(int row);
    // The terrain and the map objects of map n's file.
    int ReadMapFile(int map, int clear);
    void SwitchZoneSet(int zoneSet, int unloadSet);

    int32_t m_nFirst = 0;
    int32_t m_bZoneGatesEnabled = 1;
    int32_t m_nLoadedZoneSet = 0;
    int32_t m_bZoneChanged = 0;
    int32_t m_nZoneNumber = 0;
    CDunmarkView* m_pView;
};

extern CWorldMgr* g_pWorldMgr;
// The current map number.
extern int g_nCurMap;
