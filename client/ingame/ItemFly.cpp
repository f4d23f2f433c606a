/*
 * Start fixes a whole-pixel step and a countdown, and each Draw paints the icon, then advances it,
 * so speed follows the frame rate.
 */
#include "client/ingame/ItemFly.h"

#include "client/gfx/SlrSprite.h"
#include "client/world/ItemInfo.h"

CItemFly::CItemFly() : CWndBase(0, nullptr, 0, 0, 0, 0) {}

void CItemFly::Start(int x, int y, CWndBase* target, int value)
{
    m_nFlyX = x;
    m_nFlyY = y;
    m_pTarget = target;
    m_nValue = value;
    const POINT to = target ? target->GetPos() : POINT{x, y};
    // Integer division drops the remainder: 57 pixels give steps of 5, and the last icon is drawn
    // 7 short.
    m_nStepX = (to.x - x) / kFlyFrames;
    m_nStepY = (to.y - y) / kFlyFrames;
    m_nFramesLeft = kFlyFrames;
}

void CItemFly::Draw(const CDrawTarget* target)
{
    if (m_nFramesLeft < 0)
        return;
    const int id = m_nValue & ~kValueFlags;
    if (const BYTE* icon = g_ItemInfo.GetIconData(id)) {
        CSlrSprite sprite;
        sprite.WrapImage(icon, g_ItemInfo.GetIconSize(id));
        sprite.DrawFrame(0, m_nFlyX, m_nFlyY, target, 0, 0, 0);
    }
    m_nFlyX += m_nStepX;
    m_nFlyY += m_nStepY;
    // Runs once, on the eleventh draw, before the counter reaches idle -1.
    if (m_nFramesLeft == 0 && m_pTarget)
        m_pTarget->PassValue(m_nValue);
    --m_nFramesLeft;
}
