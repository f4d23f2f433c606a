// The compiled form: the layout byte for byte, both compile errors, numbers,
// shared symbols, the end of the name ids, and an output that is too small.
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNames.h"
#include "client/script/ScriptNode.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scripttest::Bytes;
using scripttest::CompileToFile;
using scripttest::CompileToMemory;

const char kEmptyMain[] = "proc main ( ) { } ;";

TEST(CompiledForm, TheEmptyProcedureIsLaidOutHighByteFirstOnAFile)
{
    scripttest::Compiled compiled = CompileToFile(kEmptyMain);
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    // Apart from the unit, which starts with its count, a node with children is a kind byte and a
    // 16-bit count. A leaf is 01 and a kind byte, followed by a word except for "proc". The word
    // 27 11 is 0x2711, symbol 10001.
    const Bytes expected = {
        0x00, 0x02,                    // unit: two children
        0x03, 0x00, 0x06,              // procedure: six children
        0x01, 0x00,                    // "proc"
        0x01, 0x01, 0x27, 0x11,        // main, symbol 10001
        0x01, 0x03, 0x28, 0x00,        // "("
        0x04, 0x00, 0x00,              // no parameters
        0x01, 0x03, 0x29, 0x00,        // ")"
        0x06, 0x00, 0x01,              // statement
        0x19, 0x00, 0x02,              // block
        0x01, 0x03, 0x7B, 0x00,        // "{"
        0x01, 0x03, 0x7D, 0x00,        // "}"
        0x01, 0x03, 0x3B, 0x00,        // the unit's ";"
    };
    EXPECT_EQ(compiled.bytes, expected);
}

// These are the same 40 bytes in the same order of nodes. Only the two bytes of a word change
// places, 27 11 to 11 27; the single kind bytes stay where they are, so the two forms cannot be
// read interchangeably.
TEST(CompiledForm, MemorySwapsTheBytesOfEveryWord)
{
    scripttest::Compiled compiled = CompileToMemory(kEmptyMain);
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    const Bytes expected = {0x02, 0x00, 0x03, 0x06, 0x00, 0x01, 0x00, 0x01, 0x01, 0x11, 0x27, 0x01, 0x03, 0x28,
                            0x00, 0x04, 0x00, 0x00, 0x01, 0x03, 0x29, 0x00, 0x06, 0x01, 0x00, 0x19, 0x02, 0x00,
                            0x01, 0x03, 0x7B, 0x00, 0x01, 0x03, 0x7D, 0x00, 0x01, 0x03, 0x3B, 0x00};
    EXPECT_EQ(compiled.bytes, expected);
}

