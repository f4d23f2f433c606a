#include "client/world/WorldMgr.h"

#include "client/shell/DunmarkView.h"
#include "client/gfx/GameScreen.h"
#include "client/skills/EffectManager.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"

CWorldMgr* g_pWorldMgr = nullptr;
int g_nCurMap = 0;

CWorldMgr::CWorldMgr(CDunmarkView* view) : m_pView(view) {}

CWorldMgr::~CWorldMgr() = default;

int CWorldMgr::LoadMap(int map) { return 0; }

void CWorldMgr::UnloadMap(int unused) {}

void CWorldMgr::LoadCharSprites(int unused, int load) {}

void CWorldMgr::LoadCommonResources()
{
    m_pView->ShowLoadProgress(80);
    m_pView->ShowLoadProgress(85);
    if (CEffectManager* effects = m_pView->GetEffectManager()) {
        effects->LoadBurrowHole();
        effects->LoadEffectSprites();
    }
    m_pView->ShowLoadProgress(90);
    m_pView->ShowLoadProgress(100);
    if (!g_bOnline)
        AttachLayers();
}

void CWorldMgr::SetViewRect(int left, int top, int right, int bottom) {}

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
