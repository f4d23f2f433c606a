// The process's one message queue, its windows and timers. Windows' retrieval
// order is kept: posted messages first (FIFO), then WM_QUIT, then input, then
// WM_TIMER, which is only made when nothing else is waiting.
#include "platform/Backend.h"
#include "platform/Core.h"
#include "platform/Headless.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::core {
namespace {

// Handles are never reused, so a stale handle stays invalid.
uintptr_t g_nextHandle = 0x1000;
// Kept for the whole life of the process: window objects may be destroyed by
// static destructors after everything else here.
std::map<uintptr_t, std::unique_ptr<Window>>& Windows() {
    static auto* windows = new std::map<uintptr_t, std::unique_ptr<Window>>;
    return *windows;
}
std::unordered_set<const CWnd*>& Objects() {
    static auto* objects = new std::unordered_set<const CWnd*>;
    return *objects;
}

// Shared with other threads (PostMessage): the queue and the set of live handles.
std::mutex g_queueMutex;
std::condition_variable g_queueWake;
uint64_t g_wakeCount = 0;
std::deque<MSG> g_posted;
std::deque<MSG> g_input;
std::unordered_set<uintptr_t>& Live() {
    static auto* live = new std::unordered_set<uintptr_t>;
    return *live;
}
bool g_quit = false;
int g_quitCode = 0;

struct Timer {
    HWND hWnd;
    uintptr_t id;
    UINT elapse;
    TIMERPROC proc;
    DWORD last;
};
std::vector<Timer> g_timers;
uintptr_t g_nextThreadTimer = 0x7000;

HWND g_focus = nullptr;
// Posts from other threads must wake a pump that waits in SDL.
const std::thread::id g_mainThread = std::this_thread::get_id();
// The registered window classes, with the cursor each names (null for none).
std::map<std::string, HCURSOR> g_classes;
std::vector<IPumpSource*> g_sources;
bool g_polling = false;
// Looks that may still take a posted message without polling the sources: the
// rest of the pass through the queue that began at their last poll.
size_t g_passLeft = 0;
// Kept between calls: the pump looks at its sources for nearly every message.
std::vector<IPumpSource*> g_polled;
std::vector<platform::PumpWait> g_waits;
std::vector<pollfd> g_pollfds;
// The longest a GetMessage wait lasts on the real clock: everything that ends a
// wait early (posts, input, descriptors, timers, the events file) is waited on,
// so this only bounds a wake-up that nothing announced.
constexpr DWORD kLongestWaitMs = 100;
// When the idle handler next needs to run (SetIdleWaitUntil), for the next wait.
bool g_idleDueSet = false;
DWORD g_idleDue = 0;

// Written by posts from other threads, so that a wait on descriptors ends.
int WakeFd() {
    static const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

uintptr_t Key(HWND h) { return reinterpret_cast<uintptr_t>(h); }


bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
    if (!InRange(m.message, lo, hi)) return false;
    if (!filter) return true;
    return m.hwnd == filter || IsDescendant(m.hwnd, filter);
}

void Stamp(MSG& m) {
    m.time = Now();
    m.pt = CursorPos();
}

// Takes the first matching message of a queue; messages of windows that are
// gone meanwhile are dropped. Called with g_queueMutex held.
bool TakeFrom(std::deque<MSG>& q, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    for (auto it = q.begin(); it != q.end();) {
        if (it->hwnd && !Live().count(Key(it->hwnd))) {
            it = q.erase(it);
            continue;
        }
        if (Matches(*it, filter, lo, hi)) {
            *out = *it;
            if (remove) q.erase(it);
            return true;
        }
        ++it;
    }
    return false;
}

bool RetrievePosted(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return TakeFrom(g_posted, out, filter, lo, hi, remove);
}

// startPass: the sources were just polled, and a pass through what is queued
// now begins (less the message this look takes).
bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, bool startPass = false) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (startPass) g_passLeft = g_posted.empty() ? 0 : g_posted.size() - 1;
        if (TakeFrom(g_posted, out, filter, lo, hi, remove)) return true;
        if (g_quit && InRange(WM_QUIT, lo, hi)) {
            *out = MSG{};
            out->message = WM_QUIT;
            out->wParam = static_cast<WPARAM>(g_quitCode);
            Stamp(*out);
            if (remove) g_quit = false;
            return true;
        }
        if (TakeFrom(g_input, out, filter, lo, hi, remove)) {
            if (remove) NoteRetrieved(*out);
            return true;
        }
    }
    if (!InRange(WM_TIMER, lo, hi)) return false;
    DWORD now = Now();
    for (Timer& t : g_timers) {
        if (now - t.last < t.elapse) continue;
        if (filter && t.hWnd != filter && !IsDescendant(t.hWnd, filter)) continue;
        *out = MSG{};
        out->hwnd = t.hWnd;
        out->message = WM_TIMER;
        out->wParam = t.id;
        out->lParam = reinterpret_cast<LPARAM>(t.proc);
        Stamp(*out);
        if (remove) t.last = now;
        return true;
    }
    return false;
}

