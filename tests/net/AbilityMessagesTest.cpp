// The ability messages of the test peers, byte for byte against fixtures written
// from the message tables, and the request decoders against every layout, the
// wrong layout for a kind, and short, long and mislabelled requests.
#include "tests/net/EncoderCase.h"
#include "tools/protocol/AbilityMessages.h"
#include "tools/protocol/AbilityTable.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using gameproto::Bytes;
namespace gp = gameproto;

using encodertest::EncoderCase;

// The full fireball case and the saturation case both start from this body, so a value changed
// here has to change in both byte lists. Numbers go out low byte first: 40000 is 0x9C40 and is
// written 0x40, 0x9C.
gp::AbilityResultBody Result()
{
    gp::AbilityResultBody r;
    r.ability = 12;
    r.target = 40000;  // ids of 32768 and up travel as they are
    r.caster = 1;
    r.hp = 22;
    r.damage = 8;
    r.experience = 0x01020304;
    // Negative, so the four-byte field has to come out as 0xFE, 0xFF, 0xFF, 0xFF.
    r.next = -2;
    r.killed = true;
    r.skill = 7;
    return r;
}

// In the messages that begin with 30, the fifth byte counts the bytes after it: StartOfFireball
// has 5 there, for one sub-kind byte and two ids of two bytes. OutOfTheGround begins with 32 and
// carries no such count. Results put the target before the caster.
const EncoderCase kEncoders[] = {
    {"StartOfFireball", [] { return gp::AbilityStart(12, 1, 4000); },
     {30, 12, 0, 0, 5, 1, 0x01, 0x00, 0xA0, 0x0F}},
    {"ResultOfFireball", [] { return gp::AbilityResult(Result()); },
     {30, 12, 0, 0, 24, 2, 0x40, 0x9C, 0x01, 0x00, 0, 0, 0, 0, 22, 0, 8, 0, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
      0xFF, 0xFF, 1, 7, 0}},
    {"ResultMissWithoutSkill",
     [] {
         // Damage, experience, next, killed and skill keep their defaults. They go out as zero
         // except the skill, whose 0xFF, 0xFF is -1 in two bytes.
         gp::AbilityResultBody r;
         r.ability = 30;
         r.target = 1;
         r.caster = 4000;
         r.hp = 100;
         return gp::AbilityResult(r);
     },
     {30, 30, 0, 0, 24, 2, 1, 0, 0xA0, 0x0F, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF}},
    {"ResultHpSaturates",
     [] {
         // Both values lie outside a signed 16-bit field and must stop at its ends: 70000 becomes
         // 32767 (0xFF, 0x7F) and -70000 becomes -32768 (0x00, 0x80). Plain truncation would turn
         // 70000 into 4464.
         gp::AbilityResultBody r = Result();
         r.hp = 70000;
         r.damage = -70000;
         return gp::AbilityResult(r);
     },
     {30, 12, 0, 0, 24, 2, 0x40, 0x9C, 0x01, 0x00, 0, 0, 0, 0, 0xFF, 0x7F, 0x00, 0x80, 0x04, 0x03, 0x02, 0x01, 0xFE,
      0xFF, 0xFF, 0xFF, 1, 7, 0}},
    {"HealAnswerWithHp", [] { return gp::AbilitySelfAnswer(11, 1, 3, 170); }, {30, 11, 0, 0, 6, 1, 0, 3, 0, 170, 0}},
    {"GumgangRefused", [] { return gp::AbilitySelfAnswer(2, 2, -1); }, {30, 2, 0, 0, 6, 2, 0, 0xFF, 0xFF, 0, 0}},
    {"BurrowAnswerIsFourBytes", [] { return gp::AbilitySelfAnswer(5, 1, 2); }, {30, 5, 0, 0, 4, 1, 0, 2, 0}},
    {"TargetedHealOnSelf", [] { return gp::AbilityTargetedAnswer(15, 1, 0, 4, 180); },
     {30, 15, 0, 0, 8, 1, 0, 0, 0, 4, 0, 180, 0}},
    {"DoomRefused", [] { return gp::AbilityTargetedAnswer(31, 3, 4001, -1); },
     {30, 31, 0, 0, 8, 3, 0, 0xA1, 0x0F, 0xFF, 0xFF, 0, 0}},
    {"OutOfTheGround", [] { return gp::BurrowEnd(2, 250, 251, 4, 1); },
     {32, 2, 0, 0, 250, 0, 251, 0, 4, 0, 1}},
};

