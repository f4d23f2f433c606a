/*
 * Balances the cursor's display count, which Windows keeps: up on opening, down on destruction.
 */
#include "client/shell/ResetConfirmDlg.h"

BOOL CResetConfirmDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    ShowCursor(TRUE);
    return TRUE;
}

BOOL CResetConfirmDlg::DestroyWindow()
{
    ShowCursor(FALSE);
    return CDialog::DestroyWindow();
}
