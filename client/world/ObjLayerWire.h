// What the object layer's message files share: the one send path, the bounds put
// on what the server sends, and the ways a handler tells the player something.
#pragma once

#include "client/net/WireBytes.h"
#include "client/world/LangText.h"
#include "platform/Windows.h"

#include <cstdint>
#include <initializer_list>

namespace objmsg {

// Sends what the writer built: nothing when it overflowed, is empty or there is no socket.
int Send(const CWireWriter& w, const BYTE* data);

// A received value must lie in [first, last]; outside, the step that would use it is
// skipped and the value traced with what it is.
bool InRange(int value, int first, int last, const char* what);
// A received cell off the map: traced, and the step that would use it skipped.
void TraceCell(const char* what, int x, int y);
// Sums of received values, held in 64 bits and brought back into 32.
int32_t Clamp32(int64_t v);
int32_t NotBelowZero(int64_t v);

// The message line (the handlers' texts show 60 frames).
constexpr int kLineFrames = 60;
constexpr int kRefusalFrames = 200;
void ShowMessage(const char* text, int frames = kLineFrames);
void ShowWarning(const char* text, int frames = kLineFrames);
// A bilingual text with its arguments, through the checked format.
void ShowLang(const CLangText& text, std::initializer_list<TextArg> args, int frames = kLineFrames);
void WarnLang(const CLangText& text, std::initializer_list<TextArg> args, int frames = kLineFrames);
// A string-table text, filled with the arguments, to the notice list.
void Notice(UINT id, std::initializer_list<TextArg> args = {});
void PlaySound(const char* name);
void PushUiCommand(int command);
bool IsWindowOpen(int windowId);
void SetWindowState(int windowId, int state);
void RefreshWindows();

// A wire object ID (16 bits) names the own character.
bool IsOwnId(int wireId);

// A received 12-byte name with its terminator.
struct Name12 {
    explicit Name12(const BYTE* field);
    char text[13];
};

}  // namespace objmsg
