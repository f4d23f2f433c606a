// DirectSound as the client drives it, over SDL_mixer: a device object, a primary
// buffer with a 3D listener, static secondary buffers of PCM samples with volume,
// pan, 3D position, looping and duplication. Without an audio device every call
// still succeeds and nothing is heard.
#pragma once

#include "platform/Com.h"
#include "platform/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

#define DS_OK ((HRESULT)0)
#define DSERR_GENERIC E_FAIL
#define DSERR_INVALIDPARAM ((HRESULT)0x80070057L)
#define DSERR_OUTOFMEMORY ((HRESULT)0x8007000EL)
#define DSERR_BADFORMAT ((HRESULT)0x88780064L)
#define DSERR_NODRIVER ((HRESULT)0x88780078L)
#define DSERR_BUFFERLOST ((HRESULT)0x88780096L)
#define WAVE_FORMAT_PCM 1

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

#define DSSCL_NORMAL 0x00000001

#define DSBCAPS_PRIMARYBUFFER 0x00000001
#define DSBCAPS_STATIC 0x00000002
#define DSBCAPS_LOCHARDWARE 0x00000004
#define DSBCAPS_LOCSOFTWARE 0x00000008
#define DSBCAPS_CTRL3D 0x00000010
#define DSBCAPS_CTRLFREQUENCY 0x00000020
#define DSBCAPS_CTRLPAN 0x00000040
#define DSBCAPS_CTRLVOLUME 0x00000080

struct DSBUFFERDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwBufferBytes;
    DWORD dwReserved;
    WAVEFORMATEX* lpwfxFormat;
};

#define DSBPLAY_LOOPING 0x00000001
#define DSBSTATUS_PLAYING 0x00000001
#define DSBSTATUS_BUFFERLOST 0x00000002
#define DSBSTATUS_LOOPING 0x00000004
#define DSBLOCK_ENTIREBUFFER 0x00000002

#define DSBVOLUME_MIN (-10000)
#define DSBVOLUME_MAX 0
#define DSBPAN_LEFT (-10000)
#define DSBPAN_CENTER 0
#define DSBPAN_RIGHT 10000

#define DS3DMODE_NORMAL 0x00000000
#define DS3DMODE_HEADRELATIVE 0x00000001
#define DS3DMODE_DISABLE 0x00000002
#define DS3D_IMMEDIATE 0x00000000
#define DS3D_DEFERRED 0x00000001

extern const GUID IID_IDirectSound3DListener;
extern const GUID IID_IDirectSound3DBuffer;


class IDirectSoundBuffer : public IUnknown {
public:
    virtual HRESULT GetStatus(DWORD* status) = 0;
    virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                         DWORD flags) = 0;
    virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;
    virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT SetCurrentPosition(DWORD position) = 0;
    virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
    virtual HRESULT SetVolume(LONG volume) = 0;
    virtual HRESULT GetVolume(LONG* volume) = 0;
    virtual HRESULT SetPan(LONG pan) = 0;
    virtual HRESULT GetPan(LONG* pan) = 0;
    virtual HRESULT SetFrequency(DWORD frequency) = 0;
    virtual HRESULT Restore() = 0;
};

class IDirectSound3DListener : public IUnknown {
public:
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT GetPosition(float* x, float* y, float* z) = 0;
    virtual HRESULT SetDistanceFactor(float factor, DWORD apply) = 0;
    virtual HRESULT GetDistanceFactor(float* factor) = 0;
};

class IDirectSound3DBuffer : public IUnknown {
public:
    virtual HRESULT SetMode(DWORD mode, DWORD apply) = 0;
    virtual HRESULT GetMode(DWORD* mode) = 0;
    virtual HRESULT SetPosition(float x, float y, float z, DWORD apply) = 0;
    virtual HRESULT GetPosition(float* x, float* y, float* z) = 0;
};

class IDirectSound : public IUnknown {
public:
    virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, IUnknown* outer) = 0;
    virtual HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hWnd, DWORD level) = 0;
};

typedef IDirectSound* LPDIRECTSOUND;
typedef IDirectSoundBuffer* LPDIRECTSOUNDBUFFER;
typedef IDirectSound3DListener* LPDIRECTSOUND3DLISTENER;
typedef IDirectSound3DBuffer* LPDIRECTSOUND3DBUFFER;

// Creates the device object on the default device (guid null). Fails only when
// the audio subsystem cannot start at all, or when a test asks it to.
HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, IUnknown* outer);

namespace platform {

// What was played, for tests: one line per Play with its settings at that moment.
struct SoundPlayRecord {
    int buffer;        // a number per created buffer (duplicates get their own)
    std::string tag;   // the buffer's tag (SetSoundBufferTag), empty when none
    bool looping;
    LONG volume;       // hundredths of a decibel
    LONG pan;
    DWORD mode3d;      // DS3DMODE_*
    float x, y, z;     // 3D position
    DWORD bytes;       // size of the buffer's samples
};

// BRAMWOLD_SOUND_LOG=<file> appends one line per play to that file:
// "play <tag>[ looping] volume <hundredths of a dB>" (and "music <file>" for each
// MIDI file MCI opens).
// Recording backend: while on, plays are recorded and buffers play for a
// simulated time that the test moves, instead of on the device.
void SetSoundRecording(bool on);
const std::vector<SoundPlayRecord>& RecordedSounds();
void ClearRecordedSounds();
// Ends every recorded sound that is playing once (looping ones keep playing).
void FinishRecordedSounds();
// Names a buffer for the recording (the client's cache gives the member name).
void SetSoundBufferTag(IDirectSoundBuffer* buffer, const char* tag);
// Makes the next DirectSoundCreate / CreateSoundBuffer calls fail (tests of the failure paths).
void FailNextSoundCreate(HRESULT hr);
void FailNextBufferCreate(HRESULT hr, bool primaryOnly = false);
// Number of buffers alive (tests of release and reuse).
int LiveSoundBuffers();
// Linear gain (0..1) SDL is given for a DirectSound volume in hundredths of a dB.
float DsVolumeToGain(LONG volume);

}  // namespace platform
