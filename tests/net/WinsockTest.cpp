// The Winsock layer's notification rules, seen as the messages a window gets.
#include "NetTestUtil.h"

#include "platform/Backend.h"
#include "platform/Winsock.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Socket events reach a window as kEventMsg and finished host lookups as kHostMsg. Two separate
// numbers let one window record both kinds while CountOf still counts socket events alone. Tests
// start something on the socket, pump messages until the expected count is reached, then look at
// what was recorded.
constexpr UINT kEventMsg = WM_USER + 301;
constexpr UINT kHostMsg = WM_USER + 302;

// One received message with its lParam split the way Winsock packs it. A refused connect is
// recorded as kEventMsg, FD_CONNECT, WSAECONNREFUSED; for a host lookup the low word carries the
// length of the entry instead of an event.
struct Note {
    UINT msg;
    int event;  // the low word
    int error;  // the high word
};

// Keeps the messages in the order they were handled, so tests can check positions (notes[0],
// notes.back()) as well as counts. Recording does not consume a message: it still goes on to CWnd.
class RecordingWnd : public nettest::OwnerWnd {
public:
    std::vector<Note> notes;
    // Counts since the window was made and is not reset, so a test waits for a second event with a
    // count of 2. The msg check is needed because a lookup's length in the low word could equal an
    // FD_ value.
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
    // The platform is reset before anything is built on it. If an ASSERT fails here, GoogleTest
    // skips the test body but still runs TearDown, which is why s starts as INVALID_SOCKET.
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        owner = std::make_unique<RecordingWnd>();
        s = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(s, INVALID_SOCKET);
    }
    // The socket is closed before the window that receives its notifications goes away, and the
    // server stops last. Both s and owner may still be unset if SetUp ended early.
    void TearDown() override
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
        owner.reset();
        server.Stop();
    }
    // Selects before connecting, which makes the socket non-blocking: connect then normally fails
    // with WSAEWOULDBLOCK and the outcome arrives later as FD_CONNECT. A connect that succeeds at
    // once is accepted too. The mask must include FD_CONNECT if the test wants to see that
    // outcome.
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
    // Usable from SetUp until TearDown resets the owner.
    RecordingWnd& wnd() { return *owner; }
    SOCKET s = INVALID_SOCKET;
};

TEST_F(WinsockTest, ConnectCompletesWithConnectThenWrite)
{
    ConnectSelected(FD_CONNECT | FD_WRITE | FD_READ | FD_CLOSE);
    // Waits for the write event, the later of the two, so that both notes exist when they are
    // checked by index.
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_WRITE) >= 1; }));
    ASSERT_GE(wnd().notes.size(), 2u);
    EXPECT_EQ(wnd().notes[0].event, FD_CONNECT);
    EXPECT_EQ(wnd().notes[0].error, 0);
    EXPECT_EQ(wnd().notes[1].event, FD_WRITE);
    // Selecting again while the socket can send brings another write event.
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_WRITE | FD_READ), 0);
    // The count still includes the first write event, so 2 means exactly one new one.
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_WRITE) == 2; }));
}

TEST_F(WinsockTest, ReadIsPostedOnceUntilRecvAndAgainWhileDataRemains)
{
    ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send(gameproto::Bytes(100, 7));
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    // PumpUntil returns as soon as the count is right, so it cannot show a surplus event. The
    // extra 30 ms gives a wrongly repeated notification time to arrive before the count is checked
    // again.
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_READ), 1) << "no second read event before recv";
    char buf[40];
    // Of the 100 bytes, this read takes 40 and leaves 60, which must bring the second read event.
    // The next read leaves 20, and the last one returns just those 20 although it asks for 40.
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
    // The peer's end is now queued behind three unread bytes, so the layer has both to report and
    // must hold the close back.
    server.CloseClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_CLOSE), 0) << "the close waits until the data is read";
    char buf[8];
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 3);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; }));
    EXPECT_EQ(wnd().notes.back().error, 0);
    // Zero is the orderly end of the stream. Reading it must not bring another close notification,
    // which the pump and count after it check.
    EXPECT_EQ(recv(s, buf, sizeof buf, 0), 0);
    nettest::PumpFor(30);
    EXPECT_EQ(wnd().CountOf(FD_CLOSE), 1) << "once";
}

