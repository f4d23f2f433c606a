// The option windows: swapped in by id, the switch looks and presses, the slider
// band and the menu's button band against window drags, opening loading the
// stored settings, and closing sending only what changed.
#include "client/ingame/OptionWin.h"

#include "tests/ingame/SocialWinFixture.h"

#include <string>

namespace {

using socialtest::Sent;
using socialtest::SocialWinTest;

// Drives the option, menu, quit and restart windows through the interface object and checks window
// state, globals and the messages caught by Sent(). Opening the options only posts a load command;
// the stored settings arrive when that command runs, so OpenOptions processes the posted events
// before a test changes anything. Running command 179 closes the options, and the tests then read
// which fields of command 52 went out: 46 for the names, 47 for the switches, 28 for the sound
// volume.
constexpr int kBlockSwitches = kBlockOptionTexts + 72;

class OptionWinTest : public SocialWinTest {
protected:
    COptionWin* Options() { return Win<COptionWin>(kWndOptions); }
    // Commands 52 sent, by field.
    static std::vector<int> SentFields()
    {
        std::vector<int> fields;
        // Messages too short to hold a field are passed over before m[1] is read. The sending
        // order is kept, so tests can compare whole sequences.
        for (const auto& m : Sent())
            if (m.size() >= 2 && m[0] == 52)
                fields.push_back(m[1]);
        return fields;
    }
    // Opens window 125 the way key O does and runs the load it posts.
    void OpenOptions()
    {
        OpenNow(kWndOptions);
        m_ui->ProcessUiEvents();
        // Drops whatever opening and loading sent, so that a test counts only what its own steps
        // cause.
        Sent().clear();
    }
};

TEST_F(OptionWinTest, TheFourWindowsAreSwappedIn)
{
    EXPECT_NE(Win<COptionWin>(kWndOptions), nullptr);
    EXPECT_NE(Win<CMainOptionWin>(kWndMainOption), nullptr);
    EXPECT_NE(Win<CQuitWin>(kWndQuit), nullptr);
    EXPECT_NE(Win<CRestartWin>(kWndRestart), nullptr);
    for (int id = COptionWin::kFirstNameId; id < COptionWin::kFirstNameId + COptionWin::kNames; ++id)
        EXPECT_NE(dynamic_cast<COptionNameEdit*>(Options()->FindChild(id)), nullptr) << id;
}

TEST_F(OptionWinTest, OpeningPostsTheLoadOfTheStoredSettings)
{
    BYTE* block = m_me.GetExtraBlock();
    std::memcpy(block + kBlockOptionTexts, "Anna", 4);
    // Names lie 12 bytes apart. Only the letters are copied, so the zero bytes already in the
    // block have to end each name.
    std::memcpy(block + kBlockOptionTexts + 12, "Bert", 4);
    // The switches follow the six names, 6 * 12 = 72 bytes in, with the whisper switch first.
    block[kBlockSwitches] = 1;
    m_me.GetRecord()->SetU8(kRecMusicVolume, 40);
    m_me.GetRecord()->SetU8(kRecSoundVolume, 70);
    m_ui->OpenWindow(kWndOptions);
    EXPECT_EQ(Posted(), std::vector<int>{COptionWin::kLoadCommand});
    Run({COptionWin::kLoadCommand});
    EXPECT_STREQ(Options()->GetName(0)->GetEditBuffer(), "Anna");
    EXPECT_STREQ(Options()->GetName(1)->GetEditBuffer(), "Bert");
    EXPECT_STREQ(Options()->GetName(2)->GetEditBuffer(), "");
    EXPECT_EQ(m_ui->m_bOptionWhisper, 1);
    EXPECT_EQ(g_nMusicVolume, 40) << "the slider's rounding does not change the stored value";
    EXPECT_EQ(g_nSoundVolume, 70);
}

TEST_F(OptionWinTest, TheChosenSwitchShowsLookThreeAndAPressSwitches)
{
    OpenOptions();
    m_ui->m_bOptionWhisper = 0;
    Options()->Draw(m_canvas.Target());
    CImgButton* on = Options()->GetSwitch(0, 0);
    CImgButton* off = Options()->GetSwitch(0, 1);
    // The setting is the index of the chosen button in its pair: 0 disables the first button, 1
    // the second.
    EXPECT_EQ(on->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(off->GetButtonState(), kButtonNormal);
    // The chosen button cannot be pressed.
    const POINT w = Options()->GetPos();
    g_bInGame = 0;
    Options()->OnLButtonDown(w.x + 51 + 5, w.y + 168 + 5);
    EXPECT_EQ(m_ui->m_bOptionWhisper, 0);
    Options()->OnLButtonUp(w.x + 51 + 5, w.y + 168 + 5);
    EXPECT_EQ(Options()->OnLButtonDown(w.x + 85 + 5, w.y + 168 + 5), 1);
    EXPECT_EQ(m_ui->m_bOptionWhisper, 1) << "the switch changes on the press";
    Options()->OnLButtonUp(w.x + 85 + 5, w.y + 168 + 5);
    Options()->Draw(m_canvas.Target());
    EXPECT_EQ(off->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(on->GetButtonState(), kButtonNormal);
    // The wall pair is its own.
    EXPECT_EQ(m_ui->m_bOptionWall, 0);
    EXPECT_EQ(Options()->GetSwitch(1, 0)->GetButtonState(), kButtonDisabled);
}

// dx and dy count from the window's corner; result is what the press returns and drag is the value
// g_bWindowDrag must have afterwards.
struct BandCase {
    const char* name;
    int window;
    int dx, dy;
    int result;
    int drag;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }
class BandTest : public OptionWinTest, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandTest, APressInTheBandIsTakenWithoutADrag)
{
    const BandCase& c = GetParam();
    OpenNow(c.window);
    Drain();
    CWndBase* w = m_ui->FindWindow(c.window);
    const POINT p = w->GetPos();
    g_bWindowDrag = 0;
    // Both flags start at 0, so the values read below come from this press. The click is recorded
    // in each case, even where the press returns 0.
    m_ui->m_bWindowClicked = 0;
    EXPECT_EQ(w->OnLButtonDown(p.x + c.dx, p.y + c.dy), c.result);
    EXPECT_EQ(g_bWindowDrag, c.drag);
    EXPECT_EQ(m_ui->m_bWindowClicked, 1);
    // The drag flag is a global and would carry over into the next test.
    g_bWindowDrag = 0;
}

// The pairs straddle the left edge of a band: x 105 and 83 are inside, 104 and 82 just outside,
// where a drag begins. A press in the slider band returns 1, one in the menu's button band returns
// 0.
INSTANTIATE_TEST_SUITE_P(
    Bands, BandTest,
    ::testing::Values(BandCase{"OptionsSliderBand", kWndOptions, 105, 71, 1, 0},
                      BandCase{"OptionsLeftOfTheBand", kWndOptions, 104, 71, 1, 1},
                      BandCase{"MenuButtonBand", kWndMainOption, 83, 33, 0, 0},
                      BandCase{"MenuLeftOfTheBand", kWndMainOption, 82, 33, 1, 1},
                      BandCase{"QuitSparesNoBand", kWndQuit, 92 + 5, 86 + 5, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OptionWinTest, ADraggedWindowReopensAtItsSavedPlace)
{
    OpenNow(kWndQuit);
    CWndBase* quit = m_ui->FindWindow(kWndQuit);
    const POINT p = quit->GetPos();
    // The window moves by the distance from this point: (38, 30) less (10, 10) gives 28 across and
    // 20 down.
    quit->OnLButtonDown(p.x + 10, p.y + 10);
    // Dialogs stand on x positions with bit 1 clear: a move of 28 keeps it so from 233.
    quit->OnMouseMove(p.x + 38, p.y + 30);
    quit->OnLButtonUp(p.x + 38, p.y + 30);
    // Command 184 closes the window, so the place checked below has to survive a close and a new
    // opening.
    Run({184});
    EXPECT_FALSE(Open(kWndQuit));
    OpenNow(kWndQuit);
    quit->Draw(m_canvas.Target());
    EXPECT_EQ(quit->GetPos().x, p.x + 28);
    EXPECT_EQ(quit->GetPos().y, p.y + 20);
}

TEST_F(OptionWinTest, ClosingUnchangedSendsNothing)
{
    m_me.GetRecord()->SetU8(kRecMusicVolume, 40);
    m_me.GetRecord()->SetU8(kRecSoundVolume, 70);
    OpenOptions();
    Run({179});
    EXPECT_TRUE(SentFields().empty()) << SentFields().size();
    EXPECT_FALSE(Open(kWndOptions));
}

TEST_F(OptionWinTest, ClosingSendsOnlyTheChangedFields)
{
    m_me.GetRecord()->SetU8(kRecMusicVolume, 40);
    m_me.GetRecord()->SetU8(kRecSoundVolume, 70);
    OpenOptions();
    m_ui->m_bOptionWall = 1;
    g_nSoundVolume = 20;
    Run({179});
    // The switches go before the sound volume, and the untouched music volume is not sent.
    EXPECT_EQ(SentFields(), (std::vector<int>{47, 28}));
    const auto& switches = Sent()[0];
    ASSERT_EQ(switches.size(), 4u);
    // One message carries both switches, so the unchanged whisper switch goes along with the wall
    // switch: 52, 47, 0, 1.
    EXPECT_EQ(switches[2], 0);
    EXPECT_EQ(switches[3], 1);
    EXPECT_EQ(Sent()[1], (std::vector<BYTE>{52, 28, 20}));
    // Closing also writes the new volume into the record, not only into the message.
    EXPECT_EQ(m_me.GetRecord()->U8(kRecSoundVolume), 20);
}

TEST_F(OptionWinTest, TypedNamesAreStoredWithRepeatsEmptiedAndSentAsField46)
{
    OpenOptions();
    // The third name repeats the first and the sixth repeats the second; the earlier one of each
    // pair stays.
    const char* names[6] = {"A", "B", "A", "", "C", "B"};
    for (int i = 0; i < 6; ++i)
        Options()->GetName(i)->SetText(names[i]);
    Run({179});
    ASSERT_EQ(SentFields(), std::vector<int>{46});
    const auto& m = Sent()[0];
    ASSERT_EQ(m.size(), 2u + 72u);
    const char* expected[6] = {"A", "B", "", "", "C", ""};
    // An emptied name keeps its slot and later names do not move up: "C" stays in slot 4, at byte
    // 2 + 12 * 4 = 50.
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(reinterpret_cast<const char*>(m.data() + 2 + 12 * i), expected[i]) << i;
}

TEST_F(OptionWinTest, ANameBoxTakesAtMostNineBytesOnACharacterBoundary)
{
    COptionNameEdit* box = Options()->GetName(0);
    box->SetText("abcdefghijkl");
    EXPECT_STREQ(box->GetEditBuffer(), "abcdefghi");
    // Four two-byte characters and the first byte of a fifth: the fifth goes.
    box->SetText("\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1");
    EXPECT_EQ(std::strlen(box->GetEditBuffer()), 8u);
    box->ClearText();
    EXPECT_STREQ(box->GetEditBuffer(), "");
}

TEST_F(OptionWinTest, NameBoxesFollowTheSavedPosition)
{
    OpenOptions();
    POINT caret{};
    // The last box is measured from the window's saved position, not from GetPos.
    Options()->GetName(5)->GetCaretPos(&caret);
    const POINT saved = Options()->GetSavedPos();
    EXPECT_EQ(caret.x, saved.x + 202);
    EXPECT_EQ(caret.y, saved.y + 208);
}

TEST_F(OptionWinTest, EscapePostsTheCloseOfMenuAndOptions)
{
    EXPECT_EQ(Options()->OnEscape(), kWndOptions);
    // The return value names the window, while the closing itself is left to the posted command.
    EXPECT_EQ(Posted(), std::vector<int>{COptionWin::kEscapeCommand});
}

TEST_F(OptionWinTest, QuitNoStaysAndYesQuits)
{
    Run({18});
    ASSERT_TRUE(Open(kWndQuit));
    Run({184});
    EXPECT_FALSE(Open(kWndQuit));
}

}  // namespace
