// The sound manager over the recording backend: what is played, with which
// volume, from which cache slot, and what is refused.
#include "client/sound/SoundManager.h"

#include "tests/res/ArchiveFixture.h"
#include "tools/sounddata/SoundWriters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

namespace {

using testarchive::Bytes;
using testarchive::Members;

// Low byte first, as RIFF files store numbers: 22050 is 0x5622 and becomes 0x22, 0x56.
Bytes Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Joins the parts in the order given and checks nothing, which lets the tests write size fields
// that disagree with the bytes behind them.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The terminating zero is left out, so a four-letter chunk id takes exactly four bytes.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// The 16-byte PCM format of 22050 Hz mono 16-bit, as the file holds it.
Bytes PcmFormat(uint16_t tag = 1) {
    // The fields agree with each other: one channel of 16 bits makes a 2-byte frame, and 22050
    // frames of 2 bytes make 44100 bytes a second.
    return Cat({Le16(tag), Le16(1), Le32(22050), Le32(44100), Le16(2), Le16(16)});
}
// The first 14 bytes of it: the format without its sample size.
Bytes ShortFormat() {
    Bytes f = PcmFormat();
    f.resize(14);
    return f;
}

// A WAV written byte by byte: RIFF header with the given size field, then chunks.
Bytes Riff(uint32_t riffSize, const Bytes& body) { return Cat({Text("RIFF"), Le32(riffSize), Text("WAVE"), body}); }
// The size is written as given, whatever the length of data, and no pad byte is added. A caller
// with an odd size has to put the pad byte into data itself.
Bytes Chunk(const char* id, uint32_t size, const Bytes& data) { return Cat({Text(id), Le32(size), data}); }

// Has to stand above kGoodWav, which copies it: globals of one file are initialised from top to
// bottom.
const Bytes kSamples(200, 0x11);
// The RIFF size counts all that follows its own field: 4 for the form type, 8 + 16 for the format
// chunk and 8 + 200 for the data chunk, 236 in all. The whole file is 244 bytes and its samples
// begin at byte 44.
const Bytes kGoodWav = Riff(4 + 8 + 16 + 8 + 200, Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 200, kSamples)}));

// Gives each test its own archive folder and a manager that has been shut down. g_SoundManager,
// g_lSoundVolume and the recorded sounds are global, so without the resets one test's cache slots,
// volume and log would carry over into the next. A test normally calls Start with its members
// first and then reads the results from the recording.
class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder.Enter();
        platform::SetSoundRecording(true);
        platform::ClearRecordedSounds();
        g_SoundManager.Shutdown();
        // SetSoundVolume writes this global, and the tests that expect a recorded volume of 0
        // depend on it being back at full.
        g_lSoundVolume = 0;
    }
    void TearDown() override {
        g_SoundManager.Shutdown();
        platform::ClearRecordedSounds();
        m_folder.Leave();
    }
    // Puts the members in place before the manager is initialised. With the listener at (0, 0),
    // the coordinates a test passes are also the offsets from the listener.
    void Start(Members members) {
        m_folder.Install(members);
        ASSERT_EQ(g_SoundManager.InitSound(nullptr), 1);
        g_SoundManager.SetListenerPos(0, 0);
    }
    // Counts buffers, not plays: a buffer that is restarted appears twice in the recording but
    // once in this set.
    static std::set<int> BuffersPlayed() {
        std::set<int> ids;
        for (const auto& r : platform::RecordedSounds()) ids.insert(r.buffer);
        return ids;
    }

    testarchive::Folder m_folder;
};

