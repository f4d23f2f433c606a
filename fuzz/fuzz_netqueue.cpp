// The client's receive assembler on a byte stream from the server, arriving in
// the chunks the input asks for. Whatever the chunking, it must frame exactly
// the messages the test peers' own framing finds, drop the ones too long for
// its buffer, and fail where that framing finds the stream unframeable.
//
// Input: byte 0 gives the number n (1-8) of chunk sizes that follow; each is
// used in turn (a size byte b feeds b + 1 bytes, 255 the whole rest); the
// remaining bytes are the stream.
#include "client/net/MySocket.h"
#include "client/net/NetQueue.h"
#include "client/shell/Dunmark.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzMessageBoxes.h"
#include "platform/Headless.h"
#include "tools/protocol/GameProtocol.h"

#include <algorithm>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Outcome {
    std::vector<Bytes> messages;
    bool failed = false;
};

class OwnerWnd : public CWnd {
public:
    OwnerWnd()
    {
        RECT r{0, 0, 16, 16};
        CreateEx(0, nullptr, "owner", WS_POPUP, r, nullptr, 0);
    }
};

OwnerWnd* g_owner = nullptr;
CMySocket* g_socket = nullptr;

Outcome Expected(const uint8_t* s, size_t n)
{
    Outcome out;
    for (size_t at = 0; at < n;) {
        const gameproto::Frame f = gameproto::FrameServerMessage(s + at, n - at);
        if (f.status == gameproto::FrameStatus::Invalid) out.failed = true;
        if (f.status != gameproto::FrameStatus::Complete) break;
        if (f.length <= size_t(kNetBufferSize)) out.messages.emplace_back(s + at, s + at + f.length);
        at += f.length;
    }
    return out;
}

// Reads messages until the assembler takes nothing more from the queue.
void Pump(Outcome& out)
{
    for (;;) {
        const size_t before = g_socket->GetReceiveQueueBytes();
        if (ReadNetMessageFrom(g_socket) == 1) {
            Bytes m(static_cast<size_t>(GetMessageBytesLeft()));
            FUZZ_CHECK(!m.empty() && ReadMessageBytes(m.data(), int(m.size())) == int(m.size()));
            out.messages.push_back(std::move(m));
            continue;
        }
        if (g_socket->GetReceiveQueueBytes() == before) return;
    }
}

// Empties the receive queue, so that no input leaves bytes (or memory) to the next.
void Drain()
{
    BYTE scratch[kSockReadChunk];
    for (int count = int(sizeof scratch); g_socket->Receive(scratch, &count) > 0; count = int(sizeof scratch)) {
    }
}

Outcome Actual(const uint8_t* plan, size_t planSize, const uint8_t* s, size_t n)
{
    ResetNetQueue();
    fuzzbox::g_shown = 0;
    Outcome out;
    size_t at = 0;
    // Once the stream has failed the game quits: nothing more is read.
    for (size_t i = 0; at < n && fuzzbox::g_shown == 0; ++i) {
        const uint8_t b = plan[i % planSize];
        const size_t chunk = b == 255 ? n - at : std::min<size_t>(size_t(b) + 1, n - at);
        g_socket->QueueReceived(s + at, int(chunk));
        at += chunk;
        Pump(out);
    }
    Pump(out);
    Drain();
    FUZZ_CHECK(fuzzbox::g_shown <= 1);
    out.failed = fuzzbox::g_shown == 1;
    return out;
}

void Check(const Outcome& expected, const Outcome& got)
{
    FUZZ_CHECK(got.failed == expected.failed);
    FUZZ_CHECK(got.messages == expected.messages);
}

}  // namespace


extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::ResetForTest();
    platform::SetHeadless(true);
    platform::UseTestClock(true, 1000);
    StartWinsock();
    // The game is already quitting: each failure only shows its box.
    g_bQuitPosted = 1;
    g_owner = new OwnerWnd;
    g_socket = new CMySocket(g_owner, INVALID_SOCKET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const size_t planSize = size_t(data[0] % 8) + 1;
    if (size < 1 + planSize) return 0;
    const uint8_t* plan = data + 1;
    const uint8_t* stream = data + 1 + planSize;
    const size_t n = size - 1 - planSize;
    Check(Expected(stream, n), Actual(plan, planSize, stream, n));
    return 0;
}
