// 8-bit (palette-indexed) blitters into 8-bit buffers; nothing in the client
// calls them. Group A draws into an 800-byte-wide buffer with an inclusive clip
// rectangle; group C into a target of its own size.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>

// Group A run-length sprite: int32 width, height, first row's data offset, one
// int32 per row (offset of its data from that entry), then control bytes.
// True when every row's data lies inside the length and ends in a row end.
bool ValidateSprite8(const BYTE* sprite, size_t length);

struct CBlit8QueueEntry {
    int32_t type;
    int32_t x;
    int32_t y;
    const BYTE* sprite;
    int32_t subtype;
};

void Blit8SetTarget(BYTE* base);  // 800 x 600 bytes
void Blit8SetClip(int left, int top, int right, int bottom);
// Remap block (its 256-byte table at offset 768) and 256 x 256 blend table.
void Blit8SetTables(const BYTE* remapBlock, const BYTE* blendTable);
// Routines 0-6 on validated sprites: 0 copy, 1 mirrored, 2 blend, 3 mirrored
// blend, 4 remap, 5 mirrored remap, 6 as 0.
void Blit8CallRoutine(int index, int x, int y, const BYTE* sprite);
void Blit8FlushQueue(const CBlit8QueueEntry* entries, int count);
// Image {int32 width, int32 height, pixels} with 255 transparent.
void Blit8ImageKeyed(int x, int y, const BYTE* image);
void Blit8Fill(int x, int y, int width, int height, BYTE value);
// Pixels p of the rectangle become table[row x 256 + p].
void Blit8TableRect(int x, int y, int width, int height, int row, const BYTE* table);
// Copies a rectangle from another 800-byte-wide buffer at the same place.
void Blit8CopyRect(int x, int y, int width, int height, const BYTE* source);
// Copies 65532 bytes into the table block after its first 4 bytes.
void Blit8LoadTable(BYTE* block, const BYTE* source);

// Group C.
void Blit8CSetTarget(BYTE* pixels, int width, int height);
void Blit8CSetClip(int left, int top, int right, int bottom);
void Blit8CImageKeyed(int x, int y, const BYTE* image);
void Blit8CFillKey();
void Blit8CCopyTo(BYTE* dest);
