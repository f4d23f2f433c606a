/*
 * Runs the colony mode one frame at a time. Each Frame handles the keys, then either ticks the
 * kingdom and renders, or renders and polls the set-up dialog until it is confirmed and a map is
 * generated. Tick runs the interface and clock on ordinary frames, and the economy once a second
 * has passed since m_dwLastTick. SetUp must run before the first Render, because it makes the
 * projection and the device lights; StartLoaded replaces the dialog for a kingdom that is already
 * loaded. Mouse position, key table and chat text are shared state that the frame reads afresh.
 */
#include "client/colony/KingdomScene.h"

#include "client/colony/Camera.h"
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomInterface.h"
#include "client/colony/KingdomPointer.h"
#include "client/colony/KingdomWindows.h"
#include "client/colony/Marker.h"
#include "client/colony/Mesh.h"
#include "client/colony/Minimap.h"
#include "client/colony/Objects.h"
#include "client/colony/Picking.h"
#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "client/gfx/Texture.h"
#include "client/shell/FrameState.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

HWND g_hChatEdit = nullptr;
HWND g_hGameWindow = nullptr;
// Must hold the edit control's own procedure before ChatEditProc is installed, since that passes
// every message on to it.
WNDPROC g_pfnChatEditPrevProc = nullptr;
char g_szChatText[2048] = {};

namespace {

// Scan codes of the keys the scene reads.
enum : int {
    kKeyEnter = 28,
    kKeyQ = 16,
    kKeyW = 17,
    kKeyA = 30,
    kKeyZ = 44,
    kKeyUp = 72,
    kKeyDown = 80,
    kKeyLeft = 75,
    kKeyRight = 77,
    kKeyPageUp = 73,
    kKeyPageDown = 81,
};

// In milliseconds. At 600 units each, the shortest tick is worth 600000 units.
constexpr DWORD kTickInterval = 1000;
// The economy counts 600 units a millisecond.
constexpr long long kTickUnitsPerMs = 600;
// The sky lies just inside the far plane: everything of the world draws over it.
constexpr float kSkyDepth = 0.9999f;

// Light states take a DWORD, so a float goes in as its bit pattern; a plain conversion would pass
// a different number.
DWORD FloatBits(float f)
{
    DWORD d = 0;
    std::memcpy(&d, &f, sizeof(d));
    return d;
}

// The product of a whole elapsed time, held to the int range the tick takes: a
// tick long after the last (a suspended machine) must not hand on negative time.
int TickUnits(DWORD elapsedMs)
{
    // Multiplied in 64 bits, because the product passes INT_MAX after 3,579,139 ms, a little under
    // an hour; anything longer is cut to INT_MAX.
    const long long units = static_cast<long long>(elapsedMs) * kTickUnitsPerMs;
    return static_cast<int>(std::min<long long>(units, INT_MAX));
}

void FillLight(D3DLIGHT2* light, D3DLIGHTTYPE type)
{
    *light = D3DLIGHT2{};
    light->dwSize = sizeof(D3DLIGHT2);
    light->dltType = type;
    light->dcvColor = {0.7f, 0.7f, 0.7f, 0};
    light->dvPosition = {0, 0, 300};
    light->dvDirection = {0, 0, -1};
    // The square root of the largest float is the greatest range Direct3D accepts for a light.
    light->dvRange = std::sqrt(std::numeric_limits<float>::max());
    light->dvFalloff = 1;
    // With the other two attenuation factors zero, brightness does not fall with distance. Theta,
    // phi and falloff matter to spotlights only, and neither light here is one.
    light->dvAttenuation0 = 1;
    light->dvTheta = 1;
    light->dvPhi = 1;
    light->dwFlags = D3DLIGHT_ACTIVE;
}

}  // namespace

void SetChatFocus(bool on)
{
    if (on) {
        // Without a control the keys stay with the game window.
        if (g_hChatEdit)
            SetFocus(g_hChatEdit);
        return;
    }
    // Both copies are cleared: Update refills the buffer from the control, so text left there
    // would come back on the next frame.
    g_szChatText[0] = 0;
    if (g_hChatEdit)
        SetWindowTextA(g_hChatEdit, "");
    SetFocus(g_hGameWindow);
}

