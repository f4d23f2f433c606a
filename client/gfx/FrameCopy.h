// A plain copy of a memory picture onto a surface, and two frame counters, kept
// beside the display for diagnostics; the game's own frame path does not use them.
#pragma once

#include "platform/DDraw.h"

#include <cstdint>

// Rows copied by CopyToSurface: one screen's height.
constexpr int kCopyRows = 800;

// Locks the surface (again while it is still drawing), copies up to 800 rows of
// rowBytes each from the memory rows (rowBytes apart) into the surface rows (its
// pitch apart) and unlocks it. Rows beyond the surface and bytes beyond its pitch
// are not written. False when it could not be locked.
bool CopyToSurface(IDirectDrawSurface4* surface, const void* source, int rowBytes);

// The plain frame count.
extern int g_nFrameTally;
void CountFrame();

// Frames per second, updated once more than a second has passed.
extern float g_fFrameRate;
// Counts one frame at the given millisecond time and, when more than 1.0 second
// has passed since the last update, stores frames / elapsed seconds and starts again.
void UpdateFrameRate(uint32_t nowMs);
// Starts the frame-rate count afresh at that time.
void ResetFrameRate(uint32_t nowMs);
