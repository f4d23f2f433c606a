/*
 * Runs the options window with its switches, sliders and name boxes, and the plain menu, quit and
 * restart dialogs. The switches write straight into g_pGameUI's flags on the press, and Draw sets
 * the button looks from those flags, so a flag changed elsewhere shows up too. The sliders are
 * given the addresses of the global values they stand for. Buttons carry command numbers, and
 * loading and escape go through g_CommandQueue, so the work behind them is not done here.
 */
#include "client/ingame/OptionWin.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"

#include <cstring>

namespace {

// Open and closed places shared by the four windows.
constexpr int kOpenX = 233, kOpenY = 93, kClosedX = -328;

// The sliders' thumb track inside each bar.
constexpr int kTrackLeft = 19, kTrackTop = 2, kTrackRight = 140, kTrackBottom = 16;

// The press band of the sliders, relative to the window (strict bounds).
constexpr RECT kSliderBand = {104, 70, 270, 143};

// The edges lie outside: for a window at x 233 the slider band takes x from 338 to 502.
bool InBand(const RECT& band, int wx, int wy, int x, int y)
{
    return wx + band.left < x && x < wx + band.right && wy + band.top < y && y < wy + band.bottom;
}

}  // namespace

// ---- The name boxes ---------------------------------------------------------------------------------

COptionNameEdit::COptionNameEdit(int id, COptionWin* parent, int offsetX, int offsetY)
    : COptionEdit(id, parent, offsetX, offsetY, 0, 0, 66, 17, kLimit), m_pOptions(parent)
{
}

void COptionNameEdit::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    POINT at{0, 0};
    GetCaretPos(&at);
    PrintText(at.x, at.y, m_szEdit);
    // The box is hit-tested where it is drawn.
    m_nX = at.x;
    m_nY = at.y;
    g_InputFocus.UpdateCaret();
}

// The place follows the parent's saved position, so the box moves with the window: offset 135, 172
// in a window at 233, 93 gives 368, 265. Without a parent the offsets count from the screen's
// corner.
void COptionNameEdit::GetCaretPos(POINT* out)
{
    if (!out)
        return;
    const POINT saved = m_pOptions ? m_pOptions->GetSavedPos() : POINT{0, 0};
    *out = POINT{saved.x + m_nOffsetX, saved.y + m_nOffsetY};
}

void COptionNameEdit::ClearText() { std::memset(m_szEdit, 0, sizeof m_szEdit); }

// Null text leaves the box empty.
void COptionNameEdit::SetText(const char* text)
{
    ClearText();
    if (!text)
        return;
    // A stored name longer than the box takes is cut on a character boundary.
    const int keep = FitWholeChars(text, kLimit);
    // The copy brings no terminator; the zeros ClearText left behind it end the string.
    std::memcpy(m_szEdit, text, size_t(keep));
}

// ---- The options window ------------------------------------------------------------------------------

COptionWin::COptionWin() : CDragDialog(kId, "optionwin.slr", kOpenX, kOpenY, kClosedX, kOpenY)
{
    // The second index is the value the switch stores, so 0 means on and 1 means off.
    m_apSwitch[0][0] = Add(std::make_unique<CImgButton>(0, "option11on.slr", this, 51, 168, 175));
    m_apSwitch[0][1] = Add(std::make_unique<CImgButton>(0, "option11off.slr", this, 85, 168, 176));
    m_apSwitch[1][0] = Add(std::make_unique<CImgButton>(0, "optionwallon.slr", this, 51, 199, 177));
    m_apSwitch[1][1] = Add(std::make_unique<CImgButton>(0, "optionwalloff.slr", this, 85, 199, 178));
    Add(std::make_unique<CImgButton>(0, "windowclose.slr", this, 259, 241, 179));
    struct Slider {
        int id;
        const char* sprite;
        int y;
        int* value;
        int dragCommand, releaseCommand;
    };
    const Slider sliders[3] = {
        {kChildOptionMusic, "data\\mainoptionslide1.slr", 73, &g_nMusicVolume, 31, 186},
        {kChildOptionSound, "data\\mainoptionslide2.slr", 97, &g_nSoundVolume, 32, 185},
        {134, "data\\mainoptionslide3.slr", 122, &g_nThirdSliderValue, 33, 33},
    };
    for (const Slider& s : sliders)
        Add(std::make_unique<CWinSlideBar>(s.id, s.sprite, this, 107, s.y, 0, 0, kTrackLeft, kTrackTop, kTrackRight,
                                           kTrackBottom, s.value, s.dragCommand, 0, s.releaseCommand));
    // Two columns by three rows, read left to right and then down; the ids count up from
    // kFirstNameId in the same order.
    static constexpr POINT kNamePlaces[kNames] = {{135, 172}, {202, 172}, {135, 190},
                                                  {202, 190}, {135, 208}, {202, 208}};
    for (int i = 0; i < kNames; ++i)
        m_apNames[i] =
            Add(std::make_unique<COptionNameEdit>(kFirstNameId + i, this, kNamePlaces[i].x, kNamePlaces[i].y));
}

