/*
 * Shows the own character's state along the bottom of the screen and turns mouse input there into
 * run switching, item pick-up and hot-key choice. CMainHud adds the buttons and the quick bar as
 * children, and its Draw reads the figures afresh from g_pMyChar and its record. CQuickSlotBar
 * places itself by its parent's position, maps points to columns through CellAt and works on the
 * quick entries of the same record. A mouse move only prepares the hover texts; the next Draw
 * shows them. Without an own character the HUD's frame is still drawn, but its figures are left
 * out.
 */
#include "client/ingame/Hud.h"

#include "client/gfx/Blit.h"
#include "client/gfx/DrawPrim.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/net/WireBytes.h"
#include "client/ingame/CursorDuties.h"
#include "client/text/TextLayer.h"
#include "client/world/CharData.h"
#include "client/world/CharObj.h"
#include "client/world/Formulas.h"
#include "client/world/ObjLayer.h"
#include "client/world/ItemInfo.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// One button: x and y are relative to the HUD, and command is handed on to the button. The row
// whose id is kChildRunButton is also the one the constructor keeps a pointer to.
struct ButtonRow {
    const char* sprite;
    int id, x, y, command;
};
constexpr ButtonRow kButtons[] = {
    {"expbtn.slr", 0, 14, 75, 188},        {"runbtn.slr", kChildRunButton, 110, 73, 187},
    {"mainbattlebtn.slr", 0, 680, 13, 189}, {"mainchatbtn.slr", 0, 680, 55, 193},
    {"maininfobtn.slr", 0, 754, 13, 190},   {"mainsysbtn.slr", 0, 754, 55, 191},
    {"mainebookbtn.slr", 0, 714, 30, 192},
};

// The run button's area while the HUD is open (screen coordinates, exclusive).
constexpr int kRunLeft = 110, kRunRight = 129, kRunTop = 574, kRunBottom = 594;

// Quick-bar geometry relative to the HUD.
constexpr int kBarLeft = 282;
constexpr int kBarTop = 50;
constexpr int kBarTopDblClk = 39;
// Column c is centred at this value plus 37 × c. Column 9 uses kSelectedCentre instead, so it
// stands 10 pixels further right, at 311 + 333 = 644 from the HUD's left edge.
constexpr int kIconCentre = 301;
constexpr int kSelectedCentre = 311;
constexpr int kItemTop = 45;
constexpr int kSkillTop = 59;
constexpr int kItemSlots = 4;
constexpr int kSelectedEntry = 9;
constexpr int kSelectedField = 36;

// A quick entry takes four bytes in the record: a 16-bit id, then a 16-bit value. Entry 3 has its
// id at kRecQuick + 12 and its value at kRecQuick + 14.
int QuickId(const CCharRecord* r, int n) { return r->I16(kRecQuick + 4 * n); }
int QuickValue(const CCharRecord* r, int n) { return r->I16(kRecQuick + 4 * n + 2); }

// Draws an image block {width, height, rows} centred on x with its top at y, straight
// through the blitter (no sprite is made for it, so a frame allocates nothing).
void DrawIcon(const BYTE* image, DWORD size, int centreX, int top, const CDrawTarget* target, int32_t* w, int32_t* h)
{
    // This check has to come before the header is read: a block that fails it is neither decoded
    // nor drawn.
    if (!image || !target || !StripFitsRowWidth(image, size, 0))
        return;
    const CWireReader r(image, size);
    const int width = r.I32(0);
    const int height = r.I32(4);
    // The caller's size is filled once, while both numbers are still 1; later icons leave it
    // alone. The drawing below uses this image's own width.
    if (*w == 1 && *h == 1) {
        *w = width;
        *h = height;
    }
    // The halving is in whole pixels: an icon 33 wide centred on 301 starts at 301 - 16 = 285.
    BltStrip(centreX - width / 2, top, image, target, 0, 0);
}
}  // namespace

// ---- HUD ----

CMainHud::CMainHud() : CEditWnd(kId, "data\\main02.slr", 0, 502, 0, 698, 0)
{
    m_Face.LoadSlr("data\\facecut.slr");
    m_LabelX.LoadSlr("data\\facecutx.slr");
    m_LabelY.LoadSlr("data\\facecuty.slr");
    m_LabelLevel.LoadSlr("data\\facecutlv.slr");
    m_HealthBar.LoadSlr("data\\healthbar.slr");
    m_MagicBar.LoadSlr("data\\magicbar.slr");
    m_RunBar.LoadSlr("data\\runbar.slr");
    for (const ButtonRow& row : kButtons) {
        auto* button = Add(std::make_unique<CImgButton>(row.id, row.sprite, this, row.x, row.y, row.command, 0,
                                                        CImgButton::kRepeatDelay));
        if (row.id == kChildRunButton)
            m_pRunButton = button;
    }
    m_pQuickBar = Add(std::make_unique<CQuickSlotBar>(this));
    m_nState = kWndOpen;
}

