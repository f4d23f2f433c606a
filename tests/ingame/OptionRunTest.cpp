// The option windows whole and headless: mksample's game folder, the local game
// server and one real client that logs in and plays tools/events/options-run.events.
// The checks read the server's request log, the sound log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using runtest::Shot;

int Count(const std::vector<std::string>& lines, const std::string& part) { return runtest::CountLog(lines, {part}); }

class OptionRun : public runtest::RunFixture {
protected:
    const char* FolderName() const override { return "bramwold-options"; }
};

TEST_F(OptionRun, SwitchesSliderAndNamesAreSavedOnCloseAndQuitEndsTheClient)
{
    // RunAll expects the client to end with 0: the quit confirmation's yes ends it.
    const std::vector<std::string> log =
        PlayOne("options-run.events", {}, {"BRAMWOLD_SOUND_LOG=" + SoundLogPath("client")});
    const std::string soundPath = SoundLogPath("client");

    // The close sends the names, the switches and the sound volume; the music
    // volume was not touched.
    EXPECT_EQ(Count(log, "recv 52/46 "), 1);
    EXPECT_EQ(Count(log, "recv 52/47 "), 1);
    EXPECT_EQ(Count(log, "recv 52/28 "), 1);
    EXPECT_EQ(Count(log, "recv 52/29 "), 0);
    // The dragged sound volume acts at once: the close sound plays softer than the
    // clicks before the drag.
    const std::vector<std::string> sounds = runtest::ReadLines(soundPath);
    EXPECT_GE(Count(sounds, "play click.wav volume 0"), 1);
    EXPECT_GE(Count(sounds, "play Close.wav volume -"), 1);
    EXPECT_EQ(Count(sounds, "play Close.wav volume 0"), 0);

    const Shot open = ShotOf("options-open.png");
    ASSERT_TRUE(open.Valid()) << "no shot of the options";
    EXPECT_GT(open.Lit(233, 93, 233 + 334, 93 + 300), 334 * 300 * 9 / 10) << "the window at its place";
    const Shot quit = ShotOf("options-quit.png");
    ASSERT_TRUE(quit.Valid()) << "no shot of the quit confirmation";
    EXPECT_GT(quit.Lit(233, 93, 233 + 334, 93 + 160), 334 * 160 * 9 / 10);
}

}  // namespace
