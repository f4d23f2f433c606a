// Both ways into the world, frame by frame, against the test game: the log-in
// through the account screens, the entry steps of the login layer and the
// dispatcher, one message a frame, over the sample archive. What the client
// sends in each frame is what the server has received before the next one.
#include "LoopbackFixture.h"
#include "NetTestUtil.h"

#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/ui/AccountWindows.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "tests/net/ChildProcess.h"
#include "tests/res/ArchiveFixture.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kBin = BRAMWOLD_BIN_DIR;

class JoinFrames : public nettest::LoopbackFixture<> {
protected:
    static void SetUpTestSuite() { s_sample = childproc::MakeSampleFolder(kBin, "bramwold-join"); }
    static void TearDownTestSuite()
    {
        if (!s_sample.empty())
            std::system(("rm -rf '" + s_sample + "'").c_str());
        s_sample.clear();
    }
    void SetUp() override
    {
        ASSERT_FALSE(s_sample.empty()) << "mksample must be built in " << kBin;
        nettest::ResetPlatform();
        folder.Enter();
        ASSERT_EQ(std::system(("cp '" + s_sample + "/Bramwold.dat' .").c_str()), 0);
        ResetResArchiveForTest();
        g_bVersionChecked = 0;
        g_nJoinState = 0;
        g_nEnterAnswer = 0;
        g_nMapEntered = 0;
        g_bMyBlockReceived = 0;
        g_nMyObjId = 0;
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ASSERT_TRUE(server.Start());
        game.AddAccount("tester", "test1234");
        game.AddDefaultCharacters();
        game.Attach();
        ASSERT_TRUE(ConnectToPeer());
        g_pSocket = socket.get();
        view = std::make_unique<CDunmarkView>();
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
        Disconnect();
        folder.Leave();
    }

    // One frame: the dispatcher takes one message, the login layer runs; then the
    // wire carries what the frame sent. The requests of the frame, as "cmd" or "cmd/sub".
    std::vector<std::string> Frame()
    {
        size_t before = server.Requests(0).size();
        DispatchNetMessageFrom(socket.get(), view->GetObjLayer(), view->GetLoginLayer());
        view->GetLoginLayer()->Run();
        nettest::PumpFor(60);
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

    using Sent = std::vector<std::string>;

    // The default account typed into the log-in window and submitted: the first
    // frame builds the windows, the second sends the log-in, the third takes the
    // answer and opens the selection.
    void LogIn()
    {
        CLoginLayer* layer = view->GetLoginLayer();
        ASSERT_EQ(Frame(), Sent{}) << "the title";
        CWndBase* window = layer->FindWindow(kWndLogin);
        ASSERT_NE(window, nullptr);
        std::strcpy(window->FindChild(kFieldLoginId)->GetEditBuffer(), "tester");
        std::strcpy(window->FindChild(kFieldLoginPassword)->GetEditBuffer(), "test1234");
        g_CommandQueue.PushCommand(206);
        ASSERT_EQ(Frame(), Sent{"120"}) << "the log-in, once";
        ASSERT_EQ(Frame(), Sent{}) << "answer 5: the selection opens";
        ASSERT_NE(layer->FindWindow(kWndCharSelect)->GetState(), kWndClosed);
        EXPECT_EQ(layer->GetLoginState(), kLoginAccountScreens);
    }
    // The slot's button and the enter button of the slid-open selection, run by the next frame.
    void Choose(int slot)
    {
        view->GetLoginLayer()->FindWindow(kWndCharSelect)->SetState(kWndOpen);
        g_CommandQueue.PushCommand(207 + slot);
        g_CommandQueue.PushCommand(213);
    }

    static std::string s_sample;
    testarchive::Folder folder;
    gameproto::TestGame game{server};
    std::unique_ptr<CDunmarkView> view;
    std::unique_ptr<CWorldMgr> mgr;
};
std::string JoinFrames::s_sample;

TEST_F(JoinFrames, AHeldCharacterWaitsForItsRecordAndBlock)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Choose(1);
    EXPECT_EQ(Frame(), (Sent{"1"})) << "slot 1 chosen, the entry starts";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginEntering);
    EXPECT_STREQ(g_szMyCharName, "Aldric");
    EXPECT_EQ(Frame(), (Sent{"2"})) << "version checked: the character sprites, then the join";
    EXPECT_EQ(Frame(), (Sent{"50/1"})) << "joined";
    EXPECT_EQ(Frame(), (Sent{"51 field 70", "51 field 71"})) << "the server holds the character";
    EXPECT_EQ(Frame(), (Sent{})) << "the record";
    EXPECT_EQ(g_bMyBlockReceived, 0);
    EXPECT_EQ(Frame(), (Sent{"3"})) << "the block: map 0 is loaded and entered";
    EXPECT_EQ(g_bMyBlockReceived, 1);
    EXPECT_EQ(view->GetBgLayer()->GetSharedTileSetCount(), 77);
    EXPECT_EQ(Frame(), (Sent{})) << "the map-entry reply";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginInGame);
    CCharObj* own = view->GetObjLayer()->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCellX(), 250);
    EXPECT_EQ(own->GetCellY(), 250);
    EXPECT_EQ(own->GetHp(), 150) << "the record the server held";
    EXPECT_EQ(view->GetObjLayer()->IsInGame(), 1);
    EXPECT_EQ(view->GetObjLayer()->IsOnMap(), 1);
}

TEST_F(JoinFrames, ACharacterWithoutARecordIsBuiltFromItsClassInTheAnswersFrame)
{
    ASSERT_NO_FATAL_FAILURE(LogIn());
    Choose(2);
    EXPECT_EQ(Frame(), (Sent{"1"}));
    EXPECT_STREQ(g_szMyCharName, "Seren");
    EXPECT_EQ(Frame(), (Sent{"2"}));
    EXPECT_EQ(Frame(), (Sent{"50/1"}));
    EXPECT_EQ(Frame(), (Sent{"50/3", "52/60", "3"})) << "answer 0: all in the frame it arrives";
    EXPECT_EQ(Frame(), (Sent{})) << "the map-entry reply";
    EXPECT_EQ(view->GetLoginLayer()->GetLoginState(), kLoginInGame);
    CCharObj* own = view->GetObjLayer()->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetClassCode(), 5);
    EXPECT_STREQ(reinterpret_cast<const char*>(own->GetRecord()->aby), "Seren");
    // The entering state carried the class code.
    std::vector<gameproto::Bytes> all = server.Requests(0);
    bool entering = false;
    for (const auto& r : all)
        entering = entering || r == gameproto::Bytes{50, 3, 5, 0};
    EXPECT_TRUE(entering);
}

TEST_F(JoinFrames, EscapeQuitsOnceACharacterIsChosenOnly)
{
    g_anKeyDown[1] = 1;
    g_nLastKey = 1;
    ASSERT_NO_FATAL_FAILURE(LogIn());
    EXPECT_EQ(g_bQuitPosted, 0) << "Escape at the title and over the selection does nothing";
    Choose(1);
    EXPECT_EQ(Frame(), (Sent{})) << "the character is chosen: Escape quits before the version request";
    EXPECT_EQ(g_bQuitPosted, 1);
    g_anKeyDown[1] = 0;
    g_nLastKey = 0;
}

}  // namespace
