// One in-game interface frame (HUD, the chat main window with 28 coloured lines,
// the inventory with 20 carried items and the market with its shop's list open,
// the message line and five ticker lines) against the blits that very frame made,
// replayed straight through the blitters under their own clip rectangles, in turn
// with a frame copy; and the allocations of the frame, which should be none.
#include "bench/common/InTurn.h"
#include "client/gfx/Blit.h"
#include "client/gfx/GameScreen.h"
#include "client/gfx/SlrSprite.h"
#include "client/ingame/ChatWindows.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"
#include "client/ingame/MarketWin.h"
#include "client/ingame/MessageLine.h"
#include "client/ingame/NoticeTicker.h"
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjDefs.h"
#include "client/world/ObjLayer.h"
#include "tools/mksample/GameUiSample.h"
#include "tools/writers/ObrWriters.h"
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

// The bench's set-up cannot go on without it: say what failed and stop.
void Require(bool ok, const char* what)
{
    if (ok) return;
    std::fprintf(stderr, "bench set-up failed: %s\n", what);
    std::abort();
}

// The interface over the sample's window pictures, in an archive of a fresh current folder.
class SampleInterface {
public:
    SampleInterface()
    {
        char tmpl[] = "/tmp/bench-ingame-XXXXXX";
        Require(mkdtemp(tmpl) && chdir(tmpl) == 0, "a fresh current folder");
        CResFileMgr mgr;
        Require(mgr.CreateArchive("Bramwold.dat"), "the archive");
        std::vector<sample::SampleMember> members;
        sample::AddGameUiMembers(members);
        for (const sample::SampleMember& m : members) {
            const auto bytes = m.make();
            Require(mgr.AddEntry(bytes.data(), m.name.c_str(), int(bytes.size()), 0, 0), m.name.c_str());
        }
        const auto items = writers::MakeItemObr();
        Require(mgr.AddEntry(items.data(), "item.obr", int(items.size()), 0, 0), "item.obr");
        Require(mgr.FinishArchive(), "the archive's index");
        mgr.Close();
        ResetResArchiveForTest();

        m_screen = std::make_unique<CGameScreen>(nullptr, "Software\\Pelmora\\Zarn");
        m_pixels.assign(size_t(800) * 600, 0);
        m_screen->SetDrawTarget(m_pixels.data(), 800 * 2);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        Require(m_layer->GetDefs()->LoadObr("data\\item.obr") == 0, "the item table");
        CCharRecord* r = m_me.GetRecord();
        r->SetI16(kRecLevel, 20);
        r->SetI32(kRecHp, 120);
        r->SetI32(kRecEsp, 40);
        for (int e = 0; e < 10; ++e) {
            r->SetI16(kRecQuick + 4 * e, e < 4 ? 22 + e : 2 + e);
            r->SetI16(kRecQuick + 4 * e + 2, 3);
        }
        // Twenty carried items fill the inventory's shown page.
        for (int slot = 0; slot < 20; ++slot) CCharData::SetInvenSlot(r, slot, 2 + slot, 1 + slot % 3);
        m_me.m_fStamina = 20;
        // At the first shop, so that the market stays open.
        m_me.SetCell(235, 285);
        g_pMyChar = &m_me;
        m_ui = std::make_unique<CGameUI>(m_screen.get());
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        g_dwFrameTime = 1000;
        m_ui->CreateWindows();

        auto* chat = dynamic_cast<CChatWnd*>(m_ui->FindWindow(kWndChat));
        Require(chat != nullptr, "the chat window");
        for (int i = 0; i < 30; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "[Someone] line %d of the chat", i);
            chat->AddLine(line, 100 + i % 4);
        }
        g_CommandQueue.PushCommand(193);  // the chat main window in place of the chat line
        g_CommandQueue.PushCommand(345);  // the inventory (the own class is a man's)
        g_CommandQueue.PushCommand(70);   // the market, buying from the first shop
        if (g_pMessageLine) g_pMessageLine->ShowMessage("JUNO", 1 << 30);
        if (g_pNoticeTicker) {
            std::string text;
            for (int i = 0; i < 40; ++i) text += "A notice ticker line that scrolls by. ";
            g_pNoticeTicker->SetText(text.c_str());
        }
        Frame();
        Frame();
        m_market = dynamic_cast<CMarketWin*>(m_ui->FindWindow(kWndMarket));
        m_inventory = m_ui->FindWindow(kWndInvenMale);
        Require(m_market && m_inventory && m_ui->IsWindowOpen(kWndMarket) && m_ui->IsWindowOpen(kWndInvenMale),
                "the inventory and the market opened by their commands");
        m_list = dynamic_cast<CMarketItemList*>(m_market->FindChild(CMarketItemList::kId));
        Require(m_list && m_list->GetCount() >= 4, "a market page of four items");
        for (int i = 0; i < 40 && (m_market->GetState() != kWndOpen || m_inventory->GetState() != kWndOpen); ++i)
            Frame();  // both windows slide in
        Require(m_market->GetState() == kWndOpen && m_inventory->GetState() == kWndOpen, "both windows open");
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

    // The blits of one recorded frame again, each under the clip it was drawn with:
    // the frame's own pixel work without its windows, state and text.
    void Reference()
    {
        for (const BlitCall& c : m_calls) ReplayBlit(c);
    }
    size_t ReferenceBlits() const { return m_calls.size(); }

    int MarketRows() const { return m_list->GetCount(); }

private:
    // Records the blits of one frame, now that the windows stand still.
    void RecordReference()
    {
        m_calls.clear();
        SetBlitRecorder([](const BlitCall& c, void* self) { static_cast<SampleInterface*>(self)->m_calls.push_back(c); },
                        this);
        Frame();
        SetBlitRecorder(nullptr, nullptr);
    }

    std::unique_ptr<CGameScreen> m_screen;
    std::vector<WORD> m_pixels;
    std::unique_ptr<CObjLayer> m_layer;
    CCharObj m_me;
    std::unique_ptr<CGameUI> m_ui;
    std::vector<BlitCall> m_calls;
    CMarketWin* m_market = nullptr;
    CWndBase* m_inventory = nullptr;
    CMarketItemList* m_list = nullptr;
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
    state.counters["market_rows"] = double(ui.MarketRows());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(allocations) / double(state.iterations() ? state.iterations() : 1));
}
BENCHMARK(BM_InGameFrame)->Unit(benchmark::kMicrosecond);

void BM_ReplayedDraws(benchmark::State& state)
{
    SampleInterface& ui = Interface();
    for (auto _ : state) ui.Reference();
    state.counters["blits"] = double(ui.ReferenceBlits());
}
BENCHMARK(BM_ReplayedDraws)->Unit(benchmark::kMicrosecond);

// The frame, its replayed blits and a frame copy in turn: the frame against its
// own blits, and both in frame copies.
void BM_InGameFrameInTurn(benchmark::State& state)
{
    SampleInterface& ui = Interface();
    InTurn turn(2);
    for (auto _ : state) {
        turn.Time(0, [&] { ui.Frame(); });
        turn.Time(1, [&] { ui.Reference(); });
        turn.FrameCopy();
    }
    turn.Ratio(state, "frame_x_blits", 0, 1);
    turn.FrameCopies(state, "frame_copies", 0);
    turn.FrameCopies(state, "blits_frame_copies", 1);
}
BENCHMARK(BM_InGameFrameInTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
