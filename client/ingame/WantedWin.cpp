/*
 * A dialog with two image buttons that can be dragged by its frame. A press stores the grab offset
 * and raises the global drag flag, mouse moves turn that offset into a new position, and Draw
 * reloads the position from the saved pair, so a drag lasts only if the move handler saves it.
 */
#include "client/ingame/WantedWin.h"

#include "client/ingame/GameUI.h"
#include "client/ui/Button.h"

#include <memory>

namespace {
constexpr int kScreenWidth = 800;
}  // namespace

CWantedWin::CWantedWin() : CDialogWin(kId, "data\\wantedwindow.slr", kOpenX, kOpenY, -328, kOpenY, 0, 0)
{
    Add(std::make_unique<CImgButton>(0, "wantedwinok.slr", this, 59, 78, 229, 0, CImgButton::kRepeatDelay));
    Add(std::make_unique<CImgButton>(0, "wantedwinno.slr", this, 166, 78, 230, 0, CImgButton::kRepeatDelay));
}

bool CWantedWin::InButtonBand(int x, int y) const
{
    // Bounds are exclusive: with the window at x 100, the band covers 157 to 325.
    return m_nX + 56 < x && x < m_nX + 226 && m_nY + 75 < y && y < m_nY + 117;
}

int CWantedWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    if (InButtonBand(x, y)) {
        // Taken by the interface, so the own character does not walk there.
        if (g_pGameUI)
            g_pGameUI->m_bWindowClicked = 1;
        return 0;
    }
    // Window at 100 pressed at 130 gives 30; moving the pointer to 150 then puts the window at
    // 120.
    m_nGrabX = x - m_nX;
    m_nGrabY = y - m_nY;
    if (HitFrame0(x, y)) {
        g_nWindowDragX = m_nX - x;
        g_nWindowDragY = m_nY - y;
        g_bWindowDrag = 1;
        if (g_pGameUI)
            g_pGameUI->m_bWindowClicked = 1;
        return 1;
    }
    g_bWindowDrag = 0;
    return 0;
}

int CWantedWin::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    if (g_bWindowDrag) {
        m_nX = x - m_nGrabX;
        m_nOpenX = m_nX;
        // The closed position stays one screen width left of the open one.
        m_nClosedX = m_nX - kScreenWidth;
        m_nY = y - m_nGrabY;
        m_nOpenY = m_nY;
        m_nClosedY = m_nY;
    }
    const int result = CEditWnd::OnMouseMove(x, y);
    if (m_nState == kWndOpen && HitFrame0(x, y)) {
        if (g_bWindowDrag) {
            m_nSavedX = m_nX;
            m_nSavedY = m_nY;
        }
        return 1;
    }
    // A pointer off the frame ends the drag.
    if (m_nState == kWndOpen)
        g_bWindowDrag = 0;
    return result;
}

void CWantedWin::Draw(const CDrawTarget* target)
{
    if (m_nState != kWndClosed) {
        m_nX = m_nSavedX;
        m_nY = m_nSavedY;
    }
    CDialogWin::Draw(target);
}
