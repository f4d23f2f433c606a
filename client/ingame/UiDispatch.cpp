// The UI command dispatcher: empties the command queue once a frame and carries
// each command out on the windows, the object layer and the server.
#include "client/ingame/GameUI.h"

#include "client/ingame/BankWin.h"
#include "client/ingame/CursorDuties.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/MarketWin.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/QualityWin.h"
#include "client/ingame/RankingWin.h"
#include "client/ingame/TradeLists.h"
#include "client/ingame/UiRequests.h"
#include "client/script/ScriptFunctions.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/sound/Mixer.h"
#include "client/sound/SoundManager.h"
#include "client/text/OverlayList.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/world/ActionSlots.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// One press of an amount button changes the amount by this much.
constexpr int kMoneyStep = 1000;
// Upper limit of the money window; the stake window does not use it.
constexpr int kMoneyMost = 30000;
// From this stake on, the up button does nothing; a typed stake is not held to it.
constexpr int kStakeRefused = 100000;
// Money on the cursor travels as an item with this id.
constexpr int kMoneyItemId = 100;
// The quality-up window's six buttons, in the order of the commands 321-326.
constexpr int kQualityButton0 = 339;
// Turns a percentage into the mixer's volume: 100 gives 65500, which still fits 16 bits, and 50
// gives 32750.
constexpr int kMixerScale = 655;
// Six names of 12 bytes fill 72 bytes, so the two option bytes lie at offsets 72 and 73 after the
// first name.
constexpr int kOptionNameSize = 12;
constexpr int kOptionNames = 6;
// In the block after the record: the six names, then the two option bytes.
constexpr int kBlockOptionSwitches = kBlockOptionTexts + kOptionNames * kOptionNameSize;
// The record fields the options save sends.
constexpr int kFieldNames = 46, kFieldSwitches = 47, kFieldSound = 28, kFieldMusic = 29;

void Sound(const char* name) { g_SoundManager.PlaySoundAt(name, 0, 0); }

// String-table text n on the notice list.
void Notice(int n)
{
    // LoadString cuts a longer text to the 128 bytes given; a missing text leaves the buffer as
    // zeroed.
    char text[128] = {};
    LoadString(nullptr, UINT(n), text, sizeof text);
    g_NoticeList.AddNotice(text);
}

// The next value of the queue after a command that carries values (-1 when none is left).
int PopValue() { return g_CommandQueue.PopCommand(); }

// Null before there is an own character, so users of the record have to check it.
CCharRecord* MyRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }
// Reads as 0 without a character, which makes ChangeAmount do nothing and RefuseAmount turn down
// positive amounts.
int MyMoney() { return g_pMyChar ? g_pMyChar->GetRecord()->GetMoney() : 0; }
// Without a character object the class comes from g_nMyClass.
int MyClass() { return g_pMyChar ? g_pMyChar->GetRecord()->GetClassCode() : g_nMyClass; }
// The lowest bit of the class code picks the window: odd codes get kWndInvenFemale, even ones
// kWndInvenMale.
int OwnInventory() { return (MyClass() & 1) ? kWndInvenFemale : kWndInvenMale; }

// The list models' builds and requests, and the market's and blacksmith's own
// operations (the blacksmith's come with its window; its stand-in has none).
namespace listmodel {
// These wrappers fix the order of work for the handlers below: a Make call fills the model, and a
// later Selected call acts on the row picked from it.
void MakeBuyList() { g_ShopList.BuildBuyList(); }
void MakeSellList() { g_ShopList.BuildSellList(); }
void BuySelected() { g_ShopList.BuySelected(); }
void SellSelected() { g_ShopList.SellSelected(); }
void MakeRepairList() { g_RepairList.Build(); }
void RepairSelected() { g_RepairList.RepairSelected(); }
void UpgradeWorkItem() { g_RepairList.UpgradeWorkItem(); }
void MakeKind1List() { g_SkillList.BuildKind1(); }
void MakeKind2List() { g_SkillList.BuildKind2(); }
void LearnSelected() { g_SkillList.LearnSelected(); }
void SetMarketMode(int mode)
{
    // The cast gives null for a missing window or one of another type, and the mode is then left
    // alone.
    if (auto* market = dynamic_cast<CMarketWin*>(g_pGameUI ? g_pGameUI->FindWindow(kWndMarket) : nullptr))
        market->SetMode(mode);
}
// The freshly opened blacksmith window shows its own tab as the current one.
void SetSmithTab(int windowId)
{
    if (CGameWndSlots* slots = WndSlots(g_pGameUI ? g_pGameUI->FindWindow(windowId) : nullptr))
        slots->ResetPage(1);
}
}  // namespace listmodel

}  // namespace

// True means the window was open and is now closing. Callers use that as a toggle: when it returns
// false, they open the window themselves. It also resets the character's ability state.
bool CGameUI::CloseWithSound(int windowId)
{
    if (!IsWindowOpen(windowId))
        return false;
    Sound("Close.wav");
    SetWindowState(windowId, kWndClosing);
    if (g_pMyChar)
        g_pMyChar->ResetAbilityState();
    return true;
}

void CGameUI::ProcessUiEvents()
{
    // Runs until the queue gives -1, so a command posted by a handler, such as 301 from 189, is
    // still carried out in the same pass.
    for (int command = g_CommandQueue.PopCommand(); command != -1; command = g_CommandQueue.PopCommand()) {
        // Commands met under the lock are thrown away, not kept for later.
        if (cursorduty::IsDropPending() || g_bScriptUiLock) {
            // A command's values go with it, so that none is taken for a command later.
            if (command == 34 || command == 35 || command == 75)
                PopValue();
            else if (command == 36) {
                // Command 36 carries two values where the others carry one. A value left behind
                // would run as a command: a 12 would toggle kWndProfile.
                PopValue();
                PopValue();
            }
            continue;
        }
        RunCommand(command);
    }
}

void CGameUI::RunCommand(int command)
{
    // The handlers are asked in turn until one returns true, and the rest are then skipped. A
    // handler therefore returns true for a command it knows even when it refuses to act, for
    // instance because the player is dead. A number nobody knows has no effect.
    RunPlayerCommand(command) || RunChatCommand(command) || RunMoneyCommand(command) || RunNpcCommand(command) ||
        RunBookCommand(command) || RunOptionCommand(command) || RunGroupCommand(command) ||
        RunQualityCommand(command);
}

// ---- Windows of the player ----

