// The option windows whole and headless: mksample's game folder, the local game
// server and one real client that logs in and plays tools/events/options-run.events.
// The checks read the server's request log, the sound log and the shots.
#include "tests/ingame/RunTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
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

// The own character's step reports (command 10 from the client), their gaits in order.
std::vector<int> Gaits(const std::vector<std::string>& log)
{
    std::vector<int> gaits;
    for (const std::string& line : log) {
        int x = 0, y = 0, gait = -1;
        if (std::sscanf(line.c_str(), "recv 10 1 cell=%d,%d gait=%d", &x, &y, &gait) == 3)
            gaits.push_back(gait);
    }
    return gaits;
}

TEST_F(OptionRun, KeysTypedIntoANameBoxAreTextOnly)
{
    const std::vector<std::string> log = PlayOne("options-typing.events", {});
    // The typed name is saved on close; quick slot 1's potion (HP is below its
    // maximum) was not drunk.
    EXPECT_EQ(Count(log, "recv 52/46 "), 1);
    EXPECT_EQ(Count(log, "recv 49/"), 0) << "the 1 used a quick item";
    // The inventory did not open: its window at (200, 100) would reach out right of
    // the options window, over the ground that stays as it was before the typing.
    const Shot before = ShotOf("focused.png"), typed = ShotOf("typed.png");
    ASSERT_TRUE(before.Valid() && typed.Valid()) << "no shots of the typing";
    int changed = 0;
    for (int y = 100; y < 300; ++y)
        for (int x = 575; x < 660; ++x)
            changed += before.At(x, y) != typed.At(x, y);
    EXPECT_LT(changed, 100) << "the I opened the inventory";
    // The run switch stayed off: three cells walked, then eight run once stamina was there.
    const std::vector<int> gaits = Gaits(log);
    ASSERT_GE(gaits.size(), 11u) << "both walks reported their steps";
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(gaits[i], 0) << "step " << i << ": the R switched running on";
    EXPECT_EQ(gaits.back(), 1) << "the long walk runs: stamina was there";
}

}  // namespace
