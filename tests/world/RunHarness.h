// The world's whole-program runs, shared: mksample's game folder written once a
// suite, the local game server (seeded) and the real client logging in through
// the account screens and playing an events file, then the server's request log,
// the client's sound log and the shots read back, and the checks' small readers.
#pragma once

#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"
#include "tests/ui/ShotFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fnmatch.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace runharness {

inline const std::string kBin = BRAMWOLD_BIN_DIR;
inline const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/";
constexpr int kViewWidth = 800, kViewHeight = 502;
// The selection window's slot buttons are 61 pixels apart; login-tester.events double-clicks slot 1.
constexpr int kSlotPitch = 61;

struct Shot : shotfile::Shot {
    bool Valid() const { return width == 800 && height == 600; }
};
struct Box {
    int x0, y0, x1, y1;
};

// The pixels of exactly `colour` inside the box (cut to the world's view).
inline int Count(const shotfile::Shot& s, Box b, uint16_t colour)
{
    int n = 0;
    for (int y = std::max(b.y0, 0); y < std::min(b.y1, kViewHeight); ++y)
        for (int x = std::max(b.x0, 0); x < std::min(b.x1, kViewWidth); ++x)
            n += s.At(x, y) == colour;
    return n;
}

// A file's lines (none for a missing file).
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return shotfile::Lines(text.str());
}

inline std::string Joined(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

inline bool Matches(const std::string& line, const std::string& pattern)
{
    return fnmatch(pattern.c_str(), line.c_str(), 0) == 0;
}

// True when lines matching `wanted` (shell patterns: "*" for any text) appear in
// this order, other lines between them.
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < wanted.size() && Matches(line, wanted[at]))
            ++at;
    return at == wanted.size();
}

inline int CountOf(const std::vector<std::string>& lines, const std::string& pattern)
{
    int n = 0;
    for (const std::string& line : lines)
        n += Matches(line, pattern);
    return n;
}

// The sounds played, by name, in order.
inline std::vector<std::string> Played(const std::vector<std::string>& soundLog)
{
    std::vector<std::string> names;
    for (const std::string& line : soundLog)
        if (line.rfind("play ", 0) == 0)
            names.push_back(line.substr(5, line.find(' ', 5) - 5));
    return names;
}

// The log-in events, the selection's double click moved down to `slot`.
inline std::vector<std::string> LoginEvents(int slot = 1)
{
    std::vector<std::string> lines = ReadLines(kEvents + "login-tester.events");
    for (std::string& line : lines) {
        const size_t at = line.find(" 60 200");
        if (at != std::string::npos)
            line.replace(at, 7, " 60 " + std::to_string(200 + kSlotPitch * (slot - 1)));
    }
    return lines;
}

// The sample folder of a suite (`Suite::kFolder` names it), written once before
// its tests; a test is skipped where the programs are not built.
template <class Suite>
class SampleRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (childproc::HasPrograms(kBin, {"zarn", "gameserver"}))
            s_dir = childproc::MakeSampleFolder(kBin, Suite::kFolder);
    }
    static void TearDownTestSuite() { childproc::RemoveSampleFolder(&s_dir); }
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        ASSERT_FALSE(s_dir.empty()) << "mksample wrote no sample folder";
    }

    inline static std::string s_dir;
};

struct RunResult {
    int clientStatus = -1;
    std::string clientErr;
    std::vector<std::string> serverLog;
    std::vector<std::string> soundLog;
    std::map<std::string, Shot> shots;  // by file name; invalid pictures where none was written
};

// In the folder `dir`: the server (seeded, its log "<name>-server.log", then
// `serverArgs`), then the client playing `events` ("<name>.events"; the shots
// they name are written in the folder) with its sound log "<name>-sound.log",
// given `guardMs` to end.
inline RunResult PlayRun(const std::string& dir, const std::string& name, const std::vector<std::string>& serverArgs,
                         const std::vector<std::string>& events, int guardMs)
{
    RunResult r;
    const std::string logPath = dir + "/" + name + "-server.log";
    const std::string soundPath = dir + "/" + name + "-sound.log";
    std::remove(soundPath.c_str());
    std::vector<std::string> args = {kBin + "/gameserver", "--port", "0", "--seed", "1", "--log", logPath};
    args.insert(args.end(), serverArgs.begin(), serverArgs.end());
    childproc::Child server = childproc::Spawn(args, {}, "");
    EXPECT_GT(server.pid, 0);
    const std::string port = childproc::ReadLine(server.out, 10000);
    EXPECT_FALSE(port.empty()) << "the server tells its port";

    const std::string eventsPath = dir + "/" + name + ".events";
    std::vector<std::string> shotNames;
    {
        std::ofstream out(eventsPath);
        for (const std::string& line : events) {
            out << line << "\n";
            std::istringstream words(line);
            std::string ms, verb, shot;
            if (words >> ms >> verb >> shot && verb == "shot")
                shotNames.push_back(shot);
        }
    }
    for (const std::string& shot : shotNames)
        std::remove((dir + "/" + shot).c_str());

    childproc::Child client = childproc::Spawn({dir + "/Zarn.exe"},
                                               {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                                "BRAMWOLD_EVENTS=" + eventsPath, "BRAMWOLD_SEED=1",
                                                "BRAMWOLD_SOUND_LOG=" + soundPath, "ZARN_SERVER=127.0.0.1:" + port},
                                               dir);
    r.clientStatus = childproc::Finish(client, nullptr, &r.clientErr, guardMs);
    kill(server.pid, SIGTERM);
    childproc::Finish(server, nullptr, nullptr, 10000);
    r.serverLog = ReadLines(logPath);
    r.soundLog = ReadLines(soundPath);
    for (const std::string& shot : shotNames) {
        Shot s;
        if (!platform::ReadPng565(dir + "/" + shot, &s.pixels, &s.width, &s.height))
            s = Shot{};
        r.shots[shot] = std::move(s);
    }
    return r;
}

}  // namespace runharness
