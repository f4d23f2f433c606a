// The built-ins on the real game state: the text on the game screen, the notice,
// the inventory test, the UI lock, the UI command queue and the run request;
// and those no call code reaches, called directly.
#include "client/script/ScriptFunctions.h"
#include "client/script/ScriptGame.h"
#include "client/shell/FrameState.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "platform/Gdi.h"
#include "tests/script/GameFixture.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using scripttest::Bytes;
using scripttest::TextPixels;

// Sources written here in UTF-8 become CP949, as the game keeps its text.
Bytes Compile(const std::string& source)
{
    // The text compiled is the CP949 form, so Korean string literals take two bytes a character in
    // the compiled unit, as the expectations built with Utf8ToCp949 assume.
    scripttest::Compiled compiled = scripttest::CompileToMemory(Utf8ToCp949(source));
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function returning
    // Bytes cannot do. After a failed compile the test therefore goes on with whatever bytes came
    // back, and the Start that follows has to catch it.
    EXPECT_EQ(compiled.ok, 1) << compiled.message;
    return compiled.bytes;
}

// The " ;" after the closing brace ends the unit, not the body, so Main("Flag = 3;") is a complete
// unit of one procedure.
std::string Main(const std::string& body) { return "proc main() {\n" + body + "\n} ;"; }

class BuiltIns : public scripttest::GameFixture {
protected:
    void TearDown() override
    {
        // The recorders capture locals of the test body by reference. Taking the recorder out here
        // covers a test left early by a failed ASSERT; otherwise a later draw would call into
        // variables that are gone.
        platform::SetTextRecorder(nullptr);
        GameFixture::TearDown();
    }
};

// Two witnesses are kept for the same frames: the text pixels in the picture, and the recorder's
// calls with exact place, colour and text. The three arguments must arrive joined, "안녕 " and 15
// and "?" as "안녕 15?".
TEST_F(BuiltIns, ShowTextDrawsAt100By150ForElevenFramesInsideTheLockedFrame)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    struct Drawn {
        std::string text;
        int x, y;
        COLORREF color;
    };
    std::vector<Drawn> drawn;
    platform::SetTextRecorder([&](const char* text, int x, int y, COLORREF color) { drawn.push_back({text, x, y, color}); });
    ASSERT_EQ(scripttest::Start(m_runner, Compile(Main("call ShowText(\"안녕 \", 15, \"?\");")), "show"), 1);
    std::vector<int> shown;
    std::vector<int> recorded;
    for (int frame = 0; frame < 14; ++frame) {
        // Emptied before the frame, so the count below belongs to this frame alone.
        drawn.clear();
        Frame();
        EXPECT_TRUE(m_layer->m_bLockedWhileStepping);
        shown.push_back(TextPixels() > 20);
        // A count rather than a flag: compared with the 1s in the expected list, it also fails
        // when the text is drawn twice in one frame.
        int atPlace = 0;
        for (const Drawn& d : drawn)
            if (d.x == 100 && d.y == 150 && d.color == RGB(159, 186, 197) && d.text == Utf8ToCp949("안녕 15?"))
                ++atPlace;
        recorded.push_back(atPlace);
        // Frame 5 lies inside the drawing frames 2 to 12, so the saved picture has the text in it.
        // The last argument, 1600, is the row length in bytes: 800 pixels of two bytes.
        if (frame == 5) {
            EXPECT_TRUE(platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/script-showtext.png",
                                              platform::LastPresentedPicture().data(), 800, 600, 1600));
        }
    }
    platform::SetTextRecorder(nullptr);
    // The block and the call are entered in the first two frames; eleven frames draw; then it hands back.
    const std::vector<int> expected = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(Screen()->GetLockState(), CGameScreen::kFree);
}

