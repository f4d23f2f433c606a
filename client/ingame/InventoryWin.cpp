/*
 * Runs the inventory window, where items move between the grid, the equipment slots and the
 * cursor. A press on a filled slot hands the item to g_CursorItem and empties that slot in the
 * character's record; the release passes the cursor's item on to the slot under the pointer.
 * CDragDialog lets the window be dragged by its frame, and the item drag flag kept in g_pGameUI
 * stops an item drag from moving the window as well. Drawing reads the record each time, so the
 * slots keep no copy of their items. The small helpers at the top guard against a missing
 * character or game UI.
 */
#include "client/ingame/InventoryWin.h"

#include "client/gfx/Blit.h"
#include "client/gfx/DrawPrim.h"
#include "client/ingame/GameUI.h"
#include "client/net/WireBytes.h"
#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"
#include "client/ui/Button.h"
#include "client/ui/ScrollBar.h"
#include "client/world/CarriedItem.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ItemInfo.h"
#include "client/world/LangText.h"
#include "client/world/ObjLayer.h"
#include "client/world/ObjLayerWire.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
constexpr int kMaleCancel = 345;
constexpr int kFemaleCancel = 346;
constexpr int kMoneyCommand = 365;
constexpr int kGridId = 202;
// Consumables are used by a double click.
constexpr int kConsumableType = 11;
// Two-handed items leave a mark on the other hand.
constexpr int kTwoHandedType = 15;
// The item in the left hand that takes its wearer back to the start.
constexpr int kReturnItem = 94;
// "어디를 가시려고 합니까? 죄값을 치루어야지.."
constexpr UINT kMsgNoEscapeFromJail = 202;
// Equipment indices of the two hands, as in kSlots. IsShown needs both, since each hand's mark
// depends on the item in the other.
constexpr int kLeftHand = 7;
constexpr int kRightHand = 6;
constexpr int kPlaceUseInventory = 1;

CCharRecord* OwnRecord() { return g_pMyChar ? g_pMyChar->GetRecord() : nullptr; }
CObjLayer* Layer() { return g_pGameUI ? g_pGameUI->GetObjLayer() : nullptr; }
bool IsUp(int state) { return state == kWndOpening || state == kWndOpen; }

void Put(char* out, int size, const std::string& text) { PutText(out, size, text.c_str()); }

std::string Num(int v) { return std::to_string(v); }

// " + 5" or "-5" after a bonus name.
std::string Bonus(int kind, int amount)
{
    std::string s = g_ItemInfo.GetEffectName(kind);
    if (amount >= 0)
        s += " + ";
    return s + Num(amount);
}

// An index with a place.
struct Placed {
    int index, x, y;
};
// Equipment slots in the order they are added, with the sprite's body part, male and female places.
struct SlotRow {
    int index;
    const char* part;
    POINT male, female;
};
// The index is the position in m_apEquip and in the character's equipment, so it must stay unique;
// 0 to 10 each occur once. The order of the rows is free of it: 4 and 5 come after 9.
constexpr SlotRow kSlots[] = {
    {0, "neck", {312, 19}, {312, 19}},     {1, "ear", {476, 19}, {476, 18}},
    {2, "shoulder", {312, 71}, {312, 71}}, {3, "breast", {383, 87}, {385, 76}},
    {6, "right", {292, 127}, {292, 127}},  {7, "left", {476, 75}, {476, 75}},
    {8, "finger1", {312, 204}, {312, 204}}, {9, "finger2", {476, 205}, {476, 205}},
    {4, "waist", {476, 153}, {476, 153}},  {5, "leg", {383, 169}, {386, 159}},
    {10, "foot", {312, 256}, {312, 256}},
};
// Body lines: sprite number, equipment index, male and female places.
struct LineRow {
    int number, index;
    POINT male, female;
};
// A line is shown while the equipment slot named by its index is filled. Indices 3 and 5, the
// breast and the leg, have no line.
constexpr LineRow kLines[] = {
    {1, 0, {353, 35}, {353, 36}},   {2, 2, {353, 83}, {353, 82}},   {3, 6, {353, 129}, {353, 128}},
    {4, 8, {353, 183}, {353, 165}}, {5, 10, {353, 276}, {353, 275}}, {6, 1, {420, 33}, {419, 33}},
    {7, 7, {451, 103}, {447, 102}}, {8, 4, {410, 155}, {425, 141}}, {9, 9, {449, 176}, {462, 165}},
};

