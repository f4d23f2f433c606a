// The in-game windows as the interface object knows them: their ids, the six
// window-specific operations some of them answer, and the building of the 36
// children of the root container in drawing order.
#pragma once

#include "client/ui/FramedDialog.h"

class CWndContainer;

// Window ids of the in-game interface (children of the root container).
enum : int {
    kWndChat = 2,
    kWndChatMain = 3,
    kWndProfile = 26,
    kWndMarket = 58,
    kWndQualityUp = 63,
    kWndRanking = 67,
    kWndBank = 94,
    kWndBookFrame = 109,
    kWndBookState1 = 110,
    kWndBookState2 = 111,
    kWndBookSkill = 112,
    kWndBookSkillDetail = 113,
    kWndBookHelp = 114,
    kWndBookHelpDetail = 115,
    kWndHud = 118,
    kWndOptions = 125,
    kWndMainOption = 135,
    kWndQuit = 136,
    kWndRestart = 137,
    kWndSkillTrain = 139,
    kWndWanted = 168,
    kWndInvenMale = 200,
    kWndInvenFemale = 201,
    kWndMoney = 303,
    kWndDeathmatch = 309,
    kWndDeathmatchAnswer = 312,
    kWndStake = 316,
    kWndGroupInvite = 327,
    kWndGroupPage = 329,
    kWndCabinet = 347,
    kWndSmithFrame = 351,
    kWndSmithRepair = 353,
    kWndSmithUpgrade = 355,
};

// Children of windows that commands address.
enum : int {
    kChildChatName = 138,    // the whisper partner's name field of window 3
    kChildMarketSlider = 60,  // the market's slide bar
    kChildMoneyEdit = 308,   // the amount field of window 303
    kChildStakeEdit = 318,   // the amount field of window 316
    kChildRunButton = 251,   // of the HUD
    kChildQuickBar = 119,    // of the HUD
    kChildOptionMusic = 132,  // the options' music slider
    kChildOptionSound = 133,  // the options' sound slider
    kChildOptionName0 = 126,  // the options' six name fields, 126-131
    kChildGroupLeave = 335,   // the group panel's four buttons, 335-338
};

// The window-specific operations of the in-game windows. A window that answers
// them derives from this as well; a window that does not (a placeholder) is
// left alone, which is the missing-window rule.
class CGameWndSlots {
public:
    virtual ~CGameWndSlots() = default;
    // The id of the page or pane shown now (book frame, blacksmith frame), 0 for none.
    virtual int GetCurrentPage() { return 0; }
    // The topic the help page's buttons chose.
    virtual int GetSelectedTopic() { return 0; }
    // Turns the help detail page back (0) or forward (1).
    virtual void TurnHelpPage(int forward) {}
    // Non-zero when the help detail page cannot turn that way.
    virtual int IsHelpPageEnd(int forward) { return 0; }
    // Starts the window's view afresh (lists to their top, a tab chosen).
    virtual void ResetPage(int value) {}
};

// The window's specific operations, or null for a window without them.
inline CGameWndSlots* WndSlots(CWndBase* window) { return dynamic_cast<CGameWndSlots*>(window); }

// A window of the next step of the interface, standing in with its sprite and
// places so that toggles, Escape, the close-all and the walk-away check work.
class CPlaceholderWin : public CDialogWin {
public:
    CPlaceholderWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
        : CDialogWin(id, spriteFile, openX, openY, closedX, closedY, 0, 0)
    {
        m_bCanFocus = 0;
    }
    // The edit window's chat and Enter are not a placeholder's: a chat packet offered
    // to the profile window's stand-in goes on to the chat.
    int OnChatPacket(const BYTE*) override { return 0; }
    CWndBase* OnEnter() override { return this; }
};

// Builds the 36 windows into the (empty) root container, in drawing order, and
// sets g_pMessageLine and g_pNoticeTicker. The chat window and the HUD start open.
void CreateGameWindows(CWndContainer& root);
