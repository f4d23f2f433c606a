/*
 * Offers a list of skills in a grid, describes the picked one and decides whether it can be
 * learned. Refresh copies g_SkillList into the grid, a press on a cell stores the selection there,
 * and Draw reads it back each time for the learn button and the description. The kind held by the
 * game UI, attack or support, decides which half of the character's learned entries the list is
 * compared with, so the list and the kind must belong together.
 */
#include "client/ingame/SkillTrainWin.h"

#include "client/gfx/DrawPrim.h"
#include "client/ingame/BookWin.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/HelpPages.h"
#include "client/ingame/TradeLists.h"
#include "client/shell/FrameState.h"
#include "client/ui/Button.h"
#include "client/ui/ListBox.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
constexpr int kAttackKind = 140;
constexpr int kSupportKind = 141;
// Learned entries per kind: attack skills take entries 0-29, support skills 30-59.
constexpr int kHalf = 30;
constexpr int kCloseCommand = 202;
constexpr int kLearnCommand = 201;

// Without a game UI the kind counts as attack.
int TrainKind() { return g_pGameUI ? g_pGameUI->m_nSkillTrainKind : kAttackKind; }
const CCharRecord* OwnRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }
}  // namespace

// The place in the grid doubles as the learned entry: position 5 is entry 5 for attack and entry
// 35 for support. The order of the list therefore matters. From position 30 on there is no entry,
// hence -1.
int TrainLearnedEntry(int position)
{
    if (position < 0 || position >= kHalf)
        return -1;
    return TrainKind() == kSupportKind ? position + kHalf : position;
}

// ---- Grid ------------------------------------------------------------------------------------------

CSkillTrainList::CSkillTrainList(CWndBase* parent, int32_t* selection, CScrollList* description)
    : CPagedChildWnd(kId, parent, 4), m_pSelection(selection), m_pDescription(description)
{
}

// Only the entries and their count go; the selection is kept, so that refilling the grid does not
// lose it.
void CSkillTrainList::Clear()
{
    std::memset(m_aEntries, 0, sizeof m_aEntries);
    m_Pager.count = 0;
}

void CSkillTrainList::AddItem(const char* name, int skillId)
{
    // Entries beyond the grid's capacity are dropped silently.
    if (m_Pager.count >= kMaxEntries)
        return;
    Entry& e = m_aEntries[m_Pager.count++];
    PutText(e.szName, kNameSize, name);
    e.nSkillId = skillId;
}

// Answers how a cell is drawn: 0 nothing, 1 the dim icon because the level is too low, 2 the plain
// icon, 3 the icon in a red frame because the level suffices and the skill is not learned yet.
int CSkillTrainList::CellLook(int position) const
{
    const int id = GetSkillAt(position);
    if (id <= 0)
        return 0;
    // Tested before the learned entry, so a skill above the own level is dim whether learned or
    // not.
    if (g_CharData.GetOwnLevel() < g_SkillInfo.GetRequiredLevel(id))
        return 1;
    const int learned = TrainLearnedEntry(position);
    // A position without a learned entry of its own can never be learned: no frame.
    if (learned < 0)
        return 2;
    return CCharData::GetSkillId(OwnRecord(), learned) == 0 ? 3 : 2;
}

void CSkillTrainList::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    const POINT p = ParentPos();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            // With the first entry at 4, the third cell of the second row shows entry 4 + 4 + 2 =
            // 10.
            const int i = m_Pager.first + 4 * r + c;
            const int look = CellLook(i);
            if (look == 0)
                continue;
            const int id = GetSkillAt(i);
            const BYTE* icon = look == 1 ? g_SkillInfo.GetDimIconData(id) : g_SkillInfo.GetIconData(id);
            const DWORD size = look == 1 ? g_SkillInfo.GetDimIconSize(id) : g_SkillInfo.GetIconSize(id);
            DrawItemIcon(icon, size, p.x + 70 + kCell * c, p.y + 107 + kCell * r, target, &m_nIconW, &m_nIconH);
            if (look == 3 && !g_bSkipDraw)
                DrawRectOutline(p.x + 54 + kCell * c, p.y + 107 + kCell * r, 32, 32, 0xFF0000);
        }
    // Drawn after the cells, at the same place and size as a red frame, so the blue one covers it.
    if (m_nSelColumn >= 0 && m_nSelRow >= 0 && !g_bSkipDraw)
        DrawRectOutline(p.x + 54 + kCell * m_nSelColumn, p.y + 107 + kCell * m_nSelRow, 32, 32, 0x0000FF);
}

