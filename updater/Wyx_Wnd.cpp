/*
 * Drives the update as a chain of posted messages. OnInitDialog finishes an earlier install and
 * opens what is installed; each request then sets a state that tells OnSocketData how to read the
 * answer. When an answer is complete the state returns to kStateIdle and the next step is posted.
 * The info replies and the list decide which programs and members are downloaded into temporary
 * files. WM_UPDATE_DONE sets kStateReady, the one state in which ApplyUpdate commits them.
 * Failures go through Fail to a box and then to the same closing path.
 */
#include "updater/Wyx_Wnd.h"

#include "platform/Gdi.h"
#include "platform/Text.h"
#include "updater/MySocket.h"
#include "updater/VersionFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The system's own texts (UTF-8 here, CP949 on screen).
constexpr const char* kTextCdRom = "이 프로그램은 CDROM에서는 실행할 수 없습니다.";
constexpr const char* kTextNoVersion = "version 파일을 열 수 없습니다.";
constexpr const char* kTextNoArchive = "Resource.dat 파일을 열 수 없습니다.";
constexpr const char* kTextNoWinsock = "원도우 소켓 1.1을 열 수 없습니다.";
constexpr const char* kTextConnectFailed = "파일 서버와 연결에 실패했습니다.\n몇 분후에 다시 접속하세요.";
constexpr const char* kTextConnectionLost = "파일 서버와 연결이 끊겼습니다..\n몇 분후에 다시 접속하세요.";
constexpr const char* kTextBramwoldInfo = "RevEmulFileInfo Error";
constexpr const char* kTextZarnInfo = "RevExeFileInfo Error";
constexpr const char* kTextListInfo = "RevResFileInfo DownLoad Error!";
constexpr const char* kTextMemory = "Memory Alloc Error!";
constexpr const char* kTextDiskSpace = "파일을 업데이트 할 디스크 공간이 부족합니다.";
constexpr const char* kTextDiskSpaceNeeded = "byte의 여유공간이 필요합니다.";
constexpr const char* kTextCopyMember = "AppendRsc Error!";
constexpr const char* kTextCancelled = "파일 업데이트 작업이 취소 되었습니다.";
// A file could not be written, flushed or put in place.
constexpr const char* kTextInstallFailed = "파일을 업데이트 할 수 없습니다.";
// A downloaded program is not on the trust list, or is announced empty.
constexpr const char* kTextUntrusted = "새로운 실행 파일을 확인할 수 없습니다.";
// The game client could not be started after the update.
constexpr const char* kTextClientNotStarted = "Zarn.exe 파일을 실행할 수 없습니다.";

constexpr const char* kStatusConnecting = "파일 업데이트 서버와 연결중 입니다.";
constexpr const char* kStatusInfo = "파일 업데이트 서버에서 새로운 파일에대한 정보를 받는 중 입니다.";
constexpr const char* kStatusDownloading = "파일 업데이트 서버에서 새로운 파일을 받는 중 입니다.";
constexpr const char* kStatusBuilding = "새로운 파일을 업데이트중 입니다.";

constexpr const char* kDefaultServer = "127.0.0.1";
// The list holds at most 3000 records of 60 bytes; a list announced far beyond
// that is not worth the memory.
constexpr int32_t kMaxListBytes = 16 << 20;
// The most one Receive call takes of a program or member, and the size of the buffer HasChunk
// makes.
constexpr int kDownloadChunk = 64 << 10;

// VELTROP_SERVER=host[:port]; a port that is not a number from 1 to 65535 leaves the default.
void ReadServerSetting(std::string& host, int& port) {
    host = kDefaultServer;
    port = kPatchPort;
    const char* setting = std::getenv("VELTROP_SERVER");
    if (!setting || !*setting) return;
    std::string text = setting;
    // The last colon splits host and port. ":8000" keeps the default host with port 8000, while
    // "myhost:99999" uses the host with the default port.
    size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        std::string digits = text.substr(colon + 1);
        char* end = nullptr;
        long value = std::strtol(digits.c_str(), &end, 10);
        // The whole text after the colon must be a number, so "80x" is refused.
        if (!digits.empty() && end && !*end && value >= 1 && value <= 65535) port = (int)value;
        text.resize(colon);
    }
    if (!text.empty()) host = text;
}

}  // namespace

CUpdateDlg::CUpdateDlg(CWnd* parent) : CDialog(IDD_UPDATE, parent) {}

CUpdateDlg::~CUpdateDlg() = default;

void CUpdateDlg::DoDataExchange(void* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_UPDATE_PROGRESS, m_Progress);
    DDX_Control(pDX, IDC_UPDATE_STATUS, m_Status);
}

