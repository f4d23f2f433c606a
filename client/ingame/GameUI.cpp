/*
 * Runs the in-game interface: it owns the window tree and, once a frame, reads keys, draws the
 * windows, closes timed ones and checks whether the player has left an NPC. Windows are built on
 * the first frame, and a cleared g_bInGame makes the next frame reset the shared state for a new
 * entry. Keys and checks mostly act by queueing command numbers, which the dispatcher handles
 * later. Mouse events take a separate path through the root window, and what the windows leave of
 * a left release goes on to the cursor's carried item.
 */
#include "client/ingame/GameUI.h"

#include "client/gfx/Blit.h"
#include "client/ingame/CursorDuties.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/NoticeTicker.h"
#include "client/script/ScriptRunner.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/skills/Lightning.h"
#include "client/sound/SoundManager.h"
#include "client/text/KeyComb.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"

#include <cstring>
#include <memory>

CGameUIHolder g_pGameUI;
int g_bInGame = 0;
int g_nMusicVolume = 10;
int g_nSoundVolume = 80;
int g_nThirdSliderValue = 50;
int g_nScreenWidth = 0;
int g_nUiFrameStep = 0;
DWORD g_dwUiLastTime = 0;
int g_bUiPressPending = 0;
int g_bUiRefreshedOnce = 0;

namespace {
// Scan codes the interface reacts to.
constexpr int kScanEsc = 1;
constexpr int kScanEnter = 28;
constexpr int kScanF9 = 67;
constexpr int kScanF12 = 88;

// The F1 hint has no English twin: a foreign locale shows an empty text.
const char* F1Hint()
{
    static const CLangText kHint(LangLiteral("F1을 누르시면 간단한 도움말이 나옵니다.\0"));
    return kHint.Get();
}
constexpr int kHintFrames = 200;
constexpr int kMoneyItemId = 100;
constexpr int kHintBelowLevel = 10;

// Null, closed and closing windows all count as not up, so a window already on its way out is
// neither timed nor closed again by the callers here.
bool IsUp(const CWndBase* w) { return w && (w->GetState() == kWndOpening || w->GetState() == kWndOpen); }

// An NPC's area: the own cell must lie strictly inside.
struct Area {
    int left, top, right, bottom;
    bool Holds(int x, int y) const { return left < x && x < right && top < y && y < bottom; }
};
// Indexed by class code / 2, so codes 0 and 1 share the first area and 4 and 5 the third. The
// edges are outside: the first area holds x 206 to 236 and y 234 to 254.
constexpr Area kTrainerAreas[3] = {{205, 233, 237, 255}, {236, 274, 258, 296}, {280, 255, 302, 277}};
constexpr Area kShopAreas[2] = {{224, 274, 246, 296}, {201, 267, 223, 290}};
constexpr Area kSmithArea = {203, 257, 225, 279};
}  // namespace

CGameUIHolder::~CGameUIHolder() { Delete(); }

void CGameUIHolder::Create(CGameScreen* screen)
{
    // On a repeated call the new interface is built before the assignment destroys the old one.
    m_pOwned = std::make_unique<CGameUI>(screen);
    m_pUI = m_pOwned.get();
}

void CGameUIHolder::Delete()
{
    // The shared pointer is emptied before the destructor runs, so code reached during teardown
    // finds no interface instead of a half-destroyed one.
    m_pUI = nullptr;
    m_pOwned.reset();
}

void CreateGameUI(CGameScreen* screen) { g_pGameUI.Create(screen); }

void DeleteGameUI() { g_pGameUI.Delete(); }

CGameUI::CGameUI(CGameScreen* screen) : m_pScreen(screen)
{
    x = 0;
    y = 0;
    // A new interface shows nobody's profile.
    g_nProfileCharId = 0;
    g_nProfileNumber = 0;
    std::memset(g_szProfileRankTitle, 0, sizeof g_szProfileRankTitle);
    std::memset(g_szProfileCharName, 0, sizeof g_szProfileCharName);
    std::memset(g_szProfileText, 0, sizeof g_szProfileText);
}

