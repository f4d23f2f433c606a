// The UI command dispatcher: the discard rules, commands that post commands,
// the chat switches, windows no code makes, and the money windows' amounts.
#include "tests/ingame/GameUiTestUtil.h"

#include "client/shell/Dunmark.h"
#include "client/ui/Button.h"
#include "client/ui/EditWnd.h"

#include <cstring>

using uitest::GameUiTest;

namespace {

// A money window's amount field as the money windows make it: its text can be set.
class AmountEdit : public CEditBox {
public:
    explicit AmountEdit(int id, CWndBase* parent) : CEditBox(id, parent, 42, 33, 0, 0, 71, 18, 11, 0) {}
    void SetText(const char* text) override
    {
        // The whole buffer is zeroed first and the copy stops one byte short of its end, so the
        // text is always terminated and nothing of a longer earlier amount stays behind it.
        std::memset(m_szEdit, 0, sizeof m_szEdit);
        std::strncpy(m_szEdit, text, sizeof m_szEdit - 1);
    }
    void Clear() override { std::memset(m_szEdit, 0, sizeof m_szEdit); }
};

// Adds an amount field to the money window and one to the stake window, so that amount commands
// have a text to read and rewrite. The helpers below reach these fields by window and child id.
class UiDispatchTest : public GameUiTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first: the lookups below go through m_ui.
        GameUiTest::SetUp();
        for (auto [window, edit] : {std::pair{kWndMoney, kChildMoneyEdit}, std::pair{kWndStake, kChildStakeEdit}}) {
            CWndBase* w = m_ui->FindWindow(window);
            // A fatal failure in SetUp keeps the test body from running, so the tests can use both
            // windows without checking them again.
            ASSERT_NE(w, nullptr);
            w->AddChild(std::make_unique<AmountEdit>(edit, w));
        }
    }
    // Nothing is checked for null here: pass only a window that exists and a child it holds, such
    // as the two pairs added in SetUp.
    CWndBase* Edit(int window, int edit) { return m_ui->FindWindow(window)->FindChild(edit); }
    // Returns a copy, so a comparison goes by content and an earlier result survives a later
    // change of the field.
    std::string Text(int window, int edit) { return Edit(window, edit)->GetEditBuffer(); }
    void SetMoney(int money) { m_me.GetRecord()->SetI32(kRecMoney, money); }
};

TEST_F(UiDispatchTest, ACommandPostedDuringTheDispatchRunsInTheSameDispatch)
{
    Run({189});
    EXPECT_TRUE(Open(kWndInvenMale)) << "189 posts 301, which toggles the own inventory";
    // An empty queue pops -1. The posted 301 was therefore used up by the same Run and is not
    // waiting for the next one.
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
    m_me.GetRecord()->SetI16(kRecClassCode, 3);
    Run({189});
    EXPECT_TRUE(Open(kWndInvenFemale)) << "an odd class code has the female inventory";
}

TEST_F(UiDispatchTest, DiscardedCommandsTakeTheirValuesWithThem)
{
    g_bScriptUiLock = 1;
    // 34 takes the 301 after it, 36 takes 182 and 301, and 35 takes 189. The pop below finds the
    // queue empty, so neither a command nor a value is left to run once the lock is off.
    Run({75, 19, 34, 301, 36, 182, 301, 35, 189, 147});
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
    EXPECT_FALSE(Open(kWndInvenMale));
    EXPECT_FALSE(Open(kWndQuit));
    g_bScriptUiLock = 0;
    Run({301});
    EXPECT_TRUE(Open(kWndInvenMale)) << "commands run again once the lock is off";
}

