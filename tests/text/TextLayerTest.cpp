// The text layer: the single-line editor as a table of cases, its drawing with
// shadow, caret, masking and the inline composition, and the GDI text it draws with.
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "platform/Text.h"
#include "client/text/ImeView.h"
#include "client/text/TextLayer.h"
#include "client/text/TextLayerLeadByte.h"
#include "client/text/KeyComb.h"
#include "client/gfx/GameScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// What the game's view would hand the text layer.
int s_anKeyDown[128];
int s_nLastKey = 0;
// Read through g_pfnInGame at the time of each call, so a case can switch it after the fixture is
// set up.
int s_bInGame = 0;

class TestWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Test", "test", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

// One text output as the recorder saw it. The layer draws its text twice, shadow first, so a test
// usually finds two of these.
struct Drawn {
    std::string text;
    int x, y;
    COLORREF color;
};

class TextLayerTest : public ::testing::Test {
protected:
    // Built from the bottom up: the window, the screen on it, then the text layer on the screen.
    // The globals are reset as well because they survive from one test to the next.
    void SetUp() override
    {
        platform::SetHeadless(true);
        platform::ddraw::ResetMachine();
        ASSERT_TRUE(m_window.Make());
        m_screen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        SetKeyTable(s_anKeyDown, &s_nLastKey);
        g_pfnInGame = [] { return s_bInGame != 0; };
        m_text = std::make_unique<CTextLayer>(m_screen.get());
        // A nonzero fill shows up later if the editor writes beyond the area it is meant to clear.
        std::memset(m_buffer, 0x55, sizeof(m_buffer));
        m_text->SetInputBuffer(m_buffer);
        g_anImeFlags[0] = 0;
        g_anImeFlags[1] = 0;
        std::memset(g_szImeComp, 0, sizeof(g_szImeComp));
        s_bInGame = 0;
        platform::SetTextRecorder([this](const char* t, int x, int y, COLORREF c) { m_drawn.push_back({t, x, y, c}); });
    }
    // The recorder captured this fixture, so it is removed before the fixture ends. The objects go
    // in reverse order, since each holds a pointer to the one below it.
    void TearDown() override
    {
        g_pfnInGame = nullptr;
        SetKeyTable(nullptr, nullptr);
        platform::SetTextRecorder(nullptr);
        m_text.reset();
        m_screen.reset();
        m_window.DestroyWindow();
    }
    // Starts an input of the size and puts the text in it with the caret at its place.
    void Begin(int size, const std::string& text, int caret)
    {
        // StartInput clears the buffer, and the copy below relies on those zeros for its
        // terminator. MoveInput comes after the copy because the text was put there without the
        // editor's knowledge.
        m_text->StartInput(100, 100, size);
        std::memcpy(m_buffer, text.data(), text.size());
        m_text->MoveInput(100, 100, size);
        m_text->OnEditKey(VK_HOME);
        // Right moves by whole characters, so the caret wanted must lie on a character boundary
        // within reach: one inside 한 would be overshot, and one that can't be reached would loop
        // forever.
        while (m_text->GetCaret() < caret)
            m_text->OnEditKey(VK_RIGHT);
    }
    // The frame's part that draws the input: locked as in a frame.
    void InFrame(const std::function<void()>& draw)
    {
        // The draw target is taken after the lock, because the pixels may be accessed only while
        // the surface is locked.
        ASSERT_TRUE(m_screen->LockBackBuffer());
        g_pDrawTarget = m_screen->GetDrawTarget();
        draw();
        m_screen->UnlockBackBuffer();
    }
    WORD WorkPixel(int x, int y)
    {
        CDrawTarget* t = m_screen->GetDrawTarget();
        // The pitch counts bytes, so the row is found on a BYTE pointer before the column is
        // counted in WORDs.
        return reinterpret_cast<WORD*>(reinterpret_cast<BYTE*>(t->pPixels) + y * t->nPitch)[x];
    }

    TestWindow m_window;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CTextLayer> m_text;
    char m_buffer[300];
    std::vector<Drawn> m_drawn;
};

// CP949 Hangul syllables.
const std::string kHan = K("한");
const std::string kGeul = K("글");
const std::string kNal = K("날");

