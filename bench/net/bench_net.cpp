// Assembling and dispatching a stream of mixed server messages from the socket's
// receive queue, against a plain copy of the same bytes; and the client's memory
// while a loopback server floods it faster than it takes messages.
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/ObjLayer.h"
#include "platform/Headless.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using gameproto::Bytes;

class Owner : public CWnd {
public:
    Owner()
    {
        RECT r{0, 0, 16, 16};
        CreateEx(0, nullptr, "owner", WS_POPUP, r, nullptr, 0);
    }
};

// A session's worth of traffic: steps and area refreshes, characters coming
// and going, chat, record fields, answers.
struct Stream {
    Bytes bytes;
    int messages = 0;
};

Stream MakeStream()
{
    Stream s;
    auto add = [&](const Bytes& m) {
        s.bytes.insert(s.bytes.end(), m.begin(), m.end());
        ++s.messages;
    };
    gameproto::CharInView c;
    c.id = 12, c.x = 200, c.y = 210, c.definition = 3;
    std::vector<gameproto::CharInView> around(4, c);
    for (int i = 0; i < 200; ++i) {
        add(gameproto::CharStep(c, 1));
        add(gameproto::AreaRefresh(200, 210, around));
        add(gameproto::CharAppear(c));
        add(gameproto::ChatLine(12, "someone", 0, "hello there, how is it going"));
        add(gameproto::CharGone(12));
        add(gameproto::SessionAnswer(1, 1));
        if (i % 10 == 0)
            add(gameproto::CharField(12, 70, Bytes(696, 1)));
        add(gameproto::CharField(12, 4, Bytes(2, 1)));
    }
    return s;
}

void Queue(CMySocket& socket, const Bytes& bytes)
{
    for (size_t at = 0; at < bytes.size(); at += kSockReadChunk) {
        size_t n = std::min<size_t>(kSockReadChunk, bytes.size() - at);
        socket.QueueReceived(bytes.data() + at, static_cast<int>(n));
    }
}

void BM_AssembleAndDispatch(benchmark::State& state)
{
    platform::SetHeadless(true);
    StartWinsock();
    Owner owner;
    CMySocket socket(&owner, INVALID_SOCKET);
    CObjLayer obj(nullptr, nullptr);
    CLoginLayer login(nullptr);
    obj.SetHasMyChar(1);
    Stream s = MakeStream();
    for (auto _ : state) {
        state.PauseTiming();
        ResetNetQueue();
        Queue(socket, s.bytes);
        state.ResumeTiming();
        for (int i = 0; i < s.messages; ++i)
            DispatchNetMessageFrom(&socket, &obj, &login);
    }
    state.SetItemsProcessed(state.iterations() * s.messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_AssembleAndDispatch);

void BM_PlainCopy(benchmark::State& state)
{
    Stream s = MakeStream();
    std::vector<BYTE> out(s.bytes.size());
    for (auto _ : state) {
        // The same bytes through the same 4096-byte pieces.
        for (size_t at = 0; at < s.bytes.size(); at += kSockReadChunk) {
            size_t n = std::min<size_t>(kSockReadChunk, s.bytes.size() - at);
            std::memcpy(out.data() + at, s.bytes.data() + at, n);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * s.messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(s.bytes.size()));
}
BENCHMARK(BM_PlainCopy);

// The process's resident memory, from the kernel's status file (0 when unknown).
size_t ResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            size_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

// Messages waiting in the window queue, at most a frame's worth.
void PumpPending()
{
    MSG msg;
    for (int i = 0; i < 256 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessage(&msg);
}

// A server that writes a long stream of valid messages as fast as the connection
// takes them, into the real socket window, while the client takes range(0)
// messages a frame. Counters: the receive queue's peak and the growth of the
// resident memory while the stream is worked off (under the sanitizers the
// latter includes freed memory held in quarantine).
void BM_ReceiveFlood(benchmark::State& state)
{
    platform::SetHeadless(true);
    StartWinsock();
    const int perFrame = static_cast<int>(state.range(0));
    Stream session = MakeStream();
    Bytes flood;
    int messages = 0;
    while (flood.size() < 8u * 1024 * 1024) {
        flood.insert(flood.end(), session.bytes.begin(), session.bytes.end());
        messages += session.messages;
    }
    size_t queuePeak = 0;
    size_t rssGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetNetQueue();
        gameproto::LoopbackServer server;
        Owner owner;
        auto socket = std::make_unique<CMySocket>(&owner, INVALID_SOCKET);
        if (!server.Start() || socket->Connect("127.0.0.1", server.Port()) <= 0) {
            state.ResumeTiming();
            state.SkipWithError("no loopback connection");
            break;
        }
        while (!socket->IsConnected() && socket->IsOpen())
            PumpPending();
        if (!server.WaitForClient(2000) || !server.Send(flood)) {
            state.ResumeTiming();
            state.SkipWithError("no loopback client");
            break;
        }
        const size_t rssBefore = ResidentBytes();
        state.ResumeTiming();
        int taken = 0;
        for (long frame = 0; taken < messages && socket->IsOpen(); ++frame) {
            PumpPending();
            queuePeak = std::max(queuePeak, socket->GetReceiveQueueBytes());
            for (int i = 0; i < perFrame && ReadNetMessageFrom(socket.get()) == 1; ++i)
                ++taken;
            if (frame % 256 == 0) {
                size_t rss = ResidentBytes();
                rssGrowth = std::max(rssGrowth, rss > rssBefore ? rss - rssBefore : 0);
            }
        }
        state.PauseTiming();
        socket.reset();
        server.Stop();
        state.ResumeTiming();
    }
    state.counters["QueuePeakBytes"] = static_cast<double>(queuePeak);
    state.counters["RssGrowthBytes"] = static_cast<double>(rssGrowth);
    state.SetItemsProcessed(state.iterations() * messages);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(flood.size()));
}
BENCHMARK(BM_ReceiveFlood)->Arg(1)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
