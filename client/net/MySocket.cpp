/*
 * Runs a non-blocking TCP connection through window messages: Winsock posts to the hidden window,
 * WindowProc passes the message on and OnSocketEvent picks the handler. Connect finds the address,
 * directly or by an asynchronous lookup, and OnHostResolved then selects the events and starts the
 * connect. Send only queues a copy and selects the events again; the write event that follows
 * drains the queue, while read events fill the queue that Receive empties. Errors go through
 * HandleError, which tells the owner and closes the socket unless it ignores the code. Winsock
 * must be started before an object is made, since the constructor may create a socket.
 */
#include "client/net/MySocket.h"

#include "client/shell/FrameState.h"
#include "platform/Text.h"

#include <cstring>

CMySocket* g_pSocket = nullptr;

namespace {
// While the connect is under way FD_CONNECT stays selected with the data events,
// so that a refused or timed-out connection is noticed.
constexpr long kConnectingEvents = kSockDataEvents | FD_CONNECT;
// How long a closing socket may wait to hand its last requests to the system.
constexpr int kCloseFlushMs = 500;
// Numbers the sends in the trace and has no other use.
int s_nSendCount = 0;
}  // namespace

int StartWinsock()
{
    WSADATA data;
    return WSAStartup(0x0101, &data) == 0 ? 1 : 0;
}

int StopWinsock()
{
    return WSACleanup() == 0 ? 1 : 0;
}

CMySocket::CMySocket(CWnd* owner, SOCKET socket) : m_pOwner(owner)
{
    if (socket != INVALID_SOCKET) {
        int size = kSockBufferSize;
        ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
        ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
    }
    RECT empty{0, 0, 0, 0};
    // The window has to exist before Create runs, because Create refuses to make a socket without
    // a window to notify.
    if (!CWnd::Create(nullptr, "", WS_CHILD, empty, owner, static_cast<UINT>(socket)))
        TRACE("MySocket: the socket window could not be created\n");
    if (socket == INVALID_SOCKET) {
        m_nEventMask = 0;
        m_bConnected = 0;
        Create();
    } else {
        m_hSocket = socket;
        m_nEventMask = kSockDataEvents;
        m_bConnected = 1;
    }
}

CMySocket::~CMySocket()
{
    CancelLookup();
    if (IsOpen())
        Close();
    // Close has already tried to flush, so what Clear counts here are the requests that could not
    // be handed over; each gets one trace line.
    for (int n = m_SendQueue.Clear(); n > 0; --n)
        TRACE("%s", K("\n아직 처리되지 않은 데이터가 있었당~~~\n"));
    m_RecvQueue.Clear();
    // Destroying the window runs OnDestroy and so Close once more; it finds no socket and only
    // resets the flags. The queues are still alive at this point.
    if (m_hWnd)
        CWnd::DestroyWindow();
}

int CMySocket::Create()
{
    if (!m_hWnd)
        return 0;
    // An open socket is kept, so a repeated call neither leaks the handle nor drops the
    // connection.
    if (IsOpen())
        return 1;
    m_hSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_hSocket == INVALID_SOCKET)
        return HandleLastError();
    return 1;
}

int CMySocket::Close()
{
    CancelLookup();
    if (IsOpen()) {
        // Notifications are switched off first: Winsock refuses to make a socket blocking while an
        // event selection is active. Messages already posted are filtered out by OnSocketEvent.
        SOCKET s = m_hSocket;
        ::WSAAsyncSelect(s, m_hWnd, 0, 0);
        if (m_bConnected && !m_bConnecting) {
            // The quit routines queue their last requests just before the window
            // closes: hand them to the system, then end the stream after them.
            if (!m_SendQueue.IsEmpty()) {
                unsigned long blocking = 0;
                ::ioctlsocket(s, FIONBIO, &blocking);
                // The limit holds for each send call, not for the whole loop, so several slow
                // buffers can wait longer than 500 ms together.
                DWORD timeout = kCloseFlushMs;
                ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
                while (CSockBuffer* head = m_SendQueue.Head()) {
                    int n = ::send(s, reinterpret_cast<const char*>(head->GetData()), head->GetLength(), 0);
                    // On a timeout or error the rest stays in the queue and the close goes on.
                    if (n <= 0)
                        break;
                    m_SendQueue.ConsumeHead(n);
                }
            }
            ::shutdown(s, SD_SEND);
        }
        // The socket may be blocking after the flush, and the discarding loop below would then
        // hang on a silent peer.
        unsigned long nonBlocking = 1;
        ::ioctlsocket(s, FIONBIO, &nonBlocking);
        // Unread bytes at close would make the system reset the connection and
        // drop what was just flushed.
        char discard[512];
        while (::recv(s, discard, sizeof discard, 0) > 0) {
        }
        ::closesocket(s);
        m_hSocket = INVALID_SOCKET;
    }
    // The state is reset even when no socket was open. The receive queue is left alone, so Receive
    // can still deliver what had arrived.
    m_bConnected = 0;
    m_bConnecting = false;
    m_bReadHeld = false;
    m_nEventMask = 0;
    return 1;
}

