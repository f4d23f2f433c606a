/*
 * Checks the start-up gate that compares the first token of the command line with a launch word. A
 * table of command lines drives IsLaunchAllowed with a fixed word, a second test reads
 * GetLaunchWord with and without its environment variable, and the last runs a CDunmarkApp through
 * InitInstance with a wrong word. The environment belongs to the whole process, so tests that need
 * the default word unset the variable first.
 */
#include "client/shell/Dunmark.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const std::string kWord = "Brmw0ld!7x";

struct LaunchCase {
    const char* name;
    const char* cmdLine;
    bool allowed;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class LaunchWord : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchWord, FirstTokenMustBeTheWord)
{
    EXPECT_EQ(IsLaunchAllowed(GetParam().cmdLine, kWord), GetParam().allowed);
}

// Blank, comma, tab and line feed are skipped in front of the token and end it behind. A semicolon
// counts as part of the token, which then differs from the word. An empty line passes, but one
// made only of delimiters is refused.
INSTANTIATE_TEST_SUITE_P(Cases, LaunchWord,
                         ::testing::Values(LaunchCase{"EmptyLineStarts", "", true},
                                           LaunchCase{"WordAlone", "Brmw0ld!7x", true},
                                           LaunchCase{"WordThenComma", "Brmw0ld!7x,more", true},
                                           LaunchCase{"WordThenTab", "Brmw0ld!7x\tmore", true},
                                           LaunchCase{"WordThenLineFeed", "Brmw0ld!7x\nmore", true},
                                           LaunchCase{"FurtherTokensIgnored", "Brmw0ld!7x a b c", true},
                                           LaunchCase{"LeadingDelimitersSkipped", " ,Brmw0ld!7x", true},
                                           LaunchCase{"OtherCaseRefused", "brmw0ld!7x", false},
                                           LaunchCase{"ShorterRefused", "Brmw0ld!7", false},
                                           LaunchCase{"LongerRefused", "Brmw0ld!7xx", false},
                                           LaunchCase{"WordNotFirstRefused", "other Brmw0ld!7x", false},
                                           LaunchCase{"SemicolonIsNoDelimiter", "Brmw0ld!7x;more", false},
                                           LaunchCase{"DelimitersAloneRefused", " , ", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaunchWord, DefaultHasTenCharactersAndTheSettingReplacesIt)
{
    unsetenv("BRAMWOLD_LAUNCH_WORD");
    EXPECT_EQ(GetLaunchWord(), kWord);
    EXPECT_EQ(GetLaunchWord().size(), 10u);
    // Two calls have already returned the default, so a GetLaunchWord that cached its first answer
    // would fail here.
    setenv("BRAMWOLD_LAUNCH_WORD", "Other12345", 1);
    EXPECT_EQ(GetLaunchWord(), "Other12345");
    unsetenv("BRAMWOLD_LAUNCH_WORD");
}

}  // namespace

namespace {

// The candidate window class registers once per process, so one start-up is tried here.
TEST(LaunchWord, WrongWordEndsStartUpBeforeAnyWindowAndKeepsTheWholeLaunchLine)
{
    unsetenv("BRAMWOLD_LAUNCH_WORD");
    std::string line = "brmw0ld!7x " + std::string(300, 'x');
    CDunmarkApp app;
    app.m_lpCmdLine = line.c_str();
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    // The launch line is no longer cut at 127 characters.
    const std::string tail = "Zarn.exe " + line;
    // Without this check a shorter launch line would make the unsigned subtraction below wrap. The
    // tail is 9 + 311 = 320 characters; text in front of it may vary.
    ASSERT_GE(g_strLaunchLine.size(), tail.size());
    EXPECT_EQ(g_strLaunchLine.substr(g_strLaunchLine.size() - tail.size()), tail);
}

}  // namespace
