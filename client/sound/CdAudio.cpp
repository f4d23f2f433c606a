/*
 * Plays CD tracks through MCI and watches that the wanted one keeps running. PlayCdTrack first has
 * ReadCdToc fill the table of track lengths, then plays up to the stored end and keeps the device
 * id in g_nCdDevice. IsCdPlaying and GetCdTrack ask that kept id, while the other operations open
 * the device for one task and close it again. MonitorCd relies on being called repeatedly, since
 * it counts its calls to decide when to check.
 */
#include "client/sound/CdAudio.h"

namespace {

MCIDEVICEID g_nCdDevice = 0;
int g_nWantedTrack = 0;
int g_bSkipRestart = 0;
int g_bFading = 0;
int g_nMonitorCalls = 0;
int g_nFadeCount = 0;
int g_nFadeLength = 0;
int g_nTracks = 0;
BYTE g_aTrackLength[kMaxCdTracks][3] = {};

void CloseCd() {
    if (g_nCdDevice) mciSendCommand(g_nCdDevice, MCI_CLOSE, 0, 0);
    g_nCdDevice = 0;
}

// Opens the shareable "cdaudio" device; 0 when there is none.
MCIDEVICEID OpenCd() {
    // Releases the kept id first, so ReadCdToc, CdCommand and MuteCd also leave g_nCdDevice at 0.
    // The status functions then report 0 until a track is played again.
    CloseCd();
    MCI_OPEN_PARMS open = {};
    // With MCI_OPEN_TYPE_ID this field holds a device type number instead of a pointer to a name.
    open.lpstrDeviceType = (LPCSTR)(uintptr_t)MCI_DEVTYPE_CD_AUDIO;
    if (mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, (uintptr_t)&open) != 0)
        return 0;
    return open.wDeviceID;
}

bool SetTimeFormat(MCIDEVICEID id, DWORD format) {
    MCI_SET_PARMS set = {};
    set.dwTimeFormat = format;
    return mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, (uintptr_t)&set) == 0;
}

bool Status(MCIDEVICEID id, DWORD item, DWORD track, uintptr_t* value) {
    MCI_STATUS_PARMS status = {};
    status.dwItem = item;
    status.dwTrack = track;
    // Track 0 stands for the disc as a whole, so MCI_TRACK is left out and dwTrack is not looked
    // at.
    DWORD flags = MCI_STATUS_ITEM | (track ? MCI_TRACK : 0);
    if (mciSendCommand(id, MCI_STATUS, flags, (uintptr_t)&status) != 0) return false;
    *value = status.dwReturn;
    return true;
}

}  // namespace

MCIDEVICEID CdDeviceId() { return g_nCdDevice; }

int ReadCdToc() {
    MCIDEVICEID id = OpenCd();
    if (!id) return 0;
    uintptr_t tracks = 0;
    int ok = SetTimeFormat(id, MCI_FORMAT_MSF) && Status(id, MCI_STATUS_NUMBER_OF_TRACKS, 0, &tracks);
    // Held to kMaxCdTracks, since the loop below writes one table row per track.
    g_nTracks = ok ? (int)(tracks > kMaxCdTracks ? kMaxCdTracks : tracks) : 0;
    for (int t = 0; ok && t < g_nTracks; ++t) {
        uintptr_t length = 0;
        if (!Status(id, MCI_STATUS_LENGTH, (DWORD)t + 1, &length)) {
            ok = 0;
            break;
        }
        // The length less one frame (75 frames a second).
        int m = MCI_MSF_MINUTE(length), s = MCI_MSF_SECOND(length), f = MCI_MSF_FRAME(length) - 1;
        // Borrows as in a subtraction by hand: 3:00:00 less one frame gives f = -1, which becomes
        // 74, then s = -1, which becomes 59, and m = 2, so 2:59:74 is stored.
        if (f < 0) {
            f += 75;
            if (--s < 0) {
                s += 60;
                --m;
            }
        }
        g_aTrackLength[t][0] = (BYTE)(m < 0 ? 0 : m);
        g_aTrackLength[t][1] = (BYTE)s;
        g_aTrackLength[t][2] = (BYTE)f;
    }
    mciSendCommand(id, MCI_CLOSE, 0, 0);
    return ok;
}

