// Keyboard and mouse: SDL events (and scripted ones) become the window messages
// Windows would send, with set-1 scan codes, virtual keys, WM_CHAR from
// TranslateMessage, CS_DBLCLKS double-clicks, and the cursor calls.
#include "platform/Backend.h"
#include "platform/Core.h"
#include "platform/Headless.h"
#include "platform/Text.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::core {
namespace {

// The keys Windows knows, by SDL scan code: virtual key, set-1 scan code, extended.
const KeyInfo kKeys[] = {
    {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE, 0x01, false},
    {"1", SDL_SCANCODE_1, SDLK_1, '1', 0x02, false},
    {"2", SDL_SCANCODE_2, SDLK_2, '2', 0x03, false},
    {"3", SDL_SCANCODE_3, SDLK_3, '3', 0x04, false},
    {"4", SDL_SCANCODE_4, SDLK_4, '4', 0x05, false},
    {"5", SDL_SCANCODE_5, SDLK_5, '5', 0x06, false},
    {"6", SDL_SCANCODE_6, SDLK_6, '6', 0x07, false},
    {"7", SDL_SCANCODE_7, SDLK_7, '7', 0x08, false},
    {"8", SDL_SCANCODE_8, SDLK_8, '8', 0x09, false},
    {"9", SDL_SCANCODE_9, SDLK_9, '9', 0x0A, false},
    {"0", SDL_SCANCODE_0, SDLK_0, '0', 0x0B, false},
    {"Minus", SDL_SCANCODE_MINUS, SDLK_MINUS, 0xBD, 0x0C, false},
    {"Equals", SDL_SCANCODE_EQUALS, SDLK_EQUALS, 0xBB, 0x0D, false},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK, 0x0E, false},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB, 0x0F, false},
    {"Q", SDL_SCANCODE_Q, SDLK_q, 'Q', 0x10, false},
    {"W", SDL_SCANCODE_W, SDLK_w, 'W', 0x11, false},
    {"E", SDL_SCANCODE_E, SDLK_e, 'E', 0x12, false},
    {"R", SDL_SCANCODE_R, SDLK_r, 'R', 0x13, false},
    {"T", SDL_SCANCODE_T, SDLK_t, 'T', 0x14, false},
    {"Y", SDL_SCANCODE_Y, SDLK_y, 'Y', 0x15, false},
    {"U", SDL_SCANCODE_U, SDLK_u, 'U', 0x16, false},
    {"I", SDL_SCANCODE_I, SDLK_i, 'I', 0x17, false},
    {"O", SDL_SCANCODE_O, SDLK_o, 'O', 0x18, false},
    {"P", SDL_SCANCODE_P, SDLK_p, 'P', 0x19, false},
    {"LeftBracket", SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0xDB, 0x1A, false},
    {"RightBracket", SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0xDD, 0x1B, false},
    {"Return", SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN, 0x1C, false},
    {"LCtrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL, 0x1D, false},
    {"A", SDL_SCANCODE_A, SDLK_a, 'A', 0x1E, false},
    {"S", SDL_SCANCODE_S, SDLK_s, 'S', 0x1F, false},
    {"D", SDL_SCANCODE_D, SDLK_d, 'D', 0x20, false},
    {"F", SDL_SCANCODE_F, SDLK_f, 'F', 0x21, false},
    {"G", SDL_SCANCODE_G, SDLK_g, 'G', 0x22, false},
    {"H", SDL_SCANCODE_H, SDLK_h, 'H', 0x23, false},
    {"J", SDL_SCANCODE_J, SDLK_j, 'J', 0x24, false},
    {"K", SDL_SCANCODE_K, SDLK_k, 'K', 0x25, false},
    {"L", SDL_SCANCODE_L, SDLK_l, 'L', 0x26, false},
    {"Semicolon", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, 0xBA, 0x27, false},
    {"Apostrophe", SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, 0xDE, 0x28, false},
    {"Grave", SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 0xC0, 0x29, false},
    {"LShift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_SHIFT, 0x2A, false},
    {"Backslash", SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 0xDC, 0x2B, false},
    {"Z", SDL_SCANCODE_Z, SDLK_z, 'Z', 0x2C, false},
    {"X", SDL_SCANCODE_X, SDLK_x, 'X', 0x2D, false},
    {"C", SDL_SCANCODE_C, SDLK_c, 'C', 0x2E, false},
    {"V", SDL_SCANCODE_V, SDLK_v, 'V', 0x2F, false},
    {"B", SDL_SCANCODE_B, SDLK_b, 'B', 0x30, false},
    {"N", SDL_SCANCODE_N, SDLK_n, 'N', 0x31, false},
    {"M", SDL_SCANCODE_M, SDLK_m, 'M', 0x32, false},
    {"Comma", SDL_SCANCODE_COMMA, SDLK_COMMA, 0xBC, 0x33, false},
    {"Period", SDL_SCANCODE_PERIOD, SDLK_PERIOD, 0xBE, 0x34, false},
    {"Slash", SDL_SCANCODE_SLASH, SDLK_SLASH, 0xBF, 0x35, false},
    {"RShift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT, 0x36, false},
    {"KpMultiply", SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {"LAlt", SDL_SCANCODE_LALT, SDLK_LALT, VK_MENU, 0x38, false},
    {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE, 0x39, false},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {"F1", SDL_SCANCODE_F1, SDLK_F1, VK_F1, 0x3B, false},
    {"F2", SDL_SCANCODE_F2, SDLK_F2, VK_F2, 0x3C, false},
    {"F3", SDL_SCANCODE_F3, SDLK_F3, VK_F3, 0x3D, false},
    {"F4", SDL_SCANCODE_F4, SDLK_F4, VK_F4, 0x3E, false},
    {"F5", SDL_SCANCODE_F5, SDLK_F5, VK_F5, 0x3F, false},
    {"F6", SDL_SCANCODE_F6, SDLK_F6, VK_F6, 0x40, false},
    {"F7", SDL_SCANCODE_F7, SDLK_F7, VK_F7, 0x41, false},
    {"F8", SDL_SCANCODE_F8, SDLK_F8, VK_F8, 0x42, false},
    {"F9", SDL_SCANCODE_F9, SDLK_F9, VK_F9, 0x43, false},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, VK_F10, 0x44, false},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, VK_NUMLOCK, 0x45, true},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, VK_SCROLL, 0x46, false},
    {"Kp7", SDL_SCANCODE_KP_7, SDLK_KP_7, VK_NUMPAD0 + 7, 0x47, false},
    {"Kp8", SDL_SCANCODE_KP_8, SDLK_KP_8, VK_NUMPAD0 + 8, 0x48, false},
    {"Kp9", SDL_SCANCODE_KP_9, SDLK_KP_9, VK_NUMPAD0 + 9, 0x49, false},
    {"KpMinus", SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, VK_SUBTRACT, 0x4A, false},
    {"Kp4", SDL_SCANCODE_KP_4, SDLK_KP_4, VK_NUMPAD0 + 4, 0x4B, false},
    {"Kp5", SDL_SCANCODE_KP_5, SDLK_KP_5, VK_NUMPAD0 + 5, 0x4C, false},
    {"Kp6", SDL_SCANCODE_KP_6, SDLK_KP_6, VK_NUMPAD0 + 6, 0x4D, false},
    {"KpPlus", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, VK_ADD, 0x4E, false},
    {"Kp1", SDL_SCANCODE_KP_1, SDLK_KP_1, VK_NUMPAD0 + 1, 0x4F, false},
    {"Kp2", SDL_SCANCODE_KP_2, SDLK_KP_2, VK_NUMPAD0 + 2, 0x50, false},
    {"Kp3", SDL_SCANCODE_KP_3, SDLK_KP_3, VK_NUMPAD0 + 3, 0x51, false},
    {"Kp0", SDL_SCANCODE_KP_0, SDLK_KP_0, VK_NUMPAD0, 0x52, false},
    {"KpPeriod", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, VK_DECIMAL, 0x53, false},
    {"F11", SDL_SCANCODE_F11, SDLK_F11, VK_F11, 0x57, false},
    {"F12", SDL_SCANCODE_F12, SDLK_F12, VK_F12, 0x58, false},
    {"KpEnter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN, 0x1C, true},
    {"RCtrl", SDL_SCANCODE_RCTRL, SDLK_RCTRL, VK_CONTROL, 0x1D, true},
    {"KpDivide", SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, VK_DIVIDE, 0x35, true},
    {"PrintScreen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, VK_SNAPSHOT, 0x37, true},
    {"RAlt", SDL_SCANCODE_RALT, SDLK_RALT, VK_MENU, 0x38, true},
    {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, VK_PAUSE, 0x45, false},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, VK_HOME, 0x47, true},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, VK_UP, 0x48, true},
    {"PageUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, VK_PRIOR, 0x49, true},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT, 0x4B, true},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT, 0x4D, true},
    {"End", SDL_SCANCODE_END, SDLK_END, VK_END, 0x4F, true},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN, 0x50, true},
    {"PageDown", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, VK_NEXT, 0x51, true},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, VK_INSERT, 0x52, true},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE, 0x53, true},
    {"LGui", SDL_SCANCODE_LGUI, SDLK_LGUI, VK_LWIN, 0x5B, true},
    {"RGui", SDL_SCANCODE_RGUI, SDLK_RGUI, VK_RWIN, 0x5C, true},
    {"Menu", SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, VK_APPS, 0x5D, true},
    // Korean keyboards: the Hangul/English and Hanja keys.
    {"Hangul", SDL_SCANCODE_LANG1, SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_LANG1), VK_HANGUL, 0x72, true},
    {"Hanja", SDL_SCANCODE_LANG2, SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_LANG2), VK_HANJA, 0x71, true},
};

