// The host of the whole picture: the display, the 800 x 600 work surface the
// software blitters draw into, and the group of layers run once per frame.
#pragma once

#include "platform/Gdi.h"
#include "platform/Windows.h"
#include "client/gfx/Display.h"
#include "client/gfx/Layer.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CWnd;

// Up to 8 layers, run in the order they were added.
class CLayerGroup : public CLayer {
public:
    static constexpr int kMaxLayers = 8;

    // Runs every layer's frame in group order; 1.
    int Draw() override;
    // Both forms run the group like Draw; their argument is not used.
    virtual int DrawLayers(int unused);
    virtual int DrawLayers(int unused1, int unused2);
    // 0 when 8 layers are held (the layer is not added), else 1.
    virtual int AddLayer(CLayer* layer);
    // Closes the gap so the other layers keep their order; an unknown layer changes nothing.
    virtual void RemoveLayer(CLayer* layer);

    int GetLayerCount() const { return m_nLayers; }
    CLayer* GetLayer(int index) const { return index >= 0 && index < m_nLayers ? m_apLayers[index] : nullptr; }

protected:
    std::array<CLayer*, kMaxLayers> m_apLayers{};
    int m_nLayers = 0;
};

class CGameScreen : public CLayerGroup {
public:
    // Lock states.
    static constexpr int kFree = 0;
    static constexpr int kLocked = 1;
    static constexpr int kDcHeld = 0xFFFF;

    CGameScreen(CWnd* parent, const char* registryKeyPath);
    ~CGameScreen() override;
    CGameScreen(const CGameScreen&) = delete;
    CGameScreen& operator=(const CGameScreen&) = delete;

    // Presents one frame: lock, layers, unlock, copy to the back buffer, the 3D
    // overlays, show. Skipped when presenting is off or the display cannot show.
    int Draw() override;
    virtual void ReleaseDC(HDC dc);
    // The work surface's device context, only while the state is free.
    virtual HDC GetDC();

    // False while the state is not free; else locks and publishes the pixels.
    bool LockBackBuffer();
    // False when not locked. The drawing target keeps the last pointer.
    bool UnlockBackBuffer();
    // Ignored when either value is 0.
    void SetDrawTarget(WORD* pixels, int pitch);
    CDrawTarget* GetDrawTarget() { return &m_Target; }
    void SetPresentFlag(int value) { m_nPresent = value; }
    int GetPresentFlag() const { return m_nPresent; }
    CDisplay* GetDisplay() const { return m_pDisplay.get(); }
    int GetLockState() const { return m_nLockState; }
    bool IsFullScreen() const { return m_bFullScreen != 0; }
    // Clears the display's viewport (target only); 1.
    int ClearViewport();

    // Present in the system, not called by the client.
    bool RestoreWindowPos(int* fullScreen, RECT* rect);
    bool SaveWindowPos(int fullScreen, const RECT* rect);
    void ToggleWindowMode();
    void RecreateFullScreen();

    // The 3D overlays drawn between BeginScene and EndScene: the game's view
    // installs the effects and the mouse cursor, tests their own.
    using OverlayHook = std::function<void()>;
    void SetOverlayHook(OverlayHook hook) { m_overlayHook = std::move(hook); }
    // Called once after a display that could not start has been reported: the
    // game's view ends the game there.
    using FailureHook = std::function<void()>;
    void SetFailureHook(FailureHook hook) { m_failureHook = std::move(hook); }

    // The display could not start: reported once, on the first frame, and the
    // game ends there. True while that report is still due.
    bool DisplayFailed() const { return m_bDisplayFailed; }

private:
    bool LockWorkSurface();
    void UnlockWorkSurface();
    void DrawOverlays();
    void ReportDisplayFailure();
    bool CreateDisplay(HWND window, bool windowed);

    std::unique_ptr<CDisplay> m_pDisplay;
    int m_nLockState = kFree;
    std::unique_ptr<uint16_t[]> m_pBuiltIn;
    int m_nPresent = 0;
    int m_hWorkSurface = 0;
    int m_bFullScreen = 0;
    char m_szRegKey[256] = {};
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    OverlayHook m_overlayHook;
    FailureHook m_failureHook;
    bool m_bDisplayFailed = false;
    bool m_bFailureReported = false;
};

// Moves the IME status window of the window's input context off the screen
// (hide 1, saving its position) or back to the saved position (hide 0).
void SetImeStatusWindow(int hide, HWND window);

// Addresses of the game screen's drawing-target pair (never copies of it), so
// every later lock's pointer and pitch are seen at once. Null until the login
// layer's first frame stores them.
extern CDrawTarget* g_pDrawTarget;
extern CDrawTarget* g_pFrameTarget;
// The rectangle primitives' target (set through SetBlitTarget).
extern CDrawTarget* g_pRectTarget;
