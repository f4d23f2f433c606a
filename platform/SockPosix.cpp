/*
 * Carries out socket calls phrased in Winsock's numbers with the POSIX ones, and turns errno back
 * into WSA numbers. A call that fails through Fail stores the mapped error for its thread and
 * returns -1; success leaves the old number in place, so LastError means something only right
 * after a failure. The poll functions and Resolve report by bool instead and do not touch the
 * stored error. Addresses and ports pass through in network order, unconverted.
 */
#include "platform/SockPosix.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform::sockposix {
namespace {

// Winsock's numbers, which the callers pass (this file cannot see Winsock.h).
constexpr int kWsSolSocket = 0xFFFF;
constexpr int kWsIpprotoTcp = 6;
constexpr int kWsSoReuseAddr = 0x0004;
constexpr int kWsSoKeepAlive = 0x0008;
constexpr int kWsSoSndBuf = 0x1001;
constexpr int kWsSoRcvBuf = 0x1002;
constexpr int kWsSoSndTimeo = 0x1005;
constexpr int kWsSoRcvTimeo = 0x1006;
constexpr int kWsSoError = 0x1007;
constexpr int kWsTcpNoDelay = 0x0001;
constexpr int kWsSockStream = 1;
constexpr int kWsSockDgram = 2;
constexpr int kWsSockRaw = 3;

// These reach the callers through LastError and are compared there with Winsock.h's names, so the
// two sets must agree.
constexpr int kWsaEintr = 10004;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEfault = 10014;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEalready = 10037;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEprotonosupport = 10043;
constexpr int kWsaEopnotsupp = 10045;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnaborted = 10053;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEisconn = 10056;
constexpr int kWsaEnotconn = 10057;
constexpr int kWsaEshutdown = 10058;
constexpr int kWsaEtimedout = 10060;
constexpr int kWsaEconnrefused = 10061;
constexpr int kWsaEhostunreach = 10065;
constexpr int kWsaHostNotFound = 11001;
constexpr int kWsaTryAgain = 11002;
constexpr int kWsaNoRecovery = 11003;

// One per thread, like errno: a failure on one thread does not replace the number another is about
// to read.
thread_local int t_lastError = 0;

// Must run straight after the failed call, since another library call in between could change
// errno.
int Fail()
{
    t_lastError = MapErrno(errno);
    return -1;
}

sockaddr_in MakeAddr(uint32_t addr, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = addr;
    sa.sin_port = port;
    return sa;
}

// Level and name are translated together: 0xFFFF with 0x1001 becomes SOL_SOCKET with SO_SNDBUF.
// For an unknown socket-level option outLevel is already written when this returns false, so
// callers must go by the result alone.
bool MapOption(int level, int name, int* outLevel, int* outName)
{
    if (level == kWsSolSocket) {
        *outLevel = SOL_SOCKET;
        switch (name) {
        case kWsSoReuseAddr: *outName = SO_REUSEADDR; return true;
        case kWsSoKeepAlive: *outName = SO_KEEPALIVE; return true;
        case kWsSoSndBuf: *outName = SO_SNDBUF; return true;
        case kWsSoRcvBuf: *outName = SO_RCVBUF; return true;
        case kWsSoSndTimeo: *outName = SO_SNDTIMEO; return true;
        case kWsSoRcvTimeo: *outName = SO_RCVTIMEO; return true;
        case kWsSoError: *outName = SO_ERROR; return true;
        default: return false;
        }
    }
    if (level == kWsIpprotoTcp && name == kWsTcpNoDelay) {
        *outLevel = IPPROTO_TCP;
        *outName = TCP_NODELAY;
        return true;
    }
    return false;
}

}  // namespace

int LastError() { return t_lastError; }
void SetLastError(int wsaError) { t_lastError = wsaError; }

