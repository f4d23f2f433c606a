// The unused channel functions: slot rotation and the channel's pan and volume.
#include "client/sound/SoundChannel.h"

#include "client/sound/CdAudio.h"
#include "platform/DSound.h"
#include "platform/Headless.h"
#include "tests/res/ArchiveFixture.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// FindSoundSlot returns -1 for a number that is not loaded, yet the call still moves the slot
// counter on by one. The counter starts at -1 after InitSoundChannels, so the first miss brings it
// to slot 0.
TEST(SoundChannel, ANumberNotLoadedAdvancesTheRotatingSlot) {
    platform::SetSoundRecording(true);
    InitSoundChannels(nullptr);
    EXPECT_EQ(SoundSlotCounter(), -1);
    for (int i = 0; i < kChannelSoundSlots; ++i) {
        EXPECT_EQ(FindSoundSlot(7), -1);
        EXPECT_EQ(SoundSlotCounter(), i);
    }
    // With the counter at 29, one more miss goes back to 0, not to 30, which would lie past the
    // last slot.
    EXPECT_EQ(FindSoundSlot(7), -1);
    EXPECT_EQ(SoundSlotCounter(), 0) << "wraps after 29";
    CloseSoundChannels();
}

TEST(SoundChannel, PanAndVolumeOfAChannel) {
    struct Case {
        const char* what;
        int a, b;
        LONG pan, volume;
    };
    // Expected pans stay within -600 to 400 and volumes within -100 to 0, however far a and b go.
    // The two rows with INT_MAX and INT_MIN push a further in the direction where a plain int sum
    // would overflow, so they must still land on the same end values.
    const Case cases[] = {
        {"b = 200, a = 10", 10, 200, 400, -100},
        {"loud enough for full volume", 16, 0, -600, 0},
        {"far right lowers the level", 20, 400, 400, -100},
        {"negative b raises the level", 10, -60, -600, 0},
        {"the highest a raised further", INT_MAX, -100, -600, 0},
        {"the lowest a lowered further", INT_MIN, INT_MAX, 400, -100},
    };
    for (const Case& c : cases) {
        // Both outputs start at 1, a value no case expects, so a result that is left unwritten
        // fails.
        LONG pan = 1, volume = 1;
        ChannelPanVolume(c.a, c.b, &pan, &volume);
        EXPECT_EQ(pan, c.pan) << c.what;
        EXPECT_EQ(volume, c.volume) << c.what;
    }
}

TEST(SoundChannel, SoundNumberTable) {
    // Numbers count from 0 while the numbered files count from 1: 0 gives 1.wav and 32 gives
    // 33.wav. Some numbers in between have names of their own.
    EXPECT_STREQ(SoundNumberFile(0), "1.wav");
    EXPECT_STREQ(SoundNumberFile(4), "hellion.wav");
    EXPECT_STREQ(SoundNumberFile(16), "maxforce.wav");
    EXPECT_STREQ(SoundNumberFile(17), "hinotori.wav");
    EXPECT_STREQ(SoundNumberFile(18), "ghost.wav");
    EXPECT_STREQ(SoundNumberFile(32), "33.wav");
    EXPECT_STREQ(SoundNumberFile(33), "");
    EXPECT_EQ(PlaySoundNumber(99, 0, 0), 0);
}

TEST(SoundChannel, MembersThatCannotBeLoadedShowTheFatalBox) {
    platform::SetHeadless(true);
    testarchive::Folder folder;
    folder.Enter();
    // The second member is one byte over kMaxSoundMember, the smallest size that must be refused.
    // The cast to size_t comes before the addition, so the sum is made in that type.
    folder.Install({{"small.wav", testarchive::Bytes(8, 1)},
                    {"huge.wav", testarchive::Bytes(size_t(kMaxSoundMember) + 1, 0)}});
    ASSERT_EQ(OpenResArchive(), 0);
    struct Case {
        const char* name;
        const char* box;  // empty: loaded
    };
    const Case cases[] = {
        {"small.wav", ""},
        {"missing.wav", "message box: Error Msg: ERR_FREAD,ERR_EXIT"},
        {"huge.wav", "message box: Error Msg: ERR_MALLOC,ERR_EXIT"},
    };
    for (const Case& c : cases) {
        // The log is emptied before every load, so a size of 1 below means exactly one box for
        // this member.
        platform::ClearMessageBoxLog();
        auto block = LoadResMember(c.name);
        if (*c.box == '\0') {
            ASSERT_NE(block, nullptr) << c.name;
            EXPECT_EQ(block->size(), 8u);
            EXPECT_TRUE(platform::MessageBoxLog().empty());
        } else {
            EXPECT_EQ(block, nullptr) << c.name;
            ASSERT_EQ(platform::MessageBoxLog().size(), 1u) << c.name;
            EXPECT_EQ(platform::MessageBoxLog()[0], c.box);
        }
    }
    folder.Leave();
}

TEST(CdAudio, EveryCallReportsThatThereIsNoDrive) {
    EXPECT_EQ(ReadCdToc(), 0);
    EXPECT_EQ(StartCdTrack(2), 0);
    EXPECT_EQ(IsCdPlaying(), 0);
    EXPECT_EQ(GetCdTrack(), 0);
    EXPECT_EQ(CdStop(), 0);
    EXPECT_EQ(MuteCd(), 0);
    // Repeated monitoring must not make a device appear: the id is still 0 afterwards.
    for (int i = 0; i < 62; ++i) MonitorCd();
    EXPECT_EQ(CdDeviceId(), 0u);
}

}  // namespace
