// The object layer's world requests, byte for byte as the protocol's tables lay
// them out, and the requests a local check refuses to send.
#include "tests/world/ObjLayerMessageFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace objtest {
namespace {

using Bytes = std::vector<BYTE>;
// Together they spell 0x1234, so the expected bytes below hold only while kOwnId has that value.
constexpr BYTE O0 = 0x34, O1 = 0x12;  // the own ID, low byte first

// Adds another player and a ready-made group to the message fixture. The helpers are public
// because the table's lambdas are not members and call them through a Senders reference.
class Senders : public MessageTest {
public:
    // Another player near the own character, named.
    CCharObj* AddPlayer(int id = kOtherPlayer, const char* name = "Bob")
    {
        // The name goes straight into the new character's record, with its terminating zero, and
        // only if AddChar returned a character.
        CCharObj* c = layer->AddChar(id, 252, 250, kHeroType, 0, 0, 0);
        if (c)
            std::memcpy(c->GetRecord()->aby + kRecName, name, std::strlen(name) + 1);
        return c;
    }
    // A group: the own character leads and the other player is entry 1.
    void LeadGroupWithOther()
    {
        // The first ID after the kind byte is the leader, here the own character. The requests are
        // cleared at the end, so a case sees only what its own call sends.
        Deliver(Msg().U8(61).U8(1).U16(kOwnId).U8(1).U16(kOtherPlayer).Fill(20, 0), 4);
        layer->OnGroupJoined(g_abyRecvBody);
        SentRequests().clear();
    }
};

// One row of the table. The function gets the fixture as well as the layer, so that a case can
// prepare players, groups or records before it sends. The expected list holds one byte vector per
// request, in sending order, and an empty list means that nothing may go out.
struct SenderCase {
    const char* name;
    std::function<void(Senders&, CObjLayer&)> send;
    std::vector<Bytes> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const SenderCase& c, std::ostream* os) { *os << c.name; }

// Senders already derives from the GoogleTest base class, so only the parameter interface is mixed
// in; TestWithParam would bring in that base a second time.
class SenderTable : public Senders, public ::testing::WithParamInterface<SenderCase> {};

TEST_P(SenderTable, SendsExactlyTheseBytes)
{
    // The complete list is compared, so an extra, missing or reordered request fails just like a
    // wrong byte.
    GetParam().send(*this, *layer);
    EXPECT_EQ(Sent(), GetParam().expected);
}

// Numbers wider than a byte stand low byte first. In the first row 300 is 0x012C and becomes 0x2C,
// 0x01, and 258 is 0x0102 and becomes 0x02, 0x01. A four-byte amount of 70000 is 0x00011170 and
// becomes 0x70, 0x11, 0x01, 0x00. The monster's ID shows up as 0xA1, 0x0F, which is 4001, and the
// other player's as 17, 0.
const SenderCase kSenders[] = {
    {"Step", [](Senders&, CObjLayer& l) { l.SendMove(300, 258, 1); }, {{10, 0x2C, 0x01, 0x02, 0x01, 1}}},
    {"BattleStep", [](Senders&, CObjLayer& l) { l.SendBattleMove(5, 6, 0); }, {{22, O0, O1, 5, 0, 6, 0, 0}}},
    {"AttackHitOutsideBattle", [](Senders&, CObjLayer& l) { l.SendAttackHit(kMonster); },
     {{30, 1, 0, 0, 0, 1, O0, O1, 0xA1, 0x0F}}},
    {"HitBy", [](Senders&, CObjLayer& l) { l.SendHitBy(kMonster); }, {{30, 1, 0, 0, 0, 2, O0, O1, 0xA1, 0x0F}}},
    {"AbilityHitBy", [](Senders&, CObjLayer& l) { l.SendAbilityHitBy(kMonster, 12); },
     {{30, 12, 0, 0, 0, 2, O0, O1, 0xA1, 0x0F}}},
    {"OwnDeath", [](Senders&, CObjLayer& l) { l.SendDeath(kMonster); }, {{31, O0, O1, 0xA1, 0x0F}}},
    {"LeaveBattleOnceOnly",
     [](Senders&, CObjLayer& l) {
         // Two calls stand against one expected request, so the second call must send nothing.
         l.SetWarpTarget(0, 250, 250);
         l.SendLeaveBattle();
         l.SendLeaveBattle();
     },
     {{25, O0, O1}}},
    {"BattlePosition", [](Senders&, CObjLayer& l) { l.SendBattlePosition(7, 8, 3); },
     {{20, 4, O0, O1, 3, 0, 7, 0, 8, 0}}},
    {"PickUp", [](Senders&, CObjLayer& l) { l.SendPickUp(61, 2, 250, 251); },
     {{41, 1, O0, O1, 61, 0, 2, 0, 0, 250, 0, 251, 0}}},
    {"Drop", [](Senders&, CObjLayer& l) { l.SendDrop(61, 2, 5, 250, 251); },
     {{42, 1, O0, O1, 61, 0, 2, 0, 5, 250, 0, 251, 0}}},
    {"Give", [](Senders&, CObjLayer& l) { l.SendGive(kOtherPlayer, 61, 2, 5); },
     {{44, 1, O0, O1, 17, 0, 61, 0, 2, 0, 5}}},
    {"GiveMoney", [](Senders&, CObjLayer& l) { l.SendGiveMoney(kOtherPlayer, 70000); },
     {{17, 1, O0, O1, 17, 0, 0x70, 0x11, 0x01, 0x00}}},
    {"DropMoney", [](Senders&, CObjLayer& l) { l.SendDropMoney(100, 500, 250, 251); },
     {{17, 2, O0, O1, 100, 0, 0xF4, 0x01, 250, 0, 251, 0}}},
    {"PickUpMoney", [](Senders&, CObjLayer& l) { l.SendPickUpMoney(100, 500, 250, 251); },
     {{17, 3, O0, O1, 100, 0, 0xF4, 0x01, 250, 0, 251, 0}}},
    {"ItemMove", [](Senders&, CObjLayer& l) { l.SendItemMove(17, 61, 3, 4, 9); },
     {{45, 17, O0, O1, 61, 0, 3, 0, 4, 9}}},
    {"UseItem", [](Senders&, CObjLayer& l) { l.SendUseItem(2, 61, 3, 1); }, {{49, 2, 61, 0, 3, 0, 1, 0, 0, 0, 0}}},
    {"Upgrade", [](Senders&, CObjLayer& l) { l.SendUpgradeItem(61, 30, 4); }, {{40, 1, 61, 0, 30, 0, 4, 0}}},
    {"Repair", [](Senders&, CObjLayer& l) { l.SendRepairItem(1, 61, 12, 6); },
     {{40, 2, 1, 61, 0, 12, 0, 6, 0, 0, 0, 0, 0, 0}}},
    {"StatRefresh", [](Senders&, CObjLayer& l) { l.RequestStatRefresh(); }, {{13}}},
    {"QualityUp", [](Senders&, CObjLayer& l) { l.SendQualityUp(3, 6); }, {{14, 3, 6}}},
    {"BankWithdrawal", [](Senders&, CObjLayer& l) { l.SendBankTransfer(2, 1000); },
     {{15, 2, 0xE8, 0x03, 0, 0, 0, 0, 0, 0}}},
    {"ProfileRequest", [](Senders&, CObjLayer& l) { l.RequestProfile(kOtherPlayer); }, {{16, 17, 0}}},
    {"LearnSkill", [](Senders&, CObjLayer& l) { l.SendLearnSkill(12, 255, 7); }, {{18, O0, O1, 12, 255, 7}}},
    {"Buy", [](Senders&, CObjLayer& l) { l.SendBuyItem(kOwnId, 61, 9, 3); }, {{46, 3, O0, O1, 61, 0, 9, 0}}},
    {"Sell", [](Senders&, CObjLayer& l) { l.SendSellItem(kOwnId, 61, 2); }, {{47, O0, O1, 61, 0, 2, 0}}},
    {"AbilityEnd", [](Senders&, CObjLayer& l) { l.SendAbilityEnd(6); }, {{32, O0, O1, 6}}},
    {"WantedNoticeSeen", [](Senders&, CObjLayer& l) { l.SendWantedNoticeOk(); }, {{19}}},
    {"GroupInvite",
     [](Senders& t, CObjLayer& l) {
         // The invited player has to stand in the world under that ID; the next case shows that a
         // character being there is not enough.
         t.AddPlayer();
         l.SendGroupInvite(kOtherPlayer);
     },
     {{60, O0, O1, 17, 0}}},
    {"GroupInviteOfAMonsterSendsNothing",
     [](Senders&, CObjLayer& l) {
         // The monster is really added, so the refusal comes from what it is and not from an
         // unknown ID.
         l.AddChar(kMonster, 252, 250, kSlugType, 0, 0, 0);
         l.SendGroupInvite(kMonster);
     },
     {}},
    {"AcceptInvitation",
     [](Senders& t, CObjLayer& l) {
         // SendJoinGroup takes no argument: the 17, 0 in its request comes from the invitation
         // handled just before. Without an invitation, as in the next case, it sends nothing.
         t.AddPlayer();
         t.Deliver(Msg().U8(60).U16(kOtherPlayer).Text("Bob", 12), 14);
         l.OnGroupInvitation(g_abyRecvBody);
         l.SendJoinGroup();
     },
     {{61, O0, O1, 17, 0}}},
    {"AcceptWithoutInvitationSendsNothing", [](Senders&, CObjLayer& l) { l.SendJoinGroup(); }, {}},
    {"Disband",
     [](Senders& t, CObjLayer& l) {
         // The disband request carries no ID, only its kind. It needs a group, and the next case
         // calls it without one and expects silence.
         t.LeadGroupWithOther();
         l.SendDisbandGroup();
     },
     {{62, 1}}},
    {"DisbandAloneSendsNothing", [](Senders&, CObjLayer& l) { l.SendDisbandGroup(); }, {}},
    {"Leave",
     [](Senders& t, CObjLayer& l) {
         // Differs from LeadGroupWithOther in the leader field, which names the other player. The
         // own character is thus a plain member and may leave.
         t.Deliver(Msg().U8(61).U8(1).U16(kOtherPlayer).U8(1).U16(kOtherPlayer).Fill(20, 0), 4);
         l.OnGroupJoined(g_abyRecvBody);
         SentRequests().clear();
         l.SendLeaveGroup();
     },
     {{62, 2, O0, O1}}},
    {"LeaveAsLeaderSendsNothing",
     [](Senders& t, CObjLayer& l) {
         // The same call as in the case before, but the own character leads now, so no request
         // goes out.
         t.LeadGroupWithOther();
         l.SendLeaveGroup();
     },
     {}},
    {"Expel",
     [](Senders& t, CObjLayer& l) {
         // Expelling and naming a new leader share one layout, the own ID and then the member's
         // ID, and differ only in the kind byte, 3 or 4.
         t.LeadGroupWithOther();
         l.SendExpelMember(kOtherPlayer);
     },
     {{62, 3, O0, O1, 17, 0}}},
    {"NewLeader",
     [](Senders& t, CObjLayer& l) {
         t.LeadGroupWithOther();
         l.SendChangeLeader(kOtherPlayer);
     },
     {{62, 4, O0, O1, 17, 0}}},
    {"ExpelOfANonMemberSendsNothing",
     [](Senders& t, CObjLayer& l) {
         // The own character leads here as well, so the refusal can only come from 99 not being in
         // the group.
         t.LeadGroupWithOther();
         l.SendExpelMember(99);
     },
     {}},
    {"StatusRequestNamesTheOthers",
     [](Senders& t, CObjLayer& l) {
         // Of the four watched IDs, the own one and 0 must not appear in the requests. 17 and 18
         // fill the first two of five 16-bit places, and the other three stay zero.
         for (int id : {kOwnId, 17, 0, 18}) {
             t.Deliver(Msg().U8(63).U16(id), 2);
             l.OnGroupWatch(g_abyRecvBody);
         }
         SentRequests().clear();
         // Both requests carry the same list and differ only in the command byte, 81 or 82.
         l.RequestGroupStatus();
         l.RequestGroupNames();
     },
     {{81, 17, 0, 18, 0, 0, 0, 0, 0, 0, 0}, {82, 17, 0, 18, 0, 0, 0, 0, 0, 0, 0}}},
    {"DeathmatchChallengeCarriesTheOwnName",
     [](Senders& t, CObjLayer& l) {
         // The other name field is filled with sixteen letters and no terminator, so using it by
         // mistake would show in the bytes. "Alice" is copied without its zero, and the memset
         // before it supplies the seven zeros that complete the twelve-byte name. The stake of 500
         // is 0x01F4 and goes out as four bytes.
         t.AddPlayer();
         std::memcpy(t.Own()->aby + kRecDefName, "abcdefghijklmnop", 16);
         std::memset(t.Own()->aby + kRecName, 0, 12);
         std::memcpy(t.Own()->aby + kRecName, "Alice", 5);
         l.SetTypedStake(500);
         l.SendDeathmatchChallenge(kOtherPlayer, "Bob");
     },
     {{20, 1, O0, O1, 17, 0, 0xF4, 0x01, 0, 0, 'A', 'l', 'i', 'c', 'e', 0, 0, 0, 0, 0, 0, 0}}},
    {"DeathmatchAcceptCarriesTheReceivedStake",
     [](Senders& t, CObjLayer& l) {
         // The accept call is given only the challenger's ID. Its amount, 300 or 0x012C, must
         // therefore come from the challenge handled before it. The challenger also has to be
         // present, as the next case shows by expecting nothing for an absent one.
         t.AddPlayer();
         t.Deliver(Msg().U8(20).U8(1).U16(kOtherPlayer).U16(kOwnId).U32(300).Text("Bob", 12), 20, true);
         l.OnDeathmatchChallenge(g_abyRecvBody);
         l.SendDeathmatchAccept(kOtherPlayer);
     },
     {{20, 2, O0, O1, 17, 0, 0x2C, 0x01, 0, 0}}},
    {"DeathmatchAcceptForAnAbsentChallengerSendsNothing",
     [](Senders&, CObjLayer& l) { l.SendDeathmatchAccept(kOtherPlayer); },
     {}},
    {"Command36", [](Senders&, CObjLayer& l) { l.SendCommand36(1, 2); }, {{36, O0, O1, 1, 0, 2, 0}}},
    {"Command36WithTheZone", [](Senders&, CObjLayer& l) { l.SendCommand36Zone(1, 70000); },
     {{36, 0, 0, 1, 0, 0x70, 0x11, 0x01, 0x00}}},
    {"Command64", [](Senders&, CObjLayer& l) { l.SendCommand64(5); }, {{64, 5, 0}}},
    {"Command65", [](Senders&, CObjLayer& l) { l.SendCommand65(5); }, {{65, 5, 0}}},
    {"Command66",
     [](Senders&, CObjLayer& l) {
         // All fourteen bytes follow the command byte unchanged, with no own ID in front.
         const BYTE data[14] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
         l.SendCommand66(data);
     },
     {{66, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}},
    {"Command83",
     [](Senders& t, CObjLayer& l) {
         // The text argument leaves no trace in the expected bytes; only the player's ID is sent.
         t.AddPlayer();
         l.SendCommand83(kOtherPlayer, "x");
     },
     {{83, 17, 0}}},
    {"Command91", [](Senders&, CObjLayer& l) { l.SendCommand91(1, 2, 3); }, {{91, O0, O1, 1, 0, 2, 0, 3}}},
    {"Command151", [](Senders&, CObjLayer& l) { l.SendCommand151(1, 2); }, {{151, O0, O1, 1, 0, 2, 0}}},
    {"Record150Kind1",
     [](Senders&, CObjLayer& l) {
         // Strength and dexterity are not arguments: they are read from the own record and follow
         // the argument 5, each as two bytes.
         AsCharRecord(l.GetMyRecord())->SetI32(kRecStrength, 21);
         AsCharRecord(l.GetMyRecord())->SetI32(kRecDexterity, 22);
         l.SendRecord150Kind1(5);
     },
     {{150, 0, 0, 0, 1, 26, 0, O0, O1, 5, 0, 21, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
    {"Record150Kind2",
     [](Senders&, CObjLayer& l) {
         // The 16-bit number after the kind byte counts the bytes that follow it. Here that is 12:
         // the own ID, four arguments and the HP from the own record, two bytes each.
         AsCharRecord(l.GetMyRecord())->SetI32(kRecHp, 77);
         l.SendRecord150Kind2(1, 2, 3, 4);
     },
     {{150, 0, 0, 0, 2, 12, 0, O0, O1, 1, 0, 2, 0, 3, 0, 4, 0, 77, 0}}},
    {"Record150Kind9",
     [](Senders&, CObjLayer& l) {
         // Compared with kind 2, the byte after the command is 1, and the fifth argument is added
         // as a single byte at the end, which raises the length from 12 to 13.
         AsCharRecord(l.GetMyRecord())->SetI32(kRecHp, 77);
         l.SendRecord150Kind9(1, 2, 3, 4, 5);
     },
     {{150, 1, 0, 0, 9, 13, 0, O0, O1, 1, 0, 2, 0, 3, 0, 4, 0, 77, 0, 5}}},
    {"Record150Kind7", [](Senders&, CObjLayer& l) { l.SendRecord150Kind7(1, 2, 3, 4); },
     {{150, 0, 0, 0, 7, 10, 0, O0, O1, 1, 0, 2, 0, 3, 0, 4, 0}}},
};

// GoogleTest builds the test names from this, so case names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(World, SenderTable, ::testing::ValuesIn(kSenders),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Entering and leaving a battle ------------------------------------------------------------------

TEST_F(Senders, EnteringABattleLeavesTheMapThenPlacesTheOwnCharacter)
{
    // Announces battle 9 at cell 260,250 with one entry, the monster.
    Deliver(Msg().U8(21).U16(9).U16(260).U16(250).U8(1).U16(kMonster).U16(kSlugType).U8(0).U16(0).U16(0), 7);
    layer->OnBattleStart(g_abyRecvBody);
    EXPECT_EQ(layer->GetBattleNumber(), 9);
    // EnterBattle works on the block left by OnBattleStart, so the message has to be handled
    // first.
    layer->EnterBattle(layer->GetBattleBlock());
    ASSERT_TRUE(layer->IsBattleMode());
    // The order matters for the next lines: the position request is taken from index 1.
    EXPECT_EQ(SentCommands(), (std::vector<int>{5, 20, 22}));
    const Bytes position = Sent()[1];
    ASSERT_EQ(position.size(), 10u);
    EXPECT_EQ(position[1], 4);
    EXPECT_EQ(position[4], 9) << "the battle number";
    ASSERT_NE(layer->GetMyChar(), nullptr) << "the own character stands in the arena";
    // The shift binds tighter than the bitwise or, so this joins the low and high byte of X. The
    // cell told to the server must be the one where the character really stands.
    EXPECT_EQ(layer->GetMyChar()->GetCellX(), position[6] | position[7] << 8);
    EXPECT_EQ(g_CharData.GetBattleTeam(), 9);
    // The arena cell may differ from the entry cell 250, but by no more than 16 cells along X.
    EXPECT_LE(std::abs(layer->GetMyChar()->GetCellX() - 250), 16);
}

TEST_F(Senders, LeavingABattleSendsLeaveThenRemovesEveryoneButKeepsTheLastCell)
{
    layer->SetWarpTarget(0, 250, 250);
    Deliver(Msg().U8(21).U16(9).U16(260).U16(250).U8(0), 7);
    layer->OnBattleStart(g_abyRecvBody);
    layer->EnterBattle(layer->GetBattleBlock());
    // Read now, because the own character is gone after LeaveBattle and could not be asked for its
    // cell any more.
    const int x = layer->GetMyChar()->GetCellX(), y = layer->GetMyChar()->GetCellY();
    // Entering has sent requests of its own; without this they would stand in front of the leave
    // request.
    SentRequests().clear();
    layer->LeaveBattle();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{25, O0, O1}}));
    EXPECT_FALSE(layer->IsBattleMode());
    EXPECT_EQ(layer->GetMyChar(), nullptr);
    EXPECT_EQ(g_CharData.GetBattleTeam(), 0);
    EXPECT_EQ(layer->GetLastOwnCellX(), x);
    EXPECT_EQ(layer->GetLastOwnCellY(), y);
    SentRequests().clear();
    // Battle mode is already off at this point, so the second call has nothing to announce.
    layer->LeaveBattle();
    EXPECT_TRUE(Sent().empty()) << "only once";
}

TEST_F(Senders, TheReturnToTownOutsideBattlesSendsNoLeave)
{
    // No battle was entered, so the reset must stay silent, yet it still removes the own
    // character.
    layer->ResetForMapChange();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(layer->GetMyChar(), nullptr) << "online, everybody goes";
}

// ---- Item use --------------------------------------------------------------------------------------------

TEST_F(Senders, ADrinkThatCannotHelpIsNotAskedFor)
{
    // The item ID is the index into this list, so four entries are needed for item 3 to exist.
    std::vector<objdefs::Item> items(4);
    items[3].type = 11;
    items[3].bonusKind[0] = 20;
    items[3].bonusValue[0] = 10;
    items[3].bonusKind[1] = 21;
    items[3].bonusValue[1] = 5;
    InstallWorldWithItems(*layer, items);
    // The world has just been installed anew, so the character enters again and the fixture's
    // pointer is replaced.
    me = EnterAs(kHeroType, 250, 250);
    ASSERT_NE(me, nullptr);
    // HP is set far up and ESP to zero, so only one of the drink's two bonuses could do anything.
    // The request is still held back.
    Own()->SetI32(kRecHp, 1000000);
    Own()->SetI32(kRecEsp, 0);
    layer->SendUseItem(2, 3, 1, 0);
    EXPECT_TRUE(Sent().empty()) << "HP is full, whatever the ESP";
    // Only the HP changes between the two identical calls, so it alone decides whether the request
    // goes out.
    Own()->SetI32(kRecHp, 0);
    layer->SendUseItem(2, 3, 1, 0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{49, 2, 3, 0, 1, 0, 0, 0, 0, 0, 0}}));
}

