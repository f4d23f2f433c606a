// One in-game interface frame (HUD, the chat main window with 28 coloured lines,
// the wanted window and a stand-in window open, the message line and five ticker
// lines) against the same sprite and bar draws replayed straight through the
// blitters; and the allocations of the frame, which should be none.
#include "client/gfx/GameScreen.h"
#include "client/gfx/SlrSprite.h"
#include "client/ingame/ChatWindows.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/NoticeTicker.h"
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "tools/mksample/GameUiSample.h"
#include "updater/archive/ResFileMgr.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<long> s_allocations{0};
}  // namespace

// Every allocation of the program is counted, so the frame's own show.
namespace {
void* CountedAlloc(std::size_t size)
{
    ++s_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
}  // namespace
void* operator new(std::size_t size) { return CountedAlloc(size); }
void* operator new[](std::size_t size) { return CountedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    ++s_allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    ++s_allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// The interface over the sample's window pictures, in an archive of a fresh current folder.
class SampleInterface {
public:
    SampleInterface()
    {
        char tmpl[] = "/tmp/bench-ingame-XXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
        CResFileMgr mgr;
        if (!mgr.CreateArchive("Bramwold.dat")) std::abort();
        std::vector<sample::SampleMember> members;
        sample::AddGameUiMembers(members);
        for (const sample::SampleMember& m : members) {
            const auto bytes = m.make();
            if (!mgr.AddEntry(bytes.data(), m.name.c_str(), int(bytes.size()), 0, 0)) std::abort();
        }
        if (!mgr.FinishArchive()) std::abort();
        mgr.Close();
        ResetResArchiveForTest();

        m_screen = std::make_unique<CGameScreen>(nullptr, "Software\\Pelmora\\Zarn");
        m_pixels.assign(size_t(800) * 600, 0);
        m_screen->SetDrawTarget(m_pixels.data(), 800 * 2);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        CCharRecord* r = m_me.GetRecord();
        r->SetI16(kRecLevel, 20);
        r->SetI32(kRecHp, 120);
        r->SetI32(kRecEsp, 40);
        for (int e = 0; e < 10; ++e) {
            r->SetI16(kRecQuick + 4 * e, e < 4 ? 22 + e : 2 + e);
            r->SetI16(kRecQuick + 4 * e + 2, 3);
        }
        m_me.m_fStamina = 20;
        g_pMyChar = &m_me;
        m_ui = std::make_unique<CGameUI>(m_screen.get());
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        g_dwFrameTime = 1000;
        m_ui->CreateWindows();

        auto* chat = dynamic_cast<CChatWnd*>(m_ui->FindWindow(kWndChat));
        if (!chat) std::abort();
        for (int i = 0; i < 30; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "[Someone] line %d of the chat", i);
            chat->AddLine(line, 100 + i % 4);
        }
        g_CommandQueue.PushCommand(193);  // the chat main window in place of the chat line
        m_ui->OpenWindow(kWndWanted);
        m_ui->OpenWindow(kWndBank);
        if (g_pMessageLine) g_pMessageLine->ShowMessage("JUNO", 1 << 30);
        if (g_pNoticeTicker) {
            std::string text;
            for (int i = 0; i < 40; ++i) text += "A notice ticker line that scrolls by. ";
            g_pNoticeTicker->SetText(text.c_str());
        }
        Frame();
        Frame();
        RecordReference();
    }
    ~SampleInterface()
    {
        g_pGameUI = nullptr;
        m_ui.reset();
        g_pMyChar = nullptr;
    }

    void Frame()
    {
        g_dwFrameTime += 41;
        m_ui->RunFrame(m_screen->GetDrawTarget());
    }

    // The same pictures straight through the blitters: every shown window's and
    // button's frame blended at its place, then the HUD's face, labels, bars and gauge.
    void Reference()
    {
        const CDrawTarget* t = m_screen->GetDrawTarget();
        for (const Draw& d : m_draws) {
            if (d.blend)
                d.sprite->DrawFrameBlend(d.frame, d.x, d.y, t, 0, d.rowWidth, d.lastRows);
            else
                d.sprite->DrawFrame(d.frame, d.x, d.y, t, 0, d.rowWidth, d.lastRows);
        }
    }

private:
    struct Draw {
        CSlrSprite* sprite;
        int frame, x, y;
        bool blend;
        int rowWidth, lastRows;
    };

    void Collect(CWndBase* w)
    {
        if (w->GetState() == kWndClosed) return;
        if (w->GetSprite().GetCount() > 0)
            m_draws.push_back({&w->GetSprite(), 0, int(w->GetPos().x), int(w->GetPos().y), true, 0, 0});
        if (auto* c = dynamic_cast<CWndContainer*>(w))
            for (int i = 0; i < c->GetChildCount(); ++i) Collect(c->GetChild(i));
    }

    void RecordReference()
    {
        CWndContainer& root = m_ui->GetRoot();
        for (int i = 0; i < root.GetChildCount(); ++i) Collect(root.GetChild(i));
        const char* files[] = {"data\\facecut.slr", "data\\facecutx.slr", "data\\facecuty.slr", "data\\facecutlv.slr",
                               "data\\healthbar.slr", "data\\magicbar.slr", "data\\runbar.slr"};
        const int places[7][2] = {{8, 12}, {67, 12}, {67, 30}, {67, 53}, {148, 51}, {148, 76}, {112, 40}};
        for (int i = 0; i < 7; ++i) {
            m_hudSprites[i].LoadSlr(files[i]);
            const bool bar = i == 4 || i == 5;
            m_draws.push_back({&m_hudSprites[i], 0, places[i][0], 502 + places[i][1], false,
                               bar ? m_hudSprites[i].GetWidth() : 0, 0});
        }
    }

    std::unique_ptr<CGameScreen> m_screen;
    std::vector<WORD> m_pixels;
    std::unique_ptr<CObjLayer> m_layer;
    CCharObj m_me;
    std::unique_ptr<CGameUI> m_ui;
    CSlrSprite m_hudSprites[7];
    std::vector<Draw> m_draws;
};

SampleInterface& Interface()
{
    static SampleInterface s;
    return s;
}

void BM_InGameFrame(benchmark::State& state)
{
    SampleInterface& ui = Interface();
    long allocations = 0;
    for (auto _ : state) {
        const long before = s_allocations.load();
        ui.Frame();
        allocations += s_allocations.load() - before;
    }
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations() ? state.iterations() : 1));
}
BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplayedDraws(benchmark::State& state)
{
    SampleInterface& ui = Interface();
    for (auto _ : state) ui.Reference();
}
BENCHMARK(BM_ReplayedDraws)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