LRESULT ChatEditProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The scan code sits in bits 16-23 of a key message.
    if (message == WM_KEYDOWN && ((static_cast<uintptr_t>(lParam) >> 16) & 0xFF) == kKeyEnter)
        SetChatFocus(false);
    return CallWindowProc(g_pfnChatEditPrevProc, hWnd, message, wParam, lParam);
}

// Without a control the text is emptied, so Draw has no stale line to show.
int CKingdomChatLine::Update()
{
    if (!g_hChatEdit) {
        g_szChatText[0] = 0;
        return 0;
    }
    const int n = GetWindowTextA(g_hChatEdit, g_szChatText, sizeof(g_szChatText));
    // GetWindowTextA returns the length without the terminator, so at most 2047 characters fit.
    // The clamp keeps the index below in the buffer, and a failed call, which returns 0, gives an
    // empty line.
    const size_t length = static_cast<size_t>(std::clamp(n, 0, static_cast<int>(sizeof(g_szChatText)) - 1));
    g_szChatText[length] = 0;
    return static_cast<int>(length);
}

void CKingdomChatLine::Draw() const
{
    if (m_pDisplay && g_szChatText[0])
        m_pDisplay->PrintText(m_nX, m_nY, g_szChatText, 255, 255, 255);
}

CSkyPanorama::CSkyPanorama()
{
    // Slot 0 is night and slot 1 is day; Draw picks by that order.
    LoadKingdomTexture(&m_ahSky[0], colony_files::kSkyNight);
    LoadKingdomTexture(&m_ahSky[1], colony_files::kSkyDay);
}

CSkyPanorama::~CSkyPanorama()
{
    ReleaseKingdomTexture(&m_ahSky[0]);
    ReleaseKingdomTexture(&m_ahSky[1]);
}

void CSkyPanorama::Scroll(int step)
{
    // One correction only, so a step should not exceed 800 either way. From 0, a step of 4 gives
    // -796; from -798, a step of -4 gives -802 and restarts at 0. Exactly -800 is kept, and there
    // the second copy still fills the screen.
    m_nOffset += step;
    if (m_nOffset > 0)
        m_nOffset -= 800;
    else if (m_nOffset < -800)
        m_nOffset = 0;
}

void CSkyPanorama::DrawSky(int texture, float x)
{
    CDisplay* display = GetKingdomDisplay();
    CTexture* t = display ? display->GetTexture(texture) : nullptr;
    // The surface sizes are divisors below, so a zero must stop here.
    if (!t || !t->GetSurface() || t->GetSurfaceWidth() <= 0 || t->GetSurfaceHeight() <= 0)
        return;
    // The image may fill only part of its surface. An 800-pixel image on a 1024-pixel surface ends
    // at u = 0.78125; going to 1 would show the unused strip.
    const float u = static_cast<float>(t->GetImageWidth()) / t->GetSurfaceWidth();
    const float v = static_cast<float>(t->GetImageHeight()) / t->GetSurfaceHeight();
    const float corners[6][4] = {{x, 0, 0, 0},     {x + 800, 0, u, 0},   {x + 800, 600, u, v},
                                 {x, 0, 0, 0},     {x + 800, 600, u, v}, {x, 600, 0, v}};
    D3DTLVERTEX vertices[6];
    // These vertices are already in screen coordinates, so the camera and projection do not touch
    // them.
    for (int i = 0; i < 6; ++i)
        vertices[i] = {corners[i][0], corners[i][1], kSkyDepth, 1.0f, 0xFFFFFFFF, 0, corners[i][2], corners[i][3]};
    // Opaque whatever the last frame's overlays left switched on.
    display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    display->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    display->SetTexture(texture);
    display->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, 6, 0);
}

void CSkyPanorama::Draw()
{
    const int texture = m_ahSky[m_bDay ? 1 : 0];
    DrawSky(texture, static_cast<float>(m_nOffset));
    // The second copy starts where the first ends. At offset -300 they cover -300 to 500 and 500
    // to 1300, which spans the 800-pixel screen.
    DrawSky(texture, static_cast<float>(m_nOffset + 800));
}

CSeasonGroundPanel::CSeasonGroundPanel() : m_pGround(std::make_unique<CSeasonGround>()) {}
// Defined here because the header only forward-declares CSeasonGround, and unique_ptr needs the
// full type to delete it.
CSeasonGroundPanel::~CSeasonGroundPanel() = default;
void CSeasonGroundPanel::Draw() { DrawSeasonGround(*m_pGround, GetSeason()); }

