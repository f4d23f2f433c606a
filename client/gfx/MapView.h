// Rotated and scaled view of a 512 x 512 byte map into an 8-bit buffer 800
// bytes wide (nothing in the client calls it).
#pragma once

#include "platform/Windows.h"

#include <cstdint>

// 451 entries: 4096 x sin(d degrees) for d = 0 .. 450; cos(d) is entry d + 90.
const int32_t* GetSineTable();

// angle in whole degrees (taken modulo 360), scale 256 = one map cell per pixel;
// writes 448 rows of 272 16-bit values, rows 400 values apart.
void DrawRotatedMap(int angle, int scale, WORD* dest, const BYTE* map);
// First call only: copies 512 rows of 512 bytes (rows 800 bytes apart).
void SetRotatedMapSource(const BYTE* source, int a, int b, int c);
void FreeRotatedMapSource();
// The kept map copy, or null.
const BYTE* GetRotatedMapSource();
