// The parser: scripts to their ok flag and a compact dump of the tree.
#include "client/script/DataStream.h"
#include "client/script/ScriptLexer.h"
#include "client/script/ScriptNode.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses short scripts and compares the outcome with a tree written as text. Parse runs lexer,
// token source and CUnitNode in turn; Dump then walks the finished tree, with Children joining
// siblings, and a table row gives the ok flag and text expected. The depth tests build scripts
// that nest exactly to kMaxScriptDepth or beyond it, and follow them through the compiler and,
// where they fit, the runner.
std::string Dump(const CScriptNode* node);

// Starts at child from and stops at the first null, so it needs no count; the separator goes
// before each child but the first.
std::string Children(const CScriptNode* node, int from, const char* separator)
{
    std::string out;
    for (int i = from; const CScriptNode* child = node->GetChild(i); ++i)
        out += (i > from ? separator : "") + Dump(child);
    return out;
}

// Chains of one operand collapse to it; operators show as (left op right).
std::string Dump(const CScriptNode* node)
{
    // A lambda, so a child is looked at only in the case that names it: GetChild gives null past
    // the end, and Dump cannot take a null.
    auto child = [node](int i) { return Dump(node->GetChild(i)); };
    bool one = node->GetChild(1) == nullptr;
    switch (node->GetKind()) {
    case kNodeToken: {
        const CScriptToken* token = node->GetToken();
        return token->GetKind() == kTokString ? "\"" + std::string(token->GetText()) + "\"" : token->GetText();
    }
    case kNodeUnit: return "unit[" + Children(node, 0, " ") + "]";
    // Of the procedure's six children, 0 is the keyword and 2 and 4 are the parentheses, which are
    // written here as fixed text; the closing semicolon belongs to the unit.
    case kNodeProc: return "proc " + child(1) + "(" + child(3) + ") " + child(5);
    // Commas are children of the list too, so an empty separator already gives a,b.
    case kNodeParamList:
    case kNodeArgList: return Children(node, 0, "");
    case kNodeType: return child(0);
    case kNodeStatement:
    // The second child, where there is one, is the semicolon; a block or an if has none.
    case kNodeControl: return one ? child(0) : child(0) + ";";
    case kNodeDecl: return child(0) + " " + child(1);
    case kNodeLogic:
    case kNodeCompare:
    case kNodeAdd:
    case kNodeMul: return one ? child(0) : "(" + child(0) + " " + child(1) + " " + child(2) + ")";
    case kNodeLogicOp:
    case kNodeCompareOp:
    case kNodeAddOp:
    case kNodeMulOp:
    case kNodeJump: return child(0);
    case kNodeUnary: return one ? child(0) : "(" + child(0) + child(1) + ")";
    case kNodeParen: return child(1);
    case kNodeCall: return "call " + child(1) + "(" + child(3) + ")";
    case kNodeWhile: return "while " + child(1) + " " + child(2);
    case kNodeIf: return "if " + child(1) + " " + child(2) + (node->GetChild(3) ? " else " + child(4) : "");
    case kNodeAssign: return child(0) + "=" + child(2);
    case kNodeBlock: {
        std::string out = "{";
        // Child 0 and the last child are the braces. Looking one ahead stops before the closing
        // one, so an empty block, with its two children, gives {}.
        for (int i = 1; node->GetChild(i + 1); ++i)
            out += (i > 1 ? " " : "") + child(i);
        return out + "}";
    }
    default: return "?";
    }
}

struct Parsed {
    int ok;
    std::string tree;
    int tooDeep;
};

Parsed Parse(const std::string& text)
{
    CMemStream stream(static_cast<const void*>(text.data()), text.size());
    CScriptLexer lexer(&stream);
    CTokenSource source;
    source.Fill(lexer);
    CUnitNode unit(source);
    // A failed unit may lack children that Dump relies on, so its tree stays empty. The too-deep
    // flag is read only after the unit has been built, because parsing is what sets it.
    return {unit.IsOk(), unit.IsOk() ? Dump(&unit) : "", source.IsTooDeep()};
}

struct ParseCase {
    const char* name;
    const char* script;
    int ok;
    const char* tree;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, GivesTheTree)
{
    Parsed parsed = Parse(GetParam().script);
    EXPECT_EQ(parsed.ok, GetParam().ok);
    EXPECT_EQ(parsed.tree, GetParam().tree);
}