bool CGameUI::RunPlayerCommand(int command)
{
    // The open state is read before it is changed, because the same answer decides both the new
    // state and whether the closing sound plays.
    auto toggleWithSound = [this](int id) {
        const bool closing = IsWindowOpen(id);
        SetWindowState(id, closing ? kWndClosing : kWndOpening);
        if (closing)
            Sound("Close.wav");
    };
    // Leaves the change to the window's own Toggle and plays no sound; a window that does not
    // exist is ignored.
    auto toggleSlot = [this](int id) {
        if (CWndBase* w = FindWindow(id))
            w->Toggle();
    };
    switch (command) {
    case 1:
        RefreshWindows();
        return true;
    case 2:
        if (CWndBase* w = FindWindow(kWndChat))
            w->Refresh();
        return true;
    case 147:
        OpenWindow(kWndHud);
        return true;
    case 148:
        OpenWindow(kWndChat);
        return true;
    case 189:
        // Posted again instead of handled here, so both numbers share the checks of 301.
        g_CommandQueue.PushCommand(301);
        return true;
    case 301:
        // Unlike 345 and 346 below, which name the window outright, this picks the inventory by
        // class and is also refused in battle.
        if (!IsDead() && !IsBattle())
            toggleWithSound(OwnInventory());
        Sound("Main-open.wav");
        return true;
    case 345:
    case 346:
        if (!IsDead())
            toggleWithSound(command == 345 ? kWndInvenMale : kWndInvenFemale);
        return true;
    case 12:
        if (!IsBattle())
            toggleSlot(kWndProfile);
        return true;
    case 188:
        if (!IsBattle()) {
            toggleSlot(kWndQualityUp);
            if (CWndBase* w = FindWindow(kWndQualityUp))
                w->OnOpen();
        }
        Sound("ebook-x2.wav");
        return true;
    case 187:
        Sound("ebook-x2.wav");
        return true;
    case 252:
        if (CWndBase* hud = FindWindow(kWndHud))
            if (auto* run = dynamic_cast<CImgButton*>(hud->FindChild(kChildRunButton)); run && g_pMyChar) {
                // 0 shows the button as normal and 1 as disabled; another value leaves it as it
                // is.
                if (g_pMyChar->m_bRunSwitch == 0)
                    run->SetButtonState(kButtonNormal);
                else if (g_pMyChar->m_bRunSwitch == 1)
                    run->SetButtonState(kButtonDisabled);
            }
        return true;
    case 190:
        Sound("Open-window2.wav");
        // In battle the hold is switched off whatever it was. Outside battle it flips, and only
        // the value 1 counts as holding.
        if (!IsDead() && g_pMyChar)
            g_pMyChar->SetHoldPosition(IsBattle() ? 0 : (g_pMyChar->IsHoldPosition() == 1 ? 0 : 1));
        return true;
    case 191:
        Sound("Main-open.wav");
        if (!IsDead())
            SetWindowState(kWndMainOption, IsWindowOpen(kWndMainOption) ? kWndClosing : kWndOpening);
        return true;
    case 192:
        if (IsDead())
            return true;
        // Of the commands that open the book only the button's has an opening sound.
        if (!IsWindowOpen(kWndBookFrame))
            Sound("Main-open.wav");
        // Toggles: with the book already open this closes it.
        OpenBookOn(kWndBookState1, false);
        return true;
    case 238:
        m_Root.CloseAll();
        return true;
    case 39:
    case 40:
    case 41:
    case 43: {
        // Indexed by command minus 39: 39 gives 1, 40 gives 2, 41 gives 3 and 43 gives 6. The 0 in
        // between fills the place of 42, which has its own case below and never gets here.
        static constexpr int kModes[] = {1, 2, 3, 0, 6};
        if (g_pMyChar && g_pMyChar->GetActionSlots())
            g_pMyChar->GetActionSlots()->SelectMode(uint32_t(kModes[command - 39]));
        return true;
    }
    case 16:
        Sound("Close.wav");
        SetWindowState(35, kWndClosing);
        // Command 16 locks the inventory while windows 37 to 40 stand in for window 35. Command 30
        // undoes each of these steps, so a change to one belongs in the other too.
        m_Root.SetInventoryLock(1);
        for (int id = 37; id <= 40; ++id)
            OpenWindow(id);
        return true;
    case 30:
        m_Root.SetInventoryLock(0);
        OpenWindow(35);
        for (int id = 37; id <= 40; ++id)
            SetWindowState(id, kWndClosing);
        return true;
    case 34:
    case 35:
    case 36: {
        // The inventory child 202 is never made: only the values are taken.
        PopValue();
        if (command == 36)
            PopValue();
        return true;
    }
    case 42:
    case 68:
        // Windows 42 and 57 are never made.
        return true;
    case 146:
        // Silences the mixer, for an operator alone; g_nMusicVolume is not touched, so the option
        // keeps its value.
        if (g_bOperator)
            g_Mixer.SetVolume(0);
        return true;
    case 8:
    case 23:
        Notice(66);
        return true;
    case 108:
    // Known but without effect; returning true ends the search through the other handlers.
    case 109:
        return true;
    default:
        return false;
    }
}

// ---- Chat ----

void CGameUI::ChatEnter()
{
    // What Enter does depends on where the focus is, and the tests run from the most specific case
    // to the most general. The name field comes first, then the two chat windows, then another
    // focused control, and last no focus at all.
    CWndBase* focus = g_InputFocus.GetFocus();
    CWndBase* chatMain = FindWindow(kWndChatMain);
    CWndBase* chat = FindWindow(kWndChat);
    CObjLayer* layer = GetObjLayer();
    CWndBase* nameEdit = chatMain ? chatMain->FindChild(kChildChatName) : nullptr;
    // The test for a focus is needed: with no focus and no name field both pointers are null and
    // would compare equal.
    if (focus && focus == nameEdit) {
        g_InputFocus.SetFocus(chatMain);
        g_InputFocus.UpdateCaret();
    } else if (IsWindowOpen(kWndChatMain) && focus == chatMain) {
        // The scroll position and the line counters are reset before the text is submitted and the
        // window refreshed.
        m_nChatScroll = 0;
        m_wChatNewLine = 0;
        m_wNoticeCount = 1;
        g_InputFocus.SubmitFocus();
        chatMain->Refresh();
    } else if (IsWindowOpen(kWndChat) && focus == chat) {
        // In this window a submitted line ends the typing: chat mode goes off and the focus is
        // released. In kWndChatMain above, the focus is not cleared, so the next line can follow.
        g_InputFocus.SubmitFocus();
        chat->Refresh();
        if (chatMain)
            chatMain->Refresh();
        if (layer)
            layer->SetChatMode(0);
        g_InputFocus.ClearFocus();
    } else if (focus) {
        // Another focused control gets the Enter as its own submit.
        g_InputFocus.SubmitFocus();
    } else {
        // With nothing focused, Enter starts typing: the window is opened, given the focus and the
        // caret, and chat mode goes on.
        OpenWindow(kWndChat);
        g_InputFocus.SetFocus(chat);
        g_InputFocus.UpdateCaret();
        if (chat)
            chat->Refresh();
        if (layer)
            layer->SetChatMode(1);
    }
}

