// Invitation and challenge whole and headless with two clients: Aldric opens Bob's
// profile with a Shift-click, invites him, and Bob's invitation panel joins on its
// press; then Aldric challenges him from the death-match entry window and Bob's
// answer panel accepts. The checks read the server's request log and the shots.
#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

using childproc::Child;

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
    // Pixels of the box where blue leads: a button's normal look.
    int Blues(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
                const int r = p >> 11, b = p & 31;
                n += b >= 16 && 2 * r <= b;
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

class SocialRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-social");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }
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

TEST_F(SocialRun, TheInvitationPanelJoinsAndTheAnswerPanelAccepts)
{
    const std::string logPath = m_dir + "/server.log";
    Child server = childproc::Spawn({kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log",
                                     logPath, "--account", "bob:bob12345", "--character", "tester:1:Aldric:0:held",
                                     "--character", "bob:1:Bob:2:held"},
                                    {}, "");
    ASSERT_GT(server.pid, 0);
    const std::string port = childproc::ReadLine(server.out, 10000);
    ASSERT_FALSE(port.empty()) << "the server tells its port";
    Child bob = Client(Events("bob", "chat-login-bob.events", "social-run-bob.events"), port);
    Child aldric = Client(Events("aldric", "login-tester.events", "social-run-aldric.events"), port);
    std::string bobErr, aldricErr;
    const int bobStatus = childproc::Finish(bob, nullptr, &bobErr, 120000);
    const int aldricStatus = childproc::Finish(aldric, nullptr, &aldricErr, 120000);
    kill(server.pid, SIGTERM);
    childproc::Finish(server, nullptr, nullptr, 10000);
    EXPECT_EQ(bobStatus, 0) << bobErr;
    EXPECT_EQ(aldricStatus, 0) << aldricErr;

    const std::vector<std::string> log = ReadLines(logPath);
    auto count = [&log](const std::string& part) {
        int n = 0;
        for (const std::string& line : log)
            n += line.find(part) != std::string::npos;
        return n;
    };
    EXPECT_EQ(count("recv 16 "), 2) << "two profile requests";
    EXPECT_EQ(count("recv 60 "), 1) << "the invitation";
    EXPECT_EQ(count("recv 61 "), 1) << "the panel's press joins";
    EXPECT_EQ(count("send 61/1 "), 1);
    EXPECT_EQ(count("send 61/2 "), 1);
    EXPECT_EQ(count("recv 20/1 "), 1) << "the challenge";
    EXPECT_EQ(count("send 20/1 "), 1) << "relayed to Bob";
    EXPECT_EQ(count("recv 20/2 "), 1) << "the answer panel's press accepts";

    // Both panels stand at (30, 450) with their button in its normal look.
    for (const char* name : {"social-bob-invited.png", "social-bob-challenged.png"}) {
        const Shot s = ReadShot(m_dir + "/" + name);
        ASSERT_TRUE(s.Valid()) << "no shot " << name;
        EXPECT_GT(s.Blues(32, 452, 78, 478), 900) << name;
    }
}

}  // namespace