// The rows fix how operators group: 10 - 4 - 3 reads as 10 - (4 - 3), which is 9 and not 3. A
// string whose text is a parenthesis serves as one, and tokens left after the unit's semicolon do
// not make it fail.
INSTANTIATE_TEST_SUITE_P(
    Parser, ParserTable,
    ::testing::Values(
        ParseCase{"EmptyProcedure", "proc main() {} ;", 1, "unit[proc main() {} ;]"},
        ParseCase{"SubtractionIsRightAssociative", "proc m() { x = 10 - 4 - 3; } ;", 1,
                  "unit[proc m() {x=(10 - (4 - 3));} ;]"},
        ParseCase{"LogicIsOneRightAssociativeLevel", "proc m() { x = 5 && 6 || 1; } ;", 1,
                  "unit[proc m() {x=(5 && (6 || 1));} ;]"},
        ParseCase{"PrecedenceOfTheLevels", "proc m() { x = a < b + c * -d; } ;", 1,
                  "unit[proc m() {x=(a < (b + (c * (-d))));} ;]"},
        ParseCase{"ElseBindsToTheNearestIf", "proc m() if (a) if (b) x = 1; else x = 2; ;", 1,
                  "unit[proc m() if a if b x=1; else x=2; ;]"},
        ParseCase{"BreakWithAValueIsAnAssignment", "proc m() { break = 1; break; } ;", 1,
                  "unit[proc m() {break=1; break;} ;]"},
        ParseCase{"AStringParenthesisIsAParenthesis", "proc m() call f \"(\" 1, \"s\" \")\"; ;", 1,
                  "unit[proc m() call f(1,\"s\"); ;]"},
        ParseCase{"ParametersAndDeclarations", "proc f(a, b) { int c; string d; while (c) c = c - 1; } ;", 1,
                  "unit[proc f(a,b) {int c; string d; while c c=(c - 1);} ;]"},
        ParseCase{"PrefixOperators", "proc m() { s = %-x; t = !y; } ;", 1, "unit[proc m() {s=(%(-x)); t=(!y);} ;]"},
        ParseCase{"TokensAfterTheUnitAreLeft", "proc m() ; ; garbage (", 1, "unit[proc m() ; ;]"},
        ParseCase{"AUnitNeedsItsSemicolon", "proc m() {}", 0, ""},
        ParseCase{"ATrailingCommaFails", "proc m(a,) {} ;", 0, ""},
        ParseCase{"ADeclarationHasNoInitialiser", "proc m() { int x = 1; } ;", 0, ""},
        ParseCase{"AJumpNeedsItsSemicolon", "proc m() { return } ;", 0, ""},
        ParseCase{"APrefixNeedsItsOperand", "proc m() { x = -; } ;", 0, ""},
        ParseCase{"NothingIsNoUnit", "", 0, ""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Unit, procedure, statement, block, statement, assignment and the four chain
// levels put the first prefix operator at level 11; each further "-" is one more.
std::string Nested(int minuses)
{
    std::string text = "proc m() { int x; x = ";
    for (int i = 0; i < minuses; ++i)
        text += "-";
    return text + "7; } ;";
}
constexpr int kLevelsAroundTheMinuses = 11;

TEST(ParserDepth, NestingToTheLimitParsesCompilesAndRuns)
{
    // With n minuses the prefix operators take levels 11 to 10 + n and the 7 behind them one more,
    // so kMaxScriptDepth - 11 of them put the 7 on the last level allowed.
    std::string text = Nested(kMaxScriptDepth - kLevelsAroundTheMinuses);
    Parsed parsed = Parse(text);
    EXPECT_EQ(parsed.ok, 1);
    EXPECT_EQ(parsed.tooDeep, 0);
    scripttest::Compiled compiled = scripttest::CompileToMemory(text);
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    CScriptRunner runner;
    ASSERT_EQ(scripttest::Start(runner, compiled.bytes, "deep"), 1);
    EXPECT_GT(scripttest::RunToEnd(runner), 0);
}

TEST(ParserDepth, OneLevelBeyondFailsWithItsMessage)
{
    std::string text = "\n\n" + Nested(kMaxScriptDepth - kLevelsAroundTheMinuses + 1);
    Parsed parsed = Parse(text);
    EXPECT_EQ(parsed.ok, 0);
    EXPECT_EQ(parsed.tooDeep, 1);
    scripttest::Compiled compiled = scripttest::CompileToMemory(text);
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, "nesting too deep in line 3");
}

// The parser has to give up at the depth limit, before its recursion uses up the stack.
TEST(ParserDepth, ThousandsOfParenthesesFailInsteadOfOverflowing)
{
    std::string text = "proc m() { x = " + std::string(20000, '(') + "1; } ;";
    scripttest::Compiled compiled = scripttest::CompileToMemory(text);
    EXPECT_EQ(compiled.ok, 0);
    EXPECT_EQ(compiled.message, "nesting too deep in line 1");
}

}  // namespace