// A negative offset lifts the icon above the slot's top edge: for index 0 it starts 10 pixels
// higher.
int IconTopOffset(int index)
{
    switch (index) {
    case 0: case 1: case 2: return -10;
    case 4: return -8;
    case 8: case 9: case 10: return -9;
    default: return 0;
    }
}
}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------

void DrawItemIcon(const BYTE* image, DWORD size, int x, int top, const CDrawTarget* target, int32_t* w, int32_t* h)
{
    // The size check has to pass before the width is read from the block's header. With
    // g_bSkipDraw set nothing happens, so the caller's icon size is not filled either.
    if (!image || !target || g_bSkipDraw || !StripFitsRowWidth(image, size, 0))
        return;
    const CWireReader r(image, size);
    const int width = r.I32(0);
    // Only the first icon drawn sets the caller's size, while both numbers are still 1.
    if (*w == 1 && *h == 1) {
        *w = width;
        *h = r.I32(4);
    }
    BltStrip(x - width / 2, top, image, target, 0, 0);
}

// Copies as much of the text as FitWholeChars allows and ends it. A null text gives an empty
// string, and a size of 0 or less leaves the buffer untouched. The terminator goes to out[n], so
// the length returned has to stay below size.
void PutText(char* out, int size, const char* text)
{
    if (size <= 0)
        return;
    const int n = FitWholeChars(text ? text : "", size);
    if (n > 0)
        std::memmove(out, text, size_t(n));
    out[n] = '\0';
}

// Gives 0 for an image that is missing or fails the size check, the same test DrawItemIcon uses to
// draw nothing.
int IconWidth(const BYTE* image, DWORD size)
{
    if (!image || !StripFitsRowWidth(image, size, 0))
        return 0;
    return CWireReader(image, size).I32(0);
}

void FormatCarriedWeight(char* out, int size)
{
    std::snprintf(out, size_t(size), "%d/%d", g_CharData.GetCarriedWeight(), GetCarryCapacity(OwnRecord()));
}

// The flag lives in the game UI; without one, setting does nothing and reading gives 0. Slots set
// it on a pick-up and clear it on release, and PressFrame reads it.
void SetItemDragFlag(int flag)
{
    if (g_pGameUI)
        g_pGameUI->m_nInvenDrag = flag;
}
int GetItemDragFlag() { return g_pGameUI ? g_pGameUI->m_nInvenDrag : 0; }
void TakeClick()
{
    if (g_pGameUI)
        g_pGameUI->m_bWindowClicked = 1;
}

CDragDialog::CDragDialog(int id, const char* spriteFile, int openX, int openY, int closedX, int closedY)
    : CDialogWin(id, spriteFile, openX, openY, closedX, closedY, 0, 0), m_nSavedX(openX), m_nSavedY(openY)
{
    m_bCanFocus = 0;
}

int CDragDialog::OnLButtonDown(int x, int y)
{
    if (m_nState != kWndOpen)
        return 0;
    // The base class handles the press first and its result is dropped; what counts as taken is
    // decided by the frame alone.
    CEditWnd::OnLButtonDown(x, y);
    return PressFrame(x, y);
}

int CDragDialog::PressBandOrFrame(int x, int y, const RECT& band, int inBand)
{
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonDown(x, y);
    // The band is relative to the window and its edges are excluded. A press in it is marked as a
    // click on a window and returns the caller's value without starting a drag.
    if (m_nX + band.left < x && x < m_nX + band.right && m_nY + band.top < y && y < m_nY + band.bottom) {
        TakeClick();
        return inBand;
    }
    return PressFrame(x, y);
}

