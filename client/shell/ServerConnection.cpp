// The view's connection to the game server and the account requests the login
// layer sends through it.
#include "client/net/AccountRequests.h"
#include "client/res/ExitStatus.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/ServerAddress.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "platform/Text.h"

#include <cstring>

namespace {

// The second connection mode: a world name, host and port that nothing in this
// build fills; the mode is taken when the world name is "vantre".
char s_szWorldName[12] = {};
char s_szWorldHost[64] = {};
int s_nWorldPort = 0;
// Set before the first attempt and not reset, so a failed connect is not tried again on later
// steps.
bool s_bConnectStarted = false;
// The login reply of the second mode may arrive a byte at a time.
char s_abyLoginReply[2] = {};
// Bytes of the reply held so far, kept between calls; back to 0 once both have come.
int s_nLoginReplyBytes = 0;

bool IsSecondMode()
{
    // The comparison takes in the terminator, so a longer name such as "vantre2" does not match.
    return std::strncmp(s_szWorldName, "vantre", sizeof s_szWorldName) == 0;
}

// Posts the close instead of sending it, so the calling step finishes before the window goes.
void CloseMainWindow()
{
    CWnd* main = AfxGetMainWnd();
    if (main && IsWindow(main->GetSafeHwnd()))
        main->PostMessage(WM_CLOSE);
}

void CannotConnect()
{
    AfxMessageBox(kMsgCannotConnect);
    AfxSetExitStatus(kExitConnection);
    CloseMainWindow();
}

// Returns 0 without sending when there is no socket or the builder gave no bytes; otherwise the
// socket's own result.
int SendMessageBytes(const BYTE* data, size_t size)
{
    if (!g_pSocket || size == 0)
        return 0;
    return g_pSocket->Send(data, static_cast<int>(size));
}

}  // namespace

// Meant to be called repeatedly: the first online call starts the connection, and in the second
// mode later calls poll for the reply. Offline play counts as connected at once.
void CDunmarkView::ConnectStep()
{
    if (!g_bOnline) {
        SetConnected(1);
        return;
    }
    if (!s_bConnectStarted) {
        s_bConnectStarted = true;
        if (IsSecondMode()) {
            if (!ConnectServer(s_szWorldHost, s_nWorldPort)) {
                CannotConnect();
            } else if (!g_pSocket ||
                       g_pSocket->Send(g_strLaunchLine.data(), static_cast<int>(g_strLaunchLine.size())) < 1) {
                CannotConnect();
            }
        } else if (!ConnectMainServer()) {
            CannotConnect();
        }
    }
    // The main mode waits for no reply: it is marked connected in the same step that starts the
    // connection.
    if (IsSecondMode())
        CheckLoginReply();
    else
        SetConnected(1);
}

// Returns 1 with a socket in place, reusing an existing one, or -1 when Winsock does not start.
int CDunmarkView::CreateSocket()
{
    if (!StartWinsock())
        return -1;
    if (!g_pSocket)
        g_pSocket = new CMySocket(this, INVALID_SOCKET);
    return 1;
}

int CDunmarkView::ConnectMainServer()
{
    // The local copy must live through the call, because c_str() points into it.
    ServerAddress address = GetMainServerAddress();
    return ConnectServer(address.host.c_str(), address.port);
}

int CDunmarkView::ConnectServer(const char* host, int port)
{
    if (CreateSocket() < 1 || !g_pSocket)
        return 0;
    // 0 (no socket could be made) and 1 (the lookup is under way) count as started.
    return g_pSocket->Connect(host, port) < 0 ? 0 : 1;
}

void CDunmarkView::CheckLoginReply()
{
    switch (ReadLoginReply()) {
    case 0:
        SetConnected(1);
        break;
    case 1:
        AfxMessageBox(K("귀하의 아이디로 다른 사용자가 사용하고 있습니다."));
        AfxSetExitStatus(kExitConnection);
        CloseMainWindow();
        break;
    // Without a complete, known answer nothing changes, and the next ConnectStep asks again.
    default:
        break;
    }
}

int CDunmarkView::ReadLoginReply()
{
    if (!g_pView || !g_pSocket)
        return -1;
    // Goes in as the room left and is added below as the bytes received. If the first call gets
    // just '~', the next asks for 1 byte and stores it at index 1.
    int count = 2 - s_nLoginReplyBytes;
    if (g_pSocket->Receive(s_abyLoginReply + s_nLoginReplyBytes, &count) == -1) {
        AfxMessageBox(kMsgConnectionLost);
        AfxSetExitStatus(kExitConnection);
        QuitGame();
        return 0;
    }
    s_nLoginReplyBytes += count;
    if (s_nLoginReplyBytes < 2)
        return 2;
    // Emptied before the pair is judged, so an unknown pair is dropped and the next two bytes
    // start a new reply.
    s_nLoginReplyBytes = 0;
    if (s_abyLoginReply[0] == '~' && s_abyLoginReply[1] == '0')
        return 0;
    if (s_abyLoginReply[0] == '~' && s_abyLoginReply[1] == '1')
        return 1;
    return 2;
}

int CDunmarkView::SendLogin(const char* id, const char* password)
{
    // The request is built on the stack at its full size; the builder's return value tells how
    // many bytes are sent. The three senders below work alike.
    BYTE msg[kLoginRequestSize];
    return SendMessageBytes(msg, BuildLoginRequest(msg, sizeof msg, id, password));
}

int CDunmarkView::SendSignUp(const BYTE* record)
{
    BYTE msg[kSignUpRequestSize];
    return SendMessageBytes(msg, BuildSignUpRequest(msg, sizeof msg, record));
}

int CDunmarkView::SendNewCharName(const char* name)
{
    BYTE msg[kNewCharNameRequestSize];
    return SendMessageBytes(msg, BuildNewCharNameRequest(msg, sizeof msg, name));
}

int CDunmarkView::SendCommand122(BYTE value, const char* text1, const char* text2)
{
    BYTE msg[kCommand122Size];
    return SendMessageBytes(msg, BuildCommand122(msg, sizeof msg, value, text1, text2));
}
