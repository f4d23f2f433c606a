// Winsock 1.1 over POSIX sockets, with the asynchronous notifications posted from
// the message pump. Windows' rules for the select messages are kept: one event
// per message; FD_READ again only after recv (and again while data remains);
// FD_WRITE when the connection completes, after a send would block once space
// returns, and at each select that includes it while the socket can send;
// FD_CONNECT when the connect completes, if it is selected then; FD_CLOSE once,
// after the peer's end of stream when no data is left, or at a reset.
#include "platform/Winsock.h"

#include "platform/Backend.h"
#include "platform/SockPosix.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace posix = platform::sockposix;

namespace {

enum class ConnState { Idle, Connecting, Connected, Failed };

struct SockState {
    HWND hWnd = nullptr;
    UINT msg = 0;
    long mask = 0;
    ConnState conn = ConnState::Idle;
    bool listening = false;
    bool readArmed = true;
    bool acceptArmed = true;
    bool oobArmed = true;
    bool writeDue = false;   // a send would block: FD_WRITE once space returns
    bool closePosted = false;
    bool stream = true;
    // Known non-blocking: selecting again, as a sender does before every send,
    // need not ask the system twice.
    bool nonBlocking = false;
    posix::PollResult seen;  // at the pump's last look
    // The system tells with each read how much still waits (stream sockets).
    bool countsWaiting = false;
    // The last read left data waiting; only a read takes it away.
    bool dataKnown = false;
    int sparedLooks = 0;  // looks in a row answered from dataKnown alone
};

// A read's count of what waits may include one for the peer's end and one for
// an urgent byte: more than that is data.
constexpr int kCountBeyondData = 2;
// Known data spares the pump's look at the socket at most this many times in a
// row, so that a reset is still seen while data waits.
constexpr int kMostSparedLooks = 15;

struct LookupRequest {
    HWND hWnd = nullptr;
    UINT msg = 0;
    std::string name;
    char* buf = nullptr;
    int bufLength = 0;
    std::atomic<bool> cancelled{false};
    // Filled by the lookup thread.
    bool ok = false;
    int error = 0;
    posix::HostInfo info;
};

std::map<SOCKET, SockState> g_sockets;
int g_nStartups = 0;

std::mutex g_lookupMutex;
std::vector<std::shared_ptr<LookupRequest>> g_pendingLookups;   // under way
std::vector<std::shared_ptr<LookupRequest>> g_finishedLookups;  // to reply from the pump
// Set with g_finishedLookups, so that the pump's looks skip the lock while none is.
std::atomic<bool> g_lookupsFinished{false};

int Fd(SOCKET s) { return static_cast<int>(s); }

bool Started()
{
    if (g_nStartups > 0)
        return true;
    posix::SetLastError(WSANOTINITIALISED);
    return false;
}

SockState* Find(SOCKET s)
{
    auto it = g_sockets.find(s);
    if (it == g_sockets.end()) {
        posix::SetLastError(WSAENOTSOCK);
        return nullptr;
    }
    return &it->second;
}

// The state of an open socket; null, with the error set, before WSAStartup or
// for a socket that is not open.
SockState* Known(SOCKET s)
{
    return Started() ? Find(s) : nullptr;
}

// Sets the error a call fails with.
int Fail(int error)
{
    posix::SetLastError(error);
    return SOCKET_ERROR;
}

void Post(SOCKET s, const SockState& st, long event, int error)
{
    if (st.hWnd)
        PostMessage(st.hWnd, st.msg, static_cast<WPARAM>(s), WSAMAKESELECTREPLY(event, error));
}

size_t AlignUp(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

// Lays a hostent with its data out in the buffer; returns the bytes needed (and
// writes nothing) when the buffer is too small.
size_t WriteHostEntry(const posix::HostInfo& info, char* buf, size_t bufLength, bool* written)
{
    size_t n = info.addresses.size();
    size_t offAliases = AlignUp(sizeof(hostent));
    size_t offList = AlignUp(offAliases + sizeof(char*));
    size_t offAddrs = AlignUp(offList + (n + 1) * sizeof(char*));
    size_t offName = offAddrs + n * 4;
    size_t need = offName + info.name.size() + 1;
    *written = false;
    if (!buf || need > bufLength)
        return need;
    std::memset(buf, 0, need);
    char* nullPtr = nullptr;
    std::memcpy(buf + offAliases, &nullPtr, sizeof nullPtr);
    for (size_t i = 0; i < n; ++i) {
        std::memcpy(buf + offAddrs + i * 4, &info.addresses[i], 4);
        char* p = buf + offAddrs + i * 4;
        std::memcpy(buf + offList + i * sizeof(char*), &p, sizeof p);
    }
    std::memcpy(buf + offList + n * sizeof(char*), &nullPtr, sizeof nullPtr);
    std::memcpy(buf + offName, info.name.c_str(), info.name.size() + 1);
    hostent h{};
    h.h_name = buf + offName;
    h.h_aliases = reinterpret_cast<char**>(buf + offAliases);
    h.h_addrtype = AF_INET;
    h.h_length = 4;
    h.h_addr_list = reinterpret_cast<char**>(buf + offList);
    std::memcpy(buf, &h, sizeof h);
    *written = true;
    return need;
}

void PollLookups()
{
    if (!g_lookupsFinished.load(std::memory_order_acquire))
        return;
    std::vector<std::shared_ptr<LookupRequest>> done;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        done.swap(g_finishedLookups);
        g_lookupsFinished = false;
    }
    for (auto& r : done) {
        if (r->cancelled)
            continue;
        int error = r->ok ? 0 : r->error;
        size_t length = 0;
        if (r->ok) {
            bool written = false;
            length = WriteHostEntry(r->info, r->buf, static_cast<size_t>(r->bufLength), &written);
            if (!written)
                error = WSAENOBUFS;
        }
        {
            std::lock_guard<std::mutex> lock(g_lookupMutex);
            for (auto it = g_pendingLookups.begin(); it != g_pendingLookups.end(); ++it)
                if (*it == r) {
                    g_pendingLookups.erase(it);
                    break;
                }
        }
        PostMessage(r->hWnd, r->msg, reinterpret_cast<WPARAM>(r.get()),
                    WSAMAKEASYNCREPLY(length > 0xFFFF ? 0xFFFF : length, error));
    }
}

bool Selected(const SockState& st) { return st.hWnd && st.mask != 0; }

// The bytes waiting, asked of the system only when poll leaves it open: nothing
// readable is none, and a stream with only data readable holds at least one.
int BytesWaiting(SOCKET s, const SockState& st, const posix::PollResult& pr)
{
    if (!pr.readable && !pr.hangup && !pr.error)
        return 0;
    if (st.stream && pr.dataOnly)
        return 1;
    return posix::Available(Fd(s));
}

// A look that data known to wait answers as poll would, but for a reset: a
// read notification when one is due, nothing else.
bool SparesTheLook(const SockState& st)
{
    bool writeDue = st.writeDue && (st.mask & FD_WRITE);
    return st.dataKnown && st.conn == ConnState::Connected && !st.listening && !writeDue &&
           st.sparedLooks < kMostSparedLooks;
}

void LookFromKnownData(SOCKET s, SockState& st)
{
    ++st.sparedLooks;
    st.seen.readable = true;
    if (st.readArmed && (st.mask & FD_READ)) {
        st.readArmed = false;
        Post(s, st, FD_READ, 0);
    }
}

void PollSocket(SOCKET s, SockState& st, const posix::PollResult& pr)
{
    st.seen = pr;
    st.sparedLooks = 0;
    if (st.listening) {
        if (pr.readable && st.acceptArmed && (st.mask & FD_ACCEPT)) {
            st.acceptArmed = false;
            Post(s, st, FD_ACCEPT, 0);
        }
        return;
    }
    if (st.conn == ConnState::Connecting) {
        if (!pr.writable && !pr.error && !pr.hangup)
            return;
        int err = posix::TakePendingError(Fd(s));
        if (err == 0 && pr.writable) {
            st.conn = ConnState::Connected;
            if (st.mask & FD_CONNECT)
                Post(s, st, FD_CONNECT, 0);
            if (st.mask & FD_WRITE)
                Post(s, st, FD_WRITE, 0);
            else
                st.writeDue = true;
        } else {
            st.conn = ConnState::Failed;
            if (st.mask & FD_CONNECT)
                Post(s, st, FD_CONNECT, err ? err : WSAECONNREFUSED);
            return;
        }
    }
    if (st.conn != ConnState::Connected)
        return;
    int avail = BytesWaiting(s, st, pr);
    if (avail > 0 && st.readArmed && (st.mask & FD_READ)) {
        st.readArmed = false;
        Post(s, st, FD_READ, 0);
    }
    if (st.writeDue && pr.writable && (st.mask & FD_WRITE)) {
        st.writeDue = false;
        Post(s, st, FD_WRITE, 0);
    }
    bool ended = pr.error || (pr.readable && avail == 0) || (pr.hangup && avail <= 0);
    if (ended && !st.closePosted && (st.mask & FD_CLOSE)) {
        int err = posix::TakePendingError(Fd(s));
        // The peer's orderly end is error 0; a reset or abort carries its number.
        if (err != WSAECONNRESET && err != WSAECONNABORTED)
            err = pr.error ? WSAECONNRESET : 0;
        st.closePosted = true;
        Post(s, st, FD_CLOSE, err);
    }
}

// What readiness of the socket would let the next poll post something, leaving
// out what was ready at the last one: that waits for the program to act.
platform::PumpWait WaitOf(SOCKET s, const SockState& st)
{
    platform::PumpWait w;
    if (!Selected(st) || st.seen.unmaskable)
        return w;
    if (st.listening) {
        w.read = st.acceptArmed && (st.mask & FD_ACCEPT);
    } else if (st.conn == ConnState::Connecting) {
        w.write = true;
    } else if (st.conn == ConnState::Connected) {
        w.read = (st.readArmed && (st.mask & FD_READ)) || (!st.closePosted && (st.mask & FD_CLOSE));
        w.write = st.writeDue && (st.mask & FD_WRITE);
    }
    w.read = w.read && !st.seen.readable;
    w.write = w.write && !st.seen.writable;
    if (w.read || w.write)
        w.fd = Fd(s);
    return w;
}

class CSocketPump : public platform::IPumpSource {
public:
    bool IsBusy() const override { return !g_sockets.empty(); }
    void Poll() override
    {
        PollLookups();
        // One poll for the selected sockets that known data does not answer,
        // into buffers kept between calls; notifications go out in socket order.
        m_keys.clear();
        m_fds.clear();
        for (const auto& [s, st] : g_sockets) {
            if (!Selected(st))
                continue;
            m_keys.push_back(s);
            if (!SparesTheLook(st))
                m_fds.push_back(Fd(s));
        }
        m_results.resize(m_fds.size());
        if (!m_fds.empty() && !posix::PollMany(m_fds.data(), m_results.data(), m_fds.size()))
            return;
        size_t polled = 0;
        for (SOCKET s : m_keys) {
            auto it = g_sockets.find(s);
            if (it == g_sockets.end())
                continue;
            SockState& st = it->second;
            if (SparesTheLook(st))
                LookFromKnownData(s, st);
            else if (polled < m_fds.size() && m_fds[polled] == Fd(s))
                PollSocket(s, st, m_results[polled++]);
        }
    }
    void AddWaits(std::vector<platform::PumpWait>& waits) const override
    {
        for (const auto& [s, st] : g_sockets) {
            platform::PumpWait w = WaitOf(s, st);
            if (w.fd >= 0)
                waits.push_back(w);
        }
    }

private:
    std::vector<SOCKET> m_keys;
    std::vector<int> m_fds;
    std::vector<posix::PollResult> m_results;
};

CSocketPump g_pump;

// Writes an IPv4 address (network order) into the caller's sockaddr, as
// accept, recvfrom and getsockname hand it back.
void PutAddress(sockaddr* out, int* outLength, uint32_t address, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = address;
    sa.sin_port = port;
    std::memcpy(out, &sa, sizeof sa);
    *outLength = sizeof sa;
}


thread_local hostent t_hostent;
thread_local std::vector<char> t_hostBuffer;
thread_local char t_ntoa[16];

}  // namespace

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

