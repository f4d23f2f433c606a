// Reading compiled units from outside: truncations, counts the input cannot
// hold, texts without their end, unknown kinds and wrong shapes are refused,
// never followed into a hang, an overrun or a run of a half tree.
#include "client/script/DataStream.h"
#include "client/script/ScriptCompiler.h"
#include "client/script/ScriptNode.h"
#include "tests/script/UnitBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace unitbytes;

// Feeds whole, cut and misshapen unit bytes to ReadScriptUnit and checks that only complete,
// well-formed ones come out ok. ReadOk folds the result into one number: 1 for a whole unit, 0 for
// one that is not, -1 for no unit at all, so a test expecting 0 also demands an object back. Unit
// puts a statement such as kEmptyBlock into a procedure, which gives the tests a good unit to cut
// or alter. The shape cases go on to StartScript, which has to refuse them and leave its context
// idle.
int ReadOk(const Bytes& bytes)
{
    CMemStream stream(static_cast<const void*>(bytes.data()), bytes.size());
    std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&stream);
    return unit ? unit->IsOk() : -1;
}

// "proc main() <statement>" with the body given.
Bytes Unit(const Bytes& body)
{
    return ProcUnit(10001, body);
}
// A statement (kind 6) with one child, a block (kind 25) whose two children are its braces.
const Bytes kEmptyBlock = Cat({Node(6, 1), Node(25, 2), Op('{'), Op('}')});

TEST(Reader, TheHandWrittenUnitIsWhole) { EXPECT_EQ(ReadOk(Unit(kEmptyBlock)), 1); }

TEST(Reader, EveryTruncationOfTheWorkedExampleIsNotWhole)
{
    Bytes unit = Unit(kEmptyBlock);
    for (size_t n = 0; n < unit.size(); ++n)
        EXPECT_EQ(ReadOk(Bytes(unit.begin(), unit.begin() + static_cast<long>(n))), 0) << n << " bytes";
}

TEST(Reader, EveryTruncationOfASampleUnitIsNotWhole)
{
    scripttest::Compiled compiled = scripttest::CompileToMemory(scripttest::LoadSource("greeting.scr"));
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    // The uncut bytes must read as whole first, or the failures below would prove nothing.
    ASSERT_EQ(ReadOk(compiled.bytes), 1);
    for (size_t n = 0; n < compiled.bytes.size(); ++n)
        ASSERT_EQ(ReadOk(Bytes(compiled.bytes.begin(), compiled.bytes.begin() + static_cast<long>(n))), 0) << n;
}

TEST(Reader, TruncationsThroughAFileStreamEndToo)
{
    // Compiled to a file because file streams and memory streams order the bytes of a word
    // differently.
    scripttest::Compiled compiled = scripttest::CompileToFile(scripttest::LoadSource("loops.scr"));
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    char path[] = "/tmp/reader-test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // A size divisible by 7 brings the loop to the entire unit, hence the two answers in the
    // expectation.
    for (size_t n = 0; n <= compiled.bytes.size(); n += 7) {
        // Emptied first, then written at offset 0, so the file holds exactly n bytes for the
        // stream opened below.
        ASSERT_EQ(ftruncate(fd, 0), 0);
        ASSERT_EQ(pwrite(fd, compiled.bytes.data(), n, 0), static_cast<ssize_t>(n));
        CFileStream stream(path, "rb");
        std::unique_ptr<CUnitNode> unit = ReadScriptUnit(&stream);
        EXPECT_EQ(unit->IsOk(), n == compiled.bytes.size() ? 1 : 0) << n;
    }
    close(fd);
    std::remove(path);
}

