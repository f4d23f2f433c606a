// The account screens' commands, form checks, requests and answers, run against
// a stand-in for the login layer's windows: what each form shows or sends, byte
// for byte, and that late, unsolicited or hostile answers change nothing.
#include "client/ingame/GameUI.h"
#include "client/net/AccountRequests.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/FrameState.h"
#include "client/ui/AccountCommands.h"
#include "client/ui/LoginLayer.h"
#include "client/ui/Window.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Stands in for the windows: it keeps the state, text and focus the screens set, and collects the
// messages and requests they produce. Tests type by filling fields, press buttons through
// RunCommand and then read the members back.
class FakeHost : public IAccountHost {
public:
    // Looks the id up without inserting it, so a mere query leaves states empty. The check that
    // unsolicited answers open no window depends on this.
    int GetWindowState(int id) override { return states.count(id) ? states[id] : 0; }
    void SetWindowState(int id, int state) override
    {
        // Opening and closing complete at once here.
        states[id] = state == 1 ? 2 : state == 3 ? 0 : state;
    }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void Focus(int id) override { focus = id; }
    void EmptyField(int id) override
    {
        // Emptying a field also moves the focus to it.
        focus = id;
        fields[id].clear();
    }
    void CopyField(int id, char* out, size_t size) override
    {
        // Cuts the text to size - 1 bytes and copies its terminator too, so size has to be at
        // least 1. A field the test never filled reads as empty, which the cases with missing
        // fields rely on.
        std::string s = fields[id].substr(0, size - 1);
        std::memcpy(out, s.c_str(), s.size() + 1);
    }
    void MoveCaret() override {}
    void SubmitFocus() override { ++submits; }
    void ReleaseSprites() override { released = true; }
    void QuitFromLogin() override { quit = true; }
    void QuitGame() override { quit = true; }
    int GetLoginState() override { return loginState; }
    void SetLoginState(int state) override { loginState = state; }
    int SendRequest(const BYTE* message, size_t size) override
    {
        sent.emplace_back(message, message + size);
        // Reports the whole message as sent, so no test here meets a failed or partial send.
        return static_cast<int>(size);
    }

    std::map<int, int> states;
    std::map<int, std::string> fields;
    std::vector<std::string> messages;
    std::vector<Bytes> sent;
    // The log-in state starts at the account screens because an answer that arrives in another
    // state, such as in the game, is dropped.
    int focus = 0, submits = 0, loginState = kLoginAccountScreens;
    bool released = false, quit = false;
};

// Expected texts are written here in UTF-8, while the screens hand over code page 949, so both
// sides have to be compared in the latter.
std::string Cp(const char* utf8) { return Utf8ToCp949(utf8); }

// An account record as a server sends it: slot 1 a level-7 warrior "Aldric",
// slots 2 and 3 empty.
Bytes Record(int grade = 0)
{
    // Everything not set below stays zero, which gives slot 1 class code 0 and leaves slots 2 and
    // 3 at level 0. The grade is two bytes, low byte first. Names take 12 bytes a slot from 299,
    // so the third ends at 334 and the level of slot 1 follows at 335.
    Bytes r(kAccountRecordSize, 0);
    std::memcpy(r.data() + 4, "tester", 6);
    r[193] = static_cast<BYTE>(grade);
    r[194] = static_cast<BYTE>(grade >> 8);
    std::memcpy(r.data() + 299, "Aldric", 6);
    r[335] = 7;
    return r;
}

