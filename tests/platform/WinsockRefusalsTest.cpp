// The errors every socket call gives before start-up, for a socket that is not
// open, and for a missing buffer or address.
#include "platform/Winsock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace {

// Handle value that no test here gets from socket(). Both SocketRefusals tests pass it, so the
// same bad handle must give WSANOTINITIALISED without a start-up and WSAENOTSOCK with one.
constexpr SOCKET kNeverOpened = 987654;

// One row of a parameter table. The function returns whether the call failed and not which error
// it left, so a test must read WSAGetLastError straight after it, before another socket call can
// replace the value.
struct SocketCall {
    const char* name;
    // Makes the call on the socket; true when it reports failure.
    std::function<bool(SOCKET)> fails;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const SocketCall& c, std::ostream* os) { *os << c.name; }

// The port stays zero from the initialiser. The address is complete enough that the socket handle
// is what the call has to object to.
sockaddr_in Loopback()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

// Fits the calls that return int. accept returns a SOCKET, so its row compares with INVALID_SOCKET
// instead.
bool Refused(int rc) { return rc == SOCKET_ERROR; }

const SocketCall kCalls[] = {
    {"closesocket", [](SOCKET s) { return Refused(closesocket(s)); }},
    {"connect",
     [](SOCKET s) {
         sockaddr_in a = Loopback();
         return Refused(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
     }},
    {"bind",
     [](SOCKET s) {
         sockaddr_in a = Loopback();
         return Refused(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a));
     }},
    {"listen", [](SOCKET s) { return Refused(listen(s, 1)); }},
    {"accept", [](SOCKET s) { return accept(s, nullptr, nullptr) == INVALID_SOCKET; }},
    {"send", [](SOCKET s) { return Refused(send(s, "x", 1, 0)); }},
    {"recv",
     [](SOCKET s) {
         char c;
         return Refused(recv(s, &c, 1, 0));
     }},
    {"sendto",
     [](SOCKET s) {
         sockaddr_in a = Loopback();
         return Refused(sendto(s, "x", 1, 0, reinterpret_cast<sockaddr*>(&a), sizeof a));
     }},
    {"recvfrom",
     [](SOCKET s) {
         char c;
         return Refused(recvfrom(s, &c, 1, 0, nullptr, nullptr));
     }},
    {"shutdown", [](SOCKET s) { return Refused(shutdown(s, SD_BOTH)); }},
    {"ioctlsocket",
     [](SOCKET s) {
         unsigned long on = 1;
         return Refused(ioctlsocket(s, FIONBIO, &on));
     }},
    {"setsockopt",
     [](SOCKET s) {
         uint32_t on = 1;
         return Refused(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), 4));
     }},
    {"getsockopt",
     [](SOCKET s) {
         char value[4];
         // The length matches the buffer, which leaves the socket as the one bad argument.
         int length = 4;
         return Refused(getsockopt(s, SOL_SOCKET, SO_ERROR, value, &length));
     }},
    {"getsockname",
     [](SOCKET s) {
         sockaddr_in a{};
         int length = sizeof a;
         return Refused(getsockname(s, reinterpret_cast<sockaddr*>(&a), &length));
     }},
    {"WSAAsyncSelect", [](SOCKET s) { return Refused(WSAAsyncSelect(s, nullptr, 0, 0)); }},
};

// Calls on an open socket that lack the buffer or address they need.
const SocketCall kMissingBuffer[] = {
    {"connect", [](SOCKET s) { return Refused(connect(s, nullptr, sizeof(sockaddr_in))); }},
    {"bind", [](SOCKET s) { return Refused(bind(s, nullptr, sizeof(sockaddr_in))); }},
    {"send", [](SOCKET s) { return Refused(send(s, nullptr, 1, 0)); }},
    {"recv", [](SOCKET s) { return Refused(recv(s, nullptr, 1, 0)); }},
    {"sendto", [](SOCKET s) { return Refused(sendto(s, "x", 1, 0, nullptr, sizeof(sockaddr_in))); }},
    {"recvfrom", [](SOCKET s) { return Refused(recvfrom(s, nullptr, 1, 0, nullptr, nullptr)); }},
    {"ioctlsocket", [](SOCKET s) { return Refused(ioctlsocket(s, FIONBIO, nullptr)); }},
    {"setsockopt", [](SOCKET s) { return Refused(setsockopt(s, SOL_SOCKET, SO_REUSEADDR, nullptr, 4)); }},
    {"getsockopt",
     [](SOCKET s) {
         // The length is valid here, so the fault can come from the null value buffer alone.
         int length = 4;
         return Refused(getsockopt(s, SOL_SOCKET, SO_ERROR, nullptr, &length));
     }},
    {"getsockname",
     [](SOCKET s) {
         int length = sizeof(sockaddr_in);
         return Refused(getsockname(s, nullptr, &length));
     }},
};

// Gives each case a readable suffix, as in Winsock/SocketRefusals.BeforeStartUp/connect. Names
// must be unique within one table and hold letters, digits or underscores.
std::string CallName(const ::testing::TestParamInfo<SocketCall>& info) { return info.param.name; }

class SocketRefusals : public ::testing::TestWithParam<SocketCall> {
protected:
    void SetUp() override
    {
        WSADATA data;
        // 0x0101 asks for version 1.1. Start-ups are counted, so this one is balanced by the
        // WSACleanup in TearDown.
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
    }
    void TearDown() override { WSACleanup(); }
};

TEST_P(SocketRefusals, OnASocketNeverOpened)
{
    EXPECT_TRUE(GetParam().fails(kNeverOpened));
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST_P(SocketRefusals, BeforeStartUp)
{
    // End every start-up (this test's own and any other's), look, then restore them.
    int started = 0;
    // WSACleanup returns 0 for each start-up it undoes and fails once none is left. With the
    // fixture's start-up alone, started ends at 1.
    while (WSACleanup() == 0)
        ++started;
    EXPECT_TRUE(GetParam().fails(kNeverOpened));
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    WSADATA data;
    // The count must be back where it was before TearDown runs, since that undoes one start-up
    // itself.
    for (int i = 0; i < started; ++i)
        ASSERT_EQ(WSAStartup(0x0101, &data), 0);
}

INSTANTIATE_TEST_SUITE_P(Winsock, SocketRefusals, ::testing::ValuesIn(kCalls), CallName);

// Shares the start-up and clean-up but has its own suite name, so it can be run over the other
// table.
class MissingBuffer : public SocketRefusals {};

TEST_P(MissingBuffer, IsAFault)
{
    // A real, open socket gets the call past the handle check and on to the null argument.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    EXPECT_TRUE(GetParam().fails(s));
    // Read before closesocket, which could change the last error.
    EXPECT_EQ(WSAGetLastError(), WSAEFAULT);
    EXPECT_EQ(closesocket(s), 0);
}

INSTANTIATE_TEST_SUITE_P(Winsock, MissingBuffer, ::testing::ValuesIn(kMissingBuffer), CallName);

}  // namespace