// Other names the events file accepts.
const struct {
    // Matched without regard to case. The name beside it has to be one of those in kKeys, because
    // FindKeyByName swaps it in and then searches that table.
    const char* alias;
    const char* name;
} kAliases[] = {{"Enter", "Return"}, {"Esc", "Escape"}, {"PgUp", "PageUp"}, {"PgDn", "PageDown"},
                {"Ins", "Insert"},   {"Del", "Delete"}, {"Ctrl", "LCtrl"},  {"Alt", "LAlt"},
                {"Shift", "LShift"}};

// Two views of the keyboard, indexed by virtual key. The g_async pair changes as soon as an event
// arrives. The g_sync pair changes only when NoteRetrieved sees the message, so it matches the
// point the program has reached in its queue.
bool g_async[256];
bool g_asyncToggle[256];
bool g_sync[256];
bool g_syncToggle[256];

// In screen coordinates. MouseInput and ClipCursor keep it inside the screen, or inside g_clip
// while g_clipped is set.
POINT g_cursor{400, 300};
// A counter, not a flag: the cursor shows while it is 0 or more, so two hides need two shows.
int g_showCount = 0;
// The same value LoadCursor builds for resource id 32512, so the comparison with the arrow in
// ApplyCursorState holds before any SetCursor call.
HCURSOR g_cursorHandle = reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x20000 + 32512));
bool g_clipped = false;
RECT g_clip{0, 0, kScreenWidth, kScreenHeight};

