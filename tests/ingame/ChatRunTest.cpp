// Chat between two clients, whole and headless: mksample's game folder, the local
// game server with two grouped accounts (the first an operator) and two real
// clients, each logging in through the account screens and playing its own
// tools/events/chat-*.events. The checks read the server's request log and the shots.
#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using childproc::Child;
using childproc::Exists;

const std::string kBin = BRAMWOLD_BIN_DIR;
const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/";

std::vector<std::string> ReadLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    bool Valid() const { return width == 800 && height == 600; }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels inside the box whose 565 channels (5, 6, 5 bits) lie within the ranges.
    int Count(int x0, int y0, int x1, int y1, int rLo, int gLo, int gHi, int bLo) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = At(x, y);
                const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                n += r >= rLo && g >= gLo && g <= gHi && b >= bLo;
            }
        return n;
    }
};

Shot ReadShot(const std::string& path)
{
    Shot s;
    if (!platform::ReadPng565(path, &s.pixels, &s.width, &s.height))
        return Shot{};
    return s;
}

class ChatRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-chat");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }
    // The log-in events, then the client's own.
    std::string Events(const std::string& name, const std::string& login, const std::string& own)
    {
        const std::string path = m_dir + "/" + name + ".events";
        std::ofstream out(path);
        for (const std::string& file : {kEvents + login, kEvents + own})
            for (const std::string& line : ReadLines(file))
                out << line << "\n";
        return path;
    }
    Child Client(const std::string& events, const std::string& port)
    {
        return childproc::Spawn({m_dir + "/Zarn.exe"},
                                {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                 "BRAMWOLD_EVENTS=" + events, "BRAMWOLD_SEED=1", "ZARN_SERVER=127.0.0.1:" + port},
                                m_dir);
    }

    std::string m_dir;
};

TEST_F(ChatRun, PlainChatAndAWhisperReachTheOtherClient)
{
    const std::string logPath = m_dir + "/server.log";
    Child server = childproc::Spawn({kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log",
                                     logPath, "--account", "bob:bob12345", "--character", "tester:1:Aldric:0:held",
                                     "--character", "bob:1:Bob:2:held", "--operator", "tester", "--group",
                                     "Aldric,Bob"},
                                    {}, "");
    ASSERT_GT(server.pid, 0);
    const std::string port = childproc::ReadLine(server.out, 10000);
    ASSERT_FALSE(port.empty()) << "the server tells its port";

    Child speaker = Client(Events("say", "login-tester.events", "chat-say.events"), port);
    Child listener = Client(Events("hear", "chat-login-bob.events", "chat-hear.events"), port);
    std::string speakerErr, listenerErr;
    const int speakerStatus = childproc::Finish(speaker, nullptr, &speakerErr, 120000);
    const int listenerStatus = childproc::Finish(listener, nullptr, &listenerErr, 120000);
    kill(server.pid, SIGTERM);
    childproc::Finish(server, nullptr, nullptr, 10000);
    EXPECT_EQ(speakerStatus, 0) << speakerErr;
    EXPECT_EQ(listenerStatus, 0) << listenerErr;

    const std::vector<std::string> log = ReadLines(logPath);
    auto count = [&log](const std::string& part) {
        int n = 0;
        for (const std::string& line : log)
            n += line.find(part) != std::string::npos;
        return n;
    };
    EXPECT_GE(count("recv 7 "), 2) << "the chat line and the whisper";
    int plain = 0, whisper = 0;
    for (const std::string& line : log) {
        plain += line.rfind("recv 7 ", 0) == 0 && line.find("kind=0") != std::string::npos;
        whisper += line.rfind("recv 7 ", 0) == 0 && line.find("kind=1") != std::string::npos;
    }
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(whisper, 1);
    EXPECT_EQ(count("recv 8"), 0) << "Bob's /wall is refused by the client: no command 8";

    // The listener's overlay at the top left: the plain line in white and the
    // whisper in (250, 100, 250), newest lowest, the newest at y 92.
    const Shot hear = ReadShot(m_dir + "/chat-hear.png");
    ASSERT_TRUE(hear.Valid()) << "no shot of the listener";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "white text";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 29, 22, 28, 29), 10) << "whisper text";
    const Shot say = ReadShot(m_dir + "/chat-say.png");
    ASSERT_TRUE(say.Valid()) << "no shot of the speaker";
    EXPECT_GT(say.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "the speaker sees its own line";
}

}  // namespace
