/*
 * Loads WAV members of the archive into DirectSound buffers and plays them on a fixed set of
 * channels. A play by number looks the sound up in the slot table, loads it into the next slot in
 * rotation on a miss, then copies the slot's buffer onto a channel and sets pan and volume before
 * starting it. InitSoundChannels has to succeed first, since it creates the device and marks the
 * slots empty. SoundObject is a separate path that shares only the loading helpers and takes its
 * device from the caller.
 */
#include "client/sound/SoundChannel.h"

#include "client/res/ResFile.h"
#include "client/sound/SoundManager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

struct LoadedSound {
    IDirectSoundBuffer* buffer = nullptr;
    std::string name;
};

struct Channel {
    IDirectSoundBuffer* owner = nullptr;  // the loaded buffer it was duplicated from
    IDirectSoundBuffer* buffer = nullptr;
};

IDirectSound* g_pChannelSound = nullptr;
int g_bChannelsReady = 0;
LoadedSound g_aLoaded[kChannelSoundSlots];
// The sound number held by each slot, -1 for none. Static storage starts as zeros, which would
// read as sound number 0 in every slot, so InitSoundChannels must fill it before a lookup.
int g_anSlotNumber[kChannelSoundSlots];
int g_nSlotCounter = -1;
Channel g_aChannels[kPlayChannels];

const char* const kSoundFiles[kSoundNumbers] = {
    "1.wav",  "2.wav",  "3.wav",  "4.wav",  "hellion.wav", "6.wav",  "7.wav",  "8.wav",  "9.wav",
    "10.wav", "11.wav", "12.wav", "13.wav", "14.wav",      "15.wav", "16.wav", "maxforce.wav",
    "hinotori.wav", "ghost.wav", "20.wav", "21.wav", "22.wav", "23.wav", "24.wav", "25.wav", "26.wav",
    "27.wav", "28.wav", "29.wav", "30.wav", "31.wav", "32.wav", "33.wav"};

void Release(IDirectSoundBuffer*& b) {
    if (b) b->Release();
    b = nullptr;
}

// A null buffer or a failed status query counts as not playing, which lets GetChannel take such a
// channel as idle.
bool IsBufferPlaying(IDirectSoundBuffer* b) {
    DWORD status = 0;
    return b && SUCCEEDED(b->GetStatus(&status)) && (status & DSBSTATUS_PLAYING);
}

IDirectSoundBuffer* BufferFromImage(IDirectSound* ds, const std::vector<BYTE>& image) {
    WAVEFORMATEX format;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!ds || !ParseWave(image.data(), image.size(), &format, &data, &size)) return nullptr;
    DSBUFFERDESC desc = {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = size;
    desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (FAILED(ds->CreateSoundBuffer(&desc, &buffer, nullptr)) || !buffer) return nullptr;
    if (!FillSoundBuffer(buffer, data, size)) {
        buffer->Release();
        return nullptr;
    }
    return buffer;
}

}  // namespace

void ShowFatalError(const char* text) {
    MessageBox(nullptr, text, "Error Msg", MB_OK);
    PostQuitMessage(0);
}

std::unique_ptr<std::vector<BYTE>> LoadResMember(const char* name) {
    int handle = name ? FindResEntry(name) : -1;
    long length = handle >= 0 ? ResLength(handle) : -1;
    if (length < 0) {
        ShowFatalError("ERR_FREAD,ERR_EXIT");
        return nullptr;
    }
    // A sound member larger than any the game carries is not given the memory.
    std::unique_ptr<std::vector<BYTE>> block;
    if (length <= kMaxSoundMember) {
        try {
            // The extra byte keeps the block non-empty for a member of length 0; the resize after
            // the read drops it again.
            block = std::make_unique<std::vector<BYTE>>((size_t)length + 1, 0);
        } catch (const std::bad_alloc&) {
            block.reset();
        }
    }
    if (!block) {
        ShowFatalError("ERR_MALLOC,ERR_EXIT");
        return nullptr;
    }
    if (ResRead(block->data(), 1, (size_t)length, handle) != (size_t)length) {
        ShowFatalError("ERR_FREAD,ERR_EXIT");
        return nullptr;
    }
    block->resize((size_t)length);
    return block;
}

int ParseWave(const BYTE* image, size_t size, WAVEFORMATEX* format, const BYTE** data, DWORD* dataSize) {
    WaveData wave;
    if (!image || !ParseWaveImage(image, size, wave)) return 0;
    if (format) *format = wave.format;
    if (data) *data = wave.samples;
    if (dataSize) *dataSize = wave.sampleBytes;
    return 1;
}

IDirectSoundBuffer* LoadSoundBuffer(IDirectSound* ds, const char* name) {
    auto image = LoadResMember(name);
    return image ? BufferFromImage(ds, *image) : nullptr;
}

int GetWaveResource(HINSTANCE, const char*, WAVEFORMATEX*, const BYTE**, DWORD*) { return 0; }

