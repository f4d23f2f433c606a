// Assembling and dispatching a stream of mixed server messages from the socket's
// receive queue, against a plain copy of the same bytes.
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/ObjLayer.h"
#include "platform/Headless.h"
#include "tools/protocol/GameProtocol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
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

}  // namespace

BENCHMARK_MAIN();
