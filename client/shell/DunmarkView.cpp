/*
 * Runs the game from its window: builds it on the first pass, paces the frames, records input and
 * tears everything down when the window is destroyed. RunGameFrame drives this: the set-up runs
 * once behind RunGuardedSetUp, then RunFrameStep lets a frame through when the schedule says it is
 * due. Window messages between frames fill the key table, the last key and the mouse events; the
 * last key and mouse events are cleared after a frame has run. The view owns the screen and its
 * layers, while the text layer, key combinations and world manager sit in file statics with raw
 * global aliases.
 */
#include "client/shell/DunmarkView.h"
#include "client/res/ExitStatus.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/UiOnlyLayer.h"
#include "client/res/Dib.h"
#include "client/gfx/Display.h"
#include "client/text/KeyComb.h"
#include "client/sound/MidiMusic.h"
#include "client/sound/Mixer.h"
#include "client/res/ResFile.h"
#include "client/sound/SoundManager.h"
#include "client/text/TextLayer.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/shell/Dunmark.h"
#include "client/gfx/GameScreen.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "platform/Gdi.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

CDunmarkView* g_pView = nullptr;
DWORD g_dwNextFrameTime = 0;
int g_nFrameCount = 0;
int g_bSkipDraw = 0;
int g_anKeyDown[128];
int g_nLastKey = 0;
int g_bLoginKeysBlocked = 0;
uint16_t g_awLoadingPicture[800 * 600];
int g_bOnline = 1;
char g_szMyCharName[12];

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr UINT kReportTimerId = 16;
constexpr UINT kReportPeriodMs = 1000;
// Thirty minutes of one-second ticks between periodic state reports.
constexpr int kReportTicks = 1800;
constexpr int kSessionStateReport = 6;
// Where the UI-only scene returns the player to the world.
constexpr int kBattleExitMap = 0, kBattleExitX = 219, kBattleExitY = 314;
constexpr int kChatMainWindow = 3;
constexpr int kSceneWindow = 4;
constexpr int kWindowClosing = 3;
constexpr int kUiOpenChat = 193;
constexpr int kUiChatKey = 152;
constexpr BYTE kScanCtrl = 29, kScanX = 45;
constexpr int kKeyCombCut = 18;

// The three objects that live from the first game frame to the view's end.
std::unique_ptr<CTextLayer> s_pTextLayer;
std::unique_ptr<CKeyComb> s_pKeyCombs;
std::unique_ptr<CWorldMgr> s_pWorldMgr;

bool s_bClockStarted = false;
}  // namespace

// With next at 1000, a pass at 999 waits, 1040 draws, 1041 to 1245 update without drawing, and
// 1246 gives up the backlog. Below that limit next moves to 1041 whatever the lag, so missed
// frames are run one after another until the schedule is caught up.
FramePace PaceFrame(DWORD now, DWORD next)
{
    // Signed difference: the clock wraps every 49.7 days.
    int32_t late = static_cast<int32_t>(now - next);
    if (late < 0)
        return {false, 0, next};
    if (late < static_cast<int32_t>(kFramePeriodMs))
        return {true, 0, next + kFramePeriodMs};
    if (late < static_cast<int32_t>(kFrameRestartMs))
        return {true, 1, next + kFramePeriodMs};
    // Scheduling from now drops the missed frames; adding to next would leave a long stall to be
    // worked off frame by frame.
    return {true, 1, now + kFramePeriodMs};
}

bool StepFrameClock(DWORD now)
{
    // The first frame is due at once: measured against a schedule of 0, a clock
    // already past half its range would read as early and wait for weeks.
    if (!s_bClockStarted) {
        s_bClockStarted = true;
        g_dwNextFrameTime = now;
    }
    FramePace pace = PaceFrame(now, g_dwNextFrameTime);
    if (!pace.run)
        return false;
    ++g_nFrameCount;
    g_bSkipDraw = pace.skipDraw;
    g_dwNextFrameTime = pace.next;
    return true;
}

bool RunFrameStep(DWORD now, const std::function<void()>& frame)
{
    // Idle passes before the frame is due only collect input.
    if (!StepFrameClock(now))
        return false;
    frame();
    // Cleared only after a frame ran, so a click that arrives while no frame is due is still there
    // for the next one.
    g_nLastKey = 0;
    ResetMouseEvents();
    return true;
}

