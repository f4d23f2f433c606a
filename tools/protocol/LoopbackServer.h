// A TCP peer on 127.0.0.1 for the client's tests and the local game server. It
// runs its own thread: it accepts clients, cuts what they send into requests,
// hands them to an optional handler (the test game) and writes what it is told
// to send. Tests drive it from their thread: send these bytes (whole, split or
// slowly), wait for those requests, stop reading (so the client's sends back
// up), close or reset the connection.
#pragma once

#include "tools/protocol/GameProtocol.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace gameproto {

class LoopbackServer {
public:
    // Answers one request of client `client`; whatever it returns is sent back
    // to that client. It may also send to other clients with Send.
    using Handler = std::function<void(int client, const Bytes& request)>;
    // Told when a client connects (true) or leaves (false).
    using ClientEvent = std::function<void(int client, bool connected)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Listens on 127.0.0.1:port (0 = any free port). False when it cannot.
    bool Start(uint16_t port = 0);
    void Stop();
    uint16_t Port() const { return m_nPort; }

    void SetHandler(Handler handler, ClientEvent events = {});

    // Clients are numbered from 1 in the order they connect; 0 means the latest.
    bool WaitForClient(int timeoutMs, int* client = nullptr);
    int ClientCount() const;
    bool Send(int client, const Bytes& bytes);
    bool Send(const Bytes& bytes) { return Send(0, bytes); }
    // Sends in pieces of `chunk` bytes, `pauseMs` apart.
    bool SendSplit(int client, const Bytes& bytes, size_t chunk, int pauseMs);
    // Waits until the client has sent a request with that command; gives it.
    bool WaitForRequest(int client, int command, Bytes* out, int timeoutMs);
    // Every request the client has sent so far, oldest first.
    std::vector<Bytes> Requests(int client) const;
    // Raw bytes the client has sent (also those not yet framed).
    size_t BytesReceived(int client) const;
    // The client's stream could not be cut into requests.
    bool StreamInvalid(int client) const;
    // Stops (or restarts) reading from the client: its sends back up.
    void PauseReading(int client, bool paused);
    // Ends the connection in order (after what was queued), or with a reset.
    void CloseClient(int client);
    void ResetClient(int client);
    // True once the client has closed its end.
    bool WaitForClientClose(int client, int timeoutMs);

private:
    struct Client;
    void Run();
    void Wake();
    Client* Find(int client) const;
    void HandleReadable(Client& c);
    void FlushOut(Client& c);

    int m_nListen = -1;
    int m_anWake[2] = {-1, -1};
    uint16_t m_nPort = 0;
    bool m_bStop = false;
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Changed;
    std::vector<std::unique_ptr<Client>> m_Clients;
    int m_nNextId = 1;
    Handler m_Handler;
    ClientEvent m_Events;
};

}  // namespace gameproto