// A memory stream is read straight from its bytes: the stream is left just past
// the unit (two units one after the other read as two), or at its end when the
// unit is cut.
TEST(Reader, AMemoryStreamIsLeftJustPastTheUnit)
{
    const Bytes unit = Unit(kEmptyBlock);
    // The odd byte at the end shows that the second read takes nothing beyond its unit.
    const Bytes two = Cat({unit, unit, {0x7F}});
    CMemStream stream(static_cast<const void*>(two.data()), two.size());
    std::unique_ptr<CUnitNode> first = ReadScriptUnit(&stream);
    ASSERT_TRUE(first && first->IsOk());
    EXPECT_EQ(stream.GetPosition(), unit.size());
    std::unique_ptr<CUnitNode> second = ReadScriptUnit(&stream);
    ASSERT_TRUE(second && second->IsOk());
    EXPECT_EQ(stream.GetPosition(), 2 * unit.size());
    EXPECT_EQ(stream.GetByte(), 0x7F);

    const Bytes cut(unit.begin(), unit.end() - 3);
    CMemStream short_(static_cast<const void*>(cut.data()), cut.size());
    std::unique_ptr<CUnitNode> half = ReadScriptUnit(&short_);
    EXPECT_FALSE(half && half->IsOk());
    EXPECT_EQ(short_.GetPosition(), cut.size());
}

// Leaf texts of any length come back whole: the short ones are kept in the leaf, the long ones beside it.
TEST(Reader, LeafTextsOfAnyLengthReadBackWhole)
{
    for (size_t length : {0u, 1u, 7u, 15u, 16u, 40u, 300u}) {
        const std::string text(length, 'o');
        // A text leaf is its node kind 1, the token kind 3 for an operator, the text and a closing
        // zero.
        Bytes leaf = {1, 3};
        leaf.insert(leaf.end(), text.begin(), text.end());
        leaf.push_back(0);
        // "proc main() <leaf text> ;" with the leaf as the statement's ";".
        const Bytes unit = Cat({W(2), Node(3, 6), Keyword(), Ident(10001), Op('('), Node(4, 0), Op(')'), Node(6, 1),
                                leaf, Op(';')});
        CMemStream stream(static_cast<const void*>(unit.data()), unit.size());
        std::unique_ptr<CUnitNode> read = ReadScriptUnit(&stream);
        ASSERT_TRUE(read && read->IsOk()) << length;
        CScriptNode* statement = read->GetChild(0)->GetChild(5);
        ASSERT_NE(statement, nullptr);
        EXPECT_EQ(std::string(statement->GetChild(0)->GetText()), text) << length;
    }
}

TEST(Reader, ACountOf65535JustBeforeTheEndStops)
{
    // 65535 is the largest count two bytes can hold. The unit itself claims it here, then a
    // procedure with no children behind it, then one with two; each read has to end with the
    // bytes.
    EXPECT_EQ(ReadOk(W(65535)), 0);
    Bytes unit = Unit(kEmptyBlock);
    Bytes open = Bytes(unit.begin(), unit.begin() + 2);
    EXPECT_EQ(ReadOk(Cat({open, Node(3, 65535)})), 0);
    EXPECT_EQ(ReadOk(Cat({open, Node(3, 65535), Keyword(), Keyword()})), 0);
}

TEST(Reader, ATextLeafWithoutItsZeroIsNotWhole)
{
    // The bytes stop after abc, so the search for the closing zero has to end with the stream.
    EXPECT_EQ(ReadOk(Cat({W(2), Node(3, 6), Keyword(), Ident(10001), {1, 3, 'a', 'b', 'c'}})), 0);
}

TEST(Reader, KindsOutsideTheGrammarAreRefused)
{
    for (int kind : {0, 2, 26, 255}) {
        // The odd node sits between proper braces, has a count of zero and is counted by the
        // block, so its kind is what makes the read fail.
        Bytes body = Cat({Node(6, 1), Node(25, 3), Op('{'), {static_cast<uint8_t>(kind), 0, 0}, Op('}')});
        EXPECT_EQ(ReadOk(Unit(body)), 0) << kind;
    }
}