// Base of the screen tests: it clears the client's globals, then runs real account screens against
// the fake host.
class AccountTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These globals outlive a test, so a pending flag or record left by one would change the
        // next. EntryTakesOnlyAHeldSlotOfAKnownClass also calls this between its passes.
        std::memset(g_abyAccountRecord, 0, sizeof g_abyAccountRecord);
        g_bLoginPending = g_bSignUpPending = g_bOperator = 0;
        g_nSelectedSlot = 0;
        g_nJoinState = 0;
        // 1 marks a slot without a character. The index is the slot number less one.
        for (int& n : g_anSlotNotCreated)
            n = 1;
    }
    // Log-in accepted: the selection window is open with the record given.
    void LogIn(const Bytes& record = Record())
    {
        // Goes through the real form and answer, because an answer without a log-in under way is
        // ignored. Nothing may have been sent before the call, or the count below fails.
        host.fields[148] = "tester";
        host.fields[149] = "test1234";
        screens.RunCommand(206);
        ASSERT_EQ(host.sent.size(), 1u);
        screens.OnLoginAnswer(5, 0, record.data());
        // Drops the log-in's own traffic, so that the caller counts only what it causes itself.
        host.sent.clear();
        host.messages.clear();
    }
    // With no message shown this gives an empty text, so a missing message fails the comparison
    // instead of reading past the list.
    std::string LastMessage() const { return host.messages.empty() ? "" : host.messages.back(); }

    // Declared before the screens, which keep its address: it is built first and destroyed last.
    FakeHost host;
    CAccountScreens screens{&host};
};

TEST(AccountRequestBytes, PasswordChangeAndResetFollowTheirFieldTables)
{
    BYTE out[64];
    // 37 is 2 leading bytes, 15 for the resident number with its terminator, and 10 for each
    // password. Shorter texts are filled up with zeros.
    ASSERT_EQ(BuildPasswordChangeField(out, sizeof out, "123456-1234567", "old", "newpass"), 37u);
    const BYTE change[37] = {52,  61,  '1', '2', '3', '4', '5', '6', '-', '1', '2', '3', '4', '5', '6', '7', 0,
                             'o', 'l', 'd', 0,   0,   0,   0,   0,   0,   0,
                             'n', 'e', 'w', 'p', 'a', 's', 's', 0,   0,   0};
    EXPECT_EQ(0, std::memcmp(out, change, sizeof change));
    // 39 is the same 2 and 15, then 10 for the password and 12 for the character name.
    ASSERT_EQ(BuildCharResetField(out, sizeof out, "123456-1234567", "pw", "Aldric"), 39u);
    const BYTE reset[39] = {52,  62,  '1', '2', '3', '4', '5', '6', '-', '1', '2', '3', '4', '5', '6', '7', 0,
                            'p', 'w', 0,   0,   0,   0,   0,   0,   0,   0,
                            'A', 'l', 'd', 'r', 'i', 'c', 0,   0,   0,   0,   0,   0};
    EXPECT_EQ(0, std::memcmp(out, reset, sizeof reset));
    // One byte less than the 39 needed; the result must be 0 and not a shortened field.
    EXPECT_EQ(BuildCharResetField(out, 38, "1", "2", "3"), 0u) << "a buffer too small builds nothing";
}

TEST(AccountRecordStore, HostileTextsEndInsideTheirFieldsAndSecretsAreDropped)
{
    // With every byte 0xFF no text has a terminator and every number is -1 when read as signed, so
    // each limit checked below has to come from the storing code.
    Bytes received(kAccountRecordSize, 0xFF);
    BYTE stored[kAccountRecordSize];
    StoreAccountRecord(stored, received.data());
    // 25 bytes, 33 to 57, must be blanked before the record is kept.
    for (size_t i = 33; i < 58; ++i)
        ASSERT_EQ(stored[i], 0) << "password and resident number at " << i;
    char name[12];
    for (int slot = 1; slot <= 3; ++slot) {
        AccountSlotName(stored, slot, name);
        EXPECT_EQ(std::strlen(name), 11u);
        // The last byte of each 12-byte name: 310, 322 and 334.
        EXPECT_EQ(stored[299 + 12 * slot - 1], 0);
    }
    EXPECT_EQ(stored[4 + 16], 0) << "the ID";
    EXPECT_EQ(AccountSlotClass(stored, 1), -1) << "class codes are signed";
    EXPECT_EQ(AccountSlotClass(stored, 0), 0) << "slot 0 is none";
    // Slots run from 1 to 3; a number on either side reads as 0 rather than as neighbouring bytes.
    EXPECT_EQ(AccountSlotLevel(stored, 4), 0);
}

