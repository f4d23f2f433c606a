// Sound effects: WAV members of the archive played through DirectSound with a
// 3D listener, from a cache of 16 loaded buffers.
#pragma once

#include "platform/DSound.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern IDirectSound* g_pDirectSound;
extern int g_bSoundEnabled;
extern int g_b3DSoundEnabled;
extern int32_t g_lSoundVolume;

constexpr int kSoundCacheSize = 16;
constexpr int kSoundNameSize = 32;

// Where a WAV image keeps its format and samples. Every size is bounded by the
// image: the parse fails unless the image is RIFF/WAVE PCM with a whole "fmt "
// of at least 14 bytes (one of 14 or 15 has no sample size; the block alignment
// gives it) and a "data" chunk with samples (as many as the image holds).
struct WaveData {
    WAVEFORMATEX format = {};
    const BYTE* samples = nullptr;
    DWORD sampleBytes = 0;
};
// Parses the RIFF body that follows the 12-byte RIFF header (the form type "WAVE"
// already read) into wave.
bool ParseWaveChunks(const BYTE* image, size_t size, WaveData& wave);
// The same from a whole file image, "RIFF" header included.
bool ParseWaveImage(const BYTE* image, size_t size, WaveData& wave);

class CSoundBuffer {
public:
    explicit CSoundBuffer(const char* name);
    virtual ~CSoundBuffer();

    int LoadWave(const char* name);
    int LoadWaveFile(const char* path);
    int CreateBuffer(DWORD sampleBytes, const BYTE* samples, const WAVEFORMATEX* format);
    void Play();
    void PlayLooping();
    void PlayAt(float x, float y, float z);
    void PlayLoopingAt(float x, float y, float z);
    void Stop();
    int IsPlaying();
    void SetVolume(LONG volume);

    const char* GetName() const { return m_szName; }
    bool HasBuffer() const { return m_pBuffer != nullptr; }
    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }
    float GetZ() const { return m_fZ; }

private:
    int LoadImage(std::unique_ptr<BYTE[]> image, size_t size);
    void Start(bool looping, bool positioned, float x, float y, float z);

    IDirectSoundBuffer* m_pBuffer = nullptr;
    IDirectSound3DBuffer* m_p3DBuffer = nullptr;
    int32_t m_nSampleBytes = 0;
    char m_szName[kSoundNameSize] = {};
    int m_bPlaying = 0;
    float m_fX = 0, m_fY = 0, m_fZ = 0;
};

class CSoundManager {
public:
    CSoundManager();
    virtual ~CSoundManager();

    // 1 full success; 2 no DirectSound; 3 no 3D; 4 no listener.
    int InitSound(HWND hWnd);
    void SetListenerPos(int32_t x, int32_t y);
    void UpdateListenerPos(int32_t x, int32_t y);
    int PlaySoundAt(const char* name, int32_t x, int32_t y);
    int PlaySoundLoopAt(const char* name, int32_t x, int32_t y);
    int PlaySound(const char* name);
    int PlaySoundLoop(const char* name);
    void SetSoundVolume(int percent);
    int32_t ReadSoundVolume();
    int StopSound(const char* name);
    void StopAllSounds();
    CSoundBuffer* GetSound(const char* name);
    // Releases every buffer and DirectSound (the destructor's work; tests reuse the global).
    void Shutdown();

    const std::string& GetStatusText() const { return m_strStatus; }
    CSoundBuffer* GetCacheSlot(int index) const;

private:
    IDirectSoundBuffer* m_pPrimary = nullptr;
    IDirectSound3DListener* m_pListener = nullptr;
    std::string m_strStatus;
    std::unique_ptr<CSoundBuffer> m_apCache[kSoundCacheSize];
    int32_t m_nListenerX = 0;
    int32_t m_nListenerY = 0;
};

extern CSoundManager g_SoundManager;
