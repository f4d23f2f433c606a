// The object layer in play against the test game, in one process and over the
// client's own socket: after a pick-up, a drop, a gift, a move within the
// inventory and a quick-slot drink the client's record is the server's.
#include "tests/net/NetTestUtil.h"
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/net/AccountRequests.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/world/CarriedItem.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"

#include <gtest/gtest.h>

#include <memory>

namespace objtest {
namespace {

// Written by Observe and read by DispatchUntil to learn which message was just handled. -1 stands
// for none.
int s_nLastRouted = -1;
int s_nLastSub = -1;
void Observe(int command, const char*, int sub)
{
    s_nLastRouted = command;
    s_nLastSub = sub;
}

// Runs a real client socket against a server in the same process. Enter takes the client through
// login onto the map, and ExpectRecordsAgree then compares both sides' records after an action.
class AgainstTestGame : public WorldTest {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        WorldTest::SetUp();
        // Items 0-201, every one droppable.
        InstallWorldWithItems(*layer, std::vector<objdefs::Item>(202));
        // The port is known only after the start, and the game is filled and attached before the
        // client connects, so the first request already finds its account and characters.
        ASSERT_TRUE(server.Start());
        game.SetMonsters(0, true);
        game.AddAccount(gameproto::TestGame::kDefaultId, gameproto::TestGame::kDefaultPassword);
        game.AddDefaultCharacters();
        game.AddBot("Bob");
        game.Attach();
        owner = std::make_unique<nettest::OwnerWnd>();
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        ASSERT_TRUE(nettest::ConnectLoopback(*socket, server.Port()));
        g_pSocket = socket.get();
        g_pfnDispatchObserver = Observe;
        // The cursor and the pending move are globals that outlive a test, so whatever an earlier
        // one left there is cleared.
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        g_PendingMove.ClearMove();
        g_bMoneyOnCursor = 0;
    }
    void TearDown() override
    {
        // The globals are unhooked before the socket they refer to is destroyed. The socket goes
        // before its owner window, whose pointer it was given.
        g_pfnDispatchObserver = nullptr;
        g_pSocket = nullptr;
        socket.reset();
        owner.reset();
        server.Stop();
        g_CursorItem.Reset();
        g_PendingMove.Reset();
        WorldTest::TearDown();
    }
    void Send(const std::vector<BYTE>& m) { socket->Send(m.data(), static_cast<int>(m.size())); }
    // Dispatches received messages until one of the command (and sub-code) has been handled.
    bool DispatchUntil(int command, int sub = -1)
    {
        return nettest::PumpUntil([&] {
            // Reset before each dispatch, so that a match from an earlier message, or a round in
            // which nothing arrived, does not end the wait.
            s_nLastRouted = -1;
            DispatchNetMessageFrom(socket.get(), layer.get(), nullptr);
            return s_nLastRouted == command && (sub < 0 || s_nLastSub == sub);
        });
    }
    // Dispatches whatever arrives for a while.
    void Drain(int ms)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        nettest::PumpUntil([&] {
            DispatchNetMessageFrom(socket.get(), layer.get(), nullptr);
            // The pump stops once this is true. Its own limit is two seconds longer, so the
            // deadline here decides and not the timeout.
            return std::chrono::steady_clock::now() > end;
        }, ms + 2000);
    }
    // The steps depend on each other and each waits for its answer: login (120), joining with a
    // character (2), session entry (50), two record requests (51), then the map (3). An ASSERT_
    // leaves only this method, so the caller checks for the own character again.
    void Enter()
    {
        BYTE login[kLoginRequestSize];
        size_t n = BuildLoginRequest(login, sizeof login, gameproto::TestGame::kDefaultId,
                                     gameproto::TestGame::kDefaultPassword);
        Send(std::vector<BYTE>(login, login + n));
        ASSERT_TRUE(DispatchUntil(120));
        g_nJoinState = 0;
        // The character's name is padded with zeros to 12 bytes.
        std::vector<BYTE> join = {2, 0x01, 0x06, 'A', 'l', 'd', 'r', 'i', 'c', 0, 0, 0, 0, 0, 0};
        Send(join);
        ASSERT_TRUE(DispatchUntil(2));
        layer->SendSessionState(kSessionEnter);
        ASSERT_TRUE(DispatchUntil(50));
        ASSERT_EQ(g_nEnterAnswer, 1);
        // The saved record has to be filled before the spawn below, which takes the character's
        // class from it.
        layer->RequestCharField(g_nMyObjId, 70);
        ASSERT_TRUE(DispatchUntil(51));
        layer->RequestCharField(g_nMyObjId, 71);
        ASSERT_TRUE(DispatchUntil(51));
        layer->SetWarpTarget(0, 250, 250);
        layer->RequestEnterMap();
        ASSERT_TRUE(DispatchUntil(3));
        // The test world has no map: the own character is placed by hand.
        if (!layer->GetMyChar()) {
            CCharObj* me = layer->SpawnMyChar(250, 250);
            ASSERT_NE(me, nullptr);
            layer->SetMyChar(me);
        }
        // Lets the messages that follow the map entry arrive, among them the ground items the test
        // looks for.
        Drain(300);
    }
    // The server's copy of the own record, asked for again (it lands in the saved record).
    CCharRecord ServerRecord()
    {
        layer->RequestCharField(g_nMyObjId, 70);
        EXPECT_TRUE(DispatchUntil(51));
        CCharRecord r;
        // The answer goes into the saved record and not into the live one, so this copy is
        // independent of the client's own bookkeeping and can be compared with it.
        std::memcpy(r.aby, layer->GetMyRecord(), sizeof r.aby);
        return r;
    }
    void ExpectRecordsAgree(const char* after)
    {
        const CCharRecord server = ServerRecord();
        const CCharRecord* client = layer->GetMyChar()->GetRecord();
        // Slots are compared as raw blocks of 4 bytes each, so a wrong count is noticed as well as
        // a wrong id.
        EXPECT_EQ(0, std::memcmp(client->aby + kRecInven, server.aby + kRecInven, kInvenSlots * 4)) << after;
        EXPECT_EQ(0, std::memcmp(client->aby + kRecEquip, server.aby + kRecEquip, kEquipSlots * 4)) << after;
        EXPECT_EQ(0, std::memcmp(client->aby + kRecQuick, server.aby + kRecQuick, 4 * 4)) << after;
        EXPECT_EQ(client->GetMoney(), server.GetMoney()) << after;
        EXPECT_EQ(client->GetHp(), server.GetHp()) << after;
    }
    int FirstItemSlot() const
    {
        // Gives the lowest slot holding an item, or -1 for an empty inventory. Tests call it anew
        // for each action because the previous one may have emptied the slot.
        for (int i = 0; i < kInvenSlots; ++i)
            if (CCharData::GetInvenId(layer->GetMyChar()->GetRecord(), i) > 0)
                return i;
        return -1;
    }
    int FirstFreeSlot() const
    {
        for (int i = 0; i < kInvenSlots; ++i)
            if (CCharData::GetInvenId(layer->GetMyChar()->GetRecord(), i) == 0)
                return i;
        return -1;
    }

