// Background music: the three MIDI members of the archive, copied into a private
// temporary folder for the MCI sequencer, looped through its completion notice.
#pragma once

#include "platform/Windows.h"

#include <string>

class CMidiMusic {
public:
    CMidiMusic();
    explicit CMidiMusic(HWND notifyWnd);
    virtual ~CMidiMusic();

    int ExtractMusicFiles();
    void DeleteMusicFiles();
    // Plays the named file (or the stored one when name is null) from the start.
    int PlayMusic(const char* name = nullptr);
    int CloseMusic();
    int StopMusic();
    int ResumeMusic();
    int RestartMusic();
    int SetMusicVolume(int percent);
    int GetMusicVolume() const { return m_nVolume; }
    void SetFileName(const char* name);
    void SetNotifyWindow(HWND hWnd) { m_hNotifyWnd = hWnd; }

    const std::string& GetFileName() const { return m_strFileName; }
    HWND GetNotifyWindow() const { return m_hNotifyWnd; }
    int IsPlaying() const { return m_bPlaying; }
    // The folder that holds the extracted files; empty while there is none.
    const std::string& GetMusicFolder() const { return m_strFolder; }

private:
    std::string PathOf(const std::string& name) const;

    std::string m_strFileName;
    int m_nVolume = 0;
    int m_bPlaying = 0;
    HWND m_hNotifyWnd = nullptr;
    std::string m_strFolder;
};

// The music files, in extraction order.
extern const char* const g_apszMusicFiles[3];

extern CMidiMusic g_MidiMusic;
