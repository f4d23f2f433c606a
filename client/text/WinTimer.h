// A window timer: the main view's one-second report timer.
#pragma once

#include "platform/Windows.h"

class CWnd;

class CWinTimer {
public:
    ~CWinTimer() { Stop(); }
    // 0 when already running or when SetTimer fails; else 1.
    int Start(CWnd* wnd, uintptr_t id, UINT periodMs, TIMERPROC callback);
    // 0 when not running; else KillTimer's result.
    int Stop();
    bool IsRunning() const { return m_callback != nullptr; }

private:
    HWND m_hWnd = nullptr;
    uintptr_t m_nId = 0;
    TIMERPROC m_callback = nullptr;
};
