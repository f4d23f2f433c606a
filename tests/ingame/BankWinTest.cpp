// The money windows: the amount boxes' clamps, the bank's slider amount and focus,
// its press band, Escape, and the bank transfers with their command 15 bytes and
// refusals (amounts of many digits included).
#include "client/ingame/BankWin.h"

#include "client/world/CharData.h"
#include "tests/ingame/GameUiTestUtil.h"

#include <climits>
#include <vector>

using uitest::GameUiTest;

namespace {

// The observer is a plain function pointer with no context argument, so the caught requests live
// in a static that outlasts each test. SetUp empties it, or one test would see the requests of
// another.
std::vector<std::vector<BYTE>>& Sent()
{
    static std::vector<std::vector<BYTE>> sent;
    return sent;
}
// Copies the bytes, so the record does not depend on how long the sender keeps its buffer.
void CatchRequest(const BYTE* data, int length) { Sent().emplace_back(data, data + length); }

class BankWinTest : public GameUiTest {
protected:
    void SetUp() override
    {
        GameUiTest::SetUp();
        auto members = uitest::InGameMembers();
        members["bankwindow.slr"] = uitest::Frames(290, 230, {0x2222});
        members["junowin.slr"] = uitest::Frames(150, 90, {0x3333});
        for (const char* b : {"pluswin.slr", "minuswin.slr", "okwin.slr", "cancelwin.slr", "depositbtn.slr",
                              "paymentbtn.slr", "windowclose.slr", "bankslide.slr", "slidebarbtn.slr"})
            members[b] = uitest::Frames(20, 14, {0x0010, 0x0020, 0x0030, 0x0040});
        // The old archive goes first. Assigning over it would build the new one, with its folder
        // made current, and only then run the old one's cleanup, which could move the current
        // folder away again.
        m_archive.reset();
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        Sent().clear();
        g_pfnRequestObserver = CatchRequest;
    }
    void TearDown() override
    {
        // Unhooked before the base class takes the windows down, so nothing sent during that is
        // recorded.
        g_pfnRequestObserver = nullptr;
        GameUiTest::TearDown();
    }
    // Opens a window and draws it until it stands open.
    CWndBase* OpenAndDraw(int id)
    {
        // OpenWindow only starts the opening; the state moves on as the window is drawn. Four
        // draws are the limit, so a window that never opens fails the check below instead of
        // hanging the test.
        m_ui->OpenWindow(id);
        CWndBase* w = m_ui->FindWindow(id);
        for (int i = 0; i < 4 && w->GetState() != kWndOpen; ++i)
            w->Draw(m_canvas.Target());
        EXPECT_EQ(w->GetState(), kWndOpen);
        return w;
    }
    // Null when the window under this id is of another class.
    CBankWin* Bank() { return dynamic_cast<CBankWin*>(m_ui->FindWindow(kWndBank)); }
    void SetMoney(int money, int bank)
    {
        m_me.GetRecord()->SetI32(kRecMoney, money);
        m_me.GetRecord()->SetI32(kRecBank, bank);
    }

    spritetest::Canvas m_canvas;
};

TEST_F(BankWinTest, TheWindowsAreSwappedIn)
{
    EXPECT_NE(dynamic_cast<CBankWin*>(m_ui->FindWindow(kWndBank)), nullptr);
    EXPECT_NE(dynamic_cast<CJunoWin*>(m_ui->FindWindow(kWndMoney)), nullptr);
    EXPECT_NE(dynamic_cast<CJunoWin2*>(m_ui->FindWindow(kWndStake)), nullptr);
    EXPECT_NE(dynamic_cast<CJunoEdit*>(m_ui->FindWindow(kWndMoney)->FindChild(kChildMoneyEdit)), nullptr);
    EXPECT_NE(dynamic_cast<CJunoEdit2*>(m_ui->FindWindow(kWndStake)->FindChild(kChildStakeEdit)), nullptr);
}

struct ParseCase {
    const char* name;
    const char* text;
    int value;
};
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
class ParseAmountTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseAmountTest, ReadsLikeADecimalNumberAndSaturates)
{
    EXPECT_EQ(ParseAmount(GetParam().text), GetParam().value);
}

