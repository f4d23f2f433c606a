// The account windows on a headless screen: their ids, places, buttons and
// fields as tables, the masked passwords, the previews' 150 ms step, the
// selection states, the error message's lines and the progress bar.
#include "client/net/NetDispatch.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/LoginLayer.h"
#include "tools/mksample/AccountSample.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>
#include <string>

using namespace uitest;

namespace {

// The six colours all differ, so a single pixel tells which preview was drawn. The index is the
// class code 0 to 5, in the same order as the sprite names in AccountMembers and Start.
constexpr uint16_t kPreviewColors[kPreviewCount] = {0xF800, 0x001F, 0x7BEF, 0xFFE0, 0x8010, 0x0410};

// Builds the archive members on top of ToolkitMembers. A barWidth of 0 or less leaves
// "loginbar.slr" out of the archive; the progress tests pass their own widths to move the point
// where the bar starts again.
std::map<std::string, writers::Bytes> AccountMembers(int barWidth)
{
    auto members = ToolkitMembers();
    // Every window but the reset window (150), which shows a window without its sprite.
    for (const char* name : {"initwin.slr", "loginwin.slr", "newcharwin.slr", "newidwin.slr", "charselectwin.slr",
                             "passwordchangewin.slr", "errormessagewin.slr", "loginprocess.slr", "charcutwin.slr"})
        members[name] = OneFrame(100, 50, kWindowColor);
    // The button pictures are 20 x 10, so the press point 5 pixels in from the corner that
    // AccountButtonTable uses lies inside each of them.
    for (const char* name : {"loginbtn.slr", "newidbtn.slr", "quitbtn.slr", "loginokbtn.slr", "logincancelbtn.slr",
                             "charwarriorbtn.slr", "charesperbtn.slr", "charmagicbtn.slr", "charmanbtn.slr",
                             "charwomanbtn.slr", "charhairbtn.slr", "charselectbtn.slr", "charpasswordbtn.slr",
                             "deletecharbtn.slr"})
        members[name] = FourFrames(20, 10);
    const char* previews[kPreviewCount] = {"eric.slr",      "Celline.slr",   "andrew.slr",
                                           "julia.slr",     "reinhardt.slr", "ingeborg.slr"};
    // The previews measure 10 x 10 and PreviewPixel samples 2 pixels in from the corner, so a
    // smaller picture would need another probe.
    for (int i = 0; i < kPreviewCount; ++i) members[previews[i]] = OneFrame(10, 10, kPreviewColors[i]);
    if (barWidth > 0) members["loginbar.slr"] = OneFrame(barWidth, 4, 0x07FF);
    return members;
}

// Shared fixture of the window tests. Start loads the pictures and ties m_source to the fixture's
// own fields, Build hangs the windows under m_root, and Open and Frame move them on by drawing.
// The results are then read from the screen, the recorded texts and the posted commands. The
// windows also read the global account record, selected slot and progress value, so these are
// cleared around every test.
class AccountWindowsTest : public ToolkitTest {
protected:
    // Start does the real set-up, so a derived fixture overrides SetUp only to hand in other
    // members. Start names ToolkitTest::SetUp explicitly and so does not come back to that
    // override.
    void SetUp() override { Start(AccountMembers(100)); }
    void Start(const std::map<std::string, writers::Bytes>& members)
    {
        ToolkitTest::SetUp();
        // Destroys the old archive before the new one is made. A plain assignment would construct
        // the new one first, and for a moment both would exist.
        m_archive.reset();
        m_archive = std::make_unique<spritetest::TempArchive>(members);
        StartText();
        // The clock stands at 1000 ms from here on and moves only through AdvanceTestClock, so no
        // preview steps because a test ran slowly.
        platform::UseTestClock(true, 1000);
        const char* files[kPreviewCount] = {"data\\eric.slr",  "data\\Celline.slr",   "data\\andrew.slr",
                                            "data\\julia.slr", "data\\reinhardt.slr", "data\\ingeborg.slr"};
        // The sprites come from the archive made above, so this has to follow it.
        for (int i = 0; i < kPreviewCount; ++i) m_previews[i].LoadSlr(files[i]);
        // The source holds the addresses of the class code and the sex, not their values. Tests
        // can therefore change m_classCode and m_male after Build, and the next frame shows the
        // new choice.
        m_source = AccountWindowSource{m_previews, &m_classCode, &m_male};
        std::memset(g_abyAccountRecord, 0, kAccountRecordSize);
        g_nSelectedSlot = 0;
        g_nLoginProgress = 0;
    }
    void TearDown() override
    {
        // m_root is a member and lives until the fixture is destroyed. Deleting its windows here
        // makes them go before ToolkitTest::TearDown runs rather than after it.
        m_root.DeleteChildren();
        std::memset(g_abyAccountRecord, 0, kAccountRecordSize);
        g_nSelectedSlot = 0;
        platform::UseTestClock(false);
        ToolkitTest::TearDown();
    }
    void Build() { ASSERT_EQ(BuildAccountWindows(m_root, m_source), 10); }
    template <class T = CAccountWnd>
    T* Window(int id)
    {
        // Gives null both for an id that is not under the root and for a window of another type
        // than T.
        return dynamic_cast<T*>(m_root.FindChild(id));
    }
    // Opens the window and draws one frame of the root.
    void Open(int id)
    {
        // The state alone does not finish the opening. The frame drawn next takes the window from
        // kWndOpening to kWndOpen, so clicks and pixel checks come after it. The id must exist, as
        // the result of FindChild is used unchecked.
        m_root.FindChild(id)->SetState(kWndOpening);
        Frame();
    }
    void Frame() { DrawFrame(m_root); }
    // Preview c's pixel as drawn (blended) on the black screen, drawn alone in a corner.
    WORD PreviewPixel(int c)
    {
        // The expected colour is made by the same blend the windows use, so no blended value is
        // written down here. It leaves its pixels on the screen: a second call on the same frame
        // would blend over the first one's.
        CDrawTarget* target = m_screen->GetDrawTarget();
        m_previews[c].DrawFrameBlend(0, 780, 580, target, 0, 0, 0);
        const WORD p = Pixel(782, 582);
        // An undrawn pixel is 0. Without this check a preview missing on both sides would compare
        // equal and the test would pass.
        EXPECT_NE(p, 0);
        return p;
    }
    // The window's colour as drawn on the black screen.
    WORD WindowPixel()
    {
        // Every window picture from AccountMembers has the one colour kWindowColor, so
        // "initwin.slr" serves for any of them. It is 100 x 50, and at (780, 580) only its top
        // left part falls on an 800 x 600 screen.
        CSlrSprite s;
        s.LoadSlr("data\\initwin.slr");
        s.DrawFrameBlend(0, 780, 580, m_screen->GetDrawTarget(), 0, 0, 0);
        return Pixel(782, 582);
    }
    bool DrawnAt(const std::string& text, int x, int y) const
    {
        for (const Drawn& d : Texts())
            if (d.text == text && d.x == x && d.y == y) return true;
        return false;
    }
    // Looks for a part of a text, unlike DrawnAt, which wants the whole text at its exact place.
    // This suits the checks that something is not shown: a password inside a longer string would
    // be found too.
    bool DrawnAnywhere(const std::string& text) const
    {
        for (const Drawn& d : Texts())
            if (d.text.find(text) != std::string::npos) return true;
        return false;
    }
    // Finds a button by its offset within the window, the nth one when several share it. The
    // decrement stands last in the condition, so it runs only for a button at that offset: with
    // nth 1 the first match compares 1 with 0 and goes on, the second compares 0 and is returned.
    // A null window gives null.
    static CImgButton* ButtonAt(CWndBase* window, int offsetX, int offsetY, int nth = 0)
    {
        auto* c = dynamic_cast<CWndContainer*>(window);
        for (int i = 0; c && i < c->GetChildCount(); ++i)
            if (auto* b = dynamic_cast<CImgButton*>(c->GetChild(i)))
                if (b->GetOffset().x == offsetX && b->GetOffset().y == offsetY && nth-- == 0) return b;
        return nullptr;
    }
    // Writes one character slot, counted from 0, into the account record. Three class codes of 2
    // bytes start at 293, three names of 12 bytes at 299 and three levels of 2 bytes at 335,
    // numbers low byte first. Slot 2 thus has its class at 297, its name at 323 to 334 and its
    // level at 339.
    static void PutSlot(int slot, int classCode, const char* name, size_t nameSize, int level)
    {
        g_abyAccountRecord[293 + 2 * slot] = BYTE(classCode & 0xFF);
        g_abyAccountRecord[294 + 2 * slot] = BYTE((classCode >> 8) & 0xFF);
        // No NUL is added. A shorter name ends properly only because Start zeroed the record, and
        // nameSize must not exceed 12 or the copy runs into the next slot's name or the levels.
        std::memcpy(g_abyAccountRecord + 299 + 12 * slot, name, nameSize);
        g_abyAccountRecord[335 + 2 * slot] = BYTE(level & 0xFF);
        g_abyAccountRecord[336 + 2 * slot] = BYTE((level >> 8) & 0xFF);
    }

