// The test peers' protocol library against the client: both framings agree on
// every command, and the encoders write what the tables say.
#include "client/net/NetQueue.h"
#include "tools/protocol/GameProtocol.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::FrameStatus;

// Holds the test peers' protocol library to the client's own rules. Server messages are framed by
// both sides over the whole range of command bytes, and the lengths must match. Client requests
// are framed against a table of sizes written out by hand, the server encoders are compared with
// literal bytes, and two request decoders are given messages of the wrong size. The other network
// tests build their server messages with these encoders, so a wrong byte here would mislead them
// too.
TEST(Protocol, ServerFramingAgreesWithTheClientAssembler)
{
    for (int command = 0; command < 256; ++command) {
        SCOPED_TRACE(command);
        int fixed = GetFixedLength(command);
        ASSERT_EQ(gameproto::ServerFixedLength(command), fixed);
        if (fixed < 0)
            continue;
        // Every sub-code and length byte the variable rules look at.
        for (int v = 0; v < 256; v += 3) {
            // The message is the command byte and its fixed part, with one value in all the fixed
            // bytes. The fill takes 0 to 255 in steps of 3, so both ends of the range are tried.
            Bytes m(static_cast<size_t>(1 + fixed), static_cast<uint8_t>(v));
            m[0] = static_cast<uint8_t>(command);
            long variable = GetVariableLength(m.data());
            gameproto::Frame f = gameproto::FrameServerMessage(m.data(), m.size());
            if (variable < 0) {
                EXPECT_EQ(f.status, FrameStatus::Invalid);
                continue;
            }
            // The status is not compared, because a variable part is announced by these bytes but
            // not present in them. The length must already count it.
            EXPECT_EQ(f.length, m.size() + static_cast<size_t>(variable)) << "byte value " << v;
        }
    }
}

TEST(Protocol, ClientRequestSizes)
{
    // The head holds the bytes that decide the size, and a length of 0 marks a request that must
    // be refused. In the row for command 7 the count 5 at offset 16 gives 18 + 5 = 23.
    struct Row {
        Bytes head;
        size_t length;
    } rows[] = {
        {{1}, 1},           {{2}, 15},          {{3}, 6},          {{5}, 3},          {{10}, 6},
        {{13}, 1},          {{14}, 3},          {{15}, 10},        {{16}, 3},         {{17, 1}, 10},
        {{17, 2}, 12},      {{17, 3}, 12},      {{18}, 6},         {{19}, 1},         {{20, 1}, 22},
        {{20, 2}, 10},      {{20, 4}, 10},      {{22}, 8},         {{25}, 3},         {{27, 0}, 2},
        {{27, 1}, 14},      {{27, 3}, 3},       {{30, 1}, 10},     {{30, 2}, 7},      {{30, 14}, 9},
        {{30, 3}, 10},      {{31}, 5},          {{32}, 4},         {{40, 1}, 8},      {{40, 2}, 14},
        {{41}, 13},         {{42}, 13},         {{44}, 11},        {{45}, 10},        {{46}, 8},
        {{47}, 7},          {{49}, 11},         {{50}, 4},         {{51}, 4},         {{52, 5}, 6},
        {{52, 36}, 7},      {{52, 46}, 74},     {{52, 60}, 50},    {{52, 61}, 37},    {{52, 62}, 39},
        {{52, 70}, 0},      {{60}, 5},          {{61}, 5},         {{62, 1}, 2},      {{62, 2}, 4},
        {{62, 3}, 6},       {{62, 4}, 6},       {{81}, 11},        {{82}, 11},        {{99}, 13},
        {{120}, 23},        {{121}, 342},       {{122}, 36},       {{125}, 13},
        {{7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}, 23},
        {{8, 1, 0, 0, 4, 0}, 10},
        {{150, 0, 0, 0, 1, 26, 0}, 33},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.head[0]));
        Bytes m = r.head;
        // Zero padding beyond the longest request, 342 bytes, lets a valid row come out complete,
        // and the framer has to find the end by itself.
        m.resize(std::max<size_t>(m.size(), 400), 0);
        gameproto::Frame f = gameproto::FrameClientRequest(m.data(), m.size());
        if (r.length == 0) {
            EXPECT_EQ(f.status, FrameStatus::Invalid);
        } else {
            EXPECT_EQ(f.status, FrameStatus::Complete);
            EXPECT_EQ(f.length, r.length);
        }
    }
}

TEST(Protocol, ServerEncoders)
{
    EXPECT_EQ(gameproto::Version(149), (Bytes{1, 0x95, 0x00}));
    EXPECT_EQ(gameproto::JoinReply(0x0102), (Bytes{2, 0x02, 0x01}));
    // 260 is 0x0104 and goes out low byte first as 4, 1.
    EXPECT_EQ(gameproto::EnterMapReply(250, 260), (Bytes{3, 0, 0, 0, 250, 0, 4, 1, 0, 0, 0, 0}));
    EXPECT_EQ(gameproto::SessionAnswer(1, 0), (Bytes{50, 1, 0}));
    EXPECT_EQ(gameproto::CharGone(7), (Bytes{6, 7, 0}));
    EXPECT_EQ(gameproto::ChatLine(3, "ab", 1, "hi"),
              (Bytes{7, 3, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 'h', 'i'}));
    gameproto::CharInView c;
    c.id = 9, c.x = 1, c.y = 2, c.definition = 4, c.rankByte = 5, c.colour = 6, c.state = 1;
    // An entry takes 11 bytes after the 7-byte head. CharAppear below has a zero byte after the ID
    // and leaves out the state.
    EXPECT_EQ(gameproto::AreaRefresh(10, 11, {c}),
              (Bytes{10, 10, 0, 11, 0, 1, 0, 9, 0, 1, 0, 2, 0, 4, 0, 5, 6, 1}));
    EXPECT_EQ(gameproto::CharAppear(c), (Bytes{4, 9, 0, 0, 1, 0, 2, 0, 4, 0, 5, 6}));
    EXPECT_EQ(gameproto::LoginAnswer(2), (Bytes{120, 2, 0}));
    EXPECT_EQ(gameproto::LoginAnswer(5, 1, Bytes(341, 0xCC)).size(), 344u);
    EXPECT_EQ(gameproto::CharField(9, 4, {2, 0}), (Bytes{51, 9, 0, 4, 2, 0}));
}

TEST(Protocol, RequestDecodersRefuseWrongSizes)
{
    gameproto::LoginRequest login;
    // The command, 12 bytes of ID and 10 of password make 23. With one byte less the request is
    // refused.
    Bytes m = {120, 'i', 'd', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'p', 'w', 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(gameproto::DecodeLogin(m, &login));
    EXPECT_EQ(login.id, "id");
    EXPECT_EQ(login.password, "pw");
    m.pop_back();
    EXPECT_FALSE(gameproto::DecodeLogin(m, &login));
    gameproto::ChatRequest chat;
    // The count at offset 16 says 9, but a single byte of text follows.
    Bytes bad = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 'x'};
    EXPECT_FALSE(gameproto::DecodeChat(bad, &chat)) << "a text shorter than its count";
}

}  // namespace
