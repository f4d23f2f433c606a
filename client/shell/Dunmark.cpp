/*
 * Starts the client, drives the game from the idle loop and takes the player out again.
 * InitInstance checks the command line before any window is created, and from then on each idle
 * pass either advances the connection or runs one game frame. The quit and logout routines work
 * through a CQuitSession, whose real version forwards to the global view, socket and world
 * manager. The two quit routines share one flag, so only the first to run has any effect, while
 * logout keeps the program running and asks the frame step for the title.
 */
#include "client/shell/Dunmark.h"

#include "client/text/ImeView.h"
#include "client/sound/MidiMusic.h"
#include "client/net/MySocket.h"
#include "client/shell/DunmarkDoc.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/MainFrm.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "platform/Mci.h"
#include "platform/Seed.h"

#include <cstdlib>
#include <cstring>

DWORD g_dwFrameTime = 0;
int g_bReturnToTitle = 0;
std::string g_strLaunchLine;
int g_bQuitPosted = 0;

namespace {
// The word the updater passes on to prove that it started the client; exactly
// 10 characters. BRAMWOLD_LAUNCH_WORD replaces it.
constexpr const char* kDefaultLaunchWord = "Brmw0ld!7x";
constexpr const char* kLaunchDelimiters = " ,\t\n";
constexpr const char* kProgramFileName = "Zarn.exe";
}  // namespace

std::string GetLaunchWord()
{
    const char* word = std::getenv("BRAMWOLD_LAUNCH_WORD");
    // A variable that is set but empty counts as unset.
    return word && *word ? std::string(word) : std::string(kDefaultLaunchWord);
}

bool IsLaunchAllowed(const char* cmdLine, const std::string& launchWord)
{
    // A start without arguments is allowed, whatever the launch word is.
    if (!cmdLine || !*cmdLine)
        return true;
    std::string line(cmdLine);
    size_t start = line.find_first_not_of(kLaunchDelimiters);
    // A line of delimiters alone carries no launch word.
    if (start == std::string::npos)
        return false;
    // Only the first token counts. For the word "abc", the line " abc,map" has start 1 and end 4,
    // so three characters are compared and match, while "abcd" is refused. Without a closing
    // delimiter the token runs to the end of the line.
    size_t end = line.find_first_of(kLaunchDelimiters, start);
    return line.compare(start, end == std::string::npos ? std::string::npos : end - start, launchWord) == 0;
}

namespace {
// The program path with its file name replaced by the program's own, a blank and
// the command line.
std::string BuildLaunchLine(const char* programPath, const char* cmdLine)
{
    std::string path = programPath ? programPath : "";
    size_t slash = path.find_last_of("/\\");
    // Keeps the path up to and including its last slash of either kind; without a slash nothing
    // remains. "C:\game\run.exe" with the arguments "abc" becomes "C:\game\Zarn.exe abc".
    path.erase(slash == std::string::npos ? 0 : slash + 1);
    return path + kProgramFileName + " " + cmdLine;
}
}  // namespace

BOOL CDunmarkApp::InitInstance()
{
    if (!RegisterCandidateClass(m_hInstance))
        return FALSE;
    Enable3dControls();

    if (m_lpCmdLine && *m_lpCmdLine) {
        char** argv = AfxGetArgv();
        // The argument list may be empty, in which case the line starts with the bare program
        // name.
        g_strLaunchLine = BuildLaunchLine(AfxGetArgc() > 0 && argv ? argv[0] : "", m_lpCmdLine);
        if (!IsLaunchAllowed(m_lpCmdLine, GetLaunchWord()))
            return FALSE;
    }

    LoadStdProfileSettings(4);
    // The template must be registered before ProcessShellCommand, which creates the document,
    // frame and view from it.
    AddDocTemplate(new CSingleDocTemplate(
        128, [] { return static_cast<CDocument*>(new CDunmarkDoc); },
        [] { return static_cast<CFrameWnd*>(new CMainFrame); }, [] { return static_cast<CView*>(new CDunmarkView); }));

    CCommandLineInfo info;
    // The parser takes a plain argument such as the launch word for a file to open, which is why
    // the command is overwritten afterwards.
    ParseCommandLine(info);
    // Whatever the command line says, the client opens a new document.
    info.m_nShellCommand = CCommandLineInfo::FileNew;
    if (!ProcessShellCommand(info))
        return FALSE;

    LoadTextTables();
    // The time, unless BRAMWOLD_SEED fixes it for a repeatable run.
    std::srand(platform::RandomSeed());

    if (m_pMainWnd) {
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
    }
    return TRUE;
}

BOOL CDunmarkApp::OnIdle(LONG count)
{
    // The clock is read once, before the frame, so code that uses g_dwFrameTime sees the same time
    // throughout the pass.
    g_dwFrameTime = timeGetTime();
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    // Without a main frame or an active game view the pass skips the game work and still does the
    // base idle work.
    auto* view = frame ? dynamic_cast<CDunmarkView*>(frame->GetActiveView()) : nullptr;
    if (view) {
        if (view->IsConnected() == 0)
            view->ConnectStep();
        else
            view->RunGameFrame();
    }
    CWinApp::OnIdle(count);
    // Until the next frame is due only a message can give the loop work.
    platform::SetIdleWaitUntil(NextIdleDue(timeGetTime()));
    // TRUE asks for another idle call even when no message arrives, which keeps the frames coming.
    return TRUE;
}