    CWndContainer m_root;
    CSlrSprite m_previews[kPreviewCount];
    // Class code and sex chosen in the new-character window, which reads them through the pointers
    // in m_source.
    int m_classCode = 0;
    int m_male = 1;
    AccountWindowSource m_source;
};

// ---- Windows ----

struct WindowCase {
    int id;
    POINT open, closed;
    // The state right after Build, before any frame is drawn.
    int state;
};
// GoogleTest finds PrintTo through the type's namespace, so it has to stand beside WindowCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const WindowCase& c, std::ostream* os) { *os << "window " << c.id; }

// AccountWindowsTest already derives from testing::Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AccountWindowTable : public AccountWindowsTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(AccountWindowTable, BuiltAtItsPlacesInItsState)
{
    Build();
    const WindowCase& c = GetParam();
    CAccountWnd* w = Window(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetOpenPos().x, c.open.x);
    EXPECT_EQ(w->GetOpenPos().y, c.open.y);
    EXPECT_EQ(w->GetClosedPos().x, c.closed.x);
    EXPECT_EQ(w->GetClosedPos().y, c.closed.y);
    EXPECT_EQ(w->GetState(), c.state);
    EXPECT_EQ(w->GetLimit(), 0);
    EXPECT_EQ(w->GetLines(), nullptr);
    // Enter on the window itself posts nothing.
    w->OnEnter();
    // Posted hands over the commands collected so far and empties the list, so each call shows
    // only what came since the one before.
    EXPECT_TRUE(Posted().empty());
}

// The closed places lie off the 800 x 600 screen: the full-screen windows go below it to y 698,
// the small ones to the left. At x -400 a window up to 400 pixels wide ends at 0 and shows
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Ids, AccountWindowTable,
    ::testing::Values(WindowCase{143, {0, 0}, {0, 698}, 2}, WindowCase{144, {270, 93}, {-400, 93}, 0},
                      WindowCase{145, {0, 0}, {0, 698}, 0}, WindowCase{146, {0, 0}, {0, 698}, 0},
                      WindowCase{147, {0, 0}, {0, 698}, 0}, WindowCase{150, {270, 93}, {-400, 93}, 0},
                      WindowCase{151, {270, 93}, {-600, 93}, 0}, WindowCase{162, {270, 93}, {-400, 93}, 0},
                      WindowCase{169, {270, 93}, {-400, 93}, 0}, WindowCase{170, {270, 93}, {-400, 93}, 0}),
    [](const auto& info) { return "W" + std::to_string(info.param.id); });

TEST_F(AccountWindowsTest, TheRootKeepsTheLayersOrderAndTheTitleIsOpenOnTheFirstFrame)
{
    Build();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m_root.GetChild(i)->GetId(), kAccountWindowOrder[i]);
    // An id that belongs to no account window yields null instead of a default window.
    EXPECT_EQ(BuildAccountWindow(999, m_source), nullptr);
    Frame();
    EXPECT_EQ(Window(143)->GetState(), kWndOpen);
    // The title window opens at (0, 0), so (5, 5) lies within its 100 x 50 picture.
    EXPECT_EQ(Pixel(5, 5), WindowPixel());
    for (int id : {144, 145, 146, 147, 150, 151, 162, 169, 170}) EXPECT_EQ(Window(id)->GetState(), kWndClosed) << id;
}

// ---- Buttons ----

struct ButtonCase {
    int window;
    POINT offset;
    // A dblClk of 0 means that the double click posts nothing.
    int command, dblClk;
    int nth = 0;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.window << " (" << c.offset.x << ", " << c.offset.y << ")"; }