// The last plain press, kept so that the next one can be judged a double-click. A double-click
// disarms it; a release or a move leaves it as it is.
struct ClickMemory {
    bool armed = false;
    UINT button = 0;
    HWND hwnd = nullptr;
    DWORD time = 0;
    POINT pt{};
} g_click;

// The control a mouse press went to: the button gets its release even when the
// cursor has left it meanwhile (Windows' capture by a pressed button).
HWND g_captured = nullptr;

// Ids only grow. ResetInput empties the hook list but does not restart the count, so an id kept
// from before a reset cannot remove a newer hook.
int g_nextHookId = 1;
std::vector<std::pair<int, SdlEventHook>> g_hooks;
TextInputHandler g_textHandler;

// Ask with the sided key for Shift, Ctrl and Alt when the side matters; the generic entry is true
// while either side is down.
bool IsDown(int vk) { return vk >= 0 && vk < 256 && g_async[vk]; }

// Ignores keys outside 0 to 255. For a modifier, pass the sided key and call
// UpdateGenericModifiers afterwards, or the generic entry goes stale.
void SetAsync(int vk, bool down) {
    if (vk < 0 || vk >= 256) return;
    // The toggle flips only when the key goes from up to down, so auto-repeat of a held Caps Lock
    // does not switch it back and forth.
    if (down && !g_async[vk]) g_asyncToggle[vk] = !g_asyncToggle[vk];
    g_async[vk] = down;
}

// The left/right virtual key of a generic modifier, from its scan code.
int SidedKey(int vk, int scan, bool ext) {
    // Neither Shift key has the extended bit, so the scan code tells them apart: 0x36 is right,
    // anything else left. Ctrl and Alt share one scan code per pair and differ by that bit. The
    // result 0 means the key is no sided modifier, and callers then use vk itself.
    if (vk == VK_SHIFT) return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    if (vk == VK_CONTROL) return ext ? VK_RCONTROL : VK_LCONTROL;
    if (vk == VK_MENU) return ext ? VK_RMENU : VK_LMENU;
    return 0;
}

// Derives the generic keys from both sides instead of copying the last event: with both Shifts
// held, releasing the left one leaves VK_SHIFT down.
void UpdateGenericModifiers(bool* state) {
    state[VK_SHIFT] = state[VK_LSHIFT] || state[VK_RSHIFT];
    state[VK_CONTROL] = state[VK_LCONTROL] || state[VK_RCONTROL];
    state[VK_MENU] = state[VK_LMENU] || state[VK_RMENU];
}

// Built from the tracked state rather than asked from SDL, so injected keys carry the modifiers
// that earlier injected keys set.
SDL_Keymod ModState() {
    int m = 0;
    if (g_async[VK_LSHIFT]) m |= KMOD_LSHIFT;
    if (g_async[VK_RSHIFT]) m |= KMOD_RSHIFT;
    if (g_async[VK_LCONTROL]) m |= KMOD_LCTRL;
    if (g_async[VK_RCONTROL]) m |= KMOD_RCTRL;
    if (g_async[VK_LMENU]) m |= KMOD_LALT;
    if (g_async[VK_RMENU]) m |= KMOD_RALT;
    if (g_asyncToggle[VK_CAPITAL]) m |= KMOD_CAPS;
    if (g_asyncToggle[VK_NUMLOCK]) m |= KMOD_NUM;
    return static_cast<SDL_Keymod>(m);
}

// The window that receives input when no modal panel is up: the window that
// shows the game, else the main window, else any shown top-level window.
HWND InputWindow() {
    // Find guards against a handle whose window is gone; the search then falls through to the main
    // window.
    if (HWND h = PresentTopLevel(); Find(h)) return h;
    if (CWnd* main = AfxGetMainWnd(); main && Find(main->m_hWnd)) return main->m_hWnd;
    HWND found = nullptr;
    ForEachWindow([&](Window& w) {
        // Keeps the first match; the walk goes on, but later windows no longer change the result.
        if (!found && !w.parent && w.visible) found = w.handle;
    });
    return found;
}

