// gameserver: a local game server for trying the client and for scripted tests.
//
//   gameserver [--port N] [--account ID:PASSWORD] [--version N] [--script FILE|-] [--kingdom FILE]
//
// It listens on 127.0.0.1 only (port 0, the default, takes any free port) and
// writes the port it got as the first line of standard output.
//
// Without --script it is a small test game: it answers log-in (the account
// "tester" with password "test1234" unless --account names another; these are
// test values, not secrets), sign-up, new character, version (149 unless
// --version says otherwise), join, session state, the own record fields, map
// entry and steps, and relays chat between the clients. Everything stays in
// memory; it runs until it is killed. To try the client with it:
//   gameserver --port 7787 &    (or any port, with ZARN_SERVER=127.0.0.1:PORT for zarn)
//
// With --script (a file, or - for standard input) it runs the script's lines
// in order against its clients, then exits (0, or 1 when a step fails):
//   accept             wait for the next client (10 s at most)
//   send HEX...        send bytes to the current client ("01 95 00")
//   split N HEX...     send them N bytes at a time, 20 ms apart
//   expect CMD         wait for a request with that command byte (10 s at most)
//   game               from here on answer requests as the test game does
//   stall MS           wait MS milliseconds
//   close              end the connection after what was sent
//   reset              end the connection with a reset
//   wait-close         wait until the client closes its end (10 s at most)
//   exit               stop here
// Blank lines and lines starting with # are skipped.
//
// The colony mode's kingdom messages are taken on any connection and answered
// by nothing; each is logged on standard error. With --kingdom FILE the last
// kingdom is kept in FILE (replaced whole after every message) in the layout
// the colony program loads with --load.
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

using namespace gameproto;

namespace {

constexpr int kWaitMs = 10000;

bool ParseHex(std::istringstream& in, Bytes* out)
{
    std::string token;
    while (in >> token) {
        if (token.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < token.size(); i += 2) {
            char* end = nullptr;
            std::string pair = token.substr(i, 2);
            long v = std::strtol(pair.c_str(), &end, 16);
            if (!end || *end)
                return false;
            out->push_back(static_cast<uint8_t>(v));
        }
    }
    return true;
}

int Fail(int line, const std::string& what)
{
    std::fprintf(stderr, "gameserver: line %d: %s\n", line, what.c_str());
    return 1;
}

int RunScript(std::istream& script, LoopbackServer& server, TestGame& game)
{
    std::string text;
    int line = 0;
    int client = 0;
    while (std::getline(script, text)) {
        ++line;
        std::istringstream in(text);
        std::string word;
        if (!(in >> word) || word[0] == '#')
            continue;
        if (word == "accept") {
            int before = server.ClientCount();
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
            while (server.ClientCount() <= before && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (server.ClientCount() <= before)
                return Fail(line, "no client connected");
            server.WaitForClient(0, &client);
        } else if (word == "send" || word == "split") {
            size_t chunk = 0;
            if (word == "split" && !(in >> chunk))
                return Fail(line, "split needs a piece size");
            Bytes bytes;
            if (!ParseHex(in, &bytes))
                return Fail(line, "bad hex bytes");
            bool ok = word == "send" ? server.Send(client, bytes) : server.SendSplit(client, bytes, chunk, 20);
            if (!ok)
                return Fail(line, "no client to send to");
        } else if (word == "expect") {
            int command = -1;
            if (!(in >> command))
                return Fail(line, "expect needs a command number");
            if (!server.WaitForRequest(client, command, nullptr, kWaitMs))
                return Fail(line, "request " + std::to_string(command) + " did not come");
        } else if (word == "game") {
            game.Attach();
        } else if (word == "stall") {
            int ms = 0;
            in >> ms;
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        } else if (word == "close") {
            server.CloseClient(client);
        } else if (word == "reset") {
            server.ResetClient(client);
        } else if (word == "wait-close") {
            if (!server.WaitForClientClose(client, kWaitMs))
                return Fail(line, "the client did not close");
        } else if (word == "exit") {
            break;
        } else {
            return Fail(line, "unknown command \"" + word + "\"");
        }
    }
    // Let the last writes leave before the sockets close.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    int port = 0;
    unsigned version = kVersion;
    std::string scriptPath;
    std::string kingdomPath;
    std::string accountId = TestGame::kDefaultId;
    std::string accountPassword = TestGame::kDefaultPassword;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--port") {
            const char* v = next();
            port = v ? std::atoi(v) : -1;
        } else if (a == "--version") {
            const char* v = next();
            version = v ? static_cast<unsigned>(std::atoi(v)) : kVersion;
        } else if (a == "--script") {
            const char* v = next();
            scriptPath = v ? v : "";
        } else if (a == "--kingdom") {
            const char* v = next();
            kingdomPath = v ? v : "";
        } else if (a == "--account") {
            const char* v = next();
            std::string s = v ? v : "";
            size_t colon = s.find(':');
            if (colon == std::string::npos || colon == 0) {
                std::fprintf(stderr, "gameserver: --account wants ID:PASSWORD\n");
                return 2;
            }
            accountId = s.substr(0, colon);
            accountPassword = s.substr(colon + 1);
        } else {
            std::fprintf(stderr, "usage: gameserver [--port N] [--account ID:PASSWORD] [--version N] [--script FILE|-] [--kingdom FILE]\n");
            return 2;
        }
    }
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "gameserver: bad port\n");
        return 2;
    }
    // Made before the server so that it outlives the server's threads.
    KingdomRecorder kingdom(kingdomPath);
    LoopbackServer server;
    if (!server.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "gameserver: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::printf("%u\n", server.Port());
    std::fflush(stdout);
    TestGame game(server, version);
    game.AddAccount(accountId, accountPassword);
    game.SetKingdomRecorder(&kingdom);
    if (scriptPath.empty()) {
        game.Attach();
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(60));
    }
    if (scriptPath == "-")
        return RunScript(std::cin, server, game);
    std::ifstream file(scriptPath);
    if (!file) {
        std::fprintf(stderr, "gameserver: cannot read %s\n", scriptPath.c_str());
        return 1;
    }
    return RunScript(file, server, game);
}
