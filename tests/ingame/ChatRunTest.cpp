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
    // Pixels inside the box whose 565 channels lie each within its range.
    int CountRgb(int x0, int y0, int x1, int y1, int rLo, int rHi, int gLo, int gHi, int bLo, int bHi) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = At(x, y);
                const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                n += r >= rLo && r <= rHi && g >= gLo && g <= gHi && b >= bLo && b <= bHi;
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

TEST_F(ChatRun, ChatKindsFilterOperatorCommandsAndTheWantedWindow)
{
    const std::string logPath = m_dir + "/server.log";
    // Bob's wanted death comes some 9 s after he enters: after his shot of the
    // shout and group talk, before his shot of the wanted window and /deluser.
    Child server = childproc::Spawn({kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log",
                                     logPath, "--account", "bob:bob12345", "--character", "tester:1:Aldric:0:held",
                                     "--character", "bob:1:Bob:2:held", "--operator", "tester", "--group",
                                     "Aldric,Bob", "--death255", "Bob:9000"},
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
    auto chats = [&log](int kind) {
        int n = 0;
        for (const std::string& line : log)
            n += line.rfind("recv 7 ", 0) == 0 && line.find("kind=" + std::to_string(kind)) != std::string::npos;
        return n;
    };
    EXPECT_EQ(chats(0), 1);
    EXPECT_EQ(chats(1), 1);
    EXPECT_EQ(chats(2), 1) << "the shout";
    EXPECT_EQ(chats(3), 1) << "the group talk";
    EXPECT_EQ(count("recv 7 "), 4) << "the lines with a filter word are never sent";
    EXPECT_EQ(count("recv 8"), 3) << "the operator's /who, /where and /deluser; Bob's /wall is refused by the client";
    EXPECT_GE(count("send 31 "), 1) << "the kind-255 death";
    EXPECT_NE(listenerErr.find("message box: "), std::string::npos) << listenerErr;
    EXPECT_NE(listenerErr.find(": 운영자의 명령으로 당신은 퇴장되었습니다."), std::string::npos)
        << "Bob is told the operator removed him";

    // The listener's overlay at the top left: the plain line in white and the
    // whisper in (250, 100, 250), newest lowest, the newest at y 92.
    const Shot hear = ReadShot(m_dir + "/chat-hear.png");
    ASSERT_TRUE(hear.Valid()) << "no shot of the listener";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "white text";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 29, 22, 28, 29), 10) << "whisper text";
    const Shot say = ReadShot(m_dir + "/chat-say.png");
    ASSERT_TRUE(say.Valid()) << "no shot of the speaker";
    EXPECT_GT(say.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "the speaker sees its own line";

    // The shout (250, 200, 150) one row above the group talk (255, 255, 0), the
    // newest, on both overlays.
    auto white = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 63, 63, 31, 31); };
    auto shout = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 49, 51, 17, 19); };
    auto group = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 63, 63, 0, 0); };
    for (const char* name : {"chat-talk.png", "chat-talk-heard.png"}) {
        const Shot talk = ReadShot(m_dir + "/" + name);
        ASSERT_TRUE(talk.Valid()) << "no shot " << name;
        EXPECT_GT(shout(talk, 76), 10) << name;
        EXPECT_GT(group(talk, 92), 10) << name;
        EXPECT_EQ(white(talk, 92), 0) << name;
    }

    // The filter word: a second notice line (240, 240, 240) at (50, 400) pushes
    // the group's joining notice one row up; the overlay keeps the group talk
    // newest. The spaced word adds a third notice before the replies.
    auto notice = [](const Shot& s, int row) { return s.CountRgb(50, row, 350, row + 16, 30, 30, 60, 60, 30, 30); };
    const Shot talk = ReadShot(m_dir + "/chat-talk.png");
    const Shot insult = ReadShot(m_dir + "/chat-insult.png");
    ASSERT_TRUE(insult.Valid()) << "no shot of the refused line";
    EXPECT_EQ(notice(talk, 384), 0);
    EXPECT_GT(notice(talk, 400), 10);
    EXPECT_GT(notice(insult, 384), 10);
    EXPECT_GT(notice(insult, 400), 10) << "the filter's notice";
    EXPECT_GT(group(insult, 92), 10) << "nothing new in the chat lines";
    const Shot who = ReadShot(m_dir + "/chat-who.png");
    ASSERT_TRUE(who.Valid()) << "no shot of the replies";
    EXPECT_GT(notice(who, 368), 10) << "the word with a blank between its syllables";

    // /who and /where Bob add one white reply line each under the group talk;
    // /deluser adds its own.
    EXPECT_GT(group(who, 60), 10);
    EXPECT_GT(white(who, 76), 100) << "the who reply";
    EXPECT_GT(white(who, 92), 100) << "the where reply";
    const Shot deluser = ReadShot(m_dir + "/chat-deluser.png");
    ASSERT_TRUE(deluser.Valid()) << "no shot of the removal";
    EXPECT_GT(group(deluser, 44), 10);
    EXPECT_GT(white(deluser, 92), 10) << "the deluser reply";

    // The kind-255 death opens the wanted window at (233, 93), 280 by 125, its
    // title band over the map in violet, its two buttons in look 0; it was not
    // open before.
    auto title = [](const Shot& s) { return s.CountRgb(240, 96, 500, 110, 13, 20, 26, 32, 21, 26); };
    auto buttons = [](const Shot& s) { return s.CountRgb(295, 175, 455, 195, 5, 8, 21, 25, 19, 21); };
    const Shot wanted = ReadShot(m_dir + "/chat-wanted.png");
    ASSERT_TRUE(wanted.Valid()) << "no shot of the wanted window";
    EXPECT_GT(title(wanted), 2000);
    EXPECT_GT(buttons(wanted), 800);
    EXPECT_EQ(wanted.CountRgb(240, 220, 500, 240, 13, 20, 26, 32, 21, 26), 0) << "nothing below its bottom";
    const Shot before = ReadShot(m_dir + "/chat-talk-heard.png");
    EXPECT_EQ(title(before), 0);
    EXPECT_EQ(buttons(before), 0);
}

}  // namespace
