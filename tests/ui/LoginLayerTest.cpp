// The login layer on a headless game screen: its first frame, the return to the
// title, the masked-field focus and the composer's password mode, Tab and Enter,
// the already-connected window and the login cursor's frames.
#include "platform/Imm.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/text/KeyComb.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/LoginLayer.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>
#include <ostream>
#include <string>

using namespace uitest;

namespace {

// Each scan code is both the index set in g_anKeyDown and the value stored in g_nLastKey.
constexpr int kScanTab = 15;
constexpr int kScanEnter = 28;

// Shared setup for the layer tests. SetUp builds the layer but runs no frame, and the windows
// exist only after a first Run, so a test calls Frame() before it looks up a window or a field.
class LoginLayerTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        StartText();
        // The key table points at the globals that Press writes. TearDown detaches it again with
        // ClearKeyTable.
        SetKeyTable(g_anKeyDown, &g_nLastKey);
        ResetKeys();
        g_nJoinState = 0;
        g_bOperator = 0;
        m_layer = std::make_unique<CLoginLayer>(m_screen.get());
    }
    void TearDown() override
    {
        // The layer was built on m_screen, so it goes before the base class takes its own setup
        // down.
        m_layer.reset();
        ResetKeys();
        // The composer's mode lives outside the layer, so a test that ends on a masked field would
        // otherwise hand password mode to the next one.
        platform::SetImePasswordMode(false);
        ClearKeyTable();
        ToolkitTest::TearDown();
    }
    static void ResetKeys()
    {
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        g_nLastKey = 0;
    }
    // Marks a key as down for the next Frame() only, since Frame() clears the keys after running.
    // Holding a key over several frames takes one Press before each of them.
    static void Press(int scanCode)
    {
        g_anKeyDown[scanCode] = 1;
        g_nLastKey = scanCode;
    }
    // One frame of the layer, keys released after it as the view does.
    int Frame()
    {
        // The result is kept because the keys may be cleared only after Run has seen them. It is 1
        // on the account screens and 0 in the game.
        int result = m_layer->Run();
        ResetKeys();
        return result;
    }
    // Gives null instead of crashing when the window does not exist, which is the case before the
    // first frame and right after a Reset.
    CWndBase* Field(int window, int field)
    {
        CWndBase* w = m_layer->FindWindow(window);
        return w ? w->FindChild(field) : nullptr;
    }

    std::unique_ptr<CLoginLayer> m_layer;
};