class AbilityEncoder : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(AbilityEncoder, WritesTheTableLayout)
{
    // Whole vectors are compared, so a missing or extra trailing byte fails as well as a wrong
    // one.
    EXPECT_EQ(GetParam().encode(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Messages, AbilityEncoder, ::testing::ValuesIn(kEncoders), encodertest::CaseName);

// When ok is false the fields after it are only fillers, and the test returns before it reads
// them.
struct DecoderCase {
    const char* name;
    Bytes request;
    bool ok;
    gp::AbilityLayout layout;
    unsigned ability, battle, own, other;
};
// GoogleTest finds this by argument lookup and prints the case name in its reports instead of the
// raw bytes.
void PrintTo(const DecoderCase& c, std::ostream* os) { *os << c.name; }

using L = gp::AbilityLayout;
// Bytes 2 and 3 hold the battle. The ten-byte layouts have a sub-kind in byte 5 and the two ids
// after it; the seven- and nine-byte ones have no sub-kind, and their own id starts at byte 5. So
// the 2 in AtPosDoom is the own id, while the 2 in HitByLightHand is the sub-kind.
const DecoderCase kDecoders[] = {
    {"OnTargetFireball", {30, 12, 0, 0, 0, 1, 1, 0, 0xA0, 0x0F}, true, L::OnTarget, 12, 0, 1, 4000},
    {"OnTargetInBattle", {30, 3, 7, 0, 0, 1, 1, 0, 0x40, 0x9C}, true, L::OnTarget, 3, 7, 1, 40000},
    {"NoTargetBurrow", {30, 5, 0, 0, 0, 1, 0}, true, L::NoTarget, 5, 0, 1, 0},
    {"AtPosHealOnSelf", {30, 14, 0, 0, 0, 1, 0, 0, 0}, true, L::AtPos, 14, 0, 1, 0},
    {"AtPosDoom", {30, 31, 0, 0, 0, 2, 0, 0xA1, 0x0F}, true, L::AtPos, 31, 0, 2, 4001},
    {"HitByLightHand", {30, 30, 0, 0, 0, 2, 1, 0, 0xA0, 0x0F}, true, L::HitBy, 30, 0, 1, 4000},
    {"NoTargetLayoutForAStrike", {30, 3, 0, 0, 0, 1, 0}, false, L::OnTarget, 0, 0, 0, 0},
    {"OnTargetLayoutForAHeal", {30, 14, 0, 0, 0, 1, 1, 0, 2, 0}, false, L::OnTarget, 0, 0, 0, 0},
    {"AtPosLayoutForGumgang", {30, 2, 0, 0, 0, 1, 0, 0, 0}, false, L::OnTarget, 0, 0, 0, 0},
    {"DashHasNoRequest", {30, 8, 0, 0, 0, 1, 1, 0, 0xA0, 0x0F}, false, L::OnTarget, 0, 0, 0, 0},
    {"NineIsNoAbility", {30, 9, 0, 0, 0, 2, 1, 0, 0xA0, 0x0F}, false, L::OnTarget, 0, 0, 0, 0},
    {"BadSubKind", {30, 12, 0, 0, 0, 3, 1, 0, 0xA0, 0x0F}, false, L::OnTarget, 0, 0, 0, 0},
    {"Short", {30, 12, 0, 0, 0, 1, 1, 0, 0xA0}, false, L::OnTarget, 0, 0, 0, 0},
    {"Long", {30, 5, 0, 0, 0, 1, 0, 0}, false, L::OnTarget, 0, 0, 0, 0},
    {"OtherCommand", {31, 5, 0, 0, 0, 1, 0}, false, L::OnTarget, 0, 0, 0, 0},
    {"Empty", {}, false, L::OnTarget, 0, 0, 0, 0},
};

class AbilityDecoder : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(AbilityDecoder, ReadsTheLayoutOrRefuses)
{
    const DecoderCase& c = GetParam();
    gp::AbilityUse u;
    // No request in the table names ability 99, so finding it afterwards shows that the decoder
    // wrote nothing there.
    u.ability = 99;
    ASSERT_EQ(gp::DecodeAbilityUse(c.request, &u), c.ok);
    if (!c.ok) {
        EXPECT_EQ(u.ability, 99u) << "a refused request leaves the output alone";
        return;
    }
    EXPECT_EQ(u.layout, c.layout);
    EXPECT_EQ(u.ability, c.ability);
    EXPECT_EQ(u.battle, c.battle);
    EXPECT_EQ(u.own, c.own);
    EXPECT_EQ(u.other, c.other);
    // An accepted request is used up to its last byte.
    EXPECT_EQ(u.length, c.request.size());
}

INSTANTIATE_TEST_SUITE_P(Requests, AbilityDecoder, ::testing::ValuesIn(kDecoders),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AbilityEnd, FourBytesOfIdAndAbility)
{
    gp::AbilityEnd e;
    // The id is bytes 1 and 2, low byte first. 0x8001 has its top bit set, so a decoder that read
    // it as signed would not give this value.
    ASSERT_TRUE(gp::DecodeAbilityEnd({32, 0x01, 0x80, 5}, &e));
    EXPECT_EQ(e.own, 0x8001u);
    EXPECT_EQ(e.ability, 5u);
    // Refused in turn: one byte short, one byte long, and the right length under another command.
    EXPECT_FALSE(gp::DecodeAbilityEnd({32, 1, 0}, &e));
    EXPECT_FALSE(gp::DecodeAbilityEnd({32, 1, 0, 5, 0}, &e));
    EXPECT_FALSE(gp::DecodeAbilityEnd({30, 1, 0, 5}, &e));
}

// Every ability of the three families has its layout and answer, as the client sends and reads them.
TEST(AbilityTable, EachFamilyHasEightAbilitiesWithMatchingRequestsAndAnswers)
{
    // Indexed by usableClass, so each class in the table must lie between 0 and 8.
    int families[9] = {};
    for (const gp::AbilityDef& a : gp::kAbilities) {
        ++families[a.usableClass];
        // Comparing two truth values checks both directions: an OnTarget request needs a Pair
        // answer, and a Pair answer needs an OnTarget request. The next checks work the same way.
        const bool pair = a.request == gp::AbilityRequest::OnTarget;
        EXPECT_EQ(pair, a.answer == gp::AbilityAnswer::Pair) << a.id;
        EXPECT_EQ(a.request == gp::AbilityRequest::NoTarget, a.answer == gp::AbilityAnswer::Self) << a.id;
        EXPECT_EQ(a.request == gp::AbilityRequest::AtPos, a.answer == gp::AbilityAnswer::Targeted) << a.id;
        EXPECT_EQ(a.targetKind == 1, a.request == gp::AbilityRequest::NoTarget) << a.id;
        // These five ids are the complete list of abilities with a duration; giving one to another
        // ability means extending it.
        EXPECT_EQ(a.duration > 0, a.id == 2 || a.id == 16 || a.id == 17 || a.id == 31 || a.id == 36) << a.id;
    }
    EXPECT_EQ(families[2], 8);
    EXPECT_EQ(families[5], 8);
    EXPECT_EQ(families[8], 8);
    EXPECT_EQ(gp::FindAbility(9), nullptr);
    EXPECT_EQ(gp::FindAbility(45), nullptr);
    // The result is dereferenced unchecked, so ability 13 has to stay in the table.
    EXPECT_EQ(gp::FindAbility(13)->hitFrame, 22);
}

}  // namespace