// ---- Start-up and errors ---------------------------------------------------------------------

int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (LOBYTE(versionRequested) < 1)
        return WSAVERNOTSUPPORTED;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = 0x0101;
        data->wHighVersion = 0x0101;
        std::snprintf(data->szDescription, sizeof data->szDescription, "Bramwold sockets");
        std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
        data->iMaxSockets = 1024;
        data->iMaxUdpDg = 65467;
    }
    if (g_nStartups++ == 0)
        platform::AddPumpSource(&g_pump);
    return 0;
}

int WSACleanup()
{
    if (g_nStartups <= 0)
        return Fail(WSANOTINITIALISED);
    if (--g_nStartups == 0)
        platform::RemovePumpSource(&g_pump);
    return 0;
}

int WSAGetLastError() { return posix::LastError(); }
void WSASetLastError(int error) { posix::SetLastError(error); }

// ---- Sockets ------------------------------------------------------------------------------------

SOCKET socket(int af, int type, int protocol)
{
    if (!Started())
        return INVALID_SOCKET;
    if (af != AF_INET) {
        posix::SetLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    int fd = posix::Open(type, protocol);
    if (fd < 0)
        return INVALID_SOCKET;
    SOCKET s = static_cast<SOCKET>(fd);
    SockState st;
    st.stream = type == SOCK_STREAM;
    st.countsWaiting = st.stream && posix::CountWaitingOnRead(fd);
    g_sockets[s] = st;
    return s;
}

int closesocket(SOCKET s)
{
    if (!Known(s))
        return SOCKET_ERROR;
    g_sockets.erase(s);
    return posix::Close(Fd(s)) == 0 ? 0 : SOCKET_ERROR;
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (!name || nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    sockaddr_in sa;
    std::memcpy(&sa, name, sizeof sa);
    if (sa.sin_family != AF_INET)
        return Fail(WSAEAFNOSUPPORT);
    if (posix::Connect(Fd(s), sa.sin_addr.s_addr, sa.sin_port) == 0) {
        // Completed at once: the pump still reports it as Winsock does.
        st->conn = ConnState::Connecting;
        platform::NoteSourceChanged();
        return 0;
    }
    if (posix::LastError() == WSAEWOULDBLOCK) {
        st->conn = ConnState::Connecting;
        platform::NoteSourceChanged();
        return SOCKET_ERROR;
    }
    st->conn = ConnState::Failed;
    return SOCKET_ERROR;
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!name || nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    sockaddr_in sa;
    std::memcpy(&sa, name, sizeof sa);
    return posix::Bind(Fd(s), sa.sin_addr.s_addr, sa.sin_port) == 0 ? 0 : SOCKET_ERROR;
}

int listen(SOCKET s, int backlog)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (posix::Listen(Fd(s), backlog) != 0)
        return SOCKET_ERROR;
    st->listening = true;
    return 0;
}

SOCKET accept(SOCKET s, sockaddr* addr, int* addrLength)
{
    SockState* st = Known(s);
    if (!st)
        return INVALID_SOCKET;
    st->acceptArmed = true;
    platform::NoteSourceChanged();
    uint32_t a = 0;
    uint16_t p = 0;
    int fd = posix::Accept(Fd(s), &a, &p);
    if (fd < 0)
        return INVALID_SOCKET;
    if (addr && addrLength && *addrLength >= static_cast<int>(sizeof(sockaddr_in)))
        PutAddress(addr, addrLength, a, p);
    SOCKET n = static_cast<SOCKET>(fd);
    SockState ns;
    ns.conn = ConnState::Connected;
    ns.countsWaiting = posix::CountWaitingOnRead(fd);
    g_sockets[n] = ns;
    return n;
}

int send(SOCKET s, const char* buf, int len, int flags)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (!buf || len < 0)
        return Fail(WSAEFAULT);
    if (st->conn != ConnState::Connected) {
        posix::SetLastError(st->conn == ConnState::Connecting ? WSAEWOULDBLOCK : WSAENOTCONN);
        if (st->conn == ConnState::Connecting)
            st->writeDue = true;
        return SOCKET_ERROR;
    }
    long n = posix::Send(Fd(s), buf, static_cast<size_t>(len), (flags & MSG_OOB) != 0);
    if (n < 0) {
        if (posix::LastError() == WSAEWOULDBLOCK) {
            st->writeDue = true;
            platform::NoteSourceChanged();
        }
        return SOCKET_ERROR;
    }
    return static_cast<int>(n);
}

