// The chat sender: a typed line to at most one command 7 request, byte for byte
// (trimming, the filter words, the whisper, wall and group markers, the chat
// tabs, the battle team and the whisper partner).
#include "tests/ingame/ChatTestUtil.h"

#include "client/shell/Dunmark.h"
#include "client/text/OverlayList.h"
#include "client/ui/EditWnd.h"

#include <ostream>

using namespace chattest;

namespace {

// Runs typed lines through the edit window's SendChat and compares everything it leaves behind:
// the requests sent, the whisper partner, the posted UI commands, the message and the notice list.
// Most lines are rows of one table, run by a single parameterised test with a small filter table
// swapped in for the real one. Separate tests cover names too long for their fields and a line
// that ends in half a character. Source text is UTF-8 and is converted to CP949 before it is sent
// or compared.
enum Tab { kGeneral, kWhisper, kGroup, kWall };

// Builds the expected request: an 18-byte header with the kind at byte 15 and the text length, low
// byte first, at 16 and 17, then the text and its terminator. The length counts the terminator, so
// "ab" gives 3, 0 and 21 bytes in all.
Bytes Chat(int kind, const std::string& text)
{
    const size_t n = text.size() + 1;
    Bytes m{7, 7, 0, 'M', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, BYTE(kind), BYTE(n), BYTE(n >> 8)};
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(0);
    return m;
}

struct SendCase {
    const char* name;
    const char* line;  // UTF-8
    Tab tab;
    int battleTeam;
    const char* partnerBefore;
    // As the rows show, 0 is general, 1 whisper, 2 wall and 3 group. A positive battle team turns
    // a wall line into kind 0.
    int kind;  // -1: nothing is sent
    const char* text;
    const char* partnerAfter;
    // UI commands expected in the queue. The rows that name a partner with a single "!" post 194;
    // repeating with "!!" posts nothing.
    std::vector<int> posted;
    const char* message;
    bool refused;
};

// GoogleTest finds this overload and prints the row's name instead of the bytes of the struct.
void PrintTo(const SendCase& c, std::ostream* os) { *os << c.name; }

const char kNoPartner[] = "귀속말을 보낼 사림이 없습니다.";

// Rows with more than one marker fix the precedence: "!bob hi '" stays a whisper and keeps the
// quote, while "hello '" on the group tab goes to the wall. Blanks are ignored when matching
// filter words, so "a b c" is refused for "abc", yet a line that passes goes out with its inner
// blanks.
const SendCase kCases[] = {
    {"BlanksAndOneLetter", "   a", kGeneral, 0, "", -1, "", "", {}, "", false},
    {"OneLetterAndBlanks", "a   ", kGeneral, 0, "", -1, "", "", {}, "", false},
    {"TwoLettersTrimmed", "  ab  ", kGeneral, 0, "", 0, "ab", "", {}, "", false},
    {"KoreanInCp949", "안녕", kGeneral, 0, "", 0, "안녕", "", {}, "", false},
    {"ThreeLetterWord", "hello abc", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"ThreeLetterWordInsideWords", "xxabcxx", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"BlanksDoNotHideAWord", "a b c", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"TwoLetterWordNeverRefuses", "xy xy", kGeneral, 0, "", 0, "xy xy", "", {}, "", false},
    {"OneLetterWordNeverRefuses", "qq", kGeneral, 0, "", 0, "qq", "", {}, "", false},
    {"KoreanWord", "너 바보야", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"KoreanWordWithBlankInside", "바 보", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"KoreanWordAfterAscii", "a바보", kGeneral, 0, "", -1, "", "", {}, "", true},
    {"OddKoreanWordNeverMatches", "바z", kGeneral, 0, "", 0, "바z", "", {}, "", false},
    {"CaseSensitive", "ABC", kGeneral, 0, "", 0, "ABC", "", {}, "", false},
    {"WhisperToName", "!bob hi", kGeneral, 0, "", 1, "bob hi", "bob", {194}, "", false},
    {"WhisperToNameOnly", "!bob", kGeneral, 0, "", 1, "bob", "bob", {194}, "", false},
    {"WhisperAgain", "!!again", kGeneral, 0, "bob", 1, "bob again", "bob", {}, "", false},
    {"WhisperAgainWithoutPartner", "!!again", kGeneral, 0, "", -1, "", "", {}, kNoPartner, false},
    {"WhisperSuffix", "bob hi 대화", kGeneral, 0, "", 1, "bob hi", "", {}, "", false},
    {"WhisperTabWithoutPartner", "bob hi", kWhisper, 0, "", 1, "bob hi", "", {}, "", false},
    {"WhisperTabWithPartner", "hi there", kWhisper, 0, "eve", 1, "eve hi there", "eve", {}, "", false},
    {"WhisperBeforeWall", "!bob hi '", kGeneral, 0, "", 1, "bob hi '", "bob", {194}, "", false},
    {"WallMarker", "hello '", kGeneral, 0, "", 2, "hello", "", {}, "", false},
    {"WallMarkerInBattle", "hello '", kGeneral, 1, "", 0, "hello", "", {}, "", false},
    {"WallTab", "hello", kWall, 0, "", 2, "hello", "", {}, "", false},
    {"WallTabInBattle", "hello", kWall, 2, "", 0, "hello", "", {}, "", false},
    {"GroupMarker", "@hello", kGeneral, 0, "", 3, "hello", "", {}, "", false},
    {"GroupTab", "hello", kGroup, 0, "", 3, "hello", "", {}, "", false},
    {"GroupTabKeepsWallMarkerFirst", "hello '", kGroup, 0, "", 2, "hello", "", {}, "", false},
    {"NegativeBattleTeamKeepsWall", "hello '", kGeneral, -1, "", 2, "hello", "", {}, "", false},
};

// The filter table of the tests in place of the real one.
class InsultWordsTest : public ChatTest {
protected:
    void SetUp() override
    {
        ChatTest::SetUp();
        // The whole table is a global used by other tests, so it is saved here and put back in
        // TearDown.
        std::memcpy(m_savedWords, g_aszInsultWords, sizeof m_savedWords);
        // The words are copied in without terminators, so these zeros end each one and mark the
        // other entries empty.
        std::memset(g_aszInsultWords, 0, sizeof g_aszInsultWords);
        // Only "abc" and the four-byte Korean word can refuse a line. The one- and two-byte words,
        // and the three-byte mix of a Korean character and a letter, are there to prove that they
        // never match.
        const std::string words[] = {"q", "xy", "abc", Utf8ToCp949("바보"), Utf8ToCp949("바") + "z"};
        // Words spread over the table, the last in its last entry.
        const int at[] = {0, 5, 40, 60, kInsultWords - 1};
        for (int i = 0; i < 5; ++i)
            std::memcpy(g_aszInsultWords[at[i]], words[i].data(), words[i].size());
        g_NoticeList.Clear();
    }
    void TearDown() override
    {
        std::memcpy(g_aszInsultWords, m_savedWords, sizeof m_savedWords);
        g_NoticeList.Clear();
        ChatTest::TearDown();
    }
    char m_savedWords[kInsultWords][kInsultWordSize];
};

class SendChatTable : public InsultWordsTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendChatTable, SendsTheRequest)
{
    const SendCase& c = GetParam();
    // A row for the general tab passes false for all three.
    SetTab(c.tab == kWhisper, c.tab == kGroup, c.tab == kWall);
    g_CharData.SetBattleTeam(c.battleTeam);
    std::strcpy(g_szWhisperTarget, c.partnerBefore);
    CEditWnd edit(2, nullptr, 0, 0, 0, 0, 34);
    edit.SendChat(Utf8ToCp949(c.line).c_str());

