// The in-game interface object: the root container with every in-game window,
// its frame (keys, mouse routing, window drawing, timers, the walk-away check),
// the UI command dispatcher and the queries and values the rest of the client uses.
#pragma once

#include "platform/Windows.h"
#include "client/gfx/Layer.h"
#include "client/gfx/SlrSprite.h"
#include "client/ui/Container.h"

#include <cstdint>
#include <memory>

class CGameScreen;
class CObjLayer;
struct CDrawTarget;

// The player the profile window shows, as the profile answer left it: object id,
// class-rank title, the answer's number, name and profile text.
extern int g_nProfileCharId;
extern char g_szProfileRankTitle[28];
extern int g_nProfileNumber;
extern char g_szProfileCharName[12];
extern char g_szProfileText[40];

// The shown player's globals seen as the profile answer's one block.
struct ProfileData {
    int& nCharId = g_nProfileCharId;
    char (&szRankName)[28] = g_szProfileRankTitle;
    int& nNumber = g_nProfileNumber;
    char (&szName)[12] = g_szProfileCharName;
    char (&szText)[40] = g_szProfileText;
};

// Music and sound-effect volume in per cent, and the third option slider's value.
extern int g_nMusicVolume;
extern int g_nSoundVolume;
extern int g_nThirdSliderValue;
// 800 once an in-game frame has been drawn.
extern int g_nScreenWidth;
// Whole 1/60-second steps the interface advances in this frame.
extern int g_nUiFrameStep;
// The frame time (ms) up to which the steps have been counted.
extern DWORD g_dwUiLastTime;
// A left press went to the windows and its release is still to come.
extern int g_bUiPressPending;
// The windows were refreshed once after the text layer came up.
extern int g_bUiRefreshedOnce;
// 1 while the in-game interface runs.
extern int g_bInGame;

// Per cent values from outside (the record's bytes) kept to 0-100.
inline int ClampPercent(int value) { return value < 0 ? 0 : value > 100 ? 100 : value; }

class CGameUI : public CLayer {
public:
    // Limits of the auto-closing windows, in milliseconds.
    static constexpr DWORD kDeathmatchEntryMs = 15000;
    static constexpr DWORD kAutoCloseMs = 10000;
    static constexpr int kWhisperTargetSize = 10;

    explicit CGameUI(CGameScreen* screen);
    virtual ~CGameUI();

    // Builds the windows (once), after the resets of a new game entry.
    void CreateWindows();
    // The resets and focus set-up of a new game entry.
    void ResetState();
    // The interface's frame; 1.
    int RunFrame(CDrawTarget* target);
    int HandleKeys();
    // Offers the frame's mouse events to the windows; 1.
    int ProcessInput();
    void UpdateAutoClose();
    void CheckWalkAway();
    // The UI command dispatcher, run once a frame.
    void ProcessUiEvents();

    // True while the in-game window with that id is opening or open.
    bool IsWindowOpen(int windowId) const;
    // True when a window other than the HUD (118) and the chat window (2) is up.
    bool IsAnyWindowOpen() const;
    void OpenWindow(int windowId);
    // Sets an in-game window's state (1 opening, 3 closing) when the window exists.
    void SetWindowState(int windowId, int state);
    void RefreshWindows();
    void ResetGroupButtons();
    // A received chat packet: 17-byte head (u16 id, 12-byte name, u8 kind, u16 length), then the text.
    void ShowChatPacket(const BYTE* packet);
    // Received command 27: sub-command at offset 0, the ranking data from offset 1.
    void OnRankingReply(const BYTE* body);
    // Ranking pages (command 27): the top, from a start index (clamped to 0-94),
    // about a name, about a rank number given as text (clamped to 1-100).
    void RequestRankingTop();
    void RequestRankingFrom(int start);
    void RequestRankingByName(const char* name);
    void RequestRankingByNumber(const char* text);
    void TalkToNpc(int npc);
    // Nothing in the client calls these two.
    void UpdateQualityButtons();
    void RestartInventorySlide();

    CWndContainer& GetRoot() { return m_Root; }
    // The root's child with that id, or null.
    CWndBase* FindWindow(int windowId) { return m_Root.FindChild(windowId); }
    int AreWindowsCreated() const { return m_bWindowsCreated; }
    int IsFirstFrame() const { return m_bFirstFrame; }

    // The object layer the commands act on: the view's, or the one a test gives.
    CObjLayer* GetObjLayer() const;
    void SetObjLayer(CObjLayer* layer) { m_pObjLayer = layer; }

    int* GetMusicVolumeAddr() { return &g_nMusicVolume; }
    int* GetSoundVolumeAddr() { return &g_nSoundVolume; }
    int* GetThirdSliderAddr() { return &g_nThirdSliderValue; }
    static int GetMusicVolume() { return g_nMusicVolume; }
    static void SetMusicVolume(int percent) { g_nMusicVolume = percent; }
    static int GetSoundVolume() { return g_nSoundVolume; }
    static void SetSoundVolume(int percent) { g_nSoundVolume = percent; }
    static void SetScreenWidth() { g_nScreenWidth = 800; }