// The sample script on the game screen, frame by frame: what it draws, the
// notice, the UI lock around it and the bank window's command.
TEST_F(BuiltIns, TheGreetingScriptRunsFrameByFrameOnTheGameScreen)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    std::string name = Utf8ToCp949("용사");
    // The name is copied by its length, four bytes in CP949, without a closing zero; clearing the
    // whole field first ends it there and removes a longer name left by another test.
    std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
    std::memcpy(g_szMyCharName, name.data(), name.size());
    Record()[kRecLevel] = 12;
    SetRecordInt(Record(), kRecHp, 30);
    // The item id goes into the first slot low byte first: 1201 is 0x04B1, so B1 and then 04.
    Record()[kRecInven] = 1201 & 0xFF;
    Record()[kRecInven + 1] = 1201 >> 8;
    // The queue is global and -1 means empty. Commands left by an earlier test would otherwise
    // come out before the 123 expected at the end.
    while (g_CommandQueue.PopCommand() != -1) {
    }
    std::vector<std::string> texts;
    // A text is drawn again in frame after frame, so it is kept only when it differs from the last
    // one kept. The list then holds the order of the texts, not the number of frames.
    platform::SetTextRecorder([&](const char* text, int x, int y, COLORREF color) {
        if (x == 100 && y == 150 && color == RGB(159, 186, 197) && (texts.empty() || texts.back() != text))
            texts.push_back(text);
    });
    scripttest::Compiled compiled = scripttest::CompileToMemory(scripttest::LoadSource("greeting.scr"));
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    ASSERT_EQ(scripttest::Start(m_runner, compiled.bytes, "greeting"), 1);
    EXPECT_EQ(scripttest::Start(m_runner, compiled.bytes, "greeting"), 0);  // running already
    bool lockedDuringNotice = false;
    int frames = 0;
    // The limit turns a script that never ends into a failed EXPECT_LT instead of a hanging test.
    while (m_runner.GetContext(0).IsRunning() && frames < 1000) {
        Frame();
        ++frames;
        // Latched: one frame with both the lock set and a text in the ticker is enough, and the
        // lock's release at the end does not undo it.
        lockedDuringNotice = lockedDuringNotice || (g_bScriptUiLock && m_ticker.GetText()[0] != '\0');
    }
    platform::SetTextRecorder(nullptr);
    EXPECT_LT(frames, 1000);
    EXPECT_TRUE(lockedDuringNotice);
    EXPECT_EQ(g_bScriptUiLock, 0);
    EXPECT_EQ(std::string(m_ticker.GetText()), Utf8ToCp949("어서 오세요 용사 님"));
    const std::vector<std::string> expected = {Utf8ToCp949("안녕하세요, 나그네님! 3번째 방문 / 3"),
                                               Utf8ToCp949("베테랑 12"), Utf8ToCp949("체력이 낮습니다")};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 123);
    // The -1 directly after 123 proves that the script posted exactly one command.
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
    // Ended, the same name starts again.
    EXPECT_EQ(scripttest::Start(m_runner, compiled.bytes, "greeting"), 1);
}

// A plain TEST without the fixture, so no view or screen is set up here. The call must still count
// its eleven steps, or a script would finish at a different time depending on the display.
TEST(ShowText, WithoutAGameScreenStillFinishesAfterElevenFrames)
{
    CScriptRunner runner;
    ASSERT_EQ(scripttest::Start(runner, Compile(Main("call ShowText(\"x\"); Flag = 3;")), "blind"), 1);
    // Flag is global and may hold a value from another test. Cleared before the first step, it can
    // be 3 only if the statement after the call ran.
    g_wScriptFlag = 0;
    int frames = scripttest::RunToEnd(runner);
    EXPECT_EQ(g_wScriptFlag, 3);
    // An empty procedure's five, the call's two frames around eleven steps, and the assignment's three.
    EXPECT_EQ(frames, 5 + 3 + 11 + 1 + 3);
}

TEST_F(BuiltIns, ALongTextIsCutAt79BytesOnACharacterBoundary)
{
    std::vector<std::string> drawn;
    platform::SetTextRecorder([&](const char* text, int x, int y, COLORREF) {
        if (x == 100 && y == 150)
            drawn.push_back(text);
    });
    CVariableTable table;
    table.Add(0, kTypeString);
    // The three values make 61 + 6 + 22 = 89 bytes. The first two take 67 of the 79, which leaves
    // 12 for the tail: "tail that do".
    table.SetString(0, ("a" + std::string(60, '\xB0')).c_str());  // 1 + 30 double-byte characters
    table.Add(1, kTypeInt);
    table.SetInt(1, -12345);
    table.Add(2, kTypeString);
    table.SetString(2, "tail that does not fit");
    CUnitNode::ArgBlock args{0, &table};
    CFnShowText show;
    EXPECT_EQ(show.Call(&args, 0), 0);
    // Step 10 is the eleventh, counted from 0. It finishes although steps 1 to 9 were never made,
    // so the end depends on the step number passed in and not on the number of calls. Both calls
    // draw, hence two texts.
    EXPECT_EQ(show.Call(&args, 10), 1);
    ASSERT_EQ(drawn.size(), 2u);
    std::string expected = "a" + std::string(60, '\xB0') + "-12345" + "tail that does not fit";
    EXPECT_EQ(drawn[0], expected.substr(0, 79));
    // A double-byte character is never halved: 2 + 76 bytes, and one of "-12345".
    table.SetString(0, ("ab" + std::string(100, '\xB0')).c_str());
    drawn.clear();
    show.Call(&args, 0);
    ASSERT_EQ(drawn.size(), 1u);
    // After 78 bytes one is left, too few for another double-byte character. The shortened value
    // does not end the joining: the next one, -12345, still gives its "-" to fill byte 79.
    EXPECT_EQ(drawn[0], "ab" + std::string(76, '\xB0') + "-");
}