int CDragDialog::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    return MoveFrame(x, y);
}

int CDragDialog::PressFrame(int x, int y)
{
    // The grab point is the pointer's distance from the window's corner. With the window at x 100
    // and a press at 130 it is 30, while the shared g_nWindowDragX gets the opposite, -30.
    m_nGrabX = x - m_nX;
    m_nGrabY = y - m_nY;
    if (HitFrame0(x, y)) {
        g_nWindowDragX = m_nX - x;
        g_nWindowDragY = m_nY - y;
        // This runs after the base class has handled the press, so an item picked up by that same
        // press has already set the flag and the window stays put.
        if (!GetItemDragFlag()) {
            g_bWindowDrag = 1;
            m_bDragging = 1;
        }
        TakeClick();
        return 1;
    }
    g_bWindowDrag = 0;
    m_bDragging = 0;
    return 0;
}

int CDragDialog::MoveFrame(int x, int y)
{
    // g_bWindowDrag is shared by the windows: once it is cleared anywhere, this window's own drag
    // ends at its next move.
    if (!g_bWindowDrag)
        m_bDragging = 0;
    if (m_bDragging) {
        // The open place moves along with the window, and the closed place is kept 800 pixels to
        // its left. With a grab of 30 and the pointer at x 250, the window goes to 220 and its
        // closed place to -580.
        m_nX = m_nOpenX = x - m_nGrabX;
        m_nY = m_nOpenY = y - m_nGrabY;
        m_nClosedX = m_nX - 800;
        m_nClosedY = m_nY;
    }
    const int result = CEditWnd::OnMouseMove(x, y);
    // The saved place is updated only in the open state with the pointer on the frame. A move
    // there counts as taken whatever the base class returned.
    if (m_nState == kWndOpen && HitFrame0(x, y)) {
        if (m_bDragging) {
            m_nSavedX = m_nX;
            m_nSavedY = m_nY;
        }
        return 1;
    }
    return result;
}

// ---- The grid --------------------------------------------------------------------------------------

CItemSlot::CItemSlot(int id, CWndBase* parent, int gridLeft, int gridTop, int iconTop, bool takesWhileOpening,
                     bool hover)
    : CChildWnd(id, nullptr, parent, 0, 0), m_nGridLeft(gridLeft), m_nGridTop(gridTop), m_nIconTop(iconTop),
      m_bWhileOpening(takesWhileOpening), m_bHover(hover)
{
}

// A slot grid made with takesWhileOpening already works in the opening state; otherwise the window
// must be fully open. The parent's state counts, and the grid's own only when it has no parent.
bool CItemSlot::Active() const
{
    const int state = m_pParent ? m_pParent->GetState() : m_nState;
    return m_bWhileOpening ? IsUp(state) : state == kWndOpen;
}

int CItemSlot::SlotAt(int x, int y, int* column, int* row) const
{
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    // The subtraction is done in 64 bits so extreme coordinates cannot overflow. Negative
    // distances are rejected before dividing, since division toward zero would put -1 in the first
    // cell.
    const int64_t dx = int64_t(x) - (p.x + m_nGridLeft);
    const int64_t dy = int64_t(y) - (p.y + m_nGridTop);
    if (dx < 0 || dy < 0 || dx / kCell >= kColumns || dy / kCell >= kRows)
        return -1;
    if (column)
        *column = int(dx / kCell);
    if (row)
        *row = int(dy / kCell);
    // Scrolling enters through m_nFirst: the second row's third column is slot m_nFirst + kColumns
    // + 2. The column and row handed back count from the visible corner instead, which is what
    // DrawHover needs.
    return m_nFirst + int(dy / kCell) * kColumns + int(dx / kCell);
}

