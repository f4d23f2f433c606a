// Internal seams of the platform core (windows, queue, input, panels). Only the
// core's own .cpp files include this; other modules use Backend.h.
#pragma once

#include "platform/Afx.h"

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event;

namespace platform::core {

// What a window built by the dialog code is, so the default window procedure can
// give it its control behaviour.
enum class Kind { Generic, Frame, View, Dialog, Static, Button, Progress, Icon };

// Reaches the protected parts of CWnd for the message machinery.
struct Access {
    static void SetCurrent(CWnd* w, const MSG* m) { w->m_pCurrentMsg = m; }
    static const MSG* Current(CWnd* w) { return w->m_pCurrentMsg; }
    static LRESULT DefProc(CWnd* w, UINT m, WPARAM wp, LPARAM lp) { return w->DefWindowProc(m, wp, lp); }
    static void PostNcDestroy(CWnd* w) { w->PostNcDestroy(); }
};
// Whether the object is still alive (windows may delete themselves in a handler).
bool IsLiveObject(const CWnd* w);

struct Window {
    HWND handle = nullptr;
    CWnd* wnd = nullptr;  // the object that receives the messages (null once detached)
    std::unique_ptr<CWnd> ownedWnd;  // a control object the platform made itself
    HWND parent = nullptr;
    std::vector<HWND> children;
    Kind kind = Kind::Generic;
    std::string className;
    std::string text;  // CP949
    RECT rect{};       // in the parent's client coordinates (top-level: screen)
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    bool visible = false;
    bool enabled = true;
    bool destroying = false;
    bool isDefault = false;  // default push button
    bool centred = false;    // centred static text
    bool pressed = false;    // a button held down by the mouse
};

// Live windows only: null for a handle that was never made or is destroyed.
Window* Find(HWND hWnd);
// Makes the record of a new window (not yet created: no WM_CREATE).
Window& NewWindow(CWnd* wnd, HWND parent, Kind kind);
// Removes the record of a destroyed window; its handle stops being valid.
void ForgetWindow(HWND hWnd);
// Program start (AfxWinMain): headless set-up and the events file.
void StartProgram();
// Delivers a message to the window's object, as the message thread does it:
// CException pointers thrown by a handler are reported and deleted.
LRESULT Deliver(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The window's position on the 800x600 screen.
RECT ScreenRect(HWND hWnd);
HWND TopLevel(HWND hWnd);
bool IsDescendant(HWND child, HWND ancestor);
void ForEachWindow(const std::function<void(Window&)>& fn);
// The cursor the window class was registered with; null for none or no such class.
HCURSOR ClassCursor(const std::string& className);

// Input messages (keys, mouse, characters from input) go to their own queue,
// which Windows reads after the posted messages.
void PostInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A key or mouse message was taken from the queue: GetKeyState follows it.
void NoteRetrieved(const MSG& msg);
// The cursor position in screen pixels (for MSG::pt).
POINT CursorPos();
// Called when a window's handle is gone, before PostNcDestroy.
void NoteWindowGone(CWnd* wnd);
void KillTimersOf(HWND hWnd);
// The milliseconds of the platform clock (the test clock when it is on).
DWORD Now();
// Milliseconds since the program started (the events file's time base).
DWORD SinceStart();
// True while a test moves the clock by hand: the pump then never blocks.
bool UsesTestClock();
// How long, at most cap, until the next timed line of the events file is due.
DWORD NextEventWait(DWORD cap);

// The modal panels (dialogs and message boxes), innermost last.
void PushModal(HWND dialog);
void PopModal(HWND dialog);
HWND TopModal();
const std::vector<HWND>& Modals();
// Bumped whenever something a panel shows changes.
void MarkPanelsDirty();

// Input sources, polled each time the pump looks for input.
void PollInput();
// Waits up to ms for input or a wake-up.
void WaitInput(DWORD ms);
// Ends the pump's wait on descriptors (WakePump's half that is not SDL's).
void WakeDescriptorWait();
void HandleSdlEvent(const SDL_Event& e);
void PollSdl();
// The window system's connection, where the pump can poll it beside the
// sources' descriptors (X11), after SDL has taken what it already holds;
// -1 where it cannot (no window, another video driver) or when SDL has
// events waiting.
int WindowSystemFdToPoll();
// Waits on the queue's condition for a post from another thread.
void WaitForPost(DWORD ms);
// After an idle pass (wanted: OnIdle asked for more): waits until the time the
// idle handler named with SetIdleWaitUntil, unless a message, input, a source's
// descriptor, a timer or the events file comes first. Forgets that time.
void WaitForIdleDue(bool wanted);
void RegisterObject(const CWnd* w);
void UnregisterObject(const CWnd* w);
void FeedDueEvents();
// A picture was presented: counts the frame and writes the shots waiting for it.
void NoteFramePresented();
// Appends a line (without its newline) to the file the environment variable
// names, for a whole-program run to be checked by; nothing without one.
void AppendLogLine(const char* variable, const std::string& line);
// The pictures presented since the start (or the last reset).
uint64_t FramesPresented();
// True when no input message waits to be taken from the queue.
bool InputQueueEmpty();
void ResetInput();
void ResetEvents();
void ResetMessages();
void ResetPanels();
void ResetSdlForTest();
void ResetRegistry();

// Where input goes: the focus window for keys (the innermost modal panel while
// one is up), the window under the point for the mouse.
HWND KeyTarget();
HWND MouseTarget(POINT screen, POINT* client);

// Keyboard and mouse (Input.cpp).
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr DWORD kDoubleClickMs = 500;      // Windows' double-click time
constexpr int kDoubleClickDistance = 4;    // Windows' double-click square, in pixels
struct KeyInfo {
    const char* name;  // as the events file names it
    int scancode;      // SDL_Scancode
    int keycode;       // SDL_Keycode of a US layout
    int vk;            // Windows virtual key (generic for Shift, Ctrl, Alt)
    int scan;          // PC set-1 scan code
    bool ext;          // extended key (bit 24 of lParam)
};
const KeyInfo* FindKeyByName(const std::string& name);
const KeyInfo* FindKeyByScancode(int scancode);
// The character TranslateMessage makes of a key (US layout), 0 for none.
int CharForKey(int vk, bool shift, bool capsLock, bool ctrl, bool alt);
// Feeds a key as if it came from SDL (event hooks see it first).
void InjectKey(const KeyInfo& key, bool down);
enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp };
// Mouse input at a screen point (800x600 game pixels).
void MouseInput(MouseAction action, int x, int y);
// Text from SDL (fromScript false: ASCII is dropped, its keys typed it) or the events file.
void TextInput(const std::string& utf8, bool fromScript);

// The desktop presentation (Sdl.cpp): the game window and panel windows.
bool HasGameWindow();
void EnsureGameWindow();
void ShowPanels();  // redraws the modal panels on the screen
void HidePanelWindow();
void NoteTopLevelShown(HWND hWnd);
// The screen as shown: the last presented picture with open panels over it.
std::vector<uint16_t> ComposeScreen();
void WarpMouse(int x, int y);
// The top-level window that shows the game (the present window's frame).
HWND PresentTopLevel();
// SDL window coordinates to screen pixels; false for an unknown window.
bool SdlToScreen(uint32_t windowId, int x, int y, POINT* out);
void HandleWindowEvent(const SDL_Event& e);
// What ShowCursor and SetCursor leave: whether the pointer shows, and whether the
// cursor selected is the arrow (the one system pointer drawn here).
void ApplySelectedCursor(bool visible, bool arrow);
// Tells SDL again whether the system pointer shows, and as what: a modal panel opening or closing changes it.
void ReapplyCursor();
void ApplyMouseGrab(bool grab);

// Panel layout and drawing (Panel.cpp), in 800x600 screen pixels.
void DrawPanel(HWND dialog, uint16_t* pixels, int pitchPixels, int width, int height);
void DrawText565(uint16_t* pixels, int pitchPixels, int width, int height, const RECT& box, const std::string& utf8,
                 uint16_t colour, bool centre, bool wrap);
int TextWidth(const std::string& utf8);

// Dialog templates from resources/ (Resources.cpp).
struct ControlTemplate {
    Kind kind = Kind::Static;
    int id = -1;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    bool isDefault = false;
    bool centred = false;
    std::string text;  // UTF-8
};
struct DialogTemplate {
    UINT id = 0;
    std::string program;  // "*" for every program
    int cx = 0, cy = 0;   // dialog units
    std::string caption;  // UTF-8
    std::vector<ControlTemplate> controls;
};
const DialogTemplate* FindDialogTemplate(UINT id);
// Dialog units to screen pixels.
int DialogUnitsX(int du);
int DialogUnitsY(int du);
constexpr int kCaptionHeight = 20;
constexpr int kPanelLineHeight = 13;  // a line of panel text (12-pixel font)

// The application's name for message box captions.
std::string AppName();

}  // namespace platform::core
