// Korean input through the real message path: keys fed as the window system
// would, the built-in composer, WM_IME_* messages to the focused view, and the
// view's hooks and candidate windows.
#include "client/text/ImeView.h"

#include "platform/Headless.h"
#include "platform/Imm.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns each hook the view calls into a tagged string in one list, so a test can compare the order
// of composition, result and character events with a single equality. OnWndMsg is made public for
// the test that hands messages to the view directly.
class TestView : public CImeView {
public:
    std::vector<std::string> events;  // UTF-8, in arrival order
    std::vector<std::string> raw;     // the CP949 bytes of each text
    // Can only go from true to false: a single preedit text with no attributes, or with one byte
    // that isn't ATTR_INPUT, leaves it false for the rest of the test.
    bool attributesInput = true;

    void OnResultText(const char* text) override {
        events.push_back("result:" + Cp949ToUtf8(text));
        raw.push_back(text);
    }
    // Attributes are checked once per byte, not once per character, so a two-byte syllable such as
    // 한 must bring two ATTR_INPUT entries.
    void OnCompText(const char* text, const BYTE* attributes) override {
        events.push_back("comp:" + Cp949ToUtf8(text));
        raw.push_back(text);
        if (!attributes) attributesInput = false;
        else
            for (size_t i = 0; i < std::strlen(text); ++i) attributesInput &= attributes[i] == ATTR_INPUT;
    }
    void OnCompStart(LPARAM) override { events.push_back("start"); }
    void OnCompEnd(LPARAM) override { events.push_back("end"); }
    using CImeView::OnWndMsg;

protected:
    void OnChar(UINT c, UINT, UINT) override { events.push_back(std::string("char:") + char(c)); }
    void PostNcDestroy() override {}  // a stack object in the tests
};

// Each test gets a real focused window with the built-in composer behind it. Keys are injected,
// pumped through the message queue, and checked by what the view recorded.
class ImeViewTest : public ::testing::Test {
protected:
    // Headless mode and the composer are set up before the window exists. A failed ASSERT_TRUE
    // here also keeps the test body from running without a window.
    void SetUp() override {
        platform::ResetForTest();
        platform::SetHeadless(true);
        platform::ResetImeForTest();
        platform::UseBuiltInComposer(true);
        RECT r{0, 0, 800, 600};
        ASSERT_TRUE(m_view.CreateEx(0, nullptr, "view", WS_POPUP | WS_VISIBLE, r, nullptr, 0));
        ::SetFocus(m_view.GetSafeHwnd());
        // Creating and focusing the window may queue messages of its own. They are drained first
        // and then both records are cleared, so a test begins with empty lists.
        Pump();
        m_view.events.clear();
        m_view.raw.clear();
    }
    // The window goes first, while the input method and platform state it was created with still
    // exist.
    void TearDown() override {
        m_view.DestroyWindow();
        platform::ResetImeForTest();
        platform::ResetForTest();
    }
    // Runs until the queue is empty, so messages posted by handlers are dispatched too.
    // TranslateMessage is what turns key messages into character messages, and the same loop then
    // picks those up; without it no plain key would arrive as a "char:" event.
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    // Press and release are both injected before the pump. A failed ASSERT inside this helper
    // leaves the helper only; the calling test goes on.
    void Key(const std::string& name) {
        ASSERT_TRUE(platform::InjectEvent("key down " + name));
        ASSERT_TRUE(platform::InjectEvent("key up " + name));
        Pump();
    }
    // Key names for letters are upper case, so "gks" becomes the keys G, K and S. The cast to
    // unsigned char keeps std::toupper defined for bytes above 127.
    void Type(const std::string& keys) {
        for (char c : keys) Key(std::string(1, char(std::toupper((unsigned char)c))));
    }
    // In Korean mode, the syllable 한 typed, then the key that asks for its Hanja.
    void HanjaForHan() {
        // On the Korean keyboard g, k and s are ㅎ, ㅏ and ㄴ. The Hanja key comes while 한 is still
        // being composed, so the candidates belong to an unfinished syllable.
        Key("Hangul");
        Type("gks");
        Key("Hanja");
    }
    std::vector<std::string> Events() const { return m_view.events; }

    TestView m_view;
};