TEST_F(WinsockTest, RefusedConnectReportsItsError)
{
    // Starting a second server and stopping it again yields a port on which nothing listens any
    // longer, so a connect to it is refused. The port number is read before Stop.
    gameproto::LoopbackServer gone;
    ASSERT_TRUE(gone.Start());
    uint16_t port = gone.Port();
    gone.Stop();
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_CONNECT | FD_WRITE), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    // The result is ignored on purpose: on a non-blocking socket the refusal has to show up as a
    // notification, and that is what is checked.
    connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CONNECT) == 1; }));
    EXPECT_EQ(wnd().notes[0].error, WSAECONNREFUSED);
    EXPECT_EQ(wnd().CountOf(FD_WRITE), 0);
}

TEST_F(WinsockTest, MaskZeroCancelsTheNotifications)
{
    ConnectSelected(FD_CONNECT | FD_READ);
    // The connect event is taken first, so the selection is known to work before it is cancelled
    // and a missing read event afterwards means something.
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CONNECT) == 1; }));
    ASSERT_TRUE(server.WaitForClient(2000));
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), 0, 0), 0);
    server.Send({1});
    nettest::PumpFor(50);
    EXPECT_EQ(wnd().CountOf(FD_READ), 0);
}

// Selecting makes the socket non-blocking, also after FIONBIO made it blocking
// again in between (the layer remembers the mode, and must not trust a stale one).
TEST_F(WinsockTest, SelectingAgainAfterBlockingIoctlIsNonBlockingAgain)
{
    // Asks the descriptor itself for its mode, so the check does not depend on what the layer
    // remembers.
    auto nonBlocking = [&] { return (::fcntl(static_cast<int>(s), F_GETFL, 0) & O_NONBLOCK) != 0; };
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_READ), 0);
    EXPECT_TRUE(nonBlocking());
    unsigned long off = 0;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &off), 0);
    EXPECT_FALSE(nonBlocking());
    // The same selection as the first one. A layer that skipped the mode change because it had
    // already made it once would leave the socket blocking here.
    ASSERT_EQ(WSAAsyncSelect(s, wnd().GetSafeHwnd(), kEventMsg, FD_READ), 0);
    EXPECT_TRUE(nonBlocking());
}

TEST_F(WinsockTest, HostLookupWritesAHostEntry)
{
    // The lookup writes a hostent, which holds pointers, into this buffer, hence the alignment.
    // The buffer must stay alive until the reply message has come, because it is filled after the
    // call returns.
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
    // Both sides are in network byte order, so they compare without conversion.
    EXPECT_EQ(addr, inet_addr("127.0.0.1"));
}

TEST_F(WinsockTest, HostLookupIntoATooSmallBufferFails)
{
    // Eight bytes cannot hold a hostent. The request itself is still accepted and returns a
    // handle; the failure comes in the high word of the reply.
    char buf[8];
    ASSERT_NE(WSAAsyncGetHostByName(wnd().GetSafeHwnd(), kHostMsg, "localhost", buf, sizeof buf), nullptr);
    ASSERT_TRUE(nettest::PumpUntil([&] { return !wnd().notes.empty(); }));
    EXPECT_EQ(wnd().notes[0].error, WSAENOBUFS);
}

TEST_F(WinsockTest, CancelledLookupNeitherRepliesNorWrites)
{
    char buf[MAXGETHOSTSTRUCT];
    // A known pattern makes a stray write visible. 0x5C is below 0x80, so it compares equal even
    // where char is signed.
    std::memset(buf, 0x5C, sizeof buf);
    HANDLE h = WSAAsyncGetHostByName(wnd().GetSafeHwnd(), kHostMsg, "localhost", buf, sizeof buf);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(WSACancelAsyncRequest(h), 0);
    // Long enough for the local lookup to finish if the cancel had not stopped it.
    nettest::PumpFor(100);
    EXPECT_TRUE(wnd().notes.empty());
    EXPECT_EQ(buf[0], 0x5C);
}

