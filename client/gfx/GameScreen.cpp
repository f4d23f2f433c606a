/*
 * Runs the game's frame on an 800x600 work surface owned through the display. Draw locks that
 * surface, lets the layers write into it, frees it, copies it to the render target, draws the
 * overlays as a 3D scene on top and shows the result. One lock state, free, locked or device
 * context held, is shared by the frame and by layers that need GDI, because the surface can be in
 * just one of these at a time. The rest creates and replaces the display, keeps the window's place
 * in the registry and moves the IME status window.
 */
#include "client/gfx/GameScreen.h"

#include "platform/Afx.h"
#include "platform/Imm.h"
#include "client/res/FileSource.h"
#include "client/gfx/RenderFramework.h"

#include <algorithm>
#include <cstring>

CDrawTarget* g_pDrawTarget = nullptr;
CDrawTarget* g_pFrameTarget = nullptr;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The IME status window's place before the game moved it off the screen.
POINT s_imeStatusPos{0, 0};
POINT s_imeStatusNow{0, 0};

// The one file source of the game, made with the first game screen.
std::unique_ptr<ZFileSorvel> s_pFileSource;

}  // namespace

// ---- Layer group ------------------------------------------------------------------------------

int CLayerGroup::Draw()
{
    // Layers are drawn in the order they were added, so a later one covers an earlier one.
    for (int i = 0; i < m_nLayers; ++i)
        m_apLayers[i]->Draw();
    return 1;
}

// The qualified call runs the group's own loop whatever a derived class does in Draw, so no frame
// is presented from here.
int CLayerGroup::DrawLayers(int) { return CLayerGroup::Draw(); }
int CLayerGroup::DrawLayers(int, int) { return CLayerGroup::Draw(); }

// The layer has to stay alive while it is listed, since Draw calls it through this pointer.
// Duplicates are not refused: a layer added twice is drawn twice and needs two removals.
int CLayerGroup::AddLayer(CLayer* layer)
{
    if (m_nLayers >= kMaxLayers || !layer)
        return 0;
    m_apLayers[m_nLayers++] = layer;
    return 1;
}

void CLayerGroup::RemoveLayer(CLayer* layer)
{
    auto end = m_apLayers.begin() + m_nLayers;
    auto it = std::find(m_apLayers.begin(), end, layer);
    if (!layer || it == end)
        return;
    // Shifting the rest down keeps the drawing order: removing B from A, B, C leaves A, C and a
    // null third entry.
    std::move(it + 1, end, it);
    m_apLayers[--m_nLayers] = nullptr;
}

// ---- Game screen --------------------------------------------------------------------------------

CGameScreen::CGameScreen(CWnd* parent, const char* registryKeyPath)
    : m_pBuiltIn(std::make_unique<uint16_t[]>(static_cast<size_t>(kWidth) * kHeight))
{
    if (registryKeyPath)
        std::strncpy(m_szRegKey, registryKeyPath, sizeof(m_szRegKey) - 1);
    m_hWnd = parent ? parent->GetSafeHwnd() : nullptr;
    m_bFullScreen = 1;
    CreateDisplay(m_hWnd, false);
    x = kWidth;
    y = kHeight;
    // Until the first lock the target is the built-in buffer, with a pitch of 1600 bytes, so it
    // refers to real memory from the start.
    m_Target = {m_pBuiltIn.get(), kWidth * 2};
    m_nPresent = 1;

    char folder[MAX_PATH] = {};
    GetCurrentDirectory(sizeof(folder), folder);
    if (!s_pFileSource)
        s_pFileSource = std::make_unique<ZFileSorvel>(m_hWnd, folder);
    // The static pointer owns the source, so it outlives this screen and is reused by the next
    // one.
    g_pFileSource = s_pFileSource.get();
    // The folder source is made and dropped again; nothing keeps it.
    ZFileFolder(m_hWnd, folder);

    if (m_pDisplay) {
        m_pDisplay->SetActive(true);
        m_pDisplay->OnMove(static_cast<LPARAM>(0));
    }
}

CGameScreen::~CGameScreen()
{
    m_pDisplay.reset();
    // A pointer is cleared only if it still refers to this screen's target, so one published by
    // another screen is left alone.
    for (CDrawTarget** published : {&g_pDrawTarget, &g_pFrameTarget, &g_pRectTarget})
        if (*published == &m_Target)
            *published = nullptr;
}

bool CGameScreen::CreateDisplay(HWND window, bool windowed)
{
    m_pDisplay = std::make_unique<CDisplay>();
    m_pDisplay->Create(window, kWidth, kHeight, windowed, nullptr);
    // Zero means no surface; if the display is not ready it stays zero and counts as a failure
    // below.
    m_hWorkSurface = 0;
    if (m_pDisplay->IsReady())
        m_pDisplay->CreateSurface(&m_hWorkSurface, kWidth, kHeight, 0, 0, 0, 0);
    g_pDisplay = m_pDisplay.get();
    m_bDisplayFailed = !m_pDisplay->IsReady() || !m_hWorkSurface;
    // Any earlier lock or device context belonged to the previous display's surface, so the new
    // one starts free.
    m_nLockState = kFree;
    return !m_bDisplayFailed;
}