// The fourth key, ㄱ, can't join 한, so 한 is handed over and a new composition starts. Space
// finishes 글 and still arrives as a character afterwards, which is why "char: " comes last.
TEST_F(ImeViewTest, HangulKeysComposeThenHandOverFinishedSyllables) {
    Key("Hangul");
    EXPECT_EQ(g_anImeFlags[0], 0) << "the flag started at 1 and flips at the switch";
    // The mode switch is kept out of the record, so that the indices into raw below count from the
    // first jamo.
    m_view.events.clear();
    m_view.raw.clear();
    Type("gksrmf");  // ㅎ ㅏ ㄴ ㄱ ㅡ ㄹ
    // Bit 1 of the state flags and g_anImeFlags[1] both mean a composition is open. They are read
    // before Space, because Space ends it.
    EXPECT_NE(m_view.GetStateFlags() & 1, 0) << "composing";
    EXPECT_EQ(g_anImeFlags[1], 1);
    Key("Space");
    const std::vector<std::string> expected = {
        "start", "comp:ㅎ", "comp:하", "comp:한", "result:한", "end",
        "start", "comp:ㄱ", "comp:그", "comp:글", "result:글", "end", "char: "};
    EXPECT_EQ(Events(), expected);
    // raw holds texts only, without "start" and "end": entries 0 to 2 are the three preedit steps
    // of 한, and entry 3 is its result.
    EXPECT_EQ(m_view.raw[3], Utf8ToCp949("한"));
    // The literal bytes pin the encoding itself, which the line above can't do because it uses the
    // conversion helper on the expected side.
    EXPECT_EQ(m_view.raw[3], "\xC7\xD1");
    EXPECT_TRUE(m_view.attributesInput);
    EXPECT_EQ(m_view.GetStateFlags() & 1, 0);
    EXPECT_EQ(g_anImeFlags[1], 0);
    EXPECT_EQ(m_view.GetCompLength(), 0);
}

// Backspace undoes one jamo at a time: 한 becomes 하, then ㅎ, then nothing. The third one sends
// "end" with no empty preedit and no result before it.
TEST_F(ImeViewTest, BackspaceTakesBackTheLastJamo) {
    Key("Hangul");
    m_view.events.clear();
    Type("gks");
    Key("Backspace");
    Key("Backspace");
    Key("Backspace");
    const std::vector<std::string> expected = {"start", "comp:ㅎ", "comp:하", "comp:한", "comp:하", "comp:ㅎ", "end"};
    EXPECT_EQ(Events(), expected);
    // The composer is asked as well, since the view's "end" alone wouldn't show that the
    // composer's own state is gone.
    EXPECT_FALSE(platform::ImeIsComposing());
}

// No composition starts in this mode, so each letter arrives as one plain character. The letters
// are lower case because no Shift is held.
TEST_F(ImeViewTest, EnglishModeLeavesKeysToTheGame) {
    EXPECT_EQ(g_anImeFlags[0], 1) << "the flag starts at 1 whatever mode the input method starts in";
    Type("ab");
    EXPECT_EQ(Events(), (std::vector<std::string>{"char:a", "char:b"}));
}

// The loop takes the flag from 1 to 0, 1 and 0; Shift+Space then brings it back to 1, which is
// !expected. Right Alt counts as the same switch as the Hangul key.
TEST_F(ImeViewTest, EachModeSwitchFlipsTheHangulFlag) {
    const char* switches[] = {"Hangul", "RAlt", "Hangul"};
    int expected = 1;
    EXPECT_EQ(g_anImeFlags[0], expected);
    for (const char* key : switches) {
        Key(key);
        expected = !expected;
        EXPECT_EQ(g_anImeFlags[0], expected) << key;
    }
    // Key releases the key it presses, so Shift has to be held around it by hand. The Space must
    // be swallowed: a "char: " event would make the last check fail.
    ASSERT_TRUE(platform::InjectEvent("key down LShift"));
    Key("Space");
    ASSERT_TRUE(platform::InjectEvent("key up LShift"));
    Pump();
    EXPECT_EQ(g_anImeFlags[0], !expected) << "Shift+Space";
    EXPECT_TRUE(Events().empty()) << "the switches type nothing";
}

// Leaving Korean mode in the middle of a syllable commits it: 가 arrives as a result before "end"
// and isn't dropped.
TEST_F(ImeViewTest, SwitchingToEnglishFinishesTheSyllable) {
    Key("Hangul");
    m_view.events.clear();
    Type("rk");
    Key("Hangul");
    EXPECT_EQ(Events(), (std::vector<std::string>{"start", "comp:ㄱ", "comp:가", "result:가", "end"}));
}