TEST_F(BuiltIns, NoticeExpandsTheNameMacroIntoTheTicker)
{
    std::string name = Utf8ToCp949("용사");
    std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
    std::memcpy(g_szMyCharName, name.data(), name.size());
    ASSERT_EQ(scripttest::Start(m_runner, scripttest::CompileToMemory(scripttest::LoadSource("bank.scr")).bytes, "bank"), 1);
    // The notice holds the script until the ticker has scrolled through it.
    int frames = 0;
    // No frame is drawn here. The loop makes the two calls of ScriptFrameLayer::Draw itself, in
    // the same order, so the test needs no display.
    for (; frames < 1000 && scripttest::AnyRunning(m_runner); ++frames) {
        m_ticker.ScrollLine();
        m_runner.StepScripts();
    }
    EXPECT_LT(frames, 1000);
    EXPECT_EQ(std::string(m_ticker.GetText()), Utf8ToCp949("용사 님, 은행 창구입니다"));
    EXPECT_EQ(g_CommandQueue.PopCommand(), 123);
    EXPECT_EQ(g_bScriptUiLock, 0);
}

// The texts are std::string because some cases build them by repetition; name becomes the suffix
// of the test's name.
struct MacroCase {
    const char* name;
    std::string text;
    std::string expanded;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const MacroCase& c, std::ostream* os) { *os << c.name; }

class IdMacro : public ::testing::TestWithParam<MacroCase> {};

// A pair of "$$" with text between is always taken out, and the character's name goes in only for
// the exact text "id": "hi $$id$$!" gives "hi Hero!", while "$$ID$$." leaves ".". Without a
// closing pair the text stays as it is.
TEST_P(IdMacro, Expands)
{
    std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
    std::memcpy(g_szMyCharName, "Hero", 4);
    CFnNotice notice;
    EXPECT_EQ(std::string(notice.ExpandIdMacro(GetParam().text.c_str())), GetParam().expanded);
}

INSTANTIATE_TEST_SUITE_P(
    Notice, IdMacro,
    ::testing::Values(MacroCase{"Name", "hi $$id$$!", "hi Hero!"},
                      MacroCase{"OtherMacrosAreDropped", "a$$gold$$b", "ab"},
                      MacroCase{"SingleDollarsStay", "5$ or $5", "5$ or $5"},
                      MacroCase{"NoClosingPairIsPlainText", "x $$id and more", "x $$id and more"},
                      MacroCase{"CaseMatters", "$$ID$$.", "."},
                      MacroCase{"CutAt1023Bytes", std::string(2000, 'z'), std::string(1023, 'z')},
                      MacroCase{"NeverHalfACharacter", "a" + std::string(1100, '\xB0'), "a" + std::string(1022, '\xB0')},
                      MacroCase{"TwelveByteNameWithoutItsZero", "[$$id$$]", "[Hero]"}),
    [](const ::testing::TestParamInfo<MacroCase>& info) { return std::string(info.param.name); });

TEST(IdMacroName, ATwelveByteNameIsCopiedWhole)
{
    // Twelve letters are written and no closing zero after them, so the expansion must give these
    // twelve and nothing that follows in memory.
    std::memcpy(g_szMyCharName, "ABCDEFGHIJKL", 12);
    CFnNotice notice;
    EXPECT_STREQ(notice.ExpandIdMacro("$$id$$"), "ABCDEFGHIJKL");
}

// A slot is four bytes wide with the id in its first two, low byte first; the other two are left
// alone. Slot 2 with 1201 writes B1 and 04 at kRecInven + 8 and + 9.
void SetSlot(BYTE* record, int slot, int id)
{
    record[kRecInven + slot * 4] = static_cast<BYTE>(id);
    record[kRecInven + slot * 4 + 1] = static_cast<BYTE>(id >> 8);
}

