// The confirmations shown before a character reset (dialog 141) and for an ID
// already connected (dialog 143, which nothing creates).
#pragma once

#include "platform/Afx.h"

class CResetConfirmDlg : public CDialog {
public:
    explicit CResetConfirmDlg(CWnd* parent = nullptr) : CDialog(141, parent) {}
    // The game hides the cursor; it shows only while the dialog is up.
    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
};

class CAlreadyConnectedDlg : public CDialog {
public:
    explicit CAlreadyConnectedDlg(CWnd* parent = nullptr) : CDialog(143, parent) {}
};
