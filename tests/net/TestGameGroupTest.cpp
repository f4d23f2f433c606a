// The test game's groups and challenges, driven in process: invitations and
// joins with the entries' class code and level, the changes told to every member,
// the status and name answers, challenges relayed and accepts recorded, and the
// block's option fields kept.
#include "InProcessGame.h"

#include "tools/protocol/CharRecord.h"
#include "tools/protocol/GameProtocol.h"
#include "tools/protocol/LoopbackServer.h"
#include "tools/protocol/TestGame.h"
#include "tools/protocol/WorldMessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gameproto::Bytes;
using gameproto::TestGame;
namespace gp = gameproto;

// Puts three players into the world as clients 1 to 3, none of them grouped. The helpers take
// client numbers and turn them into character ids, so a test names players by client throughout.
class GroupGame : public nettest::InProcessGame<> {
protected:
    void SetUp() override
    {
        const char* accounts[3] = {"tester", "second", "third"};
        const char* names[3] = {"Aldric", "Bob", "Cid"};
        const unsigned classes[3] = {0, 5, 2};
        for (int i = 0; i < 3; ++i) {
            game.AddAccount(accounts[i], "pw");
            game.AddCharacter(accounts[i], 1, names[i], classes[i], true);
            ids[i] = EnterWorld(i + 1, accounts[i], "pw", names[i]);
        }
        // Emptied after the last entry, not inside the loop, so that whatever a later entry sends
        // to an earlier client goes too.
        for (int c = 1; c <= 3; ++c)
            Take(c);
    }
    // Sends only the two ids, the inviter's first; the name the invited player sees has to come
    // from the server.
    void Invite(int client, int other)
    {
        game.OnRequest(client, gp::Writer().U8(60).U16(Id(client)).U16(Id(other)).Take());
    }
    // The accepting player's id comes first, then the inviter's, so the order is the reverse of
    // the invitation's.
    void Accept(int client, int inviter)
    {
        game.OnRequest(client, gp::Writer().U8(61).U16(Id(client)).U16(Id(inviter)).Take());
    }
    // The request grows with its kind: 1 disbands and is 2 bytes, 2 leaves and adds the sender's
    // id, 3 expels and 4 hands over, each adding a member's id for 6 bytes. From 3 up a member has
    // to be given, because Id takes client numbers from 1.
    void Change(int client, unsigned sub, int member = 0)
    {
        gp::Writer w;
        w.U8(62).U8(sub);
        if (sub >= 2)
            w.U16(Id(client));
        if (sub >= 3)
            w.U16(Id(member));
        game.OnRequest(client, w.Take());
    }
    // Clients 1 and 2 in one group led by 1.
    void Pair()
    {
        // The invitation must come first, since an accept without one does nothing. The messages
        // of the join are dropped, so tests start from a quiet group.
        Invite(1, 2);
        Accept(2, 1);
        for (int c = 1; c <= 3; ++c)
            Take(c);
    }
    unsigned Id(int client) const { return ids[client - 1]; }

    unsigned ids[3] = {};
};

TEST_F(GroupGame, AnInvitationReachesTheInvitedWithTheInvitersName)
{
    Invite(1, 2);
    EXPECT_EQ(Of(Take(2), 60), (std::vector<Bytes>{gp::GroupInvitation(Id(1), "Aldric")}));
    // The inviter gets no confirmation; it hears again only when the other side answers.
    EXPECT_TRUE(Take(1).empty());
    EXPECT_TRUE(Take(3).empty());
}

