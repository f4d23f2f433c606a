/*
 * Turns command strings into SDL_mixer calls for a single MIDI piece, and offers a one-line mixer
 * whose volume becomes the music volume. mciSendString logs and splits a command, then open, play,
 * stop and close each change the shared g_seq under g_lock and talk to SDL_mixer once the lock is
 * free. A play with "notify" leaves a pending window that is answered when the piece ends, is
 * played again, is stopped or is closed. The mixer calls keep their own state: mixerOpen has to
 * come before line, control and volume calls, and a new volume is scaled and passed on at once.
 */
#include "platform/Mci.h"

#include "platform/AudioDevice.h"
#include "platform/Backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr MCIDEVICEID kMusicDeviceId = 1;
constexpr DWORD kMaxSynthVolume = 65535;

// Leaked on purpose: the music player is a static object that sends "close all"
// at exit, after this file's own statics would be gone.
std::vector<std::string>& g_commandLog = *new std::vector<std::string>;

// The sequencer device behind the one alias the client opens. SDL_mixer ends a
// piece on its audio thread; what that thread reads is guarded by g_lock, and
// no SDL_mixer call is made while g_lock is held.
struct Sequencer {
    bool open = false;
    std::string alias;
    std::string path;
    // Owned here: OpenCommand loads it and CloseSequencer frees it.
    Mix_Music* music = nullptr;  // null when the piece plays silently (no synthesizer)
    bool playing = false;
    // Set by a stop that interrupts playback, so that the next play without "from" resumes instead
    // of restarting.
    bool paused = false;
    HWND notifyWnd = nullptr;
    bool notifyPending = false;
};
std::mutex g_lock;
Sequencer& g_seq = *new Sequencer;
// True while this code itself halts or replaces the music. SDL_mixer calls the finished hook for
// that too, and the hook must not take it for a natural end.
std::atomic<bool> g_halting{false};
bool g_hookInstalled = false;
DWORD g_synthVolume = kMaxSynthVolume;
int g_mixVolume = MIX_MAX_VOLUME;

// Call it with g_lock free. A null window means nobody asked to be notified, so callers can pass
// the result of TakePendingLocked unchecked.
void PostNotify(HWND wnd, WPARAM code) {
    if (!wnd) return;
    PostMessage(wnd, MM_MCINOTIFY, code, (LPARAM)kMusicDeviceId);
    platform::WakePump();
}

// Takes the pending notification (if any) for posting outside the lock.
HWND TakePendingLocked() {
    // The caller holds g_lock. Reading and clearing in one step means a request is answered once,
    // even if the piece ends on the audio thread just as a stop or close arrives.
    HWND wnd = g_seq.notifyPending ? g_seq.notifyWnd : nullptr;
    g_seq.notifyPending = false;
    g_seq.notifyWnd = nullptr;
    return wnd;
}

void OnPieceEnded() {
    HWND wnd;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A stop or close may have got here first; it has then cleared playing and taken the
        // notification, so there is nothing left to report.
        if (!g_seq.playing) return;
        g_seq.playing = false;
        wnd = TakePendingLocked();
    }
    PostNotify(wnd, MCI_NOTIFY_SUCCESSFUL);
}

void OnMusicFinished() {
    if (g_halting.load()) return;
    OnPieceEnded();
}

// May open the audio device as a side effect. Recording is tested first, so a recording run never
// opens one from here.
bool RealPlayback() { return !platform::audio::Recording() && platform::audio::OpenDevice(); }

void HaltMusic() {
    // Asks only whether a device exists, because opening one just to silence it would be
    // pointless.
    if (!platform::audio::HasDevice()) return;
    g_halting = true;
    Mix_HaltMusic();
    g_halting = false;
}

std::string Lower(std::string s) {
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // cast.
    for (char& c : s) c = (char)std::tolower((unsigned char)c);
    return s;
}