CGameUI::~CGameUI()
{
    // Cleared only when it names this root, so the root of another interface stays in place.
    if (g_pGameRootWnd == &m_Root)
        g_pGameRootWnd = nullptr;
    // An interface that never built its windows leaves these globals alone. They are cleared
    // before the children are deleted, so they do not outlast the windows.
    if (m_bWindowsCreated) {
        g_pMessageLine = nullptr;
        g_pNoticeTicker = nullptr;
    }
    m_Root.DeleteChildren();
}

CObjLayer* CGameUI::GetObjLayer() const
{
    // A layer set through SetObjLayer wins over the view's.
    if (m_pObjLayer)
        return m_pObjLayer;
    return g_pView ? g_pView->GetObjLayer() : nullptr;
}

bool CGameUI::IsDead() const
{
    const CObjLayer* layer = GetObjLayer();
    return layer && layer->IsDead();
}

bool CGameUI::IsBattle() const
{
    const CObjLayer* layer = GetObjLayer();
    return layer && layer->IsBattleMode();
}

void CGameUI::SetChatTab(int whisper, int group, int wall, int general)
{
    m_bTabWhisper = whisper;
    m_bTabGroup = group;
    m_bTabWall = wall;
    m_bTabGeneral = general;
}

// Reached from CreateWindows and from any frame that finds g_bInGame at 0; setting it to 1 here
// keeps the reset to once per entry. On the first build the windows do not exist yet, so
// StartEntry is skipped here and CreateWindows calls it afterwards.
void CGameUI::ResetState()
{
    m_nChatScroll = 0;
    m_wChatNewLine = 0;
    m_wNoticeCount = 1;
    m_bOptionWhisper = 0;
    m_bOptionWall = 0;
    SetChatTab(0, 0, 0, 1);
    m_nMoneyAmount = 0;
    m_nInvenPress = 0;
    m_nMarketCell = -1;
    m_nRepairCell = -1;
    m_nHelpTopic = 0;
    m_bHelpPage = 0;
    m_nInvenDrag = 0;
    m_bWindowClicked = 0;
    m_nSkillPageKind = 120;
    m_nSkillTrainKind = 140;
    std::memset(m_szWhisperTarget, 0, sizeof m_szWhisperTarget);
    g_bInGame = 1;
    if (m_bWindowsCreated)
        StartEntry();
}

void CGameUI::StartEntry()
{
    // The chat window is the default focus, but nobody has the focus at the start.
    CWndBase* chat = FindWindow(kWndChat);
    g_InputFocus.SetFocus(chat);
    g_InputFocus.SetDefaultFocus(chat);
    g_InputFocus.ClearFocus();
    m_bFirstFrame = 1;
    // The step clock starts at the current frame, so time that passed before the entry does not
    // turn into animation steps.
    g_dwUiLastTime = g_dwFrameTime;
}

void CGameUI::CreateWindows()
{
    if (m_bWindowsCreated)
        return;
    ResetState();
    // Loaded with the windows: an interface made before the archive is open never reads it.
    m_HelpSprite.LoadSlr("data\\help.slr");
    // Set before the windows are built, so the global already names the root while they are
    // created.
    g_pGameRootWnd = &m_Root;
    CreateGameWindows(m_Root);
    SetWindowState(kWndHud, kWndOpening);
    SetWindowState(kWndChat, kWndOpening);
    StartEntry();
    m_bWindowsCreated = 1;
}

void CGameUI::RefreshWindows() { m_Root.Refresh(); }

