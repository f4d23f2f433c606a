// The DirectSound stand-in on the real (headless: dummy) audio device.
#include "platform/DSound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Gives each test a device of its own with sound recording switched off, and switches it on again
// afterwards.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetSoundRecording(false);
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_ds, nullptr), DS_OK);
        ASSERT_EQ(m_ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
    }
    void TearDown() override {
        // Buffers and duplicates are released before the device that made them.
        for (IDirectSoundBuffer* b : m_buffers) b->Release();
        m_ds->Release();
        platform::SetSoundRecording(true);
    }
    // A second of silence, 22050 Hz mono 16-bit, filled through Lock/Unlock.
    IDirectSoundBuffer* MakeBuffer() {
        // 22050 samples x 2 bytes = 44100 bytes a second, with 2 bytes to a sample block, so a
        // buffer of 44100 bytes lasts one second.
        WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
        DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN, 44100, 0, &fmt};
        IDirectSoundBuffer* b = nullptr;
        // EXPECT and a null return instead of ASSERT: a fatal assertion returns without a value,
        // which a function that returns a pointer cannot do. Callers check for null.
        EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
        if (!b) return nullptr;
        void *p1 = nullptr, *p2 = nullptr;
        DWORD n1 = 0, n2 = 0;
        EXPECT_EQ(b->Lock(0, 44100, &p1, &n1, &p2, &n2, 0), DS_OK);
        // A lock of the whole buffer from offset 0 does not wrap, so the first part covers
        // everything and only that part is cleared.
        EXPECT_EQ(n1, 44100u);
        std::memset(p1, 0, n1);
        EXPECT_EQ(b->Unlock(p1, n1, p2, n2), DS_OK);
        // From here on TearDown releases the buffer; tests must not release it themselves.
        m_buffers.push_back(b);
        return b;
    }
    // A failed status query counts as not playing.
    static bool Playing(IDirectSoundBuffer* b) {
        DWORD status = 0;
        return b->GetStatus(&status) == DS_OK && (status & DSBSTATUS_PLAYING);
    }

    IDirectSound* m_ds = nullptr;
    std::vector<IDirectSoundBuffer*> m_buffers;
};