// One edit with its start and outcome. The caret and both lengths count bytes, so 한 counts as two.
struct EditCase {
    const char* name;
    int size;  // the input's size: maximum = size - 1
    std::string start;
    int caret;
    std::function<void(CTextLayer&)> act;
    std::string text;
    int caretAfter;
    int lengthAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// Sends each byte as a typed key. The BYTE cast keeps values above 127 from turning negative on
// the way to the character code.
void Type(CTextLayer& t, const std::string& s)
{
    for (char c : s)
        t.OnChar(static_cast<BYTE>(c), std::string(1, c).c_str(), 0);
}
// Composed text arrives with character code 0 and a last argument of 1, all of it in one call.
void Ime(CTextLayer& t, const std::string& s) { t.OnChar(0, s.c_str(), 1); }
void Key(CTextLayer& t, UINT vk) { t.OnEditKey(vk); }

// A typed key stops at the maximum, but a double-byte character may end one byte beyond it: with
// size 6 the maximum is 5, and "abcd" plus 한 makes 6. Of three syllables after "ab" two fit and
// the third is left out whole, never halved.
const EditCase kEditCases[] = {
    {"TypedKeyAppendsAtTheEnd", 20, "ab", 2, [](CTextLayer& t) { Type(t, "c"); }, "abc", 3, 3},
    {"TypedKeyInTheMiddleMovesTheRestRight", 20, "abd", 2, [](CTextLayer& t) { Type(t, "c"); }, "abcd", 3, 4},
    {"ImeCharacterAppends", 20, "ab", 2, [](CTextLayer& t) { Ime(t, kHan); }, "ab" + kHan, 4, 4},
    {"ImeCharacterInTheMiddle", 20, "ab", 1, [](CTextLayer& t) { Ime(t, kHan); }, "a" + kHan + "b", 3, 4},
    {"ImeCharacterOneShortOfTheMaximumEndsBeyondIt", 6, "abcd", 4, [](CTextLayer& t) { Ime(t, kHan); },
     "abcd" + kHan, 6, 6},
    {"TypedKeyAtTheMaximumIsIgnored", 6, "abcde", 5, [](CTextLayer& t) { Type(t, "f"); }, "abcde", 5, 5},
    {"LongImeResultTakesOnlyWholeCharactersThatFit", 6, "ab", 2, [](CTextLayer& t) { Ime(t, kHan + kGeul + kNal); },
     "ab" + kHan + kGeul, 6, 6},
    {"LongImeResultInTheMiddleAdvancesByWhatWasInserted", 6, "ab", 1,
     [](CTextLayer& t) { Ime(t, kHan + kGeul + kNal); }, "a" + kHan + kGeul + "b", 5, 6},
    {"BackspaceTakesAWholeDoubleByteCharacter", 20, "a" + kHan, 3, [](CTextLayer& t) { Type(t, "\b"); }, "a", 1, 1},
    {"BackspaceTakesOneByteAfterHangul", 20, kHan + "a", 3, [](CTextLayer& t) { Type(t, "\b"); }, kHan, 2, 2},
    {"BackspaceWhileComposingDoesNothing", 20, "ab", 2,
     [](CTextLayer& t) {
         // Backspace belongs to the composition while one is open, so the text in the buffer must
         // stay as it is.
         g_anImeFlags[1] = 1;
         Type(t, "\b");
     },
     "ab", 2, 2},
    // '{' (123) is a character of its own, not the start of a double-byte one.
    {"BracesAreSingleByteCharacters", 20, "x{y", 3, [](CTextLayer& t) { Type(t, "\b"); }, "x{", 2, 2},
    {"LeftStepsOverADoubleByteCharacter", 20, "a" + kHan + "b", 3, [](CTextLayer& t) { Key(t, VK_LEFT); },
     "a" + kHan + "b", 1, 4},
    {"RightStepsOverADoubleByteCharacter", 20, "a" + kHan + "b", 1, [](CTextLayer& t) { Key(t, VK_RIGHT); },
     "a" + kHan + "b", 3, 4},
    {"RightAtTheMaximumDoesNothing", 3, "ab", 2,
     [](CTextLayer& t) {
         // Size 3 means a maximum of 2, and the caret is already there.
         Key(t, VK_RIGHT);
         Key(t, VK_RIGHT);
     },
     "ab", 2, 2},
    {"HomeAndEnd", 20, "abc", 1,
     [](CTextLayer& t) {
         // End leads to "abcd", then Home and "0" to "0abcd" with the caret behind the new first
         // byte.
         Key(t, VK_END);
         Type(t, "d");
         Key(t, VK_HOME);
         Type(t, "0");
     },
     "0abcd", 1, 5},
    {"DeleteTakesTheDoubleByteCharacterAtTheCaret", 20, "a" + kHan + "b", 1, [](CTextLayer& t) { Key(t, VK_DELETE); },
     "ab", 1, 2},
    {"EnterKeepsTheTextForItsOwner", 20, "abc", 3, [](CTextLayer& t) { Type(t, "\r"); }, "abc", 0, 0},
    {"EscapeDoesNothing", 20, "abc", 3, [](CTextLayer& t) { Type(t, "\x1b"); }, "abc", 3, 3},
    {"TabAtCaretFiveAddsThreeBlanksInTheWorld", 20, "abcde", 5,
     [](CTextLayer& t) {
         // The caret goes from 5 to 8, so three blanks are inserted.
         s_bInGame = 1;
         Type(t, "\t");
     },
     "abcde   ", 8, 8},
    {"TabOnTheAccountScreensDoesNothing", 20, "abcde", 5, [](CTextLayer& t) { Type(t, "\t"); }, "abcde", 5, 5},
    {"TabStopsShortOfTheMaximum", 8, "abc", 3,
     [](CTextLayer& t) {
         // The maximum is 7, so the blanks end at 6 instead of 8.
         s_bInGame = 1;
         Type(t, "\t");
     },
     "abc   ", 6, 6},
    {"OverwriteModeTabBlanksTheSecondHalfOfHangul", 20, "ab" + kHan + "cd", 2,
     [](CTextLayer& t) {
         // From 2 to 8 there are six blanks: four replace 한 and "cd", and two extend the text from
         // six bytes to eight.
         s_bInGame = 1;
         // Insert (scan 0x52), polled once per press.
         s_anKeyDown[0x52] = 1;
         // The poll looks for a key that is both down and the last one pressed. Both marks are
         // cleared afterwards, so the press counts once.
         s_nLastKey = 0x52;
         t.PollEditKeys();
         s_anKeyDown[0x52] = 0;
         s_nLastKey = 0;
         t.OnChar(9, "\t", 0);
     },
     "ab      ", 8, 8},
    // A full text in insert mode has no room, so the blank replaces the byte at the
    // caret: the first half of a double-byte character takes its second half along.
    {"TabIntoAFullTextLeavesNoLoneHalfOfHangul", 12, "abcdefg" + kHan + "xy", 7,
     [](CTextLayer& t) {
         // The text fills its maximum of 11, so the length stays and the caret moves only from 7
         // to 8.
         s_bInGame = 1;
         Type(t, "\t");
     },
     "abcdefg  xy", 8, 11},
    // An IME character ended the text one byte beyond the maximum: the first blank
    // replaces 'i' and the cut back to the maximum takes that whole character, not
    // half of it, which leaves room to insert the second blank.
    {"TabCutsATextBeyondTheMaximumBeforeItsLastCharacter", 12, "abcdefghij" + kHan, 8,
     [](CTextLayer& t) {
         // The length goes from 12 to 10 when 한 is cut off, and then to 11 with the second blank.
         s_bInGame = 1;
         Type(t, "\t");
     },
     "abcdefgh  j", 10, 11},
};

// Joins the fixture with the table, so each case starts with a fresh window, buffer and set of
// flags.
class EditTest : public TextLayerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTest, EditsTheOwnersBuffer)
{
    const EditCase& c = GetParam();
    Begin(c.size, c.start, c.caret);
    // Checks the starting point first; otherwise a caret that was placed wrongly would look like a
    // failure of the edit.
    ASSERT_EQ(m_text->GetCaret(), c.caret);
    c.act(*m_text);
    EXPECT_EQ(std::string(m_buffer), c.text);
    EXPECT_EQ(m_text->GetCaret(), c.caretAfter);
    EXPECT_EQ(m_text->GetLength(), c.lengthAfter);
    // Nothing is ever written past the cleared area.
    for (size_t i = CTextLayer::kClearBytes; i < sizeof(m_buffer); ++i)
        ASSERT_EQ(m_buffer[i], 0x55) << i;
}

