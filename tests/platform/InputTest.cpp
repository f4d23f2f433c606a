// Keys and the mouse arrive as the Windows messages the game reads.
#include "Fixture.h"

#include "platform/Text.h"

namespace {

// Injects scripted key, text and mouse events and checks the messages, key states and cursor
// positions they turn into. Set-up makes one focused 800 by 600 window, and the helpers inject
// keys by name and take the queue empty. Most tests inject first and read afterwards, so the
// queue's order and the moment a message is retrieved are part of what is checked. Time stands
// still unless a test advances the test clock, which fixes the gaps between clicks.
class InputTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        ASSERT_TRUE(w.Make());
        // Key messages carry the handle of the focus window; the scan code test expects this
        // window's handle in each key-down.
        SetFocus(w.m_hWnd);
    }
    // The messages the queue holds now, taken out.
    std::vector<MSG> Drain(bool translate = false) {
        // Messages are only copied out, not dispatched, so a drained message does not reach the
        // window's WindowProc.
        std::vector<MSG> out;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m);
            // Translating posts WM_CHAR to the same queue, so this loop picks the characters up
            // too; without the flag the result holds just what the injection queued.
            if (translate) TranslateMessage(&m);
        }
        return out;
    }
    // A failed ASSERT in a helper returns from the helper alone: the failure is recorded, but the
    // calling test carries on.
    void Key(const std::string& name, bool down) { ASSERT_TRUE(platform::InjectEvent(std::string("key ") + (down ? "down " : "up ") + name)); }
    void Press(const std::string& name) {
        Key(name, true);
        Key(name, false);
    }
    TraceWnd w{nullptr, "w"};
};

// Reads the fields of lParam: repeat count in bits 0 to 15, scan code in 16 to 23, the extended
// flag in 24. Both Ctrl keys share VK_CONTROL and scan code 0x1D, so the extended flag alone tells
// them apart, while the Shift keys differ by scan code, 0x2A against 0x36. F10 is a system key
// even without Alt.
TEST_F(InputTest, KeysCarryVirtualKeyAndSetOneScanCode) {
    struct Row {
        const char* key;
        UINT message;
        int vk;
        int scan;
        bool ext;
    } rows[] = {
        {"A", WM_KEYDOWN, 'A', 0x1E, false},         {"1", WM_KEYDOWN, '1', 0x02, false},
        {"Return", WM_KEYDOWN, VK_RETURN, 0x1C, false}, {"Escape", WM_KEYDOWN, VK_ESCAPE, 0x01, false},
        {"Space", WM_KEYDOWN, VK_SPACE, 0x39, false},   {"Tab", WM_KEYDOWN, VK_TAB, 0x0F, false},
        {"Backspace", WM_KEYDOWN, VK_BACK, 0x0E, false}, {"LCtrl", WM_KEYDOWN, VK_CONTROL, 0x1D, false},
        {"RCtrl", WM_KEYDOWN, VK_CONTROL, 0x1D, true},  {"LShift", WM_KEYDOWN, VK_SHIFT, 0x2A, false},
        {"RShift", WM_KEYDOWN, VK_SHIFT, 0x36, false},  {"LAlt", WM_SYSKEYDOWN, VK_MENU, 0x38, false},
        {"RAlt", WM_SYSKEYDOWN, VK_MENU, 0x38, true},   {"Up", WM_KEYDOWN, VK_UP, 0x48, true},
        {"Left", WM_KEYDOWN, VK_LEFT, 0x4B, true},      {"Right", WM_KEYDOWN, VK_RIGHT, 0x4D, true},
        {"Down", WM_KEYDOWN, VK_DOWN, 0x50, true},      {"Insert", WM_KEYDOWN, VK_INSERT, 0x52, true},
        {"Delete", WM_KEYDOWN, VK_DELETE, 0x53, true},  {"Home", WM_KEYDOWN, VK_HOME, 0x47, true},
        {"End", WM_KEYDOWN, VK_END, 0x4F, true},        {"PageUp", WM_KEYDOWN, VK_PRIOR, 0x49, true},
        {"PageDown", WM_KEYDOWN, VK_NEXT, 0x51, true},  {"F1", WM_KEYDOWN, VK_F1, 0x3B, false},
        {"F10", WM_SYSKEYDOWN, VK_F10, 0x44, false},    {"F11", WM_KEYDOWN, VK_F11, 0x57, false},
        {"F12", WM_KEYDOWN, VK_F12, 0x58, false},       {"X", WM_KEYDOWN, 'X', 0x2D, false},
    };
    for (const Row& row : rows) {
        // Press and release together leave no key held, so one row cannot change the next, and
        // exactly two messages are due.
        Press(row.key);
        std::vector<MSG> got = Drain();
        ASSERT_EQ(got.size(), 2u) << row.key;
        const MSG& down = got[0];
        EXPECT_EQ(down.hwnd, w.m_hWnd) << row.key;
        EXPECT_EQ(down.message, row.message) << row.key;
        EXPECT_EQ(static_cast<int>(down.wParam), row.vk) << row.key;
        EXPECT_EQ((down.lParam >> 16) & 0xFF, row.scan) << row.key;
        EXPECT_EQ(((down.lParam >> 24) & 1) != 0, row.ext) << row.key;
        EXPECT_EQ(down.lParam & 0xFFFF, 1) << row.key;
        // The cast to an unsigned 32-bit value makes the shift leave just bits 30 and 31. The
        // release of A, for example, is 0xC01E0001, which gives 3.
        EXPECT_EQ(static_cast<DWORD>(got[1].lParam) >> 30, 3u) << row.key << ": key up has previous and transition bits";
    }
}

