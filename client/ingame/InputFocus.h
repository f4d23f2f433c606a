// The client's one keyboard focus: which edit window the text layer types into,
// where its input stands, and its drawing each frame. The account screens and
// the in-game windows share it.
#pragma once

#include "client/gfx/Blit.h"

class CWndBase;

class CInputFocus {
public:
    // When the window is not the focused one and takes the focus, it becomes the
    // focused window and the text layer types into its edit buffer. Returns the
    // focused window (the previous one when this one was refused).
    CWndBase* SetFocus(CWndBase* window);
    CWndBase* SetDefaultFocus(CWndBase* window);
    void RestoreDefaultFocus();
    // No window has the focus; the text layer keeps its buffer.
    void ClearFocus() { m_pFocused = nullptr; }
    CWndBase* GetFocus() const { return m_pFocused; }
    // Moves the text layer's input to the focused window's caret, with its limit.
    void UpdateCaret();
    // The focused window's Enter, then the refresh of the window it returns.
    void SubmitFocus();
    // White text; starts the input at the caret when none is active; draws it.
    void Draw(const CDrawTarget* target = nullptr);

    // A window going away: it loses the focus and the default, and the text
    // layer no longer points into its buffer.
    void ReleaseWindow(CWndBase* window, const char* buffer);

    int GetCaretX() const { return m_nCaretX; }
    int GetCaretY() const { return m_nCaretY; }
    CWndBase* GetDefaultFocus() const { return m_pDefault; }

private:
    int m_nCaretX = 100;
    int m_nCaretY = 100;
    CWndBase* m_pFocused = nullptr;
    CWndBase* m_pDefault = nullptr;
    // Where the text layer is pointed when the window it typed into is gone.
    char m_szSpare[256] = {};
};

extern CInputFocus g_InputFocus;
