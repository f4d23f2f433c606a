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

// Each test gets its own loopback server, a TestGame attached to it and real CMySocket clients. A
// request goes out through Send, and Next or NextOf pumps the platform until the reply has been
// read and cut out of the byte stream.
class TestGameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no client tries to
        // connect to a server that did not start.
        ASSERT_TRUE(server.Start());
        game.AddAccount("tester", "test1234");
        game.Attach();
        owner = std::make_unique<nettest::OwnerWnd>();
    }
    void TearDown() override
    {
        // The order matters: the sockets were built with owner.get(), so they go before the window
        // does, and the server stops last, with no client of the test left.
        clients.clear();
        owner.reset();
        server.Stop();
    }
    CMySocket* NewClient()
    {
        // The vector owns the socket and callers keep the raw pointer, which stays good until
        // TearDown. The vector may grow, but that moves the unique_ptr and not the socket itself.
        clients.push_back(std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET));
        CMySocket* s = clients.back().get();
        EXPECT_GT(s->Connect("127.0.0.1", server.Port()), 0);
        // Connect only begins the connection, so the platform is pumped until the socket reports
        // it. These are EXPECTs because the ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(nettest::PumpUntil([&] { return s->IsConnected() != 0; }));
        return s;
    }
    void Send(CMySocket* s, const Bytes& m) { s->Send(m.data(), static_cast<int>(m.size())); }
    // The next whole server message on the socket.
    Bytes Next(CMySocket* s)
    {
        // Stays empty if PumpUntil gives up first, so an empty result means that no whole message
        // arrived.
        Bytes got;
        nettest::PumpUntil([&] {
            // The buffer is tried before the socket, because one Receive may bring several
            // messages. If a map entry's reply and area refresh arrive together, the first call
            // takes f.length bytes and the next call finds the refresh already waiting.
            gameproto::Frame f = gameproto::FrameServerMessage(pending[s].data(), pending[s].size());
            if (f.status == gameproto::FrameStatus::Complete) {
                got.assign(pending[s].begin(), pending[s].begin() + static_cast<long>(f.length));
                pending[s].erase(pending[s].begin(), pending[s].begin() + static_cast<long>(f.length));
                return true;
            }
            BYTE buf[4096];
            // n carries the buffer's capacity into Receive and the number of bytes read out of it,
            // so it is set again on each pass.
            int n = sizeof buf;
            if (s->Receive(buf, &n) > 0)
                pending[s].insert(pending[s].end(), buf, buf + n);
            // False even when bytes came in: the next pass frames them, and a message split over
            // several reads just takes more passes.
            return false;
        });
        return got;
    }
    // The next server message with that command; the world's others are passed over.
    Bytes NextOf(CMySocket* s, unsigned command)
    {
        // The limit ends the search if the world keeps sending other messages. What is passed over
        // is lost to later calls.
        for (int i = 0; i < 100; ++i) {
            Bytes m = Next(s);
            // The empty test must come first, as m[0] does not exist in an empty message.
            // Returning it at once lets the caller's size check fail without waiting for more.
            if (m.empty() || m[0] == command)
                return m;
        }
        return {};
    }
    static Bytes Login(const char* id, const char* pw)
    {
        BYTE m[kLoginRequestSize];
        // Uses the client's own request builder, so these tests check its layout against the
        // server's parser as well. The length sent is the one the builder returns.
        size_t n = BuildLoginRequest(m, sizeof m, id, pw);
        return Bytes(m, m + n);
    }

    // Must stay above game, which is constructed from it. Members are destroyed in reverse order,
    // so the game also goes first.
    gameproto::LoopbackServer server;
    gameproto::TestGame game{server};
    std::unique_ptr<nettest::OwnerWnd> owner;
    std::vector<std::unique_ptr<CMySocket>> clients;
    // Bytes received but not yet handed out, kept per socket so that two clients' streams do not
    // mix. The first access through operator[] creates an empty buffer.
    std::map<CMySocket*, Bytes> pending;
};

