// The push button: a child window drawn from a four-frame sprite (normal, hover,
// pressed, disabled) that posts its command id when pressed and released over itself.
#pragma once

#include "client/ui/Window.h"

enum : int {
    kButtonNormal = 0,
    kButtonHover = 1,
    kButtonPressed = 2,
    kButtonDisabled = 3,
    // GetButtonState only: pressed, then the pointer left the button.
    kButtonPressedOutside = 4,
};

class CImgButton : public CChildWnd {
public:
    // Every button of the client waits 12 object-layer frames between presses in the game.
    static constexpr int kRepeatDelay = 12;

    CImgButton(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int command,
               int dblClkCommand = 0, int repeatDelay = kRepeatDelay);

    void SetState(int state) override;
    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

    // Owners use 3 to disable a button or to show it selected.
    void SetButtonState(int state) { m_nButtonState = state; }
    int GetButtonState() const;
    int IsPressed() const { return m_bPressed; }
    int GetCommand() const { return m_nCommand; }

private:
    bool Inside(int x, int y) const { return HitFrame0(x, y) != 0; }

    int32_t m_nButtonState = kButtonNormal;
    int32_t m_nCommand;
    int32_t m_nLastPressFrame = 0;
    int32_t m_nRepeatDelay;
    int32_t m_bPressed = 0;
    int32_t m_nDblClkCommand;
};
