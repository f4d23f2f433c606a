// The message queue, windows and timers keep Windows' ordering rules.
#include "Fixture.h"

#include <thread>

namespace {

// Checks the order in which queued, sent, timer and quit messages arrive, what destroying windows
// does to them, and how a window's handlers are called. Tests of order read the queue with
// PeekMessage or GetMessage, or dispatch it with PumpAll; tests of handlers send straight to the
// window and look at what it recorded. Timers run on the test clock, so a period passes only when
// a test advances it.
class MessagesTest : public PlatformTest {};

TEST_F(MessagesTest, SentMessagesRunAtOncePostedOnesInOrderLater) {
    Trace trace;
    TraceWnd w(&trace, "w");
    ASSERT_TRUE(w.Make());
    // Creating the window already logged messages; only what follows is to be compared.
    trace.lines.clear();
    PostMessage(w.m_hWnd, WM_USER + 1, 0, 0);
    PostMessage(w.m_hWnd, WM_USER + 2, 0, 0);
    SendMessage(w.m_hWnd, WM_USER + 3, 0, 0);
    PostMessage(w.m_hWnd, WM_USER + 4, 0, 0);
    PumpAll();
    // WM_USER is 1024, so 1027 is the message that was sent: it runs inside SendMessage, ahead of
    // the two posted before it.
    EXPECT_EQ(trace.lines, (std::vector<std::string>{"w:1027", "w:1025", "w:1026", "w:1028"}));
}

TEST_F(MessagesTest, PostFromAnotherThreadWakesAWaitingGetMessage) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    // The post may land before or after GetMessage starts to wait; the result must be the same
    // either way.
    std::thread poster([&] { PostMessage(w.m_hWnd, WM_USER + 9, 5, 6); });
    MSG m{};
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    poster.join();
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 9));
    EXPECT_EQ(m.wParam, 5u);
}

TEST_F(MessagesTest, TimerComesOnlyWhenTheQueueIsEmptyAndOncePerPeriod) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    ASSERT_EQ(SetTimer(w.m_hWnd, 16, 1000, nullptr), 16u);
    PostMessage(w.m_hWnd, WM_USER, 0, 0);
    PostMessage(w.m_hWnd, WM_USER, 0, 0);
    // The timer was due five times but yields a single WM_TIMER, and that after both posted
    // messages. The next one is due a full period later: nothing at 999 ms, then one at 1000.
    platform::AdvanceTestClock(5000);  // five periods pass while the program is busy
    std::vector<UINT> got;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) got.push_back(m.message);
    EXPECT_EQ(got, (std::vector<UINT>{WM_USER, WM_USER, WM_TIMER}));
    platform::AdvanceTestClock(999);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    platform::AdvanceTestClock(1);
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(m.wParam, 16u);
}

TEST_F(MessagesTest, PeekWithoutRemovingLeavesTheTimerPending) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    SetTimer(w.m_hWnd, 3, 100, nullptr);
    platform::AdvanceTestClock(100);
    MSG m;
    // A peek that does not remove must not use the timer up; the removing peek gets it, and the
    // third finds nothing because the timer was due just once.
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

// A timer procedure is a plain function pointer and cannot capture test locals, so its calls are
// recorded in a global that the test clears first.
std::vector<uintptr_t> g_procCalls;
void TimerProc(HWND, UINT msg, uintptr_t id, DWORD) {
    if (msg == WM_TIMER) g_procCalls.push_back(id);
}

