// The main HUD along the bottom 98 pixels of the game screen: face, cell, level,
// experience, HP and ESP bars, the stamina gauge, seven buttons, and the quick-slot
// bar of four item slots, five skill hot keys and the selected skill.
#pragma once

#include "client/ui/Button.h"
#include "client/ui/EditWnd.h"

#include <memory>

struct CCharRecord;

class CQuickSlotBar : public CChildWnd {
public:
    static constexpr int kId = 119;
    static constexpr int kColumns = 10;
    static constexpr int kColumnWidth = 37;

    explicit CQuickSlotBar(CWndBase* hud);

    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override { return this; }

    int GetHoverColumn() const { return m_nHoverColumn; }
    int GetHoverRow() const { return m_nHoverRow; }
    const char* GetHoverName() const { return m_szHoverName; }
    const char* GetHoverText() const { return m_szHoverText; }

private:
    // The column and row of a point, false when it lies left of or above the bar.
    bool CellAt(int x, int y, int rowTop, int* column, int* row) const;
    bool HudOpen() const { return m_pParent && m_pParent->GetState() == kWndOpen; }

    int32_t m_nFirstEntry = 0;
    int32_t m_nIconWidth = 1;
    int32_t m_nIconHeight = 1;
    int32_t m_nHoverColumn = -1;
    int32_t m_nHoverRow = -1;
    char m_szHoverName[64] = {};
    char m_szHoverText[64] = {};
};

class CMainHud : public CEditWnd {
public:
    static constexpr int kId = 118;
    static constexpr int kBarWidth = 117;

    CMainHud();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    // The run button's look from the own character's run flag (nothing calls it).
    void SyncRunButton();

    CImgButton* GetRunButton() const { return m_pRunButton; }
    CQuickSlotBar* GetQuickBar() const { return m_pQuickBar; }

    // Width of a bar cut to value × 117 / maximum; an empty bar for a maximum of 0
    // or less (and for a value of 0 or less), the full width at or above the maximum.
    static int BarWidth(double value, double maximum);
    // Rows of the stamina gauge of height h: at least 1, at most h; 0 for a maximum of 0 or less.
    static int GaugeRows(double value, double maximum, int height);

private:
    CSlrSprite m_Face, m_LabelX, m_LabelY, m_LabelLevel, m_HealthBar, m_MagicBar, m_RunBar;
    CImgButton* m_pRunButton = nullptr;
    CQuickSlotBar* m_pQuickBar = nullptr;
};