int CGameUI::RunFrame(CDrawTarget* target)
{
    // The high bit means the key is down now, so these commands are queued again on every frame
    // while F10 is held.
    if (GetAsyncKeyState(VK_F10) & 0x8000) {
        if (!IsWindowOpen(kWndChatMain))
            g_CommandQueue.PushCommand(193);
        g_CommandQueue.PushCommand(151);
    }
    if (!m_bWindowsCreated)
        CreateWindows();
    if (!g_bInGame)
        ResetState();
    if (g_pTextLayer && !g_bUiRefreshedOnce) {
        RefreshWindows();
        g_bUiRefreshedOnce = 1;
    }
    HandleKeys();
    // The flag drops later in this same frame, so the sliders take the saved volumes once per
    // entry. A stored byte of 200 is set as 100.
    if (m_bFirstFrame && g_pMyChar) {
        // The record's bytes come from the server.
        const CCharRecord* record = g_pMyChar->GetRecord();
        if (CWndBase* options = FindWindow(kWndOptions)) {
            if (CWndBase* music = options->FindChild(kChildOptionMusic))
                music->SetValue(ClampPercent(record->U8(kRecMusicVolume)));
            if (CWndBase* sound = options->FindChild(kChildOptionSound))
                sound->SetValue(ClampPercent(record->U8(kRecSoundVolume)));
        }
    }
    SetBlitClipRect(0, 0, 800, 600);
    // A skipped draw leaves the step clock untouched, so the next drawn frame catches up on the
    // whole time.
    if (!g_bSkipDraw) {
        // Whole 1/60-second steps; the rest of a step stays in the difference for the next frame.
        const uint32_t elapsed = uint32_t(g_dwFrameTime) - uint32_t(g_dwUiLastTime);
        // With 40 ms elapsed, 40 * 60 / 1000 gives 2 steps and the clock moves on by 2 * 1000 / 60
        // = 33 ms, leaving 7 ms for the next frame. The 64-bit product cannot overflow after a
        // long pause.
        const uint32_t steps = uint32_t(uint64_t(elapsed) * 60u / 1000u);
        g_nUiFrameStep = static_cast<int>(steps);
        SetScreenWidth();
        m_Root.Draw(target);
        g_dwUiLastTime = DWORD(uint32_t(g_dwUiLastTime) + uint32_t(uint64_t(steps) * 1000u / 60u));
    }
    // Each window decides for itself: with neither fully open the effect steps twice in a frame,
    // with one open it gets one step and one stop.
    for (int id : {kWndChatMain, kWndMarket}) {
        const CWndBase* w = FindWindow(id);
        if (!w || w->GetState() != kWndOpen)
            g_LightningEffect.Step(target);
        else
            g_LightningEffect.Stop();
    }
    if (m_bFirstFrame) {
        if (g_pMyChar && g_pMyChar->GetRecord()->GetLevel() < kHintBelowLevel && g_pMessageLine)
            g_pMessageLine->ShowMessage(F1Hint(), kHintFrames);
        m_bFirstFrame = 0;
    }
    g_InputFocus.Draw(target);
    UpdateAutoClose();
    RefreshWindows();
    // Commands queued by the key handling above can be run in the same frame, while those
    // CheckWalkAway queues below wait for the next run.
    ProcessUiEvents();
    CheckWalkAway();
    // Drawn after the windows so that the carried item lies over them; the help picture follows
    // last and covers both.
    DrawCursorObjects(target);
    g_ScriptRunner.StepScripts();
    if (m_bShowHelp && !g_bSkipDraw)
        m_HelpSprite.DrawFrame(0, 0, 0, target, 0, 0, 0);
    return 1;
}

int CGameUI::HandleKeys()
{
    // A key combination wins, and the single key is then not looked at in this frame.
    if (int comb = GetKeyCombDown()) {
        g_CommandQueue.PushCommand(comb);
        return 1;
    }
    const int key = g_nLastKey;
    // The last key must still be held, and the bound of 128 is tested before the key indexes the
    // table.
    if (key == 0 || !(key < 128 && g_anKeyDown[key]))
        return 1;
    switch (key) {
    case kScanEsc:
        m_Root.OnEscape();
        break;
    case kScanEnter:
        g_CommandQueue.PushCommand(29);
        break;
    case kScanF9:
        if (!IsWindowOpen(kWndChatMain))
            g_CommandQueue.PushCommand(193);
        g_CommandQueue.PushCommand(149);
        break;
    case kScanF12: {
        CObjLayer* layer = GetObjLayer();
        // F12 leaves the large chat view up in both cases: if it was already up, only the small
        // chat window is closed, otherwise the two are swapped. Chat mode becomes 1 either way
        // when a layer exists.
        if (IsWindowOpen(kWndChatMain)) {
            if (layer)
                layer->SetChatMode(1);
            if (IsWindowOpen(kWndChat))
                SetWindowState(kWndChat, kWndClosing);
        } else {
            SetWindowState(kWndChat, kWndClosing);
            if (layer)
                layer->SetChatMode(1);
            SetWindowState(kWndChatMain, kWndOpening);
        }
        g_CommandQueue.PushCommand(150);
        break;
    }
    default:
        break;
    }
    return 1;
}