class AccountButtonTable : public AccountWindowsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(AccountButtonTable, PostsItsCommandOnRelease)
{
    Build();
    const ButtonCase& c = GetParam();
    CImgButton* b = ButtonAt(Window(c.window), c.offset.x, c.offset.y, c.nth);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetCommand(), c.command);
    Open(c.window);
    // The new-character window shows its choice in state 3; the mapping is what counts here.
    b->SetButtonState(kButtonNormal);
    POINT w = Window(c.window)->GetPos();
    // The point is built from the position the window has after opening, as a press must hit the
    // button where it stands now.
    const int x = w.x + c.offset.x + 5, y = w.y + c.offset.y + 5;
    EXPECT_EQ(b->OnLButtonDown(x, y), 1);
    b->OnLButtonUp(x, y);
    EXPECT_EQ(Posted(), std::vector<int>{c.command});
    // The list was emptied by the check above, so what is compared next comes from the double
    // click alone.
    b->OnLButtonDblClk(x, y);
    EXPECT_EQ(Posted(), c.dblClk ? std::vector<int>{c.dblClk} : std::vector<int>{});
}

// Each character slot has two buttons, at x 37 and x 240, in rows 61 pixels apart. Both select the
// slot with 208, 209 or 210, and a double click posts 213, the command of the button at (178,
// 497). The test name is made of window and offset without nth, so two cases at one offset would
// clash.
INSTANTIATE_TEST_SUITE_P(
    Offsets, AccountButtonTable,
    ::testing::Values(
        ButtonCase{143, {110, 510}, 203, 0}, ButtonCase{143, {309, 510}, 204, 0}, ButtonCase{143, {512, 510}, 205, 0},
        ButtonCase{144, {39, 173}, 206, 0}, ButtonCase{144, {137, 173}, 207, 0}, ButtonCase{145, {302, 231}, 219, 0},
        ButtonCase{145, {335, 304}, 222, 0}, ButtonCase{145, {232, 231}, 218, 0}, ButtonCase{145, {373, 231}, 220, 0},
        ButtonCase{145, {262, 304}, 221, 0}, ButtonCase{145, {28, 518}, 224, 0}, ButtonCase{145, {130, 518}, 225, 0},
        ButtonCase{146, {500, 540}, 227, 0}, ButtonCase{146, {638, 540}, 228, 0}, ButtonCase{147, {178, 497}, 213, 0},
        ButtonCase{147, {37, 191}, 208, 213}, ButtonCase{147, {37, 252}, 209, 213},
        ButtonCase{147, {37, 313}, 210, 213}, ButtonCase{147, {240, 191}, 208, 213},
        ButtonCase{147, {240, 252}, 209, 213}, ButtonCase{147, {240, 313}, 210, 213},
        ButtonCase{147, {102, 376}, 211, 0}, ButtonCase{147, {102, 433}, 212, 0}, ButtonCase{150, {66, 212}, 214, 0},
        ButtonCase{150, {191, 212}, 215, 0}, ButtonCase{151, {174, 349}, 216, 0}, ButtonCase{151, {273, 349}, 217, 0},
        ButtonCase{162, {88, 173}, 226, 0}, ButtonCase{170, {49, 221}, 239, 0}, ButtonCase{170, {192, 221}, 240, 0}),
    [](const auto& info) {
        return "W" + std::to_string(info.param.window) + "_" + std::to_string(info.param.offset.x) + "_" +
               std::to_string(info.param.offset.y);
    });

TEST_F(AccountWindowsTest, TheWomanButtonHasItsIdAndTheHairButtonNeverPosts)
{
    Build();
    auto* w = Window<CNewCharWnd>(145);
    EXPECT_EQ(w->GetWomanButton()->GetId(), kWomanButtonId);
    Open(145);
    EXPECT_EQ(w->GetHairButton()->GetButtonState(), kButtonDisabled);
    // The press goes straight to the button and not through the window, so the empty list shows
    // that the button itself posts nothing.
    w->GetHairButton()->OnLButtonDown(305, 375);
    w->GetHairButton()->OnLButtonUp(305, 375);
    EXPECT_TRUE(Posted().empty());
}

// ---- Fields ----

struct FieldCase {
    int window, id;
    bool password;
    // Offset from the window's corner. The limit counts one more than the bytes that can be typed,
    // so 9 lets 8 through.
    POINT offset;
    int width, height, limit, command;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << "field " << c.id; }

class AccountFieldTable : public AccountWindowsTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(AccountFieldTable, StandsAtItsOffsetWithItsLimitAndCommand)
{
    Build();
    const FieldCase& c = GetParam();
    CAccountWnd* w = Window(c.window);
    auto* field = dynamic_cast<CEditBox*>(w->FindChild(c.id));
    ASSERT_NE(field, nullptr);
    // A password box is also a CEditBox, so the cast above succeeds for both kinds; this line
    // tells whether the field masks its text.
    EXPECT_EQ(dynamic_cast<CPasswordBox*>(field) != nullptr, c.password);
    EXPECT_EQ(field->GetLimit(), c.limit);
    EXPECT_EQ(field->GetCommand(), c.command);
    // The edit rectangle starts at 0, so its right and bottom are the field's width and height.
    EXPECT_EQ(field->GetEditRect().right, c.width);
    EXPECT_EQ(field->GetEditRect().bottom, c.height);
    POINT caret{};
    // In an empty field the caret stands at the field's top left corner, which is how the tests
    // learn its place. The window is still closed here, yet the caret is already given for the
    // open place.
    field->GetCaretPos(&caret);
    EXPECT_EQ(caret.x, w->GetOpenPos().x + c.offset.x);
    EXPECT_EQ(caret.y, w->GetOpenPos().y + c.offset.y);
    // A click in the rectangle of the open window gives it the focus; Enter posts the command.
    Open(c.window);
    // Clicks the far corner, at the full width and height, so the right and bottom edges must
    // count as part of the field.
    EXPECT_EQ(w->OnLButtonDown(caret.x + c.width, caret.y + c.height), 1);
    EXPECT_EQ(g_InputFocus.GetFocus(), field);
    // Throws away what the click may have posted, so that only Enter is measured.
    Posted();
    field->OnEnter();
    EXPECT_EQ(Posted(), std::vector<int>{c.command});
}

