// The settings and leaving windows of the world screen: the options window (125)
// with its two switches, three sliders and six name boxes, the main option menu
// (135), the quit confirmation (136) and the restart confirmation (137). Their
// buttons post UI commands; loading, saving, the volumes and quitting are the
// dispatcher's.
#pragma once

#include "client/ingame/InventoryWin.h"
#include "client/ui/EditWnd.h"

class CImgButton;
class CWinSlideBar;
class COptionWin;

// A name box of the options window: drawn and its caret placed from the window's
// saved position, so that the text follows the window while it is dragged.
class COptionNameEdit : public COptionEdit {
public:
    static constexpr int kLimit = 10;

    COptionNameEdit(int id, COptionWin* parent, int offsetX, int offsetY);

    void Draw(const CDrawTarget* target) override;
    void GetCaretPos(POINT* out) override;
    void SetText(const char* text) override;
    // Empties the box's text.
    void ClearText();

private:
    COptionWin* m_pOptions;
};

class COptionWin : public CDragDialog {
public:
    static constexpr int kId = 125;
    static constexpr int kLoadCommand = 197;
    static constexpr int kEscapeCommand = 181;
    static constexpr int kNames = 6;
    static constexpr int kFirstNameId = 126;

    COptionWin();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;

    // The one-to-one chat pair (0) or the wall pair (1): "on", "off".
    CImgButton* GetSwitch(int pair, int off) const { return m_apSwitch[pair & 1][off & 1]; }
    COptionNameEdit* GetName(int i) const { return i >= 0 && i < kNames ? m_apNames[i] : nullptr; }

private:
    // The switch values live in the interface object; without one nothing is switched.
    static int* SwitchValue(int pair);

    CImgButton* m_apSwitch[2][2] = {};
    COptionNameEdit* m_apNames[kNames] = {};
};

// A small menu or confirmation drawn at its saved position and dragged by its frame.
// A band of the window (empty for none) takes presses without starting a drag.
class CMenuDialog : public CDragDialog {
public:
    CMenuDialog(int id, const char* spriteFile, RECT band = RECT{0, 0, 0, 0});

    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

private:
    RECT m_rcBand;
};

class CMainOptionWin : public CMenuDialog {
public:
    static constexpr int kId = 135;
    CMainOptionWin();
};

class CQuitWin : public CMenuDialog {
public:
    static constexpr int kId = 136;
    CQuitWin();
};

class CRestartWin : public CMenuDialog {
public:
    static constexpr int kId = 137;
    CRestartWin();
};