INSTANTIATE_TEST_SUITE_P(Cases, EditTest, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The range is 0x81 to 0xFE. A byte alone doesn't decide it: the second byte of 한, 0xD1, is in
// that range too, so IsLeadByteAt has to know where characters begin. Positions outside the text
// give 0.
TEST_F(TextLayerTest, LeadByteRuleIsTheCodePagesOwn)
{
    EXPECT_FALSE(IsLeadByte(static_cast<char>(0x7B)));
    EXPECT_FALSE(IsLeadByte(static_cast<char>(0x7F)));
    EXPECT_FALSE(IsLeadByte(static_cast<char>(0x80)));
    EXPECT_TRUE(IsLeadByte(static_cast<char>(0x81)));
    EXPECT_TRUE(IsLeadByte(static_cast<char>(0xFE)));
    EXPECT_FALSE(IsLeadByte(static_cast<char>(0xFF)));
    std::string text = "a" + kHan + "b";
    EXPECT_EQ(CTextLayer::IsLeadByteAt(text.c_str(), 1), 1);
    EXPECT_EQ(CTextLayer::IsLeadByteAt(text.c_str(), 2), 0);
    EXPECT_EQ(CTextLayer::IsLeadByteAt(text.c_str(), 0), 0);
    EXPECT_EQ(CTextLayer::IsLeadByteAt(text.c_str(), -1), 0);
    EXPECT_EQ(CTextLayer::IsLeadByteAt(text.c_str(), 9), 0);
}

// The second call comes while the input is active and is ignored: the text, position and maximum
// stay until EndInput.
TEST_F(TextLayerTest, StartInputClearsAndOnlyOnce)
{
    std::strcpy(m_buffer, "left over");
    m_text->StartInput(10, 20, 13);
    EXPECT_EQ(m_buffer[0], 0);
    EXPECT_EQ(m_text->GetMaxLength(), 12);
    EXPECT_TRUE(m_text->IsInputActive());
    Type(*m_text, "x");
    m_text->StartInput(30, 40, 5);
    EXPECT_EQ(std::string(m_buffer), "x");
    EXPECT_EQ(m_text->GetInputX(), 10);
    m_text->EndInput();
    EXPECT_FALSE(m_text->IsInputActive());
}

TEST_F(TextLayerTest, SetInputTextCutsLongTextOnACharacterBoundary)
{
    std::string long_text(253, 'a');
    long_text += kHan;  // bytes 253 and 254 would end beyond the cleared area
    // 한 is left out as a whole, and the caret goes to the end of what was kept.
    m_text->SetInputText(long_text.c_str());
    EXPECT_EQ(std::strlen(m_buffer), 253u);
    EXPECT_EQ(m_text->GetCaret(), 253);
}

// The shadow lies one pixel right and down and must be drawn first, or it would cover the text.
TEST_F(TextLayerTest, DrawTextDrawsAShadowThenTheColour)
{
    m_text->SetColor(10, 20, 30);
    HDC dc = m_screen->GetDC();
    ASSERT_NE(dc, nullptr);
    m_text->DrawText(dc, 50, 60, "hello", 0);
    m_screen->ReleaseDC(dc);
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[0].text, "hello");
    EXPECT_EQ(m_drawn[0].x, 51);
    EXPECT_EQ(m_drawn[0].y, 61);
    EXPECT_EQ(m_drawn[0].color, 0x010101u);
    EXPECT_EQ(m_drawn[1].x, 50);
    EXPECT_EQ(m_drawn[1].y, 60);
    EXPECT_EQ(m_drawn[1].color, RGB(10, 20, 30));
}

