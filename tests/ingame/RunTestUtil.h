// Shared pieces of the in-game interface's whole-program runs: mksample's game
// folder, the local game server and headless clients that log in through the
// account screens and then play their own tools/events files; the server's
// request log and the clients' shots, read back for the checks.
#pragma once

#include "platform/Headless.h"
#include "tests/net/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace runtest {

inline const std::string kBin = BRAMWOLD_BIN_DIR;
inline const std::string kEvents = std::string(BRAMWOLD_SOURCE_DIR) + "/tools/events/";

// The lines of a file without the blank ones and the comments.
inline std::vector<std::string> ReadLines(const std::string& path)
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
    // Pixels inside the box whose 565 channels (r 0-31, g 0-63, b 0-31) pass the test.
    template <typename Test>
    int Count565(int x0, int y0, int x1, int y1, Test test) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint16_t p = At(x, y);
                n += test(p >> 11, (p >> 5) & 63, p & 31) ? 1 : 0;
            }
        return n;
    }
    // Pixels inside the box of exactly the colour.
    int CountColour(int x0, int y0, int x1, int y1, uint16_t colour) const
    {
        return Count565(x0, y0, x1, y1,
                        [colour](int r, int g, int b) { return ((r << 11) | (g << 5) | b) == colour; });
    }
    // Pixels inside the box that are not black.
    int Lit(int x0, int y0, int x1, int y1) const
    {
        return Count565(x0, y0, x1, y1, [](int r, int g, int b) { return (r | g | b) != 0; });
    }
    // Pixels inside the box whose 565 channels (5, 6, 5 bits) lie within the ranges.
    int Count(int x0, int y0, int x1, int y1, int rLo, int gLo, int gHi, int bLo) const
    {
        return Count565(x0, y0, x1, y1,
                        [=](int r, int g, int b) { return r >= rLo && g >= gLo && g <= gHi && b >= bLo; });
    }
    // Pixels inside the box whose 565 channels lie each within its range.
    int CountRgb(int x0, int y0, int x1, int y1, int rLo, int rHi, int gLo, int gHi, int bLo, int bHi) const
    {
        return Count565(x0, y0, x1, y1, [=](int r, int g, int b) {
            return r >= rLo && r <= rHi && g >= gLo && g <= gHi && b >= bLo && b <= bHi;
        });
    }
    // Pixels inside the box whose colour, widened to 8 bits a channel, passes the test.
    template <typename Test>
    int CountIf(int x0, int y0, int x1, int y1, Test test) const
    {
        return Count565(x0, y0, x1, y1, [&test](int r, int g, int b) { return test(r << 3, g << 2, b << 3); });
    }
    // Pixels inside the box of the 8-bit colour, as 565 holds it, give or take one step a channel.
    int CountNear(int x0, int y0, int x1, int y1, int r8, int g8, int b8) const
    {
        const int r = r8 >> 3, g = g8 >> 2, b = b8 >> 3;
        return CountRgb(x0, y0, x1, y1, r - 1, r + 1, g - 1, g + 1, b - 1, b + 1);
    }
};

inline Shot ReadShot(const std::string& path)
{
    Shot s;
    if (!platform::ReadPng565(path, &s.pixels, &s.width, &s.height))
        return Shot{};
    return s;
}

// One client of a run: its events (the log-in file, then its own), and how it ended.
struct ClientRun {
    ClientRun(std::string n, std::string l, std::string o, std::vector<std::string> e = {})
        : name(std::move(n)), login(std::move(l)), own(std::move(o)), env(std::move(e))
    {
    }
    std::string name, login, own;
    std::vector<std::string> env;  // more of the client's environment, e.g. a sound log
    int status = -1;
    std::string err;
};