// A refusal is three bytes with the reason in the second: 1 for an unknown account, 2 for a wrong
// password. All three attempts use one connection, so a refusal must leave it usable.
TEST_F(TestGameTest, LogInAnswersByTheAccount)
{
    CMySocket* c = NewClient();
    Send(c, Login("nobody", "x"));
    EXPECT_EQ(Next(c), (Bytes{120, 1, 0}));
    Send(c, Login("tester", "wrong"));
    EXPECT_EQ(Next(c), (Bytes{120, 2, 0}));
    Send(c, Login("tester", "test1234"));
    Bytes ok = Next(c);
    // Three header bytes and a 341-byte account record. The ID is at offset 4 of that record,
    // hence 3 + 4 below.
    ASSERT_EQ(ok.size(), 344u);
    EXPECT_EQ(ok[1], 5);
    EXPECT_EQ(gameproto::Reader(ok).Text(3 + 4, 17), "tester");
}

TEST_F(TestGameTest, NewCharacterJoinsAndEntersTheMap)
{
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    // The command and a 12-byte name field padded with zeros, the same bytes that Writer's
    // U8(125).Text("Hero", 12) gives in the other tests.
    Bytes name = {125, 'H', 'e', 'r', 'o', 0, 0, 0, 0, 0, 0, 0, 0};
    Send(c, name);
    EXPECT_EQ(Next(c), (Bytes{125, 0}));
    Send(c, {1});
    EXPECT_EQ(Next(c), gameproto::Version(149));
    Send(c, gameproto::Writer().U8(2).U16(0x0601).Text("Hero", 12).Take());
    Bytes join = Next(c);
    ASSERT_EQ(join.size(), 3u);
    // The id is sent low byte first: {2, 7, 0} would be id 7. Id 0 is the refusal, as the
    // one-connection test shows.
    unsigned id = join[1] | (join[2] << 8);
    EXPECT_NE(id, 0u);
    Send(c, {50, 1, 0, 0});
    EXPECT_EQ(Next(c), (Bytes{50, 1, 0})) << "a character made in this run is not held yet";
    // No reply is read for this one. The next message must already be the map entry's, and the
    // class code 2 turns up in the record checked at the end.
    Send(c, {50, 3, 2, 0});
    Send(c, {3, 1, 250, 0, 250, 0});
    EXPECT_EQ(Next(c), gameproto::EnterMapReply(250, 250));
    Bytes refresh = Next(c);
    // Seven bytes are a refresh without entries: the command, two bytes each for x and y, and a
    // two-byte count.
    ASSERT_GE(refresh.size(), 7u);
    EXPECT_EQ(Bytes(refresh.begin(), refresh.begin() + 5), (Bytes{10, 250, 0, 250, 0})) << "the area around the cell";
    Send(c, {51, static_cast<BYTE>(id), static_cast<BYTE>(id >> 8), 70});
    // NextOf, since messages about the world around the character may arrive before the record.
    Bytes record = NextOf(c, 51);
    ASSERT_EQ(record.size(), 4u + 696u);
    EXPECT_EQ(gameproto::Reader(record).Text(4, 12), "Hero");
    EXPECT_EQ(record[4 + 56], 2) << "the class code given with session state 3";
}

TEST_F(TestGameTest, ChatIsRelayedToEveryoneOnTheMap)
{
    // The server is left without a handler while the second account is added, so Attach has to be
    // called again before the clients connect.
    server.SetHandler(nullptr);
    game.AddAccount("second", "pw");
    game.Attach();
    CMySocket* a = NewClient();
    CMySocket* b = NewClient();
    // The clients enter one after the other on the same cell. When b enters, a is already on the
    // map, and the two extra messages read after the loop depend on that order.
    for (auto [s, acc, pw, ch] : {std::tuple{a, "tester", "test1234", "Aa"}, std::tuple{b, "second", "pw", "Bb"}}) {
        Send(s, Login(acc, pw));
        Next(s);
        Send(s, gameproto::Writer().U8(125).Text(ch, 12).Take());
        Next(s);
        Send(s, gameproto::Writer().U8(2).U16(0x0601).Text(ch, 12).Take());
        Next(s);
        Send(s, {3, 1, 10, 0, 10, 0});
        // Two messages per entry, the reply and then the area refresh. Both must be taken, or they
        // would be mistaken for the chat line later.
        Next(s);
        Next(s);
    }
    Next(a);  // b appearing
    Next(b);  // a, already standing there
    // Serves as both request and expected relay. That works because a joined first and so has id
    // 1, which matches the id and name the server puts on the line.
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
    // The reader starts behind the three header bytes, so the offsets below are those of the
    // account record: names 12 bytes apart from 299, class codes two bytes apart from 293.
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
    EXPECT_EQ(r.U16(64), 12u);
    EXPECT_EQ(r.U32(68), 150u) << "HP below its maximum of 203";
    EXPECT_EQ(r.U32(72), 20u) << "ESP below its maximum of 103";
    EXPECT_EQ(r.U32(76), 6u);
    // Inventory entries are four bytes each from offset 252, so the third one starts 2 * 4 = 8
    // bytes in.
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
    // In order: id, definition, x, y and the seconds until it leaves, as the messages expected
    // below show.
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
    // The refresh lists nobody. The scripted character is announced in a message of its own right
    // after it.
    EXPECT_EQ(Next(c), gameproto::AreaRefresh(3, 3, {}));
    gameproto::CharInView npc;
    npc.id = 4001;
    npc.x = 252;
    npc.y = 251;
    npc.definition = 111;
    npc.rankByte = 1;
    EXPECT_EQ(Next(c), gameproto::CharAppear(npc));
    // 0xA1, 0x0F is 0x0FA1, or 4001, low byte first.
    Send(c, {51, 0xA1, 0x0F, 1});
    EXPECT_EQ(Next(c), gameproto::CharField(4001, 1, gameproto::Writer().Text("npc4001", 12).Take()));
    EXPECT_EQ(Next(c), gameproto::CharGone(4001)) << "a second after the entry";
}

