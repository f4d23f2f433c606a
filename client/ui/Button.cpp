/*
 * Turns mouse input over a button into command ids on the shared queue and draws the sprite frame
 * that matches its state. A press sets m_bPressed, a release inside posts the command, and moves
 * in between change only the picture. Owners may overwrite the state at any time; while it is
 * disabled, press, move and release do nothing.
 */
#include "client/ui/Button.h"

#include "client/ingame/GameUI.h"
#include "client/sound/SoundManager.h"
#include "client/ui/CommandQueue.h"
#include "client/world/ObjLayer.h"

CImgButton::CImgButton(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int command,
                       int dblClkCommand, int repeatDelay)
    : CChildWnd(id, spriteFile, parent, offsetX, offsetY), m_nCommand(command), m_nRepeatDelay(repeatDelay),
      m_nDblClkCommand(dblClkCommand)
{
}

void CImgButton::SetState(int state)
{
    CWndBase::SetState(state);
    // Closing drops a half-finished press, so a later release posts nothing.
    if (state == kWndClosing) {
        m_bPressed = 0;
        m_nButtonState = kButtonNormal;
    }
}

int CImgButton::GetButtonState() const
{
    // The outside state is derived here and never stored, because m_nButtonState is also the
    // sprite frame to draw.
    return m_bPressed && m_nButtonState == kButtonNormal ? kButtonPressedOutside : m_nButtonState;
}

int CImgButton::OnLButtonDown(int x, int y)
{
    if (m_nButtonState == kButtonDisabled || !Inside(x, y))
        return 0;
    // With a delay of 12, a press at frame 100 blocks presses up to frame 111. Outside the game
    // there is no delay.
    if (g_bInGame) {
        // A press too soon after the last one is swallowed.
        if (m_nLastPressFrame + m_nRepeatDelay > g_nPlayFrame)
            return 1;
        m_nLastPressFrame = g_nPlayFrame;
    }
    g_SoundManager.PlaySoundAt(g_bInGame ? "click.wav" : "introclick.wav", 0, 0);
    m_nButtonState = kButtonPressed;
    m_bPressed = 1;
    return 1;
}

int CImgButton::OnMouseMove(int x, int y)
{
    if (m_nButtonState == kButtonDisabled)
        return 0;
    if (Inside(x, y))
        m_nButtonState = m_bPressed ? kButtonPressed : kButtonHover;
    else
        m_nButtonState = kButtonNormal;
    return 0;
}

int CImgButton::OnLButtonUp(int x, int y)
{
    if (m_nButtonState == kButtonDisabled || m_nState == kWndClosed)
        return 0;
    int result = 0;
    if (m_bPressed && Inside(x, y)) {
        g_CommandQueue.PushCommand(m_nCommand);
        result = 1;
    }
    // The press is cleared first, so that OnMouseMove picks hover and not pressed.
    m_bPressed = 0;
    OnMouseMove(x, y);
    return result;
}

int CImgButton::OnLButtonDblClk(int x, int y)
{
    // A selected (state 3) button still takes the double click that enters with it.
    if (m_nButtonState != kButtonNormal && m_nDblClkCommand != 0 && Inside(x, y)) {
        g_CommandQueue.PushCommand(m_nDblClkCommand);
        return 1;
    }
    return 0;
}

void CImgButton::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed) {
        m_bPressed = 0;
        return;
    }
    Update();
    m_Sprite.DrawFrameBlend(m_nButtonState, m_nX, m_nY, target, 0, 0, 0);
    if (m_nButtonState == kButtonHover || m_nButtonState == kButtonPressed)
        DrawTooltip(m_nX, m_nY - 14);
}