int recv(SOCKET s, char* buf, int len, int flags)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (!buf || len < 0)
        return Fail(WSAEFAULT);
    if (flags & MSG_OOB)
        st->oobArmed = true;
    else
        st->readArmed = true;
    platform::NoteSourceChanged();
    st->dataKnown = false;
    if (st->conn != ConnState::Connected)
        return Fail(WSAENOTCONN);
    long n;
    if (st->countsWaiting && !(flags & (MSG_PEEK | MSG_OOB))) {
        int waiting = -1;
        n = posix::RecvCounting(Fd(s), buf, static_cast<size_t>(len), &waiting);
        st->dataKnown = n > 0 && waiting > kCountBeyondData;
    } else {
        n = posix::Recv(Fd(s), buf, static_cast<size_t>(len), (flags & MSG_PEEK) != 0, (flags & MSG_OOB) != 0);
    }
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int sendto(SOCKET s, const char* buf, int len, int flags, const sockaddr* to, int toLength)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!buf || len < 0 || !to || toLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    sockaddr_in sa;
    std::memcpy(&sa, to, sizeof sa);
    long n = posix::SendTo(Fd(s), buf, static_cast<size_t>(len), sa.sin_addr.s_addr, sa.sin_port);
    return n < 0 ? SOCKET_ERROR : static_cast<int>(n);
}

