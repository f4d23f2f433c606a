// The world's messages of the test peers, byte for byte against fixtures written
// from the message tables, and the request decoders against short, long and
// mislabelled requests.
#include "tests/net/EncoderCase.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
namespace gp = gameproto;

using encodertest::EncoderCase;

// Joins the parts in the order given, so a fixture can set plain byte lists beside a padded name
// or a run of zeros. The result is what one flat list would give: Cat({{60, 2, 0}, Name("Ann")})
// is 15 bytes, 3 of header and 12 of name.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// A 12-byte name field.
Bytes Name(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    // Resizing both pads and cuts: "Ann" becomes three letters and nine zeros, while a longer text
    // would fill all 12 bytes and leave no terminator. The encoders keep one, so a fixture name
    // must have at most 11 characters to match them.
    b.resize(12, 0);
    return b;
}

// One row per case: its name, a call that builds the message, and the exact bytes expected.
// Numbers wider than a byte are written low byte first, so 4001 (0x0FA1) is 0xA1, 0x0F, and -5 in
// four bytes is 0xFB, 0xFF, 0xFF, 0xFF. The name matters beyond the test report: one that ends in
// "Record" marks a payload without a command byte of its own, which the framing test wraps before
// it reads it.
const EncoderCase kEncoders[] = {
    {"Ignored11", [] { return gp::Ignored11(); }, {11, 0, 0, 0, 0, 0, 0}},
    {"BattleStep", [] { return gp::BattleStep(4001, 300, 2, 1); }, {22, 0xA1, 0x0F, 0x2C, 0x01, 2, 0, 1}},
    {"BattleStart",
     [] { return gp::BattleStart(3, 256, 250, {{7, 2, 1, 0x0105, 7}, {4000, 111, 1, 0, 4000}}); },
     {21, 3, 0, 0, 1, 250, 0, 2,
      7, 0, 2, 0, 1, 5, 1, 7, 0,
      0xA0, 0x0F, 111, 0, 1, 0, 0, 0xA0, 0x0F}},
    {"BattleMarks", [] { return gp::BattleMarks({{1, 256, 250}, {2, 3, 4}}); },
     {23, 2, 0, 1, 0, 0, 1, 250, 0, 2, 0, 3, 0, 4, 0}},
    {"BattleMarkGone", [] { return gp::BattleMarkGone(9); }, {24, 9, 0, 0, 0, 0, 0}},
    {"BattleMark", [] { return gp::BattleMark({1, 256, 250}); }, {20, 3, 1, 0, 0, 1, 250, 0}},
    {"BattlePosition", [] { return gp::BattlePosition(4000, 3, 10, 11); }, {20, 4, 0xA0, 0x0F, 3, 0, 10, 0, 11, 0}},
    {"BattleLeft", [] { return gp::BattleLeft(5); }, {25, 5, 0}},
    {"CharDies", [] { return gp::CharDies(4000, 1); }, {26, 1, 0xA0, 0x0F, 1, 0}},
    {"BattleResult", [] { return gp::BattleResult(2, 3, 990, -5); }, {26, 2, 2, 3, 0, 0xDE, 0x03, 0xFB, 0xFF, 0xFF, 0xFF}},
    {"AttackCommand", [] { return gp::AttackCommand(4000, 1); }, {30, 1, 0, 0, 5, 1, 0xA0, 0x0F, 1, 0}},
    {"HitResultCommand",
     [] { return gp::HitResultCommand({4000, 1, 20, 10, 1234, 1240, false}); },
     {30, 1, 0, 0, 22, 2, 0xA0, 0x0F, 1, 0, 0, 0, 0, 0, 20, 0, 10, 0, 0xD2, 4, 0, 0, 0xD8, 4, 0, 0, 0}},
    {"HitResultFatalMiss", [] { return gp::HitResultCommand({1, 4000, 0, 0, 0, 0, true}); },
     {30, 1, 0, 0, 22, 2, 1, 0, 0xA0, 0x0F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
    {"BattleCommandAbility", [] { return gp::BattleCommand(2, {1, 2, 3, 4, 5, 6}); }, {30, 2, 0, 0, 6, 1, 2, 3, 4, 5, 6}},
    {"DeathNothingLost", [] { return gp::DeathMessage({1, 4000}); },
     {31, 1, 0, 0xA0, 0x0F, 255, 255, 255, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0, 0, 255}},
    {"DeathOfAMonster",
     [] {
         // Only the first two members are given, so the rest keep their defaults, which show up in
         // the expected bytes as 255 or 0xFF, 0xFF. Setting experience to 10 changes just the pair
         // after the three 255s, from 0xFF, 0xFF to 10, 0.
         gp::Death d{4000, 1};
         d.experience = 10;
         return gp::DeathMessage(d);
     },
     {31, 0xA0, 0x0F, 1, 0, 255, 255, 255, 10, 0, 0, 0xFF, 0xFF, 0, 0, 255}},
    {"DeathWanted",
     [] {
         // All eleven members are given by position, so reordering them in Death would shift these
         // values. Nearly all differ, which makes swapped fields visible, and the widths can be
         // read off the result: 7 and 100 take two bytes each, 4, 5 and 6 one each.
         gp::Death d{2, 3, 4, 5, 6, 7, 255, 100, 8, 9, 1};
         return gp::DeathMessage(d);
     },
     {31, 2, 0, 3, 0, 4, 5, 6, 7, 0, 255, 100, 0, 8, 9, 1}},
    {"PickUpAnswer", [] { return gp::PickUpAnswer(1, 22, 3, 4, 247, 249); },
     {41, 2, 1, 0, 22, 0, 3, 0, 4, 247, 0, 249, 0}},
    {"PickUpNotice", [] { return gp::PickUpNotice(1, 22, 3, 247, 249); }, {41, 3, 1, 0, 22, 0, 3, 0, 247, 0, 249, 0}},
    {"DropAccepted", [] { return gp::DropAnswer(true); }, {42, 1}},
    {"DropRefused", [] { return gp::DropAnswer(false); }, {42, 2}},
    {"GroundItem", [] { return gp::GroundItem(1, 2, 300, 4); }, {42, 3, 1, 0, 2, 0, 0x2C, 0x01, 4, 0}},
    {"GroundItems", [] { return gp::GroundItems({{1, 2, 3, 4}, {5, 6, 100, 500}}); },
     {43, 2, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 100, 0, 0xF4, 1}},
    {"GroundItemsNone", [] { return gp::GroundItems({}); }, {43, 0}},
    {"GiveAccepted", [] { return gp::GiveAnswer(true); }, {44, 1}},
    {"GiveRefused", [] { return gp::GiveAnswer(false); }, {44, 2}},
    {"ItemReceived", [] { return gp::ItemReceived(3, 22, 5, 6); }, {44, 3, 3, 0, 0, 0, 22, 0, 5, 0, 6}},
    {"MoneyHandedOver", [] { return gp::MoneyHandedOver(1, 2, 70000); }, {17, 1, 1, 0, 2, 0, 0x70, 0x11, 1, 0}},
    {"MoneyDropped", [] { return gp::MoneyDropped(1, 100, 500, 10, 11); }, {17, 2, 1, 0, 100, 0, 0xF4, 1, 10, 0, 11, 0}},
    {"MoneyPickedUp", [] { return gp::MoneyPickedUp(1, 50, 10, 11); }, {17, 3, 1, 0, 100, 0, 50, 0, 10, 0, 11, 0}},
    {"MoneyRefused", [] { return gp::MoneyRefused(12); }, {17, 12}},
    {"ItemMoveAnswer", [] { return gp::ItemMoveAnswer(18); }, {45, 18}},
    {"ItemUsedQuick", [] { return gp::ItemUsed(2, 4, 0, 200, -1); }, {49, 2, 0, 0, 4, 0, 0, 200, 0, 0xFF, 0xFF}},
    {"Wear", [] { return gp::Wear(1, 2, 3, -1); }, {48, 1, 1, 0, 2, 0, 3, 0, 0xFF, 0xFF}},
    {"RingWear", [] { return gp::RingWear(5); }, {48, 2, 5, 0}},
    {"UpgradeResult", [] { return gp::UpgradeResult(61, 100, 2, 2); }, {40, 1, 61, 0, 100, 0, 2, 2}},
    {"RepairResult", [] { return gp::RepairResult(1, 61, 100, 6, 990, 1); },
     {40, 2, 1, 61, 0, 100, 0, 6, 0, 0xDE, 3, 0, 0, 1}},
    {"Stats", [] { return gp::Stats(1, 7, 170, 30); }, {13, 1, 7, 0, 170, 0, 30, 0}},
    {"QualityRaised", [] { return gp::QualityRaised(1, 6, 7, 5); }, {14, 1, 6, 7, 0, 5, 0}},
    {"BankAnswer", [] { return gp::BankAnswer(900, 100); }, {15, 0, 0x84, 3, 0, 0, 100, 0, 0, 0}},
    {"Profile", [] { return gp::Profile(7, 1, 5, "Bob", "hi"); },
     Cat({{16, 7, 0, 1, 5, 0}, Name("Bob"), {2, 'h', 'i'}})},
    {"SkillLearned", [] { return gp::SkillLearned(12, 3, 4); }, {18, 0, 0, 12, 3, 4}},
    {"Bought", [] { return gp::Bought(2, 1, 1, {3, 4, 0, 0, 0, 0, 0, 0, 0}, 980); },
     {46, 2, 1, 0, 1, 0, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0xD4, 3, 0, 0}},
    {"Sold", [] { return gp::Sold(1, 5, -3); }, {47, 1, 0, 0, 0, 0, 5, 0xFD, 0xFF, 0xFF, 0xFF}},
    {"GroupInvitation", [] { return gp::GroupInvitation(2, "Ann"); }, Cat({{60, 2, 0}, Name("Ann")})},
    {"GroupJoined", [] { return gp::GroupJoined(1, 2, {{2, 150, 20, "Ann"}}); },
     Cat({{61, 1, 2, 0, 1, 2, 0, 0, 0, 150, 0, 20, 0, 0, 0}, Name("Ann")})},
    {"GroupDisbanded", [] { return gp::GroupChange(1, 9); }, {62, 1}},
    {"GroupLeft", [] { return gp::GroupChange(2, 9); }, {62, 2, 9, 0}},
    {"GroupWatch", [] { return gp::GroupWatch(9); }, {63, 9, 0}},
    {"GroupStatus", [] { return gp::GroupStatus({{9, {1, 2, 3, 4, 5, 6}}}); },
     Cat({{81, 9, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0}, Bytes(64, 0)})},
    {"GroupNames", [] { return gp::GroupNames({{9, "Ann"}}); },
     Cat({{82, 9, 0, 0, 0}, Name("Ann"), Bytes(64, 0)})},
    {"WantedCount", [] { return gp::WantedCount(7); }, {19, 7, 0}},
    {"DeathmatchChallenge", [] { return gp::DeathmatchChallenge(2, 3, 100, "Ann"); },
     Cat({{20, 1, 2, 0, 3, 0, 100, 0, 0, 0}, Name("Ann")})},
    {"ChallengeNotice", [] { return gp::ChallengeNotice(2, "Ann"); }, Cat({{83, 2, 0}, Name("Ann")})},
    {"CommandReplyCount", [] { return gp::CommandReply(2, 3); }, {8, 2, 3, 0, 0, 0}},
    {"CommandReplyWho", [] { return gp::CommandReply(2, 0, gp::WhoRecord("Bob", true)); },
     Cat({{8, 2, 0, 0, 21, 0}, Name("Bob"), {1, 0, 0, 0, 0, 0, 0, 0, 0}})},
    {"WhereRecord", [] { return gp::WhereRecord("Bob", 1, 120, 45, 0); },
     Cat({Name("Bob"), {1, 120, 0, 45, 0, 0, 0, 0, 0}})},
    {"TeleportRecord", [] { return gp::TeleportRecord("Bob", 1, 240, 240); },
     Cat({Name("Bob"), {1, 240, 0, 240, 0, 0, 0, 0, 0}})},
};

// Holds no state; it only ties the two TEST_P bodies below to the rows of kEncoders, so a new row
// gets both the byte check and the framing check.
class Encoders : public ::testing::TestWithParam<EncoderCase> {};

// Compares whole vectors, so a missing or extra byte at the end fails as well as a wrong value.
TEST_P(Encoders, WriteTheTablesBytes)
{
    EXPECT_EQ(GetParam().encode(), GetParam().expected);
}

// Checks the encoders against the framing code: given a whole message, the framer must find it
// complete and count exactly its bytes. If the two disagreed on a length, a reader of the stream
// would take the next message from the wrong place.
TEST_P(Encoders, FrameAsTheClientReadsThem)
{
    Bytes m = GetParam().encode();
    // The 21-byte records travel as a chat command reply's payload.
    const std::string name = GetParam().name;
    // The size test comes first because name.size() - 6 is unsigned and would wrap for a shorter
    // name. A 21-byte record becomes a 27-byte reply, with 6 bytes of header in front, and the
    // length check below then applies to the wrapped message.
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "Record") == 0)
        m = gp::CommandReply(3, 0, m);
    gp::Frame f = gp::FrameServerMessage(m.data(), m.size());
    ASSERT_EQ(f.status, gp::FrameStatus::Complete);
    EXPECT_EQ(f.length, m.size());
}

