// The client's requests byte for byte, as the tables of the protocol lay them
// out, and the server address setting.
#include "LoopbackFixture.h"
#include "NetTestUtil.h"

#include "client/net/AccountRequests.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/ServerAddress.h"
#include "client/net/Session.h"
#include "client/world/ObjLayer.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Compares the client's requests with literal bytes. The account requests are plain builders that
// fill a caller's buffer and return the length, so they are checked without a connection. The
// object layer's senders write to the global socket instead, so their fixture connects to a
// loopback peer and reads back what arrived there. The parsing of the server address is tested on
// its own at the end.
Bytes Build(size_t (*build)(BYTE*, size_t, const char*), const char* text)
{
    // A builder that returns 0 yields an empty result here, so a refused request cannot pass for a
    // row of zeros.
    BYTE out[64] = {};
    return Bytes(out, out + build(out, sizeof out, text));
}

TEST(AccountRequests, LoginFieldsHoldTheirTerminators)
{
    BYTE out[kLoginRequestSize];
    // Both texts fill their fields to the last usable byte: 11 characters and a zero for the ID, 9
    // and a zero for the password, with the command 1 + 12 + 10 = 23.
    ASSERT_EQ(BuildLoginRequest(out, sizeof out, "abcdefghijk", "123456789"), 23u);
    const BYTE expected[23] = {120, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0,
                               '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};
    EXPECT_EQ(0, std::memcmp(out, expected, 23));
}

TEST(AccountRequests, OverlongTextsAreCutInsideTheirFields)
{
    BYTE out[kLoginRequestSize];
    ASSERT_EQ(BuildLoginRequest(out, sizeof out, "abcdefghijklmnop", "12345678901234"), 23u);
    // Offset 12 is the last byte of the ID field and 22 the last of the password field. Both must
    // stay zero, or the reader would run on past the field.
    EXPECT_EQ(out[12], 0) << "the ID never runs into the password";
    EXPECT_EQ(out[13], '1');
    EXPECT_EQ(out[22], 0);
}

TEST(AccountRequests, NewCharacterNameAndSignUpAndCommand122)
{
    EXPECT_EQ(Build(BuildNewCharNameRequest, "Hero"), (Bytes{125, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, 0, 0}));

    BYTE record[kAccountRecordSize];
    // The pattern begins with a zero byte and has another at index 256, so a copy that stopped at
    // a terminator would show.
    for (size_t i = 0; i < sizeof record; ++i)
        record[i] = static_cast<BYTE>(i * 7);
    BYTE out[kSignUpRequestSize];
    ASSERT_EQ(BuildSignUpRequest(out, sizeof out, record), 342u);
    EXPECT_EQ(out[0], 121);
    EXPECT_EQ(0, std::memcmp(out + 1, record, sizeof record)) << "the record is copied unchanged";

    BYTE c122[kCommand122Size];
    // Two text fields of 17 bytes follow the command and the number: the first starts at 2, the
    // second at 19, and 35 is the last byte.
    ASSERT_EQ(BuildCommand122(c122, sizeof c122, 9, "ab", "cd"), 36u);
    EXPECT_EQ(c122[0], 122);
    EXPECT_EQ(c122[1], 9);
    EXPECT_EQ(c122[2], 'a');
    EXPECT_EQ(c122[4], 0);
    EXPECT_EQ(c122[19], 'c');
    EXPECT_EQ(c122[35], 0);
}

TEST(AccountRequests, ASmallBufferGetsNothing)
{
    BYTE out[10];
    EXPECT_EQ(BuildLoginRequest(out, sizeof out, "id", "pw"), 0u);
}

// The object layer's session senders, as a loopback peer receives them.
class SessionSenders : public nettest::LoopbackFixture<> {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        ASSERT_TRUE(ConnectToPeer());
        g_pSocket = socket.get();
        obj = std::make_unique<CObjLayer>(nullptr, nullptr);
    }
    void TearDown() override
    {
        // The global is cleared before the connection goes, so that it does not outlast the socket
        // it points to.
        g_pSocket = nullptr;
        obj.reset();
        Disconnect();
    }
    std::vector<Bytes> Sent(size_t count)
    {
        // Waits for at least count requests and returns what has arrived, which may be fewer if
        // the wait ends first. Callers therefore compare the whole list or check its size.
        nettest::PumpUntil([&] { return server.Requests(0).size() >= count; });
        return server.Requests(0);
    }

    std::unique_ptr<CObjLayer> obj;
};

