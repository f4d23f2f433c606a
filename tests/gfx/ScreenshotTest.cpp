// One picture through the real client classes: a tile, an animated sprite and
// an ".slr" window drawn by a layer of the game screen, an effect quad over
// them, written as a PNG beside the test programs.
#include "client/gfx/Display.h"
#include "client/gfx/EffectFrame.h"
#include "client/gfx/EffectFrameQuad.h"
#include "client/res/ResFile.h"
#include "client/gfx/SlrSprite.h"
#include "client/gfx/SpritesEx.h"
#include "client/gfx/GameScreen.h"
#include "platform/Afx.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

using namespace spritetest;

namespace {

// The same colours go into the files and into the expected pictures, so the two sides cannot drift
// apart.
constexpr uint16_t kBody = writers::Rgb565(200, 60, 40);
constexpr uint16_t kAccent = writers::Rgb565(60, 90, 160);

// Draws the scene from sprites it does not own, through the draw target it asks the screen for at
// each Draw, so address and pitch are the current ones.
class SceneLayer : public CLayer {
public:
    SceneLayer(CGameScreen* screen, CTileSet* tiles, CAniSprite* figure, CSlrSprite* window)
        : m_pScreen(screen), m_pTiles(tiles), m_pFigure(figure), m_pWindow(window)
    {
    }
    int Draw() override
    {
        const CDrawTarget* t = m_pScreen->GetDrawTarget();
        SetBlitClipRect(0, 0, 800, 600);
        // Frames 0 and 1 take turns, 64 pixels apart, at x 100, 164, 228 and 292.
        for (int i = 0; i < 4; ++i) m_pTiles->GetFrame(i & 1)->Draw(100 + 64 * i, 100, t);
        CSpriteFrame* f = m_pFigure->GetFrame(m_pFigure->GetStepFrame(m_pFigure->FindAni("WALK_4"), 1));
        // Subtracting the hotspot puts that point of the figure, and not its corner, at (300,
        // 300).
        f->Draw(300 - f->m_ptHotspot.x, 300 - f->m_ptHotspot.y, t);
        m_pWindow->DrawFrame(0, 450, 60, t, 0, 0, 0);
        return 1;
    }

private:
    CGameScreen* m_pScreen;
    CTileSet* m_pTiles;
    CAniSprite* m_pFigure;
    CSlrSprite* m_pWindow;
};

TEST(SpritesScreenshot, TileSpriteWindowAndEffectQuad)
{
    TempArchive archive({{"ground.tle", writers::MakeTileSet("ground", {writers::Rgb565(40, 120, 40), 0x4208})},
                         {"eric.obr", writers::SpriteSection(256, {writers::MakeFigureRecord("eric", kBody)})},
                         {"mainwin.slr", writers::MakeWindowSlr(240, 160, kAccent)},
                         {"sparkred.eff", writers::MakeRingEff(3, 64, writers::Rgb565(255, 200, 40))}});
    // The game screen draws for a window, as it does for the view's frame.
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    CGameScreen screen(&frame, "Software\\Pelmora\\Zarn");
    // Without a display there is nothing to compare, so the test is skipped and not failed.
    if (screen.GetDisplay() == nullptr || !screen.GetDisplay()->IsReady())
        GTEST_SKIP() << "the display does not start in this build (error " << std::hex
                     << (screen.GetDisplay() ? screen.GetDisplay()->GetStartError() : 0) << ")";

    CTileSet tiles;
    ASSERT_EQ(tiles.Load("data\\ground.tle"), 0);
    CResFile obr("data\\eric.obr", 1);
    uint32_t sets = 0;
    // Reads the head of the section, which leaves the file at the figure's record. Both reads
    // share one file object, so their order matters.
    ASSERT_EQ(ReadSpriteSection(obr, "CHR", &sets), 0);
    CAniSprite figure;
    ASSERT_EQ(figure.Read(obr), 0);
    CSlrSprite window;
    window.LoadSlr("data\\mainwin.slr");
    ASSERT_TRUE(window.IsLoaded());
    CEffectData effect;
    ASSERT_EQ(effect.Load("data\\sparkred.eff", nullptr), 1);
    effect.CreateQuad(effect.GetSlot(18, 0), 0);
    // The quad is fetched and drawn after this, so it must not depend on the frames it was made
    // from.
    effect.FreeFrames();
    CTexQuad* quad = effect.GetQuad(18, 0);
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->m_bBlend, 0);
    EXPECT_EQ(quad->m_nIntensity, 255);

    SceneLayer layer(&screen, &tiles, &figure, &window);
    ASSERT_EQ(screen.AddLayer(&layer), 1);
    // The hook runs after the layers have been copied, which puts the quad on top of them.
    screen.SetOverlayHook([quad] { quad->Draw(600, 380); });
    screen.Draw();
    // The screen keeps a pointer to the layer, which is destroyed before the screen at the end of
    // the test.
    screen.RemoveLayer(&layer);

    const std::vector<uint16_t>& pic = platform::LastPresentedPicture();
    ASSERT_EQ(pic.size(), 800u * 600u);
    auto at = [&pic](int x, int y) { return pic[size_t(y) * 800 + size_t(x)]; };
    // The middle of the window, compared with the picture its file was made from.
    EXPECT_EQ(at(450 + 120, 60 + 80), writers::WindowPicture(240, 160, kAccent).At(120, 80));
    // The figure's hotspot is (24, 62), so its corner is at (276, 238) and this is its pixel (24,
    // 34).
    EXPECT_EQ(at(300 - 24 + 24, 300 - 62 + 34), writers::FigurePicture(4, 1, kBody).At(24, 34));
    EXPECT_NE(at(100 + 32, 100 + 16), 0);
    // Counts lit pixels in the quad's 64 by 64 area. The window ends at row 219, well above it,
    // and the test asks for some light, not exact colours.
    int lit = 0;
    for (int y = 380; y < 444; ++y)
        for (int x = 600; x < 664; ++x) lit += at(x, y) != 0;
    EXPECT_GT(lit, 0);
    frame.DestroyWindow();
    // The last number is the pitch in bytes, 800 pixels of 2 bytes.
    EXPECT_TRUE(platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/sprites-screenshot.png", pic.data(), 800, 600,
                                      1600));
}

}  // namespace
