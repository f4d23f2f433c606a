// The client's one view: owner of the running game, its frame loop and its input.
#pragma once

#include "platform/Afx.h"
#include "client/text/ImeView.h"
#include "client/text/WinTimer.h"
#include "client/shell/FrameState.h"

#include <cstdint>
#include <functional>
#include <memory>

class CGameScreen;
class CLoginLayer;
class CBgLayer;
class CObjLayer;
class CEffectManager;
class CUiOnlyLayer;
class CDib;

// Frame clock: one frame every 41 ms; a frame this late is updated without
// drawing, and a lag this large restarts the schedule from now.
constexpr DWORD kFramePeriodMs = 41;
constexpr DWORD kFrameRestartMs = 246;

// What one idle pass does with the frame clock. The clock is compared by the
// signed difference of the two stamps, so it keeps running when timeGetTime wraps.
struct FramePace {
    bool run;       // a frame runs in this pass
    int skipDraw;   // the frame is updated without drawing
    DWORD next;     // when the following frame is due
};
FramePace PaceFrame(DWORD now, DWORD next);
// Steps 4-5 of the frame step on the frame globals: true when a frame runs. The
// first call starts the schedule at `now`.
bool StepFrameClock(DWORD now);
void RestartFrameClock();
// When the idle loop next has work to do: the next frame's due time while the
// schedule runs (never more than a frame ahead), else a short look ahead (the
// connection and the first frame's set-up).
DWORD NextIdleDue(DWORD now);
// One frame step after the set-up: when a frame is due, runs it and then clears
// the last key and the mouse events; true when it ran.
bool RunFrameStep(DWORD now, const std::function<void()>& frame);
// Before the player has entered the world, every frame is drawn.
void ForceDrawBeforeWorld();

class CQuitSession;
// Ctrl and Alt held together quit the game.
void CheckQuitChord(CQuitSession& session);
// Runs the first-frame set-up; an exception or a failed set-up is reported and
// quits through the quit routine. True when the game can run.
bool RunGuardedSetUp(const std::function<bool()>& setUp, CQuitSession& session);
// The first member the game cannot start without that cannot be read, or empty: a
// text table, the loading picture, a picture of the title or the account windows.
std::string FirstUnreadableStartMember();

class CDunmarkView : public CImeView {
public:
    CDunmarkView();
    ~CDunmarkView() override;

    // MFC overrides.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnDraw(HDC dc) override;
    void OnResultText(const char* text) override;
    void OnCompText(const char* text, const BYTE* attributes) override;

    // First-frame set-up and the frame step.
    // False when the game cannot run (a layer could not be built).
    bool InitGame();
    void CreateTextAndWorld();
    // The game screen's 3D overlays: the object layer's effects, then the mouse cursor.
    void DrawScreenOverlays();
    void DeleteTextAndWorld();
    void ShowLoadProgress(int percent);
    void RunGameFrame();
    void UpdateReportTimer();
    void ReturnToTitle();
    void RemoveGameLayers();
    void ClearKeyStates();
    void ToggleWorldScene();
    // The teardown of WM_DESTROY after the base's handling, in its fixed order.
    void TearDownGame();
    void SetConnected(int connected) { m_nConnected = connected; }
    int IsConnected() const { return m_nConnected; }

    // Defined with the message dispatcher (client/net).
    void DispatchNetMessage();

    // Defined with the server connection (ServerConnection.cpp).
    void ConnectStep();
    int ConnectMainServer();
    int ConnectServer(const char* host, int port);
    int CreateSocket();
    void CheckLoginReply();
    int ReadLoginReply();
    int SendLogin(const char* id, const char* password);
    int SendSignUp(const BYTE* record);
    int SendNewCharName(const char* name);
    int SendCommand122(BYTE value, const char* text1, const char* text2);

    // The view's objects, for the rest of the game (null while absent).
    CGameScreen* GetScreen() const { return m_pScreen.get(); }
    CLoginLayer* GetLoginLayer() const { return m_pLoginLayer.get(); }
    CBgLayer* GetBgLayer() const { return m_pBgLayer.get(); }
    CObjLayer* GetObjLayer() const { return m_pObjLayer.get(); }
    CEffectManager* GetEffectManager() const { return m_pEffectMgr.get(); }
    CUiOnlyLayer* GetUiOnlyLayer() const { return m_pUiOnlyLayer.get(); }

    // The one-second WM_TIMER callback of the report timer.
    static void ReportTimerProc(HWND hWnd, UINT msg, uintptr_t id, DWORD time);
    void OnReportTick();

    CWinTimer m_ReportTimer;
    int m_nReportSeconds = 0;
    std::unique_ptr<CGameScreen> m_pScreen;
    std::unique_ptr<CLoginLayer> m_pLoginLayer;
    std::unique_ptr<CBgLayer> m_pBgLayer;
    std::unique_ptr<CObjLayer> m_pObjLayer;
    std::unique_ptr<CEffectManager> m_pEffectMgr;
    std::unique_ptr<CUiOnlyLayer> m_pUiOnlyLayer;
    std::unique_ptr<CDib> m_pDib;
    int m_nConnected = 0;

protected:
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnRButtonDown(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;
    void OnRButtonDblClk(UINT flags, POINT pt) override;
    BOOL OnEraseBkgnd(HDC dc) override { return FALSE; }
    void OnMove(int x, int y) override;
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override;
    void OnDestroy() override;

private:
    POINT MousePos(POINT pt) const;
    // The mouse event at the message's point (the cursor's while full screen).
    void MouseEventAt(int bit, POINT pt) const;
    bool RunInitGame();
    bool m_bGameBuilt = false;    // the first frame step has run the set-up
    bool m_bGameBroken = false;   // the set-up failed; the quit routine is under way
    int m_nWorldScene = 0;        // 1 while the UI-only scene replaces the world
};

extern CDunmarkView* g_pView;

// 1 when the user's Windows locale is not Korean.
int IsForeignLocale();