// Members are built in the order the header declares them, not in the order of this list. The
// kingdom must stay declared ahead of the minimap, and both ahead of the interface, which take raw
// pointers to them.
CKingdomScene::CKingdomScene(bool setup)
    : m_pDisplay(GetKingdomDisplay()), m_pCamera(std::make_unique<CKingdomCamera>()),
      m_pPicker(std::make_unique<CRayPicker>()),
      m_pPanorama(std::make_unique<CSkyPanorama>()), m_pGroundPanel(std::make_unique<CSeasonGroundPanel>()),
      m_pKingdom(std::make_unique<CKingdom>()),
      m_pMinimap(std::make_unique<CKingdomMinimap>(m_pKingdom.get(), kMinimapX, kMinimapY)),
      m_pInterface(std::make_unique<CKingdomInterface>(m_pKingdom.get(), m_pMinimap.get())),
      m_pChatLine(std::make_unique<CKingdomChatLine>(m_pDisplay, kChatLineX, kChatLineY)),
      m_pSetupDlg(std::make_unique<CKingdomSetupDlg>(kSetupDlgX, kSetupDlgY)), m_bSetup(setup ? 1 : 0),
      m_dwLastTick(timeGetTime()), m_dwClockStart(timeGetTime()), m_pClouds(std::make_unique<CCloudAnim>()),
      m_pBarrierMarker(std::make_unique<CBarrierLinkMarker>()), m_pPointer(std::make_unique<CKingdomPointer>())
{
    // Only the descriptions are filled here; SetUp creates the device lights from them.
    FillLight(&m_aLights[0], D3DLIGHT_POINT);
    FillLight(&m_aLights[1], D3DLIGHT_PARALLELPOINT);
    // Without it a click in the plain view would select nothing.
    g_pRayPicker = m_pPicker.get();
}

CKingdomScene::~CKingdomScene()
{
    // Cleared only while it is still this scene's picker, so another scene that has set its own
    // keeps it.
    if (g_pRayPicker == m_pPicker.get())
        g_pRayPicker = nullptr;
    if (m_pDisplay)
        for (int h : m_ahLights)
            if (h)
                m_pDisplay->RemoveLight(h);
}

// The projection is made even without a display, since Render uses it before its own display
// check. A view size of zero or less falls back to 800 x 600.
void CKingdomScene::SetUp()
{
    SetMaterialColour(1.0f, 0.6f, 1.0f);
    const float width = m_pDisplay ? static_cast<float>(m_pDisplay->GetViewWidth()) : 800.0f;
    const float height = m_pDisplay ? static_cast<float>(m_pDisplay->GetViewHeight()) : 600.0f;
    MakeSceneProjection(&m_projection, 0.75f, 30.0f, 100000.0f, height > 0 ? height : 600.0f,
                        width > 0 ? width : 800.0f);
    if (!m_pDisplay)
        return;
    m_pDisplay->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &m_projection);
    m_pDisplay->SetLightState(D3DLIGHTSTATE_FOGMODE, 1);
    m_pDisplay->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatBits(80000.0f));
    m_pDisplay->SetLightState(D3DLIGHTSTATE_FOGEND, FloatBits(10000.0f));
    m_pDisplay->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0);
    m_pDisplay->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    // Stage state 17 is D3DTSS_MINFILTER.
    m_pDisplay->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(17), D3DTFG_LINEAR);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_DITHERENABLE, 1);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
    for (int i = 0; i < 2; ++i) {
        // A light is added only while its handle is 0, so calling SetUp again reuses the handles
        // and just sends the descriptions anew.
        if (!m_ahLights[i])
            m_ahLights[i] = m_pDisplay->AddLight();
        m_pDisplay->SetLight(m_ahLights[i], &m_aLights[i]);
    }
}

void CKingdomScene::SetMouse(int x, int y)
{
    // The clamp lets a mouse beyond the window land exactly on 0, 799 or 599, the values
    // HandleKeys compares for panning at the edges.
    m_nMouseX = std::clamp(x, 0, 799);
    m_nMouseY = std::clamp(y, 0, 599);
}

void CKingdomScene::SetClock(int baseMinutes, DWORD startMs)
{
    m_nClockBase = baseMinutes;
    m_dwClockStart = startMs;
}

