// A fixture whose client talks to a loopback peer: the peer, the owner window and
// the socket window connected to it. The base is the test's own (a parametrised
// suite's included).
#pragma once

#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace nettest {

template <class Base = ::testing::Test>
class LoopbackFixture : public Base {
protected:
    // A new socket window, with the owner it notifies, connected to the started peer.
    bool ConnectToPeer()
    {
        owner = std::make_unique<OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        return ConnectLoopback(*socket, server.Port());
    }
    // The socket window goes before the owner it notifies, both before the peer.
    void Disconnect()
    {
        socket.reset();
        owner.reset();
        server.Stop();
    }

    gameproto::LoopbackServer server;
    std::unique_ptr<OwnerWnd> owner;
    std::unique_ptr<CMySocket> socket;
};

}  // namespace nettest
