#include "platform/AudioDevice.h"

#include "platform/Backend.h"
#include "platform/Core.h"
#include "platform/DSound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

namespace platform::audio {
namespace {

std::once_flag g_openOnce;
bool g_hasDevice = false;
DeviceFormat g_format;
std::atomic<bool> g_recording{false};

bool FileExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// SDL_mixer finds a MIDI synthesizer through configuration files; point it at
// the Debian sound fonts and patch sets when the user has not chosen any.
void ChooseMidiSynth() {
    if (!std::getenv("SDL_SOUNDFONTS")) {
        static const char* const kFonts[] = {"/usr/share/sounds/sf2/default-GM.sf2",
                                             "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                                             "/usr/share/sounds/sf2/TimGM6mb.sf2"};
        for (const char* font : kFonts) {
            if (FileExists(font)) {
                Mix_SetSoundFonts(font);
                break;
            }
        }
    }
    if (!std::getenv("TIMIDITY_CFG") && !FileExists("/etc/timidity.cfg")) {
        static const char* const kConfigs[] = {"/etc/timidity/timidity.cfg", "/etc/timidity/freepats.cfg",
                                               "/etc/timidity/timgm6mb.cfg"};
        for (const char* cfg : kConfigs) {
            if (FileExists(cfg)) {
                Mix_SetTimidityCfg(cfg);
                break;
            }
        }
    }
}

// Runs before the destructors of static objects that still hold sounds: they
// then find no device and release their memory only.
void CloseAtExit() {
    if (!g_hasDevice) return;
    Mix_HookMusicFinished(nullptr);
    Mix_ChannelFinished(nullptr);
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    g_hasDevice = false;
    Mix_CloseAudio();
}

void Open() {
    if (!EnsureSdlAudio()) return;
    Mix_Init(MIX_INIT_MID);
    ChooseMidiSynth();
    // The output runs at the format a primary buffer keeps at DirectSound's normal
    // cooperative level, 22050 Hz stereo: the game's sounds are made for it, and
    // the MIDI synthesizer renders at the rate of the mix. A block of 1024 frames
    // (46 ms) wakes the mixer 21 times a second: each wake-up costs more than the
    // mixing of a quiet scene.
    if (Mix_OpenAudio(kOutputFrequency, AUDIO_S16SYS, 2, 1024) != 0) return;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0) {
        Mix_CloseAudio();
        return;
    }
    g_format.frequency = frequency;
    g_format.format = format;
    g_format.channels = channels;
    Mix_AllocateChannels(kMixChannels);
    g_hasDevice = true;
    std::atexit(CloseAtExit);
}

}  // namespace

bool OpenDevice() {
    std::call_once(g_openOnce, Open);
    return g_hasDevice;
}

bool HasDevice() { return g_hasDevice; }
const DeviceFormat& Format() { return g_format; }
bool Recording() { return g_recording.load(); }

uint64_t NowMs() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SetRecording(bool on) { g_recording.store(on); }

void AppendSoundLog(const std::string& line) { core::AppendLogLine("BRAMWOLD_SOUND_LOG", line); }

}  // namespace platform::audio