void CUpdateDlg::SetState(int state) {
    m_nState = state;
    // The state doubles as the name of a test point, such as "state:3". Fail and OnCancelButton
    // set m_nState directly and so pass none.
    DieIfTestPoint("state:" + std::to_string(state));
}

void CUpdateDlg::SetStatus(const char* utf8) { m_Status.SetWindowText(K(utf8)); }

void CUpdateDlg::Fail(const char* utf8) { Fail(std::string(K(utf8))); }

void CUpdateDlg::Fail(const std::string& cp949) {
    // The first failure wins: a later one does not replace its text, and none is reported once
    // closing has begun.
    if (m_nState == kStateFailed || m_bClosing) return;
    m_strStatus = cp949;
    m_nState = kStateFailed;
    // Nothing more is taken from the server; its close is posted and ignored.
    if (m_pSocket) m_pSocket->Close();
    // The box is posted so that the failing call can unwind first. Fail does not stop its caller,
    // which has to return by itself.
    PostMessage(WM_UPDATE_ERROR);
}

BOOL CUpdateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    HICON icon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDI_UPDATER) : nullptr;
    SetIcon(icon, TRUE);
    SetIcon(icon, FALSE);
    m_hIcon = icon;
    AddAboutItem();

    m_strStatus.clear();
    m_bCancel = m_bListComplete = m_bArchiveChanged = false;
    m_abChanged[0] = m_abChanged[1] = false;
    m_nTotalBytes = m_nDownloadBytes = m_nReceivedBytes = m_nMissingBytes = 0;
    m_nMember = 0;
    m_pInstaller = std::make_unique<CInstaller>(m_Path.GetFolder());

    // A run cut short finishes its install (or loses its leftovers) before
    // anything installed is read.
    if (!m_pInstaller->Recover()) {
        Fail(kTextInstallFailed);
        return TRUE;
    }
    if (GetDriveTypeCached(m_Path.GetFolder()) == DRIVE_CDROM) {
        Fail(kTextCdRom);
        return TRUE;
    }
    std::FILE* version = std::fopen(m_pInstaller->TargetPath(CInstaller::Version).c_str(), "rt");
    if (!version) {
        Fail(kTextNoVersion);
        return TRUE;
    }
    ReadVersionStamps(version, m_adwStamp);
    std::fclose(version);
    // Both new stamps start as the installed ones; OnProgramInfo overwrites the one whose program
    // changed.
    m_adwNewStamp[0] = m_adwStamp[0];
    m_adwNewStamp[1] = m_adwStamp[1];
    // The archive stays open through the whole update, because FinishArchive copies the kept
    // members out of it.
    if (!m_Installed.Open(m_pInstaller->TargetPath(CInstaller::Archive).c_str())) {
        Fail(kTextNoArchive);
        return TRUE;
    }
    if (!InitWinsock()) {
        Fail(kTextNoWinsock);
        return TRUE;
    }
    if (const char* trust = std::getenv("VELTROP_TRUST"); trust && *trust) {
        m_bUseTrust = true;
        // A trust list that cannot be read trusts nothing.
        if (!m_Trust.Load(trust)) {
            Fail(kTextUntrusted);
            return TRUE;
        }
    }
    // The socket comes after the checks above, so a start that fails earlier never contacts the
    // server.
    m_pSocket = std::make_unique<CMySocket>(this);
    SetState(kStateIdle);
    PostMessage(WM_UPDATE_CONNECT);
    return TRUE;
}

BOOL CUpdateDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_QUERYDRAGICON) {
        // The icon handle is the message's result, so it is handed back through pResult.
        if (pResult) *pResult = reinterpret_cast<LRESULT>(OnQueryDragIcon());
        return TRUE;
    }
    // This relies on the private messages lying in one number range. One inside it without a case
    // below still reaches CDialog through the default.
    if (message < WM_SOCKET_NOTIFY || message > WM_UPDATE_ERROR) return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    if (pResult) *pResult = 0;
    // Each step is posted between two steps; one still queued when the update
    // failed or was cancelled must not go on with it.
    bool step = message >= WM_UPDATE_CONNECT && message <= WM_UPDATE_GET_MEMBER;
    if (step && (m_nState != kStateIdle || m_bClosing)) return TRUE;
    switch (message) {
        case WM_SOCKET_NOTIFY: OnSocketNotify(wParam, lParam); break;
        case WM_UPDATE_CONNECT: Connect(); break;
        case WM_UPDATE_DONE:
            // Every announced byte has been taken by now, so anything left in the queue is more
            // than was asked for, and nothing is installed.
            if (HasSurplus()) {
                Fail(kTextConnectionLost);
                break;
            }
            // The state is set before WM_CLOSE is posted, since ApplyUpdate commits in this state
            // alone.
            SetState(kStateReady);
            PostMessage(WM_CLOSE);
            break;
        case WM_UPDATE_ASK_BRAMWOLD_INFO:
            SetStatus(kStatusInfo);
            SetState(kStateBramwoldInfo);
            SendCommand(kCmdBramwoldInfo);
            break;
        case WM_UPDATE_GET_BRAMWOLD: StartProgram(0); break;
        case WM_UPDATE_ASK_ZARN_INFO:
            SetState(kStateZarnInfo);
            SendCommand(kCmdZarnInfo);
            break;
        case WM_UPDATE_GET_ZARN: StartProgram(1); break;
        case WM_UPDATE_ASK_LIST_INFO:
            SetState(kStateListInfo);
            SendCommand(kCmdListInfo);
            break;
        case WM_UPDATE_GET_LIST:
            SetState(kStateList);
            SendCommand(kCmdList);
            // An empty list has no bytes to wait for.
            if (m_nMissingBytes == 0) OnListComplete();
            break;
        case WM_UPDATE_GET_MEMBER: StartMember(); break;
        case WM_UPDATE_ERROR: ShowErrorBox(); break;
        default: return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    }
    return TRUE;
}

