// The option windows whole and headless: mksample's game folder, the local game
// server and one real client that logs in and plays tools/events/options-run.events.
// The checks read the server's request log, the sound log and the shots.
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

int Count(const std::vector<std::string>& lines, const std::string& part)
{
    int n = 0;
    for (const std::string& line : lines)
        n += line.find(part) != std::string::npos;
    return n;
}

struct Shot {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;
    bool Valid() const { return width == 800 && height == 600; }
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Pixels of the box that are not black.
    int Lit(int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) != 0;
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

class OptionRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, "bramwold-options");
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }

    std::string m_dir;
};

TEST_F(OptionRun, SwitchesSliderAndNamesAreSavedOnCloseAndQuitEndsTheClient)
{
    const std::string events = m_dir + "/options.events";
    {
        std::ofstream out(events);
        for (const std::string& file : {kEvents + "login-tester.events", kEvents + "options-run.events"})
            for (const std::string& line : ReadLines(file))
                out << line << "\n";
    }
    const std::string logPath = m_dir + "/server.log";
    const std::string soundPath = m_dir + "/sound.log";
    Child server = childproc::Spawn(
        {kBin + "/gameserver", "--port", "0", "--seed", "1", "--monsters", "off", "--log", logPath}, {}, "");
    ASSERT_GT(server.pid, 0);
    const std::string port = childproc::ReadLine(server.out, 10000);
    ASSERT_FALSE(port.empty()) << "the server tells its port";
    Child client = childproc::Spawn({m_dir + "/Zarn.exe"},
                                    {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                     "BRAMWOLD_EVENTS=" + events, "BRAMWOLD_SEED=1", "BRAMWOLD_SOUND_LOG=" + soundPath,
                                     "ZARN_SERVER=127.0.0.1:" + port},
                                    m_dir);
    std::string err;
    const int status = childproc::Finish(client, nullptr, &err, 120000);
    kill(server.pid, SIGTERM);
    childproc::Finish(server, nullptr, nullptr, 10000);
    EXPECT_EQ(status, 0) << "the quit confirmation's yes ends the client\n" << err;

    // The close sends the names, the switches and the sound volume; the music
    // volume was not touched.
    const std::vector<std::string> log = ReadLines(logPath);
    EXPECT_EQ(Count(log, "recv 52/46 "), 1);
    EXPECT_EQ(Count(log, "recv 52/47 "), 1);
    EXPECT_EQ(Count(log, "recv 52/28 "), 1);
    EXPECT_EQ(Count(log, "recv 52/29 "), 0);
    // The dragged sound volume acts at once: the close sound plays softer than the
    // clicks before the drag.
    const std::vector<std::string> sounds = ReadLines(soundPath);
    EXPECT_GE(Count(sounds, "play click.wav volume 0"), 1);
    EXPECT_GE(Count(sounds, "play Close.wav volume -"), 1);
    EXPECT_EQ(Count(sounds, "play Close.wav volume 0"), 0);

    const Shot open = ReadShot(m_dir + "/options-open.png");
    ASSERT_TRUE(open.Valid()) << "no shot of the options";
    EXPECT_GT(open.Lit(233, 93, 233 + 334, 93 + 300), 334 * 300 * 9 / 10) << "the window at its place";
    const Shot quit = ReadShot(m_dir + "/options-quit.png");
    ASSERT_TRUE(quit.Valid()) << "no shot of the quit confirmation";
    EXPECT_GT(quit.Lit(233, 93, 233 + 334, 93 + 160), 334 * 160 * 9 / 10);
}

}  // namespace
