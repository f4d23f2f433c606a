// NPC talk (the script names asked for by NPC number) and the ranking service: the
// four request layouts with their clamps, the paging commands and the answer.
#include "client/ingame/RankingWin.h"
#include "client/script/ScriptRunner.h"
#include "tests/ingame/GameUiTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// The observers are plain function pointers without a context argument, so what they record lives
// in function statics. These outlast a test, and SetUp has to empty them.
std::vector<std::string>& Scripts()
{
    static std::vector<std::string> names;
    return names;
}
// A null name is recorded as text, since building a std::string from a null pointer is undefined.
void NoteScript(const char* name) { Scripts().push_back(name ? name : "(null)"); }

std::vector<Bytes>& Sent()
{
    static std::vector<Bytes> sent;
    return sent;
}
// Copies the bytes, so the record doesn't depend on the sender's buffer after the call.
void NoteRequest(const BYTE* data, int length) { Sent().emplace_back(data, data + length); }

// Hooks the script and request observers in after the base setup and takes them out before the
// base teardown, so each test compares just its own traffic.
class NpcTalkTest : public uitest::GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        Scripts().clear();
        Sent().clear();
        g_pfnRunScriptObserver = NoteScript;
        g_pfnRequestObserver = NoteRequest;
        // The ranking position and records are globals, so a page stored by one test would
        // otherwise show up in the next.
        g_nRankingPos = kRankingNone;
        std::memset(g_RankingData, 0, sizeof g_RankingData);
        std::strcpy(m_me.m_szName, "myself");
    }
    void TearDown() override
    {
        g_pfnRunScriptObserver = nullptr;
        g_pfnRequestObserver = nullptr;
        GameUiTest::TearDown();
    }
    // A reply body: start index, then five records (name, rank, score).
    static Bytes Reply(int start, const char* name0 = "alpha", int rank0 = 1, int score0 = 0x1234)
    {
        // One start byte and five records of 15 bytes make 76.
        Bytes body(76, 0);
        body[0] = BYTE(start);
        for (int k = 0; k < 5; ++k) {
            BYTE* r = body.data() + 1 + 15 * k;
            // strncpy fills the rest of the 12 bytes with zeros; a name of 12 or more characters
            // would leave no terminator.
            std::strncpy(reinterpret_cast<char*>(r), k == 0 ? name0 : "other", 12);
            r[12] = BYTE(k == 0 ? rank0 : 10 + k);
            const int score = k == 0 ? score0 : k;
            // The score goes low byte first: 0x1234 is stored as 34 12.
            r[13] = BYTE(score & 0xFF);
            r[14] = BYTE(score >> 8);
        }
        return body;
    }
};

// An empty script list means that the NPC number asks for no script.
struct TalkCase {
    int npc;
    std::vector<std::string> scripts;
};
void PrintTo(const TalkCase& c, std::ostream* os) { *os << "npc " << c.npc; }

class NpcTalkScripts : public NpcTalkTest, public ::testing::WithParamInterface<TalkCase> {};

TEST_P(NpcTalkScripts, AsksForTheNpcsScriptByName)
{
    // Posted by the object layer as command 75 with the NPC number after it.
    g_CommandQueue.PushCommand(75);
    g_CommandQueue.PushCommand(GetParam().npc);
    m_ui->ProcessUiEvents();
    EXPECT_EQ(Scripts(), GetParam().scripts);
    // Talking opens nothing and sends nothing.
    EXPECT_FALSE(Open(kWndMarket));
    EXPECT_TRUE(Sent().empty());
}

// The numbers without a script include gaps between known ones (51, 53, 54), the one just past the
// last (10007) and a negative one.
INSTANTIATE_TEST_SUITE_P(
    Numbers, NpcTalkScripts,
    ::testing::Values(TalkCase{50, {"WepMerc"}}, TalkCase{51, {}}, TalkCase{52, {"Banker"}}, TalkCase{53, {}},
                      TalkCase{54, {}}, TalkCase{55, {"Crackpot"}}, TalkCase{9001, {}}, TalkCase{9011, {}},
                      TalkCase{10001, {"Herb"}}, TalkCase{10002, {"S1arrowsw"}}, TalkCase{10003, {"S1arrowse"}},
                      TalkCase{10004, {"S1arrowsw2"}}, TalkCase{10005, {"S1arrowjail"}},
                      TalkCase{10006, {"Poison"}}, TalkCase{10007, {}}, TalkCase{-1, {}}));

TEST_F(NpcTalkTest, TheNpcNumberIsNotTakenForALaterCommand)
{
    // The number after 75 is consumed with it, even one that looks like a command.
    g_CommandQueue.PushCommand(75);
    // On its own, 89 opens the ranking window and sends a request, so both checks below would fail
    // if the number were left in the queue.
    g_CommandQueue.PushCommand(89);
    m_ui->ProcessUiEvents();
    EXPECT_FALSE(Open(kWndRanking));
    EXPECT_TRUE(Sent().empty());
}

