#include "client/ingame/GameUI.h"

#include "client/gfx/Blit.h"
#include "client/shell/Dunmark.h"

#include <memory>

CGameUI* g_pGameUI = nullptr;
int g_bInGame = 0;
unsigned g_nUiFrameStep = 0;

int CGameUI::s_nMusicVolume = 10;
int CGameUI::s_nSoundVolume = 100;

namespace {
// The holder of the one interface object; it lives until the program ends.
std::unique_ptr<CGameUI> s_pGameUIHolder;
}  // namespace

void CreateGameUI(CGameScreen* screen)
{
    s_pGameUIHolder = std::make_unique<CGameUI>(screen);
    g_pGameUI = s_pGameUIHolder.get();
}

void DeleteGameUI()
{
    g_pGameUI = nullptr;
    s_pGameUIHolder.reset();
}

CGameUI::CGameUI(CGameScreen* screen) : m_pScreen(screen)
{
    x = 0;
    y = 0;
}

CGameUI::~CGameUI() = default;

int CGameUI::RunFrame(CDrawTarget* target)
{
    DWORD now = g_dwFrameTime;
    g_nUiFrameStep = m_bFrameTimed ? static_cast<unsigned>((now - m_dwLastFrameTime) * 60u / 1000u) : 0;
    m_dwLastFrameTime = now;
    m_bFrameTimed = true;
    g_BlitClipRect = {0, 0, 800, 600};
    ProcessUiEvents();
    return 1;
}

void CGameUI::ProcessInput() {}

void CGameUI::ProcessUiEvents() {}

bool CGameUI::IsWindowOpen(int windowId) const { return false; }

bool CGameUI::IsAnyWindowOpen() const { return false; }

void CGameUI::OpenWindow(int windowId) {}

void CGameUI::SetWindowState(int windowId, int state) {}

void CGameUI::RefreshWindows() {}

void CGameUI::ResetGroupButtons() {}

void CGameUI::ShowChatPacket(const BYTE* packet) {}

void CGameUI::OnRankingReply(const BYTE* body) {}

void CGameUI::RequestRanking(int kind, const char* name, int value) {}
