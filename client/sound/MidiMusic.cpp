#include "client/sound/MidiMusic.h"

#include "client/sound/Mixer.h"
#include "client/res/ResFile.h"
#include "platform/Mci.h"

#include <cstdio>

const char* const g_apszMusicFiles[3] = {"town.mid", "battlefield1.mid", "battlefield2.mid"};

// Constructed in this order and destroyed in the reverse one: the mixer closes
// its handle before the music player closes the sequencer and deletes its files.
CMidiMusic g_MidiMusic;
CMixer g_Mixer;

namespace {

int Mci(const std::string& command, HWND callback = nullptr) {
    return mciSendStringA(command.c_str(), nullptr, 0, callback) == 0;
}

}  // namespace

CMidiMusic::CMidiMusic() = default;

CMidiMusic::CMidiMusic(HWND notifyWnd) : m_hNotifyWnd(notifyWnd) {}

CMidiMusic::~CMidiMusic() {
    CloseMusic();
    m_hNotifyWnd = nullptr;
    m_strFileName.clear();
    DeleteMusicFiles();
}

// The files go into a folder of our own rather than the current folder, so that
// a user's file of the same name is neither overwritten nor deleted.
int CMidiMusic::ExtractMusicFiles() {
    // Opens the archive when nothing has yet.
    CResFile archive;
    if (m_strFolder.empty()) {
        m_strFolder = platform::MakePrivateFolder("zarn-music");
        if (m_strFolder.empty()) return 0;
    }
    for (const char* name : g_apszMusicFiles) {
        std::string path = m_strFolder + "\\" + name;
        if (!ExtractResFile(path.c_str())) return 0;
    }
    return 1;
}

void CMidiMusic::DeleteMusicFiles() {
    if (m_strFolder.empty()) return;
    for (const char* name : g_apszMusicFiles) std::remove(PathOf(name).c_str());
    platform::RemovePrivateFolder(m_strFolder);
    m_strFolder.clear();
}

std::string CMidiMusic::PathOf(const std::string& name) const {
    if (m_strFolder.empty() || name.empty()) return name;
    return m_strFolder + "/" + name;
}

void CMidiMusic::SetFileName(const char* name) { m_strFileName = name ? name : ""; }

int CMidiMusic::PlayMusic(const char* name) {
    if (name) m_strFileName = name;
    if (!Mci("close all")) return 0;
    if (!Mci("open " + PathOf(m_strFileName) + " type sequencer alias MUSIC")) return 0;
    if (!Mci("play MUSIC from 0 notify", m_hNotifyWnd)) return 0;
    m_bPlaying = 1;
    return 1;
}

int CMidiMusic::CloseMusic() {
    m_bPlaying = 0;
    return Mci("close all");
}

int CMidiMusic::StopMusic() {
    m_bPlaying = 0;
    return Mci("stop MUSIC");
}

int CMidiMusic::ResumeMusic() {
    if (!Mci("play MUSIC notify", m_hNotifyWnd)) return 0;
    m_bPlaying = 1;
    return 1;
}

int CMidiMusic::RestartMusic() {
    if (!Mci("play MUSIC from 0 notify", m_hNotifyWnd)) return 0;
    m_bPlaying = 1;
    return 1;
}

int CMidiMusic::SetMusicVolume(int percent) {
    // Held to 0-100: a negative per cent would wrap the unsigned control value round to full loudness.
    m_nVolume = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    return g_Mixer.SetVolume((DWORD)(m_nVolume * 655));
}
