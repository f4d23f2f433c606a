// The group page whole and headless with two clients: the server groups Aldric and
// Bob as they enter (Bob, first in, leads); both pages show both members with
// their bars, Bob hands the leadership to Aldric, who expels him. The checks read
// the server's request log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtest::Shot;

// Pixels of the box where red leads: the HP bar's, dark at its left end.
int Reds(const Shot& s, int x0, int y0, int x1, int y1)
{
    return s.Count565(x0, y0, x1, y1, [](int r, int g, int b) { return r >= 10 && g <= r && 2 * b <= r; });
}

class GroupRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-group"; }
};

TEST_F(GroupRun, BothPagesShowBothMembersThenLeaderChangeAndExpel)
{
    std::vector<runtest::ClientRun> clients = {{"bob", "chat-login-bob.events", "group-run-bob.events"},
                                               {"aldric", "login-tester.events", "group-run-aldric.events"}};
    ASSERT_NO_FATAL_FAILURE(RunAll(runtest::TwoPlayers({"--group", "Aldric,Bob"}), &clients));

    const std::vector<std::string> log = runtest::ReadLines(LogPath());
    auto count = [&log](const std::string& part) { return runtest::CountLog(log, {part}); };
    EXPECT_EQ(count("recv 62/4 "), 1) << "Bob hands the leadership over";
    EXPECT_EQ(count("recv 62/3 "), 1) << "Aldric expels Bob";
    EXPECT_EQ(count("send 62/4 "), 2) << "told to both";
    EXPECT_EQ(count("send 62/3 "), 2) << "told to both";

    // Each page (at (245, 125)) shows the own HP bar at (300, 166) and the other
    // member's at (404, 166).
    for (const char* name : {"group-bob.png", "group-aldric.png"}) {
        const Shot s = ShotOf(name);
        ASSERT_TRUE(s.Valid()) << "no shot " << name;
        EXPECT_GT(Reds(s, 300, 166, 346, 174), 20) << name << ": own HP bar";
        EXPECT_GT(Reds(s, 404, 166, 450, 174), 20) << name << ": the member's HP bar";
    }
    const Shot expelled = ShotOf("group-aldric-expel.png");
    ASSERT_TRUE(expelled.Valid());
    EXPECT_EQ(Reds(expelled, 404, 166, 450, 174), 0) << "the expelled member's slot is empty";
}

}  // namespace