TEST_F(UiDispatchTest, CommandsWithValuesTakeThemWhenTheirWindowIsMissing)
{
    // 34 and 35 take one value, 36 two: the 301s here are values, never commands.
    Run({34, 301, 35, 301, 36, 301, 301});
    EXPECT_FALSE(Open(kWndInvenMale));
    // The number of toggles shows how many values 36 took. With both 301s taken, only the one
    // posted by 189 toggles the inventory and it ends open; had 36 taken one, the other 301 would
    // open it and 189 would shut it again.
    Run({36, 301, 301, 189});
    EXPECT_TRUE(Open(kWndInvenMale)) << "the command after the values runs";
}

TEST_F(UiDispatchTest, StepsOnMissingWindowsAreSkippedTheRestRuns)
{
    Run({16});
    EXPECT_EQ(m_ui->FindWindow(kWndInvenMale)->IsLocked(), 1) << "windows 35 and 37-40 do not exist";
    Run({301});
    EXPECT_FALSE(Open(kWndInvenMale)) << "a locked window keeps its state";
    // 30 undoes the lock set by 16 before 301 is reached, so the order within the list matters.
    Run({30, 301});
    EXPECT_TRUE(Open(kWndInvenMale));
    Run({42, 68, 8});
    EXPECT_EQ(LastNotice(), StringText(66));
}

TEST_F(UiDispatchTest, ChatSwitchSwapsTheTwoChatWindows)
{
    ASSERT_TRUE(Open(kWndChat));
    ASSERT_FALSE(Open(kWndChatMain));
    // Both tab flags start opposite to the values expected at the end, so the last checks cannot
    // pass on untouched flags.
    m_ui->m_bTabGeneral = 0;
    m_ui->m_bTabWhisper = 1;
    Run({193});
    EXPECT_FALSE(Open(kWndChat));
    EXPECT_TRUE(Open(kWndChatMain));
    EXPECT_EQ(m_layer->IsChatMode(), 1);
    Run({193});
    EXPECT_TRUE(Open(kWndChat));
    EXPECT_FALSE(Open(kWndChatMain));
    EXPECT_EQ(m_layer->IsChatMode(), 0);
    EXPECT_EQ(m_ui->m_bTabGeneral, 1) << "the 149 that 193 posts ran in the same dispatch";
    EXPECT_EQ(m_ui->m_bTabWhisper, 0);
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
}

TEST_F(UiDispatchTest, EnterOpensTheChatWindowThenSendsFromIt)
{
    // The chat window must not be open at the start, because 29 does different things by state:
    // here it opens the window and gives it the focus, and the second 29 finds it focused and
    // sends.
    m_ui->SetWindowState(kWndChat, kWndClosing);
    Run({29});
    EXPECT_TRUE(Open(kWndChat));
    EXPECT_EQ(g_InputFocus.GetFocus(), m_ui->FindWindow(kWndChat));
    EXPECT_EQ(m_layer->IsChatMode(), 1);
    Run({29});
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr) << "the line went out and the focus is gone";
    EXPECT_EQ(m_layer->IsChatMode(), 0);
}

TEST_F(UiDispatchTest, EnterInTheChatMainWindowRestartsTheOverlay)
{
    Run({193});
    ASSERT_TRUE(Open(kWndChatMain));
    g_InputFocus.SetFocus(m_ui->FindWindow(kWndChatMain));
    // The three values start away from their expected results, so each check shows a real change.
    // Scroll and new-line mark go back to 0, but the notice count goes to 1.
    m_ui->m_nChatScroll = 50;
    m_ui->m_wChatNewLine = 3;
    m_ui->m_wNoticeCount = 5;
    Run({29});
    EXPECT_EQ(m_ui->m_nChatScroll, 0);
    EXPECT_EQ(m_ui->m_wChatNewLine, 0);
    EXPECT_EQ(m_ui->m_wNoticeCount, 1);
}

