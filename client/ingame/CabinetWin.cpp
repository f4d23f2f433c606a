/*
 * Moves items between the player's storage block and the carried item by mouse, and draws the
 * storage side. A press on a store cell takes the entry out of the block onto the cursor item; a
 * release over a cell hands the cursor item to that cell. The store grid and the footer count read
 * the block afresh through OwnBlock and keep no copy. The window forwards each state change to
 * both grids and gives the scroll bars its state while drawing.
 */
#include "client/ingame/CabinetWin.h"

#include "client/ingame/GameUI.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ItemInfo.h"
#include "client/world/ObjLayer.h"

#include <cstdio>

namespace {
BYTE* OwnBlock() { return g_pMyChar ? g_pMyChar->GetExtraBlock() : nullptr; }
}  // namespace

CCabinetInvenGrid::CCabinetInvenGrid(CWndBase* parent) : CItemSlot(kId, parent, 20, -10, 10, true, false) {}

CCabinetStoreGrid::CCabinetStoreGrid(CWndBase* parent) : CChildWnd(kId, nullptr, parent, 0, 0) {}

bool CCabinetStoreGrid::Active() const
{
    // The window's state decides when there is a parent, so clicks follow the window; closing
    // already counts as inactive.
    const int state = m_pParent ? m_pParent->GetState() : m_nState;
    return state == kWndOpening || state == kWndOpen;
}

int CCabinetStoreGrid::EntryAt(int x, int y) const
{
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    // With the window at (200, 100) the grid starts at (484, 90). The point (610, 215) gives dx
    // 126 and dy 125, so column 2, row 2 and entry 2 * 4 + 2 = 10.
    const int64_t dx = int64_t(x) - (p.x + 284);
    const int64_t dy = int64_t(y) - (p.y - 10);
    // Negative offsets must be refused before the division, which rounds towards zero and would
    // put -5 in column 0.
    if (dx < 0 || dy < 0 || dx / kCell >= kColumns || dy / kCell >= kRows)
        return -1;
    return int(dy / kCell) * kColumns + int(dx / kCell);
}

int CCabinetStoreGrid::OnLButtonDown(int x, int y)
{
    if (!Active())
        return 0;
    const int entry = EntryAt(x, y);
    // A cursor holding a skill of id 1 or more takes no item.
    if (entry < 0 || g_CursorSkill.GetSkillId() >= 1)
        return 0;
    BYTE* block = OwnBlock();
    const int id = block ? CCharData::GetStorageId(block, entry) : 0;
    // An empty entry leaves the cursor as it is.
    if (id > 0) {
        SetItemDragFlag(1);
        // Pick comes before the slot is cleared, because its count is still read from that slot.
        g_CursorItem.Pick(id, kPlaceStorage, entry, CCharData::GetStorageCount(block, entry));
        CCharData::SetStorageSlot(block, entry, 0, 0);
    }
    Refresh();
    return 1;
}

int CCabinetStoreGrid::OnLButtonUp(int x, int y)
{
    if (!Active())
        return 0;
    // The drag flag falls even when the release is off the grid; the cursor item is then left as
    // it is.
    SetItemDragFlag(0);
    const int entry = EntryAt(x, y);
    if (entry < 0)
        return 0;
    if (g_CursorItem.GetItemId() >= 0)
        g_CursorItem.DropToStorage(entry);
    Refresh();
    return 1;
}

void CCabinetStoreGrid::Draw(const CDrawTarget* target)
{
    Update();
    const BYTE* block = OwnBlock();
    if (m_nState == kWndClosed || !block)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    for (int entry = 0; entry < kStorageSlots; ++entry) {
        const int id = CCharData::GetStorageId(block, entry);
        if (id <= 0)
            continue;
        const int column = entry % kColumns, row = entry / kColumns;
        // Entry 6 is column 2, row 1, so its icon is placed at p.x + 436, p.y + 70.
        DrawItemIcon(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), p.x + column * kCell + 316,
                     p.y + row * kCell + 10, target, &m_nIconW, &m_nIconH);
    }
}

CCabinetWin::CCabinetWin() : CDragDialog(kId, "data\\cabinet.slr", 200, 100, -100, -100)
{
    m_pInven = Add(std::make_unique<CCabinetInvenGrid>(this));
    m_pStore = Add(std::make_unique<CCabinetStoreGrid>(this));
    // The bars are built after the grids because each takes the pointer of the grid it scrolls.
    m_pInvenScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 252, 8, 252, 292, 250, 30, 265, 550, m_pInven));
    m_pStoreScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 529, 8, 529, 292, 527, 30, 540, 550, m_pStore));
    Add(std::make_unique<CImgButton>(0, "specialcancel.slr", this, 487, 332, kCloseCommand));
}

void CCabinetWin::SetState(int state)
{
    CWndContainer::SetState(state);
    if (m_pInven)
        m_pInven->SetState(state);
    if (m_pStore)
        m_pStore->SetState(state);
}

void CCabinetWin::FormatUsedEntries(char* out, int size)
{
    int used = 0;
    if (const BYTE* block = OwnBlock())
        for (int entry = 0; entry < kStorageSlots; ++entry)
            used += CCharData::GetStorageId(block, entry) != 0;
    // The 20 is part of the text, so it must change together with kStorageSlots. Without a
    // character the result is "0/20".
    std::snprintf(out, size_t(size), "%d/20", used);
}

void CCabinetWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    char used[16], weight[48];
    FormatUsedEntries(used, sizeof used);
    FormatCarriedWeight(weight, sizeof weight);
    StandAtSavedPos();
    CEditWnd::Draw(target);
    if (m_pInvenScroll)
        m_pInvenScroll->SetState(m_nState);
    if (m_pStoreScroll)
        m_pStoreScroll->SetState(m_nState);
    PrintTextCentered(m_nSavedX + 400, m_nSavedY + 345, used);
    PrintTextCentered(m_nSavedX + 130, m_nSavedY + 345, weight);
}

int CCabinetWin::OnEscape()
{
    // Escape only queues the close command; the window's state does not change here.
    g_CommandQueue.PushCommand(kCloseCommand);
    return m_nId;
}
