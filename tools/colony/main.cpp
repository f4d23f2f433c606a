// colony: the colony mode in a window of its own. zarn has no way into the
// mode; this program is what starts it: the display and the file source first,
// then the scene, one frame every 41 ms, until the player leaves the kingdom.
//
//   colony [--data DIR] [--load FILE] [--view] [--clock MINUTES] [--share-cap N]
//
// --data      the game folder: its "colony" folder holds the meshes and textures, its
//             Bramwold.dat the mouse pointer (default: here)
// --load      a kingdom in the layout the server sends back, in place of the set-up dialog
// --view      view only: nothing is placed and nothing is sent
// --clock     the clock's start in minutes (night and the seasons follow it)
// --share-cap the bound of the four spending shares' sum
// The kingdom's messages go to ZARN_SERVER (host[:port], by default 127.0.0.1:7787);
// what the server sends is read by nothing. BRAMWOLD_SEED fixes the map.
#include "client/colony/ColonyTextures.h"
#include "client/colony/Economy.h"
#include "client/colony/Kingdom.h"
#include "client/colony/KingdomMsg.h"
#include "client/colony/KingdomPointer.h"
#include "client/colony/KingdomScene.h"
#include "client/colony/Panel.h"
#include "client/gfx/Display.h"
#include "client/net/MySocket.h"
#include "client/net/ServerAddress.h"
#include "client/res/FileSource.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "platform/Afx.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFrameMs = 41;
constexpr int kWidth = 800, kHeight = 600;
// A kingdom file: the state, the count and at most every handle's entry.
constexpr size_t kMaxKingdomFile = kReceivedEntriesAt + kReceivedEntrySize * 4096;

struct Options {
    std::string data = ".";
    std::string load;
    bool view = false;
    int clock = 0;
    bool shareCap = false;
    float shareCapValue = 0;
};

bool ParseInt(const char* text, long lo, long hi, long* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

bool ParseOptions(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        long n = 0;
        if (a == "--data" && v) {
            o->data = v;
            ++i;
        } else if (a == "--load" && v) {
            o->load = v;
            ++i;
        } else if (a == "--view") {
            o->view = true;
        } else if (a == "--clock" && ParseInt(v, 0, INT_MAX / 2, &n)) {
            o->clock = static_cast<int>(n);
            ++i;
        } else if (a == "--share-cap" && ParseInt(v, 1, 1000000, &n)) {
            o->shareCap = true;
            o->shareCapValue = static_cast<float>(n);
            ++i;
        } else {
            std::fprintf(stderr,
                         "usage: colony [--data DIR] [--load FILE] [--view] [--clock MINUTES] [--share-cap N]\n");
            return false;
        }
    }
    return true;
}

bool ReadKingdomFile(const std::string& path, std::vector<BYTE>* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out->assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad() && out->size() <= kMaxKingdomFile;
}

class CColonyWnd : public CFrameWnd {
public:
    explicit CColonyWnd(const Options& options) : m_options(options) {}

    // The display, the files, the connection and the scene; false when the
    // display cannot start or the kingdom file cannot be loaded.
    bool Start();
    // One frame when 41 ms have passed; false once the player has left.
    bool Step();
    void Stop();

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.x = cs.y = 0;
        cs.cx = kWidth;
        cs.cy = kHeight;
        cs.style = WS_POPUP;
        return CFrameWnd::PreCreateWindow(cs);
    }
    int OnCreate(CREATESTRUCT*) override { return 0; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // A key held as the chat line takes the focus would stay down for ever.
        if (message == WM_KILLFOCUS || (message == WM_ACTIVATEAPP && !wParam))
            std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    // The scene draws the game's own pointer once it has loaded: the system's stays
    // hidden over it. Without the game's, the system's arrow is left to aim with.
    BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) override
    {
        if (m_pScene && m_pScene->GetPointer().IsLoaded() && m_pDisplay && m_pDisplay->OnSetCursor())
            return TRUE;
        return CFrameWnd::OnSetCursor(wnd, hitTest, message);
    }
    void OnKeyDown(UINT, UINT, UINT flags) override { SetKey(flags, 1); }
    void OnKeyUp(UINT, UINT, UINT flags) override { SetKey(flags, 0); }
    void OnMouseMove(UINT, POINT pt) override
    {
        if (m_pScene)
            m_pScene->SetMouse(pt.x, pt.y);
    }
    void OnLButtonDown(UINT, POINT pt) override
    {
        OnMouseMove(0, pt);
        SetClickPending(true);
    }
    void OnRButtonDown(UINT, POINT pt) override
    {
        OnMouseMove(0, pt);
        SetClickPending(false);
    }
    void OnLButtonDblClk(UINT, POINT pt) override
    {
        OnMouseMove(0, pt);
        SetClickPending(true);
        SetDoubleClickPending(true);
    }
    void OnDestroy() override
    {
        Stop();
        PostQuitMessage(0);
    }