TEST_F(GroupGame, TheJoinTellsBothSidesWithClassCodeAndLevel)
{
    Invite(1, 2);
    Take(2);
    Accept(2, 1);
    const std::vector<Bytes> joiner = Take(2);
    const std::vector<Bytes> joined = Of(joiner, 61);
    ASSERT_EQ(joined.size(), 1u);
    // Byte 1 says who joined, bytes 2 and 3 hold the leader's id and byte 4 the number of entries.
    // The first entry starts at 5: id, class code at 7, level at 13, name at 15.
    gp::Reader r(joined[0]);
    EXPECT_EQ(r.U8(1), 1) << "the receiver joined";
    EXPECT_EQ(r.U16(2), Id(1)) << "led by the inviter";
    // One entry only: the joiner's list shows the other member and not the joiner itself.
    ASSERT_EQ(r.U8(4), 1);
    EXPECT_EQ(r.U16(5), Id(1));
    EXPECT_EQ(r.U16(7), 0) << "class code";
    EXPECT_EQ(r.U16(13), gp::rec::Get16(game.RecordOf("Aldric"), gp::rec::kLevel)) << "level";
    EXPECT_EQ(r.Text(15, 12), "Aldric");
    EXPECT_EQ(Of(joiner, 63).size(), 1u);
    EXPECT_EQ(Of(joiner, 13).size(), 1u) << "the member's HP and ESP";
    const std::vector<Bytes> leader = Take(1);
    const std::vector<Bytes> other = Of(leader, 61);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0][1], 2) << "another player joined";
    // Entries have the same layout in both forms, so the class code is at 7 here too.
    EXPECT_EQ(gp::Reader(other[0]).U16(7), 5) << "Bob's class code";
    const std::vector<Bytes> stats = Of(leader, 13);
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0][1], 2);
    EXPECT_EQ(gp::Reader(stats[0]).U16(2), Id(2));
}

TEST_F(GroupGame, AGroupedPlayerIsRefusedAndAnUninvitedAcceptDoesNothing)
{
    // Nobody has invited client 3, so neither side hears anything.
    Accept(3, 1);
    EXPECT_TRUE(Take(3).empty());
    EXPECT_TRUE(Take(1).empty());
    Pair();
    Invite(3, 2);
    // The refusal uses the invitation message itself, with id 0 and the name of the player who
    // could not be invited.
    EXPECT_EQ(Of(Take(3), 60), (std::vector<Bytes>{gp::GroupInvitation(0, "Bob")}));
    EXPECT_TRUE(Take(2).empty());
    // A plain member does not invite.
    Invite(2, 3);
    EXPECT_TRUE(Take(3).empty());
}

TEST_F(GroupGame, ChangesReachEveryMember)
{
    Pair();
    Invite(1, 3);
    Accept(3, 1);
    for (int c = 1; c <= 3; ++c)
        Take(c);
    // Only the leader hands over.
    Change(2, 4, 3);
    // Client 2 is a plain member, so its try to hand over is dropped without an answer.
    EXPECT_TRUE(Take(1).empty());
    Change(1, 4, 3);
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(Of(Take(c), 62), (std::vector<Bytes>{gp::GroupChange(4, Id(3))})) << c;
    // Client 3 can expel now, which proves that the lead really passed to it.
    Change(3, 3, 2);
    // The expelled player is told as well, by the same message as those who stay.
    for (int c = 1; c <= 3; ++c)
        EXPECT_EQ(Of(Take(c), 62), (std::vector<Bytes>{gp::GroupChange(3, Id(2))})) << c;
    Change(1, 2);
    EXPECT_EQ(Of(Take(1), 62), (std::vector<Bytes>{gp::GroupChange(2, Id(1))}));
    EXPECT_EQ(Of(Take(3), 62), (std::vector<Bytes>{gp::GroupChange(2, Id(1))}));
    EXPECT_TRUE(Take(2).empty()) << "expelled before";
    // Alone now, the last one may be invited again.
    Invite(2, 3);
    // The leaver left client 3 alone. An invitation with a real effect shows that no group is left
    // around it, though it had been the leader.
    EXPECT_EQ(Of(Take(3), 60).size(), 1u);
}

TEST_F(GroupGame, DisbandIsTheLeadersAndReachesAll)
{
    Pair();
    Change(2, 1);
    // A plain member cannot disband, so the leader hears nothing.
    EXPECT_TRUE(Take(1).empty());
    Change(1, 1);
    EXPECT_EQ(Of(Take(1), 62), (std::vector<Bytes>{gp::GroupChange(1, 0)}));
    EXPECT_EQ(Of(Take(2), 62), (std::vector<Bytes>{gp::GroupChange(1, 0)}));
    // Client 2 could not invite as a plain member; now its invitation reaches the former leader,
    // so both are free.
    Invite(2, 1);
    EXPECT_EQ(Of(Take(1), 60).size(), 1u);
}

