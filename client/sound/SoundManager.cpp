/*
 * Plays WAV sound effects from a cache of loaded DirectSound buffers, placed in 3D around a
 * listener when the device allows it. A play call asks GetSound for an idle copy of the sound; on
 * a miss a slot is chosen, the member is read from the archive, its chunks are walked and the
 * samples are copied into a new buffer, which Start then plays. The device, the enable flags and
 * the volume are globals that both classes use, so InitSound must run before any load. Shutdown
 * releases everything and clears the flags.
 */
#include "client/sound/SoundManager.h"

#include "client/res/ResFile.h"

#include <cstdio>
#include <cstring>
#include <limits>

IDirectSound* g_pDirectSound = nullptr;
int g_bSoundEnabled = 0;
int g_b3DSoundEnabled = 0;
int32_t g_lSoundVolume = 0;

CSoundManager g_SoundManager;

namespace {

// The audible radius is 500 map units, inclusive.
constexpr int64_t kAudibleSquared = 250001;
// A WAV member larger than this is refused before anything is allocated.
constexpr size_t kMaxWaveBytes = 64u << 20;

// The top byte is widened to unsigned first, since shifting a value of 128 or more by 24 would run
// into the sign bit of int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Le16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
bool IsTag(const BYTE* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

template <typename T>
void ReleaseCom(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// The two chunks may come in either order; the first of each kind counts and later ones are
// skipped. wave.samples points into image, so the caller must keep the image while it uses wave.
bool ParseWaveChunks(const BYTE* image, size_t size, WaveData& wave) {
    wave = WaveData();
    bool haveFormat = false, haveData = false;
    size_t pos = 0;
    // pos can end up one past size: a last chunk of 3 bytes in an 11-byte image moves it to 8 + 3
    // + 1 = 12. The test before size - pos keeps that unsigned subtraction from wrapping.
    while (!(haveFormat && haveData) && pos <= size && size - pos >= 8) {
        const BYTE* chunk = image + pos;
        uint32_t chunkSize = Le32(chunk + 4);
        size_t avail = size - pos - 8;
        if (!haveFormat && IsTag(chunk, "fmt ")) {
            // The format needs its first 14 bytes; a shorter or cut-off chunk is no format.
            if (chunkSize < 14 || chunkSize > avail) return false;
            const BYTE* f = chunk + 8;
            wave.format.wFormatTag = Le16(f);
            wave.format.nChannels = Le16(f + 2);
            wave.format.nSamplesPerSec = Le32(f + 4);
            wave.format.nAvgBytesPerSec = Le32(f + 8);
            wave.format.nBlockAlign = Le16(f + 12);
            // A chunk of 14 or 15 bytes ends before the sample size: a PCM frame of
            // that many channels then holds whole bytes per sample.
            if (chunkSize >= 16)
                wave.format.wBitsPerSample = Le16(f + 14);
            else if (wave.format.nChannels)
                wave.format.wBitsPerSample = (WORD)(wave.format.nBlockAlign / wave.format.nChannels * 8);
            wave.format.cbSize = 0;
            haveFormat = true;
        } else if (!haveData && IsTag(chunk, "data")) {
            // Samples cut off at the end of the member are kept as far as they go.
            wave.samples = chunk + 8;
            wave.sampleBytes = (DWORD)(chunkSize < avail ? chunkSize : avail);
            haveData = true;
        }
        if (chunkSize > avail) break;
        // Chunks start on even offsets, so an odd size is followed by one pad byte that the size
        // does not count.
        pos += 8 + (size_t)chunkSize + (chunkSize & 1);
    }
    if (!haveFormat || !haveData) return false;
    return wave.format.wFormatTag == WAVE_FORMAT_PCM && wave.sampleBytes > 0;
}

bool ParseWaveImage(const BYTE* image, size_t size, WaveData& wave) {
    if (size < 12 || !IsTag(image, "RIFF") || !IsTag(image + 8, "WAVE")) return false;
    uint32_t riffSize = Le32(image + 4);
    if (riffSize < 4) return false;
    // The RIFF size counts from byte 8, so it includes the 4-byte form type. A whole 1000-byte
    // file has RIFF size 992, and both 992 - 4 and 1000 - 12 give a body of 988; the smaller of
    // the two is used.
    size_t body = size - 12;
    if ((size_t)riffSize - 4 < body) body = (size_t)riffSize - 4;
    return ParseWaveChunks(image + 12, body, wave);
}

// ---- CSoundBuffer -------------------------------------------------------------------

CSoundBuffer::CSoundBuffer(const char* name) {
    if (name) std::snprintf(m_szName, sizeof m_szName, "%s", name);
}

CSoundBuffer::~CSoundBuffer() {
    if (m_pBuffer) m_pBuffer->Stop();
    ReleaseCom(m_p3DBuffer);
    ReleaseCom(m_pBuffer);
}

// Owns the image for the length of the call: CreateBuffer copies the samples, after which the
// image can go. Only an image that does not parse gives 0.
int CSoundBuffer::LoadImage(std::unique_ptr<BYTE[]> image, size_t size) {
    WaveData wave;
    if (!ParseWaveChunks(image.get(), size, wave)) return 0;
    m_nSampleBytes = (int32_t)wave.sampleBytes;
    if (CreateBuffer(wave.sampleBytes, wave.samples, &wave.format) && m_pBuffer) {
        m_pBuffer->SetVolume(g_lSoundVolume);
        platform::SetSoundBufferTag(m_pBuffer, m_szName);
    }
    if (m_pBuffer && g_b3DSoundEnabled)
        m_pBuffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&m_p3DBuffer));
    // A sound whose buffer could not be made stays cached and plays silently.
    return 1;
}

int CSoundBuffer::LoadWave(const char* name) {
    if (!g_bSoundEnabled || !name) return 0;
    CResFile file;
    if (!file.Open(name, RES_MODE_READ)) return 0;
    long length = file.GetLength();
    BYTE header[12];
    if (length < 12 || (size_t)length > kMaxWaveBytes || file.Read(header, 12) != 12) return 0;
    if (!IsTag(header, "RIFF") || !IsTag(header + 8, "WAVE")) return 0;
    uint32_t riffSize = Le32(header + 4);
    if (riffSize < 4) return 0;
    // The RIFF size is only believed as far as the member goes.
    size_t body = (size_t)length - 12;
    if ((size_t)riffSize - 4 < body) body = (size_t)riffSize - 4;
    auto image = std::make_unique<BYTE[]>(body ? body : 1);
    if (file.Read(image.get(), (UINT)body) != body) return 0;
    file.Close();
    return LoadImage(std::move(image), body);
}

int CSoundBuffer::LoadWaveFile(const char* path) {
    if (!g_bSoundEnabled || !path) return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    BYTE header[12];
    int result = 0;
    if (std::fread(header, 1, 12, f) == 12 && IsTag(header, "RIFF") && IsTag(header + 8, "WAVE") &&
        Le32(header + 4) >= 4) {
        size_t body = (size_t)Le32(header + 4) - 4;
        // The RIFF size is only believed as far as the file goes.
        long end = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
        if (end < 12 || std::fseek(f, 12, SEEK_SET) != 0)
            body = 0;
        else if ((size_t)end - 12 < body)
            body = (size_t)end - 12;
        // A body over the limit is cut down to it here, while LoadWave refuses such a member.
        if (body > kMaxWaveBytes) body = kMaxWaveBytes;
        auto image = std::make_unique<BYTE[]>(body ? body : 1);
        size_t got = std::fread(image.get(), 1, body, f);
        result = LoadImage(std::move(image), got);
    }
    std::fclose(f);
    return result;
}

int CSoundBuffer::CreateBuffer(DWORD sampleBytes, const BYTE* samples, const WAVEFORMATEX* format) {
    if (!g_pDirectSound || !samples || !format || sampleBytes == 0) return 0;
    WAVEFORMATEX fmt = *format;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    if (g_b3DSoundEnabled) desc.dwFlags |= DSBCAPS_CTRL3D;
    desc.dwBufferBytes = sampleBytes;
    desc.lpwfxFormat = &fmt;
    if (FAILED(g_pDirectSound->CreateSoundBuffer(&desc, &m_pBuffer, nullptr))) {
        m_pBuffer = nullptr;
        return 0;
    }
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    if (FAILED(m_pBuffer->Lock(0, sampleBytes, &part1, &bytes1, &part2, &bytes2, 0))) return 0;
    if (bytes1 > sampleBytes) bytes1 = sampleBytes;
    std::memcpy(part1, samples, bytes1);
    if (part2 && bytes2) {
        if (bytes2 > sampleBytes - bytes1) bytes2 = sampleBytes - bytes1;
        std::memcpy(part2, samples + bytes1, bytes2);
    }
    if (FAILED(m_pBuffer->Unlock(part1, bytes1, part2, bytes2))) return 0;
    return 1;
}

// The one path behind the four play methods. A running buffer is stopped and rewound first,
// because Play on it would just let it continue. The position is stored even without a 3D
// interface, since GetSound measures distances with it. The 3D mode is set on every start because
// a cached buffer may be placed one time and unplaced the next.
void CSoundBuffer::Start(bool looping, bool positioned, float x, float y, float z) {
    if (!g_bSoundEnabled) {
        m_bPlaying = 0;
        return;
    }
    if (m_pBuffer) {
        m_pBuffer->Stop();
        m_pBuffer->SetCurrentPosition(0);
    }
    if (positioned) {
        m_fX = x;
        m_fY = y;
        m_fZ = z;
    }
    if (m_p3DBuffer) {
        m_p3DBuffer->SetMode(positioned ? DS3DMODE_NORMAL : DS3DMODE_DISABLE, DS3D_IMMEDIATE);
        if (positioned) m_p3DBuffer->SetPosition(x, y, z, DS3D_IMMEDIATE);
    }
    if (m_pBuffer) m_pBuffer->Play(0, 0, looping ? DSBPLAY_LOOPING : 0);
    // Set even without a buffer; IsPlaying clears it at the next query, so a silent sound does not
    // hold its slot.
    m_bPlaying = 1;
}

void CSoundBuffer::Play() { Start(false, false, 0, 0, 0); }
void CSoundBuffer::PlayLooping() { Start(true, false, 0, 0, 0); }
void CSoundBuffer::PlayAt(float x, float y, float z) { Start(false, true, x, y, z); }
void CSoundBuffer::PlayLoopingAt(float x, float y, float z) { Start(true, true, x, y, z); }

void CSoundBuffer::Stop() {
    if (m_pBuffer) {
        m_pBuffer->Stop();
        m_pBuffer->SetCurrentPosition(0);
    }
    m_bPlaying = 0;
}

// A buffer that reaches its end stops by itself, so a set flag is checked against DirectSound and
// cleared when playback is over.
int CSoundBuffer::IsPlaying() {
    if (!m_bPlaying) return 0;
    DWORD status = 0;
    if (!m_pBuffer || FAILED(m_pBuffer->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING)) m_bPlaying = 0;
    return m_bPlaying;
}

void CSoundBuffer::SetVolume(LONG volume) {
    if (m_pBuffer) m_pBuffer->SetVolume(volume);
}

// ---- CSoundManager --------------------------------------------------------------------

CSoundManager::CSoundManager() = default;

CSoundManager::~CSoundManager() { Shutdown(); }

// Buffers, listener and primary buffer go before the device they came from. The pointers end up
// null, so the destructor can run this again after an explicit call.
void CSoundManager::Shutdown() {
    for (auto& slot : m_apCache) slot.reset();
    ReleaseCom(m_pListener);
    ReleaseCom(m_pPrimary);
    ReleaseCom(g_pDirectSound);
    g_bSoundEnabled = 0;
    g_b3DSoundEnabled = 0;
}

// Sound is enabled as soon as the cooperative level is set, so results 3 and 4 still leave plain
// playback available. They keep g_b3DSoundEnabled at 0, and sound buffers are then created without
// 3D control.
int CSoundManager::InitSound(HWND hWnd) {
    if (FAILED(DirectSoundCreate(nullptr, &g_pDirectSound, nullptr)) || !g_pDirectSound) {
        g_pDirectSound = nullptr;
        g_bSoundEnabled = 0;
        m_strStatus = "Direct Sound Initialize Failed!";
        return 2;
    }
    if (FAILED(g_pDirectSound->SetCooperativeLevel(hWnd, DSSCL_NORMAL))) {
        ReleaseCom(g_pDirectSound);
        g_bSoundEnabled = 0;
        m_strStatus = "Direct Sound Initialize Failed!";
        return 2;
    }
    g_bSoundEnabled = 1;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    if (FAILED(g_pDirectSound->CreateSoundBuffer(&desc, &m_pPrimary, nullptr)) || !m_pPrimary) {
        m_pPrimary = nullptr;
        g_b3DSoundEnabled = 0;
        m_strStatus = "Direct 3D Sound Disabled!";
        return 3;
    }
    if (FAILED(m_pPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&m_pListener))) ||
        !m_pListener) {
        m_pListener = nullptr;
        g_b3DSoundEnabled = 0;
        m_strStatus = "Direct 3D Sound Listener Disabled!";
        return 4;
    }
    m_pListener->SetDistanceFactor(0.001f, DS3D_IMMEDIATE);
    g_b3DSoundEnabled = 1;
    return 1;
}

