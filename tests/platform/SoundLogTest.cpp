// The sound log of whole-program runs (BRAMWOLD_SOUND_LOG): one line per sound
// played and one per MIDI file the sequencer opens, nothing for a failed open.
#include "platform/DSound.h"
#include "platform/Mci.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Gives an empty string when the file can't be opened, so a log that was never written fails the
// comparison with its text.
std::string ReadFile(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        std::fclose(f);
    }
    return out;
}

class SoundLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the folder's name over the X's, so this must be an array and not a
        // pointer to a literal. A new folder for each test means no lines of another test in the
        // log.
        char tmpl[] = "/tmp/bramwold-soundlog-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_log = m_dir + "/sound.log";
        setenv("BRAMWOLD_SOUND_LOG", m_log.c_str(), 1);
        platform::SetSoundRecording(true);
        // Closes what an earlier test may have left open, so that the alias MUSIC is free.
        mciSendString("close all", nullptr, 0, nullptr);
    }
    void TearDown() override
    {
        mciSendString("close all", nullptr, 0, nullptr);
        platform::SetSoundRecording(false);
        // Later tests in the same process must not inherit a log path in a folder that is about to
        // go.
        unsetenv("BRAMWOLD_SOUND_LOG");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }
    // A file that starts like a standard MIDI file (the sequencer checks no more
    // while it records).
    std::string WriteMidi(const std::string& name)
    {
        const std::string path = m_dir + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        // Just the 14 bytes of the header chunk, with no track behind it.
        const unsigned char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96};
        std::fwrite(head, 1, sizeof head, f);
        std::fclose(f);
        return path;
    }
    std::string m_dir, m_log;
};

TEST_F(SoundLog, NamesEachMidiFileOpenedAndNothingForAFailedOpen)
{
    const std::string town = WriteMidi("town.mid");
    ASSERT_EQ(mciSendString(("open " + town + " type sequencer alias MUSIC").c_str(), nullptr, 0, nullptr), 0u);
    mciSendString("play MUSIC from 0 notify", nullptr, 0, nullptr);
    // Frees the alias for the opens below. Neither the play nor the close may add a line to the
    // log.
    mciSendString("close all", nullptr, 0, nullptr);
    EXPECT_NE(mciSendString(("open " + m_dir + "/missing.mid type sequencer alias MUSIC").c_str(), nullptr, 0,
                            nullptr),
              0u);
    const std::string battle = WriteMidi("battlefield1.mid");
    ASSERT_EQ(mciSendString(("open " + battle + " type sequencer alias MUSIC").c_str(), nullptr, 0, nullptr), 0u);
    // The exact comparison also proves that missing.mid left no line and that the order is that of
    // the opens.
    EXPECT_EQ(ReadFile(m_log), "music " + town + "\nmusic " + battle + "\n");
}

TEST_F(SoundLog, NamesEachSoundPlayedWithItsVolume)
{
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    // 4410 bytes at 44100 bytes a second is a tenth of a second of sound. DirectSound wants
    // DSBCAPS_CTRLVOLUME on a buffer whose volume is to be set.
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME, 4410, 0, &fmt};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    // The tag and the volume are set before the first Play because both appear in its line. The
    // volume is in hundredths of a decibel, so -300 is 3 dB down.
    platform::SetSoundBufferTag(b, "whit.wav");
    b->SetVolume(-300);
    b->Play(0, 0, 0);
    // A second Play of the same buffer gets its own line, marked as looping.
    b->Play(0, 0, DSBPLAY_LOOPING);
    b->Release();
    ds->Release();
    EXPECT_EQ(ReadFile(m_log), "play whit.wav volume -300\nplay whit.wav looping volume -300\n");
}

}  // namespace