struct ErrorCase {
    const char* name;
    const char* script;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// The message is compared whole, so its wording, the quoted name and the line number are all part
// of what the compiler promises.
TEST_P(CompileErrors, StopWithTheirMessage)
{
    scripttest::Compiled compiled = CompileToMemory(GetParam().script);
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Compiler, CompileErrors,
    ::testing::Values(
        ErrorCase{"CallOfALaterProcedure", "proc a()\n call b();\nproc b() ;\n;", "'b' in line 2 is not defined"},
        ErrorCase{"UndeclaredVariable", "proc a() {\n\n x = 1; } ;", "'x' in line 3 is not defined"},
        ErrorCase{"ProcedureDefinedTwice", "proc a() ;\n\nproc a() ; ;", "Function 'a' in 3 is already defined"},
        ErrorCase{"ABuiltInNameIsNoProcedure", "proc ShowText() ; ;", "Function 'ShowText' in 1 is already defined"},
        ErrorCase{"SyntaxError", "proc a() {\n x = ; } ;", "syntax error in line 2"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(Compiler, ALongNameIsCarriedWholeInTheMessage)
{
    // A name of 5000 letters would show any fixed length in the scanner or in the building of the
    // message.
    std::string name(5000, 'n');
    scripttest::Compiled compiled = CompileToMemory("proc a() " + name + " = 1; ;");
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, "'" + name + "' in line 1 is not defined");
}

TEST(Compiler, ASecondProcedureMayCallTheFirst)
{
    // The body of b is a single statement without braces; the ";" after the call ends that
    // statement and the last one the unit.
    EXPECT_EQ(CompileToMemory("proc a() ; proc b() call a(); ;").ok, 1);
}

// The number leaf of "x = N;" in the memory form: 01 04 then the word.
uint16_t CompiledNumber(const char* literal)
{
    std::string script = std::string("proc m() { int x; x = ") + literal + "; } ;";
    scripttest::Compiled compiled = CompileToMemory(script);
    EXPECT_EQ(compiled.ok, 1) << compiled.message;
    // The search takes the first 01 04 from the front, so the script has to hold a single number.
    // The word after it is put together low byte first, as the memory form stores it.
    for (size_t i = 0; i + 3 < compiled.bytes.size(); ++i)
        if (compiled.bytes[i] == 0x01 && compiled.bytes[i + 1] == 0x04)
            return static_cast<uint16_t>(compiled.bytes[i + 2] | compiled.bytes[i + 3] << 8);
    ADD_FAILURE() << "no number leaf";
    return 0;
}

TEST(Compiler, NumbersKeepTheirLow16BitsAndDropFractions)
{
    EXPECT_EQ(CompiledNumber("65535"), 65535);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(CompiledNumber("70000"), 4464);
    // A long digit string is taken modulo 65536 as it is read.
    EXPECT_EQ(CompiledNumber("1234567890123"), 1234567890123 % 65536);
    EXPECT_EQ(CompiledNumber("12.75"), 12);
    EXPECT_EQ(CompiledNumber("0x1F"), 0);  // hexadecimal literals pass the decimal conversion
}

TEST(Compiler, VariablesOfTwoProceduresShareOneSymbol)
{
    scripttest::Compiled compiled = CompileToMemory("proc a() { int n; } proc b() { string n; } ;");
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    CMemStream stream(static_cast<const void*>(compiled.bytes.data()), compiled.bytes.size());
    std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&stream);
    ASSERT_TRUE(unit && unit->IsOk());
    // unit → procedure → body statement → block → statement → declaration → name
    auto nameOf = [&](int proc) {
        // The indices follow the procedure's layout: child 5 is the body, after "proc", the name,
        // "(", the parameters and ")". In the block, index 1 steps over "{", and in the
        // declaration it steps over the type.
        return unit->GetChild(proc)->GetChild(5)->GetChild(0)->GetChild(1)->GetChild(0)->GetChild(1)->GetSymbol();
    };
    EXPECT_EQ(nameOf(0), 10002);
    // Procedure a takes 10001 and its n 10002. The n of the second procedure finds that name
    // already there and gets no new id, although its type differs; an id stands for a spelling,
    // not for one variable.
    EXPECT_EQ(nameOf(1), 10002);
}

TEST(Compiler, StopsBeforeANameIdWouldReachTheSystemVariables)
{
    // main takes 10001; 40000 variables take the ids up to 50001, the next one has none.
    std::string script = "proc main() {";
    // The loop declares 40001 variables: v0 gets 10002 and v39999 gets 50001. The last, v40000,
    // would get 50002, which is the id of Flag, and the script would then write a system variable.
    for (int i = 0; i <= 40000; ++i)
        script += " int v" + std::to_string(i) + ";";
    script += " } ;";
    // Two megabytes of room, so that the names run out before the output does.
    scripttest::Compiled compiled = CompileToMemory(script, 1 << 21);
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, "too many names");
}

TEST(Compiler, AnOutputTooSmallFailsWithAMessage)
{
    scripttest::Compiled compiled = CompileToMemory(kEmptyMain, 20);
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, "the compiled form does not fit");
    // The full form takes 40 bytes. The 20 that fitted are still handed back, so a caller must go
    // by ok and not by whether there are bytes.
    EXPECT_EQ(compiled.bytes.size(), 20u);
}

TEST(ScriptNames, TheBuiltInsAndSystemVariablesHaveTheirIds)
{
    // Nothing is compiled here, so an output without any room will do; the names are already in
    // place once the compiler is constructed.
    CMemStream out(static_cast<void*>(nullptr), 0);
    CScriptCompiler compiler(&out);
    EXPECT_EQ(compiler.GetNames().FindId("ShowText"), 1);
    EXPECT_EQ(compiler.GetNames().FindId("LockUi"), 24);
    EXPECT_EQ(compiler.GetNames().FindId("Flag"), 50002);
    EXPECT_EQ(compiler.GetNames().FindId("Exp"), 50012);
    // Looking each entry up by its name also catches a name listed twice with different ids, since
    // one of the two would get the other's id back.
    for (const ScriptName& name : kScriptNames)
        EXPECT_EQ(compiler.GetNames().FindId(name.name), name.id) << name.name;
}

}  // namespace