// Map x stays x, map y becomes negative z and the height is 0. PlaySoundAt, PlaySoundLoopAt and
// GetSound use the same mapping and must change together with it.
void CSoundManager::SetListenerPos(int32_t x, int32_t y) {
    m_nListenerX = x;
    m_nListenerY = y;
    // Negated as a float: the lowest map row has no 32-bit negative.
    if (m_pListener) m_pListener->SetPosition((float)x, 0.0f, -(float)y, DS3D_IMMEDIATE);
}

void CSoundManager::UpdateListenerPos(int32_t x, int32_t y) {
    int64_t dx = (int64_t)m_nListenerX - x, dy = (int64_t)m_nListenerY - y;
    if (dx * dx + dy * dy < 1) return;
    SetListenerPos(x, y);
}

int CSoundManager::PlaySoundAt(const char* name, int32_t x, int32_t y) {
    // Computed in 64 bits: far positions must not wrap into the audible radius.
    int64_t dx = (int64_t)m_nListenerX - x, dy = (int64_t)m_nListenerY - y;
    // An offset of (300, 400) gives 250000 and plays, (500, 1) gives 250001 and does not. Being
    // out of range counts as success, and the sound is not even loaded.
    if (dx * dx + dy * dy >= kAudibleSquared) return 1;
    CSoundBuffer* sound = GetSound(name);
    if (!sound) return 0;
    sound->PlayAt((float)x, 0.0f, -(float)y);
    return 1;
}

