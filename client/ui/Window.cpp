/*
 * Moves windows between a closed and an open position and draws them there, one step per frame.
 * Toggle only starts an opening or closing; UpdateSlide, reached from Draw through Update, carries
 * it out and enters the final state on arrival. A child with a parent instead copies the parent's
 * position and state at each Update, except while it travels by itself in the moving state. Text
 * is printed through GDI between an unlock and a relock of the back buffer.
 */
#include "client/ui/Window.h"

#include "client/gfx/GameScreen.h"
#include "client/ingame/GameUI.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"

#include <cstdlib>
#include <cstring>

int g_bWindowDrag = 0;
int g_nWindowDragX = 0;
int g_nWindowDragY = 0;
int g_bOperator = 0;
CWndBase* g_pGameRootWnd = nullptr;

namespace {
// A state-4 window travels at most this many pixels per frame-step unit.
constexpr int kMoveSpeed = 32;

int Step() { return static_cast<int>(g_nUiFrameStep); }

// One axis of a state-4 move; true once it stands at the target.
bool MoveAxis(int32_t& pos, int32_t target, int64_t most)
{
    int64_t rest = int64_t(target) - pos;
    // The last stretch is snapped, so the move never overshoots: from 0 to 100 with 32 per call it
    // stands at 32, 64, 96 and 100.
    if (std::llabs(rest) <= most) {
        pos = target;
        return true;
    }
    pos += static_cast<int32_t>(rest > 0 ? most : -most);
    return false;
}
}  // namespace

CWndBase::CWndBase(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
    : m_nOpenX(openX), m_nOpenY(openY), m_nClosedX(closedX), m_nClosedY(closedY), m_nX(closedX), m_nY(closedY),
      m_nId(id)
{
    if (spriteFile) {
        m_Sprite.LoadSlr(spriteFile);
        // A window's shape is its frames' rectangles.
        m_Sprite.ResetHitRects();
    }
}

CWndBase::~CWndBase() = default;

void CWndBase::Toggle()
{
    if (m_bLocked)
        return;
    SetState(m_nState == kWndOpening || m_nState == kWndOpen ? kWndClosing : kWndOpening);
}

void CWndBase::SetState(int state)
{
    if (m_bLocked)
        return;
    if (state == kWndOpening && g_pGameRootWnd) {
        for (int i = 0; i < kLinkedIds && m_anLinkedIds[i] != 0; ++i) {
            CWndBase* other = g_pGameRootWnd->FindChild(m_anLinkedIds[i]);
            // Toggle turns an opening or open window to closing, so a linked window does not walk
            // its own links in return.
            if (other && other != this && (other->GetState() == kWndOpening || other->GetState() == kWndOpen))
                other->Toggle();
        }
    }
    m_nState = state;
}

void CWndBase::UpdateSlide()
{
    const int step = Step();
    if (m_nState == kWndMoving) {
        const int64_t most = int64_t(kMoveSpeed) * step;
        // Both axes are moved before the test; joining the calls with && would hold y back until x
        // had arrived.
        bool xDone = MoveAxis(m_nX, m_nOpenX, most);
        bool yDone = MoveAxis(m_nY, m_nOpenY, most);
        if (xDone && yDone)
            m_nState = kWndOpen;
    }
    if (m_nState == kWndOpening) {
        if (m_nDelayCounter >= 1) {
            m_nDelayCounter -= step;
        } else {
            m_nX += m_nVelX * step;
            m_nY += m_nVelY * step;
            // Arrival means the remaining distance no longer points along the velocity. Opening
            // from 0 towards 100 with velocity 30 and step 1 goes 30, 60, 90, 120 and then snaps
            // to 100. An axis with velocity 0 counts as arrived.
            if ((int64_t(m_nOpenX) - m_nX) * m_nVelX <= 0 && (int64_t(m_nOpenY) - m_nY) * m_nVelY <= 0) {
                SetState(kWndOpen);
                m_nX = m_nOpenX;
                m_nY = m_nOpenY;
                // Loaded now for the next closing; the end of a closing loads the opening delay in
                // turn.
                m_nDelayCounter = m_nCloseDelay;
            }
        }
    }
    if (m_nState == kWndClosing) {
        if (m_nDelayCounter >= 1) {
            m_nDelayCounter -= step;
        } else {
            m_nX -= m_nVelX * step;
            m_nY -= m_nVelY * step;
            if ((int64_t(m_nClosedX) - m_nX) * m_nVelX >= 0 && (int64_t(m_nClosedY) - m_nY) * m_nVelY >= 0) {
                SetState(kWndClosed);
                m_nX = m_nClosedX;
                m_nY = m_nClosedY;
                m_nDelayCounter = m_nOpenDelay;
            }
        }
    }
}

void CWndBase::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed || !HasFrames())
        return;
    Update();
    m_Sprite.DrawFrameBlend(m_nFrame, m_nX, m_nY, target, 0, 0, 0);
}