// ---- Drops and pick-ups -----------------------------------------------------------------------------

TEST_F(Senders, AFullInventoryPicksNothingUp)
{
    // Item 1 takes every slot, so item 61 finds neither a free slot nor one of its own kind.
    for (int i = 0; i < kInvenSlots; ++i)
        CCharData::SetInvenSlot(Own(), i, 1, 1);
    layer->SetGroundItem(251, 250, 61, 1);
    layer->PickUpGroundItem(251, 250);
    EXPECT_TRUE(Sent().empty());
    // Money is no item: it is picked up all the same.
    layer->SetGroundItem(252, 250, 100, 30);
    // The count of 30 goes out as two bytes, followed by the cell, with the inventory still full.
    layer->PickUpGroundItem(252, 250);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{17, 3, O0, O1, 100, 0, 30, 0, 252, 0, 250, 0}}));
}

TEST_F(Senders, GroundMoneyAboveSixteenBitsStaysOnTheCursor)
{
    // The amount of 40000 is above 32767, the largest signed 16-bit number. The refused drop must
    // leave the cursor's count untouched and no command pending.
    CentreOnCell(250, 250);
    g_bMoneyOnCursor = 1;
    g_CursorItem.Pick(100, kPlaceMoney, -1, 40000);
    layer->DropCarriedItem(400 + 64, 300);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(g_CursorItem.GetCount(), 40000);
    EXPECT_EQ(layer->GetPendingCommand(), 0);
}

