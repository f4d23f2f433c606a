// The group page whole and headless with two clients: the server groups Aldric and
// Bob as they enter (Bob, first in, leads); both pages show both members with
// their bars, Bob hands the leadership to Aldric, who expels him. The checks read
// the server's request log and the shots.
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
    // Pixels of the box where red leads: the HP bar's, dark at its left end.
    int Reds(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = pixels[static_cast<size_t>(y) * width + x];
                const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
                n += r >= 10 && g <= r && 2 * b <= r;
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

class GroupRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-group");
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

TEST_F(GroupRun, BothPagesShowBothMembersThenLeaderChangeAndExpel)
{
    const std::string logPath = m_dir + "/server.log";
    Child server = childproc::Spawn({kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log",
                                     logPath, "--account", "bob:bob12345", "--character", "tester:1:Aldric:0:held",
                                     "--character", "bob:1:Bob:2:held", "--group", "Aldric,Bob"},
                                    {}, "");
    ASSERT_GT(server.pid, 0);
    const std::string port = childproc::ReadLine(server.out, 10000);
    ASSERT_FALSE(port.empty()) << "the server tells its port";
    Child bob = Client(Events("bob", "chat-login-bob.events", "group-run-bob.events"), port);
    Child aldric = Client(Events("aldric", "login-tester.events", "group-run-aldric.events"), port);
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
    EXPECT_EQ(count("recv 62/4 "), 1) << "Bob hands the leadership over";
    EXPECT_EQ(count("recv 62/3 "), 1) << "Aldric expels Bob";
    EXPECT_EQ(count("send 62/4 "), 2) << "told to both";
    EXPECT_EQ(count("send 62/3 "), 2) << "told to both";

    // Each page (at (245, 125)) shows the own HP bar at (300, 166) and the other
    // member's at (404, 166).
    for (const char* name : {"group-bob.png", "group-aldric.png"}) {
        const Shot s = ReadShot(m_dir + "/" + name);
        ASSERT_TRUE(s.Valid()) << "no shot " << name;
        EXPECT_GT(s.Reds(300, 166, 346, 174), 20) << name << ": own HP bar";
        EXPECT_GT(s.Reds(404, 166, 450, 174), 20) << name << ": the member's HP bar";
    }
    const Shot expelled = ReadShot(m_dir + "/group-aldric-expel.png");
    ASSERT_TRUE(expelled.Valid());
    EXPECT_EQ(expelled.Reds(404, 166, 450, 174), 0) << "the expelled member's slot is empty";
}

}  // namespace