// The next StepFrameClock call takes its own time as the start of the schedule, so a pause before
// it does not count as lag.
void RestartFrameClock() { s_bClockStarted = false; }

DWORD NextIdleDue(DWORD now)
{
    constexpr DWORD kIdleLookMs = 10;
    if (!s_bClockStarted)
        return now + kIdleLookMs;
    int32_t ahead = static_cast<int32_t>(g_dwNextFrameTime - now);
    if (ahead <= 0)
        return now;
    // The cap bounds the wait when the schedule lies far ahead: with 100 ms to go the answer is
    // now + 41, not the due time.
    return ahead > static_cast<int32_t>(kFramePeriodMs) ? now + kFramePeriodMs : g_dwNextFrameTime;
}

// Has to run inside the frame, after StepFrameClock has set g_bSkipDraw for it.
void ForceDrawBeforeWorld()
{
    // The account screens are drawn every frame.
    if (g_bOnline && !g_bInGame)
        g_bSkipDraw = 0;
}

void CheckQuitChord(CQuitSession& session)
{
    // The high bit means down at this moment, so the chord goes by the real keys and not by
    // g_anKeyDown, which follows window messages.
    if ((GetAsyncKeyState(VK_CONTROL) & 0x8000) && (GetAsyncKeyState(VK_MENU) & 0x8000))
        QuitGame(session);
}

CDunmarkView::CDunmarkView()
{
    // The first archive member the program opens: this opens the archive.
    m_pDib = std::make_unique<CDib>("data\\hsk.bmp");
    g_pView = this;
    m_nConnected = 0;
    // The key combinations and the text layer read the keys this view records.
    SetKeyTable(g_anKeyDown, &g_nLastKey);
}

CDunmarkView::~CDunmarkView()
{
    // Another view may have taken over the global since; only the view it points to clears it.
    if (g_pView == this)
        g_pView = nullptr;
}

BOOL CDunmarkView::PreCreateWindow(CREATESTRUCT& cs)
{
    // The base runs first, so a client edge that it adds does not survive the next line.
    BOOL result = CImeView::PreCreateWindow(cs);
    cs.dwExStyle &= ~WS_EX_CLIENTEDGE;
    return result;
}

// The body runs once per process: ShowCursor keeps a count, and timeBeginPeriod has to be matched
// by the one timeEndPeriod in TearDownGame.
void CDunmarkView::OnInitialUpdate()
{
    CImeView::OnInitialUpdate();
    static bool s_bInitialised = false;
    if (s_bInitialised)
        return;
    s_bInitialised = true;
    // The game draws its own cursor.
    ShowCursor(FALSE);
    // Sound failures leave the game silent; the status is not shown.
    g_SoundManager.InitSound(GetSafeHwnd());
    g_SoundManager.SetListenerPos(0, 0);
    if (g_Mixer.Open())
        g_Mixer.FindSynthVolume();
    timeBeginPeriod(1);
}

void CDunmarkView::OnDraw(HDC dc) {}

// Needs m_pScreen, which the text layer takes. The statics own the objects; the globals are plain
// aliases that DeleteTextAndWorld clears again.
void CDunmarkView::CreateTextAndWorld()
{
    s_pTextLayer = std::make_unique<CTextLayer>(m_pScreen.get());
    g_pTextLayer = s_pTextLayer.get();
    g_pfnInGame = [] { return g_bInGame != 0; };
    g_pfnFocusTakesTabs = WorldEditTakesTabs;
    // Looks the login layer up on each call, because InitGame builds it later and the teardown
    // removes it; without it the answer is no.
    g_pfnPasswordFocused = [] {
        CLoginLayer* login = g_pView ? g_pView->GetLoginLayer() : nullptr;
        return login && login->GetFocusedPasswordField() != 0;
    };
    s_pKeyCombs = std::make_unique<CKeyComb>();
    g_pKeyCombs = s_pKeyCombs.get();
    AddKeyComb(kKeyCombCut, {kScanCtrl, kScanX, 0});
    s_pWorldMgr = std::make_unique<CWorldMgr>(this);
    g_pWorldMgr = s_pWorldMgr.get();
    g_MidiMusic.SetMusicVolume(CGameUI::GetMusicVolume());
}

