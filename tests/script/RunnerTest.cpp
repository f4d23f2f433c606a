// The runner and its contexts: refusals, the kept root, the system variables,
// and the client's own runner, which nothing starts.
#include "client/script/ScriptFunctions.h"
#include "client/script/ScriptGame.h"
#include "client/world/WorldMgr.h"
#include "tests/script/GameFixture.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using scripttest::Bytes;

// Starts small compiled scripts on CScriptRunner and checks what it refuses, what a context keeps
// after its script ends, and what the system variables read and write. Compile turns source into
// bytes, which Forever and Quick keep for reuse: the first keeps its context busy, the second ends
// by itself. The SystemVariables tests run a body against the fixture's record, then look at the
// script's variables or at the record.
Bytes Compile(const std::string& source)
{
    scripttest::Compiled compiled = scripttest::CompileToMemory(source);
    EXPECT_EQ(compiled.ok, 1) << compiled.message;
    return compiled.bytes;
}

const Bytes& Forever()
{
    static const Bytes unit = Compile("proc main() call Pending2(); ;");
    return unit;
}

const Bytes& Quick()
{
    static const Bytes unit = Compile("proc main() ; ;");
    return unit;
}

TEST(Runner, TheThirteenthStartIsRefused)
{
    CScriptRunner runner;
    // The names differ because a running name would be refused for itself and not for want of a
    // free context.
    for (int i = 0; i < CScriptRunner::kContexts; ++i)
        EXPECT_EQ(scripttest::Start(runner, Forever(), ("s" + std::to_string(i)).c_str()), 1) << i;
    EXPECT_EQ(scripttest::Start(runner, Forever(), "thirteenth"), 0);
    // A step does not end the waiting scripts, so all the contexts are still taken.
    runner.StepScripts();
    EXPECT_EQ(scripttest::Start(runner, Forever(), "thirteenth"), 0);
}

TEST(Runner, ARunningNameIsRefusedUntilItsScriptEnds)
{
    CScriptRunner runner;
    ASSERT_EQ(scripttest::Start(runner, Quick(), "npc"), 1);
    EXPECT_EQ(scripttest::Start(runner, Quick(), "npc"), 0);
    // The refused start must not have taken the next context either.
    EXPECT_EQ(runner.GetContext(1).IsRunning(), 0);
    EXPECT_GT(scripttest::RunToEnd(runner), 0);
    EXPECT_STREQ(runner.GetContext(0).GetName().GetText(), "");
    EXPECT_EQ(scripttest::Start(runner, Quick(), "npc"), 1);
}

// An idle context has an empty name, so the empty name already matches one and is refused like the
// name of a running script.
TEST(Runner, TheEmptyNameIsRefusedWhileAnyContextIsIdle)
{
    CScriptRunner runner;
    EXPECT_EQ(scripttest::Start(runner, Quick(), ""), 0);
    EXPECT_EQ(runner.StartScript(nullptr, nullptr), 0);
}

TEST(Runner, TheRootStaysUntilTheContextStartsAgain)
{
    CScriptRunner runner;
    ASSERT_EQ(scripttest::Start(runner, Quick(), "a"), 1);
    CUnitNode* first = runner.GetContext(0).GetRoot();
    scripttest::RunToEnd(runner);
    EXPECT_EQ(runner.GetContext(0).GetRoot(), first);
    EXPECT_EQ(runner.GetContext(0).IsRunning(), 0);
    // A refused unit leaves the kept root alone.
    EXPECT_EQ(scripttest::Start(runner, Bytes{2, 0}, "broken"), 0);
    EXPECT_EQ(runner.GetContext(0).GetRoot(), first);
    ASSERT_EQ(scripttest::Start(runner, Forever(), "b"), 1);
    // The first root may be freed by now and its address used again, so the new root is not
    // compared with it.
    EXPECT_NE(runner.GetContext(0).GetRoot(), nullptr);
    EXPECT_EQ(runner.GetContext(0).GetRoot()->IsOk(), 1);
}

TEST(Runner, ReadsTheUnitThroughTheStreamKindItWasWrittenWith)
{
    scripttest::Compiled file = scripttest::CompileToFile(scripttest::LoadSource("loops.scr"));
    ASSERT_EQ(file.ok, 1) << file.message;
    CScriptRunner runner;
    // Read in memory order, the file's words are other numbers: no whole unit.
    EXPECT_EQ(scripttest::Start(runner, file.bytes, "loops"), 0);
    char path[] = "/tmp/runner-test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_EQ(write(fd, file.bytes.data(), file.bytes.size()), static_cast<ssize_t>(file.bytes.size()));
    close(fd);
    CFileStream stream(path, "rb");
    EXPECT_EQ(runner.StartScript(&stream, "loops"), 1);
    // StartScript has read the whole unit, so the file can go before the script runs.
    std::remove(path);
    EXPECT_GT(scripttest::RunToEnd(runner), 0);
}