// An errno without a case becomes WSAEINVAL, so a failure is never mapped to 0, which would read
// as no error.
int MapErrno(int err)
{
    switch (err) {
    case 0: return 0;
    case EINTR: return kWsaEintr;
    case EBADF: return kWsaEnotsock;
    case EACCES: case EPERM: return kWsaEacces;
    case EFAULT: return kWsaEfault;
    case EINVAL: return kWsaEinval;
    case EMFILE: case ENFILE: return kWsaEmfile;
    // A non-blocking connect under way. Winsock's connect reports that as would-block, and the
    // caller enters its connecting state on that number.
    case EINPROGRESS: return kWsaEwouldblock;
#if EAGAIN != EWOULDBLOCK
    // Compiled only where the two values differ; equal ones would be duplicate case labels.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return kWsaEwouldblock;
    case EALREADY: return kWsaEalready;
    case ENOTSOCK: return kWsaEnotsock;
    case EMSGSIZE: return kWsaEmsgsize;
    case EPROTONOSUPPORT: return kWsaEprotonosupport;
    case EOPNOTSUPP: return kWsaEopnotsupp;
    case EAFNOSUPPORT: return kWsaEafnosupport;
    case EADDRINUSE: return kWsaEaddrinuse;
    case EADDRNOTAVAIL: return kWsaEaddrnotavail;
    case ENETDOWN: return kWsaEnetdown;
    case ENETUNREACH: return kWsaEnetunreach;
    case ECONNABORTED: return kWsaEconnaborted;
    // EPIPE comes from sending on a connection that can no longer send; callers see it as a reset.
    case ECONNRESET: case EPIPE: return kWsaEconnreset;
    case ENOBUFS: case ENOMEM: return kWsaEnobufs;
    case EISCONN: return kWsaEisconn;
    case ENOTCONN: return kWsaEnotconn;
    case ESHUTDOWN: return kWsaEshutdown;
    case ETIMEDOUT: return kWsaEtimedout;
    case ECONNREFUSED: return kWsaEconnrefused;
    case EHOSTUNREACH: case EHOSTDOWN: return kWsaEhostunreach;
    default: return kWsaEinval;
    }
}

