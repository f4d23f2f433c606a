/*
 * Carries the client from one map or battle to another as a small state machine driven once per
 * frame. Start stores the request and does the leaving work at once; the first Update only turns
 * started into running, and the next one performs the switch through BeginRunning. Further calls
 * redraw the message until g_nMapEntered becomes 1, and the call after that returns 1. Entering a
 * battle, and most changes while offline, finish inside BeginRunning because no confirmation is
 * waited for.
 */
#include "client/world/MapTransition.h"

#include "client/gfx/GameScreen.h"
#include "client/net/Session.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/skills/EffectManager.h"
#include "client/text/OverlayList.h"
#include "client/text/TextLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/CharData.h"
#include "client/world/Formulas.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <cstring>

namespace {


// Back to the town map at the arrival position, zone 0.
void EnterArrivalPosition(CObjLayer* layer)
{
    int map = 0, x = 0, y = 0;
    GetArrivalPosition(&map, &x, &y);
    g_nCurMap = map;
    if (g_pWorldMgr) {
        g_pWorldMgr->SetZoneNumber(0);
        g_pWorldMgr->LoadMap(0);
        g_pWorldMgr->SetLoadedZoneSet(0);
        g_pWorldMgr->SetZoneChanged(0);
    }
    // The target is stored before the entry is requested, the same order BeginRunning keeps.
    if (layer) {
        layer->SetWarpTarget(map, x, y);
        layer->RequestEnterMap();
    }
}

}  // namespace

void CMapTransition::Start(int type, int map, int x, int y)
{
    m_nState = kStarted;
    m_nFrames = 0;
    m_nType = type;
    m_nMap = map;
    m_nCellX = x;
    m_nCellY = y;
    CObjLayer* layer = Layer();
    // The layer's own background wins and the view's is the fallback; both may be missing, so each
    // use below tests for null.
    CBgLayer* bg = layer && layer->GetBgLayer() ? layer->GetBgLayer() : g_pView ? g_pView->GetBgLayer() : nullptr;
    auto clearEffects = [layer]() {
        if (CEffectManager* effects = layer ? layer->GetEffectManager() : nullptr) {
            effects->ClearTextEffects();
            effects->ClearSkillEffects();
        }
        if (g_pView)
            g_pView->ClearKeyStates();
    };
    switch (type) {
    case kStageMove:
        if (layer)
            layer->SetEscQuits(1);
        if (bg)
            bg->SetVisible(0);
        break;
    case kEnterBattle:
        if (layer) {
            layer->EnterBattle(layer->GetBattleBlock());
            if (CCharObj* me = layer->GetMyChar(); me && me->IsHoldPosition())
                me->SetHoldPosition(0);
        }
        break;
    case kLeaveBattle:
        if (layer)
            layer->SetEscQuits(1);
        if (bg)
            bg->SetVisible(0);
        // Reset first, so that a cell from an earlier battle is not taken for this one when there
        // is no own character.
        m_nOwnX = m_nOwnY = -1;
        if (layer) {
            // Must come before LeaveBattle below; BeginRunning needs this cell two updates later.
            if (const CCharObj* me = layer->GetMyChar()) {
                m_nOwnX = me->GetCellX();
                m_nOwnY = me->GetCellY();
            }
            layer->SendLeaveMap();
            layer->LeaveBattle();
        }
        clearEffects();
        break;
    case kReturnToTown:
        if (layer) {
            layer->SendLeaveMap();
            layer->SetEscQuits(1);
        }
        if (bg)
            bg->SetVisible(0);
        if (layer)
            layer->ResetForMapChange();
        clearEffects();
        break;
    default:
        break;
    }
    // Runs for every type, even one the switch does not know.
    g_NoticeList.Clear();
}

CObjLayer* CMapTransition::Layer() const
{
    if (m_pOwner)
        return m_pOwner;
    return g_pView ? g_pView->GetObjLayer() : nullptr;
}