int CSoundManager::PlaySoundLoopAt(const char* name, int32_t x, int32_t y) {
    CSoundBuffer* sound = GetSound(name);
    if (!sound) return 0;
    sound->PlayLoopingAt((float)x, 0.0f, -(float)y);
    return 1;
}

int CSoundManager::PlaySound(const char* name) {
    CSoundBuffer* sound = GetSound(name);
    if (!sound) return 0;
    sound->Play();
    return 1;
}

int CSoundManager::PlaySoundLoop(const char* name) {
    CSoundBuffer* sound = GetSound(name);
    if (!sound) return 0;
    sound->PlayLooping();
    return 1;
}

void CSoundManager::SetSoundVolume(int percent) {
    // The setting comes from the player's stored record: keep it a volume.
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    // In hundredths of a decibel: 0 percent gives -5000, 50 gives -2500 and 100 gives 0. Loaded
    // buffers are updated below; later ones take the global in LoadImage.
    g_lSoundVolume = percent * 50 - 5000;
    for (auto& slot : m_apCache) {
        if (slot) slot->SetVolume(g_lSoundVolume);
    }
}

int32_t CSoundManager::ReadSoundVolume() {
    LONG volume = 0;
    if (m_pPrimary && SUCCEEDED(m_pPrimary->GetVolume(&volume))) g_lSoundVolume = volume;
    return g_lSoundVolume;
}

