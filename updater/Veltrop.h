// The updater program: its whole life is the one modal update dialog.
#pragma once

#include "platform/Afx.h"

class CUpdaterApp : public CWinApp {
public:
    // Runs the update dialog; FALSE always, so the program ends with the dialog.
    BOOL InitInstance() override;
};