int CMySocket::Connect(const char* host, int port)
{
    // After a Close, or an error that closed the socket, a new one is made here, so the same
    // object can connect again.
    if (!IsOpen())
        Create();
    if (!IsOpen() || !host)
        return 0;
    std::memset(&m_Address, 0, sizeof m_Address);
    m_Address.sin_family = AF_INET;
    m_Address.sin_port = htons(static_cast<uint16_t>(port));
    uint32_t addr = inet_addr(host);
    if (addr != INADDR_NONE) {
        m_Address.sin_addr.s_addr = addr;
        // A dotted address needs no lookup. The call imitates a lookup reply with a null handle, a
        // length word of 0xFFFF and error 0, which OnHostResolved recognises as the immediate
        // case.
        return static_cast<int>(OnHostResolved(0, WSAMAKEASYNCREPLY(0xFFFF, 0)));
    }
    // An earlier lookup would write into the same m_HostEntry buffer, so it is cancelled before
    // the next one starts.
    CancelLookup();
    m_hLookup = WSAAsyncGetHostByName(m_hWnd, WM_SOCKET_HOST, host, m_HostEntry, sizeof m_HostEntry);
    if (m_hLookup)
        return 1;
    return HandleLastError();
}

int CMySocket::ConnectAndSelect(const char* host, int port)
{
    int result = Connect(host, port);
    // While a lookup runs there is nothing to select yet; OnHostResolved does it when the reply
    // comes.
    if (IsOpen() && !m_hLookup)
        SelectCurrent();
    return result;
}

LRESULT CMySocket::OnHostResolved(WPARAM wParam, LPARAM lParam)
{
    bool immediate = LOWORD(lParam) == 0xFFFF && wParam == 0;
    if (!immediate) {
        // A reply to a lookup that was cancelled or replaced is not ours.
        if (!m_hLookup || reinterpret_cast<HANDLE>(wParam) != m_hLookup)
            return 0;
        // The lookup is finished, so the handle is forgotten before any path below can reach
        // CancelLookup with it.
        m_hLookup = nullptr;
    }
    if (HandleError(WSAGETASYNCERROR(lParam)))
        return static_cast<LRESULT>(static_cast<int>(INVALID_SOCKET));
    if (!IsOpen())
        return static_cast<LRESULT>(static_cast<int>(INVALID_SOCKET));
    NotifyOwner(kSockNotifyResolved, 0);
    m_Address.sin_family = AF_INET;
    if (!immediate) {
        // The first address of the entry, read from the buffer with its bounds checked.
        hostent h;
        std::memcpy(&h, m_HostEntry, sizeof h);
        const char* begin = m_HostEntry;
        const char* end = m_HostEntry + sizeof m_HostEntry;
        const char* list = reinterpret_cast<const char*>(h.h_addr_list);
        char* first = nullptr;
        // Only a 4-byte IPv4 address is taken, and the pointer list must lie wholly inside the
        // buffer before its first entry is read.
        if (h.h_length == 4 && list >= begin && list + sizeof first <= end)
            std::memcpy(&first, list, sizeof first);
        if (!first || first < begin || first + 4 > end) {
            // WSANO_DATA is not among the ignored codes, so the owner is told and the socket
            // closed.
            HandleError(WSANO_DATA);
            return static_cast<LRESULT>(static_cast<int>(INVALID_SOCKET));
        }
        std::memcpy(&m_Address.sin_addr.s_addr, first, 4);
    }
    // The flag and the mask are set before connect, so a Send made meanwhile queues its data and
    // keeps FD_CONNECT selected.
    m_bConnecting = true;
    m_nEventMask = kConnectingEvents;
    // Selecting also makes the socket non-blocking, so it must come before connect. A failure with
    // an ignored code leaves the socket open and the attempt goes on.
    if (!SelectEvents(m_nEventMask) && !IsOpen())
        return static_cast<LRESULT>(static_cast<int>(INVALID_SOCKET));
    if (IsOpen()) {
        int rc = ::connect(m_hSocket, reinterpret_cast<const sockaddr*>(&m_Address), sizeof m_Address);
        // A pending non-blocking connect reports would-block and finishes later;
        // any other error ends the attempt now.
        if (rc == SOCKET_ERROR)
            HandleLastError();
    }
    return static_cast<LRESULT>(static_cast<int>(m_hSocket));
}

