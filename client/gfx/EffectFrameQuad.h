// How an effect frame becomes a textured quad on the game's display.
#pragma once

#include "client/gfx/EffectFrame.h"
#include "client/gfx/TexQuad.h"

// A quad of width x height from 16-bit colour rows (and 8-bit alpha rows, or
// none) on the game's display: blended by its alpha when there is alpha,
// intensity 255. Null without a display.
std::unique_ptr<CTexQuad> MakeEffectQuad(int width, int height, int pitch, const WORD* colour, int alphaPitch,
                                         const BYTE* alpha);
int EffectQuadTextureHandle(const CTexQuad& quad);