// The rows are copied into the suite here, and CaseName supplies the last part of each test's
// name. gtest needs those names to be unique within the suite, so two rows must not end up with
// the same one.
INSTANTIATE_TEST_SUITE_P(WorldMessages, Encoders, ::testing::ValuesIn(kEncoders), encodertest::CaseName);

// Each input is larger than its count or text field can hold. The encoder must cut the contents
// and the count together: 300 items written with a plain one-byte count would announce 300 - 256 =
// 44 and leave the reader inside the list.
TEST(WorldMessages, CountsStopAtWhatTheirFieldHolds)
{
    std::vector<gp::ItemOnCell> many(300, {1, 1, 1, 1});
    Bytes items = gp::GroundItems(many);
    EXPECT_EQ(items[1], 255);
    // Two bytes for command and count, then four 16-bit numbers for each of the 255 items kept.
    EXPECT_EQ(items.size(), 2u + 8u * 255u);
    Bytes text(300, 'a');
    Bytes command = gp::BattleCommand(2, text);
    EXPECT_EQ(command[4], 255);
    EXPECT_EQ(command.size(), 5u + 255u);
    Bytes reply = gp::CommandReply(3, 0, Bytes(700, 1));
    // The length is a 16-bit number at offsets 4 and 5, low byte first: 675 is 0xA3, 0x02, or 163
    // + 2 * 256. Of the 700 bytes given, the last 25 are dropped.
    EXPECT_EQ(reply[4] | (reply[5] << 8), 675) << "the reply buffer's bound";
    EXPECT_EQ(reply.size(), 6u + 675u);
    Bytes profile = gp::Profile(1, 1, 1, "a", std::string(300, 'x'));
    // The text's length byte follows 6 bytes of header and the 12-byte name, hence offset 18.
    EXPECT_EQ(profile[18], 255);
    Bytes name = gp::GroupInvitation(1, "averyveryverylongname");
    // The name field covers offsets 3 to 14, so this is its last byte. At most 11 characters of
    // the name fit in front of it.
    EXPECT_EQ(name[14], 0) << "a name keeps its terminator";
}