void CMainHud::SetState(int state) { CWndContainer::SetState(state); }

int CMainHud::OnLButtonDown(int x, int y)
{
    if (m_nState == kWndOpen)
        CEditWnd::OnLButtonDown(x, y);
    // A press on the HUD never counts as taken, so the world still sees it.
    return 0;
}

int CMainHud::OnLButtonUp(int x, int y)
{
    // The run area is tested in screen coordinates and does not follow m_nX and m_nY, so moving
    // the HUD means changing the kRun constants too. The edges are excluded: x from 111 to 128 and
    // y from 575 to 593 count.
    if (m_nState != kWndOpen)
        return 0;
    CEditWnd::OnLButtonUp(x, y);
    if (g_pMyChar && kRunLeft < x && x < kRunRight && kRunTop < y && y < kRunBottom) {
        const int run = g_pMyChar->m_bRunSwitch ? 0 : 1;
        // Both flags take the same value here, while SyncRunButton derives the button's look from
        // m_bRunSwitch alone. The disabled look stands for running switched on.
        g_pMyChar->m_bRunning = run;
        g_pMyChar->m_bRunSwitch = run;
        if (m_pRunButton)
            m_pRunButton->SetButtonState(run ? kButtonDisabled : kButtonNormal);
    }
    return 0;
}

void CMainHud::SyncRunButton()
{
    if (!g_pMyChar || !m_pRunButton)
        return;
    // A flag that is neither 0 nor 1 leaves the button's look as it is.
    if (g_pMyChar->m_bRunSwitch == 1)
        m_pRunButton->SetButtonState(kButtonDisabled);
    else if (g_pMyChar->m_bRunSwitch == 0)
        m_pRunButton->SetButtonState(kButtonNormal);
}

int CMainHud::BarWidth(double value, double maximum)
{
    // The comparisons are negated so that a NaN argument also ends here as an empty bar.
    if (!(maximum > 0) || !(value > 0))
        return 0;
    // The fraction is cut, not rounded: 50 of 200 gives 5850 / 200 = 29.25, so 29 pixels. The cap
    // is applied before the cast, so 300 of 200 still gives 117.
    const double width = value * kBarWidth / maximum;
    return width >= kBarWidth ? kBarWidth : static_cast<int>(width);
}

int CMainHud::GaugeRows(double value, double maximum, int height)
{
    if (!(maximum > 0) || height <= 0)
        return 0;
    // 30 of 100 with a height of 40 gives 12 rows, and 1 of 100 gives 0.4, which is raised to one
    // row below.
    const double fraction = value / maximum;
    const double rows = height * fraction;
    // A stamina of 0 (or below) still shows one row.
    if (!(rows >= 1))
        return 1;
    return rows >= height ? height : static_cast<int>(rows);
}

