// The idle loop's wait: an idle handler that names when it next has work is not
// called again before then, unless a message, a post from another thread or a
// ready descriptor comes first; the test clock never waits.
#include "Fixture.h"

#include "platform/Core.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

class IdleWaitTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::UseTestClock(false);
    }
};

// Names a deadline `ahead` ms away on each pass and records when it was called.
class PacedApp : public CWinApp {
public:
    explicit PacedApp(DWORD ahead, size_t passes) : m_ahead(ahead), m_passes(passes) {}
    std::vector<DWORD> calls, deadlines;
    std::function<void()> onFirst;
    BOOL OnIdle(LONG) override {
        DWORD now = timeGetTime();
        calls.push_back(now);
        if (calls.size() == 1 && onFirst) onFirst();
        if (calls.size() >= m_passes) {
            PostQuitMessage(0);
            return FALSE;
        }
        deadlines.push_back(now + m_ahead);
        platform::SetIdleWaitUntil(deadlines.back());
        return TRUE;
    }

private:
    DWORD m_ahead;
    size_t m_passes;
};

TEST_F(IdleWaitTest, AnIdleHandlerIsNotCalledAgainBeforeItsDeadline) {
    PacedApp app(15, 5);
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(app.calls.size(), 5u);
    for (size_t i = 1; i < app.calls.size(); ++i)
        EXPECT_GE(static_cast<int32_t>(app.calls[i] - app.deadlines[i - 1]), 0) << "pass " << i;
}

TEST_F(IdleWaitTest, WithoutADeadlineTheIdleHandlerRunsAgainAtOnce) {
    // The loop keeps MFC's rule: an idle handler that wants more is called again.
    struct Busy : CWinApp {
        int calls = 0;
        BOOL OnIdle(LONG) override {
            if (++calls == 1000) PostQuitMessage(0);
            return calls < 1000;
        }
    } app;
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.calls, 1000);
}

TEST_F(IdleWaitTest, APostFromAnotherThreadEndsTheWait) {
    PacedApp app(60000, 2);
    std::thread poster;
    app.onFirst = [&] {
        poster = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            PostMessage(nullptr, WM_USER, 0, 0);
        });
    };
    EXPECT_EQ(app.Run(), 0);
    poster.join();
    ASSERT_EQ(app.calls.size(), 2u);
    EXPECT_LT(static_cast<int32_t>(app.calls[1] - app.deadlines[0]), 0) << "the post, not the deadline, ended it";
}

// A source on a pipe: posts WM_USER once the pipe has something to read.
class PipeSource : public platform::IPumpSource {
public:
    PipeSource() {
        if (::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0) m_fds[0] = m_fds[1] = -1;
    }
    ~PipeSource() override {
        for (int fd : m_fds)
            if (fd >= 0) ::close(fd);
    }
    int WriteEnd() const { return m_fds[1]; }
    void Poll() override {
        pollfd p{m_fds[0], POLLIN, 0};
        if (!m_posted && ::poll(&p, 1, 0) == 1) {
            m_posted = true;
            PostMessage(nullptr, WM_USER, 0, 0);
        }
    }
    void AddWaits(std::vector<platform::PumpWait>& waits) const override {
        if (!m_posted) waits.push_back(platform::PumpWait{m_fds[0], true, false});
    }
    bool IsBusy() const override { return true; }

private:
    int m_fds[2];
    bool m_posted = false;
};

void ExpectAReadyDescriptorEndsTheWait() {
    PipeSource source;
    ASSERT_GE(source.WriteEnd(), 0);
    platform::AddPumpSource(&source);
    PacedApp app(60000, 2);
    std::thread writer;
    app.onFirst = [&] {
        writer = std::thread([fd = source.WriteEnd()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            [[maybe_unused]] ssize_t n = ::write(fd, "x", 1);
        });
    };
    EXPECT_EQ(app.Run(), 0);
    writer.join();
    platform::RemovePumpSource(&source);
    ASSERT_EQ(app.calls.size(), 2u);
    EXPECT_LT(static_cast<int32_t>(app.calls[1] - app.deadlines[0]), 0) << "the descriptor, not the deadline, ended it";
}

TEST_F(IdleWaitTest, AReadyDescriptorEndsTheWait) { ExpectAReadyDescriptorEndsTheWait(); }

TEST_F(IdleWaitTest, AReadyDescriptorEndsTheWaitInTheWindowSystem) {
    // With SDL's video up the pump waits in SDL; the descriptors are watched meanwhile.
    platform::SetHeadless(false);
    ASSERT_TRUE(platform::EnsureSdlVideo());
    ExpectAReadyDescriptorEndsTheWait();
    platform::SetHeadless(true);
}

// On an X display the pump polls the window system's connection beside the
// sources' descriptors itself. Needs an X server named by
// BRAMWOLD_TEST_X_DISPLAY (e.g. an Xvfb's ":77"), and ASAN_OPTIONS=detect_leaks=0
// under the sanitizer (Xlib's input method keeps memory to the end); skipped
// without it.
TEST_F(IdleWaitTest, OnAnXDisplayTheConnectionIsPolledBesideTheDescriptors) {
    const char* display = getenv("BRAMWOLD_TEST_X_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "needs an X display (BRAMWOLD_TEST_X_DISPLAY)";
    setenv("DISPLAY", display, 1);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("BRAMWOLD_WINDOWED", "1", 1);
    platform::SetHeadless(false);
    StackFrame frame;
    const bool made = platform::EnsureSdlVideo() &&
                      frame.CreateEx(0, nullptr, "Zarn", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0);
    if (made) frame.ShowWindow(SW_SHOW);
    if (made && platform::GameSdlWindow()) {
        SDL_Delay(100);  // the new window's own events (shown, exposed) come and are taken
        PumpAll();
        EXPECT_GE(platform::core::WindowSystemFdToPoll(), 0);
        // An event SDL holds already is taken at once, not slept over.
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
        EXPECT_EQ(platform::core::WindowSystemFdToPoll(), -1);
        SDL_FlushEvent(SDL_USEREVENT);
        ExpectAReadyDescriptorEndsTheWait();
    }
    if (made) frame.DestroyWindow();
    platform::core::ResetSdlForTest();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    unsetenv("BRAMWOLD_WINDOWED");
    platform::SetHeadless(true);
    if (!made) GTEST_SKIP() << "no window on " << display;
}

TEST_F(IdleWaitTest, ModalLoopsWaitForADescriptorInTheWindowSystemToo) {
    platform::SetHeadless(false);
    ASSERT_TRUE(platform::EnsureSdlVideo());
    PipeSource source;
    platform::AddPumpSource(&source);
    std::thread writer([fd = source.WriteEnd()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        [[maybe_unused]] ssize_t n = ::write(fd, "x", 1);
    });
    MSG m{};
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    writer.join();
    platform::RemovePumpSource(&source);
    platform::SetHeadless(true);
}

TEST_F(IdleWaitTest, TheTestClockNeverWaits) {
    platform::UseTestClock(true, 1000);
    PacedApp app(100000000, 50);
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.calls.size(), 50u);
    EXPECT_EQ(app.calls.back(), 1000u);  // nothing moved the test clock
}

}  // namespace
