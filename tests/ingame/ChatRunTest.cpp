// Chat between two clients, whole and headless: mksample's game folder, the local
// game server with two grouped accounts (the first an operator) and two real
// clients, each logging in through the account screens and playing its own
// tools/events/chat-*.events. The checks read the server's request log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <string>
#include <vector>

namespace {

using runtest::ReadLines;
using runtest::Shot;

class ChatRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-chat"; }
};

TEST_F(ChatRun, ChatKindsFilterOperatorCommandsAndTheWantedWindow)
{
    // Bob's wanted death comes some 12 s after he enters: after his shot of the
    // shout and group talk, before his shot of the wanted window and /deluser.
    // The clients' own events start some 3 s after entry, so that a slow entry
    // never takes the first Enter (the chat would open a line out of step).
    std::vector<runtest::ClientRun> clients = {{"say", "login-tester.events", "chat-say.events"},
                                               {"hear", "chat-login-bob.events", "chat-hear.events"}};
    ASSERT_NO_FATAL_FAILURE(RunAll(
        runtest::TwoPlayers({"--operator", "tester", "--group", "Aldric,Bob", "--death255", "Bob:12000"}), &clients));
    const std::string& listenerErr = clients[1].err;

    const std::vector<std::string> log = ReadLines(LogPath());
    auto count = [&log](const std::string& part) { return runtest::CountLog(log, {part}); };
    auto chats = [&log](int kind) {
        int n = 0;
        for (const std::string& line : log)
            n += line.rfind("recv 7 ", 0) == 0 && line.find("kind=" + std::to_string(kind)) != std::string::npos;
        return n;
    };
    EXPECT_EQ(chats(0), 1);
    EXPECT_EQ(chats(1), 1);
    EXPECT_EQ(chats(2), 1) << "the shout";
    EXPECT_EQ(chats(3), 1) << "the group talk";
    EXPECT_EQ(count("recv 7 "), 4) << "the lines with a filter word are never sent";
    EXPECT_EQ(count("recv 8"), 3) << "the operator's /who, /where and /deluser; Bob's /wall is refused by the client";
    EXPECT_GE(count("send 31 "), 1) << "the kind-255 death";
    EXPECT_NE(listenerErr.find("message box: "), std::string::npos) << listenerErr;
    EXPECT_NE(listenerErr.find(": 운영자의 명령으로 당신은 퇴장되었습니다."), std::string::npos)
        << "Bob is told the operator removed him";

    // The listener's overlay at the top left: the plain line in white and the
    // whisper in (250, 100, 250), newest lowest, the newest at y 92.
    const Shot hear = ShotOf("chat-hear.png");
    ASSERT_TRUE(hear.Valid()) << "no shot of the listener";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "white text";
    EXPECT_GT(hear.Count(40, 60, 300, 108, 29, 22, 28, 29), 10) << "whisper text";
    const Shot say = ShotOf("chat-say.png");
    ASSERT_TRUE(say.Valid()) << "no shot of the speaker";
    EXPECT_GT(say.Count(40, 60, 300, 108, 30, 60, 63, 30), 10) << "the speaker sees its own line";

    // The shout (250, 200, 150) one row above the group talk (255, 255, 0), the
    // newest, on both overlays.
    auto white = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 63, 63, 31, 31); };
    auto shout = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 49, 51, 17, 19); };
    auto group = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 63, 63, 0, 0); };
    for (const char* name : {"chat-talk.png", "chat-talk-heard.png"}) {
        const Shot talk = ShotOf(name);
        ASSERT_TRUE(talk.Valid()) << "no shot " << name;
        EXPECT_GT(shout(talk, 76), 10) << name;
        EXPECT_GT(group(talk, 92), 10) << name;
        EXPECT_EQ(white(talk, 92), 0) << name;
    }

    // The filter word: a second notice line (240, 240, 240) at (50, 400) pushes
    // the group's joining notice one row up; the overlay keeps the group talk
    // newest. The spaced word adds another notice before the replies.
    auto notice = [](const Shot& s, int row) { return s.CountRgb(50, row, 350, row + 16, 30, 30, 60, 60, 30, 30); };
    const Shot talk = ShotOf("chat-talk.png");
    const Shot insult = ShotOf("chat-insult.png");
    ASSERT_TRUE(insult.Valid()) << "no shot of the refused line";
    EXPECT_EQ(notice(talk, 384), 0);
    EXPECT_GT(notice(talk, 400), 10);
    EXPECT_GT(notice(insult, 384), 10);
    EXPECT_GT(notice(insult, 400), 10) << "the filter's notice";
    EXPECT_GT(group(insult, 92), 10) << "nothing new in the chat lines";
    const Shot who = ShotOf("chat-who.png");
    ASSERT_TRUE(who.Valid()) << "no shot of the replies";
    // The spaced word's notice is the newest: the filter's notice moved up a
    // row (the joining notice above it may have timed out by then).
    auto noticeText = [](const Shot& s, int x, int y) {
        const uint16_t p = s.At(x, y);
        return (p >> 11) == 30 && ((p >> 5) & 63) == 60 && (p & 31) == 30;
    };
    int moved = 0, differing = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 50; x < 350; ++x) {
            moved += noticeText(insult, x, 400 + y);
            differing += noticeText(insult, x, 400 + y) != noticeText(who, x, 384 + y);
        }
    EXPECT_GT(moved, 10);
    EXPECT_EQ(differing, 0) << "the filter's notice one row up";
    EXPECT_GT(notice(who, 400), 10) << "the word with a blank between its syllables";

    // /who and /where Bob add one white reply line each under the group talk;
    // /deluser adds its own.
    EXPECT_GT(group(who, 60), 10);
    EXPECT_GT(white(who, 76), 100) << "the who reply";
    EXPECT_GT(white(who, 92), 100) << "the where reply";
    const Shot deluser = ShotOf("chat-deluser.png");
    ASSERT_TRUE(deluser.Valid()) << "no shot of the removal";
    EXPECT_GT(group(deluser, 44), 10);
    EXPECT_GT(white(deluser, 92), 10) << "the deluser reply";

    // The kind-255 death opens the wanted window at (233, 93), 280 by 125, its
    // title band over the map in violet, its two buttons in look 0; it was not
    // open before.
    auto title = [](const Shot& s) { return s.CountRgb(240, 96, 500, 110, 13, 20, 26, 32, 21, 26); };
    auto buttons = [](const Shot& s) { return s.CountRgb(295, 175, 455, 195, 5, 8, 21, 25, 19, 21); };
    const Shot wanted = ShotOf("chat-wanted.png");
    ASSERT_TRUE(wanted.Valid()) << "no shot of the wanted window";
    EXPECT_GT(title(wanted), 2000);
    EXPECT_GT(buttons(wanted), 800);
    EXPECT_EQ(wanted.CountRgb(240, 220, 500, 240, 13, 20, 26, 32, 21, 26), 0) << "nothing below its bottom";
    const Shot before = ShotOf("chat-talk-heard.png");
    EXPECT_EQ(title(before), 0);
    EXPECT_EQ(buttons(before), 0);
    // Its OK button (229) closes it.
    const Shot ok = ShotOf("chat-wanted-ok.png");
    ASSERT_TRUE(ok.Valid()) << "no shot after the OK button";
    EXPECT_EQ(title(ok), 0);
    EXPECT_EQ(buttons(ok), 0);
}

