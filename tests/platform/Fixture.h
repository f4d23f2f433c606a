// Shared set-up of the platform tests: a fresh platform, headless, on the test clock.
#pragma once

#include "platform/Afx.h"
#include "platform/Backend.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::ResetForTest();
        platform::SetHeadless(true);
        platform::UseTestClock(true, 1000);
    }
    void TearDown() override {
        platform::ResetForTest();
        platform::UseTestClock(false);
        platform::SetHeadless(true);
    }
};

// A frame window on the stack: its destruction does not delete it.
class StackFrame : public CFrameWnd {
public:
    void PostNcDestroy() override {}
};

// A window that records every message it receives, by name of the window.
struct Trace {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
};

class TraceWnd : public CWnd {
public:
    TraceWnd(Trace* trace, std::string name) : m_trace(trace), m_name(std::move(name)) {}
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;
    std::vector<MSG> received;

    bool Make(CWnd* parent = nullptr, RECT r = RECT{0, 0, 800, 600}) {
        DWORD style = parent ? WS_CHILD | WS_VISIBLE : WS_POPUP | WS_VISIBLE;
        return CreateEx(0, "Test", m_name.c_str(), style, r, parent, 7) != FALSE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back(MSG{m_hWnd, message, wParam, lParam, 0, {}});
        if (m_trace) m_trace->Add(m_name + ":" + std::to_string(message));
        if (onMessage) onMessage(message, wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    bool Got(UINT message) const {
        for (const MSG& m : received)
            if (m.message == message) return true;
        return false;
    }

private:
    Trace* m_trace;
    std::string m_name;
};

// Dispatches what is queued now (no waiting), as a message loop would.
inline int PumpAll() {
    MSG m;
    int n = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) break;
        TranslateMessage(&m);
        DispatchMessage(&m);
        ++n;
    }
    return n;
}
