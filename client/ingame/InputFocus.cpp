/*
 * Keeps one focused and one default window, and points the text layer at the focused window's edit
 * buffer. SetFocus switches window and buffer together, UpdateCaret then places the input, and
 * Draw starts it when none is active. ReleaseWindow has to run while the window's buffer still
 * exists.
 */
#include "client/ingame/InputFocus.h"

#include "platform/Windows.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/Window.h"

CInputFocus g_InputFocus;

namespace {
// The input's size when it starts at the focus.
constexpr int kStartSize = 80;
}  // namespace

CWndBase* CInputFocus::SetFocus(CWndBase* window)
{
    if (window && window != m_pFocused && window->CanTakeFocus()) {
        m_pFocused = window;
        if (g_pTextLayer)
            g_pTextLayer->SetInputBuffer(window->GetEditBuffer());
    }
    return m_pFocused;
}

CWndBase* CInputFocus::SetDefaultFocus(CWndBase* window)
{
    m_pDefault = window;
    return SetFocus(window);
}

void CInputFocus::RestoreDefaultFocus()
{
    SetFocus(m_pDefault);
    UpdateCaret();
}

void CInputFocus::UpdateCaret()
{
    if (!m_pFocused)
        return;
    // Starts from the last caret, so a window that leaves the point untouched keeps the input
    // where it was.
    POINT caret{m_nCaretX, m_nCaretY};
    m_pFocused->GetCaretPos(&caret);
    m_nCaretX = caret.x;
    m_nCaretY = caret.y;
    if (g_pTextLayer)
        g_pTextLayer->MoveInput(m_nCaretX, m_nCaretY, m_pFocused->GetLimit());
}

void CInputFocus::SubmitFocus()
{
    if (!m_pFocused)
        return;
    if (CWndBase* next = m_pFocused->OnEnter())
        next->Refresh();
}

void CInputFocus::Draw(const CDrawTarget*)
{
    if (!m_pFocused || !g_pTextLayer)
        return;
    g_pTextLayer->SetColor(255, 255, 255);
    if (!g_pTextLayer->IsInputActive())
        g_pTextLayer->StartInput(m_nCaretX, m_nCaretY, kStartSize);
    if (!g_bSkipDraw)
        g_pTextLayer->DrawInput();
}

void CInputFocus::ReleaseWindow(CWndBase* window, const char* buffer)
{
    if (window && m_pFocused == window)
        m_pFocused = nullptr;
    if (window && m_pDefault == window)
        m_pDefault = nullptr;
    // Tested apart from the focus: after ClearFocus the text layer can still point into this
    // buffer.
    if (g_pTextLayer && buffer && g_pTextLayer->GetInputBuffer() == buffer) {
        SecureZeroMemory(m_szSpare, sizeof m_szSpare);
        g_pTextLayer->SetInputBuffer(m_szSpare);
    }
}