int CSkillTrainList::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // The frame is dropped before the hit test, so a press beside the cells or on an empty one
    // leaves none.
    m_nSelColumn = m_nSelRow = -1;
    const POINT p = ParentPos();
    const int64_t dx = int64_t(x) - (p.x + 53), dy = int64_t(y) - (p.y + 106);
    // The negative test must come before the divisions: they round toward zero, so a press just
    // left of or above the grid would count as the first column or row.
    if (dx < 0 || dy < 0 || dx / kCell >= 4 || dy / kCell >= 3)
        return 0;
    const int position = m_Pager.first + 4 * int(dy / kCell) + int(dx / kCell);
    // The shared selection takes the position even of an empty cell, while the grid's own
    // selection below changes only for a real skill.
    if (m_pSelection)
        *m_pSelection = position;
    if (GetSkillAt(position) > 0) {
        m_nSelectedSkill = GetSkillAt(position);
        m_nSelectedPos = position;
        m_nSelColumn = int(dx / kCell);
        m_nSelRow = int(dy / kCell);
    }
    return 1;
}


// ---- Window ----------------------------------------------------------------------------------------

CSkillTrainWin::CSkillTrainWin() : CDragDialog(kId, "skilltrainwin.slr", 233, 93, -328, 93)
{
    Add(std::make_unique<CImgButton>(0, "data\\windowclose.slr", this, 258, 350, kCloseCommand));
    m_pLearn = Add(std::make_unique<CImgButton>(0, "skilllearnbtn.slr", this, 87, 330, kLearnCommand));
    // The order matters from here on: the description list must exist before its scroll bar and
    // the grid receive its pointer, and the grid before its own scroll bar.
    m_pDesc = Add(std::make_unique<CTextLineList>(this, 43, 245, 5));
    m_pDescScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 230, 242, 230, 304, 230, 259, 242, 304, m_pDesc));
    m_pGrid = Add(std::make_unique<CSkillTrainList>(this, g_SkillList.GetSelectionPtr(), m_pDesc));
    m_pGridScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 230, 92, 230, 218, 231, 92, 241, 200, m_pGrid));
    m_pAttack = Add(std::make_unique<CImgButton>(0, "ebkattackbtn.slr", this, 37, 67, 199));
    m_pSupport = Add(std::make_unique<CImgButton>(0, "ebksupportbtn.slr", this, 94, 67, 200));
}

// The argument is ignored; both lists go back to their start, which SetState uses on each opening.
void CSkillTrainWin::ResetPage(int)
{
    if (m_pGrid)
        m_pGrid->SetFirst(0);
    if (m_pDesc)
        m_pDesc->SetFirstRow(0);
}

void CSkillTrainWin::SetState(int state)
{
    CWndContainer::SetState(state);
    if (state == kWndOpening)
        ResetPage(0);
}

int CSkillTrainWin::OnLButtonDown(int x, int y)
{
    // The list's band is taken (the character does not walk) but answers 0.
    return PressBandOrFrame(x, y, RECT{31, 59, 251, 357}, 0);
}

int CSkillTrainWin::OnLButtonUp(int x, int y)
{
    CEditWnd::OnLButtonUp(x, y);
    // Enabled without a check; the next Draw disables it again if the selected skill cannot be
    // learned.
    if (m_pLearn)
        m_pLearn->SetButtonState(kButtonNormal);
    return 0;
}

