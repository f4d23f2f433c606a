// The one SDL_mixer output shared by the sound buffers and the music, and the
// recording mode that stands in for it in tests. Only the sound modules of the
// platform include this.
#pragma once

#include <cstdint>
#include <string>

namespace platform::audio {

constexpr int kOutputFrequency = 22050;

struct DeviceFormat {
    int frequency = kOutputFrequency;
    uint16_t format = 0;  // SDL audio format
    int channels = 2;
};

// Opens the output once. False when there is no audio device: callers then run
// silently, keeping every state as if the sound were heard.
bool OpenDevice();
bool HasDevice();
const DeviceFormat& Format();
// Mixer channels available to sound buffers.
constexpr int kMixChannels = 32;
// Recording mode: nothing reaches the device; plays are logged and last until a
// test ends them.
bool Recording();
void SetRecording(bool on);
// Milliseconds of a monotonic clock (timing of sounds played without a device).
uint64_t NowMs();
// BRAMWOLD_SOUND_LOG=<file>: appends one line (without its newline) to that file,
// so a whole-program run can be checked for what it played; nothing without it.
void AppendSoundLog(const std::string& line);

}  // namespace platform::audio
