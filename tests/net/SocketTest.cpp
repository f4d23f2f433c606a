// The socket window against a loopback peer: queueing before the connection
// completes, partial sends, the peer going away, refused connections.
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/shell/FrameState.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::LoopbackServer;

// The owner's notifications (code, error), in order.
class RecordingOwner : public nettest::OwnerWnd {
public:
    std::vector<std::pair<int, int>> notes;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The low word of lParam carries the notification code and the high word the error, so an
        // error such as WSAECONNRESET (10054) fits in its 16 bits. The message still goes on to
        // CWnd; recording it only looks on.
        if (message == WM_SOCKET_NOTIFY)
            notes.emplace_back(LOWORD(lParam), HIWORD(lParam));
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Gives each test a running server, an owner window and an open but unconnected socket. Socket
// events arrive as window messages, so a test has to pump before it can expect a connect, a read
// or a close to show.
class SocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        owner = std::make_unique<RecordingOwner>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        // No handle was passed in, so an open socket here is one the object made for itself. A
        // fatal failure in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(socket->IsOpen());
    }
    void TearDown() override
    {
        // The socket was given a plain pointer to the owner window, so it has to go before the
        // owner does.
        socket.reset();
        owner.reset();
        server.Stop();
    }
    bool Connect()
    {
        return nettest::ConnectLoopback(*socket, server.Port());
    }
    Bytes Received()
    {
        Bytes all;
        for (;;) {
            BYTE buf[512];
            // The count is the buffer's size on the way in and the bytes taken on the way out, so
            // it is set again each round; otherwise one short read would limit the next.
            int n = sizeof buf;
            // Zero is an empty queue and -1 a lost connection; either ends the loop. Nothing is
            // pumped here, so the result holds just what was queued before the call.
            if (socket->Receive(buf, &n) <= 0)
                break;
            all.insert(all.end(), buf, buf + n);
        }
        return all;
    }

    LoopbackServer server;
    std::unique_ptr<RecordingOwner> owner;
    std::unique_ptr<CMySocket> socket;
};

TEST_F(SocketTest, RequestQueuedBeforeTheConnectionLeavesOnIt)
{
    ASSERT_GT(socket->Connect("127.0.0.1", server.Port()), 0);
    const BYTE version[] = {1};
    EXPECT_EQ(socket->Send(version, 1), 1) << "queued while the connect is under way";
    EXPECT_EQ(socket->IsConnected(), 0) << "a queued request does not make the socket connected";
    // Pumping lets the socket handle its connect event and send the byte that was waiting.
    ASSERT_TRUE(nettest::PumpUntil([&] { return server.BytesReceived(0) >= 1; }));
    EXPECT_EQ(server.Requests(0), (std::vector<Bytes>{{1}}));
    EXPECT_EQ(socket->IsConnected(), 1);
    EXPECT_EQ(socket->GetSendQueueBytes(), 0u);
}

TEST_F(SocketTest, PartialSendsKeepTheOrder)
{
    // Small buffers, so that the system takes only part of what is queued.
    socket->SetSockOpt(SO_SNDBUF, 8192);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    server.PauseReading(0, true);
    // Far more than the socket buffers hold, so sends come back short and would-block.
    std::vector<Bytes> sent;
    for (int i = 0; i < 400; ++i) {
        Bytes chat = {7, 0, 0};
        chat.resize(16, 0);
        // The text length is little-endian: 0x00, 0x10 is 0x1000, or 4096. A whole message is 18 +
        // 4096 = 4114 bytes, so 400 of them come to 1,645,600.
        chat.push_back(static_cast<BYTE>(0x00));
        chat.push_back(static_cast<BYTE>(0x10));  // 4096 text bytes
        // The fill byte wraps, so message 256 looks like message 0, but neighbours always differ
        // and a swap of two would show.
        chat.resize(18 + 4096, static_cast<BYTE>(i));
        sent.push_back(chat);
        socket->Send(chat.data(), static_cast<int>(chat.size()));
        nettest::PumpFor(0);
    }
    nettest::PumpFor(50);
    EXPECT_GT(socket->GetSendQueueBytes(), 0u) << "the peer reads nothing, so bytes wait";
    server.PauseReading(0, false);
    ASSERT_TRUE(nettest::PumpUntil([&] { return server.Requests(0).size() == sent.size(); }, 10000));
    EXPECT_EQ(server.Requests(0), sent);
    EXPECT_FALSE(server.StreamInvalid(0));
}

