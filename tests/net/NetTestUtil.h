// Shared set-up of the network tests: a headless platform with a test clock, an
// owner window for the socket, and a pump that runs the message loop until a
// condition holds (bounded, so a broken peer fails the test instead of hanging it).
#pragma once

#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"
#include "client/shell/Dunmark.h"
#include "platform/Afx.h"
#include "platform/Headless.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

inline void ResetPlatform()
{
    platform::ResetForTest();
    platform::SetHeadless(true);
    platform::UseTestClock(true, 1000);
    platform::ClearMessageBoxLog();
    ResetNetQueue();
    g_bQuitPosted = 0;
    StartWinsock();
}

class OwnerWnd : public CWnd {
public:
    OwnerWnd()
    {
        RECT r{0, 0, 16, 16};
        CreateEx(0, nullptr, "owner", WS_POPUP, r, nullptr, 0);
    }
    ~OwnerWnd() override
    {
        if (m_hWnd)
            DestroyWindow();
    }
};

// Dispatches messages until `done` holds or the wall-clock guard runs out.
inline bool PumpUntil(const std::function<bool()>& done, int guardMs = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Connects the socket to a peer on loopback and pumps until the connection stands.
inline bool ConnectLoopback(CMySocket& socket, int port)
{
    return socket.Connect("127.0.0.1", port) > 0 && PumpUntil([&] { return socket.IsConnected() != 0; });
}

// Dispatches what is queued now (and what the pump posts meanwhile) for a while.
inline void PumpFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    PumpUntil([&] { return std::chrono::steady_clock::now() > end; }, ms + 1000);
}

inline bool LogHas(const std::string& utf8)
{
    for (const auto& line : platform::MessageBoxLog())
        if (line.find(utf8) != std::string::npos)
            return true;
    return false;
}

inline const char* kTextLost = "접속이 끊어졌습니다. 다시 접속하십시오.";
inline const char* kTextBadLine = "회선 상태가 원활하지 않습니다. 다시 접속하십시요.";
inline const char* kTextVersion = "현재 귀하의 버전은 서버와 같지 않습니다.";

}  // namespace nettest
