// The local game server's test game, spoken to through the client's own socket:
// log-in, the joining handshake, map entry and the chat relay.
#include "NetTestUtil.h"

#include "client/net/AccountRequests.h"
#include "client/net/MySocket.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

using gameproto::Bytes;

class TestGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        ASSERT_TRUE(server.Start());
        game.AddAccount("tester", "test1234");
        game.Attach();
        owner = std::make_unique<nettest::OwnerWnd>();
    }
    void TearDown() override
    {
        clients.clear();
        owner.reset();
        server.Stop();
    }
    CMySocket* NewClient()
    {
        clients.push_back(std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET));
        CMySocket* s = clients.back().get();
        EXPECT_GT(s->Connect("127.0.0.1", server.Port()), 0);
        EXPECT_TRUE(nettest::PumpUntil([&] { return s->IsConnected() != 0; }));
        return s;
    }
    void Send(CMySocket* s, const Bytes& m) { s->Send(m.data(), static_cast<int>(m.size())); }
    // The next whole server message on the socket.
    Bytes Next(CMySocket* s)
    {
        Bytes got;
        nettest::PumpUntil([&] {
            gameproto::Frame f = gameproto::FrameServerMessage(pending[s].data(), pending[s].size());
            if (f.status == gameproto::FrameStatus::Complete) {
                got.assign(pending[s].begin(), pending[s].begin() + static_cast<long>(f.length));
                pending[s].erase(pending[s].begin(), pending[s].begin() + static_cast<long>(f.length));
                return true;
            }
            BYTE buf[4096];
            int n = sizeof buf;
            if (s->Receive(buf, &n) > 0)
                pending[s].insert(pending[s].end(), buf, buf + n);
            return false;
        });
        return got;
    }
    static Bytes Login(const char* id, const char* pw)
    {
        BYTE m[kLoginRequestSize];
        size_t n = BuildLoginRequest(m, sizeof m, id, pw);
        return Bytes(m, m + n);
    }

    gameproto::LoopbackServer server;
    gameproto::TestGame game{server};
    std::unique_ptr<nettest::OwnerWnd> owner;
    std::vector<std::unique_ptr<CMySocket>> clients;
    std::map<CMySocket*, Bytes> pending;
};

TEST_F(TestGameTest, LogInAnswersByTheAccount)
{
    CMySocket* c = NewClient();
    Send(c, Login("nobody", "x"));
    EXPECT_EQ(Next(c), (Bytes{120, 1, 0}));
    Send(c, Login("tester", "wrong"));
    EXPECT_EQ(Next(c), (Bytes{120, 2, 0}));
    Send(c, Login("tester", "test1234"));
    Bytes ok = Next(c);
    ASSERT_EQ(ok.size(), 344u);
    EXPECT_EQ(ok[1], 5);
    EXPECT_EQ(gameproto::Reader(ok).Text(3 + 4, 17), "tester");
}

TEST_F(TestGameTest, NewCharacterJoinsAndEntersTheMap)
{
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    Bytes name = {125, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, 0, 0};
    Send(c, name);
    EXPECT_EQ(Next(c), (Bytes{125, 0}));
    Send(c, {1});
    EXPECT_EQ(Next(c), gameproto::Version(149));
    Send(c, gameproto::Writer().U8(2).U16(0x0601).Text("Hero", 12).Take());
    Bytes join = Next(c);
    ASSERT_EQ(join.size(), 3u);
    unsigned id = join[1] | (join[2] << 8);
    EXPECT_NE(id, 0u);
    Send(c, {50, 1, 0, 0});
    EXPECT_EQ(Next(c), (Bytes{50, 1, 0})) << "a character made in this run is not held yet";
    Send(c, {50, 3, 2, 0});
    Send(c, {3, 1, 250, 0, 250, 0});
    EXPECT_EQ(Next(c), gameproto::EnterMapReply(250, 250));
    EXPECT_EQ(Next(c), gameproto::AreaRefresh(250, 250, {}));
    Send(c, {51, static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), 70});
    Bytes record = Next(c);
    ASSERT_EQ(record.size(), 4u + 696u);
    EXPECT_EQ(gameproto::Reader(record).Text(4, 12), "Hero");
    EXPECT_EQ(record[4 + 56], 2) << "the class code given with session state 3";
}

TEST_F(TestGameTest, ChatIsRelayedToEveryoneOnTheMap)
{
    server.SetHandler(nullptr);
    game.AddAccount("second", "pw");
    game.Attach();
    CMySocket* a = NewClient();
    CMySocket* b = NewClient();
    for (auto [s, acc, pw, ch] : {std::tuple{a, "tester", "test1234", "Aa"}, std::tuple{b, "second", "pw", "Bb"}}) {
        Send(s, Login(acc, pw));
        Next(s);
        Send(s, gameproto::Writer().U8(125).Text(ch, 12).Take());
        Next(s);
        Send(s, gameproto::Writer().U8(2).U16(0x0601).Text(ch, 12).Take());
        Next(s);
        Send(s, {3, 1, 10, 0, 10, 0});
        Next(s);
        Next(s);
    }
    Next(a);  // b appearing
    Bytes chat = gameproto::ChatLine(1, "Aa", 0, "hello");
    Send(a, chat);
    EXPECT_EQ(Next(b), chat);
    EXPECT_EQ(Next(a), chat) << "the speaker sees the line too";
}

}  // namespace
