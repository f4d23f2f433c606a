// A client in the world on a stream of server messages: the sample game's
// definitions and town map loaded, the own character placed, the effect manager
// and the in-game interface with its windows, all drawn headless. The input is
// the stream; it arrives through the client's socket and the real dispatcher
// takes one message at a time, with game frames between them, so what the
// handlers keep is drawn and stepped. Nothing may crash, overflow or hang.
//
// Input: byte 0 names the window open when the messages arrive (one of
// kWindows, none from kWindowCount on); the rest is the stream.
//
// The world is built once; what an input leaves (other characters, marks,
// items, windows, the battle) is cleared before the next.
#include "client/gfx/Display.h"
#include "client/gfx/GameScreen.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/res/ResFile.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/world/BgLayer.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzMessageBoxes.h"
#include "platform/Headless.h"
#include "tools/mksample/SampleMembers.h"
#include "updater/archive/ResFileMgr.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>
#include <unistd.h>

namespace {

constexpr int kOwnId = 7;
constexpr int kOwnX = 250, kOwnY = 250;
// Enough for the seeds' streams; a longer input keeps its rest unread. A frame
// runs after every few messages and at the end.
constexpr int kMaxMessages = 24;
constexpr int kMessagesAFrame = 8;

CWnd* g_frame = nullptr;
CDunmarkView* g_view = nullptr;
CMySocket* g_socket = nullptr;
char g_folder[] = "/tmp/fuzz-world-messages-XXXXXX";

// The windows an input may find open when its messages arrive (byte 0 picks one, or none).
constexpr int kWindows[] = {kWndProfile,   kWndMarket,    kWndQualityUp,  kWndRanking,     kWndBank,
                            kWndBookFrame, kWndBookSkill, kWndOptions,    kWndSkillTrain,  kWndWanted,
                            kWndInvenMale, kWndMoney,     kWndDeathmatch, kWndDeathmatchAnswer, kWndStake,
                            kWndGroupInvite, kWndGroupPage, kWndCabinet,  kWndSmithFrame,  kWndSmithRepair,
                            kWndSmithUpgrade, kWndChatMain};
constexpr int kWindowCount = int(sizeof kWindows / sizeof kWindows[0]);

CObjLayer* Obj() { return g_view->GetObjLayer(); }
CGameScreen* Screen() { return g_view->GetScreen(); }

// One game frame as the screen runs it (the world, the interface, the
// effects), but not shown: presenting the picture tests nothing here and
// costs more than the rest of the frame.
void Frame()
{
    CGameScreen* screen = Screen();
    if (screen->LockBackBuffer()) {
        g_view->GetBgLayer()->Draw();
        Obj()->Draw();
        // A layer that wrote text may hold the surface's context instead.
        if (!screen->UnlockBackBuffer())
            screen->ReleaseDC(nullptr);
    }
    CDisplay* display = screen->GetDisplay();
    if (display && display->BeginScene()) {
        g_view->GetEffectManager()->UpdateEffects();
        display->EndScene();
    }
    g_nLastKey = 0;
    ResetMouseEvents();
}

void PlaceOwnChar()
{
    CObjLayer* obj = Obj();
    obj->SetOwnGroupId(kOwnId);
    g_nMyObjId = kOwnId;
    CCharRecord* saved = AsCharRecord(obj->GetMyRecord());
    saved->SetI16(kRecClassCode, 0);
    saved->SetI16(kRecLevel, 20);
    CCharObj* me = obj->SpawnMyChar(kOwnX, kOwnY);
    FUZZ_CHECK(me != nullptr);
    obj->SetMyChar(me);
    obj->SetOnMap(1);
    obj->SetInGame(1);
}

// Back to the world as the set-up left it.
void ResetWorld()
{
    CObjLayer* obj = Obj();
    // The map and its objects stay; what the messages brought goes. A teleport
    // by the operator may have loaded another map (or failed to, which quits the
    // game): town is loaded again.
    obj->GetMapTransition().Finish();
    if (g_nCurMap != 0 || g_view->GetBgLayer()->GetMapWidth() == 0) {
        obj->RemoveAllChars();
        g_nCurMap = 0;
        FUZZ_CHECK(g_pWorldMgr->LoadMap(0) == 0);
    }
    if (obj->IsBattleMode())
        obj->LeaveBattle();
    obj->RemoveAllCharsExcept(obj->GetMyChar());
    obj->RemoveAllSecondPoolChars();
    obj->RemoveAllMarks();
    if (!obj->HasMyChar())
        PlaceOwnChar();
    g_nMyObjId = kOwnId;
    for (int id : kWindows)
        g_pGameUI->SetWindowState(id, kWndClosed);
    g_pGameUI->ResetState();
    ResetNetQueue();
    BYTE scratch[kSockReadChunk];
    for (int count = int(sizeof scratch); g_socket->Receive(scratch, &count) > 0; count = int(sizeof scratch)) {
    }
    fuzzbox::g_shown = 0;
}

// The sample game's archive, written with its own member generators.
void EnterSampleFolder()
{
    FUZZ_CHECK(mkdtemp(g_folder) != nullptr);
    FUZZ_CHECK(chdir(g_folder) == 0);
    CResFileMgr archive;
    FUZZ_CHECK(archive.CreateArchive("Bramwold.dat"));
    for (const sample::SampleMember& m : sample::SampleMembers()) {
        const sample::Bytes data = m.make();
        FUZZ_CHECK(archive.AddEntry(data.data(), m.name.c_str(), int(data.size()), 0, 0));
    }
    FUZZ_CHECK(archive.FinishArchive() && archive.AppendChecksum("Bramwold.dat"));
    ResetResArchiveForTest();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::ResetForTest();
    platform::SetHeadless(true);
    platform::UseTestClock(true, 1000);
    EnterSampleFolder();
    StartWinsock();
    g_bOnline = 1;
    // The game is already quitting: a failure only shows its box.
    g_bQuitPosted = 1;

    g_frame = new CWnd;
    FUZZ_CHECK(g_frame->CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    g_view = new CDunmarkView;
    g_pView = g_view;
    g_view->m_pScreen = std::make_unique<CGameScreen>(g_frame, "Software\\Pelmora\\Zarn");
    g_view->CreateTextAndWorld();
    CreateGameUI(Screen());
    g_view->m_pBgLayer = std::make_unique<CBgLayer>(Screen());
    g_view->m_pObjLayer = std::make_unique<CObjLayer>(Screen(), g_view->m_pBgLayer.get());
    g_view->m_pEffectMgr = std::make_unique<CEffectManager>(Obj());
    FUZZ_CHECK(g_pWorldMgr->LoadCharSprites(0, 1) == 0);
    FUZZ_CHECK(g_pWorldMgr->LoadMap(0) == 0);
    g_pWorldMgr->LoadCommonResources();
    g_pWorldMgr->SetViewRect(0, 0, 800, 502);
    g_pWorldMgr->AttachLayers();
    PlaceOwnChar();
    g_pGameUI->CreateWindows();
    g_bInGame = 1;
    Screen()->SetPresentFlag(1);

    g_socket = new CMySocket(g_frame, INVALID_SOCKET);
    // The world lives to the end; the interface goes before the text layer it types into.
    std::atexit([] {
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        DeleteGameUI();
        // The archive goes; the folder too unless the fuzzer's job logs are in it.
        ResetResArchiveForTest();
        std::remove("Bramwold.dat");
        if (chdir("/") == 0)
            rmdir(g_folder);
    });
    Frame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ResetWorld();
    if (size < 1)
        return 0;
    if (data[0] < kWindowCount) {
        g_pGameUI->OpenWindow(kWindows[data[0]]);
        Frame();
    }
    g_socket->QueueReceived(data + 1, int(size - 1));
    for (int i = 0; i < kMaxMessages && fuzzbox::g_shown == 0; ++i) {
        const size_t before = g_socket->GetReceiveQueueBytes();
        const int leftBefore = GetMessageBytesLeft();
        DispatchNetMessageFrom(g_socket, Obj(), nullptr);
        if (i % kMessagesAFrame == kMessagesAFrame - 1)
            Frame();
        if (g_socket->GetReceiveQueueBytes() == before && GetMessageBytesLeft() == leftBefore && before == 0)
            break;
    }
    Frame();
    return 0;
}