TEST_F(LoginLayerTest, TheFirstFrameBuildsOneWindowPerIdOpensTheTitleAndFocusesTheLogIn)
{
    EXPECT_EQ(Frame(), 1);
    EXPECT_EQ(m_layer->GetRoot().GetChildCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(m_layer->GetRoot().GetChild(i)->GetId(), kAccountWindowOrder[i]);
    // Only "not closed" is checked, so it does not matter whether the title is still opening or
    // already open.
    EXPECT_NE(m_layer->FindWindow(kWndTitle)->GetState(), kWndClosed);
    EXPECT_EQ(m_layer->FindWindow(kWndLogin)->GetState(), kWndClosed);
    // The log-in window holds the focus although it is still closed.
    EXPECT_EQ(g_InputFocus.GetFocus(), m_layer->FindWindow(kWndLogin));
    // The log-in window itself has the focus: typed characters are dropped.
    EXPECT_EQ(g_bLoginKeysBlocked, 1);
    EXPECT_EQ(g_bLoginCursor, 1);
}

TEST_F(LoginLayerTest, ThreeResetsLeaveTenWindowsAndNothingPointingIntoTheOldOnes)
{
    Frame();
    for (int round = 0; round < 3; ++round) {
        // Looked up anew in each round, because Reset destroys the windows and the pointer from
        // the round before is dead.
        CWndBase* password = Field(kWndLogin, kFieldLoginPassword);
        ASSERT_NE(password, nullptr);
        g_InputFocus.SetFocus(password);
        // Focus and default focus both point into the window about to be freed, so the checks
        // after Reset prove that each is cleared on its own account.
        g_InputFocus.SetDefaultFocus(password);
        // Shows that the text layer really types into the field before the Reset. Without this the
        // later check on its buffer would prove nothing.
        ASSERT_EQ(g_pTextLayer->GetInputBuffer(), password->GetEditBuffer());
        std::strcpy(password->GetEditBuffer(), "secret1");
        g_bOperator = 1;
        m_layer->Reset(m_screen.get());
        EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
        EXPECT_EQ(g_InputFocus.GetDefaultFocus(), nullptr);
        // Reset only empties the root. The next frame builds the ten windows again.
        EXPECT_EQ(m_layer->GetRoot().GetChildCount(), 0);
        EXPECT_EQ(g_bOperator, 0) << "the operator flag goes with the account";
        // The text layer types into a buffer of its own, not into the freed field.
        ASSERT_NE(g_pTextLayer->GetInputBuffer(), nullptr);
        EXPECT_STREQ(g_pTextLayer->GetInputBuffer(), "");
        Frame();
        EXPECT_EQ(m_layer->GetRoot().GetChildCount(), 10);
        EXPECT_EQ(g_InputFocus.GetFocus(), m_layer->FindWindow(kWndLogin));
    }
}

struct FocusCase {
    int window;
    int field;  // 0: the window itself
    // 0 when no masked field has the focus, otherwise 1 to 6. Two fields of different windows
    // share 6, so the number alone does not tell the window.
    int expected;
};

void PrintTo(const FocusCase& c, std::ostream* os) { *os << c.window << "/" << c.field << " -> " << c.expected; }

class FocusedPasswordField : public LoginLayerTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusedPasswordField, NumbersTheMaskedFieldAndPutsTheComposerInPasswordMode)
{
    const FocusCase& c = GetParam();
    Frame();
    CWndBase* target = c.field ? Field(c.window, c.field) : m_layer->FindWindow(c.window);
    ASSERT_NE(target, nullptr);
    // The target's window was never opened, so the number depends on the focus and not on the
    // window's state.
    g_InputFocus.SetFocus(target);
    ASSERT_EQ(g_InputFocus.GetFocus(), target);
    EXPECT_EQ(m_layer->GetFocusedPasswordField(), c.expected);
    // The number follows the focus at once, but the composer's mode changes only when the layer
    // runs.
    Frame();
    EXPECT_EQ(platform::ImePasswordMode(), c.expected != 0);
    // In the game no field counts, and the composer leaves password mode.
    m_layer->SetLoginState(kLoginInGame);
    // The focus has not moved since the check above; the login state alone turns the number to 0.
    EXPECT_EQ(m_layer->GetFocusedPasswordField(), 0);
    // Run returns 0 here but must still take the composer out of password mode, or typing in the
    // game would stay in it.
    EXPECT_EQ(Frame(), 0);
    EXPECT_FALSE(platform::ImePasswordMode());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FocusedPasswordField,
    ::testing::Values(FocusCase{kWndLogin, kFieldLoginId, 0}, FocusCase{kWndLogin, kFieldLoginPassword, 1},
                      FocusCase{kWndLogin, 0, 0}, FocusCase{kWndSignUp, kFieldSignUpId, 0},
                      FocusCase{kWndSignUp, kFieldSignUpPassword, 2}, FocusCase{kWndSignUp, kFieldSignUpPasswordAgain, 3},
                      FocusCase{kWndSignUp, kFieldSignUpEmail, 0}, FocusCase{kWndPasswordChange, kFieldPwResident, 0},
                      FocusCase{kWndPasswordChange, kFieldPwCurrent, 4}, FocusCase{kWndPasswordChange, kFieldPwNew, 5},
                      FocusCase{kWndPasswordChange, kFieldPwNewAgain, 6}, FocusCase{kWndCharReset, kFieldResetResident, 0},
                      FocusCase{kWndCharReset, kFieldResetPassword, 6}, FocusCase{kWndNewChar, kFieldCharName, 0}),
    [](const ::testing::TestParamInfo<FocusCase>& info) {
        // Test names must be unique and may hold only letters, digits and underscores. The word
        // between the two numbers keeps pairs such as 1/23 and 12/3 apart.
        return "Window" + std::to_string(info.param.window) + "Field" + std::to_string(info.param.field);
    });

TEST_F(LoginLayerTest, AFieldOfAnotherWindowWithAPasswordIdIsNoPasswordField)
{
    Frame();
    // An in-game window may use the same id.
    CWndContainer other(144, "data\\win.slr", 0, 0, 0, 698);
    CPasswordBox* stray = other.Add(std::make_unique<CPasswordBox>(149, &other, 5, 25, 0, 0, 60, 12, 9, 50, 10, 206));
    g_InputFocus.SetFocus(stray);
    ASSERT_EQ(g_InputFocus.GetFocus(), stray);
    EXPECT_EQ(m_layer->GetFocusedPasswordField(), 0);
    // The stray field dies with its local window at the end of the test, before TearDown runs, so
    // the focus has to let go of it and its buffer first.
    g_InputFocus.ReleaseWindow(stray, stray->GetEditBuffer());
}