std::vector<std::string> Words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
        size_t j = i;
        while (j < s.size() && !std::isspace((unsigned char)s[j])) ++j;
        // The test drops the empty word that trailing blanks would otherwise give; "stop MUSIC  "
        // yields two words.
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

bool IsMidiFile(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char magic[4] = {};
    size_t n = std::fread(magic, 1, 4, f);
    std::fclose(f);
    // A standard MIDI file starts with the bytes "MThd". A file shorter than four bytes fails on
    // the count, and MIDI wrapped in a RIFF container is refused.
    return n == 4 && std::memcmp(magic, "MThd", 4) == 0;
}

bool FileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void CloseSequencer() {
    HWND wnd;
    Mix_Music* music;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // With nothing open this is a quiet no-op, which lets "close all" succeed at any time.
        if (!g_seq.open) return;
        wnd = TakePendingLocked();
        music = g_seq.music;
        // The state is reset before the music is halted, so a finish arriving from the audio
        // thread in between sees playing as false and posts nothing.
        g_seq = Sequencer();
    }
    HaltMusic();
    // Freed only after the halt and after g_seq has let go of the pointer, so no later command can
    // reach it.
    if (music && platform::audio::HasDevice()) Mix_FreeMusic(music);
    PostNotify(wnd, MCI_NOTIFY_ABORTED);
}

// "open <file> type sequencer alias <name>": the file name may hold blanks.
MCIERROR OpenCommand(const std::string& rest) {
    std::string lower = Lower(rest);
    // The last " type " is the separator, so a file name may contain that word: "my type a.mid
    // type sequencer" gives "my type a.mid". Lowering keeps the length, so the position is valid
    // in the original text, whose case the path needs.
    size_t typePos = lower.rfind(" type ");
    if (typePos == std::string::npos) {
        return Lower(rest) == "cdaudio" ? MCIERR_INVALID_DEVICE_NAME : MCIERR_UNRECOGNIZED_KEYWORD;
    }
    std::string element = rest.substr(0, typePos);
    auto tail = Words(rest.substr(typePos + 6));
    if (tail.empty()) return MCIERR_UNRECOGNIZED_KEYWORD;
    std::string type = Lower(tail[0]);
    if (type == "cdaudio") return MCIERR_INVALID_DEVICE_NAME;
    if (type != "sequencer") return MCIERR_INVALID_DEVICE_NAME;
    std::string alias;
    // After the type come either nothing or exactly "alias <name>"; two words or more than three
    // are refused.
    if (tail.size() == 3 && Lower(tail[1]) == "alias") alias = tail[2];
    else if (tail.size() != 1) return MCIERR_UNRECOGNIZED_KEYWORD;
    while (!element.empty() && element.back() == ' ') element.pop_back();
    // Quotes are removed only as a pair, after trailing blanks are gone, since a blank would hide
    // the closing quote.
    if (element.size() >= 2 && element.front() == '"' && element.back() == '"')
        element = element.substr(1, element.size() - 2);
    if (element.empty()) return MCIERR_FILE_NOT_FOUND;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // One piece at a time: the caller must close before opening another. The lock is released
        // again here because loading below calls SDL_mixer.
        if (g_seq.open) return MCIERR_DEVICE_OPEN;
    }
    // Tested apart from the MIDI check so that a missing file and a file of the wrong kind give
    // different errors.
    if (!FileExists(element)) return MCIERR_FILE_NOT_FOUND;
    if (!IsMidiFile(element)) return MCIERR_INVALID_FILE;
    Mix_Music* music = nullptr;
    if (RealPlayback()) {
        // The hook is global to SDL_mixer, so it is set once, on the first open that has a device.
        if (!g_hookInstalled) {
            Mix_HookMusicFinished(OnMusicFinished);
            g_hookInstalled = true;
        }
        // Without a synthesizer the piece is open but silent.
        music = Mix_LoadMUS(element.c_str());
    }
    platform::audio::AppendSoundLog("music " + element);
    std::lock_guard<std::mutex> lock(g_lock);
    g_seq.open = true;
    // Without an alias, later commands name the piece by its file name. As commands are split at
    // blanks, such a name must hold none to be matched.
    g_seq.alias = alias.empty() ? element : alias;
    g_seq.path = element;
    g_seq.music = music;
    return 0;
}