TEST_F(SocketTest, ReadsAtMost4096BytesPerNotification)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send(Bytes(10000, 0x5A));
    // Take the first read notification alone.
    MSG msg{};
    bool gotRead = false;
    // At most 5000 rounds, with a pause of 1 ms when no message waits. Other messages are
    // dispatched on the way; the read notification leaves the loop taken from the queue but not
    // yet handled.
    for (int i = 0; i < 5000 && !gotRead; ++i) {
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        gotRead = msg.message == WM_SOCKET_EVENT && WSAGETSELECTEVENT(msg.lParam) == FD_READ;
        if (!gotRead)
            DispatchMessage(&msg);
    }
    ASSERT_TRUE(gotRead);
    DispatchMessage(&msg);
    EXPECT_EQ(socket->GetReceiveQueueBytes(), 4096u);
    // The rest comes through further notifications: 10000 bytes need at least three reads, such as
    // 4096 + 4096 + 1808.
    ASSERT_TRUE(nettest::PumpUntil([&] { return socket->GetReceiveQueueBytes() == 10000; }));
    EXPECT_EQ(Received(), Bytes(10000, 0x5A));
}

TEST_F(SocketTest, FullReceiveQueueHoldsReadsUntilItHasRoomAgain)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    // Filling the queue directly brings it exactly to its limit without any network traffic, so
    // the 100 bytes sent next find no room.
    const Bytes backlog(kSockRecvQueueLimit, 0x11);
    socket->QueueReceived(backlog.data(), static_cast<int>(backlog.size()));
    server.Send(Bytes(100, 0x5A));
    nettest::PumpFor(100);
    EXPECT_EQ(socket->GetReceiveQueueBytes(), kSockRecvQueueLimit) << "the bytes stay with the system";
    // Taking a read's worth makes room: no read notification comes by itself
    // after an unanswered one, yet the waiting bytes must follow.
    Bytes head(kSockReadChunk);
    int n = kSockReadChunk;
    ASSERT_EQ(socket->Receive(head.data(), &n), kSockReadChunk);
    ASSERT_TRUE(nettest::PumpUntil([&] { return socket->GetReceiveQueueBytes() == kSockRecvQueueLimit - kSockReadChunk + 100; }));
    Bytes rest = Received();
    ASSERT_EQ(rest.size(), kSockRecvQueueLimit - kSockReadChunk + 100);
    // The late bytes stand behind the backlog, so holding the read back has not changed the order.
    EXPECT_EQ(Bytes(rest.end() - 100, rest.end()), Bytes(100, 0x5A));
}

TEST_F(SocketTest, PeerCloseEndsTheSocketAfterItsData)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send({1, 0x95, 0x00});
    server.CloseClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !socket->IsOpen(); }));
    EXPECT_EQ(Received(), (Bytes{1, 0x95, 0x00})) << "the last bytes are kept";
    BYTE b[4];
    int n = 4;
    // An open socket with an empty queue gives 0 instead, so a caller can tell waiting from loss.
    EXPECT_EQ(socket->Receive(b, &n), -1) << "then the lost connection shows";
}

TEST_F(SocketTest, PeerResetClosesWithItsError)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    server.ResetClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !socket->IsOpen(); }));
    EXPECT_EQ(socket->GetLastError(), WSAECONNRESET);
    // The owner hears of it through a posted notification.
    ASSERT_TRUE(nettest::PumpUntil([&] { return !owner->notes.empty() && owner->notes.back().first != kSockNotifyResolved; }));
    // The wait above skips a lookup notification, which is not the one meant. The cast makes the
    // expected pair the same type as the recorded ones.
    EXPECT_EQ(owner->notes.back(), std::make_pair(static_cast<int>(kSockNotifyError), WSAECONNRESET));
}