// Recurses into the child under the point and returns the window itself when no child is hit. It
// does not test whether the point lies in the starting window, so a point outside still yields h.
// Hidden children are skipped together with their descendants.
HWND DeepestChildAt(HWND h, POINT pt) {
    Window* w = Find(h);
    if (!w) return nullptr;
    // Goes from last to first, so the later of two overlapping siblings wins.
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = Find(*it);
        if (!c || !c->visible) continue;
        RECT r = ScreenRect(*it);
        if (PtInRect(&r, pt)) return DeepestChildAt(*it, pt);
    }
    return h;
}

// Turns one SDL key event into one posted key message: find the table entry, adjust the virtual
// key to layout and Num Lock, update the g_async state, then build lParam. Keys missing from kKeys
// are dropped. The scan code in the message stays that of the physical key even when the layout
// changes the letter.
void KeyEvent(const SDL_KeyboardEvent& e) {
    const KeyInfo* k = FindKeyByScancode(e.keysym.scancode);
    if (!k) return;
    bool down = e.type == SDL_KEYDOWN;
    int vk = k->vk;
    // Letters and digits follow the desktop's layout, as Windows' do.
    if (e.keysym.sym >= 'a' && e.keysym.sym <= 'z') vk = static_cast<int>(e.keysym.sym - 'a' + 'A');
    else if (e.keysym.sym >= '0' && e.keysym.sym <= '9' && k->vk >= '0' && k->vk <= '9') vk = static_cast<int>(e.keysym.sym);
    // The keypad gives navigation keys while Num Lock is off.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9 && !g_asyncToggle[VK_NUMLOCK]) {
        // Indexed by keypad digit: keypad 7 gives nav[7], VK_HOME. The extended bit still comes
        // from the keypad entry and stays clear, which distinguishes it from the separate Home
        // key.
        static const int nav[10] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT, VK_CLEAR, VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR};
        vk = nav[vk - VK_NUMPAD0];
    } else if (vk == VK_DECIMAL && !g_asyncToggle[VK_NUMLOCK]) {
        vk = VK_DELETE;
    }
    // AltGr of layouts that have one is Ctrl+Alt on Windows: a left Ctrl comes with it.
    bool altGr = k->scancode == SDL_SCANCODE_RALT && e.keysym.sym == SDLK_MODE;
    // The Ctrl press is handled first, so Ctrl already counts as down when the Alt below is
    // processed; that makes the Alt a WM_KEYDOWN and not a WM_SYSKEYDOWN. The check on VK_LCONTROL
    // avoids a second press when Ctrl is already held. The recursion ends at once, since the
    // made-up event is no AltGr.
    if (altGr && down && !e.repeat && !g_async[VK_LCONTROL]) {
        SDL_Event ctrl{};
        ctrl.type = SDL_KEYDOWN;
        ctrl.key.type = SDL_KEYDOWN;
        ctrl.key.keysym.scancode = SDL_SCANCODE_LCTRL;
        ctrl.key.keysym.sym = SDLK_LCTRL;
        KeyEvent(ctrl.key);
    }

    // Read before the state changes below; afterwards it would only repeat the new state.
    bool wasDown = IsDown(vk);
    int sided = SidedKey(vk, k->scan, k->ext);
    // Kept because releasing Alt clears VK_MENU before the message is built. With the old value,
    // the release of a lone Alt still goes out as WM_SYSKEYUP.
    bool altBefore = g_async[VK_MENU];
    if (sided) {
        SetAsync(sided, down);
        UpdateGenericModifiers(g_async);
    } else {
        SetAsync(vk, down);
    }
    bool ctrl = g_async[VK_CONTROL];
    bool alt = down ? g_async[VK_MENU] : altBefore;
    // Alt without Ctrl makes a system key, and so does F10 without Ctrl. Ctrl+Alt together gives
    // ordinary key messages.
    bool sys = (alt && !ctrl) || (vk == VK_F10 && !ctrl);

    // Bit layout: repeat count 1 in the low word, scan code from bit 16, extended at 24, Alt at
    // 29, previously down at 30, release at 31. The Up arrow (scan 0x48, extended) gives
    // 0x01480001 on its first press and 0xC1480001 on release.
    LPARAM lp = 1 | (static_cast<LPARAM>(k->scan) << 16);
    if (k->ext) lp |= 1L << 24;
    if (alt) lp |= 1L << 29;
    if (!down || e.repeat || wasDown) lp |= 1L << 30;
    if (!down) lp |= static_cast<LPARAM>(1UL << 31);
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    // The cast through DWORD keeps just the low 32 bits, whatever the width of LPARAM.
    PostInput(KeyTarget(), msg, static_cast<WPARAM>(vk), static_cast<LPARAM>(static_cast<DWORD>(lp)));

    // Ctrl is released after Alt, the reverse of the press. While the Alt release was handled Ctrl
    // still counted as down, so it went out as WM_KEYUP to match its WM_KEYDOWN.
    if (altGr && !down && g_async[VK_LCONTROL]) {
        SDL_Event ctrl{};
        ctrl.type = SDL_KEYUP;
        ctrl.key.type = SDL_KEYUP;
        ctrl.key.keysym.scancode = SDL_SCANCODE_LCTRL;
        ctrl.key.keysym.sym = SDLK_LCTRL;
        KeyEvent(ctrl.key);
    }
}

