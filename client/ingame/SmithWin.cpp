/*
 * Runs the blacksmith's repair and upgrade windows, which stand at one shared place and switch
 * through two tab buttons. Before drawing, a window takes over the shared position, and a drag
 * writes it back, so the windows move as one. The repair window works on the values its list
 * copied at the last click, while the upgrade window reads the work item afresh in each Draw. In
 * both, a mouse release sets the action button to normal and the next Draw disables it again if
 * the conditions are not met.
 */
#include "client/ingame/SmithWin.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/TradeLists.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "platform/Text.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {
constexpr int kRepairCommand = 357;
constexpr int kUpgradeCommand = 359;
constexpr int kRepairTabCommand = 356;
constexpr int kUpgradeTabCommand = 358;
constexpr int kRepairTabId = 360;
constexpr int kUpgradeTabId = 361;
// Offsets from the window's corner, indexed by cell: the upper row from left to right, then the
// lower row.
constexpr POINT kCellMarks[4] = {{14, 97}, {131, 97}, {14, 192}, {131, 192}};
// The material value for which FillRows names two materials; 1 and 2 both name just the first.
constexpr int kMaterialBoth = 3;

// Without the game UI this gives -1, the same as no selected cell.
int RepairCell() { return g_pGameUI ? g_pGameUI->m_nRepairCell : -1; }
// The colour stays set in the text layer for whatever is printed next, so drawing code here goes
// back to white when it is done.
void Colour(int r, int g, int b)
{
    if (g_pTextLayer)
        g_pTextLayer->SetColor(r, g, b);
}
const CCharRecord* MyRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }
// Without an own character or record the money is 0, so any positive cost counts as too high.
int64_t MyMoney() { return MyRecord() ? MyRecord()->GetMoney() : 0; }
int64_t MyExperience() { return MyRecord() ? MyRecord()->GetExperience() : 0; }

void SetButton(CImgButton* button, int state)
{
    if (button)
        button->SetButtonState(state);
}

// The caller passes the result to Add, which takes ownership; the windows keep plain pointers to
// the buttons they change later.
std::unique_ptr<CImgButton> Button(CWndBase* parent, int id, const char* sprite, int x, int y, int command)
{
    return std::make_unique<CImgButton>(id, sprite, parent, x, y, command, 0, CImgButton::kRepeatDelay);
}
}  // namespace

// ---- The shared frame ------------------------------------------------------------------------------

int32_t CBlacksmithWin::s_nSharedX = CBlacksmithWin::kOpenX;
int32_t CBlacksmithWin::s_nSharedY = CBlacksmithWin::kOpenY;
int32_t CBlacksmithWin::s_nCurrent = 0;

CBlacksmithWin::CBlacksmithWin(int id, const char* spriteFile)
    : CDragDialog(id, spriteFile, kOpenX, kOpenY, -328, kOpenY)
{
}

// Changes just the shared values; a window moves to the reset place when it next draws or handles
// a mouse move.
void CBlacksmithWin::ResetShared()
{
    s_nSharedX = kOpenX;
    s_nSharedY = kOpenY;
    s_nCurrent = 0;
}

// The shared place must be copied before StandAtSavedPos, which works from the saved position.
// Derived windows call this in Draw, which is what makes the current window the one drawn last.
void CBlacksmithWin::StandShared()
{
    m_nSavedX = s_nSharedX;
    m_nSavedY = s_nSharedY;
    StandAtSavedPos();
    s_nCurrent = m_nId;
}

// The child controls see the press first. A press in the active area is then used up, and any
// other press goes to the frame, where a drag can start.
int CBlacksmithWin::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    if (InActiveArea(x, y)) {
        TakeClick();
        return 1;
    }
    return PressFrame(x, y);
}

int CBlacksmithWin::OnMouseMove(int x, int y)
{
    // Loaded before the move and stored after it. Otherwise a window that last stood elsewhere
    // would bring its old place back and pull the others there.
    m_nSavedX = s_nSharedX;
    m_nSavedY = s_nSharedY;
    const int result = MoveFrame(x, y);
    // A drag of any blacksmith window moves them all.
    s_nSharedX = m_nSavedX;
    s_nSharedY = m_nSavedY;
    return result;
}

int CBlacksmithWin::OnLButtonUp(int x, int y)
{
    if (m_nState == kWndOpen)
        CEditWnd::OnLButtonUp(x, y);
    return 0;
}

// Follows the shared place but leaves s_nCurrent alone, so the plain frame does not count as the
// current window.
void CBlacksmithWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    m_nSavedX = s_nSharedX;
    m_nSavedY = s_nSharedY;
    StandAtSavedPos();
    CEditWnd::Draw(target);
}

// Closing goes through the command queue, the same way as the close button, instead of changing
// the state here.
int CBlacksmithWin::OnEscape()
{
    g_CommandQueue.PushCommand(kCloseCommand);
    return m_nId;
}