TEST_F(LoginLayerTest, TabFromTheLastSignUpFieldGoesToTheFirstAndEmptiesIt)
{
    Frame();
    CWndBase* first = Field(kWndSignUp, kFieldSignUpId);
    CWndBase* last = Field(kWndSignUp, kFieldSignUpEmail);
    // Text left in the first field, so that finding it empty later shows that the Tab cleared it.
    std::strcpy(first->GetEditBuffer(), "typed");
    g_InputFocus.SetFocus(last);
    Press(kScanTab);
    Frame();
    EXPECT_EQ(g_InputFocus.GetFocus(), first);
    EXPECT_STREQ(first->GetEditBuffer(), "");
    // A held Tab moves once; the next press moves on to the password.
    Press(kScanTab);
    Frame();
    EXPECT_EQ(g_InputFocus.GetFocus(), first);
    // A frame with Tab up. Without it the next press would count as the same held key and the
    // focus would stay on the first field.
    Frame();
    Press(kScanTab);
    Frame();
    EXPECT_EQ(g_InputFocus.GetFocus(), Field(kWndSignUp, kFieldSignUpPassword));
}

struct FirstFieldCase {
    const char* name;
    int command;  // opens the window and focuses its first field
    int window, field;
    int bytes;  // the field's limit less one
};

void PrintTo(const FirstFieldCase& c, std::ostream* os) { *os << c.name; }

class FirstFieldLimit : public LoginLayerTest, public ::testing::WithParamInterface<FirstFieldCase> {};