void CGameUI::ChatSwitch()
{
    CObjLayer* layer = GetObjLayer();
    auto setChatMode = [layer](int on) {
        if (layer)
            layer->SetChatMode(on);
    };
    // The two halves swap the small and the large chat window. With only kWndChat open, it closes
    // here and kWndChatMain opens below; with only kWndChatMain open, kWndChat opens here and the
    // large one closes below.
    if (IsWindowOpen(kWndChat)) {
        SetWindowState(kWndChat, kWndClosing);
    } else {
        // Command 149 waits in the queue until this function is done. By then it sees the new
        // window states and moves the focus only if kWndChatMain is open.
        g_CommandQueue.PushCommand(149);
        OpenWindow(kWndChat);
        setChatMode(0);
    }
    if (IsWindowOpen(kWndChatMain)) {
        Sound("Close.wav");
        SetWindowState(kWndChatMain, kWndClosing);
        setChatMode(0);
        g_InputFocus.ClearFocus();
    } else {
        // With both windows closed at the start, the first half has just asked for kWndChat to
        // open, so it is closed again before the large window opens.
        if (IsWindowOpen(kWndChat))
            SetWindowState(kWndChat, kWndClosing);
        setChatMode(1);
        OpenWindow(kWndChatMain);
        g_InputFocus.UpdateCaret();
    }
    Sound("Main-open.wav");
}

bool CGameUI::RunChatCommand(int command)
{
    // May be null; the handlers that look for the name field check it first.
    CWndBase* chatMain = FindWindow(kWndChatMain);
    auto focusChatMain = [chatMain] {
        g_InputFocus.SetFocus(chatMain);
        g_InputFocus.UpdateCaret();
    };
    switch (command) {
    case 29:
        ChatEnter();
        return true;
    case 149:
        // This tab is set even with kWndChatMain closed, which ChatSwitch relies on; the other
        // three tabs need the window open.
        SetChatTab(0, 0, 0, 1);
        if (IsWindowOpen(kWndChatMain))
            focusChatMain();
        return true;
    case 150:
        if (IsWindowOpen(kWndChatMain)) {
            SetChatTab(1, 0, 0, 0);
            // This tab puts the focus in the name field instead of the window. A field that
            // already has the focus is left alone.
            if (CWndBase* name = chatMain ? chatMain->FindChild(kChildChatName) : nullptr;
                name && g_InputFocus.GetFocus() != name) {
                g_InputFocus.SetFocus(name);
                g_InputFocus.UpdateCaret();
            }
        }
        return true;
    case 151:
        if (IsWindowOpen(kWndChatMain)) {
            SetChatTab(0, 1, 0, 0);
            focusChatMain();
        }
        return true;
    case 152:
        if (IsWindowOpen(kWndChatMain)) {
            SetChatTab(0, 0, 1, 0);
            focusChatMain();
        }
        return true;
    case 193:
        ChatSwitch();
        return true;
    case 194:
        // Fills in the name without moving the focus.
        if (CWndBase* name = chatMain ? chatMain->FindChild(kChildChatName) : nullptr)
            name->SetText(m_szWhisperTarget);
        return true;
    default:
        return false;
    }
}

// ---- Money windows ----

int CGameUI::ReadAmount(int windowId, int editId)
{
    // A missing window, field or text reads as 0, which RefuseAmount then reports as a zero
    // amount.
    CWndBase* w = FindWindow(windowId);
    CWndBase* edit = w ? w->FindChild(editId) : nullptr;
    const char* text = edit ? edit->GetEditBuffer() : nullptr;
    if (!text)
        return 0;
    // The copy is zeroed and takes at most one byte less than its size, so ParseAmount gets a
    // terminated text whatever its length.
    char copy[CEditWnd::kBufferSize] = {};
    std::memcpy(copy, text, strnlen(text, sizeof copy - 1));
    return ParseAmount(copy);
}

// Only the sign of delta counts; the step is kMoneyStep. The amount is read back from the edit, so
// a typed number is the starting point.
void CGameUI::ChangeAmount(int windowId, int editId, int delta, bool stake)
{
    if (!IsWindowOpen(windowId) || MyMoney() <= 0)
        return;
    const int money = MyMoney();
    int amount = ReadAmount(windowId, editId);
    // From 100000 up the stake no longer rises by button; stepping down still works.
    if (stake && delta > 0 && amount >= kStakeRefused)
        return;
    // The step up needs money strictly above the new amount: with 5000 in hand, 4000 stays 4000,
    // and with 5001 it becomes 5000. A step down never reaches 0: 1500 becomes 500, but 1000
    // stays. The 64-bit sums keep a huge typed amount from overflowing.
    if (delta > 0 && int64_t(money) > int64_t(amount) + kMoneyStep)
        amount += kMoneyStep;
    else if (delta < 0 && int64_t(amount) - kMoneyStep > 0)
        amount -= kMoneyStep;
    // A negative typed amount becomes 0 here.
    if (amount < 1)
        amount = 0;
    // In the money window 29500 steps to 30500 and is cut to 30000. A larger typed amount is cut
    // as well, even by a step down.
    if (!stake && amount >= kMoneyMost)
        amount = kMoneyMost;
    m_nMoneyAmount = amount;
    char text[16];
    std::snprintf(text, sizeof text, "%d", amount);
    CWndBase* w = FindWindow(windowId);
    if (CWndBase* edit = w ? w->FindChild(editId) : nullptr)
        edit->SetText(text);
}

// Returns true when the amount is refused, with the notice already shown. Zero, negative and more
// than the own money each have their own text; exactly all the money is accepted.
bool CGameUI::RefuseAmount(int value)
{
    if (value == 0)
        Notice(158);
    else if (value < 1)
        Notice(177);
    else if (value > MyMoney())
        Notice(178);
    else
        return false;
    return true;
}