TEST_F(Senders, ADropGoesOutWhateverRequestIsStillUnanswered)
{
    CentreOnCell(250, 250);
    // World X is 32 times the difference of the cell coordinates, here 64, and world Y is 16 times
    // their sum plus 16, here 8048. The view must be centred before the conversion, since the
    // screen point depends on it. The drop below has to arrive back at cell 252,250.
    int sx = 0, sy = 0;
    // Two free cells south of the own character.
    bg->WorldToScreen(32 * 252 - 32 * 250, 16 * 252 + 16 * 250 + 16, &sx, &sy);
    // A smith move accepted with 21 changes nothing and holds nothing back.
    g_PendingMove.SetMove(61, kPlaceWorkSlot, 0, 3, 1);
    layer->SendItemMove(21, 61, 1, 0, 3);
    layer->OnItemMoveAnswer(21);
    SentRequests().clear();
    g_bMoneyOnCursor = 1;
    g_CursorItem.Pick(100, kPlaceMoney, -1, 50);
    layer->DropCarriedItem(sx, sy);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{17, 2, O0, O1, 100, 0, 50, 0, 252, 0, 250, 0}}));
    EXPECT_EQ(layer->GetPendingCommand(), 17);
    // The server leaves it unanswered: the next drop goes out all the same.
    layer->DropCarriedItem(sx, sy);
    // The list was not cleared between the drops, so it holds both. The money is still on the
    // cursor for the second one, because no answer has taken it away.
    EXPECT_EQ(SentCommands(), (std::vector<int>{17, 17}));
    // The flag is global and would otherwise stay set for the tests that follow.
    g_bMoneyOnCursor = 0;
}

TEST_F(Senders, MoneyIsWeighedBeforeItIsPickedUpLikeAnyItem)
{
    // Money (item 100) heavier than any character can carry is left lying.
    std::vector<objdefs::Item> items(101);
    // The list has 101 entries so that index 100, the money item, exists.
    items[100].weight = 1000000;
    InstallWorldWithItems(*layer, items);
    me = EnterAs(kHeroType, 250, 250);
    ASSERT_NE(me, nullptr);
    // Same cell, item and amount as the money that the full inventory picked up, so here it is the
    // weight that holds the request back.
    layer->SetGroundItem(252, 250, 100, 30);
    layer->PickUpGroundItem(252, 250);
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace objtest
