// The MFC window roles: CWnd's message routing and default processing, frame,
// view, document template, application object and the program's entry.
#include "platform/Afx.h"
#include "platform/Core.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>

using namespace platform::core;

namespace {

// Set by the CWinApp constructor and cleared by its destructor, so an application object must
// exist before AfxWinMain runs, or the program ends with -1.
CWinApp* g_app = nullptr;
int g_argc = 0;
char** g_argv = nullptr;
constexpr UINT kFirstPaneId = 0xE900;

// First pass of destruction: WM_DESTROY goes to the parent before its children, while the handles
// can still be looked up. The destroying flag is set before delivery, so a handler that calls
// DestroyWindow on the same window gets FALSE instead of starting again.
void SendDestroy(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    w->destroying = true;
    w->visible = false;
    Deliver(h, WM_DESTROY, 0, 0);
    // The handler may have removed the window, so the old pointer is dropped and the handle looked
    // up again. The child list is copied below for the same reason.
    w = Find(h);
    if (!w) return;
    std::vector<HWND> children = w->children;
    for (HWND c : children) {
        Window* cw = Find(c);
        if (cw && !cw->destroying) SendDestroy(c);
    }
}

// Frees the handles bottom-up; each object hears PostNcDestroy once its handle is gone.
void FinishDestroy(HWND h) {
    Window* w = Find(h);
    if (!w) return;
    // A copy is needed because each child's FinishDestroy erases that child from this window's
    // list.
    std::vector<HWND> children = w->children;
    for (HWND c : children) FinishDestroy(c);
    w = Find(h);
    if (!w) return;
    KillTimersOf(h);
    if (HWND f = GetFocus(); f == h) SetFocus(nullptr);
    if (Window* p = Find(w->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), h), p->children.end());
    // Both pointers are taken out of the record before ForgetWindow, since w is not used after it.
    // An owned object is deleted when this function returns, after its PostNcDestroy.
    CWnd* obj = w->wnd;
    std::unique_ptr<CWnd> owned = std::move(w->ownedWnd);
    ForgetWindow(h);
    if (obj && IsLiveObject(obj)) {
        // The handle is cleared before PostNcDestroy because frames and views delete themselves
        // there. For the same reason NoteWindowGone, which casts the object, has to come first.
        obj->m_hWnd = nullptr;
        NoteWindowGone(obj);
        Access::PostNcDestroy(obj);
    }
    // Cleared so that the destructor does not look for a window that has just been freed.
    if (owned) owned->m_hWnd = nullptr;
}

}  // namespace

namespace platform::core {

void NoteWindowGone(CWnd* wnd) {
    if (g_app && g_app->m_pMainWnd == wnd) {
        // The main window's end ends the program's message loop, as in MFC.
        PostQuitMessage(0);
        g_app->m_pMainWnd = nullptr;
    }
    if (auto* view = dynamic_cast<CView*>(wnd)) {
        // Every frame that still points at this view is reset, because OnSize and the WM_SETFOCUS
        // default follow m_pActiveView and the view is about to delete itself.
        ForEachWindow([&](Window& w) {
            if (auto* frame = dynamic_cast<CFrameWnd*>(w.wnd); frame && frame->m_pActiveView == view)
                frame->m_pActiveView = nullptr;
        });
    }
}

// Builds the default window title and message box caption from the program path.
// "/games/bramble.exe" loses its directory, then the four-character ".exe" in any case, then gets
// a capital: "Bramble". Before AfxWinMain has stored the arguments the path is empty and the fixed
// name is returned.
std::string AppName() {
    const char* path = g_argc > 0 && g_argv && g_argv[0] ? g_argv[0] : "";
    std::string name = path;
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        // The cast matters: tolower is undefined for negative values, which a plain char can hold
        // for non-ASCII bytes.
        for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (ext == ".exe") name.resize(name.size() - 4);
    }
    if (!name.empty()) name[0] = static_cast<char>(toupper(static_cast<unsigned char>(name[0])));
    return name.empty() ? std::string("Bramwold") : name;
}

}  // namespace platform::core