// Indexed by the digit's value, not by its place on the keyboard: entry 0 is ')' and entry 1 is
// '!'.
const char kShiftedDigits[] = ")!@#$%^&*(";

// Records a key that a hook consumed without posting anything. Only the g_async state changes;
// g_sync follows retrieved messages and this key has none.
void TrackTakenKey(const SDL_KeyboardEvent& e) {
    const KeyInfo* k = FindKeyByScancode(e.keysym.scancode);
    if (!k) return;
    int sided = SidedKey(k->vk, k->scan, k->ext);
    SetAsync(sided ? sided : k->vk, e.type == SDL_KEYDOWN);
    if (sided) UpdateGenericModifiers(g_async);
}

// Posts one WM_CHAR per byte, so a Korean character arrives as two messages, lead byte first. The
// target is fetched once to keep both halves in the same window. Reading the bytes as unsigned
// keeps values from 0x80 up from turning negative.
void PostChars(const std::string& cp949) {
    HWND target = KeyTarget();
    for (unsigned char c : cp949) PostInput(target, WM_CHAR, c, 1);
}

}  // namespace

// The character a key press yields, or 0 for none. Punctuation follows the US layout. Without
// Ctrl, alt has no effect on the result.
int CharForKey(int vk, bool shift, bool capsLock, bool ctrl, bool alt) {
    if (ctrl && alt) return 0;
    if (ctrl) {
        // Ctrl with a letter gives the control codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3.
        if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 1;
        if (vk == VK_BACK) return 0x7F;
        if (vk == VK_RETURN) return 0x0A;
        if (vk == VK_ESCAPE) return 0;
        if (vk == 0xDB) return 0x1B;
        if (vk == 0xDC) return 0x1C;
        if (vk == 0xDD) return 0x1D;
        if (vk == VK_SPACE) return ' ';
        return 0;
    }
    switch (vk) {
    case VK_BACK: return 8;
    case VK_TAB: return 9;
    case VK_RETURN: return 13;
    case VK_ESCAPE: return 27;
    case VK_SPACE: return ' ';
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    default: break;
    }
    // Shift and Caps Lock cancel each other: either one alone gives a capital, both together a
    // small letter.
    if (vk >= 'A' && vk <= 'Z') return (shift != capsLock) ? vk : vk - 'A' + 'a';
    if (vk >= '0' && vk <= '9') return shift ? kShiftedDigits[vk - '0'] : vk;
    // Reached only for keypad digits that are still VK_NUMPAD codes; with Num Lock off, KeyEvent
    // has already turned them into navigation keys.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD0 + 9) return '0' + (vk - VK_NUMPAD0);
    static const struct {
        int vk;
        char plain, shifted;
    } oem[] = {{0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
               {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
               {0xDE, '\'', '"'}};
    for (const auto& o : oem)
        if (o.vk == vk) return shift ? o.shifted : o.plain;
    return 0;
}

// Returns null for a key the table lacks. The pointer refers to the static table and stays valid,
// so callers need not copy the entry.
const KeyInfo* FindKeyByScancode(int scancode) {
    for (const KeyInfo& k : kKeys)
        if (k.scancode == scancode) return &k;
    return nullptr;
}

// Ignores case and resolves aliases first: "esc" becomes "Escape" and then finds its entry.
// Returns null for an unknown name.
const KeyInfo* FindKeyByName(const std::string& name) {
    std::string n = name;
    for (const auto& a : kAliases)
        if (strcasecmp(a.alias, name.c_str()) == 0) n = a.name;
    for (const KeyInfo& k : kKeys)
        if (strcasecmp(k.name, n.c_str()) == 0) return &k;
    return nullptr;
}

// Builds the event a real key would cause and sends it through HandleSdlEvent, so hooks see
// scripted keys too and the state is updated on the same path.
void InjectKey(const KeyInfo& key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.type = e.type;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    int sided = SidedKey(key.vk, key.scan, key.ext);
    // A press of a key that is already down counts as auto-repeat. Modifiers are looked up by
    // side, so pressing the right Shift while the left is held is not a repeat.
    e.key.repeat = down && IsDown(sided ? sided : key.vk) ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(key.scancode);
    e.key.keysym.sym = key.keycode;
    e.key.keysym.mod = static_cast<Uint16>(ModState());
    e.key.timestamp = SDL_GetTicks();
    HandleSdlEvent(e);
}

// Takes screen coordinates. Moves the cursor, updates the button state, picks the target window
// and posts one message. The cursor and button state change even when no window is there to
// receive the message.
void MouseInput(MouseAction action, int x, int y) {
    // The right and bottom edges of a RECT are exclusive, hence the - 1: a right edge of 800 lets
    // the cursor reach 799.
    int lo = g_clipped ? g_clip.left : 0, hi = g_clipped ? g_clip.right - 1 : kScreenWidth - 1;
    int top = g_clipped ? g_clip.top : 0, bottom = g_clipped ? g_clip.bottom - 1 : kScreenHeight - 1;
    g_cursor.x = std::clamp(x, lo, hi);
    g_cursor.y = std::clamp(y, top, bottom);
    UINT button = 0;
    bool down = false;
    switch (action) {
    case MouseAction::LeftDown: button = VK_LBUTTON; down = true; break;
    case MouseAction::LeftUp: button = VK_LBUTTON; break;
    case MouseAction::RightDown: button = VK_RBUTTON; down = true; break;
    case MouseAction::RightUp: button = VK_RBUTTON; break;
    case MouseAction::Move: break;
    }
    // Done before the flags are built, so a press carries its own MK_ bit and a release no longer
    // does.
    if (button) SetAsync(static_cast<int>(button), down);

    POINT client{};
    HWND target = MouseTarget(g_cursor, &client);
    // The capture counts only while its window still exists; otherwise the window under the cursor
    // stays the target. The position is worked out again relative to the captured window and may
    // be negative or beyond its size.
    if (g_captured && Find(g_captured)) {
        target = g_captured;
        RECT r = ScreenRect(target);
        client = POINT{g_cursor.x - r.left, g_cursor.y - r.top};
    }
    if (!target) return;
    WPARAM flags = 0;
    if (g_async[VK_LBUTTON]) flags |= MK_LBUTTON;
    if (g_async[VK_RBUTTON]) flags |= MK_RBUTTON;
    if (g_async[VK_SHIFT]) flags |= MK_SHIFT;
    if (g_async[VK_CONTROL]) flags |= MK_CONTROL;
    // Each coordinate is packed into 16 bits, so -5 becomes 0xFFFB; the receiver must read the
    // halves as signed to get it back.
    LPARAM lp = MAKELPARAM(client.x, client.y);

    if (action == MouseAction::Move) {
        PostInput(target, WM_MOUSEMOVE, flags, lp);
        return;
    }
    bool left = button == VK_LBUTTON;
    if (!down) {
        PostInput(target, left ? WM_LBUTTONUP : WM_RBUTTONUP, flags, lp);
        // The capture lasts until both buttons are up, so releasing one while the other is held
        // does not end it.
        if (!g_async[VK_LBUTTON] && !g_async[VK_RBUTTON]) g_captured = nullptr;
        return;
    }
    Window* tw = Find(target);
    // Other kinds of window take no capture: their release goes to whatever lies under the cursor
    // at that time.
    if (tw && (tw->kind == Kind::Button)) g_captured = target;
    // CS_DBLCLKS: a second press of the same button on the same window, soon
    // enough and close enough, arrives as a double-click instead of a press.
    DWORD now = Now();
    // The unsigned difference stays right when the clock wraps around. Buttons are left out, so
    // fast clicks on one arrive as separate presses and none is lost as a double-click.
    bool dbl = g_click.armed && g_click.button == button && g_click.hwnd == target &&
               now - g_click.time <= kDoubleClickMs && std::abs(g_cursor.x - g_click.pt.x) <= kDoubleClickDistance / 2 &&
               std::abs(g_cursor.y - g_click.pt.y) <= kDoubleClickDistance / 2 && !(tw && tw->kind == Kind::Button);
    if (dbl) {
        // Disarmed so that a quick third press is a plain press again; that press arms the memory
        // for a fourth.
        g_click.armed = false;
        PostInput(target, left ? WM_LBUTTONDBLCLK : WM_RBUTTONDBLCLK, flags, lp);
    } else {
        g_click = ClickMemory{true, button, target, now, g_cursor};
        PostInput(target, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, flags, lp);
    }
}

// Takes UTF-8 text. fromScript marks text that no key events accompany, so its ASCII has to be
// posted here.
void TextInput(const std::string& utf8, bool fromScript) {
    // A scripted line that mixes ASCII and Korean goes to the input method whole: its
    // ASCII posted as WM_CHAR would arrive after the Korean, which the input method
    // hands over at once ("/이동" would become "이동/").
    if (fromScript && g_textHandler &&
        std::any_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        // The handler gets the raw UTF-8, not CP949.
        g_textHandler(utf8.c_str());
        return;
    }
    // ASCII typed on the keyboard already came as WM_CHAR from its keys.
    std::string run;
    // Hands over the collected non-ASCII run: to the handler if one is set, else as CP949 bytes by
    // WM_CHAR. An empty run does nothing, so calling it before each ASCII byte is fine.
    auto flush = [&] {
        if (run.empty()) return;
        if (g_textHandler) g_textHandler(run.c_str());
        else PostChars(Utf8ToCp949(run));
        run.clear();
    };
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Every byte of a multi-byte UTF-8 character is 0x80 or more, so this split never cuts one
        // apart. Flushing first keeps the order: without a handler, scripted "a가b" posts 'a', the
        // two CP949 bytes of 가, then 'b'. The same text from the keyboard posts only the two
        // middle bytes.
        if (c < 0x80) {
            flush();
            if (fromScript) PostInput(KeyTarget(), WM_CHAR, c, 1);
        } else {
            run.push_back(static_cast<char>(c));
        }
    }
    flush();
}

void HandleSdlEvent(const SDL_Event& e) {
    // Works on a copy, because a hook may add or remove hooks while it runs. Such a change takes
    // effect from the next event: a hook removed meanwhile can still be called for this one. Hooks
    // run in the order they were added, and the first to return true ends the handling.
    std::vector<std::pair<int, SdlEventHook>> hooks = g_hooks;
    for (auto& [id, hook] : hooks)
        if (hook && hook(e)) {
            // A key the input method took is still down or up on the keyboard.
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) TrackTakenKey(e.key);
            return;
        }
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        KeyEvent(e.key);
        break;
    case SDL_TEXTINPUT: TextInput(e.text.text, false); break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        POINT pt{};
        int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        Uint32 win = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
        // An event whose position cannot be mapped to the screen is dropped, leaving cursor and
        // button state as they were.
        if (!SdlToScreen(win, x, y, &pt)) break;
        if (e.type == SDL_MOUSEMOTION) {
            MouseInput(MouseAction::Move, pt.x, pt.y);
        } else if (e.button.button == SDL_BUTTON_LEFT || e.button.button == SDL_BUTTON_RIGHT) {
            bool left = e.button.button == SDL_BUTTON_LEFT;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            MouseInput(left ? (down ? MouseAction::LeftDown : MouseAction::LeftUp)
                            : (down ? MouseAction::RightDown : MouseAction::RightUp),
                       pt.x, pt.y);
        }
        break;
    }
    default: HandleWindowEvent(e); break;
    }
}