// InitGame hooks this into the screen before the layers exist, hence the null checks. The cursor
// is drawn after the effects so that it lies on top.
void CDunmarkView::DrawScreenOverlays()
{
    if (m_pObjLayer)
        if (CEffectManager* effects = m_pObjLayer->GetEffectManager())
            effects->UpdateEffects();
    if (m_pLoginLayer)
        m_pLoginLayer->DrawMouseCursor();
}

// The text and world globals go null before their objects are destroyed, so code reached from the
// destructors finds null and not a half-destroyed object.
void CDunmarkView::DeleteTextAndWorld()
{
    g_pTextLayer = nullptr;
    s_pTextLayer.reset();
    if (s_pKeyCombs) {
        s_pKeyCombs->DeleteAll();
        g_pKeyCombs = nullptr;
        s_pKeyCombs.reset();
    }
    g_pWorldMgr = nullptr;
    s_pWorldMgr.reset();
}

namespace {
constexpr const char* kLoadingPicture = "data\\login.slr";
}  // namespace

std::string FirstUnreadableStartMember()
{
    if (g_pszUnreadableTable)
        return g_pszUnreadableTable;
    // The reader keeps a member whose data lies outside the file, with no bytes.
    int picture = FindResEntry(kLoadingPicture);
    if (picture < 0 || ResLength(picture) <= 0)
        return kLoadingPicture;
    return CLoginLayer::FirstUnreadablePicture();
}

// Order matters: the screen comes first because the text layer, the interface and the other layers
// are built on it, and CreateTextAndWorld precedes the member check because a missing member is
// reported through g_pWorldMgr. Returning false makes RunGuardedSetUp end the game.
bool CDunmarkView::InitGame()
{
    m_pScreen = std::make_unique<CGameScreen>(GetParent(), "Software\\Pelmora\\Zarn");
    CGameScreen* screen = m_pScreen.get();
    screen->SetOverlayHook([this] { DrawScreenOverlays(); });
    // A display that cannot start ends the game as another failure.
    screen->SetFailureHook([] {
        AfxSetExitStatus(kExitOtherFailure);
        QuitGame();
    });
    CreateTextAndWorld();
    // What the game cannot start without ends the start as a missing map does;
    // every other member it does without.
    if (std::string missing = FirstUnreadableStartMember(); !missing.empty()) {
        g_pWorldMgr->FailLoad(missing.c_str());
        return false;
    }
    ShowLoadProgress(0);
    CreateGameUI(screen);
    ShowLoadProgress(10);
    try {
        // The object layer takes a pointer to the background layer, so the background has to exist
        // first.
        m_pBgLayer = std::make_unique<CBgLayer>(screen);
        ShowLoadProgress(20);
        m_pObjLayer = std::make_unique<CObjLayer>(screen, m_pBgLayer.get());
        ShowLoadProgress(30);
    } catch (CException* e) {
        // MFC exceptions are caught by pointer and released with Delete. The layer that failed
        // stays null, which the check below turns into false.
        e->ReportError();
        e->Delete();
    }
    // Everything after this point needs both layers; without them the game cannot run.
    if (!m_pBgLayer || !m_pObjLayer)
        return false;

    CWnd* main = AfxGetMainWnd();
    g_MidiMusic.SetNotifyWindow(main ? main->GetSafeHwnd() : nullptr);
    g_MidiMusic.ExtractMusicFiles();

    ShowLoadProgress(40);
    m_pEffectMgr = std::make_unique<CEffectManager>(m_pObjLayer.get());
    ShowLoadProgress(50);
    m_pLoginLayer = std::make_unique<CLoginLayer>(screen);
    ShowLoadProgress(60);
    m_pUiOnlyLayer = std::make_unique<CUiOnlyLayer>(screen);
    ShowLoadProgress(70);

    SetImeStatusWindow(1, GetSafeHwnd());
    if (screen->IsFullScreen()) {
        RECT clip = {2, 2, 798, 598};
        ClipCursor(&clip);
    }
    // 101 shows the completion text and 102 blanks the picture; neither is a percentage.
    ShowLoadProgress(101);
    // Offline play loads map 0 at once; online, the login layer goes on the screen instead.
    if (!g_bOnline)
        g_pWorldMgr->LoadMap(0);
    g_pWorldMgr->LoadCommonResources();
    if (g_bOnline)
        screen->AddLayer(m_pLoginLayer.get());
    ShowLoadProgress(102);
    g_SoundManager.PlaySoundAt("title.wav", 0, 0);
    return true;
}

