// The mouse events of one frame, gathered by the view between two frame steps and
// consumed by the layers during the frame.
#pragma once

#include "platform/Windows.h"

// Event bits of the mouse state.
enum : int {
    MOUSE_LDOWN = 1,
    MOUSE_LUP = 2,
    MOUSE_RDOWN = 4,
    MOUSE_RUP = 8,
    MOUSE_LDBLCLK = 16,
    MOUSE_RDBLCLK = 32,
    MOUSE_MOVE = 64,
};
// Held-button bits.
enum : int {
    MOUSE_BUTTON_LEFT = 1,
    MOUSE_BUTTON_RIGHT = 2,
};

struct MouseState {
    int nEvents;      // event bits of this frame
    int bPending;     // 1 while an event of this frame has not been consumed
    int x, y;         // screen position of the last event
    BYTE byButtonUp;  // written on left-button-up; nothing reads it
    int nHeld;        // held-button bits
};
extern MouseState g_MouseState;

void SetMouseEvent(int bit, int x, int y);
void ClearMouseEvent(int bit, int x, int y);
int HasMouseEvent(int bits);
int HasMouseEventFlag(int bits);
void ConsumeMouseEvent(int bits);
void ResetMouseEvents();
int GetMouseEvents();
POINT GetMousePos();
void SetMouseButton(int button, int down);
int IsMouseButtonDown(int buttons);
void ClearMouseButtons();
void SetButtonUpFlag(int value);