// The whole tree hears WM_DESTROY before the first handle is freed, so handlers can still reach
// their parents and children. An unknown handle, or one already being destroyed, gives FALSE.
BOOL DestroyWindow(HWND hWnd) {
    Window* w = Find(hWnd);
    if (!w || w->destroying) return FALSE;
    SendDestroy(hWnd);
    FinishDestroy(hWnd);
    MarkPanelsDirty();
    return TRUE;
}

// ---- CException ---------------------------------------------------------------------

int CException::ReportError(UINT type, UINT messageId) {
    char text[256] = "";
    // Id 0 skips the lookup. The buffer starts empty, so text that is still empty afterwards
    // selects the general message.
    if (messageId) LoadString(nullptr, messageId, text, sizeof text);
    if (!text[0]) snprintf(text, sizeof text, "%s", "No error message is available.");
    return AfxMessageBox(text, type);
}

// ---- CWnd ---------------------------------------------------------------------------

CWnd::CWnd() { RegisterObject(this); }

CWnd::~CWnd() {
    // Unregistering comes first, so IsLiveObject stops vouching for the object while the rest of
    // the teardown runs.
    UnregisterObject(this);
    if (g_app && g_app->m_pMainWnd == this) g_app->m_pMainWnd = nullptr;
    if (Window* w = Find(m_hWnd)) {
        // The object goes before its window: the window lives on without it.
        if (w->wnd == this) w->wnd = nullptr;
        // With the record's object pointer cleared, FinishDestroy does not call PostNcDestroy on
        // an object already in its destructor. If destruction is under way, that call frees the
        // record itself.
        if (!w->destroying) ::DestroyWindow(m_hWnd);
    }
}