// ---- Decoders -----------------------------------------------------------------------------------

TEST(WorldMessages, DecodersReadTheRequestLayouts)
{
    gp::BattleStepRequest bs;
    ASSERT_TRUE(gp::DecodeBattleStep({22, 1, 0, 10, 0, 11, 0, 1}, &bs));
    EXPECT_EQ(bs.id, 1u); EXPECT_EQ(bs.x, 10u); EXPECT_EQ(bs.y, 11u); EXPECT_EQ(bs.gait, 1u);
    gp::AttackReport a;
    // The battle number takes the two bytes after the kind, and the sub-code sits at offset 5,
    // after a byte that none of these checks look at. The whole report is 10 bytes, a size the
    // refusal test below relies on.
    ASSERT_TRUE(gp::DecodeAttackReport({30, 1, 3, 0, 0, 2, 1, 0, 0xA0, 0x0F}, &a));
    EXPECT_EQ(a.kind, 1u); EXPECT_EQ(a.battle, 3u); EXPECT_EQ(a.subKind, 2u); EXPECT_EQ(a.own, 1u); EXPECT_EQ(a.other, 4000u);
    gp::OwnDeath d;
    ASSERT_TRUE(gp::DecodeOwnDeath({31, 1, 0, 0xA0, 0x0F}, &d));
    EXPECT_EQ(d.own, 1u); EXPECT_EQ(d.killer, 4000u);
    unsigned own = 0;
    ASSERT_TRUE(gp::DecodeLeaveBattle({25, 7, 0}, &own));
    EXPECT_EQ(own, 7u);
    gp::BattlePositionRequest bp;
    ASSERT_TRUE(gp::DecodeBattlePosition({20, 4, 1, 0, 3, 0, 10, 0, 11, 0}, &bp));
    EXPECT_EQ(bp.own, 1u); EXPECT_EQ(bp.battle, 3u); EXPECT_EQ(bp.x, 10u); EXPECT_EQ(bp.y, 11u);
    gp::ItemOnGroundRequest g;
    ASSERT_TRUE(gp::DecodePickUp({41, 1, 1, 0, 22, 0, 3, 0, 0, 247, 0, 249, 0}, &g));
    EXPECT_EQ(g.item, 22u); EXPECT_EQ(g.count, 3u); EXPECT_EQ(g.x, 247u); EXPECT_EQ(g.y, 249u);
    // Drop fills the same struct as pick-up, with the slot at offset 8 and the position behind it.
    // The values checked differ from the pick-up's position, so leftovers from the earlier decode
    // can't pass: x is now 0x012C, or 300, and was 247.
    ASSERT_TRUE(gp::DecodeDrop({42, 1, 1, 0, 22, 0, 3, 0, 5, 0x2C, 0x01, 2, 0}, &g));
    EXPECT_EQ(g.slot, 5u); EXPECT_EQ(g.x, 300u); EXPECT_EQ(g.y, 2u);
    gp::GiveRequest give;
    ASSERT_TRUE(gp::DecodeGive({44, 1, 1, 0, 2, 0, 22, 0, 3, 0, 5}, &give));
    EXPECT_EQ(give.receiver, 2u); EXPECT_EQ(give.item, 22u); EXPECT_EQ(give.count, 3u); EXPECT_EQ(give.slot, 5u);
    gp::MoneyRequest money;
    // Under sub-code 1 the amount has four bytes: 0x70, 0x11, 1, 0 is 0x00011170, or 70000, more
    // than 16 bits could carry.
    ASSERT_TRUE(gp::DecodeMoney({17, 1, 1, 0, 2, 0, 0x70, 0x11, 1, 0}, &money));
    EXPECT_EQ(money.receiver, 2u); EXPECT_EQ(money.amount, 70000u);
    // Sub-code 3 has another layout, 12 bytes instead of 10: an item number, a two-byte amount and
    // a position. The amount is unsigned, so 0xFF, 0xFF reads as 65535 and not as -1.
    ASSERT_TRUE(gp::DecodeMoney({17, 3, 1, 0, 100, 0, 0xFF, 0xFF, 10, 0, 11, 0}, &money));
    EXPECT_EQ(money.sub, 3u); EXPECT_EQ(money.item, 100u); EXPECT_EQ(money.amount, 65535u); EXPECT_EQ(money.x, 10u);
    gp::ItemMoveRequest mv;
    ASSERT_TRUE(gp::DecodeItemMove({45, 17, 1, 0, 22, 0, 3, 0, 1, 5}, &mv));
    EXPECT_EQ(mv.code, 17u); EXPECT_EQ(mv.item, 22u); EXPECT_EQ(mv.source, 1u); EXPECT_EQ(mv.target, 5u);
    gp::UseItemRequest use;
    ASSERT_TRUE(gp::DecodeUseItem({49, 2, 1, 0, 5, 0, 0, 0, 0, 0, 0}, &use));
    EXPECT_EQ(use.place, 2u); EXPECT_EQ(use.item, 1u); EXPECT_EQ(use.count, 5u); EXPECT_EQ(use.slot, 0u);
    gp::SmithRequest smith;
    // The sub-code picks the layout. With 2 a place byte comes first and moves item, count and
    // slot up by one, in 14 bytes; with 1, below, there is no place and the request is 8 bytes.
    ASSERT_TRUE(gp::DecodeSmith({40, 2, 1, 61, 0, 40, 0, 6, 0, 0, 0, 0, 0, 0}, &smith));
    EXPECT_EQ(smith.place, 1u); EXPECT_EQ(smith.item, 61u); EXPECT_EQ(smith.count, 40u); EXPECT_EQ(smith.slot, 6u);
    ASSERT_TRUE(gp::DecodeSmith({40, 1, 61, 0, 40, 0, 2, 0}, &smith));
    EXPECT_EQ(smith.sub, 1u); EXPECT_EQ(smith.slot, 2u);
    gp::QualityUpRequest qu;
    ASSERT_TRUE(gp::DecodeQualityUp({14, 1, 6}, &qu));
    EXPECT_EQ(qu.group, 1u); EXPECT_EQ(qu.quality, 6u);
    gp::BankRequest bank;
    // The amount is signed, unlike the money request's: four 0xFF bytes must come out as -1.
    ASSERT_TRUE(gp::DecodeBank({15, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, &bank));
    EXPECT_EQ(bank.sub, 2u); EXPECT_EQ(bank.amount, -1);
    unsigned id = 0;
    ASSERT_TRUE(gp::DecodeProfileRequest({16, 9, 0}, &id));
    EXPECT_EQ(id, 9u);
    gp::LearnSkillRequest learn;
    ASSERT_TRUE(gp::DecodeLearnSkill({18, 1, 0, 12, 3, 4}, &learn));
    EXPECT_EQ(learn.skill, 12u); EXPECT_EQ(learn.itemSlot, 3u); EXPECT_EQ(learn.skillSlot, 4u);
    gp::BuyRequest buy;
    ASSERT_TRUE(gp::DecodeBuy({46, 2, 1, 0, 22, 0, 7, 0}, &buy));
    EXPECT_EQ(buy.count, 2u); EXPECT_EQ(buy.item, 22u); EXPECT_EQ(buy.listValue, 7u);
    gp::SellRequest sell;
    ASSERT_TRUE(gp::DecodeSell({47, 1, 0, 22, 0, 3, 0}, &sell));
    EXPECT_EQ(sell.item, 22u); EXPECT_EQ(sell.count, 3u);
    gp::PairRequest pair;
    ASSERT_TRUE(gp::DecodeGroupInvite({60, 1, 0, 2, 0}, &pair));
    EXPECT_EQ(pair.other, 2u);
    // The same struct is filled again, so the other id is 3 here and was 2 before; a decoder that
    // wrote nothing would be caught.
    ASSERT_TRUE(gp::DecodeGroupAccept({61, 1, 0, 3, 0}, &pair));
    EXPECT_EQ(pair.other, 3u);
    gp::GroupRequest group;
    ASSERT_TRUE(gp::DecodeGroupRequest({62, 3, 1, 0, 2, 0}, &group));
    EXPECT_EQ(group.sub, 3u); EXPECT_EQ(group.member, 2u);
    // Sub-code 1 is complete in two bytes and carries no member, so only the sub-code is checked.
    ASSERT_TRUE(gp::DecodeGroupRequest({62, 1}, &group));
    EXPECT_EQ(group.sub, 1u);
    std::array<unsigned, 5> ids{};
    // Five two-byte ids at fixed places. An empty place stays in the array as 0 rather than being
    // skipped.
    ASSERT_TRUE(gp::DecodeGroupIds({82, 2, 0, 3, 0, 0, 0, 0, 0, 0, 0}, &ids));
    EXPECT_EQ(ids[0], 2u); EXPECT_EQ(ids[1], 3u); EXPECT_EQ(ids[2], 0u);
    EXPECT_TRUE(gp::DecodeWantedSeen({19}));
    gp::ChallengeRequest ch;
    // The text is a 12-byte padded field, and the decoder must stop at the first zero: ch.text is
    // the three letters, without the padding. Sub-code 2, below, is the same 10-byte header with
    // no text behind it.
    Bytes challenge = Cat({{20, 1, 1, 0, 2, 0, 100, 0, 0, 0}, Name("Ann")});
    ASSERT_TRUE(gp::DecodeChallenge(challenge, &ch));
    EXPECT_EQ(ch.other, 2u); EXPECT_EQ(ch.stake, 100); EXPECT_EQ(ch.text, "Ann");
    ASSERT_TRUE(gp::DecodeChallenge({20, 2, 1, 0, 2, 0, 100, 0, 0, 0}, &ch));
    EXPECT_EQ(ch.sub, 2u);
}

// These requests share one decoder, which puts their fields into a flat list of numbers in wire
// order.
TEST(WorldMessages, UnusedRequestsDecodeByTheirLayouts)
{
    // Command 36 appears with both of its layouts: after a first value of 1 the third is 16 bits
    // wide, after 0 it is four signed bytes, so 0xFF four times gives -1. In command 150 the two
    // bytes before the body hold its length, 13 or 10, which is checked against the body but not
    // listed among the values.
    struct Row {
        Bytes m;
        std::vector<int64_t> values;
    } rows[] = {
        {{36, 1, 0, 2, 0, 3, 0}, {1, 2, 3}},
        {{36, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF}, {0, 2, -1}},
        {{64, 5, 0}, {5}},
        {{65, 6, 0}, {6}},
        {{83, 7, 0}, {7}},
        {{91, 1, 0, 2, 0, 3, 0, 4}, {1, 2, 3, 4}},
        {{151, 1, 0, 2, 0, 3, 0}, {1, 2, 3}},
        {Cat({{150, 1, 0, 0, 9, 13, 0}, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7}}), {1, 0, 9, 1, 2, 3, 4, 5, 6, 7}},
        {Cat({{150, 0, 0, 0, 7, 10, 0}, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}}), {0, 0, 7, 1, 2, 3, 4, 5}},
    };
    for (const Row& r : rows) {
        gp::UnusedRequest u;
        // The command byte is cast to int so that a failure prints its number and not a character.
        // A refused row ends the whole test, since its values would mean nothing.
        ASSERT_TRUE(gp::DecodeUnused(r.m, &u)) << int(r.m[0]);
        EXPECT_EQ(u.values, r.values) << int(r.m[0]);
    }
    gp::UnusedRequest u;
    // Fifteen bytes in all: the command and a body of 14, which is returned as one value per byte.
    Bytes fourteen(15, 9);
    fourteen[0] = 66;
    ASSERT_TRUE(gp::DecodeUnused(fourteen, &u));
    EXPECT_EQ(u.values.size(), 14u);
}

