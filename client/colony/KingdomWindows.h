// The kingdom screen's menus and windows: the sliding main menu, the building
// panel with its lists, the minimap mode list, the side menu, the titled
// windows, the message list, the demolish confirmation and the set-up dialog.
#pragma once

#include "client/colony/MenuBar.h"
#include "client/colony/Panel.h"

#include <memory>
#include <utility>

class CKingdom;
class CKingdomCamera;
class CKingdomOverlay;
class CMesh;
class CMinimapControl;
class CProjectSelectWin;

// The overlay the windows fill their rectangles with (blend flag as given).
void FillWindowRect(int x, int y, int w, int h, int r, int g, int b, bool blend);
// White text through the kingdom display.
void PrintWindowText(int x, int y, const char* text);
// A shown value truncated toward zero: NaN gives 0, values beyond the int
// range the nearest end.
int TruncToInt(float value);

// A window that can be reset when the main menu opens: its hovered and chosen
// items cleared.
class CKingdomWindow : public CKingdomPanel {
public:
    virtual void Reset() {}

protected:
    // A column of `rows` menu rows at (x, y), 30 pixels apart, that take clicks
    // 56 x 30: the row under the mouse goes in *hovered (`rows` for none); a
    // pending left click on a row is taken and chooses it (*chosen is its number
    // from 1). Answers the row clicked, or -1.
    int TrackRows(int x, int y, int rows, int* hovered, int* chosen);
};

// A menu of `Items` items whose items 1 to `Subs` open a sub-window each (any
// may be null); kItems stands for no item hovered.
template <int Items, int Subs>
class CSubWindowMenu : public CKingdomWindow {
public:
    static constexpr int kItems = Items;

    void Reset() override
    {
        m_nChosen = 0;
        m_nHovered = kItems;
        m_pCurrent = nullptr;
        for (auto& sub : m_apSub)
            if (sub)
                sub->Reset();
    }
    int GetChosen() const { return m_nChosen; }
    CKingdomWindow* GetSubWindow(int item) const
    {
        return item >= 1 && item <= Subs ? m_apSub[item - 1].get() : nullptr;
    }

protected:
    explicit CSubWindowMenu(std::unique_ptr<CKingdomWindow> sub[Subs])
    {
        for (int i = 0; i < Subs; ++i)
            m_apSub[i] = std::move(sub[i]);
    }

    std::unique_ptr<CKingdomWindow> m_apSub[Subs];
    CKingdomWindow* m_pCurrent = nullptr;
    int m_nChosen = 0;
    int m_nHovered = kItems;
};

class CKingdomMainMenu : public CSubWindowMenu<7, 6> {
public:
    // Items 1-6 open sub-windows (each may be null).
    CKingdomMainMenu(int x, int y0, const float targetY[kItems], std::unique_ptr<CKingdomWindow> sub[6]);
    ~CKingdomMainMenu() override;

    int Process() override;
    void Draw() override;
    void StartOpening();
    void StartClosing();

    int GetHovered() const { return m_nHovered; }
    int GetSlideState() const { return m_nSlide; }
    CKingdomImgButton& GetButton(int i) const { return *m_apButtons[i]; }
    CKingdomWindow* GetCurrent() const { return m_pCurrent; }

private:
    std::unique_ptr<CKingdomImgButton> m_apButtons[kItems];
    int m_nX, m_nY0;
    float m_afTarget[kItems];
    int m_nSlide = 0, m_nStep = 0;
    DWORD m_dwTime = 0;
};

struct BuildRow {
    char name[256];
    int type;
};

class CBuildList : public CKingdomWindow {
public:
    static constexpr int kMaxRows = 30;
    CBuildList(int x, int y, int rowWidth, int rowHeight, CKingdom* kingdom);
    // False when the list is full.
    bool AddRow(const char* name, int type);

    int Process() override;
    void Draw() override;
    void Reset() override { m_nHovered = m_nRows; }

    int GetRowCount() const { return m_nRows; }
    int GetHovered() const { return m_nHovered; }
    const BuildRow& GetRow(int i) const { return m_aRows[i]; }

private:
    int m_nX, m_nY, m_nRowWidth, m_nRowHeight;
    CKingdom* m_pKingdom;
    BuildRow m_aRows[kMaxRows] = {};
    int m_nRows = 0;
    int m_nHovered = 0;
};

class CBuildPanel : public CKingdomWindow {
public:
    static constexpr int kLists = 6;
    CBuildPanel(int x, int y);
    void SetList(int i, const char* label, int labelX, std::unique_ptr<CBuildList> list);

    int Process() override;
    void Draw() override;
    void Reset() override;

    CBuildList* GetList(int i) const { return m_apLists[i].get(); }
    int GetChosen() const { return m_nChosen; }

private:
    int m_nX, m_nY;
    char m_aszLabels[kLists][256] = {};
    int m_anLabelX[kLists] = {};
    std::unique_ptr<CBuildList> m_apLists[kLists];
    int m_nChosen = 0;
};