// Null means either an unknown handle or a window whose C++ object has already gone.
CWnd* CWnd::FromHandle(HWND hWnd) {
    Window* w = Find(hWnd);
    return w ? w->wnd : nullptr;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = AfxGetInstanceHandle();
    // A child carries its id in hMenu, as in Windows; it is unpacked into w.id below.
    cs.hMenu = (style & WS_CHILD) ? reinterpret_cast<void*>(static_cast<uintptr_t>(id)) : nullptr;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // PreCreateWindow may rewrite any field, so everything after it reads cs and not the
    // arguments. The child style is tested there too: a child without an existing parent window is
    // refused.
    if (!PreCreateWindow(cs)) return FALSE;
    if ((cs.style & WS_CHILD) && !Find(cs.hwndParent)) return FALSE;

    // The kind comes from the object's dynamic type, and DefWindowProc later picks its close,
    // focus and button behaviour by it. Other classes stay Generic.
    Kind kind = Kind::Generic;
    if (dynamic_cast<CFrameWnd*>(this)) kind = Kind::Frame;
    else if (dynamic_cast<CView*>(this)) kind = Kind::View;
    else if (dynamic_cast<CDialog*>(this)) kind = Kind::Dialog;
    Window& w = NewWindow(this, cs.hwndParent, kind);
    // From the first message on, only the handle is used. A handler may destroy the window, and a
    // frame or view then deletes itself, leaving both w and this invalid.
    HWND h = w.handle;
    w.rect = RECT{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    w.style = static_cast<DWORD>(cs.style);
    w.exStyle = cs.dwExStyle;
    w.text = cs.lpszName ? cs.lpszName : "";
    w.className = cs.lpszClass ? cs.lpszClass : "";
    w.id = (cs.style & WS_CHILD) ? static_cast<int>(reinterpret_cast<uintptr_t>(cs.hMenu)) : 0;
    // Showing waits until creation, size and move have been handled, so the window appears with
    // its children already in place.
    bool visible = (cs.style & WS_VISIBLE) != 0;

    if (Deliver(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        ::DestroyWindow(h);
        return FALSE;
    }
    // Creation can succeed by its return value and still leave no window, if the handler destroyed
    // it.
    if (!Find(h)) return FALSE;
    Deliver(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cs.cx, cs.cy));
    Deliver(h, WM_MOVE, 0, MAKELPARAM(cs.x, cs.y));
    if (visible) ::ShowWindow(h, SW_SHOW);
    return Find(h) ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::DestroyWindow() { return ::DestroyWindow(m_hWnd); }

// Handlers get the message first; default processing follows only when OnWndMsg reports it
// unhandled.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Repeats default processing with the message's original parameters, not with values a handler may
// have changed. Outside message handling there is no current message and the result is 0.
LRESULT CWnd::Default() {
    if (!m_pCurrentMsg) return 0;
    return DefWindowProc(m_pCurrentMsg->message, m_pCurrentMsg->wParam, m_pCurrentMsg->lParam);
}

// Unpacks the parameters and calls the matching virtual handler. TRUE means handled, with 0 as the
// result of handlers that return nothing; FALSE sends the message on to DefWindowProc.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    LRESULT r = 0;
    // The signed macros keep negative coordinates, such as a point left of the window. The point
    // has meaning only in the mouse cases.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    UINT flags = static_cast<UINT>(wParam);
    UINT rep = LOWORD(lParam), kf = HIWORD(lParam);
    switch (message) {
    case WM_CREATE: r = OnCreate(reinterpret_cast<CREATESTRUCT*>(lParam)); break;
    case WM_DESTROY: OnDestroy(); break;
    case WM_CLOSE: OnClose(); break;
    case WM_ERASEBKGND: r = OnEraseBkgnd(reinterpret_cast<HDC>(wParam)); break;
    case WM_PAINT: OnPaint(); break;
    case WM_MOVE: OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); break;
    case WM_SIZE: OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); break;
    case WM_SETCURSOR:
        r = OnSetCursor(FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_ACTIVATEAPP: OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); break;
    case WM_TIMER: OnTimer(wParam); break;
    case WM_SYSCOMMAND: OnSysCommand(static_cast<UINT>(wParam), lParam); break;
    case WM_COMMAND:
        // A command that OnCommand declines counts as unhandled, unlike the other cases, which
        // report TRUE once their handler has run.
        if (!OnCommand(wParam, lParam)) return FALSE;
        break;
    case WM_KEYDOWN: OnKeyDown(flags, rep, kf); break;
    case WM_KEYUP: OnKeyUp(flags, rep, kf); break;
    case WM_SYSKEYDOWN: OnSysKeyDown(flags, rep, kf); break;
    case WM_SYSKEYUP: OnSysKeyUp(flags, rep, kf); break;
    case WM_CHAR: OnChar(flags, rep, kf); break;
    case WM_MOUSEMOVE: OnMouseMove(flags, pt); break;
    case WM_LBUTTONDOWN: OnLButtonDown(flags, pt); break;
    case WM_LBUTTONUP: OnLButtonUp(flags, pt); break;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(flags, pt); break;
    case WM_RBUTTONDOWN: OnRButtonDown(flags, pt); break;
    case WM_RBUTTONUP: OnRButtonUp(flags, pt); break;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(flags, pt); break;
    default: return FALSE;
    }
    if (pResult) *pResult = r;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(m_hWnd);
    if (!w) return 0;
    // Kept in a local because the calls below can destroy the window and with it this object.
    HWND self = m_hWnd;
    switch (message) {
    case WM_CLOSE:
        // A dialog's close box is its Cancel; any other window is destroyed.
        if (w->kind == Kind::Dialog) {
            ::SendMessage(self, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return 0;
        }
        ::DestroyWindow(self);
        return 0;
    case WM_SYSCOMMAND:
        // Windows reserves the low four bits of the command, so they are masked off: 0xF063 still
        // matches SC_CLOSE, 0xF060.
        if ((wParam & 0xFFF0) == SC_CLOSE) ::SendMessage(self, WM_CLOSE, 0, 0);
        return 0;
    // Bit 29 says Alt is down and bit 30 that the key was already down, so holding Alt+F4 asks
    // once, not at every repeat.
    case WM_SYSKEYDOWN:
        // Alt+F4 asks the top-level window to close; F10 and Alt open no menu here.
        if (wParam == VK_F4 && (lParam & (1 << 29)) && !(lParam & (1 << 30)))
            ::SendMessage(TopLevel(self), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETCURSOR:
        // The parent is asked first, and TRUE from it ends the matter. The parent's own default
        // sets its cursor and returns FALSE, so the innermost window sets its cursor last and that
        // one stays.
        if (w->parent && Find(w->parent) && ::SendMessage(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR cursor = ClassCursor(w->className);
            ::SetCursor(cursor ? cursor : ::LoadCursor(nullptr, IDC_ARROW));
        }
        return FALSE;
    // A frame passes the focus on to its active view, so that keys reach the view.
    case WM_SETFOCUS:
        if (w->kind == Kind::Frame)
            if (auto* frame = dynamic_cast<CFrameWnd*>(this); frame && frame->m_pActiveView)
                ::SetFocus(frame->m_pActiveView->m_hWnd);
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        MarkPanelsDirty();
        return TRUE;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (w->kind == Kind::Button && w->enabled) {
            // The press is remembered on the record until release, so a release without an earlier
            // press here sends no click.
            w->pressed = true;
            MarkPanelsDirty();
        }
        return 0;
    case WM_LBUTTONUP:
        if (w->kind == Kind::Button && w->pressed) {
            w->pressed = false;
            MarkPanelsDirty();
            // The mouse point is relative to the button but rect is relative to the parent, hence
            // the shift. For a button spanning 100 to 150, a release at x = 60 becomes 160, which
            // lies outside and sends no BN_CLICKED.
            RECT r = w->rect;
            POINT pt{GET_X_LPARAM(lParam) + r.left, GET_Y_LPARAM(lParam) + r.top};
            if (w->enabled && PtInRect(&r, pt) && w->parent)
                ::SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(w->id, BN_CLICKED), reinterpret_cast<LPARAM>(self));
        }
        return 0;
    default: return 0;
    }
}

// These base handlers hand the message to default processing. An override that does not call its
// base, or Default, therefore suppresses that behaviour; an OnClose override can keep the window
// open this way.
void CWnd::OnClose() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
void CWnd::OnRButtonDblClk(UINT, POINT) { Default(); }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::ShowWindow(int nCmdShow) {
    // Minimising keeps the window shown, as an icon.
    if (platform::core::Window* w = platform::core::Find(m_hWnd)) {
        // Hiding leaves the minimised mark as it was; any other command except minimise clears it.
        if (nCmdShow == SW_MINIMIZE) w->style |= WS_MINIMIZE;
        else if (nCmdShow != SW_HIDE) w->style &= ~static_cast<DWORD>(WS_MINIMIZE);
    }
    return ::ShowWindow(m_hWnd, nCmdShow);
}
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

BOOL CWnd::IsWindowVisible() const {
    // One hidden ancestor makes the window count as hidden. Without a window the loop does not
    // run, and the last line returns FALSE.
    for (Window* w = Find(m_hWnd); w; w = Find(w->parent))
        if (!w->visible) return FALSE;
    return Find(m_hWnd) ? TRUE : FALSE;
}

uintptr_t CWnd::SetTimer(uintptr_t id, UINT elapse, TIMERPROC proc) { return ::SetTimer(m_hWnd, id, elapse, proc); }
BOOL CWnd::KillTimer(uintptr_t id) { return ::KillTimer(m_hWnd, id); }

void CWnd::SetWindowText(LPCSTR text) {
    if (Window* w = Find(m_hWnd)) {
        w->text = text ? text : "";
        MarkPanelsDirty();
    }
}

std::string CWnd::GetWindowText() const {
    Window* w = Find(m_hWnd);
    return w ? w->text : std::string();
}

CWnd* CWnd::GetParent() const {
    Window* w = Find(m_hWnd);
    return w ? FromHandle(w->parent) : nullptr;
}

// Searches direct children only and takes the first with this id. The result is also null when
// that child has no object.
CWnd* CWnd::GetDlgItem(int id) const {
    Window* w = Find(m_hWnd);
    if (!w) return nullptr;
    for (HWND c : w->children)
        if (Window* cw = Find(c); cw && cw->id == id) return cw->wnd;
    return nullptr;
}

int CWnd::GetDlgCtrlID() const {
    Window* w = Find(m_hWnd);
    return w ? w->id : 0;
}

void CWnd::GetClientRect(RECT* rect) const {
    Window* w = Find(m_hWnd);
    if (!rect) return;
    *rect = w ? RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top} : RECT{};
}