// Null without the in-game interface, so callers must test the result before using it.
int* COptionWin::SwitchValue(int pair)
{
    if (!g_pGameUI)
        return nullptr;
    return pair == 0 ? &g_pGameUI->m_bOptionWhisper : &g_pGameUI->m_bOptionWall;
}

void COptionWin::SetState(int state)
{
    CWndContainer::SetState(state);
    if (state == kWndOpening)
        g_CommandQueue.PushCommand(kLoadCommand);
    else if (state == kWndClosing && !(g_pGameUI && g_pGameUI->IsWindowOpen(kWndChatMain)))
        g_InputFocus.ClearFocus();
}

int COptionWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    // The children get the press first; the switch loop at the end depends on it, since it looks
    // for a button that this call has put into the pressed state.
    CEditWnd::OnLButtonDown(x, y);
    // A press off the frame also ends a window drag that was still marked as running.
    if (!HitFrame0(x, y)) {
        m_nGrabX = x - m_nX;
        m_nGrabY = y - m_nY;
        g_bWindowDrag = 0;
        m_bDragging = 0;
        return 0;
    }
    // A press among the sliders is taken before PressFrame sees it, so pulling a thumb does not
    // start dragging the window.
    if (InBand(kSliderBand, m_nX, m_nY, x, y)) {
        m_nGrabX = x - m_nX;
        m_nGrabY = y - m_nY;
        TakeClick();
        return 1;
    }
    PressFrame(x, y);
    // A switch changes on the press; its pair's chosen button cannot be pressed.
    for (int pair = 0; pair < 2; ++pair)
        for (int off = 0; off < 2; ++off)
            if (m_apSwitch[pair][off] && m_apSwitch[pair][off]->GetButtonState() == kButtonPressed)
                if (int* value = SwitchValue(pair))
                    *value = off;
    return 1;
}

void COptionWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandAtSavedPos();
    CEditWnd::Draw(target);
    // The chosen button of each pair shows look 3; the other one can be pressed.
    for (int pair = 0; pair < 2; ++pair) {
        const int* value = SwitchValue(pair);
        // Anything but 1, a missing value included, picks the on button. With the flag at 1 the
        // off button becomes disabled and the on button can be pressed.
        const int chosen = value && *value == 1 ? 1 : 0;
        CImgButton* on = m_apSwitch[pair][chosen];
        CImgButton* other = m_apSwitch[pair][1 - chosen];
        if (on)
            on->SetButtonState(kButtonDisabled);
        // Hover is kept so the highlight survives the redraw; a pressed look goes back to normal.
        if (other && other->GetButtonState() != kButtonHover)
            other->SetButtonState(kButtonNormal);
    }
    g_InputFocus.UpdateCaret();
}

int COptionWin::OnEscape()
{
    g_CommandQueue.PushCommand(kEscapeCommand);
    return m_nId;
}

// ---- Menu and confirmations ----------------------------------------------------------------------------

CMenuDialog::CMenuDialog(int id, const char* spriteFile, RECT band)
    : CDragDialog(id, spriteFile, kOpenX, kOpenY, kClosedX, kOpenY), m_rcBand(band)
{
}

int CMenuDialog::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    // A band whose right edge is not beyond its left one is switched off, and the press goes on to
    // PressFrame. Inside the band the click is taken, though the result is 0.
    if (m_rcBand.right > m_rcBand.left && InBand(m_rcBand, m_nX, m_nY, x, y)) {
        TakeClick();
        return 0;
    }
    return PressFrame(x, y);
}

void CMenuDialog::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // The window takes its saved place before the children are drawn.
    StandAtSavedPos();
    CEditWnd::Draw(target);
}

// The band encloses the places of the three menu buttons, x 94 and y 34, 74 and 114; the close
// button at 258, 144 lies outside it.
CMainOptionWin::CMainOptionWin() : CMenuDialog(kId, "mainoption.slr", RECT{82, 32, 203, 143})
{
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 144, 196));
    Add(std::make_unique<CImgButton>(0, "data\\mainoptionbtn.slr", this, 94, 34, 181));
    Add(std::make_unique<CImgButton>(0, "data\\mainquitbtn.slr", this, 94, 114, 18));
    Add(std::make_unique<CImgButton>(0, "data\\mainrestartbtn.slr", this, 94, 74, 182));
}

// Passes no band of its own. The no button posts 184, the same command as the one in the restart
// dialog, so both are dismissed by one number.
CQuitWin::CQuitWin() : CMenuDialog(kId, "optionwinquit.slr")
{
    Add(std::make_unique<CImgButton>(0, "data\\optionwinno.slr", this, 155, 86, 184));
    Add(std::make_unique<CImgButton>(0, "data\\optionwinyes.slr", this, 92, 86, 19));
}

CRestartWin::CRestartWin() : CMenuDialog(kId, "optionwinrest.slr")
{
    Add(std::make_unique<CImgButton>(0, "data\\optionwinyes.slr", this, 92, 86, 0));
    Add(std::make_unique<CImgButton>(0, "data\\optionwinno.slr", this, 155, 86, 184));
}