int recvfrom(SOCKET s, char* buf, int len, int flags, sockaddr* from, int* fromLength)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!buf || len < 0)
        return Fail(WSAEFAULT);
    uint32_t a = 0;
    uint16_t p = 0;
    long n = posix::RecvFrom(Fd(s), buf, static_cast<size_t>(len), &a, &p);
    if (n < 0)
        return SOCKET_ERROR;
    if (from && fromLength && *fromLength >= static_cast<int>(sizeof(sockaddr_in)))
        PutAddress(from, fromLength, a, p);
    return static_cast<int>(n);
}

int shutdown(SOCKET s, int how)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    // Reading may end here with data still waiting: the pump looks for itself.
    st->dataKnown = false;
    return posix::Shutdown(Fd(s), how) == 0 ? 0 : SOCKET_ERROR;
}

int ioctlsocket(SOCKET s, long cmd, unsigned long* argp)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (!argp)
        return Fail(WSAEFAULT);
    if (cmd == FIONBIO) {
        st->nonBlocking = false;
        if (posix::SetNonBlocking(Fd(s), *argp != 0) != 0)
            return SOCKET_ERROR;
        st->nonBlocking = *argp != 0;
        return 0;
    }
    if (cmd == FIONREAD) {
        int n = posix::Available(Fd(s));
        if (n < 0)
            return SOCKET_ERROR;
        *argp = static_cast<uint32_t>(n);
        return 0;
    }
    return Fail(WSAEINVAL);
}