// Follows one candidate window from opening through moving the selection to choosing, and checks
// at each stage that the view's window, list and flags agree.
TEST_F(ImeViewTest, HanjaKeyOpensCandidatesAndADigitInsertsTheChoice) {
    Key("Hangul");
    Type("gks");
    // Cleared after typing, so that the event list at the end holds only what the choice itself
    // caused.
    m_view.events.clear();
    Key("Hanja");
    HWND cand = m_view.GetCandidateWindow(0);
    ASSERT_NE(cand, nullptr) << "a candidate window opened";
    // Bit 2 of the state flags stands for an open candidate window, next to bit 1 for composing.
    EXPECT_NE(m_view.GetStateFlags() & 2, 0);
    const CANDIDATELIST* list = m_view.GetCandidateList(0);
    ASSERT_NE(list, nullptr);
    // The digit 3 is pressed below, so the list must have at least three entries for all[2] to
    // exist.
    ASSERT_GE(list->dwCount, 3u);
    EXPECT_EQ(m_view.FindCandidateList(cand), list);
    // The strings are copied out while the list is open, because the list is gone by the time the
    // result is compared. Each dwOffset is a byte distance from the start of the CANDIDATELIST.
    std::vector<std::string> all;
    for (DWORD i = 0; i < list->dwCount; ++i)
        all.push_back(Cp949ToUtf8(reinterpret_cast<const char*>(list) + list->dwOffset[i]));
    // Only the presence of 韓 is required, not its place, so the dictionary's order may change
    // without breaking this.
    EXPECT_NE(std::find(all.begin(), all.end(), "韓"), all.end());
    EXPECT_EQ(m_view.CanProcessKeys(), FALSE);

    Key("Down");
    // The list is fetched again instead of using the earlier pointer, since the view re-reads it
    // when the selection changes.
    EXPECT_EQ(m_view.GetCandidateList(0)->dwSelection, 1u);
    int selectedRow = -1;
    auto rows = CImeView::CandidatePageText(m_view.GetCandidateList(0), &selectedRow);
    EXPECT_EQ(selectedRow, 1);
    // Row labels count from 1 while dwSelection counts from 0. rfind with position 0 is a test for
    // the prefix.
    EXPECT_EQ(rows[0].rfind("1 :", 0), 0u);

    // A digit picks by row, not by selection: Down had moved the selection to index 1, yet 3
    // inserts all[2].
    Key("3");
    EXPECT_EQ(m_view.GetCandidateWindow(0), nullptr);
    EXPECT_EQ(m_view.GetStateFlags() & 2, 0);
    EXPECT_EQ(Events(), (std::vector<std::string>{"result:" + all[2], "end"}));
    EXPECT_FALSE(platform::ImeIsComposing());
}