private:
    static void SetKey(UINT flags, int down)
    {
        const UINT scan = flags & 0xFF;
        if (scan < 128)
            g_anKeyDown[scan] = down;
    }
    // The game's mouse pointer over the scene; false when it did not load.
    bool LoadPointer();
    void DrainSocket();

    Options m_options;
    std::unique_ptr<CDisplay> m_pDisplay;
    std::unique_ptr<ZFileFolder> m_pFiles;
    std::unique_ptr<CMySocket> m_pSocket;
    std::unique_ptr<CKingdomScene> m_pScene;
    DWORD m_dwLastFrame = 0;
};

bool CColonyWnd::Start()
{
    m_pDisplay = std::make_unique<CDisplay>();
    m_pDisplay->Create(m_hWnd, kWidth, kHeight, false, nullptr);
    if (!m_pDisplay->IsReady()) {
        std::fprintf(stderr, "colony: the display cannot start\n");
        return false;
    }
    m_pDisplay->SetFont(12);
    g_pKingdomDisplay = m_pDisplay.get();
    const std::string folder = m_options.data + "/colony";
    m_pFiles = std::make_unique<ZFileFolder>(m_hWnd, folder.c_str());
    g_pKingdomFileSource = m_pFiles.get();

    if (StartWinsock() > 0) {
        const ServerAddress address = GetMainServerAddress();
        m_pSocket = std::make_unique<CMySocket>(this, INVALID_SOCKET);
        m_pSocket->Connect(address.host.c_str(), address.port);
        g_pKingdomSocket = m_pSocket.get();
    }

    std::vector<BYTE> loaded;
    if (!m_options.load.empty() && !ReadKingdomFile(m_options.load, &loaded)) {
        std::fprintf(stderr, "colony: cannot read the kingdom %s\n", m_options.load.c_str());
        return false;
    }
    m_pScene = std::make_unique<CKingdomScene>(m_options.load.empty());
    m_pScene->SetUp();
    // From the first frame on only the game's pointer shows, as in the client (a
    // message box brings the system's back while it is up). Without the game's the
    // system's stays: the set-up dialog and the scene are played with the mouse.
    if (LoadPointer())
        ShowCursor(FALSE);
    // The cap bounds the shares a loaded kingdom brings, so it comes first.
    if (m_options.shareCap)
        g_KingdomPolicy.shareCap = m_options.shareCapValue;
    if (!m_options.load.empty()) {
        if (!m_pScene->GetKingdom().LoadKingdomState(loaded.data(), loaded.size())) {
            std::fprintf(stderr, "colony: %s holds no kingdom\n", m_options.load.c_str());
            return false;
        }
        m_pScene->StartLoaded();
    }
    // The options go over what a loaded kingdom brought.
    if (m_options.view)
        g_KingdomPolicy.viewOnly = 1;
    m_pScene->SetClock(m_options.clock, timeGetTime());
    g_hGameWindow = m_hWnd;
    // The chat line's control: hidden, the scene draws its text.
    g_hChatEdit = CreateEditControl(m_hWnd, kChatLineX, kChatLineY, 0, 0, 1);
    if (g_hChatEdit)
        g_pfnChatEditPrevProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(g_hChatEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ChatEditProc)));
    m_dwLastFrame = timeGetTime() - kFrameMs;
    return true;
}

