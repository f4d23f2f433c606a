// The headless hooks as a C++ API for tests in one process: the same behaviour as
// BRAMWOLD_HEADLESS=1 and BRAMWOLD_EVENTS=<file>, plus a clock the test moves.
#pragma once

#include "platform/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Message boxes and dialogs are logged ("message box: <caption>: <text>", UTF-8)
// and answered with their default button instead of being shown.
void SetHeadless(bool headless);
// The lines logged so far (also written to standard error).
const std::vector<std::string>& MessageBoxLog();
void ClearMessageBoxLog();

// timeGetTime, GetTickCount and Sleep follow a clock the test sets and moves
// (Sleep advances it instead of blocking).
void UseTestClock(bool on, DWORD startMs = 0);
void SetTestClock(DWORD ms);
void AdvanceTestClock(DWORD ms);

// Feeds one events-file line now ("key down LCtrl", "mouse ldown 10 20",
// "text 한", "shot out.png"); the time field is left out. False for a bad line.
bool InjectEvent(const std::string& line);
// Loads an events file whose lines are fed when their times come.
bool LoadEventsFile(const std::string& path);

// The last picture given to Present565 (800x600 RGB565; black before any).
const std::vector<uint16_t>& LastPresentedPicture();
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height, int pitchBytes);
// Reads such a picture back as 5-6-5 pixels, row after row (tests look at shots);
// false, with nothing kept, for a file that is not an 8-bit RGB PNG.
bool ReadPng565(const std::string& path, std::vector<uint16_t>* pixels, int* width, int* height);

// Whether the system pointer shows, as last given to SDL (headless too): hidden
// while the program hides it and no modal panel is up. BRAMWOLD_POINTER_LOG=<file>
// appends a line at each change, "frame <n>: system pointer shown|hidden", n the
// pictures presented before it.
bool SystemPointerShown();
// The system cursor the platform last set for that pointer (headless too; the log
// does not follow it): none (SDL's default) before any; the arrow once the pointer
// shows with the arrow selected (SetCursor, a class cursor) or with a modal panel up.
enum class SystemCursor { none, arrow };
SystemCursor SystemPointerCursor();

// Which program's dialog templates apply where two programs share an id
// ("zarn" or "veltrop"; by default chosen from the program's file name).
void SetResourceProgram(const char* name);

// Forgets windows, queued messages, timers, key and mouse state between tests.
void ResetForTest();

}  // namespace platform