TEST_F(BuiltIns, HasItemLooksUpToTheFirstEmptySlot)
{
    SetSlot(Record(), 0, 5);
    SetSlot(Record(), 1, 6);
    SetSlot(Record(), 2, 1201);
    Bytes unit = Compile(Main("int had; call HasItem(1201); had = Flag;"));
    // Neither answer of HasItem is 9, so the 1 expected below must have been written by the call.
    g_wScriptFlag = 9;
    ASSERT_EQ(scripttest::Start(m_runner, unit, "item"), 1);
    scripttest::RunToEnd(m_runner);
    EXPECT_EQ(g_wScriptFlag, 1);
    // Item 1201 is still in slot 2, but the empty slot 1 now ends the search before it. Flag holds
    // 1 from the first run, so the 0 is again the call's own answer.
    SetSlot(Record(), 1, 0);
    ASSERT_EQ(scripttest::Start(m_runner, unit, "item"), 1);
    scripttest::RunToEnd(m_runner);
    EXPECT_EQ(g_wScriptFlag, 0);
}

TEST_F(BuiltIns, LockUiHoldsWhileTheScriptRunsAndIsLiftedWhenNoneRuns)
{
    // The script locks and then waits for good: the lock stays.
    ASSERT_EQ(scripttest::Start(m_runner, Compile(Main("call LockUi(1); call Pending2();")), "lock"), 1);
    // Fifty steps are far more than LockUi needs, so the script is by then held at Pending2 with
    // the lock set.
    for (int i = 0; i < 50; ++i)
        m_runner.StepScripts();
    EXPECT_EQ(g_bScriptUiLock, 1);
    EXPECT_EQ(m_runner.GetContext(0).IsRunning(), 1);
    // Another runner's script that locks and ends: with nothing running, the lock is cleared.
    CScriptRunner other;
    ASSERT_EQ(scripttest::Start(other, Compile(Main("call LockUi(1);")), "lock"), 1);
    other.StepScripts();
    other.StepScripts();
    // The first two steps enter the block and the call; the third is the first that runs LockUi
    // itself.
    other.StepScripts();
    EXPECT_EQ(g_bScriptUiLock, 1);
    scripttest::RunToEnd(other);
    // The script in m_runner is still waiting at this point. The lock is lifted all the same, so a
    // runner goes by its own scripts and not by those of another runner.
    EXPECT_EQ(g_bScriptUiLock, 0);
}

// Commands come out in the order in which they were posted, and the final -1 shows that nothing
// else was added.
TEST_F(BuiltIns, PostCommandPushesIntoTheUiCommandQueue)
{
    while (g_CommandQueue.PopCommand() != -1) {
    }
    ASSERT_EQ(scripttest::Start(m_runner, Compile(Main("call PostCommand(301); call PostCommand(75);")), "post"), 1);
    scripttest::RunToEnd(m_runner);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 301);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 75);
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
}

TEST_F(BuiltIns, RunScriptStartsNothingAndTheScriptGoesOn)
{
    // The second name is far longer than an ordinary script name; the script must pass that call
    // as well and reach the assignment of 7.
    std::string longName(300, 'n');
    ASSERT_EQ(scripttest::Start(m_runner,
                                Compile(Main("call RunScript(\"상점\"); call RunScript(\"" + longName +
                                             "\"); Flag = 7;")),
                                "chain"),
              1);
    g_wScriptFlag = 0;
    for (int i = 0; i < 200 && m_runner.GetContext(0).IsRunning(); ++i) {
        m_runner.StepScripts();
        // Context 0 holds the calling script, so a script started by RunScript would show up in
        // one of the others. They are looked at after every step, because a short script could
        // have ended again by the end of the loop.
        for (int c = 1; c < CScriptRunner::kContexts; ++c)
            ASSERT_EQ(m_runner.GetContext(c).IsRunning(), 0);
    }
    EXPECT_EQ(g_wScriptFlag, 7);
}

TEST(BuiltInsNeverEnding, Codes2And3KeepTheScriptAtTheCall)
{
    CScriptRunner runner;
    ASSERT_EQ(scripttest::Start(runner, Compile(Main("call Pending2();")), "two"), 1);
    ASSERT_EQ(scripttest::Start(runner, Compile(Main("call Pending3();")), "three"), 1);
    // RunToEnd gives -1 when its limit, here 500 frames, is reached with a script still running.
    // The two scripts sit in contexts 0 and 1, in the order they were started.
    EXPECT_EQ(scripttest::RunToEnd(runner, 500), -1);
    EXPECT_EQ(runner.GetContext(0).IsRunning(), 1);
    EXPECT_EQ(runner.GetContext(1).IsRunning(), 1);
}

