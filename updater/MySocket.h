// The updater's connection to the patch server: a TCP socket bound to a hidden
// child window of the update dialog that receives the Winsock notifications as
// private messages. Sending and receiving never block; bytes wait in queues.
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
    kSockNotifyClosed = 4,    // posted by every close of an open socket
    kSockNotifyReceived = 5,
    kSockNotifyReceivedToo = 6,  // follows code 5 for the same bytes
    kSockNotifyError = 7,     // the error is in the high word; a close follows
};

// Selected once the connection stands: read, write, out-of-band, close.
constexpr long kSockDataEvents = FD_READ | FD_WRITE | FD_OOB | FD_CLOSE;
constexpr int kSockReadChunk = 4096;

class CMySocket : public CWnd {
public:
    // With INVALID_SOCKET a TCP socket is created; otherwise the socket given is
    // taken as connected. The owner receives the notifications and must exist.
    explicit CMySocket(CWnd* owner, SOCKET socket = INVALID_SOCKET);
    ~CMySocket() override;

    int Create();
    // A dotted address: connects at once and returns the socket (-1 when the
    // attempt failed and closed the socket). A host name: starts the lookup and
    // returns 1. 0 without a socket.
    int ConnectAndSelect(const char* host, int port);
    // Queues a copy; it leaves once the connection stands and can send.
    int Send(const void* data, int length);
    // Copies up to *length queued bytes and sets *length to the bytes copied:
    // 1 when something was copied, 0 when nothing is queued.
    int Receive(void* destination, int* length);
    int Close();

    // 0, WSAEFAULT, WSAEWOULDBLOCK and WSAENOBUFS are ignored (0); any other
    // error is kept, told to the owner (code 7) and closes the socket (1).
    int HandleError(int error);

    LRESULT OnSocketEvent(WPARAM wParam, LPARAM lParam);
    LRESULT OnHostResolved(WPARAM wParam, LPARAM lParam);

    virtual int OnConnect(int error);
    virtual int OnAccept(int error);
    virtual int OnClose(int error);
    virtual int OnReceive(int error);
    virtual int OnSend(int error);
    virtual int OnOutOfBandData(int error);

    int IsOpen() const { return m_hSocket != INVALID_SOCKET; }
    // The connection was made at some point (it may be closed again since).
    bool HasConnected() const { return m_bEverConnected; }
    int GetLastError() const { return m_nLastError; }
    size_t GetReceiveQueueBytes() const { return m_RecvQueue.GetByteCount(); }

protected:
    // The window's own Create and WM_CLOSE handler stay reachable beside the
    // socket's operations of the same names.
    using CWnd::Create;
    using CWnd::OnClose;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void NotifyOwner(int code, int error);
    int SelectEvents(long mask);
    void CancelLookup();
    // The connection stands: select the data events, which brings the first
    // write notification for what is queued.
    void OnConnected();

    sockaddr_in m_Address{};
    alignas(8) char m_HostEntry[MAXGETHOSTSTRUCT] = {};
    int m_bConnected = 0;
    long m_nEventMask = 0;
    SOCKET m_hSocket = INVALID_SOCKET;
    CWnd* m_pOwner;  // refers to
    int m_nLastError = 0;
    bool m_bConnecting = false;
    bool m_bEverConnected = false;
    HANDLE m_hLookup = nullptr;
    CSockBufferQueue m_SendQueue;
    CSockBufferQueue m_RecvQueue;
};

// WSAStartup for version 1.1 once per process; true when it succeeded.
bool InitWinsock();