    // Must stay declared before the game, which is constructed with a reference to it and is
    // destroyed first.
    gameproto::LoopbackServer server;
    gameproto::TestGame game{server};
    std::unique_ptr<nettest::OwnerWnd> owner;
    std::unique_ptr<CMySocket> socket;
};

TEST_F(AgainstTestGame, ItemsAndMoneyLeaveTheClientsRecordEqualToTheServers)
{
    Enter();
    ASSERT_NE(layer->GetMyChar(), nullptr);
    CCharRecord* own = layer->GetMyChar()->GetRecord();

    // Pick up the first item and the first money pile the server laid out.
    int itemX = -1, itemY = -1, moneyX = -1, moneyY = -1;
    // Searches 20 cells to each side of the start. Id 100 on the ground is money, and any other
    // positive id is an item; the first of each is kept.
    for (int y = 230; y < 270; ++y)
        for (int x = 230; x < 270; ++x) {
            const int id = layer->GetGroundItemId(x, y);
            if (id == 100 && moneyX < 0)
                moneyX = x, moneyY = y;
            else if (id > 0 && id != 100 && itemX < 0)
                itemX = x, itemY = y;
        }
    ASSERT_GE(itemX, 0) << "the area refresh brought the ground items";
    ASSERT_GE(moneyX, 0);
    layer->PickUpGroundItem(itemX, itemY);
    ASSERT_TRUE(DispatchUntil(41, 2));
    EXPECT_EQ(layer->GetGroundItemId(itemX, itemY), 0);
    // Read after the item pick-up and before the money is asked for, so that the increase comes
    // from the pile.
    const int money = own->GetMoney();
    layer->PickUpGroundItem(moneyX, moneyY);
    ASSERT_TRUE(DispatchUntil(17, 3));
    EXPECT_GT(own->GetMoney(), money);
    ExpectRecordsAgree("pick-up");

    // Drop an inventory item on a free cell next to the own character.
    const int slot = FirstItemSlot();
    ASSERT_GE(slot, 0);
    const int id = CCharData::GetInvenId(own, slot), count = CCharData::GetInvenCount(own, slot);
    g_CursorItem.Pick(id, kPlaceInventory, slot, count);
    CentreOnCell(250, 250);
    int sx = 0, sy = 0;
    // The drop takes screen coordinates, so cell (252, 251) is first turned into map pixels: x =
    // 32 * (252 - 251) = 32, y = 16 * 503 + 16 = 8064. That is 32 right of and 48 below the view
    // centre set just before.
    bg->WorldToScreen(32 * 252 - 32 * 251, 16 * 252 + 16 * 251 + 16, &sx, &sy);
    layer->DropCarriedItem(sx, sy);
    // The waiting command shows that the request really went out; a drop refused by the client
    // itself would otherwise be seen only as a timeout below.
    ASSERT_EQ(layer->GetPendingCommand(), 42);
    ASSERT_TRUE(DispatchUntil(42, 1));
    EXPECT_EQ(layer->GetGroundItemId(252, 251), id);
    ExpectRecordsAgree("drop");

    // Move an item within the inventory (code 17).
    const int from = FirstItemSlot(), to = FirstFreeSlot();
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    // The pending move is set before sending, because the answer is applied to the slots it names.
    g_PendingMove.SetMove(CCharData::GetInvenId(own, from), kPlaceInventory, from, to,
                          CCharData::GetInvenCount(own, from));
    layer->SendItemMove(kMoveInInventory, CCharData::GetInvenId(own, from), CCharData::GetInvenCount(own, from),
                        from, to);
    ASSERT_TRUE(DispatchUntil(45));
    EXPECT_EQ(CCharData::GetInvenId(own, from), 0);
    EXPECT_NE(CCharData::GetInvenId(own, to), 0);
    ExpectRecordsAgree("move");

    // Drink from quick slot 0.
    const int potion = CCharData::GetQuickId(own, 0), potions = CCharData::GetQuickCount(own, 0);
    ASSERT_GT(potion, 0) << "the held character carries potions in quick slot 0";
    layer->SendUseItem(2, potion, potions, 0);
    ASSERT_TRUE(DispatchUntil(49));
    ExpectRecordsAgree("quick use");

    // Hand an item to the bot, once the server has shown it.
    CCharObj* bot = nullptr;
    nettest::PumpUntil([&] {
        DispatchNetMessageFrom(socket.get(), layer.get(), nullptr);
        // Starts at 1 because slot 0 is the own character's. An id below kFirstNpcId marks a
        // player, and the search ends at the first one found, so later rounds keep the same bot.
        for (int i = 1; i < kCharPoolSize && !bot; ++i) {
            CCharObj* c = layer->GetPoolChar(i);
            if (c->IsActive() && c->GetObjId() < kFirstNpcId && c != layer->GetMyChar())
                bot = c;
        }
        return bot != nullptr;
    });
    ASSERT_NE(bot, nullptr) << "the bot walks near the start";
    const int gift = FirstItemSlot();
    ASSERT_GE(gift, 0);
    g_PendingMove.SetMove(CCharData::GetInvenId(own, gift), kPlaceInventory, gift, 0, CCharData::GetInvenCount(own, gift));
    // The gift is addressed by the bot's object id, which is why the bot had to be seen on the map
    // first.
    layer->SendGive(bot->GetObjId(), CCharData::GetInvenId(own, gift), CCharData::GetInvenCount(own, gift), gift);
    ASSERT_TRUE(DispatchUntil(44));
    EXPECT_EQ(CCharData::GetInvenId(own, gift), 0);
    ExpectRecordsAgree("gift");
}

}  // namespace
}  // namespace objtest
