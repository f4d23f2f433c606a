// The death-match windows: the entry window (309) opened from another player's
// profile, with the stake, challenge and close buttons, and the answer panel (312)
// at the bottom left that pops up with a challenge and accepts it on a press.
#pragma once

#include "client/ingame/OptionWin.h"

class CImgButton;

class CDeathmatchWin : public CMenuDialog {
public:
    static constexpr int kId = 309;

    CDeathmatchWin();
};

class CDeathmatchAnswerWin : public CEditWnd {
public:
    static constexpr int kId = 312;
    static constexpr int kAcceptCommand = 368;

    CDeathmatchAnswerWin();

    void SetState(int state) override { CWndContainer::SetState(state); }
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

    CImgButton* GetButton() const { return m_pButton; }
    // The button's place at the panel's open position, in screen points.
    static bool InButtonArea(int x, int y) { return 32 < x && x < 82 && 452 < y && y <= 480; }

private:
    CImgButton* m_pButton = nullptr;
};