// Needed before each new set of texts: mode 0 fills just the name and durability, and the others
// would keep the last item's words.
void CItemSlot::ClearHover()
{
    m_szName[0] = m_szDurability[0] = m_szRequirement[0] = m_szWeight[0] = '\0';
    for (auto& line : m_aszEffect) line[0] = '\0';
}

// Mode 0 makes the short form, a name and a durability; any other mode makes the full description.
// The buffers are what DrawHover prints later.
void CItemSlot::MakeHoverTexts(int id, int durability, int mode)
{
    Put(m_szName, kNameSize, g_ItemInfo.GetName(id));
    const int most = g_ItemInfo.GetMaxDurability(id);
    if (mode == 0) {
        Put(m_szDurability, kDurabilitySize, K("내구성 : ") + Num(durability) + "/" + Num(most));
        return;
    }
    // Built from the rank title and up to two stats, where kind 0 means none. With none of them
    // the text stays empty, and DrawHover then leaves the line out and moves the rest up.
    std::string need;
    if (const char* title = g_ItemInfo.GetRankName(id); title && title[0])
        need = K("필요 : ") + std::string(title);
    const int kinds[2] = {g_ItemInfo.GetReqStatKind1(id), g_ItemInfo.GetReqStatKind2(id)};
    const int values[2] = {g_ItemInfo.GetReqStatValue1(id), g_ItemInfo.GetReqStatValue2(id)};
    for (int i = 0; i < 2; ++i)
        if (kinds[i] != 0)
            need += " / " + std::string(g_ItemInfo.GetStatName(kinds[i])) + Num(values[i]);
    Put(m_szRequirement, kRequirementSize, need);
    Put(m_szDurability, kDurabilitySize, K("내구성 : ") + Num(durability) + " / " + Num(most));
    Put(m_szWeight, kWeightSize, K("무게 : ") + Num(g_ItemInfo.GetWeight(id)));
    const int bonusKinds[3] = {g_ItemInfo.GetBonusKind1(id), g_ItemInfo.GetBonusKind2(id), g_ItemInfo.GetBonusKind3(id)};
    const int bonusValues[3] = {g_ItemInfo.GetBonusValue1(id), g_ItemInfo.GetBonusValue2(id),
                                g_ItemInfo.GetBonusValue3(id)};
    std::string first = K("효과 : ");
    if (bonusKinds[0] != 0)
        first += Bonus(bonusKinds[0], bonusValues[0]);
    Put(m_aszEffect[0], kEffectSize, first);
    // A bonus kind of 0 gives an empty line rather than a missing one, so the third effect keeps
    // its place when the second is absent.
    for (int i = 1; i < 3; ++i)
        Put(m_aszEffect[i], kEffectSize, bonusKinds[i] != 0 ? "         " + Bonus(bonusKinds[i], bonusValues[i]) : "");
}

int CItemSlot::OnMouseMove(int x, int y)
{
    // The hover is dropped first and set again only for a filled cell, so each early return leaves
    // no box.
    m_nHoverColumn = m_nHoverRow = -1;
    if (!m_bHover || m_nState == kWndClosed || (m_pParent && m_pParent->GetState() == kWndClosed))
        return 0;
    int column = 0, row = 0;
    const int slot = SlotAt(x, y, &column, &row);
    if (slot < 0)
        return 0;
    ClearHover();
    const CCharRecord* record = OwnRecord();
    // An empty cell still takes the move; only points beside the grid are passed on. The value
    // kept as the slot's count is shown as its durability.
    const int id = CCharData::GetInvenId(record, slot);
    if (slot >= kShownSlots || id <= 0)
        return 1;
    MakeHoverTexts(id, CCharData::GetInvenCount(record, slot), g_nCursorKind);
    m_nHoverColumn = column;
    m_nHoverRow = row;
    return 1;
}