void CGameUI::CloseMoneyWindow(int windowId, int editId, bool sound)
{
    CWndBase* w = FindWindow(windowId);
    // The text is emptied on closing, so an abandoned amount is not found in the edit the next
    // time.
    if (CWndBase* edit = w ? w->FindChild(editId) : nullptr)
        edit->Clear();
    if (sound)
        Sound("Close.wav");
    SetWindowState(windowId, kWndClosing);
    // The focus is released only when kWndChatMain is closed, so that an open chat does not lose
    // it.
    if (!IsWindowOpen(kWndChatMain))
        g_InputFocus.ClearFocus();
}

void CGameUI::ToggleMoneyWindow(int windowId, int editId)
{
    // A dead player can neither open nor close the window this way.
    if (IsDead())
        return;
    if (IsWindowOpen(windowId)) {
        CloseMoneyWindow(windowId, editId, true);
        return;
    }
    CWndBase* w = FindWindow(windowId);
    if (CWndBase* edit = w ? w->FindChild(editId) : nullptr) {
        // The edit takes the focus and is emptied before the window opens, so typing can begin at
        // once.
        edit->TakeFocus();
        edit->Clear();
    }
    OpenWindow(windowId);
}

bool CGameUI::RunMoneyCommand(int command)
{
    // The same rule as at the end of CloseMoneyWindow: an open kWndChatMain keeps the focus.
    auto dropFocus = [this] {
        if (!IsWindowOpen(kWndChatMain))
            g_InputFocus.ClearFocus();
    };
    switch (command) {
    case 365:
        // Posted on as 302, which does the toggling.
        g_CommandQueue.PushCommand(302);
        return true;
    case 302:
        ToggleMoneyWindow(kWndMoney, kChildMoneyEdit);
        return true;
    case 310:
        ToggleMoneyWindow(kWndStake, kChildStakeEdit);
        return true;
    case 304:
    case 305:
        // The last argument chooses the limits: false caps the amount at 30000, while true for the
        // stake window stops the up button from 100000.
        ChangeAmount(kWndMoney, kChildMoneyEdit, command == 304 ? 1 : -1, false);
        return true;
    case 319:
    case 320:
        ChangeAmount(kWndStake, kChildStakeEdit, command == 319 ? 1 : -1, true);
        return true;
    case 306: {
        int value = ReadAmount(kWndMoney, kChildMoneyEdit);
        // A refused amount leaves the window open with its text, so the player can correct it.
        if (RefuseAmount(value))
            return true;
        // Cut rather than refused, and after the check against the own money: with 50000 in hand,
        // a typed 40000 passes and 30000 goes on the cursor.
        if (value > kMoneyMost)
            value = kMoneyMost;
        m_nMoneyAmount = 0;
        g_bMoneyOnCursor = 1;
        // The money is hung on the cursor like an item, with the amount in place of a count; the
        // flag above marks that the cursor carries money.
        cursorduty::PickMoney(kMoneyItemId, kPlaceMoney, value);
        CloseMoneyWindow(kWndMoney, kChildMoneyEdit, true);
        if (CWndBase* w = FindWindow(kWndMoney))
            if (CWndBase* edit = w->FindChild(kChildMoneyEdit))
                edit->SetState(kWndClosing);
        dropFocus();
        // Command 301 toggles the inventory window once this handler has returned.
        g_CommandQueue.PushCommand(301);
        return true;
    }
    case 307:
        CloseMoneyWindow(kWndMoney, kChildMoneyEdit, true);
        return true;
    case 317:
        CloseMoneyWindow(kWndStake, kChildStakeEdit, true);
        return true;
    case 315: {
        const int value = ReadAmount(kWndStake, kChildStakeEdit);
        if (RefuseAmount(value))
            return true;
        // The stake is handed to the object layer as typed, without the 30000 limit of the money
        // window.
        if (CObjLayer* layer = GetObjLayer())
            layer->SetTypedStake(value);
        m_nMoneyAmount = 0;
        CloseMoneyWindow(kWndStake, kChildStakeEdit, false);
        if (CWndBase* w = FindWindow(kWndStake))
            if (CWndBase* edit = w->FindChild(kChildStakeEdit))
                edit->SetState(kWndClosing);
        dropFocus();
        return true;
    }
    // Bank and storage.
    case 123:
        if (IsDead())
            return true;
        // CloseWithSound tells whether the bank was open; if it was not, this press opens it.
        if (CloseWithSound(kWndBank))
            dropFocus();
        else
            OpenWindow(kWndBank);
        return true;
    case 125:
    case 124: {
        CWndBase* bank = FindWindow(kWndBank);
        // The bank window hands out the edit text itself, so no child is looked up as ReadAmount
        // does.
        const char* text = bank ? bank->GetEditBuffer() : nullptr;
        char copy[CEditWnd::kBufferSize] = {};
        if (text)
            std::memcpy(copy, text, strnlen(text, sizeof copy - 1));
        // Saturating: a long digit string is too much money, not a wrapped-around amount.
        const int value = ParseAmount(copy);
        const CCharRecord* record = MyRecord();
        // Command 125 is measured against the carried money and goes out as transfer 1; 124 is
        // measured against the banked sum and goes out as 2. Without a record the limit is 0 and
        // any positive amount is refused.
        const int have = record ? (command == 125 ? record->GetMoney() : record->I32(kRecBank)) : 0;
        // The same notices as RefuseAmount, which cannot be used here because it compares with the
        // carried money alone. A refusal leaves the bank window open.
        if (value == 0)
            Notice(158);
        else if (value < 0)
            Notice(177);
        else if (value > have)
            Notice(178);
        else {
            if (CObjLayer* layer = GetObjLayer())
                layer->SendBankTransfer(command == 125 ? 1 : 2, value);
            dropFocus();
            if (command == 124)
                Sound("Close.wav");
            SetWindowState(kWndBank, kWndClosing);
        }
        return true;
    }
    case 350:
        if (!IsDead() && !IsBattle())
            OpenWindow(kWndCabinet);
        return true;
    case 126:
        SetWindowState(kWndCabinet, kWndClosing);
        return true;
    default:
        return false;
    }
}

// ---- NPC services ----