BOOL CUpdateDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (LOWORD(wParam) == IDC_UPDATE_CANCEL) {
        OnCancelButton();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

// The dialog's standard cancel takes the same path as the button.
void CUpdateDlg::OnCancel() { OnCancelButton(); }

void CUpdateDlg::OnCancelButton() {
    // A failure already on its way to its box, or the install under way, is not
    // cancelled over: the player sees one box.
    if (m_bClosing || m_nState == kStateFailed) return;
    m_bCancel = true;
    // Set before the socket closes, so that the close notification is not reported as a lost
    // connection.
    m_nState = kStateFailed;
    if (m_pSocket) m_pSocket->Close();
    MessageBox(K(kTextCancelled), nullptr, MB_OK | MB_ICONWARNING);
    PostMessage(WM_CLOSE);
}

void CUpdateDlg::ShowErrorBox() {
    if (m_bErrorShown || m_bClosing) return;
    // Set before the box opens: a modal box keeps dispatching messages, and a second error message
    // must not open another.
    m_bErrorShown = true;
    MessageBox(m_strStatus.c_str(), nullptr, MB_OK | MB_ICONWARNING);
    PostMessage(WM_CLOSE);
}

void CUpdateDlg::AddAboutItem() {
    CMenu* menu = GetSystemMenu(FALSE);
    if (!menu) return;
    char text[128];
    // Without the text the system menu simply stays as it was.
    if (LoadString(nullptr, IDS_ABOUTBOX, text, sizeof text) <= 0) return;
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, text);
}

// Centres the icon, with the added 1 rounding an odd remainder up: a client width of 100 and an
// icon of 32 give (100 - 32 + 1) / 2 = 34.
POINT CUpdateDlg::IconOrigin(const RECT& client) {
    const int cx = GetSystemMetrics(SM_CXICON);
    const int cy = GetSystemMetrics(SM_CYICON);
    return POINT{(client.right - client.left - cx + 1) / 2, (client.bottom - client.top - cy + 1) / 2};
}

void CUpdateDlg::OnPaint() {
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(m_hWnd, &ps);
    // A minimized window has its background erased by this message before the icon is drawn on it.
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client{};
    GetClientRect(&client);
    const POINT at = IconOrigin(client);
    if (DrawIcon(dc, at.x, at.y, m_hIcon)) ++m_nIconPaints;
    EndPaint(m_hWnd, &ps);
}

HCURSOR CUpdateDlg::OnQueryDragIcon() const { return m_hIcon; }

void CUpdateDlg::OnSysCommand(UINT id, LPARAM lParam) {
    // The system uses the low four bits of a system command itself, so they are masked off before
    // the comparison.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
        return;
    }
    CDialog::OnSysCommand(id, lParam);
}

// WM_CLOSE is the common way out: success, failure and cancel all post it, and ApplyUpdate tells
// them apart by the state.
void CUpdateDlg::OnClose() { ApplyUpdate(); }

