/*
 * Builds the two death-match windows and turns a press on the answer panel into the accept
 * command. The entry window only lays out its buttons, while the panel tests a fixed screen
 * rectangle itself, queues the command on the press and sets the button's look on press and
 * release.
 */
#include "client/ingame/DeathMatchWin.h"

#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"

CDeathmatchWin::CDeathmatchWin() : CMenuDialog(kId, "deathmatch1.slr")
{
    Add(std::make_unique<CImgButton>(0, "data\\deathmatchm.slr", this, 61, 77, 310));
    Add(std::make_unique<CImgButton>(0, "data\\deathmatchy.slr", this, 162, 77, 311));
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 120, 195));
}

CDeathmatchAnswerWin::CDeathmatchAnswerWin() : CEditWnd(kId, "data\\dmback.slr", 30, 450, -200, 200, 0)
{
    m_bCanFocus = 0;
    m_pButton = Add(std::make_unique<CImgButton>(0, "data\\deathmatchy.slr", this, 0, 0, 313));
}

// The rectangle fits only the open position, so a panel still sliding ignores presses. Even a hit
// returns 0, which reports the press as not taken.
int CDeathmatchAnswerWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    if (InButtonArea(x, y)) {
        g_CommandQueue.PushCommand(kAcceptCommand);
        if (m_pButton)
            m_pButton->SetButtonState(kButtonPressed);
    }
    return 0;
}

int CDeathmatchAnswerWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    if (InButtonArea(x, y) && m_pButton)
        m_pButton->SetButtonState(kButtonNormal);
    return 0;
}

void CDeathmatchAnswerWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    CEditWnd::Draw(target);
}
