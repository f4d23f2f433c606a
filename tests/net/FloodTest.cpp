// A server that sends valid messages as fast as the connection takes them,
// against the real socket window and message pump, while the client takes one
// message a frame or none: the receive queue stays under its bound (the sender
// is held back by TCP), and once the client catches up every message arrives in
// order, before the lost connection when the server has closed.
#include "LoopbackFixture.h"
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using gameproto::Bytes;
using Clock = std::chrono::steady_clock;

// Far more than the bound, so that a client reading without limit shows it at once.
constexpr size_t kFloodBytes = 4 * 1024 * 1024;

// Valid messages of several kinds and lengths, each carrying its number, so a
// message lost, doubled or moved shows where it happened.
std::vector<Bytes> MakeFlood()
{
    std::vector<Bytes> messages;
    size_t total = 0;
    for (unsigned i = 0; total < kFloodBytes; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "#%07u", i);
        Bytes m;
        switch (i % 4) {
        case 0: m = gameproto::ChatLine(i & 0xFFFF, "flood", 0, std::string(number) + std::string(i % 200, 'x')); break;
        case 1: m = gameproto::CharField(i & 0xFFFF, 70, Bytes(gameproto::kCharRecordSize, static_cast<uint8_t>(i))); break;
        case 2: {
            gameproto::CharInView c;
            c.id = i & 0xFFFF, c.x = i % 500, c.y = (i / 500) % 500;
            m = gameproto::CharStep(c, i % 3);
            break;
        }
        default: m = gameproto::SessionAnswer(1, i & 1); break;
        }
        total += m.size();
        messages.push_back(std::move(m));
    }
    return messages;
}

const std::vector<Bytes>& Flood()
{
    static const std::vector<Bytes> flood = MakeFlood();
    return flood;
}

struct FloodCase {
    const char* name;
    bool peerCloses;  // the server ends the connection right after the flood
};

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

class FloodTest : public nettest::LoopbackFixture<::testing::TestWithParam<FloodCase>> {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(ConnectToPeer());
        ASSERT_TRUE(server.WaitForClient(2000));
    }
    void TearDown() override { Disconnect(); }

    // One pass of the message loop over what is queued now (bounded, for a
    // client that would otherwise read without end), noting the queue's peak.
    bool PumpPending()
    {
        bool any = false;
        MSG msg;
        for (int i = 0; i < 256 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessage(&msg);
            peak = std::max(peak, socket->GetReceiveQueueBytes());
            any = true;
        }
        return any;
    }

    // Takes one finished message, if there is one, and holds it against the next one sent.
    bool TakeOne()
    {
        if (ReadNetMessageFrom(socket.get()) != 1)
            return false;
        Bytes got(static_cast<size_t>(GetMessageBytesLeft()));
        ReadMessageBytes(got.data(), static_cast<int>(got.size()));
        if (delivered < Flood().size() && got != Flood()[delivered])
            ADD_FAILURE() << "message " << delivered << " differs";
        ++delivered;
        return true;
    }

    // The message loop for `ms` with a client that takes nothing.
    void TakeNothingFor(int ms)
    {
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end)
            if (!PumpPending())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Frames of a client that takes at most `perFrame` messages each, until
    // `done` holds or nothing has happened for a while (the stream stalled).
    void RunFrames(int perFrame, const std::function<bool()>& done)
    {
        auto lastBusy = Clock::now();
        while (!done() && Clock::now() - lastBusy < std::chrono::seconds(3)) {
            bool busy = PumpPending();
            for (int i = 0; i < perFrame && delivered < Flood().size() && TakeOne(); ++i)
                busy = true;
            if (busy)
                lastBusy = Clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    size_t peak = 0;
    size_t delivered = 0;
};

TEST_P(FloodTest, QueueStaysUnderItsBoundAndEverythingArrivesInOrder)
{
    Bytes stream;
    for (const Bytes& m : Flood())
        stream.insert(stream.end(), m.begin(), m.end());
    ASSERT_TRUE(server.Send(stream));
    if (GetParam().peerCloses)
        server.CloseClient(0);

    TakeNothingFor(300);
    EXPECT_LE(peak, kSockRecvQueueLimit) << "a client taking nothing";
    EXPECT_GT(peak, kSockRecvQueueLimit - kSockReadChunk) << "the flood fills the queue up to its bound";
    EXPECT_EQ(delivered, 0u);

    size_t frames = 0;
    RunFrames(1, [&] { return ++frames > Flood().size() / 4; });
    EXPECT_LE(peak, kSockRecvQueueLimit) << "a client taking one message a frame";
    EXPECT_GT(delivered, 0u);

    // The client catches up: reading must resume as the queue drains, though
    // no read notification comes by itself while reads are held back.
    RunFrames(64, [&] { return delivered == Flood().size(); });
    EXPECT_LE(peak, kSockRecvQueueLimit) << "a client catching up";
    ASSERT_EQ(delivered, Flood().size()) << "every message arrives";
    EXPECT_TRUE(platform::MessageBoxLog().empty()) << "nothing is shown before the last message";

    if (GetParam().peerCloses) {
        ASSERT_TRUE(nettest::PumpUntil([&] { return !TakeOne() && nettest::LogHas(nettest::kTextLost); }));
        EXPECT_EQ(platform::MessageBoxLog().size(), 1u);
        EXPECT_EQ(delivered, Flood().size()) << "nothing after the end";
    } else {
        TakeNothingFor(50);
        EXPECT_EQ(ReadNetMessageFrom(socket.get()), 0);
        EXPECT_EQ(delivered, Flood().size()) << "nothing after the end";
        EXPECT_TRUE(socket->IsOpen());
        EXPECT_TRUE(platform::MessageBoxLog().empty());
    }
}

const FloodCase kFloodCases[] = {
    {"PeerStaysConnected", false},
    {"PeerClosesAfterTheFlood", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FloodTest, ::testing::ValuesIn(kFloodCases),
                         [](const ::testing::TestParamInfo<FloodCase>& info) { return std::string(info.param.name); });

}  // namespace