void CMainHud::Draw(const CDrawTarget* target)
{
    if (m_nState == kWndClosed)
        return;
    CEditWnd::Draw(target);
    if (!g_pMyChar)
        return;
    CCharRecord* record = g_pMyChar->GetRecord();
    const int px = m_nX, py = m_nY;
    const int cls = record->GetClassCode();
    // The class code is the frame number in the face sprite; outside 0 to 5 no face is drawn.
    if (cls >= 0 && cls <= 5)
        m_Face.DrawFrame(cls, px + 8, py + 12, target, 0, 0, 0);
    m_LabelX.DrawFrame(0, px + 67, py + 12, target, 0, 0, 0);
    m_LabelY.DrawFrame(0, px + 67, py + 30, target, 0, 0, 0);
    m_LabelLevel.DrawFrame(0, px + 67, py + 53, target, 0, 0, 0);

    // Drawing changes the record here: negative HP or ESP is stored back as 0, before the bars and
    // the quick bar read it.
    if (record->GetHp() < 0)
        record->SetI32(kRecHp, 0);
    if (record->GetEsp() < 0)
        record->SetI32(kRecEsp, 0);
    struct Bar {
        CSlrSprite* sprite;
        int value, maximum, y;
    };
    const Bar bars[2] = {{&m_HealthBar, record->GetHp(), GetMaxHp(record), py + 51},
                         {&m_MagicBar, record->GetEsp(), GetMaxEsp(record), py + 76}};
    for (const Bar& bar : bars) {
        const int width = BarWidth(bar.value, bar.maximum);
        // An empty bar is skipped before the sprite is touched, so SetFirstFrameWidth is not
        // called with 0.
        if (width <= 0 || bar.sprite->GetCount() == 0)
            continue;
        bar.sprite->SetFirstFrameWidth(width);
        bar.sprite->DrawFrame(0, px + 148, bar.y, target, 0, bar.sprite->GetWidth(), 0);
    }
    const int gaugeHeight = m_RunBar.GetHeight();
    const int rows = GaugeRows(g_pMyChar->m_fStamina, GetMaxStamina(record), gaugeHeight);
    // The top moves down as the gauge empties, so its bottom stays at py + 11 + gaugeHeight. With
    // a height of 40 and 12 rows it starts at py + 39 and ends at py + 51.
    if (rows > 0)
        m_RunBar.DrawFrame(0, px + 112, py + 11 + gaugeHeight - rows, target, 0, kStripLastRowsOnly, rows);

    char text[16];
    std::snprintf(text, sizeof text, "%d", g_pMyChar->GetCellX());
    PrintText(px + 82, py + 13, text);
    std::snprintf(text, sizeof text, "%d", g_pMyChar->GetCellY());
    PrintText(px + 82, py + 31, text);
    std::snprintf(text, sizeof text, "%d", record->GetLevel());
    PrintText(px + 84, py + 54, text);
    std::snprintf(text, sizeof text, "%d", record->GetExperience());
    PrintTextCentered(px + 74, py + 82, text);
    // Once more, over the bars and texts.
    if (m_pQuickBar)
        m_pQuickBar->Draw(target);
}

// ---- Quick-slot bar ----

CQuickSlotBar::CQuickSlotBar(CWndBase* hud) : CChildWnd(kId, nullptr, hud, 0, 0) {}

// Points left of or above the bar must be rejected before the division, because C++ rounds toward
// zero and -5 / 37 would land in column 0. There is no upper limit, so callers compare column and
// row themselves. With the HUD at (0, 502) and rowTop 50, the point (400, 560) gives dx 118 and dy
// 8, which is column 3, row 0.
bool CQuickSlotBar::CellAt(int x, int y, int rowTop, int* column, int* row) const
{
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    const int dx = x - (p.x + kBarLeft);
    const int dy = y - (p.y + rowTop);
    if (dx < 0 || dy < 0)
        return false;
    *column = dx / kColumnWidth;
    *row = dy / kColumnWidth;
    return true;
}

int CQuickSlotBar::OnLButtonDblClk(int x, int y)
{
    int column = 0, row = 0;
    if (!HudOpen() || !CellAt(x, y, kBarTopDblClk, &column, &row))
        return 0;
    // An item slot's definition is looked up; nothing more comes of it.
    return 1;
}

// Columns 0 to 3 take one item onto the cursor; columns 4 to 9 choose a skill. A point beyond
// column 9 or below the first row is not taken.
int CQuickSlotBar::OnLButtonDown(int x, int y)
{
    int column = 0, row = 0;
    if (!HudOpen() || !g_pMyChar || !CellAt(x, y, kBarTop, &column, &row) || row != 0)
        return 0;
    CCharRecord* record = g_pMyChar->GetRecord();
    const int entry = m_nFirstEntry + column;
    if (column < kItemSlots) {
        const int id = QuickId(record, entry);
        const int count = QuickValue(record, entry);
        // PickItem gets the count as it stood before the press, so id and count are read before
        // the entry is changed. A stack of 3 leaves 2 in the slot; a count of 1 or less clears
        // both id and value.
        cursorduty::PickItem(id, entry, count);
        if (count <= 1) {
            record->SetI16(kRecQuick + 4 * entry, 0);
            record->SetI16(kRecQuick + 4 * entry + 2, 0);
        } else {
            record->SetI16(kRecQuick + 4 * entry + 2, count - 1);
        }
        Refresh();
        return 1;
    }
    if (column < kColumns) {
        // Choosing a hot key passes its id and value on for entry 9, the selected skill. The store
        // comes first, then SendHotKey names that same entry.
        cursorduty::StoreHotKey(kSelectedEntry, QuickId(record, entry), QuickValue(record, entry));
        cursorduty::SendHotKey(kSelectedField, kSelectedEntry);
        return 1;
    }
    return 0;
}