void CWnd::GetWindowRect(RECT* rect) const {
    if (rect) *rect = ScreenRect(m_hWnd);
}

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
    Window* w = Find(m_hWnd);
    if (!w) return;
    // Stored before the messages go out, so handlers that ask for the rectangle see the new one.
    // For a frame, WM_SIZE then leads through OnSize to the view's own MoveWindow.
    w->rect = RECT{x, y, x + width, y + height};
    HWND h = m_hWnd;
    Deliver(h, WM_MOVE, 0, MAKELPARAM(x, y));
    Deliver(h, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    MarkPanelsDirty();
}

void CWnd::EnableWindow(BOOL enable) {
    if (Window* w = Find(m_hWnd)) {
        w->enabled = enable != FALSE;
        MarkPanelsDirty();
    }
}

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
    // The local keeps the caption's characters alive for the whole call.
    std::string appName = AppName();
    return ::MessageBox(m_hWnd, text, caption ? caption : appName.c_str(), type);
}

HICON CWnd::SetIcon(HICON, BOOL) { return nullptr; }

// ---- View, frame, document template ------------------------------------------------------

CFrameWnd* CView::GetParentFrame() const {
    // The walk starts at the view's parent and returns the nearest frame above it.
    for (Window* w = Find(Find(m_hWnd) ? Find(m_hWnd)->parent : nullptr); w; w = Find(w->parent))
        if (auto* f = dynamic_cast<CFrameWnd*>(w->wnd)) return f;
    return nullptr;
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
    // A view's border is drawn as a client edge.
    if (cs.style & WS_BORDER) {
        cs.dwExStyle |= WS_EX_CLIENTEDGE;
        cs.style &= ~static_cast<LONG>(WS_BORDER);
    }
    return TRUE;
}