// ---- Repair list -----------------------------------------------------------------------------------

CRepairItemList::CRepairItemList(CWndBase* parent, int32_t* selection)
    : CCellPageList(kId, parent, kMaxRows, selection, &CGameUI::m_nRepairCell)
{
}

int CRepairItemList::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    const int cell = CellAt(x, y);
    if (cell < 0)
        return 0;
    // The selection is the row index the repair model looks up, not the item id.
    const int index = SelectIndex(cell);
    // A cell at or past the rows is empty.
    if (GetRowValue(index) > 0) {
        // Copies taken at the click. The window computes the cost from them, so a later change in
        // the repair model shows up only after another click.
        m_nMaxDurability = g_RepairList.GetMaxDurability(index);
        m_nDurability = g_RepairList.GetDurability(index);
        m_nPrice = g_RepairList.GetPrice(index);
        SetSelectedCell(cell);
    }
    Refresh();
    return 1;
}

void CRepairItemList::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    DrawCells(target, 100, kCellHeight);
}

// ---- Cell marks and the work slot ------------------------------------------------------------------

CRepairCellMark::CRepairCellMark(CWndBase* parent, int offsetX, int offsetY, int cell)
    : CCellMark(parent, offsetX, offsetY, cell, &CGameUI::m_nRepairCell)
{
}

// The slot has no sprite or place of its own; drawing and hit test both start from the parent's
// position.
CSmithWorkSlot::CSmithWorkSlot(CWndBase* parent) : CChildWnd(kId, nullptr, parent, 0, 0) {}

// Lets the item on the cursor be dropped on the slot, even while the window is still opening.
int CSmithWorkSlot::OnLButtonUp(int x, int y)
{
    if (!m_pParent)
        return 0;
    const int state = m_pParent->GetState();
    if (state != kWndOpen && state != kWndOpening)
        return 0;
    const POINT p = m_pParent->GetPos();
    // The edges themselves do not count. With the window at 233, 93 the slot takes x from 261 to
    // 346 and y from 197 to 245.
    if (!(p.x + 27 < x && x < p.x + 114 && p.y + 103 < y && y < p.y + 153))
        return 0;
    g_CursorItem.PutOnWorkSlot();
    return 1;
}

void CSmithWorkSlot::Draw(const CDrawTarget* target)
{
    Update();
    // An id of 0 or less means an empty slot, and then neither icon nor name is drawn.
    const int id = g_CharData.GetWorkItemId();
    if (!m_pParent || m_pParent->GetState() != kWndOpen || id <= 0)
        return;
    const POINT p = m_pParent->GetPos();
    DrawItemIcon(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), p.x + 75, p.y + 100, target, &m_nIconW,
                 &m_nIconH);
    PrintTextCentered(p.x + 75, p.y + 182, g_ItemInfo.GetName(id));
}

// ---- Repair window ---------------------------------------------------------------------------------

CBlacksmithRepairWin::CBlacksmithRepairWin() : CBlacksmithWin(kId, "blacksmithrepair.slr")
{
    Add(Button(this, 0, "data\\windowclose.slr", 258, 350, kCloseCommand));
    m_pRepairButton = Add(Button(this, 0, "data\\repairdn.slr", 151, 298, kRepairCommand));
    // The list works directly on the repair model's selection, so there is no second copy to keep
    // in step.
    m_pList = Add(std::make_unique<CRepairItemList>(this, g_RepairList.GetSelectionPtr()));
    // The scroll bar is given the list it moves, so the list has to exist first.
    Add(std::make_unique<CWinScrollBar>(this, 0, 251, 97, 251, 268, 250, 118, 265, 268, m_pList));
    for (int cell = 0; cell < 4; ++cell)
        Add(std::make_unique<CRepairCellMark>(this, kCellMarks[cell].x, kCellMarks[cell].y, cell));
    m_pRepairTab = Add(Button(this, kRepairTabId, "data\\repairup.slr", 14, 69, kRepairTabCommand));
    m_pUpgradeTab = Add(Button(this, kUpgradeTabId, "data\\upgradeup.slr", 108, 69, kUpgradeTabCommand));
    // The tab of the window itself is disabled, as it is already showing; the other one stays
    // usable.
    SetButton(m_pRepairTab, kButtonDisabled);
}

// Two areas: the item cells, and the box at the lower left where the cost and durability are
// printed.
bool CBlacksmithRepairWin::InActiveArea(int x, int y) const
{
    return (m_nX + 14 < x && x < m_nX + 267 && m_nY + 98 < y && y < m_nY + 280) ||
           (m_nX + 14 < x && x < m_nX + 126 && m_nY + 291 < y && y < m_nY + 343);
}

int CBlacksmithRepairWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    // A release over the cells may have picked another item, so the button gets a new chance; Draw
    // takes it back if the money is short or no cell is selected.
    if (m_nX + 14 < x && x < m_nX + 246 && m_nY + 94 < y && y < m_nY + 284)
        SetButton(m_pRepairButton, kButtonNormal);
    return 1;
}

void CBlacksmithRepairWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandShared();
    CEditWnd::Draw(target);
    const int wx = m_nX, wy = m_nY;
    // Cleared first, so that GetShownCost gives 0 when the method leaves early.
    m_nCost = 0;
    if (RepairCell() == -1 || !m_pList) {
        SetButton(m_pRepairButton, kButtonDisabled);
        return;
    }
    const int durability = m_pList->GetClickedDurability();
    const int most = m_pList->GetClickedMaxDurability();
    char text[32];
    // Two numbers of 11 characters, the slash and the terminator need 24 bytes at most, so 32 are
    // enough.
    std::snprintf(text, sizeof text, "%d/%d", durability, most);
    PrintTextCentered(wx + 80, wy + 333, text);
    m_nCost = GetRepairCost(durability, most, m_pList->GetClickedPrice());
    g_CharData.SetLastRepairCost(m_nCost);
    // Exactly enough money will do: with a cost of 500, 500 leaves the button alone and 499
    // disables it. The red applies to the cost line below; the durability is already printed.
    if (MyMoney() < m_nCost) {
        Colour(255, 0, 0);
        SetButton(m_pRepairButton, kButtonDisabled);
    }
    std::snprintf(text, sizeof text, "%d", m_nCost);
    PrintTextCentered(wx + 70, wy + 310, text);
    Colour(255, 255, 255);
}

CWndBase* CBlacksmithRepairWin::Refresh()
{
    if (m_nState == kWndClosed || m_nState == kWndClosing || !m_pList)
        return this;
    // Without this the rows would be added again behind the old ones at each refresh.
    m_pList->Clear();
    for (int i = 0; i < g_RepairList.GetEntryCount(); ++i) {
        const CRepairListData::Entry* e = g_RepairList.GetEntry(i);
        // The rows must keep the order of the model without gaps, because a click uses the row
        // index to look up durability and price there. The item id is the value that marks a row
        // as filled.
        m_pList->AddRow(e->szName, e->nItemId);
    }
    return this;
}

// A flag of 0 leaves both tabs as they are; any other value marks this window's tab as the active
// one.
void CBlacksmithRepairWin::SetTab(int flag)
{
    if (!flag)
        return;
    SetButton(m_pRepairTab, kButtonDisabled);
    SetButton(m_pUpgradeTab, kButtonNormal);
}

// ---- Upgrade window --------------------------------------------------------------------------------

CBlacksmithUpgradeWin::CBlacksmithUpgradeWin() : CBlacksmithWin(kId, "blacksmithupgrade.slr")
{
    Add(Button(this, 0, "data\\windowclose.slr", 258, 350, kCloseCommand));
    m_pWorkSlot = Add(std::make_unique<CSmithWorkSlot>(this));
    m_pText = Add(std::make_unique<CUpgradeItemList>(this, 8, 40, 0, 0, 0, 0, 0, 0, 5, &m_nTextSelection));
    Add(std::make_unique<CWinScrollBar>(this, 0, 251, 193, 251, 267, 249, 200, 260, 250, m_pText));
    m_pUpgradeButton = Add(Button(this, 0, "data\\upgradedn.slr", 151, 298, kUpgradeCommand));
    m_pRepairTab = Add(Button(this, kRepairTabId, "data\\repairup.slr", 14, 69, kRepairTabCommand));
    m_pUpgradeTab = Add(Button(this, kUpgradeTabId, "data\\upgradeup.slr", 108, 69, kUpgradeTabCommand));
    // The reverse of the repair window: here the upgrade tab is the one already showing.
    SetButton(m_pUpgradeTab, kButtonDisabled);
}

// One area spans the work slot and the text rows, so a press on either does not drag the window.
bool CBlacksmithUpgradeWin::InActiveArea(int x, int y) const
{
    return m_nX + 13 < x && x < m_nX + 268 && m_nY + 96 < y && y < m_nY + 283;
}

int CBlacksmithUpgradeWin::OnLButtonUp(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    // Any release in the open window does this, wherever it lands; Draw then decides whether the
    // button may stay usable.
    SetButton(m_pUpgradeButton, kButtonNormal);
    return 1;
}