// Brings the g_sync state up to date with a message taken from the queue. It must see a key
// message before TranslateMessage does, since that reads Shift, Ctrl and Caps Lock from here.
void NoteRetrieved(const MSG& m) {
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
        int vk = static_cast<int>(m.wParam & 0xFF);
        int scan = static_cast<int>((m.lParam >> 16) & 0xFF);
        bool ext = (m.lParam >> 24) & 1;
        // The message holds only the generic modifier, so the side is recovered from the scan code
        // and extended bit that KeyEvent packed into lParam.
        int sided = SidedKey(vk, scan, ext);
        int key = sided ? sided : vk;
        // As in SetAsync, only the change from up to down flips the toggle. The mask above keeps
        // the index below 256.
        if (down && !g_sync[key]) g_syncToggle[key] = !g_syncToggle[key];
        g_sync[key] = down;
        if (sided) UpdateGenericModifiers(g_sync);
        break;
    }
    case WM_LBUTTONDOWN:
    // A double-click message stands in for the second press, so it has to count as button down as
    // well.
    case WM_LBUTTONDBLCLK: g_sync[VK_LBUTTON] = true; break;
    case WM_LBUTTONUP: g_sync[VK_LBUTTON] = false; break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: g_sync[VK_RBUTTON] = true; break;
    case WM_RBUTTONUP: g_sync[VK_RBUTTON] = false; break;
    default: break;
    }
}