int CGameUI::ProcessInput()
{
    const POINT at = GetMousePos();
    // Consumes the event and clears the buttons, so a click used by a window is not seen again by
    // later readers of the input state.
    auto taken = [](int bit) {
        ConsumeMouseEvent(bit);
        ClearMouseButtons();
    };
    if (HasMouseEvent(MOUSE_LDBLCLK)) {
        // The release of the press that began the double click comes first.
        if (g_bUiPressPending)
            m_Root.OnLButtonUp(at.x, at.y);
        if (m_Root.OnLButtonDblClk(at.x, at.y))
            taken(MOUSE_LDBLCLK);
    }
    // Raised before the release is handled, because the world drop reads this flag; CursorReleased
    // lowers it again.
    if (!g_bMoneyOnCursor && IsMoneyOnCursor())
        g_bMoneyOnCursor = 1;
    // The pending flag pairs each press with one release: a further press is ignored until the
    // release arrives. It is set even when no window took the press.
    if (HasMouseEvent(MOUSE_LDOWN) && !g_bUiPressPending) {
        if (m_Root.OnLButtonDown(at.x, at.y))
            taken(MOUSE_LDOWN);
        CursorPressed();
        g_bUiPressPending = 1;
    }
    if (HasMouseEvent(MOUSE_RDOWN) && m_Root.OnRButtonDown(at.x, at.y))
        taken(MOUSE_RDOWN);
    if (HasMouseEvent(MOUSE_MOVE) && m_Root.OnMouseMove(at.x, at.y))
        taken(MOUSE_MOVE);
    if (HasMouseEvent(MOUSE_RUP) && m_Root.OnRButtonUp(at.x, at.y))
        taken(MOUSE_RUP);
    if (HasMouseEvent(MOUSE_LUP)) {
        // The result is kept because the cursor's release runs in both cases and drops onto the
        // map only when no window took the event.
        const bool windowTook = m_Root.OnLButtonUp(at.x, at.y) != 0;
        if (windowTook)
            taken(MOUSE_LUP);
        CursorReleased(windowTook, at.x, at.y);
        SetButtonUpFlag(0);
        g_bUiPressPending = 0;
    }
    return 1;
}

// A counter of 0 means the timer is stopped; the first frame that finds the window up stores the
// start time. The window closes only past its limit: at exactly 10000 ms an invitation stays, at
// 10001 ms it goes. A start of 0xFFFFFF00 and a present time of 0x100 still give 512 ms.
void CGameUI::UpdateAutoClose()
{
    struct Timed {
        int id;
        DWORD limit;
        bool sound;
    };
    static constexpr Timed kTimed[3] = {
        {kWndDeathmatch, kDeathmatchEntryMs, false},
        {kWndDeathmatchAnswer, kAutoCloseMs, true},
        {kWndGroupInvite, kAutoCloseMs, true},
    };
    const DWORD now = timeGetTime();
    for (int i = 0; i < 3; ++i) {
        AutoClose& t = m_aAutoClose[i];
        CWndBase* w = FindWindow(kTimed[i].id);
        if (!IsUp(w)) {
            // Stopping the timer for a window that is down gives it the full time when it opens
            // again.
            t.nCounter = 0;
            continue;
        }
        if (t.nCounter == 0) {
            t.dwStart = now;
            ++t.nCounter;
        }
        t.dwNow = now;
        // An unsigned difference stays right across the wrap of the millisecond clock.
        if (uint32_t(t.dwNow - t.dwStart) > kTimed[i].limit) {
            w->SetState(kWndClosing);
            t.dwStart = t.dwNow;
            t.nCounter = 0;
            if (kTimed[i].sound)
                g_SoundManager.PlaySoundAt("Close.wav", 0, 0);
        }
    }
}

