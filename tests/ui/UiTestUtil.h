// Shared pieces of the window tests: an archive of small window sprites, a
// headless game screen with a text layer whose drawn texts are recorded, and the
// toolkit's globals put back between tests.
#pragma once

#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "client/gfx/GameScreen.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/Container.h"
#include "client/ui/Window.h"
#include "client/world/ObjLayer.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Accent colours of the test sprites.
constexpr uint16_t kWindowColor = 0x001F;
// The button frames' colours, frame by frame (normal, hover, pressed, disabled).
constexpr uint16_t kButtonColors[4] = {0xF800, 0x001F, 0xFFFF, 0x4208};

inline writers::Bytes OneFrame(int w, int h, uint16_t fill)
{
    return writers::WriteSlr({writers::SlrFrameOf(writers::Picture(w, h, fill))});
}

inline writers::Bytes FourFrames(int w, int h)
{
    std::vector<writers::SlrFrame> frames;
    for (uint16_t c : kButtonColors) frames.push_back(writers::SlrFrameOf(writers::Picture(w, h, c)));
    return writers::WriteSlr(frames);
}

// "win.slr" 100 x 50, "btn.slr" four 20 x 10 frames, the scroll bar's and the
// slide bar's sprites (arrows 12 x 12, thumb 12 x 8, slide thumb 14 x 14).
inline std::map<std::string, writers::Bytes> ToolkitMembers()
{
    return {{"win.slr", OneFrame(100, 50, kWindowColor)},     {"btn.slr", FourFrames(20, 10)},
            {"mainscrupbtn.slr", FourFrames(12, 12)},         {"mainscrdwbtn.slr", FourFrames(12, 12)},
            {"mainscrpnt.slr", OneFrame(12, 8, 0x0421)},      {"slidebarbtn.slr", FourFrames(14, 14)},
            {"track.slr", OneFrame(120, 20, 0x1111)}};
}

struct Drawn {
    std::string text;
    int x, y;
};

class TestWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Test", "test", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

// The toolkit's globals as a fresh program has them, with frame step 1 and the archive of test sprites.
class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetBlitClipRect(0, 0, 800, 600);
        g_nPixelFormat = 565;
        m_archive = std::make_unique<spritetest::TempArchive>(ToolkitMembers());
        g_nUiFrameStep = 1;
        g_bInGame = 0;
        g_nPlayFrame = 0;
        g_bWindowDrag = 0;
        g_pGameRootWnd = nullptr;
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        while (g_CommandQueue.PopCommand() != -1) {
        }
    }
    void TearDown() override
    {
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        g_pGameRootWnd = nullptr;
        g_nUiFrameStep = 0;
        g_bInGame = 0;
        StopText();
        m_archive.reset();
    }
    // Every id posted since the last call, in order.
    static std::vector<int> Posted()
    {
        std::vector<int> ids;
        for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand()) ids.push_back(id);
        return ids;
    }
    // A headless game screen and text layer (g_pTextLayer) whose texts are recorded.
    void StartText()
    {
        platform::SetHeadless(true);
        platform::ddraw::ResetMachine();
        ASSERT_TRUE(m_window.Make());
        m_screen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        m_text = std::make_unique<CTextLayer>(m_screen.get());
        g_pTextLayer = m_text.get();
        platform::SetTextRecorder([this](const char* t, int x, int y, COLORREF) { m_drawn.push_back({t, x, y}); });
        ASSERT_TRUE(m_screen->LockBackBuffer());
        g_pDrawTarget = m_screen->GetDrawTarget();
    }
    void StopText()
    {
        if (!m_screen) return;
        platform::SetTextRecorder(nullptr);
        m_screen->UnlockBackBuffer();
        g_pDrawTarget = nullptr;
        g_pTextLayer = nullptr;
        m_text.reset();
        m_screen.reset();
        m_window.DestroyWindow();
    }
    // One frame of the windows under `root` on a black back buffer, the texts drawn recorded afresh.
    void DrawFrame(CWndContainer& root)
    {
        m_drawn.clear();
        CDrawTarget* target = m_screen->GetDrawTarget();
        for (int y = 0; y < 600; ++y)
            std::memset(reinterpret_cast<BYTE*>(target->pPixels) + y * target->nPitch, 0, 1600);
        root.Draw(target);
    }
    WORD Pixel(int x, int y)
    {
        CDrawTarget* t = m_screen->GetDrawTarget();
        return reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(t->pPixels) + y * t->nPitch)[x];
    }
    // Texts drawn without their one-pixel shadow.
    std::vector<Drawn> Texts() const
    {
        std::vector<Drawn> out;
        for (size_t i = 0; i < m_drawn.size(); ++i)
            if (i + 1 < m_drawn.size() && m_drawn[i].text == m_drawn[i + 1].text && m_drawn[i].x == m_drawn[i + 1].x + 1)
                continue;
            else
                out.push_back(m_drawn[i]);
        return out;
    }

    std::unique_ptr<spritetest::TempArchive> m_archive;
    TestWindow m_window;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CTextLayer> m_text;
    std::vector<Drawn> m_drawn;
};

}  // namespace uitest
