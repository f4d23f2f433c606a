// The updater's only window: a modal dialog that checks the installation, asks
// the patch server what changed, downloads it into temporary files, builds the
// new archive, puts the new files in place and starts the game client.
#pragma once

#include "platform/Afx.h"
#include "updater/AppPath.h"
#include "updater/Install.h"
#include "updater/PatchProtocol.h"
#include "updater/SafeFile.h"
#include "updater/TrustList.h"
#include "updater/archive/ResFileMgr.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMySocket;

// The dialog's own steps, posted to itself.
#define WM_UPDATE_CONNECT (WM_USER + 213)
#define WM_UPDATE_DONE (WM_USER + 214)
#define WM_UPDATE_ASK_BRAMWOLD_INFO (WM_USER + 215)
#define WM_UPDATE_GET_BRAMWOLD (WM_USER + 216)
#define WM_UPDATE_ASK_ZARN_INFO (WM_USER + 217)
#define WM_UPDATE_GET_ZARN (WM_USER + 218)
#define WM_UPDATE_ASK_LIST_INFO (WM_USER + 219)
#define WM_UPDATE_GET_LIST (WM_USER + 220)
#define WM_UPDATE_GET_MEMBER (WM_USER + 221)
#define WM_UPDATE_ERROR (WM_USER + 223)

// Dialog and control ids.
#define IDD_UPDATE 139
#define IDC_UPDATE_PROGRESS 1026
#define IDC_UPDATE_STATUS 1075
#define IDC_UPDATE_CANCEL 1076
#define IDI_UPDATER 128
#define IDM_ABOUTBOX 0x0010
#define IDS_ABOUTBOX 101

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}
};

class CUpdateDlg : public CDialog {
public:
    enum State {
        kStateIdle = 0,       // between two steps (also before the connection)
        kStateReady = 1,      // everything received and built; closing installs
        kStateFailed = 2,     // failed or cancelled; closing discards
        kStateBramwoldInfo = 3,
        kStateBramwoldFile = 4,
        kStateZarnInfo = 5,
        kStateZarnFile = 6,
        kStateListInfo = 7,
        kStateList = 8,
        kStateMember = 9,
    };

    explicit CUpdateDlg(CWnd* parent = nullptr);
    ~CUpdateDlg() override;

    // The dialog works while it is up, also headless.
    bool AnswersWhenHeadless() const override { return false; }

    // Tests place the installation in a folder of their choice before DoModal.
    void SetFolder(const char* folder) { m_Path.InitFolder(folder); }
    int GetState() const { return m_nState; }
    int GetProgressPos() const { return m_Progress.GetPos(); }
    int64_t GetReceivedBytes() const { return m_nReceivedBytes; }
    // The update was installed but the game client did not start.
    bool ClientFailed() const { return m_bClientFailed; }
    // Where the minimised dialog's icon goes: centred in the client area.
    static POINT IconOrigin(const RECT& client);
    // Times the icon was painted while minimised.
    int IconPaints() const { return m_nIconPaints; }

protected:
    void DoDataExchange(void* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Escape acts as the Cancel button; Enter does not end the update.
    void OnCancel() override;
    void OnOK() override {}
    // The close box and the dialog's own end: install or discard (ApplyUpdate).
    void OnClose() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;
    // Minimised, the dialog shows its icon, and dragging shows the same one.
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() const;

private:
    // The system menu's "about" item (string 101, command 16).
    void AddAboutItem();
    void SetState(int state);
    void SetStatus(const char* utf8);
    // Stops the update with a text for the error box; only the first failure counts.
    void Fail(const char* utf8);
    void Fail(const std::string& cp949);
    void OnCancelButton();
    void ShowErrorBox();
    void ApplyUpdate();
    void Connect();
    void SendCommand(uint32_t command);

    void OnSocketNotify(WPARAM wParam, LPARAM lParam);
    void OnSocketData();
    // The texts of the step's errors (short reply, surplus bytes).
    const char* StepError() const;
    // Bytes beyond the reply just completed: the server and the updater no longer agree.
    bool HasSurplus() const;

    // Receives what the socket holds of the piece under way until none is missing:
    // `take(most)` moves at most that many bytes to where the piece goes and answers
    // how many (0: none are queued, or the piece cannot be kept and the update has
    // failed). True once the piece is whole; bytes behind it fail with surplusText.
    bool ReceivePiece(int most, const std::function<int(int)>& take, const char* surplusText);
    void TakeInfoReply();
    void OnBramwoldInfo(const InfoReply& reply);
    void OnZarnInfo(const InfoReply& reply);
    void OnProgramInfo(int program, const InfoReply& reply, const char* failText, UINT nextStep);
    void OnListInfo(const InfoReply& reply);
    void TakeList();
    void OnListComplete();
    void StartProgram(int which);
    void TakeProgram();
    void OnProgramComplete();
    void AfterPrograms(int finished);
    void StartArchive();
    void StartMember();
    void TakeMember();
    void OnMemberComplete();
    void FinishArchive();
    bool ValidateNewArchive();
    void UpdateProgress();
    void PostDone();
    // Every byte the update needs has arrived (what is left is of no length): a
    // close by the server is no longer an error.
    bool NothingMoreNeeded() const;
    // False when the request could not be queued and the update still needs the server.
    bool SendRequest(const void* request, int length);

    CAppPath m_Path;
    HICON m_hIcon = nullptr;
    int m_nIconPaints = 0;
    std::unique_ptr<CInstaller> m_pInstaller;
    std::string m_strStatus;  // CP949, the error box's text
    int m_nState = kStateIdle;
    bool m_bCancel = false;
    bool m_bErrorShown = false;
    bool m_bClosing = false;
    bool m_bListComplete = false;
    bool m_bClientFailed = false;

    uint32_t m_adwStamp[2] = {};     // installed, from "version"
    uint32_t m_adwNewStamp[2] = {};  // announced by the server
    int32_t m_anSize[2] = {};
    bool m_abChanged[2] = {};
    bool m_bArchiveChanged = false;

    uint8_t m_abyInfo[kInfoReplySize] = {};
    int m_nInfoBytes = 0;

    int32_t m_nListCount = 0;
    int32_t m_nListSize = 0;
    std::unique_ptr<uint8_t[]> m_pList;
    int64_t m_nListPos = 0;
    std::vector<ResIndexRecord> m_aList;
    ListComparison m_Compare;

    int64_t m_nTotalBytes = 0;
    int64_t m_nDownloadBytes = 0;
    int64_t m_nReceivedBytes = 0;
    int64_t m_nMissingBytes = 0;

    int m_nProgram = -1;  // the program file being received
    CSafeFile m_ProgramFile;
    std::unique_ptr<uint8_t[]> m_pDownload;
    int64_t m_nDownloadPos = 0;
    int m_nMember = 0;
    char m_szMemberName[32] = {};

    CResFileMgr m_Installed;
    CResFileMgr m_NewArchive;
    bool m_bArchiveStarted = false;
    bool m_bUseTrust = false;
    CTrustList m_Trust;

    std::unique_ptr<CMySocket> m_pSocket;
    CProgressCtrl m_Progress;
    CWnd m_Status;
};
