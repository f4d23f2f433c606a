// The 3-D device's tests' common start: a fresh machine, DirectDraw and
// Direct3D, and an off-screen 3-D target of the given size.
#pragma once

#include "platform/D3D.h"
#include "platform/DDraw.h"

#include <gtest/gtest.h>

namespace device_test {

// Call through ASSERT_NO_FATAL_FAILURE: a failed step leaves the rest null.
inline void OpenTarget(int w, int h, IDirectDraw4** dd, IDirect3D3** d3d, IDirectDrawSurface4** target)
{
    platform::ddraw::ResetMachine();
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(dd)), DD_OK);
    first->Release();
    ASSERT_EQ((*dd)->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(d3d)), DD_OK);
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDescSize;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    desc.dwWidth = w;
    desc.dwHeight = h;
    ASSERT_EQ((*dd)->CreateSurface(&desc, target, nullptr), DD_OK);
}

// The machine's first device on the target.
inline GUID FirstDevice() { return platform::ddraw::CurrentMachine().drivers.at(0).devices.at(0).guid; }

}  // namespace device_test
