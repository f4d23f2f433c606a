// The effect manager's frame against doing the same work by hand:
// Compare the pairs; the time of the first is also its share of the 41 ms game
// frame. Sanitizer builds say little about speed: measure a release build.
// - a fight frame (one running effect of each of the 22 stepped kinds, 12 damage
//   numbers, 12 trails, 64 balloons) through UpdateEffects, DrawBurrowEffects and
//   DrawEffects, against the quads and blits those very frames made, recorded and
//   sent straight to the display again (in turn, with a frame copy);
// - bookkeeping with every element of every stepped pool active on a quad that draws
//   nothing, against the same per-element stepping over plain arrays: positions to
//   screen points, a direction between caster and target, each set's frame lookup,
//   the step clock and the end check, without the pools;
// - SortBalloons of 1024 active balloons at random depths against std::stable_sort.
#include "bench/common/InTurn.h"
#include "client/gfx/Blit.h"
#include "client/gfx/Display.h"
#include "client/gfx/SpriteFrame.h"
#include "client/gfx/TexQuad.h"
#include "client/res/ResFile.h"
#include "client/shell/FrameState.h"
#include "client/shell/Geometry.h"
#include "client/skills/EffectManager.h"
#include "client/skills/SkillEffect.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "tools/mksample/EffectSample.h"
#include "tools/writers/SampleWriters.h"
#include "updater/archive/ResFileMgr.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

