// WinMM as the client uses it: MCI command strings for the MIDI sequencer (over
// SDL_mixer music), the MCI command messages of CD audio (there is no drive),
// the audio mixer's synthesizer line (its volume is the music volume) and the
// auxiliary volume.
#pragma once

#include "platform/Windows.h"

#include <string>
#include <vector>

typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;
typedef UINT MMRESULT;

// ---- MCI -----------------------------------------------------------------------------
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_COMMAND_STRING (MCIERR_BASE + 11)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

// wParam of MM_MCINOTIFY.
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

// Sends one command string ("open x type sequencer alias MUSIC", "play MUSIC from 0
// notify", "stop MUSIC", "close all", ...). With "notify", the callback window gets
// MM_MCINOTIFY (wParam: MCI_NOTIFY_*, lParam: device id) when the command ends.
// Each MIDI file opened is written to the sound log (BRAMWOLD_SOUND_LOG, see DSound.h)
// as "music <file>".
MCIERROR mciSendString(LPCSTR command, LPSTR returnString, UINT returnLength, HWND callback);
#define mciSendStringA mciSendString

// Command messages (CD audio).
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814
#define MCI_RESUME 0x0855

#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_TRACK 0x00000010L
#define MCI_OPEN_SHAREABLE 0x00000100L
#define MCI_OPEN_TYPE 0x00002000L
#define MCI_OPEN_TYPE_ID 0x00001000L
#define MCI_STATUS_ITEM 0x00000100L
#define MCI_SET_TIME_FORMAT 0x00000400L

#define MCI_STATUS_LENGTH 0x00000001L
#define MCI_STATUS_MODE 0x00000004L
#define MCI_STATUS_NUMBER_OF_TRACKS 0x00000003L
#define MCI_STATUS_CURRENT_TRACK 0x00000008L
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526

#define MCI_FORMAT_MSF 2
#define MCI_FORMAT_TMSF 10
#define MCI_DEVTYPE_CD_AUDIO 516

#define MCI_MAKE_MSF(m, s, f) ((DWORD)(((BYTE)(m) | ((WORD)(s) << 8)) | (((DWORD)(BYTE)(f)) << 16)))
#define MCI_MAKE_TMSF(t, m, s, f) ((DWORD)(((BYTE)(t) | ((WORD)(m) << 8)) | (((DWORD)(BYTE)(s) | ((WORD)(f) << 8)) << 16)))
#define MCI_MSF_MINUTE(msf) ((BYTE)(msf))
#define MCI_MSF_SECOND(msf) ((BYTE)(((WORD)(msf)) >> 8))
#define MCI_MSF_FRAME(msf) ((BYTE)((msf) >> 16))

struct MCI_OPEN_PARMS {
    uintptr_t dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
struct MCI_PLAY_PARMS {
    uintptr_t dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};
struct MCI_SET_PARMS {
    uintptr_t dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_STATUS_PARMS {
    uintptr_t dwCallback;
    uintptr_t dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};
struct MCI_GENERIC_PARMS {
    uintptr_t dwCallback;
};

// There is no CD drive: opening "cdaudio" fails, every other command names no
// open device.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, uintptr_t flags, uintptr_t params);

// ---- Audio mixer ------------------------------------------------------------------------
struct HMIXER__;
typedef HMIXER__* HMIXER;
typedef HMIXER HMIXEROBJ;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_INVALPARAM 11
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025

#define CALLBACK_WINDOW 0x00010000L
#define MIXER_OBJECTF_HANDLE 0x80000000L
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | 0x00000000L)
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003L
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002L
#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000L
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000L

#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 4
#define MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER (0x1000 + 4)
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001

#define MAXPNAMELEN 32
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64

struct MIXERCAPS {
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    char szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};

struct MIXERLINE {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    uintptr_t dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    char szShortName[MIXER_SHORT_NAME_CHARS];
    char szName[MIXER_LONG_NAME_CHARS];
};

struct MIXERCONTROL {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    char szShortName[MIXER_SHORT_NAME_CHARS];
    char szName[MIXER_LONG_NAME_CHARS];
    LONG lMinimum;
    LONG lMaximum;
};

struct MIXERLINECONTROLS {
    DWORD cbStruct;
    DWORD dwLineID;
    DWORD dwControlType;  // the one wanted type (MIXER_GETLINECONTROLSF_ONEBYTYPE)
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROL* pamxctrl;
};

struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};

struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    DWORD cMultipleItems;
    DWORD cbDetails;
    void* paDetails;
};

UINT mixerGetNumDevs();
MMRESULT mixerOpen(HMIXER* mixer, UINT device, uintptr_t callback, uintptr_t instance, DWORD flags);
MMRESULT mixerClose(HMIXER mixer);
MMRESULT mixerGetDevCaps(uintptr_t device, MIXERCAPS* caps, UINT size);
MMRESULT mixerGetLineInfo(HMIXEROBJ mixer, MIXERLINE* line, DWORD flags);
MMRESULT mixerGetLineControls(HMIXEROBJ mixer, MIXERLINECONTROLS* controls, DWORD flags);
MMRESULT mixerGetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags);

// Auxiliary (CD) volume: there is no such device.
MMRESULT auxSetVolume(UINT device, DWORD volume);

namespace platform {

// For tests: the command strings sent so far, and the music state.
const std::vector<std::string>& MciCommandLog();
void ClearMciCommandLog();
// The synthesizer line's volume as last set (0-65535).
DWORD SynthVolume();
// Ends the playing piece as if it had reached its end (tests; the audio thread
// does the same when a piece really ends).
void FinishMusicForTest();
// True while the sequencer plays a piece.
bool IsMusicPlaying();
// Music volume as SDL_mixer was given it (0-128).
int MusicMixVolume();

// A new folder only this user can enter, for files a program hands to another
// library by path (MIDI for the sequencer); "" when it cannot be made.
std::string MakePrivateFolder(const char* prefix);
// Removes the folder when it is empty.
bool RemovePrivateFolder(const std::string& path);

}  // namespace platform
