// The colony mode as a scene: one device set-up, then one Frame per call that
// moves the camera by keys and screen edges, keeps the kingdom clock, runs the
// economy about once a second and draws the sky, the kingdom, the minimap, the
// menus, the chat line and the mouse pointer. The set-up dialog comes first
// unless a kingdom is loaded in its place.
#pragma once

#include "client/colony/Panel.h"
#include "platform/D3D.h"
#include "platform/Windows.h"

#include <memory>

class CDisplay;
class CKingdom;
class CKingdomCamera;
class CKingdomInterface;
class CKingdomMinimap;
class CKingdomPointer;
class CKingdomSetupDlg;
class CCloudAnim;
class CBarrierLinkMarker;
class CRayPicker;
class CSeasonGround;
class CTexQuad;

namespace colony_files {
// The panorama behind the world, 800 x 600 each.
inline constexpr const char* kSkyDay = "\\interface\\sky_day.bmp";
inline constexpr const char* kSkyNight = "\\interface\\sky_night.bmp";
}  // namespace colony_files

// The screen places the colony mode settles (the menu bar at the origin).
constexpr int kMinimapX = 662, kMinimapY = 462;
constexpr int kChatLineX = 10, kChatLineY = 580;
constexpr int kSetupDlgX = 200, kSetupDlgY = 100;

// The chat line's edit control, the game window and the text (2048 bytes).
extern HWND g_hChatEdit;
extern HWND g_hGameWindow;
extern WNDPROC g_pfnChatEditPrevProc;
extern char g_szChatText[2048];
// on: keyboard focus to the chat edit control; off: its text cleared and the focus back to the game window.
void SetChatFocus(bool on);
// Enter (scan code 28) ends the input; every message then goes on to the control's own procedure.
LRESULT ChatEditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

class CKingdomChatLine {
public:
    CKingdomChatLine(CDisplay* display, int x, int y) : m_pDisplay(display), m_nX(x), m_nY(y) {}
    // Copies the control's text (at most 2048 bytes) into the chat text; its length.
    int Update();
    void Draw() const;

private:
    CDisplay* m_pDisplay;
    int m_nX, m_nY;
};

// The panorama behind the world: the day or the night sky twice side by side
// from a horizontal offset in (-800, 0], at the far depth so the world draws over it.
class CSkyPanorama : public CKingdomPanel {
public:
    CSkyPanorama();
    ~CSkyPanorama() override;
    int Process() override { return kPanelIdle; }
    void Draw() override;
    // Adds the step; wraps back into (-800, 0].
    void Scroll(int step);
    int GetOffset() const { return m_nOffset; }
    void SetDay(bool day) { m_bDay = day ? 1 : 0; }
    bool IsDay() const { return m_bDay != 0; }

private:
    void DrawSky(int texture, float x);
    int m_ahSky[2] = {};
    int m_nOffset = 0;
    BYTE m_bDay = 1;
};

// The seasonal ground, drawn before the kingdom.
class CSeasonGroundPanel : public CKingdomPanel {
public:
    CSeasonGroundPanel();
    ~CSeasonGroundPanel() override;
    int Process() override { return kPanelIdle; }
    void Draw() override;

private:
    std::unique_ptr<CSeasonGround> m_pGround;
};

class CKingdomScene {
public:
    // Builds every member over the kingdom display; setup: the new-kingdom
    // dialog comes first (otherwise the kingdom is expected loaded by the caller).
    explicit CKingdomScene(bool setup);
    ~CKingdomScene();
    CKingdomScene(const CKingdomScene&) = delete;
    CKingdomScene& operator=(const CKingdomScene&) = delete;

    void SetUp();
    // 1, or on a frame of the interface its result (0 when the player left).
    BYTE Frame();
    void HandleKeys();
    BYTE Tick();
    void Render();
    void UpdateClock(int clock);
    void SetDayLight(bool day);

    // The mouse on the screen (0-799, 0-599), fed by whoever runs the scene.
    void SetMouse(int x, int y);
    // The clock: base minutes and the real time (ms) it counts from.
    void SetClock(int baseMinutes, DWORD startMs);
    // Leaves the set-up dialog out: the kingdom came loaded. The camera goes over
    // the owned region and the economy counts from now.
    void StartLoaded();
    // Moves the camera target over the last owned region (rows then columns; 4, 4 when none).
    void CentreOnOwnedRegion();

    bool IsSetup() const { return m_bSetup != 0; }
    CKingdom& GetKingdom() { return *m_pKingdom; }
    CKingdomCamera& GetCamera() { return *m_pCamera; }
    CKingdomMinimap& GetMinimap() { return *m_pMinimap; }
    CKingdomInterface& GetInterface() { return *m_pInterface; }
    CKingdomSetupDlg& GetSetupDlg() { return *m_pSetupDlg; }
    CSkyPanorama& GetPanorama() { return *m_pPanorama; }
    // The mouse pointer, drawn last; nothing until it is loaded.
    CKingdomPointer& GetPointer() { return *m_pPointer; }
    const D3DLIGHT2& GetLight(int index) const { return m_aLights[index & 1]; }
    DWORD GetLastTickTime() const { return m_dwLastTick; }
    const CBarrierLinkMarker* GetBarrierMarker() const { return m_pBarrierMarker.get(); }
    void SetLastTickTime(DWORD ms) { m_dwLastTick = ms; }

private:
    CDisplay* m_pDisplay;
    D3DLIGHT2 m_aLights[2]{};
    int m_ahLights[2] = {};
    std::unique_ptr<CKingdomCamera> m_pCamera;
    D3DMATRIX m_projection{}, m_view{};
    // The kingdom picks through it (g_pRayPicker while the scene lives).
    std::unique_ptr<CRayPicker> m_pPicker;
    // The centre until the mouse first moves: an edge would pan.
    int m_nMouseX = 400, m_nMouseY = 300;
    std::unique_ptr<CSkyPanorama> m_pPanorama;
    std::unique_ptr<CSeasonGroundPanel> m_pGroundPanel;
    // The interface refers to the kingdom and the minimap: they go after it.
    std::unique_ptr<CKingdom> m_pKingdom;
    std::unique_ptr<CKingdomMinimap> m_pMinimap;
    std::unique_ptr<CKingdomInterface> m_pInterface;
    std::unique_ptr<CKingdomChatLine> m_pChatLine;
    std::unique_ptr<CKingdomSetupDlg> m_pSetupDlg;
    BYTE m_bSetup;
    DWORD m_dwLastTick = 0;
    int m_nClockBase = 0;
    DWORD m_dwClockStart = 0;
    std::unique_ptr<CCloudAnim> m_pClouds;
    // The scene's own marker, drawn after the kingdom; no cell is ever given to it.
    std::unique_ptr<CBarrierLinkMarker> m_pBarrierMarker;
    std::unique_ptr<CKingdomPointer> m_pPointer;
};