void CUpdateDlg::ApplyUpdate() {
    // While the update runs the close box does nothing; Cancel is the way out.
    if (m_bClosing) return;
    if (m_nState != kStateReady && m_nState != kStateFailed && !m_bCancel) return;
    // An error whose box has not been shown yet closes after the box.
    if (m_nState == kStateFailed && !m_bCancel && !m_bErrorShown) return;
    // Set before anything is released. From here on Fail, OnCancelButton, ShowErrorBox and the
    // steps return at once, also while one of the boxes below dispatches messages.
    m_bClosing = true;
    // Both archives and the program file are closed before the installer moves or removes files of
    // those names.
    m_Installed.Close();
    m_NewArchive.Close();
    m_ProgramFile.Abandon();
    if (m_pSocket) m_pSocket->Close();

    if (m_nState == kStateReady && m_pInstaller) {
        // With nothing changed the list stays empty, but Commit still runs and the client is
        // started after it.
        std::vector<CInstaller::Item> items;
        if (m_abChanged[0]) items.push_back(CInstaller::BramwoldExe);
        if (m_abChanged[1]) items.push_back(CInstaller::ZarnExe);
        if (m_bArchiveChanged) items.push_back(CInstaller::Archive);
        std::string versionText;
        if (m_abChanged[0] || m_abChanged[1]) {
            // The new stamp only for a program that is really replaced.
            uint32_t stamps[2] = {m_abChanged[0] ? m_adwNewStamp[0] : m_adwStamp[0],
                                  m_abChanged[1] ? m_adwNewStamp[1] : m_adwStamp[1]};
            versionText = FormatVersionStamps(stamps);
        }
        CInstaller::Result result = m_pInstaller->Commit(items, versionText);
        if (result == CInstaller::Result::Installed) {
            std::string client = m_pInstaller->TargetPath(CInstaller::ZarnExe);
            // The client gets the command line the updater was started with.
            const char* args = AfxGetApp() ? AfxGetApp()->m_lpCmdLine : "";
            HINSTANCE started = ShellExecute(m_hWnd, "open", client.c_str(), args, nullptr, SW_SHOWNORMAL);
            // ShellExecute answers 32 or less when the program did not start.
            if (reinterpret_cast<uintptr_t>(started) <= 32) {
                // CUpdaterApp::InitInstance turns this into exit status 1.
                m_bClientFailed = true;
                MessageBox(K(kTextClientNotStarted), nullptr, MB_OK | MB_ICONWARNING);
            }
        } else {
            // Temporary files named by a journal are the next start's to finish.
            if (result == CInstaller::Result::Untouched) m_pInstaller->RemoveTemps();
            MessageBox(K(kTextInstallFailed), nullptr, MB_OK | MB_ICONWARNING);
        }
    } else if (m_pInstaller && !m_pInstaller->HasJournal()) {
        m_pInstaller->RemoveTemps();
    }
    m_pList.reset();
    m_pChunk.reset();
    EndDialog(m_nState == kStateReady ? IDOK : IDCANCEL);
}

void CUpdateDlg::Connect() {
    if (m_nState != kStateIdle) return;
    SetStatus(kStatusConnecting);
    std::string host;
    int port;
    ReadServerSetting(host, port);
    // The call does not wait. A name that cannot be resolved or a refused connection shows up
    // later as a close notification, with HasConnected still false.
    int result = m_pSocket ? m_pSocket->ConnectAndSelect(host.c_str(), port) : 0;
    // 0 is also a socket handle (when standard input is closed); only no socket at all is a failure.
    if (result == -1 || !m_pSocket || !m_pSocket->IsOpen()) {
        Fail(kTextConnectFailed);
        return;
    }
    // The request waits in the send queue until the connection stands.
    PostMessage(WM_UPDATE_ASK_BRAMWOLD_INFO);
}

void CUpdateDlg::SendCommand(uint32_t command) {
    uint8_t request[kRequestSize];
    BuildRequest(command, request);
    SendRequest(request, sizeof request);
}

bool CUpdateDlg::SendRequest(const void* request, int length) {
    if (m_pSocket && m_pSocket->Send(request, length)) return true;
    // A server may close after its last byte while members of zero bytes are still to be asked
    // for. They need no answer, so the failed send is no error then.
    if (NothingMoreNeeded()) return true;
    Fail(kTextConnectionLost);
    return false;
}

// The list has to be complete as well: at the start both counters are 0, and the comparison alone
// would hold before anything was asked.
bool CUpdateDlg::NothingMoreNeeded() const { return m_bListComplete && m_nReceivedBytes >= m_nDownloadBytes; }

// ---- Socket notifications ---------------------------------------------------------------

void CUpdateDlg::OnSocketNotify(WPARAM, LPARAM lParam) {
    // An error code needs no case here, because HandleError closes the socket and the close
    // notification follows. Notices of received data were posted before it, so those bytes are
    // handled first.
    switch (LOWORD(lParam)) {
        case kSockNotifyClosed:
            if (m_nState == kStateReady || m_nState == kStateFailed || m_bCancel || NothingMoreNeeded()) return;
            // Never connected, cut off within an 8-byte reply, or cut off anywhere else: each case
            // has its own text.
            if (!m_pSocket || !m_pSocket->HasConnected())
                Fail(kTextConnectFailed);
            else if (m_nInfoBytes > 0)
                Fail(StepError());
            else
                Fail(kTextConnectionLost);
            break;
        case kSockNotifyReceived: OnSocketData(); break;
        default: break;
    }
}

