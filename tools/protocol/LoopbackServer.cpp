/*
 * Runs one poll loop on its own thread that accepts connections, cuts input into requests and
 * writes queued output. Other threads reach the shared client list under m_Mutex, wake the loop
 * through a pipe when they leave it work, and sleep on m_Changed until something they wait for has
 * happened. Callbacks run on the loop's thread with the mutex released. Entries stay in the list
 * after their connection ends, so ids, recorded requests and Client pointers remain valid.
 */
#include "tools/protocol/LoopbackServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace gameproto {

struct LoopbackServer::Client {
    int id = 0;
    // Set to -1 once closed; the entry stays, so what the client sent can still be read.
    int fd = -1;
    // Bytes not yet cut into a request; nothing is added once `invalid` is set, though `received`
    // goes on counting.
    Bytes in;
    Bytes out;
    std::vector<Bytes> requests;
    size_t received = 0;
    bool paused = false;
    bool closing = false;  // close once `out` is written
    bool peerClosed = false;
    bool invalid = false;
};

namespace {
using Clock = std::chrono::steady_clock;

void SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}
}  // namespace

LoopbackServer::LoopbackServer() = default;

LoopbackServer::~LoopbackServer()
{
    Stop();
}

// With port 0 the system chooses, so the real port is read back with getsockname before the thread
// starts. Call Stop before starting again: assigning over a running std::thread terminates the
// program.
bool LoopbackServer::Start(uint16_t port)
{
    m_nListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nListen < 0)
        return false;
    int one = 1;
    setsockopt(m_nListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(port);
    if (bind(m_nListen, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(m_nListen, 8) != 0) {
        close(m_nListen);
        m_nListen = -1;
        return false;
    }
    socklen_t len = sizeof sa;
    getsockname(m_nListen, reinterpret_cast<sockaddr*>(&sa), &len);
    m_nPort = ntohs(sa.sin_port);
    SetNonBlocking(m_nListen);
    // Both ends are non-blocking: the loop can drain the pipe until it is empty, and Wake cannot
    // hang on a full one.
    if (pipe2(m_anWake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(m_nListen);
        m_nListen = -1;
        return false;
    }
    m_bStop = false;
    m_Thread = std::thread([this] { Run(); });
    return true;
}

// The flag is set under the lock, then the pipe ends a poll in progress. The thread is joined
// before the descriptors are closed because it still uses them. A second call finds everything
// marked -1 and does nothing; a call from a callback would make the thread join itself.
void LoopbackServer::Stop()
{
    if (m_Thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_bStop = true;
        }
        Wake();
        m_Thread.join();
    }
    for (auto& c : m_Clients)
        if (c->fd >= 0) {
            close(c->fd);
            c->fd = -1;
        }
    if (m_nListen >= 0)
        close(m_nListen);
    m_nListen = -1;
    for (int& fd : m_anWake)
        if (fd >= 0) {
            close(fd);
            fd = -1;
        }
}

void LoopbackServer::SetHandler(Handler handler, ClientEvent events)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Handler = std::move(handler);
    m_Events = std::move(events);
}

void LoopbackServer::Wake()
{
    if (m_anWake[1] >= 0) {
        char b = 1;
        [[maybe_unused]] ssize_t n = write(m_anWake[1], &b, 1);
    }
}

// The caller must hold m_Mutex. Id 0 gives the last client to connect, even when its connection
// has ended.
LoopbackServer::Client* LoopbackServer::Find(int client) const
{
    if (m_Clients.empty())
        return nullptr;
    if (client == 0)
        return m_Clients.back().get();
    for (const auto& c : m_Clients)
        if (c->id == client)
            return c.get();
    return nullptr;
}

// Entries outlive their connections, so this returns at once if a client has ever connected, and
// ClientCount includes closed ones.
bool LoopbackServer::WaitForClient(int timeoutMs, int* client)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    bool ok = m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !m_Clients.empty(); });
    if (ok && client)
        *client = m_Clients.back()->id;
    return ok;
}

int LoopbackServer::ClientCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Clients.size());
}

// True means queued, not delivered: the loop's thread does the writing.
bool LoopbackServer::Send(int client, const Bytes& bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        Client* c = Find(client);
        if (!c || c->fd < 0)
            return false;
        c->out.insert(c->out.end(), bytes.begin(), bytes.end());
    }
    Wake();
    return true;
}

// Ten bytes with a chunk of 4 are queued as 4, 4 and 2. A chunk of 0 becomes 1, or the loop would
// not advance. The pause also follows the last piece; without a pause, pieces may be written
// together.
bool LoopbackServer::SendSplit(int client, const Bytes& bytes, size_t chunk, int pauseMs)
{
    chunk = std::max<size_t>(chunk, 1);
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        size_t n = std::min(chunk, bytes.size() - at);
        if (!Send(client, Bytes(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n))))
            return false;
        if (pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// Requests are not consumed, so a second wait for the same command gives the same oldest match at
// once. The deadline is fixed before the loop, so unrelated wake-ups do not extend the wait.
bool LoopbackServer::WaitForRequest(int client, int command, Bytes* out, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Client* c = Find(client);
        if (c) {
            for (const Bytes& r : c->requests)
                if (!r.empty() && r[0] == command) {
                    if (out)
                        *out = r;
                    return true;
                }
        }
        if (m_Changed.wait_until(lock, deadline) == std::cv_status::timeout)
            return false;
    }
}

