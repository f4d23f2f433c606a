// The events file: timed lines become input when their time comes, bad lines
// are reported and skipped, and "shot" writes the screen as a PNG.
#include "Fixture.h"
#include "tests/ui/ShotFile.h"


#include <cstdio>
#include <fstream>

namespace {

// Tells only whether the file can be opened for reading, which is enough to see whether a shot has
// been written yet.
bool childproc_exists(const std::string& path) { return std::ifstream(path).good(); }

// Temp keeps the files of different tests apart, and Messages shows which input has arrived so
// far.
class EventsTest : public PlatformTest {
public:
    // The running test's name goes into the path, so two tests may use the same short name. Within
    // one test the same name gives the same path, which lets a dialog write a file that the test
    // body reads afterwards. It needs a running test, since gtest has no current test info outside
    // one.
    std::string Temp(const std::string& name) {
        return ::testing::TempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + name;
    }
    // Empties the queue and returns the message numbers in order, so a second call straight after
    // shows only what is new. Peeking is also what lets lines that are due run, so call it after
    // moving the clock or presenting a picture.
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
    // Key and character messages go to the window with the focus.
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
    // The result only says whether every line was good; the good lines are loaded all the same, as
    // the messages below show.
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
    // Each of the two syllables is two bytes in CP949, and each byte comes as its own WM_CHAR,
    // hence four.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_CHAR, WM_CHAR, WM_CHAR, WM_CHAR}));
    platform::AdvanceTestClock(1000);
    EXPECT_TRUE(Messages().empty());  // the file has ended; the program goes on
}

// A run timed by frames stretches with a slow machine: its lines wait for the
// pictures the program presents, not for the clock.
TEST_F(EventsTest, FrameAndRelativeLinesWaitForTheLineBeforeThem) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    SetFocus(w.m_hWnd);
    std::string path = Temp("frames.txt");
    // "2f" is the second presented frame, "+1f" one frame after the line before, "+100" that many
    // milliseconds after the line before, and a bare 50 is milliseconds from the start.
    std::ofstream(path) << "2f key down A\n"
                           "+1f key up A\n"
                           "+100 mouse move 10 20\n"
                           "50 text x\n";
    ASSERT_TRUE(platform::LoadEventsFile(path));
    std::vector<uint16_t> pic(800 * 600, 0);
    // The pitch is in bytes: 800 pixels of two bytes each.
    auto present = [&] { platform::Present565(pic.data(), 1600); };
    platform::AdvanceTestClock(300);
    EXPECT_TRUE(Messages().empty()) << "no frame yet: the clock alone moves nothing";
    present();
    EXPECT_TRUE(Messages().empty());
    present();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN}));
    // The key up counts its frame from the key down, so the picture that released the one does not
    // release the other.
    EXPECT_TRUE(Messages().empty());
    present();
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYUP}));
    // The key up ran with the clock at 300, so the move is due at 400: 399 is too early and one
    // more millisecond brings it.
    platform::AdvanceTestClock(99);
    EXPECT_TRUE(Messages().empty());
    platform::AdvanceTestClock(1);
    // A line timed from the start after them runs right after: its time has passed.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_MOUSEMOVE, WM_CHAR}));
}

TEST_F(EventsTest, BadTimesAreReported) {
    std::string path = Temp("times.txt");
    // In turn: a sign without a number, a unit without a number, a negative time, a doubled unit
    // and a stray letter after the number.
    std::ofstream(path) << "+ key down A\nf key down A\n-5 key down A\n3ff key down A\n+2x key down A\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::LoadEventsFile(path));
    std::string err = testing::internal::GetCapturedStderr();
    for (int line = 1; line <= 5; ++line)
        EXPECT_NE(err.find(":" + std::to_string(line) + ": expected a time"), std::string::npos) << line << err;
}

// A shot from the file shows a frame drawn after the input before it was taken
// from the queue, never the picture presented before.
TEST_F(EventsTest, AShotWaitsForAFrameDrawnAfterTheEarlierInput) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    SetFocus(w.m_hWnd);
    std::string shot = Temp("after.png");
    std::string path = Temp("shot.txt");
    std::ofstream(path) << "0 key down A\n+0 shot " << shot << "\n+0 key up A\n";
    ASSERT_TRUE(platform::LoadEventsFile(path));
    // Blue, red and green frames, so a single pixel of the saved file tells which of them was
    // taken.
    std::vector<uint16_t> before(800 * 600, 0x001F), drawn(800 * 600, 0xF800), later(800 * 600, 0x07E0);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));  // the lines run; the key waits in the queue
    platform::Present565(before.data(), 1600);
    EXPECT_FALSE(childproc_exists(shot)) << "the key has not been handled";
    // Taking the key out of the queue is what counts as the program handling it; until then no
    // presented frame can serve the shot.
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYDOWN}));
    platform::Present565(drawn.data(), 1600);
    EXPECT_TRUE(Messages().empty()) << "the line after the shot waits for its picture";
    // The first frame that surely follows the key: it is saved, and only then is the key up
    // released.
    platform::Present565(later.data(), 1600);
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_KEYUP}));
    std::vector<uint16_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platform::ReadPng565(shot, &pixels, &width, &height));
    EXPECT_NE(pixels[0], before[0]);
    EXPECT_NE(pixels[0], drawn[0]) << "the frame presented as the key was handled may have been drawn before it";
    EXPECT_EQ(pixels[0], later[0]);
}

