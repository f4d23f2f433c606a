// The picture a display rendered, for the tests that compare frames.
#pragma once

#include "client/gfx/Display.h"
#include "platform/DDraw.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The render target's 800 x 600 5-6-5 pixels, row after row without the pitch.
inline std::vector<uint16_t> TargetFrame(CDisplay& display)
{
    int pitch = 0;
    const uint16_t* p = platform::ddraw::SurfacePixels(display.GetRenderTarget(), &pitch, nullptr, nullptr);
    std::vector<uint16_t> f(800 * 600);
    for (int y = 0; y < 600; ++y)
        std::copy(p + y * (pitch / 2), p + y * (pitch / 2) + 800, f.begin() + y * 800);
    return f;
}