// Copies the four bytes out with memcpy, so the offset needs no alignment and the buffer isn't
// read through a foreign type.
DWORD At(const std::vector<BYTE>& b, size_t at) {
    DWORD v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Reads the list as raw bytes to pin its layout: six DWORDs make 24 bytes, then one DWORD offset
// per candidate, then the strings. Code that walks the list by offsets depends on this.
TEST_F(ImeViewTest, TheCandidateListIsLaidOutAsImm32LaysItOut) {
    Key("Hangul");
    Type("rk");  // 가
    Key("Hanja");
    HWND hWnd = m_view.GetSafeHwnd();
    HIMC himc = ImmGetContext(hWnd);
    // With no buffer the call returns the number of bytes needed, which then sizes the vector.
    DWORD size = ImmGetCandidateList(himc, 0, nullptr, 0);
    ASSERT_GT(size, 24u);
    // Filled with 0xEE, so a field that was never written can't pass for a correct zero.
    std::vector<BYTE> b(size, 0xEE);
    EXPECT_EQ(ImmGetCandidateList(himc, 0, reinterpret_cast<CANDIDATELIST*>(b.data()), size - 1), 0u)
        << "a buffer one byte short gets nothing";
    ASSERT_EQ(ImmGetCandidateList(himc, 0, reinterpret_cast<CANDIDATELIST*>(b.data()), size), size);
    DWORD count = At(b, 8);
    EXPECT_EQ(At(b, 0), size);
    EXPECT_EQ(At(b, 4), (DWORD)IME_CAND_READ);
    EXPECT_EQ(At(b, 12), 0u) << "selection";
    EXPECT_EQ(At(b, 16), 0u) << "page start";
    EXPECT_EQ(At(b, 20), 9u) << "page size";
    EXPECT_EQ(At(b, 24), 24 + 4 * count) << "the first string follows the offsets";
    // Tracks where the next string must begin. With three candidates the offsets end at 24 + 12 =
    // 36, the strings start at 36, 39 and 42, and the list ends at 45. Gaps, overlaps and trailing
    // padding all fail.
    size_t end = 24 + 4 * count;
    for (DWORD i = 0; i < count; ++i) {
        DWORD at = At(b, 24 + 4 * i);
        EXPECT_EQ(at, end) << i;
        std::string text(reinterpret_cast<const char*>(b.data() + at));
        EXPECT_EQ(text.size(), 2u) << "one CP949 Hanja";
        end = at + text.size() + 1;
    }
    EXPECT_EQ(end, size);
    EXPECT_EQ(ImmGetCandidateList(himc, 1, nullptr, 0), 0u) << "there is one list";
    ImmReleaseContext(hWnd, himc);
}

// Drives the choice through the IMM interface instead of keys: index 1 is selected first, and
// completing the composition then inserts it.
TEST_F(ImeViewTest, NotifyingTheInputMethodChoosesACandidate) {
    Key("Hangul");
    Type("rk");
    Key("Hanja");
    HWND hWnd = m_view.GetSafeHwnd();
    HIMC himc = ImmGetContext(hWnd);
    ASSERT_TRUE(ImmNotifyIME(himc, NI_SELECTCANDIDATESTR, 0, 1));
    const CANDIDATELIST* list = m_view.GetCandidateList(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwSelection, 1u) << "the view re-read the changed list";
    // Copied into a string before completion, because completing closes the candidate window and
    // the list pointer can't be relied on after that.
    std::string second = reinterpret_cast<const char*>(list) + list->dwOffset[1];
    m_view.events.clear();
    m_view.raw.clear();
    ASSERT_TRUE(ImmNotifyIME(himc, NI_COMPOSITIONSTR, CPS_COMPLETE, 0));
    ImmReleaseContext(hWnd, himc);
    // Completion must produce exactly one text. A further preedit step before the result would
    // make it two.
    ASSERT_EQ(m_view.raw.size(), 1u);
    EXPECT_EQ(m_view.raw[0], second);
    EXPECT_EQ(m_view.GetCandidateWindow(0), nullptr);
}

// Escape steps back by one level only: the window closes while 한 stays in composition and can
// still be edited.
TEST_F(ImeViewTest, EscapeClosesTheCandidatesAndKeepsTheSyllable) {
    HanjaForHan();
    ASSERT_NE(m_view.GetCandidateWindow(0), nullptr);
    Key("Escape");
    EXPECT_EQ(m_view.GetCandidateWindow(0), nullptr);
    EXPECT_TRUE(platform::ImeIsComposing());
    EXPECT_EQ(platform::ImeCompositionText(), Utf8ToCp949("한"));
}

// Here the mode switch comes with candidates open. Both the composing bit and the candidate bit
// must be cleared, so the flags are compared with 0 as a whole.
TEST_F(ImeViewTest, ClosingTheInputMethodClosesItsCandidateWindows) {
    HanjaForHan();
    ASSERT_NE(m_view.GetCandidateWindow(0), nullptr);
    Key("Hangul");
    EXPECT_EQ(m_view.GetCandidateWindow(0), nullptr);
    EXPECT_EQ(m_view.GetStateFlags(), 0);
}

// Password mode wins over Korean mode: the letters arrive as plain characters, the Hanja key opens
// nothing, and finished text from the window system is dropped without an event.
TEST_F(ImeViewTest, AMaskedPasswordFieldSeesNoPreeditAndNoCandidates) {
    Key("Hangul");
    platform::SetImePasswordMode(true);
    m_view.events.clear();
    Type("gks");
    Key("Hanja");
    ASSERT_TRUE(platform::InjectEvent("text 한"));
    Pump();
    EXPECT_EQ(Events(), (std::vector<std::string>{"char:g", "char:k", "char:s"}));
    EXPECT_EQ(m_view.GetCandidateWindow(0), nullptr);
    EXPECT_FALSE(platform::ImeIsComposing());
}

// The open syllable is discarded, not committed: there is an "end" but no result. No pump is
// needed, so the view hears of it within the SetImePasswordMode call.
TEST_F(ImeViewTest, APasswordFieldCancelsACompositionBegunElsewhere) {
    Key("Hangul");
    Type("gk");
    m_view.events.clear();
    platform::SetImePasswordMode(true);
    EXPECT_EQ(Events(), (std::vector<std::string>{"end"}));
    EXPECT_FALSE(platform::ImeIsComposing());
}

// Finished text skips the jamo steps: both syllables come in one result, without a preedit, but
// still framed by "start" and "end".
TEST_F(ImeViewTest, FinishedTextFromTheWindowSystemArrivesAsOneResult) {
    ASSERT_TRUE(platform::InjectEvent("text 한글"));
    Pump();
    EXPECT_EQ(Events(), (std::vector<std::string>{"start", "result:한글", "end"}));
}

// Messages go straight to the view, with no composer involved. TRUE means the view handled the
// message, and r carries its answer: the first two leave 1, and the last must overwrite it with 0.
TEST_F(ImeViewTest, WithoutTheOwnInterfaceCompositionMessagesAreLeftAlone) {
    LRESULT r = 1;
    // The view answers 1 to a start with its own interface.
    EXPECT_TRUE(m_view.OnWndMsg(WM_IME_STARTCOMPOSITION, 0, 0, &r));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(m_view.OnWndMsg(WM_IME_ENDCOMPOSITION, 0, 0, &r));
    EXPECT_EQ(r, 1);
    EXPECT_TRUE(m_view.OnWndMsg(WM_IME_COMPOSITIONFULL, 0, 0, &r));
    EXPECT_EQ(r, 0);
}

// Candidate lists laid out as IMM32 lays them out, for the drawing rules.
std::vector<BYTE> ListOf(const std::vector<std::string>& items, DWORD pageSize, DWORD selection = 0) {
    // The offsets come before the strings, so the first string starts at 24 + 4 per item: 36 for
    // three items.
    DWORD header = 24 + 4 * (DWORD)items.size();
    std::vector<BYTE> b(header, 0);
    // Asks for b.data() on each call because the inserts below may move the vector's storage.
    auto put = [&b](size_t at, DWORD v) { std::memcpy(b.data() + at, &v, 4); };
    put(8, (DWORD)items.size());
    put(12, selection);
    put(16, 0);
    put(20, pageSize);
    for (size_t i = 0; i < items.size(); ++i) {
        // Written before the string is appended, when the current size is exactly where that
        // string will begin.
        put(24 + 4 * i, (DWORD)b.size());
        b.insert(b.end(), items[i].begin(), items[i].end());
        b.push_back(0);
    }
    put(0, (DWORD)b.size());
    return b;
}

// Seven items with a page size of 0 give five rows. The selection, index 2, lies on that first
// page and so is also row 2.
TEST(CandidatePages, PageSizeZeroShowsPagesOfFive) {
    auto list = ListOf({"a", "b", "c", "d", "e", "f", "g"}, 0, 2);
    int selected = -1;
    auto rows = CImeView::CandidatePageText(reinterpret_cast<const CANDIDATELIST*>(list.data()), &selected);
    EXPECT_EQ(rows, (std::vector<std::string>{"1 :a", "2 :b", "3 :c", "4 :d", "5 :e"}));
    EXPECT_EQ(selected, 2);
}

// Three items don't fill a page of five and no blank rows are added. A caller that doesn't need
// the selected row may pass null.
TEST(CandidatePages, AShortListShowsOnlyItsRows) {
    auto list = ListOf({"x", "y", "z"}, 5);
    auto rows = CImeView::CandidatePageText(reinterpret_cast<const CANDIDATELIST*>(list.data()), nullptr);
    EXPECT_EQ(rows, (std::vector<std::string>{"1 :x", "2 :y", "3 :z"}));
}

// Both rectangles share the window index and differ in the list index, which moves only the left
// edge. The height makes room for nine rows, the list's page size, plus 5 pixels.
TEST_F(ImeViewTest, ASecondListIsPlacedOneCellFurtherRight) {
    HanjaForHan();
    ASSERT_NE(m_view.GetCandidateList(0), nullptr);
    RECT first = m_view.CandidateRect(0, 0), second = m_view.CandidateRect(0, 1);
    EXPECT_EQ(second.left - first.left, m_view.GetCellWidth());
    EXPECT_EQ(first.top, m_view.GetLineHeight() + 2);
    EXPECT_EQ(first.bottom - first.top, 9 * m_view.GetLineHeight() + 5);
}

}  // namespace