// How long the pump may wait before a timer is due.
DWORD NextTimerWait(DWORD cap) {
    if (g_timers.empty()) return cap;
    DWORD now = Now();
    DWORD wait = cap;
    for (const Timer& t : g_timers) {
        DWORD passed = now - t.last;
        DWORD left = passed >= t.elapse ? 0 : t.elapse - passed;
        wait = std::min(wait, left);
    }
    return wait;
}

void DrainWake() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(WakeFd(), &count, sizeof count);
}

// A post ends a wait on the queue's condition; from another thread it must also
// end a wait of the pump on the window system or on descriptors.
void WakeAfterPost() {
    g_queueWake.notify_all();
    if (std::this_thread::get_id() != g_mainThread) platform::WakePump();
}

// The sources' descriptors as poll wants them, after the first `first` entries.
void SourcePollFds(std::vector<pollfd>& fds, size_t first) {
    fds.resize(first);
    for (const platform::PumpWait& w : g_waits) {
        short events = static_cast<short>((w.read ? POLLIN | POLLPRI | POLLRDHUP : 0) | (w.write ? POLLOUT : 0));
        fds.push_back(pollfd{w.fd, events, 0});
    }
}

// Waits at most ms on the wake descriptor, the window system's connection
// (where there is one to poll) and the sources' descriptors.
void WaitOnDescriptors(DWORD ms, int windowFd = -1) {
    g_pollfds.assign(1, pollfd{WakeFd(), POLLIN, 0});
    if (windowFd >= 0) g_pollfds.push_back(pollfd{windowFd, POLLIN, 0});
    SourcePollFds(g_pollfds, g_pollfds.size());
    int rc = ::poll(g_pollfds.data(), g_pollfds.size(), static_cast<int>(ms));
    if (rc > 0 && (g_pollfds[0].revents & POLLIN)) DrainWake();
}

// Where the window system's input is not on a descriptor the pump can poll
// (SDL's other video drivers), the pump waits in SDL, and this thread watches
// the sources' descriptors meanwhile, ending SDL's wait when one is ready.
class DescriptorWatch {
public:
    DescriptorWatch() : m_stop(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    bool Usable() const { return m_stop >= 0; }

    // Waits at most ms for SDL input, a post or one of the descriptors.
    void WaitWithWindow(DWORD ms) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_fds.assign(1, pollfd{m_stop, POLLIN, 0});
            SourcePollFds(m_fds, 1);
            m_armed = true;
            if (!m_started) {
                m_started = true;
                std::thread([this] { Loop(); }).detach();
            }
        }
        m_cv.notify_all();
        WaitInput(ms);
        // The watch lets go of the descriptors before the program may close them.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_stop, &one, sizeof one);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_armed; });
        uint64_t count = 0;
        n = ::read(m_stop, &count, sizeof count);
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [this] { return m_armed; });
            std::vector<pollfd> fds = m_fds;
            lock.unlock();
            int rc = 0;
            do {
                rc = ::poll(fds.data(), fds.size(), -1);
            } while (rc < 0 && errno == EINTR);
            bool stopped = rc <= 0 || (fds[0].revents & POLLIN);
            if (!stopped) platform::WakePump();
            lock.lock();
            m_armed = false;
            m_cv.notify_all();
        }
    }

    const int m_stop;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<pollfd> m_fds;
    bool m_armed = false;
    bool m_started = false;
};

DescriptorWatch& Watch() {
    // Never destroyed: its thread outlives the statics.
    static auto* watch = new DescriptorWatch;
    return *watch;
}