TEST_F(MessagesTest, TimerProcedureRunsWhenTheTimerIsDispatched) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    g_procCalls.clear();
    w.received.clear();
    SetTimer(w.m_hWnd, 16, 1000, TimerProc);
    platform::AdvanceTestClock(1000);
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    // Retrieving the message does not run the procedure; DispatchMessage does, and it calls the
    // procedure in place of the window, which is why the window sees no WM_TIMER.
    EXPECT_TRUE(g_procCalls.empty());
    DispatchMessage(&m);
    EXPECT_EQ(g_procCalls, (std::vector<uintptr_t>{16}));
    EXPECT_FALSE(w.Got(WM_TIMER));
    EXPECT_TRUE(KillTimer(w.m_hWnd, 16));
    platform::AdvanceTestClock(5000);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, PostsToADestroyedWindowAreDropped) {
    TraceWnd a(nullptr, "a"), b(nullptr, "b");
    ASSERT_TRUE(a.Make());
    ASSERT_TRUE(b.Make());
    PostMessage(a.m_hWnd, WM_USER, 1, 0);
    PostMessage(b.m_hWnd, WM_USER, 2, 0);
    // Keeps the handle value, because destroying the window clears m_hWnd.
    HWND gone = a.m_hWnd;
    a.DestroyWindow();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_FALSE(PostMessage(gone, WM_USER, 3, 0));
    b.received.clear();
    // The message already queued for the destroyed window is gone and the later post was refused,
    // so one dispatch remains, the one for b.
    EXPECT_EQ(PumpAll(), 1);
    ASSERT_EQ(b.received.size(), 1u);
    EXPECT_EQ(b.received[0].wParam, 2u);
}

// Logs its name in PostNcDestroy, the last step of a window's destruction. It keeps its own copy
// of the name because the one in TraceWnd is private.
class NcTraceWnd : public TraceWnd {
public:
    using TraceWnd::TraceWnd;
    std::vector<std::string>* ncLog = nullptr;
    std::string name;
    void PostNcDestroy() override {
        if (ncLog) ncLog->push_back(name);
    }
};

TEST_F(MessagesTest, DestroyTellsTheParentBeforeItsChildrenAndFreesChildrenFirst) {
    Trace trace;
    std::vector<std::string> nc;
    NcTraceWnd parent(&trace, "parent"), child(&trace, "child"), grandchild(&trace, "grandchild");
    parent.ncLog = child.ncLog = grandchild.ncLog = &nc;
    parent.name = "parent";
    child.name = "child";
    grandchild.name = "grandchild";
    ASSERT_TRUE(parent.Make());
    ASSERT_TRUE(child.Make(&parent, RECT{0, 0, 10, 10}));
    ASSERT_TRUE(grandchild.Make(&child, RECT{0, 0, 5, 5}));
    trace.lines.clear();
    HWND h = child.m_hWnd;
    // Destroying the parent takes the whole tree with it. WM_DESTROY runs from the top down, and
    // PostNcDestroy from the bottom up.
    parent.DestroyWindow();
    std::vector<std::string> destroys;
    // WM_DESTROY is message 2, so its lines end in ":2"; the colon keeps out other numbers that
    // merely end in 2.
    for (const std::string& l : trace.lines)
        if (l.size() > 2 && l.substr(l.size() - 2) == ":2") destroys.push_back(l);
    EXPECT_EQ(destroys, (std::vector<std::string>{"parent:2", "child:2", "grandchild:2"}));
    EXPECT_EQ(nc, (std::vector<std::string>{"grandchild", "child", "parent"}));
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(child.m_hWnd, nullptr);
}

TEST_F(MessagesTest, QuitComesAfterThePostedMessages) {
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    // Quit is requested before the post and still comes last. GetMessage returns FALSE for it,
    // which ends a message loop, and wParam carries the exit code 3.
    PostQuitMessage(3);
    PostMessage(w.m_hWnd, WM_USER, 0, 0);
    MSG m;
    EXPECT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(m.wParam, 3u);
}

// Records what the handlers are given. OnClose also calls the base class, whose default destroys
// the window, so the close tests can check both.
class HandlerWnd : public CWnd {
public:
    UINT keyChar = 0, keyRep = 0, keyFlags = 0;
    POINT down{-1, -1};
    bool closed = false;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override {
        keyChar = nChar;
        keyRep = nRepCnt;
        keyFlags = nFlags;
    }
    void OnLButtonDown(UINT, POINT pt) override { down = pt; }
    void OnClose() override {
        closed = true;
        CWnd::OnClose();
    }
};