const char* CUpdateDlg::StepError() const {
    switch (m_nState) {
        case kStateBramwoldInfo: return kTextBramwoldInfo;
        case kStateZarnInfo: return kTextZarnInfo;
        case kStateListInfo:
        case kStateList: return kTextListInfo;
        default: return kTextConnectionLost;
    }
}

// Bytes still in the receive queue; whether they are an error depends on the state of the caller.
bool CUpdateDlg::HasSurplus() const { return m_pSocket && m_pSocket->GetReceiveQueueBytes() > 0; }

void CUpdateDlg::OnSocketData() {
    switch (m_nState) {
        case kStateBramwoldInfo:
        case kStateZarnInfo:
        case kStateListInfo: TakeInfoReply(); break;
        case kStateBramwoldFile:
        case kStateZarnFile: TakeProgram(); break;
        case kStateList: TakeList(); break;
        case kStateMember: TakeMember(); break;
        case kStateIdle:
            // Between the sized replies (after the list) bytes that came early wait for
            // the request they answer; before, no request is out and they are surplus.
            if (!m_bListComplete && HasSurplus()) Fail(kTextConnectionLost);
            break;
        case kStateReady:
            // No request is out: whatever comes now is more than the server was asked for.
            if (HasSurplus()) Fail(kTextConnectionLost);
            break;
        default: break;
    }
}

// ---- The 8-byte replies --------------------------------------------------------------------

void CUpdateDlg::TakeInfoReply() {
    // Receive lowers the count to what it copied. If 3 bytes came first, the next call asks for
    // the other 5.
    int want = kInfoReplySize - m_nInfoBytes;
    if (!m_pSocket->Receive(m_abyInfo + m_nInfoBytes, &want)) return;
    m_nInfoBytes += want;
    // A reply may come in pieces: it is complete when its 8 bytes are here.
    if (m_nInfoBytes < kInfoReplySize) return;
    // The next request is not out yet, so a byte beyond the 8 answers nothing.
    if (HasSurplus()) {
        Fail(StepError());
        return;
    }
    // Reset before the reply is used, so that the next one starts at byte 0 and a later close is
    // not taken for a broken reply.
    m_nInfoBytes = 0;
    InfoReply reply = ParseInfoReply(m_abyInfo);
    switch (m_nState) {
        case kStateBramwoldInfo: OnBramwoldInfo(reply); break;
        case kStateZarnInfo: OnZarnInfo(reply); break;
        case kStateListInfo: OnListInfo(reply); break;
        default: break;
    }
}

void CUpdateDlg::OnBramwoldInfo(const InfoReply& reply) { OnProgramInfo(0, reply, kTextBramwoldInfo, WM_UPDATE_ASK_ZARN_INFO); }

void CUpdateDlg::OnZarnInfo(const InfoReply& reply) { OnProgramInfo(1, reply, kTextZarnInfo, WM_UPDATE_ASK_LIST_INFO); }

// A program file's info reply: a new stamp marks the file for download.
void CUpdateDlg::OnProgramInfo(int program, const InfoReply& reply, const char* failText, UINT nextStep) {
    if (reply.size < 0) {
        Fail(failText);
        return;
    }
    // Any difference counts, a lower stamp as well as a higher one: the server's program is taken
    // as it is.
    if (reply.first != m_adwStamp[program]) {
        // An empty file is no program: installed, it would replace a working one
        // by one that cannot start.
        if (reply.size == 0) {
            Fail(kTextUntrusted);
            return;
        }
        m_adwNewStamp[program] = reply.first;
        m_abChanged[program] = true;
        m_anSize[program] = reply.size;
        // The download sum drives the progress bar, and the total is what the disk must hold; kept
        // members later join the total alone.
        m_nDownloadBytes += reply.size;
        m_nTotalBytes += reply.size;
    }
    SetState(kStateIdle);
    PostMessage(nextStep);
}

void CUpdateDlg::OnListInfo(const InfoReply& reply) {
    // The count arrives unsigned. From 0x80000000 up it turns negative here, and IsListShapeValid
    // refuses it.
    m_nListCount = (int32_t)reply.first;
    m_nListSize = reply.size;
    if (!IsListShapeValid(m_nListCount, m_nListSize)) {
        Fail(kTextListInfo);
        return;
    }
    // The extra byte keeps the allocation from being empty for an empty list. A list above
    // kMaxListBytes is not allocated and ends in the same memory error.
    m_pList.reset(m_nListSize <= kMaxListBytes ? new (std::nothrow) uint8_t[(size_t)m_nListSize + 1] : nullptr);
    if (!m_pList) {
        Fail(kTextMemory);
        return;
    }
    m_nListPos = 0;
    m_nMissingBytes = m_nListSize;
    SetState(kStateIdle);
    PostMessage(WM_UPDATE_GET_LIST);
}

