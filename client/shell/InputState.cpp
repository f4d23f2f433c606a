/*
 * Keeps one global record of the mouse: event bits with a pending flag, the last position, and the
 * held buttons as a separate set of bits. Setting an event raises the flag, and consuming the last
 * bit drops it. HasMouseEvent and GetMouseEvents answer 0 while the flag is down, whatever bits
 * remain.
 */
#include "client/shell/InputState.h"

MouseState g_MouseState = {};

namespace {
constexpr int kAllEvents = MOUSE_LDOWN | MOUSE_LUP | MOUSE_RDOWN | MOUSE_RUP | MOUSE_LDBLCLK | MOUSE_RDBLCLK | MOUSE_MOVE;

// Accepts exactly one known bit: 4 passes because 4 & 3 is 0, 5 fails because 5 & 4 is 4.
bool IsEventBit(int bit)
{
    return bit != 0 && (bit & kAllEvents) == bit && (bit & (bit - 1)) == 0;
}
}  // namespace

void SetMouseEvent(int bit, int x, int y)
{
    if (IsEventBit(bit))
        g_MouseState.nEvents |= bit;
    // A rejected bit still moves the position and raises the flag.
    g_MouseState.x = x;
    g_MouseState.y = y;
    g_MouseState.bPending = 1;
}

void ClearMouseEvent(int bit, int x, int y)
{
    g_MouseState.nEvents &= ~bit;
    g_MouseState.x = x;
    g_MouseState.y = y;
    // The flag falls even if other bits stay set; HasMouseEventFlag still sees those.
    g_MouseState.bPending = 0;
}

int HasMouseEvent(int bits) { return (g_MouseState.nEvents & bits) != 0 && g_MouseState.bPending ? 1 : 0; }

int HasMouseEventFlag(int bits) { return (g_MouseState.nEvents & bits) != 0 ? 1 : 0; }

void ConsumeMouseEvent(int bits)
{
    // Only bits seen set are passed; clearing (not toggling) keeps a stray bit from appearing.
    g_MouseState.nEvents &= ~bits;
    if (g_MouseState.nEvents == 0)
        g_MouseState.bPending = 0;
}

void ResetMouseEvents()
{
    g_MouseState.nEvents = 0;
    g_MouseState.bPending = 0;
}

int GetMouseEvents() { return g_MouseState.bPending ? g_MouseState.nEvents : 0; }

POINT GetMousePos() { return POINT{g_MouseState.x, g_MouseState.y}; }

void SetMouseButton(int button, int down)
{
    int bit = button & (MOUSE_BUTTON_LEFT | MOUSE_BUTTON_RIGHT);
    if (down)
        g_MouseState.nHeld |= bit;
    else
        g_MouseState.nHeld &= ~bit;
}

int IsMouseButtonDown(int buttons) { return g_MouseState.nHeld & buttons; }

void ClearMouseButtons() { g_MouseState.nHeld = 0; }

void SetButtonUpFlag(int value) { g_MouseState.byButtonUp = static_cast<BYTE>(value); }