// One press of a form's OK button: the command, what the fields hold, and the text expected in
// return.
struct FormCase {
    const char* label;
    int command;
    std::map<int, std::string> fields;
    const char* message;  // "" when the request goes out
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }

// AccountTest already derives from the GoogleTest base, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class FormCheck : public AccountTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(FormCheck, ShowsItsTextAndSendsNothingOrSends)
{
    const FormCase& c = GetParam();
    // These three forms belong to an account that is already logged in, with slot 1 chosen. The
    // others start from the title.
    if (c.command == 214 || c.command == 216 || c.command == 224) {
        LogIn();
        g_nSelectedSlot = 1;
    }
    // Replaces the whole map, so the ID and password typed by LogIn are gone and only the case's
    // own fields count.
    host.fields = c.fields;
    screens.RunCommand(c.command);
    if (*c.message) {
        EXPECT_EQ(LastMessage(), Cp(c.message));
        EXPECT_TRUE(host.sent.empty());
        EXPECT_EQ(host.states[162], 2) << "the error window opens";
    } else {
        // The streamed text is evaluated only when the check fails, and then there is a first
        // message to show.
        EXPECT_TRUE(host.messages.empty()) << host.messages[0];
        EXPECT_EQ(host.sent.size(), 1u);
    }
}

// A form that passes as it stands, even with the second address line (160) empty. Each refused
// case spoils one field of it, so the text shown can only come from that field.
const std::map<int, std::string> kSignUp = {{152, "newbie"},     {153, "pass"},       {154, "pass"},
                                            {155, "Kim"},        {156, "2000/11/14"}, {157, "123456-1234567"},
                                            {158, "010"},        {159, "Seoul"},      {160, ""},
                                            {161, "a@b.c"}};
// Takes the map by value, so the shared base form stays unchanged.
std::map<int, std::string> With(std::map<int, std::string> m, int id, std::string v)
{
    m[id] = std::move(v);
    return m;
}
// Resident number, old password, new password and its repeat.
const std::map<int, std::string> kPw = {{163, "123456-1234567"}, {164, "old"}, {165, "new1"}, {166, "new1"}};

// The cases sit on both sides of each limit. An ID of 10 with a password of 8 goes out, while 11
// or 9 is refused. A resident number needs 14 characters with its hyphen, so both 13-character
// ones fail, and "2000/1/14" is one character short of a date.
INSTANTIATE_TEST_SUITE_P(
    Forms, FormCheck,
    ::testing::Values(
        FormCase{"LoginEmpty", 206, {{148, "tester"}}, "모든 내용을 빠짐없이 입력하십시요"},
        FormCase{"LoginSpace", 206, {{148, "te ster"}, {149, "x"}}, "ID입력이 잘못 되었습니다"},
        FormCase{"LoginNinePassword", 206, {{148, "tester"}, {149, "123456789"}}, "ID나 Password의 크기가 초과 하였습니다."},
        FormCase{"LoginElevenId", 206, {{148, "abcdefghijk"}, {149, "1"}}, "ID나 Password의 크기가 초과 하였습니다."},
        FormCase{"LoginTenId", 206, {{148, "abcdefghij"}, {149, "12345678"}}, ""},
        FormCase{"SignUpEmpty", 227, With(kSignUp, 155, ""), "모든 내용을 빠짐없이 입력하시길 바랍니다."},
        FormCase{"SignUpPasswords", 227, With(kSignUp, 154, "other"), "두 개의 비밀번호가 일치하지 않습니다."},
        FormCase{"SignUpSpace", 227, With(kSignUp, 152, "new bie"), "ID입력에 공백이 있습니다."},
        FormCase{"SignUpLongId", 227, With(kSignUp, 152, "abcdefghijk"), "ID나 Password의 크기가 초과 하였습니다."},
        FormCase{"SignUpBirth", 227, With(kSignUp, 156, "2000/1/14"), "주민등록번호나 생년월일이 잘못 입력되었습니다."},
        FormCase{"SignUpOk", 227, kSignUp, ""},
        FormCase{"NameEmpty", 224, {}, "캐릭터 이름을 입력하십시요"},
        FormCase{"NameSpace", 224, {{167, "a b"}}, "캐릭터 이름에 공백이 있습니다."},
        FormCase{"NameEleven", 224, {{167, "abcdefghijk"}}, "캐릭터 이름의 크기가 10자를 초과 하였습니다."},
        FormCase{"NameKorean", 224, {{167, Utf8ToCp949("한글")}}, ""},
        FormCase{"ResetEmpty", 214, {{171, "123456-1234567"}}, "모든 내용을 빠짐없이 입력하십시요"},
        FormCase{"ResetNinePassword", 214, {{171, "123456-1234567"}, {172, "123456789"}}, "Password의 크기가 초과 하였습니다."},
        FormCase{"ResetShortResident", 214, {{171, "123456-123456"}, {172, "pw"}}, "주민번호의 크기가 잘못 입력되었습니다."},
        FormCase{"ResetOk", 214, {{171, "123456-1234567"}, {172, "12345678"}}, ""},
        FormCase{"PasswordEmpty", 216, With(kPw, 166, ""), "모든 내용을 빠짐없이 입력하십시요"},
        FormCase{"PasswordNine", 216, With(kPw, 165, "123456789"), "Password의 크기가 초과 하였습니다."},
        FormCase{"PasswordResident", 216, With(kPw, 163, "1234561234567"), "주민번호의 크기가 잘못 입력되었습니다."},
        FormCase{"PasswordDiffer", 216, With(kPw, 166, "new2"), "두 개의 비밀번호가 일치하지 않습니다."},
        // The server, not a copy in the record, judges the resident number and password.
        FormCase{"PasswordServerDecides", 216, kPw, ""}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.label); });