// A sample folder per test, the events files written into it, clients started in it.
class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!childproc::HasPrograms(kBin, {"zarn", "gameserver", "mksample"}))
            GTEST_SKIP() << "zarn, gameserver and mksample must be built in " << kBin;
        m_dir = childproc::MakeSampleFolder(kBin, FolderName());
        ASSERT_FALSE(m_dir.empty()) << "mksample wrote no sample folder";
    }
    void TearDown() override { childproc::RemoveSampleFolder(&m_dir); }
    virtual const char* FolderName() const = 0;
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
    childproc::Child Client(const std::string& events, const std::string& port,
                            const std::vector<std::string>& more = {})
    {
        std::vector<std::string> env = {"BRAMWOLD_HEADLESS=1", "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy",
                                        "BRAMWOLD_EVENTS=" + events, "BRAMWOLD_SEED=1",
                                        "ZARN_SERVER=127.0.0.1:" + port};
        env.insert(env.end(), more.begin(), more.end());
        return childproc::Spawn({m_dir + "/Zarn.exe"}, env, m_dir);
    }
    // The server with its log in the folder; its first line is its port.
    childproc::Child Server(const std::vector<std::string>& args, std::string* port)
    {
        std::vector<std::string> all = {kBin + "/gameserver", "--port", "0", "--seed", "1", "--log", LogPath()};
        all.insert(all.end(), args.begin(), args.end());
        childproc::Child server = childproc::Spawn(all, {}, "");
        if (server.pid > 0)
            *port = childproc::ReadLine(server.out, 10000);
        return server;
    }
    static void Stop(childproc::Child& server)
    {
        kill(server.pid, SIGTERM);
        childproc::Finish(server, nullptr, nullptr, 10000);
    }
    // The server with the arguments, the clients at once, each to its end (two
    // minutes at most), then the server stopped; every client must end with 0.
    void RunAll(const std::vector<std::string>& serverArgs, std::vector<ClientRun>* clients)
    {
        std::string port;
        childproc::Child server = Server(serverArgs, &port);
        ASSERT_GT(server.pid, 0);
        if (port.empty()) {
            Stop(server);
            FAIL() << "the server tells no port";
        }
        std::vector<childproc::Child> running;
        for (const ClientRun& c : *clients)
            running.push_back(Client(Events(c.name, c.login, c.own), port, c.env));
        for (size_t i = 0; i < running.size(); ++i)
            (*clients)[i].status = childproc::Finish(running[i], nullptr, &(*clients)[i].err, 120000);
        Stop(server);
        for (const ClientRun& c : *clients)
            EXPECT_EQ(c.status, 0) << c.name << ": " << c.err;
    }
    // One client logging in as "tester" and playing `own` against the server without
    // monsters and with `serverArgs`; the server's log lines.
    std::vector<std::string> PlayOne(const std::string& own, std::vector<std::string> serverArgs,
                                     const std::vector<std::string>& env = {})
    {
        serverArgs.insert(serverArgs.begin(), {"--monsters", "off"});
        std::vector<ClientRun> clients = {{"client", "login-tester.events", own, env}};
        RunAll(serverArgs, &clients);
        return ReadLines(LogPath());
    }
    std::string LogPath() const { return m_dir + "/server.log"; }
    std::string SoundLogPath(const std::string& client) const { return m_dir + "/" + client + "-sound.log"; }
    Shot ShotOf(const std::string& name) const { return ReadShot(m_dir + "/" + name); }

    std::string m_dir;
};

// Lines of the server's log that hold every one of the parts.
inline int CountLog(const std::vector<std::string>& log, std::initializer_list<std::string> parts)
{
    int n = 0;
    for (const std::string& line : log) {
        bool all = true;
        for (const std::string& part : parts)
            all = all && line.find(part) != std::string::npos;
        n += all;
    }
    return n;
}

// The server's arguments for the two-player runs, before `more`: no monsters, the
// account "bob" beside "tester", Aldric (a male warrior) and Bob (class 2), both held.
inline std::vector<std::string> TwoPlayers(std::initializer_list<std::string> more = {})
{
    std::vector<std::string> args = {"--monsters", "off", "--account", "bob:bob12345", "--character",
                                     "tester:1:Aldric:0:held", "--character", "bob:1:Bob:2:held"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Lines of the server's log that start with `head`.
inline int CountStarting(const std::vector<std::string>& log, const std::string& head)
{
    int n = 0;
    for (const std::string& line : log) n += line.rfind(head, 0) == 0;
    return n;
}

}  // namespace runtest
