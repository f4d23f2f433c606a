// The dispatcher: which handler each message reaches, the version check, the
// join reply, the log-in answer's record, and the messages that wait for the
// own character.
#include "NetTestUtil.h"

#include "client/ingame/GameUI.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/ui/LoginLayer.h"
#include "client/world/ObjLayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// One report of the dispatch observer. The handler is kept as a string, so rows compare by its
// text and not by the address of a literal. A sub of -1 stands for a route reported without a
// second number.
struct Routed {
    int command;
    std::string handler;
    int sub;
    bool operator==(const Routed& o) const { return command == o.command && handler == o.handler && sub == o.sub; }
};
// Lives at namespace scope because the observer is a plain function without a context argument. It
// grows with each report until a test clears it, so tests either clear it first or look only at
// back().
std::vector<Routed> g_routes;

void Observe(int command, const char* handler, int sub)
{
    g_routes.push_back({command, handler, sub});
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nettest::ResetPlatform();
        owner = std::make_unique<nettest::OwnerWnd>();
        // No connection stands behind this socket: the bytes a test dispatches come from
        // QueueReceived alone.
        socket = std::make_unique<CMySocket>(owner.get(), INVALID_SOCKET);
        obj = std::make_unique<CObjLayer>(nullptr, nullptr);
        login = std::make_unique<CLoginLayer>(nullptr);
        g_routes.clear();
        g_pfnDispatchObserver = Observe;
        // These globals outlive a test, and several of them decide what is accepted: a version
        // already checked or a join state already 1 makes the next such message ignored. Each test
        // therefore starts from zero.
        g_bVersionChecked = 0;
        g_nJoinState = 0;
        g_nEnterAnswer = 0;
        g_nMyObjId = 0;
        g_byLoginReplyValue = 0;
        std::memset(g_abyAccountRecord, 0, sizeof g_abyAccountRecord);
    }
    void TearDown() override
    {
        // The observer pointer is global too and would otherwise keep recording for whatever test
        // runs next.
        g_pfnDispatchObserver = nullptr;
        obj.reset();
        login.reset();
        // The socket was built with the owner window's raw pointer, so it goes before the owner.
        socket.reset();
        owner.reset();
    }
    // Queues the message and runs one frame's dispatch.
    void Dispatch(Bytes m)
    {
        // One call takes one message, so the queue must be empty beforehand; otherwise an older
        // message would be dispatched in place of this one.
        socket->QueueReceived(m.data(), static_cast<int>(m.size()));
        DispatchNetMessageFrom(socket.get(), obj.get(), login.get());
    }
    // Pads the leading bytes with zeros up to the full message length: Sized({17, 1}, 10) gives
    // 17, 1 and eight zeros. A total shorter than the head would cut it.
    static Bytes Sized(Bytes head, size_t total)
    {
        head.resize(total, 0);
        return head;
    }

    std::unique_ptr<nettest::OwnerWnd> owner;
    std::unique_ptr<CMySocket> socket;
    std::unique_ptr<CObjLayer> obj;
    std::unique_ptr<CLoginLayer> login;
};

