// The picture a flip presents while headless is read from the buffer it lies in
// until something writes that buffer: every way of writing it, or of freeing it,
// leaves the last presented picture as it was presented.
#include "platform/DDraw.h"
#include "platform/Gdi.h"
#include "tests/platform/Fixture.h"

#include <functional>

namespace {

constexpr uint16_t kOver = 0xFFFF;

// Row y, pixel x of the picture drawn into the back buffer before each flip.
uint16_t Drawn(int frame, int x, int y) { return static_cast<uint16_t>(frame * 0x0101 + y * 7 + x); }

class PresentedPictureTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        platform::ddraw::ResetMachine();
        IDirectDraw* first = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)), DD_OK);
        first->Release();
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.dwBackBufferCount = 1;
        ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
        DDSCAPS2 caps{};
        caps.dwCaps = DDSCAPS_BACKBUFFER;
        ASSERT_EQ(primary->GetAttachedSurface(&caps, &back), DD_OK);
    }
    void TearDown() override
    {
        for (IUnknown* p : std::initializer_list<IUnknown*>{back, primary, dd})
            if (p)
                p->Release();
        PlatformTest::TearDown();
    }
    // Draws frame `frame` into the back buffer and flips it onto the screen.
    void DrawAndFlip(int frame)
    {
        int pitch = 0;
        uint16_t* p = platform::ddraw::SurfacePixels(back, &pitch, nullptr, nullptr);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                p[y * (pitch / 2) + x] = Drawn(frame, x, y);
        ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    }
    // The first pixel of the last picture that is not frame `frame`'s, or -1.
    static int FirstPixelNotOf(int frame)
    {
        const std::vector<uint16_t>& shown = platform::LastPresentedPicture();
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                if (shown[size_t(y) * 800 + size_t(x)] != Drawn(frame, x, y))
                    return y * 800 + x;
        return -1;
    }

    IDirectDraw4* dd = nullptr;
    IDirectDrawSurface4* primary = nullptr;
    IDirectDrawSurface4* back = nullptr;
};

TEST_F(PresentedPictureTest, WritingTheShownBufferLeavesThePresentedPicture)
{
    struct Way {
        const char* name;
        std::function<void(IDirectDrawSurface4*)> write;
    };
    const Way ways[] = {
        {"a lock",
         [](IDirectDrawSurface4* s) {
             DDSURFACEDESC2 desc{};
             desc.dwSize = kDdSurfaceDescSize;
             ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
             static_cast<uint16_t*>(desc.lpSurface)[0] = kOver;
             ASSERT_EQ(s->Unlock(nullptr), DD_OK);
         }},
        {"a colour fill",
         [](IDirectDrawSurface4* s) {
             DDBLTFX fx{};
             fx.dwSize = sizeof fx;
             fx.dwFillColor = kOver;
             ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
         }},
        {"its device context",
         [](IDirectDrawSurface4* s) {
             HDC dc = nullptr;
             ASSERT_EQ(s->GetDC(&dc), DD_OK);
             RECT all{0, 0, 800, 600};
             HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
             FillRect(dc, &all, white);
             DeleteObject(white);
             ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
         }},
        {"its pixels handed out",
         [](IDirectDrawSurface4* s) { platform::ddraw::SurfacePixels(s, nullptr, nullptr, nullptr)[0] = kOver; }},
    };
    int frame = 1;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        DrawAndFlip(++frame);
        way.write(primary);
        EXPECT_EQ(FirstPixelNotOf(frame), -1);
        // The buffer written is the one the next flip draws into: its picture comes next.
        DrawAndFlip(++frame);
        EXPECT_EQ(FirstPixelNotOf(frame), -1);
    }
}

TEST_F(PresentedPictureTest, EachFlipShowsItsOwnPictureAndAFreedChainLeavesTheLast)
{
    DrawAndFlip(1);
    EXPECT_EQ(FirstPixelNotOf(1), -1);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // nothing drawn: the older buffer comes back
    EXPECT_EQ(platform::LastPresentedPicture()[0], 0);
    DrawAndFlip(2);
    DrawAndFlip(3);
    back->Release();
    back = nullptr;
    primary->Release();
    primary = nullptr;
    EXPECT_EQ(FirstPixelNotOf(3), -1);
}

}  // namespace
