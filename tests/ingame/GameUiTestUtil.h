// Shared pieces of the interface-frame tests: an in-game interface with its 36
// windows over a small archive of window sprites, the own character, an object
// layer without a screen, and the globals put back between tests.
#pragma once

#include "platform/Headless.h"
#include "client/gfx/Blit.h"
#include "client/gfx/RenderFramework.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/MessageLine.h"
#include "client/script/ScriptFunctions.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/text/OverlayList.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/WindowTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

using windowtest::Frames;

// Colours of the HUD's test pictures.
constexpr uint16_t kHudColour = 0x0841;
// One colour for each frame of facecut.slr, in frame order. The six values differ, so a pixel read
// back from the canvas tells which face was drawn; keep them distinct when changing one.
constexpr uint16_t kFaceColours[6] = {0xF800, 0x0700, 0x001F, 0xFFE0, 0x8010, 0x07FF};
constexpr uint16_t kHealthColour = 0xF000;
constexpr uint16_t kMagicColour = 0x000F;
constexpr uint16_t kRunColour = 0x0F00;
constexpr uint16_t kWantedColour = 0x3333;

// Builds the archive's members by name. Frames takes a width, a height and one colour for each
// frame, so a picture is a flat block and a test can tell by a single pixel which picture, and
// which frame of it, was drawn.
inline std::map<std::string, writers::Bytes> InGameMembers()
{
    std::map<std::string, writers::Bytes> m;
    m["main02.slr"] = Frames(800, 98, {kHudColour});
    m["facecut.slr"] = Frames(50, 50, {kFaceColours[0], kFaceColours[1], kFaceColours[2], kFaceColours[3],
                                       kFaceColours[4], kFaceColours[5]});
    m["facecutx.slr"] = Frames(10, 10, {0x1111});
    m["facecuty.slr"] = Frames(10, 10, {0x2222});
    m["facecutlv.slr"] = Frames(10, 10, {0x4444});
    m["healthbar.slr"] = Frames(117, 8, {kHealthColour});
    m["magicbar.slr"] = Frames(117, 8, {kMagicColour});
    m["runbar.slr"] = Frames(8, 40, {kRunColour});
    m["wantedwindow.slr"] = Frames(328, 120, {kWantedColour});
    m["cabinet.slr"] = Frames(100, 100, {0x5555});
    m["MarketWin.slr"] = Frames(100, 100, {0x6666});
    // The buttons get four frames of different colours, so that their looks can be told apart on
    // the canvas.
    for (const char* b : {"expbtn.slr", "runbtn.slr", "mainbattlebtn.slr", "mainchatbtn.slr", "maininfobtn.slr",
                          "mainsysbtn.slr", "mainebookbtn.slr", "wantedwinok.slr", "wantedwinno.slr"})
        m[b] = Frames(20, 20, {0x0010, 0x0020, 0x0030, 0x0040});
    return m;
}

// The frame's globals as a fresh game entry finds them: no keys, no mouse events, no locks.
inline void ResetFrameGlobals()
{
    g_bInGame = 0;
    g_bSkipDraw = 0;
    g_bScriptUiLock = 0;
    g_bUiPressPending = 0;
    g_bMoneyOnCursor = 0;
    g_bOperator = 0;
    g_nLastKey = 0;
    std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
    ResetMouseEvents();
    ClearMouseButtons();
}

using windowtest::DrainCommands;

// The newest notice's text, or "" without one.
inline std::string NewestNotice()
{
    const CNoticeList::Slot* s = g_NoticeList.GetLine(0);
    return s ? s->text : "";
}

// The buffer starts zeroed, so an id for which LoadString writes nothing gives "". Longer strings
// are cut to 127 characters and the terminator.
inline std::string StringTableText(int n)
{
    char text[128] = {};
    LoadString(nullptr, UINT(n), text, sizeof text);
    return text;
}

