// The group windows: the invitation panel (327) that joins the group on its press,
// and the book's group page (329) with the six member slots (face, HP and ESP bars,
// name), the hover line with job title and name, and the disband, expel, leader
// and leave buttons.
#pragma once

#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"

#include <cstdint>

class CImgButton;
class CObjLayer;

class CGroupInviteWin : public CEditWnd {
public:
    static constexpr int kId = 327;

    CGroupInviteWin();

    void SetState(int state) override { CWndContainer::SetState(state); }
    void Draw(const CDrawTarget* target) override;
};

// The job title of a class code (0-5) at a level (1-501), or "" for any other pair.
const char* GroupJobTitle(int classCode, int level);

// One slot of the group page as the page shows it.
struct GroupSlotView {
    int nObjId = 0;      // 0: an empty slot (nothing drawn)
    int nClassCode = 0;
    int nLevel = 0;
    int nHpWidth = 0;    // bar widths in pixels, 0-46
    int nEspWidth = 0;
    char szName[13] = {};
};

class CEbookGroupPage : public CDragDialog, public CGameWndSlots {
public:
    static constexpr int kId = 329;
    static constexpr int kSlots = 6;
    static constexpr int kNoSlot = 6;
    static constexpr int kBarWidth = 46;
    // A member's bars are drawn against this maximum.
    static constexpr int kMemberBarMax = 120;
    static constexpr int kTextSize = 40;
    // Button ids, left to right as drawn.
    enum : int { kDisband = 336, kExpel = 337, kLeader = 338, kLeave = 335 };

    CEbookGroupPage();

    // As every book page: a change of state ends the help history.
    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    int OnEscape() override;
    int GetCurrentPage() override { return *s_pBookPage; }
    // The book's group tab and key: every button back to look 0.
    void ResetPage(int) override { ResetButtons(); }
    void ResetButtons();

    // The book's shared position and last drawn page (the book frame's; tests point the
    // page at their own with SetBookPlace, null going back to the book's).
    static void SetBookPlace(int* x, int* y, int* page);
    static POINT PagePos() { return POINT{*s_pBookX + 12, *s_pBookY + 32}; }

    // What slot i shows now: 0 the own character, 1-5 the group record's entries.
    static GroupSlotView SlotView(int slot);
    // The slot (0-5) whose strict hit area holds the point, else kNoSlot.
    static int SlotAt(int x, int y);
    // Bar width of value against maximum: 0 for a non-positive value or maximum,
    // truncated, at most 46.
    static int BarWidth(int value, int maximum);

    int GetSelectedSlot() const { return m_nSelected; }
    int GetHoverSlot() const { return m_nHover; }
    const char* GetTitleText() const { return m_szTitle; }
    const char* GetNameText() const { return m_szName; }
    CImgButton* GetButton(int id) const;

private:
    static CObjLayer* Layer();
    void ApplyButtonLooks();
    void DrawSlot(int slot, const CDrawTarget* target);
    void SetHoverLine(int slot);

    static int* s_pBookX;
    static int* s_pBookY;
    static int* s_pBookPage;

    CSlrSprite m_Faces, m_EspBar, m_HpBar, m_EspEmpty, m_HpEmpty;
    CImgButton* m_apButtons[4] = {};
    int32_t m_nSelected = 0;
    int32_t m_nHover = kNoSlot;
    char m_szTitle[kTextSize] = {};
    char m_szName[kTextSize] = {};
};
