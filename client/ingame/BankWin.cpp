/*
 * Runs the windows in which the player enters an amount of money, by typing or with a slider. It
 * only shows amounts and posts command numbers; no money is moved here. Typed text lives in each
 * edit buffer and becomes a number through ParseAmount, while the bank's slider value becomes an
 * amount through SliderAmount. Windows 303 and 316 share one constructor and differ in their
 * command numbers and edit box. The keyboard focus decides whether the bank shows the typed text
 * or the slider's amount.
 */
#include "client/ingame/BankWin.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// The keyboard focus goes when a money window closes, unless the chat line is up.
void DropFocus()
{
    // Without a game UI there can be no chat line to keep the focus for, so it is cleared then
    // too.
    if (!g_pGameUI || !g_pGameUI->IsWindowOpen(kWndChatMain))
        g_InputFocus.ClearFocus();
}

// Copies a text into an edit buffer, cut to the buffer.
void CopyText(char* buffer, size_t size, const char* text)
{
    // The whole buffer is zeroed first, which ends the text and empties the buffer for a null
    // text. The source must therefore not lie inside the buffer, or it would be wiped before the
    // copy.
    std::memset(buffer, 0, size);
    if (text)
        std::memcpy(buffer, text, strnlen(text, size - 1));
}

}  // namespace

int ParseAmount(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Holding the value at 2147483648 after each digit keeps the next multiplication far
        // inside 64 bits and still leaves room for INT_MIN. Twelve nines end as 2147483647, or as
        // -2147483648 with a minus sign.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return int(std::max<int64_t>(-value, INT_MIN));
    return int(std::min<int64_t>(value, INT_MAX));
}

// ---- The amount boxes ----------------------------------------------------------------------------

CJunoEdit::CJunoEdit(CWndBase* parent, int id)
    : CEditBox(id, parent, kOffsetX, kOffsetY, 0, 0, 71, 18, 11, 0)
{
}

// Writes the parsed number back into the buffer at each draw, so the text itself changes: "007"
// becomes "7", an empty box "0" and "45000" becomes "30000". Only the top is limited; "-5" stays.
void CJunoEdit::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", std::min(ParseAmount(m_szEdit), kMost));
    CopyText(m_szEdit, sizeof m_szEdit, text);
    DrawAsTyped(target);
}

void CJunoEdit::DrawAsTyped(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    CEditBox::Draw(target);
}

// Gives the box's own corner, counted from the parent's position, or from 0, 0 without a parent.
void CJunoEdit::GetCaretPos(POINT* out)
{
    if (!out)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    *out = POINT{p.x + kOffsetX, p.y + kOffsetY};
}

void CJunoEdit::SetText(const char* text) { CopyText(m_szEdit, sizeof m_szEdit, text); }

// ---- Windows 303 and 316 -------------------------------------------------------------------------

CJunoWin::CJunoWin() : CJunoWin(kId, Commands{304, 305, 306, 307}) {}

CJunoWin::CJunoWin(int id, const Commands& commands)
    : CDragDialog(id, "data\\junowin.slr", 350, 300, -200, 200), m_nCancelCommand(commands.cancel)
{
    Add(std::make_unique<CImgButton>(0, "data\\pluswin.slr", this, 9, 30, commands.plus));
    Add(std::make_unique<CImgButton>(0, "data\\minuswin.slr", this, 118, 30, commands.minus));
    Add(std::make_unique<CImgButton>(0, "data\\okwin.slr", this, 72, 58, commands.ok));
    Add(std::make_unique<CImgButton>(0, "data\\cancelwin.slr", this, 103, 58, commands.cancel));
    // Both windows are built by this constructor, so the id has to choose the box: the stake box
    // leaves its text as typed, the other limits it.
    if (id == CJunoWin2::kId)
        Add(std::make_unique<CJunoEdit2>(this));
    else
        Add(std::make_unique<CJunoEdit>(this));
}

void CJunoWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandAtSavedPos();
    CEditWnd::Draw(target);
    g_InputFocus.UpdateCaret();
}

// Posts the same command as the cancel button, so both ways out are handled in one place.
int CJunoWin::OnEscape()
{
    g_CommandQueue.PushCommand(m_nCancelCommand);
    return m_nId;
}

CJunoWin2::CJunoWin2() : CJunoWin(kId, Commands{319, 320, 315, 317}) {}

void CJunoWin2::SetState(int state)
{
    CJunoWin::SetState(state);
    if (state == kWndClosing)
        DropFocus();
}

// ---- The bank ------------------------------------------------------------------------------------

CBankWin::CBankWin() : CDragDialog(kId, "bankwindow.slr", 233, 93, -328, 93)
{
    m_bCanFocus = 1;
    m_rcEdit = RECT{150, 168, 204, 181};
    m_nLimit = 9;
    Add(std::make_unique<CImgButton>(0, "data\\depositbtn.slr", this, 86, 168, kDepositCommand));
    Add(std::make_unique<CImgButton>(0, "data\\paymentbtn.slr", this, 26, 168, kWithdrawCommand));
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 204, kCloseCommand));
    // The bar is given the address of m_nSliderValue, the field SliderAmount reads. The container
    // owns the bar; m_pSlider only points to it.
    m_pSlider = Add(std::make_unique<CWinSlideBar>(kSliderId, "data\\bankslide.slr", this, 150, 184, 0, 0, 3, 3, 90, 15,
                                                   &m_nSliderValue, kSliderCommand, 0, kSliderCommand));
}

// The bank takes the keyboard as it opens, so the typed text shows first, and gives it up as it
// closes.
void CBankWin::SetState(int state)
{
    CDragDialog::SetState(state);
    if (state == kWndClosing)
        DropFocus();
    else if (state == kWndOpening)
        g_InputFocus.SetFocus(this);
}

int CBankWin::OnLButtonDown(int x, int y) { return PressBandOrFrame(x, y, RECT{24, 166, 248, 199}); }

int CBankWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpening && m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    return 1;
}

int64_t CBankWin::SliderAmount() const
{
    // Widened before the multiplication: a slider value of 500000 makes 2500000000, more than an
    // int holds.
    const int64_t amount = int64_t(m_nSliderValue) * kAmountStep;
    return amount > 0 ? amount : 0;
}

void CBankWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    const int64_t amount = SliderAmount();
    StandAtSavedPos();
    CEditWnd::Draw(target);
    g_InputFocus.UpdateCaret();
    const int x = m_nSavedX, y = m_nSavedY;
    char text[24];
    // While the bank has the keyboard, the typed text stands and the text layer draws it.
    if (g_InputFocus.GetFocus() != this) {
        // Without the keyboard the slider rules: its amount replaces the buffer at each draw, so
        // an amount typed earlier is gone once the focus leaves.
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(amount));
        CopyText(m_szEdit, sizeof m_szEdit, text);
        PrintText(x + 154, y + 170, m_szEdit);
    }
    // Without a character record both the purse and the account show 0.
    const CCharRecord* record = g_pMyChar ? g_pMyChar->GetRecord() : nullptr;
    std::snprintf(text, sizeof text, "%d", record ? record->GetMoney() : 0);
    PrintText(x + 110, y + 135, text);
    std::snprintf(text, sizeof text, "%d", record ? record->I32(kRecBank) : 0);
    PrintText(x + 110, y + 89, text);
}

void CBankWin::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{m_nSavedX + 150, m_nSavedY + 168};
}

int CBankWin::OnEscape()
{
    g_CommandQueue.PushCommand(kCloseCommand);
    return m_nId;
}

void CBankWin::SetText(const char* text) { CopyText(m_szEdit, sizeof m_szEdit, text); }
