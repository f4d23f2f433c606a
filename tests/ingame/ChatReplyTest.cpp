// Command 8 replies as the server sends them, byte for byte: the lines they add
// to the chat window, the message line, the refreshes, and hostile replies
// (short heads, overlong or ragged payloads, unterminated names, unknown maps).
#include "tests/ingame/ChatTestUtil.h"

#include "client/net/NetQueue.h"
#include "client/shell/Dunmark.h"
#include "client/world/MapTransition.h"
#include "client/world/ObjLayer.h"

#include <ostream>

using namespace chattest;

namespace {

// Feeds hand-built command 8 messages to the chat handler and checks what they leave in the
// recording windows, the message line, the message box log and the map transition. Record packs
// one 21-byte entry, Reply puts a 6-byte head before the entries, and Deliver loads the result
// into the receive buffer and calls OnChatPacket. Replies whose effect is lines and refreshes go
// through the table kCases and one parameterised test; the others have tests of their own. The
// handler is a global, so a teleport target named by a slash command carries over to the next
// reply.
Bytes Record(const char* name, int byte12, int x = 0, int y = 0, int room = 0)
{
    Bytes r(21, 0);
    // At most 12 bytes are copied, so a 12-letter name fills its field without a NUL and runs
    // straight into byte 12; shorter names end in the zeros set above.
    std::memcpy(r.data(), name, std::min<size_t>(std::strlen(name), 12));
    r[12] = BYTE(byte12);
    // Low byte first: 40000 (0x9C40) goes in as 0x40, 0x9C.
    r[13] = BYTE(x), r[14] = BYTE(x >> 8);
    r[15] = BYTE(y), r[16] = BYTE(y >> 8);
    for (int i = 0; i < 4; ++i)
        r[size_t(17 + i)] = BYTE(uint32_t(room) >> (8 * i));
    return r;
}

// The whole message: command byte, sub-code, value, the stated length, then the payload given.
Bytes Reply(int sub, int value, const std::vector<Bytes>& records, int stated = -1)
{
    Bytes payload;
    for (const Bytes& r : records)
        payload.insert(payload.end(), r.begin(), r.end());
    // A negative stated length means the true size; 0 and larger values go out as given, which
    // lets a case state 42 bytes and send 21.
    const int n = stated >= 0 ? stated : int(payload.size());
    Bytes m{8, BYTE(sub), BYTE(value), BYTE(value >> 8), BYTE(n), BYTE(n >> 8)};
    m.insert(m.end(), payload.begin(), payload.end());
    return m;
}

// The reply handed to the handler as the dispatcher does: the command byte read first.
void Deliver(const Bytes& message)
{
    // Clears what an earlier delivery left unread, since one test may deliver several messages.
    // The copy below has no bound of its own, so a message must fit g_abyBuffer; the longest here
    // is 6 + 40 * 21 = 846 bytes.
    ResetNetQueue();
    std::memcpy(g_abyBuffer, message.data(), message.size());
    FinishMessage(int(message.size()));
    BYTE command = 0;
    ReadMessageBytes(&command, 1);
    g_ChatLine.OnChatPacket();
}

// One row of the table: the lines expected in order, as UTF-8, and whether both chat windows are
// refreshed once or not at all.
struct ReplyCase {
    const char* name;
    Bytes message;
    std::vector<std::string> lines;
    bool refreshed;
};

// Found by GoogleTest through the argument's namespace, so a failing row prints its name and not a
// dump of its bytes.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

// Byte 12 is 1, the value for a player who is in the world, so these records match the lines of
// Travelling. Forty of them make 840 bytes, more than the 675 the handler reads.
std::vector<Bytes> Numbered(int n)
{
    std::vector<Bytes> r;
    for (int i = 0; i < n; ++i)
        r.push_back(Record(("p" + std::to_string(i)).c_str(), 1));
    return r;
}

// For the overlong case n is 32: 675 / 21 gives 32 whole records, and the 3 bytes left over add no
// line.
std::vector<std::string> Travelling(int n)
{
    std::vector<std::string> lines;
    for (int i = 0; i < n; ++i)
        lines.push_back("p" + std::to_string(i) + "님은 브람월드를 여행 중입니다.");
    return lines;
}

const char kAway[] = "님은 브람월드에 들어오지 않았습니다.";

// In a /who reply a nonzero value is shown as a count and the records are ignored; with 0 each
// record gives a line. In a /where record byte 12 is 0 for a player not in the world, otherwise a
// map number, printed as a number when the map has no name. An x of 0xFFFF hides the cell, room 1
// reads as the prison, and rooms 3 and 4 add "#3" and "#4". Cells are unsigned: read as signed,
// 65534 would show as -2. Unknown sub-codes and short heads do not even refresh.
const ReplyCase kCases[] = {
    {"WhoCount", Reply(2, 3, {Record("anna", 1)}), {"현재 3명이 브람월드에 들어와 있습니다."}, true},
    {"WhoRecords", Reply(2, 0, {Record("anna", 1), Record("bob", 0)}),
     {"anna님은 브람월드를 여행 중입니다.", std::string("bob") + kAway}, true},
    {"WhoStatedLengthNotAMultiple", Reply(2, 0, {Record("anna", 1), Bytes{'x'}}, 22), {"anna님은 브람월드를 여행 중입니다."}, true},
    {"WhoLongestLengthReadsAtMost675", Reply(2, 0, Numbered(40), 65535), Travelling(32), true},
    {"WhoShortPayloadCountsTheBytesKept", Reply(2, 0, {Record("anna", 1)}, 42), {"anna님은 브람월드를 여행 중입니다."}, true},
    {"WhoUnterminatedName", Reply(2, 0, {Record("ABCDEFGHIJKL", 1)}), {"ABCDEFGHIJKL님은 브람월드를 여행 중입니다."}, true},
    {"ShortHead", Bytes{8, 2, 0, 0}, {}, false},
    {"WhereOwnMap1", Reply(3, 1, {}), {"당신은 지금 zod에 있습니다."}, true},
    {"WhereOwnMap2", Reply(3, 2, {}), {"당신은 지금 2에 있습니다."}, true},
    {"WhereOwnMap255", Reply(3, 255, {}), {"당신은 지금 255에 있습니다."}, true},
    {"WhereRecords",
     Reply(3, 0,
           {Record("a", 0, 5, 5, 0), Record("b", 1, 0xFFFF, 0, 0), Record("c", 1, 120, 45, 0),
            Record("d", 1, 0xFFFF, 3, 2), Record("e", 1, 0, 0, 1), Record("f", 1, 7, 8, 3), Record("g", 2, 5, 6, 0),
            Record("h", 255, 9, 9, 4)}),
     {std::string("a") + kAway, "b님은 지금 zod에 있습니다.", "c님은 지금 zod에 있습니다. (120 / 45)",
      "d님은 지금 zod에 있습니다.", "e님은 지금 감옥에 있습니다.", "f님은 지금 zod에 있습니다. (7 / 8) #3",
      "g님은 지금 2에 있습니다. (5 / 6)", "h님은 지금 255에 있습니다. (9 / 9) #4"},
     true},
    {"WhereLargeCellsUnsigned", Reply(3, 0, {Record("c", 1, 65534, 40000, 0)}), {"c님은 지금 zod에 있습니다. (65534 / 40000)"},
     true},
    {"DeluserDone", Reply(4, 1, {}), {"/deluser 성공"}, true},
    {"DeluserFailed", Reply(4, 0, {}), {"/deluser 실패"}, true},
    {"DelghostDone", Reply(5, 2, {}), {"/delghost 성공"}, true},
    {"DelghostFailed", Reply(5, 0, {}), {"/delghost 실패"}, true},
    {"Sub6IsNothing", Reply(6, 1, {Record("a", 1)}), {}, false},
    {"UnknownSub", Reply(9, 1, {Record("a", 1)}), {}, false},
    {"TeleportOtherValue", Reply(7, 5, {}), {}, true},
    {"TeleportByOperatorWithoutRecord", Reply(7, 99, {}), {}, true},
    {"TeleportByOperatorToMap0", Reply(7, 99, {Record("", 0, 10, 10)}), {}, true},
    {"TeleportByOperatorToUnknownMap", Reply(7, 99, {Record("", 2, 10, 10)}), {}, true},
    {"TeleportByOperatorOffTheMap", Reply(7, 99, {Record("", 1, 512, 10)}), {}, true},
};

class ReplyTable : public ChatTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyTable, AddsLines)
{
    const ReplyCase& c = GetParam();
    Deliver(c.message);
    EXPECT_EQ(m_chat->lines, c.lines);
    // Every line a reply adds has colour code 198, which sets replies apart from chat kinds; rows
    // without lines pass through this loop untouched.
    for (int color : m_chat->colors)
        EXPECT_EQ(color, 198);
    EXPECT_EQ(m_chat->refreshes, c.refreshed ? 1 : 0);
    EXPECT_EQ(m_main->refreshes, c.refreshed ? 1 : 0);
    // The table has no announcement, so text here would mean a reply went to the wrong place.
    EXPECT_EQ(MessageText(), "");
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });

TEST_F(ChatTest, PayloadBeyond675StaysUnread)
{
    Deliver(Reply(2, 0, Numbered(40), 65535));
    // The handler takes the head and at most 675 payload bytes, whatever length is stated: 840 -
    // 675 leaves 165.
    EXPECT_EQ(GetMessageBytesLeft(), 40 * 21 - 675);
}

TEST_F(ChatTest, AnnouncementGoesToTheMessageLine)
{
    // The six stated bytes are the five letters and the NUL appended below, as Reply adds none for
    // an empty record list.
    Bytes m = Reply(1, 0, {}, 6);
    for (char c : std::string("hello"))
        m.push_back(BYTE(c));
    m.push_back(0);
    Deliver(m);
    EXPECT_EQ(MessageText(), "hello");
    EXPECT_EQ(m_line->GetFramesLeft(), 200);
    EXPECT_TRUE(m_chat->lines.empty());
    EXPECT_EQ(m_chat->refreshes, 0);
}

TEST_F(ChatTest, AnnouncementWithoutNulOrBeyond675IsBounded)
{
    Bytes m = Reply(1, 0, {}, 65535);
    // With no NUL among the 700 bytes, the text has to end at the 675 bytes read.
    m.insert(m.end(), 700, 'w');
    Deliver(m);
    EXPECT_EQ(std::string(m_line->GetText()), std::string(675, 'w'));

    // Empties the line first; otherwise the 675 letters from above could still be there when the
    // empty announcement is checked.
    m_line->ShowMessage("", 0);
    Deliver(Reply(1, 0, {}, 0));
    EXPECT_EQ(MessageText(), "") << "an empty announcement shows nothing";
}