// A window that reads one block per read notification, as the socket windows
// do, and posts its own notifications A and B for it. The updater's window
// reads in the read handler, and A's handler posts C; the client's window,
// whose full queue holds a read back, reads later in A, and B's handler posts C.
enum class ReadsIn { ReadHandler, LaterHandler };

// Logs each handled message in order, so a test can compare the whole sequence. Exactly one
// handler per round calls Read, and the handler that runs after it posts C; readsIn moves that
// pair one step later without changing the expected log.
class ReadingWnd : public nettest::OwnerWnd {
public:
    static constexpr UINT kA = WM_USER + 401;
    static constexpr UINT kB = WM_USER + 402;
    static constexpr UINT kC = WM_USER + 403;
    SOCKET s = INVALID_SOCKET;
    ReadsIn readsIn = ReadsIn::ReadHandler;
    std::vector<std::string> order;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        bool early = readsIn == ReadsIn::ReadHandler;
        if (message == kEventMsg && LOWORD(lParam) == FD_READ) {
            order.push_back("read");
            if (early)
                Read();
            PostMessage(kA);
            PostMessage(kB);
        } else if (message == kA) {
            order.push_back("A");
            if (early)
                PostMessage(kC);
            else
                Read();
        } else if (message == kB) {
            order.push_back("B");
            if (!early)
                PostMessage(kC);
        } else if (message == kC) {
            order.push_back("C");
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    // Takes at most 4096 bytes, half of the 8192 the test sends, so the data needs exactly two
    // read events.
    void Read()
    {
        char block[4096];
        recv(s, block, sizeof block, 0);
    }
};

struct ReadCase {
    const char* name;
    ReadsIn readsIn;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Waits (bounded) until the system holds n unread bytes for the socket.
bool WaitUntilWaiting(SOCKET s, unsigned long n)
{
    // Up to 2000 tries with a 1 ms sleep between them, so about two seconds or somewhat more. A
    // failed ioctlsocket counts as "not yet". Having more than n bytes fails at once, since
    // waiting cannot make the number smaller.
    for (int i = 0; i < 2000; ++i) {
        unsigned long have = 0;
        if (ioctlsocket(s, FIONREAD, &have) == 0 && have >= n)
            return have == n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class WinsockReadOrderTest : public WinsockTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(WinsockReadOrderTest, ReadEnabledAgainByRecvComesBeforeWhatTheNextHandlersPost)
{
    // The socket is selected for this window instead of the fixture's, so the connect is written
    // out here rather than done by ConnectSelected. The reader needs s before its first read
    // event.
    ReadingWnd reader;
    reader.s = s;
    reader.readsIn = GetParam().readsIn;
    ASSERT_EQ(WSAAsyncSelect(s, reader.GetSafeHwnd(), kEventMsg, FD_CONNECT | FD_READ | FD_CLOSE), 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server.Port());
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    ASSERT_TRUE(server.WaitForClient(2000));
    // Lets the connect event be handled first, so that it is not in the queue when the order
    // begins to matter.
    nettest::PumpFor(30);
    // Both blocks wait before the next look, so the order depends on the pump alone.
    server.Send(gameproto::Bytes(8192, 3));
    ASSERT_TRUE(WaitUntilWaiting(s, 8192));
    // With the read in the read handler, the queue after that handler must be A, B, read. A then
    // posts C, giving B, read, C; the second read event appends A and B behind that C, and the
    // last A posts the final C. With the later read, A's recv leaves B, read, and B posts C behind
    // it, which gives the same log.
    nettest::PumpFor(50);
    // The recv enables the second read at once: it is queued behind what is
    // queued then, before the C that the next handler posts.
    EXPECT_EQ(reader.order, (std::vector<std::string>{"read", "A", "B", "read", "C", "A", "B", "C"}));
}

const ReadCase kReadCases[] = {
    {"RecvInTheReadHandler", ReadsIn::ReadHandler},
    {"RecvInALaterHandler", ReadsIn::LaterHandler},
};
// The case names become part of the test names, so each must be unique and made of characters
// GoogleTest allows there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, WinsockReadOrderTest, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A peer that ends its stream: whatever the read before left waiting (the
// system counts the end as a byte), a read notification comes while data
// remains and the close only after the last byte, never a read of nothing.
struct LeftoverCase {
    const char* name;
    // Must be from 1 to 10, as the test expects recv to return exactly this many. At 10 nothing is
    // left, so no second read event is expected.
    int firstRead;  // of the 10 bytes sent before the end
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class WinsockLeftoverTest : public WinsockTest, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(WinsockLeftoverTest, CloseComesAfterTheLastByteWhateverTheReadBeforeLeft)
{
    ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send(gameproto::Bytes(10, 4));
    server.CloseClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    // Gives the peer's end time to arrive as well, so the recv below runs with both data and end
    // waiting.
    nettest::PumpFor(30);
    char buf[16];
    ASSERT_EQ(recv(s, buf, GetParam().firstRead, 0), GetParam().firstRead);
    int left = 10 - GetParam().firstRead;
    if (left > 0) {
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 2; })) << left << " bytes remain";
        nettest::PumpFor(30);
        EXPECT_EQ(wnd().CountOf(FD_CLOSE), 0) << "the close waits until the data is read";
        EXPECT_EQ(recv(s, buf, sizeof buf, 0), left);
    }
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; }));
    EXPECT_EQ(wnd().notes.back().error, 0);
    nettest::PumpFor(30);
    // One event for the first data and one for the leftover, if there was any. With 7 read, 3
    // bytes remain and the total is 2; with all 10 read it stays 1.
    EXPECT_EQ(wnd().CountOf(FD_READ), left > 0 ? 2 : 1) << "no read notification without data";
    EXPECT_EQ(wnd().CountOf(FD_CLOSE), 1);
}