// Rebuilds the list from nothing, so calling it in each Draw adds no duplicate rows. The material
// line and three bonuses make up exactly the kRows entries there is room for.
void CBlacksmithUpgradeWin::FillRows()
{
    if (!m_pText)
        return;
    m_pText->Clear();
    const int work = g_CharData.GetWorkItemId();
    // The item table is asked only for a real work item; without one the material is 0 and the
    // list stays empty.
    const int material = work > 0 ? g_ItemInfo.GetUpgradeMaterial(work) : 0;
    int n = 0;
    auto add = [&](const std::string& text) {
        if (n >= kRows)
            return;
        PutText(m_aszRows[n], kRowSize, text.c_str());
        m_pText->AddItem(m_aszRows[n], n);
        ++n;
    };
    if (material == 1 || material == 2)
        add(Utf8ToCp949("필요재료 : 니트로본"));
    else if (material == kMaterialBoth)
        add(Utf8ToCp949("필요재료 : 니트로본 + 수정"));
    if (work <= 0)
        return;
    const int kinds[3] = {g_ItemInfo.GetBonusKind1(work), g_ItemInfo.GetBonusKind2(work),
                          g_ItemInfo.GetBonusKind3(work)};
    const int values[3] = {g_ItemInfo.GetBonusValue1(work), g_ItemInfo.GetBonusValue2(work),
                           g_ItemInfo.GetBonusValue3(work)};
    for (int i = 0; i < 3; ++i) {
        // Kind 0 is an unused bonus; skipping it keeps the following rows close together.
        if (kinds[i] == 0)
            continue;
        std::string line = g_ItemInfo.GetEffectName(kinds[i]);
        // A negative number brings its own sign: 5 gives the name followed by " + 5", -3 gives the
        // name followed directly by "-3".
        if (values[i] >= 0)
            line += " + ";
        add(line + std::to_string(values[i]));
    }
}

void CBlacksmithUpgradeWin::DrawRows(int x, int y)
{
    if (!m_pText || m_nState == kWndClosed || m_nState == kWndClosing)
        return;
    Colour(159, 186, 197);
    const int first = m_pText->GetFirstRow();
    // Bounded by both the visible rows and the item count. Scrolled down by one in a list of four,
    // it prints items 1, 2 and 3 at y, y + 14 and y + 28.
    for (int row = 0; row < m_pText->GetVisibleRows() && first + row < m_pText->GetCount(); ++row)
        PrintText(x, y + 14 * row, m_pText->GetItemText(first + row));
    Colour(255, 255, 255);
}

void CBlacksmithUpgradeWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    StandShared();
    CEditWnd::Draw(target);
    const int wx = m_nX, wy = m_nY;
    bool present = false;
    // One nitrobone in any inventory slot is enough, so the search stops at the first.
    if (const CCharRecord* record = MyRecord())
        for (int slot = 0; slot < kInvenSlots && !present; ++slot)
            present = CCharData::GetInvenId(record, slot) == CItemInfo::GetNitroboneId();
    const int work = g_CharData.GetWorkItemId();
    const int material = work > 0 ? g_ItemInfo.GetUpgradeMaterial(work) : 0;
    // Refresh does nothing in this window, so this is what brings a changed work item into the
    // text rows.
    FillRows();
    // Stays false when the item has no upgrade material or no nitrobone is carried, and then no
    // costs are printed either.
    bool covered = false;
    if (material != 0 && present) {
        const int nitro = CItemInfo::GetNitroboneId();
        int32_t w = 1, h = 1;
        DrawItemIcon(g_ItemInfo.GetIconData(nitro), g_ItemInfo.GetIconSize(nitro), wx + 210, wy + 100, target, &w, &h);
        const int juno = g_ItemInfo.GetUpgradeJuno(work);
        const int exp = g_ItemInfo.GetUpgradeExp(work);
        char text[24];
        // Checked separately, so each cost turns red on its own. With 1000 money for a cost of
        // 1000 but 499 experience for 500, just the experience is red and the button is disabled.
        const bool money = MyMoney() >= juno, experience = MyExperience() >= exp;
        if (!money)
            Colour(255, 0, 0);
        std::snprintf(text, sizeof text, "%d", juno);
        PrintText(wx + 40, wy + 306, text);
        // White has to be set again here, since the money line may have left the colour red.
        if (experience)
            Colour(255, 255, 255);
        else
            Colour(255, 0, 0);
        std::snprintf(text, sizeof text, "%d", exp);
        PrintText(wx + 65, wy + 327, text);
        Colour(255, 255, 255);
        covered = money && experience;
    }
    // Draw never enables the button, it only takes it away; OnLButtonUp sets it to normal.
    if (!covered)
        SetButton(m_pUpgradeButton, kButtonDisabled);
    DrawRows(wx + 42, wy + 206);
}

// Mirrors the repair window's SetTab with the two buttons exchanged.
void CBlacksmithUpgradeWin::SetTab(int flag)
{
    if (!flag)
        return;
    SetButton(m_pUpgradeTab, kButtonDisabled);
    SetButton(m_pRepairTab, kButtonNormal);
}