int ReloadSoundBuffer(IDirectSoundBuffer* buffer, const char* resourceName) {
    // Restore brings back the memory of a lost buffer but not its contents, so the samples must be
    // written again before it can play.
    if (!buffer || FAILED(buffer->Restore())) return 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (!GetWaveResource(nullptr, resourceName, nullptr, &data, &size)) return 0;
    return FillSoundBuffer(buffer, data, size);
}

int FillSoundBuffer(IDirectSoundBuffer* buffer, const BYTE* data, DWORD size) {
    if (!buffer || !data || size == 0) return 0;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (FAILED(buffer->Lock(0, size, &p1, &n1, &p2, &n2, 0))) return 0;
    n1 = std::min(n1, size);
    std::memcpy(p1, data, n1);
    // A lock may come back as two parts. The second continues where the first stopped: with size
    // 1000 and n1 600 it takes bytes 600 to 999, at most 400.
    if (p2 && n2) std::memcpy(p2, data + n1, std::min(n2, size - n1));
    buffer->Unlock(p1, n1, p2, n2);
    return 1;
}

SoundObject* CreateSound(IDirectSound* ds, const char* name, int count) {
    auto sound = std::make_unique<SoundObject>();
    sound->bufferCount = count <= 0 ? 1 : count;
    GetWaveResource(nullptr, name, nullptr, &sound->waveData, &sound->waveSize);
    IDirectSoundBuffer* first = LoadSoundBuffer(ds, name);
    if (!first) return nullptr;
    sound->buffers.push_back(first);
    for (int i = 1; i < sound->bufferCount; ++i) {
        IDirectSoundBuffer* b = nullptr;
        // A duplicate shares the first buffer's sample memory; the fallback loads the member
        // again. ds is non-null here, because LoadSoundBuffer returns null without a device.
        if (FAILED(ds->DuplicateSoundBuffer(first, &b)) || !b) b = LoadSoundBuffer(ds, name);
        if (!b) {
            // Deleting the object alone would not release its COM buffers, so ownership passes to
            // DestroySound, which releases those made so far.
            DestroySound(sound.release());
            return nullptr;
        }
        sound->buffers.push_back(b);
    }
    return sound.release();
}

void DestroySound(SoundObject* sound) {
    if (!sound) return;
    for (IDirectSoundBuffer*& b : sound->buffers) Release(b);
    std::unique_ptr<SoundObject> owned(sound);
}

// Hands out the current buffer while it is idle and moves on only when it is busy. Just the next
// buffer in turn is examined, and it is cut off if it plays too: with 3 buffers and current 2, (2
// + 1) % 3 gives buffer 0. A lone busy buffer is left playing and the result is null.
IDirectSoundBuffer* GetFreeSoundBuffer(SoundObject* sound) {
    if (!sound || sound->buffers.empty()) return nullptr;
    IDirectSoundBuffer* b = sound->buffers[(size_t)sound->current];
    DWORD status = 0;
    if (FAILED(b->GetStatus(&status))) return nullptr;
    if (status & DSBSTATUS_BUFFERLOST) {
        if (!ReloadSoundBuffer(b, nullptr)) return nullptr;
        status = 0;
    }
    if (!(status & DSBSTATUS_PLAYING)) return b;
    if (sound->buffers.size() < 2) return nullptr;
    sound->current = (sound->current + 1) % (int)sound->buffers.size();
    b = sound->buffers[(size_t)sound->current];
    if (IsBufferPlaying(b)) {
        b->Stop();
        b->SetCurrentPosition(0);
    }
    return b;
}

int PlaySoundEx(SoundObject* sound, DWORD flags) {
    if (!sound) return 0;
    if ((flags & DSBPLAY_LOOPING) && sound->buffers.size() > 1) return 0;
    IDirectSoundBuffer* b = GetFreeSoundBuffer(sound);
    return b && SUCCEEDED(b->Play(0, 0, flags));
}

int StopSoundEx(SoundObject* sound) {
    if (!sound) return 0;
    for (IDirectSoundBuffer* b : sound->buffers) {
        b->Stop();
        b->SetCurrentPosition(0);
    }
    return 1;
}

int InitSoundChannels(HWND hWnd) {
    g_bChannelsReady = 0;
    if (SUCCEEDED(DirectSoundCreate(nullptr, &g_pChannelSound, nullptr)) && g_pChannelSound) {
        if (SUCCEEDED(g_pChannelSound->SetCooperativeLevel(hWnd, DSSCL_NORMAL))) {
            g_bChannelsReady = 1;
        } else {
            g_pChannelSound->Release();
            g_pChannelSound = nullptr;
        }
    }
    for (Channel& c : g_aChannels) c = Channel();
    std::fill(std::begin(g_anSlotNumber), std::end(g_anSlotNumber), -1);
    g_nSlotCounter = -1;
    return g_bChannelsReady;
}

// Buffers go before the device that made them; releasing the device first would leave dangling
// buffer pointers.
void CloseSoundChannels() {
    g_bChannelsReady = 0;
    FreeAllChannelSounds();
    if (g_pChannelSound) g_pChannelSound->Release();
    g_pChannelSound = nullptr;
}