int setsockopt(SOCKET s, int level, int optname, const char* optval, int optlen)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!optval || optlen < 1)
        return Fail(WSAEFAULT);
    // Windows passes BOOL and int options as 4 bytes and the time-outs as a DWORD.
    int value = 0;
    if (optlen >= 4) {
        uint32_t v;
        std::memcpy(&v, optval, 4);
        value = static_cast<int>(v);
    } else {
        value = static_cast<unsigned char>(optval[0]);
    }
    return posix::SetOption(Fd(s), level, optname, value) == 0 ? 0 : SOCKET_ERROR;
}

int getsockopt(SOCKET s, int level, int optname, char* optval, int* optlen)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!optval || !optlen || *optlen < 4)
        return Fail(WSAEFAULT);
    int value = 0;
    if (posix::GetOption(Fd(s), level, optname, &value) != 0)
        return SOCKET_ERROR;
    std::memcpy(optval, &value, 4);
    *optlen = 4;
    return 0;
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength)
{
    if (!Known(s))
        return SOCKET_ERROR;
    if (!name || !nameLength || *nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    uint32_t a = 0;
    uint16_t p = 0;
    if (posix::GetName(Fd(s), &a, &p) != 0)
        return SOCKET_ERROR;
    PutAddress(name, nameLength, a, p);
    return 0;
}

// ---- Addresses ------------------------------------------------------------------------------------

uint32_t inet_addr(const char* cp)
{
    if (!cp)
        return INADDR_NONE;
    uint32_t parts[4] = {};
    int count = 0;
    const char* p = cp;
    while (count < 4) {
        if (*p < '0' || *p > '9')
            return INADDR_NONE;
        uint32_t v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint32_t>(*p - '0');
            if (++digits > 3 || v > 255)
                return INADDR_NONE;
            ++p;
        }
        parts[count++] = v;
        if (*p == '.' && count < 4) {
            ++p;
            continue;
        }
        break;
    }
    if (count != 4 || *p != '\0')
        return INADDR_NONE;
    // Network order: the first part is the lowest byte in memory.
    uint32_t host = (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
    return htonl(host);
}

char* inet_ntoa(in_addr in)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&in.s_addr);
    std::snprintf(t_ntoa, sizeof t_ntoa, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return t_ntoa;
}