// While a dialog or message box runs its own loop and nothing is presented,
// frames are counted at the game's pace, so the lines and shots go on.
TEST_F(EventsTest, UnderADialogFramesAreCountedAtTheGamesPace) {
    // Filled in while the dialog runs and checked after DoModal has returned, so it must outlive
    // the dialog.
    struct Steps {
        std::vector<UINT> afterHalfSecond, firstFrame, secondFrame;
        bool shotBefore = true, shotAfter = false;
    };
    class Runner : public CDialog {
    public:
        Runner(EventsTest* test, Steps* steps) : CDialog(139), m_test(test), m_steps(steps) {}
        // Otherwise a headless run would answer the dialog with its default button instead of
        // running its loop.
        bool AnswersWhenHeadless() const override { return false; }
        BOOL OnInitDialog() override {
            // Posted rather than called, so the work starts from the modal loop, when the dialog
            // is already up.
            PostMessage(WM_USER);
            return TRUE;
        }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER) {
                const std::string shot = m_test->Temp("idle.png");
                const std::string path = m_test->Temp("idle.txt");
                std::ofstream(path) << "2f key down A\n+0f shot " << shot << "\n";
                platform::LoadEventsFile(path);
                // Drains the queue but keeps only key downs, so other messages sent while the
                // dialog is up cannot upset the comparison.
                auto keys = [&] {
                    std::vector<UINT> out;
                    for (UINT m : m_test->Messages())
                        if (m == WM_KEYDOWN) out.push_back(m);
                    return out;
                };
                // The clock stands at 499, 540, 581 and 622 after the four steps. The key for
                // frame 2 is still absent at 540 and there at 581; the shot, which needs a frame
                // after that key was taken, is there at 622.
                platform::AdvanceTestClock(499);
                m_steps->afterHalfSecond = keys();
                platform::AdvanceTestClock(41);
                m_steps->firstFrame = keys();
                platform::AdvanceTestClock(41);
                m_steps->secondFrame = keys();
                m_steps->shotBefore = std::ifstream(shot).good();
                platform::AdvanceTestClock(41);
                // Called for its peek, which lets the due shot run; the keys themselves are not
                // wanted.
                keys();
                m_steps->shotAfter = std::ifstream(shot).good();
                EndDialog(IDOK);
            }
            return CDialog::WindowProc(message, wParam, lParam);
        }
        EventsTest* m_test;
        Steps* m_steps;
    };
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    Steps steps;
    Runner(this, &steps).DoModal();
    EXPECT_TRUE(steps.afterHalfSecond.empty());
    EXPECT_TRUE(steps.firstFrame.empty());
    EXPECT_EQ(steps.secondFrame, std::vector<UINT>{WM_KEYDOWN});
    EXPECT_FALSE(steps.shotBefore);
    EXPECT_TRUE(steps.shotAfter);
}

TEST_F(EventsTest, MissingFileIsAnError) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::LoadEventsFile(Temp("none.txt")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
}

TEST_F(EventsTest, BadInjectedLinesAreRefused) {
    // Injected lines carry no time, only the event. These have an unknown action, a missing key,
    // coordinate, path or text, or nothing at all.
    const char* bad[] = {"key sideways A", "key down", "mouse move 1", "mouse click 1 2", "shot", "text", ""};
    testing::internal::CaptureStderr();
    for (const char* line : bad) EXPECT_FALSE(platform::InjectEvent(line)) << line;
    // Ends the capture and drops the complaints; only the refusals matter here.
    testing::internal::GetCapturedStderr();
}

using shotfile::ReadRgb;

TEST_F(EventsTest, ShotWritesTheLastPresentedPicture) {
    std::string black = Temp("black.png");
    // An injected shot is written at once, without waiting for a frame. With nothing presented yet
    // it is a black picture of the full screen size.
    ASSERT_TRUE(platform::InjectEvent("shot " + black));
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(ReadRgb(black, &w, &h, &rgb));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0), static_cast<long>(rgb.size()));

    // A picture with a pitch wider than its rows: pure red at (0,0), white at (799,599).
    const int pitch = 832;
    // Each row holds 832 pixels, of which the last 32 are padding. Were the pitch ignored, the
    // rows would shift and the white pixel would not land in the last corner.
    std::vector<uint16_t> pic(static_cast<size_t>(pitch) * 600, 0x07E0);
    pic[0] = 0xF800;
    pic[599 * pitch + 799] = 0xFFFF;
    platform::Present565(pic.data(), pitch * 2);
    std::string shot = Temp("shot.png");
    ASSERT_TRUE(platform::InjectEvent("shot " + shot));
    ASSERT_TRUE(ReadRgb(shot, &w, &h, &rgb));
    auto px = [&](int x, int y) {
        // The decoded picture has three bytes a pixel and no padding, so its rows are 800 wide
        // whatever the pitch was.
        size_t i = (static_cast<size_t>(y) * 800 + x) * 3;
        return std::vector<int>{rgb[i], rgb[i + 1], rgb[i + 2]};
    };
    // A full five or six bit channel must widen to 255, not to 248 or 252.
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(px(1, 0), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(px(799, 599), (std::vector<int>{255, 255, 255}));
    // The kept picture is packed too: the last pixel is at 479999, while in the source it was at
    // 499167.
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
                // Taken before EndDialog, while the panel is still on the screen.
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
    // The corner lies outside the panel and shows the picture beneath, black because nothing was
    // presented.
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST_F(EventsTest, UnwritableShotIsReported) {
    testing::internal::CaptureStderr();
    // The line itself is well formed, so it is accepted; the failed write shows only on stderr.
    EXPECT_TRUE(platform::InjectEvent("shot /no/such/folder/x.png"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
}

}  // namespace
