// Execution: small scripts to their variables and frame counts, with the
// arithmetic that must not overflow and the values of mixed types.
#include "client/script/ScriptRunner.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using scripttest::ScriptRun;

std::string Main(const std::string& body) { return "proc main() {\n" + body + "\n} ;"; }

TEST(Frames, AnEmptyProcedureTakesFiveFramesAndAnAssignmentThreeMore)
{
    EXPECT_EQ(ScriptRun(Main("")).frames, 5);
    // The declaration and the assignment: three frames each.
    EXPECT_EQ(ScriptRun(Main("int x; x = 1;")).frames, 11);
}

TEST(Frames, AFalseWhileHandsBackTheFrameAfterItWasEntered)
{
    ScriptRun run(Main("int n; n = 0; while (0) n = n + 1;"));
    // Entered, tested, then the control and the statement hand back: four frames.
    EXPECT_EQ(run.frames, 5 + 6 + 4);
    // Still 0: the body was not run even once.
    EXPECT_EQ(run.Int("n"), 0);
}

struct ValueCase {
    const char* name;
    const char* expression;
    int value;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class IntegerValues : public ::testing::TestWithParam<ValueCase> {};

// The value is read from the variable after the script has ended, so assignment and evaluation are
// tested together.
TEST_P(IntegerValues, Evaluate)
{
    ScriptRun run(Main(std::string("int x; x = ") + GetParam().expression + ";"));
    EXPECT_EQ(run.Int("x"), GetParam().value);
}

// Operators group from the right: 10 - 4 - 3 is 10 - (4 - 3) = 9, and 0 && 0 || 1 is 0 && (0 || 1)
// = 0. A literal cannot exceed 65535, so larger values are built by multiplying: 32768 * 32768 * 2
// is 2^31 and wraps to INT_MIN, and one less wraps on to INT_MAX. 65535 * 65535 is 4294836225,
// less 2^32 gives -131071. In "%5 + 0" the % makes a string, which counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Exec, IntegerValues,
    ::testing::Values(ValueCase{"SubtractionRightAssociative", "10 - 4 - 3", 9},
                      ValueCase{"DivisionByZero", "7 / 0", -1},
                      ValueCase{"DivisionTruncatesTowardZero", "-7 / 2", -3},
                      ValueCase{"LogicEvaluatesRightFirst", "0 && 0 || 1", 0},
                      ValueCase{"LargestLiteral", "65535", 65535},
                      ValueCase{"LiteralKeepsLow16Bits", "70000", 4464},
                      ValueCase{"ComparisonChainIsRightAssociative", "3 < 2 < 1", 0},
                      ValueCase{"Not", "!0 + !5", 1},
                      ValueCase{"ProductWraps", "65535 * 65535", -131071},
                      ValueCase{"SumWraps", "32768 * 32768 * 2 - 1", INT_MAX},
                      ValueCase{"NegatingTheSmallestStaysIt", "-(32768 * 32768 * 2)", INT_MIN},
                      ValueCase{"SmallestDividedByMinusOne", "(32768 * 32768 * 2) / -1", INT_MIN},
                      ValueCase{"PercentIsNoInteger", "%5 + 0", 0}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

TEST(Exec, StringOperators)
{
    // The % turns the integer -12 into text, which is why t can take it and v can join it to s.
    ScriptRun run(Main("string s; string t; string u; string v;\n"
                 "s = \"ab\" + \"cd\" + \"ef\"; t = %(0 - 12); u = \"x\" - \"y\"; v = s + t;"));
    EXPECT_EQ(run.Str("s"), "abcdef");
    EXPECT_EQ(run.Str("t"), "-12");
    EXPECT_EQ(run.Str("u"), "");  // "-" gives an integer: the assignment does nothing
    EXPECT_EQ(run.Str("v"), "abcdef-12");
}

TEST(Exec, AnIntegerGivesNoTextAndAStringNoNumber)
{
    // The 42 adds no text to "a". In n both comparisons hold, since a string counts as 0 next to
    // an integer: 1 + 1 = 2.
    ScriptRun run(Main("int i; string s; int n; i = 42; s = \"a\" + i; n = (s == 0) + (s + 0 == 0);"));
    EXPECT_EQ(run.Str("s"), "a");
    EXPECT_EQ(run.Int("n"), 2);
}

TEST(Exec, BreakContinueAndReturn)
{
    // The return has to leave both loops and the procedure, or Flag becomes 99. A break outside a
    // loop ends its procedure, or Flag becomes 98. Neither may end the caller, which still adds
    // its 100.
    ScriptRun run("proc inner() { while (1) { while (1) { return; } Flag = 99; } }\n"
            "proc stray() { break; Flag = 98; }\n" +
            Main("int i; int odd; i = 0; odd = 0; Flag = 0;\n"
                 "while (1) { i = i + 1; if (i > 9) break; if (i - (i / 2) * 2 == 0) continue; odd = odd + i; }\n"
                 "call inner(); call stray(); i = i + 100;"));
    EXPECT_EQ(run.Int("odd"), 1 + 3 + 5 + 7 + 9);
    // The loop is left when i reaches 10, and the 100 added after the two calls makes 110.
    EXPECT_EQ(run.Int("i"), 110);
    EXPECT_EQ(g_wScriptFlag, 0);
}

TEST(Exec, ParametersTakeTheArgumentsInOrderAndCallersAreHidden)
{
    ScriptRun run("proc add(a, b) { int hidden; hidden = 5; Flag = a * 10 + b + hidden; }\n" +
            Main("int hidden; hidden = 1000; call add(4, 2);"));
    // 4 * 10 + 2 + 5 = 47; with the arguments swapped it would be 29. Both variables named hidden
    // have the same symbol id, so the caller's 1000 survives only because the called procedure
    // gets an entry of its own.
    EXPECT_EQ(g_wScriptFlag, 47);
    EXPECT_EQ(run.Int("hidden"), 1000);
}

TEST(Exec, ACallOfSomethingThatIsNoProcedureDoesNothing)
{
    // Here q is a known name, so the call compiles, but it names a variable. The script passes
    // over it and goes on: 3 + 1 = 4.
    ScriptRun run(Main("int q; q = 3; call q(1, 2); q = q + 1;"));
    EXPECT_EQ(run.Int("q"), 4);
}

TEST(Exec, AProcedureCallingItselfEnds)
{
    // The script has no condition that stops the calls, so an end can come only from the runner.
    ScriptRun run("proc f() { Flag = Flag + 1; call f(); }\n" + Main("Flag = 0; call f();"));
    EXPECT_GT(run.frames, 0);
}

TEST(Exec, WithSeveralProceduresTheLastStarts)
{
    // The start is chosen by position and not by the name main. This is why the other tests put
    // their helper procedures in front of Main().
    ScriptRun run("proc first() { Flag = 1; }\nproc last() { Flag = 2; } ;");
    EXPECT_EQ(g_wScriptFlag, 2);
}

TEST(Exec, ADeclarationInALoopFillsTheTableAndIsRefusedThen)
{
    // Each pass tries to add another t, so i and 600 declarations compete for the table's places.
    // A refused declaration must not stop the loop, and i, added first, must stay readable. The
    // 100000 is the frame limit, raised for the long loop.
    ScriptRun run(Main("int i; i = 0; while (i < 600) { string t; i = i + 1; }"), 100000);
    EXPECT_EQ(run.Int("i"), 600);
    EXPECT_EQ(run.Vars().GetCount(), CVariableTable::kMaxEntries);
}

TEST(VariableTable, TheLaterOfTwoEntriesIsReadAndWritten)
{
    CVariableTable table;
    table.Add(7, kTypeInt);
    table.SetInt(7, 1);
    table.Add(7, kTypeInt);
    table.SetInt(7, 2);
    EXPECT_EQ(table.GetInt(7), 2);
    // GetValueAt goes by position and reaches the earlier entry, which kept its 1 when the second
    // SetInt(7) wrote the later one.
    EXPECT_EQ(table.GetValueAt(0), 1);
    // Rename changes the later entry alone, so id 7 then uncovers the earlier one with its 1.
    table.Rename(7, 8);
    EXPECT_EQ(table.GetInt(8), 2);
    EXPECT_EQ(table.GetInt(7), 1);
}

TEST(VariableTable, MisuseIsAnsweredWithNothing)
{
    CVariableTable table;
    table.Add(1, kTypeInt);
    table.Add(2, kTypeString);
    table.SetString(2, "text");
    // The entry exists but has the other type; it counts as missing, and the integer is left as it
    // was.
    table.SetString(1, "not an integer's");  // no string entry 1: nothing
    EXPECT_EQ(table.GetString(1), nullptr);
    EXPECT_EQ(table.GetInt(2), 0);
    EXPECT_EQ(table.GetInt(3), 0);
    EXPECT_EQ(table.GetType(3), kTypeInt);
    EXPECT_EQ(table.GetType(50999), kTypeInt);
    EXPECT_EQ(table.GetValueAt(5), 0);
    EXPECT_EQ(table.GetStringAt(0), nullptr);
    EXPECT_STREQ(table.GetStringAt(1)->GetText(), "text");
    EXPECT_EQ(table.GetTypeAt(-1), 0);
    // Two entries exist already, so counting from 2 fills the table exactly. The next Add answers
    // 0 and leaves the count unchanged.
    for (int i = 2; i < CVariableTable::kMaxEntries; ++i)
        EXPECT_EQ(table.Add(100 + i, kTypeInt), 1);
    EXPECT_EQ(table.Add(9999, kTypeString), 0);
    EXPECT_EQ(table.GetCount(), CVariableTable::kMaxEntries);
    table.Clear();
    EXPECT_EQ(table.GetCount(), 0);
}

}  // namespace
