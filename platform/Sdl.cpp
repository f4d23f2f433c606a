// The SDL side: start-up (dummy drivers when headless), the game window that
// shows presented 800x600 RGB565 pictures scaled to the screen, the panel
// window of a dialog that has no game window under it, and SDL's events.
#include "platform/Backend.h"
#include "platform/Core.h"
#include "platform/Headless.h"
#include "platform/Text.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::core {
namespace {

int g_headless = -1;  // -1: not yet read from the environment
std::vector<uint16_t> g_last(kScreenWidth * kScreenHeight, 0);
// A headless present keeps where its picture lies, not a copy of it: the
// surface settles it (has it copied into g_last) before it writes or frees that
// memory, and whoever reads the picture settles it first. Most frames are then
// never copied: the next flip presents the other buffer.
struct KeptPicture {
    const uint16_t* pixels = nullptr;
    int pitchBytes = 0, width = 0, height = 0;
};
KeptPicture g_kept;
HWND g_presentWindow = nullptr;
Uint32 g_wakeEvent = 0;
int g_panelsDirty = 0;
int g_panelsShown = -1;
bool g_cursorVisible = true;
// The cursor a program starts with is the arrow.
bool g_arrowSelected = true;
bool g_grab = false;

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t sent = 0;  // pictures sent to the window, for tests
    bool keepsPicture = false;  // SDL's software renderer: the window keeps what was drawn
    // The picture last uploaded and presented; an unchanged picture is not sent
    // again (on a machine without a graphics card each upload and present is a
    // software rasteriser's pass over the whole window).
    std::vector<uint16_t> shown;
    // The window shows the last presented picture as it stands: the next
    // present compares with that picture itself and needs no copy in `shown`.
    bool showsLast = false;
    void Destroy() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        *this = SdlWindow{};
    }
    Uint32 Id() const { return window ? SDL_GetWindowID(window) : 0; }
};

SdlWindow g_game;
SdlWindow g_panel;
POINT g_panelOrigin{};
HWND g_panelOwner = nullptr;

bool Desktop() { return !platform::IsHeadless(); }

void CopyToLast(const uint16_t* pixels, int pitchBytes, int w, int h) {
    // A whole screen of rows one after another is one copy, not 600 short ones.
    if (w == kScreenWidth && pitchBytes == w * 2 && h > 0)
        memcpy(g_last.data(), pixels, static_cast<size_t>(h) * pitchBytes);
    else
        for (int y = 0; y < h; ++y)
            memcpy(&g_last[static_cast<size_t>(y) * kScreenWidth],
                   reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                   static_cast<size_t>(std::max(w, 0)) * 2);
}

void SettleKept() {
    if (!g_kept.pixels) return;
    const KeptPicture kept = g_kept;
    g_kept = KeptPicture{};
    CopyToLast(kept.pixels, kept.pitchBytes, kept.width, kept.height);
}

// Before a picture of w x h replaces the last one: a kept picture it covers
// wholly is dropped uncopied, one it covers in part is copied in to show
// around it.
void BeforeNewPicture(int w, int h) {
    if (w == kScreenWidth && h == kScreenHeight) g_kept = KeptPicture{};
    else SettleKept();
}

// The last presented picture, every kept one copied in.
std::vector<uint16_t>& Last() {
    SettleKept();
    return g_last;
}

// Whether an OpenGL renderer draws on the processor (Mesa's software
// rasterisers: no graphics card, as under Xvfb or in a plain virtual machine).
bool RendersOnProcessor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || strncmp(info.name, "opengl", 6) != 0) return false;
    // The renderer's context is current on this thread right after it is made.
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return false;
    const auto* name = reinterpret_cast<const char*>(getString(0x1F01));  // GL_RENDERER
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (strstr(name, soft)) return true;
    return false;
}

// A software renderer writing straight into the window (X's shared memory):
// SDL would otherwise put the software renderer's window picture through
// OpenGL again.
SDL_Renderer* MakeSoftwareRenderer(SDL_Window* window) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