int CMapTransition::MessageIdOf(int type)
{
    switch (type) {
    case kEnterBattle: return 12;
    case kLeaveBattle: return 13;
    default: return 11;
    }
}

// The path for a confirmed entry; BeginRunning's immediate endings set the state directly instead.
void CMapTransition::Finish()
{
    m_nState = kFinished;
    if (CObjLayer* layer = Layer()) layer->SetEscQuits(0);
}

void CMapTransition::BeginRunning()
{
    CObjLayer* layer = Layer();
    switch (m_nType) {
    case kStageMove: {
        if (CBgLayer* bg = layer && layer->GetBgLayer() ? layer->GetBgLayer() : g_pView ? g_pView->GetBgLayer() : nullptr) {
            bg->SetVisible(1);
            bg->CentreOn(-1000, -1000);
        }
        if (layer) {
            layer->SendLeaveMap();
            layer->RemoveAllChars();
        }
        g_nCurMap = m_nMap;
        if (g_pWorldMgr) g_pWorldMgr->LoadMap(m_nMap);
        if (layer) {
            layer->SetWarpTarget(m_nMap, m_nCellX, m_nCellY);
            layer->RequestEnterMap();
        }
        // Offline no server will confirm. Update has already tested the state, so the message is
        // still drawn once.
        if (!g_bOnline) m_nState = kFinished;
        break;
    }
    case kEnterBattle: m_nState = kFinished; break;
    case kLeaveBattle:
        if (m_nMap == 0) {
            // Back to where the own character stood on the current map: leaving the
            // battle removed it, so the cell it had then.
            if (layer) {
                // Three sources in turn, a negative coordinate meaning none: with (-1, -1) stored
                // and a last own cell of (40, 12), the target becomes (40, 12) and the character
                // data is not asked.
                int x = m_nOwnX, y = m_nOwnY;
                if (x < 0 || y < 0) {
                    x = layer->GetLastOwnCellX();
                    y = layer->GetLastOwnCellY();
                }
                if (x < 0 || y < 0) {
                    x = g_CharData.GetMyCellX();
                    y = g_CharData.GetMyCellY();
                }
                layer->SetWarpTarget(g_nCurMap, x, y);
                layer->RequestEnterMap();
            }
        } else {
            EnterArrivalPosition(layer);
        }
        if (!g_bOnline) m_nState = kFinished;
        break;
    case kReturnToTown:
        if (m_nMap == 1) EnterArrivalPosition(layer);
        break;
    default: break;
    }
}

bool CMapTransition::DrawMessage()
{
    char text[128] = {};
    LoadString(nullptr, UINT(MessageIdOf(m_nType)), text, sizeof text);
    CGameScreen* screen = g_pView ? g_pView->GetScreen() : nullptr;
    // Without anything to draw on the frame still counts, so the transition can go on.
    if (g_pTextLayer == nullptr || screen == nullptr) return true;
    // GDI cannot get a device context from a locked surface, so the lock is given up for the text
    // and taken again even if GetDC fails.
    if (!screen->UnlockBackBuffer()) return false;
    if (HDC dc = screen->GetDC()) {
        // At 6 pixels a byte the line ends at x 780: 20 bytes start at 660.
        g_pTextLayer->DrawText(dc, MessageX(int(std::strlen(text))), 560, text, 0);
        screen->ReleaseDC(dc);
    }
    screen->LockBackBuffer();
    return true;
}

int CMapTransition::Update(const CDrawTarget* target)
{
    if (m_nState == kStarted) {
        m_nFrames = 0;
        m_nState = kRunning;
        return 0;
    }
    if (m_nState != kRunning) return 1;

    if (m_nFrames == 0) BeginRunning();
    // A frame whose back buffer cannot be unlocked ends here, uncounted.
    if (!DrawMessage()) return 0;
    ++m_nFrames;
    if (g_nMapEntered == 1) Finish();
    return 0;
}