int CMySocket::Send(const void* data, int length)
{
    if (!g_bOnline)
        return 0;
    if (data && length > 0)
        TRACE("  #%d send command %d\n", s_nSendCount++, static_cast<const BYTE*>(data)[0]);
    if (!IsOpen())
        return 0;
    // The caller's buffer can be reused at once, since the queue holds a copy.
    if (!m_SendQueue.PushCopy(data, length))
        return 0;
    // A new selection replaces the old one entirely, so the mask must still contain FD_CONNECT
    // during a connect or its result would be missed.
    m_nEventMask = m_bConnecting ? kConnectingEvents : kSockDataEvents;
    // Selecting again makes Winsock post FD_WRITE if the socket is writable, and OnSend then
    // drains the queue. The result 1 means queued, not sent.
    return SelectEvents(m_nEventMask);
}

int CMySocket::Receive(void* buffer, int* count)
{
    if (!buffer || !count || *count <= 0) {
        if (count)
            *count = 0;
        return 0;
    }
    // Bytes that arrived before the connection ended are still delivered.
    if (m_RecvQueue.IsEmpty()) {
        *count = 0;
        return IsOpen() ? 0 : -1;
    }
    *count = m_RecvQueue.TakeBytes(buffer, *count);
    // Winsock posts no read notification until recv is called again, so the read held back is made here.
    if (m_bReadHeld && IsOpen() && HasRoomForRead()) {
        // The bytes read now go into the queue for a later call and do not change this call's
        // *count.
        m_bReadHeld = false;
        OnReceive(0);
    }
    return *count;
}

int CMySocket::SelectEvents(long mask)
{
    if (!IsOpen() || !m_hWnd)
        return 0;
    // A mask of 0 also passes message 0, which cancels all notifications for the socket.
    if (::WSAAsyncSelect(m_hSocket, m_hWnd, mask ? WM_SOCKET_EVENT : 0, mask) == SOCKET_ERROR)
        return HandleLastError();
    return 1;
}

int CMySocket::SelectCurrent()
{
    return SelectEvents(m_nEventMask);
}