// The composition is spliced in for drawing only. Its x is 6 because one six-pixel character, "a",
// stands before the caret.
TEST_F(TextLayerTest, CompositionIsShownAtTheCaret)
{
    Begin(20, "ab", 1);
    g_anImeFlags[1] = 1;
    // Three bytes: the two of the syllable and its terminator.
    std::memcpy(g_szImeComp, kGeul.c_str(), 3);
    HDC dc = m_screen->GetDC();
    m_text->DrawText(dc, 0, 0, m_buffer, 1);
    m_screen->ReleaseDC(dc);
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[1].text, "a" + kGeul + "b");
    EXPECT_EQ(m_text->GetCompositionX(), 6);
    // The buffer itself is untouched by the composition.
    EXPECT_EQ(std::string(m_buffer), "ab");
}

TEST_F(TextLayerTest, DrawInputShowsTheTextAndAnUnderlineCaret)
{
    Begin(20, "ab", 2);
    InFrame([&] {
        m_text->DrawInput();
        // The text was drawn between an unlock and a lock: the frame's lock is back.
        EXPECT_EQ(m_screen->GetLockState(), CGameScreen::kLocked);
    });
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[1].text, "ab");
    // Caret after "ab": x 100 + 12, y 100 + 14, 13 x 2.
    EXPECT_EQ(WorkPixel(112, 114), 0xFFFF);
    EXPECT_EQ(WorkPixel(124, 115), 0xFFFF);
    EXPECT_NE(WorkPixel(125, 114), 0xFFFF);
    EXPECT_NE(WorkPixel(112, 116), 0xFFFF);
}