int CItemSlot::OnLButtonDown(int x, int y)
{
    if (!Active())
        return 0;
    const int slot = SlotAt(x, y);
    // While a skill is on the cursor the grid takes no press, so items cannot be picked up then.
    if (slot < 0 || g_CursorSkill.GetSkillId() >= 1)
        return 0;
    if (slot >= kShownSlots)
        return 1;
    CCharRecord* record = OwnRecord();
    const int id = CCharData::GetInvenId(record, slot);
    // An empty cell leaves the cursor as it is.
    if (id > 0) {
        SetItemDragFlag(1);
        // The count must be read before SetInvenSlot clears the cell; the other way round the
        // cursor would be given an empty slot's count.
        g_CursorItem.Pick(id, kPlaceInventory, slot, CCharData::GetInvenCount(record, slot));
        CCharData::SetInvenSlot(record, slot, 0, 0);
    }
    if (g_pGameUI)
        g_pGameUI->m_bItemArrived = 0;
    Refresh();
    return 1;
}

int CItemSlot::OnLButtonUp(int x, int y)
{
    if (!Active())
        return 0;
    // Cleared before the hit test, so a release beside the grid also ends the item drag.
    SetItemDragFlag(0);
    const int slot = SlotAt(x, y);
    if (slot < 0)
        return 0;
    if (g_CursorItem.GetItemId() >= 0)
        g_CursorItem.DropToInventory(slot);
    Refresh();
    return 1;
}

int CItemSlot::OnLButtonDblClk(int x, int y)
{
    if (!Active())
        return 0;
    const int slot = SlotAt(x, y);
    if (slot < 0)
        return 0;
    const CCharRecord* record = OwnRecord();
    const int id = CCharData::GetInvenId(record, slot);
    // A double click sends the use request and leaves the record as it is. Other items and empty
    // cells send nothing, but the click is still taken.
    if (slot < kShownSlots && id > 0 && g_ItemInfo.GetType(id) == kConsumableType)
        if (CObjLayer* layer = Layer())
            layer->SendUseItem(kPlaceUseInventory, id, CCharData::GetInvenCount(record, slot), slot);
    return 1;
}

void CItemSlot::DrawHover(const CDrawTarget* target, POINT p) const
{
    if (m_nHoverColumn < 0 || m_nHoverRow < 0 || g_bSkipDraw)
        return;
    const int cx = p.x + kCell * m_nHoverColumn;
    const int cy = p.y + kCell * m_nHoverRow;
    auto length = [](const char* s) { return int(std::strlen(s)); };
    auto colour = [](int r, int g, int b) {
        if (g_pTextLayer)
            g_pTextLayer->SetColor(r, g, b);
    };
    // The cursor kind is read again here: 0 draws the short box, 1 the full one, and other kinds
    // draw none.
    if (g_nCursorKind == 0) {
        const int longest = std::max(length(m_szName), length(m_szDurability));
        // The width follows the longest text in bytes: 15 bytes add 30 pixels, for a box 105 wide.
        const int e = longest > 10 ? (longest - 12) * 10 : 0;
        FillRectHalf(cx + 5, cy + 25, 75 + e, 35, 0x000000, 0xFFFFFF);
        colour(0, 255, 255);
        PrintText(cx + 10, cy + 30, m_szName);
        colour(255, 255, 255);
        PrintText(cx + 10, cy + 45, m_szDurability);
    } else if (g_nCursorKind == 1) {
        int longest = std::max({length(m_szName), length(m_szDurability), length(m_szRequirement),
                                length(m_szWeight)});
        for (const auto& line : m_aszEffect) longest = std::max(longest, length(line));
        // Past 17 bytes each further byte adds 7 pixels: 24 bytes make the box 100 + 49 = 149
        // wide.
        const int e = longest > 17 ? (longest - 17) * 7 : 0;
        FillRectHalf(cx - 30, cy + 25, 100 + e, 120, 0x000000, 0xFFFFFF);
        colour(0, 255, 255);
        PrintText(cx - 25, cy + 30, m_szName);
        colour(255, 255, 255);
        int y = cy + 50;
        // With a requirement, durability stands at cy + 65 and the first effect at cy + 95;
        // without one both move up by 15.
        if (m_szRequirement[0]) {
            PrintText(cx - 25, y, m_szRequirement);
            y += 15;
        }
        PrintText(cx - 25, y, m_szDurability);
        PrintText(cx - 25, y + 15, m_szWeight);
        for (int i = 0; i < kEffectLines; ++i) PrintText(cx - 25, y + 30 + 15 * i, m_aszEffect[i]);
    }
    (void)target;
}

