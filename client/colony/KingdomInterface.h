// The kingdom screen's controller: once a frame it asks the menu bar for a new
// mode, runs the window of the current mode, places buildings, hands clicks to
// the minimap and picks buildings; it also draws the top info bar.
#pragma once

#include "client/colony/Panel.h"

#include <memory>

class CKingdom;
class CKingdomMenuBar;
class CKingdomMainMenu;
class CMinimapModeList;
class CTerritoryWin;
class CDemolishConfirmWin;
class CMessageListWin;

// What the interface and the minimap mode list use of the minimap; the minimap
// panel implements it and whoever builds the interface keeps it alive longer.
class CMinimapControl {
public:
    // Top-left of the 128 x 128 area on the screen.
    virtual int GetX() const = 0;
    virtual int GetY() const = 0;
    // A click at the minimap-relative pixel (dx, dy).
    virtual void SetClick(int dx, int dy) = 0;
    // 0 plain, 1 durability, 2 efficiency, 3 coverage.
    virtual void SetMinimapMode(int mode) = 0;
    virtual void RedrawMinimap() = 0;

protected:
    ~CMinimapControl() = default;
};

// Interface modes, as the menu bar returns them.
enum {
    kModeNone = 0,
    kModeView = 1,
    kModeMainMenu = 2,
    kModeMinimapList = 3,
    kModeDemolish = 4,
    kModeRunStop = 5,
    kModeRepair = 6,
    kModeExplore = 7,
    kModeBank = 8,
    kModeItemWorkshop = 9,
    kModeDnaLab = 10,
    kModeBarrack = 11,
    kModeTrainingCamp = 12,
    kModeMessages = 13,
    kModeLeave = 14,
};

// Clears the click flags still set after a frame that processed input, so that
// a refused or unused click never acts in a later frame.
void ClearStaleClicks();

class CKingdomInterface {
public:
    // Builds the menu bar and every window, mode 1. The kingdom and the minimap
    // are referred to, not owned.
    CKingdomInterface(CKingdom* kingdom, CMinimapControl* minimap);
    ~CKingdomInterface();
    CKingdomInterface(const CKingdomInterface&) = delete;
    CKingdomInterface& operator=(const CKingdomInterface&) = delete;

    // The frame step; false only in the frame the player leaves the kingdom.
    // The click flags still pending afterwards are cleared.
    bool Process();
    // Extra panel 1, the territory window, the menu bar, the info bar, the
    // active window, extra panel 2 (the kingdom's info panels).
    void Draw();
    // The seven kingdom counters along the top.
    void DrawInfoBar();
    struct InfoCounter {
        int x;
        char text[16];
        bool red;
    };
    static constexpr int kInfoCounters = 7;
    // The counters as the info bar prints them at y = 10.
    static void FormatInfoBar(InfoCounter out[kInfoCounters]);

    int GetMode() const { return m_nMode; }
    void SetMode(int mode) { m_nMode = mode; }
    CKingdomPanel* GetActiveWindow() const { return m_pActiveWindow; }

    CKingdomMenuBar& GetMenuBar() { return *m_pMenuBar; }
    CKingdomMainMenu& GetMainMenu() { return *m_pMainMenu; }
    CMinimapModeList& GetMinimapModes() { return *m_pMinimapModes; }
    CTerritoryWin& GetTerritoryWin() { return *m_pTerritoryWin; }
    CDemolishConfirmWin& GetDemolishWin() { return *m_pDemolishWin; }
    CMessageListWin& GetMessageWin() { return *m_pMessageWin; }
    // The window of modes 8-12, or null.
    CKingdomPanel* GetBuildingWindow(int mode) const;

private:
    bool Step();
    // The window of a mode that closes back to mode 1 on 10001.
    void RunWindow(CKingdomPanel* window, bool show);

    CKingdom* m_pKingdom;
    CMinimapControl* m_pMinimap;
    std::unique_ptr<CKingdomMenuBar> m_pMenuBar;
    std::unique_ptr<CKingdomMainMenu> m_pMainMenu;
    std::unique_ptr<CMinimapModeList> m_pMinimapModes;
    std::unique_ptr<CTerritoryWin> m_pTerritoryWin;
    // Bank, item workshop, DNA lab, barrack, training camp (modes 8-12).
    std::unique_ptr<CKingdomPanel> m_apBuildingWin[5];
    std::unique_ptr<CDemolishConfirmWin> m_pDemolishWin;
    std::unique_ptr<CMessageListWin> m_pMessageWin;
    // Drawn only: the first is none, the second the kingdom's info panels.
    std::unique_ptr<CKingdomPanel> m_apExtraPanel[2];
    int m_nMode = kModeView;
    CKingdomPanel* m_pActiveWindow = nullptr;
};