// Deleting here means a view must be created with new, and that pointers to it end with its
// window. The same holds for frames.
void CView::PostNcDestroy() { delete this; }

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs) {
    cs.dwExStyle |= WS_EX_CLIENTEDGE;
    return TRUE;
}

// The resource id is not used: the frame starts as 800 by 600 at the origin, titled with the
// program's name.
BOOL CFrameWnd::LoadFrame(UINT, DWORD style, CWnd* parent) {
    RECT r{0, 0, 800, 600};
    return CreateEx(0, nullptr, AppName().c_str(), style, r, parent, 0);
}

// Runs inside the frame's own WM_CREATE, so returning -1 makes CreateEx destroy the frame. A frame
// without a view factory is created empty.
int CFrameWnd::OnCreate(CREATESTRUCT* cs) {
    if (!m_viewFactory) return 0;
    CView* view = m_viewFactory();
    if (!view) return -1;
    // Set before Create, so the view's creation handlers can already reach the document.
    view->m_pDocument = m_pDocument;
    RECT r{0, 0, cs->cx, cs->cy};
    // A failure before the window exists leaves the view to be deleted here. If its WM_CREATE
    // failed, the view has already deleted itself, which the IsLiveObject test detects without
    // touching it.
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, kFirstPaneId)) {
        // A view that never got a window is not deleted by PostNcDestroy.
        if (IsLiveObject(view) && !view->m_hWnd) delete view;
        return -1;
    }
    SetActiveView(view);
    return 0;
}

void CFrameWnd::OnSize(UINT type, int cx, int cy) {
    // The view fills the whole client area. OnCreate has set the active view before the first
    // WM_SIZE arrives, so that message already lays it out.
    if (type != SIZE_MINIMIZED && m_pActiveView && Find(m_pActiveView->m_hWnd)) m_pActiveView->MoveWindow(0, 0, cx, cy);
}

void CFrameWnd::PostNcDestroy() { delete this; }

CSingleDocTemplate::CSingleDocTemplate(UINT resourceId, std::function<CDocument*()> doc,
                                       std::function<CFrameWnd*()> frame, std::function<CView*()> view)
    : m_nResourceId(resourceId), m_docFactory(std::move(doc)), m_frameFactory(std::move(frame)),
      m_viewFactory(std::move(view)) {}