void CGameUI::ReturnWorkItem()
{
    CCharRecord* record = MyRecord();
    if (!record)
        return;
    // An id of 0 means the work slot is empty, and nothing is moved.
    const int id = g_CharData.GetWorkItemId();
    if (id > 0) {
        // The item goes back to the slot it came from, and the work slot is cleared afterwards. In
        // the other order its id, slot and count would be lost. A second call finds id 0 and does
        // nothing.
        g_CharData.SetInvenSlot(record, g_CharData.GetWorkItemSlot(), id, g_CharData.GetWorkItemCount());
        g_CharData.SetWorkItem(0, 0, 0);
    }
}

bool CGameUI::RunNpcCommand(int command)
{
    CObjLayer* layer = GetObjLayer();
    // BuildBuyList picks the stock by these two selectors; with both at 0 the next buy list is
    // empty.
    auto clearShops = [layer] {
        if (layer) {
            layer->SetShopSelector(0, 0);
            layer->SetShopSelector(1, 0);
        }
    };
    // Mode 0 fills the market with the shop's stock and mode 1 with the carried items. The
    // window's mode and the rows are set together, and the refresh comes after both so that it
    // finds the new rows.
    auto openMarket = [this](int mode) {
        OpenWindow(kWndMarket);
        if (CWndBase* market = FindWindow(kWndMarket))
            if (CWndBase* slider = market->FindChild(kChildMarketSlider))
                slider->SetThumbPos(1);
        listmodel::SetMarketMode(mode);
        if (mode == 0)
            listmodel::MakeBuyList();
        else
            listmodel::MakeSellList();
        if (CWndBase* market = FindWindow(kWndMarket))
            market->Refresh();
        m_nMarketCell = -1;
    };
    // Builds first and refreshes second, then drops the remembered cell, since it belonged to the
    // old rows.
    auto remakeRepairList = [this] {
        listmodel::MakeRepairList();
        if (CWndBase* w = FindWindow(kWndSmithRepair))
            w->Refresh();
        m_nRepairCell = -1;
    };
    auto openRepair = [this, remakeRepairList] {
        OpenWindow(kWndSmithRepair);
        listmodel::SetSmithTab(kWndSmithRepair);
        remakeRepairList();
    };
    // CurrentSmithPane gives 0 when there is no pane, and nothing is closed then.
    auto closePane = [this] {
        if (int pane = CurrentSmithPane())
            SetWindowState(pane, kWndClosing);
    };
    // The work item back to the inventory, then the blacksmith's pane and frame close.
    auto closeSmith = [this, closePane] {
        // Leaving the blacksmith gives the work item back. Changing panes goes through closePane
        // alone, which does not call ReturnWorkItem.
        ReturnWorkItem();
        closePane();
        SetWindowState(kWndSmithFrame, kWndClosing);
    };
    // The flag picks the list: false builds the kind-1 skills, true those of kind 2. The refresh
    // follows the build.
    auto openTraining = [this](bool second) {
        OpenWindow(kWndSkillTrain);
        if (second)
            listmodel::MakeKind2List();
        else
            listmodel::MakeKind1List();
        if (CWndBase* w = FindWindow(kWndSkillTrain))
            w->Refresh();
    };
    switch (command) {
    case 75:
        // The command is followed by one value, taken here before anything can refuse it, so it
        // never stays in the queue to run as a command.
        TalkToNpc(PopValue());
        return true;
    case 70:
        if (IsDead() || IsBattle())
            return true;
        // Toggles the market. Closing it also clears the shop selectors; opening starts on the
        // buying side.
        if (IsWindowOpen(kWndMarket)) {
            SetWindowState(kWndMarket, kWndClosing);
            clearShops();
        } else {
            openMarket(0);
        }
        return true;
    case 71:
        if (!IsDead()) {
            Sound("Close.wav");
            SetWindowState(kWndMarket, kWndClosing);
            clearShops();
        }
        return true;
    case 72:
        // BuySelected and SellSelected check the list's own mode, so a buy command does nothing
        // while the sell rows are in the table, and the other way round.
        listmodel::BuySelected();
        m_nMarketCell = -1;
        return true;
    case 73:
        listmodel::SellSelected();
        m_nMarketCell = -1;
        return true;
    case 74:
        // Remakes the rows from the inventory without closing or reopening the window.
        listmodel::MakeSellList();
        m_nMarketCell = -1;
        return true;
    case 170:
    case 171:
        if (!IsDead()) {
            // Switches between buying and selling by closing and opening again. The selectors are
            // kept, unlike in 71, because 170 needs them to find the shop's stock.
            SetWindowState(kWndMarket, kWndClosing);
            openMarket(command == 170 ? 0 : 1);
        }
        return true;
    case 367: {
        if (IsDead() || IsBattle())
            return true;
        const int pane = CurrentSmithPane();
        // An open pane means the blacksmith is in use, so this press closes all of it. Otherwise a
        // pane that is set but not open is closed first and the repair pane opened.
        if (pane != 0 && IsWindowOpen(pane)) {
            closeSmith();
        } else {
            closePane();
            openRepair();
        }
        return true;
    }
    case 352:
        if (!IsDead())
            closeSmith();
        return true;
    case 356:
        if (!IsDead()) {
            closePane();
            openRepair();
        }
        return true;
    case 358:
        if (!IsDead()) {
            closePane();
            // The upgrade pane works on the item in the work slot, so no list is built here.
            OpenWindow(kWndSmithUpgrade);
            listmodel::SetSmithTab(kWndSmithUpgrade);
            m_nRepairCell = -1;
        }
        return true;
    case 357:
        listmodel::RepairSelected();
        return true;
    case 359:
        listmodel::UpgradeWorkItem();
        return true;
    case 363:
        remakeRepairList();
        return true;
    case 366:
        // The order of the test matters: a dead player leaves the window as it is, and for a
        // living one CloseWithSound closes an open window and ends the command there.
        if (IsDead() || CloseWithSound(kWndSkillTrain))
            return true;
        // The page is set back to 0 and the kind-1 list built after it, so the tab and the rows
        // agree on a fresh opening.
        if (CGameWndSlots* slots = WndSlots(FindWindow(kWndSkillTrain)))
            slots->ResetPage(0);
        openTraining(false);
        return true;
    case 199:
    case 200:
        if (!IsDead()) {
            // The window is closed and opened again with the other list; 199 builds kind 1 and 200
            // builds kind 2.
            SetWindowState(kWndSkillTrain, kWndClosing);
            openTraining(command == 200);
            m_nSkillTrainKind = command == 199 ? 140 : 141;
        }
        return true;
    case 201:
        listmodel::LearnSelected();
        return true;
    case 202:
        Sound("Close.wav");
        SetWindowState(kWndSkillTrain, kWndClosing);
        return true;
    default:
        return false;
    }
}

