// A log-out in the middle of a battle, in one process against the test game: the
// real view, login layer, in-game interface, object and background layers over
// the sample archive, the entry frame by frame. In the battle next to the town's
// mark the own character has fallen and the player has put the chat window away;
// then the log-out to the title and the log-in again. The world the second entry
// finds is one outside battles, its HUD and chat windows open, and nothing of the
// old battle left; the server was told that the battle was left.
#include "tests/net/EntryFrames.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ui/AccountWindows.h"
#include "client/world/CharObj.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// The UI command of the main option window's log-out button.
constexpr int kCmdLogout = 182;
// The test game's start cell; its battle mark lies kMarkDx cells east of it.
constexpr int kStartX = 250, kStartY = 250;

class BattleLogout : public nettest::EntryFrames<BattleLogout> {
public:
    static constexpr const char* kFolder = "bramwold-battle-logout";

protected:
    void SetUpGame() override { game.SetMonsters(0, true); }
    // The interface before the object layer, which takes it at construction.
    void BeforeLayers() override
    {
        CreateGameUI(nullptr);
        g_pGameUI->CreateWindows();
    }
    void TearDown() override
    {
        EntryFrames::TearDown();
        DeleteGameUI();
        g_pMyChar = nullptr;
        g_bInGame = 0;
    }

    CObjLayer* Obj() { return view->GetObjLayer(); }
    CLoginLayer* Login() { return view->GetLoginLayer(); }

    // Frames until `done` holds (at most `limit`).
    template <class Done>
    bool FramesUntil(Done done, int limit = 300)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        return done();
    }
    // From the title through the log-in and the selection of slot 1 into the world.
    void EnterWorld()
    {
        Frame();
        CWndBase* window = Login()->FindWindow(kWndLogin);
        ASSERT_NE(window, nullptr);
        std::strcpy(window->FindChild(kFieldLoginId)->GetEditBuffer(), "tester");
        std::strcpy(window->FindChild(kFieldLoginPassword)->GetEditBuffer(), "test1234");
        g_CommandQueue.PushCommand(206);
        ASSERT_TRUE(FramesUntil([&] { return Login()->FindWindow(kWndCharSelect)->GetState() != kWndClosed; }));
        Choose(1);
        ASSERT_TRUE(FramesUntil([&] { return Login()->GetLoginState() == kLoginInGame; }));
        ASSERT_NE(Obj()->GetMyChar(), nullptr);
        g_bInGame = 1;
    }
    // The active characters other than the own one, by object ID.
    std::set<int> Others()
    {
        std::set<int> ids;
        for (int slot = 1; slot < kCharPoolSize; ++slot)
            if (CPoolChar* c = Obj()->GetPoolChar(slot); c && c->IsActive())
                ids.insert(c->GetObjId());
        return ids;
    }
    size_t RequestsWith(BYTE command) const
    {
        size_t n = 0;
        for (const gameproto::Bytes& r : server.Requests(0))
            n += !r.empty() && r[0] == command;
        return n;
    }
};

TEST_F(BattleLogout, TheNextLogInFindsTheWorldOutsideBattlesWithItsHudAndChat)
{
    ASSERT_NO_FATAL_FAILURE(EnterWorld());
    // A step next to the mark, six cells east of the start: the battle.
    Obj()->SendMove(kStartX + gameproto::TestGame::kMarkDx - 1, kStartY, 0);
    ASSERT_TRUE(FramesUntil([&] { return Obj()->IsBattleMode() != 0; }));
    ASSERT_TRUE(FramesUntil([&] { return !Others().empty(); })) << "the arena's monsters stand";
    const std::set<int> arena = Others();
    ASSERT_NE(g_CharData.GetBattleTeam(), 0);
    // Fallen, and the small chat window put away.
    Obj()->SetDead(1);
    g_pGameUI->SetWindowState(kWndChat, kWndClosing);
    ASSERT_FALSE(g_pGameUI->IsWindowOpen(kWndChat));
    const size_t leavesBefore = RequestsWith(25);

    // The log-out button, then the view's return to the title in its next frame.
    g_CommandQueue.PushCommand(kCmdLogout);
    g_pGameUI->ProcessUiEvents();
    ASSERT_EQ(g_bReturnToTitle, 1);
    EXPECT_TRUE(nettest::PumpUntil([&] { return RequestsWith(25) > leavesBefore; }))
        << "the server is told that the battle was left";
    EXPECT_EQ(RequestsWith(25), leavesBefore + 1);
    view->ReturnToTitle();
    g_bReturnToTitle = 0;
    g_bInGame = 0;

    ASSERT_NO_FATAL_FAILURE(EnterWorld());
    // A few frames of the world's messages.
    for (int i = 0; i < 20; ++i)
        Frame();
    EXPECT_EQ(Obj()->IsBattleMode(), 0);
    EXPECT_EQ(view->GetBgLayer()->GetBattleDraw(), 0) << "drawn as outside battles";
    EXPECT_EQ(Obj()->IsLightOn(), 0);
    EXPECT_EQ(Obj()->GetBattleNumber(), 0);
    EXPECT_EQ(g_CharData.GetBattleTeam(), 0) << "no battle side is left";
    EXPECT_EQ(Obj()->IsDead(), 0) << "the fall was the old battle's";
    EXPECT_TRUE(g_pGameUI->IsWindowOpen(kWndHud));
    EXPECT_TRUE(g_pGameUI->IsWindowOpen(kWndChat));
    CCharObj* own = Obj()->GetMyChar();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetCellX(), kStartX);
    EXPECT_EQ(own->GetCellY(), kStartY);
    for (int id : Others())
        EXPECT_EQ(arena.count(id), 0u) << "the arena's monster " << id << " is gone";
}

}  // namespace
