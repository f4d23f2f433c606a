// The Winsock layer's notification rules, seen as the messages a window gets.
#include "NetTestUtil.h"

#include "platform/Winsock.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr UINT kEventMsg = WM_USER + 301;
constexpr UINT kHostMsg = WM_USER + 302;

struct Note {
    UINT msg;
    int event;  // the low word
    int error;  // the high word
};

class RecordingWnd : public nettest::OwnerWnd {
public:
    std::vector<Note> notes;
    int CountOf(int event) const
    {
        int n = 0;
        for (const Note& x : notes)
            n += x.msg == kEventMsg && x.event == event;
        return n;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kEventMsg || message == kHostMsg)
            notes.push_back({message, LOWORD(lParam), HIWORD(lParam)});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        owner = std::make_unique<RecordingWnd>();
        s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(s, INVALID_SOCKET);
    }
    void TearDown() override
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
        owner.reset();
        server.Stop();
    }
    void ConnectSelected(long mask)
    {
        ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, mask), 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(server.Port());
        a.sin_addr.s_addr = inet_addr("127.0.0.1");
        int rc = connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        ASSERT_TRUE(rc == 0 || WSAGetLastError() == WSAEWOULDBLOCK);
    }

    gameproto::LoopbackServer server;
    std::unique_ptr<RecordingWnd> owner;
    RecordingWnd& wnd() { return *owner; }
    SOCKET s = INVALID_SOCKET;
};

TEST_F(WinsockTest, ConnectCompletesWithConnectThenWrite)
{
    ConnectSelected(FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_WRITE) >= 1; }));
    ASSERT_GE(wnd().notes.size(), 2u);
    EXPECT_EQ(wnd().notes[0].event, FD_CONNECT);
    EXPECT_EQ(wnd().notes[0].error, 0);
    EXPECT_EQ(wnd().notes[1].event, FD_WRITE);
    // Selecting again while the socket can send brings another write event.
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_WRITE | FD_READ), 0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_WRITE) == 2; }));
}

TEST_F(WinsockTest, ReadIsPostedOnceUntilRecvAndAgainWhileDataRemains)
{
    ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send(gameproto::Bytes(100, 7));
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_READ), 1) << "no second read event before recv";
    char buf[40];
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 40);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 2; })) << "60 bytes remain";
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 40);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 20);
}

TEST_F(WinsockTest, CloseFollowsTheDataWithErrorZero)
{
    ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send({1, 2, 3});
    server.CloseClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_CLOSE), 0) << "the close waits until the data is read";
    char buf[8];
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 3);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; }));
    EXPECT_EQ(wnd().notes.back().error, 0);
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_CLOSE), 1) << "once";
}

TEST_F(WinsockTest, RefusedConnectReportsItsError)
{
    gameproto::LoopbackServer gone;
    ASSERT_TRUE(gone.Start());
    uint16_t port = gone.Port();
    gone.Stop();
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_CONNECT | FD_WRITE), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CONNECT) == 1; }));
    EXPECT_EQ(wnd().notes[0].error, WSAECONNREFUSED);
    EXPECT_EQ(wnd().CountOf(FD_WRITE), 0);
}

TEST_F(WinsockTest, MaskZeroCancelsTheNotifications)
{
    ConnectSelected(FD_CONNECT | FD_READ);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CONNECT) == 1; }));
    ASSERT_TRUE(server.WaitForClient(2000));
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), 0, 0), 0);
    server.Send({1});
    nettest::PumpFor(50);
    EXPECT_EQ(wnd().CountOf(FD_READ), 0);
}

TEST_F(WinsockTest, HostLookupWritesAHostEntry)
{
    alignas(8) char buf[MAXGETHOSTSTRUCT];
    ASSERT_NE(WSAAsyncGetHostByName(wnd().GetSafeHwnd(), kHostMsg, "localhost", buf, sizeof buf), nullptr);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !wnd().notes.empty(); }));
    EXPECT_EQ(wnd().notes[0].error, 0);
    EXPECT_GT(wnd().notes[0].event, 0) << "the entry's length";
    hostent h;
    std::memcpy(&h, buf, sizeof h);
    EXPECT_EQ(h.h_addrtype, AF_INET);
    EXPECT_EQ(h.h_length, 4);
    ASSERT_NE(h.h_addr_list[0], nullptr);
    uint32_t addr;
    std::memcpy(&addr, h.h_addr_list[0], 4);
    EXPECT_EQ(addr, inet_addr("127.0.0.1"));
}

TEST_F(WinsockTest, HostLookupIntoATooSmallBufferFails)
{
    char buf[8];
    ASSERT_NE(WSAAsyncGetHostByName(wnd().GetSafeHwnd(), kHostMsg, "localhost", buf, sizeof buf), nullptr);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !wnd().notes.empty(); }));
    EXPECT_EQ(wnd().notes[0].error, WSAENOBUFS);
}

TEST_F(WinsockTest, CancelledLookupNeitherRepliesNorWrites)
{
    char buf[MAXGETHOSTSTRUCT];
    std::memset(buf, 0x5C, sizeof buf);
    HANDLE h = WSAAsyncGetHostByName(wnd().GetSafeHwnd(), kHostMsg, "localhost", buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    nettest::PumpFor(100);
    EXPECT_TRUE(wnd().notes.empty());
    EXPECT_EQ(buf[0], 0x5C);
}

TEST(WinsockAddresses, DottedAddresses)
{
    struct Row {
        const char* text;
        uint32_t hostOrder;
    } rows[] = {
        {"127.0.0.1", 0x7F000001},  {"10.1.2.3", 0x0A010203}, {"0.0.0.0", 0},
        {"256.0.0.1", 0xFFFFFFFF}, {"1.2.3", 0xFFFFFFFF},     {"1.2.3.4.5", 0xFFFFFFFF},
        {"a.b.c.d", 0xFFFFFFFF},   {"", 0xFFFFFFFF},          {"1.2.3.4 ", 0xFFFFFFFF},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ntohl(inet_addr(r.text)), r.hostOrder) << r.text;
    EXPECT_EQ(htons(0x1234), 0x3412);
    in_addr a{inet_addr("192.168.7.9")};
    EXPECT_STREQ(inet_ntoa(a), "192.168.7.9");
}

TEST(WinsockErrors, CallsBeforeStartupFail)
{
    // Balanced with the start-ups of the other tests: end them all, then look.
    int started = 0;
    while (WSACleanup() == 0)
        ++started;
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    for (int i = 0; i < std::max(started, 1); ++i)
        EXPECT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
}

}  // namespace