std::vector<Bytes> LoopbackServer::Requests(int client) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Client* c = Find(client);
    return c ? c->requests : std::vector<Bytes>{};
}

size_t LoopbackServer::BytesReceived(int client) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Client* c = Find(client);
    return c ? c->received : 0;
}

bool LoopbackServer::StreamInvalid(int client) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Client* c = Find(client);
    return c && c->invalid;
}

void LoopbackServer::PauseReading(int client, bool paused)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (Client* c = Find(client))
            c->paused = paused;
    }
    Wake();
}

void LoopbackServer::CloseClient(int client)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Only a mark: FlushOut closes the socket once the queue is empty, so earlier sends go out
        // first.
        if (Client* c = Find(client))
            c->closing = true;
    }
    Wake();
}

void LoopbackServer::ResetClient(int client)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Client* c = Find(client);
    if (!c || c->fd < 0)
        return;
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger l{1, 0};
    setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(c->fd);
    c->fd = -1;
    m_Changed.notify_all();
}

// Only HandleReadable sets peerClosed, when recv reports the end or an error; a close made on this
// side does not count.
bool LoopbackServer::WaitForClientClose(int client, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        Client* c = Find(client);
        return c && c->peerClosed;
    });
}

// Runs with the lock held. A full socket ends the loop and leaves the rest queued, for which Run
// then requests POLLOUT.
void LoopbackServer::FlushOut(Client& c)
{
    while (!c.out.empty() && c.fd >= 0) {
        ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        c.out.erase(c.out.begin(), c.out.begin() + n);
    }
    if (c.closing && c.out.empty() && c.fd >= 0) {
        shutdown(c.fd, SHUT_WR);
        close(c.fd);
        c.fd = -1;
        m_Changed.notify_all();
    }
}

void LoopbackServer::HandleReadable(Client& c)
{
    uint8_t buf[4096];
    for (;;) {
        ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            c.peerClosed = true;
            close(c.fd);
            c.fd = -1;
            if (m_Events) {
                ClientEvent events = m_Events;
                int id = c.id;
                // The unique_lock in Run still counts the mutex as held, so an unlock here must be
                // paired with a lock before returning.
                m_Mutex.unlock();
                events(id, false);
                m_Mutex.lock();
            }
            break;
        }
        if (n < 0)
            break;
        c.received += static_cast<size_t>(n);
        if (!c.invalid)
            c.in.insert(c.in.end(), buf, buf + n);
    }
    // Cut the stream into requests; a stream that cannot be cut is kept as it is.
    while (!c.invalid && !c.in.empty()) {
        // One read can bring several requests or part of one; an unfinished request stays in `in`
        // until more bytes arrive.
        Frame f = FrameClientRequest(c.in.data(), c.in.size());
        if (f.status == FrameStatus::Invalid) {
            c.invalid = true;
            break;
        }
        if (f.status == FrameStatus::Incomplete)
            break;
        Bytes request(c.in.begin(), c.in.begin() + static_cast<long>(f.length));
        c.in.erase(c.in.begin(), c.in.begin() + static_cast<long>(f.length));
        c.requests.push_back(request);
        if (m_Handler) {
            // The handler sends through Send, which takes the lock itself.
            Handler handler = m_Handler;
            int id = c.id;
            m_Mutex.unlock();
            handler(id, request);
            m_Mutex.lock();
        }
    }
    m_Changed.notify_all();
}

void LoopbackServer::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_bStop) {
        std::vector<pollfd> fds;
        fds.push_back({m_anWake[0], POLLIN, 0});
        fds.push_back({m_nListen, POLLIN, 0});
        std::vector<int> ids;
        for (auto& c : m_Clients) {
            // Closed clients get no poll entry, so ids runs parallel to fds from index 2: with
            // client 2 of 3 closed, ids is {1, 3} and fds[3] belongs to client 3.
            if (c->fd < 0)
                continue;
            short events = 0;
            if (!c->paused)
                events |= POLLIN;
            // Asked for only with data waiting, since a writable socket would otherwise end the
            // poll at once.
            if (!c->out.empty())
                events |= POLLOUT;
            fds.push_back({c->fd, events, 0});
            ids.push_back(c->id);
        }
        lock.unlock();
        poll(fds.data(), fds.size(), 200);
        lock.lock();
        if (fds[0].revents & POLLIN) {
            char drain[64];
            while (read(m_anWake[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[1].revents & POLLIN) {
            for (;;) {
                int fd = accept4(m_nListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (fd < 0)
                    break;
                auto c = std::make_unique<Client>();
                c->id = m_nNextId++;
                c->fd = fd;
                int id = c->id;
                m_Clients.push_back(std::move(c));
                if (m_Events) {
                    ClientEvent events = m_Events;
                    lock.unlock();
                    events(id, true);
                    lock.lock();
                }
                m_Changed.notify_all();
            }
        }
        for (size_t i = 0; i < ids.size(); ++i) {
            // Looked up again because the connection may have been closed while the lock was
            // released.
            Client* c = Find(ids[i]);
            if (!c || c->fd < 0)
                continue;
            short re = fds[i + 2].revents;
            if (re & (POLLIN | POLLHUP | POLLERR))
                HandleReadable(*c);
        }
        // Writes are done for every client each round: handlers queue answers.
        for (auto& c : m_Clients)
            FlushOut(*c);
    }
}

}  // namespace gameproto