CWndBase* CSkillTrainWin::Refresh()
{
    // A window still opening is filled already, one that is closing no longer.
    if (m_nState == kWndClosed || m_nState == kWndClosing || !m_pGrid)
        return this;
    m_pGrid->Clear();
    for (int i = 0; i < g_SkillList.GetEntryCount(); ++i)
        if (const CSkillListData::Entry* e = g_SkillList.GetEntry(i))
            m_pGrid->AddItem(e->szName, e->nSkillId);
    return this;
}

bool CSkillTrainWin::IsSelectedLearned() const
{
    const int id = m_pGrid ? m_pGrid->GetSelectedSkill() : -1;
    const CCharRecord* r = OwnRecord();
    if (id <= 0 || !r)
        return false;
    // Searches the whole half of the current kind by skill id, 30-59 for support, where CellLook
    // asks only for the entry at the cell's own position.
    const int from = TrainKind() == kSupportKind ? kHalf : 0;
    for (int n = from; n < from + kHalf; ++n)
        if (CCharData::GetSkillId(r, n) == id)
            return true;
    return false;
}

bool CSkillTrainWin::CanLearnSelected() const
{
    const int id = m_pGrid ? m_pGrid->GetSelectedSkill() : -1;
    // The id is tested first: without a grid it is -1, and the function leaves before the grid
    // pointer is used.
    if (id <= 0 || TrainLearnedEntry(m_pGrid->GetSelectedPosition()) < 0)
        return false;
    return g_SkillInfo.CanLearn(id) && !IsSelectedLearned() && g_SkillInfo.IsTrainable(id);
}

void CSkillTrainWin::DrawDescription()
{
    if (!m_pDesc)
        return;
    // The list is rebuilt on each drawing, so it follows the selection without being told; with
    // nothing selected it stays empty.
    m_pDesc->Clear();
    const int id = m_pGrid ? m_pGrid->GetSelectedSkill() : -1;
    if (id <= 0)
        return;
    int n = 0;
    auto add = [&](const std::string& text) {
        // Lines past the capacity of m_aszLines are dropped, so a long description is cut at its
        // end.
        if (n >= kDescLines)
            return;
        PutText(m_aszLines[n], kDescLineSize, text.c_str());
        m_pDesc->AddItem(m_aszLines[n], n);
        ++n;
    };
    add(g_SkillInfo.GetName(id));
    add("");
    add(std::string("Required : ") + g_SkillInfo.GetClassText(id) + " Level " +
        std::to_string(g_SkillInfo.GetRequiredLevel(id)));
    add("Juno : " + std::to_string(g_SkillInfo.GetJunoCost(id)));
    add("Exp : " + std::to_string(g_SkillInfo.GetExpCost(id)));
    add("");
    // Nine lines of up to 28 characters and a terminator. They follow the six lines added above,
    // two of which are blank.
    char lines[9][29];
    const int count = WrapSkillDescription(g_SkillInfo.GetDesc(id), lines);
    for (int i = 0; i < count; ++i) add(lines[i]);
    m_pDesc->DrawLines(m_nSavedX + 42, m_nSavedY + 246);
}

void CSkillTrainWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandAtSavedPos();
    CEditWnd::Draw(target);
    // The scroll bars are handed the window's state on each drawing, so they open and close along
    // with it.
    if (m_pDescScroll)
        m_pDescScroll->SetState(m_nState);
    if (m_pGridScroll)
        m_pGridScroll->SetState(m_nState);
    const int kind = TrainKind();
    // The button of the current kind is disabled, as its list is already shown. A kind that is
    // neither of the two leaves both enabled.
    if (m_pAttack)
        m_pAttack->SetButtonState(kind == kAttackKind ? kButtonDisabled : kButtonNormal);
    if (m_pSupport)
        m_pSupport->SetButtonState(kind == kSupportKind ? kButtonDisabled : kButtonNormal);
    // Only disables; the button becomes normal again in OnLButtonUp, after the press that selected
    // a learnable skill is released.
    if (m_pLearn && !CanLearnSelected())
        m_pLearn->SetButtonState(kButtonDisabled);
    DrawDescription();
}
