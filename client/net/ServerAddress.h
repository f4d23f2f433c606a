// Where the game server is: ZARN_SERVER=host[:port], else 127.0.0.1:7787.
#pragma once

#include <string>

constexpr int kMainServerPort = 7787;

struct ServerAddress {
    std::string host;
    int port = kMainServerPort;
};

// "host", "host:port" or empty (the default); a port that is not 1-65535 gives
// the default port.
ServerAddress ParseServerAddress(const char* text);
// The address from the environment.
ServerAddress GetMainServerAddress();
