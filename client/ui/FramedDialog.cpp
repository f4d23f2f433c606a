/*
 * Moves a framed dialog along one axis, frame by frame, and builds the child windows that carry a
 * sprite file name or an equipment index. Update acts on m_nState, advances the position by
 * velocity times the frame step and writes the next state itself. Opening ends exactly on the open
 * place; closing ends by putting the dialog back on its closed place.
 */
#include "client/ui/FramedDialog.h"

#include "client/ingame/GameUI.h"

#include <cstring>

namespace {
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// One axis of an opening dialog: the velocity turned towards the open place; true on arrival.
bool OpenAxis(int32_t& pos, int32_t& velocity, int32_t open, int step)
{
    // The direction comes from the remaining distance; only the size of the old velocity is kept.
    // From -20 towards 0 at speed 30 and step 1, pos becomes 10; the distance is now -10, its
    // product with 30 is negative, so pos snaps to 0 and the call reports arrival.
    velocity = Sign(open - pos) * (velocity < 0 ? -velocity : velocity);
    pos += velocity * step;
    if ((int64_t(open) - pos) * velocity > 0)
        return false;
    pos = open;
    return true;
}
}  // namespace

CDialogWin::CDialogWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount,
                       int axis)
    : CEditWnd(id, spriteFile, openX, openY, closedX, closedY, lineCount), m_nAxis(axis)
{
}

void CDialogWin::Update()
{
    const int step = static_cast<int>(g_nUiFrameStep);
    if (m_nAxis == kVertical) {
        if (m_nState == kWndOpening) {
            if (OpenAxis(m_nY, m_nVelY, m_nOpenY, step))
                m_nState = kWndOpen;
        } else if (m_nState == kWndClosing) {
            // Already below the screen, the dialog closes without taking another step.
            if (m_nY >= kScreenHeight) {
                m_nState = kWndClosed;
                m_nY = m_nClosedY;
                return;
            }
            m_nY += m_nVelY * step;
            if (m_nY < -m_Sprite.GetHeight() || m_nY >= kScreenHeight) {
                m_nState = kWndClosed;
                m_nY = m_nClosedY;
            }
        }
    } else {
        if (m_nState == kWndOpening) {
            if (OpenAxis(m_nX, m_nVelX, m_nOpenX, step))
                m_nState = kWndOpen;
        } else if (m_nState == kWndClosing) {
            // A closing dialog remembers where it stood as its open place.
            m_nOpenX = m_nX;
            m_nOpenY = m_nY;
            if (m_nX >= kScreenWidth) {
                m_nState = kWndClosed;
                m_nX = m_nClosedX;
                return;
            }
            m_nX += m_nVelX * step;
            if (m_nX > -m_Sprite.GetWidth() || m_nX >= kScreenWidth) {
                m_nState = kWndClosed;
                m_nX = m_nClosedX;
            }
        }
    }
    // Dialogs stand on x positions with bit 1 clear.
    m_nX &= ~2;
}

CImageWnd::CImageWnd(int id, CWndBase* parent, int offsetX, int offsetY, const char* spriteFile)
    : CChildWnd(id, spriteFile, parent, offsetX, offsetY)
{
    // One byte less than the buffer is copied, so the zero-filled last byte still ends a name that
    // was cut.
    if (spriteFile)
        std::strncpy(m_szFile, spriteFile, kFileNameSize - 1);
}

CEquipSlot::CEquipSlot(int id, CWndBase* parent, int offsetX, int offsetY, const char* spriteFile, int equipIndex)
    : CImageWnd(id, parent, offsetX, offsetY, spriteFile), m_nEquipIndex(equipIndex)
{
}