class CMinimapModeList : public CKingdomWindow {
public:
    CMinimapModeList(int x, int y, CMinimapControl* minimap);
    int Process() override;
    void Draw() override;
    void Reset() override;
    void SetMinimapMode(int mode);
    int GetHovered() const { return m_nHovered; }

private:
    int m_nX, m_nY;
    char m_aszLabels[4][64] = {};
    int m_nRows = 4;
    CMinimapControl* m_pMinimap;
    int m_nHovered = 4, m_nChosen = 0;
};

class CKingdomSideMenu : public CSubWindowMenu<5, 5> {
public:
    // Item 5 is the project window: it loads the kingdom's slots when chosen.
    CKingdomSideMenu(int x, int y, std::unique_ptr<CKingdomWindow> sub[kItems]);
    int Process() override;
    void Draw() override;

private:
    int m_nX, m_nY;
    char m_aszLabels[kItems][64] = {};
};

// The empty windows: a background, a title, a close pair.
class CTitledWin : public CKingdomWindow {
public:
    // line: a second text under the title, or null.
    CTitledWin(int x, int y, const char* title, const char* line);
    int Process() override;
    void Draw() override;
    const char* GetTitle() const { return m_szTitle; }

protected:
    int m_nX, m_nY;
    CButtonPair m_Close;

private:
    char m_szTitle[64] = {};
    char m_szLine[64] = {};
};

// The ten titled windows, each its own class over the one titled window.
class CMilitaryMenuWin final : public CTitledWin {
public:
    CMilitaryMenuWin(int x, int y);
};
class COpinionMenuWin final : public CTitledWin {
public:
    COpinionMenuWin(int x, int y);
};
class CTradeMenuWin final : public CTitledWin {
public:
    CTradeMenuWin(int x, int y);
};
class COptionMenuWin final : public CTitledWin {
public:
    COptionMenuWin(int x, int y);
};
class CHelpMenuWin final : public CTitledWin {
public:
    CHelpMenuWin(int x, int y);
};
class CBankMenuWin final : public CTitledWin {
public:
    CBankMenuWin(int x, int y);
};
class CItemWorkshopMenuWin final : public CTitledWin {
public:
    CItemWorkshopMenuWin(int x, int y);
};
class CDnaLabMenuWin final : public CTitledWin {
public:
    CDnaLabMenuWin(int x, int y);
};
class CBarrackMenuWin final : public CTitledWin {
public:
    CBarrackMenuWin(int x, int y);
};
class CTrainingCampMenuWin final : public CTitledWin {
public:
    CTrainingCampMenuWin(int x, int y);
};

// The ten titled windows, by their classes' names.
enum TitledWindow {
    kMilitaryMenuWin,
    kOpinionMenuWin,
    kTradeMenuWin,
    kOptionMenuWin,
    kHelpMenuWin,
    kBankMenuWin,
    kItemWorkshopMenuWin,
    kDnaLabMenuWin,
    kBarrackMenuWin,
    kTrainingCampMenuWin,
};
std::unique_ptr<CTitledWin> CreateTitledWin(TitledWindow which, int x, int y);

class CMessageListWin : public CTitledWin {
public:
    CMessageListWin(int x, int y);
    void Draw() override;
};

class CDemolishConfirmWin : public CKingdomWindow {
public:
    CDemolishConfirmWin(int x, int y, CKingdom* kingdom);
    int Process() override;
    void Draw() override;

private:
    int m_nX, m_nY;
    CKingdom* m_pKingdom;
    CButtonPair m_Yes, m_No;
};

class CKingdomSetupDlg : public CKingdomPanel {
public:
    static constexpr int kGroups = 4, kLevels = 4;
    CKingdomSetupDlg(int x, int y);
    ~CKingdomSetupDlg() override;

    // 1 when the four levels sum to 8 and OK is clicked, else 0. The click
    // flags still pending afterwards are cleared.
    int Process() override;
    void Draw() override;

    int GetLevel(int group) const { return group >= 0 && group < kGroups ? m_anLevel[group] : 0; }
    int GetLakeLevel() const { return GetLevel(0); }
    int GetStoneLevel() const { return GetLevel(1); }
    int GetMountainLevel() const { return GetLevel(2); }
    int GetForestLevel() const { return GetLevel(3); }
    CKingdomImgButton* GetLevelButton(int group, int level) const;
    CKingdomImgButton& GetOkButton() const { return *m_pOk; }

private:
    int Step();

    int m_nX, m_nY;
    std::unique_ptr<CKingdomCamera> m_pCamera;
    std::unique_ptr<CMesh> m_apPreview[kGroups];
    int m_ahPreviewTex[kGroups][3] = {};
    std::unique_ptr<CTexQuad> m_pLabel;
    std::unique_ptr<CKingdomImgButton> m_pOk;
    int m_anLevel[kGroups] = {};
    std::unique_ptr<CKingdomImgButton> m_apLevel[kGroups][kLevels];
    std::unique_ptr<CKingdomImgButton> m_apSelected[kGroups][kLevels];
};