CSingleDocTemplate::~CSingleDocTemplate() = default;

// The path is not used; a document is started with OnNewDocument whatever the name.
CDocument* CSingleDocTemplate::OpenDocumentFile(LPCSTR) {
    // The template owns the document, so a further call deletes the previous one and ends the life
    // of the pointer returned for it.
    m_doc.reset(m_docFactory ? m_docFactory() : new CDocument);
    if (!m_doc || !m_frameFactory) return nullptr;
    CFrameWnd* frame = m_frameFactory();
    if (!frame) return nullptr;
    // The frame needs both before LoadFrame, because its OnCreate builds the view during that
    // call.
    frame->m_viewFactory = m_viewFactory;
    frame->m_pDocument = m_doc.get();
    if (!frame->LoadFrame(m_nResourceId, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU)) {
        if (IsLiveObject(frame) && !frame->m_hWnd) delete frame;
        return nullptr;
    }
    if (!m_doc->OnNewDocument()) {
        frame->DestroyWindow();
        return nullptr;
    }
    CWinApp* app = AfxGetApp();
    // The first frame becomes the main window, whose end posts the quit message. Waiting until
    // OnNewDocument has succeeded keeps the DestroyWindow above from ending the program.
    if (app && !app->m_pMainWnd) app->m_pMainWnd = frame;
    CView* view = frame->GetActiveView();
    if (view) {
        // An exception from the first update is reported, but the document stays open and is still
        // returned.
        try {
            view->OnInitialUpdate();
        } catch (CException* e) {
            e->ReportError(MB_ICONEXCLAMATION);
            e->Delete();
        }
        // The update may have destroyed the view, so it is checked before it gets the focus.
        if (IsLiveObject(view) && Find(view->m_hWnd)) ::SetFocus(view->m_hWnd);
    }
    return m_doc.get();
}

// ---- Application -----------------------------------------------------------------------------

CWinApp::CWinApp() { g_app = this; }

CWinApp::~CWinApp() {
    if (g_app == this) g_app = nullptr;
}

// Asks for one more round after count 0 and none after count 1.
BOOL CWinApp::OnIdle(LONG count) { return count == 0 ? TRUE : FALSE; }

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    // Messages without a window are not filtered and go straight to dispatch.
    if (!pMsg || !pMsg->hwnd) return FALSE;
    HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    // The target window and its parents up to the main window see the message first.
    for (HWND h = pMsg->hwnd; h; h = Find(h) ? Find(h)->parent : nullptr) {
        CWnd* w = CWnd::FromHandle(h);
        if (w && w->PreTranslateMessage(pMsg)) return TRUE;
        if (h == stop) return FALSE;
    }
    // The walk from a separate top-level window does not pass the main window, so the main window
    // gets its look at the message here.
    if (m_pMainWnd && IsLiveObject(m_pMainWnd) && TopLevel(pMsg->hwnd) != stop)
        return m_pMainWnd->PreTranslateMessage(pMsg);
    return FALSE;
}

namespace {

// MFC's rule for what restarts idle processing: not a repeated mouse move.
bool IsIdleMessage(const MSG& m) {
    // Remembers the last mouse position: two moves to (5, 5) give true, then false, so a resting
    // pointer does not restart idle work.
    static POINT last{-1, -1};
    if (m.message == WM_MOUSEMOVE) {
        if (m.pt.x == last.x && m.pt.y == last.y) return false;
        last = m.pt;
        return true;
    }
    return m.message != WM_PAINT;
}

}  // namespace

