// The kingdom screen's controls: every element is a panel with one input step
// and one draw step a frame, reading the kingdom's own mouse state.
#pragma once

#include "platform/Windows.h"

#include <memory>
#include <vector>

// Results of a panel's Process.
enum {
    kPanelIdle = 0,
    kPanelBusy = 1,
    kPanelClosed = 10001,
};

class CKingdomPanel;

// The owned children of a panel: handles from 1, handle 0 never used; it grows
// by doubling, and destroying it destroys every child it holds.
class CPanelTable {
public:
    explicit CPanelTable(int capacity);
    int Add(std::unique_ptr<CKingdomPanel> panel, DWORD tag);
    CKingdomPanel* Get(int handle) const;
    int GetCapacity() const { return static_cast<int>(m_entries.size()); }

private:
    struct Entry {
        std::unique_ptr<CKingdomPanel> panel;
        DWORD tag = 0;
    };
    std::vector<Entry> m_entries;
};

class CKingdomPanel {
public:
    CKingdomPanel();
    virtual ~CKingdomPanel();
    CKingdomPanel(const CKingdomPanel&) = delete;
    CKingdomPanel& operator=(const CKingdomPanel&) = delete;

    virtual void SetOrigin(int x, int y);
    virtual bool IsHovered();
    // True when x <= mouse x < x + w and y <= mouse y < y + h.
    virtual bool HitTest(int x, int y, int w, int h);
    virtual int Process() = 0;
    virtual void Draw() = 0;

    CPanelTable& GetChildren() { return m_Children; }

private:
    CPanelTable m_Children;
};

// A hover label: the text shows at (x + dx, y + dy) while the mouse rests on
// the area (x, y, w, h).
class CTextButton : public CKingdomPanel {
public:
    CTextButton(int x, int y, int w, int h, const char* text, int dx, int dy);

    bool IsHovered() override;
    int Process() override;
    void Draw() override;

    const char* GetText() const { return m_szText; }

private:
    int m_nX, m_nY, m_nW, m_nH;
    BYTE m_byFlag = 0;
    char m_szText[256] = {};
    int m_nDx, m_nDy;
};

// The kingdom's mouse state: the position the scene stores every frame and the
// click flags a press marks and a panel consumes once it has acted on it.
void SetKingdomMouse(int x, int y);
int GetMouseX();
int GetMouseY();
bool IsLeftClickPending();
bool IsRightClickPending();
bool GetDoubleClickPending();
// left: marks the left click pending; otherwise the right one.
void SetClickPending(bool left);
void SetDoubleClickPending(bool pending);
// left: clears the left and the double click; otherwise the right click.
// Returns its argument.
bool ConsumeClick(bool left);