bool MakeRenderer(SdlWindow& w, int width, int height) {
    // SDL_RENDER_DRIVER (environment or hint) chooses the renderer; without it,
    // a graphics card's renderer, and SDL's software renderer where OpenGL
    // would run on the processor: copying a 565 picture into the window costs
    // a fraction of what Mesa's rasteriser threads take for it.
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool userChose = chosen && *chosen;
    if (userChose && strcmp(chosen, "software") == 0) w.renderer = MakeSoftwareRenderer(w.window);
    if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    if (w.renderer && !userChose && RendersOnProcessor(w.renderer)) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = MakeSoftwareRenderer(w.window);
        if (!w.renderer) w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_ACCELERATED);
    }
    if (!w.renderer) w.renderer = MakeSoftwareRenderer(w.window);
    SDL_RendererInfo info{};
    w.keepsPicture = w.renderer && SDL_GetRendererInfo(w.renderer, &info) == 0 && info.name &&
                     strcmp(info.name, "software") == 0;
    if (!w.renderer) return false;
    SDL_RenderSetLogicalSize(w.renderer, width, height);
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, width, height);
    w.width = width;
    w.height = height;
    return w.texture != nullptr;
}

// Sends rows first..last of a picture to a window whose texture holds the
// rest of it already.
void SendRows(SdlWindow& w, const uint16_t* pixels, int pitchPixels, int first, int last) {
    ++w.sent;
    // SDL's software renderer keeps the window's picture between presents: where
    // nothing scales it, only the changed band is converted and drawn again.
    int outW = 0, outH = 0;
    const bool band = w.keepsPicture && (first > 0 || last < w.height - 1) &&
                      SDL_GetRendererOutputSize(w.renderer, &outW, &outH) == 0 && outW == w.width && outH == w.height;
    const SDL_Rect r{0, first, w.width, last - first + 1};
    SDL_UpdateTexture(w.texture, &r, pixels + static_cast<size_t>(first) * pitchPixels, pitchPixels * 2);
    if (band) {
        SDL_RenderCopy(w.renderer, w.texture, &r, &r);
    } else {
        SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
        SDL_RenderClear(w.renderer);
        SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);
    }
    SDL_RenderPresent(w.renderer);
}

// Shows a picture in a window (an exposed or resized window clears `shown`
// first: it lost what it showed).
void Show(SdlWindow& w, const uint16_t* pixels, int pitchPixels) {
    if (!w.texture) return;
    const size_t rowBytes = static_cast<size_t>(w.width) * 2;
    auto row = [&](int y) { return pixels + static_cast<size_t>(y) * pitchPixels; };
    auto shownRow = [&](int y) { return &w.shown[static_cast<size_t>(y) * w.width]; };
    // The band of rows that changed (all of them when nothing is shown yet).
    int first = 0, last = w.height - 1;
    if (w.shown.size() == static_cast<size_t>(w.width) * w.height) {
        while (first < w.height && memcmp(shownRow(first), row(first), rowBytes) == 0) ++first;
        if (first == w.height) return;
        while (last > first && memcmp(shownRow(last), row(last), rowBytes) == 0) --last;
    } else {
        w.shown.assign(static_cast<size_t>(w.width) * w.height, 0);
    }
    for (int y = first; y <= last; ++y) memcpy(shownRow(y), row(y), rowBytes);
    w.showsLast = pixels == g_last.data() && w.width == kScreenWidth && w.height == kScreenHeight;
    SendRows(w, pixels, pitchPixels, first, last);
}

// A new picture for the game window that shows the last one: the rows that
// differ from it are copied into it and sent, and nothing else is copied.
// False where the window shows something else.
bool PresentToGameWindow(const uint16_t* pixels, int pitchBytes) {
    SdlWindow& w = g_game;
    if (!w.texture || !w.showsLast || TopModal()) return false;
    const size_t rowBytes = static_cast<size_t>(kScreenWidth) * 2;
    int first = -1, last = -1;
    for (int y = 0; y < kScreenHeight; ++y) {
        const auto* from = reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes;
        uint16_t* to = &g_last[static_cast<size_t>(y) * kScreenWidth];
        if (memcmp(to, from, rowBytes) == 0) continue;
        memcpy(to, from, rowBytes);
        if (first < 0) first = y;
        last = y;
    }
    // `shown` no longer matches what the window shows: the next Show sends it whole.
    w.shown.clear();
    if (first >= 0) SendRows(w, g_last.data(), kScreenWidth, first, last);
    return true;
}