TEST_F(AccountTest, LogInTwiceBeforeTheAnswerSendsOnce)
{
    host.fields = {{148, "tester"}, {149, "test1234"}};
    screens.RunCommand(206);
    // The first press left the log-in pending, and that alone must stop this one, as the fields
    // are still valid.
    screens.RunCommand(206);
    ASSERT_EQ(host.sent.size(), 1u);
    // The command, the ID in 12 bytes and the password in 10, both filled up with zeros: 23 bytes.
    Bytes expected = {120, 't', 'e', 's', 't', 'e', 'r', 0, 0, 0, 0, 0, 0, 't', 'e', 's', 't', '1', '2', '3', '4', 0, 0};
    EXPECT_EQ(host.sent[0], expected);
    EXPECT_EQ(g_bLoginPending, 1);
}

struct AnswerCase {
    int code;
    const char* message;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << "code " << c.code; }
class LoginAnswer : public AccountTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(LoginAnswer, ShowsItsText)
{
    host.fields = {{148, "tester"}, {149, "test1234"}};
    screens.RunCommand(206);
    // No record comes with the answer. For code 5, which would otherwise accept, this has to end
    // in the general refusal.
    screens.OnLoginAnswer(GetParam().code, 0, nullptr);
    EXPECT_EQ(LastMessage(), Cp(GetParam().message));
    EXPECT_EQ(g_bLoginPending, 0);
    // The slot selection window stays closed.
    EXPECT_EQ(host.states[147], 0);
}

// Codes 6 and 5 expect the same general text; the others each have their own.
INSTANTIATE_TEST_SUITE_P(Codes, LoginAnswer,
                         ::testing::Values(AnswerCase{1, "없는 사용자 ID입니다."}, AnswerCase{2, "Password가 틀립니다."},
                                           AnswerCase{3, "접속 권한이 없습니다."}, AnswerCase{4, "사용정지 중입니다."},
                                           AnswerCase{7, "이미 등록된 Quarzo ID입니다."},
                                           AnswerCase{9, "이미 사용중인 Quarzo ID입니다."},
                                           AnswerCase{10, "Quarzo ID와 브람월드 ID가 일치하지 않습니다."},
                                           AnswerCase{6, "로그인 할 수 없습니다."},
                                           AnswerCase{5, "로그인 할 수 없습니다."}),  // a code 5 cut short
                         [](const ::testing::TestParamInfo<AnswerCase>& info) {
                             return "Code" + std::to_string(info.param.code);
                         });