POINT CursorPos() { return g_cursor; }

// A modal panel comes before the focus window, so keys cannot reach the windows behind it. With no
// focus, the frame's active view is preferred to the frame itself. The result can be null when no
// window is available.
HWND KeyTarget() {
    if (HWND modal = TopModal()) return modal;
    if (HWND f = GetFocus()) return f;
    HWND top = InputWindow();
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(top)); frame && frame->m_pActiveView)
        return frame->m_pActiveView->m_hWnd;
    return top;
}

// Searches only within the top modal panel while one is up, so nothing behind it gets the mouse. A
// point outside the panel still goes to the panel. client may be null if the caller does not need
// the position.
HWND MouseTarget(POINT screen, POINT* client) {
    HWND base = TopModal() ? TopModal() : InputWindow();
    HWND h = DeepestChildAt(base, screen);
    if (!h) return nullptr;
    Window* w = Find(h);
    // A panel's disabled controls and its static texts leave the click to the panel.
    if (TopModal() && w && (w->kind != Kind::Button || !w->enabled)) h = base;
    // Taken after the possible switch to the panel, so the position is relative to the window that
    // really gets the message.
    RECT r = ScreenRect(h);
    if (client) *client = POINT{screen.x - r.left, screen.y - r.top};
    return h;
}

// Puts the input state back to its start values and drops every hook and the text handler; whoever
// needs them must register again. It does not touch the mouse grab or the visible cursor.
void ResetInput() {
    memset(g_async, 0, sizeof g_async);
    memset(g_asyncToggle, 0, sizeof g_asyncToggle);
    memset(g_sync, 0, sizeof g_sync);
    memset(g_syncToggle, 0, sizeof g_syncToggle);
    g_cursor = POINT{400, 300};
    g_showCount = 0;
    g_cursorHandle = LoadCursor(nullptr, IDC_ARROW);
    g_clipped = false;
    g_clip = RECT{0, 0, kScreenWidth, kScreenHeight};
    g_click = ClickMemory{};
    g_captured = nullptr;
    g_hooks.clear();
    g_textHandler = nullptr;
}

}  // namespace platform::core

using namespace platform::core;

// ---- Win32 ---------------------------------------------------------------------------

BOOL TranslateMessage(const MSG* pMsg) {
    // Any other message gives FALSE. A key press gives TRUE even if it yields no character, as
    // with an arrow key.
    if (!pMsg || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN)) return FALSE;
    // Uses the state as of the retrieved message, not the live one: if Shift was released since, a
    // letter typed with it still comes out as a capital.
    int c = CharForKey(static_cast<int>(pMsg->wParam & 0xFF), g_sync[VK_SHIFT], g_syncToggle[VK_CAPITAL],
                       g_sync[VK_CONTROL], pMsg->message == WM_SYSKEYDOWN ? false : g_sync[VK_MENU]);
    // The character keeps the lParam of its key press, so scan code and repeat bits reach the
    // receiver.
    if (c > 0) PostMessage(pMsg->hwnd, pMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR, static_cast<WPARAM>(c), pMsg->lParam);
    return TRUE;
}

