// The client's one connection to the game server: a TCP socket bound to a hidden
// child window that receives the Winsock notifications as private messages.
// Sending and receiving never block; bytes wait in queues of CSockBuffer.
#pragma once

#include "platform/Afx.h"
#include "platform/SockBuffer.h"
#include "platform/Winsock.h"

// Posted to the owner: wParam the socket, lParam MAKELONG(code, error).
#define WM_SOCKET_NOTIFY (WM_USER + 200)
// Winsock's select notification and host-lookup reply, to the socket window.
#define WM_SOCKET_EVENT (WM_USER + 201)
#define WM_SOCKET_HOST (WM_USER + 202)

// Owner notification codes.
enum {
    kSockNotifyResolved = 1,  // the address is known, the connection is being made
    kSockNotifyAccept = 3,
    kSockNotifyReceived = 5,
    kSockNotifyError = 6,  // an error closed the socket
};

// The events selected once the connection stands (read, write, out-of-band, close).
constexpr long kSockDataEvents = FD_READ | FD_WRITE | FD_OOB | FD_CLOSE;
// Bytes taken by one read notification.
constexpr int kSockReadChunk = 4096;
// The receive queue never grows past this: a flooding server is held back by TCP, not by the client's memory.
constexpr size_t kSockRecvQueueLimit = 256 * 1024;
// SO_SNDBUF and SO_RCVBUF of an accepted socket.
constexpr int kSockBufferSize = 8192;

class CMySocket : public CWnd {
public:
    // With INVALID_SOCKET a TCP socket is created; otherwise the socket given is
    // taken as connected. The owner receives the notifications and must exist.
    CMySocket(CWnd* owner, SOCKET socket = INVALID_SOCKET);
    ~CMySocket() override;

    int Create();
    // Flushes what the send queue still holds (best effort, without waiting),
    // shuts the connection down and closes the socket. Always 1.
    int Close();
    // The socket handle after a dotted address (INVALID_SOCKET's value when the
    // immediate connect failed); 1 when a host lookup was started; 0 without a socket.
    int Connect(const char* host, int port);
    int ConnectAndSelect(const char* host, int port);

    // Queues a copy for sending; 0 in offline play or without a socket.
    int Send(const void* data, int length);
    // Copies up to *count queued received bytes and sets *count to the bytes
    // copied: -1 without a socket, 0 when nothing is queued, else the bytes copied.
    // Reads held back by a full queue resume once it has room again.
    int Receive(void* buffer, int* count);

    // Puts bytes at the tail of the receive queue, as a read notification does.
    void QueueReceived(const void* data, int length);

    int SelectEvents(long mask);
    int SelectCurrent();
    int IsConnected() const { return m_bConnected; }
    int IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    SOCKET GetSocket() const { return m_hSocket; }
    int GetLastError() const { return m_nLastError; }
    long GetEventMask() const { return m_nEventMask; }
    // Bytes waiting in the queues (tests and the quit routines look).
    size_t GetSendQueueBytes() const { return m_SendQueue.GetByteCount(); }
    size_t GetReceiveQueueBytes() const { return m_RecvQueue.GetByteCount(); }

    // Server-side operations; nothing in the client calls them.
    int Bind(int port);
    int Listen(int backlog);
    int Accept(SOCKET* out);
    int SetSockOpt(int option, int value);

    // 0, WSAEFAULT, WSAEWOULDBLOCK and WSAENOBUFS are ignored (0); any other
    // error is kept, told to the owner (code 6) and closes the socket (1).
    int HandleError(int code);
    int HandleLastError();
    void NotifyOwner(int code, int error);

    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnHostResolved(WPARAM wParam, LPARAM lParam);

    // Notification handlers, each with the notification's error word.
    virtual int OnConnect(int error);
    virtual int OnAccept(int error);
    virtual int OnClose(int error);
    virtual int OnReceive(int error);
    virtual int OnSend(int error);
    virtual int OnOutOfBandData(int error);

protected:
    // The window's own Create and WM_CLOSE handler stay reachable beside the
    // socket's operations of the same names.
    using CWnd::Create;
    using CWnd::OnClose;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void CancelLookup();
    // Sends from the head of the queue until it is empty or the socket would block.
    int DrainSendQueue(bool reselectOnBlock);
    // One more read fits into the receive queue without passing its bound.
    bool HasRoomForRead() const;

    sockaddr_in m_Address{};
    alignas(8) char m_HostEntry[MAXGETHOSTSTRUCT] = {};
    int m_bConnected = 0;
    long m_nEventMask = 0;
    SOCKET m_hSocket = INVALID_SOCKET;
    CWnd* m_pOwner;
    int m_nLastError = 0;
    // A connect is under way: FD_CONNECT stays selected until it completes.
    bool m_bConnecting = false;
    // A read notification was left unanswered because the receive queue was full.
    bool m_bReadHeld = false;
    HANDLE m_hLookup = nullptr;
    CSockBufferQueue m_SendQueue;
    CSockBufferQueue m_RecvQueue;
};

// The game's connection, made by the view's connect step.
extern CMySocket* g_pSocket;

// WSAStartup for version 1.1: 1 on success. StopWinsock: WSACleanup.
int StartWinsock();
int StopWinsock();
