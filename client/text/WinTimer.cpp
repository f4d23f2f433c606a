/*
 * Starts and kills one window timer; the stored callback doubles as the running mark, so a second
 * Start is refused until Stop has cleared it.
 */
#include "client/text/WinTimer.h"

#include "platform/Afx.h"

int CWinTimer::Start(CWnd* wnd, uintptr_t id, UINT periodMs, TIMERPROC callback)
{
    if (m_callback || !wnd)
        return 0;
    uintptr_t got = ::SetTimer(wnd->m_hWnd, id, periodMs, callback);
    if (!got)
        return 0;
    m_hWnd = wnd->m_hWnd;
    m_nId = got;
    m_callback = callback;
    return 1;
}

int CWinTimer::Stop()
{
    if (!m_callback)
        return 0;
    BOOL result = ::KillTimer(m_hWnd, m_nId);
    m_nId = 0;
    m_callback = nullptr;
    return result;
}
