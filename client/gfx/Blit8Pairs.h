// The second group of 8-bit blitters: byte-pair run-length sprites into an 8-bit
// target of their own pitch, with their own inclusive clip rectangle; a block
// copy, a clipped copy of 32-bit words, and a remapped copy of a group A sprite.
// Nothing in the client calls them.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sprite: int32 width, int32 height, then height rows. A counted row is a
// segment count byte and that many segments {skip, count, pixels}; a chained row
// is segments {skip, count, pixels, continue} up to a continue byte of 0. In the
// shape mode each pixel is two bytes.
enum Blit8PairForm { kPairCounted = 0, kPairChained = 1 };
enum Blit8PairMode {
    kPairCopy = 0,
    kPairRemap = 1,   // table[source], 256 bytes
    kPairBlend = 2,   // table[source x 256 + destination], 65536 bytes
    kPairShape = 3,   // table[(first x 256 + second) x 256 + destination], 16777216 bytes
    kPairDither = 4,  // copies the pixels whose target x + y is even
};

// base: height rows of pitch bytes. The clip becomes the whole target.
void Blit8PairSetTarget(BYTE* base, int pitch, int height);
// Inclusive; kept inside the target.
void Blit8PairSetClip(int left, int top, int right, int bottom);
// True when the rows of the form lie inside the length.
bool ValidatePairSprite(const BYTE* sprite, size_t length, int form, int mode);
// Draws a valid sprite at (x, y): clipped to the clip rectangle, or unclipped,
// which is held to the target itself. False when nothing could be drawn.
bool Blit8PairDraw(int x, int y, const BYTE* sprite, size_t length, int form, int mode, const BYTE* table,
                   bool clipped);
// A 64 x 32 block of bytes at (x, y), clipped.
void Blit8PairCopyBlock(int x, int y, const BYTE* block);
// A rectangle of `words` 32-bit words by height rows (rows words x 4 bytes apart),
// clipped to the byte.
void Blit8PairCopyWords(int x, int y, int words, int height, const uint32_t* source);
// A copy of a group A sprite whose run pixels went through the table; empty for
// a sprite that does not validate.
std::vector<BYTE> RemapSprite8(const BYTE* sprite, size_t length, const BYTE* table);
