// The account screens' frame on a headless game screen over the sample's
// pictures: one CLoginLayer::Run with all ten windows open, their fields
// filled, a focused field and the previews turning, against the same frame's
// three-quarter blits replayed alone (what the layer adds is routing, state and
// text); and the title with the log-in window against one bare 960,000-byte copy.
#include "bench/common/FrameMemcpy.h"
#include "bench/common/InTurn.h"
#include "platform/Afx.h"
#include "platform/DDraw.h"
#include "platform/Headless.h"
#include "client/gfx/Blit.h"
#include "client/gfx/GameScreen.h"
#include "client/gfx/RenderFramework.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/InputFocus.h"
#include "client/net/AccountRequests.h"
#include "client/net/NetDispatch.h"
#include "client/res/ResFile.h"
#include "client/text/TextLayer.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "tools/mksample/AccountSample.h"
#include "updater/archive/ResFileMgr.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class BenchWindow : public CWnd {
public:
    bool Make()
    {
        return CreateEx(0, "Bench", "bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE;
    }
};

// The account screens' sample pictures in an archive of a fresh current folder,
// and a headless game screen with its text layer.
class Screens {
public:
    Screens()
    {
        char tmpl[] = "/tmp/bench-ui-XXXXXX";
        if (!mkdtemp(tmpl) || chdir(tmpl) != 0) std::abort();
        m_dir = tmpl;
        // The screens also name sounds and the cursor that other generators make; they are not drawn here.
        std::vector<sample::SampleMember> members;
        for (const char* name : {"introclick.wav", "click.wav", "title.wav", "mouseimage.eff"})
            members.push_back({name, [] { return sample::Bytes{0}; }});
        sample::AddAccountMembers(members);
        CResFileMgr mgr;
        if (!mgr.CreateArchive("Bramwold.dat")) std::abort();
        for (const sample::SampleMember& m : members) {
            const sample::Bytes bytes = m.make();
            if (!mgr.AddEntry(bytes.data(), m.name.c_str(), int(bytes.size()), 0, 0)) std::abort();
        }
        if (!mgr.FinishArchive()) std::abort();
        mgr.Close();
        ResetResArchiveForTest();

        platform::SetHeadless(true);
        platform::ddraw::ResetMachine();
        if (!m_window.Make()) std::abort();
        m_screen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        m_text = std::make_unique<CTextLayer>(m_screen.get());
        g_pTextLayer = m_text.get();
        if (!m_screen->LockBackBuffer()) std::abort();
        g_nPixelFormat = 565;
        g_nUiFrameStep = 1;
    }
    ~Screens()
    {
        g_InputFocus.ClearFocus();
        m_screen->UnlockBackBuffer();
        g_pTextLayer = nullptr;
        m_text.reset();
        m_screen.reset();
        m_window.DestroyWindow();
        ResetResArchiveForTest();
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // A fresh layer after its first frame, with the account's three slots filled.
    // Done() lets its windows go as a return to the title does, so that neither the
    // focus nor the text layer points into them once the layer is gone.
    std::unique_ptr<CLoginLayer> NewLayer()
    {
        auto layer = std::make_unique<CLoginLayer>(m_screen.get());
        layer->Run();
        std::memset(g_abyAccountRecord, 0, kAccountRecordSize);
        SetAccountSlot(g_abyAccountRecord, 1, 0, 12, "Aldric");
        SetAccountSlot(g_abyAccountRecord, 2, 3, 7, "Seren");
        SetAccountSlot(g_abyAccountRecord, 3, 4, 1, "Tomas");
        return layer;
    }
    void Done(CLoginLayer& layer) { layer.Reset(m_screen.get()); }

    BenchWindow m_window;
    std::unique_ptr<CGameScreen> m_screen;
    std::unique_ptr<CTextLayer> m_text;
    std::string m_dir;
};

Screens& TheScreens()
{
    static Screens screens;
    return screens;
}

void Fill(CLoginLayer& layer, int window, int field, const char* text)
{
    if (CWndBase* w = layer.FindWindow(window))
        if (CWndBase* f = w->FindChild(field))
            std::strcpy(f->GetEditBuffer(), text);
}

// Every window open, every field filled, slot 3 selected and the focus on the
// new character's name.
void OpenEverything(CLoginLayer& layer)
{
    for (int id : kAccountWindowOrder)
        layer.SetWindowState(id, kWndOpening);
    Fill(layer, kWndLogin, kFieldLoginId, "tester");
    Fill(layer, kWndLogin, kFieldLoginPassword, "test1234");
    const char* signUp[] = {"newbie7", "pass5678", "pass5678", "Hong", "2000/11/14", "123456-1234567",
                            "02-1234-1234", "Seoul", "Jung-gu", "new@bramwold.net"};
    for (int i = 0; i < 10; ++i)
        Fill(layer, kWndSignUp, kFieldSignUpId + i, signUp[i]);
    Fill(layer, kWndPasswordChange, kFieldPwResident, "000000-0000000");
    for (int field : {kFieldPwCurrent, kFieldPwNew, kFieldPwNewAgain})
        Fill(layer, kWndPasswordChange, field, "newpass1");
    Fill(layer, kWndCharReset, kFieldResetResident, "000000-0000000");
    Fill(layer, kWndCharReset, kFieldResetPassword, "newpass1");
    Fill(layer, kWndNewChar, kFieldCharName, "Brannoc");
    g_CommandQueue.PushCommand(210);
    // "Password가 틀립니다." in CP949.
    if (CWndBase* error = layer.FindWindow(kWndErrorMessage))
        error->SetMessage("Password\xB0\xA1 \xC6\xB2\xB8\xB3\xB4\xCF\xB4\xD9.");
    if (CWndBase* w = layer.FindWindow(kWndNewChar))
        g_InputFocus.SetFocus(w->FindChild(kFieldCharName));
    g_InputFocus.UpdateCaret();
}

// One three-quarter blit of the frame, as the windows made it.
struct Blit {
    CSlrSprite* sprite;
    int frame, x, y;
};

void Collect(CWndBase* w, std::vector<Blit>& out)
{
    if (w->GetState() == kWndClosed)
        return;
    if (w->GetSprite().GetCount() > 0) {
        auto* button = dynamic_cast<CImgButton*>(w);
        out.push_back({&w->GetSprite(), button ? button->GetButtonState() : 0, w->GetPos().x, w->GetPos().y});
    }
    if (auto* container = dynamic_cast<CWndContainer*>(w))
        for (int i = 0; i < container->GetChildCount(); ++i)
            Collect(container->GetChild(i), out);
}

// The blits of a frame of the layer: the windows and buttons in drawing order, the
// previews and the progress bar.
std::vector<Blit> FrameBlits(CLoginLayer& layer)
{
    std::vector<Blit> blits;
    CWndContainer& root = layer.GetRoot();
    for (int i = 0; i < root.GetChildCount(); ++i) {
        CWndBase* w = root.GetChild(i);
        Collect(w, blits);
        if (w->GetState() == kWndClosed)
            continue;
        const POINT p = w->GetPos();
        if (w->GetId() == kWndNewChar || w->GetId() == kWndCharSelect)
            blits.push_back({layer.GetPreview(layer.GetClassCode()), 0, p.x + 495, p.y + 100});
        else if (w->GetId() == kWndSignUp)
            blits.push_back({layer.GetPreview(0), 0, p.x + 62, p.y + 107});
        else if (auto* progress = dynamic_cast<CProgressWnd*>(w))
            blits.push_back({&progress->GetBar(), 0, p.x + 47, p.y + 161});
    }
    return blits;
}

void BM_LoginFrameAllWindows(benchmark::State& state)
{
    Screens& s = TheScreens();
    auto layer = s.NewLayer();
    OpenEverything(*layer);
    layer->Run();
    for (auto _ : state) {
        layer->Run();
        benchmark::ClobberMemory();
    }
    state.counters["blits"] = double(FrameBlits(*layer).size());
    s.Done(*layer);
}
BENCHMARK(BM_LoginFrameAllWindows)->Unit(benchmark::kMicrosecond);

// The same frame's blits alone.
void BM_LoginFrameBlitsAlone(benchmark::State& state)
{
    Screens& s = TheScreens();
    auto layer = s.NewLayer();
    OpenEverything(*layer);
    layer->Run();
    const std::vector<Blit> blits = FrameBlits(*layer);
    const CDrawTarget* target = s.m_screen->GetDrawTarget();
    for (auto _ : state) {
        SetBlitClipRect(0, 0, 800, 600);
        for (const Blit& b : blits)
            b.sprite->DrawFrameBlend(b.frame, b.x, b.y, target, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    state.counters["blits"] = double(blits.size());
    s.Done(*layer);
}
BENCHMARK(BM_LoginFrameBlitsAlone)->Unit(benchmark::kMicrosecond);

// The title with the log-in window over it and the ID typed.
void BM_TitleAndLogInFrame(benchmark::State& state)
{
    Screens& s = TheScreens();
    auto layer = s.NewLayer();
    g_CommandQueue.PushCommand(203);
    layer->Run();
    Fill(*layer, kWndLogin, kFieldLoginId, "tester");
    for (auto _ : state) {
        layer->Run();
        benchmark::ClobberMemory();
    }
    s.Done(*layer);
}
BENCHMARK(BM_TitleAndLogInFrame)->Unit(benchmark::kMicrosecond);

// The log-in frame with all ten windows, the blits that frame made replayed
// alone under their own clips, and a frame copy in turn: the frame and its
// blits in frame copies, and the frame against its blits.
void BM_LoginFrameInTurn(benchmark::State& state)
{
    Screens& s = TheScreens();
    auto layer = s.NewLayer();
    OpenEverything(*layer);
    layer->Run();
    std::vector<BlitCall> blits;
    SetBlitRecorder([](const BlitCall& c, void* out) { static_cast<std::vector<BlitCall>*>(out)->push_back(c); },
                    &blits);
    layer->Run();
    SetBlitRecorder(nullptr, nullptr);
    InTurn turn(2);
    for (auto _ : state) {
        turn.Time(0, [&] { layer->Run(); });
        turn.Time(1, [&] {
            for (const BlitCall& c : blits) ReplayBlit(c);
        });
        turn.FrameCopy();
    }
    turn.FrameCopies(state, "frame_copies", 0);
    turn.FrameCopies(state, "blits_frame_copies", 1);
    turn.Ratio(state, "frame_x_blits", 0, 1);
    state.counters["blits"] = double(blits.size());
    s.Done(*layer);
}
BENCHMARK(BM_LoginFrameInTurn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