TEST_F(GroupGame, StatusAndNamesAnswerForTheListedPlayers)
{
    // The request has five id fields, with 0 for an unused one. The unknown id 999 is left out of
    // the answer instead of getting an empty name.
    game.OnRequest(1, gp::Writer().U8(82).U16(Id(2)).U16(999).U16(0).U16(0).U16(0).Take());
    std::vector<Bytes> names = Of(Take(1), 82);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], gp::GroupNames({{Id(2), "Bob"}}));
    game.OnRequest(1, gp::Writer().U8(81).U16(Id(3)).U16(0).U16(0).U16(0).U16(0).Take());
    std::vector<Bytes> status = Of(Take(1), 81);
    ASSERT_EQ(status.size(), 1u);
    const Bytes record = game.RecordOf("Cid");
    // An entry is the id followed by HP and ESP in 16 bits each, while the record keeps both in
    // 32.
    gp::Reader r(status[0]);
    EXPECT_EQ(r.U16(1), Id(3));
    EXPECT_EQ(r.U16(3), unsigned(gp::rec::Get32(record, gp::rec::kHp)));
    EXPECT_EQ(r.U16(5), unsigned(gp::rec::Get32(record, gp::rec::kEsp)));
}

TEST_F(GroupGame, AChallengeIsRelayedWithTheChallengersNameAndAnAcceptRecorded)
{
    // The name sent here is ignored: the relayed challenge has the challenger's name as the server
    // knows it.
    game.OnRequest(1, gp::Writer().U8(20).U8(1).U16(Id(1)).U16(Id(2)).U32(500).Text("whatever", 12).Take());
    EXPECT_EQ(Of(Take(2), 20), (std::vector<Bytes>{gp::DeathmatchChallenge(Id(1), Id(2), 500, "Aldric")}));
    // The accept puts its own sender first, so the ids are swapped against the challenge; the
    // stake is repeated.
    game.OnRequest(2, gp::Writer().U8(20).U8(2).U16(Id(2)).U16(Id(1)).U32(500).Take());
    const std::vector<TestGame::Accept> accepts = game.Accepts();
    ASSERT_EQ(accepts.size(), 1u);
    EXPECT_EQ(accepts[0].challenger, Id(1));
    EXPECT_EQ(accepts[0].accepter, Id(2));
    EXPECT_EQ(accepts[0].stake, 500);
    // A challenge of nobody goes nowhere.
    game.OnRequest(1, gp::Writer().U8(20).U8(1).U16(Id(1)).U16(999).U32(0).Text("", 12).Take());
    EXPECT_TRUE(Take(2).empty());
}

TEST_F(GroupGame, TheBlocksOptionFieldsAreKept)
{
    Bytes names(72, 0);
    names[0] = 'A';
    names[12] = 'B';
    game.OnRequest(1, gp::Writer().U8(52).U8(46).Raw(names.data(), names.size()).Take());
    game.OnRequest(1, gp::Writer().U8(52).U8(47).U8(1).U8(0).Take());
    // A field of the wrong size changes nothing.
    game.OnRequest(1, gp::Writer().U8(52).U8(47).U8(9).Take());
    const Bytes block = game.BlockOf("Aldric");
    ASSERT_EQ(block.size(), 204u);
    // Field 46 starts at 94, so its byte 12 is at 106. Its 72 bytes end where field 47 begins, 94
    // + 72 = 166.
    EXPECT_EQ(block[94], 'A');
    EXPECT_EQ(block[106], 'B');
    // Still 1 and not 9, because field 47 is two bytes long and the request with a single byte was
    // dropped.
    EXPECT_EQ(block[166], 1);
    EXPECT_EQ(block[167], 0);
    game.OnRequest(1, gp::Writer().U8(52).U8(29).U8(35).Take());
    EXPECT_EQ(game.RecordOf("Aldric")[203], 35) << "the music volume";
}

}  // namespace
