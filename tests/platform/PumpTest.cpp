// The pump's sources (sockets) against the posted queue: a source is looked at
// before a look says "nothing" and before a timer, once per pass through the
// queue however busy the program keeps it, and at the next look after the
// program changed it.
#include "Fixture.h"

namespace {

constexpr UINT kNote = WM_USER + 100;  // what the source posts when it is ready
constexpr UINT kA = WM_USER + 1;
constexpr UINT kB = WM_USER + 2;
constexpr UINT kC = WM_USER + 3;
constexpr UINT kD = WM_USER + 4;

// Posts kNote to its window at the first poll after it became ready, as the
// sockets post a notification once data has come.
class NoteSource : public platform::IPumpSource {
public:
    HWND target = nullptr;
    bool ready = false;
    void Poll() override {
        if (!ready || !target) return;
        ready = false;
        PostMessage(target, kNote, 0, 0);
    }
};

class PumpTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        platform::AddPumpSource(&source);
    }
    void TearDown() override {
        platform::RemovePumpSource(&source);
        PlatformTest::TearDown();
    }
    // The messages dispatched, in order, until nothing is left or the limit.
    std::vector<UINT> Pump(int limit = 1000) {
        std::vector<UINT> got;
        MSG m;
        while (static_cast<int>(got.size()) < limit && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            got.push_back(m.message);
            DispatchMessage(&m);
        }
        return got;
    }
    NoteSource source;
};

TEST_F(PumpTest, AProgramThatKeepsPostingStillGetsTheSourcesNotification) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    source.target = w.m_hWnd;
    constexpr int kQueued = 10;
    int ticks = 0;
    int sinceReady = -1;  // messages taken after the source became ready
    bool noted = false;
    // Every message posts another, so the queue never empties.
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == kNote) noted = true;
        if (msg != kA || noted) return;
        if (sinceReady >= 0) ++sinceReady;
        // The source becomes ready by itself (data comes) in the middle of a pass.
        if (++ticks == 3) {
            source.ready = true;
            sinceReady = 0;
        }
        PostMessage(w.m_hWnd, kA, 0, 0);
    };
    for (int i = 0; i < kQueued; ++i) PostMessage(w.m_hWnd, kA, 0, 0);
    Pump(1000);
    ASSERT_TRUE(noted) << "the sources were never looked at again";
    // The pass under way ends, then the notification waits behind one queue's worth.
    EXPECT_LE(sinceReady, 2 * kQueued);
}

TEST_F(PumpTest, ASourceTheProgramChangedIsPolledAtTheNextLook) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    source.target = w.m_hWnd;
    // A's handler is a recv that enables the next read notification; B's
    // handler posts D afterwards, which must come after that notification.
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == kA) {
            source.ready = true;
            platform::NoteSourceChanged();
        }
        if (msg == kB) PostMessage(w.m_hWnd, kD, 0, 0);
    };
    PostMessage(w.m_hWnd, kA, 0, 0);
    PostMessage(w.m_hWnd, kB, 0, 0);
    PostMessage(w.m_hWnd, kC, 0, 0);
    EXPECT_EQ(Pump(), (std::vector<UINT>{kA, kB, kC, kNote, kD}));
}

TEST_F(PumpTest, AFilteredLookPollsTheSourcesBeforeItAnswersNothingOrATimer) {
    TraceWnd a(nullptr, "a"), b(nullptr, "b");
    ASSERT_TRUE(a.Make());
    ASSERT_TRUE(b.Make());
    source.target = b.m_hWnd;
    for (int i = 0; i < 3; ++i) PostMessage(a.m_hWnd, kA, 0, 0);
    MSG m;
    // This look polls the source and starts a pass through a's three messages.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    ASSERT_EQ(m.message, kA);
    source.ready = true;
    SetTimer(b.m_hWnd, 5, 100, nullptr);
    platform::AdvanceTestClock(100);
    ASSERT_TRUE(PeekMessage(&m, b.m_hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, kNote) << "b's notification comes before b's timer";
    ASSERT_TRUE(PeekMessage(&m, b.m_hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_FALSE(PeekMessage(&m, b.m_hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(Pump(), (std::vector<UINT>{kA, kA}));
}

TEST_F(PumpTest, TimerComesOnlyAfterTheSourcesHadTheirLook) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    source.target = w.m_hWnd;
    SetTimer(w.m_hWnd, 9, 100, nullptr);
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == kA) source.ready = true;
    };
    PostMessage(w.m_hWnd, kA, 0, 0);
    PostMessage(w.m_hWnd, kB, 0, 0);
    platform::AdvanceTestClock(100);
    EXPECT_EQ(Pump(), (std::vector<UINT>{kA, kB, kNote, static_cast<UINT>(WM_TIMER)}));
}

}  // namespace
