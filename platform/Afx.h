// The MFC roles the programs derive from: application, windows, frame, view,
// document, single-document template, dialogs and exceptions. Message maps become
// virtual handlers: CWnd::WindowProc hands each message to OnWndMsg, whose switch
// calls the On... handler a class overrides; the base handlers do what Windows'
// default window procedure does.
#pragma once

#include "platform/Windows.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::core {
struct Access;
}

class CObject {
public:
    virtual ~CObject() = default;
};

class CException : public CObject {
public:
    // Shows the exception's message in a message box; returns the box's answer.
    virtual int ReportError(UINT type = MB_OK, UINT messageId = 0);
    // MFC exceptions are thrown as heap pointers and deleted by their catcher.
    void Delete() { delete this; }
};

#define MF_STRING 0x0000
#define MF_SEPARATOR 0x0800

// A window's menu as a list of items; the system menu has no native counterpart,
// so its items are kept for the program (and its tests) to read back.
class CMenu : public CObject {
public:
    struct Item {
        UINT flags = MF_STRING;
        uintptr_t id = 0;
        std::string text;  // CP949
    };
    BOOL AppendMenu(UINT flags, uintptr_t id = 0, LPCSTR text = nullptr);
    int GetMenuItemCount() const { return static_cast<int>(m_aItems.size()); }
    // The command of the item at the position (0 for a separator, -1 past the end).
    UINT GetMenuItemID(int pos) const;
    const std::vector<Item>& Items() const { return m_aItems; }

private:
    std::vector<Item> m_aItems;
};

class CWnd : public CObject {
public:
    CWnd();
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hWnd);

    // Creates the window: PreCreateWindow, then WM_CREATE (OnCreate).
    virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect,
                          CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    // Sends WM_DESTROY to this window, then to its children; then frees the handle.
    virtual BOOL DestroyWindow();
    // Called after the handle is gone (MFC deletes frames and views here).
    virtual void PostNcDestroy() {}

    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL PreTranslateMessage(MSG* pMsg) { return FALSE; }
    LRESULT Default();  // the default processing of the message being handled

    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL ShowWindow(int nCmdShow);
    void UpdateWindow();
    BOOL IsWindowVisible() const;
    uintptr_t SetTimer(uintptr_t id, UINT elapse, TIMERPROC proc);
    BOOL KillTimer(uintptr_t id);
    void SetWindowText(LPCSTR text);  // CP949
    std::string GetWindowText() const;
    CWnd* GetParent() const;
    CWnd* GetDlgItem(int id) const;
    int GetDlgCtrlID() const;
    void GetClientRect(RECT* rect) const;
    void GetWindowRect(RECT* rect) const;
    void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
    void EnableWindow(BOOL enable = TRUE);
    CWnd* SetFocus();
    int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
    HICON SetIcon(HICON icon, BOOL big);
    // The window's system menu, made on first use; revert drops the items added.
    CMenu* GetSystemMenu(BOOL revert);
    BOOL IsIconic() const;

protected:
    // Routes a message to the handlers below; returns FALSE when none handles it.
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    virtual int OnCreate(CREATESTRUCT* cs) { return 0; }
    virtual void OnDestroy() {}
    virtual void OnClose();  // the base destroys the window
    virtual BOOL OnEraseBkgnd(HDC dc) { return TRUE; }
    virtual void OnPaint() {}
    virtual void OnMove(int x, int y) {}
    virtual void OnSize(UINT type, int cx, int cy) {}
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);  // the base: the default (arrow)
    virtual void OnActivateApp(BOOL active, DWORD threadId) {}
    virtual void OnTimer(uintptr_t id) {}
    virtual void OnSysCommand(UINT id, LPARAM lParam);  // the base does the default (SC_CLOSE closes)
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam) { return FALSE; }
    // The base key and mouse handlers do the default processing (Default()), as
    // MFC's do: Alt+F4 becomes SC_CLOSE, a push button's click becomes WM_COMMAND.
    virtual void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual void OnMouseMove(UINT flags, POINT pt);
    virtual void OnLButtonDown(UINT flags, POINT pt);
    virtual void OnLButtonUp(UINT flags, POINT pt);
    virtual void OnLButtonDblClk(UINT flags, POINT pt);
    virtual void OnRButtonDown(UINT flags, POINT pt);
    virtual void OnRButtonUp(UINT flags, POINT pt);
    virtual void OnRButtonDblClk(UINT flags, POINT pt);

    const MSG* m_pCurrentMsg = nullptr;

private:
    friend struct platform::core::Access;
    std::unique_ptr<CMenu> m_pSystemMenu;
};

