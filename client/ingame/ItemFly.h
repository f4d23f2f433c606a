// The flying icon: an item icon that travels in 10 frames from a point to a
// target window and then hands the item value to it.
#pragma once

#include "client/ui/Window.h"

class CItemFly : public CWndBase {
public:
    static constexpr int kFlyFrames = 10;
    // Bits of the value that are not part of the item id.
    static constexpr int kValueFlags = 0x3000;

    CItemFly();

    // Starts from (x, y) towards the target's current position.
    void Start(int x, int y, CWndBase* target, int value);
    void Draw(const CDrawTarget* target) override;

    POINT GetFlyPos() const { return POINT{m_nFlyX, m_nFlyY}; }
    POINT GetStep() const { return POINT{m_nStepX, m_nStepY}; }
    // -1 while idle.
    int GetFramesLeft() const { return m_nFramesLeft; }

private:
    int32_t m_nFlyX = 0, m_nFlyY = 0;
    int32_t m_nStepX = 0, m_nStepY = 0;
    int32_t m_nFramesLeft = -1;
    CWndBase* m_pTarget = nullptr;
    int32_t m_nValue = 0;
};