// ---- The list ------------------------------------------------------------------------------

bool CUpdateDlg::ReceivePiece(int most, const std::function<int(int)>& take) {
    // Takes what is queued until the answer is complete or `take` returns 0. With 100000 bytes
    // missing and a limit of 65536 the requests are 65536 and then 34464. No request exceeds what
    // is missing, so later bytes stay in the queue.
    while (m_nMissingBytes > 0) {
        int got = take((int)std::min<int64_t>(m_nMissingBytes, most));
        if (got <= 0) return false;
        m_nMissingBytes -= got;
    }
    return m_nState != kStateFailed;
}

void CUpdateDlg::TakeQueued() {
    // Bytes may have come while the state was idle, when their notification left them queued. No
    // other notification has to follow for them, so the queue is looked at now.
    if (m_nState == kStateFailed || !HasSurplus()) return;
    OnSocketData();
}

void CUpdateDlg::TakeList() {
    auto take = [this](int want) {
        // The pieces go straight into the list buffer. ReceivePiece limits them to the missing
        // bytes, so the position cannot pass the announced size.
        if (!m_pSocket->Receive(m_pList.get() + m_nListPos, &want) || want <= 0) return 0;
        m_nListPos += want;
        return want;
    };
    if (ReceivePiece(std::numeric_limits<int>::max(), take)) OnListComplete();
}

void CUpdateDlg::OnListComplete() {
    if (!ParsePatchList(m_pList.get(), (size_t)m_nListSize, m_nListCount, m_aList)) {
        Fail(kTextListInfo);
        return;
    }
    // The records now live in m_aList, so the raw bytes are not needed any more.
    m_pList.reset();
    m_bListComplete = true;
    m_Compare = CompareResList(m_Installed, m_aList);
    m_nDownloadBytes += m_Compare.downloadBytes;
    // Kept members are copied into a new archive beside the installed one, so they need disk space
    // although they are not downloaded.
    m_nTotalBytes += m_Compare.downloadBytes + m_Compare.keptBytes;
    // Only something to download causes a rebuild. Installed members that the list no longer names
    // stay until then, since a rebuild copies just the kept ones.
    if (!m_Compare.download.empty()) {
        m_bArchiveChanged = true;
        m_nMember = 0;
        if (!NewArchiveFits(m_Compare)) {
            Fail(kTextListInfo);
            return;
        }
    }
    // Checked before a temporary file is made, so a full disk is reported without any download.
    if (!CheckDiskSpace(m_Path.GetFolder(), m_nTotalBytes)) {
        char line[64];
        std::snprintf(line, sizeof line, "\n%lld", (long long)m_nTotalBytes);
        Fail(std::string(K(kTextDiskSpace)) + line + K(kTextDiskSpaceNeeded));
        return;
    }
    SetState(kStateIdle);
    // The order is program 0, program 1, archive; AfterPrograms carries it on from whichever comes
    // first here.
    if (m_abChanged[0]) {
        SetStatus(kStatusDownloading);
        PostMessage(WM_UPDATE_GET_BRAMWOLD);
    } else if (m_abChanged[1]) {
        SetStatus(kStatusDownloading);
        PostMessage(WM_UPDATE_GET_ZARN);
    } else if (m_bArchiveChanged) {
        SetStatus(kStatusDownloading);
        StartArchive();
    } else {
        PostDone();
    }
    // This still comes ahead of the first piece of data, since the branches above have only posted
    // their next message.
    m_Progress.SetRange(0, 100);
    m_Progress.SetStep(1);
    m_Progress.SetPos(0);
}

void CUpdateDlg::PostDone() {
    if (m_nState == kStateFailed) return;
    SetState(kStateIdle);
    // Going through the message queue lets WM_UPDATE_DONE test for surplus bytes after the last
    // step has returned.
    PostMessage(WM_UPDATE_DONE);
}

void CUpdateDlg::UpdateProgress() {
    // One percent of the download, at least 1 so that small downloads do not divide by zero. For
    // 50000000 bytes it is 500000, and 12345678 received give position 24. For 199 bytes it is 1,
    // and the limit of 100 holds the bar.
    int64_t divisor = std::max<int64_t>(1, m_nDownloadBytes / 100);
    int position = (int)std::min<int64_t>(m_nReceivedBytes / divisor, 100);
    // The bar is redrawn on every change: a piece that moves it nothing leaves it alone.
    if (position != m_Progress.GetPos()) m_Progress.SetPos(position);
}

// ---- Program files ---------------------------------------------------------------------------

