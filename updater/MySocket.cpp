/*
 * Runs one TCP stream on Winsock's posted notifications. ConnectAndSelect passes both names and
 * dotted addresses through OnHostResolved, the outcome of the connect arrives at OnConnect, and
 * OnConnected then switches the selection to the data events. From there WindowProc and
 * OnSocketEvent drive the handlers, which move bytes between the socket and two queues while the
 * owner is told by posted codes. Errors that count meet in HandleError, which ends in Close.
 * InitWinsock must have succeeded before a socket is made.
 */
#include "updater/MySocket.h"

#include <cstring>

namespace {

// Digits and exactly three dots are asked for because inet_addr also takes shorter forms: "10.1"
// has one dot and goes to the name lookup. An empty host has no dots and is refused too.
bool IsDottedAddress(const char* host) {
    int dots = 0;
    for (const char* p = host; *p; ++p) {
        if (*p == '.')
            ++dots;
        else if (*p < '0' || *p > '9')
            return false;
    }
    return dots == 3 && inet_addr(host) != INADDR_NONE;
}

}  // namespace

bool InitWinsock() {
    static bool s_bStarted = false;
    if (!s_bStarted) {
        WSADATA data;
        // The flag is set by success alone, so a call after a failure tries again.
        s_bStarted = WSAStartup(0x0101, &data) == 0;
    }
    return s_bStarted;
}

CMySocket::CMySocket(CWnd* owner, SOCKET socket) : m_pOwner(owner) {
    RECT empty{0, 0, 0, 0};
    // The window comes first: Create() refuses to make a socket without one, and the notifications
    // need it as their target.
    CWnd::Create(nullptr, "", WS_CHILD, empty, owner, (UINT)socket);
    if (socket == INVALID_SOCKET) {
        m_nEventMask = 0;
        m_bConnected = 0;
        Create();
    } else {
        m_hSocket = socket;
        m_nEventMask = kSockDataEvents;
        m_bConnected = 1;
        m_bEverConnected = true;
    }
}