// InitSound answers 1 when everything works, 2 when there is no sound at all and 3 when there is
// sound without 3D. The two global flags must agree with that answer. Shutdown comes before every
// new attempt so that it starts afresh.
TEST_F(SoundManagerTest, InitSoundReportsWhatCouldBeMade) {
    m_folder.Install({});
    EXPECT_EQ(g_SoundManager.InitSound(nullptr), 1);
    EXPECT_EQ(g_bSoundEnabled, 1);
    EXPECT_EQ(g_b3DSoundEnabled, 1);

    g_SoundManager.Shutdown();
    // The device itself cannot be made, so sound is switched off and a later play returns 0.
    platform::FailNextSoundCreate(DSERR_NODRIVER);
    EXPECT_EQ(g_SoundManager.InitSound(nullptr), 2);
    EXPECT_EQ(g_bSoundEnabled, 0);
    EXPECT_EQ(g_SoundManager.GetStatusText(), "Direct Sound Initialize Failed!");
    EXPECT_EQ(g_SoundManager.PlaySoundAt("title.wav", 0, 0), 0);

    g_SoundManager.Shutdown();
    // Here the device exists and a buffer fails, which costs the 3D part alone: g_bSoundEnabled
    // stays 1.
    platform::FailNextBufferCreate(DSERR_GENERIC, true);
    EXPECT_EQ(g_SoundManager.InitSound(nullptr), 3);
    EXPECT_EQ(g_bSoundEnabled, 1);
    EXPECT_EQ(g_b3DSoundEnabled, 0);
    EXPECT_EQ(g_SoundManager.GetStatusText(), "Direct 3D Sound Disabled!");
}

TEST_F(SoundManagerTest, TitleSoundLoopsAtTheListener) {
    Start({{"title.wav", sounddata::MakeSoundEffectWav("title.wav")}});
    ASSERT_EQ(g_SoundManager.PlaySoundLoopAt("title.wav", 0, 0), 1);
    ASSERT_EQ(platform::RecordedSounds().size(), 1u);
    const auto& r = platform::RecordedSounds()[0];
    EXPECT_EQ(r.tag, "title.wav");
    EXPECT_TRUE(r.looping);
    EXPECT_EQ(r.volume, 0);
    // Even a sound at the listener's own place is played in normal 3D mode.
    EXPECT_EQ(r.mode3d, (DWORD)DS3DMODE_NORMAL);
}

// A name can occupy several cache slots at once. A play looks for a buffer of that name that has
// finished, and takes a further slot when they are all still sounding.
TEST_F(SoundManagerTest, TheSameSoundOverlapsItselfThenReusesItsBuffer) {
    Start({{"click.wav", kGoodWav}});
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 1);
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 1);
    // A reference to the live recording, so the third play further down shows up as rec[2] without
    // fetching it again.
    const auto& rec = platform::RecordedSounds();
    ASSERT_EQ(rec.size(), 2u);
    EXPECT_NE(rec[0].buffer, rec[1].buffer) << "a sounding buffer is not restarted";
    EXPECT_NE(g_SoundManager.GetCacheSlot(1), nullptr);

    // Marks the sounds as ended. The third play then finds slot 0 free, and slot 2 stays empty
    // because no new buffer is needed.
    platform::FinishRecordedSounds();
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 1);
    EXPECT_EQ(rec[2].buffer, rec[0].buffer) << "the first finished buffer is used again";
    EXPECT_EQ(g_SoundManager.GetCacheSlot(2), nullptr);
}

TEST_F(SoundManagerTest, SixteenSoundsPlayingAtTheListenerDropTheSeventeenth) {
    Start({{"click.wav", kGoodWav}});
    for (int i = 0; i < kSoundCacheSize; ++i) ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 1);
    EXPECT_EQ(BuffersPlayed().size(), 16u);
    // A full cache gives up a slot for a nearer sound. Here all 16 are at distance 0, as is the
    // new one, so none is farther away and the new sound is refused with 0.
    EXPECT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 0);
    EXPECT_EQ(platform::RecordedSounds().size(), 16u);
    EXPECT_LE(platform::LiveSoundBuffers(), 17) << "16 cached buffers and the primary";
}

TEST_F(SoundManagerTest, WithAllSlotsPlayingTheFarthestSoundGivesWay) {
    Start({{"click.wav", kGoodWav}, {"die.wav", kGoodWav}});
    // This first sound takes slot 0 at distance 300, and the 15 that follow fill the other slots
    // at distance 0. It is therefore the one that die.wav replaces, although it is still playing.
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 300, 0), 1);
    for (int i = 1; i < kSoundCacheSize; ++i) ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, 0), 1);
    ASSERT_EQ(g_SoundManager.PlaySoundAt("die.wav", 0, 0), 1);
    EXPECT_STREQ(g_SoundManager.GetCacheSlot(0)->GetName(), "die.wav");
    EXPECT_EQ(platform::RecordedSounds().back().tag, "die.wav");
}

