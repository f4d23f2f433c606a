// A shot of the events file that a program ends before writing is named on
// standard error as the program exits; a shot that was written is not.
#include "Fixture.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The program that ends is a fresh run of this test: a fork of a test program
// whose earlier tests left threads behind would not end cleanly. It clears its
// own temporary folder, which its exit leaves behind.
class ShotAtExit : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        m_style = GTEST_FLAG_GET(death_test_style);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    void TearDown() override {
        GTEST_FLAG_SET(death_test_style, m_style);
        PlatformTest::TearDown();
    }
    // The program: it plays the events file over one presented picture, says
    // whether the file `first` was written, and exits.
    [[noreturn]] static void Play(const std::string& events, const std::string& first) {
        platform::LoadEventsFile(events);
        std::vector<uint16_t> picture(800 * 600, 0x07E0);
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        platform::Present565(picture.data(), 1600);
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        std::fputs(std::ifstream(first).good() ? "first shot written\n" : "first shot missing\n", stderr);
        std::filesystem::remove_all(::testing::TempDir());
        std::exit(0);
    }
    std::string m_style;
};

TEST_F(ShotAtExit, EveryUnwrittenShotIsNamedWhenTheProgramEnds) {
    const std::string dir = ::testing::TempDir();
    const std::string written = dir + "shot-written.png", path = dir + "shots.events";
    // The first shot is written at the present; the second has run but waits for
    // a frame that never comes; the third's time never comes.
    std::ofstream(path) << "0 shot " << written << "\n+0 key down A\n+0 shot " << dir << "shot-waiting.png\n60000 shot "
                        << dir << "shot-later.png\n";
    // The folder is the run's own: the names are matched from the folder on.
    EXPECT_EXIT(Play(path, written), ::testing::ExitedWithCode(0),
                AllOf(HasSubstr("first shot written"), HasSubstr("/shot-waiting.png not written"),
                      HasSubstr("/shot-later.png not written"), Not(HasSubstr("shot-written.png"))));
}

TEST_F(ShotAtExit, AProgramWhoseShotsWereAllWrittenSaysNothing) {
    const std::string dir = ::testing::TempDir();
    const std::string shot = dir + "shot-done.png", path = dir + "done.events";
    std::ofstream(path) << "0 shot " << shot << "\n";
    EXPECT_EXIT(Play(path, shot), ::testing::ExitedWithCode(0),
                AllOf(HasSubstr("first shot written"), Not(HasSubstr("not written"))));
}

}  // namespace