class CDocument : public CObject {
public:
    virtual BOOL OnNewDocument() { return TRUE; }
};

class CFrameWnd;

class CView : public CWnd {
public:
    virtual void OnInitialUpdate() {}
    virtual void OnDraw(HDC dc) {}
    CDocument* GetDocument() const { return m_pDocument; }
    CFrameWnd* GetParentFrame() const;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CDocument* m_pDocument = nullptr;

protected:
    void PostNcDestroy() override;  // views delete themselves
};

class CFrameWnd : public CWnd {
public:
    CView* GetActiveView() const { return m_pActiveView; }
    void SetActiveView(CView* view) { m_pActiveView = view; }
    // Creates the frame window and, through the template's context, its view.
    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPED, CWnd* parent = nullptr);
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    CView* m_pActiveView = nullptr;
    std::function<CView*()> m_viewFactory;  // set by the document template
    CDocument* m_pDocument = nullptr;

protected:
    int OnCreate(CREATESTRUCT* cs) override;  // creates the view as a child filling the frame
    void OnSize(UINT type, int cx, int cy) override;  // the view keeps filling the frame
    void PostNcDestroy() override;            // frames delete themselves
};

class CDocTemplate : public CObject {};

// Holds the factories of the document, frame and view classes.
class CSingleDocTemplate : public CDocTemplate {
public:
    CSingleDocTemplate(UINT resourceId, std::function<CDocument*()> doc, std::function<CFrameWnd*()> frame,
                       std::function<CView*()> view);
    ~CSingleDocTemplate() override;
    // Creates document, frame and view, shows nothing yet, runs OnInitialUpdate.
    CDocument* OpenDocumentFile(LPCSTR path);
    UINT m_nResourceId;

private:
    std::function<CDocument*()> m_docFactory;
    std::function<CFrameWnd*()> m_frameFactory;
    std::function<CView*()> m_viewFactory;
    std::unique_ptr<CDocument> m_doc;
};

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FileNothing };
    int m_nShellCommand = FileNew;
    std::string m_strFileName;
};

class CWinApp : public CObject {
public:
    CWinApp();  // becomes the process's application object
    ~CWinApp() override;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return m_nExitCode; }
    // The message pump: dispatches queued messages; while the queue is empty it
    // calls OnIdle with a rising count until it returns FALSE, then waits.
    virtual int Run();
    virtual BOOL OnIdle(LONG count);
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    void Enable3dControls() {}
    void LoadStdProfileSettings(UINT maxMru = 4) {}
    void AddDocTemplate(CSingleDocTemplate* tmpl);
    void ParseCommandLine(CCommandLineInfo& info);
    BOOL ProcessShellCommand(CCommandLineInfo& info);
    HICON LoadIcon(UINT id) const;

    const char* m_lpCmdLine = "";  // the arguments after the program name, joined by blanks
    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nExitCode = 0;

private:
    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
    std::string m_cmdLine;
    friend int AfxWinMain(int argc, char** argv);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
// The program's entry: keeps argv, runs the application object's InitInstance,
// then Run when it returned TRUE, and returns the exit code.
int AfxWinMain(int argc, char** argv);
// The program's arguments as main() received them.
int AfxGetArgc();
char** AfxGetArgv();

// A dialog built from our own templates in resources/ (by id). DoModal runs a
// modal loop that keeps dispatching messages; it never calls OnIdle.
class CDialog : public CWnd {
public:
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    virtual intptr_t DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    void EndDialog(int result);
    // Headless, a dialog is logged and answered with its default button, unless
    // it does its own work while it is up (the updater's dialog), which runs.
    virtual bool AnswersWhenHeadless() const { return true; }
    UINT m_nTemplateId;
    CWnd* m_pParentWnd;

protected:
    virtual void DoDataExchange(void* pDX) {}
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The modal loop over a dialog window that exists already (DoModal and
    // message boxes); the application's PreTranslateMessage sees the messages
    // when appSeesMessages is set, as in MFC's own dialog loop.
    intptr_t RunModal(bool appSeesMessages);

private:
    bool m_bEnded = false;
    int m_nResult = IDCANCEL;
};

// The updater dialog's progress bar.
class CProgressCtrl : public CWnd {
public:
    void SetRange(short lower, short upper);
    int SetStep(int step);
    int SetPos(int pos);
    int GetPos() const;
    int StepIt();
    short m_nLower = 0, m_nUpper = 100;
    int m_nStep = 10, m_nPos = 0;
};

// Binds a dialog's control to a member object (DDX_Control).
void DDX_Control(void* pDX, int id, CWnd& control);

// "%1" in the string with that id replaced by the text.
void AfxFormatString1(std::string& result, UINT id, LPCSTR text);