// The limit is on the straight-line distance: 400 and 301 give 160000 + 90601 = 250601, just over
// 500 squared, 250000. The position 65536 is chosen because its square is 2 to the 32nd, which
// would become 0 in 32 bits and pass for a sound at the listener.
TEST_F(SoundManagerTest, TheAudibleRadiusIsFiveHundredInclusive) {
    Start({{"click.wav", kGoodWav}});
    EXPECT_EQ(g_SoundManager.PlaySoundAt("click.wav", 500, 0), 1);
    EXPECT_EQ(platform::RecordedSounds().size(), 1u);
    EXPECT_EQ(g_SoundManager.PlaySoundAt("click.wav", 400, 301), 1);
    EXPECT_EQ(platform::RecordedSounds().size(), 1u) << "skipped, yet reported as done";
    // Far positions do not wrap around into the radius.
    EXPECT_EQ(g_SoundManager.PlaySoundAt("click.wav", 65536, 0), 1);
    EXPECT_EQ(platform::RecordedSounds().size(), 1u);
    // A played sound sits at (x, 0, -y).
    platform::FinishRecordedSounds();
    g_SoundManager.PlaySoundAt("click.wav", 3, 4);
    EXPECT_FLOAT_EQ(platform::RecordedSounds().back().x, 3.0f);
    EXPECT_FLOAT_EQ(platform::RecordedSounds().back().z, -4.0f);
}

TEST_F(SoundManagerTest, TheLowestMapRowIsAPlaceLikeAnyOther) {
    Start({{"click.wav", kGoodWav}});
    g_SoundManager.SetListenerPos(0, INT32_MIN);
    // Sound and listener share the row, so the distance is 0 and the sound plays. Its z is the
    // negated row, 2147483648, which does not fit in a 32-bit int, so the sign has to change in a
    // wider type or in float.
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, INT32_MIN), 1);
    ASSERT_EQ(platform::RecordedSounds().size(), 1u);
    EXPECT_FLOAT_EQ(platform::RecordedSounds().back().z, 2147483648.0f);
    // The loop lies 2147483648 units from the listener and is played all the same: the radius that
    // skips a single sound does not hold back a loop.
    ASSERT_EQ(g_SoundManager.PlaySoundLoopAt("click.wav", INT32_MIN, INT32_MIN), 1);
    ASSERT_EQ(platform::RecordedSounds().size(), 2u);
    EXPECT_FLOAT_EQ(platform::RecordedSounds().back().x, -2147483648.0f);
    EXPECT_FLOAT_EQ(platform::RecordedSounds().back().z, 2147483648.0f);
    // All 16 sounding: the loop far along x gives way to a 17th at the listener.
    for (int i = 2; i < kSoundCacheSize; ++i) ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, INT32_MIN), 1);
    ASSERT_EQ(g_SoundManager.PlaySoundAt("click.wav", 0, INT32_MIN), 1);
    EXPECT_EQ(platform::RecordedSounds().size(), 17u);
    ASSERT_NE(g_SoundManager.GetCacheSlot(1), nullptr);
    EXPECT_FLOAT_EQ(g_SoundManager.GetCacheSlot(1)->GetX(), 0.0f) << "the loop's slot holds the new sound";
}

// The stored volume is the percentage times 50, less 5000, in hundredths of a decibel: 80 gives
// 4000 - 5000 = -1000. Percentages outside 0 to 100 are held at the nearer end.
TEST_F(SoundManagerTest, VolumeIsFiftyHundredthsOfADecibelPerCent) {
    Start({{"click.wav", kGoodWav}});
    struct Case {
        const char* what;
        int percent;
        LONG volume;
    };
    const Case cases[] = {
        {"eighty per cent is -10 dB", 80, -1000},
        {"nothing is -50 dB", 0, -5000},
        {"full is 0 dB", 100, 0},
        {"a stored value above 100 stays full", 150, 0},
        {"a negative stored value stays at the bottom", -20, -5000},
    };
    for (const Case& c : cases) {
        g_SoundManager.SetSoundVolume(c.percent);
        EXPECT_EQ(g_lSoundVolume, c.volume) << c.what;
        // Ends the previous pass's sound so that its buffer is free again. From the second pass
        // on, the play reuses a buffer loaded under another volume and has to apply the new one.
        platform::FinishRecordedSounds();
        g_SoundManager.PlaySoundAt("click.wav", 0, 0);
        EXPECT_EQ(platform::RecordedSounds().back().volume, c.volume) << c.what << " (cached buffer)";
    }
    // A newly loaded sound starts at the set volume too.
    g_SoundManager.Shutdown();
    // After the shutdown the cache is empty, so this play has to load the sound and cannot take
    // over a volume from a reused buffer.
    ASSERT_EQ(g_SoundManager.InitSound(nullptr), 1);
    g_SoundManager.SetSoundVolume(80);
    g_SoundManager.PlaySoundAt("click.wav", 0, 0);
    EXPECT_EQ(platform::RecordedSounds().back().volume, -1000);
}