// The first field typed into starts the text layer's input, which would take 79
// bytes; the field's limit holds from the start.
TEST_P(FirstFieldLimit, HoldsFromTheFrameThatStartsTheInput)
{
    const FirstFieldCase& c = GetParam();
    Frame();
    // Input must not be running yet, since the case under test is the frame that starts it.
    ASSERT_FALSE(g_pTextLayer->IsInputActive());
    // The command is only queued here; the next frame carries it out, opens the window and starts
    // the input.
    g_CommandQueue.PushCommand(c.command);
    Frame();
    CWndBase* field = Field(c.window, c.field);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(g_InputFocus.GetFocus(), field);
    ASSERT_TRUE(g_pTextLayer->IsInputActive());
    EXPECT_EQ(g_pTextLayer->GetMaxLength(), c.bytes);
    // Twenty characters exceed the largest limit in the table, 14. If the text layer's 79 applied,
    // all twenty would land in the field.
    for (int i = 0; i < 20; ++i)
        g_pTextLayer->OnChar('7', "7", 0);
    EXPECT_EQ(std::strlen(field->GetEditBuffer()), static_cast<size_t>(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(Windows, FirstFieldLimit,
                         ::testing::Values(FirstFieldCase{"LogInId", 203, kWndLogin, kFieldLoginId, 10},
                                           FirstFieldCase{"SignUpId", 204, kWndSignUp, kFieldSignUpId, 10},
                                           FirstFieldCase{"PasswordChangeResident", 211, kWndPasswordChange,
                                                          kFieldPwResident, 14}),
                         [](const ::testing::TestParamInfo<FirstFieldCase>& info) { return info.param.name; });

TEST_F(LoginLayerTest, WhileTheErrorWindowIsOpenEnterClosesItAndTabDoesNothing)
{
    Frame();
    CWndBase* id = Field(kWndLogin, kFieldLoginId);
    g_InputFocus.SetFocus(id);
    CWndBase* error = m_layer->FindWindow(kWndErrorMessage);
    // One frame takes the window from opening to open, and the keys are pressed only after that.
    error->SetState(kWndOpening);
    Frame();
    ASSERT_EQ(error->GetState(), kWndOpen);
    Press(kScanTab);
    Frame();
    EXPECT_EQ(g_InputFocus.GetFocus(), id) << "Tab is inert over the error";
    // Typed characters are blocked too, even though an edit field has the focus.
    EXPECT_EQ(g_bLoginKeysBlocked, 1);
    Press(kScanEnter);
    Frame();
    // Closing and closed both pass, as Enter may only have started the closing.
    EXPECT_NE(error->GetState(), kWndOpen);
    EXPECT_EQ(g_InputFocus.GetFocus(), id) << "the focus stays where it was";
}

struct WindowStateCase {
    const char* name;
    int loginState;
    bool opens;
};

void PrintTo(const WindowStateCase& c, std::ostream* os) { *os << c.name; }

class AlreadyConnectedWindow : public LoginLayerTest, public ::testing::WithParamInterface<WindowStateCase> {};

TEST_P(AlreadyConnectedWindow, OpensOnTheAccountScreensAndWhileEnteringButNotInTheWorld)
{
    Frame();
    m_layer->SetLoginState(GetParam().loginState);
    m_layer->SetWindowState(kWndCharCut, kWndOpening);
    // Read with no frame in between, so an accepted request still shows as opening. In the world
    // the request is refused and the window stays closed.
    EXPECT_EQ(m_layer->FindWindow(kWndCharCut)->GetState(), GetParam().opens ? kWndOpening : kWndClosed);
}

INSTANTIATE_TEST_SUITE_P(States, AlreadyConnectedWindow,
                         ::testing::Values(WindowStateCase{"AccountScreens", kLoginAccountScreens, true},
                                           WindowStateCase{"Entering", kLoginEntering, true},
                                           WindowStateCase{"InGame", kLoginInGame, false}),
                         [](const ::testing::TestParamInfo<WindowStateCase>& info) { return info.param.name; });

TEST_F(LoginLayerTest, TheLoginCursorRisesToFourteenThenCyclesBetweenFourAndFourteen)
{
    // Without the cursor pictures nothing is drawn, but the frames still run.
    Frame();
    std::vector<int> shown;
    for (int i = 0; i < 40; ++i) {
        // Read before the draw, because each DrawMouseCursor call moves the frame on, with or
        // without pictures.
        shown.push_back(m_layer->GetCursorFrame());
        m_layer->DrawMouseCursor();
    }
    // The 40 values are 1 to 14 (14 values), 14 down to 4 (11, making 25), 5 to 14 (10, making
    // 35), then 14 down to 10. The top frame shows twice at each turn, the bottom frame 4 only
    // once.
    std::vector<int> expected;
    for (int f = 1; f <= 14; ++f) expected.push_back(f);
    for (int f = 14; f >= 4; --f) expected.push_back(f);
    for (int f = 5; f <= 14; ++f) expected.push_back(f);
    for (int f = 14; expected.size() < 40; --f) expected.push_back(f);
    EXPECT_EQ(shown, expected);
    // In the world the login cursor is gone.
    m_layer->SetLoginState(kLoginInGame);
    // The flag is updated by the layer's run, not by SetLoginState alone.
    Frame();
    EXPECT_EQ(g_bLoginCursor, 0);
}

TEST(OperatorFlag, FollowsTheGradeBothWays)
{
    const struct {
        int grade;
        int expected;
    } cases[] = {{70, 1}, {0, 0}, {0x7FFF, 1}, {69, 0}, {-1, 0}, {71, 1}, {-32768, 0}};
    for (const auto& c : cases) {
        // The grade is a signed 16-bit number, low byte first: 70 is stored as 46 00 and -1 as FF
        // FF. Read as unsigned, -1 would be 65535 and wrongly set the flag.
        g_abyAccountRecord[193] = static_cast<BYTE>(c.grade & 0xFF);
        g_abyAccountRecord[194] = static_cast<BYTE>((c.grade >> 8) & 0xFF);
        SetOperatorFromGrade();
        EXPECT_EQ(g_bOperator, c.expected) << "grade " << c.grade;
    }
    // This test has no fixture, so it puts the shared record and flag back itself.
    std::memset(g_abyAccountRecord, 0, kAccountRecordSize);
    g_bOperator = 0;
}

struct CopyCase {
    const char* name;
    const char* text;
    // Size of the destination including the closing zero, so at most size - 1 bytes of text fit.
    size_t size;
    const char* expected;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class FieldCopy : public ::testing::TestWithParam<CopyCase> {};

// With size 4 there is room for three bytes: C7 D1 fits, B1 would be half a character and is
// dropped, leaving two. A lead byte that ends the source itself is kept, since the cut did not
// split it.
TEST_P(FieldCopy, TakesAtMostSizeLessOneBytesAndNeverHalfACharacter)
{
    const CopyCase& c = GetParam();
    char out[16];
    // The filler makes unwritten bytes visible. The largest size used is 12, so out[c.size] stays
    // inside the 16 bytes.
    std::memset(out, 'x', sizeof out);
    CopyFieldText(c.text, out, c.size);
    EXPECT_STREQ(out, c.expected);
    // The rest of the destination must be zeroed, not just terminated: for "tester" with size 12,
    // bytes 6 to 11 are 0 and byte 12 is still 'x'.
    for (size_t i = std::strlen(out); i < c.size; ++i)
        EXPECT_EQ(out[i], 0) << "byte " << i << " of the copy";
    EXPECT_EQ(out[c.size], 'x') << "nothing written past the copy";
}

// "\xC7\xD1\xB1\xDB" is two Hangul characters in CP949.
INSTANTIATE_TEST_SUITE_P(
    Texts, FieldCopy,
    ::testing::Values(CopyCase{"Fits", "tester", 12, "tester"}, CopyCase{"CutAscii", "abcdefghijkl", 10, "abcdefghi"},
                      CopyCase{"Null", nullptr, 10, ""},
                      CopyCase{"HangulFits", "\xC7\xD1\xB1\xDB", 5, "\xC7\xD1\xB1\xDB"},
                      CopyCase{"HangulNotSplit", "\xC7\xD1\xB1\xDB", 4, "\xC7\xD1"},
                      CopyCase{"MixedNotSplit", "a\xC7\xD1\xB1\xDB", 5, "a\xC7\xD1"},
                      CopyCase{"LoneLeadByteAtTheEnd", "ab\xC7", 10, "ab\xC7"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

}  // namespace