void CGameUI::CheckWalkAway()
{
    if (!g_pMyChar)
        return;
    const int cx = g_pMyChar->GetCellX();
    const int cy = g_pMyChar->GetCellY();
    const int cls = g_pMyChar->GetRecord()->GetClassCode();
    // The class range check keeps the index within 0 to 2; class 3, for example, uses area 3 / 2 =
    // 1. The command is queued on each frame until the window is no longer up.
    if (IsWindowOpen(kWndSkillTrain) && cls >= 0 && cls <= 5 && !kTrainerAreas[cls / 2].Holds(cx, cy))
        g_CommandQueue.PushCommand(366);
    if (IsWindowOpen(kWndMarket)) {
        const CObjLayer* layer = GetObjLayer();
        for (int which = 0; which < 2; ++which)
            if (layer && layer->GetShopSelector(which) && !kShopAreas[which].Holds(cx, cy))
                g_CommandQueue.PushCommand(70);
    }
    // Page 0 covers both a missing smith frame and one with no current page, and then nothing is
    // checked.
    const int pane = CurrentSmithPane();
    if (pane != 0 && IsWindowOpen(pane) && !kSmithArea.Holds(cx, cy))
        g_CommandQueue.PushCommand(367);
}

int CGameUI::CurrentSmithPane()
{
    CGameWndSlots* smith = WndSlots(FindWindow(kWndSmithFrame));
    return smith ? smith->GetCurrentPage() : 0;
}

int CGameUI::CurrentBookPage()
{
    CGameWndSlots* book = WndSlots(FindWindow(kWndBookFrame));
    return book ? book->GetCurrentPage() : 0;
}

bool CGameUI::IsWindowOpen(int windowId) const
{
    return IsUp(const_cast<CWndContainer&>(m_Root).FindChild(windowId));
}

bool CGameUI::IsAnyWindowOpen() const { return m_Root.IsAnyChildOpen() != 0; }

void CGameUI::OpenWindow(int windowId) { SetWindowState(windowId, kWndOpening); }

void CGameUI::SetWindowState(int windowId, int state)
{
    if (CWndBase* w = FindWindow(windowId))
        w->SetState(state);
}

void CGameUI::ResetGroupButtons()
{
    CWndBase* page = FindWindow(kWndGroupPage);
    // The four buttons have consecutive ids. A missing page ends the loop at once, and the cast
    // skips a child that is absent or not an image button.
    for (int id = kChildGroupLeave; page && id < kChildGroupLeave + 4; ++id)
        if (auto* button = dynamic_cast<CImgButton*>(page->FindChild(id)))
            button->SetButtonState(kButtonNormal);
}

void CGameUI::ShowChatPacket(const BYTE* packet)
{
    // The profile window gets the packet first; only when it is missing or answers 0 does the chat
    // main window receive it.
    CWndBase* profile = FindWindow(kWndProfile);
    if (profile && profile->OnChatPacket(packet))
        return;
    if (CWndBase* chatMain = FindWindow(kWndChatMain))
        chatMain->OnChatPacket(packet);
}

void CGameUI::RestartInventorySlide()
{
    if (!g_pMyChar)
        return;
    // Odd class codes use the female inventory window, even ones the male. Closing and reopening
    // restarts the slide, and a window that is not up stays as it is.
    const int id = (g_pMyChar->GetRecord()->GetClassCode() & 1) ? kWndInvenFemale : kWndInvenMale;
    if (IsWindowOpen(id)) {
        SetWindowState(id, kWndClosing);
        SetWindowState(id, kWndOpening);
    }
}

// ---- The carried item's duties in the frame ----

bool CGameUI::IsMoneyOnCursor() const { return cursorduty::CarriedItemId() == kMoneyItemId; }

void CGameUI::CursorPressed() { cursorduty::Pressed(); }

void CGameUI::CursorReleased(bool windowTook, int x, int y)
{
    // The world drop reads the money flag, so it is cleared after it.
    cursorduty::Released(windowTook, x, y);
    g_bMoneyOnCursor = 0;
}

void CGameUI::DrawCursorObjects(CDrawTarget* target)
{
    const POINT at = GetMousePos();
    cursorduty::Draw(at.x, at.y, target);
}