class BenchWindow : public CWnd {
public:
    bool Make() { return CreateEx(0, "Bench", "bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE; }
};

// A headless display, an archive of the sample effect sets and a loaded manager.
struct World {
    BenchWindow window;
    std::unique_ptr<CDisplay> display;
    std::unique_ptr<CObjLayer> layer;
    std::unique_ptr<CEffectManager> mgr;
    std::vector<std::unique_ptr<CCharObj>> chars;

    explicit World(bool withDisplay)
    {
        platform::SetHeadless(true);
        platform::UseTestClock(true, 1000);
        if (withDisplay) {
            window.Make();
            display = std::make_unique<CDisplay>();
            display->Create(window.GetSafeHwnd(), 800, 600, false, nullptr);
            g_pDisplay = display.get();
        }
        layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        layer->SetWorldDrawn(1);
        mgr = std::make_unique<CEffectManager>(layer.get());
        if (withDisplay)
            LoadSets();
        for (int i = 0; i < 4; ++i) {
            auto c = std::make_unique<CCharObj>();
            c->m_nObjId = 4000 + i;
            c->m_nPixelX = 200 + 150 * i;
            c->m_nPixelY = 300;
            c->m_bActive = 1;
            chars.push_back(std::move(c));
        }
    }
    ~World()
    {
        mgr.reset();
        g_pDisplay = nullptr;
        platform::UseTestClock(false);
    }
    void LoadSets()
    {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("bench-effects-" + std::to_string(getpid()));
        fs::create_directories(dir);
        CResFileMgr out;
        out.CreateArchive((dir / "Bramwold.dat").c_str());
        std::vector<std::pair<std::string, writers::Bytes>> members;
        for (const sample::EffectSetLook& look : sample::EffectSetLooks())
            members.push_back({look.name, sample::MakeEffectSet(look)});
        members.push_back({"mouseimage.eff", writers::MakeMouseImageEff()});
        members.push_back({"mouseimage2.eff", writers::MakeMouseImage2Eff()});
        std::sort(members.begin(), members.end());
        for (auto& [name, bytes] : members)
            out.AddEntry(bytes.data(), name.c_str(), int(bytes.size()), 0, 0);
        out.FinishArchive();
        out.AppendChecksum((dir / "Bramwold.dat").c_str());
        out.Close();
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        ResetResArchiveForTest();
        mgr->LoadEffectSprites();
        ResetResArchiveForTest();
        fs::current_path(old);
        fs::remove_all(dir);
    }
    CCharObj* A() { return chars[0].get(); }
    CCharObj* B() { return chars[1].get(); }
    // Keeps one effect of every stepped kind running.
    void StartOneOfEach()
    {
        auto& p = mgr->GetPools();
        auto keep = [](auto& pool, auto start) {
            if (!pool[0].IsActive())
                start();
        };
        CEffectManager& m = *mgr;
        keep(p.electHand, [&] { m.StartElectHand(A(), B()); });
        keep(p.gumgang, [&] { m.StartGumgang(A()); });
        keep(p.burrowMain, [&] { m.StartBurrowMain(300, 300, chars[3].get()); });
        keep(p.warrior1, [&] { m.StartWarriorEffect1(A(), B()); });
        keep(p.warrior2, [&] { p.warrior2[0].Start(&m, 0, 0, nullptr, nullptr); });
        keep(p.priest1, [&] { m.StartPriestEffect1(A(), B()); });
        keep(p.priest2, [&] { m.StartPriestEffect2(A(), B()); });
        keep(p.esper1, [&] { m.StartEsperEffect1(A(), B()); });
        keep(p.priest3, [&] { m.StartPriestEffect3(A()); });
        keep(p.esper2, [&] { m.StartEsperEffect2(A(), B()); });
        keep(p.priest4, [&] { m.StartPriestEffect4(B()); });
        keep(p.priest5, [&] { m.StartPriestEffect5(B()); });
        keep(p.priest6, [&] { m.StartPriestEffect6(B()); });
        keep(p.esper4, [&] { m.StartEsperEffect4(A(), B()); });
        keep(p.esper3, [&] { m.StartEsperEffect3(B()); });
        keep(p.esper5, [&] { m.StartEsperEffect5(A()); });
        keep(p.priest7, [&] { m.StartPriestEffect7(A()); });
        keep(p.priest8, [&] { m.StartPriestEffect8(A()); });
        keep(p.esper7, [&] { m.StartEsperEffect7(A(), B()); });
        keep(p.esper6, [&] { m.StartEsperEffect6(A(), B()); });
        keep(p.esper8, [&] { m.StartEsperEffect8(A(), B()); });
        keep(p.warrior3, [&] { m.StartWarriorEffect3(A()); });
        for (int i = 0; i < CEffectManager::kDamageCount; ++i)
            if (!m.GetDamageEffect(i).IsActive())
                m.GetDamageEffect(i).Start(&m, 100 + 50 * i, 400, -10 * i, 0, B());
        for (int i = 0; i < 64; ++i)
            if (!m.GetBalloon(i).IsActive())
                m.GetBalloon(i).Start(&m, nullptr, "balloon", 100);
    }
};

// A texture is turned into the rasteriser's colours on its first draw only; a game
// that has played a while has seen every frame, so the timed frames start warm.
constexpr int kWarmFrames = 300;

void FightFrame(World& w, CSpriteFrame& frame)
{
    w.StartOneOfEach();
    for (int i = 0; i < CEffectManager::kTrailCount; ++i)
        if (!w.mgr->GetTrail(i).IsActive())
            w.mgr->GetTrail(i).Start(w.mgr.get(), 0, 0, 100, 50, &frame);
    w.display->BeginScene();
    w.mgr->UpdateEffects();
    w.display->EndScene();
    w.mgr->DrawBurrowEffects(nullptr);
    w.mgr->DrawEffects(nullptr);
    platform::AdvanceTestClock(41);
}

void BM_FightFrameThroughTheManager(benchmark::State& state)
{
    World w(true);
    CSpriteFrame frame;
    for (int i = 0; i < kWarmFrames; ++i)
        FightFrame(w, frame);
    long draws = 0;
    platform::ddraw::SetCallRecorder([&](const char* call) { draws += std::string(call) == "DrawPrimitive"; });
    for (auto _ : state)
        FightFrame(w, frame);
    platform::ddraw::SetCallRecorder(nullptr);
    state.counters["quads_per_frame"] = double(draws) / double(state.iterations());
}
BENCHMARK(BM_FightFrameThroughTheManager)->Unit(benchmark::kMicrosecond);

// The quads and blits of a run of fight frames, as the manager drew them once warm.
struct RecordedFrames {
    static constexpr int kFrames = 64;
    std::vector<std::vector<QuadDraw>> quads;
    std::vector<std::vector<BlitCall>> blits;

    RecordedFrames(World& w, CSpriteFrame& frame) : quads(kFrames), blits(kFrames)
    {
        for (int i = 0; i < kWarmFrames; ++i)
            FightFrame(w, frame);
        for (int f = 0; f < kFrames; ++f) {
            SetQuadRecorder([](const QuadDraw& d, void* out) { static_cast<std::vector<QuadDraw>*>(out)->push_back(d); },
                            &quads[size_t(f)]);
            SetBlitRecorder([](const BlitCall& c, void* out) { static_cast<std::vector<BlitCall>*>(out)->push_back(c); },
                            &blits[size_t(f)]);
            FightFrame(w, frame);
        }
        SetQuadRecorder(nullptr, nullptr);
        SetBlitRecorder(nullptr, nullptr);
    }
    // The frame's own drawing alone: its quads in one scene, then its blits.
    void Replay(CDisplay& display, int f)
    {
        display.BeginScene();
        for (QuadDraw& d : quads[size_t(f % kFrames)]) ReplayQuad(d);
        display.EndScene();
        for (const BlitCall& c : blits[size_t(f % kFrames)]) ReplayBlit(c);
    }
    double QuadsPerFrame() const
    {
        size_t n = 0;
        for (const auto& q : quads) n += q.size();
        return double(n) / kFrames;
    }
};

void BM_FightFrameDrawnDirectly(benchmark::State& state)
{
    World w(true);
    CSpriteFrame frame;
    RecordedFrames recorded(w, frame);
    int f = 0;
    for (auto _ : state)
        recorded.Replay(*w.display, f++);
    state.counters["quads_per_frame"] = recorded.QuadsPerFrame();
}
BENCHMARK(BM_FightFrameDrawnDirectly)->Unit(benchmark::kMicrosecond);

// The manager's frame, the replay of recorded frames and a frame copy in turn.
void BM_FightFrameInTurn(benchmark::State& state)
{
    World w(true);
    CSpriteFrame frame;
    RecordedFrames recorded(w, frame);
    InTurn turn(2);
    int f = 0;
    for (auto _ : state) {
        turn.Time(0, [&] { FightFrame(w, frame); });
        turn.Time(1, [&] { recorded.Replay(*w.display, f++); });
        turn.FrameCopy();
    }
    turn.Ratio(state, "frame_x_direct", 0, 1);
    turn.FrameCopies(state, "frame_copies", 0);
    turn.FrameCopies(state, "direct_frame_copies", 1);
    state.counters["quads_per_frame"] = recorded.QuadsPerFrame();
}
BENCHMARK(BM_FightFrameInTurn)->Unit(benchmark::kMicrosecond);

// Every element of every stepped pool running on a quad without a display (it counts
// for nothing and draws nothing) and a long frame list; the clock stands, so after the
// first step nothing ends and every frame does the same work.
struct Crowd {
    World w{false};
    CTexQuad quad{nullptr, 0, 0, 0, nullptr, 0, nullptr};
    int list[kFrameListSize] = {};

    Crowd()
    {
        for (int i = 0; i + 1 < kFrameListSize; ++i)
            list[i] = i + 1;
        CEffectManager* m = w.mgr.get();
        CCharObj *a = w.A(), *b = w.B();
        CTexQuad* q = &quad;
        auto& p = m->GetPools();
        for (size_t i = 0; i < size_t(CEffectManager::kPoolSize); ++i) {
            p.electHand[i].Start(m, a, b, q, list);
            p.gumgang[i].Start(m, a, q, list);
            p.burrowMain[i].Start(m, 300, 300, q, list, w.chars[3].get());
            p.warrior1[i].Start(m, a, b, q, list);
            p.warrior2[i].Start(m, 0, 0, q, list);
            p.priest1[i].Start(m, a, b, q, list, q, list);
            p.priest2[i].Start(m, a, b, q, list, q, list);
            p.esper1[i].Start(m, a, b, q, list, q, list);
            p.priest3[i].Start(m, a, q, list);
            p.esper2[i].Start(m, a, b, q, list, q, list, q, list);
            p.priest4[i].Start(m, b, q, list);
            p.priest5[i].Start(m, b, q, list);
            p.priest6[i].Start(m, b, q, list);
            p.esper4[i].Start(m, a, b, q, list, q, list, q, list);
            p.esper3[i].Start(m, b, q, q, list, list);
            p.esper5[i].Start(m, a, q, list);
            p.priest7[i].Start(m, a, q, list);
            p.priest8[i].Start(m, a, q, list);
            p.esper7[i].Start(m, a, b, q, list, q, list, q, list);
            p.esper6[i].Start(m, a, b, q, list, q, list);
            p.esper8[i].Start(m, a, b, q, q, list, list);
            p.warrior3[i].Start(m, a, q, list);
        }
        // The first frame takes every element's first step.
        m->UpdateEffects();
    }
};

// A character's position as a step reads it (nothing without one).
long PositionOf(const CCharObj* c) { return c ? c->GetPixelX() + c->GetPixelY() : 0; }

// The positions one element's step reads: through its caster and target, its one
// character, or the world point it stands on.
template <class E>
long PositionsOf(const E& e)
{
    if constexpr (requires { e.GetTarget(); })
        return PositionOf(e.GetCaster()) + PositionOf(e.GetTarget());
    else if constexpr (requires { e.GetCharacter(); })
        return PositionOf(e.GetCharacter());
    else
        return e.GetWorldPoint().x + e.GetWorldPoint().y;
}

// Every element's flag and, for the running ones, the positions its step reads, by hand.
template <class Pool>
long ReadFlags(const Pool& pool)
{
    long sum = 0;
    for (const auto& e : pool)
        if (e.IsActive())
            sum += 1 + PositionsOf(e);
    return sum;
}

void BM_BookkeepingAllPoolsActive(benchmark::State& state)
{
    Crowd crowd;
    for (auto _ : state)
        crowd.w.mgr->UpdateEffects();
    long active = 0;
    active += ReadFlags(crowd.w.mgr->GetPools().esper4) > 0;
    state.counters["esper4_running"] = double(active);
}
BENCHMARK(BM_BookkeepingAllPoolsActive)->Unit(benchmark::kMicrosecond);


// The frame's stepping by hand over plain arrays, one entry per running element:
// where it follows (caster and target, or its one character, or its world point),
// its frame sets' lists, its index, last index and step clock.
struct PlainSteps {
    std::vector<const CCharObj*> caster, target;
    std::vector<int> worldX, worldY, sets, index, last, stepNow;
    // The direction last worked out and the four points it was worked out for, as
    // the elements keep it: positions that did not move need no second one.
    std::vector<std::array<int, 5>> direction;
    std::vector<DWORD> lastStep;
    std::vector<uint8_t> active;
    const int* list = nullptr;

    template <class Pool>
    void Add(const Pool& pool, int setCount)
    {
        for (const auto& e : pool) {
            if (!e.IsActive()) continue;
            const CCharObj *a = nullptr, *b = nullptr;
            int wx = 0, wy = 0;
            if constexpr (requires { e.GetTarget(); }) {
                a = e.GetCaster();
                b = e.GetTarget();
            } else if constexpr (requires { e.GetCharacter(); }) {
                a = e.GetCharacter();
            } else {
                wx = e.GetWorldPoint().x;
                wy = e.GetWorldPoint().y;
            }
            caster.push_back(a);
            target.push_back(b);
            worldX.push_back(wx);
            worldY.push_back(wy);
            sets.push_back(setCount);
            index.push_back(e.GetIndex());
            last.push_back(e.GetLastIndex());
            stepNow.push_back(0);  // the first step has been taken
            lastStep.push_back(0);
            active.push_back(1);
            direction.push_back({-1, 0, 0, 0, 0});
        }
    }

    // One frame: the same per-element work as the pools' steps on a quad that draws nothing.
    long Step(DWORD now, int originX, int originY)
    {
        long drawn = 0;
        int texture = 0;
        const size_t n = active.size();
        for (size_t i = 0; i < n; ++i) {
            if (!active[i]) continue;
            int x = worldX[i], y = worldY[i], tx = x, ty = y;
            if (const CCharObj* a = caster[i]) {
                x += a->GetPixelX();
                y += a->GetPixelY();
            }
            x -= originX;
            y -= originY;
            int d = 0;
            if (const CCharObj* b = target[i]) {
                tx = b->GetPixelX() - originX;
                ty = b->GetPixelY() - originY;
                std::array<int, 5>& c = direction[i];
                if (c[0] < 0 || c[1] != x || c[2] != y || c[3] != tx || c[4] != ty)
                    c = {GetDirection16(x, y, tx, ty), x, y, tx, ty};
                d = c[0] / 2;
            }
            for (int k = 0; k < sets[i]; ++k) {
                const int handle = FrameHandle(list, index[i] + k * d);
                if (handle == 0) continue;
                if (handle != texture) texture = handle;
                drawn += x + y + tx + ty;
            }
            if (stepNow[i] || DWORD(now - lastStep[i]) >= 100) {
                ++index[i];
                lastStep[i] = now;
                stepNow[i] = 0;
            }
            if (index[i] > last[i]) {
                index[i] = 0;
                active[i] = 0;
            }
        }
        return drawn + texture;
    }
};

// Every stepped pool's running elements with their sets, in the manager's order.
PlainSteps PlainCopyOf(const Crowd& crowd)
{
    const auto& p = crowd.w.mgr->GetPools();
    PlainSteps s;
    s.list = crowd.list;
    s.Add(p.electHand, 1);
    s.Add(p.gumgang, 1);
    s.Add(p.burrowMain, 1);
    s.Add(p.warrior1, 1);
    s.Add(p.warrior2, 1);
    s.Add(p.priest1, 2);
    s.Add(p.priest2, 2);
    s.Add(p.esper1, 2);
    s.Add(p.priest3, 1);
    s.Add(p.esper2, 3);
    s.Add(p.priest4, 1);
    s.Add(p.priest5, 1);
    s.Add(p.priest6, 1);
    s.Add(p.esper4, 3);
    s.Add(p.esper3, 2);
    s.Add(p.esper5, 1);
    s.Add(p.priest7, 1);
    s.Add(p.priest8, 1);
    s.Add(p.esper7, 3);
    s.Add(p.esper6, 2);
    s.Add(p.esper8, 2);
    s.Add(p.warrior3, 1);
    return s;
}

// The manager's frame and the same stepping by hand, in turn with a frame copy, so
// that a busy machine slows them alike: x_plain is the pools' cost over the
// stepping itself.
void BM_BookkeepingRatioInTurn(benchmark::State& state)
{
    Crowd crowd;
    PlainSteps plain = PlainCopyOf(crowd);
    InTurn turn(2);
    for (auto _ : state) {
        turn.Time(0, [&] { crowd.w.mgr->UpdateEffects(); });
        turn.Time(1, [&] {
            long drawn = plain.Step(0, 0, 0);
            benchmark::DoNotOptimize(drawn);
        });
        turn.FrameCopy();
    }
    turn.Ratio(state, "x_plain", 0, 1);
    turn.FrameCopies(state, "frame_copies", 0);
    turn.FrameCopies(state, "plain_frame_copies", 1);
    state.counters["elements"] = double(plain.active.size());
}
BENCHMARK(BM_BookkeepingRatioInTurn)->Unit(benchmark::kMicrosecond);

void BM_PlainStepsOfTheSameElements(benchmark::State& state)
{
    Crowd crowd;
    PlainSteps plain = PlainCopyOf(crowd);
    for (auto _ : state) {
        long drawn = plain.Step(0, 0, 0);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_PlainStepsOfTheSameElements)->Unit(benchmark::kMicrosecond);

void BM_SortBalloons1024(benchmark::State& state)
{
    World w(false);
    std::mt19937 rng(1);
    for (int i = 0; i < CEffectManager::kBalloonCount; ++i) {
        w.mgr->GetBalloon(i).Start(w.mgr.get(), nullptr, "x", 100);
        w.mgr->GetBalloon(i).SetDepth(int(rng() % 600));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(w.mgr->SortBalloons());
}
BENCHMARK(BM_SortBalloons1024)->Unit(benchmark::kMicrosecond);

void BM_StableSortOfTheSameKeys(benchmark::State& state)
{
    std::mt19937 rng(1);
    std::vector<std::pair<int, int>> keys(CEffectManager::kBalloonCount);
    for (int i = 0; i < CEffectManager::kBalloonCount; ++i)
        keys[size_t(i)] = {int(rng() % 600), i};
    for (auto _ : state) {
        auto k = keys;
        std::stable_sort(k.begin(), k.end(), [](auto& a, auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(k.data());
    }
}
BENCHMARK(BM_StableSortOfTheSameKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
