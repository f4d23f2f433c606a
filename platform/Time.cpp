// The multimedia clock and Sleep, with a clock that tests move by hand.
#include "platform/Core.h"
#include "platform/Headless.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_start = Clock::now();
std::atomic<bool> g_testClock{false};
std::atomic<DWORD> g_testNow{0};
std::atomic<DWORD> g_testStart{0};

DWORD RealMs() {
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_start).count());
}

}  // namespace

namespace platform::core {

// The real clock starts at an arbitrary value so that code comparing absolute
// times instead of differences shows up early.
DWORD Now() { return g_testClock ? g_testNow.load() : RealMs() + 0x10000; }

DWORD SinceStart() { return g_testClock ? g_testNow.load() - g_testStart.load() : RealMs(); }

bool UsesTestClock() { return g_testClock; }

}  // namespace platform::core

namespace platform {

void UseTestClock(bool on, DWORD startMs) {
    g_testNow = startMs;
    g_testStart = startMs;
    g_testClock = on;
}
void SetTestClock(DWORD ms) { g_testNow = ms; }
void AdvanceTestClock(DWORD ms) { g_testNow += ms; }

}  // namespace platform

DWORD timeGetTime() { return platform::core::Now(); }
DWORD GetTickCount() { return platform::core::Now(); }
UINT timeBeginPeriod(UINT) { return 0; }
UINT timeEndPeriod(UINT) { return 0; }

void Sleep(DWORD ms) {
    if (g_testClock) {
        g_testNow += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
