/*
 * Plays PCM sound buffers through SDL_mixer behind DirectSound interfaces. DirectSoundCreate opens
 * the device and makes a DsDevice, which hands out a DsPrimary for the listener or DsBuffers that
 * share one SampleData with their duplicates. Samples travel from Lock to Unlock, where Convert
 * builds the mixer chunk, and then to Play, which takes a mixer channel. g_channelOwner tells
 * whether that channel still belongs to the buffer, and g_listener feeds the attenuation of the
 * buffers in g_liveBuffers. While recording, Play stops at g_records; without a device a clock
 * stands in for the mixer.
 */
#include "platform/DSound.h"

#include "platform/AudioDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

const GUID IID_IDirectSound3DListener = {0x279AFA84, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace {

using platform::audio::HasDevice;
using platform::audio::NowMs;
using platform::audio::Recording;

// Largest buffer accepted: a minute of 48 kHz 16-bit stereo is about 11 MB.
constexpr DWORD kMaxBufferBytes = 64u << 20;

// The sound log's line of a play.
void LogPlay(const std::string& tag, bool looping, LONG volume) {
    platform::audio::AppendSoundLog("play " + (tag.empty() ? std::string("-") : tag) + (looping ? " looping" : "") +
                                    " volume " + std::to_string((long)volume));
}

// DS_OK means no failure is armed. Another value is returned once by the matching create call,
// which then puts DS_OK back.
HRESULT g_failNextCreate = DS_OK;
HRESULT g_failNextBuffer = DS_OK;
bool g_failPrimaryOnly = false;
// Leaked on purpose: buffers held by static objects are released at exit, after
// this file's own statics would be gone.
std::vector<platform::SoundPlayRecord>& g_records = *new std::vector<platform::SoundPlayRecord>;
// Starts at 1 because 0 in g_channelOwner marks a free channel.
int g_nextSerial = 1;

// The distance factor is metres per world unit; the position is in world units, like the buffers'
// own positions.
struct ListenerState {
    float x = 0, y = 0, z = 0;
    float distanceFactor = 1.0f;
};
ListenerState g_listener;

// Which buffer plays on each mixer channel. SDL_mixer clears an entry from its
// audio thread when a channel ends, hence the lock.
std::mutex g_channelLock;
// Holds the serial of the owning DsBuffer, 0 when free. A serial is not reused as an address can
// be, so a dead buffer is not mistaken for a new one.
int g_channelOwner[platform::audio::kMixChannels] = {};

// Mix_HaltChannel also ends up here, on the thread that halts. g_channelLock is not recursive, so
// no code may halt a channel while holding it.
void OnChannelFinished(int channel) {
    std::lock_guard<std::mutex> lock(g_channelLock);
    if (channel >= 0 && channel < platform::audio::kMixChannels) g_channelOwner[channel] = 0;
}

// Samples as the buffer holds them (its own format) and as the device plays them.
struct SampleData {
    WAVEFORMATEX format = {};
    std::vector<uint8_t> raw;
    // The chunk points into this memory without owning it, so the bytes must stay in place for as
    // long as the chunk exists.
    std::vector<uint8_t> converted;
    Mix_Chunk* chunk = nullptr;

    ~SampleData() { FreeChunk(); }
    void FreeChunk() {
        if (!chunk) return;
        if (HasDevice()) {
            for (int ch = 0; ch < platform::audio::kMixChannels; ++ch) {
                // Mix_GetChunk can still name the last chunk of a channel that has ended, hence
                // the second test. Channels started by duplicates are stopped too, since they read
                // the same memory.
                if (Mix_GetChunk(ch) == chunk && Mix_Playing(ch)) Mix_HaltChannel(ch);
            }
        }
        Mix_FreeChunk(chunk);
        chunk = nullptr;
    }
    uint64_t DurationMs() const {
        DWORD perSecond = format.nAvgBytesPerSec ? format.nAvgBytesPerSec : 1;
        // Widened before multiplying: 64 MB times 1000 does not fit in 32 bits. With 88200 bytes
        // at 176400 bytes per second the result is 500 ms.
        return (uint64_t)raw.size() * 1000 / perSecond;
    }
    // Converts the samples into the device's format for SDL_mixer.
    void Convert() {
        // The old chunk has to go first, because the assignment below may move or overwrite the
        // samples it points at. If a later step gives up, chunk stays null and plays are timed by
        // the clock.
        FreeChunk();
        if (!HasDevice() || raw.empty()) return;
        const auto& dev = platform::audio::Format();
        SDL_AudioCVT cvt;
        SDL_AudioFormat src = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        if (SDL_BuildAudioCVT(&cvt, src, (Uint8)format.nChannels, (int)format.nSamplesPerSec, dev.format,
                              (Uint8)dev.channels, dev.frequency) < 0)
            return;
        // Drops a trailing partial sample frame: 1002 bytes of 16-bit stereo, 4 bytes a frame,
        // become 1000. ValidFormat has made sure that nBlockAlign is not zero.
        size_t len = raw.size() - raw.size() % format.nBlockAlign;
        if (len == 0) return;
        // SDL converts in place and may need len_mult times the input size on the way, even when
        // the result is smaller.
        converted.assign(len * (size_t)cvt.len_mult, 0);
        std::memcpy(converted.data(), raw.data(), len);
        cvt.buf = converted.data();
        cvt.len = (int)len;
        if (cvt.needed && SDL_ConvertAudio(&cvt) != 0) {
            converted.clear();
            return;
        }
        // Cuts the working space off, or it would be played as sound after the samples. When no
        // conversion is needed SDL leaves len_cvt out of it and the input length stands.
        converted.resize(cvt.needed ? (size_t)cvt.len_cvt : len);
        chunk = Mix_QuickLoad_RAW(converted.data(), (Uint32)converted.size());
    }
};

// Hundredths of a decibel to an amplitude factor: -2000 is -20 dB and gives 0.1, -600 gives about
// 0.5. The minimum is forced to true silence instead of the 0.00001 the formula yields.
float DsToGain(LONG volume) {
    if (volume <= DSBVOLUME_MIN) return 0.0f;
    if (volume >= 0) return 1.0f;
    return std::pow(10.0f, (float)volume / 2000.0f);
}

class DsBuffer;
// Holds the secondary buffers alone, entered by the constructor and removed by the destructor. It
// is leaked for the same reason as g_records.
std::set<DsBuffer*>& g_liveBuffers = *new std::set<DsBuffer*>;

// A buffer and, when made with 3D control, its 3D face (Face3d, asked for by
// iid): one count serves both faces. Both kinds keep a volume and report no
// play position.
template <class Face3d, const GUID& iid3d>
class DsBufferBase : public IDirectSoundBuffer, public Face3d {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        // A buffer made without 3D control refuses its 3D face. The cast matters: the two faces
        // lie at different addresses within the object, and a caller must get the one it asked
        // for.
        if (iid == iid3d && m_has3d) {
            ++m_refs;
            *out = static_cast<Face3d*>(this);
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    DWORD AddRef() override { return ++m_refs; }
    DWORD Release() override {
        // The count is copied out first, since no member may be read after the delete.
        DWORD left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        if (play) *play = 0;
        if (write) *write = 0;
        return DS_OK;
    }
    HRESULT SetVolume(LONG volume) override {
        if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
        m_volume = volume;
        return DS_OK;
    }
    HRESULT GetVolume(LONG* volume) override {
        if (!volume) return DSERR_INVALIDPARAM;
        *volume = m_volume;
        return DS_OK;
    }

protected:
    explicit DsBufferBase(bool has3d) : m_has3d(has3d) {}
    bool m_has3d;
    LONG m_volume = 0;

private:
    // The creator holds the first reference, so a create call hands its pointer over without an
    // AddRef.
    DWORD m_refs = 1;
};

class DsBuffer final : public DsBufferBase<IDirectSound3DBuffer, IID_IDirectSound3DBuffer> {
public:
    DsBuffer(std::shared_ptr<SampleData> data, bool has3d) : DsBufferBase(has3d), m_data(std::move(data)) {
        m_serial = g_nextSerial++;
        g_liveBuffers.insert(this);
    }

    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = 0;
        // IsPlaying also updates m_playing, so asking for the status is what notices that a sound
        // has ended.
        if (IsPlaying()) *status = DSBSTATUS_PLAYING | (m_looping ? DSBSTATUS_LOOPING : 0);
        return DS_OK;
    }
    // Hands out pointers straight into raw, treating the buffer as a ring. With 1000 bytes, offset
    // 800 and 300 bytes asked, part1 gets 200 bytes from 800 and part2 gets 100 from the start.
    // What is written there is not heard until Unlock.
    HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                 DWORD flags) override {
        if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
        DWORD size = (DWORD)m_data->raw.size();
        if (flags & DSBLOCK_ENTIREBUFFER) {
            offset = 0;
            bytes = size;
        }
        if (size == 0 || offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
        DWORD first = std::min(bytes, size - offset);
        *part1 = m_data->raw.data() + offset;
        *bytes1 = first;
        if (part2) *part2 = first < bytes ? m_data->raw.data() : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        // A range that wraps needs somewhere to report its second part. The first part has already
        // been filled in when this refuses.
        if (first < bytes && !part2) return DSERR_INVALIDPARAM;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override {
        // Converts the whole buffer whichever part was written. The chunk is replaced, so a sound
        // playing from these samples, by this buffer or a duplicate, stops.
        m_data->Convert();
        return DS_OK;
    }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        // A second Play restarts the sound from its beginning instead of layering it over the
        // first.
        StopChannel();
        m_looping = (flags & DSBPLAY_LOOPING) != 0;
        m_playing = true;
        m_startMs = NowMs();
        LogPlay(m_tag, m_looping, m_volume);
        // Recording leaves before the mixer is touched, so m_channel stays -1 and ApplyMix does
        // nothing.
        if (Recording()) {
            g_records.push_back({m_serial, m_tag, m_looping, m_volume, m_pan, m_mode, m_x, m_y, m_z,
                                 (DWORD)m_data->raw.size()});
            return DS_OK;
        }
        // With no device or no chunk the play still succeeds, and IsPlaying lets it end by
        // m_startMs.
        if (HasDevice() && m_data->chunk) {
            // The mixer picks a free channel and reports a negative number when none is left. A
            // loop count of -1 repeats without end, 0 plays once.
            int ch = Mix_PlayChannel(-1, m_data->chunk, m_looping ? -1 : 0);
            if (ch < 0) {
                m_playing = false;
                return DSERR_GENERIC;
            }
            {
                // The lock is taken after the mixer call, not around it, as the mixer can run
                // OnChannelFinished under its own lock.
                std::lock_guard<std::mutex> lock(g_channelLock);
                g_channelOwner[ch] = m_serial;
            }
            m_channel = ch;
            // The owner and m_channel must be set by now or ApplyMix would return at once. A mixer
            // channel keeps the volume of its previous sound, so this one needs its own.
            ApplyMix();
        }
        return DS_OK;
    }
    HRESULT Stop() override {
        StopChannel();
        m_playing = false;
        return DS_OK;
    }
    HRESULT SetCurrentPosition(DWORD) override { return DS_OK; }
    HRESULT SetVolume(LONG volume) override {
        HRESULT hr = DsBufferBase::SetVolume(volume);
        // A refused volume leaves both the stored value and the running sound as they were.
        if (hr == DS_OK) ApplyMix();
        return hr;
    }
    HRESULT SetPan(LONG pan) override {
        if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
        m_pan = pan;
        ApplyMix();
        return DS_OK;
    }
    HRESULT GetPan(LONG* pan) override {
        if (!pan) return DSERR_INVALIDPARAM;
        *pan = m_pan;
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD frequency) override {
        m_frequency = frequency;
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }

    HRESULT SetMode(DWORD mode, DWORD) override {
        if (mode > DS3DMODE_DISABLE) return DSERR_INVALIDPARAM;
        m_mode = mode;
        // The apply argument is ignored here and in SetPosition: changes take effect at once, even
        // when the caller asks to defer them.
        ApplyMix();
        return DS_OK;
    }
    HRESULT GetMode(DWORD* mode) override {
        if (!mode) return DSERR_INVALIDPARAM;
        *mode = m_mode;
        return DS_OK;
    }
    HRESULT SetPosition(float x, float y, float z, DWORD) override {
        m_x = x;
        m_y = y;
        m_z = z;
        ApplyMix();
        return DS_OK;
    }
    HRESULT GetPosition(float* x, float* y, float* z) override {
        if (x) *x = m_x;
        if (y) *y = m_y;
        if (z) *z = m_z;
        return DS_OK;
    }

    // The copy shares the samples but gets its own serial, channel and reference count, so both
    // can sound at the same time. The samples live until the last sharer is released.
    DsBuffer* Duplicate() {
        auto* copy = new DsBuffer(m_data, m_has3d);
        copy->m_volume = m_volume;
        copy->m_pan = m_pan;
        copy->m_frequency = m_frequency;
        copy->m_mode = m_mode;
        copy->m_tag = m_tag;
        return copy;
    }
    void SetTag(const char* tag) { m_tag = tag ? tag : ""; }
    // Recorded sounds that play once end when the test says so.
    void FinishOnce() {
        if (m_playing && !m_looping) m_playing = false;
    }
    // Called when the listener moves: the 3D attenuation changes.
    void ApplyMix() {
        // Settings made while nothing plays are just stored; Play applies them later.
        if (m_channel < 0 || !HasDevice() || !OwnsChannel()) return;
        float gain = DsToGain(m_volume) * Attenuation();
        // Volume and distance multiply: -600 at 2 metres gives 0.5 times 0.5 of 128, so 32.
        Mix_Volume(m_channel, (int)std::lround(gain * MIX_MAX_VOLUME));
        // Pan weakens the opposite side and leaves the near one at full level. A pan of 600 to the
        // right gives left about 128 and right 255.
        float left = m_pan > 0 ? DsToGain(-m_pan) : 1.0f;
        float right = m_pan < 0 ? DsToGain(m_pan) : 1.0f;
        Mix_SetPanning(m_channel, (Uint8)std::lround(left * 255), (Uint8)std::lround(right * 255));
    }

private:
    // Private, so that a buffer ends through Release. The channel is stopped while m_data is still
    // held, and leaving g_liveBuffers keeps the listener from calling a dead object.
    ~DsBuffer() {
        StopChannel();
        g_liveBuffers.erase(this);
    }
    // Once a sound ends the mixer may give its channel to another buffer. Without this check a
    // late SetVolume or Stop would act on that other sound.
    bool OwnsChannel() {
        std::lock_guard<std::mutex> lock(g_channelLock);
        return m_channel >= 0 && g_channelOwner[m_channel] == m_serial;
    }
    bool IsPlaying() {
        if (!m_playing) return false;
        // Recorded sounds have no clock: they play until Stop or FinishOnce.
        if (Recording()) return true;
        if (HasDevice() && m_data->chunk) {
            // OnChannelFinished has cleared the owner, or another buffer has taken the channel;
            // both mean this sound is over.
            if (!OwnsChannel()) m_playing = false;
        } else if (!m_looping && NowMs() - m_startMs >= m_data->DurationMs()) {
            m_playing = false;
        }
        return m_playing;
    }
    // Leaves m_playing to the callers, because Play sets it again and Stop clears it. OwnsChannel
    // has let go of the lock before the halt, which the finish callback needs.
    void StopChannel() {
        if (m_channel >= 0 && HasDevice() && OwnsChannel()) Mix_HaltChannel(m_channel);
        m_channel = -1;
    }
    // Distances are scaled to metres by the listener's distance factor; inside
    // the default minimum distance of one metre nothing is attenuated.
    float Attenuation() const {
        if (!m_has3d || m_mode == DS3DMODE_DISABLE) return 1.0f;
        float dx = m_x, dy = m_y, dz = m_z;
        // In head-relative mode the position is already an offset from the listener, so nothing is
        // subtracted.
        if (m_mode == DS3DMODE_NORMAL) {
            dx -= g_listener.x;
            dy -= g_listener.y;
            dz -= g_listener.z;
        }
        // An offset of 3, 4, 0 is 5 units long; at a factor of 0.5 that is 2.5 metres, and the
        // gain is 0.4.
        float d = std::sqrt(dx * dx + dy * dy + dz * dz) * g_listener.distanceFactor;
        return d <= 1.0f ? 1.0f : 1.0f / d;
    }

    std::shared_ptr<SampleData> m_data;
    int m_serial = 0;
    std::string m_tag;
    LONG m_pan = 0;
    DWORD m_frequency = 0;
    DWORD m_mode = DS3DMODE_NORMAL;
    float m_x = 0, m_y = 0, m_z = 0;
    bool m_playing = false;
    bool m_looping = false;
    uint64_t m_startMs = 0;
    int m_channel = -1;
};

void ApplyListenerToAll() {
    // Distances can change for all buffers at once. ApplyMix does not add or remove buffers, so
    // the walk over the set stays valid.
    for (DsBuffer* b : g_liveBuffers) b->ApplyMix();
}

// The primary buffer: the listener's home and the master volume.
class DsPrimary final : public DsBufferBase<IDirectSound3DListener, IID_IDirectSound3DListener> {
public:
    explicit DsPrimary(bool has3d) : DsBufferBase(has3d) {}
    HRESULT GetStatus(DWORD* status) override {
        if (!status) return DSERR_INVALIDPARAM;
        *status = 0;
        return DS_OK;
    }
    // There are no samples to reach here, while Play and Stop below succeed without doing
    // anything.
    HRESULT Lock(DWORD, DWORD, void**, DWORD*, void**, DWORD*, DWORD) override { return DSERR_INVALIDPARAM; }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DSERR_INVALIDPARAM; }
    HRESULT Play(DWORD, DWORD, DWORD) override { return DS_OK; }
    HRESULT Stop() override { return DS_OK; }
    HRESULT SetCurrentPosition(DWORD) override { return DSERR_INVALIDPARAM; }
    HRESULT SetPan(LONG) override { return DS_OK; }
    HRESULT GetPan(LONG* pan) override {
        if (pan) *pan = 0;
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD) override { return DSERR_INVALIDPARAM; }
    HRESULT Restore() override { return DS_OK; }

    // The listener lives in g_listener, not in the object, so primaries share it and it outlasts
    // their release.
    HRESULT SetPosition(float x, float y, float z, DWORD) override {
        g_listener.x = x;
        g_listener.y = y;
        g_listener.z = z;
        ApplyListenerToAll();
        return DS_OK;
    }
    HRESULT GetPosition(float* x, float* y, float* z) override {
        if (x) *x = g_listener.x;
        if (y) *y = g_listener.y;
        if (z) *z = g_listener.z;
        return DS_OK;
    }
    HRESULT SetDistanceFactor(float factor, DWORD) override {
        // Written as a negation so that a NaN is refused along with zero and negative factors.
        if (!(factor > 0.0f)) return DSERR_INVALIDPARAM;
        g_listener.distanceFactor = factor;
        ApplyListenerToAll();
        return DS_OK;
    }
    HRESULT GetDistanceFactor(float* factor) override {
        if (!factor) return DSERR_INVALIDPARAM;
        *factor = g_listener.distanceFactor;
        return DS_OK;
    }

private:
    ~DsPrimary() = default;
};

// Later code leans on these limits: Convert divides by nBlockAlign and picks between two sample
// types. 16-bit stereo must state a block of 2 * 16 / 8 = 4 bytes.
bool ValidFormat(const WAVEFORMATEX* f) {
    if (!f || f->wFormatTag != WAVE_FORMAT_PCM) return false;
    if (f->nChannels < 1 || f->nChannels > 2) return false;
    if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return false;
    if (f->nSamplesPerSec < 100 || f->nSamplesPerSec > 192000) return false;
    return f->nBlockAlign == f->nChannels * f->wBitsPerSample / 8;
}

class DsDevice final : public RefCounted<IDirectSound> {
public:
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown*) override {
        if (!desc || !out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        bool primary = (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) != 0;
        // With g_failPrimaryOnly set, secondary buffers pass and the failure stays armed until a
        // primary is asked for.
        if (g_failNextBuffer != DS_OK && (primary || !g_failPrimaryOnly)) {
            HRESULT hr = g_failNextBuffer;
            g_failNextBuffer = DS_OK;
            return hr;
        }
        bool has3d = (desc->dwFlags & DSBCAPS_CTRL3D) != 0;
        if (primary) {
            *out = new DsPrimary(has3d);
            return DS_OK;
        }
        if (!ValidFormat(desc->lpwfxFormat)) return DSERR_BADFORMAT;
        if (desc->dwBufferBytes == 0 || desc->dwBufferBytes > kMaxBufferBytes) return DSERR_INVALIDPARAM;
        auto data = std::make_shared<SampleData>();
        data->format = *desc->lpwfxFormat;
        // Recomputed instead of taken from the caller, because DurationMs divides by it: 44100
        // frames of 4 bytes make 176400.
        data->format.nAvgBytesPerSec = data->format.nSamplesPerSec * data->format.nBlockAlign;
        data->format.cbSize = 0;
        // Starts out silent: unsigned 8-bit samples rest at 0x80, signed 16-bit ones at 0. No
        // chunk exists until the first Unlock.
        data->raw.assign(desc->dwBufferBytes, data->format.wBitsPerSample == 8 ? 0x80 : 0);
        *out = new DsBuffer(std::move(data), has3d);
        return DS_OK;
    }
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        // Null and a primary buffer both fail this cast and are refused.
        auto* buffer = dynamic_cast<DsBuffer*>(original);
        if (!buffer) return DSERR_INVALIDPARAM;
        *out = buffer->Duplicate();
        return DS_OK;
    }
    HRESULT SetCooperativeLevel(HWND, DWORD level) override {
        return level == 0 ? DSERR_INVALIDPARAM : DS_OK;
    }

private:
    ~DsDevice() = default;
};

}  // namespace

