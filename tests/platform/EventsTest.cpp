// The events file: timed lines become input when their time comes, bad lines
// are reported and skipped, and "shot" writes the screen as a PNG.
#include "Fixture.h"
#include "tests/ui/ShotFile.h"


#include <cstdio>
#include <fstream>

namespace {

class EventsTest : public PlatformTest {
protected:
    std::string Temp(const std::string& name) {
        return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    }
    std::vector<UINT> Messages() {
        std::vector<UINT> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m.message);
        return out;
    }
};

TEST_F(EventsTest, LinesAreFedWhenTheirTimeComesAndBadOnesAreSkipped) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    SetFocus(w.m_hWnd);
    std::string path = Temp("events.txt");
    std::ofstream(path) << "# a comment\n"
                           "100 key down LCtrl\n"
                           "100 key up LCtrl\n"
                           "50 mouse move 10 20\n"
                           "\n"
                           "200 key down NoSuchKey\n"
                           "abc key down A\n"
                           "300 mouse ldown 900 10\n"
                           "300 jump\n"
                           "400 text 안녕\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::LoadEventsFile(path));  // not clean: it had bad lines
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(":6: unknown key 'NoSuchKey'"), std::string::npos) << err;
    EXPECT_NE(err.find(":7: expected a time"), std::string::npos) << err;
    EXPECT_NE(err.find(":8: point outside"), std::string::npos) << err;
    EXPECT_NE(err.find(":9: unknown event 'jump'"), std::string::npos) << err;

    // The test clock started at 1000, the events' zero.
    EXPECT_TRUE(Messages().empty());
    platform::AdvanceTestClock(50);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE}));
    platform::AdvanceTestClock(50);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYUP}));
    platform::AdvanceTestClock(1000);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR}));
    platform::AdvanceTestClock(1000);
    EXPECT_TRUE(Messages().empty());  // the file has ended; the program goes on
}

TEST_F(EventsTest, MissingFileIsAnError) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::LoadEventsFile(Temp("none.txt")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
}

TEST_F(EventsTest, BadInjectedLinesAreRefused) {
    const char* bad[] = {"key sideways A", "key down", "mouse move 1", "mouse click 1 2", "shot", "text", ""};
    testing::internal::CaptureStderr();
    for (const char* line : bad) EXPECT_FALSE(platform::InjectEvent(line)) << line;
    testing::internal::GetCapturedStderr();
}

using shotfile::ReadRgb;

TEST_F(EventsTest, ShotWritesTheLastPresentedPicture) {
    std::string black = Temp("black.png");
    ASSERT_TRUE(platform::InjectEvent("shot " + black));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadRgb(black, &w, &h, &rgb));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));

    // A picture with a pitch wider than its rows: pure red at (0,0), white at (799,599).
    const int pitch = 832;
    std::vector<uint16_t> pic(static_cast<size_t>(pitch) * 600, 0x07E0);
    pic[0] = 0xF800;
    pic[599 * pitch + 799] = 0xFFFF;
    platform::Present565(pic.data(), pitch * 2);
    std::string shot = Temp("shot.png");
    ASSERT_TRUE(platform::InjectEvent("shot " + shot));
    ASSERT_TRUE(ReadRgb(shot, &w, &h, &rgb));
    auto px = [&](int x, int y) {
        size_t i = (static_cast<size_t>(y) * 800 + x) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(1, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(px(799, 599), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(platform::LastPresentedPicture()[599 * 800 + 799], 0xFFFF);
}

TEST_F(EventsTest, ShotShowsAnOpenDialogOverThePicture) {
    class Shooter : public CDialog {
    public:
        Shooter(std::string path) : CDialog(139), m_path(std::move(path)) {}
        bool AnswersWhenHeadless() const override { return false; }
        BOOL OnInitDialog() override {
            PostMessage(WM_USER);  // the dialog shows once this returns
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER) {
                platform::InjectEvent("shot " + m_path);
                EndDialog(IDOK);
            }
            return CDialog::WindowProc(message, wParam, lParam);
        }
        std::string m_path;
    } dlg(Temp("dialog.png"));
    dlg.DoModal();
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadRgb(Temp("dialog.png"), &w, &h, &rgb));
    size_t centre = (300 * 800 + 400) * 3;
    EXPECT_GT(rgb[centre] + rgb[centre + 1] + rgb[centre + 2], 0);  // the panel covers the centre
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST_F(EventsTest, UnwritableShotIsReported) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(platform::InjectEvent("shot /no/such/folder/x.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
}

}  // namespace
