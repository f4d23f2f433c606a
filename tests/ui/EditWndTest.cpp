// Edit windows and edit boxes: the inclusive edit rectangle, the automatic
// submit, the line ring's wrap, the password mask, the focus a closing window
// clears, the lazy sprite, and what a deleted or wiped field leaves behind.
#include "client/ui/EditWnd.h"
#include "tests/ui/UiTestUtil.h"

#include <cstring>

using namespace uitest;

namespace {

// Two CP949 Hangul syllables ("가" and "나").
const char kGa[] = "\xB0\xA1";

class EditWndTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The fields in the cases are placed by offset from this window, so it is opened and put
        // at (270, 93) by hand instead of through Update.
        m_parent = std::make_unique<CEditWnd>(144, nullptr, 270, 93, -400, 93, 0);
        m_parent->SetState(2);
        m_parent->SetPos(270, 93);
    }
    std::unique_ptr<CEditWnd> m_parent;
};

struct RectCase {
    const char* name;
    int x, y;
    int takes;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const RectCase& c, std::ostream* os) { *os << c.name; }

class EditRectTable : public EditWndTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(EditRectTable, BoundsAreInclusive)
{
    // The log-in ID field: offset (59, 81), rectangle 160 x 25, so (329, 174) to (489, 199).
    CTextBox box(148, m_parent.get(), 59, 81, 0, 0, 160, 25, 10, 270, 93, 206);
    const RectCase& c = GetParam();
    // Both far edges count: 329 + 160 = 489 is still taken and 490 is not, and likewise 174 + 25 =
    // 199 against 200. A taken press gives the field the focus and posts command 0; a refused one
    // does neither.
    EXPECT_EQ(box.OnLButtonDown(c.x, c.y), c.takes);
    EXPECT_EQ(g_InputFocus.GetFocus() == &box, c.takes == 1);
    EXPECT_EQ(Posted(), c.takes ? std::vector<int>{0} : std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(EditWnd, EditRectTable,
                         ::testing::Values(RectCase{"top_left_corner", 329, 174, 1},
                                           RectCase{"right_edge", 489, 180, 1},
                                           RectCase{"bottom_edge", 400, 199, 1},
                                           RectCase{"bottom_right_corner", 489, 199, 1},
                                           RectCase{"left_of_it", 328, 180, 0},
                                           RectCase{"right_of_it", 490, 180, 0},
                                           RectCase{"below_it", 400, 200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The text layer types straight into the field's own buffer, at the parent's position plus the
// offset: 270 + 59 = 329, 93 + 81 = 174. The field's limit of 10 reaches it as 9. Enter posts the
// last constructor argument, 206.
TEST_F(EditWndTest, FieldTakesItsCaretAndLimitIntoTheTextLayer)
{
    StartText();
    CTextBox box(148, m_parent.get(), 59, 81, 0, 0, 160, 25, 10, 270, 93, 206);
    box.TakeFocus();
    EXPECT_EQ(g_InputFocus.GetFocus(), &box);
    EXPECT_EQ(m_text->GetInputBuffer(), box.GetEditBuffer());
    EXPECT_EQ(m_text->GetInputX(), 329);
    EXPECT_EQ(m_text->GetInputY(), 174);
    EXPECT_EQ(m_text->GetMaxLength(), 9);
    box.OnEnter();
    EXPECT_EQ(Posted(), std::vector<int>{206});
}

// An edit window that counts its Enter.
class CountingEdit : public CEditWnd {
public:
    using CEditWnd::CEditWnd;
    // Leaves the buffer as it is, so the text stays long enough to submit and the last Draw can
    // show that the focus flag alone stops it.
    CWndBase* OnEnter() override
    {
        ++enters;
        return this;
    }
    int enters = 0;
};

TEST_F(EditWndTest, SubmitsItselfOnceTheBufferReachesLimitMinus2)
{
    CountingEdit chat(3, nullptr, 0, 0, 0, 0, 4);
    ASSERT_EQ(chat.GetLimit(), 80);
    chat.SetState(2);
    // 77 bytes are one short of 80 - 2 = 78, so nothing is submitted; the byte at index 77 is the
    // 78th and sets it off. No terminator is written here, so the rest of the buffer has to be
    // zero already.
    std::memset(chat.GetEditBuffer(), 'a', 77);
    chat.Draw(nullptr);
    EXPECT_EQ(chat.enters, 0);
    chat.GetEditBuffer()[77] = 'a';
    chat.Draw(nullptr);
    EXPECT_EQ(chat.enters, 1);
    chat.SetCanTakeFocus(0);
    chat.Draw(nullptr);
    EXPECT_EQ(chat.enters, 1);
}

struct WrapCase {
    const char* name;
    std::string text;
    std::vector<size_t> newestFirst;  // lengths of lines 1, 2, ...
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class WrapTable : public EditWndTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(WrapTable, LongTextsWrapNewestLast)
{
    CEditWnd chat(2, nullptr, 0, 0, 0, 0, 6);
    const WrapCase& c = GetParam();
    chat.AddLine(c.text.c_str(), 101);
    char** lines = chat.GetLines();
    EXPECT_STREQ(lines[0], "");  // the slot for the next line
    size_t at = c.text.size();
    for (size_t i = 0; i < c.newestFirst.size(); ++i) {
        at -= c.newestFirst[i];
        EXPECT_EQ(std::string(lines[i + 1]), c.text.substr(at, c.newestFirst[i])) << "line " << i + 1;
        EXPECT_EQ(chat.GetLineColors()[i + 1], 101);
    }
    EXPECT_EQ(at, 0u);
    EXPECT_STREQ(lines[c.newestFirst.size() + 1], "");
}

// Up to 80 bytes stay on one line; a longer text is cut near byte 77. With 41 two-byte characters,
// that cut falls inside the 39th, which is kept whole, giving 78 and 4. The leading z shifts the
// characters by one, so 1 + 38 x 2 = 77 falls between two of them.
INSTANTIATE_TEST_SUITE_P(
    EditWnd, WrapTable,
    ::testing::Values(WrapCase{"short_text_one_line", "hello", {5}},
                      WrapCase{"exactly_the_limit_one_line", std::string(80, 'x'), {80}},
                      WrapCase{"ascii_200_bytes", std::string(200, 'y'), {46, 77, 77}},
                      WrapCase{"korean_41_characters", Repeat(kGa, 41), {4, 78}},
                      WrapCase{"a_character_over_the_cut", "z" + Repeat(kGa, 45), {14, 77}}),
    [](const auto& info) { return std::string(info.param.name); });

// The text has 81 bytes, and a cut at 80 would leave half a character, so 79 remain. The input is
// emptied only when the window has the focus, which is why Enter comes once without it and once
// with it.
TEST_F(EditWndTest, EnterCutsAtTheLimitOnACharacterBoundaryThenClearsTheInput)
{
    StartText();
    CEditWnd chat(3, nullptr, 0, 0, 0, 0, 4);
    std::string text = std::string(79, 'a') + kGa;  // the limit of 80 falls inside the character
    std::memcpy(chat.GetEditBuffer(), text.c_str(), text.size() + 1);
    chat.OnEnter();  // the text layer types elsewhere: only the cut shows
    EXPECT_EQ(std::string(chat.GetEditBuffer()), std::string(79, 'a'));
    g_InputFocus.SetFocus(&chat);
    chat.OnEnter();
    EXPECT_STREQ(chat.GetEditBuffer(), "");
    chat.OnEnter();  // empty: nothing
}

// Three lines hold two texts and the free slot, so the third text pushes out the first.
TEST_F(EditWndTest, OldestLineDropsOffTheRing)
{
    CEditWnd chat(2, nullptr, 0, 0, 0, 0, 3);
    chat.AddLine("one", 1);
    chat.AddLine("two", 2);
    chat.AddLine("three", 3);
    EXPECT_STREQ(chat.GetLines()[1], "three");
    EXPECT_STREQ(chat.GetLines()[2], "two");
    EXPECT_STREQ(chat.GetLines()[0], "");
}

TEST_F(EditWndTest, AddLineWithoutLinesDoesNothing)
{
    CEditWnd plain(5, nullptr, 0, 0, 0, 0, 0);
    plain.AddLine("ignored", 1);
    EXPECT_EQ(plain.GetLines(), nullptr);
    plain.AddLine(nullptr, 1);
}

// An added line raises the notice count, up to 6, and returns the chat scroll to 0. With the
// new-line flag set, the count becomes 2 instead and the flag is cleared.
TEST_F(EditWndTest, AddLineUpdatesTheChatNotice)
{
    CreateGameUI(nullptr);
    CEditWnd chat(2, nullptr, 0, 0, 0, 0, 4);
    g_pGameUI->m_wNoticeCount = 5;
    g_pGameUI->m_nChatScroll = 9;
    chat.AddLine("a", 1);
    EXPECT_EQ(g_pGameUI->m_wNoticeCount, 6);
    chat.AddLine("b", 1);
    EXPECT_EQ(g_pGameUI->m_wNoticeCount, 6);  // at most 6
    EXPECT_EQ(g_pGameUI->m_nChatScroll, 0);
    g_pGameUI->m_wChatNewLine = 1;
    chat.AddLine("c", 1);
    EXPECT_EQ(g_pGameUI->m_wNoticeCount, 2);
    EXPECT_EQ(g_pGameUI->m_wChatNewLine, 0);
    DeleteGameUI();
}

class MaskTable : public EditWndTest, public ::testing::WithParamInterface<int> {};

TEST_P(MaskTable, OneStarAByteUpTo8AndNineBeyond)
{
    StartText();
    CPasswordBox box(149, m_parent.get(), 59, 141, 0, 0, 160, 25, 9, 270, 93, 206);
    const int n = GetParam();
    // 9- and 12-byte texts cannot be typed into this field: the buffer is set directly.
    std::string secret(size_t(n), 'p');
    std::memcpy(box.GetEditBuffer(), secret.c_str(), secret.size() + 1);
    // Draw does both jobs: it refreshes the copy from the buffer and sends the stars to the text
    // layer, at 270 + 59 = 329 and 93 + 141 = 234.
    box.Draw(nullptr);
    const std::string stars(size_t(n <= 8 ? n : 9), '*');
    EXPECT_STREQ(CPasswordBox::MaskFor(n), stars.c_str());
    auto texts = Texts();
    if (n == 0) {
        EXPECT_TRUE(texts.empty());
    } else {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, stars);
        EXPECT_EQ(texts[0].x, 329);
        EXPECT_EQ(texts[0].y, 234);
    }
    // The copy holds at most 11 bytes.
    EXPECT_EQ(std::strlen(box.GetCopy()), size_t(std::min(n, 11)));
}

// Range leaves out its end, so the lengths are 0 to 12, which covers both the step from 8 to 9 and
// the copy's limit at 11 and 12.
INSTANTIATE_TEST_SUITE_P(EditWnd, MaskTable, ::testing::Range(0, 13),
                         [](const auto& info) { return std::to_string(info.param) + "_bytes"; });

TEST_F(EditWndTest, PasswordCopyNeverSplitsACharacter)
{
    CPasswordBox box(149, m_parent.get(), 0, 0, 0, 0, 10, 10, 13, 0, 0, 206);
    std::string text = "aa" + Repeat(kGa, 6);  // 14 bytes: 11 would cut the fifth character
    std::memcpy(box.GetEditBuffer(), text.c_str(), text.size() + 1);
    box.Draw(nullptr);
    EXPECT_EQ(std::string(box.GetCopy()), text.substr(0, 10));
    // The size counts the terminator: 12 leaves 11 bytes, of which 2 + 4 x 2 = 10 hold whole
    // characters. A size of 1 has room for the terminator alone, so the result is 0.
    EXPECT_EQ(FitWholeChars(text.c_str(), 12), 10);
    EXPECT_EQ(FitWholeChars("abc", 12), 3);
    EXPECT_EQ(FitWholeChars("abc", 1), 0);
}

TEST_F(EditWndTest, WipeClearsBufferAndCopy)
{
    CPasswordBox box(149, m_parent.get(), 0, 0, 0, 0, 10, 10, 9, 0, 0, 206);
    std::strcpy(box.GetEditBuffer(), "test1234");
    box.Draw(nullptr);
    ASSERT_STREQ(box.GetCopy(), "test1234");
    box.WipeText();
    const char* buffer = box.GetEditBuffer();
    // Looks at the whole buffer, because a zero in the first byte alone would already read as an
    // empty string and leave the password behind it.
    EXPECT_TRUE(std::all_of(buffer, buffer + CEditWnd::kBufferSize, [](char c) { return c == 0; }));
    EXPECT_STREQ(box.GetCopy(), "");
}

TEST_F(EditWndTest, ATextBoxDrawsItsTextAtItsCaret)
{
    StartText();
    CTextBox box(148, m_parent.get(), 59, 81, 0, 0, 160, 25, 10, 270, 93, 206);
    std::strcpy(box.GetEditBuffer(), "tester");
    box.Draw(nullptr);
    auto texts = Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "tester");
    EXPECT_EQ(texts[0].x, 329);
}

// Closing the parent clears the global focus, so a field in a closing window no longer holds it;
// reversing the closing leaves the focus where it is.
TEST_F(EditWndTest, ClosingClearsTheFocusWhileTheChatWindowIsClosed)
{
    CTextBox box(148, m_parent.get(), 59, 81, 0, 0, 160, 25, 10, 270, 93, 206);
    box.TakeFocus();
    ASSERT_EQ(g_InputFocus.GetFocus(), &box);
    m_parent->Toggle();  // open -> closing
    EXPECT_EQ(m_parent->GetState(), 3);
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
    box.TakeFocus();
    m_parent->Toggle();  // closing -> opening keeps it
    EXPECT_EQ(g_InputFocus.GetFocus(), &box);
}

// Draws while closed are counted: 250 keep the sprite, the 251st frees it together with its copy,
// and the next Draw while open loads it again. ReleaseSprite(1) frees it at once, even while the
// window is open.
TEST_F(EditWndTest, ClosedWindowFreesItsSpriteAfter250Draws)
{
    CEditWnd w(150, "data\\win.slr", 0, 0, -400, 0, 0);
    EXPECT_EQ(w.GetSprite().GetCount(), 0u);  // loaded when first shown
    w.SetState(2);
    w.Draw(nullptr);
    ASSERT_EQ(w.GetSprite().GetCount(), 1u);
    EXPECT_TRUE(w.HasSpriteCopy());
    w.SetState(0);
    for (int i = 0; i < 250; ++i) w.Draw(nullptr);
    EXPECT_EQ(w.GetSprite().GetCount(), 1u);
    w.Draw(nullptr);
    EXPECT_EQ(w.GetSprite().GetCount(), 0u);
    EXPECT_FALSE(w.HasSpriteCopy());
    w.SetState(2);
    w.Draw(nullptr);
    EXPECT_EQ(w.GetSprite().GetCount(), 1u);
    w.ReleaseSprite(1);
    EXPECT_EQ(w.GetSprite().GetCount(), 0u);
}

TEST_F(EditWndTest, APressOnTheFrameIsConsumedBesideTheChildren)
{
    CEditWnd w(150, "data\\win.slr", 10, 10, -400, 10, 0);
    w.SetState(1);
    // Loads the frame image, which the window does not have before its first Draw.
    w.Draw(nullptr);
    EXPECT_EQ(w.OnLButtonDown(50, 30), 1);  // the frame
    EXPECT_EQ(w.OnLButtonDown(500, 300), 0);
    EXPECT_EQ(w.OnMouseMove(50, 30), 1);
    // A release outside the window is not consumed but still ends the drag.
    g_bWindowDrag = 1;
    EXPECT_EQ(w.OnLButtonUp(500, 300), 0);
    EXPECT_EQ(g_bWindowDrag, 0);
}

TEST_F(EditWndTest, DeletingTheFocusedFieldLeavesNoDanglingInput)
{
    StartText();
    auto box = std::make_unique<CTextBox>(148, m_parent.get(), 59, 81, 0, 0, 160, 25, 10, 270, 93, 206);
    box->TakeFocus();
    g_InputFocus.SetDefaultFocus(box.get());
    char* freed = box->GetEditBuffer();
    // The destructor has to undo three links to this field: the focus, the default focus and the
    // text layer's buffer. The old address is kept only for comparing and must not be read after
    // this.
    box.reset();
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
    EXPECT_EQ(g_InputFocus.GetDefaultFocus(), nullptr);
    EXPECT_NE(m_text->GetInputBuffer(), freed);
    // Typing afterwards writes into the spare buffer, not freed memory (ASan would stop here).
    m_text->StartInput(0, 0, 10);
    m_text->OnChar('x', "x", 0);
    EXPECT_STREQ(m_text->GetInputBuffer(), "x");
    m_text->ClearInput();
}

}  // namespace