void CItemSlot::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState == kWndClosed)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    const CCharRecord* record = OwnRecord();
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int slot = m_nFirst + row * kColumns + column;
            const int id = CCharData::GetInvenId(record, slot);
            // Cells past the end of the inventory and empty ones are left blank.
            if (slot >= kInvenSlots || id <= 0)
                continue;
            DrawItemIcon(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), p.x + column * kCell + 40,
                         p.y + row * kCell + m_nIconTop, target, &m_nIconW, &m_nIconH);
        }
    }
    // Drawn after all icons, so the box lies over the neighbouring cells.
    if (m_bHover)
        DrawHover(target, p);
}

CWndBase* CItemSlot::Refresh()
{
    // The scroll range is set here and not while the grid is closed or closing. ScrollDown and the
    // scroll ratios work from this count.
    if (m_nState != kWndClosed && m_nState != kWndClosing)
        m_nCount = kShownSlots;
    return this;
}

CWndBase* CItemSlot::ScrollUp()
{
    m_nFirst = std::clamp(m_nFirst - kColumns, 0, kLastFirst);
    return this;
}

CWndBase* CItemSlot::ScrollDown()
{
    // Moves by a whole row, so m_nFirst stays at the start of a row. With a count of 0 the test
    // fails and nothing scrolls.
    if (m_nFirst + kColumns <= m_nCount)
        m_nFirst += kColumns;
    m_nFirst = std::min(m_nFirst, int32_t(kLastFirst));
    return this;
}

void CItemSlot::GetScrollRatios(float* first, float* last)
{
    if (first)
        *first = m_nCount > 0 ? float(m_nFirst) / float(m_nCount) : 0.0f;
    // The end ratio is not worked out from the count but picked by the first slot shown, so a
    // change to the grid's columns or slot count needs new values here.
    if (last)
        *last = m_nFirst == 0 ? 0.42f : m_nFirst == 4 ? 0.62f : 0.72f;
}

// Rounds down to the start of a row before limiting the range: with four columns, 7 would become
// 4.
void CItemSlot::SetFirst(int n) { m_nFirst = std::clamp(n / kColumns * kColumns, 0, kLastFirst); }

void CItemSlot::SetFirstFromRatio(float ratio)
{
    double slot = double(m_nCount) * double(ratio);
    // The negated test also turns NaN into 0. Together with the cap below it keeps the value
    // within int before the cast.
    if (!(slot >= 0))
        slot = 0;
    SetFirst(int(std::min(slot, double(kShownSlots))));
}

// ---- Equipment -------------------------------------------------------------------------------------

bool CInvenEquipSlot::OnSlot(int x, int y) const
{
    // The edges are excluded: a slot at x 100 with a sprite 40 wide answers to 101 through 139.
    return m_nX < x && x < m_nX + m_Sprite.GetWidth() && m_nY < y && y < m_nY + m_Sprite.GetHeight();
}

