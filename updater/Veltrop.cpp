#include "updater/Veltrop.h"

#include "updater/Wyx_Wnd.h"

CUpdaterApp theApp;

BOOL CUpdaterApp::InitInstance() {
    Enable3dControls();
    CUpdateDlg dialog;
    m_pMainWnd = &dialog;
    dialog.DoModal();
    m_pMainWnd = nullptr;
    // Whoever started the updater learns that no game followed it.
    if (dialog.ClientFailed()) m_nExitCode = 1;
    return FALSE;
}

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