// A false result sets kExitMissingData without a message from here. A CException is shown and
// counts as missing data only if it is a CRFileException; a standard exception is shown and sets
// kExitOtherFailure. These paths all fall through to the single QuitGame call.
bool RunGuardedSetUp(const std::function<bool()>& setUp, CQuitSession& session)
{
    // A failure anywhere in the set-up is reported and ends the game through the
    // quit routine, never from inside the idle handler.
    try {
        if (setUp())
            return true;
        AfxSetExitStatus(kExitMissingData);
    } catch (CException* e) {
        e->ReportError();
        AfxSetExitStatus(dynamic_cast<CRFileException*>(e) ? kExitMissingData : kExitOtherFailure);
        e->Delete();
    } catch (const std::exception& e) {
        AfxMessageBox(e.what(), MB_OK | MB_ICONERROR);
        AfxSetExitStatus(kExitOtherFailure);
    }
    QuitGame(session);
    return false;
}

bool CDunmarkView::RunInitGame()
{
    return RunGuardedSetUp([this] { return InitGame(); }, GameQuitSession());
}

// Stage 0 reads the picture into g_awLoadingPicture, and later calls redraw from that copy.
// Without a screen only the reading is done.
void CDunmarkView::ShowLoadProgress(int percent)
{
    if (percent == 0) {
        CResFile picture;
        if (picture.Open(kLoadingPicture, RES_MODE_READ)) {
            std::vector<BYTE> bytes(sizeof(g_awLoadingPicture));
            long length = picture.GetLength();
            // The buffer holds 800 x 600 x 2 = 960000 bytes; a longer member is cut to that, and a
            // negative length counts as zero.
            UINT want = length < static_cast<long>(bytes.size()) ? static_cast<UINT>(length > 0 ? length : 0)
                                                                  : static_cast<UINT>(bytes.size());
            UINT got = picture.Read(bytes.data(), want);
            // Joins two bytes, low byte first, into one pixel. With 5 bytes read, i takes 0 and 2,
            // and the odd last byte is left out.
            for (UINT i = 0; i + 1 < got; i += 2)
                g_awLoadingPicture[i / 2] = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
            picture.Close();
        }
    }
    CGameScreen* screen = m_pScreen.get();
    if (!screen)
        return;

    if (screen->LockBackBuffer()) {
        CDrawTarget* target = screen->GetDrawTarget();
        auto* base = reinterpret_cast<BYTE*>(target->pPixels);
        for (int row = 0; row < kScreenHeight; ++row) {
            // The pitch is in bytes and can exceed the 1600 bytes of a row's pixels, so each row
            // is addressed on its own.
            BYTE* line = base + static_cast<ptrdiff_t>(row) * target->nPitch;
            std::memcpy(line, &g_awLoadingPicture[row * kScreenWidth], kScreenWidth * 2);
            if (percent >= 102)
                std::memset(line, 0, kScreenWidth * 2);
        }
        screen->UnlockBackBuffer();
    }

    if (percent <= 101) {
        char text[64];
        if (percent < 101)
            std::snprintf(text, sizeof(text), "Loading Bramwold Resource File. %d%%", percent);
        else
            std::snprintf(text, sizeof(text), "Loading Bramwold Resource Complete...");
        if (HDC dc = screen->GetDC()) {
            SetTextColor(dc, 0xFFFFFF);
            SetBkMode(dc, TRANSPARENT);
            RECT box = {0, 180, 800, 230};
            DrawText(dc, text, -1, &box, DT_CENTER);
            screen->ReleaseDC(dc);
        }
    }
    screen->SetPresentFlag(1);
    screen->Draw();
}