TEST_F(InputTest, AltMakesSystemKeysUnlessCtrlIsDownToo) {
    Key("LAlt", true);
    Press("A");
    Key("LAlt", false);
    std::vector<MSG> got = Drain();
    // The four are Alt down, A down, A up, Alt up, so index 1 is the A pressed under Alt and index
    // 3 is the release of Alt itself.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_SYSKEYDOWN));
    // Bit 29 is the context code, set while Alt is held.
    EXPECT_NE(got[1].lParam & (1 << 29), 0);
    EXPECT_EQ(got[3].message, static_cast<UINT>(WM_SYSKEYUP));
    // Ctrl goes down first, so even the Alt press at index 1 arrives as a plain WM_KEYDOWN.
    // Neither modifier is released, because the asynchronous state checks below need both still
    // held.
    Key("LCtrl", true);
    Key("LAlt", true);
    Press("A");
    got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].message, static_cast<UINT>(WM_KEYDOWN));  // Ctrl+Alt
    EXPECT_EQ(got[2].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_MENU) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_LMENU) & 0x8000, 0);
    EXPECT_EQ(GetAsyncKeyState(VK_RMENU) & 0x8000, 0);
}

TEST_F(InputTest, HeldKeyRepeatsWithThePreviousStateBit) {
    Key("D", true);
    // A second press without a release between stands for the keyboard's auto-repeat; bit 30 says
    // the key was already down.
    Key("D", true);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].lParam & (1 << 30), 0);
    EXPECT_NE(got[1].lParam & (1 << 30), 0);
}

TEST_F(InputTest, TranslateMessageMakesTheCharactersWindowsMakes) {
    struct Row {
        const char* what;
        std::vector<std::string> held;
        const char* key;
        int ch;  // 0: no WM_CHAR
    } rows[] = {
        {"letter", {}, "A", 'a'},
        {"shifted letter", {"LShift"}, "A", 'A'},
        {"digit", {}, "1", '1'},
        {"shifted digit", {"RShift"}, "1", '!'},
        {"punctuation", {}, "Slash", '/'},
        {"shifted punctuation", {"LShift"}, "Apostrophe", '"'},
        {"backspace", {}, "Backspace", 8},
        {"tab", {}, "Tab", 9},
        {"enter", {}, "Return", 13},
        {"escape", {}, "Escape", 27},
        {"space", {}, "Space", ' '},
        {"control letter", {"LCtrl"}, "X", 24},
        {"arrow", {}, "Up", 0},
        {"function key", {}, "F5", 0},
    };
    // The modifiers are pressed and released before anything is read, so the keyboard itself no
    // longer holds Shift when A is translated. The character still comes out shifted because
    // translation goes by the key state as of the retrieved messages: Shift down, A down, A up,
    // Shift up.
    for (const Row& row : rows) {
        for (const std::string& h : row.held) Key(h, true);
        Press(row.key);
        for (const std::string& h : row.held) Key(h, false);
        std::vector<MSG> chars;
        MSG m;
        // Translate as the loop does: key messages are taken (GetKeyState follows), then translated.
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_CHAR posted by TranslateMessage comes back through this loop; translating it
            // again adds nothing, since only key messages make characters.
            if (m.message == WM_CHAR) chars.push_back(m);
            TranslateMessage(&m);
        }
        if (row.ch) {
            ASSERT_EQ(chars.size(), 1u) << row.what;
            // A control letter is its place in the alphabet: Ctrl+X gives 'X' - 'A' + 1 = 24.
            EXPECT_EQ(static_cast<int>(chars[0].wParam), row.ch) << row.what;
        } else {
            EXPECT_TRUE(chars.empty()) << row.what;
        }
    }
}