// The system pointer as last given to SDL, also where SDL has no video (headless).
bool g_pointerShown = true;
platform::SystemCursor g_pointerCursor = platform::SystemCursor::none;

// SDL's system arrow, made the first time it is wanted with video up; a video
// driver without system cursors (the dummy one) gives none, and SDL's own stays.
std::unique_ptr<SDL_Cursor, void (*)(SDL_Cursor*)> g_sdlArrow{nullptr, SDL_FreeCursor};
bool g_sdlArrowTried = false;

void SetSdlArrow() {
    if (!g_sdlArrowTried) {
        g_sdlArrowTried = true;
        g_sdlArrow.reset(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
    }
    if (g_sdlArrow && SDL_GetCursor() != g_sdlArrow.get()) SDL_SetCursor(g_sdlArrow.get());
}

// A game that draws its own pointer hides the system's, but a panel over the game
// (a message box, a dialog) has nothing else to point with, so it shows while one is up.
void ApplyCursor() {
    const bool panel = TopModal() != nullptr;
    const bool shown = g_cursorVisible || panel;
    if (shown != g_pointerShown) {
        g_pointerShown = shown;
        AppendLogLine("BRAMWOLD_POINTER_LOG", "frame " + std::to_string(FramesPresented()) + ": system pointer " +
                                                  (shown ? "shown" : "hidden"));
    }
    // SDL's default would be the window system's root pointer (a cross on a bare X
    // server); a panel takes the arrow whatever the game under it selected.
    if (shown && (g_arrowSelected || panel)) g_pointerCursor = platform::SystemCursor::arrow;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (g_pointerCursor == platform::SystemCursor::arrow) SetSdlArrow();
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    if (g_game.window) SDL_SetWindowGrab(g_game.window, g_grab ? SDL_TRUE : SDL_FALSE);
}

}  // namespace

bool HasGameWindow() { return g_game.window != nullptr; }

void EnsureGameWindow() {
    if (g_game.window || !Desktop() || !platform::EnsureSdlVideo()) return;
    const char* windowed = getenv("BRAMWOLD_WINDOWED");
    bool inWindow = windowed && *windowed == '1';
    Uint32 flags = inWindow ? SDL_WINDOW_RESIZABLE : SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    g_game.window = SDL_CreateWindow(AppName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kScreenWidth,
                                     kScreenHeight, flags);
    if (!g_game.window) {
        fprintf(stderr, "cannot open the game window: %s\n", SDL_GetError());
        return;
    }
    if (!MakeRenderer(g_game, kScreenWidth, kScreenHeight)) {
        fprintf(stderr, "cannot draw in the game window: %s\n", SDL_GetError());
        g_game.Destroy();
        return;
    }
    if (g_panel.window) g_panel.Destroy();
    ApplyCursor();
    Show(g_game, Last().data(), kScreenWidth);
}

HWND PresentTopLevel() { return TopLevel(g_presentWindow); }

void NoteTopLevelShown(HWND hWnd) {
    Window* w = Find(hWnd);
    if (!w || w->kind != Kind::Frame) return;
    // A popup frame without a size takes the whole screen, as the full-screen
    // display mode makes it on Windows.
    if (w->rect.right - w->rect.left <= 0 || w->rect.bottom - w->rect.top <= 0)
        if (w->wnd) w->wnd->MoveWindow(0, 0, kScreenWidth, kScreenHeight);
    if (!g_presentWindow) g_presentWindow = hWnd;
    if (!GetFocus()) ::SetFocus(hWnd);
    EnsureGameWindow();
}

void MarkPanelsDirty() { ++g_panelsDirty; }

std::vector<uint16_t> ComposeScreen() {
    std::vector<uint16_t> screen = Last();
    for (HWND h : Modals())
        if (Find(h)) DrawPanel(h, screen.data(), kScreenWidth, kScreenWidth, kScreenHeight);
    return screen;
}

