// The local game server's test game, spoken to through the client's own socket:
// log-in, the joining handshake, map entry, the scripted characters, the chat
// relay, and the conversation log.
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
    Next(b);  // a, already standing there
    Bytes chat = gameproto::ChatLine(1, "Aa", 0, "hello");
    Send(a, chat);
    EXPECT_EQ(Next(b), chat);
    EXPECT_EQ(Next(a), chat) << "the speaker sees the line too";
}

TEST_F(TestGameTest, DefaultCharactersTakeBothEntryBranches)
{
    game.AddDefaultCharacters();
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Bytes account = Next(c);
    ASSERT_EQ(account.size(), 344u);
    gameproto::Reader a(account.data() + 3, account.size() - 3);
    EXPECT_EQ(a.Text(299, 12), "Aldric");
    EXPECT_EQ(a.Text(311, 12), "Seren");
    EXPECT_EQ(a.U16(295), 5u) << "slot 2 is class 5";

    Send(c, gameproto::Writer().U8(2).U16(0x0601).Text("Aldric", 12).Take());
    Bytes join = Next(c);
    ASSERT_EQ(join.size(), 3u);
    unsigned id = join[1] | (join[2] << 8);
    Send(c, {50, 1, 0, 0});
    EXPECT_EQ(Next(c), (Bytes{50, 1, 1})) << "slot 1 is held";
    Send(c, {51, static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), 70});
    Bytes record = Next(c);
    ASSERT_EQ(record.size(), 4u + 696u);
    gameproto::Reader r(record.data() + 4, 696);
    EXPECT_EQ(r.Text(0, 12), "Aldric");
    EXPECT_EQ(r.Text(24, 32), "0") << "the definition the record was made from";
    EXPECT_EQ(r.U16(56), 0u);
    EXPECT_EQ(r.U16(64), 1u);
    EXPECT_EQ(r.U32(68), 203u) << "HP full";
    EXPECT_EQ(r.U32(72), 103u) << "ESP full";
    EXPECT_EQ(r.U32(76), 6u);
    EXPECT_EQ(r.U16(252 + 8), 61u) << "the third starting item of a warrior";
    Send(c, {51, static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), 71});
    EXPECT_EQ(Next(c).size(), 4u + 204u);

    CMySocket* second = NewClient();
    Send(second, Login("tester", "test1234"));
    Next(second);
    Send(second, gameproto::Writer().U8(2).U16(0x0601).Text("Seren", 12).Take());
    Next(second);
    Send(second, {50, 1, 0, 0});
    EXPECT_EQ(Next(second), (Bytes{50, 1, 0})) << "slot 2 has no record";
}

TEST_F(TestGameTest, ScriptedCharacterComesAndGoesAtTheStartCell)
{
    game.AddNpc({4001, 111, 252, 251, 1});
    game.SetStart(3, 3);
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    Send(c, gameproto::Writer().U8(125).Text("Hero", 12).Take());
    Next(c);
    Send(c, gameproto::Writer().U8(2).U16(0x0601).Text("Hero", 12).Take());
    Next(c);
    Send(c, {3, 1, 250, 0, 250, 0});
    EXPECT_EQ(Next(c), gameproto::EnterMapReply(3, 3)) << "the start cell, not the one asked for";
    EXPECT_EQ(Next(c), gameproto::AreaRefresh(3, 3, {}));
    gameproto::CharInView npc;
    npc.id = 4001;
    npc.x = 252;
    npc.y = 251;
    npc.definition = 111;
    npc.rankByte = 1;
    EXPECT_EQ(Next(c), gameproto::CharAppear(npc));
    Send(c, {51, 0xA1, 0x0F, 1});
    EXPECT_EQ(Next(c), gameproto::CharField(4001, 1, gameproto::Writer().Text("npc4001", 12).Take()));
    EXPECT_EQ(Next(c), gameproto::CharGone(4001)) << "a second after the entry";
}

TEST_F(TestGameTest, ReportsAndTheLeavingMessagesGetNoAnswer)
{
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    for (const Bytes& m : {Bytes{13}, Bytes{50, 6, 0, 0}, Bytes{50, 2, 0, 0}, Bytes{52, 5, 1, 0, 0, 0}, Bytes{5, 1, 0}})
        Send(c, m);
    Send(c, {1});
    EXPECT_EQ(Next(c), gameproto::Version(149)) << "nothing came before the version";
}

TEST(TestGameLog, EachMessageIsOneLineWithoutItsBody)
{
    using gameproto::TestGame;
    Bytes record(696, 0x41);
    gameproto::CharInView npc;
    npc.id = 4001;
    npc.x = 252;
    npc.y = 251;
    struct Row {
        bool sent;
        Bytes message;
        const char* line;
    } rows[] = {
        {false, {1}, "recv 1 2"},
        {true, gameproto::Version(149), "send 1 2"},
        {false, Bytes(23, 120), "recv 120"},
        {true, gameproto::LoginAnswer(5, 0, Bytes(341, 0x31)), "send 120"},
        {false, {2, 1, 6, 'A', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "recv 2 2"},
        {true, gameproto::JoinReply(7), "send 2 2 id=7"},
        {false, {50, 1, 0, 0}, "recv 50/1 2"},
        {true, gameproto::SessionAnswer(1, 1), "send 50/1 2"},
        {false, {51, 7, 0, 70}, "recv 51 2 id=7 field=70"},
        {true, gameproto::CharField(7, 70, record), "send 51 2 id=7 field=70"},
        {false, {3, 1, 250, 0, 250, 0}, "recv 3 2 cell=250,250"},
        {true, gameproto::EnterMapReply(3, 3), "send 3 2 cell=3,3"},
        {true, gameproto::CharAppear(npc), "send 4 2 id=4001 cell=252,251"},
        {true, gameproto::CharGone(4001), "send 6 2 id=4001"},
        {false, {52, 36, 9, 1, 0, 5, 0}, "recv 52/36 2 slot=9"},
        {false, {52, 5, 1, 0, 0, 0}, "recv 52/5 2"},
        {false, Bytes{52, 61, 'p', 'w'}, "recv 52/61"},
        {false, Bytes{52, 62, 'p', 'w'}, "recv 52/62"},
        {false, {13}, "recv 13 2"},
        {false, {5, 7, 0}, "recv 5 2 id=7"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TestGame::FormatLogLine(row.sent, 2, row.message), row.line);
}

}  // namespace
