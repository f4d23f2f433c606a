// The skill training window (139): a grid of the skills a trainer offers the own
// class, blue frames on those still to learn, the selected skill's requirements
// and description, the learn button (command 18 through the skill list model)
// and the attack and support tabs.
#pragma once

#include "client/ingame/BookWin.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InventoryWin.h"

#include <cstdint>
#include <string>

class CImgButton;
class CScrollList;
class CWinScrollBar;

class CSkillTrainList : public CPagedChildWnd {
public:
    static constexpr int kId = 142;
    static constexpr int kMaxEntries = 44;
    static constexpr int kNameSize = 32;
    static constexpr int kCell = 42;

    CSkillTrainList(CWndBase* parent, int32_t* selection, CScrollList* description);

    int OnLButtonDown(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    void Clear() override;
    void AddItem(const char* name, int skillId);

    int GetSkillAt(int n) const { return n >= 0 && n < m_Pager.count ? m_aEntries[n].nSkillId : 0; }
    int GetSelectedSkill() const { return m_nSelectedSkill; }
    int GetSelectedColumn() const { return m_nSelColumn; }
    int GetSelectedRow() const { return m_nSelRow; }
    // The list position of the selected skill (-1 before any).
    int GetSelectedPosition() const { return m_nSelectedPos; }
    // What a cell shows: 0 nothing, 1 the dim icon, 2 the icon, 3 the icon with the
    // blue frame of a skill still to learn.
    int CellLook(int position) const;

private:
    struct Entry {
        char szName[kNameSize];
        int32_t nSkillId;
    };
    Entry m_aEntries[kMaxEntries] = {};
    int32_t m_nIconW = 1, m_nIconH = 1;
    int32_t m_nSelColumn = -1, m_nSelRow = -1;
    int32_t m_nSelectedSkill = -1;
    int32_t m_nSelectedPos = -1;
    int32_t* m_pSelection;
    CScrollList* m_pDescription;
};

// The learned-skill entry a training list position lines up with (position, or
// position + 30 for the support kind 141), or -1: each half holds 30 entries.
int TrainLearnedEntry(int position);

class CSkillTrainWin : public CDragDialog, public CGameWndSlots {
public:
    static constexpr int kId = 139;
    static constexpr int kDescLines = 15;
    static constexpr int kDescLineSize = 64;

    CSkillTrainWin();

    void SetState(int state) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Draw(const CDrawTarget* target) override;
    CWndBase* Refresh() override;
    void ResetPage(int) override;

    // The selected skill is held in the learned entries of the kind's half.
    bool IsSelectedLearned() const;
    // Whether the learn button is usable for the selection now.
    bool CanLearnSelected() const;
    // Builds the description of the selected skill afresh and draws it.
    void DrawDescription();

    CSkillTrainList* GetGrid() const { return m_pGrid; }
    CScrollList* GetDescription() const { return m_pDesc; }
    CImgButton* GetLearnButton() const { return m_pLearn; }
    CImgButton* GetAttackButton() const { return m_pAttack; }
    CImgButton* GetSupportButton() const { return m_pSupport; }

private:
    CImgButton* m_pLearn = nullptr;
    CImgButton* m_pAttack = nullptr;
    CImgButton* m_pSupport = nullptr;
    CScrollList* m_pDesc = nullptr;
    CWinScrollBar* m_pDescScroll = nullptr;
    CSkillTrainList* m_pGrid = nullptr;
    CWinScrollBar* m_pGridScroll = nullptr;
    char m_aszLines[kDescLines][kDescLineSize] = {};
};