// The limits let the texts through that the form checks and the hints allow:
// 10 ID and name bytes (limit 11), 8 reset-password bytes (9), 31 e-mail bytes (32).
INSTANTIATE_TEST_SUITE_P(
    Ids, AccountFieldTable,
    ::testing::Values(FieldCase{144, 148, false, {59, 81}, 160, 25, 11, 206},
                      FieldCase{144, 149, true, {59, 141}, 160, 25, 9, 206},
                      FieldCase{145, 167, false, {258, 186}, 161, 24, 11, 224},
                      FieldCase{146, 152, false, {500, 78}, 275, 25, 11, 227},
                      FieldCase{146, 153, true, {500, 125}, 275, 25, 9, 227},
                      FieldCase{146, 154, true, {500, 171}, 275, 25, 9, 227},
                      FieldCase{146, 155, false, {500, 217}, 275, 25, 10, 227},
                      FieldCase{146, 156, false, {500, 265}, 275, 25, 11, 227},
                      FieldCase{146, 157, false, {500, 313}, 275, 25, 15, 227},
                      FieldCase{146, 158, false, {500, 363}, 275, 25, 15, 227},
                      FieldCase{146, 159, false, {500, 409}, 275, 25, 25, 227},
                      FieldCase{146, 160, false, {500, 448}, 275, 25, 25, 227},
                      FieldCase{146, 161, false, {500, 492}, 275, 25, 32, 227},
                      FieldCase{150, 171, false, {164, 129}, 111, 21, 15, 214},
                      FieldCase{150, 172, true, {164, 166}, 111, 21, 9, 214},
                      FieldCase{151, 163, false, {192, 140}, 160, 24, 15, 216},
                      FieldCase{151, 164, true, {192, 208}, 160, 24, 9, 216},
                      FieldCase{151, 165, true, {192, 269}, 160, 24, 9, 216},
                      FieldCase{151, 166, true, {192, 310}, 160, 24, 9, 216}),
    [](const auto& info) { return "F" + std::to_string(info.param.id); });

TEST_F(AccountWindowsTest, TheResetFieldsStandOnTheScreenAtTheirPlacesAndWorkWithoutTheWindowSprite)
{
    Build();
    Open(150);
    // No "chardelwin.slr": the window still opens and its field takes the click.
    EXPECT_EQ(Window(150)->GetState(), kWndOpen);
    POINT caret{};
    Window(150)->FindChild(172)->GetCaretPos(&caret);
    // The window opens at (270, 93) and the field's offset is (164, 166), which gives (434, 259).
    EXPECT_EQ(caret.x, 434);
    EXPECT_EQ(caret.y, 259);
    EXPECT_EQ(Window(150)->OnLButtonDown(440, 265), 1);
    EXPECT_EQ(g_InputFocus.GetFocus(), Window(150)->FindChild(172));
}

struct MaskCase {
    int length;
    const char* shown;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.length << " bytes"; }

class AccountMaskTable : public AccountWindowsTest, public ::testing::WithParamInterface<MaskCase> {};

// 9 and 12 bytes cannot be typed (limit 9): the buffer is set directly.
TEST_P(AccountMaskTable, ThePasswordIsDrawnAsStarsOnly)
{
    Build();
    Open(144);
    const std::string secret = std::string("pw34567890ab").substr(0, size_t(GetParam().length));
    // Copies the text and its NUL past the typing limit, so the buffer must hold at least 13 bytes
    // for the longest case.
    std::strcpy(Window(144)->FindChild(149)->GetEditBuffer(), secret.c_str());
    Frame();
    // The field's offset (59, 141) in the window at (270, 93) gives (329, 234).
    EXPECT_EQ(DrawnAt(GetParam().shown, 329, 234), GetParam().length > 0);
    if (!secret.empty()) {
        // Searches all recorded texts for the first two bytes, or the only one, so a password
        // drawn at another place or within a longer text would be noticed too.
        EXPECT_FALSE(DrawnAnywhere(secret.substr(0, 2)));
    }
}

// Typing ends at 8 bytes. From 9 on the mask stays at nine stars, so 12 bytes show no more than 9
// do.
INSTANTIATE_TEST_SUITE_P(Lengths, AccountMaskTable,
                         ::testing::Values(MaskCase{1, "*"}, MaskCase{8, "********"}, MaskCase{9, "*********"},
                                           MaskCase{12, "*********"}),
                         [](const auto& info) { return "L" + std::to_string(info.param.length); });

// ---- Previews ----

