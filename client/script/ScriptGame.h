// What the built-ins and the system variables reach of the game.
#pragma once

#include "client/world/CharData.h"
#include "platform/Windows.h"

#include <cstdint>

class CGameScreen;

// The own character's 696-byte record; before the character stands on a map, the
// record the object layer keeps for it; null without an object layer.
BYTE* GetScriptOwnRecord();
// The own character's map cell (0 while there is no own character).
int GetScriptOwnCellX();
int GetScriptOwnCellY();
// The number of the current map, counted from 0.
int GetScriptCurMap();
// The name chosen at login, zero-terminated, at most 12 bytes.
void GetScriptOwnName(char out[13]);
// The game view's game screen, or null.
CGameScreen* GetScriptScreen();
// Copies the own record into the object layer's saved own record.
void SaveScriptOwnRecord();

// The in-game interface's notice ticker: a text to scroll, and whether it has
// shown all of it. Without the interface there is no ticker: nothing is shown and
// the text counts as shown, so a notice never holds a script up for good.
void SetScriptNoticeText(const char* text);
int IsScriptNoticeAtEnd();

int32_t GetRecordInt(const BYTE* record, int offset);
void SetRecordInt(BYTE* record, int offset, int32_t value);
int16_t GetRecordShort(const BYTE* record, int offset);
