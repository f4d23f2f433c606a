// Slash commands typed into the chat line: which lines are commands, the
// command 8 requests they send byte for byte, and the operator's gate.
#include "tests/ingame/ChatTestUtil.h"

#include <ostream>

using namespace chattest;

namespace {

// Table-driven checks of the chat line's slash parser. Each row sets the operator flag, turns its
// UTF-8 line into CP949, hands it to ParseSlashCommand, and compares the return value, the
// requests sent and the message shown. The expected requests are built here byte by byte with Rec,
// Req and Teleport, so a change of the wire layout has to be made in these helpers too. A last
// test covers the teleport target, which stays in g_ChatLine from one line to the next.
const char kNoAuthority[] = "권한이 없습니다.";

// A name record of 21 bytes.
Bytes Rec(const std::string& name)
{
    // Zero filling pads a short name, so "bob" is 3 letters and 18 zeros.
    Bytes r(21, 0);
    std::memcpy(r.data(), name.data(), std::min<size_t>(name.size(), 21));
    return r;
}

Bytes Req(int sub, const std::vector<Bytes>& records)
{
    Bytes payload;
    for (const Bytes& r : records)
        payload.insert(payload.end(), r.begin(), r.end());
    // The payload length goes low byte first: 32 records are 672 bytes, 0x02A0, sent as A0 02.
    // Without records the request is this header alone, with length 0.
    Bytes m{8, BYTE(sub), 0, 0, BYTE(payload.size()), BYTE(payload.size() >> 8)};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

Bytes Teleport(const std::string& name, int map, int x, int y)
{
    Bytes r = Rec(name);
    // The name has 11 bytes and this zero ends it, so the callers pass names already cut to 11.
    r[11] = 0;
    r[12] = BYTE(map);
    // Coordinates are 16 bits, low byte first: 300 goes as 2C 01, and 70000 keeps only its low
    // half, 4464.
    r[13] = BYTE(x), r[14] = BYTE(x >> 8);
    r[15] = BYTE(y), r[16] = BYTE(y >> 8);
    return Req(7, {r});
}

struct SlashCase {
    const char* name;
    const char* line;  // UTF-8; Korean is sent in CP949
    int op;
    // What ParseSlashCommand returns: 1 for a consumed line, even a refused or unknown one, 0 for
    // ordinary chat.
    int result;
    std::vector<Bytes> sent;
    const char* message;  // the message line afterwards, "" for none
};

void PrintTo(const SlashCase& c, std::ostream* os) { *os << c.name; }

std::string ManyNames(int n)
{
    std::string s = "/who";
    for (int i = 0; i < n; ++i)
        s += " n" + std::to_string(i);
    return s;
}

std::vector<Bytes> ManyRecords(int n)
{
    std::vector<Bytes> r;
    for (int i = 0; i < n; ++i)
        r.push_back(Rec("n" + std::to_string(i)));
    return r;
}

// Must stay above kCases, which keeps this string's c_str(): the strings have to be built first
// and live as long as the table.
const std::string kMany = ManyNames(33);
const std::string kKoreanName = "/who 가나다라마바";

// Names are cut at 11 bytes and the rest starts another record, but a Korean letter stays whole:
// six letters of two bytes give 10 bytes, then 2. The wall text counts its blank, five letters and
// final zero, hence length 7.
const SlashCase kCases[] = {
    {"PlainTextIsNoCommand", "hello", 1, 0, {}, ""},
    {"PlayerWhoIsSilent", "  /WHO anna bob", 0, 1, {}, ""},
    {"PlayerWhereSendsTwoNames", "/where anna bob", 0, 1, {Req(3, {Rec("anna"), Rec("bob")})}, ""},
    {"KoreanWhereWord", "/어디 anna", 0, 1, {Req(3, {Rec("anna")})}, ""},
    {"OperatorWallKeepsTheBlank", "/wall hello", 1, 1, {Bytes{8, 1, 0, 0, 7, 0, ' ', 'h', 'e', 'l', 'l', 'o', 0}}, ""},
    {"PlayerWallIsRefused", "/wall hello", 0, 1, {}, kNoAuthority},
    {"OperatorWhoWithoutNames", " /who", 1, 1, {Req(2, {})}, ""},
    {"KoreanWhoWord", "/누구 bob", 1, 1, {Req(2, {Rec("bob")})}, ""},
    {"LongWordGivesTwoNames", "/who abcdefghijklmn", 1, 1, {Req(2, {Rec("abcdefghijk"), Rec("lmn")})}, ""},
    {"AtMost32Names", kMany.c_str(), 1, 1, {Req(2, ManyRecords(32))}, ""},
    {"KoreanNameNeverSplit", kKoreanName.c_str(), 1, 1,
     {Req(2, {Rec(Utf8ToCp949("가나다라마")), Rec(Utf8ToCp949("바"))})}, ""},
    {"DelghostMatchesItsFirstEightBytes", "/delghostanna", 1, 1, {Req(5, {Rec("anna")})}, ""},
    {"DeluserWithoutName", "/deluser", 1, 1, {Req(4, {})}, ""},
    {"DeluserTakesOneName", "/deluser bob eve", 1, 1, {Req(4, {Rec("bob")})}, ""},
    {"PlayerDeluserIsRefused", "/deluser bob", 0, 1, {}, kNoAuthority},
    {"PlayerDelghostIsRefused", "/delghost bob", 0, 1, {}, kNoAuthority},
    {"UnknownWordIsConsumed", "/party now", 1, 1, {}, ""},
    {"LoneSlashIsConsumed", "/", 1, 1, {}, ""},
    {"Teleport", "/이동 anna 1 10 20", 1, 1, {Teleport("anna", 1, 10, 20)}, ""},
    {"TeleportSeparators", "/이동 anna,1\t300,70000", 1, 1, {Teleport("anna", 1, 300, 70000 & 0xFFFF)}, ""},
    {"TeleportNameCutToEleven", "/이동 abcdefghijklmnopqrs 1 2 3", 1, 1, {Teleport("abcdefghijk", 1, 2, 3)}, ""},
    {"TeleportThreeTokens", "/이동 anna 1 10", 1, 1, {}, ""},
    {"TeleportFiveTokens", "/이동 anna 1 10 20 30", 1, 1, {}, ""},
    {"TeleportSixTokens", "/이동 a 1 2 3 4 5", 1, 1, {}, ""},
    {"TeleportTokenOfTwentyBytes", "/이동 aaaaaaaaaaaaaaaaaaaa 1 2 3", 1, 1, {}, ""},
    {"PlayerTeleportIsRefused", "/이동 anna 1 10 20", 0, 1, {}, kNoAuthority},
};

class SlashTable : public ChatTest, public ::testing::WithParamInterface<SlashCase> {};

TEST_P(SlashTable, SendsAndShows)
{
    const SlashCase& c = GetParam();
    g_bOperator = c.op;
    const std::string line = Utf8ToCp949(c.line);
    EXPECT_EQ(g_ChatLine.ParseSlashCommand(line.c_str()), c.result);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(MessageText(), c.message);
    // The display time is compared only where a message is expected.
    if (*c.message) {
        EXPECT_EQ(m_line->GetFramesLeft(), 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, SlashTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SlashCase>& info) { return std::string(info.param.name); });

TEST_F(ChatTest, TeleportRemembersItsTarget)
{
    g_bOperator = 1;
    g_ChatLine.ParseSlashCommand(Utf8ToCp949("/이동 anna 1 10 20").c_str());
    EXPECT_STREQ(g_ChatLine.GetTeleportTarget(), "anna");
    // A refused line leaves the name of the last request.
    g_ChatLine.ParseSlashCommand(Utf8ToCp949("/이동 bob 1 10").c_str());
    // The second line has three tokens instead of four, so it must not store "bob".
    EXPECT_STREQ(g_ChatLine.GetTeleportTarget(), "anna");
}

}  // namespace