TEST(Reader, TooDeepAUnitIsRefused)
{
    // Statements in blocks: two levels each.
    Bytes body;
    // The first round makes an empty block of two children and each later one wraps the body as
    // the middle of three; at two levels a round the nesting goes to about twice kMaxScriptDepth.
    for (int i = 0; i < kMaxScriptDepth; ++i)
        body = Cat({Node(6, 1), Node(25, i == 0 ? 2 : 3), Op('{'), body, Op('}')});
    EXPECT_EQ(ReadOk(Unit(body)), 0);
}

struct ShapeCase {
    const char* name;
    Bytes unit;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class WrongShapes : public ::testing::TestWithParam<ShapeCase> {};

// Each reads to its end; StartScript refuses it and the context stays idle.
TEST_P(WrongShapes, AreRefusedByStartScript)
{
    EXPECT_EQ(ReadOk(GetParam().unit), 0);
    CScriptRunner runner;
    EXPECT_EQ(scripttest::Start(runner, GetParam().unit, "shape"), 0);
    EXPECT_EQ(runner.GetContext(0).IsRunning(), 0);
    EXPECT_STREQ(runner.GetContext(0).GetName().GetText(), "");
}

// Builds an if of count children: keyword, condition, statement, else keyword, second statement.
// From index 2 on, even places get a block and odd ones a keyword, so a count of 4 ends on an else
// with nothing after it. The first two parts are fixed, so count must be at least 2.
Bytes IfWith(int count)
{
    // The condition is the number 1 at the bottom of a chain of five expression nodes with one
    // child each.
    Bytes parts = Cat({Keyword(), Node(17, 3), Op('('),
                       Cat({Node(8, 1), Node(10, 1), Node(12, 1), Node(14, 1), Node(16, 1), {1, 4, 1, 0}}), Op(')')});
    for (int i = 2; i < count; ++i)
        parts = Cat({parts, i % 2 == 0 ? kEmptyBlock : Keyword()});
    return Cat({Node(6, 1), Node(20, 1), Node(23, count), parts});
}

INSTANTIATE_TEST_SUITE_P(
    Reader, WrongShapes,
    ::testing::Values(
        ShapeCase{"ProcedureWithTwoChildren", Cat({W(2), Node(3, 2), Keyword(), Ident(10001), Op(';')})},
        ShapeCase{"UnitWithoutProcedures", Cat({W(1), Op(';')})},
        ShapeCase{"UnitEndingInAProcedure", Cat({W(1), Node(3, 0)})},
        ShapeCase{"IfOfFourChildren", Unit(IfWith(4))},
        ShapeCase{"BlockWithoutItsBraces", Unit(Cat({Node(6, 1), Node(25, 1), Op('{')}))},
        ShapeCase{"AssignmentToANumber", Unit(Cat({Node(6, 2), Node(24, 3), {1, 4, 1, 0}, Op('='), Node(8, 0), Op(';')}))},
        ShapeCase{"JumpWithAnUnknownLetter", Unit(Cat({Node(6, 1), Node(20, 2), {21, 'x'}, Op(';')}))},
        ShapeCase{"StatementOfAnExpression", Unit(Cat({Node(6, 1), Node(8, 0)}))}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// The counterpart of IfOfFourChildren: the same builder gives whole units for 3 and 5, so it is
// the count of 4 that fails there.
TEST(Reader, AnIfOfThreeOrFiveChildrenIsWhole)
{
    EXPECT_EQ(ReadOk(Unit(IfWith(3))), 1);
    EXPECT_EQ(ReadOk(Unit(IfWith(5))), 1);
}

// A file that could not be opened and a null stream both answer 0 and start no context.
TEST(Runner, AStreamThatIsNotOpenIsRefused)
{
    CScriptRunner runner;
    CFileStream missing("/nonexistent/unit.scu", "rb");
    EXPECT_EQ(runner.StartScript(&missing, "missing"), 0);
    EXPECT_EQ(runner.StartScript(nullptr, "none"), 0);
    EXPECT_EQ(runner.GetContext(0).IsRunning(), 0);
}

}  // namespace