// The cases close in on the point where the end could be mistaken for data: with 9 read, one real
// byte must still bring a read event; with 10 read, the end alone must bring only the close.
const LeftoverCase kLeftoverCases[] = {
    {"ThreeLeft", 7},
    {"TwoLeft", 8},
    {"OneLeft", 9},
    {"NoneLeft", 10},
};
INSTANTIATE_TEST_SUITE_P(Reads, WinsockLeftoverTest, ::testing::ValuesIn(kLeftoverCases),
                         [](const ::testing::TestParamInfo<LeftoverCase>& info) { return std::string(info.param.name); });

TEST_F(WinsockTest, ResetIsReportedWhileReadDataStillWaits)
{
    ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
    ASSERT_TRUE(server.WaitForClient(2000));
    server.Send(gameproto::Bytes(32768, 5));
    // All the data must have arrived before the reset, so that unread bytes are certain to be
    // waiting when it comes.
    ASSERT_TRUE(WaitUntilWaiting(s, 32768));
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
    // One block read: the rest waits, and the program reads no more.
    char block[4096];
    ASSERT_EQ(recv(s, block, sizeof block, 0), 4096);
    // After one block, 28672 of the 32768 bytes are unread. Unlike an orderly end, which waits
    // behind the data, a reset must be reported at once, since this program will never read the
    // rest.
    server.ResetClient(0);
    ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; })) << "the reset was never seen";
    EXPECT_EQ(wnd().notes.back().error, WSAECONNRESET);
}

// The message loop over a connected socket, and GetMessage's waits on it.
class WinsockWaitTest : public WinsockTest {
protected:
    static constexpr UINT kPosted = WM_USER + 411;
    static constexpr UINT kGiveUp = WM_USER + 412;