int LoadChannelSound(const char* name, int slot) {
    if (slot < 0 || slot >= kChannelSoundSlots || !name) return 0;
    FreeChannelSound(slot);
    g_aLoaded[slot].buffer = LoadSoundBuffer(g_pChannelSound, name);
    if (!g_aLoaded[slot].buffer) return 0;
    g_aLoaded[slot].name = name;
    return 1;
}

void FreeChannelSound(int slot) {
    if (slot < 0 || slot >= kChannelSoundSlots) return;
    for (Channel& c : g_aChannels) {
        // Channels playing a copy of this sound are released with it. The null test on owner keeps
        // unused channels from matching an empty slot, whose buffer is null as well.
        if (c.owner && c.owner == g_aLoaded[slot].buffer) {
            Release(c.buffer);
            c.owner = nullptr;
        }
    }
    Release(g_aLoaded[slot].buffer);
    g_aLoaded[slot].name.clear();
    g_anSlotNumber[slot] = -1;
}

void FreeAllChannelSounds() {
    for (Channel& c : g_aChannels) {
        Release(c.buffer);
        c.owner = nullptr;
    }
    for (int i = 0; i < kChannelSoundSlots; ++i) FreeChannelSound(i);
}

// A miss has a side effect: it advances the rotating counter, and PlaySoundFile loads into that
// slot. After initialisation the first miss gives slot 0, the thirtieth slot 29 and the next one
// slot 0 again. Negative numbers never match, since -1 marks an empty slot.
int FindSoundSlot(int number) {
    for (int i = 0; i < kChannelSoundSlots; ++i) {
        if (g_anSlotNumber[i] == number && number >= 0) return i;
    }
    g_nSlotCounter = (g_nSlotCounter + 1) % kChannelSoundSlots;
    return -1;
}

int SoundSlotCounter() { return g_nSlotCounter; }

const char* SoundNumberFile(int number) {
    return number >= 0 && number < kSoundNumbers ? kSoundFiles[number] : "";
}

int PlaySoundFile(const char* name, int number, int a, int b) {
    if (!g_bChannelsReady || !name) return 0;
    int slot = FindSoundSlot(number);
    if (slot < 0) {
        slot = g_nSlotCounter;
        if (!LoadChannelSound(name, slot)) return 0;
        g_anSlotNumber[slot] = number;
    }
    return PlayOnChannel(g_aLoaded[slot].buffer, a, b);
}

int PlaySoundNumber(int number, int a, int b) {
    if (number < 0 || number >= kSoundNumbers) return 0;
    return PlaySoundFile(kSoundFiles[number], number, a, b);
}

// Picks the first channel that is not playing; with all 8 busy, channel 0 is stopped and reused.
// The channel's old copy is released before the new one is made, so a failure leaves the channel
// empty.
IDirectSoundBuffer* GetChannel(IDirectSoundBuffer* buffer) {
    if (!buffer) return nullptr;
    Channel* chosen = &g_aChannels[0];
    for (Channel& c : g_aChannels) {
        if (!c.buffer || !IsBufferPlaying(c.buffer)) {
            chosen = &c;
            break;
        }
    }
    if (chosen->buffer) {
        chosen->buffer->Stop();
        Release(chosen->buffer);
    }
    if (!g_pChannelSound || FAILED(g_pChannelSound->DuplicateSoundBuffer(buffer, &chosen->buffer))) {
        chosen->buffer = nullptr;
        // Without a duplicate the member is loaded again by name, which works only for a buffer
        // held in a slot.
        for (const LoadedSound& s : g_aLoaded) {
            if (s.buffer == buffer) chosen->buffer = LoadSoundBuffer(g_pChannelSound, s.name.c_str());
        }
    }
    chosen->owner = chosen->buffer ? buffer : nullptr;
    return chosen->buffer;
}

// Integer division makes both results two-valued. A b below 160 gives pan 0 * 1000 - 600 = -600,
// from 160 on it is 1 * 1000 - 600 = 400. Volume is 0 once the level reaches 16 and -100 below it.
// A negative b raises the level by a tenth of its size, and b from 330 on lowers it: a = 20 with b
// = 370 gives 20 - 5 = 15 and so -100.
void ChannelPanVolume(int a, int b, LONG* pan, LONG* volume) {
    int bb = std::max(b, 0);
    // Summed in 64 bits: levels at the ends of the int range must not wrap.
    int64_t level = (b < 0 ? (int64_t)a - b / 10 : (int64_t)a) + (bb < 320 ? 0 : (bb - 320) / -10);
    level = std::max<int64_t>(level, 0);
    if (pan) *pan = std::min(bb, 319) / 160 * 1000 - 600;
    if (volume) *volume = (LONG)(std::min<int64_t>(level, 16) / 16 * 100 - 100);
}

int PlayOnChannel(IDirectSoundBuffer* buffer, int a, int b) {
    IDirectSoundBuffer* channel = GetChannel(buffer);
    if (!channel) return 0;
    LONG pan = 0, volume = 0;
    ChannelPanVolume(a, b, &pan, &volume);
    channel->SetPan(pan);
    channel->SetVolume(volume);
    return SUCCEEDED(channel->Play(0, 0, 0));
}
