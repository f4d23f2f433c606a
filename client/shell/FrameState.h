// The values of the frame loop and the keyboard that every subsystem reads,
// kept by the main view.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

extern DWORD g_dwNextFrameTime;
// Frames run since start.
extern int g_nFrameCount;
// 1 when this frame is updated without drawing.
extern int g_bSkipDraw;
// 1 while the key with that scan code is down.
extern int g_anKeyDown[128];
// Scan code of the last key-down; 0 after a key-up and after each frame that ran.
extern int g_nLastKey;
// Set by the login layer while typed characters must not reach the text input.
extern int g_bLoginKeysBlocked;
// The loading screen's picture, 800 x 600 16-bit pixels.
extern uint16_t g_awLoadingPicture[800 * 600];
// 1 for networked play, its only value; 0 would be offline play on map 0.
extern int g_bOnline;
// The character name chosen at login.
extern char g_szMyCharName[12];
