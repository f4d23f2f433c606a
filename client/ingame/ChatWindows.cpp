#include "client/ingame/ChatWindows.h"

#include "client/ingame/ChatLine.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"

#include <cstring>
#include <memory>

namespace {
constexpr int kCmdCloseChatMain = 193;
constexpr POINT kChatCaret{147, 514};
constexpr POINT kNameCaret{263, 313};
// The overlay's first line and its spacing.
constexpr int kOverlayX = 40;
constexpr int kOverlayBottom = 108;
constexpr int kOverlayStep = 16;
// Frame counter value past which it restarts (kept clear of the int's end).
constexpr int32_t kCounterWrap = 2147483645;
constexpr int32_t kCounterRestart = 41;
// The list's rows on the screen.
constexpr int kListX = 147;
constexpr int kListY = 335;
constexpr int kListStep = 14;

COLORREF CodeColor(int code, COLORREF other)
{
    switch (code) {
    case 100: return RGB(255, 255, 255);
    case 101: return RGB(250, 100, 250);
    case 102: return RGB(250, 200, 150);
    case 103: return RGB(255, 255, 0);
    default: return other;
    }
}

void SetTextColor(COLORREF c)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

void ClearTextInput()
{
    if (g_pTextLayer)
        g_pTextLayer->ClearInput();
}
}  // namespace

// The two views differ only for codes without a colour of their own: the reply code 198 is white
// in the overlay and RGB(159, 186, 197) in the list.
COLORREF OverlayLineColor(int code) { return CodeColor(code, RGB(255, 255, 255)); }
COLORREF ListLineColor(int code) { return CodeColor(code, RGB(159, 186, 197)); }

// ---- The chat window ----

CChatWnd::CChatWnd() : CEditWnd(kId, "chating02.slr", 134, 502, -134, -98, kLines)
{
    // Set directly and not through SetState, so the window starts open without passing the opening
    // state that clears the input.
    m_nState = kWndOpen;
    m_rcEdit = RECT{147, 105, 514, 130};
    m_nLimit = kLineLimit;
}

void CChatWnd::SetState(int state)
{
    CWndContainer::SetState(state);
    // Only the opening state clears the input, so text typed afterwards survives the change to
    // open.
    if (m_nState == kWndOpening)
        ClearTextInput();
}

void CChatWnd::GetCaretPos(POINT* out)
{
    if (out)
        *out = kChatCaret;
}

void CChatWnd::Draw(const CDrawTarget* target)
{
    const bool mainOpen = g_pGameUI && g_pGameUI->IsWindowOpen(CChatMainWnd::kId);
    if (!mainOpen && g_pGameUI) {
        CGameUI& ui = *g_pGameUI;
        if (ui.m_wChatNewLine >= kShownMost) {
            CEditWnd::Draw(target);
            return;
        }
        // Tested before the increment below, so the counter restarts and never overflows.
        if (ui.m_nChatScroll > kCounterWrap)
            ui.m_nChatScroll = kCounterRestart;
        // The counter goes up by one a draw; every kFadeFrames draws one more line fades.
        if (++ui.m_nChatScroll % kFadeFrames == 0)
            ++ui.m_wChatNewLine;
        const int faded = ui.m_wChatNewLine;
        for (int i = 1; i < ui.m_wNoticeCount - faded && i < m_nLineCount; ++i) {
            SetTextColor(OverlayLineColor(m_anLineColors[size_t(i)]));
            PrintText(kOverlayX, kOverlayBottom - kOverlayStep * (faded + i), m_apLines[size_t(i)]);
            // White is restored after each line so that later text does not take on its colour.
            SetTextColor(RGB(255, 255, 255));
        }
    }
    if (m_nState != kWndClosed)
        CEditWnd::Draw(target);
}

// ---- The line list ----

CChatLineList::CChatLineList(CWndBase* parent) : CScrollList(parent, 36, 80, 0, 0, 0, 0, 0, 0, kVisibleRows, nullptr) {}

CWndBase* CChatLineList::DrawRows()
{
    // The list has no picture, so it takes the window's place and state here.
    Update();
    if (m_nState == kWndClosed || m_nState == kWndClosing)
        return this;
    // Stops at the visible rows or at the end of the list, whichever comes first. With first row
    // 7, row 9 is drawn at y 335 + 2 * 14 = 363.
    for (int row = m_nFirstRow; row - m_nFirstRow < m_nVisibleRows && row < m_nCount; ++row) {
        SetTextColor(ListLineColor(m_aItems[row].value));
        PrintText(kListX, kListY + kListStep * (row - m_nFirstRow), GetItemText(row));
    }
    SetTextColor(RGB(255, 255, 255));
    return this;
}

// ---- The name field ----

CChatEdit::CChatEdit(CWndBase* parent) : CEditBox(kId, parent, 129, 15, 10, 0, 79, 15, kLimit, 0) {}