// ---- Character book ----

void CGameUI::SwitchBookPage(int page)
{
    // The old page is closed before the new one opens, so that two pages are not open at once. The
    // frame is left as it is.
    if (int current = CurrentBookPage())
        SetWindowState(current, kWndClosing);
    OpenWindow(page);
}

// Works as a toggle, not as a page change: with the book open on the skills, a command for another
// page closes the book. Changing pages inside an open book is the work of SwitchBookPage.
void CGameUI::OpenBookOn(int page, bool groupPage)
{
    if (IsWindowOpen(kWndBookFrame)) {
        Sound("close.wav");
        // The current page is looked up before the frame is closed, and closed after it.
        const int current = CurrentBookPage();
        SetWindowState(kWndBookFrame, kWndClosing);
        if (current)
            SetWindowState(current, kWndClosing);
        return;
    }
    OpenWindow(kWndBookFrame);
    OpenWindow(page);
    // The group page starts on its page 1 when the book opens on it.
    if (groupPage)
        if (CGameWndSlots* slots = WndSlots(FindWindow(kWndGroupPage)))
            slots->ResetPage(1);
}

bool CGameUI::RunBookCommand(int command)
{
    switch (command) {
    case 234:
    case 235:
    case 233:
    case 232:
    case 231: {
        if (IsDead())
            return true;
        // These are the commands that open the book from outside, one for each page; 153 to 157
        // below change the page inside it.
        const int page = command == 234   ? kWndBookState1
                         : command == 235 ? kWndBookState2
                         : command == 233 ? kWndBookSkill
                         : command == 232 ? kWndBookHelp
                                          : kWndGroupPage;
        OpenBookOn(page, command == 231);
        return true;
    }
    case 156:
    case 157:
    case 155:
        Sound("Ebook-x2.wav");
        if (!IsDead())
            SwitchBookPage(command == 156 ? kWndBookState1 : command == 157 ? kWndBookState2 : kWndBookSkill);
        return true;
    case 154:
    case 153: {
        if (IsDead())
            return true;
        Sound("Ebook-x2.wav");
        const int page = command == 154 ? kWndBookHelp : kWndGroupPage;
        // On these two pages a click on the current tab changes nothing, so the group page is not
        // set back to its first page.
        if (CurrentBookPage() == page)
            return true;
        SwitchBookPage(page);
        if (command == 153)
            if (CGameWndSlots* slots = WndSlots(FindWindow(kWndGroupPage)))
                slots->ResetPage(1);
        return true;
    }
    case 159:
        if (!IsDead()) {
            Sound("Close.wav");
            // Looked up first, then frame and page are closed together; a page left open would
            // have no frame around it.
            const int current = CurrentBookPage();
            SetWindowState(kWndBookFrame, kWndClosing);
            if (current)
                SetWindowState(current, kWndClosing);
        }
        return true;
    case 160:
        // Only the kind is remembered here; no window is opened or refreshed.
        m_nSkillPageKind = 120;
        return true;
    case 162:
        m_nSkillPageKind = 122;
        return true;
    case 163:
        if (!IsDead()) {
            // The detail window takes the place of the skill page and is passed 0 after it opens;
            // 164 goes the other way.
            SetWindowState(kWndBookSkill, kWndClosing);
            OpenWindow(kWndBookSkillDetail);
            if (CWndBase* w = FindWindow(kWndBookSkillDetail))
                w->PassValue(0);
        }
        return true;
    case 164:
        if (!IsDead()) {
            SetWindowState(kWndBookSkillDetail, kWndClosing);
            OpenWindow(kWndBookSkill);
        }
        return true;
    case 165:
        if (!IsDead()) {
            // The topic is read from the help list before SwitchBookPage closes it. Without the
            // window the topic is 0.
            CGameWndSlots* help = WndSlots(FindWindow(kWndBookHelp));
            m_nHelpTopic = help ? help->GetSelectedTopic() : 0;
            m_bHelpPage = 1;
            SwitchBookPage(kWndBookHelpDetail);
        }
        return true;
    case 166:
    case 167: {
        if (IsDead())
            return true;
        const int forward = command == 167 ? 1 : 0;
        CGameWndSlots* detail = WndSlots(FindWindow(kWndBookHelpDetail));
        // At the first or last page, for the direction asked, nothing is closed, sounded or
        // turned.
        if (detail && detail->IsHelpPageEnd(forward))
            return true;
        // Both directions close the current page and open the detail window anew; going back adds
        // the closing sound. The page is turned after the window has been reopened.
        if (forward) {
            SwitchBookPage(kWndBookHelpDetail);
        } else {
            if (int current = CurrentBookPage()) {
                Sound("Close.wav");
                SetWindowState(current, kWndClosing);
            }
            OpenWindow(kWndBookHelpDetail);
        }
        if (detail)
            detail->TurnHelpPage(forward);
        return true;
    }
    default:
        return false;
    }
}

// ---- Options and leaving the game ----

void CGameUI::LoadOptions()
{
    CWndBase* options = FindWindow(kWndOptions);
    if (!g_pMyChar)
        return;
    const BYTE* block = g_pMyChar->GetExtraBlock();
    const CCharRecord* record = g_pMyChar->GetRecord();
    // A zero first byte means no names are stored, and the edits keep what they show.
    if (block[kBlockOptionTexts] != 0 && options) {
        for (int i = 0; i < kOptionNames; ++i) {
            // One byte more than the field, so a name that fills all 12 bytes still ends in a
            // zero.
            char name[kOptionNameSize + 1] = {};
            std::memcpy(name, block + kBlockOptionTexts + i * kOptionNameSize, kOptionNameSize);
            if (CWndBase* edit = options->FindChild(kChildOptionName0 + i))
                edit->SetText(name);
        }
    }
    // The switches are copied out of the block; SaveOptions later compares the two to see whether
    // the player changed anything.
    m_bOptionWhisper = block[kBlockOptionSwitches];
    m_bOptionWall = block[kBlockOptionSwitches + 1];
    // The record's bytes come from the server.
    g_nMusicVolume = ClampPercent(record->U8(kRecMusicVolume));
    g_nSoundVolume = ClampPercent(record->U8(kRecSoundVolume));
    if (options) {
        if (CWndBase* music = options->FindChild(kChildOptionMusic))
            music->SetValue(g_nMusicVolume);
        if (CWndBase* sound = options->FindChild(kChildOptionSound))
            sound->SetValue(g_nSoundVolume);
    }
    // The sliders round the value through their thumb's place; the stored value holds,
    // so that closing unchanged sends nothing.
    g_nMusicVolume = ClampPercent(record->U8(kRecMusicVolume));
    g_nSoundVolume = ClampPercent(record->U8(kRecSoundVolume));
}