void HidePanelWindow() {
    if (g_panel.window) g_panel.Destroy();
    g_panelOwner = nullptr;
}

void ShowPanels() {
    if (g_panelsShown == g_panelsDirty) return;
    g_panelsShown = g_panelsDirty;
    if (!Desktop()) return;
    HWND top = TopModal();
    if (!top) {
        HidePanelWindow();
        if (g_game.window) Show(g_game, Last().data(), kScreenWidth);
        return;
    }
    std::vector<uint16_t> screen = ComposeScreen();
    if (g_game.window) {
        Show(g_game, screen.data(), kScreenWidth);
        return;
    }
    // No game window: the panel gets a window of its own.
    if (!platform::EnsureSdlVideo()) return;
    RECT r = ScreenRect(top);
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    if (g_panel.window && (g_panelOwner != top || g_panel.width != w || g_panel.height != h)) g_panel.Destroy();
    if (!g_panel.window) {
        Window* tw = Find(top);
        std::string title = Cp949ToUtf8(tw ? tw->text : "");
        g_panel.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
        if (!g_panel.window || !MakeRenderer(g_panel, w, h)) {
            g_panel.Destroy();
            return;
        }
        g_panelOwner = top;
    }
    g_panelOrigin = POINT{r.left, r.top};
    std::vector<uint16_t> part(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int sx = r.left + x, sy = r.top + y;
            part[static_cast<size_t>(y) * w + x] =
                sx >= 0 && sy >= 0 && sx < kScreenWidth && sy < kScreenHeight ? screen[sy * kScreenWidth + sx] : 0;
        }
    Show(g_panel, part.data(), w);
}

bool SdlToScreen(uint32_t windowId, int x, int y, POINT* out) {
    if (g_panel.window && windowId == g_panel.Id()) {
        *out = POINT{x + g_panelOrigin.x, y + g_panelOrigin.y};
        return true;
    }
    if (windowId == 0 || (g_game.window && windowId == g_game.Id())) {
        *out = POINT{std::clamp(x, 0, kScreenWidth - 1), std::clamp(y, 0, kScreenHeight - 1)};
        return true;
    }
    return false;
}

void HandleWindowEvent(const SDL_Event& e) {
    if (e.type != SDL_WINDOWEVENT) return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
        // The window manager's close button is the system menu's Close.
        if (g_panel.window && e.window.windowID == g_panel.Id()) {
            if (HWND top = TopModal()) PostMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            HWND target = PresentTopLevel();
            if (!Find(target) && AfxGetMainWnd()) target = AfxGetMainWnd()->m_hWnd;
            if (HWND top = TopModal()) target = top;
            if (Find(target)) PostMessage(target, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST: {
        BOOL active = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
        std::vector<HWND> tops;
        ForEachWindow([&](Window& w) {
            if (!w.parent) tops.push_back(w.handle);
        });
        for (HWND h : tops) SendMessage(h, WM_ACTIVATEAPP, static_cast<WPARAM>(active), 0);
        break;
    }
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        g_panelsShown = -1;
        g_game.shown.clear();
        g_panel.shown.clear();
        if (TopModal()) ShowPanels();
        else if (g_game.window) Show(g_game, Last().data(), kScreenWidth);
        break;
    default: break;
    }
}

void PollSdl() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleSdlEvent(e);
}

void WaitInput(DWORD ms) {
    if (ms == 0) return;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, static_cast<int>(ms))) HandleSdlEvent(e);
        return;
    }
    WaitForPost(ms);
}

int WindowSystemFdToPoll() {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_Window* window = g_game.window ? g_game.window : g_panel.window;
    if (!window || !SDL_WasInit(SDL_INIT_VIDEO)) return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display) return -1;
    // Events SDL read already would not make the connection readable again.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    return -1;
#endif
}