struct AmountCase {
    // Becomes part of the test's name, so it must be unique in its list and hold only letters,
    // digits and underscores.
    const char* name;
    int command;
    const char* text;
    int money;
    // The field's exact text after the command, compared as a string and not as a number.
    const char* after;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

// The fixture already is a gtest test, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class AmountTest : public UiDispatchTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(AmountTest, PlusAndMinusClampTheAmount)
{
    const AmountCase& c = GetParam();
    const bool stake = c.command == 319 || c.command == 320;
    const int window = stake ? kWndStake : kWndMoney;
    const int edit = stake ? kChildStakeEdit : kChildMoneyEdit;
    // The window has to be open and the money above zero before the command runs, otherwise the
    // amount stays as it is.
    m_ui->OpenWindow(window);
    SetMoney(c.money);
    Edit(window, edit)->SetText(c.text);
    Run({c.command});
    EXPECT_EQ(Text(window, edit), c.after);
}

// A step is 1000. For 304, 29500 becomes 30500 and is cut to 30000 if the money is 40000, but with
// 30000 the step is refused and 29500 stays. For 305, 31500 becomes 30500 and is cut to 30000,
// while 500 stays since the step would go below zero. The stake has no cut at 30000, and its limit
// looks at the amount before the step: 99500 may reach 100500, 100000 may not grow.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountTest,
    ::testing::Values(AmountCase{"PlusUpTo30000", 304, "29500", 40000, "30000"},
                      AmountCase{"PlusNotAboveTheMoney", 304, "29500", 30000, "29500"},
                      AmountCase{"PlusFromEmpty", 304, "", 5000, "1000"},
                      AmountCase{"PlusLongDigits", 304, "99999999999999", 40000, "30000"},
                      AmountCase{"MinusKeepsAboveZero", 305, "500", 40000, "500"},
                      AmountCase{"MinusFrom31500", 305, "31500", 40000, "30000"},
                      AmountCase{"MinusNegativeBecomesZero", 305, "-20", 40000, "0"},
                      AmountCase{"StakePlusRefusedAt100000", 319, "100000", 500000, "100000"},
                      AmountCase{"StakePlusAbove30000", 319, "99500", 500000, "100500"},
                      AmountCase{"StakeMinus", 320, "45000", 500000, "44000"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDispatchTest, AmountsChangeOnlyInAnOpenWindowWithMoney)
{
    // The money would allow the step, so the closed window is the only reason for the first
    // refusal; further down the window is open and the missing money is the only reason.
    SetMoney(40000);
    Edit(kWndMoney, kChildMoneyEdit)->SetText("5000");
    Run({304});
    EXPECT_EQ(Text(kWndMoney, kChildMoneyEdit), "5000") << "window closed";
    m_ui->OpenWindow(kWndMoney);
    SetMoney(0);
    Run({304});
    EXPECT_EQ(Text(kWndMoney, kChildMoneyEdit), "5000") << "no money";
}

struct TakeCase {
    const char* name;
    const char* text;
    // The string number of the expected notice, looked up with StringText.
    int notice;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const TakeCase& c, std::ostream* os) { *os << c.name; }

class TakeMoneyTest : public UiDispatchTest, public ::testing::WithParamInterface<TakeCase> {};

TEST_P(TakeMoneyTest, RefusalsKeepTheWindowOpen)
{
    const TakeCase& c = GetParam();
    SetMoney(40000);
    m_ui->OpenWindow(kWndMoney);
    Edit(kWndMoney, kChildMoneyEdit)->SetText(c.text);
    Run({306});
    EXPECT_EQ(LastNotice(), StringText(c.notice));
    // Exactly one line: a refused amount stops at its first failed check and gives no second
    // notice.
    EXPECT_EQ(g_NoticeList.GetLineCount(), 1);
    EXPECT_TRUE(Open(kWndMoney));
    EXPECT_EQ(g_bMoneyOnCursor, 0);
    EXPECT_FALSE(Open(kWndInvenMale)) << "nothing more happens";
}

// Empty text and text without a number share notice 158. The last case is too large because the
// test sets the money to 40000.
INSTANTIATE_TEST_SUITE_P(Refusals, TakeMoneyTest,
                         ::testing::Values(TakeCase{"Empty", "", 158}, TakeCase{"NotANumber", "abc", 158},
                                           TakeCase{"Negative", "-5", 177}, TakeCase{"AboveTheMoney", "50000", 178}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiDispatchTest, TakingMoneyClosesTheWindowAndTogglesTheInventory)
{
    SetMoney(40000);
    m_ui->OpenWindow(kWndMoney);
    Edit(kWndMoney, kChildMoneyEdit)->SetText("700");
    Run({306});
    EXPECT_EQ(g_NoticeList.GetLineCount(), 0);
    EXPECT_EQ(g_bMoneyOnCursor, 1);
    EXPECT_FALSE(Open(kWndMoney));
    EXPECT_TRUE(Open(kWndInvenMale)) << "306 posts 301";
}

TEST_F(UiDispatchTest, WantedWindowButtonsClose)
{
    m_ui->OpenWindow(kWndWanted);
    Run({229});
    EXPECT_FALSE(Open(kWndWanted));
    // Opened again so that 230 has a window to close; without this the second check would pass on
    // the work of 229.
    m_ui->OpenWindow(kWndWanted);
    Run({230});
    EXPECT_FALSE(Open(kWndWanted));
}

TEST_F(UiDispatchTest, CloseAllLeavesTheHudAndTheChatWindow)
{
    for (int id : {kWndCabinet, kWndMarket, kWndBank, kWndWanted})
        m_ui->OpenWindow(id);
    ASSERT_TRUE(m_ui->IsAnyWindowOpen());
    Run({238});
    // False although the HUD and the chat window are still open: those two do not count for
    // IsAnyWindowOpen.
    EXPECT_FALSE(m_ui->IsAnyWindowOpen());
    EXPECT_TRUE(Open(kWndHud));
    EXPECT_TRUE(Open(kWndChat));
}

TEST_F(UiDispatchTest, DeadOrInBattleTheInventoryStaysShut)
{
    m_layer->SetDead(1);
    Run({301, 345, 191});
    EXPECT_FALSE(Open(kWndInvenMale));
    EXPECT_FALSE(Open(kWndMainOption));
    m_layer->SetDead(0);
    // The same 191 now opens its window, which shows that the dead state was what held it back.
    Run({191});
    EXPECT_TRUE(Open(kWndMainOption));
}

TEST_F(UiDispatchTest, SavingTheOptionsRemovesRepeatedNames)
{
    CWndBase* options = m_ui->FindWindow(kWndOptions);
    // The first of equal names stays and later ones are blanked in place: entry 2 repeats entry 0
    // and entry 5 repeats entry 1. Nothing moves up, so "C" keeps entry 4.
    const char* names[6] = {"A", "B", "A", "", "C", "B"};
    for (int i = 0; i < 6; ++i) {
        CWndBase* edit = options->FindChild(kChildOptionName0 + i);
        ASSERT_NE(edit, nullptr);
        edit->SetText(names[i]);
    }
    Run({179});
    // The names lie 12 bytes apart, and the string comparison needs each to end in a zero within
    // its entry.
    const BYTE* block = m_me.GetExtraBlock() + kBlockOptionTexts;
    const char* expected[6] = {"A", "B", "", "", "C", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(block + 12 * i), expected[i]) << "name " << i;
}

TEST_F(UiDispatchTest, QualityCommandsLeaveAFullQualityAlone)
{
    m_me.GetRecord()->SetI32(kRecStrength, 100);
    Run({321});
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
}

}  // namespace

namespace {

TEST_F(UiDispatchTest, AChatPacketPassesThePlaceholderProfileWindow)
{
    CWndBase* profile = m_ui->FindWindow(kWndProfile);
    ASSERT_NE(profile, nullptr);
    m_ui->OpenWindow(kWndProfile);
    // The sender's name starts at byte 2 and the text at byte 17, with byte 15 set to the text's
    // five bytes. The initialiser zeroes the rest, so the name and the 22 bytes up to the end of
    // "hello" are followed by a zero.
    BYTE packet[17 + 6] = {1, 0, 'B', 'o', 'b'};
    packet[14] = 0;
    packet[15] = 5;
    std::memcpy(packet + 17, "hello", 5);
    EXPECT_EQ(profile->OnChatPacket(packet), 0) << "a stand-in takes no packet";
    m_ui->ShowChatPacket(packet);
    char** lines = m_ui->FindWindow(kWndChat)->GetLines();
    ASSERT_NE(lines, nullptr);
    EXPECT_NE(std::string(lines[1]).find("hello"), std::string::npos) << "the chat window shows it";
}

}  // namespace

namespace {

TEST_F(UiDispatchTest, QualityButtonsLightWhenTheExperienceCoversTheRaise)
{
    CWndBase* window = m_ui->FindWindow(kWndQualityUp);
    std::vector<CImgButton*> buttons;
    for (int i = 0; i < 6; ++i) {
        auto* button = dynamic_cast<CImgButton*>(window->FindChild(339 + i));
        ASSERT_NE(button, nullptr);
        // Each button starts disabled, so a normal look later can only come from
        // UpdateQualityButtons.
        button->SetButtonState(kButtonDisabled);
        buttons.push_back(button);
    }
    m_ui->OpenWindow(kWndQualityUp);
    // A value of 10 prices the next point from the level table's row 11.
    const int32_t saved = g_anExpUpTable[11][1];
    g_anExpUpTable[11][1] = 500;
    m_me.GetRecord()->SetI32(kRecStrength, 10);
    m_me.GetRecord()->SetI32(kRecDexterity, 10);
    m_me.GetRecord()->SetI32(kRecWisdom, 4000);  // off the table: prices nothing
    // One point short of the price of 500; the second round has exactly 500, which is enough.
    m_me.GetRecord()->SetI32(kRecExperience, 499);
    m_ui->UpdateQualityButtons();
    EXPECT_EQ(buttons[0]->GetButtonState(), kButtonDisabled);
    m_me.GetRecord()->SetI32(kRecExperience, 500);
    m_ui->UpdateQualityButtons();
    EXPECT_EQ(buttons[0]->GetButtonState(), kButtonNormal) << "strength: a warrior's grade 1";
    // Each quality is priced by itself: 500 lights both buttons although it would pay for only one
    // raise.
    EXPECT_EQ(buttons[1]->GetButtonState(), kButtonNormal) << "dexterity: grade 1 as well";
    EXPECT_EQ(buttons[3]->GetButtonState(), kButtonDisabled) << "wisdom off the table";
    g_anExpUpTable[11][1] = saved;
}

}  // namespace

namespace {

TEST_F(UiDispatchTest, NpcWindowsOpenAndCloseByTheirCommands)
{
    Run({70});
    EXPECT_TRUE(Open(kWndMarket));
    EXPECT_EQ(m_ui->m_nMarketCell, -1);
    Run({71});
    EXPECT_FALSE(Open(kWndMarket));
    EXPECT_EQ(m_layer->GetShopSelector(0), 0) << "closing the market clears both shop flags";
    Run({366});
    EXPECT_TRUE(Open(kWndSkillTrain));
    Run({200});
    EXPECT_EQ(m_ui->m_nSkillTrainKind, 141);
    // 366 is a toggle: the first one opened the window, this one shuts it.
    Run({366});
    EXPECT_FALSE(Open(kWndSkillTrain));
    Run({367});
    EXPECT_TRUE(Open(kWndSmithRepair)) << "the stand-in frame reports no pane: the repair pane opens";
    Run({89});
    EXPECT_TRUE(Open(kWndRanking));
    // The ranking is already open at this point, so the check is that 89 leaves it alone while
    // dead.
    m_layer->SetDead(1);
    Run({89});
    EXPECT_TRUE(Open(kWndRanking)) << "nothing while dead";
}

}  // namespace