// The left edge is still 112, but the caret now ends at column 115 instead of 124.
TEST_F(TextLayerTest, CaretIsNarrowInHangulMode)
{
    g_anImeFlags[0] = 1;
    Begin(20, "ab", 2);
    InFrame([&] { m_text->DrawInput(); });
    EXPECT_EQ(WorkPixel(115, 114), 0xFFFF);
    EXPECT_NE(WorkPixel(116, 114), 0xFFFF);
}

// MoveInput follows the direct write, as in Begin. After Home the caret starts at column 790, and
// its upper row is 585 + 14 = 599, so ten of its thirteen columns and one of its two rows are
// inside the picture.
TEST_F(TextLayerTest, CaretNearTheEdgeIsCutAtThePicture)
{
    m_text->StartInput(795, 590, 20);
    std::strcpy(m_buffer, "abcdef");
    m_text->MoveInput(795, 590, 20);
    // The caret lies wholly right of and below the picture: nothing is written there.
    InFrame([&] { m_text->DrawInput(); });
    m_text->MoveInput(790, 585, 20);
    m_text->OnEditKey(VK_HOME);
    InFrame([&] { m_text->DrawInput(); });
    EXPECT_EQ(WorkPixel(790, 599), 0xFFFF);
    EXPECT_EQ(WorkPixel(799, 599), 0xFFFF);
}

// One star per byte of the text. The open composition must not be shown either, and the shadow is
// checked too because it would give the text away just as well.
TEST_F(TextLayerTest, PasswordInputShowsOnlyStars)
{
    Begin(20, "secret12", 8);
    g_anImeFlags[1] = 1;
    std::memcpy(g_szImeComp, kHan.c_str(), 3);
    InFrame([&] { m_text->DrawPasswordInput(); });
    ASSERT_EQ(m_drawn.size(), 2u);
    EXPECT_EQ(m_drawn[1].text, "********");
    for (const Drawn& d : m_drawn)
        EXPECT_EQ(d.text.find("secret"), std::string::npos);
}

// Four bytes lie before the caret: two letters at 6 pixels and 한 at 12 make 24. The caret's
// position doesn't include "c".
TEST_F(TextLayerTest, CaretPixelMeasuresUpToTheCaret)
{
    Begin(20, "ab" + kHan + "c", 4);
    ASSERT_TRUE(m_screen->LockBackBuffer());
    EXPECT_EQ(m_text->GetCaretPixel(m_buffer), 24);
    m_screen->UnlockBackBuffer();
    // Not locked: no measuring.
    EXPECT_EQ(m_text->GetCaretPixel(m_buffer), 0);
}

// SetInputBuffer is never called on this layer, so each call has to cope with having nowhere to
// read or write.
TEST_F(TextLayerTest, InputWithoutABufferIgnoresEverything)
{
    CTextLayer bare(m_screen.get());
    bare.StartInput(0, 0, 20);
    bare.OnChar('a', "a", 0);
    bare.OnChar(0, kHan.c_str(), 1);
    EXPECT_EQ(bare.OnEditKey(VK_LEFT), 0);
    EXPECT_EQ(bare.GetLength(), 0);
    InFrame([&] { bare.DrawInput(); });
}

// ---- GDI text ---------------------------------------------------------------------------------