TEST_F(TestGameTest, TheMarketTownspeopleStandByTheMarket)
{
    game.AddMarketNpcs();
    game.SetStart(240, 285);
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    Send(c, gameproto::Writer().U8(2).U16(0x0601).Text("Aldric", 12).Take());
    Next(c);
    Send(c, {3, 1, 250, 0, 250, 0});
    EXPECT_EQ(Next(c), gameproto::EnterMapReply(240, 285));
    EXPECT_EQ(Next(c), gameproto::AreaRefresh(240, 285, {}));
    // Both, of the class codes NPC talk answers, and neither leaves.
    for (const gameproto::TestGame::Npc& n : gameproto::TestGame::kMarketNpcs) {
        gameproto::CharInView npc;
        npc.id = n.id;
        npc.x = n.x;
        npc.y = n.y;
        npc.definition = n.definition;
        npc.rankByte = 1;
        // The townspeople are announced in table order, so each pass can expect exactly one
        // message.
        EXPECT_EQ(Next(c), gameproto::CharAppear(npc));
    }
    EXPECT_EQ(gameproto::TestGame::kMarketNpcs[0].definition, 50u);
    EXPECT_EQ(gameproto::TestGame::kMarketNpcs[1].definition, 52u);
    for (const gameproto::TestGame::Npc& n : gameproto::TestGame::kMarketNpcs)
        EXPECT_LE(n.seconds, 0) << "no departure is due";
}

TEST_F(TestGameTest, ReportsAndTheLeavingMessagesGetNoAnswer)
{
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    // Silence cannot be waited for, so the version request after these serves as a marker: any
    // answer to them would be read before it. The character has not entered a map here; on the
    // map, command 13 does get an answer.
    for (const Bytes& m : {Bytes{13}, Bytes{50, 6, 0, 0}, Bytes{50, 2, 0, 0}, Bytes{52, 5, 1, 0, 0, 0}, Bytes{5, 1, 0}})
        Send(c, m);
    Send(c, {1});
    EXPECT_EQ(Next(c), gameproto::Version(149)) << "nothing came before the version";
}