// Reading stops at the first character that is not a digit, and text without digits gives 0.
// Values outside the int range stick to the nearer limit instead of wrapping, while the two limits
// themselves are read exactly.
INSTANTIATE_TEST_SUITE_P(
    Amounts, ParseAmountTest,
    ::testing::Values(ParseCase{"Empty", "", 0}, ParseCase{"NoDigits", "abc", 0},
                      ParseCase{"LeadingBlanksAndTail", "  \t42x7", 42}, ParseCase{"Plus", "+7", 7},
                      ParseCase{"Minus", "-5", -5}, ParseCase{"SignAlone", "-", 0},
                      ParseCase{"Largest", "2147483647", INT_MAX}, ParseCase{"ElevenDigits", "99999999999", INT_MAX},
                      ParseCase{"ManyDigits", "99999999999999999999999999", INT_MAX},
                      ParseCase{"Smallest", "-2147483648", INT_MIN},
                      ParseCase{"ElevenDigitsNegative", "-99999999999", INT_MIN}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoxCase {
    const char* name;
    int window, edit;
    const char* typed;
    const char* shown;
};
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }
class AmountBoxTest : public BankWinTest, public ::testing::WithParamInterface<BoxCase> {};

// SetText stores the text as given; the clamp is applied when the window draws. The money box caps
// at 30000 but has no lower limit, so -40 stays, and it rewrites its text as the parsed number, so
// " 12ab" becomes "12". The stake box leaves its text alone.
TEST_P(AmountBoxTest, TheNextFrameShowsTheBoxesOwnClamp)
{
    const BoxCase& c = GetParam();
    CWndBase* w = OpenAndDraw(c.window);
    CWndBase* edit = w->FindChild(c.edit);
    edit->SetText(c.typed);
    w->Draw(m_canvas.Target());
    EXPECT_STREQ(edit->GetEditBuffer(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, AmountBoxTest,
    ::testing::Values(BoxCase{"MoneyAbove30000", kWndMoney, kChildMoneyEdit, "45000", "30000"},
                      BoxCase{"MoneyKept", kWndMoney, kChildMoneyEdit, "700", "700"},
                      BoxCase{"MoneyTextAfterDigits", kWndMoney, kChildMoneyEdit, " 12ab", "12"},
                      BoxCase{"MoneyEmptyIsZero", kWndMoney, kChildMoneyEdit, "", "0"},
                      BoxCase{"MoneyNegativeKept", kWndMoney, kChildMoneyEdit, "-40", "-40"},
                      BoxCase{"MoneyManyDigits", kWndMoney, kChildMoneyEdit, "99999999999", "30000"},
                      BoxCase{"StakeAsTyped", kWndStake, kChildStakeEdit, "45000", "45000"},
                      BoxCase{"StakeTextKept", kWndStake, kChildStakeEdit, "12ab", "12ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows made here load their buttons from this test's archive.
template <class Win>
void OpenHere(Win& w, spritetest::Canvas& canvas)
{
    // These windows are not opened through the UI, so the opening state is set by hand and Draw
    // carries it on to open. A failed ASSERT here leaves only this helper, and the calling test
    // goes on.
    w.SetState(kWndOpening);
    for (int i = 0; i < 4 && w.GetState() != kWndOpen; ++i)
        w.Draw(canvas.Target());
    ASSERT_EQ(w.GetState(), kWndOpen);
}

TEST_F(BankWinTest, TheWindowsAreDrawnAtTheirPlaces)
{
    // The pictures come out in the screen's colour format: compare with the frame's own pixel.
    CBankWin bank;
    OpenHere(bank, m_canvas);
    // Clears what the opening draws left, so that each pixel checked below comes from a single
    // draw of the open window.
    m_canvas.Fill(0);
    bank.Draw(m_canvas.Target());
    const uint16_t frame = m_canvas.At(233 + 5, 93 + 5);
    EXPECT_NE(frame, 0);
    // The picture is 290 x 230 at (233, 93), so its last pixel is (522, 322).
    EXPECT_EQ(m_canvas.At(233 + 289, 93 + 229), frame) << "the far corner of the picture";
    EXPECT_EQ(m_canvas.At(233 + 291, 93 + 5), 0) << "nothing right of the picture";
    EXPECT_EQ(m_canvas.At(232, 93 + 5), 0) << "nothing left of it";
    // Samples are taken two pixels inside the 20 x 14 buttons, whose colours differ from the
    // frame's.
    EXPECT_NE(m_canvas.At(233 + 86 + 2, 93 + 168 + 2), frame) << "the deposit button";
    EXPECT_NE(m_canvas.At(233 + 26 + 2, 93 + 168 + 2), frame) << "the withdraw button";
    EXPECT_EQ(m_canvas.At(233 + 86 + 2, 93 + 168 + 2), m_canvas.At(233 + 26 + 2, 93 + 168 + 2)) << "same look";
    CJunoWin money;
    OpenHere(money, m_canvas);
    m_canvas.Fill(0);
    money.Draw(m_canvas.Target());
    // The position is read from the window, so the offsets below are relative to it. Column 60 in
    // row 5 is clear of both buttons, which start at row 30.
    const POINT at = money.GetPos();
    const uint16_t juno = m_canvas.At(at.x + 60, at.y + 5);
    EXPECT_NE(juno, 0);
    EXPECT_NE(juno, frame);
    EXPECT_NE(m_canvas.At(at.x + 9 + 2, at.y + 30 + 2), juno) << "the plus button";
    EXPECT_NE(m_canvas.At(at.x + 118 + 2, at.y + 30 + 2), juno) << "the minus button";
}

TEST_F(BankWinTest, BoxesStandAtTheirWindowPlace)
{
    CWndBase* w = OpenAndDraw(kWndMoney);
    POINT caret{};
    w->FindChild(kChildMoneyEdit)->GetCaretPos(&caret);
    EXPECT_EQ(caret.x, w->GetPos().x + 42);
    EXPECT_EQ(caret.y, w->GetPos().y + 33);
}

TEST_F(BankWinTest, EscapePostsTheCancelOrCloseCommand)
{
    for (auto [id, command] : {std::pair{kWndMoney, 307}, std::pair{kWndStake, 317}, std::pair{kWndBank, 123}}) {
        CWndBase* w = OpenAndDraw(id);
        // Escape returns the window's own id and posts exactly one command. Posted must hand over
        // just the commands since the last check, or the second window would also show the first
        // one's.
        EXPECT_EQ(w->OnEscape(), id);
        EXPECT_EQ(Posted(), std::vector<int>{command});
    }
}

TEST_F(BankWinTest, TheSliderOffersItsValueTimes5000WhileTheBankHasNoKeyboard)
{
    CBankWin* bank = Bank();
    OpenAndDraw(kWndBank);
    EXPECT_EQ(g_InputFocus.GetFocus(), bank) << "opening gives the bank the keyboard";
    bank->SetText("123");
    *bank->GetSliderValuePtr() = 20;
    bank->Draw(m_canvas.Target());
    EXPECT_STREQ(bank->GetEditBuffer(), "123") << "typed text stands while focused";
    g_InputFocus.ClearFocus();
    bank->Draw(m_canvas.Target());
    EXPECT_STREQ(bank->GetEditBuffer(), "100000");
    *bank->GetSliderValuePtr() = -3;
    bank->Draw(m_canvas.Target());
    EXPECT_STREQ(bank->GetEditBuffer(), "0");
}

TEST_F(BankWinTest, ClosingTheBankDropsTheKeyboard)
{
    OpenAndDraw(kWndBank);
    ASSERT_EQ(g_InputFocus.GetFocus(), Bank());
    // 123 is the same command that Escape posts for the bank. Closing must release the focus, or
    // keys would still go to a window that is no longer open.
    Run({123});
    EXPECT_FALSE(Open(kWndBank));
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
}

TEST_F(BankWinTest, PressesInTheButtonBandAreTakenWithoutADrag)
{
    CBankWin* bank = Bank();
    OpenAndDraw(kWndBank);
    g_bWindowDrag = 0;
    // The point is inside the picture but below the buttons, which end at row 181, so the band
    // itself takes the press.
    EXPECT_EQ(bank->OnLButtonDown(233 + 200, 93 + 190), 1);
    EXPECT_EQ(g_bWindowDrag, 0) << "the band is not a grip";
    EXPECT_EQ(bank->OnLButtonDown(233 + 100, 93 + 40), 1);
    EXPECT_EQ(g_bWindowDrag, 1) << "the frame elsewhere is";
    // The flag is global and is set by the press above, so it is cleared before the next one.
    // Column 400 is past the 290 of the picture, and the press is left for others.
    g_bWindowDrag = 0;
    EXPECT_EQ(bank->OnLButtonDown(233 + 400, 93 + 40), 0) << "off the sprite";
}

struct TransferCase {
    const char* name;
    int command;
    const char* text;
    int money, bank;
    int notice;  // 0: sent
    std::vector<BYTE> bytes;
};
void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }
class TransferTest : public BankWinTest, public ::testing::WithParamInterface<TransferCase> {};

// A refusal shows its notice, sends nothing and keeps the bank open so the amount can be
// corrected. A transfer sends one request and closes the bank.
TEST_P(TransferTest, SendsCommand15OrRefuses)
{
    const TransferCase& c = GetParam();
    // The balances must be in the record before the command runs, because the amount is checked
    // against them: the bank's for a withdrawal, the carried money for a deposit.
    SetMoney(c.money, c.bank);
    OpenAndDraw(kWndBank);
    // The bank has had the keyboard since it opened, so the slider's amount does not replace this
    // text.
    Bank()->SetText(c.text);
    Run({c.command});
    if (c.notice) {
        EXPECT_EQ(LastNotice(), StringText(c.notice));
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(Open(kWndBank));
        return;
    }
    // Must stop the test on failure, since the next line reads element 0.
    ASSERT_EQ(Sent().size(), 1u);
    EXPECT_EQ(Sent()[0], c.bytes);
    EXPECT_FALSE(Open(kWndBank));
}

// After 15 comes 2 for a withdrawal or 1 for a deposit, then the amount with its low byte first:
// 12345 is 0x3039, sent as 0x39, 0x30. Exactly the balance is allowed, one more is refused.
// 4294967297 would wrap to 1 in 32 bits and pass; it saturates to INT_MAX instead and is refused
// as above the balance. Negative amounts get their own notice, 177, even with very many digits.
INSTANTIATE_TEST_SUITE_P(
    Transfers, TransferTest,
    ::testing::Values(
        TransferCase{"Withdraw", 124, "12345", 0, 20000, 0, {15, 2, 0x39, 0x30, 0, 0, 0, 0, 0, 0}},
        TransferCase{"WithdrawAll", 124, "20000", 0, 20000, 0, {15, 2, 0x20, 0x4E, 0, 0, 0, 0, 0, 0}},
        TransferCase{"WithdrawAboveBalance", 124, "20001", 500000, 20000, 178, {}},
        TransferCase{"WithdrawEmpty", 124, "", 0, 20000, 158, {}},
        TransferCase{"WithdrawNegative", 124, "-5", 0, 20000, 177, {}},
        TransferCase{"WithdrawElevenDigits", 124, "99999999999", 0, 2000000000, 178, {}},
        TransferCase{"WithdrawWrapsNoMore", 124, "4294967297", 0, 20000, 178, {}},
        TransferCase{"Deposit", 125, "700", 800, 0, 0, {15, 1, 0xBC, 0x02, 0, 0, 0, 0, 0, 0}},
        TransferCase{"DepositAboveMoney", 125, "801", 800, 1000000, 178, {}},
        TransferCase{"DepositManyDigitsNegative", 125, "-99999999999", 800, 0, 177, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
