// The server ping's echo request, its checksum and the evaluation of replies.
#include "client/net/ServerPing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks the ICMP echo helpers of the server ping on fixed bytes, so that apart from the last test
// nothing depends on a network. The checksum, the request layout and the evaluation of replies
// come first, with Reply building the received packets, IP header included. The server choice runs
// on FakePing, which answers from g_pings, so the array has to be filled before ChooseFastest is
// called. The last test goes through the real PingHost and accepts a failure as well as an answer.
TEST(ServerPing, ChecksumOfKnownWords)
{
    const BYTE words[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // Read low byte first, the words are 0x0100, 0x03F2, 0xF5F4 and 0xF7F6. They add up to
    // 0x1F2DC, the carry folds back to 0xF2DD, and the complement is 0x0D22.
    uint16_t sum = IcmpChecksum(words, sizeof words);
    // Written back in the order the words were read, it is the wire's 0x220D.
    EXPECT_EQ(sum & 0xFF, 0x22);
    EXPECT_EQ(sum >> 8, 0x0D);
    // The last byte has no partner and counts as the low half of a word: 0x0001 + 0x0005 = 0x0006.
    const BYTE odd[] = {0x01, 0x00, 0x05};
    EXPECT_EQ(IcmpChecksum(odd, sizeof odd), static_cast<uint16_t>(~0x0006));
}

TEST(ServerPing, EchoRequestLayout)
{
    BYTE r[kEchoRequestSize];
    BuildEchoRequest(r, 0xBEEF, 3, 0x01020304);
    EXPECT_EQ(r[0], 8);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[4], 0xEF);
    EXPECT_EQ(r[5], 0xBE);
    EXPECT_EQ(r[6], 3);
    EXPECT_EQ(r[8], 0x04);
    EXPECT_EQ(r[11], 0x01);
    for (int i = 12; i < kEchoRequestSize; ++i)
        EXPECT_EQ(r[i], 0x45);
    EXPECT_EQ(IcmpChecksum(r, sizeof r), 0) << "a packet with its checksum sums to zero";
}

// ipHeader must be a multiple of 4 and at most 60, because the low half of the first byte holds it
// in 32-bit words: 20 gives 0x45, 24 gives 0x46.
std::vector<BYTE> Reply(BYTE type, uint16_t id, uint32_t stamp, size_t ipHeader = 20)
{
    std::vector<BYTE> b(ipHeader + 44, 0);
    b[0] = static_cast<BYTE>(0x40 | (ipHeader / 4));
    b[ipHeader] = type;
    b[ipHeader + 4] = static_cast<BYTE>(id);
    b[ipHeader + 5] = static_cast<BYTE>(id >> 8);
    std::memcpy(&b[ipHeader + 8], &stamp, 4);
    return b;
}

TEST(ServerPing, ReplyEvaluation)
{
    int ms = -1;
    auto ok = Reply(0, 77, 1000);
    EXPECT_EQ(EvaluateEchoReply(ok.data(), ok.size(), 77, 1042, &ms), EchoReply::Answer);
    EXPECT_EQ(ms, 42);

    // The ICMP part begins four bytes later here, so the evaluation has to take its offsets from
    // the header length.
    auto withOptions = Reply(0, 77, 1000, 24);
    EXPECT_EQ(EvaluateEchoReply(withOptions.data(), withOptions.size(), 77, 1010, &ms), EchoReply::Answer);
    EXPECT_EQ(ms, 10);

    auto other = Reply(0, 78, 1000);
    EXPECT_EQ(EvaluateEchoReply(other.data(), other.size(), 77, 1042, &ms), EchoReply::Stray);
    auto unreachable = Reply(3, 77, 1000);
    EXPECT_EQ(EvaluateEchoReply(unreachable.data(), unreachable.size(), 77, 1042, &ms), EchoReply::NotEcho);
}

TEST(ServerPing, ShortRepliesAreNotReadPastTheirEnd)
{
    auto ok = Reply(0, 77, 1000);
    // The stamp ends at 20 + 8 + 4 = 32 bytes, so 31 is the longest cut that still lacks part of
    // it.
    for (size_t n : {size_t{0}, size_t{1}, size_t{20}, size_t{28}, size_t{31}}) {
        std::vector<BYTE> cut(ok.begin(), ok.begin() + static_cast<long>(n));
        int ms = -1;
        EXPECT_EQ(EvaluateEchoReply(cut.data(), cut.size(), 77, 1042, &ms), EchoReply::TooShort) << n << " bytes";
        EXPECT_EQ(ms, -1);
    }
    // The head alone (header + 8 bytes) is enough to tell another type or another's echo.
    for (size_t n : {size_t{28}, size_t{31}}) {
        auto unreachable = Reply(3, 77, 1000);
        unreachable.resize(n);
        EXPECT_EQ(EvaluateEchoReply(unreachable.data(), n, 77, 1042, nullptr), EchoReply::NotEcho) << n << " bytes";
        auto other = Reply(0, 78, 1000);
        other.resize(n);
        EXPECT_EQ(EvaluateEchoReply(other.data(), n, 77, 1042, nullptr), EchoReply::Stray) << n << " bytes";
    }
    // A header length that points beyond the bytes.
    std::vector<BYTE> odd = {0x4F, 0, 0, 0};
    // The low half of 0x4F is 15 words, a header of 60 bytes where four exist.
    EXPECT_EQ(EvaluateEchoReply(odd.data(), odd.size(), 77, 0, nullptr), EchoReply::TooShort);
}

// FakePing picks the slot by the host's first letter, so host names here must begin with a, b or
// c.
int g_pings[3];
int FakePing(int, const char* host) { return g_pings[host[0] - 'a']; }

TEST(ServerPing, FastestServerChoice)
{
    const PingServer list[] = {{"a", 1}, {"b", 2}, {"c", 3}};
    char host[8] = "none";
    int port = 0;

    g_pings[0] = 300, g_pings[1] = 200, g_pings[2] = 200;
    EXPECT_EQ(ChooseFastest(list, 3, FakePing, host, sizeof host, &port), 1);
    EXPECT_STREQ(host, "c") << "ties go to the later server";
    EXPECT_EQ(port, 3);

    g_pings[0] = 600, g_pings[1] = -1, g_pings[2] = 1000;
    EXPECT_EQ(ChooseFastest(list, 3, FakePing, host, sizeof host, &port), 1);
    EXPECT_STREQ(host, "a") << "exactly 600 ms can be chosen; failed pings are skipped";

    g_pings[0] = 601, g_pings[1] = 1000, g_pings[2] = -1;
    std::strcpy(host, "kept");
    EXPECT_EQ(ChooseFastest(list, 3, FakePing, host, sizeof host, &port), 0);
    EXPECT_STREQ(host, "kept");
}

TEST(ServerPing, WithoutRawSocketsThePingFailsCleanly)
{
    // In a test run there is normally no right to open a raw socket; with it,
    // 127.0.0.1 answers. Either way the result is a valid one.
    int t = PingHost(0, "127.0.0.1");
    EXPECT_GE(t, -1);
    EXPECT_LE(t, 1000);
}

}  // namespace