// The built-ins no call code selects, with their arguments in a table.
class Uncoded : public scripttest::GameFixture {
protected:
    // The block points at m_table and does not copy it, so values added after Args() are seen by a
    // later Call through the same block.
    CUnitNode::ArgBlock Args() { return {0, &m_table}; }
    // The next free number is the key, so arguments are keyed 0, 1, 2 in the order of the calls.
    // After Add the count is one higher, hence the - 1 to reach the same entry.
    void Int(int value)
    {
        m_table.Add(m_table.GetCount(), kTypeInt);
        m_table.SetInt(m_table.GetCount() - 1, value);
    }
    void Str(const char* text)
    {
        m_table.Add(m_table.GetCount(), kTypeString);
        m_table.SetString(m_table.GetCount() - 1, text);
    }
    CVariableTable m_table;
};

TEST_F(Uncoded, WaitCountsGameFramesEvenAcrossTheirWrap)
{
    Int(3);
    CUnitNode::ArgBlock args = Args();
    // Step 0 notes this frame as the start. From INT32_MAX - 1 the counter passes INT32_MAX and
    // INT32_MIN to INT32_MIN + 1: in 32 bits 0x80000001 - 0x7FFFFFFE is 3, the wait asked for.
    // Comparing the signed values directly would put the later frame before the start.
    g_nFrameCount = INT32_MAX - 1;
    EXPECT_EQ(g_FnWait.Call(&args, 0), 0);
    g_nFrameCount = INT32_MAX;
    EXPECT_EQ(g_FnWait.Call(&args, 1), 0);
    g_nFrameCount = INT32_MIN + 1;  // three frames on
    EXPECT_EQ(g_FnWait.Call(&args, 2), 1);
}

TEST_F(Uncoded, StatAboveAndBelowCompareTheNamedStat)
{
    SetRecordInt(Record(), kRecStrength, 40);
    // The stat's name is joined from the two strings, "s" and "tr" to "str", and the integer is
    // the value compared with: 40 is above 39 and not below it.
    Str("s");
    Str("tr");
    Int(39);
    CUnitNode::ArgBlock args = Args();
    EXPECT_EQ(g_FnStatAbove.Call(&args, 0), 1);
    EXPECT_EQ(g_FnStatBelow.Call(&args, 0), 0);
    EXPECT_EQ(g_FnStatAbove.Call(&args, 1), 0);  // later steps never finish
    m_table.SetString(0, "l");
    m_table.SetString(1, "ev");
    Record()[kRecLevel] = 12;
    m_table.SetInt(2, 20);
    EXPECT_EQ(g_FnStatBelow.Call(&args, 0), 1);
    // The name is now "luck". It must not be taken for a stat of value 0, which would be below 20
    // and answer 1.
    m_table.SetString(1, "uck");
    EXPECT_EQ(g_FnStatBelow.Call(&args, 0), 0);
    m_table.SetString(0, std::string(200, 'x').c_str());
    EXPECT_EQ(g_FnStatAbove.Call(&args, 0), 0);
}

TEST_F(Uncoded, SaveRecordKeepsAtMostTwelveValues)
{
    for (int i = 1; i <= 14; ++i)
        Int(i * 10);
    CUnitNode::ArgBlock args = Args();
    EXPECT_EQ(g_FnSaveRecord.Call(&args, 0), 1);
    EXPECT_EQ(g_FnSaveRecord.GetValues()[0], 10);
    // The fourteen values run from 10 to 140. The last place kept holds the twelfth, 120, so 130
    // and 140 were dropped and did not overwrite it.
    EXPECT_EQ(g_FnSaveRecord.GetValues()[11], 120);
}

TEST_F(Uncoded, DoneSortAndReadArg)
{
    CUnitNode::ArgBlock args = Args();
    EXPECT_EQ(g_FnDone.Call(&args, 0), 1);
    EXPECT_EQ(g_FnDone.Call(&args, 1), 0);
    EXPECT_EQ(g_FnSortScratch.Call(&args, 0), 1);
    // Added after args was made; ReadArg sees it through the block's pointer and still answers 0
    // at both steps.
    Int(4);
    EXPECT_EQ(g_FnReadArg.Call(&args, 0), 0);
    EXPECT_EQ(g_FnReadArg.Call(&args, 9), 0);
}

}  // namespace