    // ---- State the windows and the dispatcher share ----
    int m_bItemArrived = 0;    // an item was put into the own inventory
    int m_bWindowClicked = 0;  // a window took this frame's click (the own character does not walk)
    int m_bShowHelp = 0;       // the help picture is shown
    int m_nSelectedSlot = 0;   // character slot 0-3 chosen on the account screens
    char m_szNewPassword[10] = {};
    // The chat-line overlay: faded lines, lines shown plus one, frame counter.
    uint16_t m_wChatNewLine = 0;
    uint16_t m_wNoticeCount = 1;
    int32_t m_nChatScroll = 0;
    ProfileData m_Profile;
    // Option switches (one-to-one chat, wall).
    int m_bOptionWhisper = 0;
    int m_bOptionWall = 0;
    // Chat tabs; exactly one is 1.
    int m_bTabWhisper = 0;
    int m_bTabGroup = 0;
    int m_bTabWall = 0;
    int m_bTabGeneral = 1;
    int m_nSkillPageKind = 120;
    int m_nSkillTrainKind = 140;
    int m_nMoneyAmount = 0;
    int m_nInvenPress = 0;
    int m_nInvenDrag = 0;
    int m_nMarketCell = -1;
    int m_nRepairCell = -1;
    int m_nHelpTopic = 0;
    int m_bHelpPage = 0;
    // The name the last whisper went to.
    char m_szWhisperTarget[kWhisperTargetSize + 1] = {};

    // One auto-closing window's counter and times (ms of timeGetTime).
    struct AutoClose {
        int nCounter = 0;
        DWORD dwStart = 0;
        DWORD dwNow = 0;
    };
    AutoClose m_aAutoClose[3];

private:
    void SetChatTab(int whisper, int group, int wall, int general);
    // The focus set-up, first-frame flag and step clock of a game entry.
    void StartEntry();
    // The carried item's and the dragged skill's frame duties.
    void DrawCursorObjects(CDrawTarget* target);
    bool IsMoneyOnCursor() const;
    void CursorPressed();
    // After the windows had the left release: the world drop when none took it,
    // then the cursor object, the carried item and the dragged skill let go.
    void CursorReleased(bool windowTook, int x, int y);
    // The dispatcher's rows, by group; each returns whether it knew the command.
    void RunCommand(int command);
    bool RunPlayerCommand(int command);
    bool RunChatCommand(int command);
    bool RunMoneyCommand(int command);
    bool RunNpcCommand(int command);
    bool RunBookCommand(int command);
    bool RunOptionCommand(int command);
    bool RunGroupCommand(int command);
    bool RunQualityCommand(int command);
    // Closes an opening or open window with "Close.wav"; false when it was not up.
    bool CloseWithSound(int windowId);
    void ChatEnter();
    void ChatSwitch();
    void ChangeAmount(int windowId, int editId, int delta, bool stake);
    int ReadAmount(int windowId, int editId);
    bool RefuseAmount(int value);
    void CloseMoneyWindow(int windowId, int editId, bool sound);
    void ToggleMoneyWindow(int windowId, int editId);
    void LoadOptions();
    void SaveOptions();
    void OpenBookOn(int page, bool groupPage);
    void SwitchBookPage(int page);
    int CurrentBookPage();
    int CurrentSmithPane();
    void ReturnWorkItem();
    bool IsDead() const;
    bool IsBattle() const;

    CGameScreen* m_pScreen;
    CObjLayer* m_pObjLayer = nullptr;
    CWndContainer m_Root;
    CSlrSprite m_HelpSprite;
    BYTE m_bWindowsCreated = 0;
    int m_bFirstFrame = 0;
};

// The holder of the one in-game interface object: the pointer everybody reads, and the
// interface it made, which it deletes at program exit (or when the view lets it go).
class CGameUIHolder {
public:
    CGameUIHolder() = default;
    ~CGameUIHolder();
    CGameUIHolder(const CGameUIHolder&) = delete;
    CGameUIHolder& operator=(const CGameUIHolder&) = delete;

    // Points at an interface owned elsewhere (null to point at none).
    CGameUIHolder& operator=(CGameUI* ui)
    {
        m_pUI = ui;
        return *this;
    }
    operator CGameUI*() const { return m_pUI; }
    CGameUI* operator->() const { return m_pUI; }
    // Makes the interface that the holder keeps and points at.
    void Create(CGameScreen* screen);
    // Forgets and deletes the interface it made.
    void Delete();

private:
    CGameUI* m_pUI = nullptr;
    std::unique_ptr<CGameUI> m_pOwned;
};

extern CGameUIHolder g_pGameUI;
// Creates the in-game interface for the screen into g_pGameUI.
void CreateGameUI(CGameScreen* screen);
// Deletes it (the view's teardown).
void DeleteGameUI();
