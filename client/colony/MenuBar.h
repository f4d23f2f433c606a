// The kingdom screen's image buttons and its menu bar: the top pictures, the
// buttons that open menus or act on the selected building, the blinking
// message button and the labels of the seven counters.
#pragma once

#include "client/colony/Panel.h"

#include <memory>

class CKingdom;
class CTexQuad;

// A quad of the kingdom display from an image file and, when given, an 8-bit
// mask file (black transparent); intensity 255, blending on. A file that does
// not load leaves the quad without texture.
std::unique_ptr<CTexQuad> CreateKingdomQuad(const char* imageFile, const char* maskFile);

class CKingdomImgButton : public CKingdomPanel {
public:
    CKingdomImgButton(int x, int y, const char* imageFile, const char* maskFile, const char* tooltip, int dx, int dy);
    ~CKingdomImgButton() override;

    bool IsHovered() override;
    // 1 when the mouse is over the image and a left click is pending (consumed).
    int Process() override;
    void Draw() override;

    void SetPosition(int x, int y)
    {
        m_nX = x;
        m_nY = y;
    }
    int GetX() const { return m_nX; }
    int GetY() const { return m_nY; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool HasTooltip() const { return m_bTooltip != 0; }
    const char* GetTooltip() const { return m_szTooltip; }
    // The hover flag the last Draw took.
    bool WasHovered() const { return m_bHover != 0; }

private:
    int m_nX, m_nY;
    int m_nWidth = 0, m_nHeight = 0;
    std::unique_ptr<CTexQuad> m_pImage;
    BYTE m_bTooltip = 0;
    BYTE m_bHover = 0;
    char m_szTooltip[256] = {};
    int m_nDx = 0, m_nDy = 0;
};

// A window button: two images at one place, the highlighted one drawn while
// the mouse is over the normal one.
class CButtonPair {
public:
    CButtonPair(CKingdomPanel& owner, int x, int y, const char* normalFile, const char* highlightFile);
    // Either image took a pending left click.
    bool Clicked();
    void Draw();
    void SetPosition(int x, int y);
    CKingdomImgButton* Normal() const;

private:
    CKingdomPanel* m_pOwner;
    int m_hNormal = 0, m_hHighlight = 0;
};

class CKingdomMenuBar : public CKingdomPanel {
public:
    CKingdomMenuBar(int x0, int y0, CKingdom* kingdom);
    ~CKingdomMenuBar() override;

    // The interface mode to enter, 0 for none.
    int Process() override;
    void Draw() override;

    void SetMenuOpen(bool open) { m_bMenuOpen = open ? 1 : 0; }
    bool IsMenuOpen() const { return m_bMenuOpen != 0; }
    bool IsBlinking() const { return m_bBlink != 0; }

    // The buttons of the child table, in construction order.
    enum Button {
        kMenuOpen,
        kMenuClosed,
        kMinimap,
        kExplore,
        kDemolish,
        kRun,
        kStop,
        kRepairOn,
        kRepairOff,
        kButtonCount
    };
    CKingdomImgButton* GetButton(Button which) const;
    CKingdomImgButton& GetEarthOn() const { return *m_pEarthOn; }
    CKingdomImgButton& GetEndOn() const { return *m_pEndOn; }
    CKingdomImgButton& GetMessageOn() const { return *m_pMessageOn; }
    CTextButton& GetLabel(int i) const { return *m_apLabels[i]; }
    // The building buttons the last Draw showed: demolish, run or stop, repair on or off.
    int GetDrawnBuildingButtons(Button out[3]) const;

private:
    bool Clicked(Button which);

    CKingdom* m_pKingdom;
    int m_nX0, m_nY0;
    int m_ahButton[kButtonCount] = {};
    std::unique_ptr<CKingdomImgButton> m_pEarthOn, m_pEarthOff, m_pEndOn, m_pEndOff, m_pMessageOn, m_pMessageOff;
    BYTE m_bBlink = 0;
    DWORD m_dwBlinkTime = 0;
    BYTE m_bMenuOpen = 0;
    BYTE m_bEarthHover = 0;
    std::unique_ptr<CTexQuad> m_apTop[4];
    std::unique_ptr<CTextButton> m_apLabels[7];
    std::unique_ptr<CKingdomImgButton> m_pResource;
    Button m_aDrawn[3] = {};
    int m_nDrawn = 0;
};