TEST_F(TextLayerTest, DefaultGuiFontHasTheLayoutsMetrics)
{
    HDC dc = m_screen->GetDC();
    ASSERT_NE(dc, nullptr);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE ascii{}, hangul{}, mixed{};
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Ab1", 3, &ascii));
    ASSERT_TRUE(GetTextExtentPoint32(dc, kHan.c_str(), 2, &hangul));
    std::string both = "ab" + kHan;
    ASSERT_TRUE(GetTextExtentPoint32(dc, both.c_str(), 4, &mixed));
    m_screen->ReleaseDC(dc);
    EXPECT_EQ(ascii.cx, 18);
    EXPECT_EQ(hangul.cx, 12);
    EXPECT_EQ(mixed.cx, 24);
    EXPECT_LE(ascii.cy, 14);
    EXPECT_GE(ascii.cy, 12);
}

// Clears the picture, draws white text and looks for lit pixels in a wider area, so anything
// outside the measured box shows as a stray.
TEST_F(TextLayerTest, DrawnTextStaysInsideItsMeasuredCell)
{
    ASSERT_TRUE(m_screen->LockBackBuffer());
    CDrawTarget* t = m_screen->GetDrawTarget();
    // 800 pixels are 1600 bytes. Going row by row leaves alone the bytes between the end of a row
    // and the pitch.
    for (int y = 0; y < 600; ++y)
        std::memset(reinterpret_cast<BYTE*>(t->pPixels) + y * t->nPitch, 0, 1600);
    m_screen->UnlockBackBuffer();
    HDC dc = m_screen->GetDC();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    // An opaque background would fill the cell around the glyphs, and the count of lit pixels
    // would no longer be about the glyphs.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0xFFFFFF);
    // A wide letter, one that goes below the baseline, a tall stroke and a double-byte character
    // try the cell's limits.
    std::string text = "Wg|" + kHan;
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TextOut(dc, 200, 300, text.c_str(), static_cast<int>(text.size()));
    m_screen->ReleaseDC(dc);
    ASSERT_TRUE(m_screen->LockBackBuffer());
    int inside = 0;
    for (int y = 280; y < 330; ++y)
        for (int x = 180; x < 260; ++x) {
            if (!WorkPixel(x, y))
                continue;
            EXPECT_TRUE(x >= 200 && x < 200 + size.cx && y >= 300 && y < 300 + size.cy) << x << "," << y;
            ++inside;
        }
    m_screen->UnlockBackBuffer();
    // Without this the test would also pass if nothing had been drawn.
    EXPECT_GT(inside, 40);
}

// Each output crosses the edges of the 800 by 600 surface and must be cut there instead of running
// into other rows or memory. The red box checks that the last pixel inside is still reached.
TEST_F(TextLayerTest, TextAndFillsAreCutAtTheSurface)
{
    HDC dc = m_screen->GetDC();
    ASSERT_NE(dc, nullptr);
    std::string text(200, 'W');
    TextOut(dc, 780, 592, text.c_str(), static_cast<int>(text.size()));
    TextOut(dc, -50, -5, text.c_str(), static_cast<int>(text.size()));
    RECT box{790, 590, 900, 700};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    EXPECT_EQ(FillRect(dc, &box, brush), 1);
    DeleteObject(brush);
    m_screen->ReleaseDC(dc);
    ASSERT_TRUE(m_screen->LockBackBuffer());
    EXPECT_EQ(WorkPixel(799, 599), 0xF800);
    EXPECT_EQ(WorkPixel(790, 590), 0xF800);
    m_screen->UnlockBackBuffer();
}

// DT_CENTER acts on the horizontal only, so y stays at the top of the box. DT_CALCRECT measures
// without drawing, so one output is recorded; it keeps the left and top and sets right to 10 + 24
// = 34.
TEST_F(TextLayerTest, DrawTextCentresInTheRectangle)
{
    HDC dc = m_screen->GetDC();
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT box{0, 180, 800, 230};
    DrawText(dc, "abcd", -1, &box, DT_CENTER);
    RECT calc{10, 20, 0, 0};
    int height = DrawText(dc, "abcd", 4, &calc, DT_CALCRECT);
    m_screen->ReleaseDC(dc);
    ASSERT_EQ(m_drawn.size(), 1u);
    EXPECT_EQ(m_drawn[0].x, (800 - 24) / 2);
    EXPECT_EQ(m_drawn[0].y, 180);
    EXPECT_EQ(calc.right, 34);
    EXPECT_EQ(calc.bottom, 20 + height);
}

}  // namespace