// Alternates between idle rounds while the queue is empty and draining the queue. With the base
// OnIdle, counts 0 and 1 run, then GetMessage is called; a message that passes IsIdleMessage
// starts the count again at 0.
int CWinApp::Run() {
    bool idle = true;
    LONG idleCount = 0;
    MSG msg{};
    for (;;) {
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            bool more = false;
            try {
                // If OnIdle throws, more stays false, so idle work pauses until a later message
                // restarts it.
                more = OnIdle(idleCount++) != FALSE;
            } catch (CException* e) {
                e->ReportError(MB_ICONEXCLAMATION);
                e->Delete();
            }
            if (!more) idle = false;
            platform::core::WaitForIdleDue(more);
        }
        do {
            if (!::GetMessage(&msg, nullptr, 0, 0)) {
                // Stored before ExitInstance runs, so that ExitInstance can read it; its return
                // value is what Run returns.
                m_nExitCode = static_cast<int>(msg.wParam);
                return ExitInstance();
            }
            if (!PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            if (IsIdleMessage(msg)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
}

void CWinApp::AddDocTemplate(CSingleDocTemplate* tmpl) {
    if (tmpl) m_templates.emplace_back(tmpl);
}

// Takes the first argument that is not a switch as the file name and ignores later ones: "-w
// map.dat other" gives "map.dat". Without one, the caller's command stays unchanged.
void CWinApp::ParseCommandLine(CCommandLineInfo& info) {
    for (int i = 1; i < g_argc; ++i) {
        const char* a = g_argv[i];
        if (!a || a[0] == '-' || a[0] == '/') continue;
        if (info.m_strFileName.empty()) {
            info.m_strFileName = a;
            info.m_nShellCommand = CCommandLineInfo::FileOpen;
        }
    }
}

// FileNothing succeeds without opening anything. Otherwise the first template added does the work,
// and success also requires a main window.
BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info) {
    if (info.m_nShellCommand == CCommandLineInfo::FileNothing) return TRUE;
    if (m_templates.empty()) return FALSE;
    const char* path = info.m_nShellCommand == CCommandLineInfo::FileOpen ? info.m_strFileName.c_str() : nullptr;
    if (!m_templates.front()->OpenDocumentFile(path)) return FALSE;
    return m_pMainWnd ? TRUE : FALSE;
}

// Loads nothing: the handle is the id plus 0x10000, so id 0x80 gives 0x10080 and stays non-null
// for id 0.
HICON CWinApp::LoadIcon(UINT id) const { return reinterpret_cast<HICON>(static_cast<uintptr_t>(0x10000 + id)); }

CWinApp* AfxGetApp() { return g_app; }
CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }
HINSTANCE AfxGetInstanceHandle() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000)); }
int AfxGetArgc() { return g_argc; }
char** AfxGetArgv() { return g_argv; }

namespace {
int g_exitStatus = 0;
}  // namespace

void AfxSetExitStatus(int status) {
    // The first non-zero status is kept and zero clears it: 3 then 5 leaves 3, while 3, 0, 5
    // leaves 5.
    if (status == 0 || g_exitStatus == 0) g_exitStatus = status;
}

int AfxGetExitStatus() { return g_exitStatus; }

int AfxWinMain(int argc, char** argv) {
    g_argc = argc;
    g_argv = argv;
    platform::core::StartProgram();
    CWinApp* app = g_app;
    if (!app) {
        fprintf(stderr, "no application object\n");
        return -1;
    }
    // Arguments are joined with single spaces and no quoting, so the boundaries of an argument
    // containing spaces are lost here; AfxGetArgv keeps them.
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i] ? argv[i] : "";
    }
    app->m_cmdLine = line;
    // Points into m_cmdLine's own storage, so it must be set after that assignment and again if
    // the string changes.
    app->m_lpCmdLine = app->m_cmdLine.c_str();
    app->m_hInstance = AfxGetInstanceHandle();
    int code = 0;
    bool started = false;
    try {
        started = app->InitInstance() != FALSE;
    } catch (CException* e) {
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
    }
    // An InitInstance that returns FALSE or throws skips the message loop, but ExitInstance still
    // runs.
    code = started ? app->Run() : app->ExitInstance();
    // Windows still up at the end are destroyed so their objects are freed.
    std::vector<HWND> tops;
    // Handles are gathered first because destroying windows changes the set being walked. Children
    // go with their parents, so top-level windows are enough.
    ForEachWindow([&](Window& w) {
        if (!w.parent) tops.push_back(w.handle);
    });
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) ::DestroyWindow(*it);
    // A recorded non-zero status takes precedence over the code from Run or ExitInstance.
    return g_exitStatus != 0 ? g_exitStatus : code;
}