TEST_F(SessionSenders, HandshakeRequests)
{
    // Set to 1 beforehand, so that the zeros checked at the end show that the senders cleared
    // them.
    g_bVersionChecked = 1;
    g_nJoinState = 1;
    g_nEnterAnswer = 1;
    g_nMapEntered = 1;
    std::memset(g_abyAccountRecord, 0, sizeof g_abyAccountRecord);
    // The names lie 12 bytes apart from offset 299, so character 2 has its name at 299 + 12 = 311.
    std::memcpy(g_abyAccountRecord + 299 + 12, "Second", 7);
    BYTE record[696] = {};
    record[56] = 3;  // class code
    obj->SetMyRecord(record);
    g_nMyObjId = 0x1234;

    obj->RequestVersion();
    obj->SendJoinGame(2);
    obj->SendSessionState(kSessionEnter);
    obj->SendSessionState(kSessionEntering);
    obj->SetWarpTarget(0, 250, 260);
    obj->RequestEnterMap();
    obj->SendLeaveMap();
    obj->SendDropOldSession("tester");
    obj->RequestCharField(0x1234, 70);

    std::vector<Bytes> expected = {
        {1},
        {2, 0x01, 0x06, 'S', 'e', 'c', 'o', 'n', 'd', 0, 0, 0, 0, 0, 0},
        {50, 1, 0, 0},
        {50, 3, 3, 0},
        {3, 1, 250, 0, 4, 1},
        {5, 0x34, 0x12},
        {99, 't', 'e', 's', 't', 'e', 'r', 0, 0, 0, 0, 0, 0},
        {51, 0x34, 0x12, 70},
    };
    EXPECT_EQ(Sent(expected.size()), expected);
    EXPECT_EQ(g_bVersionChecked, 0);
    EXPECT_EQ(g_nJoinState, 0);
    EXPECT_EQ(g_nEnterAnswer, 0);
    EXPECT_EQ(g_nMapEntered, 0);
    EXPECT_EQ(obj->IsOnMap(), 0);
}

TEST_F(SessionSenders, OwnFieldsOfTheQuitAndTheEntry)
{
    BYTE record[696] = {};
    // Different values at both ends of the four bytes 60 to 63 show that field 5 sends the whole
    // number in its stored order.
    record[60] = 0x11;
    record[63] = 0x44;
    obj->SetMyRecord(record);
    // The 48 bytes from 293 end at index 340, the last byte of the account record.
    for (int i = 0; i < 48; ++i)
        g_abyAccountRecord[293 + i] = static_cast<BYTE>(i);
    obj->SendCharField(5);
    obj->SendCharField(60);
    obj->SendCharField(0);
    std::vector<Bytes> got = Sent(2);
    ASSERT_EQ(got.size(), 2u) << "field 0 sends nothing";
    EXPECT_EQ(got[0], (Bytes{52, 5, 0x11, 0, 0, 0x44}));
    Bytes slots = {52, 60};
    for (int i = 0; i < 48; ++i)
        slots.push_back(static_cast<BYTE>(i));
    EXPECT_EQ(got[1], slots);
}

// Host and port fall back separately: "host:70000" keeps its host and takes port 7787, while
// ":8000" keeps its port and takes 127.0.0.1. A port must be a whole number from 1 to 65535, so
// "12ab" is refused and not read as 12.
TEST(ServerAddressSetting, ParsesHostAndPort)
{
    struct Row {
        const char* text;
        const char* host;
        int port;
    } rows[] = {
        {nullptr, "127.0.0.1", 7787},
        {"", "127.0.0.1", 7787},
        {"10.0.0.2", "10.0.0.2", 7787},
        {"game.example:9000", "game.example", 9000},
        {"host:0", "host", 7787},
        {"host:70000", "host", 7787},
        {"host:12ab", "host", 7787},
        {":8000", "127.0.0.1", 8000},
    };
    for (const Row& r : rows) {
        ServerAddress a = ParseServerAddress(r.text);
        // The first row's text is null and must not be streamed, hence the substitute.
        EXPECT_EQ(a.host, r.host) << (r.text ? r.text : "(none)");
        EXPECT_EQ(a.port, r.port) << (r.text ? r.text : "(none)");
    }
}

}  // namespace
