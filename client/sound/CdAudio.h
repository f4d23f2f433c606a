// CD-audio playback through the MCI "cdaudio" device. Nothing in the game calls it.
#pragma once

#include "platform/Mci.h"

constexpr int kMaxCdTracks = 36;

int ReadCdToc();
int PlayCdTrack(HWND notifyWnd, int track);
int StartCdTrack(int track);
int StartCdTrackNoRestart(int track);
int CdCommand(HWND notifyWnd, UINT command);
int CdStop();
int CdPause();
int CdResume();
int IsCdPlaying();
int GetCdTrack();
int MuteCd();
void FadeCdStep();
void MonitorCd();
// The device id of a successful play (0 while none is open).
MCIDEVICEID CdDeviceId();