int Open(int type, int protocol)
{
    int t = type == kWsSockStream ? SOCK_STREAM : type == kWsSockDgram ? SOCK_DGRAM : type == kWsSockRaw ? SOCK_RAW : -1;
    if (t < 0) {
        t_lastError = kWsaEprotonosupport;
        return -1;
    }
    // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
    // exec could inherit the socket.
    int fd = ::socket(AF_INET, t | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return Fail();
    return fd;
}

int Close(int fd)
{
    if (::close(fd) != 0)
        return Fail();
    return 0;
}

int Connect(int fd, uint32_t addr, uint16_t port)
{
    sockaddr_in sa = MakeAddr(addr, port);
    // On a non-blocking socket -1 with WSAEWOULDBLOCK is the usual result, not a failure: the
    // outcome shows later as writability, and TakePendingError then tells whether it worked.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return Fail();
    return 0;
}

int Bind(int fd, uint32_t addr, uint16_t port)
{
    sockaddr_in sa = MakeAddr(addr, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0)
        return Fail();
    return 0;
}

int Listen(int fd, int backlog)
{
    if (::listen(fd, backlog) != 0)
        return Fail();
    return 0;
}

int Accept(int fd, uint32_t* addr, uint16_t* port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // On Linux the new socket does not inherit O_NONBLOCK from the listener, so it blocks until
    // SetNonBlocking is called on it.
    int s = ::accept4(fd, reinterpret_cast<sockaddr*>(&sa), &len, SOCK_CLOEXEC);
    if (s < 0)
        return Fail();
    if (addr)
        *addr = sa.sin_addr.s_addr;
    if (port)
        *port = sa.sin_port;
    return s;
}

int GetName(int fd, uint32_t* addr, uint16_t* port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fail();
    if (addr)
        *addr = sa.sin_addr.s_addr;
    if (port)
        *port = sa.sin_port;
    return 0;
}

long Send(int fd, const void* data, size_t length, bool oob)
{
    // Without MSG_NOSIGNAL, sending to a closed connection raises SIGPIPE, which by default ends
    // the process. The result may be less than length; the rest is the caller's to send.
    ssize_t n = ::send(fd, data, length, MSG_NOSIGNAL | (oob ? MSG_OOB : 0));
    if (n < 0)
        return Fail();
    return static_cast<long>(n);
}

long Recv(int fd, void* data, size_t length, bool peek, bool oob)
{
    // On a stream, 0 for a non-zero length is the peer's end, not an error. A peek leaves the
    // bytes queued for the next read.
    ssize_t n = ::recv(fd, data, length, (peek ? MSG_PEEK : 0) | (oob ? MSG_OOB : 0));
    if (n < 0)
        return Fail();
    return static_cast<long>(n);
}

bool CountWaitingOnRead(int fd)
{
    int on = 1;
    // TCP_INQ is a Linux option for TCP sockets. Where it is refused the socket still works, and
    // the caller stays with plain Recv.
    return ::setsockopt(fd, IPPROTO_TCP, TCP_INQ, &on, sizeof on) == 0;
}

long RecvCounting(int fd, void* data, size_t length, int* waiting)
{
    *waiting = -1;
    iovec part{data, length};
    // The control buffer must be aligned for a cmsghdr, which a plain char array does not promise;
    // CMSG_SPACE adds the header and padding to the one int.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n = ::recvmsg(fd, &msg, 0);
    if (n < 0)
        return Fail();
    // The count arrives beside the data as a control message. The length is checked before four
    // bytes are copied out, and without a match the -1 set above stands.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == IPPROTO_TCP && c->cmsg_type == TCP_CM_INQ && c->cmsg_len >= CMSG_LEN(sizeof(int)))
            std::memcpy(waiting, CMSG_DATA(c), sizeof(int));
    return static_cast<long>(n);
}

long SendTo(int fd, const void* data, size_t length, uint32_t addr, uint16_t port)
{
    sockaddr_in sa = MakeAddr(addr, port);
    ssize_t n = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (n < 0)
        return Fail();
    return static_cast<long>(n);
}

long RecvFrom(int fd, void* data, size_t length, uint32_t* addr, uint16_t* port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ssize_t n = ::recvfrom(fd, data, length, 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0)
        return Fail();
    if (addr)
        *addr = sa.sin_addr.s_addr;
    if (port)
        *port = sa.sin_port;
    return static_cast<long>(n);
}

int Shutdown(int fd, int how)
{
    // A value other than 0 or 1 shuts both directions.
    int h = how == 0 ? SHUT_RD : how == 1 ? SHUT_WR : SHUT_RDWR;
    if (::shutdown(fd, h) != 0)
        return Fail();
    return 0;
}

int SetNonBlocking(int fd, bool on)
{
    // F_SETFL replaces the whole set of status flags, so the present ones are read first and only
    // O_NONBLOCK changes.
    int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return Fail();
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (::fcntl(fd, F_SETFL, flags) != 0)
        return Fail();
    return 0;
}

int SetOption(int fd, int level, int name, int value)
{
    int l = 0, n = 0;
    if (!MapOption(level, name, &l, &n)) {
        t_lastError = kWsaEinval;
        return -1;
    }
    int rc;
    // The system wants a timeval here, not an int: 2500 ms becomes 2 s and 500000 us. Zero means
    // no time-out.
    if (l == SOL_SOCKET && (n == SO_SNDTIMEO || n == SO_RCVTIMEO)) {
        timeval tv{};
        tv.tv_sec = value / 1000;
        tv.tv_usec = (value % 1000) * 1000;
        rc = ::setsockopt(fd, l, n, &tv, sizeof tv);
    } else {
        rc = ::setsockopt(fd, l, n, &value, sizeof value);
    }
    if (rc != 0)
        return Fail();
    return 0;
}

int GetOption(int fd, int level, int name, int* value)
{
    int l = 0, n = 0;
    if (!MapOption(level, name, &l, &n)) {
        t_lastError = kWsaEinval;
        return -1;
    }
    // Goes through TakePendingError so that the value is a WSA number instead of an errno. Reading
    // it clears it, so a second query gives 0 unless a new error came.
    if (l == SOL_SOCKET && n == SO_ERROR) {
        *value = TakePendingError(fd);
        return 0;
    }
    if (l == SOL_SOCKET && (n == SO_SNDTIMEO || n == SO_RCVTIMEO)) {
        timeval tv{};
        socklen_t len = sizeof tv;
        if (::getsockopt(fd, l, n, &tv, &len) != 0)
            return Fail();
        *value = static_cast<int>(tv.tv_sec * 1000 + tv.tv_usec / 1000);
        return 0;
    }
    // Linux doubles the buffer sizes it is given, so within the system's limits a send buffer set
    // to 8192 reads back as 16384.
    socklen_t len = sizeof *value;
    if (::getsockopt(fd, l, n, value, &len) != 0)
        return Fail();
    return 0;
}

int Available(int fd)
{
    // On a stream, 0 can mean an empty queue or the peer's end; the caller tells them apart by
    // whether poll called the socket readable.
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0)
        return Fail();
    return n;
}