// Waits until something may be retrievable: a source's descriptor, a post from
// another thread, input, or at most ms (a timer, the events file).
void WaitForWork(DWORD ms) {
    if (ms == 0) return;
    // Inside a source's poll (a nested loop) the sources' state is half looked at.
    if (!g_polling && WakeFd() >= 0) {
        g_waits.clear();
        for (IPumpSource* s : g_sources) s->AddWaits(g_waits);
        // Without SDL's video there is no window input: the descriptors say it all.
        if (platform::IsHeadless() || !SDL_WasInit(SDL_INIT_VIDEO)) {
            WaitOnDescriptors(ms);
            return;
        }
        // An X connection is one more descriptor: no thread hands the wait over.
        if (const int fd = WindowSystemFdToPoll(); fd >= 0) {
            WaitOnDescriptors(ms, fd);
            return;
        }
        if (!g_waits.empty() && Watch().Usable()) {
            Watch().WaitWithWindow(ms);
            return;
        }
    }
    WaitInput(ms);
}


}  // namespace

Window* Find(HWND hWnd) {
    if (!hWnd) return nullptr;
    auto it = Windows().find(Key(hWnd));
    return it == Windows().end() ? nullptr : it->second.get();
}

Window& NewWindow(CWnd* wnd, HWND parent, Kind kind) {
    auto rec = std::make_unique<Window>();
    rec->handle = reinterpret_cast<HWND>(g_nextHandle);
    g_nextHandle += 4;
    rec->wnd = wnd;
    rec->parent = parent;
    rec->kind = kind;
    Window& w = *rec;
    Windows()[Key(w.handle)] = std::move(rec);
    if (Window* p = Find(parent)) p->children.push_back(w.handle);
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        Live().insert(Key(w.handle));
    }
    if (wnd) wnd->m_hWnd = w.handle;
    return w;
}

void ForgetWindow(HWND hWnd) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        Live().erase(Key(hWnd));
    }
    if (g_focus == hWnd) g_focus = nullptr;
    Windows().erase(Key(hWnd));
}

void RegisterObject(const CWnd* w) { Objects().insert(w); }
void UnregisterObject(const CWnd* w) { Objects().erase(w); }
bool IsLiveObject(const CWnd* w) { return Objects().count(w) != 0; }

namespace {

LRESULT DeliverTo(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, DWORD time) {
    if (!w || !w->wnd) return 0;
    CWnd* obj = w->wnd;
    MSG current{w->handle, msg, wParam, lParam, time, CursorPos()};
    const MSG* saved = Access::Current(obj);
    Access::SetCurrent(obj, &current);
    LRESULT result = 0;
    try {
        result = obj->WindowProc(msg, wParam, lParam);
    } catch (CException* e) {
        // A handler's exception ends that message only, as MFC's window procedure does.
        e->ReportError(MB_ICONEXCLAMATION);
        e->Delete();
        result = msg == WM_CREATE ? -1 : 0;
    }
    if (IsLiveObject(obj)) Access::SetCurrent(obj, saved);
    return result;
}

}  // namespace

LRESULT Deliver(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hWnd);
    return w ? DeliverTo(w, msg, wParam, lParam, Now()) : 0;
}

RECT ScreenRect(HWND hWnd) {
    RECT r{};
    Window* w = Find(hWnd);
    if (!w) return r;
    r = w->rect;
    for (Window* p = Find(w->parent); p; p = Find(p->parent)) {
        r.left += p->rect.left;
        r.right += p->rect.left;
        r.top += p->rect.top;
        r.bottom += p->rect.top;
    }
    return r;
}

HWND TopLevel(HWND hWnd) {
    Window* w = Find(hWnd);
    while (w && w->parent && Find(w->parent)) w = Find(w->parent);
    return w ? w->handle : nullptr;
}

bool IsDescendant(HWND child, HWND ancestor) {
    Window* w = Find(child);
    while (w) {
        if (w->parent == ancestor) return ancestor != nullptr;
        w = Find(w->parent);
    }
    return false;
}

void ForEachWindow(const std::function<void(Window&)>& fn) {
    std::vector<HWND> handles;
    for (auto& [k, w] : Windows()) handles.push_back(w->handle);
    for (HWND h : handles)
        if (Window* w = Find(h)) fn(*w);
}

void PostInput(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) return;
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (!Live().count(Key(hWnd))) return;
        // Windows keeps only the newest mouse move when the program is behind.
        if (msg == WM_MOUSEMOVE && !g_input.empty() && g_input.back().message == WM_MOUSEMOVE &&
            g_input.back().hwnd == hWnd) {
            g_input.back().wParam = wParam;
            g_input.back().lParam = lParam;
            return;
        }
        MSG m{hWnd, msg, wParam, lParam, 0, {}};
        Stamp(m);
        g_input.push_back(m);
    }
}

void KillTimersOf(HWND hWnd) {
    g_timers.erase(std::remove_if(g_timers.begin(), g_timers.end(), [&](const Timer& t) { return t.hWnd == hWnd; }),
                   g_timers.end());
}