// The quit check comes first so that it still answers after a failed set-up, when nothing below it
// runs. The set-up happens on the first call, outside the frame clock, and the same call may go on
// to run the first frame.
void CDunmarkView::RunGameFrame()
{
    CheckQuitChord(GameQuitSession());
    if (!m_bGameBuilt) {
        // Set before the set-up starts, so a nested or later call does not build the game a second
        // time.
        m_bGameBuilt = true;
        m_bGameBroken = !RunInitGame();
    }
    if (m_bGameBroken)
        return;
    // ReturnToTitle still sees g_bInGame as it was. The flag is cleared before the frame step, so
    // a frame in this pass already counts as outside the world.
    if (g_bReturnToTitle == 1) {
        ReturnToTitle();
        g_bReturnToTitle = 0;
        g_bInGame = 0;
    }
    RunFrameStep(g_dwFrameTime, [this] {
        // The net message is handled first, so the timer and the forced drawing go by the state it
        // leaves, and the screen is drawn last.
        DispatchNetMessage();
        UpdateReportTimer();
        ForceDrawBeforeWorld();
        if (m_pScreen)
            m_pScreen->Draw();
    });
}

// The timer runs only in login state 0; a missing login layer counts as -1 and stops it. Leaving
// state 0 zeroes the seconds, so a report needs an unbroken half hour. A Start that fails is tried
// again while the timer is not running.
void CDunmarkView::UpdateReportTimer()
{
    int state = m_pLoginLayer ? m_pLoginLayer->GetLoginState() : -1;
    if (m_ReportTimer.IsRunning()) {
        if (state != 0) {
            m_ReportTimer.Stop();
            m_nReportSeconds = 0;
        }
    } else if (state == 0) {
        if (m_ReportTimer.Start(this, kReportTimerId, kReportPeriodMs, &CDunmarkView::ReportTimerProc))
            m_nReportSeconds = 0;
    }
}

// Windows hands a timer callback no object, so the tick finds the view through g_pView and is
// dropped once that is null.
void CDunmarkView::ReportTimerProc(HWND, UINT, uintptr_t, DWORD)
{
    if (g_pView)
        g_pView->OnReportTick();
}

void CDunmarkView::OnReportTick()
{
    if (++m_nReportSeconds >= kReportTicks) {
        if (m_pObjLayer)
            m_pObjLayer->SendSessionState(kSessionStateReport);
        m_nReportSeconds = 0;
    }
}

// The layers are kept and reset, not rebuilt. The character name, account record and pending flags
// are wiped so that the next login does not begin with the last one's values.
void CDunmarkView::ReturnToTitle()
{
    if (g_bOnline && m_pScreen && m_pLoginLayer)
        m_pScreen->AddLayer(m_pLoginLayer.get());
    g_SoundManager.PlaySoundLoopAt("title.wav", 0, 0);
    if (m_pLoginLayer)
        m_pLoginLayer->Reset(m_pScreen.get());
    std::memset(g_szMyCharName, 0, sizeof(g_szMyCharName));
    std::memset(g_abyAccountRecord, 0, sizeof(g_abyAccountRecord));
    g_bLoginPending = 0;
    g_bSignUpPending = 0;
    g_bLoginCursor = 0;
    g_bMoneyOnCursor = 0;
    if (m_pObjLayer)
        m_pObjLayer->ResetSession();
}

// Takes the layers off the screen but leaves them owned by the view, so they can be added again;
// TearDownGame destroys them.
void CDunmarkView::RemoveGameLayers()
{
    if (m_pScreen) {
        m_pScreen->RemoveLayer(m_pLoginLayer.get());
        m_pScreen->RemoveLayer(m_pBgLayer.get());
        m_pScreen->RemoveLayer(m_pObjLayer.get());
    }
    g_MidiMusic.CloseMusic();
}

// A key released while another window has the focus sends no key-up here and would stay down in
// the table.
void CDunmarkView::ClearKeyStates()
{
    std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
    g_nLastKey = 0;
}