// Most of these requests are a valid one with a single thing wrong, so that each refusal has one
// cause. The structs are only there to be passed; their contents aren't looked at after a refusal.
TEST(WorldMessages, DecodersRefuseOtherSizesAndSubCodes)
{
    gp::BattleStepRequest bs;
    gp::AttackReport a;
    gp::ItemOnGroundRequest g;
    gp::MoneyRequest money;
    gp::GroupRequest group;
    gp::SmithRequest smith;
    gp::ChallengeRequest ch;
    gp::UnusedRequest u;
    gp::CommandRequest c;
    EXPECT_FALSE(gp::DecodeBattleStep({22, 1, 0, 10, 0, 11, 0}, &bs)) << "short";
    EXPECT_FALSE(gp::DecodeAttackReport({30, 1, 0, 0, 0, 1, 1, 0, 2, 0, 9}, &a)) << "long";
    // The length is right for a pick-up and only the command differs, so a decoder that went by
    // size alone would accept it.
    EXPECT_FALSE(gp::DecodePickUp({42, 1, 1, 0, 22, 0, 3, 0, 0, 247, 0, 249, 0}, &g)) << "another command";
    EXPECT_FALSE(gp::DecodeDrop({42, 2, 1, 0, 22, 0, 3, 0, 0, 247, 0, 249, 0}, &g)) << "another sub-code";
    EXPECT_FALSE(gp::DecodeMoney({17, 1, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0}, &money)) << "sub-code 1 with 12 bytes";
    EXPECT_FALSE(gp::DecodeMoney({17, 4, 1, 0, 2, 0, 0, 0, 0, 0}, &money));
    // With the command byte alone there is no sub-code to read, so the size has to be checked
    // before the sub-code is used.
    EXPECT_FALSE(gp::DecodeMoney({17}, &money));
    // Six bytes are right for sub-code 3 but not for 2, so the size must be judged together with
    // the sub-code.
    EXPECT_FALSE(gp::DecodeGroupRequest({62, 2, 1, 0, 0, 0}, &group));
    EXPECT_FALSE(gp::DecodeGroupRequest({62, 0}, &group));
    EXPECT_FALSE(gp::DecodeGroupRequest({62, 9, 0, 0, 0, 0}, &group));
    EXPECT_FALSE(gp::DecodeSmith({40, 3, 0, 0, 0, 0, 0, 0}, &smith));
    // Command 20 is shared with the battle position, whose sub-code is 4. The 10 bytes would also
    // fit a challenge with sub-code 2, so only the sub-code tells the two apart.
    EXPECT_FALSE(gp::DecodeChallenge({20, 4, 1, 0, 3, 0, 10, 0, 11, 0}, &ch));
    // The length field says 200 and one byte follows; believing it would read past the end of the
    // buffer.
    EXPECT_FALSE(gp::DecodeUnused({150, 0, 0, 0, 1, 200, 0, 1}, &u)) << "a body shorter than its length";
    EXPECT_FALSE(gp::DecodeUnused({36, 1, 0}, &u));
    EXPECT_FALSE(gp::DecodeUnused({10, 1, 0, 1, 0, 0}, &u));
    EXPECT_FALSE(gp::DecodeCommand({8, 2, 0, 0, 21, 0, 'a'}, &c)) << "a payload shorter than its length";
    EXPECT_FALSE(gp::DecodeCommand({8, 2, 0}, &c));
    // Tries each length from 0 to 39, the empty request included. At 10, the one valid size, the
    // condition stops before the decoder is called, so nothing is claimed about a report of the
    // right length filled with 0xFF.
    for (int n = 0; n < 40; ++n) {
        Bytes junk(static_cast<size_t>(n), 0xFF);
        if (!junk.empty())
            junk[0] = 30;
        EXPECT_FALSE(n != 10 && gp::DecodeAttackReport(junk, &a)) << n;
    }
}