void CUpdateDlg::StartProgram(int which) {
    m_nProgram = which;
    CInstaller::Item item = which == 0 ? CInstaller::BramwoldExe : CInstaller::ZarnExe;
    // This fails when a file of that name is already there, so the leftovers of an earlier run
    // must be gone by now.
    if (!m_ProgramFile.CreateExclusive(m_pInstaller->TempPath(item))) {
        Fail(kTextInstallFailed);
        return;
    }
    // The count and the state are set before the answer can be read, because OnSocketData and
    // ReceivePiece depend on both.
    m_nMissingBytes = m_anSize[which];
    SetState(which == 0 ? kStateBramwoldFile : kStateZarnFile);
    SendCommand(which == 0 ? kCmdBramwoldFile : kCmdZarnFile);
    if (m_nState != kStateFailed && m_nMissingBytes == 0)
        OnProgramComplete();
    else
        TakeQueued();
}

bool CUpdateDlg::HasChunk() {
    // Made at the first download and reused for the following ones until ApplyUpdate releases it.
    if (!m_pChunk) m_pChunk.reset(new (std::nothrow) uint8_t[kDownloadChunk]);
    if (!m_pChunk) Fail(kTextMemory);
    return m_pChunk != nullptr;
}

// Shared by programs and members: `keep` stores one piece, and its refusal fails the update. The
// result is true once the last missing byte is stored.
bool CUpdateDlg::ReceiveDownload(const std::function<bool(const uint8_t*, size_t)>& keep) {
    if (!HasChunk()) return false;
    uint8_t* chunk = m_pChunk.get();
    auto take = [&](int want) {
        if (!m_pSocket->Receive(chunk, &want) || want <= 0) return 0;
        if (!keep(chunk, (size_t)want)) {
            Fail(kTextInstallFailed);
            return 0;
        }
        // Counted after `keep` has accepted the piece, so NothingMoreNeeded cannot hold while
        // bytes are still unwritten.
        m_nReceivedBytes += want;
        UpdateProgress();
        return want;
    };
    return ReceivePiece(kDownloadChunk, take);
}

void CUpdateDlg::TakeProgram() {
    if (ReceiveDownload([this](const uint8_t* d, size_t n) { return m_ProgramFile.Write(d, n); })) OnProgramComplete();
}

void CUpdateDlg::OnProgramComplete() {
    int which = m_nProgram;
    CInstaller::Item item = which == 0 ? CInstaller::BramwoldExe : CInstaller::ZarnExe;
    const std::string& temp = m_pInstaller->TempPath(item);
    // Finish comes first: the size is read from the file system and is right only after the flush
    // and the close.
    if (!m_ProgramFile.Finish() || FileSizeOf(temp) != m_anSize[which] || !MarkExecutable(temp)) {
        Fail(kTextInstallFailed);
        return;
    }
    if (m_bUseTrust) {
        Sha256Digest digest;
        // The sum is taken from the finished file, not from the bytes as they passed, and is
        // looked up under the installed name rather than the temporary one.
        if (!Sha256OfFile(temp, digest) || !m_Trust.Allows(CInstaller::TargetName(item), digest)) {
            Fail(kTextUntrusted);
            return;
        }
    }
    AfterPrograms(which);
}

void CUpdateDlg::AfterPrograms(int finished) {
    SetState(kStateIdle);
    // Program 1 can follow program 0 but not the other way round, so the second call always goes
    // on to the archive or the end.
    if (finished == 0 && m_abChanged[1])
        PostMessage(WM_UPDATE_GET_ZARN);
    else if (m_bArchiveChanged)
        StartArchive();
    else
        PostDone();
}

// ---- Members and the new archive -------------------------------------------------------------

void CUpdateDlg::StartArchive() {
    const std::string& temp = m_pInstaller->TempPath(CInstaller::Archive);
    // The name is claimed fresh first, so the builder never writes through an old file.
    CSafeFile claim;
    if (!claim.CreateExclusive(temp)) {
        Fail(kTextInstallFailed);
        return;
    }
    // Closing leaves an empty file of that name behind for the builder to fill.
    claim.Abandon();
    if (!m_NewArchive.CreateArchive(temp.c_str())) {
        Fail(kTextInstallFailed);
        return;
    }
    m_bArchiveStarted = true;
    m_nMember = 0;
    PostMessage(WM_UPDATE_GET_MEMBER);
}