// Each call flips m_nWorldScene. Going in detaches the object layer and tells the server side of
// it through SendLeaveMap; coming back sets the warp to map 0 at 219, 314, asks to enter and swaps
// the layers. Until the screen and object layer exist it does nothing.
void CDunmarkView::ToggleWorldScene()
{
    if (!m_pScreen || !m_pObjLayer)
        return;
    if (m_nWorldScene == 0) {
        m_pScreen->RemoveLayer(m_pObjLayer.get());
        m_nWorldScene = 1;
        if (g_pGameUI)
            g_pGameUI->SetWindowState(kSceneWindow, kWindowClosing);
        m_pObjLayer->SendLeaveMap();
    } else {
        g_nCurMap = kBattleExitMap;
        m_pObjLayer->SetWarpTarget(kBattleExitMap, kBattleExitX, kBattleExitY);
        m_pObjLayer->RequestEnterMap();
        // Dropped before the layer goes back on the screen, so it does not return with the
        // characters from before the scene.
        m_pObjLayer->RemoveAllChars();
        m_pScreen->RemoveLayer(m_pUiOnlyLayer.get());
        m_pScreen->AddLayer(m_pObjLayer.get());
        m_nWorldScene = 0;
    }
}

void CDunmarkView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The low eight bits are the scan code. The extended-key bit above them is cut off, so left
    // and right Ctrl both land on 29.
    int scan = static_cast<int>(nFlags & 0xFF);
    // The table has 128 entries but the mask allows up to 255; larger codes are kept only in
    // g_nLastKey.
    if (scan < 128)
        g_anKeyDown[scan] = 1;
    g_nLastKey = scan;
    if (nChar == VK_F11) {
        // The open command is queued ahead of the key command, and a missing interface counts as a
        // closed window.
        if (!g_pGameUI || !g_pGameUI->IsWindowOpen(kChatMainWindow))
            g_CommandQueue.PushCommand(kUiOpenChat);
        g_CommandQueue.PushCommand(kUiChatKey);
    }
    if (g_pTextLayer)
        g_pTextLayer->OnEditKey(nChar);
}

void CDunmarkView::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    int scan = static_cast<int>(nFlags & 0xFF);
    if (scan < 128)
        g_anKeyDown[scan] = 0;
    g_nLastKey = 0;
}

// Characters are held back only while g_bInGame is 0 and the login block is set; in the world the
// block has no effect.
void CDunmarkView::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (g_bInGame == 0 && g_bLoginKeysBlocked)
        return;
    if (!g_pTextLayer)
        return;
    // The text layer takes a string, so the single byte gets its own terminator. The final 0 sets
    // typed characters apart from the 1 that OnResultText passes.
    char text[2] = {static_cast<char>(nChar), '\0'};
    g_pTextLayer->OnChar(nChar, text, 0);
}

// Committed input-method text goes in only while the caret is below the maximum length; otherwise
// it is dropped and g_anImeFlags[1] is cleared.
void CDunmarkView::OnResultText(const char* text)
{
    if (!g_pTextLayer)
        return;
    if (g_pTextLayer->GetCaret() < g_pTextLayer->GetMaxLength())
        g_pTextLayer->OnChar(0, text, 1);
    else
        g_anImeFlags[1] = 0;
}

void CDunmarkView::OnCompText(const char* text, const BYTE* attributes)
{
    if (!g_pTextLayer)
        return;
    if (g_pTextLayer->GetCaret() < g_pTextLayer->GetMaxLength()) {
        // One double-byte character is all the composition shows.
        std::memset(g_szImeComp, 0, sizeof(g_szImeComp));
        size_t length = text ? std::strlen(text) : 0;
        std::memcpy(g_szImeComp, text, length < 2 ? length : 2);
    } else {
        g_anImeFlags[1] = 0;
    }
}

// Full screen uses the cursor's screen position at the time of handling, not the point stored in
// the message; if GetCursorPos fails, the message's point is used.
POINT CDunmarkView::MousePos(POINT pt) const
{
    if (m_pScreen && m_pScreen->IsFullScreen()) {
        POINT cursor;
        if (GetCursorPos(&cursor))
            return cursor;
    }
    return pt;
}

void CDunmarkView::MouseEventAt(int bit, POINT pt) const
{
    const POINT at = MousePos(pt);
    SetMouseEvent(bit, at.x, at.y);
}

void CDunmarkView::OnMouseMove(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_MOVE, pt);
    CImeView::OnMouseMove(flags, pt);
}