TEST(TestGameLog, EachMessageIsOneLineWithoutItsBody)
{
    using gameproto::TestGame;
    // 0x41 is a printable letter, so any of the record's body that reached the log line would show
    // up in the comparison. The login answer below is filled with 0x31 for the same effect.
    Bytes record(696, 0x41);
    gameproto::CharInView npc;
    npc.id = 4001;
    npc.x = 252;
    npc.y = 251;
    struct Row {
        // Chooses the first word of the line, "send" when true and "recv" when false.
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
    // The number 2 is passed for each row, so "recv 2 2" is command 2 followed by that number.
    // Lines for 120, 52/61 and 52/62 stop after the command.
    for (const Row& row : rows)
        EXPECT_EQ(TestGame::FormatLogLine(row.sent, 2, row.message), row.line);
}

// A sign-up record: ID, holder, password, resident number, birth date; the rest filled in.
Bytes SignUp(const std::string& id, const std::string& resident)
{
    // Zero-filled, so fields left alone are empty and each text put in ends with a zero.
    Bytes r(gameproto::kAccountRecordSize, 0);
    auto put = [&](size_t at, const std::string& text, size_t size) {
        // Leaves the last byte of a field at zero: of an ID for the 17-byte field, at most 16
        // characters are copied.
        for (size_t i = 0; i < text.size() && i + 1 < size; ++i)
            r[at + i] = static_cast<BYTE>(text[i]);
    };
    // The fields adjoin: 4 + 17 = 21, 21 + 12 = 33, 33 + 10 = 43 and 43 + 15 = 58.
    put(4, id, 17);
    put(21, "Kim", 12);
    put(33, "pw12", 10);
    put(43, resident, 15);
    put(58, "2000/11/14", 20);
    BYTE m[kSignUpRequestSize];
    size_t n = BuildSignUpRequest(m, sizeof m, r.data());
    return Bytes(m, m + n);
}

TEST_F(TestGameTest, SignUpAnswersEachRefusal)
{
    CMySocket* c = NewClient();
    // The order counts. The first row creates the account that the next two collide with: 1 for
    // its ID, 2 for its resident number. Code 3 is a malformed resident number, 5 an unusable or
    // empty ID.
    const std::tuple<std::string, std::string, BYTE> cases[] = {
        {"newbie", "123456-1234567", 0}, {"newbie", "123456-7654321", 1}, {"other", "123456-1234567", 2},
        {"other", "1234561234567", 3},   {"other", "12345a-1234567", 3},  {"bad!id", "111111-1111111", 5},
        {"", "111111-1111111", 5}};
    for (const auto& [id, resident, code] : cases) {
        Send(c, SignUp(id, resident));
        EXPECT_EQ(Next(c), (Bytes{121, code})) << id << " " << resident;
    }
    Send(c, Login("newbie", "pw12"));
    Bytes ok = Next(c);
    ASSERT_EQ(ok.size(), 344u);
    EXPECT_EQ(gameproto::Reader(ok).Text(3 + 21, 12), "Kim") << "the holder";
    // Bytes 33 to 57 are the ten of the password and the fifteen of the resident number, as laid
    // out in SignUp.
    for (size_t i = 33; i < 58; ++i)
        ASSERT_EQ(ok[3 + i], 0) << "no password or resident number goes back, byte " << i;
}

TEST_F(TestGameTest, RefusedAccountsAndGrades)
{
    game.AddAccount("banned", "pw");
    // The code given here is the one the login answer carries once the password is right.
    ASSERT_TRUE(game.SetRefusal("banned", 4));
    ASSERT_TRUE(game.SetGrade("tester", 70));
    EXPECT_FALSE(game.SetGrade("nobody", 1));
    CMySocket* c = NewClient();
    Send(c, Login("banned", "wrong"));
    EXPECT_EQ(Next(c), (Bytes{120, 2, 0})) << "the password first";
    Send(c, Login("banned", "pw"));
    EXPECT_EQ(Next(c), (Bytes{120, 4, 0}));
    Send(c, Login("tester", "test1234"));
    Bytes answer = Next(c);
    gameproto::Reader r(answer);
    EXPECT_EQ(r.U16(3 + 193), 70u);
}

TEST_F(TestGameTest, NewNamesAreCheckedAndReservedForTheAccount)
{
    game.AddAccount("second", "pw");
    game.AddDefaultCharacters();
    CMySocket* c = NewClient();
    Send(c, Login("second", "pw"));
    Next(c);
    // Each row builds on those before it. "Aldric" belongs to the other account, "One" is taken
    // once it has been made, and after One, Two and Six the account's three slots are full, so
    // "Ten" gets 4.
    const std::pair<const char*, BYTE> cases[] = {{"Aldric", 1}, {"a-b", 2}, {"GM", 3}, {"One", 0},
                                                  {"One", 1},    {"Two", 0}, {"Six", 0}, {"Ten", 4}};
    for (const auto& [name, code] : cases) {
        Send(c, gameproto::Writer().U8(125).Text(name, 12).Take());
        EXPECT_EQ(Next(c), (Bytes{125, code})) << name;
    }
    // Field 60 places the own names by the client's slots; a foreign name and levels are not taken.
    Bytes slots = gameproto::Writer()
                      .U8(52).U8(60)
                      .U16(5).U16(2).U16(0)
                      .Text("Six", 12).Text("One", 12).Text("Aldric", 12)
                      .U16(9).U16(9).U16(9)
                      .Take();
    // Three class codes, three names and three levels. Nothing is read in reply: the next message
    // must be the login answer, which shows how the account was rearranged.
    Send(c, slots);
    Send(c, Login("second", "pw"));
    Bytes answer = Next(c);
    gameproto::Reader r(answer);
    EXPECT_EQ(r.Text(3 + 299, 12), "Six");
    EXPECT_EQ(r.Text(3 + 311, 12), "One");
    EXPECT_EQ(r.Text(3 + 323, 12), "Two") << "not listed: kept in a free slot, not the foreign name";
    EXPECT_EQ(r.U16(3 + 293), 5u);
    EXPECT_EQ(r.U16(3 + 335), 1u) << "levels stay the server's";
}

TEST_F(TestGameTest, PasswordChangeAndResetNeedTheTypedValues)
{
    // SetUp added this account without a resident number. Adding it again supplies the one the
    // change and reset requests have to match.
    game.AddAccount("tester", "test1234", "111111-2222222");
    game.AddDefaultCharacters();
    CMySocket* c = NewClient();
    Send(c, Login("tester", "test1234"));
    Next(c);
    auto change = [&](const char* resident, const char* current, const char* fresh) {
        BYTE m[kPasswordChangeFieldSize];
        size_t n = BuildPasswordChangeField(m, sizeof m, resident, current, fresh);
        Send(c, Bytes(m, m + n));
        return Next(c);
    };
    auto reset = [&](const char* resident, const char* password, const char* name) {
        BYTE m[kCharResetFieldSize];
        size_t n = BuildCharResetField(m, sizeof m, resident, password, name);
        Send(c, Bytes(m, m + n));
        return Next(c);
    };
    // A refusal must leave the password alone, as the third call still succeeds with "test1234".
    // From there the password goes to "new1" and then "new2", which the resets below rely on.
    EXPECT_EQ(change("111111-2222222", "wrong", "new1"), (Bytes{123, 0}));
    EXPECT_EQ(change("000000-0000000", "test1234", "new1"), (Bytes{123, 0}));
    EXPECT_EQ(change("111111-2222222", "test1234", "new1"), (Bytes{123, 1}));
    EXPECT_EQ(change("111111-2222222", "new1", "new2"), (Bytes{123, 1})) << "a second change takes the new one";
    EXPECT_EQ(reset("111111-2222222", "test1234", "Aldric"), (Bytes{124, 0})) << "the old password";
    EXPECT_EQ(reset("111111-2222222", "new2", "Nobody"), (Bytes{124, 0})) << "not the account's";
    EXPECT_EQ(reset("111111-2222222", "new2", "Aldric"), (Bytes{124, 1}));
    Send(c, Login("tester", "new2"));
    Bytes answer = Next(c);
    gameproto::Reader r(answer);
    EXPECT_EQ(r.Text(3 + 299, 12), "") << "slot 1 emptied";
    EXPECT_EQ(r.U16(3 + 335), 0u);
}

TEST_F(TestGameTest, OneConnectionPlaysPerAccountUntilTheOldOneIsDropped)
{
    game.AddDefaultCharacters();
    CMySocket* a = NewClient();
    CMySocket* b = NewClient();
    Bytes join = gameproto::Writer().U8(2).U16(0x0601).Text("Aldric", 12).Take();
    // Both connections may log in to the account. The limit applies only at the join, where id 0
    // is the refusal.
    for (CMySocket* s : {a, b}) {
        Send(s, Login("tester", "test1234"));
        Next(s);
    }
    Send(a, join);
    EXPECT_NE(Next(a), (Bytes{2, 0, 0}));
    Bytes other = gameproto::Writer().U8(2).U16(0x0601).Text("Seren", 12).Take();
    Send(b, other);
    EXPECT_EQ(Next(b), (Bytes{2, 0, 0})) << "the account plays on the other connection";
    Send(b, gameproto::Writer().U8(99).Text("tester", 12).Take());
    // Receive turns negative once the connection is closed. Waiting for that before b joins again
    // makes sure the account has been released.
    EXPECT_TRUE(nettest::PumpUntil([&] {
        BYTE buf[64];
        int n = sizeof buf;
        return a->Receive(buf, &n) < 0;
    })) << "the older connection is dropped";
    Send(b, join);
    EXPECT_NE(Next(b), (Bytes{2, 0, 0}));
}

}  // namespace
