// The music player: the MCI command strings it sends, the looping through the
// completion notice, the volume through the mixer and where its files live.
#include "client/sound/MidiMusic.h"

#include "client/sound/Mixer.h"
#include "platform/Afx.h"
#include "platform/DSound.h"
#include "platform/Mci.h"

#include "tests/res/ArchiveFixture.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using testarchive::Members;

// True for folders as well as files; the tests use it for both.
bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Reads in binary mode, so MIDI bytes come back unchanged. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path) {
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

// One archive member for each known piece, with generated MIDI data as its content.
Members MusicMembers() {
    Members m;
    for (const std::string& name : sounddata::MusicNames()) m.push_back({name, sounddata::MakeMidiFile(name)});
    return m;
}

// Every test starts from a reset platform in a folder of its own, with no music open, an empty
// command log and a window to receive the notices.
class MidiMusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetForTest();
        platform::SetHeadless(true);
        platform::SetSoundRecording(true);
        m_folder.Enter();
        // Closing comes before clearing because the close is itself logged; the other way round
        // each log would begin with an extra "close all".
        mciSendString("close all", nullptr, 0, nullptr);
        platform::ClearMciCommandLog();
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(m_wnd.CreateEx(0, nullptr, "notify", WS_POPUP, r, nullptr, 0));
    }
    void TearDown() override {
        // Music is closed while the window that its notices go to still exists.
        mciSendString("close all", nullptr, 0, nullptr);
        m_wnd.DestroyWindow();
        m_folder.Leave();
        platform::ResetForTest();
    }
    // Pumps the queue as the application does: a successful end restarts the piece.
    std::vector<WPARAM> Pump(CMidiMusic& music) {
        std::vector<WPARAM> codes;
        MSG msg;
        // The queue is read until it is empty, so a notice posted by the restart itself would be
        // collected in the same call.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == MM_MCINOTIFY) {
                EXPECT_EQ(msg.hwnd, m_wnd.GetSafeHwnd());
                codes.push_back(msg.wParam);
                // Only a successful end restarts. Doing so on a superseded or aborted notice would
                // start the music again right after it was replaced or closed.
                if (msg.wParam == MCI_NOTIFY_SUCCESSFUL) music.RestartMusic();
            }
            DispatchMessage(&msg);
        }
        return codes;
    }
    const std::vector<std::string>& Log() { return platform::MciCommandLog(); }

    testarchive::Folder m_folder;
    CWnd m_wnd;
};

TEST_F(MidiMusicTest, PlayWithoutANameRightAfterConstructionFailsAtTheOpen) {
    CMidiMusic music;
    EXPECT_EQ(music.PlayMusic(), 0);
    // Two commands and no more: after the failed open no play is sent. The two spaces in "open
    // type" are where the missing name would stand.
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "close all");
    EXPECT_EQ(Log()[1], "open  type sequencer alias MUSIC");
    EXPECT_EQ(music.IsPlaying(), 0);
}

TEST_F(MidiMusicTest, PlaySendsCloseOpenAndPlayInThatOrder) {
    m_folder.Install(MusicMembers());
    CMidiMusic music(m_wnd.GetSafeHwnd());
    // Extraction has to come first: the open command names the file inside the private folder, and
    // that folder exists only afterwards.
    ASSERT_EQ(music.ExtractMusicFiles(), 1);
    music.SetFileName("town.mid");
    ASSERT_EQ(music.PlayMusic(), 1);
    const std::string path = music.GetMusicFolder() + "/town.mid";
    // "close all" frees the alias MUSIC before open uses it again, and "notify" asks for the
    // message that makes looping possible.
    const std::vector<std::string> expected = {"close all", "open " + path + " type sequencer alias MUSIC",
                                               "play MUSIC from 0 notify"};
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(music.IsPlaying(), 1);
    EXPECT_TRUE(platform::IsMusicPlaying());
}

