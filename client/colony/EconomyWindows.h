// The kingdom windows that steer the economy: tax and wage, the development
// points bought with money and Force, the projects, the policy status bars and
// the territory grid. They change the kingdom record at once and send nothing.
#pragma once

#include "client/colony/KingdomWindows.h"

#include "client/colony/Economy.h"

class CKingdom;

struct FactorRgb {
    int r, g, b;
};
// A status bar's colour: the first band whose upper bound the factor does not
// exceed; above 1.0 the last band's.
FactorRgb FactorColour(float factor);

class CDevelopmentWin : public CKingdomWindow {
public:
    static constexpr int kLevels = 10;
    CDevelopmentWin(int x, int y);
    int Process() override;
    void Draw() override;
    // The level whose price a share pays: its hundreds, 0-9.
    static int LevelOf(float share);
    float GetMoneyCost(int level) const { return m_afMoneyCost[level]; }
    float GetForceCost(int level) const { return m_afForceCost[level]; }
    // The buy button of row i (moved there) and the close button.
    CKingdomImgButton* GetBuyButton(int row);
    CKingdomImgButton* GetCloseButton() const { return m_Close.Normal(); }
    // The bar of a share, clamped to its 129-pixel track.
    static int BarWidth(float share);

private:
    int m_nX, m_nY;
    CButtonPair m_Close, m_Buy;
    char m_aszLabels[4][256] = {};
    float m_afMoneyCost[kLevels];
    float m_afForceCost[kLevels];
};

class CPolicyStatusWin : public CKingdomWindow {
public:
    CPolicyStatusWin(int x, int y);
    int Process() override;
    void Draw() override;
    // The bar of a factor, clamped to its 166-pixel track.
    static int BarWidth(float factor);

private:
    int m_nX, m_nY;
    CButtonPair m_Close;
    char m_aszLabels[kFactorCount][32] = {};
};

class CEconomyWin : public CKingdomWindow {
public:
    CEconomyWin(int x, int y);
    int Process() override;
    void Draw() override;
    enum Button { kTaxUp, kTaxDown, kWageUp, kWageDown, kClose };
    CKingdomImgButton* GetButton(Button which) const;

private:
    int m_nX, m_nY;
    CButtonPair m_Close, m_TaxUp, m_TaxDown, m_WageUp, m_WageDown;
};

class CProjectSelectWin : public CKingdomWindow {
public:
    CProjectSelectWin(int x, int y, CKingdom* kingdom);
    int Process() override;
    void Draw() override;
    void Reset() override {}
    void Commit();
    void LoadSlots();

    BYTE GetChosenNumber(int slot) const { return m_abChosen[slot]; }
    int GetChosenCount() const { return m_nChosen; }
    int GetSum() const { return m_nSum; }
    // The check mark's place for project i (the button is moved there).
    CKingdomImgButton* GetCheckButton(int project);
    CKingdomImgButton* GetOkButton() const { return m_Ok.Normal(); }
    CKingdomImgButton* GetCloseButton() const { return m_Close.Normal(); }

private:
    int m_nX, m_nY;
    CButtonPair m_Close, m_Ok;
    int m_hCheck = 0;
    CKingdom* m_pKingdom;
    BYTE m_abChosen[kProjectSlots];
    char m_aszNames[kProjectCount][32] = {};
    int m_anRowY[kProjectCount] = {};
    BYTE m_abFlag[kProjectCount] = {};
    int m_nChosen = 0;
    int m_nSum = 0;
};

class CTerritoryWin : public CKingdomWindow {
public:
    CTerritoryWin(int x, int y, CKingdom* kingdom);
    int Process() override;
    void Draw() override;
    void Reset() override;
    int GetHoveredColumn() const { return m_nHoverI; }
    int GetHoveredRow() const { return m_nHoverJ; }
    bool IsActive() const { return m_bActive != 0; }

private:
    int m_nX, m_nY;
    CKingdom* m_pKingdom;
    int m_nHoverI = 8, m_nHoverJ = 8;
    BYTE m_bActive = 0;
};