TEST_F(MessagesTest, HandlersGetTheirParametersDecodedAsMfcDoes) {
    HandlerWnd w;
    ASSERT_TRUE(w.CreateEx(0, "T", "t", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
    // Up arrow: repeat 1, scan code 0x48, extended.
    w.SendMessage(WM_KEYDOWN, VK_UP, 1 | (0x48 << 16) | (1 << 24));
    EXPECT_EQ(w.keyChar, static_cast<UINT>(VK_UP));
    EXPECT_EQ(w.keyRep, 1u);
    // The flags are the high word of lParam: the scan code lands in the low byte, and the extended
    // flag moves from bit 24 to bit 8, hence 0x100.
    EXPECT_EQ(w.keyFlags & 0xFF, 0x48u);
    EXPECT_EQ(w.keyFlags & 0x100, 0x100u);
    w.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(799, 599));
    EXPECT_EQ(w.down.x, 799);
    EXPECT_EQ(w.down.y, 599);
}

TEST_F(MessagesTest, SystemCloseBecomesCloseWhichDestroysTheWindow) {
    HandlerWnd w;
    ASSERT_TRUE(w.CreateEx(0, "T", "t", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
    // The handle is saved for the check after the close; the object itself is on the stack and
    // outlives its window, so closed can still be read.
    HWND h = w.m_hWnd;
    w.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(w.closed);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(MessagesTest, AltF4AsksTheTopLevelWindowToClose) {
    HandlerWnd w;
    ASSERT_TRUE(w.CreateEx(0, "T", "t", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 0));
    // Bit 29 marks Alt as held, and 0x3E is the scan code of F4.
    w.SendMessage(WM_SYSKEYDOWN, VK_F4, 1 | (0x3E << 16) | (1 << 29));
    EXPECT_TRUE(w.closed);
}

class ThrowingWnd : public CWnd {
public:
    // MFC exceptions are thrown as pointers to heap objects, so whoever catches one has to delete
    // it.
    void OnTimer(uintptr_t) override { throw new CException; }
};

TEST_F(MessagesTest, AnExceptionFromAHandlerIsReportedAndDeleted) {
    ThrowingWnd w;
    ASSERT_TRUE(w.CreateEx(0, "T", "t", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    platform::ClearMessageBoxLog();
    // Captures error output during the send and throws it away, to keep the test log quiet; the
    // report is checked in the message box log instead.
    testing::internal::CaptureStderr();
    w.SendMessage(WM_TIMER, 1, 0);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(platform::MessageBoxLog().size(), 1u);
    EXPECT_NE(platform::MessageBoxLog()[0].find("No error message is available."), std::string::npos);
    // The exception ends the handler only; the window lives on.
    EXPECT_TRUE(IsWindow(w.m_hWnd));
}

TEST_F(MessagesTest, ClassRegistrationSucceedsOncePerName) {
    WNDCLASS wc{};
    wc.lpszClassName = "HanjaCandidate";
    EXPECT_TRUE(RegisterClass(&wc));
    EXPECT_FALSE(RegisterClass(&wc));
}

// Over a window's client area the default WM_SETCURSOR selects its class's cursor,
// and the arrow for a window whose class has none.
TEST_F(MessagesTest, TheDefaultSetCursorSelectsTheClassCursorElseTheArrow) {
    WNDCLASS waiting{};
    waiting.lpszClassName = "Waiting";
    waiting.hCursor = LoadCursor(nullptr, IDC_WAIT);
    ASSERT_TRUE(RegisterClass(&waiting));
    WNDCLASS bare{};
    bare.lpszClassName = "Bare";
    ASSERT_TRUE(RegisterClass(&bare));
    const struct {
        const char* what;
        const char* className;
        LPCSTR cursor;
    } cases[] = {
        {"a class with a cursor", "Waiting", IDC_WAIT},
        {"a class registered without one", "Bare", IDC_ARROW},
        {"a class never registered", "Unregistered", IDC_ARROW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CWnd w;
        ASSERT_TRUE(w.CreateEx(0, c.className, "w", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        // Clears the cursor so that one left from an earlier case cannot pass for this one's
        // result.
        SetCursor(nullptr);
        // The low word of lParam is the hit-test code and the high word the mouse message that
        // caused it; HTCLIENT is what asks for the class cursor.
        w.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(w.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // SetCursor returns the cursor it replaces, so this call reads back what the default
        // handler selected.
        EXPECT_EQ(SetCursor(nullptr), LoadCursor(nullptr, c.cursor));
        w.DestroyWindow();
    }
}

}  // namespace