int CMySocket::Bind(int port)
{
    if (!IsOpen())
        return 0;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = INADDR_ANY;
    if (::bind(m_hSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == SOCKET_ERROR)
        return HandleLastError();
    return 1;
}

int CMySocket::Listen(int backlog)
{
    if (!IsOpen())
        return 0;
    if (::listen(m_hSocket, backlog) == SOCKET_ERROR)
        return HandleLastError();
    m_nEventMask = FD_ACCEPT;
    return SelectEvents(m_nEventMask);
}

int CMySocket::Accept(SOCKET* out)
{
    if (!IsOpen() || !out)
        return 0;
    *out = ::accept(m_hSocket, nullptr, nullptr);
    // The listening socket's own error handling applies: would-block gives 0 and leaves it open,
    // other errors may close it.
    if (*out == INVALID_SOCKET)
        return HandleLastError();
    return 1;
}

int CMySocket::SetSockOpt(int option, int value)
{
    if (!IsOpen())
        return 0;
    if (::setsockopt(m_hSocket, SOL_SOCKET, option, reinterpret_cast<const char*>(&value), sizeof value) == SOCKET_ERROR)
        return HandleLastError();
    return 1;
}

int CMySocket::HandleError(int code)
{
    // These codes mean no error or a condition that may pass, so the socket stays open and callers
    // may try again.
    if (code == 0 || code == WSAEFAULT || code == WSAEWOULDBLOCK || code == WSAENOBUFS)
        return 0;
    m_nLastError = code;
    // The owner is told before Close, because the notification carries m_hSocket and Close resets
    // it to INVALID_SOCKET.
    NotifyOwner(kSockNotifyError, code);
    Close();
    return 1;
}

int CMySocket::HandleLastError()
{
    return HandleError(WSAGetLastError());
}

void CMySocket::NotifyOwner(int code, int error)
{
    // The message is posted, so the owner handles it after the current handler has returned and
    // the socket may be closed by then.
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        ::PostMessage(m_pOwner->GetSafeHwnd(), WM_SOCKET_NOTIFY, static_cast<WPARAM>(m_hSocket),
                      MAKELPARAM(code, error));
}

LRESULT CMySocket::OnSocketEvent(WPARAM wParam, LPARAM lParam)
{
    // Notifications already queued for a socket that has since been closed.
    if (static_cast<SOCKET>(wParam) != m_hSocket || !IsOpen())
        return 0;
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

int CMySocket::OnConnect(int error)
{
    if (HandleError(error))
        return 0;
    // Only the stored mask is narrowed here; the wider selection made before the connect stays in
    // force until the next SelectEvents.
    m_bConnected = 1;
    m_bConnecting = false;
    // The close event stays selected, so that a peer that goes away is noticed.
    m_nEventMask = kSockDataEvents;
    return 1;
}

int CMySocket::OnAccept(int error)
{
    NotifyOwner(kSockNotifyAccept, error);
    return 1;
}

int CMySocket::OnClose(int error)
{
    // A real error has already closed the socket inside HandleError. An orderly end closes it here
    // without notifying the owner, who sees Receive return -1 once the queue is empty.
    if (!HandleError(error))
        Close();
    return 1;
}

int CMySocket::OnReceive(int error)
{
    if (HandleError(error))
        return 0;
    // A full queue leaves the bytes with the system, whose window then slows the sender.
    if (!HasRoomForRead()) {
        m_bReadHeld = true;
        return 0;
    }
    char block[kSockReadChunk];
    int n = ::recv(m_hSocket, block, sizeof block, 0);
    // Zero bytes means the peer has ended its stream; the closing is left to the FD_CLOSE event.
    if (n == 0)
        return 0;
    if (n == SOCKET_ERROR) {
        // After an ignored error the socket is still open, and selecting again lets Winsock post a
        // new read event if data is waiting.
        if (!HandleLastError())
            SelectCurrent();
        return 0;
    }
    QueueReceived(block, n);
    m_bConnected = 1;
    NotifyOwner(kSockNotifyReceived, 0);
    return 1;
}

void CMySocket::QueueReceived(const void* data, int length)
{
    m_RecvQueue.PushCopy(data, length);
}

bool CMySocket::HasRoomForRead() const
{
    // With a limit of 262144 and reads of up to 4096, reading pauses once more than 258048 bytes
    // are queued.
    return m_RecvQueue.GetByteCount() + kSockReadChunk <= kSockRecvQueueLimit;
}

int CMySocket::OnSend(int error)
{
    if (HandleError(error))
        return 0;
    return DrainSendQueue(true);
}

int CMySocket::DrainSendQueue(bool reselectOnBlock)
{
    while (CSockBuffer* head = m_SendQueue.Head()) {
        int n = ::send(m_hSocket, reinterpret_cast<const char*>(head->GetData()), head->GetLength(), 0);
        if (n == SOCKET_ERROR) {
            // If the error closed the socket, Close may have consumed buffers of this queue, so
            // the function leaves without touching head again. Otherwise the new selection brings
            // the next write event.
            if (!HandleLastError() && reselectOnBlock)
                SelectCurrent();
            return 0;
        }
        // A partly sent buffer keeps its rest at the head and is offered again at once.
        m_SendQueue.ConsumeHead(n);
    }
    return 1;
}

int CMySocket::OnOutOfBandData(int error)
{
    HandleError(error);
    return 1;
}

void CMySocket::CancelLookup()
{
    if (m_hLookup) {
        // A reply that was posted before the cancel can still arrive; OnHostResolved rejects it
        // because the handle no longer matches.
        WSACancelAsyncRequest(m_hLookup);
        m_hLookup = nullptr;
    }
}

LRESULT CMySocket::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SOCKET_EVENT)
        return OnSocketEvent(wParam, lParam);
    if (message == WM_SOCKET_HOST)
        return OnHostResolved(wParam, lParam);
    return CWnd::WindowProc(message, wParam, lParam);
}

void CMySocket::OnDestroy()
{
    // The socket is closed while m_hWnd is still valid, since Close needs the window to end its
    // event selection.
    Close();
    CWnd::OnDestroy();
}