int CQuickSlotBar::OnLButtonUp(int x, int y)
{
    int column = 0, row = 0;
    if (!HudOpen() || !CellAt(x, y, kBarTop, &column, &row) || row != 0)
        return 0;
    if (column < kItemSlots) {
        // The release counts as taken even when the cursor carries nothing; the drop itself needs
        // an item id of 0 or more.
        if (cursorduty::CarriedItemId() >= 0)
            cursorduty::DropItemToQuickSlot(column);
        Refresh();
        return 1;
    }
    if (column < kColumns) {
        // Skill ids below 2 are not dropped, in line with OnMouseMove, which shows no hover for
        // them.
        if (cursorduty::DraggedSkillId() >= 2) {
            cursorduty::DropSkillToHotKey(column);
            cursorduty::SendHotKey(kSelectedField, column);
        }
        Refresh();
        return 1;
    }
    return 0;
}

int CQuickSlotBar::OnMouseMove(int x, int y)
{
    if (m_nState == kWndClosed)
        return 0;
    // The hover is cleared first, so a move off the skills, or onto an empty one, makes the box
    // disappear at the next Draw. The old texts stay in their buffers but are not shown.
    m_nHoverColumn = -1;
    m_nHoverRow = -1;
    int column = 0, row = 0;
    if (!g_pMyChar || !CellAt(x, y, kBarTop, &column, &row) || row != 0 || column < kItemSlots ||
        column >= kColumns)
        return 0;
    const CCharRecord* record = g_pMyChar->GetRecord();
    const int entry = m_nFirstEntry + column;
    const int skill = QuickId(record, entry);
    if (skill <= 1)
        return 0;
    m_nHoverColumn = column;
    m_nHoverRow = row;
    const char* name = g_SkillInfo.GetName(skill);
    // A missing name becomes an empty string, and a long one is cut to 63 bytes plus the
    // terminator.
    std::snprintf(m_szHoverName, sizeof m_szHoverName, "%s", name ? name : "");
    std::snprintf(m_szHoverText, sizeof m_szHoverText, "CLASS : %d",
                  g_SkillInfo.GetGrade(skill, QuickValue(record, entry)));
    return 1;
}

void CQuickSlotBar::Draw(const CDrawTarget* target)
{
    // Update runs before the state is tested, so the test sees the state it leaves.
    Update();
    if (m_nState == kWndClosed || !g_pMyChar)
        return;
    const POINT p = m_pParent ? m_pParent->GetPos() : POINT{0, 0};
    const CCharRecord* record = g_pMyChar->GetRecord();
    char text[16];
    for (int c = 0; c < kColumns; ++c) {
        const int entry = m_nFirstEntry + c;
        const int id = QuickId(record, entry);
        if (id <= 0)
            continue;
        if (c < kItemSlots) {
            DrawIcon(g_ItemInfo.GetIconData(id), g_ItemInfo.GetIconSize(id), p.x + kIconCentre + kColumnWidth * c,
                     p.y + kItemTop, target, &m_nIconWidth, &m_nIconHeight);
            std::snprintf(text, sizeof text, "%d", QuickValue(record, entry));
            PrintTextCentered(p.x + 312 + kColumnWidth * c, p.y + 85, text);
            continue;
        }
        // A skill that costs more ESP than the character has is drawn with its dim icon; having
        // exactly the cost is enough for the normal one.
        const bool affordable = record->GetEsp() >= g_SkillInfo.GetEspCost(id);
        const int centre = (c == kSelectedEntry ? kSelectedCentre : kIconCentre) + kColumnWidth * c;
        if (affordable)
            DrawIcon(g_SkillInfo.GetIconData(id), g_SkillInfo.GetIconSize(id), p.x + centre, p.y + kSkillTop, target,
                     &m_nIconWidth, &m_nIconHeight);
        else
            DrawIcon(g_SkillInfo.GetDimIconData(id), g_SkillInfo.GetDimIconSize(id), p.x + centre, p.y + kSkillTop,
                     target, &m_nIconWidth, &m_nIconHeight);
        if (m_nHoverColumn == c && m_nHoverRow >= 0) {
            const int nameLength = static_cast<int>(strnlen(m_szHoverName, sizeof m_szHoverName));
            // Names of more than 10 bytes widen the box by their length less 4: 16 bytes add 12,
            // for a width of 82.
            const int extra = nameLength > 10 ? nameLength - 4 : 0;
            const int boxX = p.x + 270 + kColumnWidth * c;
            // The box follows the HUD sideways through boxX, but its top and text lines are fixed
            // screen rows.
            DrawFrameRect(boxX, 525, 70 + extra, 35, 0x000000, 0xFFFFFF);
            PrintText(boxX + 1, 530, m_szHoverName);
            PrintText(boxX + 1, 545, m_szHoverText);
        }
    }
}