CMySocket::~CMySocket() {
    CancelLookup();
    if (m_hSocket != INVALID_SOCKET) {
        // Unlike Close, the destructor tells the owner nothing. The selection is withdrawn while
        // handle and window both still exist.
        SelectEvents(0);
        closesocket(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
    // The window goes last. Should this reach OnDestroy, Close finds no socket left and posts
    // nothing.
    if (m_hWnd) CWnd::DestroyWindow();
}

int CMySocket::Create() {
    if (m_hSocket != INVALID_SOCKET) return 1;
    if (!m_hWnd) return 0;
    m_hSocket = socket(AF_INET, SOCK_STREAM, 0);
    if (m_hSocket == INVALID_SOCKET) return HandleError(WSAGetLastError());
    return 1;
}

void CMySocket::NotifyOwner(int code, int error) {
    // Posted, not sent: the running handler, including a Close it makes, is finished before the
    // owner reacts.
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->PostMessage(WM_SOCKET_NOTIFY, (WPARAM)m_hSocket, MAKELPARAM(code, error));
}

// A new selection replaces the previous one, makes the socket non-blocking, and has Winsock report
// again what is already true, such as readable data or room to write. Send, OnReceive and OnSend
// rely on that repeat. An ignorable error counts as success.
int CMySocket::SelectEvents(long mask) {
    if (m_hSocket == INVALID_SOCKET || !m_hWnd) return 0;
    if (WSAAsyncSelect(m_hSocket, m_hWnd, mask ? WM_SOCKET_EVENT : 0, mask) == SOCKET_ERROR)
        return HandleError(WSAGetLastError()) ? 0 : 1;
    return 1;
}

void CMySocket::CancelLookup() {
    // The lookup writes into this object: it must not outlive it.
    if (m_hLookup) WSACancelAsyncRequest(m_hLookup);
    m_hLookup = nullptr;
}

int CMySocket::ConnectAndSelect(const char* host, int port) {
    if (!host) return 0;
    if (m_hSocket == INVALID_SOCKET && !Create()) return 0;
    // After a fatal error Create returns HandleError's 1, so the handle itself has to tell whether
    // there is a socket.
    if (m_hSocket == INVALID_SOCKET) return 0;
    std::memset(&m_Address, 0, sizeof m_Address);
    m_Address.sin_family = AF_INET;
    m_Address.sin_port = htons((u_short)port);
    if (IsDottedAddress(host)) {
        m_Address.sin_addr.s_addr = inet_addr(host);
        // The length 0xFFFF marks an address that already stands in m_Address, so OnHostResolved
        // leaves m_HostEntry unread.
        OnHostResolved(0, WSAMAKEASYNCREPLY(0xFFFF, 0));
        return m_hSocket == INVALID_SOCKET ? -1 : (int)m_hSocket;
    }
    m_hLookup = WSAAsyncGetHostByName(m_hWnd, WM_SOCKET_HOST, host, m_HostEntry, sizeof m_HostEntry);
    // A last error of 0 would be ignored by HandleError and the owner would wait for nothing,
    // hence the substitute.
    if (!m_hLookup) return HandleError(WSAGetLastError() ? WSAGetLastError() : WSAHOST_NOT_FOUND);
    return 1;
}

LRESULT CMySocket::OnHostResolved(WPARAM, LPARAM lParam) {
    // The request is finished; with the handle cleared, a later CancelLookup has nothing to
    // cancel.
    m_hLookup = nullptr;
    int error = WSAGETASYNCERROR(lParam);
    // A failed lookup is as final as a refused connection.
    if (error != 0) {
        // HandleError shrugs off these three codes, which would leave the owner waiting.
        // WSAENOBUFS, for example, is passed on as WSAHOST_NOT_FOUND.
        HandleError(error == WSAEWOULDBLOCK || error == WSAENOBUFS || error == WSAEFAULT ? WSAHOST_NOT_FOUND : error);
        return 0;
    }
    // A reply already in the message queue can still arrive after Close; it is dropped here.
    if (m_hSocket == INVALID_SOCKET) return 0;
    NotifyOwner(kSockNotifyResolved, 0);
    m_Address.sin_family = AF_INET;
    if (WSAGETASYNCBUFLEN(lParam) != 0xFFFF) {
        const hostent* entry = reinterpret_cast<const hostent*>(m_HostEntry);
        // Exactly four address bytes are copied below, so anything but an IPv4 entry with at least
        // one address is an error.
        if (entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list || !entry->h_addr_list[0]) {
            HandleError(WSANO_DATA);
            return 0;
        }
        std::memcpy(&m_Address.sin_addr, entry->h_addr_list[0], 4);
    }
    // FD_CONNECT stays selected until the attempt ends, so that a refused or
    // unreachable server is reported; the data events follow the connection.
    m_bConnecting = true;
    m_nEventMask = FD_CONNECT;
    // Selecting before connect makes the call return at once, normally with WSAEWOULDBLOCK, and
    // the outcome follows as FD_CONNECT.
    if (!SelectEvents(FD_CONNECT)) return 0;
    if (connect(m_hSocket, reinterpret_cast<const sockaddr*>(&m_Address), sizeof m_Address) == SOCKET_ERROR) {
        int code = WSAGetLastError();
        if (code != WSAEWOULDBLOCK && code != WSAEINPROGRESS) HandleError(code ? code : WSAECONNREFUSED);
        return 0;
    }
    // The connection was made at once. Clearing m_bConnecting makes OnConnect ignore an FD_CONNECT
    // that still follows.
    OnConnected();
    return 0;
}

void CMySocket::OnConnected() {
    m_bConnecting = false;
    m_bConnected = 1;
    m_bEverConnected = true;
    m_nEventMask = kSockDataEvents;
    SelectEvents(m_nEventMask);
}

int CMySocket::Send(const void* data, int length) {
    if (m_hSocket == INVALID_SOCKET) return 0;
    if (!m_SendQueue.PushCopy(data, length)) return 0;
    // Before the connection stands the connect notification selects the data
    // events; selecting them now would hide the connection's outcome.
    if (m_bConnecting || !m_bConnected) return 1;
    m_nEventMask = kSockDataEvents;
    // Selecting again brings a fresh FD_WRITE when the socket has room, and OnSend does the
    // sending. A result of 1 therefore means queued, not sent.
    return SelectEvents(m_nEventMask);
}

int CMySocket::Receive(void* destination, int* length) {
    if (!destination || !length || *length <= 0) return 0;
    if (m_RecvQueue.IsEmpty()) {
        *length = 0;
        return 0;
    }
    *length = m_RecvQueue.TakeBytes(destination, *length);
    return 1;
}

// Received bytes stay in the queue and can still be read afterwards. A second call posts no second
// code.
int CMySocket::Close() {
    CancelLookup();
    if (m_hSocket != INVALID_SOCKET) {
        // The code goes out before the handle is cleared, since it carries the handle in wParam.
        NotifyOwner(kSockNotifyClosed, 0);
        // Selecting nothing leaves the socket non-blocking, so the close never waits.
        SelectEvents(0);
        closesocket(m_hSocket);
        m_hSocket = INVALID_SOCKET;
    }
    m_bConnected = 0;
    m_bConnecting = false;
    m_nEventMask = 0;
    return 1;
}

int CMySocket::HandleError(int error) {
    if (error == 0 || error == WSAEFAULT || error == WSAEWOULDBLOCK || error == WSAENOBUFS) return 0;
    m_nLastError = error;
    // Posted ahead of Close, so the owner gets code 7 before code 4.
    NotifyOwner(kSockNotifyError, error);
    Close();
    return 1;
}

LRESULT CMySocket::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SOCKET_EVENT) return OnSocketEvent(wParam, lParam);
    if (message == WM_SOCKET_HOST) return OnHostResolved(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CMySocket::OnSocketEvent(WPARAM wParam, LPARAM lParam) {
    // A notification of a socket closed since it was posted is stale.
    if (m_hSocket == INVALID_SOCKET || (SOCKET)wParam != m_hSocket) return 0;
    int error = WSAGETSELECTERROR(lParam);
    switch (WSAGETSELECTEVENT(lParam)) {
        case FD_READ: OnReceive(error); break;
        case FD_WRITE: OnSend(error); break;
        case FD_OOB: OnOutOfBandData(error); break;
        case FD_ACCEPT: OnAccept(error); break;
        case FD_CONNECT: OnConnect(error); break;
        case FD_CLOSE: OnClose(error); break;
        default: break;
    }
    return 0;
}

int CMySocket::OnConnect(int error) {
    if (!m_bConnecting) return 0;
    // Any error ends the attempt, also one the data path would shrug off.
    if (error != 0) {
        HandleError(error == WSAEWOULDBLOCK || error == WSAENOBUFS || error == WSAEFAULT ? WSAECONNREFUSED : error);
        return 0;
    }
    OnConnected();
    return 1;
}

int CMySocket::OnAccept(int error) {
    // HandleError returns 0 for "no error", so the normal case passes through this test; the other
    // handlers use it the same way.
    if (HandleError(error)) return 0;
    NotifyOwner(kSockNotifyAccept, 0);
    return 1;
}

int CMySocket::OnClose(int error) {
    if (HandleError(error)) return 0;
    Close();
    return 1;
}

int CMySocket::OnReceive(int error) {
    if (HandleError(error)) return 0;
    char block[kSockReadChunk];
    // One read per notification is enough: while data remains, the recv makes Winsock post FD_READ
    // again.
    int got = recv(m_hSocket, block, sizeof block, 0);
    // Zero bytes means the other side has finished sending; closing is left to FD_CLOSE.
    if (got == 0) return 0;
    if (got == SOCKET_ERROR) {
        if (!HandleError(WSAGetLastError())) SelectEvents(m_nEventMask);
        return 0;
    }
    m_RecvQueue.PushCopy(block, got);
    NotifyOwner(kSockNotifyReceived, 0);
    NotifyOwner(kSockNotifyReceivedToo, 0);
    return 1;
}

int CMySocket::OnSend(int error) {
    if (HandleError(error)) return 0;
    // One buffer per write notification; a buffer the system took only in part is
    // offered again at once, since no further notification comes for it.
    CSockBuffer* head = m_SendQueue.Head();
    while (head) {
        int sent = send(m_hSocket, reinterpret_cast<const char*>(head->GetData()), head->GetLength(), 0);
        if (sent == SOCKET_ERROR || sent == 0) {
            if (sent == 0 || !HandleError(WSAGetLastError())) SelectEvents(m_nEventMask);
            return 0;
        }
        // Judged before ConsumeHead changes the queue. If 12 of 20 bytes were taken, the remaining
        // 8 are offered in the next round.
        bool whole = sent >= head->GetLength();
        m_SendQueue.ConsumeHead(sent);
        if (whole) return 1;
        head = m_SendQueue.Head();
    }
    return 0;
}

int CMySocket::OnOutOfBandData(int error) {
    HandleError(error);
    return 0;
}

void CMySocket::OnDestroy() {
    // Close needs the window to withdraw the selection, so it runs before the base class handles
    // the destruction.
    Close();
    CWnd::OnDestroy();
}
