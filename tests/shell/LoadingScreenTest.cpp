// The loading screen as the player sees it: the view's loading pictures on a
// sample game folder, read back from what was presented, at chosen pixels.
#include "tests/gfx/DisplayFixture.h"

#include "client/res/ResFile.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/gfx/GameScreen.h"

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LoadingScreenTest : public DisplayTest {
protected:
    static void SetUpTestSuite()
    {
        char folder[] = "/tmp/loading-screen-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        s_dir = folder;
        std::string cmd = std::string(BRAMWOLD_BIN_DIR) + "/mksample '" + s_dir + "/game' > /dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void TearDownTestSuite()
    {
        (void)chdir("/");
        std::string cmd = "rm -rf '" + s_dir + "'";
        (void)std::system(cmd.c_str());
    }
    void SetUp() override
    {
        DisplayTest::SetUp();
        ASSERT_EQ(chdir((s_dir + "/game").c_str()), 0);
        ResetResArchiveForTest();
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pScreen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        // The title picture the loading screen shows, as the archive holds it.
        CResFile picture;
        ASSERT_TRUE(picture.Open("data\\login.slr", RES_MODE_READ));
        m_picture.resize(800 * 600);
        std::vector<BYTE> bytes(800 * 600 * 2);
        ASSERT_EQ(picture.Read(bytes.data(), static_cast<UINT>(bytes.size())), bytes.size());
        for (size_t i = 0; i < m_picture.size(); ++i)
            m_picture[i] = static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    void TearDown() override
    {
        m_view->TearDownGame();
        m_view.reset();
        // The sample archive is gone with the suite; later tests must not read it.
        ResetResArchiveForTest();
        DisplayTest::TearDown();
    }
    const std::vector<uint16_t>& Shown() { return platform::LastPresentedPicture(); }
    // White pixels of the text band, and the horizontal extent of all that the
    // text changed (its smoothed edges included).
    int WhiteInBand(int* left, int* right)
    {
        int n = 0;
        *left = 800;
        *right = -1;
        for (int y = 180; y < 230; ++y)
            for (int x = 0; x < 800; ++x) {
                uint16_t p = Shown()[y * 800 + x];
                n += p == 0xFFFF;
                if (p != m_picture[y * 800 + x]) {
                    *left = std::min(*left, x);
                    *right = std::max(*right, x);
                }
            }
        return n;
    }
    bool PictureOutsideTheBand()
    {
        const int points[][2] = {{0, 0}, {799, 0}, {400, 100}, {123, 179}, {400, 231}, {0, 599}, {799, 599}};
        for (const auto& p : points)
            if (Shown()[p[1] * 800 + p[0]] != m_picture[p[1] * 800 + p[0]])
                return false;
        return true;
    }

    static std::string s_dir;
    std::unique_ptr<CDunmarkView> m_view;
    std::vector<uint16_t> m_picture;
};

std::string LoadingScreenTest::s_dir;

TEST_F(LoadingScreenTest, CountsUpInWhiteOverThePictureCentred)
{
    std::vector<std::vector<uint16_t>> bands;
    for (int percent = 0; percent <= 70; percent += 10) {
        m_view->ShowLoadProgress(percent);
        EXPECT_TRUE(PictureOutsideTheBand()) << percent;
        int left = 0, right = 0;
        EXPECT_GT(WhiteInBand(&left, &right), 100) << percent;
        EXPECT_NEAR((left + right) / 2.0, 400.0, 4.0) << percent;
        bands.emplace_back(Shown().begin() + 180 * 800, Shown().begin() + 230 * 800);
    }
    // Each percentage draws its own number.
    for (size_t i = 1; i < bands.size(); ++i)
        EXPECT_NE(bands[i], bands[i - 1]) << i;
    // BRAMWOLD_SHOT_DIR keeps the last picture for a look.
    if (const char* dir = std::getenv("BRAMWOLD_SHOT_DIR"))
        platform::WritePng565(std::string(dir) + "/loading-70.png", Shown().data(), 800, 600, 1600);
}

TEST_F(LoadingScreenTest, CompleteTextThenABlackScreen)
{
    m_view->ShowLoadProgress(0);
    int leftStart = 0, rightStart = 0;
    WhiteInBand(&leftStart, &rightStart);
    m_view->ShowLoadProgress(101);
    if (const char* dir = std::getenv("BRAMWOLD_SHOT_DIR"))
        platform::WritePng565(std::string(dir) + "/loading-101.png", Shown().data(), 800, 600, 1600);
    EXPECT_TRUE(PictureOutsideTheBand());
    int left = 0, right = 0;
    EXPECT_GT(WhiteInBand(&left, &right), 100);
    EXPECT_NEAR((left + right) / 2.0, 400.0, 4.0);
    // "Loading Bramwold Resource Complete..." is the longer line.
    EXPECT_LT(left, leftStart);

    m_view->ShowLoadProgress(102);
    for (uint16_t p : Shown())
        ASSERT_EQ(p, 0);
}

TEST_F(LoadingScreenTest, WorksOnASurfaceWiderThanThePicture)
{
    m_view->m_pScreen.reset();
    platform::ddraw::SetWidePitch(1664);
    m_view->m_pScreen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
    m_view->ShowLoadProgress(0);
    m_view->ShowLoadProgress(40);
    EXPECT_TRUE(PictureOutsideTheBand());
    int left = 0, right = 0;
    EXPECT_GT(WhiteInBand(&left, &right), 100);
}

}  // namespace
