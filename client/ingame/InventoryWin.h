// The inventory windows (200 male, 201 female): the equipment on a body picture,
// the carried items in a scrolling grid of 4 x 5 cells over inventory slots 0-27,
// the carried weight, the carrying capacity and the money. Items travel by mouse
// through the carried item; a double click uses a consumable.
#pragma once

#include "client/ui/FramedDialog.h"

#include <cstdint>

class CWinScrollBar;

// Draws an item or skill icon image {width, height, rows} with its left edge at
// x - width / 2 and its top at y, measuring it into (w, h) while they are still 1.
void DrawItemIcon(const BYTE* image, DWORD size, int x, int top, const CDrawTarget* target, int32_t* w, int32_t* h);
// A text into a field of `size` bytes, cut before a character that does not fit, terminated.
void PutText(char* out, int size, const char* text);
// Width of an icon image (0 without one).
int IconWidth(const BYTE* image, DWORD size);

// The carried items' grid: slots first .. first + 19 of the own inventory, first 0, 4 or 8.
class CItemSlot : public CChildWnd {
public:
    static constexpr int kColumns = 4;
    static constexpr int kRows = 5;
    static constexpr int kCell = 60;
    // Slots 28 and 29 have no cell.
    static constexpr int kShownSlots = 28;
    static constexpr int kLastFirst = 8;
    // Hover texts, each sized for its longest content.
    static constexpr int kNameSize = 40;
    static constexpr int kDurabilitySize = 40;
    static constexpr int kRequirementSize = 160;
    static constexpr int kWeightSize = 40;
    static constexpr int kEffectSize = 80;
    static constexpr int kEffectLines = 3;

    CItemSlot(int id, CWndBase* parent, int gridLeft, int gridTop, int iconTop, bool takesWhileOpening, bool hover);

    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    CWndBase* ScrollUp() override;
    CWndBase* ScrollDown() override;
    void GetScrollRatios(float* first, float* last) override;
    int GetFirst() const { return m_nFirst; }
    int GetFirstRow() override { return GetFirst(); }
    void SetFirstFromRatio(float ratio);
    void SetScrollRatio(float ratio) override { SetFirstFromRatio(ratio); }
    void SetFirst(int n);
    void SetFirstRow(int n) override { SetFirst(n); }

    // The inventory slot under a screen point, or -1 off the grid.
    int SlotAt(int x, int y, int* column = nullptr, int* row = nullptr) const;
    int GetSlotCount() const { return m_nCount; }
    int GetHoverColumn() const { return m_nHoverColumn; }
    int GetHoverRow() const { return m_nHoverRow; }
    const char* GetHoverName() const { return m_szName; }
    const char* GetHoverDurability() const { return m_szDurability; }
    const char* GetHoverRequirement() const { return m_szRequirement; }
    const char* GetHoverWeight() const { return m_szWeight; }
    const char* GetHoverEffect(int n) const { return n >= 0 && n < kEffectLines ? m_aszEffect[n] : ""; }

protected:
    // Whether the parent lets the grid take and drop now.
    bool Active() const;
    void ClearHover();
    void MakeHoverTexts(int itemId, int durability, int mode);
    void DrawHover(const CDrawTarget* target, POINT p) const;

    int32_t m_nFirst = 0;
    int32_t m_nCount = kShownSlots;
    int32_t m_nIconW = 1, m_nIconH = 1;
    int32_t m_nHoverColumn = -1, m_nHoverRow = -1;
    int32_t m_nGridLeft, m_nGridTop, m_nIconTop;
    bool m_bWhileOpening, m_bHover;
    char m_szName[kNameSize] = {};
    char m_szDurability[kDurabilitySize] = {};
    char m_szRequirement[kRequirementSize] = {};
    char m_szWeight[kWeightSize] = {};
    char m_aszEffect[kEffectLines][kEffectSize] = {};
};

// An equipment slot of an inventory window with its drawing and mouse.
class CInvenEquipSlot : public CEquipSlot {
public:
    using CEquipSlot::CEquipSlot;

    int OnLButtonDblClk(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override { return 0; }
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;

    // Strictly inside the slot's sprite.
    bool OnSlot(int x, int y) const;

private:
    int32_t m_nIconW = 1, m_nIconH = 1;
};

// A body line (mark 0-10, shown while that equipment slot holds an item) or a hand
// mark (14, 15: the other hand holds a two-handed item of type 15).
class CEquipMark : public CChildWnd {
public:
    static constexpr int kRightHandMark = 14;
    static constexpr int kLeftHandMark = 15;

    CEquipMark(const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int mark);

    void Draw(const CDrawTarget* target) override;
    bool IsShown() const;

private:
    int32_t m_nMark;
};

// A framed window that the player drags by its frame and that is always drawn at
// its saved position (the inventory, storage and market windows).
class CDragDialog : public CDialogWin {
public:
    CDragDialog(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY);

    // Only while open: the children have the press first, then the frame (PressFrame).
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;

    POINT GetSavedPos() const { return POINT{m_nSavedX, m_nSavedY}; }

protected:
    // After the children had the press: remembers the grab offset; on hit rectangle 0
    // of the frame a drag starts (unless an item is being dragged out of an item
    // widget) and the click is taken: 1. Else the drag flag is cleared: 0.
    int PressFrame(int x, int y);
    // As OnLButtonDown, but a press inside the band (offsets from the window's corner,
    // its edges outside) is taken without moving the window and answers `inBand`.
    int PressBandOrFrame(int x, int y, const RECT& band, int inBand = 1);
    // While this window's drag is on it follows the mouse; its closed place lies 800
    // pixels to the left. Then the children have the move; on the open frame the saved
    // position follows a drag: 1.
    int MoveFrame(int x, int y);
    // Put at the saved position.
    void StandAtSavedPos() { SetPos(m_nSavedX, m_nSavedY); }

    int32_t m_nSavedX, m_nSavedY;
    int32_t m_nGrabX = 0, m_nGrabY = 0;
    // This window started the drag now on: only it follows the mouse.
    int32_t m_bDragging = 0;
};

class CInventoryWin : public CDragDialog {
public:
    static constexpr int kOpenX = 200;
    static constexpr int kOpenY = 100;

    // Window 200 (male) or 201 (female).
    explicit CInventoryWin(int id);

    void Toggle() override;
    void SetState(int state) override;
    void Draw(const CDrawTarget* target) override;

    bool IsFemale() const { return m_bFemale; }
    CItemSlot* GetGrid() const { return m_pGrid; }
    CInvenEquipSlot* GetEquipSlot(int index) const
    {
        return index >= 0 && index < 11 ? m_apEquip[index] : nullptr;
    }

private:
    bool m_bFemale;
    CItemSlot* m_pGrid = nullptr;
    CWinScrollBar* m_pScroll = nullptr;
    CInvenEquipSlot* m_apEquip[11] = {};
};

// The footer of the item windows: "weight/capacity" of the own character.
void FormatCarriedWeight(char* out, int size);
// The in-game interface's item-drag flag (an item is being dragged out of an item widget).
void SetItemDragFlag(int flag);
int GetItemDragFlag();
// Marks the left press as taken by a window (the own character does not walk).
void TakeClick();
