// A headless window with a game display on the default (or an injected) machine.
#pragma once

#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "client/gfx/Display.h"
#include "client/gfx/RenderFramework.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Prepares a simulated DirectDraw machine and a window for display tests and gives them direct
// access to 16-bit pixels. SetUp resets the machine before the window exists, a test then calls
// MakeDisplay, and the pixel helpers look up the display's current render target on each call.
class TestWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Test", "test", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ddraw::ResetMachine();
        platform::ClearMessageBoxLog();
        // A fatal failure here keeps the test body from running, so tests can rely on a window
        // handle.
        ASSERT_TRUE(m_window.Make());
    }
    void TearDown() override
    {
        // The recorder is shared by the process, so it is detached before the next test begins.
        platform::ddraw::SetCallRecorder(nullptr);
        m_window.DestroyWindow();
    }
    // A display made as the game screen makes it: 800 x 600, full screen.
    std::unique_ptr<CDisplay> MakeDisplay()
    {
        auto display = std::make_unique<CDisplay>();
        display->Create(m_window.GetSafeHwnd(), 800, 600, false, nullptr);
        return display;
    }
    static uint16_t* Pixels(IDirectDrawSurface4* surface, int* pitchWords)
    {
        int pitch = 0;
        // The pitch arrives in bytes and is halved to index 16-bit pixels: 1600 bytes become 800
        // words.
        uint16_t* p = platform::ddraw::SurfacePixels(surface, &pitch, nullptr, nullptr);
        *pitchWords = pitch / 2;
        return p;
    }
    // Fills the render target with one 5-6-5 value.
    static void FillTarget(CDisplay& display, uint16_t value)
    {
        int pitch = 0;
        uint16_t* p = Pixels(display.GetRenderTarget(), &pitch);
        // Rows advance by the pitch, which may exceed 800, so padding is left untouched.
        for (int y = 0; y < 600; ++y)
            std::fill(p + y * pitch, p + y * pitch + 800, value);
    }
    static uint16_t TargetAt(CDisplay& display, int x, int y)
    {
        int pitch = 0;
        uint16_t* p = Pixels(display.GetRenderTarget(), &pitch);
        return p[y * pitch + x];
    }
    std::vector<std::string> BoxLines() const { return platform::MessageBoxLog(); }

    TestWindow m_window;
};