int PlayCdTrack(HWND notifyWnd, int track) {
    // ReadCdToc has to run first, because it sets g_nTracks, which the range test reads. Tracks
    // count from 1.
    if (!ReadCdToc() || track < 1 || track > g_nTracks) return 0;
    MCIDEVICEID id = OpenCd();
    if (!id || !SetTimeFormat(id, MCI_FORMAT_TMSF)) {
        if (id) mciSendCommand(id, MCI_CLOSE, 0, 0);
        return 0;
    }
    const BYTE* len = g_aTrackLength[track - 1];
    MCI_PLAY_PARMS play = {};
    play.dwCallback = (uintptr_t)notifyWnd;
    play.dwFrom = MCI_MAKE_TMSF(track, 0, 0, 0);
    // Start and end name the same track, so play stops at its end and does not run into the next.
    // A track stored as 2:59:74 plays from 0:00:00 to that point.
    play.dwTo = MCI_MAKE_TMSF(track, len[0], len[1], len[2]);
    DWORD flags = MCI_FROM | MCI_TO | (notifyWnd ? MCI_NOTIFY : 0);
    if (mciSendCommand(id, MCI_PLAY, flags, (uintptr_t)&play) != 0) {
        mciSendCommand(id, MCI_CLOSE, 0, 0);
        return 0;
    }
    // The id is kept only once the play command was accepted; the failing paths above close it
    // themselves. It stays open for the status queries.
    g_nCdDevice = id;
    return 1;
}

int StartCdTrack(int track) {
    // Stored before playing, so MonitorCd knows the wanted track even when this attempt fails.
    g_nWantedTrack = track;
    g_bSkipRestart = 0;
    return PlayCdTrack(nullptr, track);
}

int StartCdTrackNoRestart(int track) {
    g_nWantedTrack = track;
    g_bSkipRestart = 1;
    return PlayCdTrack(nullptr, track);
}

// Opens the device, sends one command that needs no further parameters, and closes it again.
// Returns 1 when the command was accepted; a notice is asked for only when there is a window to
// get it.
int CdCommand(HWND notifyWnd, UINT command) {
    MCIDEVICEID id = OpenCd();
    if (!id) return 0;
    MCI_GENERIC_PARMS generic = {};
    generic.dwCallback = (uintptr_t)notifyWnd;
    MCIERROR rc = mciSendCommand(id, command, notifyWnd ? MCI_NOTIFY : 0, (uintptr_t)&generic);
    mciSendCommand(id, MCI_CLOSE, 0, 0);
    if (rc == 0) g_nCdDevice = 0;
    return rc == 0;
}

int CdStop() { return CdCommand(nullptr, MCI_STOP); }
int CdPause() { return CdCommand(nullptr, MCI_PAUSE); }
int CdResume() { return CdCommand(nullptr, MCI_RESUME); }

// Without a kept id the result is 0 and no query is sent.
int IsCdPlaying() {
    uintptr_t mode = 0;
    return g_nCdDevice && Status(g_nCdDevice, MCI_STATUS_MODE, 0, &mode) && mode == MCI_MODE_PLAY;
}

// Returns 0 when nothing is open or the query fails, which cannot be taken for a track because
// they count from 1.
int GetCdTrack() {
    uintptr_t track = 0;
    return g_nCdDevice && Status(g_nCdDevice, MCI_STATUS_CURRENT_TRACK, 0, &track) ? (int)track : 0;
}

int MuteCd() {
    MCIDEVICEID id = OpenCd();
    if (!id) return 0;
    int ok = auxSetVolume(id, 0) == MMSYSERR_NOERROR;
    mciSendCommand(id, MCI_CLOSE, 0, 0);
    return ok;
}

void FadeCdStep() {
    if (++g_nFadeCount >= g_nFadeLength) {
        g_nFadeCount = 0;
        g_nFadeLength = 0;
    }
    MuteCd();
}

void MonitorCd() {
    ++g_nMonitorCalls;
    if (g_bFading) FadeCdStep();
    // The device is queried on every 31st call only, and not at all while no track is wanted.
    if (g_nMonitorCalls % 31 != 0 || !g_nWantedTrack) return;
    auto restart = [] {
        CdStop();
        if (!g_bSkipRestart) StartCdTrack(g_nWantedTrack);
        g_bSkipRestart = 0;
    };
    if (!IsCdPlaying()) restart();
    if (GetCdTrack() != g_nWantedTrack) restart();
}
