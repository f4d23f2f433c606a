// The updater's socket window against plain sockets of the test.
#include "platform/Headless.h"
#include "updater/MySocket.h"

#include <gtest/gtest.h>

#include "TestPeer.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using updater_test::TestPeer;

// Records the notifications posted to it.
class OwnerWnd : public CWnd {
public:
    // One posted notification, split into its two halves.
    struct Notice {
        int code;
        int error;
    };
    std::vector<Notice> notices;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_SOCKET_NOTIFY) {
            // The low word of lParam carries the notification code and the high word the error,
            // the packing Winsock uses for its own select messages.
            notices.push_back({LOWORD(lParam), HIWORD(lParam)});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class SocketTest : public testing::Test {
protected:
    // The owner window has to exist before any socket is made, because the notifications are
    // posted to it as window messages.
    void SetUp() override {
        platform::SetHeadless(true);
        platform::ResetForTest();
        ASSERT_TRUE(InitWinsock());
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(m_Owner.CreateEx(0, nullptr, "owner", WS_POPUP, r, nullptr, 0));
    }
    void TearDown() override {
        m_Owner.DestroyWindow();
        platform::ResetForTest();
    }
    // Dispatches messages until the condition holds (the limit only guards a hang).
    bool PumpUntil(const std::function<bool()>& done) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            // PeekMessage does not block, so the condition is tested again even when no message
            // comes. Tests that wait for bytes at the peer depend on this.
            MSG m;
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) return false;
            usleep(500);
        }
        return true;
    }
    // Connects the socket to the peer and waits until the connection stands.
    void ConnectTo(TestPeer& server, CMySocket& socket) {
        // A result above 1 says only that the attempt has begun; a port that refuses gives one
        // too. The asserts leave just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ASSERT_GT(socket.ConnectAndSelect("127.0.0.1", server.Port()), 1);
        ASSERT_TRUE(server.Accept());
        ASSERT_TRUE(PumpUntil([&] { return socket.HasConnected(); }));
    }
    bool Has(int code) const {
        for (auto& n : m_Owner.notices)
            if (n.code == code) return true;
        return false;
    }
    OwnerWnd m_Owner;
};

TEST_F(SocketTest, RefusedConnectionIsReportedAsErrorThenClose) {
    // A port nothing listens on any more: the attempt fails after it has started.
    int port = TestPeer::UnusedPort();
    CMySocket socket(&m_Owner);
    ASSERT_GT(socket.ConnectAndSelect("127.0.0.1", port), 1);
    // The close is the last notice expected, so waiting for it collects the whole sequence before
    // the codes are compared.
    ASSERT_TRUE(PumpUntil([&] { return Has(kSockNotifyClosed); }));
    std::vector<int> codes;
    for (auto& n : m_Owner.notices) codes.push_back(n.code);
    EXPECT_EQ(codes, (std::vector<int>{kSockNotifyResolved, kSockNotifyError, kSockNotifyClosed}));
    // Index 1 is the error notice in the order checked just above.
    EXPECT_EQ(m_Owner.notices[1].error, WSAECONNREFUSED);
    EXPECT_FALSE(socket.HasConnected());
}

TEST_F(SocketTest, RequestsQueuedBeforeTheConnectionLeaveInOrder) {
    TestPeer server;
    CMySocket socket(&m_Owner);
    ASSERT_GT(socket.ConnectAndSelect("127.0.0.1", server.Port()), 1);
    // Queued while the connection is still being made.
    ASSERT_EQ(socket.Send("first request", 13), 1);
    ASSERT_TRUE(server.Accept());
    ASSERT_TRUE(PumpUntil([&] { return socket.HasConnected(); }));
    // Sent once the connection stands, so the test covers both the queued and the direct path and
    // the order between them.
    ASSERT_EQ(socket.Send("second", 6), 1);
    std::string got;
    // TCP keeps no message borders, so the bytes are gathered over several reads until all 13 + 6
    // have come.
    ASSERT_TRUE(PumpUntil([&] {
        got += server.ReadAvailable();
        return got.size() >= 19;
    }));
    EXPECT_EQ(got, "first requestsecond");
}

TEST_F(SocketTest, ReceiveAskingForMoreThanQueuedTakesWhatIsThere) {
    TestPeer server;
    CMySocket socket(&m_Owner);
    ASSERT_NO_FATAL_FAILURE(ConnectTo(server, socket));
    ASSERT_TRUE(server.Send("12345"));
    ASSERT_TRUE(PumpUntil([&] { return Has(kSockNotifyReceived); }));
    char buf[8] = {};
    // The length goes in as the room in the buffer and comes out as the bytes taken: 8 becomes 5
    // here.
    int length = 8;
    EXPECT_EQ(socket.Receive(buf, &length), 1);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(std::string(buf, 5), "12345");
    EXPECT_EQ(socket.GetReceiveQueueBytes(), 0u);
    length = 8;
    // An empty queue gives 0 instead of 1 and sets the length to 0, so the caller can tell it from
    // data.
    EXPECT_EQ(socket.Receive(buf, &length), 0);
    EXPECT_EQ(length, 0);
}

TEST_F(SocketTest, PeerCloseAfterDataDeliversTheDataFirst) {
    TestPeer server;
    CMySocket socket(&m_Owner);
    ASSERT_NO_FATAL_FAILURE(ConnectTo(server, socket));
    ASSERT_TRUE(server.Send("last"));
    // Closes only the sending direction, so the socket sees the end of the stream right behind the
    // four bytes.
    server.ShutdownWrite();
    ASSERT_TRUE(PumpUntil([&] { return Has(kSockNotifyClosed); }));
    std::vector<int> codes;
    for (auto& n : m_Owner.notices) codes.push_back(n.code);
    // One arrival of data posts two notices, kSockNotifyReceived and then kSockNotifyReceivedToo,
    // and both must come before the close.
    EXPECT_EQ(codes, (std::vector<int>{kSockNotifyResolved, kSockNotifyReceived, kSockNotifyReceivedToo, kSockNotifyClosed}));
    // Nothing has called Receive yet, so the close must leave the four bytes in the queue for the
    // owner.
    EXPECT_EQ(socket.GetReceiveQueueBytes(), 4u);
}

}  // namespace
