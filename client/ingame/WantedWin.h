// The wanted notice: a small draggable window with an OK button (229) and a
// button that acknowledges the notice to the server (230). The kind-255 death opens it.
#pragma once

#include "client/ui/FramedDialog.h"

class CWantedWin : public CDialogWin {
public:
    static constexpr int kId = 168;
    static constexpr int kOpenX = 233;
    static constexpr int kOpenY = 93;

    CWantedWin();

    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

    POINT GetSavedPos() const { return POINT{m_nSavedX, m_nSavedY}; }

private:
    // The buttons' band, strictly inside, relative to the current position.
    bool InButtonBand(int x, int y) const;

    int32_t m_nSavedX = kOpenX, m_nSavedY = kOpenY;
    int32_t m_nGrabX = 0, m_nGrabY = 0;
};