TEST_F(MidiMusicTest, OnlyASuccessfulEndRestartsThePiece) {
    m_folder.Install(MusicMembers());
    CMidiMusic music(m_wnd.GetSafeHwnd());
    ASSERT_EQ(music.ExtractMusicFiles(), 1);
    ASSERT_EQ(music.PlayMusic("battlefield1.mid"), 1);
    // Drops the commands of the first start, so that each part below sees only what it caused.
    platform::ClearMciCommandLog();

    // The piece ends by itself: the notice is posted and the filter plays it again.
    platform::FinishMusicForTest();
    EXPECT_EQ(Pump(music), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    EXPECT_EQ(Log(), std::vector<std::string>{"play MUSIC from 0 notify"});
    EXPECT_TRUE(platform::IsMusicPlaying());

    // Playing again supersedes the pending notice; that does not restart anything.
    platform::ClearMciCommandLog();
    ASSERT_EQ(music.RestartMusic(), 1);
    EXPECT_EQ(Pump(music), std::vector<WPARAM>{MCI_NOTIFY_SUPERSEDED});
    // Exactly one play, the one sent by RestartMusic above. A second entry would mean that the
    // superseded notice had restarted the piece.
    EXPECT_EQ(Log(), std::vector<std::string>{"play MUSIC from 0 notify"});

    // Closing aborts it: no restart either.
    platform::ClearMciCommandLog();
    ASSERT_EQ(music.CloseMusic(), 1);
    EXPECT_EQ(Pump(music), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    EXPECT_EQ(Log(), std::vector<std::string>{"close all"});
    EXPECT_FALSE(platform::IsMusicPlaying());
}

TEST_F(MidiMusicTest, StopAbortsAndResumeNotifiesAgain) {
    m_folder.Install(MusicMembers());
    CMidiMusic music(m_wnd.GetSafeHwnd());
    ASSERT_EQ(music.ExtractMusicFiles(), 1);
    ASSERT_EQ(music.PlayMusic("town.mid"), 1);
    ASSERT_EQ(music.StopMusic(), 1);
    EXPECT_EQ(music.IsPlaying(), 0);
    EXPECT_EQ(Pump(music), std::vector<WPARAM>{MCI_NOTIFY_ABORTED});
    ASSERT_EQ(music.ResumeMusic(), 1);
    // No "from 0" here: the piece goes on from where it stopped. "notify" is still sent, since
    // without it the resumed piece would end without a notice and not loop.
    EXPECT_EQ(Log().back(), "play MUSIC notify");
    platform::FinishMusicForTest();
    EXPECT_EQ(Pump(music), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

TEST_F(MidiMusicTest, AMissingFileFailsAtTheOpenCommand) {
    // An archive without members makes the extraction fail, so there is no file for the open
    // command to find.
    m_folder.Install({});
    CMidiMusic music(m_wnd.GetSafeHwnd());
    EXPECT_EQ(music.ExtractMusicFiles(), 0);
    EXPECT_EQ(music.PlayMusic("town.mid"), 0);
    // rfind with position 0 tests the beginning only: the last command is the open, so no play
    // followed it.
    EXPECT_EQ(Log().back().rfind("open ", 0), 0u);
    EXPECT_EQ(music.IsPlaying(), 0);
    // Must cope with nothing having been extracted.
    music.DeleteMusicFiles();
}

// The files go to a private folder: a file of the same name in the current
// folder is neither overwritten nor deleted.
TEST_F(MidiMusicTest, ExtractionLeavesTheUsersOwnFilesAlone) {
    m_folder.Install(MusicMembers());
    {
        // Has the same name as one of the pieces and lies in the current folder, where a careless
        // extraction would overwrite it.
        FILE* f = std::fopen("town.mid", "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("my own tune", f);
        std::fclose(f);
    }
    std::string folder;
    {
        CMidiMusic music;
        ASSERT_EQ(music.ExtractMusicFiles(), 1);
        folder = music.GetMusicFolder();
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder.find("/tmp"), std::string::npos);
        for (const std::string& name : sounddata::MusicNames()) {
            sounddata::Bytes midi = sounddata::MakeMidiFile(name);
            EXPECT_EQ(ReadFile(folder + "/" + name), std::string(midi.begin(), midi.end())) << name;
        }
        struct stat st;
        ASSERT_EQ(stat(folder.c_str(), &st), 0);
        // The mask 077 covers the group's and other users' permission bits; all of them must be
        // clear.
        EXPECT_EQ(st.st_mode & 077, 0u) << "only the user may enter the folder";
        music.DeleteMusicFiles();
        // Deleting takes the folder with its files, and the player forgets the path.
        EXPECT_FALSE(Exists(folder));
        EXPECT_TRUE(music.GetMusicFolder().empty());
    }
    EXPECT_EQ(ReadFile("town.mid"), "my own tune");
    // No piece was written to the current folder on the way either.
    EXPECT_FALSE(Exists("battlefield1.mid"));
}

TEST_F(MidiMusicTest, TheDestructorClosesTheMusicAndRemovesItsFiles) {
    m_folder.Install(MusicMembers());
    std::string folder;
    {
        CMidiMusic music;
        ASSERT_EQ(music.ExtractMusicFiles(), 1);
        // Copied out because the player is gone by the time the folder is checked.
        folder = music.GetMusicFolder();
        ASSERT_EQ(music.PlayMusic("town.mid"), 1);
        // Leaves only the destructor's own command in the log. DeleteMusicFiles is not called
        // here, so the removal has to be the destructor's work as well.
        platform::ClearMciCommandLog();
    }
    EXPECT_EQ(Log(), std::vector<std::string>{"close all"});
    EXPECT_FALSE(Exists(folder));
}

TEST_F(MidiMusicTest, VolumeIsPerCentTimes655OnTheSynthesizerLine) {
    // The player sets its volume through the global mixer, which must be open and have found the
    // synthesizer control first.
    ASSERT_EQ(g_Mixer.Open(), 1);
    ASSERT_EQ(g_Mixer.FindSynthVolume(), 1);
    EXPECT_FALSE(g_Mixer.GetLineName().empty());
    EXPECT_FALSE(g_Mixer.GetControlName().empty());
    CMidiMusic music;
    struct Case {
        int percent;
        DWORD value;
    };
    // 100 gives 65500, a little short of the 16-bit maximum of 65535. The 10 stands last on
    // purpose: the SDL_mixer check after the loop reads what this case left behind.
    for (Case c : {Case{100, 65500}, Case{0, 0}, Case{10, 6550}}) {
        EXPECT_EQ(music.SetMusicVolume(c.percent), 1);
        EXPECT_EQ(platform::SynthVolume(), c.value) << c.percent;
        EXPECT_EQ(music.GetMusicVolume(), c.percent);
        DWORD read = 0;
        EXPECT_EQ(g_Mixer.GetVolume(&read), 1);
        EXPECT_EQ(read, c.value);
    }
    // 10 per cent of 128 is 12.8, which is rounded to 13 and not cut to 12.
    EXPECT_EQ(platform::MusicMixVolume(), 13) << "10 per cent of SDL_mixer's 128";
    ASSERT_EQ(g_Mixer.Close(), 1);
    EXPECT_EQ(g_Mixer.Close(), 1) << "closing twice is harmless";
    EXPECT_EQ(music.SetMusicVolume(50), 0) << "no mixer handle";
}

// The limits have to apply before the multiplication: INT_MAX x 655 overflows an int, and -1 x 655
// read as an unsigned DWORD would be a huge volume.
TEST_F(MidiMusicTest, VolumeOutsideZeroToAHundredIsHeldInside) {
    ASSERT_EQ(g_Mixer.Open(), 1);
    ASSERT_EQ(g_Mixer.FindSynthVolume(), 1);
    CMidiMusic music;
    struct Case {
        const char* what;
        int percent;
        DWORD value;
        int stored;
    };
    const Case cases[] = {
        {"below 0 is silence, not full loudness", -1, 0, 0},
        {"the lowest int", INT_MIN, 0, 0},
        {"above 100 is 100", 250, 65500, 100},
        {"the highest int", INT_MAX, 65500, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts every case from 50. Otherwise a call that did nothing could pass on the 0 or 100
        // left by the case before.
        music.SetMusicVolume(50);
        EXPECT_EQ(music.SetMusicVolume(c.percent), 1);
        EXPECT_EQ(platform::SynthVolume(), c.value);
        EXPECT_EQ(music.GetMusicVolume(), c.stored);
    }
    // The mixer is global, so it is closed again for the tests that follow.
    ASSERT_EQ(g_Mixer.Close(), 1);
}

TEST_F(MidiMusicTest, WithoutTheSynthesizerControlTheVolumeIsNotSet) {
    // A mixer of its own, taken through two states in turn: not open, then open but without
    // FindSynthVolume. SetVolume reports failure with 0 in both.
    CMixer mixer;
    EXPECT_EQ(mixer.SetVolume(100), 0) << "not open";
    ASSERT_EQ(mixer.Open(), 1);
    EXPECT_EQ(mixer.SetVolume(100), 0) << "control not looked up";
    EXPECT_EQ(mixer.Close(), 1);
}

// The string and the command interface must both refuse the CD drive; any result other than 0 is
// an MCI error.
TEST(Mci, CdAudioHasNoDrive) {
    EXPECT_NE(mciSendString("open cdaudio", nullptr, 0, nullptr), 0u);
    MCI_OPEN_PARMS open{};
    EXPECT_NE(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, (uintptr_t)&open), 0u);
}

// Three ways to fail: an alias that was never opened, a command the player does not use, and an
// empty string.
TEST(Mci, UnknownCommandsAndDevicesFail) {
    EXPECT_NE(mciSendString("play NOTHING notify", nullptr, 0, nullptr), 0u);
    EXPECT_NE(mciSendString("eject MUSIC", nullptr, 0, nullptr), 0u);
    EXPECT_NE(mciSendString("", nullptr, 0, nullptr), 0u);
}

}  // namespace

namespace {

TEST(SoundWriters, MusicFilesAreFormatZeroStandardMidi) {
    for (const std::string& name : sounddata::MusicNames()) {
        sounddata::Bytes m = sounddata::MakeMidiFile(name);
        // The file header takes 14 bytes and the track header 8, so music data starts at byte 22.
        // The check also covers the reads up to m[21] below.
        ASSERT_GT(m.size(), 22u) << name;
        EXPECT_EQ(std::string(m.begin(), m.begin() + 4), "MThd");
        EXPECT_EQ(sounddata::Bytes(m.begin() + 4, m.begin() + 14),
                  (sounddata::Bytes{0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0}))
            << "header length 6, format 0, one track, 480 ticks per quarter";
        EXPECT_EQ(std::string(m.begin() + 14, m.begin() + 18), "MTrk");
        // MIDI stores numbers with the highest byte first, so the length is put together by hand.
        uint32_t length = uint32_t(m[18]) << 24 | uint32_t(m[19]) << 16 | uint32_t(m[20]) << 8 | m[21];
        // The one track must fill the rest of the file exactly: a file of 122 bytes has a track
        // length of 100.
        EXPECT_EQ(length, m.size() - 22) << name;
        EXPECT_EQ(sounddata::Bytes(m.end() - 3, m.end()), (sounddata::Bytes{0xFF, 0x2F, 0x00})) << "end of track";
    }
    // The name decides the content, so a test that plays the wrong piece can be told apart.
    EXPECT_NE(sounddata::MakeMidiFile("town.mid"), sounddata::MakeMidiFile("battlefield1.mid"));
}

}  // namespace