namespace {

// Feeds the events file and SDL's events, and polls the sources unless told to
// leave them; false when it could not poll them (a source's poll is under way).
bool LookAtInput(bool sources) {
    if (g_polling) return false;
    g_polling = true;
    FeedDueEvents();
    if (sources) {
        // A source may remove itself or another while it polls.
        g_polled = g_sources;
        for (IPumpSource* s : g_polled)
            if (std::find(g_sources.begin(), g_sources.end(), s) != g_sources.end()) s->Poll();
    }
    PollSdl();
    g_polling = false;
    return true;
}

// Takes the next message in Windows' order. The sources are polled when no
// posted message matches and once per pass through the queue; within a pass
// only a posted message is taken without them.
bool Take(MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
    if (g_passLeft > 0 && !g_polling) {
        --g_passLeft;
        LookAtInput(false);
        if (RetrievePosted(out, filter, lo, hi, remove)) return true;
        g_passLeft = 0;
    }
    bool polled = LookAtInput(true);
    return Retrieve(out, filter, lo, hi, remove, polled);
}

}  // namespace

void PollInput() { LookAtInput(true); }

// Waits for a post from another thread, at most ms (the SDL wait is in Sdl.cpp).
void WaitForPost(DWORD ms) {
    std::unique_lock<std::mutex> lock(g_queueMutex);
    uint64_t seen = g_wakeCount;
    if (!g_posted.empty() || !g_input.empty() || g_quit) return;
    g_queueWake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_wakeCount != seen; });
}

bool InputQueueEmpty() {
    std::lock_guard<std::mutex> lock(g_queueMutex);
    return g_input.empty();
}

void ResetMessages() {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_posted.clear();
        g_input.clear();
        Live().clear();
        g_quit = false;
        g_quitCode = 0;
    }
    g_passLeft = 0;
    g_idleDueSet = false;
    DrainWake();
    // Objects are not deleted here: tests own them.
    for (auto& [k, w] : Windows()) {
        if (w->wnd && IsLiveObject(w->wnd)) w->wnd->m_hWnd = nullptr;
        if (w->ownedWnd) w->ownedWnd->m_hWnd = nullptr;
    }
    Windows().clear();
    g_timers.clear();
    g_focus = nullptr;
    g_classes.clear();
}

HCURSOR ClassCursor(const std::string& className) {
    auto it = g_classes.find(className);
    return it == g_classes.end() ? nullptr : it->second;
}

// Windows asks the window under the mouse for its cursor as it hands out each
// mouse message.
void AfterRetrieve(const MSG& m) {
    if (m.message >= WM_MOUSEMOVE && m.message <= WM_RBUTTONDBLCLK && Find(m.hwnd))
        Deliver(m.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m.hwnd), MAKELPARAM(HTCLIENT, m.message));
}

}  // namespace platform::core

using namespace platform::core;

// ---- Win32 ---------------------------------------------------------------------

BOOL PostMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        if (hWnd && !Live().count(Key(hWnd))) return FALSE;
        MSG m{hWnd, msg, wParam, lParam, Now(), {}};
        g_posted.push_back(m);
        ++g_wakeCount;
    }
    WakeAfterPost();
    return TRUE;
}

LRESULT SendMessage(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!Find(hWnd)) return 0;
    return Deliver(hWnd, msg, wParam, lParam);
}

void PostQuitMessage(int nExitCode) {
    {
        std::lock_guard<std::mutex> lock(g_queueMutex);
        g_quit = true;
        g_quitCode = nExitCode;
        ++g_wakeCount;
    }
    WakeAfterPost();
}

BOOL PeekMessage(MSG* pMsg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
    MSG m{};
    if (!Take(&m, hWnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)) return FALSE;
    if (removeMsg & PM_REMOVE) AfterRetrieve(m);
    if (pMsg) *pMsg = m;
    return TRUE;
}

BOOL GetMessage(MSG* pMsg, HWND hWnd, UINT filterMin, UINT filterMax) {
    MSG m{};
    for (;;) {
        if (Take(&m, hWnd, filterMin, filterMax, true)) {
            AfterRetrieve(m);
            break;
        }
        // Posts, input, ready sockets, a timer and the events file end the wait. A
        // test that moves the clock by hand gets short waits, never a long one.
        DWORD cap = kLongestWaitMs;
        if (UsesTestClock()) {
            bool busy = std::any_of(g_sources.begin(), g_sources.end(),
                                    [](const platform::IPumpSource* s) { return s->IsBusy(); });
            cap = busy ? 1 : 5;
        }
        WaitForWork(NextTimerWait(NextEventWait(cap)));
    }
    if (pMsg) *pMsg = m;
    return m.message != WM_QUIT;
}

