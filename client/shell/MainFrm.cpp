#include "client/shell/MainFrm.h"

#include "client/res/ResFile.h"
#include "client/net/MySocket.h"
#include "platform/Text.h"

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The archive stays open for the life of the frame.
    CloseResArchive();
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.x = cs.y = cs.cx = cs.cy = 0;
    cs.hMenu = nullptr;
    cs.style = WS_POPUP;
    BOOL result = CFrameWnd::PreCreateWindow(cs);
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return result;
}

bool IsSwallowedSysCommand(WPARAM wParam)
{
    UINT command = static_cast<UINT>(wParam & 0xFFFF) & 0xFFF0;
    return command == SC_SCREENSAVE || command == SC_MONITORPOWER || command == SC_CLOSE;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND && IsSwallowedSysCommand(wParam)) {
        TRACE("%s", K("스크린 세이버 가동\n"));
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnDestroy()
{
    CFrameWnd::OnDestroy();
    // The socket closes a second after the frame goes, before the view deletes it.
    if (g_pSocket) {
        Sleep(1000);
        g_pSocket->Close();
    }
}