BYTE CKingdomScene::Frame()
{
    if (!m_bSetup) {
        HandleKeys();
        const BYTE result = Tick();
        Render();
        return result;
    }
    // The camera already answers during set-up, but Tick is not run, so neither the economy nor
    // the clock moves. This path returns 1 whatever the dialog says.
    HandleKeys();
    Render();
    if (m_pSetupDlg->Process() != 1)
        return 1;
    m_bSetup = 0;
    m_pKingdom->GenerateMap(m_pSetupDlg->GetLakeLevel(), m_pSetupDlg->GetStoneLevel(),
                            m_pSetupDlg->GetMountainLevel(), m_pSetupDlg->GetForestLevel());
    m_pKingdom->SendKingdomState();
    m_pMinimap->RedrawMinimap();
    // Restarted so that the time spent in the dialog is not charged to the economy.
    m_dwLastTick = timeGetTime();
    // The row is drawn first, then the column.
    const int row = std::rand() % kRegions;
    const int column = std::rand() % kRegions;
    // Must come before the centring, which searches for an owned region.
    m_pKingdom->SetRegionOwned(row, column, true);
    CentreOnOwnedRegion();
    return 1;
}

// The kingdom must be in place before this call, as the minimap and the camera both read it here.
void CKingdomScene::StartLoaded()
{
    m_bSetup = 0;
    m_pMinimap->RedrawMinimap();
    m_dwLastTick = timeGetTime();
    CentreOnOwnedRegion();
}

void CKingdomScene::CentreOnOwnedRegion()
{
    int row = 4, column = 4;
    for (int r = 0; r < kRegions; ++r)
        for (int c = 0; c < kRegions; ++c)
            if (m_pKingdom->IsRegionOwned(r, c)) {
                row = r;
                column = c;
            }
    // Copied by value, because the moves below shift the target. They are relative: the first pair
    // brings it back to 0, the second takes it to the middle of the region. Regions are 1600 units
    // wide, so row 4 gives 4 * 1600 + 800 = 7200.
    const D3DVECTOR target = *m_pCamera->GetTarget();
    m_pCamera->MoveX(-target.x);
    m_pCamera->MoveY(-target.y);
    m_pCamera->MoveX(static_cast<float>(row * 1600 + 800));
    m_pCamera->MoveY(static_cast<float>(column * 1600 + 800));
}

void CKingdomScene::HandleKeys()
{
    if (g_anKeyDown[kKeyEnter]) {
        SetChatFocus(true);
        // Cleared so that one press moves the focus once; the camera keys are left set and act on
        // each frame while held.
        g_anKeyDown[kKeyEnter] = 0;
    }
    // Every test runs: a key and the opposite screen edge cancel out.
    if (g_anKeyDown[kKeyQ] || m_nMouseX == 0)
        m_pCamera->PanAcross(true);
    if (g_anKeyDown[kKeyW] || m_nMouseX == 799)
        m_pCamera->PanAcross(false);
    if (g_anKeyDown[kKeyA] || m_nMouseY == 0)
        m_pCamera->PanAlong(true);
    if (g_anKeyDown[kKeyZ] || m_nMouseY == 599)
        m_pCamera->PanAlong(false);
    if (g_anKeyDown[kKeyUp])
        m_pCamera->Tilt(true);
    if (g_anKeyDown[kKeyDown])
        m_pCamera->Tilt(false);
    if (g_anKeyDown[kKeyLeft]) {
        m_pCamera->Rotate(true);
        // The sky slides 4 pixels with each turning frame, so it appears to turn with the camera.
        m_pPanorama->Scroll(-4);
    }
    if (g_anKeyDown[kKeyRight]) {
        m_pCamera->Rotate(false);
        m_pPanorama->Scroll(4);
    }
    if (g_anKeyDown[kKeyPageUp])
        m_pCamera->Zoom(true);
    if (g_anKeyDown[kKeyPageDown])
        m_pCamera->Zoom(false);
}

