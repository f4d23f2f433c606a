/*
 * Keeps one mouse record for the whole kingdom screen, a position and three click flags, where a
 * flag stays set until a panel consumes it. Panels compare their area with that position, so
 * SetKingdomMouse has to run before a frame's hover tests. Children are owned through a table of
 * handles, and the text button draws its label only while the hit test accepts the mouse.
 */
#include "client/colony/Panel.h"

#include "client/colony/ColonyTextures.h"
#include "client/gfx/Display.h"

#include <cstring>

namespace {

struct KingdomMouse {
    int x = 0, y = 0;
    BYTE leftPending = 0, rightPending = 0, doublePending = 0;
};
KingdomMouse g_KingdomMouse;

}  // namespace

void SetKingdomMouse(int x, int y)
{
    g_KingdomMouse.x = x;
    g_KingdomMouse.y = y;
}
int GetMouseX() { return g_KingdomMouse.x; }
int GetMouseY() { return g_KingdomMouse.y; }
bool IsLeftClickPending() { return g_KingdomMouse.leftPending != 0; }
bool IsRightClickPending() { return g_KingdomMouse.rightPending != 0; }
bool GetDoubleClickPending() { return g_KingdomMouse.doublePending != 0; }

void SetClickPending(bool left)
{
    if (left)
        g_KingdomMouse.leftPending = 1;
    else
        g_KingdomMouse.rightPending = 1;
}

void SetDoubleClickPending(bool pending) { g_KingdomMouse.doublePending = pending ? 1 : 0; }

bool ConsumeClick(bool left)
{
    if (left) {
        g_KingdomMouse.leftPending = 0;
        g_KingdomMouse.doublePending = 0;
    } else {
        g_KingdomMouse.rightPending = 0;
    }
    return left;
}

// Slot 0 is reserved and Add grows by doubling, so the table starts with two slots or more; a
// capacity of 0 still holds one child.
CPanelTable::CPanelTable(int capacity) : m_entries(static_cast<size_t>(capacity > 1 ? capacity : 2)) {}

int CPanelTable::Add(std::unique_ptr<CKingdomPanel> panel, DWORD tag)
{
    // 0 doubles as the failure result, since Get answers null for it.
    if (!panel)
        return 0;
    for (size_t i = 1; i < m_entries.size(); ++i) {
        if (!m_entries[i].panel) {
            m_entries[i].panel = std::move(panel);
            m_entries[i].tag = tag;
            return static_cast<int>(i);
        }
    }
    // No slot is free: a table of 2 holding handle 1 grows to 4 and the new panel gets handle 2.
    // Growth moves the entries but not the panels, so pointers from Get stay valid.
    size_t handle = m_entries.size();
    m_entries.resize(handle * 2);
    m_entries[handle].panel = std::move(panel);
    m_entries[handle].tag = tag;
    return static_cast<int>(handle);
}

CKingdomPanel* CPanelTable::Get(int handle) const
{
    if (handle <= 0 || handle >= GetCapacity())
        return nullptr;
    return m_entries[static_cast<size_t>(handle)].panel.get();
}

CKingdomPanel::CKingdomPanel() : m_Children(2) {}
CKingdomPanel::~CKingdomPanel() = default;

void CKingdomPanel::SetOrigin(int, int) {}
bool CKingdomPanel::IsHovered() { return false; }

bool CKingdomPanel::HitTest(int x, int y, int w, int h)
{
    int mx = GetMouseX(), my = GetMouseY();
    // In 64 bits: an area reaching past the int range still tests soundly.
    return x <= mx && static_cast<long long>(mx) < static_cast<long long>(x) + w && y <= my &&
           static_cast<long long>(my) < static_cast<long long>(y) + h;
}

CTextButton::CTextButton(int x, int y, int w, int h, const char* text, int dx, int dy)
    : m_nX(x), m_nY(y), m_nW(w), m_nH(h), m_nDx(dx), m_nDy(dy)
{
    // The buffer starts zeroed and at most 255 bytes are copied, so the text stays terminated;
    // null leaves it empty.
    if (text)
        std::memcpy(m_szText, text, strnlen(text, sizeof(m_szText) - 1));
}

bool CTextButton::IsHovered() { return HitTest(m_nX, m_nY, m_nW, m_nH); }

int CTextButton::Process() { return kPanelIdle; }

void CTextButton::Draw()
{
    CDisplay* display = GetKingdomDisplay();
    if (display && IsHovered())
        display->PrintText(m_nX + m_nDx, m_nY + m_nDy, m_szText, 255, 255, 255);
}