int CSoundManager::StopSound(const char* name) {
    if (!name) return 0;
    for (auto& slot : m_apCache) {
        if (slot && std::strcmp(slot->GetName(), name) == 0) {
            slot->Stop();
            return 1;
        }
    }
    return 0;
}

void CSoundManager::StopAllSounds() {
    for (auto& slot : m_apCache) {
        if (slot) slot->Stop();
    }
}

// A copy that is still playing is not reused, so the same sound can overlap itself in several
// slots. The order of choice is an idle copy, an empty slot, an idle slot, then the farthest
// playing one. The cache owns the result, which is valid only until its slot is given up.
CSoundBuffer* CSoundManager::GetSound(const char* name) {
    if (!name) return nullptr;
    for (auto& slot : m_apCache) {
        if (slot && std::strcmp(slot->GetName(), name) == 0 && !slot->IsPlaying()) return slot.get();
    }
    int chosen = -1;
    for (int i = 0; i < kSoundCacheSize && chosen < 0; ++i) {
        if (!m_apCache[i]) chosen = i;
    }
    for (int i = 0; i < kSoundCacheSize && chosen < 0; ++i) {
        if (!m_apCache[i]->IsPlaying()) chosen = i;
    }
    if (chosen < 0) {
        // All slots play: give up the one farthest from the listener, if any is away.
        double farthest = 0;
        float lx = (float)m_nListenerX, lz = -(float)m_nListenerY;
        for (int i = 0; i < kSoundCacheSize; ++i) {
            const CSoundBuffer& b = *m_apCache[i];
            double dx = b.GetX() - lx, dy = b.GetY(), dz = b.GetZ() - lz;
            double d = dx * dx + dy * dy + dz * dz;
            // The strict comparison leaves chosen at -1 when every sound sits exactly at the
            // listener; the new sound is then dropped.
            if (d > farthest) {
                farthest = d;
                chosen = i;
            }
        }
        if (chosen < 0) return nullptr;
    }
    // The slot is emptied before loading, so its old sound is gone even when the new one fails to
    // load.
    m_apCache[chosen].reset();
    auto sound = std::make_unique<CSoundBuffer>(name);
    if (!sound->LoadWave(name)) return nullptr;
    m_apCache[chosen] = std::move(sound);
    return m_apCache[chosen].get();
}

// Null means either an index out of range or an empty slot.
CSoundBuffer* CSoundManager::GetCacheSlot(int index) const {
    if (index < 0 || index >= kSoundCacheSize) return nullptr;
    return m_apCache[index].get();
}