void CUpdateDlg::StartMember() {
    if (m_nState == kStateFailed || m_nMember >= (int)m_Compare.download.size()) return;
    // Two steps of lookup: m_nMember counts through the download positions, and each of those is a
    // position in the list. With downloads {2, 5}, member 1 is list record 5.
    const ResIndexRecord& record = m_aList[(size_t)m_Compare.download[(size_t)m_nMember]];
    std::memset(m_szMemberName, 0, sizeof m_szMemberName);
    std::memcpy(m_szMemberName, record.szName, strnlen(record.szName, kResMaxNameLength));
    // The member is written into the new archive as it arrives.
    if (!m_NewArchive.BeginEntry(m_szMemberName, record.nSize, record.dwStamp1, record.dwStamp2)) {
        Fail(kTextInstallFailed);
        return;
    }
    // Set before the request, so that an answer already in the queue is measured against this
    // member.
    m_nMissingBytes = record.nSize;
    SetState(kStateMember);
    uint8_t request[kMemberRequestSize];
    BuildMemberRequest(m_szMemberName, request);
    if (!SendRequest(request, sizeof request)) return;
    // A member without bytes gets no answer to wait for. It completes here, even if the server has
    // closed after its last byte.
    if (m_nMissingBytes == 0)
        OnMemberComplete();
    else
        TakeQueued();
}

void CUpdateDlg::TakeMember() {
    if (ReceiveDownload([this](const uint8_t* d, size_t n) { return m_NewArchive.WriteEntryData(d, n) != 0; }))
        OnMemberComplete();
}

void CUpdateDlg::OnMemberComplete() {
    // The entry must be ended before the next one can begin, so a failure here ends the update.
    if (!m_NewArchive.EndEntry()) {
        Fail(kTextInstallFailed);
        return;
    }
    ++m_nMember;
    if (m_nMember < (int)m_Compare.download.size()) {
        SetState(kStateIdle);
        // Posting instead of calling keeps a run of empty members from nesting calls, and lets a
        // click on Cancel get in between.
        PostMessage(WM_UPDATE_GET_MEMBER);
        return;
    }
    FinishArchive();
}

// The kept members are appended behind the downloaded ones, so the new archive need not follow the
// order of the list.
void CUpdateDlg::FinishArchive() {
    SetStatus(kStatusBuilding);
    if (!m_Compare.kept.empty()) {
        std::unique_ptr<CResFileHandle> handle = m_Installed.OpenHandle();
        if (!handle) {
            Fail(kTextCopyMember);
            return;
        }
        for (int position : m_Compare.kept) {
            const ResIndexRecord* record = m_Installed.GetRecord(position);
            // The kept member is read from its own record, not from whichever record
            // a lookup by its name would find.
            handle->m_hEntry = position;
            if (!record || !m_NewArchive.CopyEntry(handle.get(), record->szName, record->nSize, record->dwStamp1,
                                                   record->dwStamp2)) {
                handle->Close();
                Fail(kTextCopyMember);
                return;
            }
            handle->Close();
        }
    }
    const std::string& temp = m_pInstaller->TempPath(CInstaller::Archive);
    // The order matters: the index is completed, the checksum is appended to the closed content,
    // the file is put on the disk, and then it is read back. The first failure skips the rest.
    if (!m_NewArchive.FinishArchive() || !m_NewArchive.AppendChecksum(temp.c_str()) || !FlushFileToDisk(temp) ||
        !ValidateNewArchive()) {
        Fail(kTextInstallFailed);
        return;
    }
    PostDone();
}

bool CUpdateDlg::ValidateNewArchive() {
    const std::string& temp = m_pInstaller->TempPath(CInstaller::Archive);
    // The finished file is opened again with a separate reader, so what is tested is the file
    // itself and not the builder's memory.
    CResFileMgr check;
    size_t expected = m_Compare.download.size() + m_Compare.kept.size();
    if (!check.Open(temp.c_str()) || check.GetCount() != (int)expected) return false;
    // The record is searched by name, as a later reader would do, and has to agree in size and
    // both stamps.
    auto holds = [&](const ResIndexRecord& want) {
        int entry = check.FindEntry(want.szName);
        const ResIndexRecord* got = check.GetRecord(entry);
        return got && got->nSize == want.nSize && got->dwStamp1 == want.dwStamp1 && got->dwStamp2 == want.dwStamp2;
    };
    int64_t data = 0;
    for (int i : m_Compare.download) {
        if (!holds(m_aList[(size_t)i])) return false;
        data += m_aList[(size_t)i].nSize;
    }
    for (int position : m_Compare.kept) {
        // Kept members are compared with the installed record they were copied from, not with the
        // list.
        const ResIndexRecord* record = m_Installed.GetRecord(position);
        if (!record || !holds(*record)) return false;
        data += record->nSize;
    }
    // The length must match to the byte, so a cut-off file or extra bytes are found even when all
    // records agree. The sum has to stay the same as the one in NewArchiveFits.
    int64_t length = kResHeaderSize + data + 8 + (int64_t)expected * kResRecordSize + 1 + 8;
    return FileSizeOf(temp) == length;
}