short GetAsyncKeyState(int vKey) {
    if (vKey < 0 || vKey >= 256) return 0;
    // Only the down bit is reported; the low bit is always 0. The value turns negative as a short,
    // so testing for < 0 works.
    return g_async[vKey] ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vKey) {
    if (vKey < 0 || vKey >= 256) return 0;
    // The top bit means down, bit 0 toggled. Caps Lock switched on gives 0x8001 while held and 1
    // after release.
    int v = (g_sync[vKey] ? 0x8000 : 0) | (g_syncToggle[vKey] ? 1 : 0);
    return static_cast<short>(v);
}

BOOL GetCursorPos(POINT* pt) {
    if (!pt) return FALSE;
    *pt = g_cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    // Goes through MouseInput, so the position is clamped and the target window gets a
    // WM_MOUSEMOVE. The real pointer is then moved to the clamped g_cursor, not to the x and y
    // passed in.
    MouseInput(MouseAction::Move, x, y);
    WarpMouse(g_cursor.x, g_cursor.y);
    return TRUE;
}

namespace {

// Called after each change of the count or the handle. A null handle hides the cursor even when
// the count is 0 or more; the second argument says whether the arrow is selected.
void ApplyCursorState() {
    ApplySelectedCursor(g_showCount >= 0 && g_cursorHandle, g_cursorHandle == LoadCursor(nullptr, IDC_ARROW));
}

}  // namespace

int ShowCursor(BOOL show) {
    // Returns the new count: from 0, one hide gives -1 and the cursor disappears.
    g_showCount += show ? 1 : -1;
    ApplyCursorState();
    return g_showCount;
}

BOOL ClipCursor(const RECT* rect) {
    if (!rect) {
        g_clipped = false;
        g_clip = RECT{0, 0, kScreenWidth, kScreenHeight};
        ApplyMouseGrab(false);
        return TRUE;
    }
    // Windows keeps the cursor inside [left, right-1] x [top, bottom-1]. The game
    // confines it to (2,2)-(798,598) yet pans at x = 0/799 and y = 0/599, which
    // only its full-screen mode made reachable: an edge within 2 pixels of the
    // screen's edge is taken as the screen's edge.
    RECT r = *rect;
    // With a screen of 800 x 600, (2,2)-(798,598) becomes (0,0)-(800,600), and the cursor can
    // reach 0 to 799 and 0 to 599. An edge further in, such as left = 3, is kept.
    r.left = std::max<LONG>(0, r.left <= 2 ? 0 : r.left);
    r.top = std::max<LONG>(0, r.top <= 2 ? 0 : r.top);
    r.right = std::min<LONG>(kScreenWidth, r.right >= kScreenWidth - 2 ? kScreenWidth : r.right);
    r.bottom = std::min<LONG>(kScreenHeight, r.bottom >= kScreenHeight - 2 ? kScreenHeight : r.bottom);
    // An empty or reversed rectangle is refused before anything is stored, so the previous clip
    // stays in force.
    if (r.right <= r.left || r.bottom <= r.top) return FALSE;
    g_clip = r;
    g_clipped = true;
    // Pulls the cursor into the new area at once. No WM_MOUSEMOVE is posted for this.
    g_cursor.x = std::clamp<LONG>(g_cursor.x, r.left, r.right - 1);
    g_cursor.y = std::clamp<LONG>(g_cursor.y, r.top, r.bottom - 1);
    ApplyMouseGrab(true);
    return TRUE;
}

// Returns the previous handle so that the caller can restore it later. Null is accepted and hides
// the cursor.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR old = g_cursorHandle;
    g_cursorHandle = cursor;
    ApplyCursorState();
    return old;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) {
    // Loads nothing: the handle is made from the low 16 bits of the resource id, so 32512 (0x7F00)
    // gives 0x27F00. Equal ids give equal handles, which the arrow comparison relies on.
    return reinterpret_cast<HCURSOR>(0x20000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

namespace platform {

// The hook goes to the end of the list, so earlier hooks can consume an event before it. Keep the
// id; it is the only way to remove this hook alone.
int AddSdlEventHook(SdlEventHook hook) {
    int id = core::g_nextHookId++;
    core::g_hooks.emplace_back(id, std::move(hook));
    return id;
}

void RemoveSdlEventHook(int id) {
    auto& h = core::g_hooks;
    // An unknown or already removed id matches nothing and leaves the list unchanged.
    h.erase(std::remove_if(h.begin(), h.end(), [&](const auto& p) { return p.first == id; }), h.end());
}

// Replaces the previous handler. An empty one makes TextInput post non-ASCII text as WM_CHAR bytes
// itself.
void SetTextInputHandler(TextInputHandler handler) { core::g_textHandler = std::move(handler); }

}  // namespace platform