TEST_F(DirectSoundTest, SixteenBuffersAndEightDuplicatesPlayAtOnce) {
    for (int i = 0; i < 16; ++i) {
        IDirectSoundBuffer* b = MakeBuffer();
        ASSERT_NE(b, nullptr);
        // Looping keeps the one-second buffers going, so the check after the loops does not depend
        // on how long starting all 24 took.
        ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    for (int i = 0; i < 8; ++i) {
        IDirectSoundBuffer* dup = nullptr;
        ASSERT_EQ(m_ds->DuplicateSoundBuffer(m_buffers[0], &dup), DS_OK);
        m_buffers.push_back(dup);
        ASSERT_EQ(dup->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    }
    for (IDirectSoundBuffer* b : m_buffers) EXPECT_TRUE(Playing(b));
    m_buffers[0]->Stop();
    EXPECT_FALSE(Playing(m_buffers[0]));
    // Index 16 is the first duplicate, made from buffer 0. Stopping the original must leave it
    // running.
    EXPECT_TRUE(Playing(m_buffers[16])) << "a duplicate plays on its own";
}

TEST_F(DirectSoundTest, RefusesWhatDirectSoundRefuses) {
    IDirectSoundBuffer* b = MakeBuffer();
    ASSERT_NE(b, nullptr);
    // Valid volumes run from -10000 to 0, so 1 and -10001 are the nearest values outside.
    EXPECT_EQ(b->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(b->SetVolume(-600), DS_OK);
    LONG v = 0;
    b->GetVolume(&v);
    EXPECT_EQ(v, -600);
    void *p1, *p2;
    DWORD n1, n2;
    EXPECT_EQ(b->Lock(44100, 4, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << "offset past the end";
    EXPECT_EQ(b->Lock(0, 44101, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM) << "more than the buffer";
    // 44000 + 200 runs 100 bytes past the end: the first part is the last 100 bytes of the buffer,
    // the second its first 100.
    ASSERT_EQ(b->Lock(44000, 200, &p1, &n1, &p2, &n2, 0), DS_OK) << "a lock that wraps has two parts";
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    b->Unlock(p1, n1, p2, n2);

    // Format tag 2 with 4 bits a sample is ADPCM, not PCM. The refusal must also leave the buffer
    // pointer null.
    WAVEFORMATEX adpcm{2, 1, 22050, 11025, 512, 4, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC, 1024, 0, &adpcm};
    IDirectSoundBuffer* none = nullptr;
    EXPECT_EQ(m_ds->CreateSoundBuffer(&desc, &none, nullptr), DSERR_BADFORMAT);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DirectSoundTest, ThreeDFacesComeOnlyWithThreeDControlAndShareTheCount) {
    DSBUFFERDESC primaryDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D, 0, 0, nullptr};
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(m_ds->CreateSoundBuffer(&primaryDesc, &primary, nullptr), DS_OK);
    IDirectSound3DListener* listener = nullptr;
    ASSERT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, (void**)&listener), S_OK);
    ASSERT_NE(listener, nullptr);
    // Starts out non-null so that the check below can tell that a refused query clears the
    // pointer.
    void* other = &primaryDesc;
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DBuffer, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, nullptr), DSERR_INVALIDPARAM);
    EXPECT_EQ(primary->SetVolume(DSBVOLUME_MAX + 1), DSERR_INVALIDPARAM);
    EXPECT_EQ(primary->SetVolume(-1200), DS_OK);
    LONG volume = 0;
    EXPECT_EQ(primary->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, -1200);
    // 7 is only a value other than 0, to show that the call really writes both positions.
    DWORD play = 7, write = 7;
    EXPECT_EQ(primary->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
    // The face holds a count of its own: the object lives until both are released.
    EXPECT_EQ(primary->Release(), 1u);
    EXPECT_EQ(listener->Release(), 0u);

    // Without DSBCAPS_CTRL3D even a primary buffer has no listener face.
    DSBUFFERDESC flatDesc{sizeof(DSBUFFERDESC), DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    ASSERT_EQ(m_ds->CreateSoundBuffer(&flatDesc, &primary, nullptr), DS_OK);
    other = &flatDesc;
    EXPECT_EQ(primary->QueryInterface(IID_IDirectSound3DListener, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(primary->Release(), 0u);

    // Taken as a baseline, so the checks below do not depend on how many buffers existed before.
    int live = platform::LiveSoundBuffers();
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), DSBCAPS_STATIC | DSBCAPS_CTRL3D, 4410, 0, &fmt};
    IDirectSoundBuffer* b = nullptr;
    ASSERT_EQ(m_ds->CreateSoundBuffer(&desc, &b, nullptr), DS_OK);
    IDirectSound3DBuffer* face = nullptr;
    ASSERT_EQ(b->QueryInterface(IID_IDirectSound3DBuffer, (void**)&face), S_OK);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(b->QueryInterface(IID_IDirectSound3DListener, &other), E_NOINTERFACE);
    // The buffer and its face share one count: 1 from creation, 2 after the query, 3 here.
    // Releasing the buffer first leaves 1, so the object is still counted as live until the face
    // goes as well.
    EXPECT_EQ(face->AddRef(), 3u);
    EXPECT_EQ(face->Release(), 2u);
    EXPECT_EQ(b->Release(), 1u);
    EXPECT_EQ(platform::LiveSoundBuffers(), live + 1);
    EXPECT_EQ(face->Release(), 0u);
    EXPECT_EQ(platform::LiveSoundBuffers(), live);
}

// The gain is 10 to the power of volume / 2000: -600 gives 10^-0.3, about 0.501, and -2000 gives
// 0.1. The lowest value, -10000, must be true silence, although the formula would still give
// 0.00001.
TEST(DirectSoundVolume, HundredthsOfADecibelBecomeLinearGain) {
    EXPECT_FLOAT_EQ(platform::DsVolumeToGain(0), 1.0f);
    EXPECT_FLOAT_EQ(platform::DsVolumeToGain(-10000), 0.0f);
    EXPECT_NEAR(platform::DsVolumeToGain(-600), 0.501f, 0.001f);
    EXPECT_NEAR(platform::DsVolumeToGain(-2000), 0.1f, 0.0001f);
}

}  // namespace