TEST_F(InputTest, CapsLockTogglesTheCase) {
    Press("CapsLock");
    // The toggle changes as the key message is retrieved, so CapsLock has to be taken from the
    // queue before GetKeyState is asked.
    Drain(true);
    // The low bit is the toggle and stays 1 after the key is released; the high bit would mean the
    // key is held.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    Press("A");
    std::vector<MSG> got;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_CHAR) got.push_back(m);
        TranslateMessage(&m);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('A'));
}

TEST_F(InputTest, KeyStateFollowsRetrievedMessagesAsyncStateFollowsTheKeyboard) {
    Key("LCtrl", true);
    EXPECT_NE(GetAsyncKeyState(VK_CONTROL) & 0x8000, 0);
    EXPECT_NE(GetAsyncKeyState(VK_LCONTROL) & 0x8000, 0);
    // The key-down is still queued, so the synchronous state does not know of it until Drain takes
    // it.
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);
    Drain();
    EXPECT_NE(GetKeyState(VK_CONTROL) & 0x8000, 0);
    Key("LCtrl", false);
    // Compares the whole value, so the low bit must be clear as well as the high "held" bit.
    EXPECT_EQ(GetAsyncKeyState(VK_CONTROL), 0);
}

TEST_F(InputTest, TypedTextIsAsciiCharactersOrTheInputMethodsText) {
    // The Korean syllable becomes two WM_CHAR messages, 0xC7 then 0xD1, so four typed characters
    // make five messages.
    ASSERT_TRUE(platform::InjectEvent("text hi 한"));
    std::vector<MSG> got = Drain();
    std::vector<WPARAM> chars;
    for (const MSG& m : got)
        if (m.message == WM_CHAR) chars.push_back(m.wParam);
    // Without an input method, Korean text arrives as its CP949 bytes.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'h', 'i', ' ', 0xC7, 0xD1}));
    std::vector<std::string> handled;
    // With a handler set, text that is not pure ASCII goes to it as UTF-8 in one call and leaves
    // nothing in the queue.
    platform::SetTextInputHandler([&](const char* utf8) { handled.push_back(utf8); });
    // A line mixing both goes to the input method whole, so its order holds.
    ASSERT_TRUE(platform::InjectEvent("text /이동 a"));
    got = Drain();
    EXPECT_EQ(handled, (std::vector<std::string>{"/이동 a"}));
    EXPECT_TRUE(got.empty());
    // ASCII alone still types through WM_CHAR (a password field takes no input-method text).
    handled.clear();
    ASSERT_TRUE(platform::InjectEvent("text ab"));
    got = Drain();
    EXPECT_TRUE(handled.empty());
    // Two messages for two letters: injected text makes characters without any key-down or key-up.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>('a'));
}

TEST_F(InputTest, AnEventHookTakesKeysBeforeTheyBecomeMessages) {
    int seen = 0;
    // The hook counts each event and returns true, which consumes it. Injection still reports
    // success then, so the check inside Key holds.
    int id = platform::AddSdlEventHook([&](const SDL_Event&) { return ++seen > 0; });
    Press("A");
    EXPECT_EQ(seen, 2);
    EXPECT_TRUE(Drain().empty());
    platform::RemoveSdlEventHook(id);
    Press("A");
    EXPECT_EQ(Drain().size(), 2u);
}

TEST_F(InputTest, DoubleClicksFollowWindowsTimeAndDistance) {
    struct Row {
        const char* what;
        DWORD gap;
        int dx, dy;
        UINT second;
    } rows[] = {
        {"quick and close", 200, 0, 0, WM_LBUTTONDBLCLK},
        {"at the time limit", 500, 2, -2, WM_LBUTTONDBLCLK},
        {"too slow", 501, 0, 0, WM_LBUTTONDOWN},
        {"too far", 100, 3, 0, WM_LBUTTONDOWN},
    };
    for (const Row& row : rows) {
        // Forgets the previous row's clicks, which could otherwise pair with this row's first
        // press.
        platform::ResetForTest();
        TraceWnd v(nullptr, "v");
        ASSERT_TRUE(v.Make());
        ASSERT_TRUE(platform::InjectEvent("mouse ldown 100 100"));
        platform::InjectEvent("mouse lup 100 100");
        // Nothing else moves the clock, so the gap is the full time between the two presses.
        // Exactly 500 ms still counts and 501 does not; likewise an offset of 2 pixels counts and
        // 3 does not.
        platform::AdvanceTestClock(row.gap);
        platform::InjectEvent("mouse ldown " + std::to_string(100 + row.dx) + " " + std::to_string(100 + row.dy));
        platform::InjectEvent("mouse lup 100 100");
        std::vector<UINT> got;
        for (const MSG& m : Drain()) got.push_back(m.message);
        EXPECT_EQ(got, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, row.second, WM_LBUTTONUP})) << row.what;
    }
}

