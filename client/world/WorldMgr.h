// The world manager: which resource files make up each map, loading and
// unloading maps and the shared world resources.
#pragma once

#include <cstdint>

class CDunmarkView;

class CWorldMgr {
public:
    explicit CWorldMgr(CDunmarkView* view);
    ~CWorldMgr();

    // 0 on success.
    int LoadMap(int map);
    void UnloadMap(int unused);
    void LoadCharSprites(int unused, int load);
    // The shared effect and trail sprites, with the loading picture's 80-100 per cent.
    void LoadCommonResources();
    void SetViewRect(int left, int top, int right, int bottom);
    void SetZoneGatesEnabled(int enabled) { m_bZoneGatesEnabled = enabled; }
    // Adds the background and then the object layer to the screen's layer group.
    void AttachLayers();

    int GetZoneNumber() const { return m_nZoneNumber; }
    void SetZoneNumber(int zone) { m_nZoneNumber = zone; }
    int GetLoadedZoneSet() const { return m_nLoadedZoneSet; }
    void SetLoadedZoneSet(int set) { m_nLoadedZoneSet = set; }
    void SetZoneChanged(int changed) { m_bZoneChanged = changed; }

private:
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