LRESULT DispatchMessage(const MSG* pMsg) {
    if (!pMsg) return 0;
    if (pMsg->message == WM_TIMER && pMsg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(pMsg->lParam);
        if (!pMsg->hwnd || Find(pMsg->hwnd)) proc(pMsg->hwnd, WM_TIMER, pMsg->wParam, pMsg->time);
        return 0;
    }
    if (!pMsg->hwnd) return 0;
    // The handler sees the message as it was queued, with its time.
    return DeliverTo(Find(pMsg->hwnd), pMsg->message, pMsg->wParam, pMsg->lParam, pMsg->time);
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    Window* w = Find(hWnd);
    if (!w) return FALSE;
    BOOL was = w->visible ? TRUE : FALSE;
    w->visible = nCmdShow != SW_HIDE;
    if (w->visible && !w->parent) NoteTopLevelShown(hWnd);
    MarkPanelsDirty();
    return was;
}

BOOL UpdateWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

HWND GetFocus() { return Find(g_focus) ? g_focus : nullptr; }

HWND SetFocus(HWND hWnd) {
    HWND old = GetFocus();
    if (hWnd && !Find(hWnd)) return nullptr;
    if (old == hWnd) return old;
    g_focus = hWnd;
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    if (hWnd && g_focus == hWnd) SendMessage(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

uintptr_t SetTimer(HWND hWnd, uintptr_t nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
    if (hWnd && !Find(hWnd)) return 0;
    if (uElapse < 10) uElapse = 10;  // Windows' smallest period
    if (!hWnd) {
        auto it = std::find_if(g_timers.begin(), g_timers.end(),
                               [&](const Timer& t) { return !t.hWnd && t.id == nIDEvent && nIDEvent; });
        if (it == g_timers.end()) {
            nIDEvent = ++g_nextThreadTimer;
            g_timers.push_back(Timer{nullptr, nIDEvent, uElapse, lpTimerFunc, Now()});
        } else {
            *it = Timer{nullptr, nIDEvent, uElapse, lpTimerFunc, Now()};
        }
        return nIDEvent;
    }
    for (Timer& t : g_timers)
        if (t.hWnd == hWnd && t.id == nIDEvent) {
            t = Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, Now()};
            return nIDEvent ? nIDEvent : 1;
        }
    g_timers.push_back(Timer{hWnd, nIDEvent, uElapse, lpTimerFunc, Now()});
    return nIDEvent ? nIDEvent : 1;
}

BOOL KillTimer(HWND hWnd, uintptr_t nIDEvent) {
    auto it = std::find_if(g_timers.begin(), g_timers.end(),
                           [&](const Timer& t) { return t.hWnd == hWnd && t.id == nIDEvent; });
    if (it == g_timers.end()) return FALSE;
    g_timers.erase(it);
    return TRUE;
}

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) return FALSE;
    return g_classes.emplace(wc->lpszClassName, wc->hCursor).second ? TRUE : FALSE;
}

namespace platform {

void AddPumpSource(IPumpSource* source) {
    if (source && std::find(core::g_sources.begin(), core::g_sources.end(), source) == core::g_sources.end())
        core::g_sources.push_back(source);
    core::g_passLeft = 0;
}

void RemovePumpSource(IPumpSource* source) {
    core::g_sources.erase(std::remove(core::g_sources.begin(), core::g_sources.end(), source), core::g_sources.end());
}

void NoteSourceChanged() { core::g_passLeft = 0; }

void SetIdleWaitUntil(DWORD when) {
    core::g_idleDue = when;
    core::g_idleDueSet = true;
}

}  // namespace platform

namespace platform::core {

void WakeDescriptorWait() {
    int fd = WakeFd();
    if (fd < 0) return;
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void WaitForIdleDue(bool wanted) {
    bool set = g_idleDueSet;
    g_idleDueSet = false;
    if (!wanted || !set || UsesTestClock() || g_polling) return;
    int32_t left = static_cast<int32_t>(g_idleDue - Now());
    if (left <= 0) return;
    // The wait needs the sources just polled and nothing queued.
    if (::PeekMessage(nullptr, nullptr, 0, 0, PM_NOREMOVE)) return;
    WaitForWork(NextTimerWait(NextEventWait(static_cast<DWORD>(left))));
}

}  // namespace platform::core