bool CColonyWnd::LoadPointer()
{
    // The game's pointer pictures come from its archive, which stands in the game
    // folder; they become quads on the game's display, here the kingdom's.
    g_pDisplay = m_pDisplay.get();
    const std::string archive = m_options.data + "/Bramwold.dat";
    // Only a folder without an archive falls back to the one beside the program; a
    // damaged one is the player's to mend, so it is named.
    const int opened = OpenResArchiveIn(m_options.data);
    if (opened == kResArchiveDamaged) {
        std::fprintf(stderr, "colony: %s is damaged or unreadable: no mouse pointer\n", archive.c_str());
        return false;
    }
    if (opened != 0 && OpenResArchive() != 0) {
        std::fprintf(stderr, "colony: no Bramwold.dat in %s: no mouse pointer\n", m_options.data.c_str());
        return false;
    }
    switch (m_pScene->GetPointer().Load()) {
    case CKingdomPointer::LoadResult::loaded:
        return true;
    case CKingdomPointer::LoadResult::absent:
        std::fprintf(stderr, "colony: the archive holds no %s: no mouse pointer\n", CKingdomPointer::kPictures);
        return false;
    case CKingdomPointer::LoadResult::damaged:
        std::fprintf(stderr, "colony: %s in %s is damaged or unreadable: no mouse pointer\n",
                     CKingdomPointer::kPictures, opened == 0 ? archive.c_str() : "Bramwold.dat");
        return false;
    }
    return false;
}

void CColonyWnd::DrainSocket()
{
    if (!m_pSocket)
        return;
    BYTE buffer[4096];
    for (;;) {
        int count = sizeof(buffer);
        if (m_pSocket->Receive(buffer, &count) <= 0 || count <= 0)
            break;
    }
}

bool CColonyWnd::Step()
{
    if (!m_pScene)
        return false;
    const DWORD now = timeGetTime();
    if (now - m_dwLastFrame < kFrameMs) {
        // The pump sleeps until the frame is due or a message comes.
        platform::SetIdleWaitUntil(m_dwLastFrame + kFrameMs);
        return true;
    }
    m_dwLastFrame = now;
    DrainSocket();
    return m_pScene->Frame() != 0;
}

void CColonyWnd::Stop()
{
    // The scene and its kingdom go before the display they draw on.
    m_pScene.reset();
    g_hGameWindow = nullptr;
    g_hChatEdit = nullptr;
    g_pfnChatEditPrevProc = nullptr;
    g_pKingdomSocket = nullptr;
    if (m_pSocket)
        m_pSocket->Close();
    m_pSocket.reset();
    g_pKingdomFileSource = nullptr;
    m_pFiles.reset();
    g_pKingdomDisplay = nullptr;
    m_pDisplay.reset();
}

class CColonyApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        Options options;
        if (!ParseOptions(AfxGetArgc(), AfxGetArgv(), &options)) {
            m_nExitCode = 2;
            return FALSE;
        }
        auto* wnd = new CColonyWnd(options);
        if (!wnd->CreateEx(0, nullptr, "colony", WS_POPUP, RECT{0, 0, kWidth, kHeight}, nullptr, 0)) {
            delete wnd;
            m_nExitCode = 1;
            return FALSE;
        }
        m_pMainWnd = wnd;
        wnd->ShowWindow(SW_SHOW);
        wnd->UpdateWindow();
        if (!wnd->Start()) {
            wnd->DestroyWindow();
            m_nExitCode = 1;
            return FALSE;
        }
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        auto* wnd = dynamic_cast<CColonyWnd*>(m_pMainWnd);
        if (wnd && !wnd->Step()) {
            m_pMainWnd = nullptr;
            wnd->DestroyWindow();
            return FALSE;
        }
        CWinApp::OnIdle(count);
        return wnd != nullptr;
    }
};

CColonyApp theApp;

}  // namespace

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
