#include "client/ui/LoginLayer.h"

CLoginLayer::CLoginLayer(CGameScreen* screen) : m_pScreen(screen) {}

CLoginLayer::~CLoginLayer() = default;

int g_bLoginPending = 0;
int g_bSignUpPending = 0;
int g_bLoginCursor = 0;

int CLoginLayer::Draw()
{
    return m_nLoginState == kLoginInGame ? 0 : 1;
}

void CLoginLayer::Reset(CGameScreen* screen)
{
    m_pScreen = screen;
    m_nLoginState = kLoginAccountScreens;
}

// ---- Seams until the account screens are built ---------------------------------------------------

void CLoginLayer::DrawMouseCursor() {}
void CLoginLayer::EnterGame() {}
void CLoginLayer::ProcessCommands() {}
void CLoginLayer::SetWindowState(int, int) {}
void CLoginLayer::OnLoginAnswer(int, int) {}
void CLoginLayer::OnSignUpAnswer(int) {}
void CLoginLayer::OnPasswordAnswer(int) {}
void CLoginLayer::OnCharResetAnswer(int) {}
void CLoginLayer::OnCharNameAnswer(int) {}