    std::vector<Bytes> expected;
    if (c.kind >= 0)
        expected.push_back(Chat(c.kind, Utf8ToCp949(c.text)));
    // The whole list is compared, so a row with kind -1 also proves that nothing was sent, and the
    // others that exactly one request was.
    EXPECT_EQ(Sent(), expected);
    EXPECT_STREQ(g_szWhisperTarget, c.partnerAfter);
    EXPECT_EQ(Posted(), c.posted);
    EXPECT_EQ(MessageText(), c.message);
    EXPECT_EQ(g_NoticeList.GetLineCount(), c.refused ? 1 : 0);
    if (c.refused) {
        EXPECT_EQ(U8(g_NoticeList.GetLine(0)->text), "욕설도 하나의 폭력행위입니다.");
    }
    // The interface keeps its own copy of the partner, compared only in rows that post a command.
    if (!c.posted.empty()) {
        EXPECT_STREQ(m_ui->m_szWhisperTarget, c.partnerAfter);
    }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Lines, SendChatTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST_F(ChatTest, LongWhisperNameIsCutInEachField)
{
    CEditWnd edit(2, nullptr, 0, 0, 0, 0, 34);
    const std::string name(40, 'n');
    edit.SendChat(("!" + name + " hi").c_str());
    ASSERT_EQ(Sent().size(), 1u);
    const Bytes& m = Sent()[0];
    // The text starts after the 18 header bytes, and the last byte is the terminator. All 40
    // letters are sent, though the two partner fields keep 35 and 10 of them.
    EXPECT_EQ(std::string(m.begin() + 18, m.end() - 1), name + " hi") << "the line goes out as typed";
    EXPECT_EQ(std::string(g_szWhisperTarget), name.substr(0, 35));
    EXPECT_EQ(std::string(m_ui->m_szWhisperTarget), name.substr(0, 10));
}

TEST_F(ChatTest, KoreanWhisperNameIsCutOnACharacter)
{
    CEditWnd edit(2, nullptr, 0, 0, 0, 0, 34);
    // Six syllables, 12 bytes: the 10-byte field keeps five.
    edit.SendChat(Utf8ToCp949("!가나다라마바 hi").c_str());
    EXPECT_EQ(U8(m_ui->m_szWhisperTarget), "가나다라마");
}

TEST_F(InsultWordsTest, FilterWalkStopsAtALoneLeadByte)
{
    // A line ending in a lead byte: the walk stops at its end (ASan watches) and the line goes out.
    CEditWnd edit(2, nullptr, 0, 0, 0, 0, 34);
    // In CP949 the byte B0 opens a two-byte character, but here the terminator follows it.
    // Stepping two bytes would pass the end of the string.
    edit.SendChat("ab\xB0");
    EXPECT_EQ(Sent(), std::vector<Bytes>{Chat(0, "ab\xB0")});
}

}  // namespace
