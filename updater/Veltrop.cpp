#include "updater/Veltrop.h"

#include "updater/Wyx_Wnd.h"

CUpdaterApp theApp;

BOOL CUpdaterApp::InitInstance() {
    Enable3dControls();
    CUpdateDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