TEST_F(AccountTest, AcceptedLogInStoresTheRecordAndSetsTheOperatorBothWays)
{
    // 70 is the lowest grade tried that makes an operator; 69 below does not.
    LogIn(Record(70));
    EXPECT_EQ(host.states[147], 2);
    EXPECT_EQ(host.focus, 147);
    EXPECT_EQ(g_abyAccountRecord[335], 7);
    EXPECT_EQ(g_bOperator, 1);
    screens.Reset();
    EXPECT_EQ(g_bOperator, 0) << "cleared on the return to the title";
    // Set by hand, so the next log-in has to clear the flag and cannot pass by leaving it alone.
    g_bOperator = 1;
    LogIn(Record(69));
    EXPECT_EQ(g_bOperator, 0) << "a lower grade clears it";
}

TEST_F(AccountTest, UnsolicitedOrLateAnswersChangeNothing)
{
    // Grade 90 and level 7 would both show in the globals if the record were taken.
    Bytes record = Record(90);
    screens.OnLoginAnswer(5, 0, record.data());
    EXPECT_EQ(g_abyAccountRecord[335], 0) << "no log-in was out";
    EXPECT_EQ(g_bOperator, 0);
    // Each of these codes has a visible effect when its request is out, so silence here means it
    // was ignored.
    screens.OnSignUpAnswer(0);
    screens.OnPasswordAnswer(1);
    screens.OnCharResetAnswer(1);
    screens.OnCharNameAnswer(0);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(host.states.empty()) << "no window opened";

    // An answer after the game was entered is dropped too.
    host.fields = {{148, "tester"}, {149, "test1234"}};
    screens.RunCommand(206);
    // The request is still out, but the game has been entered before its answer comes.
    host.loginState = kLoginInGame;
    screens.OnLoginAnswer(5, 0, record.data());
    EXPECT_EQ(g_abyAccountRecord[335], 0);
    // And a return to the title forgets what was out.
    host.loginState = kLoginAccountScreens;
    screens.Reset();
    screens.OnLoginAnswer(5, 0, record.data());
    EXPECT_EQ(g_abyAccountRecord[335], 0);
}

TEST_F(AccountTest, NewCharacterAnswerFillsTheSlotOfItsRequest)
{
    LogIn();
    screens.RunCommand(209);  // empty slot 2: the new-character window
    EXPECT_EQ(host.states[145], 2);
    EXPECT_EQ(host.focus, 167);
    screens.RunCommand(219);  // esper
    // A class code is twice the class plus one for a woman: esper gives 2, and this makes it 3.
    screens.RunCommand(222);  // woman
    host.fields[167] = "Nova";
    screens.RunCommand(224);
    screens.RunCommand(224);
    ASSERT_EQ(host.sent.size(), 1u) << "a double OK sends once";
    // Only the name travels, in 12 bytes after the command. Class and level are not in the
    // request, so the client fills them into the record itself when the answer comes.
    EXPECT_EQ(host.sent[0], (Bytes{125, 'N', 'o', 'v', 'a', 0, 0, 0, 0, 0, 0, 0, 0}));
    screens.RunCommand(225);  // cancel before the answer: no slot selected
    EXPECT_EQ(g_nSelectedSlot, 0);
    // Slot 2 is filled although nothing is selected any more, so the slot has to be remembered
    // with the request.
    screens.OnCharNameAnswer(0);
    char name[12];
    AccountSlotName(g_abyAccountRecord, 2, name);
    EXPECT_STREQ(name, "Nova");
    EXPECT_EQ(AccountSlotLevel(g_abyAccountRecord, 2), 1);
    EXPECT_EQ(AccountSlotClass(g_abyAccountRecord, 2), 3);
    // Index 1 is slot 2, now marked as created.
    EXPECT_EQ(g_anSlotNotCreated[1], 0);
    EXPECT_EQ(AccountSlotLevel(g_abyAccountRecord, 1), 7) << "slot 1 untouched";
}