    // Connected, selected for read and close, with nothing queued.
    void ConnectAndSettle()
    {
        ConnectSelected(FD_CONNECT | FD_READ | FD_CLOSE);
        ASSERT_TRUE(server.WaitForClient(2000));
        // The connect event has to be taken out of the queue here, or a later GetUntil would
        // retrieve it and not really wait.
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CONNECT) == 1; }));
        nettest::PumpFor(20);
    }
    // Runs the message loop until `wanted` holds for a retrieved message; a
    // give-up message from another thread ends it after 5 s.
    bool GetUntil(const std::function<bool(const MSG&)>& wanted)
    {
        // Shared between the two threads, hence atomic. The guard looks at it every millisecond,
        // so it stops soon after the loop has ended.
        std::atomic<bool> done{false};
        HWND h = wnd().GetSafeHwnd();
        std::thread guard([&] {
            for (int i = 0; i < 5000 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // GetMessage has no timeout of its own; this message is what wakes it when nothing
            // else comes.
            if (!done)
                PostMessage(h, kGiveUp, 0, 0);
        });
        bool got = false;
        MSG m;
        while (GetMessage(&m, nullptr, 0, 0)) {
            // Checked before dispatching, so the message that ends the loop never reaches the
            // window and is not in notes. The others are dispatched as usual.
            if (wanted(m)) {
                got = true;
                break;
            }
            if (m.message == kGiveUp)
                break;
            DispatchMessage(&m);
        }
        // Must be set before the join, or every successful call would wait out the guard's full
        // five seconds.
        done = true;
        guard.join();
        return got;
    }
};

enum class Arrival { DataFromThePeer, PeersEnd, PostFromAnotherThread, FinishedHostLookup };

struct ArrivalCase {
    const char* name;
    Arrival arrival;
};

void PrintTo(const ArrivalCase& c, std::ostream* os) { *os << c.name; }

class WinsockArrivalTest : public WinsockWaitTest, public ::testing::WithParamInterface<ArrivalCase> {};

TEST_P(WinsockArrivalTest, PumpWaitingOnTheSocketReturnsWithWhatCame)
{
    ConnectAndSettle();
    HWND h = wnd().GetSafeHwnd();
    // Declared outside the switch because the lookup may write to it until its reply has been
    // retrieved by GetUntil.
    alignas(8) char hostBuf[MAXGETHOSTSTRUCT];
    std::function<void()> action;
    std::function<bool(const MSG&)> wanted;
    switch (GetParam().arrival) {
    case Arrival::DataFromThePeer:
        action = [&] { server.Send({1, 2, 3}); };
        wanted = [](const MSG& m) { return m.message == kEventMsg && LOWORD(m.lParam) == FD_READ; };
        break;
    case Arrival::PeersEnd:
        action = [&] { server.CloseClient(0); };
        wanted = [](const MSG& m) { return m.message == kEventMsg && LOWORD(m.lParam) == FD_CLOSE; };
        break;
    case Arrival::PostFromAnotherThread:
        action = [h] { PostMessage(h, kPosted, 5, 6); };
        // Checking wParam as well shows that the parameters came through with the message from the
        // other thread.
        wanted = [](const MSG& m) { return m.message == kPosted && m.wParam == 5; };
        break;
    case Arrival::FinishedHostLookup:
        // The lookup's own thread finishes it while the pump waits.
        ASSERT_NE(WSAAsyncGetHostByName(h, kHostMsg, "localhost", hostBuf, sizeof hostBuf), nullptr);
        wanted = [](const MSG& m) { return m.message == kHostMsg; };
        break;
    }
    // Comes while GetMessage waits on the socket.
    std::thread later([&] {
        // Gives the main thread time to enter GetMessage, so the event has to wake a pump that is
        // already waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The lookup case sets no action, and calling an empty std::function throws.
        if (action)
            action();
    });
    EXPECT_TRUE(GetUntil(wanted)) << "the pump never returned with it";
    later.join();
}

const ArrivalCase kArrivalCases[] = {
    {"DataFromThePeer", Arrival::DataFromThePeer},
    {"PeersEnd", Arrival::PeersEnd},
    {"PostFromAnotherThread", Arrival::PostFromAnotherThread},
    {"FinishedHostLookup", Arrival::FinishedHostLookup},
};
INSTANTIATE_TEST_SUITE_P(Arrivals, WinsockArrivalTest, ::testing::ValuesIn(kArrivalCases),
                         [](const ::testing::TestParamInfo<ArrivalCase>& info) { return std::string(info.param.name); });