bool NamesSequencer(const std::string& name) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Compared without regard to case: "music" finds the alias "MUSIC". False whenever nothing is
    // open.
    return g_seq.open && Lower(g_seq.alias) == Lower(name);
}

MCIERROR PlayCommand(const std::vector<std::string>& w, HWND callback) {
    if (w.size() < 2 || !NamesSequencer(w[1])) return MCIERR_INVALID_DEVICE_NAME;
    bool fromStart = false, notify = false;
    // All words are checked before any state changes, so a bad keyword leaves the current piece
    // and its pending notification alone.
    for (size_t i = 2; i < w.size(); ++i) {
        std::string k = Lower(w[i]);
        if (k == "notify") notify = true;
        else if (k == "wait") continue;
        else if (k == "from" && i + 1 < w.size()) {
            char* end = nullptr;
            long from = std::strtol(w[i + 1].c_str(), &end, 10);
            // The whole word must be a number of zero or more: "0" passes, "12x" and "-5" do not.
            // The value itself is not kept; it only makes this a restart rather than a resume.
            if (!end || *end || from < 0) return MCIERR_UNRECOGNIZED_KEYWORD;
            fromStart = true;
            ++i;
        } else return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    HWND superseded;
    Mix_Music* music;
    bool resume;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A new play replaces the earlier request even when it carries no "notify" itself; the old
        // window is told it was superseded.
        superseded = TakePendingLocked();
        music = g_seq.music;
        resume = !fromStart && g_seq.paused;
    }
    PostNotify(superseded, MCI_NOTIFY_SUPERSEDED);
    if (music && RealPlayback()) {
        if (resume) {
            Mix_ResumeMusic();
        } else {
            // Starting a piece ends one that is still playing, and the hook would report that as a
            // finish. The second argument, 0, plays the piece once without looping.
            g_halting = true;
            int rc = Mix_PlayMusic(music, 0);
            g_halting = false;
            if (rc != 0) return MCIERR_HARDWARE;
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    // Also set for a silent piece. No audio thread will end that one, so it counts as playing
    // until a stop, a close or FinishMusicForTest.
    g_seq.playing = true;
    g_seq.paused = false;
    if (notify && callback) {
        g_seq.notifyPending = true;
        g_seq.notifyWnd = callback;
    }
    return 0;
}

MCIERROR StopCommand(const std::vector<std::string>& w) {
    if (w.size() < 2 || !NamesSequencer(w[1])) return MCIERR_INVALID_DEVICE_NAME;
    HWND wnd;
    bool hasMusic;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        wnd = TakePendingLocked();
        // Copied before playing is cleared on the next line; in the other order paused would
        // always be false and play could not resume.
        g_seq.paused = g_seq.playing;
        g_seq.playing = false;
        hasMusic = g_seq.music != nullptr;
    }
    // Paused rather than halted, so SDL_mixer keeps the position for a later resume.
    if (hasMusic && RealPlayback()) Mix_PauseMusic();
    PostNotify(wnd, MCI_NOTIFY_ABORTED);
    return 0;
}

void ApplySynthVolume() {
    // Scales 0-65535 to 0-128, rounded to nearest: 65535 gives 128, 32768 gives 64, 256 gives 1
    // and 255 gives 0. The clamp in mixerSetControlDetails keeps the product near 8.4 million,
    // well inside 32 bits. The result is stored even when no device takes it.
    g_mixVolume = (int)((g_synthVolume * (DWORD)MIX_MAX_VOLUME + kMaxSynthVolume / 2) / kMaxSynthVolume);
    if (!platform::audio::Recording() && platform::audio::OpenDevice()) Mix_VolumeMusic(g_mixVolume);
}

// A marker that is only compared and never dereferenced; HMIXER__ has no definition to point at.
HMIXER__* const kMixerHandle = reinterpret_cast<HMIXER__*>(uintptr_t{0x4D58});
// A flag, not a count: one close ends the use of the handle for all who opened it.
bool g_mixerOpen = false;
constexpr DWORD kSynthLineId = 0x10001;
constexpr DWORD kSynthVolumeControlId = 1;

void CopyName(char* dst, size_t size, const char* src) {
    // snprintf cuts a long name to fit and always ends it with a null.
    std::snprintf(dst, size, "%s", src);
}

}  // namespace

MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback) {
    // No command here returns text, so the caller's buffer is just made an empty string, also on
    // errors.
    if (returnString && returnLength) returnString[0] = 0;
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    std::string text(command);
    // Logged before parsing, so refused and blank commands appear in the log as well.
    g_commandLog.push_back(text);
    auto w = Words(text);
    if (w.empty()) return MCIERR_MISSING_COMMAND_STRING;
    std::string verb = Lower(w[0]);
    if (verb == "open") {
        // Skips leading blanks, the four letters of "open" and the blanks after it. The rest is
        // passed on as text, not words, so that runs of blanks in a file name survive.
        size_t at = text.find_first_not_of(" \t", text.find_first_not_of(" \t") + 4);
        return OpenCommand(at == std::string::npos ? std::string() : text.substr(at));
    }
    if (verb == "close") {
        if (w.size() != 2) return MCIERR_UNRECOGNIZED_KEYWORD;
        if (Lower(w[1]) != "all" && !NamesSequencer(w[1])) return MCIERR_INVALID_DEVICE_NAME;
        CloseSequencer();
        return 0;
    }
    if (verb == "play") return PlayCommand(w, callback);
    if (verb == "stop") return StopCommand(w);
    return MCIERR_UNRECOGNIZED_COMMAND;
}

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, uintptr_t flags, uintptr_t params) {
    if (message == MCI_OPEN) return MCIERR_INVALID_DEVICE_NAME;
    return MCIERR_INVALID_DEVICE_ID;
}

UINT mixerGetNumDevs() { return 1; }