TEST_F(AccountTest, ResetGoesToItsSlotAndClearsTheSelection)
{
    LogIn();
    screens.RunCommand(212);
    EXPECT_EQ(host.states[150], 0) << "no slot selected: nothing opens";
    // Chooses slot 1, which also copies its name into the global that the reset request uses.
    screens.RunCommand(208);
    EXPECT_STREQ(g_szMyCharName, "Aldric");
    screens.RunCommand(212);
    EXPECT_EQ(host.states[150], 2);
    host.fields = {{171, "123456-1234567"}, {172, "12345678"}};
    screens.RunCommand(214);
    ASSERT_EQ(host.sent.size(), 1u);
    BYTE expected[kCharResetFieldSize];
    // Built with the function whose bytes AccountRequestBytes checks, so only the values passed to
    // it are in question here.
    BuildCharResetField(expected, sizeof expected, "123456-1234567", "12345678", "Aldric");
    EXPECT_EQ(host.sent[0], Bytes(expected, expected + sizeof expected));
    // The answer carries no slot number. If the screens used the selection of that moment, slot 3
    // would be emptied and Aldric would stay.
    g_nSelectedSlot = 3;  // the player picks another slot before the answer
    screens.OnCharResetAnswer(1);
    EXPECT_EQ(AccountSlotLevel(g_abyAccountRecord, 1), 0) << "the slot of the request is emptied";
    EXPECT_EQ(LastMessage(), Cp("캐릭터가 초기화 되었습니다."));
    EXPECT_EQ(g_nSelectedSlot, 0);
    // The successful reset cleared the selection, so entering must do nothing.
    screens.RunCommand(213);
    EXPECT_EQ(host.loginState, kLoginAccountScreens) << "nothing to enter with";
}

TEST_F(AccountTest, EntryTakesOnlyAHeldSlotOfAKnownClass)
{
    // Known class codes are 0 to 5. These are the values just outside on both sides and the
    // largest a signed 16-bit field holds.
    for (int16_t code : {int16_t(-1), int16_t(6), int16_t(0x7FFF)}) {
        SetUp();
        // Assigns into the same object, so the pointer held by the screens stays good.
        host = FakeHost{};
        Bytes r = Record();
        // The class of slot 1, two bytes with the low one first: -1 becomes 0xFF, 0xFF.
        r[293] = static_cast<BYTE>(code);
        r[294] = static_cast<BYTE>(code >> 8);
        LogIn(r);
        screens.RunCommand(208);
        screens.RunCommand(213);
        EXPECT_EQ(host.loginState, kLoginAccountScreens) << code;
        EXPECT_EQ(LastMessage(), Cp("로그인 할 수 없습니다.")) << code;
        // The screens object is not rebuilt between passes, so it has to be taken back to the
        // title before the next log-in.
        screens.Reset();
    }
    SetUp();
    host = FakeHost{};
    LogIn();
    screens.RunCommand(209);  // empty: opens the new-character window, 147 closes
    screens.RunCommand(225);
    // Opening and cancelling the new-character window must not keep a held slot from being chosen
    // and entered afterwards.
    screens.RunCommand(208);
    screens.RunCommand(213);
    EXPECT_EQ(host.loginState, kLoginEntering);
    EXPECT_EQ(host.states[147], 0);
}

TEST_F(AccountTest, PasswordChangeCarriesTheTypedValuesAndLeavesNoSecret)
{
    LogIn();
    // SetUp does not touch this global, so it is created only when no earlier code has done so. It
    // holds the copy of the new password examined below.
    if (!g_pGameUI)
        CreateGameUI(nullptr);
    host.fields = kPw;
    screens.RunCommand(216);
    ASSERT_EQ(host.sent.size(), 1u);
    BYTE expected[kPasswordChangeFieldSize];
    BuildPasswordChangeField(expected, sizeof expected, "123456-1234567", "old", "new1");
    EXPECT_EQ(host.sent[0], Bytes(expected, expected + sizeof expected));
    ASSERT_NE(g_pGameUI, nullptr);
    // Checked over the whole buffer, since a terminator at the front alone would leave the rest
    // readable.
    for (char c : g_pGameUI->m_szNewPassword)
        ASSERT_EQ(c, 0) << "the new password is wiped after field 61";
    screens.OnPasswordAnswer(0);
    EXPECT_EQ(LastMessage(), Cp("암호가 변경되지 않았습니다."));
    // The refusal ended the first request, and an answer counts only while one is out, so the form
    // is sent again before the success.
    screens.RunCommand(216);
    screens.OnPasswordAnswer(1);
    EXPECT_EQ(LastMessage(), Cp("새로운 암호로 변경되었습니다."));
    EXPECT_EQ(host.states[147], 2);
}

