// The framed in-game window that slides in from the left edge (or from below),
// and the child window that only shows its sprite.
#pragma once

#include "client/ui/EditWnd.h"

class CDialogWin : public CEditWnd {
public:
    static constexpr int kVertical = 1;

    CDialogWin(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY, int lineCount,
               int axis);

    // The dialog slide; states are written directly, no delay applies.
    void Update() override;

    int GetAxis() const { return m_nAxis; }

private:
    int32_t m_nAxis;
};

class CImageWnd : public CChildWnd {
public:
    static constexpr int kFileNameSize = 52;

    CImageWnd(int id, CWndBase* parent, int offsetX, int offsetY, const char* spriteFile);

    const char* GetFileName() const { return m_szFile; }

private:
    char m_szFile[kFileNameSize] = {};
};

// An equipment slot of the inventory windows (0-10); its mouse and drawing belong to them.
class CEquipSlot : public CImageWnd {
public:
    CEquipSlot(int id, CWndBase* parent, int offsetX, int offsetY, const char* spriteFile, int equipIndex);

    int GetEquipIndex() const { return m_nEquipIndex; }

private:
    int32_t m_nEquipIndex;
};