// The reported flag is set before a box opens because a message box pumps window messages, and a
// Draw arriving meanwhile would otherwise report again.
void CGameScreen::ReportDisplayFailure()
{
    // The boxes of a failed driver, device or mode selection were shown while
    // the display was made; a framework that did not start says why here.
    m_bFailureReported = true;
    HRESULT code = m_pDisplay ? m_pDisplay->GetStartError() : 0;
    // A ready display without a work surface has no start error of its own, so its code is 0 and
    // E_OUTOFMEMORY is passed instead.
    if ((static_cast<uint32_t>(code) & 0xFF000000u) == 0x82000000u || code == DDERR_OUTOFVIDEOMEMORY ||
        (m_pDisplay && m_pDisplay->IsReady() && !m_hWorkSurface))
        ShowDisplayError(code ? code : E_OUTOFMEMORY, 1);
    if (m_failureHook)
        m_failureHook();
}

int CGameScreen::Draw()
{
    if (m_bDisplayFailed) {
        if (!m_bFailureReported)
            ReportDisplayFailure();
        return 1;
    }
    if (!m_nPresent || !m_pDisplay || !m_pDisplay->IsActive() || !m_pDisplay->IsReady())
        return 1;
    if (!LockWorkSurface())
        return 1;
    CLayerGroup::Draw();
    // A layer whose lock after its text failed leaves the surface free already.
    if (m_nLockState == kLocked)
        UnlockWorkSurface();
    else if (m_nLockState == kDcHeld)
        ReleaseDC(nullptr);

    // The surface must be unlocked and its device context returned by now, because DirectDraw
    // refuses to blit from a surface that is still held.
    IDirectDrawSurface4* target = m_pDisplay->GetRenderTarget();
    IDirectDrawSurface4* work = m_pDisplay->GetSurface(m_hWorkSurface);
    if (target && work) {
        RECT whole{0, 0, kWidth, kHeight};
        target->BltFast(0, 0, work, &whole, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
    }
    // The overlays come after the copy, which covers the whole 800x600 area and would otherwise
    // wipe them out.
    if (m_pDisplay->BeginScene()) {
        DrawOverlays();
        m_pDisplay->EndScene();
    }
    m_pDisplay->ShowFrame();
    return 1;
}

void CGameScreen::DrawOverlays()
{
    if (m_overlayHook)
        m_overlayHook();
}

bool CGameScreen::LockWorkSurface()
{
    WORD* pixels = nullptr;
    int pitch = 0;
    IDirectDrawSurface4* work = m_pDisplay ? m_pDisplay->GetSurface(m_hWorkSurface) : nullptr;
    if (!work || !m_pDisplay->LockSurface(work, &pixels, &pitch))
        return false;
    m_nLockState = kLocked;
    // The address and pitch can differ from one lock to the next, so the target is refreshed each
    // time.
    SetDrawTarget(pixels, pitch);
    return true;
}

void CGameScreen::UnlockWorkSurface()
{
    m_nLockState = kFree;
    if (IDirectDrawSurface4* work = m_pDisplay ? m_pDisplay->GetSurface(m_hWorkSurface) : nullptr)
        m_pDisplay->UnlockSurface(work);
}

bool CGameScreen::LockBackBuffer()
{
    // Draw already holds the lock while layers run, so a layer can succeed here only after it has
    // called UnlockBackBuffer.
    if (m_nLockState != kFree)
        return false;
    return LockWorkSurface();
}

bool CGameScreen::UnlockBackBuffer()
{
    if (m_nLockState != kLocked)
        return false;
    IDirectDrawSurface4* work = m_pDisplay ? m_pDisplay->GetSurface(m_hWorkSurface) : nullptr;
    // The state becomes free even if the unlock below fails, so Draw will not try to unlock a
    // second time.
    m_nLockState = kFree;
    return work && m_pDisplay->UnlockSurface(work);
}

// A layer that wants GDI text during Draw has to call UnlockBackBuffer, GetDC, ReleaseDC and then
// LockBackBuffer, in that order. Calling this while the surface is locked gives null.
HDC CGameScreen::GetDC()
{
    if (m_nLockState != kFree)
        return nullptr;
    IDirectDrawSurface4* work = m_pDisplay ? m_pDisplay->GetSurface(m_hWorkSurface) : nullptr;
    HDC dc = nullptr;
    if (!work || FAILED(work->GetDC(&dc)) || !dc)
        return nullptr;
    m_nLockState = kDcHeld;
    m_hDC = dc;
    return dc;
}

void CGameScreen::ReleaseDC(HDC dc)
{
    if (m_nLockState != kDcHeld)
        return;
    // The one context handed out is the one given back, whatever the caller passes.
    (void)dc;
    if (IDirectDrawSurface4* work = m_pDisplay ? m_pDisplay->GetSurface(m_hWorkSurface) : nullptr)
        work->ReleaseDC(m_hDC);
    m_hDC = nullptr;
    m_nLockState = kFree;
}

void CGameScreen::SetDrawTarget(WORD* pixels, int pitch)
{
    // The pair is overwritten in place, so pointers published to it see the new pixels at once. A
    // null address or zero pitch keeps the previous target.
    if (pixels && pitch)
        m_Target = {pixels, pitch};
}

int CGameScreen::ClearViewport()
{
    if (m_pDisplay)
        m_pDisplay->Clear(D3DCLEAR_TARGET);
    return 1;
}

bool CGameScreen::RestoreWindowPos(int* fullScreen, RECT* rect)
{
    if (!fullScreen || !rect)
        return false;
    HKEY key = nullptr;
    bool opened = RegOpenKeyEx(HKEY_CURRENT_USER, m_szRegKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (opened) {
        // A value missing from the registry leaves the output as it was, so the caller's initial
        // rectangle and flag act as defaults.
        auto read = [&](const char* name, LONG* out) {
            DWORD value = 0, size = sizeof(value), type = 0;
            if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS)
                *out = static_cast<LONG>(value);
        };
        read("default", &rect->left);
        read("Window_Position_LEFT", &rect->left);
        read("Window_Position_TOP", &rect->top);
        read("Window_Position_RIGHT", &rect->right);
        read("Window_Position_BOTTOM", &rect->bottom);
        LONG fs = *fullScreen;
        read("Window_Position_FS", &fs);
        *fullScreen = fs;
        RegCloseKey(key);
    }
    int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Only windowed positions are tested. On a screen 1024 wide, a left edge of 900 is beyond 1024
    // - 128 = 896, so the window counts as misplaced and is centred again.
    bool misplaced = !*fullScreen && (rect->right - rect->left < 128 || rect->bottom - rect->top < 128 ||
                                      rect->left > screenW - 128 || rect->top > screenH - 128);
    if (!opened || misplaced) {
        int frameW = 0, frameH = 0;
        if (CWnd* wnd = CWnd::FromHandle(m_hWnd)) {
            RECT window{}, client{};
            wnd->GetWindowRect(&window);
            wnd->GetClientRect(&client);
            frameW = (window.right - window.left) - (client.right - client.left) - 2;
            frameH = (window.bottom - window.top) - (client.bottom - client.top) - 2;
        }
        // The window is centred with its frame included: a 1024-wide screen and a frame of 6 give
        // left (1024 - 800 - 6) / 2 = 109 and right 109 + 806 = 915.
        rect->left = (screenW - kWidth - frameW) / 2;
        rect->top = (screenH - kHeight - frameH) / 2;
        rect->right = rect->left + kWidth + frameW;
        rect->bottom = rect->top + kHeight + frameH;
        // The corrected place is stored at once, so the next start reads a usable rectangle.
        SaveWindowPos(*fullScreen, rect);
    }
    return true;
}

bool CGameScreen::SaveWindowPos(int fullScreen, const RECT* rect)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, m_szRegKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                       nullptr) != ERROR_SUCCESS)
        return false;
    auto write = [&](const char* name, LONG v) {
        DWORD value = static_cast<DWORD>(v);
        RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    };
    write("default", fullScreen);
    write("Window_Position_FS", fullScreen);
    // Without a rectangle only the mode is written and the stored position survives.
    if (rect) {
        write("Window_Position_LEFT", rect->left);
        write("Window_Position_TOP", rect->top);
        write("Window_Position_RIGHT", rect->right);
        write("Window_Position_BOTTOM", rect->bottom);
    }
    RegCloseKey(key);
    return true;
}

void CGameScreen::ToggleWindowMode()
{
    if (!m_pDisplay)
        return;
    // The mode has to be read before the display is destroyed. The old display goes before the new
    // one is constructed, so two never hold the window together; its textures go with it, and
    // their handles have to be made again.
    bool windowed = m_pDisplay->IsWindowed();
    m_pDisplay.reset();
    CreateDisplay(m_hWnd, !windowed);
}

void CGameScreen::RecreateFullScreen()
{
    if (!m_pDisplay)
        return;
    m_pDisplay.reset();
    CreateDisplay(m_hWnd, false);
}

void SetImeStatusWindow(int hide, HWND window)
{
    HIMC himc = ImmGetContext(window);
    if (!himc)
        return;
    // Hiding stores the current place as the one to restore, so each hide needs a show before the
    // next hide. Other values of hide just apply the current place again.
    if (hide == 1) {
        s_imeStatusPos = s_imeStatusNow;
        s_imeStatusNow = {-100, -100};
    } else if (hide == 0) {
        s_imeStatusNow = s_imeStatusPos;
    }
    ImmSetStatusWindowPos(himc, &s_imeStatusNow);
    // Each context obtained from ImmGetContext has to be released for the same window.
    ImmReleaseContext(window, himc);
}