TEST_F(SoundManagerTest, StopSoundStopsTheFirstBufferOfThatName) {
    Start({{"healing.wav", kGoodWav}});
    g_SoundManager.PlaySoundLoopAt("healing.wav", 0, 0);
    EXPECT_EQ(g_SoundManager.GetCacheSlot(0)->IsPlaying(), 1);
    // The result is 1 when a cached buffer of that name was found and stopped. The buffer keeps
    // its slot, which is why slot 0 can still be asked whether it is playing.
    EXPECT_EQ(g_SoundManager.StopSound("healing.wav"), 1);
    EXPECT_EQ(g_SoundManager.GetCacheSlot(0)->IsPlaying(), 0);
    EXPECT_EQ(g_SoundManager.StopSound("HEALING.WAV"), 0) << "names compare exactly";
}

TEST_F(SoundManagerTest, NameOfThirtyOneCharactersFitsTheField) {
    // 26 letters, one digit and the four characters of .wav make 31. With the terminating zero the
    // name needs 32 bytes, and GetName must return it uncut.
    std::string name = "abcdefghijklmnopqrstuvwxyz1.wav";
    ASSERT_EQ(name.size(), 31u);
    Start({{"x.wav", kGoodWav}});
    CSoundBuffer buffer(name.c_str());
    EXPECT_EQ(std::string(buffer.GetName()), name);
}