TEST(WorldMessages, CommandNamesAreBoundedRecords)
{
    // 21 + 21 + 7 bytes: a proper record, one with no zero anywhere, and a tail too short to be a
    // third. The middle one shows that the reader is bounded by the 12-byte name field and doesn't
    // run on through its record looking for a terminator.
    Bytes payload = Cat({gp::WhoRecord("Ann", false), Bytes(21, 'x'), Bytes(7, 'y')});
    std::vector<std::string> names = gp::CommandNames(payload);
    ASSERT_EQ(names.size(), 2u) << "the short tail is no record";
    EXPECT_EQ(names[0], "Ann");
    EXPECT_EQ(names[1], std::string(12, 'x')) << "an unterminated name stops at its field";
    gp::TeleportTarget t;
    // A round trip through encoder and decoder; x and y differ by one so that swapping them would
    // fail.
    ASSERT_TRUE(gp::DecodeTeleportRecord(gp::TeleportRecord("Bob", 1, 240, 241), &t));
    EXPECT_EQ(t.name, "Bob"); EXPECT_EQ(t.map, 1u); EXPECT_EQ(t.x, 240u); EXPECT_EQ(t.y, 241u);
    // One byte short of a record.
    EXPECT_FALSE(gp::DecodeTeleportRecord(Bytes(20, 0), &t));
}

}  // namespace
