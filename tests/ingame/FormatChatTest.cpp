// The chat display: a received chat packet to one line with its colour code
// and balloon rule, the whisper partner it sets, and packets whose lengths and
// texts lie (longer than the buffer, no NUL, unterminated names).
#include "tests/ingame/ChatTestUtil.h"

#include "client/ui/EditWnd.h"

#include <ostream>

using namespace chattest;

namespace {

constexpr int kOwnId = 7;

// A packet buffer as the chat handler hands it on: head, text, zeros to its end.
std::vector<BYTE> Packet(int id, const std::string& name, int kind, const std::string& text, int stated = -1)
{
    // The buffer always has its full size, whatever length the packet states, so a reader that
    // trusts the length would run past the end.
    std::vector<BYTE> p(CEditWnd::kChatPacketSize, 0);
    // The head takes 17 bytes: the sender id low byte first, 12 bytes of name, the kind at 14 and
    // the length at 15 and 16. The text follows.
    p[0] = BYTE(id), p[1] = BYTE(id >> 8);
    // A name of 12 characters fills its field and leaves no NUL, so the kind byte comes right
    // after it.
    std::memcpy(p.data() + 2, name.data(), std::min<size_t>(name.size(), 12));
    p[14] = BYTE(kind);
    // Without a stated length the true one is used with its NUL, so "hi" gives 3. A row that
    // passes its own value makes the packet lie.
    const int n = stated >= 0 ? stated : int(text.size()) + 1;
    p[15] = BYTE(n), p[16] = BYTE(n >> 8);
    std::memcpy(p.data() + 17, text.data(), std::min<size_t>(text.size(), p.size() - 17));
    return p;
}

// Opens the line store of the edit window to the test and counts refreshes in place of doing them.
class ChatBox : public CEditWnd {
public:
    ChatBox() : CEditWnd(2, nullptr, 0, 0, 0, 0, 34) {}
    CWndBase* Refresh() override
    {
        ++refreshes;
        return this;
    }
    // The lines added, oldest first, as one text, and the newest line's code.
    std::string Text() const
    {
        std::string all;
        // The newest line is at index 1 and older ones follow, so walking down to 1 joins them
        // oldest first.
        for (int i = GetLineCount() - 1; i >= 1; --i)
            all += m_apLines[size_t(i)];
        return U8(all.c_str());
    }
    int NewestColor() const { return m_anLineColors[1]; }
    int refreshes = 0;
};

struct FormatCase {
    const char* name;
    std::vector<BYTE> packet;
    // A null pointer marks the row with the overlong text, whose line the test builds itself.
    const char* line;  // "" for none
    int color;
    // Each test starts with "old" as the partner, so "old" here means the packet must leave it
    // alone.
    const char* partnerAfter;
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

// Must stay above kCases: objects of one file are initialized in the order of their definitions,
// and a row there copies this text.
const std::string kLongText(300, 'a');

// A whisper's text starts with the name of its target, so "me hello" from bob shows "hello" and
// makes bob the partner. The echo of an own whisper takes the shown name from the text instead and
// keeps the partner. Kind 110 also finds its name in the text, up to the first blank, while 101
// and 102 use the sender's name and need sender id 0.
const FormatCase kCases[] = {
    {"Normal", Packet(5, "bob", 0, "hi"), "[bob] hi", 100, "old"},
    {"Wall", Packet(5, "bob", 2, "hi"), "[bob] hi", 102, "old"},
    {"Group", Packet(5, "bob", 3, "hi"), "[bob] hi", 103, "old"},
    {"OwnNormal", Packet(kOwnId, "Me", 0, "hi"), "[Me] hi", 100, "old"},
    {"WhisperReceived", Packet(5, "bob", 1, "me hello"), "bob님에게서 : hello", 101, "bob"},
    {"WhisperEchoed", Packet(kOwnId, "Me", 1, "bob hello"), "bob님에게로 : hello", 100, "old"},
    {"WhisperWithoutBlank", Packet(5, "bob", 1, "hello"), "bob님에게서 : ", 101, "bob"},
    {"InBattle", Packet(5, "bob", 110, "eve is busy"), "eve님은 전투중 입니다.", 100, "old"},
    {"InBattleWithoutBlank", Packet(5, "bob", 110, "eve"), "eve님은 전투중 입니다.", 100, "old"},
    {"NotConnected", Packet(0, "eve", 101, ""), "eve님은 접속하고 있지 않습니다.", 100, "old"},
    {"NotHearing", Packet(0, "eve", 102, ""), "eve님은 지금 귓속말을 들을 수 없습니다.", 100, "old"},
    {"NoticeKindFromAPlayer", Packet(5, "eve", 101, ""), "", 0, "old"},
    {"TalkWithoutSender", Packet(0, "eve", 0, "hi"), "", 0, "old"},
    {"UnknownKind", Packet(5, "bob", 50, "hi"), "", 0, "old"},
    {"CutAtTheStatedLength", Packet(5, "bob", 0, "hello", 3), "[bob] hel", 100, "old"},
    {"CutAtTheNul", Packet(5, "bob", 0, std::string("hi\0xx", 5), 6), "[bob] hi", 100, "old"},
    {"LengthBeyondTheBuffer", Packet(5, "bob", 0, kLongText, 65535), nullptr, 100, "old"},
    {"UnterminatedName", Packet(5, "NNNNNNNNNNNN", 0, "hi"), "[NNNNNNNNNNNN] hi", 100, "old"},
    {"UnterminatedWhisperName", Packet(5, "NNNNNNNNNNNN", 1, "me hi"), "NNNNNNNNNNNN님에게서 : hi", 101, "NNNNNNNNNNNN"},
};

class FormatTable : public ChatTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTable, BuildsTheLine)
{
    const FormatCase& c = GetParam();
    std::strcpy(g_szWhisperTarget, "old");
    ChatBox box;
    // The result is 1 even for packets that add no line, so it does not tell whether something was
    // shown.
    EXPECT_EQ(box.FormatChatMessage(c.packet.data()), 1) << "every packet is taken";
    // The text past the header is the 259 bytes the buffer holds, never more.
    const std::string expected = c.line ? c.line : "[bob] " + std::string(259, 'a');
    EXPECT_EQ(box.Text(), expected);
    EXPECT_STREQ(g_szWhisperTarget, c.partnerAfter);
    if (!expected.empty()) {
        EXPECT_EQ(box.NewestColor(), c.color);
        EXPECT_EQ(box.refreshes, 1);
    } else {
        // A packet that adds no line must not cause a refresh either.
        EXPECT_EQ(box.refreshes, 0);
    }
}

// The row's name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Packets, FormatTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

struct StyleCase {
    const char* name;
    int kind, senderId;
    int color;
    bool balloon;
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class StyleTable : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleTable, FirstRuleThatFits)
{
    const StyleCase& c = GetParam();
    // Where two rules could fit, the order decides. An own wall line keeps 102 and its balloon and
    // an own group line keeps 103, but an own whisper gets 100 with a balloon where another's gets
    // 101 without one.
    const ChatStyle s = ChatDisplayStyle(c.kind, c.senderId, kOwnId);
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.balloon, c.balloon);
}

INSTANTIATE_TEST_SUITE_P(Rules, StyleTable,
                         ::testing::Values(StyleCase{"WallOfAnother", 2, 5, 102, true},
                                           StyleCase{"OwnWall", 2, kOwnId, 102, true},
                                           StyleCase{"OwnGroup", 3, kOwnId, 103, false},
                                           StyleCase{"OwnBattleNotice", 110, kOwnId, 100, false},
                                           StyleCase{"OwnWhisper", 1, kOwnId, 100, true},
                                           StyleCase{"NoticeWithoutSender", 101, 0, 100, false},
                                           StyleCase{"WhisperOfAnother", 1, 5, 101, false},
                                           StyleCase{"TalkOfAnother", 0, 5, 100, true}),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

}  // namespace
