// The client's application object, its start-up tables and the ways out of the game.
#pragma once

#include "platform/Afx.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CDunmarkApp : public CWinApp {
public:
    BOOL InitInstance() override;
    BOOL OnIdle(LONG count) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The standard about command: dialog 100, modal.
    void OnAppAbout();
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(100) {}
};

// Text tables read from the archive at start-up (zero cells are empty cells).
constexpr int kInsultWords = 82;
constexpr int kInsultWordSize = 12;
constexpr int kExpUpRows = 101;
constexpr int kGradeRows = 79;
constexpr int kTableCols = 4;
extern char g_aszInsultWords[kInsultWords][kInsultWordSize];
extern int32_t g_anExpUpTable[kExpUpRows][kTableCols];
extern int32_t g_anGradeTable1[kGradeRows][kTableCols];
extern int32_t g_anGradeTable2[kGradeRows][kTableCols];
extern int32_t g_anGradeTable3[kGradeRows][kTableCols];

// Readers of the table formats over a member's bytes; they never read past the end.
void ReadInsultWords(const uint8_t* data, size_t size, char (*words)[kInsultWordSize], int count);
enum class TableKind { ExpUp, Grade };
void ReadNumberTable(const uint8_t* data, size_t size, TableKind kind, int32_t (*rows)[kTableCols], int rowCount);
// Reads the five tables from the open archive; a missing member leaves its table zero.
// Returns the name of the first that could not be read
// whole (also kept in g_pszUnreadableTable: the game cannot start without it), or null.
const char* LoadTextTables();
extern const char* g_pszUnreadableTable;

// The multimedia clock of the current idle pass: the game's "now".
extern DWORD g_dwFrameTime;
// Set by LogoutToTitle; the next frame step returns to the title.
extern int g_bReturnToTitle;
// The program path with the program file named "Zarn.exe", a blank, and the
// command line; built when the command line is not empty.
extern std::string g_strLaunchLine;

// The launch word (BRAMWOLD_LAUNCH_WORD, else the built-in default).
std::string GetLaunchWord();
// True when the command line may start the client: empty, or its first token
// (split on " ,\t\n") equals the launch word exactly.
bool IsLaunchAllowed(const char* cmdLine, const std::string& launchWord);

// What the quit routines ask of the running game: the view's object layer, the
// socket and the main window. The real one is the running game's; tests pass
// their own.
class CQuitSession {
public:
    virtual ~CQuitSession() = default;
    virtual bool HasView() = 0;
    virtual bool HasObjLayer() = 0;
    virtual bool IsOnMap() = 0;
    virtual bool IsInGame() = 0;
    virtual bool IsConnected() = 0;
    virtual void SendLeaveMap() = 0;
    virtual void SendCharField(int field) = 0;
    virtual void SendSessionState(int code) = 0;
    virtual void SetInGame(int inGame) = 0;
    virtual void RemoveAllChars() = 0;
    virtual void RemoveGameLayers() = 0;
    virtual void UnloadMap() = 0;
    virtual void CloseMainWindow() = 0;  // posts WM_CLOSE when the main window exists
};
CQuitSession& GameQuitSession();

// Ways out of the game. Quitting is one-shot: once a quit routine has run,
// further calls do nothing (the window is already closing).
void QuitGame();
void QuitFromLogin();
void LogoutToTitle();
void QuitGame(CQuitSession& session);
void QuitFromLogin(CQuitSession& session);
void LogoutToTitle(CQuitSession& session);
extern int g_bQuitPosted;