void CDunmarkView::OnLButtonDown(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_LDOWN, pt);
    SetMouseButton(MOUSE_BUTTON_LEFT, 1);
    CImeView::OnLButtonDown(flags, pt);
}

void CDunmarkView::OnLButtonUp(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_LUP, pt);
    SetButtonUpFlag(1);
    SetMouseButton(MOUSE_BUTTON_LEFT, 0);
    CImeView::OnLButtonUp(flags, pt);
}

// Windows sends this in place of the second button-down of a quick pair, so that press is recorded
// as MOUSE_LDBLCLK and not as another MOUSE_LDOWN.
void CDunmarkView::OnLButtonDblClk(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_LDBLCLK, pt);
    CImeView::OnLButtonDblClk(flags, pt);
}

void CDunmarkView::OnRButtonDown(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_RDOWN, pt);
    SetMouseButton(MOUSE_BUTTON_RIGHT, 1);
    CImeView::OnRButtonDown(flags, pt);
}

void CDunmarkView::OnRButtonUp(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_RUP, pt);
    SetMouseButton(MOUSE_BUTTON_RIGHT, 0);
    CImeView::OnRButtonUp(flags, pt);
}

void CDunmarkView::OnRButtonDblClk(UINT flags, POINT pt)
{
    MouseEventAt(MOUSE_RDBLCLK, pt);
    CImeView::OnRButtonDblClk(flags, pt);
}

// Window messages can arrive before InitGame has built the screen, so both the screen and its
// display may be missing.
void CDunmarkView::OnMove(int x, int y)
{
    if (m_pScreen && m_pScreen->GetDisplay())
        m_pScreen->GetDisplay()->OnMove(x, y);
}

void CDunmarkView::OnSize(UINT type, int cx, int cy)
{
    if (m_pScreen && m_pScreen->GetDisplay())
        m_pScreen->GetDisplay()->OnSize(type, cx, cy);
}

BOOL CDunmarkView::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message)
{
    if (m_pScreen && m_pScreen->GetDisplay())
        m_pScreen->GetDisplay()->OnSetCursor();
    return CImeView::OnSetCursor(wnd, hitTest, message);
}

void CDunmarkView::OnDestroy()
{
    CImeView::OnDestroy();
    TearDownGame();
}

// Music is closed before its files are deleted, and layers leave the screen before they are
// destroyed, with the screen itself after them. The effect manager was built on the object layer
// and so goes before it.
void CDunmarkView::TearDownGame()
{
    timeEndPeriod(1);

    g_MidiMusic.SetMusicVolume(0);
    g_MidiMusic.CloseMusic();
    g_Mixer.Close();
    g_MidiMusic.DeleteMusicFiles();

    if (m_pScreen) {
        m_pScreen->RemoveLayer(m_pLoginLayer.get());
        m_pScreen->RemoveLayer(m_pBgLayer.get());
        m_pScreen->RemoveLayer(m_pObjLayer.get());
    }
    m_pEffectMgr.reset();
    m_pUiOnlyLayer.reset();
    m_pLoginLayer.reset();
    m_pBgLayer.reset();
    m_pObjLayer.reset();
    m_pScreen.reset();
    m_pDib.reset();
    delete g_pSocket;
    g_pSocket = nullptr;
    // Comes last, so the text, key and world globals still point to live objects while the layers
    // are destroyed.
    DeleteTextAndWorld();
}

int IsForeignLocale()
{
    // The registry layer keeps its values in memory, so this stays cheap per call.
    char locale[9] = {};
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, "Control Panel\\International", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        // Nine bytes hold eight hexadecimal digits and the terminator. A longer value makes the
        // query fail, which empties the buffer and so counts as foreign.
        DWORD size = sizeof(locale);
        if (RegQueryValueEx(key, "Locale", nullptr, &type, reinterpret_cast<BYTE*>(locale), &size) != ERROR_SUCCESS)
            locale[0] = '\0';
        // Registry strings may be stored without a terminator, so one is forced before strcmp
        // reads the buffer.
        locale[sizeof(locale) - 1] = '\0';
        RegCloseKey(key);
    }
    // An unreadable locale counts as foreign: the English texts are the safe choice.
    return std::strcmp(locale, "00000412") != 0 ? 1 : 0;
}