uint16_t htons(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
uint16_t ntohs(uint16_t v) { return htons(v); }
uint32_t htonl(uint32_t v)
{
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
uint32_t ntohl(uint32_t v) { return htonl(v); }

hostent* gethostbyname(const char* name)
{
    if (!Started())
        return nullptr;
    if (!name) {
        posix::SetLastError(WSAEFAULT);
        return nullptr;
    }
    posix::HostInfo info;
    int error = 0;
    if (!posix::Resolve(name, &info, &error)) {
        posix::SetLastError(error);
        return nullptr;
    }
    bool written = false;
    size_t need = WriteHostEntry(info, nullptr, 0, &written);
    t_hostBuffer.assign(need + 8, 0);
    char* base = t_hostBuffer.data();
    WriteHostEntry(info, base, need, &written);
    std::memcpy(&t_hostent, base, sizeof t_hostent);
    return &t_hostent;
}

// ---- Asynchronous calls -------------------------------------------------------------------------------

int WSAAsyncSelect(SOCKET s, HWND hWnd, UINT msg, long events)
{
    SockState* st = Known(s);
    if (!st)
        return SOCKET_ERROR;
    if (events != 0 && !hWnd)
        return Fail(WSAEINVAL);
    if (!st->nonBlocking) {
        if (posix::SetNonBlocking(Fd(s), true) != 0)
            return SOCKET_ERROR;
        st->nonBlocking = true;
    }
    st->hWnd = events ? hWnd : nullptr;
    st->msg = msg;
    st->mask = events;
    if (events == 0)
        return 0;
    // Selecting again re-enables the events that are still due.
    st->readArmed = true;
    st->acceptArmed = true;
    st->oobArmed = true;
    platform::NoteSourceChanged();
    if (st->conn == ConnState::Connected && (events & FD_WRITE)) {
        posix::PollResult pr;
        if (posix::PollNow(Fd(s), &pr) && pr.writable) {
            st->writeDue = false;
            Post(s, *st, FD_WRITE, 0);
        } else {
            st->writeDue = true;
        }
    }
    return 0;
}

HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT msg, const char* name, char* buf, int bufLength)
{
    if (!Started())
        return nullptr;
    if (!name || !buf || bufLength <= 0 || !hWnd) {
        posix::SetLastError(WSAEFAULT);
        return nullptr;
    }
    auto request = std::make_shared<LookupRequest>();
    request->hWnd = hWnd;
    request->msg = msg;
    request->name = name;
    request->buf = buf;
    request->bufLength = bufLength;
    {
        std::lock_guard<std::mutex> lock(g_lookupMutex);
        g_pendingLookups.push_back(request);
    }
    // The lookup blocks, so it runs on its own thread; the reply is written and
    // posted by the pump on the message thread.
    std::thread([request] {
        request->ok = posix::Resolve(request->name.c_str(), &request->info, &request->error);
        {
            std::lock_guard<std::mutex> lock(g_lookupMutex);
            g_finishedLookups.push_back(request);
            g_lookupsFinished = true;
        }
        platform::WakePump();
    }).detach();
    return request.get();
}

int WSACancelAsyncRequest(HANDLE asyncTaskHandle)
{
    std::lock_guard<std::mutex> lock(g_lookupMutex);
    for (auto it = g_pendingLookups.begin(); it != g_pendingLookups.end(); ++it) {
        if (it->get() == asyncTaskHandle) {
            (*it)->cancelled = true;
            g_pendingLookups.erase(it);
            return 0;
        }
    }
    return Fail(WSAEINVAL);
}
