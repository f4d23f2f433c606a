// The game's own mouse pointer, drawn every frame as a textured quad with alpha
// blending, its top-left corner (the hot spot) at the mouse. After a move the
// plain pointer swings between frames B and 20 - B, B growing by 2 at each swing
// until it reaches 8; then it rests on the still pointer (frame 10) until the
// mouse moves again. Kinds 1-4 show a picture of their own instead of the swing.
// The world draws it, and so does the colony mode, which has none of its own.
#pragma once

#include "platform/Windows.h"

#include <cstdint>

class CTexQuad;

// Entries of a frame list: the texture handle of each frame, 0 for none.
inline constexpr int kPointerFrameListSize = 30;
// Ints of the swing's state, all 0 before the first frame.
inline constexpr int kPointerStateSize = 10;
inline constexpr int kStillPointerFrame = 10;

// The quads the pointer switches the textures of, with their frame lists; a
// null quad or list draws nothing of its part.
struct PointerPictures {
    CTexQuad* plain = nullptr;
    const int* plainFrames = nullptr;
    CTexQuad* kinds = nullptr;
    const int* kindFrames = nullptr;
};

// One frame of the pointer at the mouse: kind 0 the plain pointer, 1-4 hold,
// item, attack and not walkable. `state` carries the swing between frames.
void DrawMousePointer(int32_t* state, POINT mouse, int kind, const PointerPictures& pictures);
