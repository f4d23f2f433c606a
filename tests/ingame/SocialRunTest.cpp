// Invitation and challenge whole and headless with two clients: Aldric opens Bob's
// profile with a Shift-click, invites him, and Bob's invitation panel joins on its
// press; then Aldric challenges him from the death-match entry window and Bob's
// answer panel accepts. An invitation nobody answers closes by itself. The checks
// read the server's request log, Bob's sound log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using runtest::Shot;

// Pixels of the box where blue leads: a button's normal look.
int Blues(const Shot& s, int x0, int y0, int x1, int y1)
{
    return s.Count565(x0, y0, x1, y1, [](int r, int, int b) { return b >= 16 && 2 * r <= b; });
}

class SocialRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-social"; }
    // Bob and Aldric, each playing its own events after its log-in.
    void RunBoth(const std::string& bobEvents, const std::string& aldricEvents)
    {
        std::vector<runtest::ClientRun> clients = {
            {"bob", "chat-login-bob.events", bobEvents, {"BRAMWOLD_SOUND_LOG=" + SoundLogPath("bob")}},
            {"aldric", "login-tester.events", aldricEvents}};
        RunAll(runtest::TwoPlayers(), &clients);
    }
};

TEST_F(SocialRun, TheInvitationPanelJoinsAndTheAnswerPanelAccepts)
{
    ASSERT_NO_FATAL_FAILURE(RunBoth("social-run-bob.events", "social-run-aldric.events"));

    const std::vector<std::string> log = runtest::ReadLines(LogPath());
    auto count = [&log](const std::string& part) { return runtest::CountLog(log, {part}); };
    EXPECT_EQ(count("recv 16 "), 2) << "two profile requests";
    EXPECT_EQ(count("recv 60 "), 1) << "the invitation";
    EXPECT_EQ(count("recv 61 "), 1) << "the panel's press joins";
    EXPECT_EQ(count("send 61/1 "), 1);
    EXPECT_EQ(count("send 61/2 "), 1);
    EXPECT_EQ(count("recv 20/1 "), 1) << "the challenge";
    EXPECT_EQ(count("send 20/1 "), 1) << "relayed to Bob";
    EXPECT_EQ(count("recv 20/2 "), 1) << "the answer panel's press accepts";

    // Both panels stand at (30, 450) with their button in its normal look.
    for (const char* name : {"social-bob-invited.png", "social-bob-challenged.png"}) {
        const Shot s = ShotOf(name);
        ASSERT_TRUE(s.Valid()) << "no shot " << name;
        EXPECT_GT(Blues(s, 32, 452, 78, 478), 900) << name;
    }
}

TEST_F(SocialRun, AnUnansweredInvitationPanelClosesAfterTenSeconds)
{
    ASSERT_NO_FATAL_FAILURE(RunBoth("social-unanswered-bob.events", "social-unanswered-aldric.events"));
    const std::vector<std::string> log = runtest::ReadLines(LogPath());
    EXPECT_EQ(runtest::CountLog(log, {"recv 60 "}), 1) << "the invitation";
    EXPECT_EQ(runtest::CountLog(log, {"recv 61 "}), 0) << "nobody joins";

    // Open a few seconds after the invitation, gone well after its ten seconds, with
    // the close sound.
    const Shot open = ShotOf("social-unanswered-open.png");
    const Shot closed = ShotOf("social-unanswered-closed.png");
    ASSERT_TRUE(open.Valid() && closed.Valid()) << "a panel shot is missing";
    EXPECT_GT(Blues(open, 32, 452, 78, 478), 900) << "the panel open";
    EXPECT_LT(Blues(closed, 32, 452, 78, 478), 100) << "the panel closed";
    // The panel's own sound as it opened, then the close sound, once.
    const std::vector<std::string> sounds = runtest::ReadLines(SoundLogPath("bob"));
    EXPECT_EQ(runtest::CountLog(sounds, {"play Close.wav"}), 1);
    const auto opened = std::find_if(sounds.begin(), sounds.end(),
                                     [](const std::string& l) { return l.rfind("play group.wav", 0) == 0; });
    const auto closing = std::find_if(sounds.begin(), sounds.end(),
                                      [](const std::string& l) { return l.rfind("play Close.wav", 0) == 0; });
    EXPECT_LT(opened, closing) << "the close sound after the panel's";
}

}  // namespace