HRESULT DirectSoundCreate(const GUID*, IDirectSound** out, IUnknown*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (g_failNextCreate != DS_OK) {
        HRESULT hr = g_failNextCreate;
        g_failNextCreate = DS_OK;
        return hr;
    }
    // Recording keeps the real device closed. A failed open is not reported: the object is still
    // made and its sounds stay silent. The callback is what tells buffers that a channel has
    // ended.
    if (!Recording() && platform::audio::OpenDevice()) Mix_ChannelFinished(OnChannelFinished);
    *out = new DsDevice();
    return DS_OK;
}

namespace platform {

void SetSoundRecording(bool on) { audio::SetRecording(on); }
const std::vector<SoundPlayRecord>& RecordedSounds() { return g_records; }
void ClearRecordedSounds() { g_records.clear(); }
void FinishRecordedSounds() {
    for (DsBuffer* b : g_liveBuffers) b->FinishOnce();
}
void SetSoundBufferTag(IDirectSoundBuffer* buffer, const char* tag) {
    // A primary buffer or null is passed over silently.
    if (auto* b = dynamic_cast<DsBuffer*>(buffer)) b->SetTag(tag);
}
void FailNextSoundCreate(HRESULT hr) { g_failNextCreate = hr; }
void FailNextBufferCreate(HRESULT hr, bool primaryOnly) {
    g_failNextBuffer = hr;
    g_failPrimaryOnly = primaryOnly;
}
int LiveSoundBuffers() { return (int)g_liveBuffers.size(); }
float DsVolumeToGain(LONG volume) { return DsToGain(volume); }

}  // namespace platform
