// The application object, the idle loop, the document template and modal
// message boxes that keep the queue moving.
#include "Fixture.h"

#include "platform/Core.h"
#include "platform/Text.h"

#include <SDL.h>

namespace {

class AppTest : public PlatformTest {};

// Records idle counts and the messages the loop hands out.
class IdleApp : public CWinApp {
public:
    std::vector<LONG> idles;
    std::vector<UINT> pretranslated;
    HWND target = nullptr;
    BOOL OnIdle(LONG count) override {
        idles.push_back(count);
        if (idles.size() == 3) PostMessage(target, WM_USER, 0, 0);
        if (idles.size() == 6) PostQuitMessage(4);
        return count < 2 ? TRUE : FALSE;  // three idle calls per empty queue
    }
    BOOL PreTranslateMessage(MSG* m) override {
        pretranslated.push_back(m->message);
        return CWinApp::PreTranslateMessage(m);
    }
};

TEST_F(AppTest, RunCallsOnIdleWithRisingCountsAndRestartsAfterAMessage) {
    IdleApp app;
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    app.target = w.m_hWnd;
    EXPECT_EQ(app.Run(), 4);
    EXPECT_EQ(app.idles, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
    EXPECT_EQ(app.pretranslated, (std::vector<UINT>{WM_USER}));
    EXPECT_TRUE(w.Got(WM_USER));
}

class ThrowingIdleApp : public CWinApp {
public:
    int calls = 0;
    BOOL OnIdle(LONG) override {
        if (++calls == 1) {
            PostMessage(nullptr, WM_USER, 0, 0);  // the loop waits for it, then idles again
            throw new CException;
        }
        PostQuitMessage(0);
        return FALSE;
    }
};

TEST_F(AppTest, AnExceptionOutOfOnIdleIsReportedAndTheLoopGoesOn) {
    ThrowingIdleApp app;
    testing::internal::CaptureStderr();
    EXPECT_EQ(app.Run(), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.calls, 2);
    EXPECT_EQ(platform::MessageBoxLog().size(), 1u);
}

TEST_F(AppTest, BaseOnIdleWantsMoreIdleTimeOnlyForCountZero) {
    CWinApp app;
    EXPECT_TRUE(app.OnIdle(0));
    EXPECT_FALSE(app.OnIdle(1));
}

// The client's triple: document, frame (popup, no client edge) and view.
struct Log {
    std::vector<std::string> events;
};
Log* g_log = nullptr;

class TestDoc : public CDocument {};

class TestView : public CView {
public:
    ~TestView() override { g_log->events.push_back("view deleted"); }
    void OnInitialUpdate() override { g_log->events.push_back("initial update"); }
    void OnDestroy() override { g_log->events.push_back("view destroy"); }
    void OnKeyDown(UINT nChar, UINT, UINT) override {
        g_log->events.push_back("key " + std::to_string(nChar));
        GetParent()->PostMessage(WM_CLOSE);
    }
};

class TestFrame : public CFrameWnd {
public:
    CREATESTRUCT seen{};
    ~TestFrame() override { g_log->events.push_back("frame deleted"); }
    BOOL PreCreateWindow(CREATESTRUCT& cs) override {
        cs.x = cs.y = cs.cx = cs.cy = 0;
        cs.hMenu = nullptr;
        cs.style = static_cast<LONG>(WS_POPUP);
        BOOL ok = CFrameWnd::PreCreateWindow(cs);
        cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
        seen = cs;
        return ok;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
            g_log->events.push_back("close swallowed");
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    void OnDestroy() override { g_log->events.push_back("frame destroy"); }
};

class DocApp : public CWinApp {
public:
    std::string cmdLine;
    BOOL InitInstance() override {
        cmdLine = m_lpCmdLine;
        AddDocTemplate(new CSingleDocTemplate(
            128, [] { return new TestDoc; }, [] { return new TestFrame; }, [] { return new TestView; }));
        CCommandLineInfo info;
        ParseCommandLine(info);
        info.m_nShellCommand = CCommandLineInfo::FileNew;
        if (!ProcessShellCommand(info)) return FALSE;
        m_pMainWnd->ShowWindow(SW_SHOW);
        auto* frame = static_cast<TestFrame*>(m_pMainWnd);
        g_log->events.push_back(frame->seen.style == static_cast<LONG>(WS_POPUP) && !(frame->seen.dwExStyle & WS_EX_CLIENTEDGE)
                                    ? "popup without edge"
                                    : "wrong style");
        // The window manager's close is swallowed; a key reaches the view, which closes the frame.
        platform::InjectEvent("key down A");
        m_pMainWnd->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
        return TRUE;
    }
};

TEST_F(AppTest, AfxWinMainRunsTheDocumentTripleUntilTheMainWindowCloses) {
    Log log;
    g_log = &log;
    DocApp app;
    // The platform keeps argv for the life of the program.
    static char a0[] = "/games/Zarn.exe", a1[] = "launch", a2[] = "word";
    static char* argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(AfxWinMain(3, argv), 0);
    EXPECT_EQ(app.cmdLine, "launch word");
    EXPECT_EQ(AfxGetArgc(), 3);
    EXPECT_EQ(log.events, (std::vector<std::string>{"initial update", "popup without edge", "close swallowed", "key 65",
                                                     "frame destroy", "view destroy", "view deleted", "frame deleted"}));
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    g_log = nullptr;
}

// A modal message box keeps dispatching posted messages (socket notices), lets
// boxes nest and never runs the idle loop.
class CountingApp : public CWinApp {
public:
    int idles = 0;
    BOOL OnIdle(LONG) override {
        ++idles;
        return FALSE;
    }
};

class Answerer : public platform::IPumpSource {
public:
    int polls = 0;
    bool answer = false;
    void Poll() override {
        ++polls;
        if (answer) {
            answer = false;
            platform::InjectEvent("key down Return");
            platform::InjectEvent("key up Return");
        }
    }
};

TEST_F(AppTest, MessageBoxKeepsDispatchingAndNestsWithoutIdle) {
    platform::SetHeadless(false);
    CountingApp app;
    Answerer answerer;
    platform::AddPumpSource(&answerer);
    TraceWnd w(nullptr, "w");
    ASSERT_TRUE(w.Make());
    std::vector<std::string> order;
    w.onMessage = [&](UINT msg, WPARAM wp, LPARAM) {
        if (msg != WM_USER) return;
        if (wp == 1) {
            order.push_back("notice in first box");
            int r = MessageBox(w.m_hWnd, K("두 번째"), "Inner", MB_OK | MB_ICONWARNING);
            order.push_back("inner answered " + std::to_string(r));
            answerer.answer = true;  // now the outer box
        } else {
            order.push_back("notice in second box");
            answerer.answer = true;
        }
    };
    PostMessage(w.m_hWnd, WM_USER, 1, 0);
    PostMessage(w.m_hWnd, WM_USER, 2, 0);
    int r = MessageBox(w.m_hWnd, K("첫 번째"), "Outer", MB_OK);
    platform::RemovePumpSource(&answerer);
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(order, (std::vector<std::string>{"notice in first box", "notice in second box", "inner answered 1"}));
    EXPECT_EQ(app.idles, 0);
    EXPECT_TRUE(platform::MessageBoxLog().empty());
}

TEST_F(AppTest, QuitEndsAModalBoxAndStaysForTheOuterLoop) {
    platform::SetHeadless(false);
    PostQuitMessage(7);
    EXPECT_EQ(MessageBox(nullptr, "x", "y", MB_OK), IDCANCEL);
    MSG m;
    EXPECT_FALSE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 7u);
}

}  // namespace

namespace {

// The desktop path on SDL's dummy video driver: the frame's window shows the
// presented picture and a message box is drawn over it and answered by a key.
TEST_F(AppTest, DesktopFrameShowsPicturesAndBoxesOverThem) {
    platform::SetHeadless(false);
    StackFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Zarn", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    RECT r;
    frame.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 800);  // a popup frame without a size takes the screen
    EXPECT_NE(platform::GameSdlWindow(), nullptr);
    std::vector<uint16_t> pic(800 * 600, 0x001F);
    platform::Present565(pic.data(), 1600);
    class Answerer : public platform::IPumpSource {
    public:
        void Poll() override {
            if (!done) platform::InjectEvent("key down Return");
            done = true;
        }
        bool done = false;
    } answerer;
    platform::AddPumpSource(&answerer);
    EXPECT_EQ(frame.MessageBox("box", "caption", MB_OK | MB_ICONERROR), IDOK);
    platform::RemovePumpSource(&answerer);
    EXPECT_EQ(platform::LastPresentedPicture()[0], 0x001F);
    frame.DestroyWindow();
}

// An unchanged picture is presented (every frame counts) but not sent to the
// window again; a changed one is, and so is the same one after the window was
// exposed.
TEST_F(AppTest, DesktopWindowIsSentOnlyPicturesThatChangedOrWereLost) {
    platform::SetHeadless(false);
    setenv("BRAMWOLD_WINDOWED", "1", 1);  // unscaled: the window's pixels are the picture's
    StackFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "Zarn", WS_POPUP, RECT{0, 0, 0, 0}, nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    ASSERT_NE(platform::GameSdlWindow(), nullptr);
    std::vector<uint16_t> pic(800 * 600, 0x07E0);
    platform::Present565(pic.data(), 1600);
    const uint64_t first = platform::GameWindowPicturesSent();
    platform::Present565(pic.data(), 1600);
    EXPECT_EQ(platform::GameWindowPicturesSent(), first);
    pic[800 * 599 + 799] = 0x0001;  // the last pixel only
    platform::Present565(pic.data(), 1600);
    EXPECT_EQ(platform::GameWindowPicturesSent(), first + 1);
    EXPECT_EQ(platform::LastPresentedPicture()[800 * 599 + 799], 0x0001);
    // The window shows the whole new picture, the changed band and the rows kept.
    if (SDL_Renderer* renderer = SDL_GetRenderer(platform::GameSdlWindow())) {
        std::vector<uint16_t> shown(800 * 600, 0);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB565, shown.data(), 1600), 0);
        EXPECT_EQ(shown, pic);
    }
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(platform::GameSdlWindow());
    platform::core::HandleWindowEvent(e);
    EXPECT_EQ(platform::GameWindowPicturesSent(), first + 2);
    platform::Present565(pic.data(), 1600);
    EXPECT_EQ(platform::GameWindowPicturesSent(), first + 2);
    frame.DestroyWindow();
    unsetenv("BRAMWOLD_WINDOWED");
}

}  // namespace