struct ClockCase {
    const char* name;
    std::vector<DWORD> steps;  // milliseconds between draws
    int frame;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

// The clock needs neither screen nor archive, so this table goes without the window fixture.
class PreviewClockTable : public ::testing::TestWithParam<ClockCase> {};

TEST_P(PreviewClockTable, StepsAfterMoreThan150Ms)
{
    CPreviewClock clock;
    DWORD now = 0;
    // Advance takes the current time, not the time passed, so the steps are summed up: {100, 100}
    // calls it with 100 and then 200. The first call is too early and leaves the start at 0, so at
    // 200 more than 150 ms have gone by and the frame steps.
    for (DWORD step : GetParam().steps) clock.Advance(now += step);
    EXPECT_EQ(clock.GetFrame(), GetParam().frame);
}

// The step needs more than 150 ms, so exactly 150 leaves frame 0. The frames run from 0 to 23: 24
// steps end at 0 again and the 25th gives 1.
INSTANTIATE_TEST_SUITE_P(Steps, PreviewClockTable,
                         ::testing::Values(ClockCase{"Exactly150", {150}, 0}, ClockCase{"Over150", {151}, 1},
                                           ClockCase{"ShortStepsAddUp", {100, 100}, 1},
                                           ClockCase{"TwentyFourWrap", std::vector<DWORD>(24, 151), 0},
                                           ClockCase{"TwentyFive", std::vector<DWORD>(25, 151), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewClock, AWrapOfTheMillisecondClockKeepsStepping)
{
    CPreviewClock clock;
    // Moves the clock's last step close to the top of the 32-bit range; SetFrame then puts the
    // frame back to 0 so that the next step can be counted.
    clock.Advance(0xFFFFFF00u);
    clock.SetFrame(0);
    EXPECT_FALSE(clock.Advance(0xFFFFFF00u + 100));
    // The unsigned difference 0x10 - 0xFFFFFF00 wraps to 0x110, or 272, which is over 150. A
    // signed or widened subtraction would not see it as later. Advance returns false here although
    // the frame moves on, so its result does not tell whether a step was made.
    EXPECT_FALSE(clock.Advance(0x00000010u));  // 272 ms later
    EXPECT_EQ(clock.GetFrame(), 1);
}

struct PreviewCase {
    int classCode;
    bool drawn;
};
void PrintTo(const PreviewCase& c, std::ostream* os) { *os << "class " << c.classCode; }

class AccountPreviewTable : public AccountWindowsTest, public ::testing::WithParamInterface<PreviewCase> {};

// The class codes come from the server's record: outside 0-5 no preview.
TEST_P(AccountPreviewTable, TheSelectedSlotsClassChoosesThePreview)
{
    Build();
    // PutSlot counts from 0 and g_nSelectedSlot from 1, with 0 for no selection, so slot 1 here is
    // selection 2.
    PutSlot(1, GetParam().classCode, "eric", 4, 3);
    g_nSelectedSlot = 2;
    Open(147);
    // The window's picture covers only 100 x 50 from (0, 0), so this pixel stays black unless a
    // preview is drawn there.
    const WORD p = Pixel(497, 102);
    if (GetParam().drawn) {
        EXPECT_EQ(p, PreviewPixel(GetParam().classCode));
    } else {
        EXPECT_EQ(p, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, AccountPreviewTable,
                         ::testing::Values(PreviewCase{0, true}, PreviewCase{5, true}, PreviewCase{-1, false},
                                           PreviewCase{6, false}, PreviewCase{0x7FFF, false}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in a case
                             // name, so -1 gets a name without its sign.
                             const int c = info.param.classCode;
                             return c < 0 ? std::string("Minus1") : "C" + std::to_string(c);
                         });

TEST_F(AccountWindowsTest, SignUpCyclesItsPreviewEveryTwentyFourFrames)
{
    Build();
    auto* w = Window<CSignUpWnd>(146);
    Open(146);
    EXPECT_EQ(Pixel(64, 109), PreviewPixel(0));
    // Each frame comes 151 ms after the last and steps the animation once. The 24th step brings it
    // back to frame 0, and that moves the window on to the next preview.
    for (int i = 0; i < 24; ++i) {
        platform::AdvanceTestClock(151);
        Frame();
    }
    EXPECT_EQ(w->GetPreviewIndex(), 1);
    // Five more rounds of 24 frames lead from preview 1 over 2, 3, 4 and 5 back to 0.
    for (int i = 0; i < 24 * 5; ++i) {
        platform::AdvanceTestClock(151);
        Frame();
    }
    EXPECT_EQ(w->GetPreviewIndex(), 0);
    // Without time passing the preview stands still.
    const int frame = w->GetClock().GetFrame();
    Frame();
    EXPECT_EQ(w->GetClock().GetFrame(), frame);
}

struct HintCase {
    int field;
    const char* hint;
};
void PrintTo(const HintCase& c, std::ostream* os) { *os << "field " << c.field; }

class SignUpHintTable : public AccountWindowsTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(SignUpHintTable, TheFocusedFieldsHintStandsAtTheTop)
{
    Build();
    Open(146);
    // The hint follows the focus and not the mouse, and is chosen while drawing, so a frame has to
    // come after the focus is set.
    g_InputFocus.SetFocus(Window(146)->FindChild(GetParam().field));
    Frame();
    EXPECT_TRUE(DrawnAt(GetParam().hint, 400, 20)) << GetParam().field;
}

// CP949 texts.
INSTANTIATE_TEST_SUITE_P(
    Fields, SignUpHintTable,
    ::testing::Values(
        HintCase{152, "\xC7\xD1\xB1\xDB 5\xC0\xDA, \xBF\xB5\xB9\xAE 10\xC0\xDA \xC0\xCC\xC7\xCF"},
        HintCase{153, "\xBF\xB5\xB9\xAE, \xBC\xFD\xC0\xDA, \xC6\xAF\xBC\xF6 \xB9\xAE\xC0\xDA \xC6\xF7\xC7\xD4 8\xC0\xDA "
                      "\xC0\xCC\xC7\xCF"},
        HintCase{154, "\xBF\xB5\xB9\xAE, \xBC\xFD\xC0\xDA, \xC6\xAF\xBC\xF6 \xB9\xAE\xC0\xDA \xC6\xF7\xC7\xD4 8\xC0\xDA "
                      "\xC0\xCC\xC7\xCF"},
        HintCase{156, "\xBF\xB9) 2000/11/14"}, HintCase{157, "\xBF\xB9) 123456-1234567"},
        HintCase{158, "\xBF\xB9) 02-1234-1234"}, HintCase{159, "\xBF\xB9) \xC7\xF6\xC0\xE7 \xB0\xC5\xC1\xD6\xC1\xF6"},
        HintCase{160, "\xBF\xB9) \xC7\xF6\xC0\xE7 \xB0\xC5\xC1\xD6\xC1\xF6"},
        HintCase{161, "\xBF\xB9) tester@bramwold.net"}),
    [](const auto& info) { return "F" + std::to_string(info.param.field); });

TEST_F(AccountWindowsTest, NoHintWithTheFocusOutsideTheSignUpWindow)
{
    Build();
    Open(146);
    Open(144);
    g_InputFocus.SetFocus(Window(144)->FindChild(148));
    Frame();
    // These bytes begin the hints of fields 156 to 161, so one search covers them all.
    EXPECT_FALSE(DrawnAnywhere("\xBF\xB9)"));
    EXPECT_EQ(CSignUpWnd::HintFor(148), nullptr);
}

// ---- New character ----

struct ChoiceCase {
    int classCode, male;
    // Expected button states: 3 for the chosen class and sex, 0 for the others.
    int warrior, esper, priest, man, woman;
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << "class " << c.classCode << " male " << c.male; }

class NewCharChoiceTable : public AccountWindowsTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(NewCharChoiceTable, TheClassAndSexButtonsShowTheChoice)
{
    Build();
    const ChoiceCase& c = GetParam();
    // Set after Build on purpose: the window has to follow the values behind its pointers at each
    // draw, not those it was built with.
    m_classCode = c.classCode;
    m_male = c.male;
    auto* w = Window<CNewCharWnd>(145);
    Open(145);
    EXPECT_EQ(w->GetWarriorButton()->GetButtonState(), c.warrior);
    EXPECT_EQ(w->GetEsperButton()->GetButtonState(), c.esper);
    EXPECT_EQ(w->GetPriestButton()->GetButtonState(), c.priest);
    EXPECT_EQ(w->GetManButton()->GetButtonState(), c.man);
    EXPECT_EQ(w->GetWomanButton()->GetButtonState(), c.woman);
    EXPECT_EQ(w->GetHairButton()->GetButtonState(), kButtonDisabled);
    EXPECT_EQ(Pixel(497, 102), PreviewPixel(c.classCode));
}

// The class code pairs class and sex: 0 and 1 are the warrior, 2 and 3 the esper, 4 and 5 the
// priest, the even one of each pair with male 1. The same code picks the preview.
INSTANTIATE_TEST_SUITE_P(Choices, NewCharChoiceTable,
                         ::testing::Values(ChoiceCase{0, 1, 3, 0, 0, 3, 0}, ChoiceCase{1, 0, 3, 0, 0, 0, 3},
                                           ChoiceCase{2, 1, 0, 3, 0, 3, 0}, ChoiceCase{3, 0, 0, 3, 0, 0, 3},
                                           ChoiceCase{4, 1, 0, 0, 3, 3, 0}, ChoiceCase{5, 0, 0, 0, 3, 0, 3}),
                         [](const auto& info) { return "C" + std::to_string(info.param.classCode); });

TEST_F(AccountWindowsTest, AHeldClassButtonKeepsItsState)
{
    Build();
    auto* w = Window<CNewCharWnd>(145);
    m_classCode = 2;  // esper chosen; the warrior button is being held
    Open(145);
    // The point lies within the warrior button, whose corner is at (232, 231).
    ASSERT_EQ(w->GetWarriorButton()->OnLButtonDown(235, 235), 1);
    const int held = w->GetWarriorButton()->GetButtonState();
    Frame();
    // With the esper chosen, a frame sets the warrior button to normal. Doing that during a press
    // would lose the held state, so the window has to leave a held button alone.
    EXPECT_EQ(w->GetWarriorButton()->GetButtonState(), held);
    EXPECT_EQ(w->GetEsperButton()->GetButtonState(), kButtonDisabled);
}

// ---- Character selection ----

TEST_F(AccountWindowsTest, SelectionShowsNamesAndLevelsOrNew)
{
    Build();
    PutSlot(0, 0, "eric", 5, 12);
    // The server's name fills all 12 bytes without a NUL; the level follows it.
    PutSlot(2, 3, "ABCDEFGHIJKL", 12, 7);
    Open(147);
    // The texts are centred on x 115 and 329 with 6 pixels to a character: "eric" has 4, is 24
    // wide and starts 12 to the left, while twelve letters start 36 to the left.
    EXPECT_TRUE(DrawnAt("eric", 115 - 12, 215 - 7));
    EXPECT_TRUE(DrawnAt("12", 329 - 6, 215 - 7));
    // Slot 1 was never written, so its level is 0, and that is what makes a slot show as new.
    EXPECT_TRUE(DrawnAt("NEW", 115 - 9, 275 - 7));
    EXPECT_TRUE(DrawnAt("NEW", 329 - 9, 275 - 7));
    EXPECT_TRUE(DrawnAt("ABCDEFGHIJKL", 115 - 36, 335 - 7));
    EXPECT_TRUE(DrawnAt("7", 329 - 3, 335 - 7));
}

struct SelectCase {
    const char* name;
    // The selected slot counted from 1. level2 is the level of the second slot, where 0 marks it
    // as empty even though its name and class are set.
    int selected;
    int level2;
    int slot2State;
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class SelectionStateTable : public AccountWindowsTest, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectionStateTable, TheSelectedSlotsButtonsShowSelectedAfterTheRelease)
{
    Build();
    const SelectCase& c = GetParam();
    PutSlot(0, 0, "eric", 4, 3);
    PutSlot(1, 2, "andrew", 6, c.level2);
    auto* w = Window<CCharSelectWnd>(147);
    Open(147);
    g_nSelectedSlot = c.selected;
    Frame();
    // Changing the selection and drawing is not enough: the buttons are set only once a release
    // has raised the refresh flag. This lets the pressed button finish its own press and release
    // first.
    EXPECT_EQ(w->GetSlotButton(1, 0)->GetButtonState(), kButtonNormal);  // not before the release
    w->OnLButtonDown(700, 500);
    EXPECT_EQ(w->GetRefresh(), 0);
    // The point is clear of all buttons. The release reports 0, not taken, and still raises the
    // flag, so the refresh does not depend on a button being hit.
    EXPECT_EQ(w->OnLButtonUp(700, 500), 0);
    EXPECT_EQ(w->GetRefresh(), 1);
    Frame();
    EXPECT_EQ(w->GetSlotButton(1, 0)->GetButtonState(), c.slot2State);
    EXPECT_EQ(w->GetSlotButton(1, 1)->GetButtonState(), c.slot2State);
    for (int slot : {0, 2})
        for (int side : {0, 1}) EXPECT_EQ(w->GetSlotButton(slot, side)->GetButtonState(), kButtonNormal);
    EXPECT_EQ(w->GetSlotButton(3, 0), nullptr);
}

// Only a selection from 1 to 3 on a slot with a level marks buttons; 0, 7 and -1 must leave all of
// them normal and must not reach outside the slot table.
INSTANTIATE_TEST_SUITE_P(States, SelectionStateTable,
                         ::testing::Values(SelectCase{"Slot2Occupied", 2, 9, 3}, SelectCase{"Slot2Empty", 2, 0, 0},
                                           SelectCase{"NoneSelected", 0, 9, 0}, SelectCase{"OutOfRange", 7, 9, 0},
                                           SelectCase{"Negative", -1, 9, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountWindowsTest, ASelectedSlotButtonStillEntersOnDoubleClick)
{
    Build();
    PutSlot(0, 0, "eric", 4, 3);
    auto* w = Window<CCharSelectWnd>(147);
    Open(147);
    g_nSelectedSlot = 1;
    w->OnLButtonUp(700, 500);
    Frame();
    // A selected slot shows through the disabled state, which also keeps a single click from
    // posting its select command again.
    ASSERT_EQ(w->GetSlotButton(0, 0)->GetButtonState(), kButtonDisabled);
    Posted();
    w->GetSlotButton(0, 0)->OnLButtonDown(40, 195);
    w->GetSlotButton(0, 0)->OnLButtonUp(40, 195);
    EXPECT_TRUE(Posted().empty());
    // The double click goes through the window, which must pass it on to the button at (37, 191)
    // even in its disabled state; otherwise a selected character could not be entered this way.
    w->OnLButtonDblClk(40, 195);
    EXPECT_EQ(Posted(), std::vector<int>{213});
}

TEST_F(AccountWindowsTest, AClosedSelectionWindowTakesNoClick)
{
    Build();
    auto* w = Window<CCharSelectWnd>(147);
    // The point is on a slot button's place, but the window was never opened, so the release must
    // not raise the refresh flag.
    w->OnLButtonUp(40, 195);
    EXPECT_EQ(w->GetRefresh(), 0);
}

// ---- Error message ----

struct LinesCase {
    const char* name;
    std::string message;
    // The expected length of each line in bytes; their count is the expected number of lines.
    std::vector<size_t> lengths;
};
void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }

class ErrorLinesTable : public AccountWindowsTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(ErrorLinesTable, BreaksAtTwentySevenBytesWithoutSplittingACharacter)
{
    CErrorWnd w;
    w.SetMessage(GetParam().message.c_str());
    // Each line has room for a whole message, so a text that is not broken fits in the first one.
    char lines[CErrorWnd::kMaxLines][CErrorWnd::kMessageSize];
    const int count = w.BreakLines(lines);
    // Ends the test on a wrong count, as the loop below indexes the expected lengths with it.
    ASSERT_EQ(size_t(count), GetParam().lengths.size());
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(std::strlen(lines[i]), GetParam().lengths[size_t(i)]) << "line " << i;
        // Every line has to go on exactly where the one before ended, so the breaks neither drop
        // nor repeat a byte.
        EXPECT_EQ(std::string(lines[i]), GetParam().message.substr(at, GetParam().lengths[size_t(i)]));
        at += GetParam().lengths[size_t(i)];
    }
}

// An empty message still gives one empty line, and 30 bytes stay on one line although longer texts
// break at 27. In the mixed case byte 27 is the first half of a character, so the line takes 28
// and leaves 8. Of 200 bytes, six lines show 162 and the rest is not drawn.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorLinesTable,
    ::testing::Values(LinesCase{"Empty", "", {0}}, LinesCase{"Thirty", std::string(30, 'a'), {30}},
                      LinesCase{"Seventy", std::string(70, 'a'), {27, 27, 16}},
                      // 26 single bytes, then double-byte ones: the cut walks on to 28.
                      LinesCase{"DoubleByte", std::string(26, 'a') + std::string(10, '\xB0'), {28, 8}},
                      LinesCase{"SevenLinesCutToSix", std::string(200, 'a'), {27, 27, 27, 27, 27, 27}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccountWindowsTest, TheErrorMessageKeepsAtMost255Bytes)
{
    CErrorWnd w;
    const std::string big(400, 'x');
    // The message is cut to 255 bytes plus the NUL. The shorter text set afterwards must leave
    // nothing of it behind, and null counts as an empty message.
    w.SetMessage(big.c_str());
    EXPECT_EQ(std::strlen(w.GetMessage()), 255u);
    w.SetMessage("short");
    EXPECT_STREQ(w.GetMessage(), "short");
    w.SetMessage(nullptr);
    EXPECT_STREQ(w.GetMessage(), "");
}

TEST_F(AccountWindowsTest, TheErrorWindowDrawsItsLinesUnderItsTop)
{
    Build();
    Window(162)->SetState(kWndOpening);
    Window(162)->SetMessage(std::string(70, 'a').c_str());
    Frame();
    // The lines start 50 right of and 80 below the window's place (270, 93) and follow each other
    // 15 pixels apart.
    EXPECT_TRUE(DrawnAt(std::string(27, 'a'), 320, 173));
    EXPECT_TRUE(DrawnAt(std::string(27, 'a'), 320, 188));
    EXPECT_TRUE(DrawnAt(std::string(16, 'a'), 320, 203));
}

// ---- Progress ----

struct BarCase {
    int width;
    int last;  // the widest bar before it starts again
};
void PrintTo(const BarCase& c, std::ostream* os) { *os << c.width << " pixels"; }

class ProgressBarTable : public AccountWindowsTest, public ::testing::WithParamInterface<BarCase> {
protected:
    // The bar's picture has to be in the archive before the window loads it, so the width goes in
    // at set-up.
    void SetUp() override { Start(AccountMembers(GetParam().width)); }
};

TEST_P(ProgressBarTable, GrowsTwoPixelsAFrameAndStartsAgainWhenFull)
{
    Build();
    EXPECT_EQ(g_nLoginProgress, 0);
    Window(169)->SetState(kWndOpening);
    std::vector<int> seen;
    // Runs through one full round and one frame more: for width 100 that is 49 frames growing from
    // 2 to 98, one at 0 and one at 2 again.
    for (int i = 0; i < GetParam().last / 2 + 2; ++i) {
        Frame();
        seen.push_back(g_nLoginProgress);
    }
    for (int i = 0; i < GetParam().last / 2; ++i) EXPECT_EQ(seen[size_t(i)], 2 * (i + 1));
    EXPECT_EQ(seen[size_t(GetParam().last / 2)], 0);
    EXPECT_EQ(seen.back(), 2);
}

// The bar starts again as soon as the next value would reach the width. Width 100 ends at 98
// because 100 is already full, width 101 still shows 100, and width 3 shows only 2.
INSTANTIATE_TEST_SUITE_P(Widths, ProgressBarTable,
                         ::testing::Values(BarCase{100, 98}, BarCase{101, 100}, BarCase{3, 2}),
                         [](const auto& info) { return "W" + std::to_string(info.param.width); });

TEST_F(AccountWindowsTest, TheProgressWindowResetsTheBarWhenBuilt)
{
    // The value is global and survives a window, so the constructor must clear it or a new
    // progress window would begin with the old bar.
    g_nLoginProgress = 40;
    CProgressWnd w;
    EXPECT_EQ(g_nLoginProgress, 0);
}

// ---- Sample pictures ----

std::map<std::string, writers::Bytes> SampleAccountMembers()
{
    std::vector<sample::SampleMember> made;
    // AddAccountMembers throws unless these four members are already listed. Only their names are
    // needed here, so they are empty.
    for (const char* name : {"introclick.wav", "click.wav", "title.wav", "mouseimage.eff"})
        made.push_back({name, [] { return writers::Bytes{}; }});
    sample::AddAccountMembers(made);
    std::map<std::string, writers::Bytes> members;
    // Starts behind the four entries put in above, so the number must follow that list. The count
    // check catches a name made twice, which the map would silently overwrite.
    for (size_t i = 4; i < made.size(); ++i) {
        EXPECT_EQ(members.count(made[i].name), 0u) << made[i].name;
        members[made[i].name] = made[i].make();
    }
    return members;
}

// Runs the windows on the generated sample pictures in their real sizes, so the layout itself can
// be checked.
class AccountSampleTest : public AccountWindowsTest {
protected:
    void SetUp() override { Start(SampleAccountMembers()); }
    static RECT Box(POINT at, int width, int height) { return RECT{at.x, at.y, at.x + width, at.y + height}; }
    static bool Overlap(const RECT& a, const RECT& b)
    {
        // The comparisons are strict, so boxes that only touch do not overlap: one ending at x 100
        // and one beginning at 100 are apart.
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    }
};

TEST_F(AccountSampleTest, EachMemberHasItsFrames)
{
    struct Want {
        std::string name;
        UINT frames;
    };
    std::vector<Want> wants = {{"loginbar.slr", 1}};
    for (const auto& w : sample::AccountWindowArts()) wants.push_back({w.member, 1});
    for (const auto& b : sample::AccountButtonArts()) wants.push_back({b.member, 4});
    for (const auto& p : sample::AccountPreviewNames()) wants.push_back({p, sample::kAccountPreviewFrames});
    // Guards the lists themselves: a shorter list would otherwise just mean fewer sprites looked
    // at.
    EXPECT_EQ(wants.size(), 1u + 10u + 14u + 6u);
    for (const Want& w : wants) {
        CSlrSprite s;
        s.LoadSlr(("data\\" + w.name).c_str());
        EXPECT_EQ(s.GetCount(), w.frames) << w.name;
    }
}

TEST_F(AccountSampleTest, WindowsShowTheirAccentAndTheSmallOnesHideWhenClosed)
{
    for (const auto& w : sample::AccountWindowArts()) {
        CSlrSprite s;
        s.LoadSlr((std::string("data\\") + w.member).c_str());
        Frame();
        // Drawn without blending, so the probe must show the accent exactly, whatever lay below.
        s.DrawFrame(0, 0, 0, m_screen->GetDrawTarget(), 0, 0, 0);
        EXPECT_EQ(Pixel(sample::kAccentProbeX, sample::kAccentProbeY), w.accent) << w.member;
        if (w.width != 800) {
            // The small windows close at x -400 or further left, so one wider than 400 would still
            // show at the screen's edge.
            EXPECT_LE(w.width, 400) << w.member;
        } else {
            EXPECT_EQ(w.height, 600) << w.member;
        }
    }
    // Two windows with the same accent could not be told apart by their probe pixel.
    for (size_t i = 0; i < sample::AccountWindowArts().size(); ++i)
        for (size_t j = i + 1; j < sample::AccountWindowArts().size(); ++j)
            EXPECT_NE(sample::AccountWindowArts()[i].accent, sample::AccountWindowArts()[j].accent);
}

// The buttons and fields of each window stand inside it, and none covers another.
TEST_F(AccountSampleTest, ButtonsAndFieldsFitTheirWindowsWithoutOverlap)
{
    Build();
    for (int id : kAccountWindowOrder) {
        CAccountWnd* w = Window(id);
        // No frame has been drawn, so the sprite is loaded by hand; the window's size is taken
        // from it.
        w->LoadSprite();
        const POINT origin = w->GetOpenPos();
        const RECT whole = Box(origin, w->GetSprite().GetWidth(), w->GetSprite().GetHeight());
        std::vector<RECT> boxes;
        for (int i = 0; i < w->GetChildCount(); ++i) {
            CWndBase* c = w->GetChild(i);
            if (auto* b = dynamic_cast<CImgButton*>(c)) {
                POINT o = b->GetOffset();
                boxes.push_back(Box({origin.x + o.x, origin.y + o.y}, b->GetSprite().GetWidth(),
                                    b->GetSprite().GetHeight()));
                // A button without a picture would have an empty box, which fits anywhere and
                // overlaps nothing, so the checks below would prove nothing for it.
                EXPECT_GT(b->GetSprite().GetWidth(), 0) << id;
            } else if (auto* f = dynamic_cast<CEditBox*>(c)) {
                POINT caret{};
                // The fields are empty, so the caret gives their top left corner, already for the
                // window's open place and in line with the origin used for the buttons.
                f->GetCaretPos(&caret);
                boxes.push_back(Box(caret, f->GetEditRect().right, f->GetEditRect().bottom));
            }
        }
        for (size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_TRUE(whole.left <= boxes[i].left && boxes[i].right <= whole.right && whole.top <= boxes[i].top &&
                        boxes[i].bottom <= whole.bottom)
                << "window " << id << " child " << i;
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(boxes[i], boxes[j])) << "window " << id << " children " << i << ", " << j;
        }
    }
}

TEST_F(AccountSampleTest, TheProgressBarFitsItsWindow)
{
    Build();
    Window(169)->SetState(kWndOpening);
    Frame();
    auto* w = Window<CProgressWnd>(169);
    EXPECT_GT(w->GetBar().GetWidth(), 0);
    // The bar begins 47 pixels from the window's left edge, so at its full width it must still end
    // inside the window.
    EXPECT_LE(47 + w->GetBar().GetWidth(), w->GetSprite().GetWidth());
}

TEST(AccountSample, NeedsTheSoundsAndTheCursorOfOtherGenerators)
{
    std::vector<sample::SampleMember> none;
    EXPECT_EQ(sample::MissingAccountMembers(none),
              (std::vector<std::string>{"introclick.wav", "click.wav", "title.wav", "mouseimage.eff"}));
    // The check for missing members comes before anything is added, so the list is still empty
    // after the exception.
    EXPECT_THROW(sample::AddAccountMembers(none), std::runtime_error);
    EXPECT_TRUE(none.empty());
}

}  // namespace