TEST_F(AccountTest, SignUpRecordIsSentAndWiped)
{
    host.fields = kSignUp;
    screens.RunCommand(227);
    ASSERT_EQ(host.sent.size(), 1u);
    // The record starts after the command byte, hence the 1 + in each offset.
    const Bytes& m = host.sent[0];
    ASSERT_EQ(m.size(), kSignUpRequestSize);
    EXPECT_EQ(m[0], 121);
    // The two address lines are joined with one space, which stays even when the second is empty.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[1 + 78])), "Seoul ") << "an empty second line";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[1 + 43])), "123456-1234567");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[1 + 33])), "pass");
    // Fields a sign-up must not fill; in the account record above, 193 is the low byte of the
    // grade.
    for (int i : {0, 1, 2, 3, 193, 340})
        EXPECT_EQ(m[1 + i], 0) << i;
    // The record was built in a global buffer that holds the password and resident number, so it
    // has to be zero once sent.
    for (BYTE b : g_abySignUpRecord)
        ASSERT_EQ(b, 0);
    screens.RunCommand(227);
    EXPECT_EQ(host.sent.size(), 1u) << "pending";
    // A refusal also ends the pending state, which is what lets the next press send again.
    screens.OnSignUpAnswer(1);
    EXPECT_EQ(LastMessage(), Cp("이미 등록된 ID입니다"));
    EXPECT_EQ(g_bSignUpPending, 0);
    screens.RunCommand(227);
    screens.OnSignUpAnswer(0);
    EXPECT_EQ(LastMessage(), Cp("등록하셨습니다"));
    EXPECT_EQ(host.states[143], 2);
}

TEST_F(AccountTest, AJoinedAddressIsNeverCutInsideAKoreanCharacter)
{
    host.fields = kSignUp;
    std::string hangul = Utf8ToCp949("가");  // two bytes
    std::string line1;
    for (int i = 0; i < 30; ++i)
        line1 += hangul;  // 60 bytes, the space makes 61 of the 61 kept
    host.fields[159] = line1;
    host.fields[160] = hangul;
    // Joined, the lines make 60 + 1 + 2 = 63 bytes, two more than are kept, so the second line
    // must vanish whole.
    screens.RunCommand(227);
    ASSERT_EQ(host.sent.size(), 1u);
    const char* address = reinterpret_cast<const char*>(&host.sent[0][1 + 78]);
    EXPECT_EQ(std::string(address), line1 + " ") << "the half character is left out";
}

TEST_F(AccountTest, ClassAndSexButtons)
{
    // 221 picks the man's code and 222 the woman's: 3 becomes 2, 4 stays 4, then 4 becomes 5.
    screens.SetClassCode(3);
    screens.RunCommand(221);
    EXPECT_EQ(screens.GetClassCode(), 2);
    screens.SetClassCode(4);
    screens.RunCommand(221);
    EXPECT_EQ(screens.GetClassCode(), 4);
    screens.RunCommand(222);
    EXPECT_EQ(screens.GetClassCode(), 5);
    // Changing the class keeps the sex: from 5, a woman, the first class gives 1 and not 0.
    screens.RunCommand(218);
    EXPECT_EQ(screens.GetClassCode(), 1);
    screens.RunCommand(223);  // hair: ignored
    EXPECT_EQ(screens.GetClassCode(), 1);
}

}  // namespace