int TakePendingError(int fd)
{
    int err = 0;
    socklen_t len = sizeof err;
    // A query that itself fails is returned like a pending error: a closed descriptor gives
    // WSAENOTSOCK, not 0.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return MapErrno(errno);
    return MapErrno(err);
}

bool PollNow(int fd, PollResult* result)
{
    return PollMany(&fd, result, 1);
}

bool PollMany(const int* fds, PollResult* results, size_t n)
{
    // Kept between calls: the pump looks at its sockets for nearly every message.
    static thread_local std::vector<pollfd> t_fds;
    t_fds.resize(n);
    for (size_t i = 0; i < n; ++i)
        t_fds[i] = pollfd{fds[i], POLLIN | POLLOUT | POLLPRI | POLLRDHUP, 0};
    // The zero time-out makes poll return at once. With no sockets it is not called and the result
    // counts as success.
    int rc = n ? ::poll(t_fds.data(), n, 0) : 0;
    for (size_t i = 0; i < n; ++i) {
        PollResult& r = results[i];
        // Cleared before the failure check, so that after a failed poll each result reads as
        // nothing ready and not as an earlier look.
        r = PollResult{};
        if (rc < 0)
            continue;
        short e = t_fds[i].revents;
        r.readable = (e & (POLLIN | POLLPRI)) != 0;
        r.writable = (e & POLLOUT) != 0;
        r.hangup = (e & (POLLHUP | POLLRDHUP)) != 0;
        r.error = (e & (POLLERR | POLLNVAL)) != 0;
        // POLLIN together with POLLRDHUP is readable but not dataOnly: the end may be all that
        // waits, so the caller has to ask for the count.
        r.dataOnly = (e & POLLIN) && !(e & (POLLPRI | POLLRDHUP | POLLHUP | POLLERR | POLLNVAL));
        // POLLRDHUP is left out because poll reports it only when asked, so a later wait can avoid
        // waking on it.
        r.unmaskable = (e & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    }
    return rc >= 0;
}

bool WaitWritable(int fd, int ms)
{
    pollfd p{fd, POLLOUT, 0};
    int rc = ::poll(&p, 1, ms);
    // A refused connect can show POLLOUT along with POLLERR, so writability alone would pass for
    // success. A time-out, a failed poll and a wait cut short by a signal give false too.
    return rc > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP | POLLNVAL));
}

bool Resolve(const char* name, HostInfo* info, int* wsaError)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // With no type given, getaddrinfo may list an address once for each socket type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(name, nullptr, &hints, &list);
    // On failure there is no list to free. Errors other than the two named below count as host not
    // found, and info is left untouched.
    if (rc != 0) {
        *wsaError = rc == EAI_AGAIN ? kWsaTryAgain : rc == EAI_FAIL ? kWsaNoRecovery : kWsaHostNotFound;
        return false;
    }
    // Only the first entry carries the canonical name; the name asked for stands in when there is
    // none.
    info->name = list && list->ai_canonname ? list->ai_canonname : name;
    info->addresses.clear();
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family != AF_INET || !a->ai_addr)
            continue;
        sockaddr_in sa{};
        std::memcpy(&sa, a->ai_addr, sizeof sa);
        // Keeps the first of equal addresses and the resolver's order: A, B, A gives A, B.
        bool seen = false;
        for (uint32_t x : info->addresses)
            seen = seen || x == sa.sin_addr.s_addr;
        if (!seen)
            info->addresses.push_back(sa.sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    // Success therefore promises at least one address. By now info holds its own copies, so
    // freeing the list does not affect it.
    if (info->addresses.empty()) {
        *wsaError = kWsaHostNotFound;
        return false;
    }
    *wsaError = 0;
    return true;
}

}  // namespace platform::sockposix