// A window that takes what it is offered and writes down the order.
class Recorder : public CWndBase {
public:
    // The log is borrowed and must outlive the window. With take 0 the window still records an
    // event but answers that it did not take it, which lets a test see who is offered the event
    // next.
    explicit Recorder(std::vector<std::string>* log, int take = 1) : CWndBase(999, nullptr, 0, 0, 0, 0), m_log(log), m_take(take)
    {
        // Set directly, so the recorder counts as open without going through an opening step.
        m_nState = kWndOpen;
    }
    int OnLButtonDblClk(int, int) override { return Note("dblclk"); }
    int OnLButtonDown(int, int) override { return Note("down"); }
    int OnLButtonUp(int, int) override { return Note("up"); }
    // Moves are neither recorded nor taken, so they cannot clutter the order of the button events.
    int OnMouseMove(int, int) override { return 0; }

private:
    int Note(const char* what)
    {
        m_log->push_back(what);
        return m_take;
    }
    std::vector<std::string>* m_log;
    int m_take;
};

// Builds a complete interface for each test. The interface reads much of its state from globals,
// so SetUp puts them in a known state first and TearDown takes them back before the objects they
// point at are gone.
class GameUiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetForTest();
        SetBlitClipRect(0, 0, 800, 600);
        g_nPixelFormat = 565;
        // The archive is in place before any window is created and is released in TearDown only
        // after the interface is gone.
        m_archive = std::make_unique<spritetest::TempArchive>(InGameMembers());
        g_nUiFrameStep = 0;
        g_dwUiLastTime = 0;
        // A fixed start time, with the interface's last time at 0, keeps a test's timing
        // independent of the test that ran before it.
        g_dwFrameTime = 1000;
        ResetFrameGlobals();
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        g_NoticeList.Clear();
        // The command queue is global; ids left by an earlier test would otherwise turn up in
        // Posted() or be carried out by Run().
        Drain();
        m_me.GetRecord()->SetI16(kRecClassCode, 0);
        m_me.GetRecord()->SetI16(kRecLevel, 20);
        m_layer = std::make_unique<CObjLayer>(nullptr, nullptr);
        // After the layer, whose constructor forgets the own character.
        g_pMyChar = &m_me;
        // The order matters: the interface gets its layer and is published in g_pGameUI before
        // CreateWindows runs, so windows that look for either while being built find them.
        m_ui = std::make_unique<CGameUI>(nullptr);
        m_ui->SetObjLayer(m_layer.get());
        g_pGameUI = m_ui.get();
        m_ui->CreateWindows();
    }
    void TearDown() override
    {
        // Globals are cleared before what they point at goes away, and the interface is destroyed
        // before the layer, whose raw pointer it was given.
        Drain();
        g_pGameUI = nullptr;
        m_ui.reset();
        m_layer.reset();
        g_pMyChar = nullptr;
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        g_bInGame = 0;
        g_nUiFrameStep = 0;
        g_bScriptUiLock = 0;
        ResetMouseEvents();
        m_archive.reset();
        platform::UseTestClock(false);
    }
    static void Drain() { DrainCommands(); }
    // Every id posted since the last call, in order.
    static std::vector<int> Posted()
    {
        std::vector<int> ids;
        // PopCommand answers -1 on an empty queue. Reading empties the queue, so a second call
        // returns only what was posted in between.
        for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand()) ids.push_back(id);
        return ids;
    }
    // Queues all the commands first and then processes them in a single pass, as if they had been
    // posted within one frame.
    void Run(std::initializer_list<int> commands)
    {
        for (int c : commands) g_CommandQueue.PushCommand(c);
        m_ui->ProcessUiEvents();
    }
    bool Open(int id) const { return m_ui->IsWindowOpen(id); }
    static std::string LastNotice() { return NewestNotice(); }
    static std::string StringText(int n) { return StringTableText(n); }

    // Members are destroyed in reverse order, so even without TearDown's resets the interface
    // would go first, then the layer, the character and last the archive.
    std::unique_ptr<spritetest::TempArchive> m_archive;
    CCharObj m_me;
    std::unique_ptr<CObjLayer> m_layer;
    std::unique_ptr<CGameUI> m_ui;
};

}  // namespace uitest