TEST_F(ChatTest, TeleportResultNamesTheTargetOnce)
{
    // SetUp clears the operator flag, and the teleport command is an operator's.
    g_bOperator = 1;
    g_ChatLine.ParseSlashCommand(Utf8ToCp949("/이동 anna 1 10 20").c_str());
    Deliver(Reply(7, 1, {}));
    // The first reply used up the name, so a second one yields the same sentence with nothing
    // before it.
    Deliver(Reply(7, 1, {}));
    g_ChatLine.ParseSlashCommand(Utf8ToCp949("/이동 bob 1 10 20").c_str());
    // A value of 0 reports bob as not in the world, and clears the target just as success does.
    Deliver(Reply(7, 0, {}));
    EXPECT_EQ(m_chat->lines, (std::vector<std::string>{"anna님을 순간이동 하였습니다.", "님을 순간이동 하였습니다.",
                                                       std::string("bob") + kAway}));
    EXPECT_STREQ(g_ChatLine.GetTeleportTarget(), "");
}

TEST_F(ChatTest, TeleportByOperatorMovesToAKnownCell)
{
    CObjLayer layer(nullptr, nullptr);
    // The interface keeps a pointer to a local layer, so it must be taken back before the test
    // returns. The checks between are EXPECT, not ASSERT, so a failure cannot skip that.
    m_ui->SetObjLayer(&layer);
    // No record, map 0 (index -1), a map without a map file, a cell off the map.
    Deliver(Reply(7, 99, {}));
    Deliver(Reply(7, 99, {Record("", 0, 10, 10)}));
    Deliver(Reply(7, 99, {Record("", 2, 10, 10)}));
    Deliver(Reply(7, 99, {Record("", 1, 512, 10)}));
    Deliver(Reply(7, 99, {Record("", 1, 10, 0xFFFF)}));
    EXPECT_EQ(layer.GetMapTransition().GetState(), CMapTransition::kFinished) << "nothing moved";
    EXPECT_TRUE(m_chat->lines.empty());
    // Map byte 1 becomes map index 0, and 511 is accepted where 512 was refused above.
    Deliver(Reply(7, 99, {Record("", 1, 240, 511)}));
    const CMapTransition& t = layer.GetMapTransition();
    EXPECT_EQ(t.GetState(), CMapTransition::kStarted);
    EXPECT_EQ(t.GetType(), CMapTransition::kStageMove);
    EXPECT_EQ(t.GetMap(), 0);
    EXPECT_EQ(t.GetCellX(), 240);
    EXPECT_EQ(t.GetCellY(), 511);
    EXPECT_EQ(m_chat->lines, std::vector<std::string>{"운영자에 의해서 순간이동 되었습니다."});
    m_ui->SetObjLayer(nullptr);
}

TEST_F(ChatTest, RemovedByOperatorShowsTheBoxAndQuits)
{
    // The quit flag is global: it is cleared here so the check sees this reply's doing, and again
    // at the end so the posted quit does not reach later tests.
    g_bQuitPosted = 0;
    Deliver(Reply(4, 99, {}));
    bool shown = false;
    // SetUp emptied the log, so a match comes from this reply. A substring is enough because a log
    // entry may hold more than the sentence.
    for (const std::string& line : platform::MessageBoxLog())
        shown |= line.find("운영자의 명령으로 당신은 퇴장되었습니다.") != std::string::npos;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_chat->lines.empty());
    EXPECT_EQ(m_chat->refreshes, 0) << "a removed player's windows are left alone";
    EXPECT_EQ(g_bQuitPosted, 1) << "the game quits";
    g_bQuitPosted = 0;
}

}  // namespace