TEST(Runner, RunScriptAnswersZero)
{
    EXPECT_EQ(g_ScriptRunner.RunScript("merchant"), 0);
    EXPECT_EQ(g_ScriptRunner.RunScript(""), 0);
}

// A context keeps its root after its script ends, so a null root shows that nothing was started
// here. A test that starts a script on g_ScriptRunner before this one would break it.
TEST(ClientRunner, FindsTwelveIdleContextsEveryFrame)
{
    for (int frame = 0; frame < 3; ++frame) {
        g_ScriptRunner.StepScripts();
        for (int i = 0; i < CScriptRunner::kContexts; ++i) {
            EXPECT_EQ(g_ScriptRunner.GetContext(i).IsRunning(), 0);
            EXPECT_EQ(g_ScriptRunner.GetContext(i).GetRoot(), nullptr);
        }
    }
}

class SystemVariables : public scripttest::GameFixture {
protected:
    scripttest::ScriptRun Run(const std::string& body)
    {
        return scripttest::ScriptRun("proc main() {\n" + body + "\n} ;");
    }
};

TEST_F(SystemVariables, ReadTheGameState)
{
    // Scripts count maps from one: 0 here reads as 1 below.
    g_nCurMap = 0;
    Record()[kRecLevel] = 0xFE;
    Record()[kRecLevel + 1] = 0xFF;  // -2: the level is read with its sign
    SetRecordInt(Record(), kRecHp, 321);
    SetRecordInt(Record(), kRecEsp, 77);
    scripttest::ScriptRun run = Run("int map; int level; int hp; int roll; int esp; int x;"
                                    "map = Map; level = Level; hp = Hp; roll = Random; esp = Esp; x = CellX + CellY;");
    EXPECT_EQ(run.Int("map"), 1);
    EXPECT_EQ(run.Int("level"), -2);
    EXPECT_EQ(run.Int("hp"), 321);
    EXPECT_GE(run.Int("roll"), 0);
    EXPECT_LT(run.Int("roll"), 100);
    EXPECT_EQ(run.Int("esp"), 0);  // an ordinary lookup, of nothing
    EXPECT_EQ(run.Int("x"), 0);
}

TEST_F(SystemVariables, WritesChangeTheOwnCharacter)
{
    // Writing to any of these seven names changes the same field, kRecHp. The value rises with
    // each round, so one left over from the round before cannot pass.
    const char* hpIds[] = {"SetHp", "Map", "CellX", "CellY", "Random", "Level", "Hp"};
    int value = 100;
    for (const char* id : hpIds) {
        Run(std::string(id) + " = " + std::to_string(value) + ";");
        EXPECT_EQ(GetRecordInt(Record(), kRecHp), value) << id;
        ++value;
    }
    // Esp can be written, though the test above reads it as 0.
    Run("Esp = 55;");
    EXPECT_EQ(GetRecordInt(Record(), kRecEsp), 55);
    SetRecordInt(Record(), kRecMoney, 1000);
    // An assignment to Money is added to what is there: 1000 + 250 - 50 = 1200.
    Run("Money = 250; Money = 0 - 50;");
    EXPECT_EQ(GetRecordInt(Record(), kRecMoney), 1200);
    // The flag keeps 16 bits: 70000 - 65536 = 4464.
    Run("Flag = 70000;");
    EXPECT_EQ(g_wScriptFlag, 4464);
}

TEST_F(SystemVariables, MoneyAndExperienceSaturate)
{
    // Both fields start 5 away from a limit, so a change of 60000 would pass it; they have to stop
    // at the limit and not wrap round.
    SetRecordInt(Record(), kRecMoney, INT_MAX - 5);
    SetRecordInt(Record(), kRecExperience, INT_MIN + 5);
    Run("Money = 60000; Exp = 0 - 60000;");
    EXPECT_EQ(GetRecordInt(Record(), kRecMoney), INT_MAX);
    EXPECT_EQ(GetRecordInt(Record(), kRecExperience), INT_MIN);
}

}  // namespace
