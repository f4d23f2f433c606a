// A fixture for the way into the world frame by frame against the test game, in
// one process and over the client's own socket: the real view with its login
// layer, background and object layers and world manager over the sample
// archive, the dispatcher taking one message a frame. `Suite::kFolder` names the
// suite's sample folder, written once before its tests.
#pragma once

#include "LoopbackFixture.h"
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/CharData.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "tests/net/ChildProcess.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

template <class Suite>
class EntryFrames : public LoopbackFixture<> {
protected:
    static void SetUpTestSuite() { s_sample = childproc::MakeSampleFolder(BRAMWOLD_BIN_DIR, Suite::kFolder); }
    static void TearDownTestSuite() { childproc::RemoveSampleFolder(&s_sample); }
    void SetUp() override
    {
        ASSERT_FALSE(s_sample.empty()) << "mksample must be built in " << BRAMWOLD_BIN_DIR;
        ResetPlatform();
        folder.Enter();
        ASSERT_EQ(std::system(("cp '" + s_sample + "/Bramwold.dat' .").c_str()), 0);
        ResetResArchiveForTest();
        g_bVersionChecked = 0;
        g_nJoinState = 0;
        g_nEnterAnswer = 0;
        g_nMapEntered = 0;
        g_bMyBlockReceived = 0;
        g_nMyObjId = 0;
        g_bReturnToTitle = 0;
        g_CharData.SetBattleTeam(0);
        DrainCommands();
        ASSERT_TRUE(server.Start());
        SetUpGame();
        game.AddAccount("tester", "test1234");
        game.AddDefaultCharacters();
        game.Attach();
        ASSERT_TRUE(ConnectToPeer());
        g_pSocket = socket.get();
        view = std::make_unique<CDunmarkView>();
        BeforeLayers();
        view->m_pBgLayer = std::make_unique<CBgLayer>(nullptr);
        view->m_pObjLayer = std::make_unique<CObjLayer>(nullptr, view->m_pBgLayer.get());
        view->m_pLoginLayer = std::make_unique<CLoginLayer>(nullptr);
        mgr = std::make_unique<CWorldMgr>(view.get());
        g_pWorldMgr = mgr.get();
    }
    void TearDown() override
    {
        g_pSocket = nullptr;
        mgr.reset();
        if (view) {
            view->TearDownGame();
            view.reset();
        }
        g_pWorldMgr = nullptr;
        g_bReturnToTitle = 0;
        g_CharData.SetBattleTeam(0);
        DrainCommands();
        Disconnect();
        folder.Leave();
    }
    // The test game's settings before the accounts (none by default).
    virtual void SetUpGame() {}
    // What the layers need before they are made (nothing by default).
    virtual void BeforeLayers() {}

    static void DrainCommands()
    {
        while (g_CommandQueue.PopCommand() != -1) {
        }
    }

    // One frame: the dispatcher takes one message, the login layer runs; then the
    // wire carries what the frame sent. The requests of the frame, as "cmd" or "cmd/sub".
    std::vector<std::string> Frame()
    {
        size_t before = server.Requests(0).size();
        DispatchNetMessageFrom(socket.get(), view->GetObjLayer(), view->GetLoginLayer());
        view->GetLoginLayer()->Run();
        PumpFor(60);
        std::vector<gameproto::Bytes> all = server.Requests(0);
        std::vector<std::string> sent;
        for (size_t i = before; i < all.size(); ++i) {
            std::string s = std::to_string(all[i][0]);
            if ((all[i][0] == 50 || all[i][0] == 52) && all[i].size() > 1)
                s += "/" + std::to_string(all[i][1]);
            if (all[i][0] == 51 && all[i].size() == 4)
                s += " field " + std::to_string(all[i][3]);
            sent.push_back(s);
        }
        return sent;
    }
    // The slot's button and the enter button of the slid-open selection, run by the next frame.
    void Choose(int slot)
    {
        view->GetLoginLayer()->FindWindow(kWndCharSelect)->SetState(kWndOpen);
        g_CommandQueue.PushCommand(207 + slot);
        g_CommandQueue.PushCommand(213);
    }

    inline static std::string s_sample;
    testarchive::Folder folder;
    gameproto::TestGame game{server};
    std::unique_ptr<CDunmarkView> view;
    std::unique_ptr<CWorldMgr> mgr;
};

}  // namespace nettest