void CInvenEquipSlot::Draw(const CDrawTarget* target)
{
    // The slot takes its place and state from the window before drawing, however the
    // window was opened.
    Update();
    if (m_nState == kWndClosed)
        return;
    CImageWnd::Draw(target);
    const int id = CCharData::GetEquipId(OwnRecord(), GetEquipIndex());
    if (id <= 0)
        return;
    const BYTE* icon = g_ItemInfo.GetIconData(id);
    const DWORD size = g_ItemInfo.GetIconSize(id);
    // Adding width / 2 back cancels the halving in DrawItemIcon, odd widths included. In a slot 50
    // wide, an icon of 33 gives 8 + 16 = 24, and DrawItemIcon starts it at 24 - 16 = 8.
    const int width = IconWidth(icon, size);
    // DrawItemIcon centres on x: the left edge is x - width / 2.
    DrawItemIcon(icon, size, m_nX + (m_Sprite.GetWidth() - width) / 2 + width / 2, m_nY + IconTopOffset(GetEquipIndex()),
                 target, &m_nIconW, &m_nIconH);
}

int CInvenEquipSlot::OnLButtonDown(int x, int y)
{
    if (!OnSlot(x, y))
        return 0;
    CCharRecord* record = OwnRecord();
    const int id = CCharData::GetEquipId(record, GetEquipIndex());
    if (id > 0) {
        SetItemDragFlag(1);
        // As in the grid, the value is read for the cursor before the slot is cleared.
        g_CursorItem.Pick(id, kPlaceEquipment, GetEquipIndex(), CCharData::GetEquipValue(record, GetEquipIndex()));
        CCharData::SetEquipSlot(record, GetEquipIndex(), 0, 0);
    }
    return 1;
}

int CInvenEquipSlot::OnLButtonUp(int x, int y)
{
    const int state = m_pParent ? m_pParent->GetState() : m_nState;
    if (state == kWndClosed || state == kWndClosing)
        return 0;
    // Comes before the hit test, so each slot that hears the release clears the flag even when the
    // pointer is elsewhere.
    SetItemDragFlag(0);
    if (!OnSlot(x, y))
        return 0;
    if (g_CursorItem.GetItemId() >= 0)
        g_CursorItem.DropToEquipment(GetEquipIndex());
    return 1;
}

int CInvenEquipSlot::OnLButtonDblClk(int x, int y)
{
    if (!OnSlot(x, y))
        return 0;
    // Only item 94 in the left hand does more than take the click.
    if (GetEquipIndex() != kLeftHand || CCharData::GetEquipId(OwnRecord(), kLeftHand) != kReturnItem)
        return 1;
    CObjLayer* layer = Layer();
    // An imprisoned character gets a notice instead of the journey. In battle mode nothing
    // happens; otherwise the map transition starts toward the start position.
    if (g_pMyChar && g_pMyChar->IsImprisoned()) {
        objmsg::Notice(kMsgNoEscapeFromJail);
    } else if (layer && !layer->IsBattleMode()) {
        int map = 0, cx = 0, cy = 0;
        GetStartPosition(&map, &cx, &cy);
        layer->GetMapTransition().Start(0, map, cx, cy);
    }
    return 1;
}

CEquipMark::CEquipMark(const char* spriteFile, CWndBase* parent, int offsetX, int offsetY, int mark)
    : CChildWnd(0, spriteFile, parent, offsetX, offsetY), m_nMark(mark)
{
}

// A hand mark looks at the opposite hand: the right one shows while the left holds a two-handed
// item, and the reverse. Any other mark is an equipment index and shows while that slot is filled.
bool CEquipMark::IsShown() const
{
    const CCharRecord* record = OwnRecord();
    if (m_nMark == kRightHandMark || m_nMark == kLeftHandMark) {
        const int other = CCharData::GetEquipId(record, m_nMark == kRightHandMark ? kLeftHand : kRightHand);
        return other > 0 && g_ItemInfo.GetType(other) == kTwoHandedType;
    }
    return CCharData::GetEquipId(record, m_nMark) > 0;
}

void CEquipMark::Draw(const CDrawTarget* target)
{
    Update();
    if (m_nState != kWndClosed && IsShown())
        CWndBase::Draw(target);
}

// ---- The window ------------------------------------------------------------------------------------

