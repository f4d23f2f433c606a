// The in-game interface object as the rest of the client sees it: the layer that
// runs the HUD and the in-game windows, with the queries and values others use.
// Its windows are not built yet; until they are, the operations are seams.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"

#include <cstdint>

class CGameScreen;
struct CDrawTarget;

// The profile answer's data, shown by the profile window.
struct ProfileData {
    int nCharId = 0;
    char szRankName[28] = {};
    int nNumber = 0;
    char szName[12] = {};
    char szText[40] = {};
};

class CGameUI : public CLayer {
public:
    explicit CGameUI(CGameScreen* screen);
    virtual ~CGameUI();

    // The interface's frame: keys, windows, UI commands, the carried item.
    int RunFrame(CDrawTarget* target);
    // Offers the frame's mouse events to the windows.
    void ProcessInput();
    // The UI command dispatcher, run every frame.
    void ProcessUiEvents();

    // True while the in-game window with that id is opening or open.
    bool IsWindowOpen(int windowId) const;
    // True when a window other than the HUD (118) and the chat window (2) is up.
    bool IsAnyWindowOpen() const;
    void OpenWindow(int windowId);
    void RefreshWindows();
    void ResetGroupButtons();
    // A received chat packet: 17-byte head (u16 id, 12-byte name, u8 kind, u16 length), then the text.
    void ShowChatPacket(const BYTE* packet);
    // Received command 27: sub-command at offset 0, the ranking data from offset 1.
    void OnRankingReply(const BYTE* body);
    void RequestRanking(int kind, const char* name, int value);

    // Volume settings in per cent. They are settings of the program, not of one
    // interface object: the view reads the music setting before the interface exists.
    static int GetMusicVolume() { return s_nMusicVolume; }
    static void SetMusicVolume(int percent) { s_nMusicVolume = percent; }
    static int GetSoundVolume() { return s_nSoundVolume; }
    static void SetSoundVolume(int percent) { s_nSoundVolume = percent; }
    // Sets an in-game window's state (1 opening, 3 closing) when the window exists.
    void SetWindowState(int windowId, int state);

    int m_bItemArrived = 0;    // an item was put into the own inventory
    int m_bWindowClicked = 0;  // a window took this frame's click
    int m_bShowHelp = 0;       // the help picture is shown
    int m_nSelectedSlot = 0;   // character slot 0-3 chosen on the account screens
    char m_szNewPassword[10] = {};
    uint16_t m_wChatNewLine = 0;
    uint16_t m_wNoticeCount = 0;
    int32_t m_nChatScroll = 0;
    ProfileData m_Profile;

private:
    CGameScreen* m_pScreen;
    static int s_nMusicVolume;
    static int s_nSoundVolume;
    DWORD m_dwLastFrameTime = 0;
    bool m_bFrameTimed = false;
};

// The holder of the one in-game interface object.
extern CGameUI* g_pGameUI;
// Creates the in-game interface for the screen into g_pGameUI.
void CreateGameUI(CGameScreen* screen);
// Deletes it (the view's teardown).
void DeleteGameUI();

// 1 while the in-game interface runs.
extern int g_bInGame;
// (now - previous interface frame) * 60 / 1000, written every interface frame.
extern unsigned g_nUiFrameStep;
