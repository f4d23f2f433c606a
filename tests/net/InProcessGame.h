// A fixture that drives the test game in process: its peer is never started, a
// sink keeps what the game sends to each client, and a client enters the world
// with the requests the real client makes. The base is the test's own (a
// parametrised suite's included).
#pragma once

#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace nettest {

template <class Base = ::testing::Test>
class InProcessGame : public Base {
protected:
    using Bytes = gameproto::Bytes;

    InProcessGame()
    {
        game.SetSink([this](int client, const Bytes& m) { got[client].push_back(m); });
    }

    // Logs in, joins with the character of the slot and enters the map at the
    // cell; gives the object id the join answer names (0 without one).
    unsigned EnterWorld(int client, const char* account, const char* password, const char* name, unsigned slot = 1,
                        unsigned x = 250, unsigned y = 250)
    {
        using gameproto::Writer;
        game.OnClient(client, true);
        game.OnRequest(client, Writer().U8(120).Text(account, 12).Text(password, 10).Take());
        game.OnRequest(client, Writer().U8(2).U16(0x0600 + slot).Text(name, 12).Take());
        unsigned id = 0;
        for (const Bytes& m : got[client])
            if (m[0] == 2)
                id = gameproto::Reader(m).U16(1);
        game.OnRequest(client, Writer().U8(3).U8(1).U16(x).U16(y).Take());
        return id;
    }
    // What the client was sent since the last look.
    std::vector<Bytes> Take(int client)
    {
        std::vector<Bytes> all = std::move(got[client]);
        got[client].clear();
        return all;
    }
    // The messages of the command among them, of the sub-code where one is given.
    static std::vector<Bytes> Of(const std::vector<Bytes>& all, unsigned command, int sub = -1)
    {
        std::vector<Bytes> some;
        for (const Bytes& m : all)
            if (m[0] == command && (sub < 0 || (m.size() > 1 && m[1] == sub)))
                some.push_back(m);
        return some;
    }

    gameproto::LoopbackServer server;  // never started: the sink takes what is sent
    gameproto::TestGame game{server, gameproto::kVersion, false};
    std::map<int, std::vector<Bytes>> got;
};

}  // namespace nettest
