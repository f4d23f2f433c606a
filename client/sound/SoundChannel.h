// The second set of sound functions: WAV data into DirectSound buffers, a pool
// of 30 loaded sounds addressed by sound number and 8 play channels made by
// duplicating buffers. Nothing in the game calls them.
#pragma once

#include "platform/DSound.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

constexpr int kChannelSoundSlots = 30;
constexpr int kPlayChannels = 8;
constexpr int kSoundNumbers = 33;

// A whole archive member; null (after the fatal box) when it cannot be read.
std::unique_ptr<std::vector<BYTE>> LoadResMember(const char* name);
// Finds the format and the samples of a WAV image (all sizes bounded by it).
// Each out pointer may be null; 1 when everything asked for was found.
int ParseWave(const BYTE* image, size_t size, WAVEFORMATEX* format, const BYTE** data, DWORD* dataSize);
IDirectSoundBuffer* LoadSoundBuffer(IDirectSound* ds, const char* name);
// There are no "WAVE" resources: both report that none was found.
int GetWaveResource(HINSTANCE module, const char* name, WAVEFORMATEX* format, const BYTE** data, DWORD* size);
int ReloadSoundBuffer(IDirectSoundBuffer* buffer, const char* resourceName);
int FillSoundBuffer(IDirectSoundBuffer* buffer, const BYTE* data, DWORD size);

// A sound with one or more buffers that take turns.
struct SoundObject {
    const BYTE* waveData = nullptr;  // from the "WAVE" resource; null without one
    DWORD waveSize = 0;
    int bufferCount = 1;
    int current = 0;
    std::vector<IDirectSoundBuffer*> buffers;
};
SoundObject* CreateSound(IDirectSound* ds, const char* name, int count);
void DestroySound(SoundObject* sound);
IDirectSoundBuffer* GetFreeSoundBuffer(SoundObject* sound);
int PlaySoundEx(SoundObject* sound, DWORD flags);
int StopSoundEx(SoundObject* sound);

int InitSoundChannels(HWND hWnd);
void CloseSoundChannels();
int LoadChannelSound(const char* name, int slot);
void FreeChannelSound(int slot);
void FreeAllChannelSounds();
int FindSoundSlot(int number);
int PlaySoundNumber(int number, int a, int b);
int PlaySoundFile(const char* name, int number, int a, int b);
IDirectSoundBuffer* GetChannel(IDirectSoundBuffer* buffer);
int PlayOnChannel(IDirectSoundBuffer* buffer, int a, int b);
// The pan and volume PlayOnChannel gives for a and b.
void ChannelPanVolume(int a, int b, LONG* pan, LONG* volume);
// The member name of a sound number ("" outside 0-32).
const char* SoundNumberFile(int number);
// The rotating slot counter (-1 before the first use).
int SoundSlotCounter();

void ShowFatalError(const char* text);
// The largest archive member LoadResMember holds (16 MB).
constexpr long kMaxSoundMember = 16L << 20;
