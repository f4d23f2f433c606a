// The lexer as a table of inputs and the tokens they give ("kind:text@line").
#include "client/script/DataStream.h"
#include "client/script/ScriptLexer.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs short texts through CScriptLexer and compares the tokens with expected lists. Lex wraps the
// text in a memory stream, pulls tokens up to the end token and writes each as one string, so a
// table row is an input beside a list of strings. Two tests outside the table cover long runs of
// comments and CTokenSource, which is filled from a lexer once and then hands tokens out and takes
// them back.
std::vector<std::string> Lex(const std::string& text)
{
    CMemStream stream(static_cast<const void*>(text.data()), text.size());
    CScriptLexer lexer(&stream);
    std::vector<std::string> tokens;
    // The bound turns a lexer that never reaches its end token into a failed comparison instead of
    // a hang, so an input may give at most 100 tokens, the end included.
    for (int guard = 0; guard < 100; ++guard) {
        std::unique_ptr<CScriptToken> token = lexer.NextToken();
        tokens.push_back(std::to_string(token->GetKind()) + ":" + token->GetText() + "@" +
                         std::to_string(token->GetLine()));
        if (token->GetKind() == kTokEnd)
            break;
    }
    return tokens;
}

struct LexCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, GivesTheTokens) { EXPECT_EQ(Lex(GetParam().input), GetParam().tokens); }

const std::string kEnd = "5:@0";

// The rows pin exact answers. A number drops one leading zero unless an x follows, so 007 gives 07
// and 0 gives an empty text. A backslash does not protect a quote, so the string ends there and
// the letters behind it become an identifier.
INSTANTIATE_TEST_SUITE_P(
    Lexer, LexerTable,
    ::testing::Values(
        LexCase{"Empty", "", {kEnd}},
        LexCase{"SpacesBetweenWords", "ab    cd", {"1:ab@1", "1:cd@1", kEnd}},
        LexCase{"SpacesInAStringCollapse", "\"a   b\"", {"2:a b@1", kEnd}},
        LexCase{"KeywordsAreCaseSensitive", "proc Proc break", {"0:proc@1", "1:Proc@1", "1:break@1", kEnd}},
        LexCase{"Numbers", "0x1F 0 007 1.5", {"4:0x1F@1", "4:@1", "4:07@1", "4:1.5@1", kEnd}},
        LexCase{"TwoCharacterOperators", "a<=b a<b x+=1", {"1:a@1", "3:<=@1", "1:b@1", "1:a@1", "3:<@1", "1:b@1",
                                                           "1:x@1", "3:+=@1", "4:1@1", kEnd}},
        LexCase{"BlockComment", "one /* two */ three", {"1:one@1", "1:three@1", kEnd}},
        LexCase{"LineComment", "// note\nword", {"1:word@2", kEnd}},
        LexCase{"EscapedQuoteEndsTheString", "\"ab\\\"cd\"", {"2:ab@1", "1:cd@1", "2:@1", kEnd}},
        LexCase{"Escapes", "\"a\\tb\\nc\\\\\"", {"2:a\tbnc\\@1", kEnd}},
        LexCase{"KoreanIdentifierAndDigits", Utf8ToCp949("한글1 _9 9a"),
                {"1:" + Utf8ToCp949("한글1") + "@1", "1:_9@1", "4:9@1", "1:a@1", kEnd}},
        LexCase{"OperatorBeforeANewlineTakesTheNextLine", "a +\nb", {"1:a@1", "3:+@2", "1:b@2", kEnd}},
        LexCase{"LongTextsStayWhole", std::string(40, 'n') + " \"" + std::string(30, 's') + "\" proc",
                {"1:" + std::string(40, 'n') + "@1", "2:" + std::string(30, 's') + "@1", "0:proc@1", kEnd}},
        LexCase{"UnterminatedComment", "a /* never closed", {"1:a@1", kEnd}},
        LexCase{"UnterminatedCommentEndingInAStar", "a /* *", {"1:a@1", kEnd}},
        LexCase{"UnterminatedString", "\"abc", {"2:abc@1", kEnd}},
        LexCase{"EndAfterASlash", "a /", {"1:a@1", "3:/@1", kEnd}},
        LexCase{"AnythingElseIsAnOperator", "@#", {"3:@@1", "3:#@1", kEnd}}),
    [](const ::testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

TEST(Lexer, AMillionCommentsAreSkippedWithoutDeepeningTheStack)
{
    std::string text;
    for (int i = 0; i < 500000; ++i)
        text += "/**/";
    for (int i = 0; i < 500000; ++i)
        text += "//\n";
    text += "x";
    CMemStream stream(static_cast<const void*>(text.data()), text.size());
    CScriptLexer lexer(&stream);
    // This one call has to pass a million comments before it finds x; a lexer calling itself for
    // each would need a million stack frames.
    std::unique_ptr<CScriptToken> token = lexer.NextToken();
    EXPECT_EQ(token->GetKind(), kTokIdent);
    EXPECT_STREQ(token->GetText(), "x");
    EXPECT_EQ(lexer.NextToken()->GetKind(), kTokEnd);
    EXPECT_EQ(lexer.NextToken()->GetKind(), kTokEnd);
}

TEST(TokenSource, GivesTokensInReadingOrderAndTakesThemBack)
{
    std::string text = "a b c";
    CMemStream stream(static_cast<const void*>(text.data()), text.size());
    CScriptLexer lexer(&stream);
    CTokenSource source;
    source.Fill(lexer);
    std::unique_ptr<CScriptToken> a = source.Take();
    std::unique_ptr<CScriptToken> b = source.Take();
    EXPECT_STREQ(a->GetText(), "a");
    EXPECT_STREQ(b->GetText(), "b");
    // Tokens go back in the reverse of the order they were taken, so a comes out ahead of b again.
    source.GiveBack(std::move(b));
    source.GiveBack(std::move(a));
    EXPECT_STREQ(source.Take()->GetText(), "a");
    EXPECT_STREQ(source.Take()->GetText(), "b");
    EXPECT_STREQ(source.Take()->GetText(), "c");
    EXPECT_EQ(source.Take()->GetKind(), kTokEnd);
    EXPECT_EQ(source.GetHighestLine(), 1);
}

}  // namespace
