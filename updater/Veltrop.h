// The updater program: its whole life is the one modal update dialog.
#pragma once

#include "platform/Afx.h"

class CUpdaterApp : public CWinApp {
public:
    // Runs the update dialog; FALSE always, so the program ends with the dialog,
    // with status 1 when the update was installed but the game client did not start.
    BOOL InitInstance() override;
};
