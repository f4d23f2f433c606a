// The borderless frame that holds the full-screen game view.
#pragma once

#include "platform/Afx.h"

class CMainFrame : public CFrameWnd {
public:
    CMainFrame();
    ~CMainFrame() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // Swallows the screen saver, monitor power-down and the close command: the game
    // closes itself by posting WM_CLOSE.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnEraseBkgnd(HDC dc) override { return FALSE; }
    void OnDestroy() override;
};

// True for the system commands the frame swallows.
bool IsSwallowedSysCommand(WPARAM wParam);