TEST_F(SocketTest, RefusedConnectIsNoticed)
{
    // Started and stopped just to get a port number on which nobody listens any more.
    LoopbackServer gone;
    ASSERT_TRUE(gone.Start());
    uint16_t port = gone.Port();
    gone.Stop();
    // The refusal may show at once or through a later event, so the return value is only printed
    // and the closed socket is what counts.
    int rc = socket->Connect("127.0.0.1", port);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !socket->IsOpen(); }))
        << "the connect's failure closes the socket (rc " << rc << ")";
    EXPECT_EQ(socket->GetLastError(), WSAECONNREFUSED);
    EXPECT_EQ(socket->IsConnected(), 0);
    BYTE b[1];
    int n = 1;
    EXPECT_EQ(socket->Receive(b, &n), -1);
}

TEST_F(SocketTest, HostNameIsLookedUpAndConnected)
{
    ASSERT_EQ(socket->Connect("localhost", server.Port()), 1) << "the lookup was started";
    ASSERT_TRUE(nettest::PumpUntil([&] { return socket->IsConnected() != 0; }));
    ASSERT_FALSE(owner->notes.empty());
    EXPECT_EQ(owner->notes.front().first, static_cast<int>(kSockNotifyResolved));
}

TEST_F(SocketTest, FailedLookupClosesTheSocket)
{
    // A started lookup returns 1 even if it fails later; the failure shows after pumping, as a
    // closed socket.
    ASSERT_EQ(socket->Connect("", server.Port()), 1);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !socket->IsOpen(); }));
    BYTE b[1];
    int n = 1;
    EXPECT_EQ(socket->Receive(b, &n), -1);
}

TEST_F(SocketTest, CloseHandsTheLastRequestsToThePeer)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.WaitForClient(2000));
    const BYTE leave[] = {5, 7, 0};
    const BYTE state[] = {50, 2, 0, 0};
    socket->Send(leave, sizeof leave);
    socket->Send(state, sizeof state);
    // Closed before the write notifications are handled, as a quitting game does.
    socket->Close();
    // The requests are compared after the peer has seen the close, when no more bytes can follow.
    ASSERT_TRUE(server.WaitForClientClose(0, 3000));
    EXPECT_EQ(server.Requests(0), (std::vector<Bytes>{{5, 7, 0}, {50, 2, 0, 0}}));
}

TEST_F(SocketTest, CombinedEventWordIsIgnored)
{
    ASSERT_TRUE(Connect());
    // The handler is called directly with both bits in one event word (1 + 32 = 33). Taking the
    // close bit out of it would shut the socket, which must stay open.
    socket->OnSocketEvent(static_cast<WPARAM>(socket->GetSocket()), WSAMAKESELECTREPLY(FD_READ | FD_CLOSE, 0));
    EXPECT_TRUE(socket->IsOpen());
}

TEST_F(SocketTest, OfflinePlaySendsNothing)
{
    g_bOnline = 0;
    const BYTE version[] = {1};
    EXPECT_EQ(socket->Send(version, 1), 0);
    // Set back before the last check because the flag is global and later tests send.
    g_bOnline = 1;
    EXPECT_EQ(socket->GetSendQueueBytes(), 0u);
}

TEST_F(SocketTest, ReceiveMoreThanQueuedGivesWhatIsThere)
{
    socket->QueueReceived("\x01\x02\x03", 3);
    socket->QueueReceived("\x04", 1);
    BYTE b[10];
    int n = 10;
    // Two separately queued pieces come out joined in one read, and both the result and the count
    // say 4 rather than the 10 asked for.
    EXPECT_EQ(socket->Receive(b, &n), 4);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(socket->GetReceiveQueueBytes(), 0u);
    n = 10;
    EXPECT_EQ(socket->Receive(b, &n), 0);
    EXPECT_EQ(socket->IsConnected(), 0) << "taking bytes does not make a socket connected";
}

}  // namespace