TEST_F(ChatRun, FadingOverlayTeleportAndWall)
{
    std::vector<runtest::ClientRun> clients = {{"fade-say", "login-tester.events", "chat-fade-say.events"},
                                               {"fade-hear", "chat-login-bob.events", "chat-fade-hear.events"}};
    ASSERT_NO_FATAL_FAILURE(RunAll(runtest::TwoPlayers({"--operator", "tester"}), &clients));

    const std::vector<std::string> log = ReadLines(LogPath());
    EXPECT_EQ(runtest::CountLog(log, {"recv 7 "}), 5) << "the five lines";
    EXPECT_EQ(runtest::CountLog(log, {"recv 8/1 "}), 1) << "the wall";
    EXPECT_EQ(runtest::CountLog(log, {"send 8/1 "}), 2) << "the wall to both clients";
    EXPECT_EQ(runtest::CountLog(log, {"recv 8/7 "}), 1) << "the teleport";
    EXPECT_GE(runtest::CountLog(log, {"recv ", "cell=240,240"}), 1) << "Bob asks to stand at (240, 240)";

    // The overlay at the top left, newest lowest at y 92, 16 pixels a line.
    auto white = [](const Shot& s, int row) { return s.CountRgb(40, row, 300, row + 16, 31, 31, 63, 63, 31, 31); };
    for (const char* name : {"fade-say.png", "fade-hear.png"}) {
        const Shot stack = ShotOf(name);
        ASSERT_TRUE(stack.Valid()) << "no shot " << name;
        for (int row : {92, 76, 60, 44, 28})
            EXPECT_GT(white(stack, row), 10) << name << ": five stacked lines, row " << row;
        EXPECT_EQ(white(stack, 12), 0) << name << ": no sixth";
    }
    // The stamina gauge at (112, 513), 58 rows: full before Bob ran, cut at its
    // top and still filled at its bottom while he runs.
    auto gauge = [](const Shot& s, int y0, int y1) {
        return s.CountIf(114, 502 + y0, 122, 502 + y1, [](int r, int g, int) { return g > r + 20; });
    };
    const Shot before = ShotOf("fade-hear.png");
    EXPECT_EQ(gauge(before, 11, 13), 16) << "full before";
    const Shot running = ShotOf("fade-run-hear.png");
    ASSERT_TRUE(running.Valid()) << "no shot of the run";
    EXPECT_EQ(gauge(running, 11, 13), 0) << "its top rows empty";
    EXPECT_EQ(gauge(running, 60, 69), 72) << "its bottom rows filled";

    // A fade takes the oldest shown line and moves the others up a row: the
    // lowest row empties while the top row stays.
    const Shot later = ShotOf("fade-hear-later.png");
    ASSERT_TRUE(later.Valid()) << "no later shot";
    EXPECT_EQ(white(later, 92), 0) << "a line has faded";
    EXPECT_GT(white(later, 28), 10) << "not all of them";

    // The wall announcement on both message lines at (50, 428), which were
    // empty before it.
    auto message = [](const Shot& s) { return s.CountRgb(50, 428, 350, 444, 31, 31, 63, 63, 31, 31); };
    EXPECT_EQ(message(later), 0);
    for (const char* name : {"fade-wall-say.png", "fade-wall-hear.png"}) {
        const Shot wall = ShotOf(name);
        ASSERT_TRUE(wall.Valid()) << "no shot " << name;
        EXPECT_GT(message(wall), 20) << name;
    }
    // The teleport: a reply line for the operator, the notice of the move for
    // Bob, both the newest of their overlays.
    for (const char* name : {"fade-teleport-say.png", "fade-teleport-hear.png"}) {
        const Shot moved = ShotOf(name);
        ASSERT_TRUE(moved.Valid()) << "no shot " << name;
        EXPECT_GT(white(moved, 92), 10) << name;
    }
}

}  // namespace
