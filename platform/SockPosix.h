// The POSIX side of the sockets, in names that do not clash with Winsock's.
// Only the platform's socket files include this; errors come back as WSA numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sockposix {

// Each call returns -1 on failure and leaves the WSA error in LastError().
int LastError();
void SetLastError(int wsaError);
// The WSA number of an errno value.
int MapErrno(int err);

int Open(int type, int protocol);
int Close(int fd);
// Addresses and ports in network order.
int Connect(int fd, uint32_t addr, uint16_t port);
int Bind(int fd, uint32_t addr, uint16_t port);
int Listen(int fd, int backlog);
int Accept(int fd, uint32_t* addr, uint16_t* port);
int GetName(int fd, uint32_t* addr, uint16_t* port);
long Send(int fd, const void* data, size_t length, bool oob);
long Recv(int fd, void* data, size_t length, bool peek, bool oob);
// Has the system tell, with each read of the stream, how much still waits.
bool CountWaitingOnRead(int fd);
// A plain read that also gives what the system counts as still waiting after
// it (-1 when it gives nothing). The count may include one for the peer's end
// and one for an urgent byte.
long RecvCounting(int fd, void* data, size_t length, int* waiting);
long SendTo(int fd, const void* data, size_t length, uint32_t addr, uint16_t port);
long RecvFrom(int fd, void* data, size_t length, uint32_t* addr, uint16_t* port);
int Shutdown(int fd, int how);  // Winsock's SD_ values
int SetNonBlocking(int fd, bool on);
// Option numbers are Winsock's (SOL_SOCKET/SO_*, IPPROTO_TCP/TCP_NODELAY);
// the time-outs take milliseconds.
int SetOption(int fd, int level, int name, int value);
int GetOption(int fd, int level, int name, int* value);
// Bytes waiting to be read, or -1.
int Available(int fd);
// The socket's pending error as a WSA number (0 none), clearing it.
int TakePendingError(int fd);

struct PollResult {
    bool readable = false;  // data, an urgent byte or the peer's end waits
    bool writable = false;
    bool hangup = false;    // the peer's end of stream, or both directions shut
    bool error = false;
    // Only in-band data waits (no end, error or urgent byte): at least one byte,
    // so a stream socket need not ask how many.
    bool dataOnly = false;
    // A hang-up or error, which poll reports unasked: a wait on it ends at once.
    bool unmaskable = false;
};
// Looks without waiting.
bool PollNow(int fd, PollResult* result);
// Looks at n sockets at once, without waiting; false when poll failed.
bool PollMany(const int* fds, PollResult* results, size_t n);
// Waits at most `ms` for the socket to become writable.
bool WaitWritable(int fd, int ms);

struct HostInfo {
    std::string name;
    std::vector<uint32_t> addresses;  // network order
};
// A blocking IPv4 lookup; false with the WSA error (WSAHOST_NOT_FOUND, ...).
bool Resolve(const char* name, HostInfo* info, int* wsaError);

}  // namespace platform::sockposix