// Counts the pump's looks at its sources.
class LookCounter : public platform::IPumpSource {
public:
    int looks = 0;
    void Poll() override { ++looks; }
};

// In each of these states the system keeps calling the socket ready, through unread data, an end
// or a reset. A pump that simply waited for readiness would return at once, over and over.
enum class Unanswered { ReadNotTaken, PeersEndBehindUnreadData, ReportedEnd, ReportedReset };

struct UnansweredCase {
    const char* name;
    Unanswered state;
};

void PrintTo(const UnansweredCase& c, std::ostream* os) { *os << c.name; }

class WinsockUnansweredTest : public WinsockWaitTest, public ::testing::WithParamInterface<UnansweredCase> {};

// A socket that stays ready for something the program has not answered (or
// never will) gives a waiting pump nothing to do: it must wait, not spin.
TEST_P(WinsockUnansweredTest, WaitingPumpDoesNotSpin)
{
    ConnectAndSettle();
    // Each case pumps until the notification for its state has been delivered, so no message is
    // left to keep the pump busy while the looks are counted.
    switch (GetParam().state) {
    case Unanswered::ReadNotTaken:
        server.Send(gameproto::Bytes(100, 7));
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
        break;
    case Unanswered::PeersEndBehindUnreadData:
        server.Send(gameproto::Bytes(100, 7));
        server.CloseClient(0);
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_READ) == 1; }));
        nettest::PumpFor(30);
        ASSERT_EQ(wnd().CountOf(FD_CLOSE), 0);
        break;
    case Unanswered::ReportedEnd:
        server.CloseClient(0);
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; }));
        break;
    case Unanswered::ReportedReset:
        server.ResetClient(0);
        ASSERT_TRUE(nettest::PumpUntil([&] { return wnd().CountOf(FD_CLOSE) == 1; }));
        break;
    }
    LookCounter counter;
    // Added only now, so looks made during the set-up do not count. It is registered by address
    // and must be removed before it goes out of scope.
    platform::AddPumpSource(&counter);
    HWND h = wnd().GetSafeHwnd();
    std::thread later([h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        PostMessage(h, kPosted, 0, 0);
    });
    EXPECT_TRUE(GetUntil([](const MSG& m) { return m.message == kPosted; }));
    later.join();
    platform::RemovePumpSource(&counter);
    // Waiting at most a millisecond at a time gives some hundred looks in 200 ms;
    // a pump that spins looks tens of thousands of times.
    EXPECT_LT(counter.looks, 2000) << "the pump spins instead of waiting";
}

const UnansweredCase kUnansweredCases[] = {
    {"ReadNotTaken", Unanswered::ReadNotTaken},
    {"PeersEndBehindUnreadData", Unanswered::PeersEndBehindUnreadData},
    {"ReportedEnd", Unanswered::ReportedEnd},
    {"ReportedReset", Unanswered::ReportedReset},
};
INSTANTIATE_TEST_SUITE_P(States, WinsockUnansweredTest, ::testing::ValuesIn(kUnansweredCases),
                         [](const ::testing::TestParamInfo<UnansweredCase>& info) { return std::string(info.param.name); });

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
    // Holds on a little-endian host, where the two bytes are swapped.
    EXPECT_EQ(htons(0x1234), 0x3412);
    in_addr a{inet_addr("192.168.7.9")};
    EXPECT_STREQ(inet_ntoa(a), "192.168.7.9");
}

TEST(WinsockErrors, CallsBeforeStartupFail)
{
    // Balanced with the start-ups of the other tests: end them all, then look.
    int started = 0;
    // Each successful cleanup undoes one start-up, and the first failure shows that none is left.
    // The number undone is kept so the loop below can restore it.
    while (WSACleanup() == 0)
        ++started;
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    // Starts up as often as was cleaned up, so other tests in the process find the count they
    // left. At least one call is made, so data is filled in even if nothing had been started.
    for (int i = 0; i < std::max(started, 1); ++i)
        EXPECT_EQ(WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
}

}  // namespace
