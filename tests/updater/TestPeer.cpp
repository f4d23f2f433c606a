/*
 * Acts as the remote end of one connection on loopback: the constructor listens, Accept waits for
 * the connection, and sending, half-closing and reading need that accepted socket.
 */
#include "TestPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace updater_test {

TestPeer::TestPeer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listen, (sockaddr*)&a, sizeof a);
    ::listen(m_listen, 1);
    // The port was left at 0, so the system chose one and it has to be asked for.
    socklen_t len = sizeof a;
    ::getsockname(m_listen, (sockaddr*)&a, &len);
    m_port = ntohs(a.sin_port);
}

TestPeer::~TestPeer() {
    if (m_peer >= 0) ::close(m_peer);
    if (m_listen >= 0) ::close(m_listen);
}

bool TestPeer::Accept() { return (m_peer = ::accept(m_listen, nullptr, nullptr)) >= 0; }

bool TestPeer::Send(const std::string& bytes) {
    // MSG_NOSIGNAL makes a closed connection a failed send instead of a SIGPIPE that ends the test
    // program.
    return ::send(m_peer, bytes.data(), bytes.size(), MSG_NOSIGNAL) == (ssize_t)bytes.size();
}

void TestPeer::ShutdownWrite() { ::shutdown(m_peer, SHUT_WR); }

std::string TestPeer::ReadAvailable() {
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = ::recv(m_peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) got.append(buf, (size_t)n);
    // Nothing waiting, end of stream and an error all end the loop alike.
    return got;
}

int TestPeer::UnusedPort() {
    TestPeer gone;
    return gone.Port();
}

}  // namespace updater_test