void CGameUI::SaveOptions()
{
    CObjLayer* layer = GetObjLayer();
    if (!g_pMyChar)
        return;
    CWndBase* options = FindWindow(kWndOptions);
    char names[kOptionNames][kOptionNameSize] = {};
    // A missing window or edit leaves its name empty, since the array starts as zeros.
    for (int i = 0; i < kOptionNames; ++i) {
        CWndBase* edit = options ? options->FindChild(kChildOptionName0 + i) : nullptr;
        const char* text = edit ? edit->GetEditBuffer() : nullptr;
        // An edit text is cut to the field, on a character boundary.
        if (text)
            std::memcpy(names[i], text, size_t(FitWholeChars(text, kOptionNameSize)));
    }
    // A name entered twice is kept at its first place and blanked later on: A, B, A becomes A, B
    // and an empty third. The places do not move up.
    for (int i = 0; i < kOptionNames; ++i)
        for (int j = i + 1; j < kOptionNames; ++j)
            if (std::strcmp(names[j], names[i]) == 0)
                std::memset(names[j], 0, kOptionNameSize);
    BYTE* block = g_pMyChar->GetExtraBlock();
    CCharRecord* record = g_pMyChar->GetRecord();
    bool anyName = false;
    for (int i = 0; i < kOptionNames; ++i) {
        // The full 12 bytes are written, so the rest of an older, longer name goes too.
        std::memcpy(block + kBlockOptionTexts + i * kOptionNameSize, names[i], kOptionNameSize);
        anyName = anyName || names[i][0] != 0;
    }
    if (anyName && layer)
        layer->SendCharField(kFieldNames);
    // Nothing is sent when both switches still match the block. The new bytes are stored before
    // the send, because SendCharField is given a field number and no value.
    if (block[kBlockOptionSwitches] != m_bOptionWhisper || block[kBlockOptionSwitches + 1] != m_bOptionWall) {
        block[kBlockOptionSwitches] = BYTE(m_bOptionWhisper);
        block[kBlockOptionSwitches + 1] = BYTE(m_bOptionWall);
        if (layer)
            layer->SendCharField(kFieldSwitches);
    }
    struct Volume {
        int offset, value, field;
    };
    // Each row ties a byte of the record to its new value and to the field number to send, so both
    // volumes go through the same steps.
    const Volume volumes[2] = {{kRecSoundVolume, ClampPercent(g_nSoundVolume), kFieldSound},
                               {kRecMusicVolume, ClampPercent(g_nMusicVolume), kFieldMusic}};
    for (const Volume& v : volumes) {
        // An unchanged volume is skipped, so closing the window without moving a slider sends
        // neither.
        if (record->U8(v.offset) == v.value)
            continue;
        record->SetU8(v.offset, v.value);
        if (layer) {
            // The object layer's record gets the byte as well, and before the send, so both copies
            // agree.
            layer->GetMyRecord()[v.offset] = BYTE(v.value);
            layer->SendCharField(v.field);
        }
    }
}

bool CGameUI::RunOptionCommand(int command)
{
    switch (command) {
    case 11:
        if (!IsDead())
            OpenWindow(kWndMainOption);
        return true;
    case 196:
        Sound("Close.wav");
        SetWindowState(kWndMainOption, kWndClosing);
        return true;
    case 181:
        if (!IsDead()) {
            Sound("Close.wav");
            SetWindowState(kWndMainOption, kWndClosing);
            SetWindowState(kWndOptions, kWndClosing);
        }
        return true;
    case 172:
    case 237:
        // CloseWithSound closes an open options window and returns true, so the window opens only
        // when it was closed. A dead player does neither.
        if (!IsDead() && !CloseWithSound(kWndOptions))
            OpenWindow(kWndOptions);
        return true;
    case 197:
        LoadOptions();
        return true;
    case 179:
        // Saving comes before closing, because the names are read from the window's edits.
        SaveOptions();
        Sound("Close.wav");
        SetWindowState(kWndOptions, kWndClosing);
        return true;
    case 31:
        // The music follows the slider only while the options window is open; the percentage is
        // clamped before it is scaled.
        if (IsWindowOpen(kWndOptions))
            g_Mixer.SetVolume(DWORD(ClampPercent(g_nMusicVolume) * kMixerScale));
        return true;
    case 32:
        // The sound manager takes the percentage itself, without the mixer's scale.
        g_SoundManager.SetSoundVolume(ClampPercent(g_nSoundVolume));
        return true;
    case 18:
        if (!IsDead()) {
            if (IsWindowOpen(kWndMainOption))
                SetWindowState(kWndMainOption, kWndClosing);
            OpenWindow(kWndQuit);
        }
        return true;
    case 19:
        SetWindowState(kWndQuit, kWndClosing);
        QuitGame();
        return true;
    case 182:
        Sound("Close.wav");
        SetWindowState(kWndMainOption, kWndClosing);
        LogoutToTitle();
        return true;
    case 184:
        // Either window may be the open one; for a closed one the call does nothing and makes no
        // sound.
        CloseWithSound(kWndRestart);
        CloseWithSound(kWndQuit);
        return true;
    // Ranking.
    case 89:
        // A second press closes the ranking and sends no new request.
        if (IsDead() || CloseWithSound(kWndRanking))
            return true;
        RequestRankingTop();
        OpenWindow(kWndRanking);
        return true;
    case 90:
    case 91:
    case 92:
        // 90 asks from five places further on, 91 from five places back and 92 from the same place
        // again. From position 20 that is 25, 15 and 20.
        RequestRankingFrom(g_nRankingPos + (command == 90 ? 5 : command == 91 ? -5 : 0));
        return true;
    default:
        return false;
    }
}

// ---- Groups, death matches, the wanted notice ----