void CChatEdit::Draw(const CDrawTarget* target)
{
    if (m_nState != kWndOpen)
        return;
    // Printed at the point GetCaretPos returns, so the text and the caret share one origin.
    PrintText(kNameCaret.x, kNameCaret.y, m_szEdit);
    CEditWnd::Draw(target);
}

void CChatEdit::GetCaretPos(POINT* out)
{
    if (out)
        *out = kNameCaret;
}

void CChatEdit::SetText(const char* text)
{
    // The field holds a name of its limit, cut on a character.
    CopyWholeChars(m_szEdit, kLimit + 1, text);
    // CopyWholeChars fills only the first kLimit + 1 bytes; clearing the rest leaves nothing of an
    // earlier text in the buffer.
    std::memset(m_szEdit + kLimit + 1, 0, sizeof m_szEdit - (kLimit + 1));
}

// ---- The chat main window ----

CChatMainWnd::CChatMainWnd(CChatWnd* chat)
    : CEditWnd(kId, "data\\chatmain01.slr", 134, 299, 820, 0, 1), m_pChat(chat)
{
    m_rcEdit = RECT{147, 105, 514, 130};
    m_nLimit = kLineLimit;
    struct Tab {
        const char* sprite;
        int x;
        int command;
    };
    // The order general, group, wall, whisper must match the tabs array in Refresh, which pairs
    // buttons and flags by index.
    static const Tab kTabs[4] = {
        {"chatgnlbtn.slr", 12, 149}, {"chatgroupbtn.slr", 37, 151}, {"chatwallbtn.slr", 62, 152},
        {"chatearbtn.slr", 87, 150}};
    for (int i = 0; i < 4; ++i)
        m_apTabs[i] = Add(std::make_unique<CImgButton>(0, kTabs[i].sprite, this, kTabs[i].x, 12, kTabs[i].command));
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 472, 12, kCmdCloseChatMain));
    m_pList = Add(std::make_unique<CChatLineList>(this));
    m_pScrollBar = Add(std::make_unique<CWinScrollBar>(this, 0, 510, 10, 510, 192, 512, 30, 519, 192, m_pList));
    m_pNameEdit = Add(std::make_unique<CChatEdit>(this));
}

void CChatMainWnd::SetState(int state)
{
    CWndContainer::SetState(state);
    if (m_nState == kWndOpening) {
        g_InputFocus.SetFocus(this);
        ClearTextInput();
        // Refresh uses this flag up once, so the list jumps to its end on opening and later
        // refreshes keep the player's scroll position.
        m_bScrollToEnd = 1;
    }
}

void CChatMainWnd::GetCaretPos(POINT* out)
{
    if (out)
        *out = kChatCaret;
}

CWndBase* CChatMainWnd::Refresh()
{
    if (m_nState == kWndClosed) {
        m_bScrollToEnd = 0;
        return this;
    }
    // The name field is the source of the whisper partner: each refresh overwrites the shared
    // target with what the field holds.
    if (m_pNameEdit)
        CopyWholeChars(g_szWhisperTarget, sizeof g_szWhisperTarget, m_pNameEdit->GetEditBuffer());
    if (g_pGameUI) {
        const int tabs[4] = {g_pGameUI->m_bTabGeneral, g_pGameUI->m_bTabGroup, g_pGameUI->m_bTabWall,
                             g_pGameUI->m_bTabWhisper};
        // A button being pressed is left alone so that the refresh does not undo the press; the
        // active tab is shown disabled.
        for (int i = 0; i < 4; ++i)
            if (m_apTabs[i] && !m_apTabs[i]->IsPressed())
                m_apTabs[i]->SetButtonState(tabs[i] ? kButtonDisabled : kButtonNormal);
    }
    if (m_pList) {
        m_pList->Clear();
        // The chat window is used without a null test, so it must exist for as long as this window
        // does.
        char** lines = m_pChat->GetLines();
        const int32_t* codes = m_pChat->GetLineColors();
        const int last = std::min(kListLines, m_pChat->GetLineCount() - 1);
        for (int i = last; i >= 1 && lines && codes; --i)
            m_pList->AddItem(lines[i], codes[i]);
        if (m_bScrollToEnd) {
            // Done after the rows are added, because it needs their final count.
            m_pList->SetFirstRow(m_pList->GetCount());
            m_bScrollToEnd = 0;
        }
    }
    // The list draws its rows and the scroll bar follows the list.
    RefreshChildren();
    return this;
}

CWndBase* CChatMainWnd::OnEnter()
{
    // The chat window handles the typed line first; the refresh after it brings any new line into
    // the list.
    if (CWndBase* next = m_pChat->OnEnter())
        next->Refresh();
    Refresh();
    return this;
}

int CChatMainWnd::OnChatPacket(const BYTE* packet)
{
    const int taken = m_pChat->OnChatPacket(packet);
    // Only a packet the chat window took can have changed the lines, so others cost no refresh.
    if (taken)
        Refresh();
    return taken;
}

int CChatMainWnd::OnEscape()
{
    // Closing is queued as a command and not done here.
    g_CommandQueue.PushCommand(kCmdCloseChatMain);
    return m_nId;
}