TEST_F(DispatchTest, EachCommandReachesItsHandler)
{
    // Without the own character, some of the commands below, such as 7, 8 and 43, would be
    // reported as "dropped".
    obj->SetHasMyChar(1);
    struct Row {
        Bytes message;
        Routed expected;
    };
    // All rows pass through the same socket, so each size must be the exact length of its message:
    // surplus bytes would be read as the start of the next row. The length can depend on the
    // second byte, as with command 27, which takes 2 bytes with 101 but 77 with 1. An expected -1
    // does not mean that the second byte is unused in the message; command 30 carries a 1 there.
    const std::vector<Row> rows = {
        {Sized({3}, 12), {3, "CObjLayer::OnEnterMap", -1}},
        {Sized({4}, 12), {4, "CObjLayer::OnCharAppear", -1}},
        {Sized({6}, 3), {6, "CObjLayer::OnCharGone", -1}},
        {Sized({7}, 18), {7, "CObjLayer::OnChatLine", -1}},
        {Sized({8}, 6), {8, "CChatLine::OnChatPacket", -1}},
        {Sized({10}, 7), {10, "CObjLayer::OnAreaRefresh", -1}},
        {Sized({11}, 7), {11, "ignored", -1}},
        {Sized({12}, 12), {12, "CObjLayer::OnCharStep", -1}},
        {Sized({13}, 8), {13, "CObjLayer::OnStats", -1}},
        {Sized({14}, 7), {14, "CObjLayer::OnQualityRaised", -1}},
        {Sized({15}, 10), {15, "CObjLayer::OnBankAnswer", -1}},
        {Sized({16}, 19), {16, "CObjLayer::OnProfile", -1}},
        {Sized({17, 1}, 10), {17, "CObjLayer::OnMoneyHandedOver", 1}},
        {Sized({17, 2}, 12), {17, "CObjLayer::OnMoneyDropped", 2}},
        {Sized({17, 3}, 12), {17, "CObjLayer::OnMoneyPickedUp", 3}},
        {Sized({17, 11}, 2), {17, "CObjLayer::OnMoneyRefused", 11}},
        {Sized({17, 12}, 2), {17, "CObjLayer::OnMoneyRefused", 12}},
        {Sized({17, 5}, 2), {17, "ignored", 5}},
        {Sized({18}, 6), {18, "CObjLayer::OnSkillLearned", -1}},
        {Sized({19}, 3), {19, "CObjLayer::OnWantedCount", -1}},
        {Sized({20, 1}, 22), {20, "CObjLayer::OnDeathmatchChallenge", 1}},
        {Sized({20, 3}, 8), {20, "CObjLayer::OnBattleMark", 3}},
        {Sized({20, 4}, 10), {20, "CObjLayer::OnBattlePosition", 4}},
        {Sized({21}, 8), {21, "CObjLayer::OnBattleStart", -1}},
        {Sized({22}, 8), {22, "CObjLayer::OnBattleStep", -1}},
        {Sized({23}, 3), {23, "CObjLayer::OnBattleMarks", -1}},
        {Sized({24}, 7), {24, "CObjLayer::OnBattleMarkGone", -1}},
        {Sized({25}, 3), {25, "CObjLayer::OnBattleLeft", -1}},
        {Sized({26, 1}, 6), {26, "CObjLayer::OnCharDies", 1}},
        {Sized({26, 2}, 11), {26, "CObjLayer::OnBattleResult", 2}},
        {Sized({27, 101}, 2), {27, "CGameUI::OnRankingReply", 101}},
        {Sized({27, 1}, 77), {27, "CGameUI::OnRankingReply", 1}},
        {Sized({30, 1}, 5), {30, "CObjLayer::OnBattleCommand", -1}},
        {Sized({31}, 16), {31, "CObjLayer::OnDeath", -1}},
        {Sized({32}, 11), {32, "CObjLayer::OnBurrowEnd", -1}},
        {Sized({36}, 11), {36, "CObjLayer::OnCharPlaced", -1}},
        {Sized({40, 1}, 8), {40, "CObjLayer::OnUpgradeResult", 1}},
        {Sized({40, 2}, 14), {40, "CObjLayer::OnRepairResult", 2}},
        {Sized({41, 2}, 13), {41, "CObjLayer::OnPickUpAnswer", 2}},
        {Sized({41, 3}, 12), {41, "CObjLayer::OnPickUpNotice", 3}},
        {Sized({42, 1}, 2), {42, "CObjLayer::OnDropAnswer", 1}},
        {Sized({42, 2}, 2), {42, "CObjLayer::OnDropAnswer", 2}},
        {Sized({42, 3}, 10), {42, "CObjLayer::OnGroundItem", 3}},
        {Sized({43}, 2), {43, "CObjLayer::OnGroundItems", -1}},
        {Sized({44, 1}, 2), {44, "CObjLayer::OnGiveAnswer", 1}},
        {Sized({44, 3}, 11), {44, "CObjLayer::OnItemReceived", 3}},
        {Sized({45, 9}, 2), {45, "CObjLayer::OnItemMoveAnswer", 9}},
        {Sized({46}, 19), {46, "CObjLayer::OnBought", -1}},
        {Sized({47}, 11), {47, "CObjLayer::OnSold", -1}},
        {Sized({48, 1}, 10), {48, "CObjLayer::OnWear", 1}},
        {Sized({48, 2}, 4), {48, "CObjLayer::OnRingWear", 2}},
        {Sized({49}, 11), {49, "CObjLayer::OnItemUsed", -1}},
        {Sized({51, 0, 0, 4}, 6), {51, "CObjLayer::OnCharField", -1}},
        {Sized({60}, 15), {60, "CObjLayer::OnGroupInvitation", -1}},
        {Sized({61}, 5), {61, "CObjLayer::OnGroupJoined", -1}},
        {Sized({62, 1}, 2), {62, "CObjLayer::OnGroupDisbanded", 1}},
        {Sized({62, 2}, 4), {62, "CObjLayer::OnGroupLeft", 2}},
        {Sized({62, 3}, 4), {62, "CObjLayer::OnGroupExpelled", 3}},
        {Sized({62, 4}, 4), {62, "CObjLayer::OnGroupLeader", 4}},
        {Sized({63}, 3), {63, "CObjLayer::OnGroupWatch", -1}},
        {Sized({81}, 81), {81, "CObjLayer::OnGroupStatus", -1}},
        {Sized({82}, 81), {82, "CObjLayer::OnGroupNames", -1}},
        {Sized({83}, 15), {83, "CObjLayer::OnChallengeNotice", -1}},
        {Sized({121, 3}, 2), {121, "CLoginLayer::OnSignUpAnswer", 3}},
        {Sized({123, 1}, 2), {123, "CLoginLayer::OnPasswordAnswer", 1}},
        {Sized({124, 2}, 2), {124, "CLoginLayer::OnCharResetAnswer", 2}},
        {Sized({125, 0}, 2), {125, "CLoginLayer::OnCharNameAnswer", 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected.handler);
        g_routes.clear();
        Dispatch(r.message);
        // Exactly one report per message catches both a lost and a doubled route. The assertion
        // also guards the index below and stops the loop, since later rows depend on this one
        // having been consumed whole.
        ASSERT_EQ(g_routes.size(), 1u);
        EXPECT_EQ(g_routes[0], r.expected);
    }
    EXPECT_TRUE(platform::MessageBoxLog().empty());
}

TEST_F(DispatchTest, OneMessagePerFrame)
{
    Bytes two = {6, 1, 0, 6, 2, 0};
    socket->QueueReceived(two.data(), static_cast<int>(two.size()));
    DispatchNetMessageFrom(socket.get(), obj.get(), login.get());
    EXPECT_EQ(g_routes.size(), 1u);
    // Nothing new is queued here; the second message must still be waiting from the first call.
    DispatchNetMessageFrom(socket.get(), obj.get(), login.get());
    EXPECT_EQ(g_routes.size(), 2u);
}

TEST_F(DispatchTest, VersionCheckTakesTheFirstGoodVersionOnly)
{
    Dispatch({1, 149, 0});
    EXPECT_EQ(g_bVersionChecked, 1);
    // On its own, version 150 brings the message box and the quit, so their absence shows that the
    // check is already closed.
    Dispatch({1, 150, 0});
    EXPECT_TRUE(platform::MessageBoxLog().empty()) << "a second version after a good one is ignored";
    EXPECT_EQ(g_bQuitPosted, 0);
}

TEST_F(DispatchTest, WrongVersionShowsMessage6AndQuits)
{
    Dispatch({1, 150, 0});
    EXPECT_EQ(g_bVersionChecked, 0);
    EXPECT_TRUE(nettest::LogHas(nettest::kTextVersion));
    EXPECT_EQ(g_bQuitPosted, 1);
}

TEST_F(DispatchTest, JoinReplyZeroOpensTheIdInUseWindowAndWaitsOn)
{
    Dispatch({2, 0, 0});
    // The third number here is the window state that was set, not a byte of the message.
    EXPECT_EQ(g_routes.back(), (Routed{2, "CLoginLayer::SetWindowState", 170}));
    EXPECT_EQ(g_nJoinState, 0);
    // The low byte comes first: FE FF is 0xFFFE, which is 65534 unsigned and -2 as a signed 16-bit
    // number. This reply is still accepted because the zero before it left the join state at 0.
    Dispatch({2, 0xFE, 0xFF});
    EXPECT_EQ(g_nJoinState, 1);
    EXPECT_EQ(g_nMyObjId, -2) << "the ID is sign-extended";
    const BYTE* group = obj->GetGroupBlock();
    // The bytes are joined as unsigned values, so the same ID reads 0xFFFE here and -2 in
    // g_nMyObjId.
    EXPECT_EQ(group[0] | (group[1] << 8), 0xFFFE) << "the own ID leads the group";
    EXPECT_EQ(group[2] | (group[3] << 8), 0xFFFE) << "and fills entry 0";
    Dispatch({2, 5, 0});
    EXPECT_EQ(g_nMyObjId, -2) << "a later join reply is ignored";
}

TEST_F(DispatchTest, SessionAnswerSetsTheEnterAnswer)
{
    // A zero third byte becomes -1, which keeps a refusal distinct from the 0 of no answer yet.
    // The 7 below becomes 1 and is not stored as it is.
    Dispatch({50, 1, 0});
    EXPECT_EQ(g_nEnterAnswer, -1);
    Dispatch({50, 1, 7});
    EXPECT_EQ(g_nEnterAnswer, 1);
    // Cleared so that a second byte of 2 can be seen to leave the value alone; a leftover 1 would
    // hide a wrong write.
    g_nEnterAnswer = 0;
    Dispatch({50, 2, 1});
    EXPECT_EQ(g_nEnterAnswer, 0);
}

TEST_F(DispatchTest, LoginAnswerPassesTheRecordOnAndWipesItsCopy)
{
    Bytes ok = {120, 5, 0x33};
    for (int i = 0; i < kAccountRecordSize; ++i)
        ok.push_back(static_cast<BYTE>(i));
    // The account screens keep the record only for a log-in they sent.
    Dispatch(ok);
    EXPECT_EQ(g_routes.back(), (Routed{120, "CLoginLayer::OnLoginAnswer", 5}));
    EXPECT_EQ(g_byLoginReplyValue, 0x33);
    // Byte 340 was sent as 340 - 256 = 84, so a zero here can only mean that the record was not
    // kept.
    EXPECT_EQ(g_abyAccountRecord[340], 0) << "nothing awaited this answer";
    for (BYTE b : g_abyLoginAnswerRecord)
        ASSERT_EQ(b, 0) << "the received copy is wiped";
    // A refusal is just these three bytes, with no record behind them. Its 0x77 must not replace
    // the 0x33.
    Dispatch({120, 2, 0x77});
    EXPECT_EQ(g_routes.back(), (Routed{120, "CLoginLayer::OnLoginAnswer", 2}));
    EXPECT_EQ(g_byLoginReplyValue, 0x33) << "a refusal passes the value kept from the success";
}

TEST_F(DispatchTest, WorldMessagesBeforeTheOwnCharacterAreLost)
{
    // SetHasMyChar is not called in this test, so the layer has no own character yet.
    for (const Bytes& m : {Sized({7}, 18), Sized({8}, 6), Sized({40, 1}, 8), Sized({43}, 2), Sized({45, 1}, 2),
                           Sized({48, 2}, 4)}) {
        g_routes.clear();
        Dispatch(m);
        ASSERT_EQ(g_routes.size(), 1u);
        EXPECT_EQ(g_routes[0].handler, "dropped") << "command " << int(m[0]);
    }
    // The stream goes on where the dropped message ended.
    g_routes.clear();
    // Command 6 does not wait for the own character, which lets it probe the stream: a byte left
    // over from a dropped message would be taken as the command instead.
    Dispatch({6, 1, 0});
    EXPECT_EQ(g_routes.back().handler, "CObjLayer::OnCharGone");
}

TEST_F(DispatchTest, ProfileTextIsCutToItsBuffer)
{
    if (!g_pGameUI)
        CreateGameUI(nullptr);
    ASSERT_NE(g_pGameUI, nullptr);
    Bytes m = Sized({16}, 18);
    // The byte at offset 18 is the text's length. The message is thus 19 bytes plus 200 letters,
    // 219 in all.
    m.push_back(200);
    m.resize(19 + 200, 'p');
    Dispatch(m);
    EXPECT_EQ(g_routes.back().handler, "CObjLayer::OnProfile");
    // Of the 200 letters 39 remain, with the terminating zero at index 39.
    EXPECT_EQ(std::string(g_pGameUI->m_Profile.szText), std::string(39, 'p'));
    DeleteGameUI();
}

}  // namespace