TEST_F(InputTest, AThirdClickStartsANewSequence) {
    // All three clicks fall at the same instant and place, so only the count can explain the
    // result: the double click uses up the pair, and the third press is a plain one again.
    for (int i = 0; i < 3; ++i) {
        platform::InjectEvent("mouse rdown 5 5");
        platform::InjectEvent("mouse rup 5 5");
    }
    std::vector<UINT> got;
    for (const MSG& m : Drain()) got.push_back(m.message);
    EXPECT_EQ(got, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK, WM_RBUTTONUP, WM_RBUTTONDOWN,
                                      WM_RBUTTONUP}));
}

TEST_F(InputTest, MousePositionsAreClientPixelsWithButtonFlags) {
    TraceWnd child(nullptr, "child");
    ASSERT_TRUE(child.Make(&w, RECT{100, 50, 300, 250}));
    platform::InjectEvent("mouse ldown 150 60");
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].hwnd, child.m_hWnd);
    // The child starts at (100, 50), so the point (150, 60) is (50, 10) in its client area, while
    // GetCursorPos below still gives the screen position.
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 50);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 10);
    EXPECT_EQ(got[0].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
    POINT p;
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 60);
}

TEST_F(InputTest, TheGamesCursorClipStillReachesTheScreenEdges) {
    // This clip lies 2 pixels inside the 800 by 600 screen on each side, and positions outside it,
    // such as (0, 0) and (799, 599), are still reached unclamped.
    RECT clip{2, 2, 798, 598};
    ASSERT_TRUE(ClipCursor(&clip));
    POINT p;
    struct Row {
        int x, y, ex, ey;
    } rows[] = {{0, 0, 0, 0}, {799, 599, 799, 599}, {400, 1, 400, 1}};
    for (const Row& r : rows) {
        platform::InjectEvent("mouse move " + std::to_string(r.x) + " " + std::to_string(r.y));
        GetCursorPos(&p);
        EXPECT_EQ(p.x, r.ex);
        EXPECT_EQ(p.y, r.ey);
    }
    RECT small{100, 100, 200, 200};
    // A clip well inside the screen is enforced: left and top are inclusive, right and bottom
    // exclusive, so (500, 20) becomes (199, 100).
    ClipCursor(&small);
    platform::InjectEvent("mouse move 500 20");
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 199);  // Windows keeps it at right - 1
    EXPECT_EQ(p.y, 100);
    ClipCursor(nullptr);
}

TEST_F(InputTest, ShowCursorCounts) {
    // ShowCursor returns the new display count, which starts at 0 here; the cursor shows while the
    // count is 0 or more.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
}

TEST_F(InputTest, InputGoesToTheInnermostModalPanel) {
    platform::SetHeadless(false);
    std::vector<std::string> order;
    w.onMessage = [&](UINT msg, WPARAM, LPARAM) {
        if (msg == WM_KEYDOWN) order.push_back("key reached the window");
    };
    // MessageBox does not return until it is answered, so the keys have to come from a source
    // polled by the box's own loop.
    class Injector : public platform::IPumpSource {
    public:
        bool done = false;
        void Poll() override {
            if (done) return;
            // Set before injecting, so a later or nested Poll adds no second pair of keys.
            done = true;
            platform::InjectEvent("key down A");
            // A comes before Escape, so it is delivered while the box is still open and would be
            // logged if it reached the focused window.
            platform::InjectEvent("key down Escape");
        }
    } injector;
    platform::AddPumpSource(&injector);
    EXPECT_EQ(MessageBox(nullptr, "t", "c", MB_OK), IDOK);  // Esc answers a box with only OK
    // The source is a local object registered by pointer, so it must be taken out before the test
    // returns.
    platform::RemovePumpSource(&injector);
    EXPECT_TRUE(order.empty());
}

}  // namespace