// Each hostile member is refused (not cached, nothing played), where the unbounded
// reader would have read past the member or taken a short format as PCM.
TEST_F(SoundManagerTest, MalformedWavesAreRefused) {
    struct Case {
        const char* what;
        Bytes wav;
    };
    // A format chunk of 24 bytes, a data chunk of 12 and the form type make 40, the RIFF size in
    // several rows, so that the flaw named in the row is the one the reader meets. In the 13-byte
    // row the 14 bytes of ShortFormat serve as 13 bytes and their pad byte, which gives 38.
    const Case cases[] = {
        {"not RIFF", Cat({Text("RIFX"), Le32(36), Text("WAVE"), Chunk("fmt ", 16, PcmFormat())})},
        {"not WAVE", Cat({Text("RIFF"), Le32(40), Text("AVI "), Chunk("fmt ", 16, PcmFormat()), Chunk("data", 4, Bytes(4, 0))})},
        {"not PCM", Riff(40, Cat({Chunk("fmt ", 16, PcmFormat(3)), Chunk("data", 4, Bytes(4, 0))}))},
        {"a 13-byte format", Riff(38, Cat({Chunk("fmt ", 13, ShortFormat()), Chunk("data", 4, Bytes(4, 0))}))},
        {"format chunk larger than the member", Riff(40, Cat({Chunk("fmt ", 4000, PcmFormat()), Chunk("data", 4, Bytes(4, 0))}))},
        {"no data chunk", Riff(28, Chunk("fmt ", 16, PcmFormat()))},
        {"no format chunk", Riff(16, Chunk("data", 4, Bytes(4, 0)))},
        {"RIFF size below the form type", Riff(2, Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 4, Bytes(4, 0))}))},
        {"shorter than a RIFF header", Text("RIFF")},
        {"a zero-length data chunk", Riff(36, Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 0, Bytes())}))},
        {"a bad channel count", Riff(40, Cat({Chunk("fmt ", 16, Cat({Le16(1), Le16(7), Le32(22050), Le32(44100), Le16(2), Le16(16)})), Chunk("data", 4, Bytes(4, 0))}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the name bad.wav, so the cache has to be emptied first, or a buffer kept
        // from the case before could answer for this one.
        g_SoundManager.Shutdown();
        platform::ClearRecordedSounds();
        Start({{"bad.wav", c.wav}});
        // Two outcomes count as refusal: no sound object at all, or an object without a device
        // buffer. In both, the play that follows must leave the recording empty.
        CSoundBuffer* sound = g_SoundManager.GetSound("bad.wav");
        if (sound) {
            // Only the device may refuse a format the file reader accepted; it then plays nothing.
            EXPECT_FALSE(sound->HasBuffer());
        }
        g_SoundManager.PlaySoundAt("bad.wav", 0, 0);
        EXPECT_TRUE(platform::RecordedSounds().empty());
    }
}

TEST_F(SoundManagerTest, SizesAreBelievedOnlyAsFarAsTheMemberGoes) {
    // The data chunk claims 1000 bytes, the RIFF size 5000: 200 bytes are there.
    Bytes cut = Riff(5000, Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 1000, kSamples)}));
    // An odd-sized chunk before the format is padded to an even size.
    Bytes padded = Riff(4 + 8 + 3 + 1 + 8 + 16 + 8 + 200,
                        Cat({Chunk("LIST", 3, Bytes{1, 2, 3, 0}), Chunk("fmt ", 16, PcmFormat()), Chunk("data", 200, kSamples)}));
    Start({{"cut.wav", cut}, {"padded.wav", padded}, {"big.wav", kGoodWav}});
    ASSERT_EQ(g_SoundManager.PlaySoundAt("cut.wav", 0, 0), 1);
    // The length played is what remains in the member, 200 bytes, and not the 1000 the chunk
    // claims.
    EXPECT_EQ(platform::RecordedSounds().back().bytes, 200u);
    // The reader has to step over 8 + 3 + 1 = 12 bytes for the LIST chunk. With a step of 11 it
    // would look for the next chunk id one byte early and miss the format.
    ASSERT_EQ(g_SoundManager.PlaySoundAt("padded.wav", 0, 0), 1);
    EXPECT_EQ(platform::RecordedSounds().back().bytes, 200u);
}