void WarpMouse(int x, int y) {
    if (!g_game.window || !g_game.renderer) return;
    int wx = x, wy = y;
    SDL_RenderLogicalToWindow(g_game.renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    SDL_WarpMouseInWindow(g_game.window, wx, wy);
}

void ApplySelectedCursor(bool visible, bool arrow) {
    g_cursorVisible = visible;
    g_arrowSelected = arrow;
    ApplyCursor();
}

void ApplyMouseGrab(bool grab) {
    g_grab = grab;
    ApplyCursor();
}

void ReapplyCursor() { ApplyCursor(); }

void StartProgram() {
    if (platform::IsHeadless()) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (const char* events = getenv("BRAMWOLD_EVENTS"); events && *events) platform::LoadEventsFile(events);
}

}  // namespace platform::core

namespace platform {

bool SystemPointerShown() { return core::g_pointerShown; }

SystemCursor SystemPointerCursor() { return core::g_pointerCursor; }

bool IsHeadless() {
    if (core::g_headless < 0) {
        const char* e = getenv("BRAMWOLD_HEADLESS");
        core::g_headless = e && *e == '1' ? 1 : 0;
    }
    return core::g_headless == 1;
}

void SetHeadless(bool headless) { core::g_headless = headless ? 1 : 0; }

bool EnsureSdlVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (IsHeadless()) setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Ctrl+C and kill keep their usual meaning: no SDL_QUIT from signals.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        fprintf(stderr, "SDL video: %s\n", SDL_GetError());
        return false;
    }
    SDL_DisableScreenSaver();
    if (!core::g_wakeEvent) {
        Uint32 type = SDL_RegisterEvents(1);
        if (type != static_cast<Uint32>(-1)) core::g_wakeEvent = type;
    }
    return true;
}

bool EnsureSdlAudio() {
    if (SDL_WasInit(SDL_INIT_AUDIO)) return true;
    if (IsHeadless()) setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        fprintf(stderr, "SDL audio: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

void Present565(const uint16_t* pixels, int pitchBytes, int width, int height) {
    if (!pixels || pitchBytes <= 0) return;
    int w = std::min(width, core::kScreenWidth), h = std::min(height, core::kScreenHeight);
    core::BeforeNewPicture(w, h);
    if (w == core::kScreenWidth && h == core::kScreenHeight && core::Desktop() &&
        core::PresentToGameWindow(pixels, pitchBytes)) {
        core::NoteFramePresented();
        return;
    }
    core::CopyToLast(pixels, pitchBytes, w, h);
    core::NoteFramePresented();
    if (!core::Desktop()) return;
    core::EnsureGameWindow();
    if (core::TopModal()) {
        core::g_panelsShown = -1;
        core::ShowPanels();
    } else {
        core::Show(core::g_game, core::g_last.data(), core::kScreenWidth);
    }
}

void SetPresentWindow(HWND hWnd) { core::g_presentWindow = hWnd; }

void WakePump() {
    core::WakeDescriptorWait();
    if (core::g_wakeEvent && SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event e{};
        e.type = core::g_wakeEvent;
        SDL_PushEvent(&e);
    }
}

void PresentKept565(const uint16_t* pixels, int pitchBytes, int width, int height) {
    if (!pixels || pitchBytes <= 0) return;
    if (core::Desktop()) {
        Present565(pixels, pitchBytes, width, height);
        return;
    }
    int w = std::min(width, core::kScreenWidth), h = std::min(height, core::kScreenHeight);
    core::BeforeNewPicture(w, h);
    core::g_kept = core::KeptPicture{pixels, pitchBytes, w, h};
    core::NoteFramePresented();
}

void SettlePresented(const uint16_t* memory) {
    if (memory && memory == core::g_kept.pixels) core::SettleKept();
}

const std::vector<uint16_t>& LastPresentedPicture() { return core::Last(); }

SDL_Window* GameSdlWindow() { return core::g_game.window; }

uint64_t GameWindowPicturesSent() { return core::g_game.sent; }

}  // namespace platform

namespace platform::core {

void ResetSdlForTest() {
    g_kept = KeptPicture{};
    std::fill(g_last.begin(), g_last.end(), 0);
    g_presentWindow = nullptr;
    g_panelsShown = -1;
    HidePanelWindow();
    g_game.Destroy();
    g_cursorVisible = true;
    g_arrowSelected = true;
    g_pointerShown = true;
    g_pointerCursor = platform::SystemCursor::none;
    g_grab = false;
}

}  // namespace platform::core
