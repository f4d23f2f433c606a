// The real client, headless, against the real local game server: the client
// connects, takes a scripted stream one message per frame, and quits with the
// right message box on each failure.
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBin = BRAMWOLD_BIN_DIR;

using namespace childproc;

class EndToEnd : public ::testing::Test {
protected:
    // One sample folder serves every case.
    static void SetUpTestSuite()
    {
        if (!Exists(kBin + "/zarn") || !Exists(kBin + "/gameserver") || !Exists(kBin + "/mksample"))
            return;
        char tmpl[] = "/tmp/bramwold-net-XXXXXX";
        if (!mkdtemp(tmpl))
            return;
        Child mk = Spawn({kBin + "/mksample", tmpl}, {}, "");
        if (mk.pid > 0 && Finish(mk, nullptr, nullptr, 60000) == 0 && Exists(std::string(tmpl) + "/Bramwold.dat"))
            s_dir = tmpl;
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty())
            std::system(("rm -rf '" + s_dir + "'").c_str());
        s_dir.clear();
    }
    void SetUp() override
    {
        if (!Exists(kBin + "/zarn") || !Exists(kBin + "/gameserver") || !Exists(kBin + "/mksample"))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        ASSERT_FALSE(s_dir.empty()) << "mksample wrote no sample folder";
        dir = s_dir;
    }

    // Runs the server with the script and the client against it; the client's
    // standard error comes back.
    std::string Run(const std::string& script, const std::string& serverOverride = "",
                    const std::string& events = "")
    {
        std::string scriptPath = dir + "/script.txt";
        std::ofstream(scriptPath) << script;
        Child server = Spawn({kBin + "/gameserver", "--script", scriptPath}, {}, "");
        EXPECT_GT(server.pid, 0);
        std::string port = ReadLine(server.out, 10000);
        EXPECT_FALSE(port.empty()) << "the server tells its port";
        std::string address = serverOverride.empty() ? "127.0.0.1:" + port : serverOverride;
        std::vector<std::string> env = {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                        "BRAMWOLD_TRACE=1", "ZARN_SERVER=" + address};
        std::string eventsPath = dir + "/events.txt";
        if (!events.empty()) {
            std::ofstream(eventsPath) << events;
            env.push_back("BRAMWOLD_EVENTS=" + eventsPath);
        }
        Child client = Spawn({kBin + "/zarn"}, env, dir);
        std::string err;
        status = Finish(client, nullptr, &err, 60000);
        EXPECT_NE(status, -1) << "the client ends by itself";
        if (!events.empty())
            std::remove(eventsPath.c_str());
        std::string serverErr;
        kill(server.pid, SIGTERM);
        Finish(server, nullptr, &serverErr, 10000);
        serverLog = serverErr;
        return err;
    }

    static bool HasBox(const std::string& err, const std::string& text)
    {
        size_t at = 0;
        while ((at = err.find("message box: ", at)) != std::string::npos) {
            size_t end = err.find('\n', at);
            if (err.substr(at, end - at).find(text) != std::string::npos)
                return true;
            at = end;
        }
        return false;
    }

    static std::string s_dir;
    std::string dir;
    std::string serverLog;
    int status = -1;  // the client's exit status
};
std::string EndToEnd::s_dir;

TEST_F(EndToEnd, ScriptedStreamIsDispatchedThenAnInvalidByteQuitsWithMessage40)
{
    // A version, a join reply, ten characters gone, a log-in refusal, then a byte
    // that no message starts with; split into small pieces on the way.
    std::string script = "accept\nsend 01 95 00\nsplit 3 02 07 00";
    for (int i = 0; i < 10; ++i)
        script += " 06 0" + std::to_string(i) + " 00";
    script += " 78 01 00\nsend 05\nwait-close\n";
    std::string err = Run(script);
    EXPECT_TRUE(HasBox(err, "회선 상태가 원활하지 않습니다. 다시 접속하십시요.")) << err;
    EXPECT_EQ(status, 3) << "line trouble";
    // Every message before the bad byte was dispatched, in order.
    size_t at = 0;
    std::vector<int> commands;
    while ((at = err.find(" receive command ", at)) != std::string::npos) {
        at += 17;
        commands.push_back(std::atoi(err.c_str() + at));
    }
    std::vector<int> expected = {1, 2, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 120};
    EXPECT_EQ(commands, expected) << err;
}

TEST_F(EndToEnd, WrongVersionQuitsWithMessage6)
{
    std::string err = Run("accept\nsend 01 96 00\nwait-close\n");
    EXPECT_TRUE(HasBox(err, "현재 귀하의 버전은 서버와 같지 않습니다.")) << err;
    EXPECT_EQ(status, 5) << "version mismatch";
}

TEST_F(EndToEnd, LostConnectionQuitsWithMessage9)
{
    std::string err = Run("accept\nsend 01 95 00\nstall 200\nclose\nstall 500\n");
    EXPECT_TRUE(HasBox(err, "접속이 끊어졌습니다. 다시 접속하십시오.")) << err;
    EXPECT_EQ(status, 2) << "connection lost";
}

TEST_F(EndToEnd, ConnectionThatCannotStartShowsMessage43)
{
    // A multicast address: the connect fails at once.
    std::string err = Run("exit\n", "224.0.0.1:7787");
    EXPECT_TRUE(HasBox(err, "서버 점검 중이거나, 회선 상태가 불량하여 접속하실 수 없습니다.")) << err;
    EXPECT_EQ(status, 2) << "no connection";
}

TEST_F(EndToEnd, PlayersQuitEndsWithStatus0)
{
    // Ctrl and Alt held together quit the game (held long, for a start slowed by load).
    std::string err = Run("accept\nsend 01 95 00\nwait-close\n", "",
                          "1500 key down LCtrl\n1520 key down LAlt\n9000 key up LAlt\n9020 key up LCtrl\n");
    EXPECT_EQ(err.find("message box: "), std::string::npos) << err;
    EXPECT_EQ(status, 0);
}

}  // namespace