MMRESULT mixerOpen(HMIXER* mixer, UINT device, uintptr_t, uintptr_t, DWORD) {
    if (!mixer) return MMSYSERR_INVALPARAM;
    *mixer = nullptr;
    if (device != 0) return MMSYSERR_BADDEVICEID;
    g_mixerOpen = true;
    *mixer = kMixerHandle;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER mixer) {
    if (mixer != kMixerHandle || !g_mixerOpen) return MMSYSERR_INVALHANDLE;
    g_mixerOpen = false;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetDevCaps(uintptr_t device, MIXERCAPS* caps, UINT size) {
    if (!caps || size < sizeof(MIXERCAPS)) return MMSYSERR_INVALPARAM;
    // The device may be given as index 0 or as the handle from mixerOpen; the index works without
    // opening the mixer.
    bool byHandle = device == (uintptr_t)kMixerHandle;
    if (device != 0 && !byHandle) return MMSYSERR_BADDEVICEID;
    *caps = MIXERCAPS{};
    CopyName(caps->szPname, sizeof caps->szPname, "Bramwold Mixer");
    caps->cDestinations = 1;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ mixer, MIXERLINE* line, DWORD flags) {
    if (mixer != kMixerHandle || !g_mixerOpen) return MMSYSERR_INVALHANDLE;
    if (!line || line->cbStruct < sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
    // The low four bits hold the kind of query; the mask drops object flags such as
    // MIXER_OBJECTF_HMIXER, so 0x80000003 still counts as 3. The caller fills in cbStruct and
    // dwComponentType beforehand.
    if ((flags & 0xF) != MIXER_GETLINEINFOF_COMPONENTTYPE ||
        line->dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER)
        return MIXERR_INVALLINE;
    line->dwDestination = 0;
    line->dwSource = 0;
    // The caller hands this id back to mixerGetLineControls, which accepts no other.
    line->dwLineID = kSynthLineId;
    line->cChannels = 1;
    line->cConnections = 0;
    line->cControls = 1;
    CopyName(line->szShortName, sizeof line->szShortName, "SW Synth");
    CopyName(line->szName, sizeof line->szName, "SW Synth");
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLS* controls, DWORD flags) {
    if (mixer != kMixerHandle || !g_mixerOpen) return MMSYSERR_INVALHANDLE;
    // The caller supplies the array; one element is enough, as only one control is ever written.
    if (!controls || !controls->pamxctrl || controls->cbmxctrl < sizeof(MIXERCONTROL)) return MMSYSERR_INVALPARAM;
    if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE || controls->dwLineID != kSynthLineId ||
        controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME)
        return MIXERR_INVALCONTROL;
    MIXERCONTROL& c = *controls->pamxctrl;
    c = MIXERCONTROL{};
    c.cbStruct = sizeof(MIXERCONTROL);
    // This id is what CheckDetails later expects in dwControlID.
    c.dwControlID = kSynthVolumeControlId;
    c.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    CopyName(c.szShortName, sizeof c.szShortName, "Volume");
    CopyName(c.szName, sizeof c.szName, "SW Synth Volume");
    c.lMinimum = 0;
    c.lMaximum = (LONG)kMaxSynthVolume;
    controls->cControls = 1;
    return MMSYSERR_NOERROR;
}

static MMRESULT CheckDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details) {
    if (mixer != kMixerHandle || !g_mixerOpen) return MMSYSERR_INVALHANDLE;
    // Get and set both read or write one unsigned value through paDetails, so the buffer must hold
    // at least that and the call must be for a single channel.
    if (!details || !details->paDetails || details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED) ||
        details->cChannels != 1)
        return MMSYSERR_INVALPARAM;
    if (details->dwControlID != kSynthVolumeControlId) return MIXERR_INVALCONTROL;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    MMRESULT rc = CheckDetails(mixer, details);
    if (rc != MMSYSERR_NOERROR) return rc;
    static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = g_synthVolume;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD) {
    MMRESULT rc = CheckDetails(mixer, details);
    if (rc != MMSYSERR_NOERROR) return rc;
    DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
    // Larger values are cut to the top of the range, so 70000 is kept and read back as 65535.
    g_synthVolume = value > kMaxSynthVolume ? kMaxSynthVolume : value;
    ApplySynthVolume();
    return MMSYSERR_NOERROR;
}

MMRESULT auxSetVolume(UINT, DWORD) { return MMSYSERR_BADDEVICEID; }

namespace platform {

const std::vector<std::string>& MciCommandLog() { return g_commandLog; }
void ClearMciCommandLog() { g_commandLog.clear(); }
DWORD SynthVolume() { return g_synthVolume; }
int MusicMixVolume() { return g_mixVolume; }
// Calls the ending step directly, past the g_halting test; it does nothing when no piece is
// playing.
void FinishMusicForTest() { OnPieceEnded(); }
bool IsMusicPlaying() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_seq.playing;
}

std::string MakePrivateFolder(const char* prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "/tmp";
    // With TMPDIR unset or empty and a null prefix this is "/tmp/bramwold-XXXXXX".
    std::string pattern = base + "/" + (prefix ? prefix : "bramwold") + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // mkdtemp writes the unique name over the six X's, hence the writable, null-terminated copy,
    // and creates the folder with access for its owner only.
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

// An empty path, as a failed MakePrivateFolder returns, gives false without touching the disk.
// rmdir refuses a folder that still has files in it, so they must be deleted first.
bool RemovePrivateFolder(const std::string& path) { return !path.empty() && rmdir(path.c_str()) == 0; }

}  // namespace platform
