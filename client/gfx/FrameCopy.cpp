/*
 * Copies a tightly packed memory picture onto a locked surface, and separately keeps a running
 * frame tally and a frames-per-second figure. The rate is measured from the time last given to
 * ResetFrameRate, which UpdateFrameRate calls itself after each measurement.
 */
#include "client/gfx/FrameCopy.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kLockTries = 64;

uint32_t g_dwRateStart = 0;
int g_nRateFrames = 0;

}  // namespace

int g_nFrameTally = 0;
float g_fFrameRate = 0.0f;

bool CopyToSurface(IDirectDrawSurface4* surface, const void* source, int rowBytes)
{
    if (!surface || !source || rowBytes <= 0)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HRESULT hr = DDERR_WASSTILLDRAWING;
    // The result starts as "still drawing" so that the first try runs; the limit keeps a surface
    // that stays busy from holding the caller here forever.
    for (int attempt = 0; attempt < kLockTries && hr == DDERR_WASSTILLDRAWING; ++attempt)
        hr = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
        return false;
    auto* dst = static_cast<uint8_t*>(desc.lpSurface);
    const auto* src = static_cast<const uint8_t*>(source);
    const int rows = std::min<int>(kCopyRows, static_cast<int>(desc.dwHeight));
    const size_t bytes = static_cast<size_t>(std::min<long>(rowBytes, desc.lPitch));
    for (int y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<size_t>(y) * desc.lPitch, src + static_cast<size_t>(y) * rowBytes, bytes);
    surface->Unlock(nullptr);
    return true;
}

void CountFrame() { ++g_nFrameTally; }

void ResetFrameRate(uint32_t nowMs)
{
    g_dwRateStart = nowMs;
    g_nRateFrames = 0;
}

void UpdateFrameRate(uint32_t nowMs)
{
    ++g_nRateFrames;
    // Millisecond differences stay right across the clock's wrap.
    const double elapsed = static_cast<uint32_t>(nowMs - g_dwRateStart) * 0.001;
    if (elapsed > 1.0) {
        // Dividing by the real elapsed time corrects for a late update: 30 frames in 1250 ms give
        // 24, not 30.
        g_fFrameRate = static_cast<float>(g_nRateFrames / elapsed);
        ResetFrameRate(nowMs);
    }
}