// LoadWaveFile reads an ordinary file instead of an archive member, and its sizes are limited by
// the real length of the file. The sound is a local object here and does not pass through the
// manager's cache.
TEST_F(SoundManagerTest, PlainWaveFilesAreBelievedOnlyAsFarAsTheFileGoes) {
    struct Case {
        const char* what;
        Bytes wav;
        int loads;
        size_t bytes;  // played
    };
    const Bytes body = Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 200, kSamples)});
    // A RIFF size of 0xFFFFFFFF plus the 8 bytes before it would wrap to 7 in 32 bits. A size far
    // above the file's length is no reason to refuse it: rows with a format and samples load, and
    // those without samples do not.
    const Case cases[] = {
        {"a whole file", kGoodWav, 1, 200},
        {"RIFF size of 64 MiB", Riff(64u << 20, body), 1, 200},
        {"RIFF size of 4 GiB", Riff(0xFFFFFFFF, body), 1, 200},
        {"data chunk longer than the file", Riff(5000, Cat({Chunk("fmt ", 16, PcmFormat()), Chunk("data", 1000, kSamples)})), 1, 200},
        {"no data chunk", Riff(0xFFFFFFFF, Chunk("fmt ", 16, PcmFormat())), 0, 0},
        {"the header alone", Riff(0xFFFFFFFF, {}), 0, 0},
    };
    // No members are needed, but the manager must be initialised so that there is a device to make
    // buffers with.
    Start({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::ClearRecordedSounds();
        FILE* f = std::fopen("plain.wav", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(c.wav.data(), 1, c.wav.size(), f);
        // Closing flushes the bytes to disk, so the load below sees the complete file.
        std::fclose(f);
        CSoundBuffer sound("plain.wav");
        ASSERT_EQ(sound.LoadWaveFile("plain.wav"), c.loads);
        // Play is called after a failed load too, and must then do nothing.
        sound.Play();
        if (c.loads) {
            ASSERT_EQ(platform::RecordedSounds().size(), 1u);
            EXPECT_EQ(platform::RecordedSounds().back().bytes, c.bytes);
        } else {
            EXPECT_TRUE(platform::RecordedSounds().empty());
        }
    }
    CSoundBuffer missing("none.wav");
    EXPECT_EQ(missing.LoadWaveFile("none.wav"), 0);
}

TEST_F(SoundManagerTest, AMissingMemberIsTriedAgainAtEveryPlay) {
    Start({});
    EXPECT_EQ(g_SoundManager.PlaySoundAt("none.wav", 0, 0), 0);
    // A failed load leaves no entry behind, so the slot is still empty and the second play goes
    // through the same search and returns 0 again.
    EXPECT_EQ(g_SoundManager.GetCacheSlot(0), nullptr);
    EXPECT_EQ(g_SoundManager.PlaySoundAt("none.wav", 0, 0), 0);
}

TEST(WaveParser, ReadsTheFieldsOfAHandWrittenFile) {
    WaveData wave;
    ASSERT_TRUE(ParseWaveImage(kGoodWav.data(), kGoodWav.size(), wave));
    EXPECT_EQ(wave.format.wFormatTag, 1);
    EXPECT_EQ(wave.format.nChannels, 1);
    EXPECT_EQ(wave.format.nSamplesPerSec, 22050u);
    EXPECT_EQ(wave.format.nBlockAlign, 2);
    EXPECT_EQ(wave.format.wBitsPerSample, 16);
    EXPECT_EQ(wave.sampleBytes, 200u);
    // The samples are not copied: the pointer leads into the image at 12 + 8 + 16 + 8 = 44. The
    // image must therefore outlive the WaveData that was read from it.
    EXPECT_EQ(wave.samples, kGoodWav.data() + 44);
}

TEST(WaveParser, AFormatOfFourteenOrFifteenBytesIsTaken) {
    // The sample size is missing; the frame of 2 bytes in 1 channel gives 16 bits.
    const Bytes fourteen = Riff(4 + 8 + 14 + 8 + 200, Cat({Chunk("fmt ", 14, ShortFormat()), Chunk("data", 200, kSamples)}));
    Bytes fifteenBytes = ShortFormat();
    // One byte of the two-byte sample size is present. It is not enough to read the field, so the
    // bit depth is worked out as for fourteen bytes.
    fifteenBytes.push_back(0x10);
    fifteenBytes.push_back(0);  // the pad byte of an odd chunk
    // The chunk's own size says 15, while the RIFF size counts 16 for it because the pad byte
    // takes up room in the file.
    const Bytes fifteen = Riff(4 + 8 + 16 + 8 + 200, Cat({Chunk("fmt ", 15, fifteenBytes), Chunk("data", 200, kSamples)}));
    for (const Bytes* wav : {&fourteen, &fifteen}) {
        WaveData wave;
        ASSERT_TRUE(ParseWaveImage(wav->data(), wav->size(), wave)) << wav->size();
        EXPECT_EQ(wave.format.nChannels, 1);
        EXPECT_EQ(wave.format.nSamplesPerSec, 22050u);
        EXPECT_EQ(wave.format.nBlockAlign, 2);
        EXPECT_EQ(wave.format.wBitsPerSample, 16);
        EXPECT_EQ(wave.sampleBytes, 200u);
    }
}

TEST(SoundWriters, EverySampleEffectIsAPlayableWave) {
    for (const std::string& name : sounddata::SoundEffectNames()) {
        Bytes wav = sounddata::MakeSoundEffectWav(name);
        WaveData wave;
        ASSERT_TRUE(ParseWaveImage(wav.data(), wav.size(), wave)) << name;
        EXPECT_EQ(wave.format.nChannels, 1) << name;
        EXPECT_EQ(wave.format.wBitsPerSample, 16) << name;
    }
    // Names are compared in folded form, where two different spellings may become one. insert
    // reports false in second when the folded name is already there.
    std::set<std::string> folded;
    for (const std::string& name : sounddata::SoundEffectNames()) {
        EXPECT_TRUE(folded.insert(testarchive::Folded(name)).second) << name << " twice";
        EXPECT_LE(name.size(), 30u) << name;
    }
    EXPECT_TRUE(folded.count("title.wav") && folded.count("click.wav") && folded.count("introclick.wav"));
}

}  // namespace