CInventoryWin::CInventoryWin(int id)
    : CDragDialog(id, id == 201 ? "data\\InventoryWoman.slr" : "data\\InventoryMan.slr", kOpenX, kOpenY, -100, -100),
      m_bFemale(id == 201)
{
    // Id 201 selects the female set, and the prefix picks the matching sprite files.
    const std::string prefix = m_bFemale ? "data\\woman" : "data\\man";
    // The grid must be added before addScroll runs, because the scroll bar is given m_pGrid. The
    // male window adds the bar before the equipment slots, the female one after the marks, which
    // gives their children a different order.
    m_pGrid = Add(std::make_unique<CItemSlot>(kGridId, this, 20, -10, 9, false, true));
    auto addScroll = [this] {
        const int trackLeft = m_bFemale ? 253 : 247;
        const int trackRight = m_bFemale ? 260 : 265;
        m_pScroll = Add(std::make_unique<CWinScrollBar>(this, 0, 253, 8, 253, 289, trackLeft, 30, trackRight, 550, m_pGrid));
    };
    if (!m_bFemale)
        addScroll();
    for (const SlotRow& row : kSlots) {
        const POINT at = m_bFemale ? row.female : row.male;
        const std::string file = prefix + row.part + ".slr";
        // Stored by equipment index, not by the order of adding.
        m_apEquip[row.index] = Add(std::make_unique<CInvenEquipSlot>(0, this, at.x, at.y, file.c_str(), row.index));
    }
    for (const LineRow& row : kLines) {
        const POINT at = m_bFemale ? row.female : row.male;
        char file[48];
        // The number is padded to two digits: row 3 of the male window loads
        // "data\manline03s.slr".
        std::snprintf(file, sizeof file, "%sline%02ds.slr", prefix.c_str(), row.number);
        Add(std::make_unique<CEquipMark>(file, this, at.x, at.y, row.index));
    }
    // The two hand marks stand at the same places as the right and left slots in kSlots, so a
    // change there has to be made here too.
    Add(std::make_unique<CEquipMark>((prefix + "rhandnot.slr").c_str(), this, 292, 127, CEquipMark::kRightHandMark));
    Add(std::make_unique<CEquipMark>((prefix + "lhandnot.slr").c_str(), this, 476, 75, CEquipMark::kLeftHandMark));
    if (m_bFemale)
        addScroll();
    Add(std::make_unique<CImgButton>(0, "specialcancel.slr", this, 487, 332, m_bFemale ? kFemaleCancel : kMaleCancel));
    Add(std::make_unique<CImgButton>(0, "moneybutton.slr", this, 309, 332, kMoneyCommand));
}

void CInventoryWin::Toggle()
{
    CEditWnd::Toggle();
    // Passes the state the base class has just chosen on to each equipment slot.
    for (CInvenEquipSlot* slot : m_apEquip)
        if (slot)
            slot->SetState(m_nState);
}

void CInventoryWin::SetState(int state)
{
    // Every child follows: buttons take their state only from it, so a window opened
    // by state (the I key) would leave its money and cancel buttons dead.
    CEditWnd::SetState(state);
}

void CInventoryWin::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    // The window takes its place before anything is drawn, and the two texts below are placed from
    // the same saved position.
    StandAtSavedPos();
    CEditWnd::Draw(target);
    if (m_pScroll)
        m_pScroll->SetState(m_nState);
    if (m_pGrid)
        m_pGrid->SetState(m_nState);
    // The texts wait until the window is fully open; while it is opening or closing the window is
    // drawn without them.
    if (m_nState != kWndOpen)
        return;
    char text[48];
    FormatCarriedWeight(text, sizeof text);
    PrintTextCentered(m_nSavedX + 130, m_nSavedY + 345, text);
    const CCharRecord* record = OwnRecord();
    std::snprintf(text, sizeof text, "%d", record ? record->GetMoney() : 0);
    PrintTextCentered(m_nSavedX + 400, m_nSavedY + 345, text);
}
