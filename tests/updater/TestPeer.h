// The other end of a connection for the socket tests, on plain POSIX sockets
// (kept out of the files that include the Winsock stand-in).
#pragma once

#include <string>

namespace updater_test {

class TestPeer {
public:
    TestPeer();  // listening on 127.0.0.1, any port
    ~TestPeer();
    int Port() const { return m_port; }
    bool Accept();
    bool Send(const std::string& bytes);
    void ShutdownWrite();
    // What has arrived so far, without waiting.
    std::string ReadAvailable();
    // A port nothing listens on (it did a moment ago).
    static int UnusedPort();

private:
    int m_listen = -1;
    int m_peer = -1;
    int m_port = 0;
};

}  // namespace updater_test