CWndBase* CWndBase::StartMove()
{
    // Written directly, so neither the lock nor the linked windows take part.
    m_nState = kWndMoving;
    return this;
}

void CWndBase::GetCaretPos(POINT* out)
{
    if (out)
        *out = POINT{0, 0};
}

void CWndBase::GetScrollRatios(float* first, float* last)
{
    if (first)
        *first = 0;
    if (last)
        *last = 0;
}

void CWndBase::DrawTooltip(int x, int y)
{
    if (!m_pszTooltip)
        return;
    if (g_pTextLayer)
        g_pTextLayer->SetColor(255, 255, 255);
    PrintText(x, y, m_pszTooltip);
}

int CWndBase::OnEscape()
{
    Toggle();
    return m_nId;
}

// Only the pointer is kept, so the strings must outlive their use by the window.
void CWndBase::SetTooltip(const char* korean, const char* english)
{
    // A tip with no English half is shown in Korean in every locale.
    m_pszTooltip = IsForeignLocale() && english && *english ? english : korean;
}

void CWndBase::SetLinkedIds(const int16_t* ids, int count)
{
    // Clearing first leaves a 0 behind a shorter list, which is where SetState stops. Null ids
    // leave the list empty.
    std::memset(m_anLinkedIds, 0, sizeof m_anLinkedIds);
    for (int i = 0; ids && i < count && i < kLinkedIds; ++i)
        m_anLinkedIds[i] = ids[i];
}

void CWndBase::PrintText(int x, int y, const char* text)
{
    CGameScreen* screen = g_pTextLayer ? g_pTextLayer->GetScreen() : nullptr;
    if (!screen || !text || g_bSkipDraw)
        return;
    // The layers hold the back buffer locked; GDI text needs it free.
    if (!screen->UnlockBackBuffer())
        return;
    if (HDC dc = screen->GetDC()) {
        g_pTextLayer->DrawText(dc, x, y, text, 0);
        screen->ReleaseDC(dc);
    }
    // Relocked even when no DC was obtained, because the unlock above has already happened.
    screen->LockBackBuffer();
}

void CWndBase::PrintTextCentered(int x, int y, const char* text)
{
    if (!text)
        return;
    PrintText(x - 3 * static_cast<int>(std::strlen(text)), y - 7, text);
}

CChildWnd::CChildWnd(int id, const char* spriteFile, CWndBase* parent, int offsetX, int offsetY)
    : CWndBase(id, spriteFile, 800, 0, 800, 0), m_pParent(parent), m_nOffsetX(offsetX), m_nOffsetY(offsetY)
{
}

void CChildWnd::Update()
{
    // A moving child follows its own path to its open position. Once there it is open, and the
    // next Update ties it to the parent's position again.
    if (!m_pParent || m_nState == kWndMoving) {
        UpdateSlide();
        return;
    }
    POINT p = m_pParent->GetPos();
    m_nX = p.x + m_nOffsetX;
    m_nY = p.y + m_nOffsetY;
    m_nState = m_pParent->GetState();
    if (m_nState == kWndOpen) {
        m_nOpenX = m_nX;
        m_nOpenY = m_nY;
    } else if (m_nState == kWndClosed) {
        m_nClosedX = m_nX;
        m_nClosedY = m_nY;
    }
}