bool CGameUI::RunGroupCommand(int command)
{
    CObjLayer* layer = GetObjLayer();
    // Without an object layer there is nobody to send the requests.
    const bool canSend = layer != nullptr;
    switch (command) {
    case 9:
        // Leaves the group like 330 below, but is refused in battle and does not touch the group
        // buttons.
        if (canSend && !IsBattle())
            layer->SendLeaveGroup();
        return true;
    case 10:
        if (canSend && !IsBattle())
            layer->RequestGroupStatus();
        return true;
    case 26:
        // The invitation goes to the character whose profile is held in g_nProfileCharId.
        if (!IsBattle())
            uirequest::SendGroupInvite(layer, g_nProfileCharId);
        return true;
    case 328:
        if (canSend && !IsBattle())
            layer->SendJoinGroup();
        return true;
    case 330:
        // The buttons are reset whether or not a request can be sent.
        ResetGroupButtons();
        if (canSend)
            layer->SendLeaveGroup();
        return true;
    case 331:
        ResetGroupButtons();
        if (canSend)
            layer->SendDisbandGroup();
        return true;
    case 332:
        ResetGroupButtons();
        uirequest::SendExpelMember(layer);
        return true;
    case 334:
        ResetGroupButtons();
        uirequest::SendChangeLeader(layer);
        return true;
    case 25:
        OpenWindow(kWndDeathmatch);
        return true;
    case 311:
        // The challenge names the same profile character, by id and by name.
        uirequest::SendDeathmatchChallenge(layer, g_nProfileCharId, g_szProfileCharName);
        return true;
    case 195:
        Sound("Close.wav");
        SetWindowState(kWndDeathmatch, kWndClosing);
        return true;
    case 314:
        if (!IsDead())
            OpenWindow(kWndDeathmatchAnswer);
        return true;
    case 368:
        // The own money goes along with the acceptance; it is 0 without a character.
        uirequest::AcceptDeathmatch(layer, MyMoney());
        return true;
    case 229:
        Sound("close.wav");
        SetWindowState(kWndWanted, kWndClosing);
        return true;
    case 230:
        Sound("close.wav");
        // Both 229 and 230 close the notice; this one also sends the confirmation.
        if (canSend)
            layer->SendWantedNoticeOk();
        SetWindowState(kWndWanted, kWndClosing);
        return true;
    default:
        return false;
    }
}

// ---- Quality-up ----

void CGameUI::UpdateQualityButtons()
{
    CWndBase* window = FindWindow(kWndQualityUp);
    const CCharRecord* record = MyRecord();
    // The later use of the window pointer rests on this test: a window that counts as open exists.
    if (!IsWindowOpen(kWndQualityUp) || !record)
        return;
    for (int i = 0; i < kQualityRowCount; ++i) {
        // Buttons are only switched on here. A row that cannot be afforded keeps the state its
        // button already has.
        if (!IsQualityAffordable(record, i))
            continue;
        // Row 0 is child 339 and row 5 would be child 344; a child that is missing or not an image
        // button is passed over.
        if (auto* button = dynamic_cast<CImgButton*>(window->FindChild(kQualityButton0 + i)))
            button->SetButtonState(kButtonNormal);
    }
}

bool CGameUI::RunQualityCommand(int command)
{
    auto toggleQuality = [this] {
        if (CWndBase* w = FindWindow(kWndQualityUp))
            w->Toggle();
    };
    // Works as a toggle. An open window is closed with its sound; a closed one is opened,
    // refreshed and set to page 1.
    auto quality79 = [this] {
        if (CloseWithSound(kWndQualityUp))
            return;
        OpenWindow(kWndQualityUp);
        if (CWndBase* w = FindWindow(kWndQualityUp))
            w->Refresh();
        if (CGameWndSlots* slots = WndSlots(FindWindow(kWndQualityUp)))
            slots->ResetPage(1);
    };
    if (command >= 321 && command <= 326) {
        const CCharRecord* record = MyRecord();
        if (!record)
            return true;
        // The six buttons map straight onto table rows: 321 is row 0 and 324 is row 3.
        const int row = command - 321;
        // Byte 1 is the quality's price column for the own class.
        if (QualityValueOf(record, row) >= kQualityMaster)
            return true;
        // The request carries the price column for the own class and the quality of the row.
        // Nothing in the record is changed here.
        if (CObjLayer* layer = GetObjLayer())
            layer->SendQualityUp(QualityColumn(row, record->GetClassCode()), kQualityRowInfo[row].quality);
        return true;
    }
    switch (command) {
    case 79:
        quality79();
        return true;
    case 80:
        // OnOpen runs first even when the toggle after it goes on to close the window.
        if (CWndBase* w = FindWindow(kWndQualityUp))
            w->OnOpen();
        quality79();
        return true;
    case 100:
        if (!IsBattle()) {
            toggleQuality();
            if (CWndBase* w = FindWindow(kWndQualityUp))
                w->OnOpen();
        }
        return true;
    case 249:
        if (!IsDead())
            toggleQuality();
        return true;
    case 168:
        SetWindowState(kWndQualityUp, kWndClosing);
        return true;
    case 45: {
        // The world scene is toggled before the place is checked, so this happens even where the
        // window is refused.
        if (g_pView)
            g_pView->ToggleWorldScene();
        const CCharRecord* record = MyRecord();
        const int cx = g_pMyChar ? g_pMyChar->GetCellX() : 0;
        const int cy = g_pMyChar ? g_pMyChar->GetCellY() : 0;
        // The bounds themselves are outside: on map 0 and with battle team 0, cells 126 to 224
        // across and 249 to 347 down are accepted, so x 125 is refused.
        if (record && GetCurMap() == 0 && g_CharData.GetBattleTeam() == 0 && 125 < cx && cx < 225 && 248 < cy &&
            cy < 348) {
            // Posted rather than called, so the check in 249 for a dead player applies here too.
            g_CommandQueue.PushCommand(249);
        } else if (g_pMessageLine) {
            // Static, so the text object is built once, at the first refusal, and used again after
            // that.
            static const CLangText kNotHere(
                LangLiteral("초기접속지역 부근에서만 특성값을 올릴 수 있습니다.\0You can adjust parameter in near of login spot."));
            g_pMessageLine->ShowMessage(kNotHere.Get(), 200);
        }
        return true;
    }
    // Posted by windows and keys, without effect here.
    case 54:
    case 55:
    case 63:
    case 66:
    case 67:
    case 143:
    case 158:
    case 175:
    case 176:
    case 177:
    case 178:
    case 236:
    case 313:
    case 33:
    case 131:
        return true;
    default:
        return false;
    }
}