// Only a normal end restarts the music; a notification that play was aborted or superseded does
// not. The message is passed on to the base class in either case.
BOOL CDunmarkApp::PreTranslateMessage(MSG* pMsg)
{
    // The music loops: a piece that ended normally starts again.
    if (pMsg->message == MM_MCINOTIFY && pMsg->wParam == MCI_NOTIFY_SUCCESSFUL)
        g_MidiMusic.RestartMusic();
    return CWinApp::PreTranslateMessage(pMsg);
}

void CDunmarkApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

namespace {
// Looks up the globals on each call, so one object serves while view and socket come and go. The
// methods that go through Obj() do not test it, so callers must ask HasView and HasObjLayer first;
// RemoveGameLayers needs the view.
class CGameQuitSession : public CQuitSession {
public:
    CObjLayer* Obj() { return g_pView ? g_pView->GetObjLayer() : nullptr; }
    bool HasView() override { return g_pView != nullptr; }
    bool HasObjLayer() override { return Obj() != nullptr; }
    bool IsOnMap() override { return Obj()->IsOnMap(); }
    bool IsInGame() override { return Obj()->IsInGame(); }
    bool IsConnected() override { return g_pSocket && g_pSocket->IsConnected(); }
    void SendLeaveMap() override { Obj()->SendLeaveMap(); }
    void SendCharField(int field) override { Obj()->SendCharField(field); }
    void SendSessionState(int code) override { Obj()->SendSessionState(code); }
    void SetInGame(int inGame) override { Obj()->SetInGame(inGame); }
    void RemoveAllChars() override { Obj()->RemoveAllChars(); }
    void RemoveGameLayers() override { g_pView->RemoveGameLayers(); }
    void UnloadMap() override
    {
        if (g_pWorldMgr)
            g_pWorldMgr->UnloadMap(0);
    }
    void CloseMainWindow() override
    {
        CWnd* main = AfxGetMainWnd();
        // The close is posted, not sent, so this returns before the window handles it.
        if (main && IsWindow(main->GetSafeHwnd()))
            main->PostMessage(WM_CLOSE);
    }
};

// Tells the server that the player leaves the map and, when in the game, the
// session; `code` is the session state sent (2 quit, 4 logout).
void LeaveSession(CQuitSession& session, int code, bool clearInGame)
{
    // The caller must have made sure that the object layer exists. The connection is asked about
    // again before each message, so a link lost on the way stops the remaining sends.
    if (session.IsOnMap() && session.IsConnected())
        session.SendLeaveMap();
    if (session.IsInGame()) {
        if (session.IsConnected())
            session.SendCharField(5);
        if (session.IsConnected())
            session.SendSessionState(code);
        // The in-game state is cleared even when the connection is already gone and nothing could
        // be sent.
        if (clearInGame)
            session.SetInGame(0);
    }
}
}  // namespace

CQuitSession& GameQuitSession()
{
    static CGameQuitSession session;
    return session;
}

void QuitGame(CQuitSession& session)
{
    if (g_bQuitPosted)
        return;
    // Set before the sends and the wait, so a further quit request, from here or from the login
    // screen, returns at once.
    g_bQuitPosted = 1;
    if (session.HasView() && session.HasObjLayer())
        LeaveSession(session, 2, false);
    // Blocks the calling thread for a second between the last message and the request to close.
    Sleep(1000);
    session.CloseMainWindow();
}

void QuitFromLogin(CQuitSession& session)
{
    if (g_bQuitPosted)
        return;
    g_bQuitPosted = 1;
    // Nobody is on a map or in the game at this point, so a single session state, 5, is all that
    // is sent.
    if (session.HasView() && session.HasObjLayer() && session.IsConnected())
        session.SendSessionState(5);
    Sleep(1000);
    session.CloseMainWindow();
}

void LogoutToTitle(CQuitSession& session)
{
    // Without a view nothing changes, not even the return flag. The quit flag is neither tested
    // nor set, so logging out can happen repeatedly and does not prevent a later quit.
    if (!session.HasView())
        return;
    // The server is told first, while the object layer that sends the messages still exists; the
    // characters, layers and map are removed afterwards.
    if (session.HasObjLayer())
        LeaveSession(session, 4, true);
    g_bReturnToTitle = 1;
    if (session.HasObjLayer())
        session.RemoveAllChars();
    session.RemoveGameLayers();
    session.UnloadMap();
    g_bLoginKeysBlocked = 0;
}

// The forms without an argument act on the running game.
void QuitGame() { QuitGame(GameQuitSession()); }
void QuitFromLogin() { QuitFromLogin(GameQuitSession()); }
void LogoutToTitle() { LogoutToTitle(GameQuitSession()); }
