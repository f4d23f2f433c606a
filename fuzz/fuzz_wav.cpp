// WAV members: the parser of the sound manager and of the channel functions,
// each load path (archive member, plain file) fed the same bytes and played.
// All of them must agree on which bytes are a sound.
#include "client/sound/SoundChannel.h"
#include "client/sound/SoundManager.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Headless.h"

#include <cstdio>
#include <string>

namespace {

// The samples found lie inside the image, every byte of them.
void CheckInside(const uint8_t* image, size_t size, const WaveData& wave)
{
    FUZZ_CHECK(wave.samples >= image && wave.sampleBytes > 0 && wave.sampleBytes <= size);
    FUZZ_CHECK(size_t(wave.samples - image) <= size - wave.sampleBytes);
    unsigned sum = 0;
    for (DWORD i = 0; i < wave.sampleBytes; ++i) sum += wave.samples[i];
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::SetHeadless(true);
    // Sound as the game starts it (headless, on SDL's dummy audio driver).
    g_SoundManager.InitSound(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WaveData wave;
    const bool parsed = ParseWaveImage(data, size, wave);
    if (parsed) CheckInside(data, size, wave);
    WAVEFORMATEX format;
    const BYTE* samples = nullptr;
    DWORD sampleBytes = 0;
    FUZZ_CHECK(ParseWave(data, size, &format, &samples, &sampleBytes) == int(parsed));
    if (parsed) FUZZ_CHECK(samples == wave.samples && sampleBytes == wave.sampleBytes);
    if (size >= 12) {
        WaveData chunks;
        if (ParseWaveChunks(data + 12, size - 12, chunks)) CheckInside(data + 12, size - 12, chunks);
    }

    if (!fuzz::UseMember("f.wav", data, size)) return 0;
    {
        CSoundBuffer sound("f.wav");
        FUZZ_CHECK(sound.LoadWave("f.wav") == int(parsed && g_bSoundEnabled));
        sound.PlayAt(10, 0, -20);
        sound.IsPlaying();
        sound.Stop();
    }
    if (IDirectSoundBuffer* buffer = LoadSoundBuffer(g_pDirectSound, "f.wav")) {
        buffer->Play(0, 0, 0);
        buffer->Release();
    }
    const std::string path = fuzz::Folder() + "/f.wav";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        CSoundBuffer file("f.wav");
        FUZZ_CHECK(file.LoadWaveFile(path.c_str()) == int(parsed && g_bSoundEnabled));
        file.Play();
        std::remove(path.c_str());
    }
    return 0;
}