// Each request is 27, a sub-code and its argument: 0 for the top, 1 a name in 12 zero-padded
// bytes, 2 a start index held to 0-94, 3 a rank held to 1-100. The eleven-digit numbers don't fit
// a 32-bit int and must still clamp to the end that matches their sign.
TEST_F(NpcTalkTest, RequestLayouts)
{
    m_ui->RequestRankingTop();
    m_ui->RequestRankingFrom(-7);
    m_ui->RequestRankingFrom(37);
    m_ui->RequestRankingFrom(95);
    m_ui->RequestRankingByName("someone");
    m_ui->RequestRankingByNumber("0");
    m_ui->RequestRankingByNumber("57");
    m_ui->RequestRankingByNumber("101");
    m_ui->RequestRankingByNumber("99999999999");
    m_ui->RequestRankingByNumber("-99999999999");
    const std::vector<Bytes> expected = {
        {27, 0},
        {27, 2, 0},
        {27, 2, 37},
        {27, 2, 94},
        {27, 1, 's', 'o', 'm', 'e', 'o', 'n', 'e', 0, 0, 0, 0, 0},
        {27, 3, 1},
        {27, 3, 57},
        {27, 3, 100},
        {27, 3, 100},
        {27, 3, 1},
    };
    EXPECT_EQ(Sent(), expected);
}

// The name field is 12 bytes, so 11 letters are kept and the last byte stays zero.
TEST_F(NpcTalkTest, ALongNameKeepsItsTerminator)
{
    m_ui->RequestRankingByName("abcdefghijklmnop");
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes expected = {27, 1, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 0};
    EXPECT_EQ(Sent()[0], expected);
}

TEST_F(NpcTalkTest, PagingAsksAroundThePositionAndClamps)
{
    // While a request is outstanding (101) both paging commands ask for the last page.
    Run({90});
    // Sending a request sets the position back to none, which is why a reply comes before each
    // later command. From 0, command 91 goes back five and clamps to 0; from 40, command 90 asks
    // for 45 and 92 for 40 again. With no position, 101 - 5 and 101 + 5 both clamp to 94.
    Run({91});
    m_ui->OnRankingReply(Reply(0).data());
    Run({91});
    m_ui->OnRankingReply(Reply(40).data());
    Run({90});
    m_ui->OnRankingReply(Reply(40).data());
    Run({92});
    const std::vector<Bytes> expected = {{27, 2, 94}, {27, 2, 94}, {27, 2, 0}, {27, 2, 45}, {27, 2, 40}};
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(g_nRankingPos, kRankingNone);
}

// Command 89 toggles the window. The position stays at none after opening because no reply has
// come in yet.
TEST_F(NpcTalkTest, OpeningAsksForTheTopAndClosingSendsNothing)
{
    Run({89});
    EXPECT_TRUE(Open(kWndRanking));
    EXPECT_EQ(g_nRankingPos, kRankingNone);
    Run({89});
    EXPECT_FALSE(Open(kWndRanking));
    const std::vector<Bytes> expected = {{27, 0}};
    EXPECT_EQ(Sent(), expected);
}

TEST_F(NpcTalkTest, AReplyStoresThePage)
{
    // 0xBEEF has its top bit set, so a score read as a signed 16-bit value would come out negative
    // and fail.
    const Bytes body = Reply(25, "alpha", 26, 0xBEEF);
    m_ui->OnRankingReply(body.data());
    EXPECT_EQ(g_nRankingPos, 25);
    EXPECT_STREQ(g_RankingData[0].szName, "alpha");
    EXPECT_EQ(g_RankingData[0].byRank, 26);
    EXPECT_EQ(g_RankingData[0].GetScore(), 0xBEEF);
    EXPECT_EQ(g_RankingData[4].byRank, 14);
    // The stored page matches the 75 record bytes of the body one to one, so the record type has
    // to stay at 15 bytes without padding.
    EXPECT_EQ(std::memcmp(g_RankingData, body.data() + 1, 75), 0);
}

TEST_F(NpcTalkTest, NotRankedKeepsTheRecordsAndNamesTheOneAskedAbout)
{
    m_ui->OnRankingReply(Reply(10).data());
    m_ui->RequestRankingTop();
    // This answer is a single byte. The handler must recognise 101 before it touches any records,
    // as none follow in the array.
    const BYTE notRanked[] = {101};
    m_ui->OnRankingReply(notRanked);
    EXPECT_EQ(g_nRankingPos, kRankingNone);
    EXPECT_STREQ(g_RankingData[0].szName, "alpha");
    // Without a by-name request the notice names the own character.
    ASSERT_NE(g_pMessageLine, nullptr);
    EXPECT_NE(std::string(g_pMessageLine->GetText()).find("myself"), std::string::npos) << g_pMessageLine->GetText();
    // The name of this request is remembered until the answer, which doesn't carry one itself.
    m_ui->RequestRankingByName("stranger");
    m_ui->OnRankingReply(notRanked);
    EXPECT_NE(std::string(g_pMessageLine->GetText()).find("stranger"), std::string::npos);
}

}  // namespace