BYTE CKingdomScene::Tick()
{
    const DWORD now = timeGetTime();
    // Unsigned subtraction stays right when timeGetTime wraps to 0: from 0xFFFFFF00 to 0x100 is
    // 0x200, or 512 ms.
    const DWORD elapsed = now - m_dwLastTick;
    if (elapsed < kTickInterval) {
        const BYTE result = m_pInterface->Process() ? 1 : 0;
        // Whole real minutes since the start are added to the base: base 100 and 200000 ms give
        // 103.
        UpdateClock(static_cast<int>(static_cast<DWORD>(m_nClockBase) + (timeGetTime() - m_dwClockStart) / 60000));
        m_pKingdom->Process();
        int x = 0, y = 0;
        // A minimap click comes in cells of 100 world units, 16 to a region side: cell 24 puts the
        // target at 2400, the middle of region 1.
        if (m_pMinimap->TakeClick(&x, &y))
            m_pCamera->SetTarget(static_cast<float>(x) * 100, static_cast<float>(y) * 100, 0);
        return result;
    }
    // The interface is not run on this frame: a pending click keeps for the next.
    if (!g_KingdomPolicy.viewOnly) {
        m_pKingdom->EconomyTick(TickUnits(elapsed));
        m_pKingdom->SendKingdomState();
    }
    m_pMinimap->RedrawMinimap();
    // Set to now rather than moved on by a second, because the whole elapsed time was handed over:
    // 1016 ms became 609600 units.
    m_dwLastTick = now;
    return 1;
}

// Day and night take four minutes each: 3 is day, 4 is night, 8 is day again. A season lasts 720
// minutes and the four repeat after 2880, so clock 1500 is season 2.
void CKingdomScene::UpdateClock(int clock)
{
    const bool day = clock % 8 < 4;
    m_pPanorama->SetDay(day);
    SetDayLight(day);
    SetSeason(clock / 720 % 4);
}

void CKingdomScene::SetDayLight(bool day)
{
    const float c0 = day ? 0.6f : 0.5f;
    const float c1 = day ? 0.6f : 0.3f;
    m_aLights[0].dcvColor.r = m_aLights[0].dcvColor.g = m_aLights[0].dcvColor.b = c0;
    m_aLights[1].dcvColor.r = m_aLights[1].dcvColor.g = m_aLights[1].dcvColor.b = c1;
    m_pPanorama->SetDay(day);
    if (m_pDisplay)
        for (int i = 0; i < 2; ++i)
            if (m_ahLights[i])
                m_pDisplay->SetLight(m_ahLights[i], &m_aLights[i]);
}

void CKingdomScene::Render()
{
    // The view comes first, as the matrices below are made from it. Everything down to the display
    // check also runs without a display, so the picker and mouse state stay current.
    m_pCamera->BuildView(&m_view);
    if (m_pDisplay) {
        m_pDisplay->SetTransform(D3DTRANSFORMSTATE_VIEW, &m_view);
        m_pDisplay->Clear(3);
    }
    SetKingdomMouse(m_nMouseX, m_nMouseY);
    D3DMATRIX world;
    MakeIdentityMatrix(&world);
    MakeWorldViewProjection(world, m_view, m_projection);
    SetFrameCameraAngle(m_pCamera->GetAngle());
    m_pPicker->SetMouse(static_cast<float>(m_nMouseX), static_cast<float>(m_nMouseY));
    // The point light travels with the camera's eye, so it is sent to the device again on each
    // frame.
    m_aLights[0].dvPosition = *m_pCamera->GetEye();
    if (!m_pDisplay)
        return;
    if (m_ahLights[0])
        m_pDisplay->SetLight(m_ahLights[0], &m_aLights[0]);
    if (m_pDisplay->BeginScene()) {
        // The sky goes first because it draws opaque over the whole screen; the ground, kingdom
        // and clouds follow, and the dialog, minimap and interface come last to lie on top.
        m_pPanorama->Draw();
        m_pGroundPanel->Draw();
        m_pKingdom->Draw();
        m_pBarrierMarker->Draw();
        m_pClouds->DrawQueue();
        if (m_bSetup)
            m_pSetupDlg->Draw();
        m_pMinimap->DrawView(m_pCamera->GetPitch());
        m_pInterface->Draw();
        m_pDisplay->EndScene();
    }
    // Read again just before drawing, so the line shows what the control holds on this frame.
    m_pChatLine->Update();
    m_pChatLine->Draw();
    // Over everything, the chat line too, where the mouse is.
    m_pPointer->Draw(m_pDisplay, m_nMouseX, m_nMouseY);
    m_pDisplay->ShowFrame();
}
